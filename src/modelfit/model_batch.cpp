// The batch run of command files.

#include "modelfit/model_batch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/file_safety.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/report_sink.h"
#include "modelfit/mdl_file.h"
#include "modelfit/model_messages.h"
#include "modelfit/model_settings.h"
#include "platform/system_services.h"

namespace ob7::modelfit {

// Runs a command file without a user: RunBatch takes lines from a CommandFile, follows GOTO and
// LABEL itself, and sends each data file name through DataFilePath to a BatchHost that opens, fits
// and closes it. FileBatchHost keeps the open documents in its own list and saves through
// SaveIfModified, which asks nothing while BatchFlags is non-zero. A failed line is remembered for
// the exit code but usually does not end the run; a missing label, circling jumps or StopRequested
// do.
int BatchFlags = 0;
bool StopRequested = false;

namespace {

constexpr std::size_t kMaxCommandLine = 999;

// Strips blanks only; tabs are gone already because ReadCommandLine drops them.
std::string Trim(const std::string& text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

bool StartsWith(const std::string& text, const char* word) { return text.rfind(word, 0) == 0; }

}  // namespace

std::string NextCommandWord(const std::string& text, std::string& word) {
    word.clear();
    std::string rest = text;
    size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == ' ') { ++i; continue; }
        if (rest[i] == '/') {
            ++i;
            while (i < rest.size() && rest[i] != '/' && rest[i] != ' ') ++i;
            continue;
        }
        size_t end;
        if (rest[i] == '"') {
            const size_t close = rest.find('"', i + 1);
            end = close == std::string::npos ? rest.size() : close + 1;
            word = rest.substr(i + 1, (close == std::string::npos ? rest.size() : close) - i - 1);
        } else {
            // A "/" inside a name separates its folders; only a word that begins with one is a switch.
            end = i;
            while (end < rest.size() && rest[end] != ' ') ++end;
            word = rest.substr(i, end - i);
        }
        // Only the word is cut out, so switches before it remain: /x "A B" C yields the word A B
        // and leaves /x and C in the rest.
        rest.erase(i, end - i);
        break;
    }
    return Trim(rest);
}

int CommandFile::Open(const std::string& path) {
    if (Trim(path).empty()) return kMsgNoFileName;
    SetPendingMessageText(path.c_str());
    std::error_code error;
    // Some systems let a directory open as a stream and fail only on reading, which would look
    // like an empty command file.
    if (std::filesystem::is_directory(path, error)) return kMsgErrnoBase + EISDIR;
    std::ifstream file(path, std::ios::binary);
    if (!file) return kMsgErrnoBase + (errno ? errno : ENOENT);
    std::ostringstream text;
    text << file.rdbuf();
    SetText(text.str());
    return 0;
}

void CommandFile::SetText(const std::string& text) {
    lines_.clear();
    next_ = 0;
    std::string folded = text;
    // Makes lone carriage returns end a line for getline; the one in a CR LF pair is dropped later
    // by ReadCommandLine.
    FoldLoneCarriageReturns(folded);
    std::istringstream in(folded);
    std::string line;
    while (std::getline(in, line)) lines_.push_back(line);
}

int CommandFile::ReadCommandLine(std::string& line) {
    line.clear();
    if (next_ >= lines_.size()) return kMsgLoadError;
    // The cut to 999 characters comes before the comment is removed, so comment text counts toward
    // the limit.
    std::string raw = lines_[next_++].substr(0, kMaxCommandLine);
    if (const size_t semi = raw.find(';'); semi != std::string::npos) raw.erase(semi);
    // Names come out in upper case, which is why DataFilePath looks for files without regard to
    // case. The cast is needed because toupper is undefined for negative char values.
    for (char c : raw)
        if (c != '\t' && c != '\r') line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    line = Trim(line);
    if (!line.empty() && (line[0] == '*' || line[0] == ':')) line.clear();
    return 0;
}

std::string BatchLogPath(const std::string& commandFile) {
    std::string path = commandFile;
    ReplaceFileExtension(path, "LOG");
    return path;
}

std::string DataFilePath(const std::string& name, const std::string& commandFile) {
    std::string path = NormalizeSeparators(name);
    if (FindExtensionDot(path) == std::string::npos) path += ".MDL";
    if (!path.empty() && path[0] != '/') {
        std::error_code error;
        // For the command file /w/run.cmd, the name SUB/A becomes /w/SUB/A.MDL.
        const std::string besideCommands =
            (std::filesystem::absolute(commandFile, error).parent_path() / path).lexically_normal().string();
        if (const std::string existing = FindExistingPathNoCase(besideCommands); !existing.empty()) return existing;
        // Only a bare name is looked up in the model folders; one with a folder part stays
        // relative to the command file.
        if (path.find('/') == std::string::npos)
            if (const std::string found = SearchModelPath(path); !found.empty()) return found;
        return besideCommands;
    }
    const std::string existing = FindExistingPathNoCase(path);
    return existing.empty() ? path : existing;
}

MdlDocument* FileBatchHost::OpenDataFile(const std::string& path) {
    AddRecentFile(path);
    for (MdlDocument& open : documents_)
        if (open.Title == path) return &open;
    // A name that finds no file is a mistake in the command file: fitting a new file's
    // default part would save a file nobody asked for and report the line as done.
    if (const int missing = CheckFileExists(path)) {
        SetPendingMessageText(path.c_str());
        ReportMessage("E", missing);
        return nullptr;
    }
    // The document joins the list before reading because ReadMdlFile fills it in place; a failed
    // read takes it off again.
    MdlDocument& document = documents_.emplace_back();
    const int code = ReadMdlFile(document, path);
    if (code) {
        ReportMessage("E", code);
        documents_.pop_back();
        return nullptr;
    }
    document.Title = path;
    if (!document.Parts.empty()) MakeCurrentPart(document, document.Parts.front());
    return &document;
}

int FileBatchHost::FitDocument(MdlDocument& document) { return fit_(document); }

int FileBatchHost::CloseDocument(MdlDocument& document) {
    const int answer = SaveIfModified(document, document.Title);
    LastOpenFile = document.Title;
    // Removes by address, and does so even after a failed save. The reference is dead from here
    // on, so the title is copied out first.
    documents_.remove_if([&](const MdlDocument& d) { return &d == &document; });
    return answer == 2 ? kMsgReported : 0;
}

bool FileBatchHost::PollEscape() { return platform::Services().PollKey() == 27; }

int RunBatch(const std::string& commandFile, BatchHost& host) {
    StopRequested = false;
    CommandFile commands;
    ModelBatchLog log;
    if (!commandFile.empty()) log.Open(BatchLogPath(commandFile));
    SetBatchLogSink(&log);
    const int savedFlags = BatchFlags;
    // Flags already set by the caller are kept; either way the value is non-zero during the run
    // and restored at the end.
    BatchFlags = BatchFlags ? BatchFlags : 8;
    bool failed = false;
    if (const int code = commands.Open(commandFile)) {
        ReportMessage("E", code);
        failed = true;
    } else {
        std::string line;
        // Jumps since the last data file opened: more than the file has lines means the
        // GOTOs go round without running anything (and without a chance to poll Esc).
        std::size_t jumps = 0;
        while (!StopRequested && commands.ReadCommandLine(line) == 0) {
            if (StartsWith(line, "GOTO")) {
                // In a file of 10 lines, the eleventh jump with no data file line in between ends
                // the run.
                if (++jumps > commands.LineCount()) {
                    ReportMessage("F", "GOTO %s goes round without a data file line.", Trim(line.substr(4)).c_str());
                    failed = true;
                    break;
                }
                // Copied out before the search, which reuses line. The search starts from the top,
                // so the first matching LABEL wins and reading resumes on the line after it.
                const std::string label = Trim(line.substr(4));
                commands.Rewind();
                bool found = false;
                while (commands.ReadCommandLine(line) == 0)
                    if (StartsWith(line, "LABEL") && Trim(line.substr(5)) == label) { found = true; break; }
                if (!found) {
                    ReportMessage("F", "Can't Find LABEL %s", label.c_str());
                    failed = true;
                    break;
                }
                continue;
            }
            if (line.empty() || StartsWith(line, "LABEL")) continue;
            std::string name;
            const std::string rest = NextCommandWord(line, name);
            // A line holding only switches, or an empty quoted name, ends up here.
            if (name.empty()) {
                ReportMessage("Et", kMsgCommandLineError, line.c_str(), "");
                failed = true;
                continue;
            }
            jumps = 0;
            MdlDocument* document = host.OpenDataFile(DataFilePath(name, commandFile));
            // Esc does not cut the current file short: it is still fitted and closed, and the loop
            // condition then ends the run.
            if (host.PollEscape()) StopRequested = true;
            bool lineFailed = false;
            // Leftover text makes the line fail: the document is not fitted but is still closed
            // below.
            if (!rest.empty()) {
                ReportMessage("Et", kMsgCommandLineError, rest.c_str(), "");
                lineFailed = true;
            }
            if (!document) {
                failed = true;
                continue;
            }
            if (!lineFailed && host.FitDocument(*document) != 0) lineFailed = true;
            if (host.CloseDocument(*document) != 0) lineFailed = true;
            if (host.PollEscape()) StopRequested = true;
            failed = failed || lineFailed;
        }
    }
    if (StopRequested) {
        log.Line("Stopped by Esc.");
        failed = true;
    }
    // The sink points at the local log, so it must be cleared before the log is closed and goes
    // out of scope.
    SetBatchLogSink(nullptr);
    log.Close();
    BatchFlags = savedFlags;
    return failed ? 1 : 0;
}

}  // namespace ob7::modelfit
