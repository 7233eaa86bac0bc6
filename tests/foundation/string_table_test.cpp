/*
 * Checks message texts along their whole path, from the tab-separated lines of the message files
 * to the lookups the program makes by id. The line parser is tried on its own, then used as the
 * reference for the table compiled into the program: what it reads from the files must equal what
 * a lookup returns. The generator is run as a separate process, and its exit code, output and
 * error text are examined. The last test covers what callers see when they load into a buffer of
 * limited size.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "foundation/string_table.h"
#include "foundation/string_table_lines.h"

using namespace ob7;

TEST(StringTable, ParsesIdsTabsAndEscapes) {
    int id = 0;
    std::string text;
    // The first \t is a real tab and ends the id. The later escapes are a backslash and a letter,
    // which the parser resolves; the unknown \x must keep its backslash.
    const std::string line = "15004\t%WLine one\\nLine\\ttwo \\\\ \\x";
    ASSERT_TRUE(ParseStringTableLine(line.data(), line.size(), &id, &text));
    EXPECT_EQ(id, 15004);
    EXPECT_EQ(text, "%WLine one\nLine\ttwo \\ \\x");
    // The first entry has a number and a tab but is refused for its leading #; the last has the
    // right shape, but its id does not fit an int.
    for (const char* bad : {"# 12\tcomment", "", "12 no tab", "abc\tx", "99999999999\tbig"})
        EXPECT_FALSE(ParseStringTableLine(bad, std::strlen(bad), &id, &text)) << bad;

    std::map<int, std::string> found;
    // Mixes CRLF and LF ends, a blank line and a last line without a line end, none of which may
    // lose or add an entry.
    ForEachStringTableLine("# head\r\n1\tone\r\n\r\n2\ttwo\n3\tthree",
                           [&](int i, const std::string& t) { found[i] = t; });
    EXPECT_EQ(found, (std::map<int, std::string>{{1, "one"}, {2, "two"}, {3, "three"}}));
}

// Every line of the message files is found by its id, with its escapes resolved and
// nothing cut, as the generator compiled it into the program.
TEST(StringTable, EveryLineOfTheMessageFilesIsFoundByItsId) {
    int lines = 0;
    for (const auto& entry : std::filesystem::directory_iterator(OB7_SOURCE_DIR "/resources/strings")) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream whole;
        whole << in.rdbuf();
        ForEachStringTableLine(whole.str().c_str(), [&](int id, const std::string& text) {
            ++lines;
            const char* found = FindResString(id);
            // ASSERT_NE returns from the lambda alone, so a missing id is reported and the scan
            // goes on with the next line.
            ASSERT_NE(found, nullptr) << id << " in " << entry.path().filename();
            EXPECT_EQ(found, text) << id << " in " << entry.path().filename();
        });
    }
    // Without this, a folder with no .txt files would pass with nothing compared.
    EXPECT_GT(lines, 1000);
}

// An id given two texts stops the build, naming both files; one text given twice is kept.
TEST(StringTable, GeneratorRefusesAnIdWithTwoTexts) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ob7_stringgen_test";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of the statement, so the generator finds the
    // file complete.
    auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
    write("a.txt", "# comment\n7\tSeven\n9\tNine\n");
    write("b.txt", "7\tSeven\n");
    write("c.txt", "7\tSept\n");
    auto run = [&](const std::string& files) {
        const std::string command = std::string(OB7_STRINGGEN) + " " + (dir / "out.cpp").string() + " " + files +
                                    " 2> " + (dir / "err.txt").string();
        return std::system(command.c_str());
    };
    // Id 7 stands in both files with the same text and counts once; with id 9 that makes 2
    // entries.
    ASSERT_EQ(run((dir / "a.txt").string() + " " + (dir / "b.txt").string()), 0);
    std::ifstream out(dir / "out.cpp");
    std::ostringstream generated;
    generated << out.rdbuf();
    EXPECT_NE(generated.str().find("kStringTableEntryCount = 2;"), std::string::npos) << generated.str();

    EXPECT_NE(run((dir / "a.txt").string() + " " + (dir / "c.txt").string()), 0);
    std::ifstream err(dir / "err.txt");
    std::string message;
    std::getline(err, message);
    EXPECT_EQ(message, "stringgen: id 7 has one text in a.txt and another in c.txt");
    std::filesystem::remove_all(dir);
}

TEST(StringTable, LoadsMessagesAsFormats) {
    char buffer[64];
    EXPECT_EQ(LoadResString(buffer, 5356, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "Ombrelic");
    LoadResString(buffer, 15002, sizeof buffer);
    EXPECT_STREQ(buffer, "%EInsufficient memory.");
    LoadMessageText(buffer, 15002, sizeof buffer);
    // A leading %E would be a conversion if the text went to printf; the # in its place leaves %s
    // in 15007 as the only one.
    EXPECT_STREQ(buffer, "#EInsufficient memory.");
    EXPECT_STREQ(LoadMessageTextTemp(15007), "#EError in loading file %s.");
    EXPECT_EQ(LoadResString(buffer, 5356, 6), 5);  // cut to the buffer
    EXPECT_STREQ(buffer, "Ombre");
    EXPECT_EQ(LoadResString(buffer, 987654321, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(FindResString(987654321), nullptr);
}
