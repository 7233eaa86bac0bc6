#include "analysis/point_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "analysis/runs.h"
#include "engine/residency.h"
#include "foundation/memory.h"
#include "foundation/report_capture.h"
#include "foundation/temp_folder.h"

namespace ob7 {
namespace {

std::uint64_t NoPageFile() { return 0; }
std::uint64_t PlentyOfPageFile() { return std::uint64_t(1) << 40; }
int g_memoryPages = 0;  // pages the probe grants before memory runs short
std::uint64_t ShrinkingPageFile() { return g_memoryPages-- > 0 ? (std::uint64_t(1) << 40) : 0; }

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The store's open swap file in `folder` as a path under /proc/self/fd (it has no name
// in the folder itself), or "" when none is open.
std::string OpenSwapFile(const std::string& folder) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (target.rfind(folder + "/graph7.tmp.", 0) == 0 && target.ends_with(" (deleted)"))
            return fd.path().string();
    }
    return {};
}

// A value that names its column and index, so a page in the wrong place shows.
double Mark(int column, int index) { return column * 1e7 + index + 0.25; }

class PointStoreTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("TMP", tmp.Path().c_str(), 1); }
    void TearDown() override { unsetenv("TMP"); }

    // Fills columns 0..columns-1 with `points` marked values, as a run stores them.
    static void Fill(PointStore& store, int columns, int points) {
        store.Reset();
        for (int i = 0; i < points; ++i)
            for (int c = 0; c < columns; ++c)
                store.SetPointValue(c, i, Mark(c, i));
    }
    TempFolder tmp;
};

TEST_F(PointStoreTest, ForcedFileModeReadsBackEveryValue) {
    PointStore store;
    store.SetSwapFileName("graph7.tmp");
    store.SetAvailablePageFileProbe(NoPageFile);
    ASSERT_EQ(store.SetColumnCount(3), 0);
    Fill(store, 3, 5000);
    EXPECT_EQ(store.Page(0).state, kPageInFile);
    EXPECT_EQ(store.PageCount(), 5);
    // Backwards and across columns, so every read selects another page.
    for (int i = 4999; i >= 0; i -= 7)
        for (int c = 2; c >= 0; --c)
            ASSERT_EQ(store.GetPointValue(c, i), Mark(c, i)) << "column " << c << " index " << i;
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(store.GetPointValue(1, i), Mark(1, i));
    // The swap file is open only to this store: no name in the folder, no rights for
    // others; closing it frees it.
    EXPECT_TRUE(FolderNames(tmp.Path()).empty());
    const std::string swap = OpenSwapFile(tmp.Path());
    ASSERT_FALSE(swap.empty());
    struct stat st;
    ASSERT_EQ(::stat(swap.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 5 * 3 * 8192);
    store.CloseSwapFile();
    EXPECT_EQ(OpenSwapFile(tmp.Path()), "");
}

TEST_F(PointStoreTest, SwapFileHoldsColumnsOfEachPageInOrder) {
    PointStore store;
    store.SetSwapFileName("graph7.tmp");
    store.SetAvailablePageFileProbe(NoPageFile);
    ASSERT_EQ(store.SetColumnCount(3), 0);
    const int points = 7 * 1024;
    Fill(store, 3, points);
    store.GetPointValue(0, 0);  // the last page goes to the file
    std::string bytes = TempFolder::Read(OpenSwapFile(tmp.Path()));
    ASSERT_EQ(bytes.size(), std::size_t(7 * 3 * 8192));
    struct Case { int filePage, column, slot; long offset; };
    const Case cases[] = {
        {0, 0, 0, 0}, {0, 2, 1023, 2 * 8192 + 1023 * 8}, {5, 0, 0, 122880},
        {5, 1, 17, 122880 + 8192 + 17 * 8}, {6, 2, 1023, 6 * 24576 + 2 * 8192 + 1023 * 8},
    };
    for (const Case& k : cases) {
        double v;
        std::memcpy(&v, bytes.data() + k.offset, sizeof v);
        EXPECT_EQ(v, Mark(k.column, k.filePage * 1024 + k.slot)) << "byte " << k.offset;
    }
}

TEST_F(PointStoreTest, PagesFollowTheFileOnceOneWentThere) {
    PointStore store;
    store.SetSwapFileName("graph7.tmp");
    g_memoryPages = 2;
    store.SetAvailablePageFileProbe(ShrinkingPageFile);
    ASSERT_EQ(store.SetColumnCount(2), 0);
    Fill(store, 2, 1024 * 3 + 10);
    store.SetAvailablePageFileProbe(PlentyOfPageFile);  // memory free again
    for (int i = 1024 * 3 + 10; i < 1024 * 5; ++i)
        for (int c = 0; c < 2; ++c)
            store.SetPointValue(c, i, Mark(c, i));
    const PageState expected[] = {kPageInMemory, kPageInMemory, kPageInFile, kPageInFile, kPageInFile};
    ASSERT_EQ(store.PageCount(), 5);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(store.Page(p).state, expected[p]) << "page " << p;
    for (int i = 0; i < 1024 * 5; i += 3)
        ASSERT_EQ(store.GetPointValue(1, i), Mark(1, i));
}

TEST_F(PointStoreTest, StoreThatCannotGrowReportsOnceAndKeepsItsPoints) {
    PointStore store;  // no swap file name: nowhere to go when memory runs short
    g_memoryPages = 2;
    store.SetAvailablePageFileProbe(ShrinkingPageFile);
    std::vector<StoreCurve> curves(1);
    RunBook runs;
    ReportCapture reports;
    ASSERT_EQ(PrepareDataColumns(store, curves, runs, 1, false), 0);
    store.Reset();
    BeginRun(curves, runs, RunStartValues{});
    int stored = 0;
    for (int i = 0; i < 5000; ++i) {
        store.SetPointValue(curves[0].columns[0], i, Mark(1, i));
        store.SetPointValue(curves[0].columns[1], i, Mark(2, i));
        stored += CountStoredPoint(store, curves[0], runs);
    }
    EXPECT_EQ(stored, 2048);
    EXPECT_EQ(curves[0].pointCount, 2047);
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_TRUE(reports.Contains("Insufficient memory."));
    for (int i = 0; i < 2048; i += 5)
        ASSERT_EQ(store.GetPointValue(curves[0].columns[1], i), Mark(2, i));
}

TEST_F(PointStoreTest, SwapFileThatCannotBeCreatedStopsTheStore) {
    setenv("TMP", (tmp / "missing/folder").c_str(), 1);
    PointStore store;
    store.SetSwapFileName("graph7.tmp");
    store.SetAvailablePageFileProbe(NoPageFile);
    ASSERT_EQ(store.SetColumnCount(1), 0);
    ReportCapture reports;
    Fill(store, 1, 1025);
    EXPECT_TRUE(store.Failed());
    EXPECT_EQ(reports.reports.size(), 1u);
}

// Two programs forced into file mode at once: each keeps its own swap file, so neither
// reads the other's values.
TEST_F(PointStoreTest, TwoStoresInFileModeKeepTheirOwnValues) {
    PointStore one, two;
    for (PointStore* store : {&one, &two}) {
        store->SetSwapFileName("graph7.tmp");
        store->SetAvailablePageFileProbe(NoPageFile);
        ASSERT_EQ(store->SetColumnCount(2), 0);
        store->Reset();
    }
    for (int i = 0; i < 5000; ++i)
        for (int c = 0; c < 2; ++c) {
            one.SetPointValue(c, i, Mark(c, i));
            two.SetPointValue(c, i, -Mark(c, i));
        }
    int wrong = 0;
    for (int i = 0; i < 5000; ++i)
        for (int c = 0; c < 2; ++c)
            wrong += (one.GetPointValue(c, i) != Mark(c, i)) + (two.GetPointValue(c, i) != -Mark(c, i));
    EXPECT_EQ(wrong, 0);
}

// A link planted under the swap file's name leads nowhere: the file it points to keeps
// its content, the link stays, and the store leaves no file of its own behind.
TEST_F(PointStoreTest, PlantedLinkAtTheSwapNameIsLeftAlone) {
    const std::string victim = tmp.Write("victim.txt", "keep me");
    ASSERT_EQ(::symlink(victim.c_str(), (tmp / "graph7.tmp").c_str()), 0);
    const std::vector<std::string> names = {"graph7.tmp", "victim.txt"};
    {
        PointStore store;
        store.SetSwapFileName("graph7.tmp");
        store.SetAvailablePageFileProbe(NoPageFile);
        ASSERT_EQ(store.SetColumnCount(2), 0);
        Fill(store, 2, 5000);
        for (int i = 0; i < 5000; i += 3)
            ASSERT_EQ(store.GetPointValue(1, i), Mark(1, i));
        EXPECT_EQ(FolderNames(tmp.Path()), names);
    }
    EXPECT_TRUE(TempFolder::Read(victim) == "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(tmp / "graph7.tmp"));
    EXPECT_EQ(FolderNames(tmp.Path()), names);
}

// A page's columns lie in one block, which a short run of many columns (an AC or noise
// run with a curve per source) makes resident only where its points reach: the first
// memory page of each column, not all of its 8 KiB.
TEST_F(PointStoreTest, ShortRunOfManyColumnsKeepsOnlyWhatItWrote) {
    constexpr int kColumns = 64, kPoints = 51;
    // The batch's heap made present up front, as for a large deck: the block must still
    // be fresh pages of its own, not carved from that room (calloc would clear it whole).
    PrefaultHeap(std::size_t(4) << 20);
    PointStore store;
    store.SetAvailablePageFileProbe(PlentyOfPageFile);
    ASSERT_EQ(store.SetColumnCount(kColumns), 0);
    Fill(store, kColumns, kPoints);
    double* const* blocks = store.Page(0).blocks;
    ASSERT_NE(blocks, nullptr);
    for (int c = 1; c < kColumns; ++c) ASSERT_EQ(blocks[c], blocks[0] + c * kPageValues) << "column " << c;
    const std::vector<bool> resident =
        Residency(reinterpret_cast<std::uintptr_t>(blocks[0]), std::size_t(kColumns) * kPageValues * sizeof(double));
    if (resident.empty()) GTEST_SKIP() << "the system cannot tell which pages are resident";
    EXPECT_LE(std::count(resident.begin(), resident.end(), true), kColumns + 1);
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(store.GetPointValue(c, kPoints - 1), Mark(c, kPoints - 1));
}

// Pages that writing has left are packed: an AC curve's columns repeat the sweep and
// hold zero imaginary parts, which then cost no block of their own. Every value still
// reads back, and a write that changes one column of a packed page leaves the others.
TEST_F(PointStoreTest, PackedPagesShareEqualColumnsAndReadBackEveryValue) {
    constexpr int kColumns = 7, kPoints = 1024 * 3 + 100;
    // What each column holds at index i; the owner each column gets on a packed page
    // (its own number, an equal earlier column's, or -1 for all zero).
    struct Column {
        double (*value)(int);
        int owner;
    };
    const Column columns[kColumns] = {
        {[](int i) { return 1e3 * (i + 1); }, 0},          // the sweep
        {[](int i) { return Mark(1, i); }, 1},             // a curve's own values
        {[](int i) { return 1e3 * (i + 1); }, 0},          // the sweep again
        {[](int) { return 0.0; }, -1},                     // an imaginary part of zero
        {[](int i) { return Mark(1, i); }, 1},             // the curve's values again
        {[](int i) { return i % 1024 == 7 ? -0.0 : 0.0; }, 5},  // zero, but not every bit
        {[](int i) { return i % 1024 < 1000 ? Mark(1, i) : 1.0; }, 6},  // equal but at the end
    };
    PointStore store;
    store.SetAvailablePageFileProbe(PlentyOfPageFile);
    ASSERT_EQ(store.SetColumnCount(kColumns), 0);
    store.Reset();
    for (int i = 0; i < kPoints; ++i)
        for (int c = kColumns - 1; c >= 0; --c) store.SetPointValue(c, i, columns[c].value(i));
    ASSERT_EQ(store.PageCount(), 4);
    for (int p = 0; p < 3; ++p) {
        const PageEntry& page = store.Page(p);
        ASSERT_NE(page.owner, nullptr) << "page " << p;
        for (int c = 0; c < kColumns; ++c) {
            EXPECT_EQ(page.owner[c], columns[c].owner) << "page " << p << " column " << c;
            if (columns[c].owner >= 0) {
                EXPECT_EQ(page.blocks[c], page.blocks[columns[c].owner]);
            }
        }
    }
    EXPECT_EQ(store.Page(3).owner, nullptr);  // the page still being written
    auto expectAll = [&](int changedColumn, int changedIndex, double changed) {
        for (int i = 0; i < kPoints; ++i)
            for (int c = 0; c < kColumns; ++c) {
                const double want = c == changedColumn && i == changedIndex ? changed : columns[c].value(i);
                const double got = store.GetPointValue(c, i);
                ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "column " << c << " index " << i;
            }
    };
    expectAll(-1, -1, 0.0);
    // Writing what a packed page holds keeps it packed; writing a new value into a shared
    // or zero column unpacks it and changes that column alone.
    store.SetPointValue(2, 1030, columns[2].value(1030));
    store.SetPointValue(3, 1031, 0.0);
    EXPECT_NE(store.Page(1).owner, nullptr);
    store.SetPointValue(4, 1030, -5.5);
    EXPECT_EQ(store.Page(1).owner, nullptr);
    expectAll(4, 1030, -5.5);
    store.SetPointValue(3, 2050, 7.0);
    EXPECT_EQ(store.Page(2).owner, nullptr);
    EXPECT_EQ(store.GetPointValue(3, 2050), 7.0);
    EXPECT_EQ(store.GetPointValue(3, 2051), 0.0);
    EXPECT_EQ(store.GetPointValue(0, 2050), columns[0].value(2050));
    // Writing on page 2 after page 1 packed page 1 again, with column 4's change its own.
    ASSERT_NE(store.Page(1).owner, nullptr);
    EXPECT_EQ(store.Page(1).owner[4], 4);
    EXPECT_EQ(store.GetPointValue(4, 1030), -5.5);
    // A case's end packs the page written last; the next case's points unpack it.
    store.PackLastWrittenPage();
    ASSERT_NE(store.Page(2).owner, nullptr);
    EXPECT_EQ(store.Page(2).owner[3], 3);
    store.SetPointValue(0, 2051, 1.5);
    EXPECT_EQ(store.Page(2).owner, nullptr);
    EXPECT_EQ(store.GetPointValue(0, 2051), 1.5);
    EXPECT_EQ(store.GetPointValue(2, 2051), columns[2].value(2051));
    EXPECT_EQ(store.GetPointValue(3, 2050), 7.0);
}

TEST(RunsTest, IndicesFindTheirRuns) {
    PointStore store;
    store.SetSwapFileName("graph7.tmp");
    std::vector<StoreCurve> curves(1);
    RunBook runs;
    ASSERT_EQ(PrepareDataColumns(store, curves, runs, 2, false), 0);
    store.Reset();
    double steps[kStepVariableCount] = {1.5, 2.5};
    std::int32_t lists[kStepVariableCount] = {3};
    for (int r = 0; r < 2; ++r) {
        BeginRun(curves, runs, RunStartValues{r + 1, 27.0 + r, steps, lists, 0.0});
        for (int i = 0; i < 10; ++i) {
            store.SetPointValue(curves[0].columns[1], curves[0].pointCount + 1, r * 100 + i);
            ASSERT_EQ(CountStoredPoint(store, curves[0], runs), 1);
        }
        EXPECT_EQ(PointsInCurrentRun(curves[0], runs), 9);
    }
    struct Case { int index, run, first; };
    const Case cases[] = {{0, 0, 0}, {9, 0, 0}, {10, 1, 10}, {19, 1, 10}, {20, -1, 10}, {-1, -1, 10}};
    for (const Case& k : cases) {
        EXPECT_EQ(FindRunOfIndex(curves[0], runs, k.index), k.run) << k.index;
        EXPECT_EQ(RunFirstIndexOf(curves[0], runs, k.index), k.first) << k.index;
    }
    EXPECT_EQ(GetRunPointValue(store, curves[0].columns[1], curves[0], 4, 1), 104.0);
    EXPECT_EQ(runs.records[1].caseNumber, 2);
    EXPECT_EQ(runs.records[1].temperature, 28.0);
    EXPECT_EQ(runs.records[1].stepValues[1], 2.5);
    EXPECT_EQ(runs.records[1].stepListIndices[0], 3);
}

TEST(RunsTest, ColumnsShareTheSweepWhereTheCurveAllows) {
    PointStore store;
    RunBook runs;
    std::vector<StoreCurve> curves(3);
    curves[0].xIsSweep = true;  // X exactly T, linear, transient
    ASSERT_EQ(PrepareDataColumns(store, curves, runs, 1, false), 0);
    EXPECT_EQ(curves[0].columns[0], 0);
    EXPECT_EQ(curves[0].columns[1], 1);
    EXPECT_EQ(curves[1].columns[0], 2);
    EXPECT_EQ(curves[1].columns[1], 3);
    EXPECT_EQ(store.ColumnCount(), 6);
    ASSERT_EQ(PrepareDataColumns(store, curves, runs, 1, true), 0);
    EXPECT_EQ(store.ColumnCount(), 1 + 7 + 8 + 8);
    EXPECT_EQ(RunCapacityFor(3, TemperatureCount(0, 100, 50), false, 1), 9);
    EXPECT_EQ(RunCapacityFor(3, TemperatureCount(0, 100, 50), true, 2), 6);
}

}  // namespace
}  // namespace ob7
