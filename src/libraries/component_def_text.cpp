#include "libraries/component_def.h"

#include <strings.h>

#include <vector>

#include "foundation/message_codes.h"
#include "foundation/tokenizer.h"

namespace ob7 {

namespace {

constexpr int kMsgMustHaveName = 12617;  // "%EMust have a name."

bool EndsPins(const char* field) {
    for (const char* keyword : {"OPTIONAL:", "PARAMS:", "TEXT:"})
        if (strcasecmp(field, keyword) == 0) return true;
    return false;
}

}  // namespace

int ComponentDef::ParseDefinitionText(const std::string& text) {
    // Name mode, as the SPICE reader splits a .SUBCKT line: node names such as IN+ stay whole.
    CStrArray fields{};
    int code = fields.Split(text.c_str(), CStrArray::kNameMode);
    std::vector<std::string> pinNames;
    if (!code) {
        const int count = fields.FieldCount();
        if (count < 2) code = kMsgMustHaveName;
        // The pins end at a keyword, or at the first "name = value" (parameters written
        // without PARAMS:, as other SPICE readers take them).
        const auto startsAssignment = [&](int i) { return i + 1 < count && std::string(fields.Field(i + 1)) == "="; };
        for (int i = 2; !code && i < count && !EndsPins(fields.Field(i)) && !startsAssignment(i); ++i)
            if (std::string(fields.Field(i)) != ",") pinNames.emplace_back(fields.Field(i));
        if (!code) name = fields.Field(1);
    }
    fields.Free();
    if (code) return code;
    pins.clear();
    if ((code = SetPinCount(*this, static_cast<int>(pinNames.size())))) return code;
    for (size_t i = 0; i < pinNames.size(); ++i) SetPinName(*this, static_cast<int>(i), 0, pinNames[i]);
    return 0;
}

}  // namespace ob7
