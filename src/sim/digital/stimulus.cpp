/*
 * Compiles the text of a digital stimulus into a small command program, then runs that program to
 * put node events in the queue. ParseStimulus checks format and pins, lets Parser turn the tokens
 * into commands and appends the result to StimulusProgramTable. ScheduleStimulusEventsFor walks
 * that table, and Expand interprets a program with a program counter, loop counters and a running
 * time, so parsing has to come before scheduling. Expansion also writes the shared network and run
 * state. ScheduleSwitchChange moves a switch outside its program, and the remembered position
 * reaches programs that are parsed later.
 */
#include "sim/digital/stimulus.h"

#include <cctype>
#include <cmath>
#include <map>
#include <strings.h>

#include "foundation/numbers.h"
#include "sim/digital/digital_messages.h"
#include "sim/digital/digital_network.h"

namespace ob7 {

std::vector<StimulusProgram> StimulusProgramTable;
// All programs draw from this one state, so the order of the table decides which random bits a
// program gets.
uint32_t StimulusRandomSeed = 12345;

namespace {

// Switches flipped during the present analysis, by part name (upper case).
std::map<std::string, bool> SwitchChanges;


// Both limits are tested before the push, so 50 labels and 20 nested repeats still pass and one
// more of either fails.
constexpr int kMaxLabels = 50;
constexpr int kMaxRepeatDepth = 20;

int RandomBit() {
    StimulusRandomSeed = StimulusRandomSeed * 1103515245u + 12345u;
    // Bit 16 is taken because the low bits of a generator modulo a power of two repeat quickly;
    // bit 0 would merely alternate.
    return (StimulusRandomSeed >> 16) & 1;
}

std::string Upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values other than EOF,
    // which a signed char can hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Blank-separated tokens; a group in braces stays one token.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        std::string t;
        int depth = 0;
        // Blanks end a token only at depth 0, so "{A + B}" comes out whole. A group that is not
        // closed runs to the end of the text, and a stray closing brace leaves the depth at 0.
        // Tokens are not empty, which lets Run read t[0] unchecked.
        while (i < text.size() && (depth > 0 || !std::isspace(static_cast<unsigned char>(text[i])))) {
            if (text[i] == '{') ++depth;
            if (text[i] == '}' && depth > 0) --depth;
            t += text[i++];
        }
        out.push_back(t);
    }
    return out;
}

// Under format 4, F is the hex digit 15 and R is refused; under 1 and 3, F and R stand as letters
// of their own.
const char* AllowedFor(char digit) {
    switch (digit) {
    case '1': return "?01ZXRF";
    case '3': return "?01234567ZXRF";
    default: return "?01234567890ABCDEFZX";
    }
}

bool StartsCount(const std::string& t) {
    return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '{' || t[0] == '-');
}

// ParseStimulus fills this by aggregate initialization, so the order of the first five fields must
// stay. The references tie it to the caller's part, file and program, and Run writes straight into
// that program.
struct Parser {
    const DigitalPartDesc& part;
    const std::string& file;
    int line;
    StimulusProgram& program;
    std::vector<std::string> tokens;
    size_t at = 0;
    double timestep = 0;
    bool has_timestep = false;

    int Fail(int code) { return DigitalSetupFail(code, part.name, file, line); }
    int Fail(int code, const std::string& arg) { return DigitalSetupFail(code, part.name, file, line, arg.c_str()); }
    bool More() const { return at < tokens.size(); }
    // Returns the token in upper case, or an empty string at the end, so a missing word fails the
    // caller's keyword test instead of reading past the vector.
    std::string Next() { return More() ? Upper(tokens[at++]) : std::string(); }

    int Time(const std::string& text, double* seconds) {
        std::string t = text;
        bool cycles = false;
        // A trailing C gives the time in cycles of TIMESTEP: with a timestep of 10 ns, "2C"
        // becomes 20 ns. Brace groups are left out, as their last character belongs to the
        // expression.
        if (!t.empty() && t[0] != '{' && (t.back() == 'C' || t.back() == 'c')) {
            cycles = true;
            t.pop_back();
        }
        int code = 0;
        if (!t.empty() && t[0] == '{') {
            std::string inner = t.substr(1, t.size() >= 2 && t.back() == '}' ? t.size() - 2 : t.size() - 1);
            *seconds = EvalNumberOrExpression(inner.c_str(), &code);
            if (code) return Fail(13202);
        } else {
            int error = 0;
            *seconds = ParseNumber(t.c_str(), &error);
            if (error || t.empty()) return Fail(13202);
        }
        if (cycles) {
            // The timestep stays 0 when the part has no TIMESTEP attribute, so cycle times are
            // refused while plain times still work.
            if (timestep <= 0) return Fail(13207);
            *seconds *= timestep;
        }
        return 0;
    }

    // A value of one character per format group, expanded to one character per pin.
    int Value(const std::string& text, std::string* out) {
        // RND must be caught before the checks below, since it has neither the length nor the
        // letters of the format. Its question marks are drawn during expansion, not here.
        if (text == "RND") {
            *out = std::string(program.width, '?');
            return 0;
        }
        const char c = text.empty() ? 0 : text[0];
        if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '?' || c == 'R' || c == 'X' || c == 'Z'))
            return Fail(11903, text);
        // One character per format group is required, not one per pin: format "44" takes "A5",
        // which expands to the eight bits 10100101.
        if (text.size() != program.format.size()) return Fail(13192, text);
        for (size_t i = 0; i < text.size(); ++i) {
            const char* allowed = AllowedFor(program.format[i]);
            bool ok = false;
            for (const char* a = allowed; *a; ++a) ok = ok || *a == text[i];
            if (!ok) return Fail(13192, text);
        }
        *out = ExpandRadixDigits(text, program.format, false);
        return 0;
    }

    int Count(const std::string& t, long long* n) {
        int code = 0;
        double v;
        if (t[0] == '{') {
            std::string inner = t.substr(1, t.size() >= 2 && t.back() == '}' ? t.size() - 2 : t.size() - 1);
            v = EvalNumberOrExpression(inner.c_str(), &code);
        } else {
            v = ParseNumber(t.c_str(), &code);
        }
        // Any negative count repeats without end, like FOREVER; huge ones are as good.
        *n = !(v >= 0) ? -1 : v > 1e15 ? static_cast<long long>(1e15) : static_cast<long long>(v);
        return code;
    }

    // Reads the tokens in one pass and appends commands in text order. Jump targets are stored as
    // indexes into program.commands, so nothing may be inserted or removed there afterwards. Stops
    // at the first error with its code.
    int Run() {
        struct Label { std::string name; int command; };
        std::vector<Label> labels;
        std::vector<int> repeats;
        while (More()) {
            const std::string t = Next();
            if (t == "LABEL" || t.rfind("LABEL=", 0) == 0) {
                // Accepts "LABEL=A", "LABEL= A", "LABEL =A" and "LABEL = A"; the two lines below
                // take off an equals sign that stood apart from the keyword.
                std::string name = t.size() > 6 ? t.substr(6) : Next();
                if (name == "=") name = Next();
                if (!name.empty() && name[0] == '=') name.erase(0, 1);
                if (name.empty()) return Fail(13203);
                if (!repeats.empty()) return Fail(13206);
                if (labels.size() >= kMaxLabels) return Fail(13191);
                // A label adds no command; it holds the index that the next command will get.
                labels.push_back({name, static_cast<int>(program.commands.size())});
                continue;
            }
            if (t == "REPEAT") {
                if (repeats.size() >= kMaxRepeatDepth) return Fail(13195);
                if (!More()) return Fail(13196);
                StimulusCommand c;
                c.flags = kStimRepeat;
                const std::string n = Next();
                if (n == "FOREVER") {
                    c.count = -1;
                } else {
                    if (!StartsCount(n)) return Fail(13197);
                    if (Count(n, &c.count)) return Fail(13197);
                    if (Next() != "TIMES") return Fail(13196);
                }
                repeats.push_back(static_cast<int>(program.commands.size()));
                program.commands.push_back(c);
                continue;
            }
            if (t == "ENDREPEAT") {
                if (repeats.empty()) return Fail(13198);
                StimulusCommand c;
                c.flags = kStimEndRepeat;
                c.index = repeats.back();
                // The two ends of a repeat point at each other: the REPEAT learns where to
                // continue when its count is used up, the ENDREPEAT where to go back to.
                program.commands[repeats.back()].index = static_cast<int>(program.commands.size());
                repeats.pop_back();
                program.commands.push_back(c);
                continue;
            }
            StimulusCommand c;
            std::string time_text;
            if (t[0] == '+') {
                c.flags = kStimRelative;
                time_text = t.size() > 1 ? t.substr(1) : Next();
                if (time_text.empty()) return Fail(13202);
            } else if (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '{' || t[0] == '.') {
                c.flags = kStimAbsolute;
                time_text = t;
            } else {
                // The raw token is reported rather than t, so the message shows the user's own
                // spelling.
                return Fail(11903, tokens[at - 1]);
            }
            if (int e = Time(time_text, &c.time)) return e;
            if (!More()) return Fail(13185);
            const std::string v = Next();
            if (v == "GOTO") {
                const std::string label = Next();
                if (label.empty()) return Fail(13186);
                int target = -1;
                // Only labels already read are known, so jumps go backwards. The loop does not
                // stop at a match, so the last of several equal names wins.
                for (const Label& l : labels)
                    if (l.name == label) target = l.command;
                if (target < 0) return Fail(13183);
                // A label directly before this GOTO has the index the GOTO itself is about to get,
                // and the command would jump to itself.
                if (target == static_cast<int>(program.commands.size())) return Fail(13182);
                c.flags |= kStimGoto;
                c.index = target;
                const std::string how = Next();
                if (how == "UNTIL") {
                    const std::string op = Next();
                    if (op == "GT") c.flags |= kStimUntilGt;
                    else if (op == "GE") c.flags |= kStimUntilGe;
                    else if (op == "LT") c.flags |= kStimUntilLt;
                    else if (op == "LE") c.flags |= kStimUntilLe;
                    else return Fail(13184);
                    if (!More()) return Fail(13186);
                    if (int e = Value(Next(), &c.value)) return e;
                } else {
                    if (!StartsCount(how)) return Fail(13186);
                    if (Count(how, &c.count)) return Fail(13186);
                    if (Next() != "TIMES") return Fail(13204);
                }
            } else if (v == "INCR" || v == "DECR") {
                c.flags |= v == "INCR" ? kStimIncr : kStimDecr;
                if (Next() != "BY") return Fail(13201);
                if (int e = Value(Next(), &c.value)) return e;
            } else {
                if (int e = Value(v, &c.value)) return e;
            }
            program.commands.push_back(c);
        }
        if (!repeats.empty()) return Fail(13199);
        return 0;
    }
};

// The first character is the highest bit, so "101" gives 5. A question mark draws a random bit
// here, and other letters such as X or Z count as 0.
unsigned long long Bits(const std::string& value) {
    unsigned long long n = 0;
    for (char c : value) n = n << 1 | (c == '1' || (c == '?' && RandomBit()) ? 1u : 0u);
    return n;
}

std::string BitsToValue(unsigned long long n, int width) {
    std::string s(width, '0');
    for (int i = width - 1; i >= 0; --i, n >>= 1) s[i] = (n & 1) ? '1' : '0';
    return s;
}

bool Numeric(const std::string& v) {
    for (char c : v)
        if (c != '0' && c != '1' && c != '?') return false;
    return !v.empty();
}

}  // namespace

// Adds up the digits, so "431" is 8 pins wide. An empty format gives 0, which is why ParseStimulus
// tests for it first.
int StimulusFormatWidth(const std::string& format) {
    int w = 0;
    for (char c : format) {
        if (c == '1' || c == '3' || c == '4') w += c - '0';
        else return -1;
    }
    return w;
}

std::string ExpandRadixDigits(const std::string& digits, const std::string& formats, bool one_format) {
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // The first format serves all digits when one_format is set, and also the digits beyond
        // the end of the formats; with no formats at all a digit is one bit.
        const char f = one_format || formats.size() <= i ? (formats.empty() ? '1' : formats[0]) : formats[i];
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[i])));
        int bits = 1;
        if (f == '3' || f == 'O') bits = 3;
        if (f == '4' || f == 'X') bits = 4;
        if (bits == 1) { out += c; continue; }
        int value = -1;
        if (c >= '0' && c <= '9') value = c - '0';
        else if (bits == 4 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
        // What is not a digit of the radix is repeated over the group: under format 3, "5" gives
        // 101 but "X" gives XXX. This keeps the output width right for unknown and random values.
        if (value < 0 || value >= (1 << bits)) {
            out.append(bits, c);
            continue;
        }
        for (int b = bits - 1; b >= 0; --b) out += (value >> b & 1) ? '1' : '0';
    }
    return out;
}

int ParseStimulus(const DigitalPartDesc& part, int primitive, const std::string& command, const std::string& format,
                  const std::string& file, int line) {
    StimulusProgram program;
    program.primitive = primitive;
    program.format = format;
    if (format.empty()) return DigitalSetupFail(13200, part.name, file, line);
    program.width = StimulusFormatWidth(format);
    if (program.width < 0) return DigitalSetupFail(13190, part.name, file, line);
    if (program.width > 32) return DigitalSetupFail(13193, part.name, file, line);
    if (program.width != static_cast<int>(part.pins.size())) return DigitalSetupFail(13181, part.name, file, line);
    program.is_switch = part.type == kCtDigitalSwitch;
    program.switch_closed = part.switch_closed;
    // A position set by ScheduleSwitchChange overrides the one in the part description, so parsing
    // again does not undo the flip.
    if (program.is_switch)
        if (auto changed = SwitchChanges.find(Upper(part.name)); changed != SwitchChanges.end())
            program.switch_closed = changed->second;
    for (int j = 0; j < program.width; ++j) program.pin_map.push_back(j);
    Parser parser{part, file, line, program, Tokens(command)};
    auto ts = part.attributes.find("TIMESTEP");
    if (ts != part.attributes.end() && !ts->second.empty()) {
        int code = 0;
        parser.timestep = EvalNumberOrExpression(ts->second.c_str(), &code);
        if (code) return DigitalSetupFail(13207, part.name, file, line);
    }
    if (int e = parser.Run()) return e;
    // Appended only after Run succeeded, so a faulty stimulus leaves the table as it was.
    StimulusProgramTable.push_back(std::move(program));
    return 0;
}

void FreeDigitalStimulusData() { StimulusProgramTable.clear(); }

namespace {

int Expand(StimulusProgram& program, double tmin, double tmax, bool operating_point) {
    DigitalNetwork& n = DigitalNet;
    DigitalRunState& r = DigitalRun;
    Primitive& p = n.prims[program.primitive];
    const int32_t* pins = PinsOf(program.primitive);
    const int pin_count = static_cast<int>(program.pin_map.size());
    // The mark # is no value letter, so the first value differs from it on all pins and is posted
    // even when it is X.
    std::vector<char> last(pin_count, '#');
    std::vector<double> pass_start(program.commands.size(), -1);
    // What a pass of each loop started with: events stored, value, random draws.
    std::vector<size_t> pass_events(program.commands.size(), 0);
    std::vector<std::string> pass_value(program.commands.size());
    std::vector<long long> pass_draws(program.commands.size(), 0);
    long long draws = 0;
    // Counters are used up during expansion and live in the stored program, so a second expansion
    // needs them refilled.
    for (StimulusCommand& c : program.commands) c.counter = c.count;
    std::string current;
    double t = tmin, b = 0;
    long long previous_tick = -1;
    bool jumped = false;
    size_t pc = 0;
    // Each loop pass must advance time by at least a tick, or the program ends there: a
    // shorter pass only replaces the events it made at the same tick, without end.
    auto later = [&](double a, double b) {
        // The small addition absorbs rounding: a time of 2.9999999 ticks counts as tick 3, not 2.
        return static_cast<long long>((a - tmin) / r.tick_length + 1e-6) >
               static_cast<long long>((b - tmin) / r.tick_length + 1e-6);
    };
    auto advanced = [&](size_t at) {
        const bool moved = pass_start[at] < 0 || later(t, pass_start[at]);
        pass_start[at] = t;
        return moved;
    };
    // Expansion work is bounded like the events it makes: a loop of tiny steps that never
    // changes a pin would otherwise run for up to a billion passes.
    long long steps = 0;
    while (pc < program.commands.size()) {
        if (++steps > 10 * static_cast<long long>(kMaxStimulusEvents))
            return DigitalSetupFail(kMsgDigitalOutOfMemory, InfoOf(program.primitive).part, "", 0);
        StimulusCommand& c = program.commands[pc];
        if (c.flags & kStimRepeat) {
            // An endless repeat has no counter to compare, so an unset pass_start marks its first
            // pass.
            const bool first_pass = c.count < 0 ? pass_start[pc] < 0 : c.counter == c.count;
            if (c.counter != 0) {
                if (c.counter > 0) --c.counter;
                // From the second pass on, absolute times in the body are shifted by the end of
                // the previous pass. In a run from 0, a body with commands at 10 ns and 20 ns
                // gives 10, 20, then 30, 40.
                if (!first_pass) b = t;
                pass_start[pc] = t;
                pass_events[pc] = r.queue.Stored();
                pass_value[pc] = current;
                pass_draws[pc] = draws;
                ++pc;
            } else {
                c.counter = c.count;
                b = 0;
                // Leaving the loop restores the refilled counter and the unset start, so an
                // enclosing loop can enter it afresh. Absolute times count from tmin again.
                pass_start[pc] = -1;
                pc = static_cast<size_t>(c.index) + 1;
            }
            continue;
        }
        if (c.flags & kStimEndRepeat) {
            const size_t rep = static_cast<size_t>(c.index);
            if (pass_start[rep] >= 0 && !later(t, pass_start[rep])) return 0;  // the pass added no time
            // An endless loop whose pass made no event, drew nothing and kept the value
            // repeats that pass unchanged to the end of the run: nothing more to expand.
            if (program.commands[rep].count < 0 && pass_start[rep] >= 0 && r.queue.Stored() == pass_events[rep] &&
                current == pass_value[rep] && draws == pass_draws[rep])
                return 0;
            pc = rep;
            continue;
        }
        if (jumped) {
            // The target of a jump acts at the time of the GOTO instead of adding its own time.
            // With a label at 10 ns and the GOTO at 30 ns, b becomes 20 ns, so a command at 20 ns
            // then falls at 40 ns.
            b = t - c.reached;
            jumped = false;
        } else {
            t = (c.flags & kStimRelative) ? t + c.time : tmin + b + c.time;
            if (t > tmax) return 0;
            c.reached = t;
        }
        // The operating point needs just the values at the start time; the first later command
        // ends the program.
        if (operating_point && t > tmin) return 0;
        if (c.flags & kStimGoto) {
            bool jump;
            if (c.flags & (kStimUntilGt | kStimUntilGe | kStimUntilLt | kStimUntilLe)) {
                // The loop goes on while the condition is not met: with UNTIL GT 5, a current
                // value of 5 jumps and 6 falls through.
                const unsigned long long v = Bits(c.value), cur = Bits(current);
                jump = (c.flags & kStimUntilGt) ? v >= cur
                     : (c.flags & kStimUntilGe) ? cur < v
                     : (c.flags & kStimUntilLt) ? cur >= v
                                                : cur > v;
            } else {
                // The count is the number of jumps, so "2 TIMES" runs the body three times in all.
                // A count of -1 is not decremented and jumps without end.
                jump = c.counter != 0;
                if (jump && c.counter > 0) --c.counter;
                if (!jump) {
                    c.counter = c.count;
                    b = 0;
                }
            }
            if (jump) {
                if (!advanced(pc)) return 0;
                pc = static_cast<size_t>(c.index);
                jumped = true;
                continue;
            }
            pass_start[pc] = -1;
            ++pc;
            continue;
        }
        if (c.flags & (kStimIncr | kStimDecr)) {
            // A step from or by a value with letters such as X leaves the current value alone, as
            // does a step before the first value.
            if (Numeric(current) && Numeric(c.value)) {
                const unsigned long long mask = program.width >= 64 ? ~0ull : (1ull << program.width) - 1;
                const unsigned long long a = Bits(current), d = Bits(c.value);
                // The mask makes the value wrap at the pin width: on 4 bits, 15 plus 1 gives 0 and
                // 0 minus 1 gives 15.
                current = BitsToValue(((c.flags & kStimIncr) ? a + d : a - d) & mask, program.width);
            }
        } else {
            current = c.value;
            // Random bits are fixed in the copy, not in the command, so a later pass draws new
            // ones.
            for (char& ch : current)
                if (ch == '?') {
                    ch = RandomBit() ? '1' : '0';
                    ++draws;
                }
        }
        // A switch takes just the timing from its commands; the level comes from its position.
        if (program.is_switch) current.assign(1, program.switch_closed ? '1' : '0');
        const double ticks = (t - tmin) / r.tick_length;
        if (!(ticks > -1)) return DigitalSetupFail(13194, InfoOf(program.primitive).part, "", 0);  // before the start
        // The clamp comes before the cast, which is undefined for a double beyond the range of
        // long long.
        const long long tick = ticks > 1e15 ? static_cast<long long>(1e15) : static_cast<long long>(ticks + 1e-6);
        for (int j = 0; j < pin_count; ++j) {
            const int bit = program.pin_map[j];
            const char ch = bit < static_cast<int>(current.size()) ? current[bit] : 'X';
            if (ch == last[j]) continue;
            if (tick > static_cast<long long>(r.end_tick)) break;
            // Time may not run backwards. A relative command such as "+0" may fall on the previous
            // tick, an absolute one may not.
            if (tick < previous_tick || (tick == previous_tick && (c.flags & kStimAbsolute)))
                return DigitalSetupFail(13194, InfoOf(program.primitive).part, "", 0);
            const int level = DigitalLevelOfLetter(ch) < 0 ? kLvlX : DigitalLevelOfLetter(ch);
            const int strength = level == kLvlZ ? 0 : DigitalFinalLevel(level) == kLvl0 ? p.low : p.high;
            const DigitalState state = MakeState(level, strength);
            const int node = pins[j];
            uint32_t at = static_cast<uint32_t>(tick);
            const bool first = last[j] == '#';
            // Load delay applies to changes, not to initial values: the first value of a pin and
            // values at tick 0 stay on their own tick.
            if (!first && tick > 0) {
                const int slot = OutputSlot(program.primitive, node);
                if (slot >= 0) at += DigitalFinalLevel(level) != kLvl0 ? n.Slot(slot).load_rise : n.Slot(slot).load_fall;
            }
            if (first || tick == 0) {
                n.pending[node] = state;
                // The operating point gets the value on the node directly as well as through the
                // queue.
                if (operating_point) n.present[node] = state;
            }
            if (r.queue.Stored() >= kMaxStimulusEvents) return DigitalSetupFail(kMsgDigitalOutOfMemory, InfoOf(program.primitive).part, "", 0);
            r.queue.Add({r.queue.Snap(at), node, program.primitive, state, p.low, p.high});
            n.pending[node] = state;
            last[j] = ch;
        }
        previous_tick = tick;
        ++pc;
    }
    return 0;
}

}  // namespace

// Pull-ups and pull-downs hold one constant level, so a single event at the start of a run does
// for them; the operating point call leaves them out. An error stops at the failing program, with
// the events of earlier ones already queued.
int ScheduleStimulusEventsFor(double tmin, double tmax, bool operating_point) {
    DigitalNetwork& n = DigitalNet;
    if (!operating_point) {
        const uint32_t at = DigitalTimeTick(tmin + 1e-9);
        for (size_t i = 1; i < n.prims.size(); ++i) {
            const Primitive& p = n.prims[i];
            if (p.type != kCtPullup && p.type != kCtPulldn) continue;
            const int node = n.Pin(p.pin_begin + p.pin_count - 1);
            const DigitalState s = p.type == kCtPullup ? MakeState(kLvl1, p.high) : MakeState(kLvl0, p.low);
            DigitalRun.queue.Add({at, node, static_cast<int>(i), s, p.low, p.high});
        }
    }
    for (StimulusProgram& program : StimulusProgramTable)
        if (int e = Expand(program, tmin, tmax, operating_point)) return e;
    return 0;
}

void ForgetDigitalSwitchChanges() { SwitchChanges.clear(); }

bool ScheduleSwitchChange(const std::string& part, bool closed, double time) {
    // Recorded before the search, so the position is kept for a later parse even when no program
    // matches and the result is false.
    SwitchChanges[Upper(part)] = closed;
    DigitalNetwork& n = DigitalNet;
    DigitalRunState& r = DigitalRun;
    for (StimulusProgram& program : StimulusProgramTable) {
        if (!program.is_switch || program.pin_map.empty() || strcasecmp(InfoOf(program.primitive).part.c_str(), part.c_str()) != 0)
            continue;
        program.switch_closed = closed;
        const Primitive& p = n.prims[program.primitive];
        const int node = PinsOf(program.primitive)[0];
        const DigitalState state = closed ? MakeState(kLvl1, p.high) : MakeState(kLvl0, p.low);
        // A negative time changes the stored position without an event; the next expansion then
        // starts from it.
        if (time < 0) return true;
        r.queue.Add({r.queue.Snap(DigitalTimeTick(time)), node, program.primitive, state, p.low, p.high});
        n.pending[node] = state;
        return true;
    }
    return false;
}

int ScheduleStimulusEvents() {
    // The window is a billion ticks long, so it is mostly the end tick tested in Expand that
    // limits what is queued.
    return ScheduleStimulusEventsFor(DigitalRun.start_time, DigitalRun.start_time + DigitalRun.tick_length * 1e9,
                                     false);
}

}  // namespace ob7
