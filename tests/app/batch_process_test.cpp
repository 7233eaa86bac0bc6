// The program itself run as a batch without a display: every kind of command-file line,
// the log beside the command file, the messages also on standard error, and the exit
// code; a wrong switch on the command line; and a component library that cannot be read.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace batch_process {
namespace {

struct ProcessResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

// The program folder is the shipped data unless another is given.
ProcessResult RunProgram(const fs::path& folder, const std::string& arguments, const fs::path& home = OB7_SHIPPED_DATA,
                         const std::string& display = "QT_QPA_PLATFORM=offscreen") {
    const fs::path out = folder / "output.txt";
    // The user's settings, libraries and documents stay in the test's folder.
    const std::string command = "cd '" + folder.string() + "' && env " + display + " XDG_RUNTIME_DIR='" +
                                folder.string() + "' HOME='" + folder.string() + "' XDG_CONFIG_HOME='" +
                                (folder / "config").string() + "' XDG_DOCUMENTS_DIR='" + (folder / "documents").string() +
                                "' OB7_HOME='" + home.string() + "' '" + OB7_DEMO_EXE + "' " +
                                arguments + " >'" + out.string() + "' 2>&1";
    ProcessResult result;
    const int status = std::system(command.c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
}

struct ProcessFixture : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("ob7_process_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder / "documents");
        std::ofstream(folder / "rc.cir") << "RC low-pass\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 in out 1k\n"
                                            "C1 out 0 1u\n.TRAN 10u 10m\n.AC DEC 20 1 100k\n.END\n";
    }
    void TearDown() override { fs::remove_all(folder); }
};

// Every entry under a folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Listing(const fs::path& root) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        entries[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return entries;
}

void SetModeBelow(const fs::path& root, fs::perms mode) {
    fs::permissions(root, mode);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) fs::permissions(e.path(), mode);
}

}  // namespace

TEST_F(ProcessFixture, BatchRunsEveryLineWritesTheLogAndFailsWithItsLines) {
    std::ofstream(folder / "run.cmd") << "; every kind of line\n"
                                         "* skipped\n"
                                         "goto main\n"
                                         "rc.cir /A\n"
                                         "label main\n"
                                         "missing.cir /T\n"
                                         "rc.cir /T /Q\n"
                                         "rc.cir /t ; lower case\n";
    ProcessResult r = RunProgram(folder, "@run.cmd");
    EXPECT_EQ(r.exitCode, 1);  // two lines failed
    EXPECT_NE(r.output.find("File not found 'missing.cir'."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Error in command line '/Q'."), std::string::npos) << r.output;
    std::ifstream log(folder / "run.DOC");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[3], "OB7 Error ");
    EXPECT_EQ(lines[4], "\tFile not found 'missing.cir'.");
    EXPECT_EQ(lines[6], "\tError in command line '/Q'.");
    // The line after the failures ran: only the transient, the AC line was jumped over.
    EXPECT_EQ(lines[7].substr(0, 21), "rc.cir             /T");
    EXPECT_EQ(lines[8].rfind("Total run time", 0), 0u);

    // Every line good: exit code 0.
    std::ofstream(folder / "good.cmd") << "RC.CIR /T\n";
    EXPECT_EQ(RunProgram(folder, "@good.cmd").exitCode, 0);
}

// Files a circuit names by bare name are found beside the circuit, then in the working
// folder; one found nowhere is a failed line whose message says where it was looked for.
TEST_F(ProcessFixture, BatchFindsNamedFilesBesideTheCircuitThenInTheWorkingFolder) {
    fs::create_directories(folder / "deck");
    std::ofstream(folder / "deck" / "mylib.lib") << ".MODEL DMINE D(IS=1e-14)\n";
    std::ofstream(folder / "deck" / "parts.inc") << "D1 1 0 DMINE\n";
    std::ofstream(folder / "load.inc") << "R1 1 0 1k\n";
    std::ofstream(folder / "deck" / "named.cir")
        << "bare names\nI1 0 1 DC 1m\n.INC parts.inc\n.INC load.inc\n.LIB mylib.lib\n.TRAN 1u 10u\n.END\n";
    std::ofstream(folder / "deck" / "lost.cir") << "lost\nI1 0 1 DC 1m\nR1 1 0 1k\n.INC nowhere.inc\n.TRAN 1u 10u\n.END\n";
    std::ofstream(folder / "named.cmd") << "deck/named.cir /T\n";
    ProcessResult found = RunProgram(folder, "@named.cmd");
    EXPECT_EQ(found.exitCode, 0) << found.output;
    std::ofstream(folder / "lost.cmd") << "deck/lost.cir /T\n";
    ProcessResult lost = RunProgram(folder, "@lost.cmd");
    EXPECT_EQ(lost.exitCode, 1);
    const std::string where = "NOWHERE.INC (looked in " + (folder / "deck").string() + "/;" + folder.string() + ";";
    EXPECT_NE(lost.output.find(where), std::string::npos) << lost.output;
}

// A batch shows no window: a display variable naming no server, and no platform asked
// for, must not stop it.
TEST_F(ProcessFixture, BatchNeedsNoDisplay) {
    std::ofstream(folder / "good.cmd") << "rc.cir /T\n";
    for (const char* display : {"DISPLAY=:97 QT_QPA_PLATFORM=", "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="}) {
        ProcessResult r = RunProgram(folder, "@good.cmd", OB7_SHIPPED_DATA, display);
        EXPECT_EQ(r.exitCode, 0) << display << "\n" << r.output;
    }
}

namespace {

// The pages of a PDF file (0 when it is none).
int PdfPages(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.rfind("%PDF-", 0) != 0) return 0;
    int pages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

}  // namespace

// A batch that prints nothing never loads the window system: no Qt library is mapped
// (the dynamic loader lists every file it loads), nor the shared C++ runtime, which the
// program carries itself; one that prints loads them for the printing, and prints.
TEST_F(ProcessFixture, OnlyAPrintingBatchLoadsTheWindowSystem) {
    std::ofstream(folder / "quiet.cmd") << "rc.cir /T\n";
    std::ofstream(folder / "print.cmd") << "rc.cir /T /PC\n";
    const std::string environment = "QT_QPA_PLATFORM=offscreen LD_DEBUG=files CUPS_SERVER=/nonexistent/cups.sock";
    ProcessResult quiet = RunProgram(folder, "@quiet.cmd", OB7_SHIPPED_DATA, environment);
    EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
    ASSERT_NE(quiet.output.find("file=libc.so"), std::string::npos) << quiet.output;
    EXPECT_EQ(quiet.output.find("libQt6"), std::string::npos) << quiet.output;
    EXPECT_EQ(quiet.output.find("libstdc++"), std::string::npos) << quiet.output;
    EXPECT_EQ(quiet.output.find("libob7_platform_qt"), std::string::npos) << quiet.output;
    EXPECT_TRUE(fs::exists(folder / "rc.TNO"));

    ProcessResult printing = RunProgram(folder, "@print.cmd", OB7_SHIPPED_DATA, environment);
    EXPECT_EQ(printing.exitCode, 0) << printing.output;
    EXPECT_NE(printing.output.find("libob7_platform_qt.so"), std::string::npos) << printing.output;
    EXPECT_NE(printing.output.find("file=libQt6Widgets"), std::string::npos) << printing.output;
    EXPECT_NE(printing.output.find("file=libstdc++"), std::string::npos) << printing.output;
    EXPECT_EQ(PdfPages(folder / "rc.pdf"), 1) << printing.output;
}

// With no printer (no print server to ask), /PC prints the deck and /PA the plot of
// each run into PDF files beside the circuit, and the log names them; /P is both. No
// display is needed for it.
TEST_F(ProcessFixture, BatchPrintsIntoPdfFilesBesideTheCircuitWithoutAPrinter) {
    std::ofstream(folder / "print.cmd") << "rc.cir /T /PC /PA\n";
    for (const char* display : {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:97 QT_QPA_PLATFORM="}) {
        const std::string environment = std::string(display) + " CUPS_SERVER=/nonexistent/cups.sock";
        ProcessResult r = RunProgram(folder, "@print.cmd", OB7_SHIPPED_DATA, environment);
        EXPECT_EQ(r.exitCode, 0) << display << "\n" << r.output;
        EXPECT_TRUE(fs::exists(folder / "rc.TNO"));
        EXPECT_EQ(PdfPages(folder / "rc.pdf"), 1) << display << "\n" << r.output;
        EXPECT_EQ(PdfPages(folder / "rc.T.pdf"), 1) << display << "\n" << r.output;
        EXPECT_NE(r.output.find("The circuit of '" + (folder / "rc.cir").string() + "' was printed into '" +
                                (folder / "rc.pdf").string() + "': there is no printer."),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("The plot of '" + (folder / "rc.cir").string() + "' was printed into '" +
                                (folder / "rc.T.pdf").string() + "'"),
                  std::string::npos)
            << r.output;
        fs::remove(folder / "rc.pdf");
        fs::remove(folder / "rc.T.pdf");
    }
    // /P prints both, for every analysis of the line; the log has both notices.
    std::ofstream(folder / "both.cmd") << "rc.cir /T /A /P\n";
    ProcessResult r = RunProgram(folder, "@both.cmd", OB7_SHIPPED_DATA, "QT_QPA_PLATFORM=offscreen CUPS_SERVER=/nonexistent/cups.sock");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(PdfPages(folder / "rc.pdf"), 1);
    EXPECT_EQ(PdfPages(folder / "rc.T.pdf"), 1);
    EXPECT_EQ(PdfPages(folder / "rc.A.pdf"), 1);
    std::ifstream log(folder / "both.DOC");
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("rc.A.pdf': there is no printer."), std::string::npos) << text;
}

// A schematic circuit prints its drawing: each of its two pages on a sheet of its own,
// into the PDF beside it when there is no printer.
TEST_F(ProcessFixture, BatchPrintsASchematicsPagesIntoAPdf) {
    fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / "two_pages.cir", folder / "two_pages.cir");
    std::ofstream(folder / "print.cmd") << "two_pages.cir /T /PC\n";
    ProcessResult r = RunProgram(folder, "@print.cmd", OB7_SHIPPED_DATA,
                                 "QT_QPA_PLATFORM=offscreen CUPS_SERVER=/nonexistent/cups.sock");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(PdfPages(folder / "two_pages.pdf"), 2) << r.output;
    EXPECT_NE(r.output.find("The circuit of '" + (folder / "two_pages.cir").string() + "' was printed into '" +
                            (folder / "two_pages.pdf").string() + "'"),
              std::string::npos)
        << r.output;
}

TEST_F(ProcessFixture, WrongSwitchEndsTheStartWithItsMessage) {
    ProcessResult r = RunProgram(folder, "rc.cir /X");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Error in command line '/X'."), std::string::npos) << r.output;
}

// A command file without a name, or with a name of blanks, is reported; no log is
// written (it once came out as ".DOC" in the working folder).
TEST_F(ProcessFixture, CommandFileWithoutANameIsReportedAndNothingWritten) {
    for (const char* arguments : {"@", "'@ '", "'@   '"}) {
        SCOPED_TRACE(arguments);
        ProcessResult r = RunProgram(folder, arguments);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("Must specify filename."), std::string::npos) << r.output;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".DOC"), std::string::npos) << e.path();
    }
}

// A component library that is installed but cannot be read ends the batch with its
// message, in the log too, and exit code 1, before any line runs; with no library
// installed at all the program still runs.
TEST_F(ProcessFixture, UnreadableComponentLibraryEndsTheStart) {
    const fs::path home = folder / "home";
    fs::create_directories(home);
    fs::copy_file(fs::path(OB7_SHIPPED_DATA) / "NOM.LIB", home / "NOM.LIB");  // the circuit's models
    std::ofstream(folder / "good.cmd") << "RC.CIR /T\n";
    EXPECT_EQ(RunProgram(folder, "@good.cmd", home).exitCode, 0);
    fs::remove(folder / "good.DOC");

    std::ofstream(home / "Demo.cmp", std::ios::binary) << "not a library";
    ProcessResult r = RunProgram(folder, "@good.cmd", home);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("This File is not a recognizable format."), std::string::npos) << r.output;
    std::ifstream log(folder / "good.DOC");
    const std::string logged(std::istreambuf_iterator<char>(log), {});
    EXPECT_NE(logged.find("This File is not a recognizable format."), std::string::npos) << logged;
    EXPECT_NE(logged.find((folder / "config" / "ob7" / "Demo.cmp").string()), std::string::npos) << logged;
    EXPECT_EQ(logged.find("RC.CIR"), std::string::npos) << logged;  // no line ran
    EXPECT_FALSE(fs::exists(home / "ombr.dat"));
    std::ifstream in(home / "Demo.cmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a library");
}

// An empty deck and a UTF-16 one (read as bytes, no card survives) have no parts: the log
// gives the message's text, and the batch goes on with the next line, within a small memory.
TEST_F(ProcessFixture, DecksWithoutPartsLogTheirMessage) {
    std::ofstream(folder / "empty.cir").close();
    const std::string utf16("\xff\xfe*\0 \0t\0i\0t\0l\0e\0\r\0\n\0R\0001\0 \0a\0 \0\x30\0 \0\x31\0\r\0\n\0", 34);
    std::ofstream(folder / "utf16.cir", std::ios::binary) << utf16;
    std::ofstream(folder / "run.cmd") << "empty.cir /T\nutf16.cir /T\nrc.cir /T\n";
    ProcessResult r = RunProgram(folder, "@run.cmd");
    EXPECT_EQ(r.exitCode, 1);
    std::ifstream log(folder / "run.DOC");
    std::vector<std::string> lines;
    std::string all;
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
        all += line + "\n";
    }
    // The refused file has no run line.
    ASSERT_EQ(lines.size(), 11u) << all;
    for (int at : {3, 6}) EXPECT_EQ(lines[at].rfind("OB7 Error ", 0), 0u) << lines[at];
    EXPECT_EQ(lines[4], "\tThe circuit has no parts to simulate.");
    // UTF-16 holds NUL bytes: refused as a window's open refuses it.
    EXPECT_EQ(lines[7], "\t'" + (folder / "utf16.cir").string() + "' cannot be opened: it is not a text file.");
    EXPECT_EQ(lines[8].substr(0, 21), "rc.cir             /T");
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LE(children.ru_maxrss, 512L * 1024);  // KiB: the largest program run so far
}

namespace {

// The numeric output of a deck without its heading's circuit name, date and time.
std::string BatchOutputBody(const fs::path& file) {
    std::ifstream in(file);
    std::string body;
    for (std::string line; std::getline(in, line);)
        if (line.find("Date:") == std::string::npos && line.find("Time:") == std::string::npos) body += line + "\n";
    return body;
}

}  // namespace

// A circuit run after others in one batch gives what it gives alone: nothing of the
// earlier runs (their last time step) reaches its operating point. The bipolar stage's
// base current is the reference simulator's 5.492165 uA (ngspice 39, .OP).
TEST_F(ProcessFixture, LaterCircuitsOfABatchGiveWhatTheyGiveAlone) {
    std::ofstream(folder / "ce.cir") << "Common-emitter stage\nV1 vcc 0 10\nVIN in 0 PULSE(0 10m 10u 1u 1u 20u 50u)\n"
                                        "CIN in b 10u\nR1 vcc b 82k\nR2 b 0 18k\nRC vcc c 5.6k\nRE e 0 1k\nQ1 c b e QN\n"
                                        ".MODEL QN NPN(IS=2e-15 BF=180 VAF=90 CJE=5p CJC=2p TF=0.5n)\n"
                                        ".TRAN 5u 100u\n.PRINT TRAN V(C) I(RC)\n.END\n";
    std::ofstream(folder / "alone.cmd") << "ce.cir /T\n";
    ASSERT_EQ(RunProgram(folder, "@alone.cmd").exitCode, 0);
    const std::string alone = BatchOutputBody(folder / "ce.TNO");
    ASSERT_NE(alone.find("IB             5.492U \n"), std::string::npos) << alone;
    ASSERT_NE(alone.find("    10.000E-6  4.305  1.017E-3\n"), std::string::npos) << alone;
    for (const char* before : {"rc.cir /T\n", "ce.cir /T\n"}) {
        std::ofstream(folder / "after.cmd") << before << "ce.cir /T\n";
        ASSERT_EQ(RunProgram(folder, "@after.cmd").exitCode, 0) << before;
        EXPECT_EQ(BatchOutputBody(folder / "ce.TNO"), alone) << before;
    }
}

// SOURCE_DATE_EPOCH dates what a batch writes, in UTC whatever the time zone, so that a
// deck gives the same files anywhere; a value that is no count of seconds is ignored
// without a word and the clock dates them.
TEST_F(ProcessFixture, SourceDateEpochDatesTheBatchOutputs) {
    auto read = [](const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::ofstream(folder / "run.cmd") << "rc.cir /T\n";
    const std::string zone = "QT_QPA_PLATFORM=offscreen TZ=America/New_York";
    ProcessResult fixed = RunProgram(folder, "@run.cmd", OB7_SHIPPED_DATA, zone + " SOURCE_DATE_EPOCH=1767323045");
    ASSERT_EQ(fixed.exitCode, 0) << fixed.output;
    const std::string output = read(folder / "rc.TNO");
    EXPECT_NE(output.find("Date: 01/02/26\n"), std::string::npos) << output;  // 2026-01-02 03:04:05 UTC
    EXPECT_NE(output.find("Time: 03:04:05\n"), std::string::npos) << output;
    EXPECT_NE(read(folder / "run.DOC").find(" 01/02/26 03:04:05\n"), std::string::npos) << read(folder / "run.DOC");

    for (const char* value : {"", "1767323045x", "-1767323045", "+1767323045", " 1767323045", "1.7e9", "later"}) {
        SCOPED_TRACE(std::string("'") + value + "'");
        const std::time_t before = std::time(nullptr);
        ProcessResult r = RunProgram(folder, "@run.cmd", OB7_SHIPPED_DATA, zone + " SOURCE_DATE_EPOCH='" + value + "'");
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output, fixed.output);
        // The clock's date in New York, taken on both sides of the run.
        const std::string dated = read(folder / "rc.TNO");
        bool found = false;
        for (std::time_t t : {before, after}) {
            char date[32];
            std::tm local{};
            ::setenv("TZ", "America/New_York", 1);
            ::tzset();
            localtime_r(&t, &local);
            std::strftime(date, sizeof date, "Date: %m/%d/%y\n", &local);
            found = found || dated.find(date) != std::string::npos;
        }
        ::unsetenv("TZ");
        ::tzset();
        EXPECT_TRUE(found) << dated;
    }
}

// An installed program folder that nobody may write: the batch starts and runs, its
// files go beside the deck and the command file, the user's copies of the settings and
// libraries go into the user's folder, and the program folder stays as it was (also when
// run by a user whom the permissions do not stop).
TEST_F(ProcessFixture, ReadOnlyProgramFolderIsNeverWritten) {
    const fs::path program = folder / "program";
    fs::copy(OB7_SHIPPED_DATA, program, fs::copy_options::recursive);
    SetModeBelow(program, static_cast<fs::perms>(0555));
    const auto before = Listing(program);
    std::ofstream(folder / "run.cmd") << "rc.cir /T\nrc.cir /A\n";
    ProcessResult r = RunProgram(folder, "@run.cmd", program);
    SetModeBelow(program, fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(folder / "run.DOC"));
    EXPECT_TRUE(fs::exists(folder / "rc.TNO"));
    EXPECT_TRUE(fs::exists(folder / "rc.ANO"));
    EXPECT_TRUE(fs::exists(folder / "config/ob7/Demo.cmp"));
    EXPECT_TRUE(Listing(program) == before) << "the program folder was written";
}

// A deck named relative to the working folder, from a command file elsewhere: its
// numeric output goes beside the deck, not into a default folder.
TEST_F(ProcessFixture, DeckInTheWorkingFolderKeepsItsOutputBesideIt) {
    fs::create_directories(folder / "commands");
    std::ofstream(folder / "commands/run.cmd") << "rc.cir /T\n";
    ProcessResult r = RunProgram(folder, "@commands/run.cmd");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(folder / "rc.TNO")) << r.output;
    EXPECT_FALSE(fs::exists(folder / "documents/rc.TNO"));
    EXPECT_TRUE(fs::exists(folder / "commands/run.DOC"));
}

// A NUL byte far into a deck, past what the first read takes, still refuses it; a long deck
// without one runs.
TEST_F(ProcessFixture, DeckWithALateNulByteIsRefused) {
    const std::string comments = [] {
        std::string text = "* long deck\n";
        while (text.size() < 70 * 1024) text += "* a comment line of the padding before the parts\n";
        return text;
    }();
    std::ifstream rc(folder / "rc.cir", std::ios::binary);
    const std::string parts(std::istreambuf_iterator<char>(rc), {});
    std::ofstream(folder / "late.cir", std::ios::binary) << comments << std::string("R9 1 0 1k\0", 10) << "\n" << parts;
    std::ofstream(folder / "long.cir", std::ios::binary) << comments << parts;
    std::ofstream(folder / "run.cmd") << "late.cir /T\nlong.cir /T\n";
    ProcessResult r = RunProgram(folder, "@run.cmd");
    EXPECT_EQ(r.exitCode, 1);
    std::ifstream log(folder / "run.DOC");
    const std::string logged(std::istreambuf_iterator<char>(log), {});
    EXPECT_NE(logged.find("'" + (folder / "late.cir").string() + "' cannot be opened: it is not a text file."),
              std::string::npos) << logged;
    EXPECT_NE(logged.find("long.cir           /T"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("late.cir           /T"), std::string::npos) << logged;
}

}  // namespace batch_process
