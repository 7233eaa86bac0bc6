#pragma once
// Where a test writes a picture of what it drew, for a person to look at: png/ under the
// test's working folder, made when missing.

#include <filesystem>
#include <string>

namespace ob7 {

inline std::string PngPath(const std::string& name) {
    std::filesystem::create_directories("png");
    return (std::filesystem::current_path() / "png" / name).string();
}

}  // namespace ob7
