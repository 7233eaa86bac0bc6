#pragma once
// What the schematic road tests share: drawing with the shipped components, running the
// program's batch on a command file, and reading what the batch wrote.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include "libraries/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "libraries/component_library.h"

namespace schematic_test {

#ifdef OB7_DEMO_EXE
// Runs the program on a command file in the folder; its exit code.
inline int RunBatch(const std::filesystem::path& folder, const std::string& commandFile) {
    const std::string command = "cd '" + folder.string() + "' && env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" +
                                folder.string() + "' HOME='" + folder.string() + "' XDG_CONFIG_HOME='" +
                                (folder / "config").string() + "' OB7_HOME='" + OB7_SHIPPED_DATA + "' '" +
                                OB7_DEMO_EXE + "' @" + commandFile + " >'" + (folder / "output.txt").string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// The numeric output without the heading lines that name the circuit, the date and time.
inline std::string Body(const std::string& text) {
    std::istringstream in(text);
    std::string body;
    for (std::string line; std::getline(in, line);)
        if (line.find("Date:") == std::string::npos && line.find("Time:") == std::string::npos &&
            line.find("Circuit:") == std::string::npos)
            body += line + "\n";
    return body;
}

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string OutputBody(const std::filesystem::path& file) { return Body(ReadAll(file)); }

// A shipped component placed at (x, y) of the page with its PART and VALUE texts.
inline ob7::CircuitObject& Place(ob7::CircuitDocument& doc, const char* component, int x, int y,
                                 const char* part = nullptr, const char* value = nullptr, int page = 0) {
    ob7::ComponentDef* def = ob7::FindComponentByName(component, nullptr, false);
    EXPECT_TRUE(def && def->name == component) << component;
    ob7::CircuitObject& o = doc.AddPart(def, x, y, page);
    if (part) o.SetAttr(ob7::ATTR_PART, part);
    if (value) o.SetAttr(ob7::ATTR_VALUE, value);
    return o;
}

}  // namespace schematic_test
