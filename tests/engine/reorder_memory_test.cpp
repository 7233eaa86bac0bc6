// What a new ordering of a factored matrix adds at its alignedPeak to what the matrix held: well
// below what the first ordering added. The last ordering's layout goes before the new one
// is laid out (its room serves the new one), and its fill-ins get no elements of their own
// only to be dropped.

#include <malloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "sim/engine/large_blocks.h"
#include "sim/engine/sparse_matrix.h"
#include "sim/engine/sparse_matrix_internal.h"

namespace {
// The matrix takes its arrays and element blocks of up to 32 KiB through the aligned
// operator new: the bytes live, and the most of them since the last reset.
std::atomic<long> alignedLive{0}, alignedPeak{0};

void* TakeAligned(std::size_t bytes, std::align_val_t alignment) {
    const std::size_t a = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    void* p = std::aligned_alloc(a, (std::max<std::size_t>(bytes, 1) + a - 1) / a * a);
    if (!p) throw std::bad_alloc();
    const long now = alignedLive += static_cast<long>(malloc_usable_size(p));
    long was = alignedPeak.load();
    while (now > was && !alignedPeak.compare_exchange_weak(was, now)) {
    }
    return p;
}

void GiveAligned(void* p) noexcept {
    if (!p) return;
    alignedLive -= static_cast<long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t bytes, std::align_val_t alignment) { return TakeAligned(bytes, alignment); }
void* operator new[](std::size_t bytes, std::align_val_t alignment) { return TakeAligned(bytes, alignment); }
void operator delete(void* p, std::align_val_t) noexcept { GiveAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { GiveAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { GiveAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { GiveAligned(p); }

namespace ob7 {
namespace {

// The most bytes live while the matrix is ordered and factored afresh, above those live
// before.
long OrderingPeak(SparseMatrix* m) {
    const long before = alignedLive.load();
    alignedPeak = before;
    EXPECT_EQ(OrderAndFactorMatrix(m, 0.0, 0.0), 0);
    return alignedPeak.load() - before;
}

// A square grid of resistors, each node also tied to ground, stamped and preordered: its
// orderings fill in.
SparseMatrix* StampedGrid(int side) {
    SparseMatrix* m = nullptr;
    EXPECT_EQ(CreateCircuitMatrix(&m, 1e-3, 1e-13), 0);
    auto conductance = [&](int a, int b, double g) {
        GetMatrixElement(m, a, a)->real += g;
        if (b == 0) return;
        GetMatrixElement(m, b, b)->real += g;
        GetMatrixElement(m, a, b)->real -= g;
        GetMatrixElement(m, b, a)->real -= g;
    };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int node = r * side + c + 1;
            conductance(node, 0, 1e-3 * node);
            if (c + 1 < side) conductance(node, node + 1, 1.0 + 0.01 * c);
            if (r + 1 < side) conductance(node, node + side, 2.0 + 0.01 * r);
        }
    EXPECT_EQ(PreorderCircuitMatrix(m), 0);
    return m;
}

TEST(ReorderMemory, ANewOrderingAddsLessThanTheFirst) {
    constexpr int kSide = 12, n = kSide * kSide;
    SparseMatrix* m = StampedGrid(kSide);
    const long first = OrderingPeak(m);
    ASSERT_GT(m->fillInCount, n);
    // The old layout and its fill-ins' elements come to about a third of what the first
    // ordering adds: kept beside the new ordering, they made it add as much again.
    for (int again = 2; again <= 3; ++again) EXPECT_LE(OrderingPeak(m), first * 8 / 10) << "ordering " << again;
    DestroyCircuitMatrix(m);
}

// The blocks of an ordering's largest arrays stay kept for the next ordering, which asks
// for them again in their sizes; one that takes each pivot by its magnitude (a solve's
// fall-back) starts without them: its arrays' sizes follow the values, and kept through it
// the last ordering's lay idle (an operating point's fall-backs held up to 0.9 MiB so).
TEST(ReorderMemory, ALargestOfColumnOrderingStartsWithoutTheLargestLeftovers) {
    ReleaseLargeBlocks();
    SparseMatrix* big = StampedGrid(60);
    SparseMatrix* small = StampedGrid(4);
    // What setting up the matrices left (the rest of a block grown over part of another)
    // goes back when it lies idle through an ordering: only the ordering's leftovers count.
    ReleaseLargeBlocks();
    ASSERT_EQ(OrderAndFactorMatrix(big, 0.0, 0.0), 0);
    const std::size_t left = KeptLargeBlockBytes();
    ASSERT_GT(left, std::size_t(1) << 20);
    ASSERT_EQ(OrderAndFactorMatrix(small, 0.0, 0.0), 0);
    EXPECT_GE(KeptLargeBlockBytes(), left);
    // The big matrix ordered again, by magnitude, then the small one.
    ASSERT_EQ(OrderAndFactorMatrix(big, 1.0, 0.0), 0);
    const std::size_t leftByMagnitude = KeptLargeBlockBytes();
    ASSERT_GT(leftByMagnitude, std::size_t(1) << 20);
    ASSERT_EQ(OrderAndFactorMatrix(small, 1.0, 0.0), 0);
    EXPECT_LT(KeptLargeBlockBytes(), leftByMagnitude / 4);
    DestroyCircuitMatrix(small);
    DestroyCircuitMatrix(big);
    ReleaseLargeBlocks();
}

// Nor the smaller ones: a fall-back ordering by magnitude starts with no kept block at all.
// Kept through it, the last ordering's blocks of up to 256 KiB lay idle beside its arrays
// (an operating point's fall-backs held some 600 KiB so at their peak).
TEST(ReorderMemory, ALargestOfColumnOrderingStartsWithNoLeftovers) {
    ReleaseLargeBlocks();
    SparseMatrix* big = StampedGrid(60);
    SparseMatrix* small = StampedGrid(4);
    ASSERT_EQ(OrderAndFactorMatrix(big, 0.0, 0.0), 0);
    ASSERT_EQ(OrderAndFactorMatrix(big, 0.0, 0.0), 0);
    ASSERT_GT(KeptLargeBlockBytes(), 0u);
    // The small matrix's arrays all come from the heap: nothing of the big one's stays kept.
    ASSERT_EQ(OrderAndFactorMatrix(small, 1.0, 0.0), 0);
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
    DestroyCircuitMatrix(small);
    DestroyCircuitMatrix(big);
    ReleaseLargeBlocks();
}

// What an ordering leaves kept goes back once its layout's first refactorisation has made
// its plan: kept on, it lay idle beside the factors through every iteration until the next
// ordering (an operating point's fall-backs order at each step), at the run's peak. So for
// an ordering that keeps the record's threshold and one by magnitude.
TEST(ReorderMemory, AnOrderingsLeftoversGoBackWithItsLayoutsFirstRefactorisation) {
    ReleaseLargeBlocks();
    SparseMatrix* big = StampedGrid(60);
    ASSERT_EQ(OrderAndFactorMatrix(big, 0.0, 0.0), 0);
    ASSERT_EQ(FactorMatrix(big), 0);
    for (const double relThreshold : {0.0, 1.0}) {
        ASSERT_EQ(OrderAndFactorMatrix(big, relThreshold, 0.0), 0) << relThreshold;
        ASSERT_GT(KeptLargeBlockBytes(), 0u) << relThreshold;
        ASSERT_EQ(FactorMatrix(big), 0) << relThreshold;
        EXPECT_EQ(KeptLargeBlockBytes(), 0u) << relThreshold;
        // Later refactorisations keep nothing either.
        ASSERT_EQ(FactorMatrix(big), 0) << relThreshold;
        EXPECT_EQ(KeptLargeBlockBytes(), 0u) << relThreshold;
    }
    DestroyCircuitMatrix(big);
    ReleaseLargeBlocks();
}

}  // namespace
}  // namespace ob7
