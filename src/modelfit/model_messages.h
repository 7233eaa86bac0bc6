#pragma once
// Messages of the fitting program beyond the foundation's ReportMessage: the status line
// that long operations write to, and the log that takes every report during a batch run
// (a title line and tab-indented text, echoed to standard error).

#include <cstdio>
#include <string>

#include "foundation/report_sink.h"

namespace ob7::modelfit {

// Fitting-program message codes without a text in the foundation's table.
constexpr int kMsgCommandLineError = 10150;  // "Error in command line '%s'."

// The status line: the program's window installs where it shows; without one the texts
// go nowhere.
using StatusHook = void (*)(const char* text);
void SetStatusHook(StatusHook hook);
void ShowStatus(const char* text);

class ModelBatchLog : public ReportSink {
public:
    // 0, or 16000 + errno when the log cannot be created.
    int Open(const std::string& path);
    void Close();
    // Writes one plain line into the log (and to standard error).
    void Line(const std::string& text);
    int Deliver(const ReportDelivery& report) override;
    ~ModelBatchLog() override { Close(); }

private:
    std::FILE* file_ = nullptr;
};

}  // namespace ob7::modelfit
