#include "analysis/state_variables.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "foundation/binfile.h"
#include "foundation/messages.h"
#include "sim/devices/magnetic_core.h"
#include "sim/digital/digital_network.h"
#include "sim/engine/integration.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

constexpr const char* kStateTag = "TOP";
constexpr int32_t kStateVersion = 3;
constexpr int kMsgNotRecognised = 5355;
constexpr int kMsgReported = 15055;

// The block's pieces in their order, each a span of the engine's state.
struct StateBlock {
    std::vector<double>* vectors[3] = {&Solution, &LastAcceptedSolution, &EarlierAcceptedSolution};
    std::vector<DigitalState>* levels[3] = {&DigitalNet.present, &DigitalNet.pending, &DigitalNet.previous};
    std::vector<double> cores;  // laid out as ExchangeCoreStateVariables wants them

    size_t CoreOffset() const { return 4 * static_cast<size_t>(std::max(EquationCount, 0)) + 1; }
    int CoreCount() {
        cores.assign(CoreOffset(), 0.0);
        const int count = ExchangeCoreStateVariables(cores.data(), 2);
        cores.assign(CoreOffset() + static_cast<size_t>(count), 0.0);
        return count;
    }
    int32_t Length(int cores) const {
        size_t bytes = sizeof(int32_t);
        for (const std::vector<double>* v : vectors) bytes += v->size() * sizeof(double);
        bytes += static_cast<size_t>(cores) * sizeof(double);
        for (const std::vector<DigitalState>* l : levels) bytes += l->size() * sizeof(DigitalState);
        bytes += sizeof(double) * (kMaxGearOrder + 2);
        return static_cast<int32_t>(bytes);
    }
};

int ReportFileError(int code, const std::string& path) {
    SetPendingMessageText(path.c_str());
    ReportMessage("E", code);
    return kMsgReported;
}

int Write(const std::string& path) {
    StateBlock block;
    const int cores = block.CoreCount();
    ExchangeCoreStateVariables(block.cores.data(), 0);
    BinFile f;
    if (int code = f.OpenWrite(path.c_str())) return ReportFileError(code, path);
    f.WriteHeader(kStateTag, kStateVersion);
    f.WriteInt(block.Length(cores));
    f.WriteInt(static_cast<int32_t>(Solution.size()));
    for (const std::vector<double>* v : block.vectors) f.Write(v->data(), v->size() * sizeof(double));
    f.Write(block.cores.data() + block.CoreOffset(), static_cast<size_t>(cores) * sizeof(double));
    for (const std::vector<DigitalState>* l : block.levels) f.Write(l->data(), l->size() * sizeof(DigitalState));
    f.Write(&Run.time_step, sizeof(double));
    f.Write(StepHistory, sizeof StepHistory);
    if (int code = f.Close()) return ReportFileError(code, path);
    return 0;
}

int Read(const std::string& path) {
    StateBlock block;
    const int cores = block.CoreCount();
    BinFile f;
    if (int code = f.OpenRead(path.c_str())) return ReportFileError(code, path);
    int32_t version = 0;
    if (f.ReadHeader(kStateTag, version) == kMsgNotRecognised) {
        ReportMessage("EM", kMsgNotRecognised, "File", path.c_str());
        return kMsgReported;
    }
    const int32_t length = f.ReadInt();
    const int32_t equations = f.ReadInt();
    if (version != kStateVersion || length != block.Length(cores) ||
        equations != static_cast<int32_t>(Solution.size())) {
        ReportMessage("E", kMsgObsoleteStateFile);
        return kMsgReported;
    }
    for (std::vector<double>* v : block.vectors) f.Read(v->data(), v->size() * sizeof(double));
    f.Read(block.cores.data() + block.CoreOffset(), static_cast<size_t>(cores) * sizeof(double));
    for (std::vector<DigitalState>* l : block.levels) f.Read(l->data(), l->size() * sizeof(DigitalState));
    f.Read(&Run.time_step, sizeof(double));
    f.Read(StepHistory, sizeof StepHistory);
    if (f.error) return ReportFileError(f.error, path);
    ExchangeCoreStateVariables(block.cores.data(), 1);
    // A step of 0 in the history would stall the first step: the largest one stands in.
    const double largest = *std::max_element(std::begin(StepHistory), std::end(StepHistory));
    for (double& h : StepHistory)
        if (h == 0) h = largest > 0 ? largest : MaxTimeStep;
    return 0;
}

}  // namespace

std::string StateVariablesPath(const std::string& circuitPath) {
    return std::filesystem::path(circuitPath).replace_extension("TOP").string();
}

int SerializeStateVariables(int mode, const std::string& path) {
    return mode == 1 ? Write(path) : Read(path);
}

}  // namespace ob7
