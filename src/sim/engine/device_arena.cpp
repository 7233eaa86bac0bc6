#include "sim/engine/device_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <new>

#include "sim/engine/device_lists.h"
#include "sim/engine/large_blocks.h"

namespace ob7 {

namespace {

// Chunks are aligned to their size, so a record finds its chunk's header by masking its
// address. A record too large for one chunk gets a block of its own, made of whole chunks.
constexpr std::size_t kChunkBytes = std::size_t(1) << 18;
constexpr std::size_t kAlignment = alignof(std::max_align_t);

struct Chunk {
    std::size_t live;   // records not yet freed
    std::size_t bytes;  // of the whole block
    char* next;         // first free byte
    char* present;      // end of the pages made present (see FillAhead)
    int list;           // its arena; -1 for a block of one large record
};
constexpr std::size_t kHeaderBytes = (sizeof(Chunk) + kAlignment - 1) & ~(kAlignment - 1);

constexpr int kArenaCount = kDeviceListCount + 1;
Chunk* Current[kArenaCount] = {};  // the chunk each arena allocates from

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

Chunk* NewChunk(std::size_t bytes, int list) {
    void* block = std::aligned_alloc(kChunkBytes, bytes);
    if (!block) throw std::bad_alloc();
    char* start = static_cast<char*>(block);
    return new (block) Chunk{0, bytes, start + kHeaderBytes, start, list};
}

// A chunk is a mapping of its own, whose pages the records fill one after another: they
// are made present a step at a time, ahead of the records (see FillAhead). A circuit with
// a few records of a kind keeps one step.
void FillAhead(Chunk* chunk) noexcept {
    if (chunk->next <= chunk->present) return;
    char* const start = reinterpret_cast<char*>(chunk);
    chunk->present = start + ob7::FillAhead(start, static_cast<std::size_t>(chunk->next - start),
                                            static_cast<std::size_t>(chunk->present - start), chunk->bytes);
}

void FreeChunk(Chunk* chunk) { std::free(chunk); }

}  // namespace

void* AllocateDeviceRecord(std::size_t bytes, int list) {
    bytes = RoundUp(bytes == 0 ? 1 : bytes, kAlignment);
    if (list < 0 || list >= kArenaCount) list = kDeviceListCount;
    if (bytes > kChunkBytes - kHeaderBytes) {
        Chunk* own = NewChunk(RoundUp(kHeaderBytes + bytes, kChunkBytes), -1);
        own->live = 1;
        return own->next;
    }
    Chunk*& chunk = Current[list];
    if (!chunk || chunk->next + bytes > reinterpret_cast<char*>(chunk) + kChunkBytes) {
        // The full chunk lives on until its last record goes.
        chunk = NewChunk(kChunkBytes, list);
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
    auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(record) & ~(kChunkBytes - 1));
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

void KeepDeviceRecords(DeviceRecordImage& image) {
    std::vector<Chunk*> chunks;
    for (Chunk* chunk : Current)
        if (chunk) chunks.push_back(chunk);
    for (const DeviceList& list : DeviceListTable)
        for (DeviceInstance* d = list.first; d; d = d->next)
            chunks.push_back(reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(d) & ~(kChunkBytes - 1)));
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
