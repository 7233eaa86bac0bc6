/*
 * Keeps the tip settings in the global Tip, moves them to and from a profile section, and fetches
 * the text of the tip that Tip.index selects. Loading also corrects Tip.index, so callers may step
 * it past either end and let LoadTipText wrap it.
 */
#include "app/tip_file.h"

#include <cstdio>

#include "foundation/binfile.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/profile.h"

namespace ob7 {

TipSettings Tip;

namespace {

// The rows point at the fields of Tip, so a value read through them changes the setting directly;
// count must match the number of rows.
ProfileValueRow* TipRows(int& count) {
    static ProfileValueRow rows[] = {
        {"Show", &Tip.show, kValueYesNo},
        {"Index", &Tip.index, kValueInt},
    };
    count = 2;
    return rows;
}

}  // namespace

int SerializeTipSection(Profile& profile) {
    int count = 0;
    ProfileValueRow* rows = TipRows(count);
    if (profile.mode == 1) return profile.WriteTypedValues(rows, count);
    std::string entry, key, value;
    while (profile.NextEntry(entry)) {
        SplitKeyValue(entry.c_str(), key, value);
        profile.ReadTypedValue(rows, count, key.c_str(), value.c_str());
    }
    return 0;
}

std::string TipFilePath() { return GetModuleFolder() + "/tip.ob7"; }

std::optional<std::string> LoadTipText(const std::string& path) {
    BinFile file;
    if (int code = file.OpenRead(path.c_str())) {
        char reason[2000];
        const char* caption = GetMessageText(reason, sizeof reason, &code);
        return std::string(caption ? caption : "Error") + "\n" + reason;
    }
    const int32_t count = file.ReadInt();
    if (file.error || count <= 0) return std::nullopt;
    // With 10 tips an index of -1 becomes 9 and 10 becomes 0.
    if (Tip.index < 0) Tip.index = count - 1;
    Tip.index %= count;
    // The table is read in order up to the wanted entry: an offset and a spare int each.
    int32_t offset = 0;
    for (int i = 0; i <= Tip.index && !file.error; ++i) {
        offset = file.ReadInt();
        file.ReadInt();
    }
    std::string text;
    if (!file.error && std::fseek(file.file, offset, SEEK_SET) == 0) {
        const int32_t length = file.ReadInt();
        // The limit keeps a damaged length from asking for 16 MiB or more; a failed read gives an
        // empty text, not a missing one.
        if (!file.error && length > 0 && length < (1 << 24)) {
            text.resize(static_cast<size_t>(length));
            if (file.Read(text.data(), text.size()) != 0) text.clear();
        }
    }
    return text;
}

}  // namespace ob7
