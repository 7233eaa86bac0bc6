// The rules a part or label name must follow, and their reports.

#include <cctype>

#include "libraries/attribute_ids.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/report_sink.h"
#include "netlist/name_tries.h"
#include "netlist/netlist_reader.h"
#include "netlist/netlist_report.h"

namespace ob7 {

namespace {

// With a part, the message names it, and a style of 0 or more is passed on to set the buttons;
// without one, the name itself takes the heading's place. The result matters where a style asks a
// question, since CheckPartName compares it with kButtonYes.
int Report(NetlistCircuit& c, int part, int code, const std::string& name, int style = -1) {
    if (part >= 0) {
        const std::string partName = PartAttr(c.parts[part], ATTR_PART);
        if (style >= 0)
            return ReportMessage("dMSE", c.tables.services->ReportOwner(), "Part:", partName.c_str(), style, code,
                                 name.c_str());
        return ReportMessage("dME", c.tables.services->ReportOwner(), "Part:", partName.c_str(), code, name.c_str());
    }
    return ReportMessage("dtE", c.tables.services->ReportOwner(), name.c_str(), code, name.c_str());
}

}  // namespace

// Returns nonzero when the name is refused, whether or not kCheckReport asks for messages, so a
// silent check gives the same verdict.
int CheckPartName(NetlistCircuit& c, const std::string& name, int scope, int flags, int part, bool compiling,
                  bool* renamePending, const std::string* partTrieKey) {
    const bool report = flags & kCheckReport;
    bool duplicate = false, bad = false, reported = false;
    if (flags & kCheckDuplicate) {
        const int found = partTrieKey ? c.partTrie.Lookup(*partTrieKey) : FindPartByName(c, name, scope);
        // A part that finds itself under its own name is no duplicate. With part -1 every hit
        // counts, as found is then 0 or more.
        duplicate = found >= 0 && found != part;
    }
    if (flags & (kCheckCharacters | kCheckLabel)) {
        // A reserved name ends the check here, so neither its characters nor a duplicate is
        // reported as well.
        if (!(flags & kCheckNoReserved) && IsReservedName(name, true)) {
            if (report) Report(c, part, 10889, name);
            return 1;
        }
        const bool allowDot = flags & kCheckAllowDot;
        if (flags & kCheckLabel) {
            // A label starts with a letter or underscore: _A1 passes, 1A fails.
            const bool labelStart = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
            if (!labelStart || HasIllegalNameChar(name, allowDot)) {
                bad = true;
                if (report && part >= 0 && compiling) {
                    const NetlistPart& p = c.parts[part];
                    // The rename is offered only where a caller can carry it out.
                    if (p.scope == 1 && p.object.page >= 0 && !ReportsGoToLog() && renamePending) {
                        // Yes only sets the flag; the name still counts as bad and the call
                        // returns nonzero, so the rename is left to the caller.
                        if (Report(c, part, 10899, name, kStyleYesNo | kIconQuestion) == kButtonYes)
                            *renamePending = true;
                    } else {
                        Report(c, part, 10900, name);
                    }
                    reported = true;
                } else if (report) {
                    Report(c, part, 10897, name);
                    reported = true;
                }
            }
        } else if (HasIllegalNameChar(name, allowDot)) {
            bad = true;
            if (report) {
                Report(c, part, 10897, name);
                reported = true;
            }
        }
    }
    // A name that is both bad and taken gives one message, the one about its characters.
    if (duplicate && report && !reported) Report(c, part, part >= 0 ? 10898 : 10896, name);
    return bad || duplicate;
}

}  // namespace ob7
