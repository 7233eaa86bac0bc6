/*
 * Puts a finished filter macro into a circuit as a part, making its two-pin component definition
 * when none exists yet. The definition is looked up by the title of the macro file; a match must
 * pass the type and pin checks, otherwise a new one is added to the library in memory. The part is
 * then placed and labelled in the main circuit. Only a new definition is written to the library
 * file, after which the index is rebuilt and the cache cleared.
 */
#include "filters/filter_macro.h"

#include <strings.h>

#include "circuit/circuit_document.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "libraries/component_def.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "libraries/shape.h"
#include "netlist/component_def_cache.h"

namespace ob7::filters {

namespace {

bool HasInOutPins(const ComponentDef& def) {
    if (def.PinCount() != 2) return false;
    const std::string a = GetPinName(def, 0), b = GetPinName(def, 1);
    // Either pin order passes and case is ignored, so pins named "out" and "In" are accepted.
    return (strcasecmp(a.c_str(), "IN") == 0 && strcasecmp(b.c_str(), "OUT") == 0) ||
           (strcasecmp(a.c_str(), "OUT") == 0 && strcasecmp(b.c_str(), "IN") == 0);
}

}  // namespace

int WriteFilterMacro(CircuitDocument& main, const std::string& macroPath, int y) {
    const int libraryIndex = FindOrLoadComponentLibrary("Filter.cmp");
    const std::string name = GetFileTitle(macroPath);
    ComponentDef* def = FindComponentByName(name, nullptr, false);
    // A result whose name differs from the title in more than case counts as not found.
    if (def && strcasecmp(def->name.c_str(), name.c_str()) != 0) def = nullptr;
    bool made = false;
    if (def) {
        // The comma operator shows the message and still returns 15055. These checks run before a
        // definition or a part is added.
        if (def->type != CT_MACRO) return ReportMessage("AE", 13652), 15055;
        if (def->PinCount() != 2) return ReportMessage("AE", 13653), 15055;
        if (!HasInOutPins(*def)) return ReportMessage("AE", 13654), 15055;
    } else {
        if (name.empty()) return ReportMessage("AE", 13657), 15055;
        ComponentLibrary& library = ComponentLibraryTable()[static_cast<size_t>(libraryIndex)];
        def = library.Add();
        def->name = name;
        def->type = CT_MACRO;
        def->mask = CM_ASSIGN_NAME;
        SetPinCount(*def, 2);
        SetPinName(*def, 0, 'a', "IN");
        SetPinName(*def, 1, 'a', "OUT");
        // Pins at x 0 and 20 lie 2 units outside the macro box set below (x 2 to 18), at half its
        // height of 8.
        def->pins[0].x = 0;
        def->pins[0].y = 4;
        def->pins[1].x = 20;
        def->pins[1].y = 4;
        const int16_t offsets[4] = {24, 24, -24, 24};
        std::copy(std::begin(offsets), std::end(offsets), def->labelOffsets);
        ComponentGroup* group = library.MakeGroupPath("Filters");
        def->group = group ? group->number : 0;
        SetComponentShape(*def, AutoMacroShape);
        made = true;
    }
    const int16_t box[4] = {2, 0, 18, 8};
    std::copy(std::begin(box), std::end(box), def->macroBox);

    // The new number is one above the highest in use, and gaps are not filled: X1 and X7 give X8.
    // A name such as "XA" counts as 0, because atoi finds no digits.
    int used = 0;
    for (const auto& o : main.objects)
        if (const AttrNode* a = o->FindAttr(ATTR_PART); a && (a->value[0] == 'X' || a->value[0] == 'x'))
            used = std::max(used, std::atoi(a->value.c_str() + 1));
    CircuitObject& part = main.AddPart(def, 10, y);
    // Each SetAttr may move the part's attributes: a reference is used before the next one.
    const auto font = ToFontRef(main.appearance.attributeText);
    AttrNode& partName = part.SetAttr(ATTR_PART, "X" + std::to_string(used + 1));
    partName.font = font;
    partName.flags |= AF_SHOW_VALUE;
    partName.SetOffset(8 * 6, 16);
    AttrNode& file = part.SetAttr(ATTR_FILE, GetFileNameAndExtension(macroPath));
    file.font = font;
    file.flags |= AF_SHOW_VALUE;
    file.SetOffset(8 * 4, 32);
    main.NoteDrawingChange();

    if (made) {
        ComponentLibrary& library = ComponentLibraryTable()[static_cast<size_t>(libraryIndex)];
        if (int failed = library.Write(kComponentFileVersion)) {
            ReportMessage("AE", failed, library.fileName.c_str());
            return 15055;
        }
        BuildComponentIndex(library, -1, true);
        ClearComponentDefCache();
    }
    return 0;
}

}  // namespace ob7::filters
