// Files as a newcomer brings them to a batch: decks and libraries saved by other editors,
// command files with mistakes in them. The program runs as a process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "demo_process.h"

namespace fs = std::filesystem;

namespace {

using demo_process::ReadAll;

struct NewcomerBatch : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("ob7_newcomer_" + std::to_string(::getpid()));
    std::string output;  // standard output and standard error of the last run

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder / "work");
    }
    void TearDown() override { fs::remove_all(folder); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder / "work" / name, std::ios::binary) << text;
    }

    // Runs `ob7demo <argument>` in the folder "work"; the exit code.
    int Run(const std::string& argument) {
        const fs::path out = folder / "output.txt";
        const int code = demo_process::RunDemoProcess(folder / "work", argument, out, [this] {
            ::setenv("HOME", (folder / "home").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
            ::unsetenv("XDG_DOCUMENTS_DIR");
        });
        output = ReadAll(out);
        return code;
    }
};

// Editors that save UTF-8 often begin a file with a byte order mark. An included file, a
// model library and a subcircuit library saved so are read as their text says: the
// source gives 1 V to the 1k of the included resistor and the 1k of the subcircuit, 2 mA,
// and under a microamp to the diode through 1 MEG.
TEST_F(NewcomerBatch, FilesBeginningWithAByteOrderMarkReadAsTheirText) {
    const std::string bom = "\xEF\xBB\xBF";
    Write("part.inc", bom + "R7 a 0 1k\n");
    Write("models.lib", bom + ".MODEL DBOM D(IS=1e-14)\n");
    Write("subs.lib", bom + ".SUBCKT SBOM p n\nR1 p n 1k\n.ENDS\n");
    Write("deck.cir", bom + "Files saved with a byte order mark\nV1 a 0 DC 1\nX1 a 0 SBOM\nR2 a b 1MEG\nD1 b 0 DBOM\n"
                            ".INC part.inc\n.LIB models.lib\n.LIB subs.lib\n.TRAN 1u 10u\n.END\n");
    Write("run.cmd", "deck.cir /T\n");
    EXPECT_EQ(Run("@run.cmd"), 0) << output;
    const std::string log = ReadAll(folder / "work" / "run.DOC");
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    const std::string numeric = ReadAll(folder / "work" / "deck.TNO");
    const size_t sources = numeric.find("SPICE Source Devices");
    ASSERT_NE(sources, std::string::npos) << numeric;
    const size_t current = numeric.find("ISource", sources);
    ASSERT_NE(current, std::string::npos) << numeric;
    std::istringstream words(numeric.substr(current + 7));
    std::string amps;
    words >> amps;
    EXPECT_EQ(amps, "-2.001M") << numeric.substr(sources, 400);
}

// A command file name with a typing mistake: the message names the file where the user
// looked for it, the working folder, and the log of the run goes there too. A command
// file kept in the documents folder is still found from anywhere.
TEST_F(NewcomerBatch, AMissingCommandFileIsNamedInTheWorkingFolder) {
    fs::create_directories(folder / "home");
    EXPECT_EQ(Run("@absent.cmd"), 1) << output;
    const std::string typed = (folder / "work" / "absent.cmd").string();
    EXPECT_NE(output.find("No such file or directory " + typed), std::string::npos) << output;
    EXPECT_NE(ReadAll(folder / "work" / "absent.DOC").find(typed), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "home" / "absent.DOC"));

    Write("deck.cir", "Kept in the working folder\nV1 a 0 DC 1\nR1 a 0 1k\n.TRAN 1u 10u\n.END\n");
    std::ofstream(folder / "home" / "kept.cmd") << (folder / "work" / "deck.cir").string() << " /T\n";
    EXPECT_EQ(Run("@kept.cmd"), 0) << output;
    EXPECT_NE(ReadAll(folder / "home" / "kept.DOC").find("deck.cir           /T"), std::string::npos);
}

// A mistyped switch leaves a line with nothing to run: the line is reported with what
// was not understood and the batch fails, rather than ending "successfully" having run
// nothing. A name alone, and a label, still pass quietly.
TEST_F(NewcomerBatch, ALineWhoseSwitchIsMistypedIsReported) {
    Write("deck.cir", "Switch mistakes\nV1 a 0 DC 1\nR1 a 0 1k\n.TRAN 1u 10u\n.END\n");
    Write("run.cmd", "deck.cir /Q\ndeck.cir T\ndeck.cir\nLABEL END\n");
    EXPECT_EQ(Run("@run.cmd"), 1) << output;
    const std::string log = ReadAll(folder / "work" / "run.DOC");
    EXPECT_NE(log.find("\tError in command line '/Q'.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tError in command line 'T'.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("'END'"), std::string::npos) << log;
    EXPECT_EQ(log.find("deck.cir           /"), std::string::npos) << log;
}

// A deck with a NUL byte in it is not a text: a value "1<NUL>k" would be read as 1 ohm.
// The batch refuses it as a window's open does, naming the file, and goes on.
TEST_F(NewcomerBatch, ADeckHoldingANulByteIsRefused) {
    Write("nul.cir", std::string("A stray NUL\nV1 a 0 DC 1\nR1 a 0 1") + '\0' + "k\n.TRAN 1u 10u\n.END\n");
    Write("fine.cir", "Fine\nV1 a 0 DC 1\nR1 a 0 1k\n.TRAN 1u 10u\n.END\n");
    Write("run.cmd", "nul.cir /T\nfine.cir /T\n");
    EXPECT_EQ(Run("@run.cmd"), 1) << output;
    const std::string log = ReadAll(folder / "work" / "run.DOC");
    EXPECT_NE(log.find("\t'" + (folder / "work" / "nul.cir").string() + "' cannot be opened: it is not a text file.\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("nul.cir            /T"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder / "work" / "nul.TNO"));
    EXPECT_NE(log.find("fine.cir           /T"), std::string::npos) << log;
}

// The same NUL in a file the deck includes, or in a text model library it names: the
// file is named as no text, at the deck's line that reads it, and nothing runs.
TEST_F(NewcomerBatch, AnIncludedFileOrLibraryHoldingANulByteIsRefused) {
    Write("part.inc", std::string("R7 a 0 1") + '\0' + "k\n");
    Write("models.lib", std::string(".MODEL DN D(IS=1") + '\0' + "e-14)\n");
    Write("inc.cir", "Includes a NUL\nV1 a 0 DC 1\n.INC part.inc\n.TRAN 1u 10u\n.END\n");
    Write("lib.cir", "Library with a NUL\nV1 a 0 DC 1\nR1 a b 1k\nD1 b 0 DN\n.LIB models.lib\n.TRAN 1u 10u\n.END\n");
    Write("run.cmd", "inc.cir /T\nlib.cir /T\n");
    EXPECT_EQ(Run("@run.cmd"), 1) << output;
    const std::string log = ReadAll(folder / "work" / "run.DOC");
    for (const char* file : {"part.inc", "models.lib"})
        EXPECT_NE(log.find("\t'" + (folder / "work" / file).string() + "' cannot be read: it is not a text file.\n"),
                  std::string::npos)
            << file << "\n" << log;
    EXPECT_NE(log.find("\tLine:\t3\n"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder / "work" / "inc.TNO"));
    EXPECT_FALSE(fs::exists(folder / "work" / "lib.TNO"));
}

// A DC sweep of a source the deck does not have (a typing mistake) is reported as that:
// the source is not found, and the name is shown; not as an unknown label of the X
// curve the program made from the name.
TEST_F(NewcomerBatch, ADcSweepOfAnUnknownSourceSaysSo) {
    Write("dc.cir", "Sweep of a source that is not there\nV1 a 0 DC 1\nR1 a 0 1k\n.DC VX 0 1 0.1\n.END\n");
    Write("run.cmd", "dc.cir /D\n");
    EXPECT_EQ(Run("@run.cmd"), 1) << output;
    const std::string log = ReadAll(folder / "work" / "run.DOC");
    EXPECT_NE(log.find("\tSource not found.\n\tText:\tVX\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("label"), std::string::npos) << log;
}

// A long chain of .PARAM statements, each the one before plus 1: the compile ends with
// its message in seconds. Each symbol was looked for through its whole row and every
// open expansion moved at each step: 2500 took over a minute, 5000 about ten.
TEST_F(NewcomerBatch, ALongChainOfParamsEndsInSeconds) {
    std::string deck = "A chain of parameters\n";
    const int n = 2500;
    for (int i = 0; i < n; ++i) deck += ".PARAM P" + std::to_string(i + 1) + "={P" + std::to_string(i) + "+1}\n";
    deck += ".PARAM P0=1\nV1 a 0 DC 1\nR1 a 0 {P" + std::to_string(n) + "}\n.TRAN 1u 10u\n.END\n";
    Write("chain.cir", deck);
    Write("run.cmd", "chain.cir /T\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("@run.cmd"), 1) << output;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // 2500 nested parentheses are more than an expression may hold.
    const std::string log = ReadAll(folder / "work" / "run.DOC");
    EXPECT_NE(log.find("\tExpression too complex in '"), std::string::npos) << log.substr(0, 400);
    EXPECT_NE(log.find("\tPart:\tR1\n"), std::string::npos) << log.substr(0, 400);
}

}  // namespace
