/*
 * Turns a message id or a printf-style text, with its typed arguments, into a finished report and
 * sends it to a log sink or a message box. ReportMessageArgs reads a string of option letters,
 * composes text, caption, style and labelled lines, and passes the result to Deliver, which picks
 * the target. One ArgCursor hands out the arguments in order, first to the letters and then to the
 * text. A function that fails can leave its text in PendingMessage beforehand, and LoadCodeText
 * fetches it when the code is reported. Sinks, context and pending texts are globals shared by
 * these calls. Help topics are indexed once by SetExtendedHelpFile, and reports then consult only
 * that index.
 */
#include "foundation/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/file_safety.h"
#include "foundation/memory.h"
#include "foundation/message_codes.h"
#include "foundation/owned_strings.h"
#include "foundation/report_sink.h"
#include "foundation/save_recovery.h"
#include "foundation/string_table.h"
#include "foundation/text_functions.h"
#include "platform/system_services.h"

namespace ob7 {

PendingMessageState PendingMessage = {nullptr, nullptr, 0};

namespace {

enum {
    kMessageTextSize = 1371,  // the text of one report, before its labelled lines
    kCaptionSize = 30,
    // Further M pairs still use up their arguments but add no line.
    kMaxLabelledLines = 10,
    // Counted in bytes; Utf8Boundary moves the cut back to the start of a character.
    kLineValueCut = 60,
    kPendingSize = 2000,
};

// A null sink is one not installed. Deliver asks the parameter check before the batch log, and the
// analysis log gets its copy ahead of both.
ReportSink* parameterCheckSink = nullptr;
ReportSink* batchLogSink = nullptr;
ReportSink* analysisLogSink = nullptr;
ReportContext defaultContext;
// Not null at any time: SetReportContext puts the default back when it is given null, so the code
// below uses it unchecked.
ReportContext* context = &defaultContext;
PartPlaceFunction partPlace = nullptr;
std::string extendedHelpFile;
std::vector<int32_t> extendedHelpIds;  // the messages the help file has a text for, sorted

// Message id to help topic of the messages with a "&Syntax..." button.
const int kSyntaxTopicTable[][2] = {{13258, 6124}, {10864, 6132}, {10859, 6015}};

// The pending texts start out null, and the string functions used below need a real pointer.
const char* PendingText(const char* text) { return text ? text : ""; }

// Fills the %s of a stored text with up to two texts; every other % sequence is kept
// as it is, so that a stored text can never read arguments that are not there.
std::string FormatWithTexts(const char* format, const char* first, const char* second) {
    // With "Cannot access '%s'." and "a.cir" this gives "Cannot access 'a.cir'.". A third %s fails
    // the test on used and is copied as it stands, as "%d" is; "%%" becomes a single %.
    std::string out;
    int used = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && used < 2) {
            out += used++ == 0 ? first : second;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void CopyToBuffer(char* buffer, std::size_t size, const std::string& text) {
    if (size == 0)
        return;
    // One byte is kept for the terminator, so a buffer of 30 holds at most 29 bytes of text.
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// The number of error texts of the C runtime.
constexpr int kErrnoTexts = 134;

// GetMessageText; *final is set when the text is complete (pending, runtime or
// already filled with the pending texts) and must not be used as a format again.
const char* LoadCodeText(char* buffer, std::size_t size, int* code, bool* final) {
    *final = true;
    // The code asked for is kept here, because *code changes to the pending message's own id in
    // the first branch.
    const int c = *code;
    std::string text;
    const char* word = nullptr;
    if (c == kMsgPending) {
        // Copied out before the pending text is freed. Fetching it uses it up: a second request
        // for kMsgPending finds an empty text and id 0.
        text = PendingText(PendingMessage.text1);
        StrFree(&PendingMessage.text1);
        StrInitEmpty(&PendingMessage.text1);
        *code = PendingMessage.id;
        PendingMessage.id = 0;
    } else if (c > kMsgErrnoBase && c < kMsgErrnoBase + kErrnoTexts) {
        // 16028 with "a.cir" pending gives the runtime's text for errno 28 followed by " 'a.cir'".
        // The three codes tested next add the pending text after a space, without quotes. The
        // pending text is only read here, not cleared.
        text = std::strerror(c - kMsgErrnoBase);
        if (c == 16002 || c == 16013 || c == 16024) {
            text += ' ';
            text += PendingText(PendingMessage.text1);
        } else if (*PendingText(PendingMessage.text1)) {
            // Say which file: a full disk, a size limit, a refused removal.
            text += " '";
            text += PendingText(PendingMessage.text1);
            text += '\'';
        }
        word = "Error";
    } else if (IsPendingFileCode(c)) {
        // The format is filled at once because its texts come from PendingMessage and not from the
        // report's arguments; both are emptied afterwards so that a later report does not show
        // them again.
        text = FormatWithTexts(LoadMessageTextTemp(c), PendingText(PendingMessage.text1),
                               PendingText(PendingMessage.text2));
        StrSetEmpty(&PendingMessage.text1);
        StrSetEmpty(&PendingMessage.text2);
    } else {
        // An id without a stored text gives an empty message. This is the one branch whose text is
        // still a format, to be filled by the caller from its arguments.
        const char* stored = FindResString(c);
        text = stored ? stored : "";
        *final = false;
    }
    // A text can carry its own severity: "%WValue too large" gives the word "Warning" and the text
    // "Value too large". The two characters must go before the text is used as a format, where the
    // % would start a conversion.
    if (text.size() >= 2 && (text[0] == '%' || text[0] == '#') && (text[1] == 'E' || text[1] == 'W')) {
        word = text[1] == 'E' ? "Error" : "Warning";
        text.erase(0, 2);
    }
    CopyToBuffer(buffer, size, text);
    return word;
}

// The working record of one report.
struct MessageRecord {
    // -1 means that no E letter was given; it differs from 0, which is success and shows nothing.
    int id = -1;
    int sourceIndex = -1;
    bool hasFormat = false;
    // Borrowed from the caller's argument, like lineText; both are read before ReportMessageArgs
    // returns.
    const char* format = nullptr;
    std::string formatted;
    // Holds the character 'E' or 'W'; another value gives neither word nor icon.
    int severity = 0;
    bool captionGiven = false;
    std::string captionOverride;
    bool styleGiven = false;
    int styleOverride = 0;
    void* owner = nullptr;
    std::string fileName;  // from d / p
    const void* part = nullptr;
    const void* gridText = nullptr;
    const char* lineText = nullptr;  // t
    std::vector<ReportLine> lines;
    // True keeps the lines apart from the text for the dialog; false folds them into the text. M
    // sets it, while n or an installed sink clears it.
    bool linesAsList = false;
    int* checkFlag = nullptr;
    int offsetX = 0, offsetY = 0;
};

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // At equal lengths, a match at the very start of a can only be the whole of it.
    return StrFindNoCase(a.c_str(), b.c_str()) == a.c_str();
}

bool IsFileLabel(const std::string& label) { return label == "File:" || label == "File"; }

// Removes every "\nFile:" line and a final newline (the analysis-log form).
std::string WithoutFileLines(std::string text) {
    // The erased range runs from the newline before "File:" up to the next newline, which stays to
    // part the neighbours: "Bad\nFile:\ta.cir\nLine:\t3" becomes "Bad\nLine:\t3". A File line at
    // the end is cut through to the end of the text.
    for (std::size_t at; (at = text.find("\nFile:")) != std::string::npos;) {
        std::size_t end = text.find('\n', at + 1);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

int Deliver(ReportDelivery& report, MessageRecord& record, bool* wentToLog) {
    *wentToLog = false;
    // The analysis log gets a copy and does not end the delivery: the report goes on to another
    // sink or the dialog, with its text now free of File lines.
    if (analysisLogSink) {
        report.text = WithoutFileLines(report.text);
        std::string first, second;
        char line[kMessageTextSize + 200];
        if (context->AnalysisLogNames(&first, &second))
            std::snprintf(line, sizeof line, "%s.%s: %s, %s\n", first.c_str(), second.c_str(),
                          report.caption.c_str(), report.text.c_str());
        else
            std::snprintf(line, sizeof line, "%s, %s\n", report.caption.c_str(), report.text.c_str());
        report.logLine = line;
        analysisLogSink->Deliver(report);
        // logLine is meant for the analysis log alone, so it is emptied before the same report
        // goes further.
        report.logLine.clear();
    }
    // The first of these two sinks that is installed takes the report, and no dialog opens. The 0
    // returned then is not a button id.
    if (parameterCheckSink) {
        *wentToLog = true;
        parameterCheckSink->Deliver(report);
        return 0;
    }
    if (batchLogSink) {
        *wentToLog = true;
        batchLogSink->Deliver(report);
        return 0;
    }
    if (report.beepType != 0 && context->SoundEnabled())
        platform::Services().Beep(report.beepType);
    int button = context->ShowReportDialog(report);
    // The caller's flag is written only for a known button, 1 to 7, 32 or 33; after another result
    // it keeps its value. A ticked box stores 0, an unticked one 1.
    if (record.checkFlag && ((button >= kButtonOk && button <= kButtonNo) || button == kButtonYesToAll ||
                             button == kButtonNoToAll))
        *record.checkFlag = report.checkBoxTicked ? 0 : 1;
    return button;
}

// The largest length up to n that does not end inside a UTF-8 character.
size_t Utf8Boundary(const std::string& s, size_t n) {
    // Returning here also keeps s[n] below within the string. For a two-byte character at bytes 59
    // and 60, n = 60 meets a continuation byte (10xxxxxx) and steps back to 59, which leaves the
    // whole character out.
    if (n >= s.size()) return s.size();
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

void AddFileLine(std::vector<ReportLine>& lines, const std::string& file) {
    if (file.empty())
        return;
    // A File line can already be there from an M pair, so the same name, in whatever case, is not
    // added twice.
    for (const ReportLine& line : lines)
        if (IsFileLabel(line.label) && SameNoCase(line.value, file))
            return;
    lines.push_back({"File:", file});
}

}  // namespace

// The three setters store the pointer alone: a sink has to live until it is replaced or set to
// null.
void SetParameterCheckSink(ReportSink* sink) { parameterCheckSink = sink; }
void SetBatchLogSink(ReportSink* sink) { batchLogSink = sink; }
void SetAnalysisLogSink(ReportSink* sink) { analysisLogSink = sink; }
// The analysis log does not count, since a report written there still goes on to the dialog.
bool ReportsGoToLog() { return parameterCheckSink || batchLogSink; }
bool AnalysisLogOpen() { return analysisLogSink != nullptr; }

// Goes straight to the sink and not through Deliver, so the line reaches neither the other sinks
// nor a dialog. Without an open analysis log it is dropped.
void WriteAnalysisLog(const std::string& line) {
    if (!analysisLogSink) return;
    ReportDelivery report;
    report.logLine = line;
    analysisLogSink->Deliver(report);
}

namespace {
struct HeldBackReports : ReportSink {
    int Deliver(const ReportDelivery&) override { return 0; }
};
}  // namespace

// Putting a sink that discards everything in the batch log's place keeps dialogs from opening,
// because Deliver stops at that sink. The analysis log and the parameter check come earlier in
// Deliver and still get their reports. Scopes may nest: each restores the sink it found, so they
// must end in reverse order, as local objects do. The discarding sink is static because
// batchLogSink keeps its address.
QuietReportsScope::QuietReportsScope() : saved_(batchLogSink) {
    static HeldBackReports heldBack;
    batchLogSink = &heldBack;
}
QuietReportsScope::~QuietReportsScope() { batchLogSink = saved_; }

void SetReportContext(ReportContext* newContext) { context = newContext ? newContext : &defaultContext; }
void SetPartPlaceFunction(PartPlaceFunction function) { partPlace = function; }
ReportContext& CurrentReportContext() { return *context; }

int ReportContext::ShowReportDialog(ReportDelivery& report) {
    // report.lines is filled only when the lines were kept as a list; otherwise they are already
    // part of the text and nothing is added here.
    std::string text = report.text;
    for (const ReportLine& line : report.lines)
        text += "\n" + line.label + "\t" + line.value;
    return platform::Services().ShowMessageBox(text, report.caption, report.style);
}

namespace {

// Counts mismatches between arguments and their uses. A faulty call still produces its report,
// with the affected value left empty or zero.
int argumentFaults = 0;
std::string lastArgumentFault;

void NoteArgumentFault(const char* text, const char* what) {
    ++argumentFaults;
    lastArgumentFault = std::string(what) + " in \"" + (text ? text : "") + "\"";
}

// Hands out the arguments of one report in order, each only to a use of its kind.
struct ArgCursor {
    const MessageArg* args;
    std::size_t count;
    // Carries over from the option letters to the text, which is how the text finds the arguments
    // behind those of the letters.
    std::size_t next = 0;
    // Quoted in fault notes; FormatWithCursor points it at the format once the letters are done.
    const char* text = "options";

    const MessageArg* Take(MessageArg::Kind kind) {
        if (next >= count) {
            NoteArgumentFault(text, "a missing argument");
            return nullptr;
        }
        // The argument is used up before its kind is checked, so one misfit does not shift the
        // arguments that follow it.
        const MessageArg& a = args[next++];
        // A null pointer fits a text; an integer a real and back (as a printf would not).
        const bool fits = a.kind == kind || (kind == MessageArg::kText && a.kind == MessageArg::kPointer && !a.pointer) ||
                          (kind == MessageArg::kPointer && a.kind == MessageArg::kText);
        if (!fits) {
            NoteArgumentFault(text, "an argument of another kind");
            return nullptr;
        }
        return &a;
    }
    long long Integer() {
        const MessageArg* a = Take(MessageArg::kInteger);
        return a ? a->integer : 0;
    }
    // Null stands for a missing or misfit argument as well as for a null text, so callers test the
    // result.
    const char* Text() {
        const MessageArg* a = Take(MessageArg::kText);
        return a && a->pointer ? static_cast<const char*>(a->pointer) : nullptr;
    }
    void* Pointer() {
        const MessageArg* a = Take(MessageArg::kPointer);
        return a ? const_cast<void*>(a->pointer) : nullptr;
    }
};

// One conversion of a printf text from its argument; the spec without its length letters.
std::string FormatOne(std::string spec, char conversion, ArgCursor& cursor) {
    char out[512];
    switch (conversion) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': {
        const MessageArg* a = cursor.Take(MessageArg::kInteger);
        if (!a) return {};
        // Integers are held as long long, and the length letters of the format were dropped, so
        // "%5ld" arrives as "%5" and is printed with "%5lld".
        spec += "ll";
        spec += conversion;
        std::snprintf(out, sizeof out, spec.c_str(), a->integer);
        return out;
    }
    case 'c': {
        const MessageArg* a = cursor.Take(MessageArg::kInteger);
        if (!a) return {};
        spec += 'c';
        std::snprintf(out, sizeof out, spec.c_str(), static_cast<int>(a->integer));
        return out;
    }
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
        const MessageArg* a = cursor.Take(MessageArg::kReal);
        if (!a) return {};
        spec += conversion;
        std::snprintf(out, sizeof out, spec.c_str(), a->real);
        return out;
    }
    case 's': {
        const MessageArg* a = cursor.Take(MessageArg::kText);
        // A missing or null text prints as an empty one, and the width still applies: "%5s" then
        // gives five spaces.
        const char* text = a && a->pointer ? static_cast<const char*>(a->pointer) : "";
        // The text may be longer than the buffer: only width and precision go to printf.
        spec += 's';
        // The first call only measures and the second writes. The extra byte in its size is the
        // string's own terminator, which snprintf sets to zero again.
        const int n = std::snprintf(nullptr, 0, spec.c_str(), text);
        std::string result(n > 0 ? static_cast<size_t>(n) : 0, '\0');
        if (n > 0) std::snprintf(result.data(), result.size() + 1, spec.c_str(), text);
        return result;
    }
    case 'p': {
        const MessageArg* a = cursor.Take(MessageArg::kPointer);
        // Flags and width are ignored here, and a missing argument prints as a null pointer.
        std::snprintf(out, sizeof out, "%p", a ? a->pointer : nullptr);
        return out;
    }
    // An unknown conversion takes no argument and stays in the text. "%n" ends here too, so it is
    // plain text and stores nothing through a pointer.
    default: return spec + conversion;
    }
}

std::string FormatWithCursor(const char* format, ArgCursor& cursor) {
    cursor.text = format ? format : "";
    std::string out;
    for (const char* p = cursor.text; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // A lone % at the end has no conversion to read and is kept.
        if (!p[1]) {
            out += '%';
            break;
        }
        // %[flags][width][.precision][length]conversion; a * takes an integer.
        std::string spec = "%";
        // q runs ahead over the whole conversion while spec collects what printf needs. "%-8.3f"
        // with 2.5 collects "%-8.3", stops at 'f' and gives "2.500" followed by three spaces.
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0'", *q)) spec += *q++;
        // Serves width and precision alike. For "%*d" with 6 and 42 the star takes the 6, spec
        // becomes "%6", and 42 prints with four spaces before it. The star's integer comes before
        // the value, as in printf.
        auto number = [&] {
            if (*q == '*') {
                spec += std::to_string(static_cast<int>(cursor.Integer()));
                ++q;
            }
            while (*q >= '0' && *q <= '9') spec += *q++;
        };
        number();
        if (*q == '.') {
            spec += *q++;
            number();
        }
        while (*q && std::strchr("hlLqjzt", *q)) ++q;
        // The text ended inside a conversion: what was read of it is kept as text, without its
        // length letters.
        if (!*q) {
            out += spec;
            break;
        }
        out += FormatOne(spec, *q, cursor);
        // Leaves p on the conversion letter, and the loop's own step moves past it.
        p = q;
    }
    return out;
}

}  // namespace

std::string FormatMessageArgs(const char* format, const MessageArg* args, std::size_t count, std::size_t* used) {
    ArgCursor cursor{args, count};
    std::string text = FormatWithCursor(format, cursor);
    // Counts the arguments used up, misfits included, so a caller can go on behind them.
    if (used) *used = cursor.next;
    return text;
}

bool IsPendingFileCode(int code) {
    // The codes whose stored texts are filled from the pending texts. LoadCodeText returns such a
    // text as final, so arguments given with the report do not reach it.
    return code == 15003 || (code >= 15007 && code <= 15009) || (code >= 15015 && code <= 15023) ||
           (code >= 15027 && code <= 15029) || code == 15047 || code == 15050 || code == kMsgNotRegularFile ||
           code == kMsgTextFileTooLarge || code == kMsgNotATextFile || code == kMsgNoSafeSave;
}

int MessageArgumentFaults() { return argumentFaults; }
const std::string& LastMessageArgumentFault() { return lastArgumentFault; }

// Each letter takes its arguments in the order of the letters. Options "sF" with 'E', "Value %d"
// and 3 set the severity, then the format, and the 3 is left for the %d: the box reads "Value 3"
// under "OB7 Error". Returns the button pressed, or 0 for a silent code or a report that a sink
// took.
int ReportMessageArgs(const char* options, const MessageArg* args, std::size_t count) {
    MessageRecord record;
    bool nGiven = false;
    ArgCursor cursor{args, count};
    cursor.text = options ? options : "";
    for (const char* o = options ? options : ""; *o; ++o) {
        switch (*o) {
        case 'A': record.owner = context->ActiveWindow(); break;
        case 'D':
        case 'P': record.owner = cursor.Pointer(); break;
        case 'd':
            // The one argument serves twice: the window owns the dialog, and its title is the file
            // name used when no grid or source entry gives one.
            record.owner = cursor.Pointer();
            record.fileName = context->DrawWindowFileTitle(record.owner);
            break;
        case 'p':
            record.owner = cursor.Pointer();
            record.fileName = context->FrameFileTitle(record.owner);
            break;
        case 'E': record.id = static_cast<int>(cursor.Integer()); break;
        case 'F':
            record.format = cursor.Text();
            record.hasFormat = true;
            break;
        case 's': record.severity = static_cast<int>(cursor.Integer()); break;
        case 'B': {
            const char* caption = cursor.Text();
            record.captionGiven = true;
            record.captionOverride = std::string(caption ? caption : "").substr(0, kCaptionSize - 1);
            break;
        }
        case 'S':
            record.styleGiven = true;
            record.styleOverride = static_cast<int>(cursor.Integer());
            break;
        case 'N': record.part = cursor.Pointer(); break;
        case 'T': record.gridText = cursor.Pointer(); break;
        case 't': record.lineText = cursor.Text(); break;
        case 'L': record.sourceIndex = static_cast<int>(cursor.Integer()); break;
        case 'M': {
            const char* label = cursor.Text();
            // Both texts are taken before the limit is tested, so that the arguments behind a
            // dropped pair keep their places.
            const char* value = cursor.Text();
            if (record.lines.size() < kMaxLabelledLines)
                record.lines.push_back({label ? label : "", value ? value : ""});
            record.linesAsList = true;
            break;
        }
        // Only noted here and applied after the loop, so n works before or after an M.
        case 'n': nGiven = true; break;
        case 'C': record.checkFlag = static_cast<int*>(cursor.Pointer()); break;
        case 'O':
            record.offsetX = static_cast<int>(cursor.Integer());
            record.offsetY = static_cast<int>(cursor.Integer());
            break;
        // An unknown letter is passed over and takes no argument.
        default: break;
        }
    }
    if (nGiven)
        record.linesAsList = false;
    // A silent id ends the report even when an F text was given. Without an E letter the id is -1,
    // which is not silent.
    if (IsSilentCode(record.id))
        return 0;
    // Memory ran out: the report takes the room kept for it, and keeps it again after.
    struct ReserveForReport {
        // Tied to a destructor so that the reserve is taken again on leaving the function, after
        // the sink or dialog has finished with the report.
        bool used;
        explicit ReserveForReport(bool outOfMemory) : used(outOfMemory) {
            if (used)
                ReleaseReportReserve();
        }
        ~ReserveForReport() {
            if (used)
                HoldReportReserve();
        }
    } reserve(record.id == kMsgInsufficientMemory);
    // F and E texts take the arguments that follow those of the letters.
    if (record.hasFormat)
        record.formatted = FormatWithCursor(record.format, cursor).substr(0, kMessageTextSize - 1);

    // Compose.
    const bool logActive = parameterCheckSink || batchLogSink || analysisLogSink;
    // A sink gets the lines inside the text. This holds for the analysis log alone as well, so the
    // dialog that follows it shows them folded in too.
    if (logActive)
        record.linesAsList = false;
    if (!record.owner)
        record.owner = context->ActiveWindow();
    if (!record.owner)
        record.owner = context->MainWindow();

    std::string text;
    const char* word = nullptr;
    // A given format wins over the id's stored text; the id still goes into the report and decides
    // its help.
    if (record.hasFormat) {
        text = record.formatted;
    } else if (record.id != -1) {
        char loaded[kMessageTextSize];
        bool final = false;
        // For kMsgPending this also replaces record.id with the id of the pending message, which
        // the help lookup below then uses.
        word = LoadCodeText(loaded, sizeof loaded, &record.id, &final);
        if (final) {
            text = loaded;
        } else {
            // Cut two short of the limit, which leaves room for the newline that may be added
            // below and for a terminator.
            text = FormatWithCursor(loaded, cursor).substr(0, kMessageTextSize - 2);
        }
    }
    // The severity letter counts only when the text brought no word of its own.
    if (!word)
        word = record.severity == 'E' ? "Error" : record.severity == 'W' ? "Warning" : nullptr;

    ReportDelivery report;
    report.id = record.id;
    report.owner = record.owner;
    if (word) {
        report.caption = std::string("OB7 ") + word;
        report.style = word[0] == 'E' ? kIconHand : kStyleSystemModal | kIconExclamation;
    }
    if (report.style & 0x30)
        report.beepType = 0x30;
    if (report.style & 0x10)
        report.beepType = 0x10;

    // The labelled lines: M lines, then Part: or Text:, then File:.
    std::vector<ReportLine> lines = record.lines;
    std::string partName;
    int partSource = -1;
    // The report context is asked first; partPlace is tried only for a part it cannot name, and
    // gives a file and line in place of a source index.
    bool namedPart = record.part && context->PartName(record.part, &partName, &partSource);
    std::string partFile;
    int partLine = -1;
    if (record.part && !namedPart && partPlace) namedPart = partPlace(record.part, &partName, &partFile, &partLine);
    std::string gridText, gridFile;
    int gridSource = -1;
    if (record.gridText)
        context->GridTextInfo(record.gridText, &gridText, &gridFile, &gridSource);
    // A source given with L comes first, then the source of the named part, then that of the grid
    // text.
    int sourceIndex = record.sourceIndex;
    if (sourceIndex < 0)
        sourceIndex = namedPart ? partSource : gridSource;
    bool hasText = false;
    if (namedPart) {
        std::string prefix, file;
        // A part inside a source with a prefix is shown with it: prefix "X1" and part "R2" give
        // "X1.R2".
        if (partSource >= 0 && context->SourceEntry(partSource, &prefix, &file) && !prefix.empty())
            partName = prefix + "." + partName;
        lines.push_back({"Part:", partName});
    } else if (record.lineText || record.gridText) {
        lines.push_back({"Text:", record.lineText ? record.lineText : gridText});
        hasText = true;
    }
    // The file is the first one found among the grid text's, the source entry's, the one from the
    // d or p letter and the one from partPlace.
    std::string file = gridFile;
    if (file.empty() && sourceIndex >= 0) {
        std::string prefix;
        context->SourceEntry(sourceIndex, &prefix, &file);
    }
    if (file.empty())
        file = record.fileName;
    if (file.empty())
        file = partFile;
    AddFileLine(lines, file);
    // The line belongs to partPlace's file, so it is shown only when that file was the one chosen.
    // It counts from 0 inside and from 1 in the report.
    if (partLine >= 0 && file == partFile)
        lines.push_back({"Line:", std::to_string(partLine + 1)});
    // Together with the newline that starts each line, this sets the labelled lines off by a blank
    // one. Part and Text lines follow the message directly.
    if (!namedPart && !hasText)
        text += '\n';
    if (record.linesAsList) {
        report.lines = lines;
    } else {
        for (const ReportLine& line : lines) {
            // Only folded values are cut: one of 75 bytes shows its first 60, or a little less at
            // a character boundary, and "...". Lines kept as a list stay whole.
            text += "\n" + line.label + "\t" + line.value.substr(0, Utf8Boundary(line.value, kLineValueCut));
            if (line.value.size() > kLineValueCut)
                text += "...";
        }
    }
    report.text = text;

    // Applied after the beep was settled, so a given style changes the box and not the sound.
    if (record.styleGiven)
        report.style = record.styleOverride;
    // The program's name serves when there is no severity word; a caption from the B letter
    // replaces either.
    if (report.caption.empty())
        report.caption = FindResString(kStrProgramName) ? FindResString(kStrProgramName) : "";
    if (record.captionGiven)
        report.caption = record.captionOverride;
    report.checkBox = record.checkFlag != nullptr;
    report.offsetX = record.offsetX;
    report.offsetY = record.offsetY;
    if (report.id > 0) {
        report.hasHelp = HasExtendedHelp(report.id);
        report.syntaxTopic = SyntaxTopicOf(report.id);
    }

    bool wentToLog = false;
    int result = Deliver(report, record, &wentToLog);
    // The place of the error is marked only after a dialog, not for reports that went to a sink,
    // and not when the final caption, B's included, contains "Warning". A part goes before a grid
    // text when both are given.
    if (!wentToLog && report.caption.find("Warning") == std::string::npos &&
        (record.part || record.gridText))
        context->MarkErrorSource(record.part, record.part ? nullptr : record.gridText);
    return result;
}

void SetPendingMessageArgs(int id, const MessageArg* args, std::size_t count) {
    // Formatted now, so the arguments need not outlive the call. The result is a string of its
    // own, which lets an argument point at the old pending text that is replaced next.
    const std::string text = FormatMessageArgs(LoadMessageTextTemp(id), args, count).substr(0, kPendingSize - 1);
    StrAssign(&PendingMessage.text1, text.c_str());
    PendingMessage.id = id;
}

void SetPendingMessageText(const char* text) {
    StrAssign(&PendingMessage.text1, text ? text : "");
    // With id 0 the text has no message number, so its report looks up neither help nor a syntax
    // topic.
    PendingMessage.id = 0;
}

void ClearPendingMessage() {
    StrFree(&PendingMessage.text1);
    StrFree(&PendingMessage.text2);
    PendingMessage.id = 0;
}

const char* GetMessageText(char* buffer, std::size_t size, int* code) {
    bool final = false;
    // The caller does not learn whether the text is still a format. Reading a pending or file
    // message uses up its pending texts, and *code may change, just as in a report.
    return LoadCodeText(buffer, size, code, &final);
}

int SyntaxTopicOf(int id) {
    for (const auto& pair : kSyntaxTopicTable)
        if (pair[0] == id)
            return pair[1];
    // 0 means no topic, and so no syntax button.
    return 0;
}


namespace {

bool ReadInt32(const std::vector<unsigned char>& data, std::size_t at, int32_t* value) {
    // The first test keeps the subtraction from wrapping below zero. On failure *value is left as
    // it was.
    if (at > data.size() || data.size() - at < 4)
        return false;
    // The low byte comes first: 10 27 00 00 in hex reads as 10000.
    uint32_t v = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    *value = static_cast<int32_t>(v);
    return true;
}

// The help file's bytes and its entry count; false when there is no file or its count
// does not fit in it. Every offset and length is checked against the size later.
bool ReadExtendedHelpFile(std::vector<unsigned char>& data, int32_t* count) {
    if (extendedHelpFile.empty())
        return false;
    std::FILE* f = std::fopen(extendedHelpFile.c_str(), "rb");
    if (!f)
        return false;
    unsigned char chunk[4096];
    // Chunks are appended, so data must come in empty for the offsets to count from the start of
    // the file.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    // After the 4-byte count each entry takes 8 bytes, so a file of 100 bytes can hold at most
    // (100 - 4) / 8 = 12. A successful ReadInt32 shows that at least 4 bytes are there, so the
    // subtraction cannot wrap.
    return ReadInt32(data, 0, count) && *count >= 0 && static_cast<std::size_t>(*count) <= (data.size() - 4) / 8;
}

}  // namespace

namespace {

// Entry i of a help file read whole: its id, and where its text lies when the entry's
// offset and length fit in the file (false otherwise).
bool HelpEntry(const std::vector<unsigned char>& data, int32_t i, int32_t* id, std::size_t* at, int32_t* length) {
    // An entry is its text's offset and then its id: entry 2 has them at bytes 20 and 24. At the
    // offset stands a 4-byte length with the text behind it. The caller keeps i below the checked
    // count, so these two reads succeed.
    int32_t offset = 0;
    ReadInt32(data, 4 + 8 * static_cast<std::size_t>(i), &offset);
    ReadInt32(data, 8 + 8 * static_cast<std::size_t>(i), id);
    // The id is already set when this fails, and callers rely on that to tell whose entry is
    // unusable. Once the length has been read, offset + 4 lies within the file and the subtraction
    // below cannot wrap.
    if (offset < 0 || !ReadInt32(data, static_cast<std::size_t>(offset), length) || *length < 0 ||
        static_cast<std::size_t>(*length) > data.size() - offset - 4)
        return false;
    *at = static_cast<std::size_t>(offset) + 4;
    return true;
}

}  // namespace

void SetExtendedHelpFile(const char* path) {
    extendedHelpFile = path ? path : "";
    // Which messages have help is known from now on: a report reads no file and needs
    // no memory for it, which matters most when memory has run out.
    extendedHelpIds.clear();
    // The index is empty from here on, so an absent or malformed file leaves every id without
    // help.
    std::vector<unsigned char> data;
    int32_t count = 0;
    if (!ReadExtendedHelpFile(data, &count))
        return;
    std::set<int32_t> seen;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0, length = 0;
        std::size_t at = 0;
        // The first entry of an id is the one read: when it does not fit, that id has no help.
        const bool valid = HelpEntry(data, i, &id, &at, &length);
        if (seen.insert(id).second && valid)
            extendedHelpIds.push_back(id);
    }
    // HasExtendedHelp searches by halving, which needs the ids in order.
    std::sort(extendedHelpIds.begin(), extendedHelpIds.end());
}

bool HasExtendedHelp(int id) {
    return std::binary_search(extendedHelpIds.begin(), extendedHelpIds.end(), id);
}

char* LoadExtendedHelp(int id, int* exists) {
    // Works in two ways: with exists given it only answers 1 or 0 there and returns null; without
    // it, it returns a copy of the text, or null when there is none. The file is read again on
    // each call.
    if (exists)
        *exists = 0;
    std::vector<unsigned char> data;
    int32_t count = 0;
    if (!ReadExtendedHelpFile(data, &count))
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        int32_t entryId = 0, length = 0;
        std::size_t at = 0;
        const bool valid = HelpEntry(data, i, &entryId, &at, &length);
        if (entryId != id)
            continue;
        // The first entry of the id decides, as it does for the index, so the two agree as long as
        // the file is unchanged.
        if (!valid)
            return nullptr;
        if (exists) {
            *exists = 1;
            return nullptr;
        }
        // Copied because data, which holds the bytes, is gone on return.
        return StrDupN(reinterpret_cast<const char*>(data.data()) + at, length);
    }
    return nullptr;
}

std::vector<int> ExtendedHelpIds() {
    std::vector<unsigned char> data;
    int32_t count = 0;
    std::vector<int> ids;
    if (!ReadExtendedHelpFile(data, &count))
        return ids;
    // Lists the ids as the file has them, in its order, with repeats and with entries whose text
    // does not fit; the index used by HasExtendedHelp leaves those out.
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        ReadInt32(data, 8 + 8 * static_cast<std::size_t>(i), &id);
        ids.push_back(id);
    }
    return ids;
}

}  // namespace ob7
