/*
 * Passes input levels to paired outputs and chooses a delay for each from compiled expressions.
 * Parsing cuts the text into sections, turns the bodies into an ordered item list and hands the
 * check sections to the constraint parser; the finished record is reached through the primitive's
 * record index. EvaluatePinDelay does its work on the call for output 1, updating levels,
 * histories, checks, strengths and delays, and calls for other outputs read the stored results.
 * SchedulePinDelayOutput takes its delay from the same record, so the evaluation must come before
 * it.
 */
#include "sim/digital/pin_delay.h"

#include <cctype>

#include "expression/compiler.h"
#include "expression/expression.h"
#include "sim/digital/device_memory.h"
#include "sim/digital/digital_messages.h"
#include "sim/digital/digital_network.h"
#include "sim/digital/primitive_eval.h"
#include "sim/digital/timing_checks.h"

namespace ob7 {

std::vector<PinDelayRecord> PinDelayRecords;

namespace {

// These share the item's kind field with kCheckBoolean and must differ from it. Evaluation tests
// only for kCheckBoolean; a tri-state item is told apart by its enable pin.
enum { kItemPinDelay = 6, kItemTriState = 7 };

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool LegalName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '/' || c == '.'))
            return false;
    return true;
}

// The match is exact: upper case with the colon attached, so `PINDLY :` does not open a section.
bool IsSection(const std::string& w) {
    return w == "PINDLY:" || w == "TRISTATE:" || w == "BOOLEAN:" || w == "SETUP_HOLD:" || w == "WIDTH:" ||
           w == "FREQ:" || w == "GENERAL:";
}

// Splits the text into sections at their keywords (outside braces and quotes).
std::vector<std::pair<std::string, std::string>> Sections(const std::string& text, std::string* before) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    int depth = 0;
    bool quoted = false;
    std::string* into = before;
    while (i < text.size()) {
        const char c = text[i];
        // A keyword is looked for only where a word begins, so one inside a longer word stays
        // ordinary text.
        if (!quoted && depth == 0 && !std::isspace(static_cast<unsigned char>(c)) &&
            (i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1])))) {
            size_t j = i;
            while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
            const std::string word = text.substr(i, j - i);
            if (IsSection(word)) {
                out.push_back({word, ""});
                // Adding a section may move the earlier ones in memory, so the pointer is taken
                // afresh after each push.
                into = &out.back().second;
                i = j;
                continue;
            }
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '{') ++depth;
        // An unmatched closing brace is not counted, since a negative depth would keep later
        // keywords from being found.
        if (!quoted && c == '}' && depth > 0) --depth;
        *into += c;
        ++i;
    }
    return out;
}

// A cursor over the body of one section. The sections of a part write into the same record, so
// names added by one are known to those after it. It holds references, so the part, the record and
// the text must outlive it.
struct ItemParser {
    const DigitalPartDesc& part;
    PinDelayRecord& r;
    const std::string& text;
    size_t at = 0;

    int Fail(int code, const std::string& a = "", const std::string& b = "") {
        return DigitalSetupFail(code, part.name, "", 0, a.c_str(), b.c_str());
    }
    void Skip() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    bool More() {
        Skip();
        return at < text.size();
    }
    std::string Word() {
        Skip();
        std::string w;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])) && text[at] != '=' &&
               text[at] != '{')
            w += text[at++];
        // A lone `=` or `{` is returned as a word of its own, so the cursor moves on until the
        // text ends; an empty word means the end.
        if (w.empty() && at < text.size()) w = text[at++];
        return Upper(w);
    }
    int Expect(char c, const std::string& after) {
        Skip();
        if (at < text.size() && text[at] == c) {
            ++at;
            return 0;
        }
        const std::string found = at < text.size() ? std::string(1, text[at]) : "Nothing";
        return DigitalSetupFail(13225, part.name, "", 0, std::string(1, c).c_str(), found.c_str(), after.c_str());
    }
    // Reads `= { expression }` and compiles it against the names known at this point, so a BOOLEAN
    // temporary can be used only in text after its first assignment. The expression stops at the
    // first closing brace.
    int Program(int mode, DigitalProgram* program, const std::string& after) {
        if (int e = Expect('=', after)) return e;
        if (int e = Expect('{', after)) return e;
        const size_t close = text.find('}', at);
        if (close == std::string::npos) return DigitalSetupFail(13225, part.name, "", 0, "}", "Nothing", after.c_str());
        const std::string expression = text.substr(at, close - at);
        at = close + 1;
        LocalNameSet locals;
        locals.names = r.names;
        locals.kinds.assign(r.names.size(), 1);
        CompiledExpression compiled;
        InitCompiledExpression(&compiled);
        ExpressionCompiler compiler;
        InitExpressionCompiler(&compiler, expression, &compiled, 1, mode);
        compiler.pending_mode = 1;
        SetCompilerLocals(&compiler, &locals);
        int code = CompileExpression(&compiler);
        if (code == 0) code = BuildDigitalDelayProgram(*program, compiled, mode);
        // Freed ahead of the test so that a failed compile releases it too.
        FreeExpression(&compiled);
        if (code) return DigitalSetupFail(11902, part.name, "", 0, "expression", expression.c_str());
        return 0;
    }
    int Output(const std::string& name, int* index) {
        if (!LegalName(name)) return Fail(13245);
        // Outputs follow the inputs in the name table: with 3 inputs and 2 pairs the search covers
        // entries 3 and 4 and yields 0 or 1.
        for (int k = 0; k < r.pairs; ++k)
            if (r.names[r.inputs + k] == name) {
                *index = k;
                return 0;
            }
        return Fail(13223, name);
    }
    // out out ... = { delay } items of a PINDLY or TRISTATE section.
    int DelayItems(int kind, int enable, int polarity) {
        while (More()) {
            PinDelayRecord::Item item;
            item.kind = kind;
            item.enable = enable;
            item.polarity = polarity;
            std::string last;
            for (;;) {
                Skip();
                // Running out of text also ends the list of outputs; Program then reports the
                // missing `=`.
                if (at >= text.size() || text[at] == '=') break;
                last = Word();
                int o = -1;
                if (int e = Output(last, &o)) return e;
                item.outputs.push_back(o);
            }
            if (int e = Program(kModePinDelay, &item.program, last)) return e;
            r.items.push_back(std::move(item));
        }
        return 0;
    }
    int Booleans() {
        while (More()) {
            const std::string name = Word();
            if (!LegalName(name)) return Fail(13248);
            int target = -1;
            for (size_t i = 0; i < r.names.size(); ++i)
                if (r.names[i] == name) target = static_cast<int>(i);
            // An input may not be assigned, but an output pin may: its entry in the level table
            // then takes the result.
            if (target >= 0 && target < r.inputs) return Fail(13222, name);
            PinDelayRecord::Item item;
            item.kind = kCheckBoolean;
            // Level formulas, like the conditions of the checks.
            if (int e = Program(kModeLogicExpression, &item.program, name)) return e;
            // Added after compiling, so the first assignment to a temporary cannot read itself; a
            // later one to the same name reuses the entry.
            if (target < 0) {
                target = static_cast<int>(r.names.size());
                r.names.push_back(name);
            }
            item.target = target;
            r.items.push_back(std::move(item));
        }
        return 0;
    }
    // The header, such as `ENABLE HI = pin`, comes once and governs every item of the section. The
    // pin must be among the inputs.
    int TriState() {
        if (Word() != "ENABLE") return Fail(13228);
        const std::string pol = Word();
        if (pol != "HI" && pol != "LO") return Fail(13228);
        if (int e = Expect('=', pol)) return e;
        const std::string pin = Word();
        if (!LegalName(pin)) return Fail(13244);
        int enable = -1;
        for (int i = 0; i < r.inputs; ++i)
            if (r.names[i] == pin) enable = i;
        if (enable < 0) return Fail(13233, pin);
        return DelayItems(kItemTriState, enable, pol == "HI" ? 1 : 2);
    }
};

int Level(const PinDelayRecord& r, int pin) { return pin >= 0 ? static_cast<int>(r.levels[pin]) : kLvlX; }

}  // namespace

int ParsePinDelay(const DigitalPartDesc& part, const std::string& text, int primitive) {
    // Filled locally and stored at the end, so an error leaves PinDelayRecords unchanged.
    PinDelayRecord r;
    r.primitive = primitive;
    r.pairs = part.output_count;
    r.inputs = static_cast<int>(part.pins.size()) - part.output_count;
    for (const std::string& name : part.pin_names) r.names.push_back(Upper(name));
    for (const std::string& n : r.names)
        if (!LegalName(n)) return DigitalSetupFail(13226, part.name, "", 0, n.c_str());
    std::string before;
    const auto sections = Sections(text, &before);
    for (char c : before)
        if (!std::isspace(static_cast<unsigned char>(c))) return DigitalSetupFail(13229, part.name, "", 0);
    std::string checks;  // the check sections, grouped as in a CONSTRAINT text
    // Items are appended in text order, which is also the order in which they run.
    for (const auto& [keyword, body] : sections) {
        ItemParser p{part, r, body};
        int e = 0;
        if (keyword == "PINDLY:") e = p.DelayItems(kItemPinDelay, -1, 1);
        else if (keyword == "TRISTATE:") e = p.TriState();
        else if (keyword == "BOOLEAN:") e = p.Booleans();
        else checks += keyword + " " + body + " ";
        if (e) return e;
    }
    r.checks.primitive = primitive;
    // The checks are given the input pins alone, without outputs or temporaries.
    r.checks.names.assign(r.names.begin(), r.names.begin() + r.inputs);
    if (int e = ParseConstraintChecks(part, checks, r.inputs, &r.checks)) return e;
    // Sized only after the sections are parsed, since BOOLEAN items may have added names and their
    // targets index this table.
    r.levels.assign(r.names.size(), kLvlX);
    r.outputs.assign(r.pairs, PinDelayRecord::Output{});
    DigitalNet.prims[primitive].record = static_cast<int>(PinDelayRecords.size());
    PinDelayRecords.push_back(std::move(r));
    return 0;
}

void InitPinDelayDevices() {
    for (PinDelayRecord& r : PinDelayRecords) {
        for (PinDelayRecord::Output& o : r.outputs) o = PinDelayRecord::Output{};
        for (PinDelayRecord::Output& o : r.outputs) o.value = kStateX63;
        // The count covers every name, not just the inputs, because evaluation also refreshes a
        // record for each output at index inputs + output.
        InitConstraintRecord(r.checks, static_cast<int>(r.names.size()));
    }
}

void AdvancePinDelays() {
    for (PinDelayRecord& r : PinDelayRecords) AdvanceConstraintRecord(r.checks);
}

int EvaluatePinDelay(int changed_node, int primitive, int output, uint32_t tick, int* low, int* high) {
    const Primitive& p = DigitalNet.prims[primitive];
    PinDelayRecord& r = PinDelayRecords[p.record];
    const int32_t* pins = PinsOf(primitive);
    if (output == 1) {
        // Has to come before the first change below, so that what is kept is the state before this
        // evaluation.
        KeepPinDelayMemory(r);
        PinValues& values = r.checks.memory.pins;
        for (int i = 0; i < r.inputs; ++i) {
            const DigitalState s = DigitalNet.present[pins[i]];
            r.levels[i] = static_cast<uint8_t>(StrengthOf(s) == 0 ? kLvlZ : LevelOf(s));
            values.Refresh(i, s, tick);
        }
        // The checks run once the input records hold this tick's states and before the items
        // change any output record.
        if (TimingChecksActive() && WarningsAllowed()) {
            r.checks.levels.assign(r.levels.begin(), r.levels.begin() + r.inputs);
            RunConstraintChecks(r.checks, changed_node, primitive, tick);
        }
        // A BOOLEAN result goes straight into the level table, so items after it see the new level
        // while items before it used the one from the previous evaluation.
        for (PinDelayRecord::Item& item : r.items) {
            if (item.kind == kCheckBoolean) {
                r.levels[item.target] = EvalLogicProgram(r.levels.data(), item.program.entries.get(), item.program.count);
                continue;
            }
            const int en = Level(r, item.enable);
            // An item without an enable pin is always on. With one, the level must match exactly:
            // for HI only a 1 enables, and X, Z or a ramp level disables. A disabled output still
            // carries its input's level, but with both strengths 0.
            const bool enabled = item.enable < 0 || (item.polarity == 1 ? en == kLvl1 : en == kLvl0);
            for (int o : item.outputs) {
                PinDelayRecord::Output& out = r.outputs[o];
                const int level = r.levels[o];
                out.low = enabled ? p.default_low : 0;
                out.high = enabled ? p.default_high : 0;
                // The strength follows the level being headed for: a final level of 0 takes the
                // low strength, anything else the high one.
                const DigitalState value =
                    MakeState(level, DigitalFinalLevel(level) != kLvl0 ? out.high : out.low);
                values.Refresh(r.inputs + o, value, tick);
                // Delays are worked out in a transient only; at other times the stored delay is
                // left as it is.
                if (DigitalRun.transient) {
                    PinDelayContext context;
                    context.count = item.program.count;
                    context.entries = item.program.entries.get();
                    context.pin_levels = r.levels.data();
                    context.histories = values.edges.data();
                    uint8_t result = 0;
                    DelayTicks delay;
                    // Measured from what the output drives now: the record's value may
                    // already hold this evaluation's result from a settling pass.
                    const DigitalState old = DigitalNet.Slot(SlotOfOutput(p, r.pairs - o)).present;
                    // The stored delay is replaced only when the program returns 0; otherwise the
                    // previous one stays in use.
                    if (EvalPinDelayProgram(context, value, old, &delay, &result) == 0) out.delay = delay;
                }
                out.value = value;
            }
        }
    }
    // Converts the number counted from the last output into an index from 0: with 4 pairs, output
    // 1 is index 3 and output 4 is index 0.
    const int o = r.pairs - output;
    *low = r.outputs[o].low;
    *high = r.outputs[o].high;
    return LevelOf(r.outputs[o].value);
}

int PinDelayOutputStrength(int primitive, int node, DigitalState value) {
    const Primitive& p = DigitalNet.prims[primitive];
    const PinDelayRecord& r = PinDelayRecords[p.record];
    const int slot = OutputSlot(primitive, node);
    // An output's slot lies its number times kSlotWords before slot_end. With 4 pairs, a slot 3 *
    // kSlotWords before the end is output 3, so index 1. A node that is no output of this
    // primitive gives -1 and strength 0.
    const int o = slot < 0 ? -1 : r.pairs - (p.slot_end - slot) / kSlotWords;
    if (o < 0 || o >= r.pairs) return 0;
    return DigitalFinalLevel(LevelOf(value)) != kLvl0 ? r.outputs[o].high : r.outputs[o].low;
}

// Returns the tick of the last change it schedules, which in mode 4 depends on the level.
uint32_t SchedulePinDelayOutput(uint32_t tick, int low, int high, int node, int primitive, DigitalState value,
                                bool changed) {
    const Primitive& p = DigitalNet.prims[primitive];
    const PinDelayRecord& r = PinDelayRecords[p.record];
    const int slot = OutputSlot(primitive, node);
    const int o = r.pairs - (p.slot_end - slot) / kSlotWords;
    const DelayTicks d = o >= 0 && o < r.pairs ? r.outputs[o].delay : DelayTicks{};
    const int level = LevelOf(value);
    // Rebuilds the state for the level it is given, since a ramp and its final level are scheduled
    // separately. Only the first error is kept in DigitalRun.error, so a later failure does not
    // hide the original one.
    auto schedule = [&](uint32_t at, int l, bool ch) {
        const DigitalState v = MakeState(l, DigitalFinalLevel(l) != kLvl0 ? high : low);
        if (int e = ScheduleOutputChange(at, low, high, node, primitive, v, ch))
            if (!DigitalRun.error) DigitalRun.error = e;
    };
    // Modes 1 and 3 use the minimum and maximum delay, and any other except 4 the typical one.
    // With tick 100 and a typical delay of 7, the single change falls at 107.
    if (p.timing_mode != 4) {
        const int32_t delay = p.timing_mode == 1 ? d.min : p.timing_mode == 3 ? d.max : d.typ;
        schedule(tick + delay, level, changed);
        return tick + delay;
    }
    // Minimum and maximum: the ambiguous level first, the final level at the maximum.
    const int m = LevelOf(DigitalNet.present[node]);
    // For tick 100, minimum 3 and maximum 8, a change to 1 schedules R at 103 and 1 at 108, and
    // returns 108. With both delays 5, only the 1 at 105 is scheduled.
    if (level == kLvl1 || level == kLvl0) {
        // The node is still ramping the other way, or is unknown, when the new level arrives. The
        // hazard call then takes the place of the ramp, while the final level is still scheduled
        // below.
        const bool hazard = level == kLvl1 ? (m == kLvlF || m == kLvlX) : (m == kLvlR || m == kLvlX);
        if (hazard) AmbiguityHazard(node, primitive);
        // A ramp without duration is no change of its own (see ScheduleGateOutputInSlot).
        else if (d.min != d.max) schedule(tick + d.min, level == kLvl1 ? kLvlR : kLvlF, changed);
        schedule(tick + d.max, level, true);
        return tick + d.max;
    }
    // Levels other than 0 and 1 start at the minimum delay. For tick 100, minimum 3 and maximum 8,
    // Z is scheduled at 103 only and 103 is returned; X is scheduled at 103 and again at 108, and
    // 108 is returned.
    schedule(tick + d.min, level, changed);
    if (level == kLvlX) schedule(tick + d.max, kLvlX, true);
    return tick + (level == kLvlX ? d.max : d.min);
}

}  // namespace ob7
