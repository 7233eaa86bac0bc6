#pragma once
// PointStore: the columns of doubles behind a plot, cut into pages of 1024 values. Pages
// stay in memory while the system has page file to spare; after that every new page lives
// in a swap file in the temporary folder and is moved through one shared page buffer.
// A memory page that writing leaves is packed: a column equal to an earlier one shares
// its block and an all-zero column none (an AC curve keeps eight columns, of which its
// sweep copies and zero imaginary parts are most); a later write that changes one of its
// values unpacks it first.
// The swap file is private to the store: created under a unique name and removed from the
// folder at once, so two programs never share one and it vanishes however the run ends.
//
// Swap file layout: no header; file page p starts at byte p * ColumnCount * 8192 and holds
// the columns of one page in column order, 1024 little-endian doubles each.

#include <cstdint>
#include <cstdio>
#include <string>

namespace ob7 {

inline constexpr int kPageValues = 1024;
inline constexpr int kPageShift = 10;
inline constexpr std::uint64_t kMinPageFileBytes = 8u * 1024u * 1024u;

enum PageState : std::int32_t { kPageUnassigned = 0, kPageInFile = 1, kPageInMemory = 3 };

struct PageEntry {
    std::int32_t state = kPageUnassigned;
    std::int32_t filePage = 0;
    double** blocks = nullptr;  // 1024 doubles per column, all in one block
    // Set once a page that writing has left is packed: per column its own block (the
    // column's number), the block of an equal earlier column (that column's number), or
    // the shared zero block (-1). Null while the page is one block of all its columns.
    std::int32_t* owner = nullptr;
};

// The available page file (memory plus swap) the system reports, in bytes.
std::uint64_t SystemAvailablePageFile();

class PointStore {
public:
    PointStore() = default;
    ~PointStore();
    PointStore(const PointStore&) = delete;
    PointStore& operator=(const PointStore&) = delete;

    // The start of the swap file's name ("graph7.tmp", "graph6p.tmp"); empty keeps no
    // pages when memory is short. The file is made in the temporary folder.
    void SetSwapFileName(const std::string& name) { swapFileName_ = name; }
    const std::string& SwapFileName() const { return swapFileName_; }
    std::string SwapFilePath() const;
    // Where the available page file is read; a probe that answers 0 forces file mode.
    void SetAvailablePageFileProbe(std::uint64_t (*probe)()) { probe_ = probe; }

    // Sizes the shared page for `columns` columns. 0, or 15002 after the report.
    int SetColumnCount(int columns);
    int ColumnCount() const { return columnCount_; }

    // Empties the store for a new run and makes page 0 current.
    void Reset();
    double GetPointValue(int column, int index) {
        const double* p = Current(column, index);
        if (!p) p = Locate(column, index, kRead);
        return p ? *p : 0.0;
    }
    void SetPointValue(int column, int index, double value) {
        if (index >= 0 && (index >> kPageShift) == fastPage_ && unsigned(column) < unsigned(columnCount_)) {
            dirty_ = 1;
            fastBlocks_[column][index & (kPageValues - 1)] = value;
        } else {
            SetPackedOrElsewhere(column, index, value);
        }
    }
    // Packs the page last written, as writing elsewhere would (a case's last points are in).
    void PackLastWrittenPage() { PackPage(writePage_); }
    // Frees the pages, the page table and the shared page.
    void Free();
    // Closes the swap file, which frees it.
    void CloseSwapFile();

    // True while the current page is usable (false after a failure or a short read).
    bool Usable() const { return currentPage_ != -1 && !failed_; }
    bool Failed() const { return failed_ != 0; }
    std::int32_t CurrentPage() const { return currentPage_; }
    std::int32_t PageCount() const { return pageCount_; }
    std::int32_t FilePageCount() const { return filePageCount_; }
    std::int32_t HighestFilePage() const { return highestFilePage_; }
    const PageEntry& Page(int p) const { return pageTable_[p]; }

private:
    static constexpr int kWrite = 1;
    static constexpr int kRead = 2;

    // The value's place when it lies on the current page, which is resident: every point
    // of a run but one in 1024 is stored and read there, without the page bookkeeping.
    double* Current(int column, int index) const {
        if (index < 0 || column < 0 || column >= columnCount_ || (index >> kPageShift) != currentPage_ ||
            currentPage_ >= pageCount_)
            return nullptr;
        double** blocks = pageTable_[currentPage_].blocks;
        return blocks ? &blocks[column][index & (kPageValues - 1)] : nullptr;
    }
    int MakePageResident();
    double** AllocatePageBlocks();
    void FreeBlocks(double** blocks);
    void FreePage(PageEntry& entry);
    void SetPackedOrElsewhere(int column, int index, double value);
    void PackPage(int page);
    bool UnpackPage(int page);
    int SaveCurrentPage();
    void LoadCurrentPage();
    double* Locate(int column, int index, int mode);
    void FailForMemory();

    std::FILE* swapFile_ = nullptr;
    std::string swapFileName_;
    double** sharedPage_ = nullptr;
    std::int32_t columnCount_ = 0;
    std::int32_t highestFilePage_ = -1;
    std::int32_t currentPage_ = -1;
    std::int32_t failed_ = 0;
    std::int32_t filePageCount_ = 0;
    std::int32_t dirty_ = 0;
    std::int32_t writePage_ = -1;  // the page of the last write
    // The page written last while it stays current and unpacked (-1: none), and its blocks:
    // the run's next points go straight there.
    std::int32_t fastPage_ = -1;
    double** fastBlocks_ = nullptr;
    PageEntry* pageTable_ = nullptr;
    std::int32_t pageCount_ = 0;
    std::int32_t pageCapacity_ = 0;
    std::int32_t memoryReported_ = 0;
    std::uint64_t (*probe_)() = SystemAvailablePageFile;
};

}  // namespace ob7
