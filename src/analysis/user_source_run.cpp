/*
 * Fills each user source's look-up table through LoadUserSourceWaveform, and empties or rewinds
 * those tables. Loading stops at the first source that fails, leaving the later ones with the
 * tables they had.
 */
#include "analysis/user_source_run.h"

#include "analysis/user_source_file.h"
#include "foundation/paths.h"
#include "sim/devices/independent_sources.h"

namespace ob7 {

int CheckUserSourceFiles(int analysisKind, const std::string& dcVariable1Name, const std::string& circuitFolder) {
    const std::string mainX = UserSourceMainXName(analysisKind, dcVariable1Name);
    for (auto* s : DevicesOf<UserSource>(kUserSourceList)) {
        std::string file = s->file;
        if (!circuitFolder.empty() && file.find('/') == std::string::npos) {
            std::string beside = circuitFolder + "/" + file;
            // The extension is set before the test, as the loader will do. If nothing is found
            // beside the circuit, the name is used as given.
            ReplaceFileExtension(beside, "USR");
            if (!FindExistingPathNoCase(beside).empty()) file = beside;
        }
        UserWaveform w;
        if (int code = LoadUserSourceWaveform(file, s->label, mainX, UserWaveformUse::Source, w)) return code;
        s->table.abscissas = w.mainX;
        s->table.values.clear();
        // Two values go with each abscissa, real part then imaginary part, so row i is at 2i and
        // 2i+1.
        for (int i = 0; i < w.PointCount(); ++i) {
            s->table.values.push_back(w.yRe[i]);
            s->table.values.push_back(w.yIm[i]);
        }
    }
    return 0;
}

void ClearUserSourceData() {
    for (auto* s : DevicesOf<UserSource>(kUserSourceList)) s->table = PointTable();
}

void RewindUserSources() {
    for (auto* s : DevicesOf<UserSource>(kUserSourceList)) s->table.cursor = 0;
}

}  // namespace ob7
