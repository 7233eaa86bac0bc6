// The status line hook and the batch log.

#include "modelfit/model_messages.h"


#include "foundation/file_safety.h"
#include "foundation/message_codes.h"

namespace ob7::modelfit {
namespace {
// Keeps one process-wide hook for status texts and carries the messages of a batch run into a log
// file and to standard error. Deliver turns a report into a title with tab-indented lines and
// hands the whole block to Line. Line flushes the file after each write, so what was logged is not
// left in a buffer if the run stops abruptly.
StatusHook Status = nullptr;
}  // namespace

void SetStatusHook(StatusHook hook) { Status = hook; }
void ShowStatus(const char* text) {
    if (Status) Status(text);
}

int ModelBatchLog::Open(const std::string& path) {
    Close();
    int code = 0;
    file_ = CreateRunLog(path, &code);
    return code;
}

void ModelBatchLog::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void ModelBatchLog::Line(const std::string& text) {
    if (file_) {
        std::fprintf(file_, "%s\n", text.c_str());
        std::fflush(file_);
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

int ModelBatchLog::Deliver(const ReportDelivery& report) {
    // Titled as the program's boxes are: "Error 15009", "Warning 15010", else the caption.
    std::string block = report.caption.empty() ? "Message" : report.caption;
    for (const char* severity : {"Error", "Warning"})
        if (report.id > 0 && report.caption.find(severity) != std::string::npos)
            block = std::string(severity) + " " + std::to_string(report.id);
    std::string text = report.text;
    size_t start = 0;
    while (start <= text.size()) {
        // Two adjacent line breaks give end == start, so blank lines are dropped: "a\n\nb" yields
        // two indented lines.
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) block += "\n\t" + text.substr(start, end - start);
        start = end + 1;
    }
    Line(block);
    return 0;
}

}  // namespace ob7::modelfit
