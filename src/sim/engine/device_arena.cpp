#include "sim/engine/device_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "foundation/memory.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/large_blocks.h"

namespace ob7 {

namespace {

// An arena's first chunk is a page, each next one twice the last up to the largest: a
// kind with a few records keeps a page or two, one with thousands chunks of the largest
// size. A record too large for the largest chunk gets a block of its own.
constexpr std::size_t kFirstChunkBytes = std::size_t(4) << 10;
constexpr std::size_t kLargestChunkBytes = std::size_t(256) << 10;
constexpr std::size_t kAlignment = alignof(std::max_align_t);
// Records lie 8 bytes apart at least. A type aligned to more has a size that is a multiple
// of that alignment, so only a record of a multiple of kAlignment may need more, and gets it.
constexpr std::size_t kRecordStep = alignof(void*);
// What the C heap puts before a block: chunks asked for this much less fill whole pages.
constexpr std::size_t kHeapHeaderBytes = 2 * sizeof(std::size_t);

struct Chunk {
    std::size_t live;   // records not yet freed
    std::size_t bytes;  // of the whole block
    char* next;         // first free byte
    char* present;      // end of the pages made present (see FillAhead)
    int list;           // its arena; -1 for a block of one large record
};
constexpr std::size_t kHeaderBytes = (sizeof(Chunk) + kAlignment - 1) & ~(kAlignment - 1);

constexpr int kArenaCount = kDeviceListCount + 1;
Chunk* Current[kArenaCount] = {};           // the chunk each arena allocates from
std::size_t NextChunkBytes[kArenaCount] = {};  // of its next chunk; 0: the first size
std::vector<Chunk*> Chunks;                 // every chunk, by address: a record's is found there

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

Chunk* NewChunk(std::size_t bytes, int list) {
    Chunks.reserve(Chunks.size() + 1);  // throws before the block is taken
    void* block = std::malloc(bytes);
    if (!block) throw std::bad_alloc();
    char* start = static_cast<char*>(block);
    auto* chunk = new (block) Chunk{0, bytes, start + kHeaderBytes, start, list};
    Chunks.insert(std::upper_bound(Chunks.begin(), Chunks.end(), chunk), chunk);
    return chunk;
}

Chunk* ChunkOf(const void* record) noexcept {
    auto* at = static_cast<const char*>(record);
    auto after = std::upper_bound(Chunks.begin(), Chunks.end(), at,
                                  [](const char* a, const Chunk* c) { return a < reinterpret_cast<const char*>(c); });
    return *(after - 1);
}

// A chunk's pages are filled one after another: a large chunk's are made present a step
// at a time, ahead of the records (see FillAhead).
void FillAhead(Chunk* chunk) noexcept {
    if (chunk->next <= chunk->present) return;
    char* const start = reinterpret_cast<char*>(chunk);
    chunk->present = start + ob7::FillAhead(start, static_cast<std::size_t>(chunk->next - start),
                                            static_cast<std::size_t>(chunk->present - start), chunk->bytes);
}

void FreeChunk(Chunk* chunk) noexcept {
    Chunks.erase(std::lower_bound(Chunks.begin(), Chunks.end(), chunk));
    if (chunk->list >= 0 && std::none_of(Chunks.begin(), Chunks.end(), [&](const Chunk* c) { return c->list == chunk->list; }))
        NextChunkBytes[chunk->list] = 0;  // the arena's next records start small again
    if (!ProcessEnding()) std::free(chunk);
}

}  // namespace

void* AllocateDeviceRecord(std::size_t bytes, int list) {
    bytes = RoundUp(bytes == 0 ? 1 : bytes, kRecordStep);
    if (list < 0 || list >= kArenaCount) list = kDeviceListCount;
    if (bytes > kLargestChunkBytes - kHeapHeaderBytes - kHeaderBytes) {
        Chunk* own = NewChunk(kHeaderBytes + bytes, -1);
        own->live = 1;
        return own->next;
    }
    Chunk*& chunk = Current[list];
    if (chunk && bytes % kAlignment == 0) {
        const auto at = reinterpret_cast<std::uintptr_t>(chunk->next);
        chunk->next += RoundUp(at, kAlignment) - at;
    }
    if (!chunk || chunk->next + bytes > reinterpret_cast<char*>(chunk) + chunk->bytes) {
        // The full chunk lives on until its last record goes.
        std::size_t size = NextChunkBytes[list] ? NextChunkBytes[list] : kFirstChunkBytes;
        while (size - kHeapHeaderBytes < kHeaderBytes + bytes) size *= 2;
        chunk = NewChunk(size - kHeapHeaderBytes, list);
        NextChunkBytes[list] = std::min(2 * size, kLargestChunkBytes);
    }
    void* record = chunk->next;
    chunk->next += bytes;
    ++chunk->live;
    FillAhead(chunk);
    return record;
}

void* TryAllocateDeviceRecord(std::size_t bytes, int list) noexcept {
    try {
        return AllocateDeviceRecord(bytes, list);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FreeDeviceRecord(void* record) noexcept {
    if (!record) return;
    Chunk* chunk = ChunkOf(record);
    if (--chunk->live > 0) return;
    if (chunk->list >= 0 && Current[chunk->list] == chunk) {
        chunk->next = reinterpret_cast<char*>(chunk) + kHeaderBytes;  // empty again, kept for the next records
        return;
    }
    FreeChunk(chunk);
}

void ReleaseDeviceChunks() {
    for (Chunk*& chunk : Current)
        if (chunk && chunk->live == 0) {
            FreeChunk(chunk);
            chunk = nullptr;
        }
}

void TrimDeviceChunks() noexcept {
#if defined(__linux__) && defined(MADV_DONTNEED)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (Chunk* chunk : Current) {
        if (!chunk) continue;
        const auto from = (reinterpret_cast<std::uintptr_t>(chunk->next) + page - 1) & ~(page - 1);
        const auto to = (reinterpret_cast<std::uintptr_t>(chunk) + chunk->bytes) & ~(page - 1);
        if (to <= from) continue;
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        chunk->present = std::min(chunk->present, reinterpret_cast<char*>(from));
    }
#endif
}

void KeepDeviceRecords(DeviceRecordImage& image) {
    std::vector<Chunk*> chunks;
    for (Chunk* chunk : Current)
        if (chunk) chunks.push_back(chunk);
    for (const DeviceList& list : DeviceListTable)
        for (DeviceInstance* d = list.first; d; d = d->next) chunks.push_back(ChunkOf(d));
    std::sort(chunks.begin(), chunks.end());
    chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
    image.stretches.resize(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        char* const start = reinterpret_cast<char*>(chunks[i]) + kHeaderBytes;
        // A large record's block keeps its start as `next`: the record fills the block.
        char* const end = chunks[i]->list < 0 ? reinterpret_cast<char*>(chunks[i]) + chunks[i]->bytes : chunks[i]->next;
        image.stretches[i].at = start;
        image.stretches[i].bytes.assign(start, end);
    }
}

void RestoreDeviceRecords(const DeviceRecordImage& image) {
    for (const DeviceRecordImage::Stretch& s : image.stretches)
        if (!s.bytes.empty()) std::memcpy(s.at, s.bytes.data(), s.bytes.size());
}

}  // namespace ob7
