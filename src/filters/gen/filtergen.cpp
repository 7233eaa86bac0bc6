// Packs the filter designer's stage templates into FILTER.BIN. Each template is a circuit
// file drawn from its readable description (data/filters/templates/NAME.txt) by the
// schematic writer; this reads them back through the circuit-file reader and writes
// their parts, wires and labels as template records:
//     filtergen [--data <folder with the libraries>] <FILTER.BIN> NAME=<circuit.cir>...
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "circuit/circuit_document.h"
#include "circuit/circuit_file.h"
#include "circuit/document_files.h"
#include "filters/filter_templates.h"
#include "foundation/binfile.h"
#include "foundation/paths.h"
#include "libraries/component_library.h"
#include "libraries/shape.h"

using namespace ob7;

namespace {

using filters::FilterTemplateFile;
using filters::TemplateRecord;
using filters::kTemplateLabel;
using filters::kTemplateWire;

void PutInt16(unsigned char* at, int16_t v) {
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void PutInt32(unsigned char* at, int32_t v) {
    // The shifts work on the unsigned value, so a negative coordinate is split into its two's
    // complement bytes and GetInt32 in the reader puts it together again.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

constexpr int32_t kTemplateVersion = 1 << 16;

// The order of the writes must match ReadFilterTemplates: header, both totals, names, counts,
// first indexes, records. The result is the open error or, after that, what Close returns.
int WriteFilterTemplates(const char* path, const FilterTemplateFile& file) {
    BinFile f;
    if (int failed = f.OpenWrite(path)) return failed;
    f.WriteHeader("BIN", kTemplateVersion);
    f.WriteInt(static_cast<int32_t>(file.names.size()));
    f.WriteInt(static_cast<int32_t>(file.records.size()));
    for (const std::string& name : file.names) {
        char field[8] = {};
        // A name of 8 characters fills the field with no terminator, which the reader allows for;
        // a shorter one is padded with zeros.
        std::memcpy(field, name.c_str(), std::min(name.size(), sizeof field));
        f.Write(field, sizeof field);
    }
    for (int32_t c : file.counts) f.WriteInt(c);
    for (int32_t first : file.firsts) f.WriteInt(first);
    for (const TemplateRecord& r : file.records) {
        unsigned char b[40] = {};
        PutInt16(b, r.kind);
        std::memcpy(b + 2, r.text, 6);
        PutInt32(b + 8, r.x);
        PutInt32(b + 12, r.y);
        PutInt32(b + 16, r.partDx);
        PutInt32(b + 20, r.partDy);
        PutInt32(b + 24, r.valueDx);
        PutInt32(b + 28, r.valueDy);
        // A wire's end point takes the bytes that hold a part's orientation, so just one of the
        // two may be written for a record. For a label the orientation is its default 0.
        if (r.kind == kTemplateWire) {
            PutInt32(b + 32, r.endX);
            PutInt32(b + 36, r.endY);
        } else {
            PutInt16(b + 32, r.orientation);
        }
        f.Write(b, sizeof b);
    }
    return f.Close();
}

// The drawing of a circuit document as a template of that name.
void AddTemplateFromDocument(FilterTemplateFile& file, const std::string& name, const CircuitDocument& doc) {
    file.names.push_back(name.substr(0, 8));
    // The template's slice starts where the pool ends now. If the first template adds 12 records,
    // the second gets first index 12.
    file.firsts.push_back(static_cast<int32_t>(file.records.size()));
    size_t before = file.records.size();
    for (const auto& o : doc.objects) {
        TemplateRecord r;
        if (o->kind == OK_WIRE) {
            r.kind = kTemplateWire;
            r.x = o->coords[0];
            r.y = o->coords[1];
            r.endX = o->coords[2];
            r.endY = o->coords[3];
        } else if (o->kind == OK_COMPONENT && o->def) {
            r.kind = static_cast<int16_t>(o->def->type);
            r.x = o->coords[0];
            r.y = o->coords[1];
            r.orientation = o->rotation;
            if (const AttrNode* part = o->FindAttr(ATTR_PART)) {
                // At most 5 characters are copied. The record starts zeroed, so the sixth byte
                // stays 0 and ends the text; a longer PART name is cut.
                std::strncpy(r.text, part->value.c_str(), sizeof r.text - 1);
                r.partDx = part->dx;
                r.partDy = part->dy;
            }
            // The value's place, or for a part shown by its model (an op-amp) the model's.
            const AttrNode* value = o->FindAttr(ATTR_VALUE);
            if (!value) value = o->FindAttr(ATTR_MODEL);
            if (value) {
                r.valueDx = value->dx;
                r.valueDy = value->dy;
            }
        } else {
            // Other objects, and components without a definition, give no record. They do not
            // upset the count, which is taken below from the growth of the pool.
            continue;
        }
        file.records.push_back(r);
    }
    for (const auto& t : doc.gridTexts) {
        TemplateRecord r;
        r.kind = kTemplateLabel;
        std::strncpy(r.text, t->text.c_str(), sizeof r.text - 1);
        r.x = t->x;
        r.y = t->y;
        file.records.push_back(r);
    }
    file.counts.push_back(static_cast<int32_t>(file.records.size() - before));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--data") {
        ::setenv("OB7_HOME", args[1].c_str(), 1);
        // Both words are dropped so that args[0] is the output file and the NAME=file pairs start
        // at args[1], with or without the option.
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: filtergen [--data <folder>] <FILTER.BIN> NAME=<circuit.cir>...\n");
        return 2;
    }
    // The libraries are loaded before a circuit is read: AddTemplateFromDocument takes a part's
    // kind from its definition and leaves out a component that has none.
    GetModuleFolder();
    SetDefaultFolders();
    DefaultShape();
    InitMissingComponentPlaceholder();
    LoadShapeLibraries();
    LoadComponentLibraries();
    filters::FilterTemplateFile file;
    for (size_t i = 1; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        // The position of "=" is the length of the name, so this accepts names of 1 to 8
        // characters, what the name field can hold. "LODD1=a.cir" gives 5.
        if (eq == std::string::npos || eq == 0 || eq > 8) {
            std::fprintf(stderr, "filtergen: not NAME=file: %s\n", args[i].c_str());
            return 2;
        }
        CircuitDocument doc;
        if (int code = LoadCircuitDocument(doc, args[i].substr(eq + 1), kLoadNoNumbering)) {
            std::fprintf(stderr, "filtergen: cannot read %s (%d)\n", args[i].c_str() + eq + 1, code);
            return 1;
        }
        AddTemplateFromDocument(file, args[i].substr(0, eq), doc);
    }
    // The output is opened only after every circuit has been read, so a bad argument or an
    // unreadable circuit leaves an existing file untouched.
    if (int code = WriteFilterTemplates(args[0].c_str(), file)) {
        std::fprintf(stderr, "filtergen: cannot write %s (%d)\n", args[0].c_str(), code);
        return 1;
    }
    return 0;
}
