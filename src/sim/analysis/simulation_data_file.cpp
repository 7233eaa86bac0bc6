/*
 * Saves the engine's state as records of doubles, one per written point, and puts it back later so
 * that a run can be replayed without solving. Opening settles the save type and analysis kind
 * first, then measures the record length with a counting walk; writing and reading use that same
 * walk over a buffer of that length. The circuit's equation count, node count and device lists
 * must therefore stay unchanged from open to close. Replay loops over read, restore and sink until
 * the end-of-data flag is set, and closing decides whether a saved file is kept or discarded.
 */
#include "sim/analysis/simulation_data_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "sim/analysis/point_sink.h"
#include "sim/devices/bipolar.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/dependent_source.h"
#include "sim/devices/diode.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/resistor.h"
#include "sim/digital/digital_network.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/integration.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/run_control.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

const char kAnalysisLetters[] = {'T', 'A', 'D'};

// A kind outside 0 to 2 falls back to 'T', so the table is not read out of bounds. The file tag
// and the file extension both take their letter from here and so agree: kind 1 gives "ASA" for
// both.
char AnalysisLetter(int kind) { return kind >= 0 && kind <= 2 ? kAnalysisLetters[kind] : 'T'; }

std::string Tag(int kind) { return std::string(1, AnalysisLetter(kind)) + "SA"; }

// Moves one value between the engine and the record.
class Walker {
public:
    Walker(SimulationDataFile& f, RecordWalk mode) : f_(f), mode_(mode) {}
    // The index moves on in every mode, even when the record is too short to hold the value. That
    // is why count() gives the full length while the buffer is still empty.
    void Value(double& x) {
        if (mode_ != RecordWalk::Count && static_cast<size_t>(index_) < f_.record.size()) {
            if (mode_ == RecordWalk::Pack) f_.record[index_] = x;
            else x = f_.record[index_];
        }
        ++index_;
    }
    // A place without an engine value (written as 0, skipped when read).
    void Skip() {
        if (mode_ == RecordWalk::Pack && static_cast<size_t>(index_) < f_.record.size()) f_.record[index_] = 0;
        ++index_;
    }
    // Bytes copied as they are into as many doubles as hold them (the tail of the last
    // one zeroed); data null: a place without engine values.
    void Bytes(void* data, size_t bytes) {
        // Rounds up to whole doubles: three two-byte states are 6 bytes and take (6 + 7) / 8 = 1
        // double, five are 10 bytes and take 2.
        const int doubles = static_cast<int>((bytes + sizeof(double) - 1) / sizeof(double));
        // The block is copied only when all of it fits in the record; the index advances either
        // way, so the places after it do not shift.
        if (mode_ != RecordWalk::Count && static_cast<size_t>(index_ + doubles) <= f_.record.size()) {
            char* at = reinterpret_cast<char*>(f_.record.data() + index_);
            if (mode_ == RecordWalk::Pack) {
                std::memset(at, 0, doubles * sizeof(double));
                if (data) std::memcpy(at, data, bytes);
            } else if (data) {
                std::memcpy(data, at, bytes);
            }
        }
        index_ += doubles;
    }
    int count() const { return index_; }

private:
    SimulationDataFile& f_;
    RecordWalk mode_;
    int index_ = 0;
};

// The order of the lists, and of the values within a device, is the file format. The conditions
// may depend on the analysis and save type but not on the walk mode, or the counted length would
// differ from what is packed and read. A MOSFET, for example, takes 4 doubles, 4 more for AC and 7
// more with Save All.
void WalkDevices(Walker& w, bool ac, bool all, bool v_and_i_only) {
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        // The terminal currents the expressions read.
        for (double* x : {&m->Id, &m->Ig, &m->Is, &m->Ib}) w.Value(*x);
        if (ac)
            for (int k = 0; k < 2; ++k) {
                // Value needs a double it can write to, so the two parts pass through locals and
                // are stored back. When counting or packing this stores the same number again.
                std::complex<double>& c = m->Extras().ac_currents[k];
                double re = c.real(), im = c.imag();
                w.Value(re), w.Value(im);
                c = {re, im};
            }
        if (all)
            for (double* x : {&m->vbs, &m->vgs, &m->vds, &m->gm, &m->gds, &m->gmbs, &m->power_dissipated}) w.Value(*x);
    }
    for (Bjt* q : DevicesOf<Bjt>(kBjtList)) {
        for (double* x : {&q->collector_current, &q->base_current, &q->emitter_current, &q->substrate_current})
            w.Value(*x);
        if (ac)
            for (int k = 0; k < 2; ++k) {
                double re = q->ac_currents[k].real(), im = q->ac_currents[k].imag();
                w.Value(re), w.Value(im);
                q->ac_currents[k] = {re, im};
            }
        if (all) for (double* x : {&q->vbe, &q->vbc, &q->gm, &q->gpi, &q->power_dissipated}) w.Value(*x);
    }
    for (Diode* d : DevicesOf<Diode>(kDiodeList)) {
        w.Value(d->current);
        // Only the real part of the diode's AC current has a place in the record; a read leaves
        // the imaginary part as the engine has it.
        if (ac) {
            double re = d->ac_current.real();
            w.Value(re);
            d->ac_current = {re, d->ac_current.imag()};
        }
        if (all) for (double* x : {&d->vd, &d->gd, &d->power_dissipated}) w.Value(*x);
    }
    if (all)
        for (Capacitor* c : DevicesOf<Capacitor>(kCapacitorList)) w.Value(c->effective_capacitance), w.Value(c->stored_power);
    if (all && !ac)
        for (Inductor* l : DevicesOf<Inductor>(kInductorList)) w.Value(l->inductance), w.Value(l->power);
    for (Resistor* r : DevicesOf<Resistor>(kResistorList)) {
        if (all) w.Value(r->effective_resistance), w.Value(r->power);
        else if (v_and_i_only) w.Value(r->effective_resistance);
    }
    if (all) for (SineSource* s : DevicesOf<SineSource>(kSineSourceList)) w.Value(s->value);
    for (SpiceSource* s : DevicesOf<SpiceSource>(kSpiceSourceList)) {
        w.Value(s->value);
        if (all) w.Value(s->power);
    }
    if (all) for (PulseSource* s : DevicesOf<PulseSource>(kPulseSourceList)) w.Value(s->value);
    if (all) for (UserSource* s : DevicesOf<UserSource>(kUserSourceList)) w.Value(s->value);
    for (DependentSource* s : DevicesOf<DependentSource>(kLinearDependentSourceList)) {
        w.Value(s->output_current);
        if (all) w.Value(s->power);
    }
}

// The records of an open file must fill it whole. A file written before the records held
// the digital node states is read without them; a file that fits neither layout is not
// this circuit's.
bool FitRecordLayout(SimulationDataFile& f) {
    // The stream must stand right after the header, since the body is measured from the current
    // position. With a length of 10 doubles a record is 80 bytes: a body of 240 bytes fits as 3
    // records, one of 200 does not. If the older layout is 5 doubles long, those 200 bytes fit as
    // 5 records and the older length is taken. The newer layout wins when both would fit.
    const long start = std::ftell(f.stream.file);
    struct stat st {};
    if (start < 0 || fstat(fileno(f.stream.file), &st) != 0) return false;
    const long long body = static_cast<long long>(st.st_size) - start;
    auto fills = [body](int length) { return length > 0 && body % (static_cast<long long>(length) * 8) == 0; };
    if (fills(f.record_length)) return true;
    // The flag steers the counting walk, so it has to be cleared before the older length is
    // measured. It stays cleared when that layout fits, and later reads then leave out the node
    // states.
    f.digital_states = false;
    const int older = PackSimulationRecord(f, RecordWalk::Count, 0, nullptr);
    if (older != f.record_length && fills(older)) {
        f.record_length = older;
        return true;
    }
    f.digital_states = true;
    return false;
}

// No record after the header.
bool IsEmptyDataFile(SimulationDataFile& f) {
    // Needed beside the layout test, because a body of 0 bytes divides evenly by any record length
    // and passes there.
    struct stat st {};
    const long start = std::ftell(f.stream.file);
    return start >= 0 && fstat(fileno(f.stream.file), &st) == 0 && st.st_size <= start;
}

}  // namespace

std::string SimulationDataFileName(const std::string& circuit_path, int analysis_kind, bool schematic) {
    std::string name = circuit_path;
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    // A dot counts as the start of an extension only after the last slash. With kind 0, "a.b/amp"
    // becomes "a.b/amp.TSA", while "a.b/amp.ckt" becomes "a.b/amp.TSA" for a schematic and
    // "a.b/amp_ckt.TSA" otherwise.
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (has_extension) {
        if (schematic) name.erase(dot);
        else name[dot] = '_';
    }
    return name + '.' + AnalysisLetter(analysis_kind) + "SA";
}

// Time and phase must stay the first two places, since ReadDataFilePoint takes them straight from
// record[0] and record[1]. A null solution still takes up its places, which lets the opening code
// count without one.
int PackSimulationRecord(SimulationDataFile& f, RecordWalk mode, double time, double* solution) {
    Walker w(f, mode);
    const bool ac = f.analysis_kind == 1;
    const bool all = f.save_type == kSaveAll;
    // The walk writes into its arguments when unpacking, so time and phase go through locals. The
    // phase is then handed to the engine here, while the caller takes the time from the record
    // itself.
    double t = time;
    w.Value(t);
    double phase = DigitalPhase;
    w.Value(phase);
    if (mode == RecordWalk::Unpack) DigitalPhase = static_cast<int>(phase);
    // Entry 0 is not stored. With 3 equations an AC record holds entries 1 to 7, the other
    // analyses entries 1 to 3.
    const int entries = ac ? 2 * EquationCount + 1 : EquationCount;
    for (int i = 1; i <= entries; ++i) {
        if (solution) w.Value(solution[i]);
        else w.Skip();
    }
    // The digital node states 1 ... D, two bytes each, as the network holds them.
    if (f.digital_states) {
        // Node numbers start at 1, so the array needs more elements than there are nodes. When it
        // is smaller, the places are kept but no state is copied.
        const size_t nodes = static_cast<size_t>(std::max(DigitalNet.node_count, 0));
        const bool sized = DigitalNet.present.size() > nodes;
        w.Bytes(sized && nodes ? &DigitalNet.present[1] : nullptr, nodes * sizeof(DigitalState));
    }
    // The groups of the compiled circuit, whether or not the run has sized the arrays yet.
    // The file gives a MOSFET seven groups, the last two of which the engine does not keep.
    const DeviceList* lists = DeviceListTable;
    // The group count comes from the device lists and not from the array sizes, so a count taken
    // at opening matches later walks. The terms must add up to the groups that precede the first
    // MOSFET, because the index g runs straight through them.
    const size_t before_mosfets = lists[kDiodeList].count + 3 * lists[kGaasfetList].count +
                                  2 * lists[kJfetList].count + lists[kInductorList].count +
                                  lists[kCapacitorList].count + kBjtBlockGroups * lists[kBjtList].count;
    const size_t mosfets = lists[kMosfetList].count;
    const size_t groups = before_mosfets + kMosfetBlockGroups * mosfets;
    // Both arrays must cover every group with all its history slots before either is touched;
    // otherwise each group is skipped, with the same number of places.
    const bool sized = std::min(StateValues.size(), StateDerivatives.size()) >= groups * kHistorySlots;
    const auto walk_group = [&](size_t g) {
        if (sized) w.Value(StateDerivatives[g * kHistorySlots]);
        else w.Skip();
        if (all) {
            if (sized) w.Value(StateValues[g * kHistorySlots]);
            else w.Skip();
        }
    };
    const auto skip_group = [&] {
        w.Skip();
        if (all) w.Skip();
    };
    for (size_t g = 0; g < before_mosfets; ++g) walk_group(g);
    for (size_t m = 0; m < mosfets; ++m) {
        const size_t first = before_mosfets + m * kMosfetBlockGroups;
        for (size_t g = first; g < first + kMosfetBlockGroups; ++g) walk_group(g);
        // The places for groups the engine lacks are written as zeros and passed over on reading,
        // so the values that follow keep their position.
        for (int g = kMosfetBlockGroups; g < kMosfetFileGroups; ++g) skip_group();
    }
    if (all) {
        w.Value(Run.power_generated);
        w.Value(Run.power_dissipated);
        w.Value(Run.power_stored);
    }
    WalkDevices(w, ac, all, f.save_type == kSaveVAndI);
    return w.count();
}

// Retrieve reports most failures itself and then returns kMsgReported, whereas Save hands back the
// plain file error. The reduction is not reset here and carries over from one open to the next.
int OpenSimulationDataFile(SimulationDataFile& f, const std::string& name, RunOption option, int analysis_kind,
                           int save_type, int check_value, bool probe_run) {
    f.open = false;
    f.path = name;
    f.option = option;
    f.analysis_kind = analysis_kind;
    f.end_of_data = 0;
    f.accepted = 0;
    f.records = 0;
    f.pending = false;
    f.previous_time = 0;
    if (option == RunOption::Normal) return 0;
    // Set before the file is touched, because closing treats the file as one being saved only when
    // it is marked open. A failed Save start then discards its output instead of completing it.
    f.open = true;
    // The header's count for AC is 2N, one less than the 2N + 1 solution entries a record stores.
    const int equations = analysis_kind == 1 ? 2 * EquationCount : EquationCount;
    if (option == RunOption::Retrieve) {
        int32_t version = 0;
        int error = f.stream.OpenRead(name.c_str());
        if (!error) error = f.stream.ReadHeader(Tag(analysis_kind).c_str(), version);
        if (error) {
            // Another file under the name: say which one holds nothing to replay.
            if (error == kMsgBadFileFormat || error == kMsgLoadError) ReportMessage("E", kMsgNoSimulationData, name.c_str());
            else ReportMessage("E", error);
            CloseSimulationDataFile(f);
            return kMsgReported;
        }
        f.save_type = f.stream.ReadInt();
        const int32_t count = f.stream.ReadInt();
        const int32_t check = f.stream.ReadInt();
        // The three reads above must follow the order in which the Save branch writes them. A
        // failure in any of them shows up here through the stream's error, before the values are
        // relied on.
        if (f.stream.error || version != kDataFileVersion || (f.save_type != kSaveVAndI && f.save_type != kSaveAll) ||
            count != equations || check != check_value) {
            if (!probe_run) ReportMessage("EM", kMsgObsoleteDataFile, "File:", name.c_str());
            f.end_of_data = 1;
            CloseSimulationDataFile(f);
            return kMsgReported;
        }
        if (f.save_type == kSaveVAndI && analysis_kind != 1 && !probe_run) {
            ReportMessage("EM", kMsgVAndIOnlyDataFile, "File:", name.c_str());
            CloseSimulationDataFile(f);
            return kMsgReported;
        }
    } else {
        f.save_type = save_type;
        int error = f.stream.OpenWrite(name.c_str(), SaveKind::kRunOutput);
        if (!error) error = f.stream.WriteHeader(Tag(analysis_kind).c_str(), kDataFileVersion);
        if (!error) error = f.stream.WriteInt(save_type);
        if (!error) error = f.stream.WriteInt(equations);
        if (!error) error = f.stream.WriteInt(check_value);
        if (error) {
            CloseSimulationDataFile(f);
            return error;
        }
    }
    // The counting walk depends on the save type, the analysis kind and this flag, so all three
    // must be set before it. The flag starts true so that the layout with node states is tried
    // first.
    f.digital_states = true;
    f.record_length = PackSimulationRecord(f, RecordWalk::Count, 0, nullptr);
    if (option == RunOption::Retrieve && !FitRecordLayout(f)) {
        if (!probe_run) ReportMessage("EM", kMsgObsoleteDataFile, "File:", name.c_str());
        f.end_of_data = 1;
        CloseSimulationDataFile(f);
        return kMsgReported;
    }
    if (option == RunOption::Retrieve && IsEmptyDataFile(f)) {
        if (!probe_run) ReportMessage("E", kMsgNoSimulationData, name.c_str());
        f.end_of_data = 1;
        CloseSimulationDataFile(f);
        return kMsgReported;
    }
    try {
        // The buffer is sized only now because the layout check may have replaced the record
        // length. Pack and Unpack leave out values beyond the buffer, so its size must be the
        // final length.
        f.record.assign(static_cast<size_t>(f.record_length), 0.0);
    } catch (const std::bad_alloc&) {
        CloseSimulationDataFile(f);
        return kMsgInsufficientMemory;
    }
    return 0;
}

// Looks only at the header and save type, without a report. The equation count and check value are
// not compared, so a nonzero result does not mean that the file belongs to the present circuit.
int SimulationDataFileSaveType(const std::string& name, int analysis_kind) {
    BinFile stream;
    int32_t version = 0;
    if (stream.OpenRead(name.c_str()) || stream.ReadHeader(Tag(analysis_kind).c_str(), version)) return 0;
    const int32_t type = stream.ReadInt();
    const bool fits = !stream.error && version == kDataFileVersion && (type == kSaveVAndI || type == kSaveAll);
    stream.Close();
    return fits ? type : 0;
}

int WriteDataFilePoint(SimulationDataFile& f, double time, const double* solution, bool force) {
    if (!f.open || f.option != RunOption::Save) return 0;
    ++f.accepted;
    // With a reduction of 3, points 1 and 2 are held back as pending and point 3 is written. A
    // nonzero digital phase or a forced write bypasses the count.
    if (!force && DigitalPhase == 0 && f.reduction > 1 && f.accepted % f.reduction != 0) {
        f.pending = true;
        f.pending_time = time;
        // Only the pointer is kept. The flush packs whatever the array and the engine hold at that
        // moment, so it must come before either moves on from this point.
        f.pending_solution = solution;
        return 0;
    }
    f.pending = false;
    // Packing only reads the solution, so the cast does not lead to a change of the caller's
    // array.
    PackSimulationRecord(f, RecordWalk::Pack, time, const_cast<double*>(solution));
    if (f.stream.Write(f.record.data(), f.record.size() * sizeof(double))) {
        // Copied first, because closing resets the stream's error to 0.
        const int error = f.stream.error;
        CloseSimulationDataFile(f);
        return error ? error : kMsgWriteFailed;
    }
    ++f.records;
    return 0;
}

int WriteDataRecordIfSaving(SimulationDataFile& f) {
    if (!f.open || f.option != RunOption::Save || !f.pending) return 0;
    // The pending point was counted when it was offered and the write below counts it again.
    // Taking one off keeps the total right: 5 becomes 4, then 5.
    --f.accepted;
    return WriteDataFilePoint(f, f.pending_time, f.pending_solution, true);
}

// Reaching the end also returns 0, so a caller must test end_of_data before it uses the time, step
// or solution.
int ReadDataFilePoint(SimulationDataFile& f, double* time, double* step, double* solution) {
    if (!f.open || f.end_of_data) {
        f.end_of_data = 1;
        return 0;
    }
    const size_t bytes = f.record.size() * sizeof(double);
    const size_t got = bytes ? std::fread(f.record.data(), 1, bytes, f.stream.file) : 0;
    // A last record that is cut short counts as the end of the data, and nothing of it reaches the
    // engine.
    if (got < bytes || bytes == 0) {
        f.end_of_data = 1;
        return 0;
    }
    // The digital phase is restored as an integer: a record whose phase is none the run
    // writes (0, 1 or 2) did not come from this program.
    const double phase = f.record[1];
    if (phase != 0 && phase != 1 && phase != 2) {
        ReportMessage("EM", kMsgObsoleteDataFile, "File:", f.path.c_str());
        f.end_of_data = 1;
        return kMsgReported;
    }
    // Entry 0 has no place in the record and is set here, so that no earlier value remains in it.
    if (solution) solution[0] = 0;
    PackSimulationRecord(f, RecordWalk::Unpack, 0, solution);
    *step = f.record[0] - f.previous_time;
    *time = f.record[0];
    // Kept for the next step, which is the difference between two record times. Times 0, 1e-6 and
    // 3e-6 give steps 0, 1e-6 and 2e-6.
    f.previous_time = *time;
    return 0;
}

int CloseSimulationDataFile(SimulationDataFile& f) {
    // Must be worked out before the open flag is cleared below, as it decides both the discard and
    // the returned code.
    const bool saving = f.open && f.option == RunOption::Save;
    int code = 0;
    if (saving && f.records == 0) f.stream.Discard();
    else if (f.stream.file) code = f.stream.Close();
    f.stream.error = 0;
    f.open = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<double>().swap(f.record);
    return saving ? code : 0;
}

int ReplaySimulationDataFile(SimulationDataFile& f, PointSink& sink) {
    double* solution = f.analysis_kind == 1 ? AcSolution.data() : Solution.data();
    for (;;) {
        double time = 0, step = 0;
        // An end of data comes back as 0, so the flag is tested next, before the sink could be
        // given a point that was not read.
        if (int error = ReadDataFilePoint(f, &time, &step, solution)) return error;
        if (f.end_of_data) return 0;
        // In an AC file the record's time place holds the frequency, which has its own setter.
        if (f.analysis_kind == 1) SetAcFrequency(time);
        else Run.time = time;
        if (int error = sink.AcceptPoint(time)) return error;
        // Keys are polled after the sink has taken the point, so Esc (27) stops between whole
        // points.
        if (PollRunKeys(nullptr, 6) == 27) return kMsgStopped;
    }
}

bool IsDataFileStale(const std::string& circuit_name, const std::string& data_name, bool changed_since_saved) {
    if (changed_since_saved) return true;
    struct stat circuit {}, data {};
    if (stat(circuit_name.c_str(), &circuit) != 0) return false;
    if (stat(data_name.c_str(), &data) != 0) return true;
    // Equal times count as up to date; the data file must be strictly older to be stale. A missing
    // data file was already reported as stale above.
    return data.st_mtime < circuit.st_mtime;
}

}  // namespace ob7
