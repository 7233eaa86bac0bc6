#include "sim/engine/device_arena.h"

#include <algorithm>
#include <bit>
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
uint64_t RecordEvents = 0;                  // records built and freed: an image's layout holds while it stands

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
        ++RecordEvents;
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
    ++RecordEvents;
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
    ++RecordEvents;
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

DeviceImageCheckCounts DeviceImageChecks;

namespace {

// Calls f(record, its named bytes) for each record of the named lists, in the lists' order.
template <class F>
void ForEachNamedRecord(uint64_t named, F f) {
    for (int l = 0; l < kDeviceListCount; ++l)
        if (named >> l & 1)
            for (DeviceInstance* d = DeviceListTable[l].first; d; d = d->next)
                f(reinterpret_cast<char*>(d), *d->LoadChangedBytes());
}

// A named record's bytes gathered into words, the last one filled out with zeros; a list
// whose records name more than the gathering buffer holds is kept whole.
constexpr std::size_t kNamedWordsMost = 128;
std::size_t NamedWords(const LoadedBytes& b) {
    std::size_t bytes = 0;
    for (int k = 0; k < b.count; ++k) bytes += b.stretches[k].bytes;
    return std::max<std::size_t>(1, (bytes + 7) / 8);
}

// The chunks an image covers are each arena's present one and those of listed records.
// A chunk whose live records are all of its arena's list, and that list's records all
// name their bytes, is kept by those bytes; any other whole.
void LayOut(DeviceRecordImage& image) {
    std::vector<Chunk*> chunks;
    for (Chunk* chunk : Current)
        if (chunk) chunks.push_back(chunk);
    for (const DeviceList& list : DeviceListTable)
        for (DeviceInstance* d = list.first; d; d = d->next) chunks.push_back(ChunkOf(d));
    std::sort(chunks.begin(), chunks.end());
    chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
    std::vector<std::size_t> listed(chunks.size(), 0);  // records of the chunk's own list
    uint64_t named = 0;
    for (int l = 0; l < kDeviceListCount; ++l) {
        bool all = true;
        for (DeviceInstance* d = DeviceListTable[l].first; d && all; d = d->next) {
            Chunk* const chunk = ChunkOf(d);
            all = d->LoadChangedBytes() && chunk->list == l && NamedWords(*d->LoadChangedBytes()) <= kNamedWordsMost;
            if (chunk->list == l) ++listed[std::lower_bound(chunks.begin(), chunks.end(), chunk) - chunks.begin()];
        }
        if (all && DeviceListTable[l].first) named |= uint64_t(1) << l;
    }
    for (std::size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i]->list >= 0 && listed[i] != chunks[i]->live) named &= ~(uint64_t(1) << chunks[i]->list);
    std::size_t words = 0, whole_bytes = 0;
    image.whole.clear();
    for (Chunk* chunk : chunks) {
        if (chunk->list >= 0 && (named >> chunk->list & 1)) continue;
        char* const start = reinterpret_cast<char*>(chunk) + kHeaderBytes;
        // A large record's block keeps its start as `next`: the record fills the block.
        char* const end = chunk->list < 0 ? reinterpret_cast<char*>(chunk) + chunk->bytes : chunk->next;
        if (end == start) continue;
        image.whole.push_back({start, static_cast<std::size_t>(end - start)});
        whole_bytes += image.whole.back().bytes;
    }
    std::size_t records = 0, named_records = 0;
    ForEachNamedRecord(named, [&](char*, const LoadedBytes& b) {
        words += NamedWords(b);
        records += b.record_bytes;
        ++named_records;
    });
    image.named = named;
    image.words = words;
    image.record_count = named_records;
    image.bytes.resize(whole_bytes);
    if (DeviceImageChecks.on) image.check.resize(records);
    image.laid_out = true;
    image.record_events = RecordEvents;
}

// Gathers a named record's bytes into words, the last one filled out with zeros; returns
// their count.
std::size_t Gather(const char* record, const LoadedBytes& b, uint64_t* gathered) {
    const std::size_t words = NamedWords(b);
    gathered[words - 1] = 0;  // the last word's bytes past the named ones
    char* at = reinterpret_cast<char*>(gathered);
    for (int k = 0; k < b.count; ++k) {
        std::memcpy(at, record + b.stretches[k].at, b.stretches[k].bytes);
        at += b.stretches[k].bytes;
    }
    return words;
}

// Puts a named record's bytes back from the words Gather made of them.
void Scatter(char* record, const LoadedBytes& b, const uint64_t* words) {
    const char* at = reinterpret_cast<const char*>(words);
    for (int k = 0; k < b.count; ++k) {
        std::memcpy(record + b.stretches[k].at, at, b.stretches[k].bytes);
        at += b.stretches[k].bytes;
    }
}

// Calls piece(words, count, record, named) for each named record in order, its named
// bytes gathered into words (the record and its named bytes given as well).
template <class Piece>
void ForEachPiece(const DeviceRecordImage& image, Piece piece) {
    uint64_t gathered[kNamedWordsMost];
    ForEachNamedRecord(image.named, [&](char* record, const LoadedBytes& b) {
        piece(gathered, Gather(record, b, gathered), record, &b);
    });
}

uint64_t HashWords(const uint64_t* words, std::size_t count) {
    uint64_t h = count * 0x9e3779b97f4a7c15u;
    for (std::size_t i = 0; i < count; ++i) h = (h ^ words[i]) * 0xff51afd7ed558ccdu, h ^= h >> 32;
    return h;
}

// Copies the whole chunks, then takes the named records' words. The devices of a long
// chain stand at a few operating points, and their named words come out equal bit for bit:
// each distinct set of words is kept once, and a record keeps the number of its set. Of a
// set, the words not zero are held: their bits first, then the words themselves.
void KeepWords(DeviceRecordImage& image) {
    char* to = image.bytes.data();
    for (const DeviceRecordImage::Stretch& s : image.whole) std::memcpy(to, s.at, s.bytes), to += s.bytes;
    if (!image.named) return;
    // The first record of each set, found through a table of set numbers by the words' hash.
    struct First {
        const char* record;
        const LoadedBytes* b;
    };
    std::vector<First> firsts;
    std::vector<uint32_t> table(std::bit_ceil(2 * image.record_count + 2), UINT32_MAX);
    image.record_set.clear();
    image.record_set.reserve(image.record_count);
    std::size_t set_words = 0, kept = 0;
    uint64_t other[kNamedWordsMost];
    ForEachPiece(image, [&](const uint64_t* words, std::size_t count, char* record, const LoadedBytes* b) {
        const std::size_t mask = table.size() - 1;
        std::size_t slot = HashWords(words, count) & mask;
        for (; table[slot] != UINT32_MAX; slot = (slot + 1) & mask) {
            const First& f = firsts[table[slot]];
            if (Gather(f.record, *f.b, other) == count && std::memcmp(other, words, count * 8) == 0) break;
        }
        if (table[slot] == UINT32_MAX) {
            table[slot] = static_cast<uint32_t>(firsts.size());
            firsts.push_back({record, b});
            set_words += count;
            for (std::size_t i = 0; i < count; ++i) kept += words[i] != 0;
        }
        image.record_set.push_back(table[slot]);
    });
    std::vector<uint32_t>().swap(table);
    image.nonzero.assign((set_words + 63) / 64, 0);
    if (image.values.capacity() < kept) {
        std::vector<uint64_t>().swap(image.values);
        image.values.reserve(kept);
    }
    image.values.clear();
    image.set_at.resize(firsts.size());
    std::size_t at = 0;
    for (std::size_t k = 0; k < firsts.size(); ++k) {
        const std::size_t count = Gather(firsts[k].record, *firsts[k].b, other);
        image.set_at[k] = {static_cast<uint32_t>(at), static_cast<uint32_t>(image.values.size())};
        for (std::size_t i = 0; i < count; ++i, ++at)
            if (other[i] != 0) {
                image.nonzero[at / 64] |= uint64_t(1) << (at % 64);
                image.values.push_back(other[i]);
            }
    }
}

// Each record's set is spelt out from the bits as the record is reached: the sets' words
// spelt out all at once took as many fresh heap pages as the named words at every restore,
// left resident above the heap's blocks through the run.
void RestoreWords(const DeviceRecordImage& image) {
    const char* from = image.bytes.data();
    for (const DeviceRecordImage::Stretch& s : image.whole) std::memcpy(s.at, from, s.bytes), from += s.bytes;
    if (!image.named) return;
    uint64_t words[kNamedWordsMost];
    std::size_t record = 0;
    ForEachNamedRecord(image.named, [&](char* to, const LoadedBytes& b) {
        const DeviceRecordImage::SetAt& set = image.set_at[image.record_set[record++]];
        const uint64_t* value = image.values.data() + set.value;
        const std::size_t count = NamedWords(b);
        for (std::size_t i = 0, at = set.bit; i < count; ++i, ++at)
            words[i] = image.nonzero[at / 64] >> (at % 64) & 1 ? *value++ : 0;
        Scatter(to, b, words);
    });
}

// The check of DeviceImageChecks: the named records' other bytes against the last keep's
// (then, keeping, takes them for the next check).
void CheckNamedRecords(const DeviceRecordImage& image, bool take) {
    if (!DeviceImageChecks.on || image.check.empty()) return;
    char* kept = const_cast<char*>(image.check.data());
    ForEachNamedRecord(image.named, [&](const char* record, const LoadedBytes& b) {
        for (std::size_t at = sizeof(void*); at < b.record_bytes; ++at) {
            bool named = false;
            for (int k = 0; k < b.count + b.memos && !named; ++k)
                named = at >= b.stretches[k].at && at < std::size_t(b.stretches[k].at) + b.stretches[k].bytes;
            if (!named && kept[at] != record[at]) ++DeviceImageChecks.differing_bytes;
        }
        ++DeviceImageChecks.records;
        if (take) std::memcpy(kept, record, b.record_bytes);
        kept += b.record_bytes;
    });
}

}  // namespace

void KeepDeviceRecords(DeviceRecordImage& image) {
    if (!image.laid_out || image.record_events != RecordEvents) {
        LayOut(image);
        if (DeviceImageChecks.on) {
            // The first keep takes the records to check against; nothing to compare yet.
            char* kept = image.check.data();
            ForEachNamedRecord(image.named, [&](const char* record, const LoadedBytes& b) {
                std::memcpy(kept, record, b.record_bytes);
                kept += b.record_bytes;
            });
        }
    } else {
        CheckNamedRecords(image, true);
    }
    KeepWords(image);
}

void RestoreDeviceRecords(const DeviceRecordImage& image) {
    CheckNamedRecords(image, false);
    RestoreWords(image);
}

}  // namespace ob7
