// A batch among other people's files: links planted at the names of the run's outputs,
// special files named by a deck, a memory limit and a file-size limit. The program runs
// as a process; each case ends with the next circuit of the batch run.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "circuit/protected_file.h"
#include "demo_process.h"

namespace fs = std::filesystem;

namespace {

using demo_process::ReadAll;

struct Batch : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("ob7_foreign_" + std::to_string(::getpid()));
    fs::path outside = folder.string() + "_outside";
    std::string output;  // standard output and standard error of the last run

    void SetUp() override {
        for (const fs::path& f : {folder, outside}) fs::remove_all(f);
        fs::create_directories(folder);
        fs::create_directories(outside);
        std::ofstream(folder / "rc.cir") << "RC low-pass\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 in out 1k\n"
                                            "C1 out 0 1u\n.TRAN 10u 10m\n.PRINT TRAN V(out)\n.END\n";
    }
    void TearDown() override {
        for (const fs::path& f : {folder, outside}) fs::remove_all(f);
    }

    // Runs the command file's lines in the folder; `limit` runs in the child before the
    // program starts. The exit code, -signal for a program killed by one.
    int Run(const std::string& lines, const std::function<void()>& limit = {}) {
        std::ofstream(folder / "run.cmd") << lines;
        const fs::path out = folder / "output.txt";
        const int code = demo_process::RunDemoProcess(folder, "@run.cmd", out, [&] {
            for (const char* name : {"HOME", "XDG_RUNTIME_DIR"}) ::setenv(name, folder.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
            ::setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);  // no printer: prints go into PDFs
            if (limit) limit();
        });
        output = ReadAll(out);
        return code;
    }

    // The log of the last run's lines, one string.
    std::string Log() const { return ReadAll(folder / "run.DOC"); }
};

void Limit(int resource, rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    ::setrlimit(resource, &limit);
}

}  // namespace

// A link at the name of every kind of file a run makes (numeric output, the batch log,
// the /S data file, the printed PDFs) is replaced by the file; the file it pointed to,
// outside the run's folder, keeps its content.
TEST_F(Batch, LinksPlantedAtTheRunsOutputsAreReplacedNotWrittenThrough) {
    const char* const outputs[] = {"rc.TNO", "run.DOC", "rc_cir.TSA", "rc.pdf", "rc.T.pdf"};
    for (const char* name : outputs) {
        const fs::path victim = outside / (std::string(name) + ".private");
        std::ofstream(victim) << "private " << name;
        fs::create_symlink(victim, folder / name);
    }
    EXPECT_EQ(Run("rc.cir /T /S /PC /PA\n"), 0) << output;
    for (const char* name : outputs) {
        EXPECT_EQ(ReadAll(outside / (std::string(name) + ".private")), std::string("private ") + name);
        EXPECT_FALSE(fs::is_symlink(folder / name)) << name;
        EXPECT_GT(fs::file_size(folder / name), 0u) << name;
    }
    EXPECT_NE(Log().find("rc.cir             /T"), std::string::npos) << Log();
}

// A deck that includes (or takes as a library) an endless device, a FIFO nobody writes, a
// folder or a file over the size limit is refused with the file's name, and the next
// circuit runs.
TEST_F(Batch, SpecialFilesNamedByADeckAreRefusedByName) {
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_directories(folder / "folder.inc");
    // A sparse file: no disk is used for its size.
    std::ofstream(folder / "huge.inc").close();
    ASSERT_EQ(::truncate((folder / "huge.inc").c_str(), off_t(3) << 30), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"zero.cir", ".INCLUDE /dev/zero"},         {"urandom.cir", ".LIB /dev/urandom"},
        {"fifo.cir", ".INCLUDE pipe"},              {"folder.cir", ".INCLUDE folder.inc"},
        {"huge.cir", ".INCLUDE huge.inc"},
    };
    std::string lines;
    for (const auto& [deck, statement] : cases) {
        std::ofstream(folder / deck) << "special\n" << statement << "\nR1 1 0 1k\nV1 1 0 1\n.TRAN 1u 2u\n.END\n";
        lines += std::string(deck) + " /T\n";
    }
    EXPECT_EQ(Run(lines + "rc.cir /T\n"), 1) << output;
    const std::string log = Log();
    for (const char* refused : {"'/dev/zero' is not a regular file.", "'/dev/urandom' is not a regular file.",
                                "pipe' is not a regular file.", "folder.inc' is not a regular file."})
        EXPECT_NE(log.find(refused), std::string::npos) << refused << "\n" << log;
    EXPECT_NE(log.find("huge.inc' is larger than 256 MB, the most a text file may hold."), std::string::npos) << log;
    EXPECT_NE(log.find("rc.cir             /T"), std::string::npos) << log;
}

// A run stopped by a memory limit is reported as such, not aborted, at every limit tried
// (the ladder needs well over the largest); the batch goes on and fails with exit code 1.
TEST_F(Batch, ARunOutOfMemoryIsReportedAndTheBatchGoesOn) {
    std::ofstream deck(folder / "big.cir");
    deck << "long ladder\nV1 N0 0 SIN(0 1 1k)\n";
    for (int i = 0; i < 100000; ++i) deck << "R" << i << " N" << i << " N" << i + 1 << " 1k\nC" << i << " N" << i + 1 << " 0 1n\n";
    deck << ".TRAN 1u 1m\n.PRINT TRAN V(N5)\n.END\n";
    deck.close();
    for (rlim_t megabytes : {60, 80, 100, 130}) {
        const int code = Run("big.cir /T\nrc.cir /T\n", [megabytes] { Limit(RLIMIT_AS, megabytes << 20); });
        EXPECT_EQ(code, 1) << megabytes << " MB\n" << output;
        const std::string log = Log();
        EXPECT_NE(log.find("big.cir\n\tInsufficient memory."), std::string::npos) << megabytes << " MB\n" << log;
        EXPECT_NE(log.find("rc.cir             /T"), std::string::npos) << megabytes << " MB\n" << log;
    }
}

// A numeric output that cannot be written fails its line, and the message names the file.
TEST_F(Batch, ANumericOutputThatWasNotWrittenFailsTheLine) {
    fs::create_directories(folder / "rc.TNO");  // nothing can take that name
    EXPECT_EQ(Run("rc.cir /T\n"), 1) << output;
    EXPECT_NE(Log().find("Error in writing file " + (folder / "rc.TNO").string()), std::string::npos) << Log();
    fs::remove(folder / "rc.TNO");
    EXPECT_EQ(Run("rc.cir /T\n"), 0) << output;
}

// A /S data file that cannot take its name fails its line too: a later /R must not replay
// an older file, or none, as if this run had been saved.
TEST_F(Batch, ASimulationDataFileThatWasNotSavedFailsTheLine) {
    fs::create_directories(folder / "rc_cir.TSA");
    EXPECT_EQ(Run("rc.cir /T /S\n"), 1) << output;
    EXPECT_NE(Log().find("Error in writing file " + (folder / "rc_cir.TSA").string()), std::string::npos) << Log();
    fs::remove(folder / "rc_cir.TSA");
    EXPECT_EQ(Run("rc.cir /T /S\n"), 0) << output;
    EXPECT_GT(fs::file_size(folder / "rc_cir.TSA"), 36u);
}

// A password-protected circuit named in a batch is refused as an open without its password
// is, never read as a deck of its enciphered bytes; the next circuit runs.
TEST_F(Batch, AProtectedCircuitIsRefusedWithoutItsPassword) {
    const std::string plain = ReadAll(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / "rc_filter.cir");
    std::ofstream(folder / "locked.cir", std::ios::binary) << ob7::ProtectCircuitBytes(plain, "secret");
    EXPECT_EQ(Run("locked.cir /T\nrc.cir /T\n"), 1) << output;
    const std::string log = Log();
    EXPECT_NE(log.find("\tIncorrect password. Access denied.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unknown command"), std::string::npos) << log;
    EXPECT_NE(log.find("rc.cir             /T"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder / "locked.TNO"));
}

// Beyond a file-size limit the write fails with its message naming the file instead of the
// signal ending the program; no temporary file stays and the next circuit runs.
TEST_F(Batch, AFileSizeLimitFailsTheWriteAndTheBatchGoesOn) {
    std::ofstream(folder / "long.cir") << "long output\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n"
                                          ".TRAN 1u 10m\n.PRINT TRAN V(out) V(in)\n.END\n";
    const int code = Run("long.cir /T\nrc.cir /T\n", [] { Limit(RLIMIT_FSIZE, 40 << 10); });
    EXPECT_EQ(code, 1) << output;
    EXPECT_NE(output.find("File too large '" + (folder / "long.TNO").string() + "'"), std::string::npos) << output;
    EXPECT_NE(Log().find("rc.cir             /T"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(folder / "long.TNO"));
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find("$$TEMP$$"), std::string::npos) << e.path();
}

// The macro sample carries its component definitions: the first run adds them to the
// user's import library, and later runs, each a new process, find them there and add
// nothing.
TEST_F(Batch, CarriedDefinitionsJoinTheImportLibraryOnce) {
    for (const char* name : {"macro_subckt.cir", "divider.mac"})
        fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / name, folder / name);
    const fs::path library = folder / "config" / "ob7" / "Import.cmp";
    ASSERT_EQ(Run("macro_subckt.cir /T\n"), 0) << output;
    const std::string first = ReadAll(library);
    ASSERT_NE(first.find("macro_subckt.cir"), std::string::npos);
    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(Run("macro_subckt.cir /T\n"), 0) << output;
        EXPECT_EQ(ReadAll(library), first) << "run " << again + 2;
    }
}
