/*
 * Turns a PLA part's program into fuse states and those into input pin lists. LoadPlaProgram picks
 * the source: a file goes through ParseJedecText, a DATA text through ParseFuseData, and both fill
 * the same PlaFuseRecord. PlaOutputPins then reads the record for one output at a time, so it has
 * to run after a successful load. The record's from_file flag links the two halves, because
 * OFFSET, COMPOFFSET, INSCALE and OUTSCALE apply to file maps alone.
 */
#include "sim/digital/pla.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/file_safety.h"
#include "sim/digital/digital_messages.h"
#include "sim/digital/stimulus.h"

namespace ob7 {

bool IsPlaType(int type) { return type >= kCtPland && type <= kCtPlnxorc; }
bool IsComplementedPla(int type) { return type >= kCtPlandc && type <= kCtPlnxorc; }

// A complemented type has a true and a complement fuse for each input and output pair: 4 inputs
// and 3 outputs give 12 fuses, or 24 with complements.
int PlaFuseCount(const DigitalPartDesc& part) {
    return part.input_count * part.output_count * (IsComplementedPla(part.type) ? 2 : 1);
}

// The fuses start open, so a text that is empty, has no $ after its radix letter or gives too few
// digits leaves the rest open and still returns 0.
int ParseFuseData(const std::string& text, int fuse_count, PlaFuseRecord* record, char* bad) {
    record->fuses.assign(fuse_count, 0);
    record->from_file = false;
    if (text.empty()) return 0;
    const char radix = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (radix != 'B' && radix != 'O' && radix != 'X') return 13234;
    const size_t open = text.find('$');
    if (open == std::string::npos) return 0;
    const size_t close = text.find('$', open + 1);
    std::string digits;
    for (size_t i = open + 1; i < (close == std::string::npos ? text.size() : close); ++i)
        if (!std::isspace(static_cast<unsigned char>(text[i]))) digits += text[i];
    const std::string bits = ExpandRadixDigits(digits, std::string(1, radix), true);
    for (size_t j = 0; j < bits.size(); ++j) {
        if (bits[j] != '0' && bits[j] != '1') {
            *bad = bits[j];
            return 13235;
        }
        if (j < static_cast<size_t>(fuse_count)) record->fuses[j] = bits[j] == '1' ? 1 : 0;
    }
    return 0;
}

// Reads fields that begin with a letter and end with '*'. QF gives the map size and must come
// once, before the first L or K field; F gives the default state; L holds binary and K hexadecimal
// data after a start address. Other letters are skipped. On failure the record may be partly
// filled.
int ParseJedecText(const std::string& text, PlaFuseRecord* record, int* line_out, int* arg) {
    long long qf = -1;
    int default_state = -1;  // -1 undefined, 1 connected, 0 open
    bool have_data = false;
    int line = 1;
    size_t i = 0;
    *arg = 0;
    auto fail = [&](int code) {
        *line_out = line;
        return code;
    };
    for (;;) {
        while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i])) && text[i] != '*') {
            if (text[i] == '\n') ++line;
            ++i;
        }
        if (i >= text.size()) break;
        const size_t start = i;
        const int field_line = line;
        const size_t end = text.find('*', i);
        if (end == std::string::npos) break;  // an unterminated field ends the reading
        std::string field = text.substr(start, end - start);
        for (char c : field) if (c == '\n') ++line;
        i = end + 1;
        if (field.empty()) continue;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(field[0])));
        line = field_line;
        if (letter == 'Q' && field.size() > 1 && std::toupper(static_cast<unsigned char>(field[1])) == 'F') {
            if (qf >= 0) return fail(13239);
            qf = std::atoll(field.c_str() + 2);
            if (qf < 0) qf = 0;
            if (qf > (1 << 24)) qf = 1 << 24;  // far beyond any device
        } else if (letter == 'F') {
            size_t k = 1;
            while (k < field.size() && std::isspace(static_cast<unsigned char>(field[k]))) ++k;
            if (k >= field.size() || (field[k] != '0' && field[k] != '1')) return fail(13237);
            // The map writes 0 for a connected fuse, the reverse of the record's 1; the data
            // fields below are inverted in the same way.
            default_state = field[k] == '0' ? 1 : 0;
        } else if (letter == 'L' || letter == 'K') {
            if (qf < 0) return fail(13236);
            // The default is applied once, at the first data field, so an F field after that has
            // no effect.
            if (!have_data) {
                record->fuses.assign(static_cast<size_t>(qf), static_cast<signed char>(default_state));
                have_data = true;
            }
            size_t k = 1;
            if (k >= field.size() || std::isspace(static_cast<unsigned char>(field[k]))) return fail(13238);
            bool negative = false;
            if (field[k] == '-') { negative = true; ++k; }
            long long address = 0;
            bool digits = false;
            while (k < field.size() && std::isdigit(static_cast<unsigned char>(field[k]))) {
                address = address * 10 + (field[k] - '0');
                // The cap of 2147483648 prevents overflow on long numbers. It lies above the
                // largest qf, 16777216, so the range check still fails, and its negative still
                // fits an int for the message.
                if (address > (1ll << 31)) address = 1ll << 31;
                ++k;
                digits = true;
            }
            if (negative) {
                *arg = static_cast<int>(-address);
                return fail(13249);
            }
            if (!digits) return fail(13238);
            for (; k < field.size(); ++k) {
                const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(field[k])));
                if (std::isspace(static_cast<unsigned char>(c))) continue;
                int bits[4], count = 1;
                if (letter == 'L') {
                    if (c != '0' && c != '1') { *arg = c; return fail(13235); }
                    bits[0] = c - '0';
                } else {
                    int v;
                    if (c >= '0' && c <= '9') v = c - '0';
                    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
                    else { *arg = c; return fail(13235); }
                    count = 4;
                    // The highest bit comes first: the digit 6 is 0110 and sets the next four
                    // fuses to 1, 0, 0, 1.
                    for (int b = 0; b < 4; ++b) bits[b] = v >> (3 - b) & 1;
                }
                for (int b = 0; b < count; ++b) {
                    if (address >= qf) return fail(13240);
                    record->fuses[static_cast<size_t>(address++)] = bits[b] == 0 ? 1 : 0;
                }
            }
        }
    }
    if (!have_data) return fail(13242);
    // Without an F field the map was filled with -1, so the data must cover each fuse; the first
    // gap is reported by its number.
    for (size_t f = 0; f < record->fuses.size(); ++f) {
        if (record->fuses[f] < 0) {
            *arg = static_cast<int>(f);
            return fail(13241);
        }
    }
    record->from_file = true;
    return 0;
}

int PlaOutputPins(const DigitalPartDesc& part, const PlaFuseRecord& record, int k, std::vector<int>* pins) {
    const bool comp = IsComplementedPla(part.type);
    const int inputs = part.input_count;
    long long stride = comp ? 2 : 1, step, offset = 0, comp_offset = 1;
    if (record.from_file) {
        offset = static_cast<long long>(part.timing.Get("OFFSET", 0));
        comp_offset = static_cast<long long>(part.timing.Get("COMPOFFSET", 1));
        const double inscale = part.timing.Get("INSCALE", 0), outscale = part.timing.Get("OUTSCALE", 0);
        if (inscale > 0) stride = static_cast<long long>(inscale);
        step = outscale > 0 ? static_cast<long long>(outscale) : inputs * stride;
    } else {
        step = inputs * stride;
        comp_offset = 1;
    }
    const long long count = static_cast<long long>(record.fuses.size());
    for (int i = 0; i < inputs; ++i) {
        const long long t = offset + k * step + i * stride;
        // Outputs lie step apart and inputs stride apart. For a complemented type with 3 inputs in
        // the default layout, output 1 and input 2 give t = 6 + 4 = 10 and c = 11.
        const long long c = (record.from_file ? comp_offset : 1) + k * step + i * stride;
        if (t < 0 || t >= count || (comp && (c < 0 || c >= count))) return 13250;
        const int node = part.pins[i];
        // The true fuse wins when both are connected, and an input with neither adds nothing to
        // the list.
        if (record.fuses[t] == 1) pins->push_back(node);
        else if (comp && record.fuses[c] == 1) pins->push_back(-node);
    }
    return 0;
}

int LoadPlaProgram(const DigitalPartDesc& part, PlaFuseRecord* record) {
    auto file_it = part.attributes.find("FILE");
    std::string file = file_it == part.attributes.end() ? std::string() : file_it->second;
    file.erase(std::remove(file.begin(), file.end(), '"'), file.end());
    // A FILE that cannot be read or parsed is a failure; DATA is not tried in its place. With
    // neither attribute the empty text gives an all-open map.
    if (!file.empty()) {
        std::string text;
        if (const int read = ReadTextFileWhole(file, text))
            return DigitalSetupFail(read, part.name, file, 0, file.c_str());
        int line = 0, arg = 0;
        const int code = ParseJedecText(text, record, &line, &arg);
        if (code == 13235) return DigitalSetupFail(code, part.name, file, line, static_cast<char>(arg));
        if (code) return DigitalSetupFail(code, part.name, file, line, arg);
        return 0;
    }
    auto data_it = part.attributes.find("DATA");
    char bad = 0;
    const int code = ParseFuseData(data_it == part.attributes.end() ? std::string() : data_it->second,
                                   PlaFuseCount(part), record, &bad);
    if (code == 13235) return DigitalSetupFail(code, part.name, "", 0, bad);
    if (code) return DigitalSetupFail(code, part.name, "", 0);
    return 0;
}

}  // namespace ob7
