// Hostile decks through the program's batch: runs of very many points and subcircuits
// nested into too many instances are refused with a message that names the limit, a run
// stops at its first out-of-memory report, so does a compile, and the batch goes on with
// the next circuit.
// Each batch runs as a process whose CPU time and peak resident memory, as the kernel
// accounts them, must stay within bounds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Limits the process cannot pass (a run without a bound is killed at them), and the
// bounds a bounded run keeps well within.
constexpr rlim_t kCpuLimitSeconds = 30;
constexpr rlim_t kAddressSpaceLimit = rlim_t(2) << 30;
constexpr double kCpuBoundSeconds = 10;
constexpr long kPeakBoundKb = 400 * 1024;

struct ProcessUsage {
    bool exited = false;  // false when a signal (a limit) ended it
    int exitCode = -1;
    double cpuSeconds = 0;
    long peakKb = 0;  // ru_maxrss
};

// Runs the program on "@run.cmd" in `folder` under the limits, without a display; its
// temporary folder (where the point store swaps) is `temp`.
ProcessUsage RunBatchProcess(const fs::path& folder, rlim_t addressSpace, const fs::path& temp) {
    // Everything the child needs is made before the fork: it only calls async-signal-safe
    // functions until the program starts.
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + folder.string(),
                                    std::string("OB7_HOME=") + OB7_SHIPPED_DATA, "TMP=" + temp.string()};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "QT_QPA_PLATFORM" && name != "XDG_RUNTIME_DIR" && name != "OB7_HOME" && name != "TMP")
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = OB7_DEMO_EXE, command = "@run.cmd";
    char* argv[] = {exe.data(), command.data(), nullptr};
    const std::string dir = folder.string(), out = (folder / "output.txt").string();

    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit cpu{kCpuLimitSeconds, kCpuLimitSeconds};
        const rlimit space{addressSpace, addressSpace};
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(dir.c_str()) != 0 || fd < 0 || setrlimit(RLIMIT_CPU, &cpu) != 0 ||
            setrlimit(RLIMIT_AS, &space) != 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
            _exit(126);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    ProcessUsage usage;
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return usage;
    usage.exited = WIFEXITED(status);
    usage.exitCode = usage.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    usage.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    usage.peakKb = ru.ru_maxrss;
    return usage;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct BoundedRuns : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("ob7_bounded_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The circuit after the hostile one: the batch must still run it.
        std::ofstream(folder / "rc.cir") << "RC low-pass\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 in out 1k\n"
                                            "C1 out 0 1u\n.TRAN 10u 10m\n.AC DEC 20 1 100k\n.DC V1 0 1 0.1\n.END\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs "hostile.cir" with the analysis letter, then rc.cir with the same analysis.
    ProcessUsage RunHostile(const std::string& deck, char analysis, rlim_t addressSpace = kAddressSpaceLimit,
                            const fs::path& temp = {}) {
        std::ofstream(folder / "hostile.cir") << deck;
        std::ofstream(folder / "run.cmd") << "hostile.cir /" << analysis << "\nrc.cir /" << analysis << "\n";
        return RunBatchProcess(folder, addressSpace, temp.empty() ? folder : temp);
    }
    // The log shows one message, the one given, and the line of rc.cir with its
    // solutions; the failed line makes the batch's exit code 1.
    void ExpectRefusedThenNextCircuit(const ProcessUsage& usage, char analysis, const std::string& message) {
        ASSERT_TRUE(usage.exited) << "ended by signal " << -usage.exitCode << " after " << usage.cpuSeconds << " s";
        EXPECT_EQ(usage.exitCode, 1);
        const std::string log = ReadText(folder / "run.DOC");
        const size_t at = log.find("OB7 Error");
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find("OB7 Error", at + 1), std::string::npos) << log;
        EXPECT_NE(log.find(message), std::string::npos) << log;
        const std::string next = std::string("rc.cir             /") + analysis;
        const size_t line = log.find(next);
        ASSERT_NE(line, std::string::npos) << log;
        std::istringstream fields(log.substr(line + next.size()));
        long nodes = 0, iterations = 0, rejected = 0, solutions = 0;
        fields >> nodes >> iterations >> rejected >> solutions;
        EXPECT_GT(solutions, 0) << log;
        EXPECT_LT(usage.cpuSeconds, kCpuBoundSeconds);
        EXPECT_LT(usage.peakKb, kPeakBoundKb);
    }
};

const char* const kRcHead = "hostile\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 in out 1k\nC1 out 0 1u\n";

}  // namespace

// A run whose limits ask for 10,000,000 points or more asks the user first; a batch
// cannot answer and refuses it with the limit in the message.
TEST_F(BoundedRuns, RunsOfTooManyPointsAreRefusedInABatch) {
    struct Case {
        const char* statement;
        char analysis;
        const char* message;
    };
    const Case cases[] = {
        {".AC LIN 1000000000 1 100k\n", 'A', "1e+09 frequency points, more than 10,000,000"},
        {".DC V1 0 1 1e-10\n", 'D', "1e+10 sweep points, more than 10,000,000"},
        {".TRAN 1n 1 0 1e-8\n", 'T', "more than 10,000,000 time steps: a batch run does not make such a run."},
        {"V2 p 0 PULSE(0 1 0 1n 1n 1n 4n)\nR2 p 0 1k\n.TRAN 1u 10m\n", 'T',
         "2.5e+06 periods of at least one Pulse source, more than 1,000,000"},
        // A print step of 1 ns over 1 s: 50 steps of the run, but a billion rows of the
        // numeric output table.
        {".TRAN 1n 1\n.PRINT TRAN V(out)\n", 'T', "would require 1e+09 output points, more than 10,000,000"},
        // A stop time far beyond the print step: the count is beyond an int.
        {".TRAN 1n 1e100\n.PRINT TRAN V(out)\n", 'T', "output points, more than 10,000,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const ProcessUsage usage = RunHostile(std::string(kRcHead) + c.statement + ".END\n", c.analysis);
        ExpectRefusedThenNextCircuit(usage, c.analysis, c.message);
    }
}

// Below the question's count, a run that fills the memory, with no folder to swap its
// points to, stops at its first report instead of computing points it cannot keep.
// Forty curves make every AC point cost 2.5 kB of the store; the address space ends at
// 320 MB.
TEST_F(BoundedRuns, RunStopsAtItsFirstOutOfMemoryReport) {
    std::string deck = "ladder\nV1 n0 0 AC 1\n";
    std::string print = ".PRINT AC";
    for (int k = 1; k <= 40; ++k) {
        deck += "R" + std::to_string(k) + " n" + std::to_string(k - 1) + " n" + std::to_string(k) + " 1k\n";
        deck += "C" + std::to_string(k) + " n" + std::to_string(k) + " 0 1n\n";
        print += " V(n" + std::to_string(k) + ")";
    }
    deck += ".AC LIN 5000000 1 100k\n" + print + "\n.END\n";
    const ProcessUsage usage = RunHostile(deck, 'A', rlim_t(320) << 20, folder / "missing");
    ExpectRefusedThenNextCircuit(usage, 'A', "graph7.tmp");
}

// A compile that runs out of memory reports it once and fails its own run, not the
// batch's line; the devices it half built go with it, and the next circuit runs in the
// same room. A thousand resistors named by 20,000 characters each: a 20 MB deck whose
// compile needs far more than the 320 MB the address space ends at.
TEST_F(BoundedRuns, CompileOutOfMemoryFailsItsRunAndTheNextCircuitRuns) {
    std::string deck = "long names\nV1 in 0 1\n";
    const std::string name(20000, 'X');
    for (int k = 0; k < 1000; ++k) deck += "R" + std::to_string(k) + name + " in 0 1meg\n";
    deck += ".TRAN 10u 10m\n.END\n";
    const ProcessUsage usage = RunHostile(deck, 'T', rlim_t(320) << 20);
    ExpectRefusedThenNextCircuit(usage, 'T', "Insufficient memory.");
    const std::string log = ReadText(folder / "run.DOC");
    const size_t line = log.find("hostile.cir        /T");
    ASSERT_NE(line, std::string::npos) << log;
    const std::string run = log.substr(line, log.find('\n', line) - line);
    EXPECT_EQ(run.substr(run.size() - 7), " failed") << log;
}

// Subcircuits that call the one below twice, thirty levels deep: 2^30 instances. The
// expansion stops at the instance count a circuit can hold, with its message.
TEST_F(BoundedRuns, SubcircuitNestingStopsAtTheInstanceLimit) {
    std::string deck = "nested\n.SUBCKT L0 a b\nR1 a b 1k\n.ENDS\n";
    for (int level = 1; level <= 30; ++level) {
        const std::string below = "L" + std::to_string(level - 1);
        deck += ".SUBCKT L" + std::to_string(level) + " a b\nX1 a m " + below + "\nX2 m b " + below + "\n.ENDS\n";
    }
    deck += "V1 in 0 1\nXTOP in 0 L30\n.TRAN 1m 10m\n.END\n";
    const ProcessUsage usage = RunHostile(deck, 'T');
    ExpectRefusedThenNextCircuit(usage, 'T', "Too many subcircuit instances: a circuit can hold at most 32766.");
}
