// Start-up of the fitting program.

#include "modelfit/model_start.h"

#include <filesystem>

#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "modelfit/fit.h"
#include "modelfit/model_batch.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_settings.h"
#include "modelfit/percent_error.h"
#include "platform/system_services.h"

namespace ob7::modelfit {

std::string BatchCommandFile(const std::string& firstWord) {
    if (firstWord.empty() || firstWord[0] != '@') return {};
    std::string name = NormalizeSeparators(firstWord.substr(1));
    // A name of blanks names nothing: the run reports the missing name and writes no log.
    if (Trimmed(name).empty()) return {};
    if (name.find('/') == std::string::npos) {
        const std::string inProgramFolder = FindExistingPathNoCase(JoinProgramFolder(name));
        if (!inProgramFolder.empty()) return inProgramFolder;
    }
    name = std::filesystem::absolute(name).string();
    const std::string existing = FindExistingPathNoCase(name);
    return existing.empty() ? name : existing;
}

namespace {
// A batch line's data file: every part initialized and fitted, with the percent error
// report beside it. Esc stops the fit between its line searches and ends the run.
int FitForBatch(MdlDocument& document) {
    TheFitHooks.escapeDown = [] {
        if (platform::Services().PollKey() != 27) return false;
        StopRequested = true;
        return true;
    };
    const int code = OptimizeAllParts(document, true, document.Title);
    TheFitHooks.escapeDown = nullptr;
    return code;
}
}  // namespace

int StartProgram(const std::string& batchWord) {
    LoadSettings();
    ConvertTolerances();
    const std::string commandFile = BatchCommandFile(batchWord);
    BatchFlags = 8;
    FileBatchHost host(FitForBatch);
    const int exitCode = RunBatch(commandFile, host);
    BatchFlags = 0;
    SaveSettings();
    FreeModelDefaults();
    return exitCode;
}

}  // namespace ob7::modelfit
