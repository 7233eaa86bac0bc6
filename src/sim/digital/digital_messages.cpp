/*
 * Turns a set-up error code into text, stores it with its place, reports it and returns one
 * general code for every cause.
 */
#include "sim/digital/digital_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/string_table.h"
#include "sim/digital/digital_network.h"

namespace ob7 {

DigitalSetupError LastDigitalSetupError;

// The trailing arguments must match the conversions in the text loaded for the code; a C library
// error ignores them and names the file.
int DigitalSetupFail(int code, const std::string& part, const std::string& file, int line, ...) {
    char format[600], text[1200];
    LoadMessageText(format, code, sizeof format);
    const char* f = format;
    // A leading severity mark is skipped, so "#Ebad pin" becomes "bad pin".
    if (f[0] == '#' && (f[1] == 'E' || f[1] == 'W')) f += 2;
    va_list args;
    va_start(args, line);
    // A file that would not open says why, in the C library's words.
    if (code > kMsgErrnoBase && code < kMsgErrnoBase + 1000)
        std::snprintf(text, sizeof text, "%s '%s'.", std::strerror(code - kMsgErrnoBase), file.c_str());
    else
        std::vsnprintf(text, sizeof text, f, args);
    va_end(args);
    // Keeps the specific code, which the return value no longer tells.
    LastDigitalSetupError = {code, part, text, file, line};
    char where[40];
    std::snprintf(where, sizeof where, "%d", line);
    if (!file.empty())
        ReportMessage("sMMMF", 'E', "Part", part.c_str(), "File", file.c_str(), "Line", where, "%s", text);
    else
        ReportMessage("sMF", 'E', "Part", part.c_str(), "%s", text);
    return kMsgDigitalSetupFailed;
}

}  // namespace ob7
