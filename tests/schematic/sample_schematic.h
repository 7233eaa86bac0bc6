#pragma once
// A shipped example schematic opened as a user opens a file of theirs: the examples copied
// into the test's program folder, then File/Open.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "schematic_editor.h"

namespace ob7 {

class SampleSchematic : public SchematicEditor {
protected:
    // Opens examples/schematic/`file`: `window` and `view` are its window and schematic view.
    void OpenSample(const std::string& file) {
        const std::filesystem::path samples = folder / "samples";
        if (!std::filesystem::exists(samples))
            std::filesystem::copy(std::filesystem::path(OB7_SOURCE_DIR) / "examples" / "schematic", samples,
                                  std::filesystem::copy_options::recursive);
        window = OpenWithFileOpen(samples / file);
        ASSERT_NE(window, nullptr) << file;
        view = dynamic_cast<CCirDraw*>(window->draw);
        ASSERT_NE(view, nullptr) << file;
    }

    CMDIFrame* window = nullptr;
};

}  // namespace ob7
