#pragma once
// The program's one family of heap functions. Every allocation that fails is retried
// once after the memory reserves (the undo histories of open drawing windows) have been
// released; a caller that still gets null reports 15002 "Insufficient memory.".
// Blocks come from the C heap, so StrFree (owned_strings.h) releases any of them.

#include <cstddef>

namespace ob7 {

// Heap block or null, with the one retry.
void* MemAlloc(std::size_t size);
// Resized block or null (the old block then stays valid), with the one retry.
void* MemReallocRetry(void* block, std::size_t newSize);
// MemAlloc, zero-filled.
void* MemAllocZero(std::size_t size);

// Makes every heap block of 128 KiB and more a mapping of its own, given back when freed.
// The C library otherwise raises that bound to the size of each such block freed, and a big
// circuit's arrays then come from the heap, where freed room stays resident. Called once,
// first thing in main.
void MapLargeHeapBlocksApart();

// Makes the `bytes` of stack below the caller's frame present in one call, as far as the
// stack's mapping reaches: a batch's reading of files and libraries goes some 80 KiB deep,
// one fault a page on the way down otherwise. Called once, first thing in main.
void PrefaultStack(std::size_t bytes);

// Makes `bytes` of fresh heap present in one call, for a run about to use at least that
// much: a page first written costs a fault of its own (microseconds; several times more
// on a virtual machine), a range made present at once a fraction of that. The range is
// the heap's free top, which is kept from then on (up to 64 MB) for the small blocks;
// large blocks stay mappings of their own (MapLargeHeapBlocksApart). Where the system
// offers no way, nothing.
void PrefaultHeap(std::size_t bytes);

// Gives the heap's free room back to the system: its free top, which it keeps from
// PrefaultHeap on, and the whole pages free between its blocks. For a run that has just
// freed large passing tables (its operating-point report) and goes on with few blocks
// from the heap: left resident, that room only adds to the run's peak.
void ReturnFreeHeap();
// The times ReturnFreeHeap has run: heap pages in place before a change may be gone since.
unsigned HeapReturns();

// Marks the process as ending: the memory freed from then on goes back to the system with
// the process, all at once. Given back block by block first, each block would cost a flush
// of its address translations, on a virtual machine a trap to the hypervisor a page, and
// gain nothing. The engine's blocks and matrices, the plots' point stores and the device
// records' chunks are then left in place; the rest of the C heap still frees its blocks. A
// batch that ends the process notes it before it closes its last circuit.
void NoteProcessEnding();
bool ProcessEnding();

// The release run before the one retry; without one installed nothing is released.
using MemoryReserveReleaser = void (*)();
void SetMemoryReserveReleaser(MemoryReserveReleaser releaser);
void FreeMemoryReserves();

// A block kept from the start for the report that memory ran out: the report gives it
// back first, so that it finds room however little is left, and takes it again after.
// HoldReportReserve is called first thing in main and after each such report.
void HoldReportReserve();
void ReleaseReportReserve();

}  // namespace ob7
