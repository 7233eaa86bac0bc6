/*
 * Saves the engine's state to a binary file, restores it, and gives named access to the same
 * values for editing and printing. Writer and reader run through one fixed sequence of pieces;
 * StateBlock supplies the vectors in that order and the block's length, which the reader compares
 * with the file before it loads anything. All of it works on the engine's global vectors, so these
 * must already have the size of the compiled circuit. The name lists pair equation or node numbers
 * with names, and the setters, the .IC statements and the print-out reach the values through those
 * numbers.
 */
#include "analysis/state_variables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "foundation/binfile.h"
#include "foundation/message_codes.h"
#include "netlist/netlist_circuit.h"
#include "sim/devices/inductor.h"
#include "sim/digital/digital_state.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/run_helpers.h"
#include "foundation/messages.h"
#include "sim/devices/magnetic_core.h"
#include "sim/digital/digital_network.h"
#include "sim/digital/stimulus.h"
#include "sim/engine/integration.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

constexpr const char* kStateTag = "TOP";
constexpr int32_t kStateVersion = 3;
constexpr int kMsgNotRecognised = 5355;
constexpr int kMsgReported = 15055;

// A pending digital event on file: its time in ticks counted from the end of the run,
// node, primitive, state and the driver's two strengths (18 bytes).
struct PendingEvent {
    int32_t ticks = 0, node = 0, primitive = 0, state = 0;
    uint8_t low = 0, high = 0;
};
// The fields are written one by one, so the padding that rounds the struct up to a multiple of
// four bytes never reaches the file.
constexpr size_t kEventBytes = 4 * sizeof(int32_t) + 2;
// A stimulus command's position: how often it repeated, and the time it reached in ticks
// from the end of the run (0 when not later than the end).
constexpr size_t kStimulusCommandBytes = sizeof(int64_t) + sizeof(int32_t);

double RunEnd() { return DigitalRun.end_tick * DigitalRun.tick_length; }

// Rounds up, so a time 2.3 ticks after the end counts as 3. The clamp comes before the cast
// because converting a double outside the int32_t range is undefined.
int32_t TicksFromEnd(double time) {
    const double t = std::ceil((time - RunEnd()) / DigitalRun.tick_length);
    return static_cast<int32_t>(std::clamp(t, -2147483647.0, 2147483647.0));
}

// A time counted from the end of the written run, in ticks of the present run.
double PresentTicks(int32_t ticks, double writtenTickLength) {
    // With a written tick of 1 and a present tick of 2, 10 ticks become 5, and 11 become 5.5,
    // rounded up to 6.
    return std::ceil(writtenTickLength * ticks / DigitalRun.tick_length);
}

// Reads the queue without changing it, from tick 0 on. Events of node 0 are left out here, and
// ScheduleEvents refuses them as well.
std::vector<PendingEvent> PendingEvents() {
    std::vector<PendingEvent> events;
    DigitalEventQueue& queue = DigitalRun.queue;
    for (auto at = queue.From(0); at != queue.End(); ++at)
        for (const DigitalEvent& e : at->second)
            if (e.node != 0)
                events.push_back({TicksFromEnd(e.tick * DigitalRun.tick_length), e.node, e.primitive, e.state, e.low, e.high});
    return events;
}

// Goes into the block length, so a file written with another number of stimulus commands does not
// fit.
size_t StimulusCommandCount() {
    size_t n = 0;
    for (const StimulusProgram& p : StimulusProgramTable) n += p.commands.size();
    return n;
}

// The block's pieces in their order, each a span of the engine's state.
struct StateBlock {
    // The order here is the order in the file. The pointers lead to the engine's own vectors, so
    // reading through them replaces the engine's state directly.
    std::vector<double>* vectors[3] = {&Solution, &LastAcceptedSolution, &EarlierAcceptedSolution};
    std::vector<DigitalState>* levels[3] = {&DigitalNet.present, &DigitalNet.pending, &DigitalNet.previous};
    std::vector<double> cores;  // laid out as ExchangeCoreStateVariables wants them

    // The core values start behind four places per equation and one more: with 10 equations the
    // offset is 41.
    size_t CoreOffset() const { return 4 * static_cast<size_t>(std::max(EquationCount, 0)) + 1; }
    int CoreCount() {
        // Two sizings are needed: the exchange call in mode 2 gives the count, and only then can
        // the buffer be made long enough for the values. Both Write and Read call this before they
        // use the buffer.
        cores.assign(CoreOffset(), 0.0);
        const int count = ExchangeCoreStateVariables(cores.data(), 2);
        cores.assign(CoreOffset() + static_cast<size_t>(count), 0.0);
        return count;
    }
    // The length of the block with that many pending events.
    int32_t Length(int cores, size_t events) const {
        // Counts what Write puts out after the length field itself, beginning with the event count
        // and the equation count. A piece added to the file has to be added here, in Write and in
        // Read alike.
        size_t bytes = 2 * sizeof(int32_t);
        for (const std::vector<double>* v : vectors) bytes += v->size() * sizeof(double);
        bytes += static_cast<size_t>(cores) * sizeof(double);
        for (const std::vector<DigitalState>* l : levels) bytes += l->size() * sizeof(DigitalState);
        // One of these doubles is the time step, the others are the step history.
        bytes += sizeof(double) * (kMaxGearOrder + 2);
        // The event list repeats its count in front of the events, hence the extra integer.
        bytes += sizeof(int32_t) + events * kEventBytes;
        bytes += 2 * sizeof(double) + StimulusCommandCount() * kStimulusCommandBytes;
        return static_cast<int32_t>(bytes);
    }
};

void WriteEvents(BinFile& f, const std::vector<PendingEvent>& events) {
    f.WriteInt(static_cast<int32_t>(events.size()));
    for (const PendingEvent& e : events) {
        for (int32_t v : {e.ticks, e.node, e.primitive, e.state}) f.WriteInt(v);
        f.Write(&e.low, 1);
        f.Write(&e.high, 1);
    }
}

// The events, which the file's head counted; false when the list counts others (a damaged
// file: its count would size the list unchecked).
bool ReadEvents(BinFile& f, int32_t count, std::vector<PendingEvent>& events) {
    if (f.ReadInt() != count) return false;
    events.resize(static_cast<size_t>(count));
    for (PendingEvent& e : events) {
        e.ticks = f.ReadInt();
        e.node = f.ReadInt();
        e.primitive = f.ReadInt();
        e.state = f.ReadInt();
        f.Read(&e.low, 1);
        f.Read(&e.high, 1);
    }
    return true;
}

// The events go on from the start of the next run, as far from it as they were from the
// end of the written one. Only a transient has digital time.
void ScheduleEvents(const std::vector<PendingEvent>& events, double writtenTickLength) {
    if (AnalysisKind != 0) return;
    // Drops what the queue held, so that only the events of the file remain.
    DigitalRun.queue.Clear();
    const int nodes = static_cast<int>(DigitalNet.present.size());
    for (const PendingEvent& e : events) {
        // The node number comes from the file and is checked against the present network before it
        // is queued.
        if (e.node <= 0 || e.node >= nodes) continue;
        DigitalEvent event;
        // An event 5 ticks after the written end lands on tick 5 when the tick lengths agree. One
        // at or before that end has a count of 0 or less and lands on tick 0.
        event.tick = static_cast<uint32_t>(std::max(0.0, PresentTicks(e.ticks, writtenTickLength)));
        event.node = e.node;
        event.primitive = e.primitive;
        event.state = static_cast<DigitalState>(e.state);
        event.low = e.low;
        event.high = e.high;
        DigitalRun.queue.Add(event);
    }
}

void WriteStimulus(BinFile& f) {
    const double tickLength = DigitalRun.tick_length, end = RunEnd();
    f.Write(&tickLength, sizeof tickLength);
    f.Write(&end, sizeof end);
    for (const StimulusProgram& p : StimulusProgramTable)
        for (const StimulusCommand& c : p.commands) {
            // The copy fixes the width in the file at eight bytes, whatever the type of the
            // counter, as kStimulusCommandBytes expects.
            const int64_t counter = c.counter;
            f.Write(&counter, sizeof counter);
            f.WriteInt(c.reached > end ? TicksFromEnd(c.reached) : 0);
        }
}

// The stimulus positions; the tick length the file was written with.
double ReadStimulus(BinFile& f) {
    double tickLength = 0, end = 0;
    f.Read(&tickLength, sizeof tickLength);
    // Read only to move past it: the positions below are already counted from that end.
    f.Read(&end, sizeof end);
    for (StimulusProgram& p : StimulusProgramTable)
        for (StimulusCommand& c : p.commands) {
            int64_t counter = 0;
            f.Read(&counter, sizeof counter);
            c.counter = counter;
            // Converted to the present tick length and back to a time, which now counts from the
            // start of the next run.
            c.reached = PresentTicks(f.ReadInt(), tickLength) * DigitalRun.tick_length;
        }
    return tickLength;
}

// The path is handed over before the message is reported. The returned code tells the caller that
// the failure has already been reported.
int ReportFileError(int code, const std::string& path) {
    SetPendingMessageText(path.c_str());
    ReportMessage("E", code);
    return kMsgReported;
}

int Write(const std::string& path) {
    StateBlock block;
    const int cores = block.CoreCount();
    // Mode 0 fills the buffer with the core states; Read uses mode 1 to hand them back.
    ExchangeCoreStateVariables(block.cores.data(), 0);
    BinFile f;
    if (int code = f.OpenWrite(path.c_str())) return ReportFileError(code, path);
    const std::vector<PendingEvent> events = PendingEvents();
    f.WriteHeader(kStateTag, kStateVersion);
    // The three sizes stand before all data so that Read can judge the file by them alone.
    f.WriteInt(block.Length(cores, events.size()));
    f.WriteInt(static_cast<int32_t>(events.size()));
    f.WriteInt(static_cast<int32_t>(Solution.size()));
    for (const std::vector<double>* v : block.vectors) f.Write(v->data(), v->size() * sizeof(double));
    // Only the core values go to the file; the places before the offset serve the exchange call's
    // layout.
    f.Write(block.cores.data() + block.CoreOffset(), static_cast<size_t>(cores) * sizeof(double));
    for (const std::vector<DigitalState>* l : block.levels) f.Write(l->data(), l->size() * sizeof(DigitalState));
    f.Write(&Run.time_step, sizeof(double));
    f.Write(StepHistory, sizeof StepHistory);
    WriteEvents(f, events);
    WriteStimulus(f);
    // After opening, this is the one result that is looked at, so success is reported only once
    // the file is closed.
    if (int code = f.Close()) return ReportFileError(code, path);
    return 0;
}

// Nothing of the engine's state is replaced until tag, version and sizes have been accepted. From
// then on the reads must follow the order in Write.
int Read(const std::string& path) {
    StateBlock block;
    const int cores = block.CoreCount();
    BinFile f;
    if (int code = f.OpenRead(path.c_str())) return ReportFileError(code, path);
    int32_t version = 0;
    // The version is only fetched here and compared further down, because another version gets a
    // different message from a foreign file.
    const int header = f.ReadHeader(kStateTag, version);
    const int32_t length = f.ReadInt();
    const int32_t eventCount = f.ReadInt();
    const int32_t equations = f.ReadInt();
    // Another tag, or a file that ends before its sizes (empty or cut short), is no state
    // file at all; only a read that failed for another reason is a file error.
    if (header == kMsgNotRecognised || f.error == kMsgLoadError) {
        ReportMessage("EM", kMsgNotRecognised, "File", path.c_str());
        return kMsgReported;
    }
    if (f.error) return ReportFileError(f.error, path);
    // The event count sizes the block: a count the block cannot hold is refused before
    // anything is made of it.
    if (version != kStateVersion || eventCount < 0 || length < 0 ||
        static_cast<size_t>(eventCount) > static_cast<size_t>(length) / kEventBytes ||
        length != block.Length(cores, static_cast<size_t>(eventCount)) ||
        equations != static_cast<int32_t>(Solution.size())) {
        // Dividing the length first bounds the count: a length of 180 lets at most 10 events of 18
        // bytes through to the exact comparison. That comparison then covers the vectors, cores,
        // digital nodes and stimulus commands of this circuit in one number.
        ReportMessage("E", kMsgObsoleteStateFile);
        return kMsgReported;
    }
    for (std::vector<double>* v : block.vectors) f.Read(v->data(), v->size() * sizeof(double));
    f.Read(block.cores.data() + block.CoreOffset(), static_cast<size_t>(cores) * sizeof(double));
    for (std::vector<DigitalState>* l : block.levels) f.Read(l->data(), l->size() * sizeof(DigitalState));
    f.Read(&Run.time_step, sizeof(double));
    f.Read(StepHistory, sizeof StepHistory);
    std::vector<PendingEvent> events;
    const bool counted = ReadEvents(f, eventCount, events);
    // Tested before the count, since a failed read can also make the counts differ and should be
    // reported as a file error.
    if (f.error) return ReportFileError(f.error, path);
    if (!counted) {
        ReportMessage("E", kMsgObsoleteStateFile);
        return kMsgReported;
    }
    // The events stand earlier in the file, but their ticks can be converted only with the tick
    // length that is read here.
    const double tickLength = ReadStimulus(f);
    if (f.error) return ReportFileError(f.error, path);
    ScheduleEvents(events, tickLength);
    ExchangeCoreStateVariables(block.cores.data(), 1);
    // A step of 0 in the history would stall the first step: the largest one stands in.
    const double largest = *std::max_element(std::begin(StepHistory), std::end(StepHistory));
    // A history of 0, 2, 1 becomes 2, 2, 1; if no entry is above 0, the zeros become the maximum
    // time step.
    for (double& h : StepHistory)
        if (h == 0) h = largest > 0 ? largest : MaxTimeStep;
    return 0;
}

}  // namespace

// "amp.cir" gives "amp.TOP", and a name without an extension gets one added.
std::string StateVariablesPath(const std::string& circuitPath) {
    return std::filesystem::path(circuitPath).replace_extension("TOP").string();
}

// Any mode other than 1 reads.
int SerializeStateVariables(int mode, const std::string& path) {
    return mode == 1 ? Write(path) : Read(path);
}

// The lists are shown side by side, so the longest one sets the number of rows.
int StateVariableNames::Rows() const {
    return static_cast<int>(std::max({nodes.size(), inductors.size(), digital.size()}));
}

// A number that carries several names is listed once, under the first name met. Nodes are sorted
// by number afterwards, while inductors stay in the order of the device list.
StateVariableNames CollectStateVariableNames(NetlistCircuit& circuit) {
    StateVariableNames names;
    std::set<int> analog, digital;
    for (const NodeEntry& n : circuit.nodes.entries) {
        if (n.number <= 0 || n.name.empty()) continue;
        if (n.kind == 1) {
            // The bound comes first, so that a node without a place in the state arrays is neither
            // listed nor marked as seen.
            if (n.number < static_cast<int>(DigitalNet.present.size()) && digital.insert(n.number).second)
                names.digital.emplace_back(n.number, n.name);
        } else if (n.number <= NodeCount && analog.insert(n.number).second) {
            names.nodes.emplace_back(n.number, n.name);
        }
    }
    auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(names.nodes.begin(), names.nodes.end(), byNumber);
    std::sort(names.digital.begin(), names.digital.end(), byNumber);
    for (auto* l : DevicesOf<Inductor>(kInductorList)) {
        const auto* part = static_cast<const NetlistPart*>(l->owning_part);
        // An inductor without an owning part is named after its ordinal, such as "L3".
        std::string name = part ? GetScopedPartName(circuit.tables, *part) : "L" + std::to_string(l->ordinal);
        // The windings of one core part are told apart by their order.
        if (l->core) name += "." + std::to_string(l->ordinal);
        // The branch equation is the key, because the current is found at that index of the
        // solution vector.
        names.inductors.emplace_back(l->Branch(), name);
    }
    return names;
}

namespace {

// Lets the functions below take any number: outside the vector a read gives 0 and a write does
// nothing.
bool InRange(const std::vector<double>& v, int i) { return i >= 0 && i < static_cast<int>(v.size()); }

}  // namespace

double StateValue(int equation) { return InRange(Solution, equation) ? Solution[equation] : 0.0; }

void SetNodeVoltageState(int equation, double value) {
    for (std::vector<double>* v : {&Solution, &LastAcceptedSolution, &EarlierAcceptedSolution})
        if (InRange(*v, equation)) (*v)[equation] = value;
}

// Unlike a node voltage, a current leaves EarlierAcceptedSolution as it was.
void SetInductorCurrentState(int equation, double value) {
    for (std::vector<double>* v : {&Solution, &LastAcceptedSolution})
        if (InRange(*v, equation)) (*v)[equation] = value;
}

char DigitalLevelState(int node) {
    if (node < 0 || node >= static_cast<int>(DigitalNet.present.size())) return 'X';
    return DigitalStateChar(DigitalNet.present[node]);
}

void SetDigitalLevelState(int node, char letter) {
    // A letter without a level gives a negative index and changes nothing.
    const int level = DigitalStateIndex(letter);
    if (level < 0) return;
    for (std::vector<DigitalState>* v : {&DigitalNet.present, &DigitalNet.pending, &DigitalNet.previous})
        if (node >= 0 && node < static_cast<int>(v->size()))
            (*v)[node] = static_cast<DigitalState>(((*v)[node] & kStrengthMask) | level);
}

// The arrays keep their sizes, so the numbers in a collected name list stay usable. Core states,
// step history and pending events are not touched.
void ClearStateVariables() {
    for (std::vector<double>* v : {&Solution, &LastAcceptedSolution, &EarlierAcceptedSolution})
        std::fill(v->begin(), v->end(), 0.0);
    for (std::vector<DigitalState>* v : {&DigitalNet.present, &DigitalNet.pending, &DigitalNet.previous})
        for (DigitalState& d : *v) d = static_cast<DigitalState>((d & kStrengthMask) | kLvlX);
}

std::vector<std::string> MakeIcStatements(const StateVariableNames& names, int width) {
    std::vector<std::string> lines;
    auto statement = [&lines, width](const std::vector<std::string>& items) {
        if (items.empty()) return;
        // text gathers the whole statement, while line holds only the current output line, for
        // measuring.
        std::string text = ".IC", line = ".IC";
        for (const std::string& item : items) {
            // With width 20, ".IC V(a)=1 V(b)=2" has 17 characters, so " V(c)=3" starts a new
            // line. A line holding only its opening is never broken, so an item longer than the
            // width still gets placed, and no empty line appears.
            if (line.size() + item.size() > static_cast<size_t>(width) && line != ".IC" && line != "+") {
                text += "\r\n+";
                line = "+";
            }
            text += item;
            line += item;
        }
        lines.push_back(text);
    };
    // Holds only the "=value" part; names are joined as strings and may have any length.
    char buffer[96];
    std::vector<std::string> items;
    for (const auto& [equation, name] : names.nodes) {
        std::snprintf(buffer, sizeof buffer, "=%g", StateValue(equation));
        items.push_back(" V(" + name + ")" + buffer);
    }
    statement(items);
    items.clear();
    for (const auto& [node, name] : names.digital) items.push_back(" D(" + name + ")=" + DigitalLevelState(node));
    statement(items);
    items.clear();
    for (const auto& [equation, name] : names.inductors) {
        std::snprintf(buffer, sizeof buffer, "=%g", StateValue(equation));
        items.push_back(" I(" + name + ")" + buffer);
    }
    statement(items);
    return lines;
}

std::string StateVariablesText(const StateVariableNames& names, const std::string& title) {
    auto widthOf = [](const std::vector<std::pair<int, std::string>>& list, int least) {
        // The width follows the longest name, but stays between the given minimum and 30. Longer
        // names are cut when the rows are printed.
        size_t w = static_cast<size_t>(least);
        for (const auto& entry : list) w = std::max(w, entry.second.size());
        return static_cast<int>(std::min<size_t>(w, 30));
    };
    const int nodeWidth = widthOf(names.nodes, 13), inductorWidth = widthOf(names.inductors, 8),
              digitalWidth = widthOf(names.digital, 8);
    std::string text = title + "\n";
    char buffer[256];
    std::string header = " ";
    // The added numbers match the rows below: 14 is a space and a 13-character value, 17 has three
    // leading blanks more, and 5 is three blanks, a space and one level letter. A changed row
    // format needs the same change here.
    if (!names.nodes.empty()) std::snprintf(buffer, sizeof buffer, "%*s", nodeWidth + 14, "Node Voltages"), header += buffer;
    if (!names.inductors.empty())
        std::snprintf(buffer, sizeof buffer, "%*s", inductorWidth + 17, "Inductor Currents"), header += buffer;
    if (!names.digital.empty()) std::snprintf(buffer, sizeof buffer, "%*s", digitalWidth + 5, "Node Levels"), header += buffer;
    text += header + "\n";
    for (int r = 0; r < names.Rows(); ++r) {
        std::string line = " ";
        auto value = [](double v) {
            char b[32];
            // Gives 12 characters, as in "+1.00000e+00", or 13 with a three-digit exponent, which
            // still fits the column.
            std::snprintf(b, sizeof b, "%+.5e", v);
            return std::string(b);
        };
        if (!names.nodes.empty()) {
            // A column that has run out prints blanks of full width, so that the columns to its
            // right stay aligned.
            const bool has = r < static_cast<int>(names.nodes.size());
            std::snprintf(buffer, sizeof buffer, "%-*.*s %-13s", nodeWidth, nodeWidth, has ? names.nodes[r].second.c_str() : "",
                          has ? value(StateValue(names.nodes[r].first)).c_str() : "");
            // The temporary strings behind the c_str() pointers live until the end of the snprintf
            // statement, so the buffer is complete before they go.
            line += buffer;
        }
        if (!names.inductors.empty()) {
            const bool has = r < static_cast<int>(names.inductors.size());
            std::snprintf(buffer, sizeof buffer, "   %-*.*s %-13s", inductorWidth, inductorWidth,
                          has ? names.inductors[r].second.c_str() : "",
                          has ? value(StateValue(names.inductors[r].first)).c_str() : "");
            line += buffer;
        }
        if (!names.digital.empty()) {
            const bool has = r < static_cast<int>(names.digital.size());
            std::snprintf(buffer, sizeof buffer, "   %-*.*s %s", digitalWidth, digitalWidth,
                          has ? names.digital[r].second.c_str() : "",
                          has ? std::string(1, DigitalLevelState(names.digital[r].first)).c_str() : "");
            line += buffer;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Blanks left at the end by exhausted columns have been removed by now.
        text += line + "\n";
    }
    return text;
}

}  // namespace ob7
