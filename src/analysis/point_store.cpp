#include "analysis/point_store.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/textfile.h"
#include "sim/engine/run_helpers.h"

namespace ob7 {

namespace {
constexpr long kBlockBytes = kPageValues * sizeof(double);

// Blocks from this size on are mappings of their own.
constexpr std::size_t kMappedBlockBytes = 128 * 1024;

std::size_t ColumnsBytes(int columns) { return std::size_t(columns) * kBlockBytes; }

double* TryZeroedColumns(int columns, bool mapped) {
    const std::size_t bytes = ColumnsBytes(columns);
    if (!mapped && bytes < kMappedBlockBytes)
        return static_cast<double*>(std::calloc(columns, kBlockBytes));
    void* values = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return values == MAP_FAILED ? nullptr : static_cast<double*>(values);
}

// One zeroed block of `columns` columns of a page, with the one retry after the memory
// reserves go; null when memory runs out. A large one is mapped fresh, never carved from
// the heap (whose free room an earlier run has touched, and which calloc would clear
// whole): its pages cost memory only once they are used. `mapped` maps a small one too.
double* ZeroedColumns(int columns, bool mapped = false) {
    double* values = TryZeroedColumns(columns, mapped);
    if (!values) {
        FreeMemoryReserves();
        values = TryZeroedColumns(columns, mapped);
    }
    return values;
}

// The first point of a page writes each column's first value: in a mapped block those
// pages are made present by a call each, which costs a fraction of the faults the writes
// would take one by one. A block from the heap is present already (the program's malloc).
void MakeColumnStartsPresent(double* values, int columns) {
#if defined(MADV_POPULATE_WRITE)
    if (ColumnsBytes(columns) < kMappedBlockBytes) return;
    for (int c = 0; c < columns; ++c) madvise(values + std::size_t(c) * kPageValues, 4096, MADV_POPULATE_WRITE);
#else
    (void)values, (void)columns;
#endif
}

// What the all-zero columns of a packed page read; never written.
alignas(64) const double kZeroBlock[kPageValues] = {};

bool AllZeroBits(const double* values) { return std::memcmp(values, kZeroBlock, kBlockBytes) == 0; }

// A column's bits folded into one word; equal columns give equal words.
std::uint64_t BlockHash(const double* values) {
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < kPageValues; ++i) {
        std::uint64_t word;
        std::memcpy(&word, values + i, sizeof word);
        hash = (hash ^ word) * 1099511628211ull;
    }
    return hash;
}

void FreeColumns(double* values, int columns, bool mapped = false) {
    if (!values)
        return;
    if (!mapped && ColumnsBytes(columns) < kMappedBlockBytes)
        std::free(values);
    else if (!ProcessEnding())
        munmap(values, ColumnsBytes(columns));
}
}  // namespace

std::uint64_t SystemAvailablePageFile() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    return (std::uint64_t(info.freeram) + info.bufferram + info.freeswap) * unit;
}

PointStore::~PointStore() {
    Free();
    CloseSwapFile();
}

std::string PointStore::SwapFilePath() const {
    return swapFileName_.empty() ? std::string() : TempFolderPath(swapFileName_);
}

void PointStore::FreeBlocks(double** blocks) {
    if (!blocks)
        return;
    FreeColumns(blocks[0], columnCount_);  // the block of all its columns
    std::free(blocks);
}

void PointStore::FreePage(PageEntry& entry) {
    if (entry.owner) {
        for (int c = 0; c < columnCount_; ++c)
            if (entry.owner[c] == c) std::free(entry.blocks[c]);
        std::free(entry.blocks);  // the owner table lies behind the block pointers
    } else {
        FreeBlocks(entry.blocks);
    }
    entry.blocks = nullptr;
    entry.owner = nullptr;
}

// Packs a memory page: each column keeps a block of its own only when it holds a non-zero
// bit and differs from every earlier column. Short of memory, the page stays as it is.
void PointStore::PackPage(int page) {
    if (page < 0 || page >= pageCount_) return;
    PageEntry& entry = pageTable_[page];
    if (entry.state != kPageInMemory || !entry.blocks || entry.owner) return;
    if (page == fastPage_) fastPage_ = -1;
    const int columns = columnCount_;
    double* const* full = entry.blocks;
    auto* blocks = static_cast<double**>(MemAlloc((sizeof(double*) + sizeof(std::int32_t)) * columns));
    auto* hash = static_cast<std::uint64_t*>(MemAlloc((sizeof(std::uint64_t) + sizeof(int)) * columns));
    if (!blocks || !hash) {
        std::free(blocks);
        std::free(hash);
        return;
    }
    auto* owner = reinterpret_cast<std::int32_t*>(blocks + columns);
    int* order = reinterpret_cast<int*>(hash + columns);
    int nonZero = 0;
    for (int c = 0; c < columns; ++c) {
        owner[c] = AllZeroBits(full[c]) ? -1 : c;
        if (owner[c] == c) {
            hash[c] = BlockHash(full[c]);
            order[nonZero++] = c;
        }
    }
    // Equal hashes side by side, lowest column first: each column is compared with the
    // first of its run (a rare unequal pair of equal hash just keeps its own block).
    std::sort(order, order + nonZero, [hash](int a, int b) { return hash[a] != hash[b] ? hash[a] < hash[b] : a < b; });
    for (int k = 1, first = nonZero ? order[0] : 0; k < nonZero; ++k) {
        const int c = order[k];
        if (hash[c] != hash[first])
            first = c;
        else if (std::memcmp(full[c], full[first], kBlockBytes) == 0)
            owner[c] = first;
    }
    std::free(hash);
    for (int c = 0; c < columns; ++c) {
        if (owner[c] < 0) {
            blocks[c] = const_cast<double*>(kZeroBlock);
        } else if (owner[c] < c) {
            blocks[c] = blocks[owner[c]];
        } else if ((blocks[c] = static_cast<double*>(MemAlloc(kBlockBytes)))) {
            std::memcpy(blocks[c], full[c], kBlockBytes);
        } else {
            for (int k = 0; k < c; ++k)
                if (owner[k] == k) std::free(blocks[k]);
            std::free(blocks);
            return;
        }
    }
    FreeBlocks(entry.blocks);
    entry.blocks = blocks;
    entry.owner = owner;
}

// Gives a packed page its one block of all columns again; false when memory is short.
bool PointStore::UnpackPage(int page) {
    PageEntry& entry = pageTable_[page];
    double** blocks = static_cast<double**>(MemAllocZero(sizeof(double*) * columnCount_));
    double* values = blocks ? ZeroedColumns(columnCount_) : nullptr;
    if (!values) {
        std::free(blocks);
        return false;
    }
    for (int c = 0; c < columnCount_; ++c) {
        blocks[c] = values + std::size_t(c) * kPageValues;
        if (entry.owner[c] >= 0) std::memcpy(blocks[c], entry.blocks[c], kBlockBytes);
    }
    FreePage(entry);
    entry.blocks = blocks;
    return true;
}

void PointStore::SetPackedOrElsewhere(int column, int index, double value) {
    double* p = Locate(column, index, kWrite);
    if (!p) return;
    PageEntry& entry = pageTable_[currentPage_];
    if (entry.owner) {
        if (std::memcmp(p, &value, sizeof value) == 0) return;  // the page holds it already
        if (!UnpackPage(currentPage_)) {
            FailForMemory();
            return;
        }
        p = &entry.blocks[column][index & (kPageValues - 1)];
    }
    *p = value;
    fastPage_ = currentPage_;
    fastBlocks_ = entry.blocks;
}

int PointStore::SetColumnCount(int columns) {
    Free();
    columnCount_ = std::max(columns, 1);
    // The shared page serves only once pages go to the swap file, which most runs never
    // need. It is taken now, while memory is there, as one zeroed block for all columns,
    // mapped on its own: its pages cost memory only once the swap file is used (the heap
    // would make them present with the blocks around them).
    sharedPage_ = static_cast<double**>(MemAllocZero(sizeof(double*) * columnCount_));
    if (sharedPage_) {
        if (double* values = ZeroedColumns(columnCount_, true)) {
            for (int c = 0; c < columnCount_; ++c) sharedPage_[c] = values + std::size_t(c) * kPageValues;
        } else {
            std::free(sharedPage_);
            sharedPage_ = nullptr;
        }
    }
    if (!sharedPage_) {
        ReportOutOfMemoryDuringRun();
        return kMsgInsufficientMemory;
    }
    dirty_ = 0;
    return 0;
}

void PointStore::Reset() {
    highestFilePage_ = -1;
    currentPage_ = 0;
    // Pages of an earlier run keep their places; file pages already numbered stay ahead
    // of the numbers handed out now, so two pages never share a file slot.
    filePageCount_ = 0;
    for (int p = 0; p < pageCount_; ++p)
        if (pageTable_[p].state == kPageInFile)
            filePageCount_ = std::max(filePageCount_, pageTable_[p].filePage + 1);
    failed_ = 0;
    dirty_ = 0;
    writePage_ = fastPage_ = -1;
    memoryReported_ = 0;
    MakePageResident();
}

void PointStore::FailForMemory() {
    currentPage_ = fastPage_ = -1;
    failed_ = 1;
    if (!memoryReported_) {
        memoryReported_ = 1;
        ReportOutOfMemoryDuringRun();
    }
}

double** PointStore::AllocatePageBlocks() {
    if (filePageCount_ > 0)  // once a page went to the file, every later page follows it
        return nullptr;
    if (probe_() < kMinPageFileBytes)
        return nullptr;
    double** blocks = static_cast<double**>(MemAllocZero(sizeof(double*) * columnCount_));
    if (!blocks)
        return nullptr;
    // One block for all the page's columns: a run's last page then costs memory only
    // where its points reach (a short AC or noise run of many columns fills a sliver of
    // each column).
    double* values = ZeroedColumns(columnCount_);
    if (!values) {
        std::free(blocks);
        return nullptr;
    }
    MakeColumnStartsPresent(values, columnCount_);
    for (int c = 0; c < columnCount_; ++c) blocks[c] = values + std::size_t(c) * kPageValues;
    return blocks;
}

int PointStore::MakePageResident() {
    if (!sharedPage_) {
        currentPage_ = -1;
        return 1;
    }
    while (currentPage_ >= pageCount_) {
        if (failed_) {
            currentPage_ = -1;
            return 1;
        }
        if (pageCount_ >= pageCapacity_) {
            void* grown = MemReallocRetry(pageTable_, sizeof(PageEntry) * (pageCount_ + 100));
            if (!grown) {
                FailForMemory();
                return 1;
            }
            pageTable_ = static_cast<PageEntry*>(grown);
            pageCapacity_ = pageCount_ + 100;
        }
        PageEntry& entry = pageTable_[pageCount_++];
        entry = PageEntry{};
        if (double** blocks = AllocatePageBlocks()) {
            entry.state = kPageInMemory;
            entry.blocks = blocks;
        } else if (swapFileName_.empty()) {
            // No memory and nowhere to swap: the store keeps what it holds and takes no more.
            FailForMemory();
            return 1;
        } else {
            entry.state = kPageInFile;
            entry.filePage = filePageCount_++;
        }
    }
    if (currentPage_ >= 0 && pageTable_[currentPage_].state == kPageInFile)
        pageTable_[currentPage_].blocks = sharedPage_;
    return 0;
}

int PointStore::SaveCurrentPage() {
    dirty_ = 0;
    PageEntry& entry = pageTable_[currentPage_];
    if (entry.state != kPageInFile || swapFileName_.empty())
        return 0;
    highestFilePage_ = std::max(highestFilePage_, entry.filePage);
    if (!swapFile_) {
        swapFile_ = OpenScratchFile(swapFileName_);
        if (!swapFile_) {
            ReportMessage("E", ErrnoToMessageId());
            currentPage_ = -1;
            failed_ = 1;
            return 1;
        }
    }
    long offset = long(entry.filePage) * columnCount_ * kBlockBytes;
    bool ok = std::fseek(swapFile_, offset, SEEK_SET) == 0;
    for (int c = 0; ok && c < columnCount_; ++c)
        ok = std::fwrite(sharedPage_[c], sizeof(double), kPageValues, swapFile_) == size_t(kPageValues);
    if (!ok) {
        // A full disk ends the run's storing; the points so far stay readable.
        failed_ = 1;
        ReportMessage("E", kMsgWriteError, SwapFilePath().c_str());
    }
    return 0;
}

void PointStore::LoadCurrentPage() {
    const PageEntry& entry = pageTable_[currentPage_];
    long offset = long(entry.filePage) * columnCount_ * kBlockBytes;
    bool ok = swapFile_ && std::fflush(swapFile_) == 0 && std::fseek(swapFile_, offset, SEEK_SET) == 0;
    for (int c = 0; ok && c < columnCount_; ++c)
        ok = std::fread(sharedPage_[c], sizeof(double), kPageValues, swapFile_) == size_t(kPageValues);
    if (!ok)
        currentPage_ = -1;
}

double* PointStore::Locate(int column, int index, int mode) {
    fastPage_ = -1;  // until a write finds its page
    if (index < 0 || column < 0 || column >= columnCount_)
        return nullptr;
    int page = index >> kPageShift;
    int slot = index & (kPageValues - 1);
    if (page != currentPage_ && currentPage_ != -1 && !failed_ && dirty_) {
        if (SaveCurrentPage())
            return nullptr;
    }
    int previous = currentPage_;
    // A page that writing leaves is mostly done with: the run's next points go on
    // the next page.
    if (mode == kWrite && page != writePage_) {
        PackPage(writePage_);
        writePage_ = page;
    }
    currentPage_ = page;
    if (mode == kRead ||
        (page != previous && page < pageCount_ && pageTable_[page].state == kPageInFile &&
         pageTable_[page].filePage <= highestFilePage_)) {
        if (MakePageResident())
            return nullptr;
        if (currentPage_ != -1 && currentPage_ != previous && pageTable_[currentPage_].state == kPageInFile &&
            pageTable_[currentPage_].filePage <= highestFilePage_)
            LoadCurrentPage();
    }
    if (mode == kWrite) {
        dirty_ = 1;
        if (MakePageResident())
            return nullptr;
    }
    if (currentPage_ != -1 && currentPage_ < pageCount_ && pageTable_[currentPage_].blocks)
        return &pageTable_[currentPage_].blocks[column][slot];
    return nullptr;
}

void PointStore::Free() {
    for (int p = 0; p < pageCount_; ++p)
        if (pageTable_[p].state == kPageInMemory)
            FreePage(pageTable_[p]);
    std::free(pageTable_);
    pageTable_ = nullptr;
    pageCount_ = pageCapacity_ = 0;
    if (sharedPage_) {
        FreeColumns(sharedPage_[0], columnCount_, true);  // the block of all its columns
        std::free(sharedPage_);
    }
    sharedPage_ = nullptr;
    currentPage_ = -1;
    dirty_ = 0;
    writePage_ = fastPage_ = -1;
}

void PointStore::CloseSwapFile() {
    // The swap file has no name in the folder: closing it frees its space.
    if (swapFile_) {
        std::fclose(swapFile_);
        swapFile_ = nullptr;
    }
    highestFilePage_ = -1;
}

}  // namespace ob7
