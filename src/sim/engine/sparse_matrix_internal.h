#pragma once
// The inside of SparseMatrix, shared by the matrix (sparse_matrix.cpp) and its ordering
// and factorisation (matrix_order.cpp). Users go through sparse_matrix.h only.

#include <cstdint>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sim/engine/large_blocks.h"
#include "sim/engine/sparse_matrix.h"

namespace ob7 {

constexpr int kMinAllocatedSize = 6;
constexpr int kElementsPerRowFirstBlock = 6;
constexpr int kFillInsPerRowFirstBlock = 4;
constexpr int kElementsPerLaterBlock = 31;
constexpr int kElementsPerLargestBlock = 1 << 16;
constexpr int kMaxMarkowitzTies = 100;
constexpr int kTiesMultiplier = 5;
constexpr int32_t kLargestMarkowitzProduct = 2147483646;
constexpr double kNegligible = 1e-100;

// Elements come from blocks that are never freed one by one, so pointers stay valid.
struct ElementPool {
    std::vector<std::unique_ptr<MatrixElement[], LargeBlockDeleter<MatrixElement>>> blocks;
    LargeVector<int> blockUsed;  // elements handed out from each block
    int left = 0;                // free elements in the last block
    int nextBlockSize = 0;
    int64_t allocated = 0;  // elements in all blocks

    MatrixElement* Take();     // null when memory runs out
    bool Reserve(int count);  // room for `count` more without a new block; false: no memory
    bool Holds(const MatrixElement* e) const;  // whether `e` was handed out from this pool
    template <class F>
    void ForEach(F f) {
        for (size_t b = 0; b < blocks.size(); ++b)
            for (int i = 0; i < blockUsed[b]; ++i) f(blocks[b][i]);
    }
};

// Whether factors of `size` pivots with `upper` and `lower` entries beside them can be
// packed: positions and the ordering's ends by step are ints. An ordering whose factors
// would not fit runs out of room (error 15002) rather than wrap.
constexpr bool PackedFactorsFit(int64_t size, uint64_t upper, uint64_t lower) {
    return upper <= uint64_t(INT32_MAX) && lower <= uint64_t(INT32_MAX) &&
           uint64_t(size) + upper + lower <= uint64_t(INT32_MAX);
}

// How a small matrix's column is refactored: as a larger matrix's (not listed), or at
// listed places, tested as through positions (with no row that starts a block, or with
// such rows) or as through the dense vector.
enum ListedColumn : uint8_t { kNotListed, kListedByPositions, kListedDirect, kListedWithBlocks };

// How a complex refactorisation without the update list takes a column: as any other, as
// a chain link (IsChainLink) not addressed directly, or, in a matrix with no fill-in, as a
// branch of a tree: not direct, no entry above the pivot in row k - 1, and each row above
// the pivot with no lower factor but row k, so that its updates all land on the pivot.
// Distinct bits: the links' loop tests its bit alone, which kept its registers.
enum ComplexColumnWay : uint8_t { kComplexAnyColumn = 0, kComplexChainLink = 1, kComplexTreeBranch = 2 };

// The factors in the kept pivot order, packed by column: for column k, the entries of
// rows above the diagonal (the upper factor, scaled by the pivots), then the diagonal
// (held as its reciprocal), then the rows below (the lower factor). The loaded values are
// gathered from the stored elements, so those are never overwritten; every other place (a
// fill-in) starts from zero. Only the stored elements are listed: a grid's factors are
// mostly fill-ins, and a pointer for each place took as much room as the factors.
struct PackedFactors {
    int size = 0;
    LargeVector<int> colStart;  // size + 2 entries, columns 1..size
    LargeVector<int> diagPos;   // position of each column's diagonal
    LargeVector<int> rowOf;     // internal row of each position
    // The stored elements of column k are storedElement[storedStart[k] ..
    // storedStart[k + 1]), each at position storedPos of the same index. Where every place
    // holds a stored element (noFillIns) the left-looking layout leaves storedPos empty:
    // element i is at place i, and an array saying so took a chain's first factorisation
    // fresh pages for nothing (StoredPlace reads either).
    LargeVector<int> storedStart;  // size + 2 entries
    LargeVector<int> storedPos;
    LargeVector<MatrixElement*> storedElement;
    bool noFillIns = false;  // every place is listed, in order
    int StoredPlace(int i) const { return storedPos.empty() ? i : storedPos[i]; }
    LargeVector<double> real;     // real factors
    LargeVector<double> complex;  // complex factors, (re, im) per position
    LargeVector<int> scatter;     // position of each row in the column being refactored
    // Columns whose lower factors nest (column j's rows are j + 1 and those of column j + 1)
    // form a block; superEnd gives the last column of each column's block. A block updates
    // a later column through one dense accumulator, `block`.
    LargeVector<int> superEnd;
    LargeVector<double> block;
    LargeVector<double> recip;  // the real pivots' reciprocals by column, as in `real`
    // What the real solution reads of each step (see RealSolveStep), for layout
    // realSolveLayout; entry 0 has only `end`, the first column's start.
    struct RealSolveStep {
        int diag;   // the pivot's place
        int first;  // forward: the first lower factor after row k + 1's, where that comes first
        int end;    // the column's end
        int last;   // back: the end of the upper factors before row k - 1's, where that is last
    };
    LargeVector<RealSolveStep> realSolve;
    unsigned realSolveLayout = 0;
    // Small matrices, and larger ones with few updates a place: the columns refactored
    // through positions with no block, and the direct ones, have each update's place worked
    // out once (`listed`, by column: a ListedColumn). The updates of the entry at position
    // p, one per lower factor of column rowOf[p] in order, land at the positions
    // updateTarget[updateFirst[p] ..]. Empty for the other matrices.
    LargeVector<uint8_t> listed;
    LargeVector<int> updateFirst;
    LargeVector<int> updateTarget;
    LargeVector<int> fillInPos;  // with the list: the fill-ins' places, which start at 0
    // With the list, by column: the place of its first lower factor and their count.
    struct Lower {
        int start;
        int count;
    };
    LargeVector<Lower> lowerOf;
    // With the list, by place above a direct column's diagonal (row j of column k): the
    // place of j's first lower factor (j's pivot lies just before it) and their count, how
    // many rows after j lie in j's block within the column (min(superEnd[j], k - 1) - j),
    // and whether j's first update lands on the next place. One record read where the row,
    // its factors and its block were looked up one through another.
    struct UpperPlace {
        int start, count, span, handsOn;
    };
    LargeVector<UpperPlace> upperAt;
    // With the list, for the real refactorisation: the loaded values it last read, at their
    // places (0 at the fill-ins), and by column whether it computed the column. While
    // `realKept` (the last one succeeded and raised no floating-point fault), a column whose
    // loaded values are the same bits, and which no computed column updates, keeps its
    // factors: computing them again would repeat the same arithmetic. A circuit's linear
    // part mostly loads the same values from one iteration to the next. Where most columns
    // are computed all the same, the values are not compared (realCompared false) for a
    // while, the refactorisations counted in realUncompared.
    // The layout's first refactorisation (realFirst) has nothing to compare with: it computes
    // every column, and the two arrays are made at the next one.
    LargeVector<double> realLoaded;
    LargeVector<uint8_t> realComputed;
    bool realFirst = false;
    bool realKept = false;
    bool realCompared = true;
    int realUncompared = 0;
    // A complex refactorisation's updates, in the order it makes them: the updates of the
    // entry at position p land at the places listed next, one per lower factor of column
    // rowOf[p], each place as an index into `complex` (twice the position). Made at the
    // first complex refactorisation of a layout (complexListed), and only for matrices with
    // fill-ins whose list takes less room than the complex factors; empty otherwise.
    LargeVector<int> complexTarget;
    LargeVector<int> complexFillIn;  // the fill-ins' places, with the list
    // By column, with the list: whether step k - 1's update of the pivot is its last update
    // and comes first in column k - 1 (the chain's link formed ahead of the reciprocal).
    LargeVector<uint8_t> complexLink;
    bool complexPlanned = false;
    bool complexListed = false;
    LargeVector<int> complexTargetStart;  // by column, with the list: its first update's index
    // By column, how a refactorisation without the list takes it (a ComplexColumnWay).
    LargeVector<uint8_t> complexColumnWay;
    // With the list, what its refactorisation reads of each column, in order (every column,
    // and in varyingComplexColumns those that vary), and by position, for an upper factor
    // in row j, the place of j's pivot and the end of column j (j's lower factors lie
    // between): one record read where the steps' arrays were looked up one through another.
    struct ComplexColumn {
        int k, start, diag, last, target;  // last: diag, or diag - 1 for a chain link
    };
    struct UpperRow {
        int pivot, end;
    };
    LargeVector<ComplexColumn> complexColumns;
    LargeVector<ComplexColumn> varyingComplexColumns;
    LargeVector<UpperRow> complexUpper;
    // With the elements that vary between factorisations noted (SparseMatrix::varying): by
    // column, whether its factors vary (it holds such an element, or is updated from a column
    // that varies), and the places of those columns' stored elements and fill-ins. Once a
    // listed complex refactorisation has computed every column (varyingFactorsKept), the next
    // ones compute only the columns that vary: the others would repeat the same arithmetic.
    LargeVector<uint8_t> complexVaries;
    LargeVector<int> varyingStoredAt;  // indices into `complex` (twice the position), as varyingFillIn
    LargeVector<MatrixElement*> varyingStoredElement;
    LargeVector<int> varyingFillIn;
    LargeVector<int> varyingColumns;  // the columns that vary, in order
    bool varyingPlanned = false;
    bool varyingFactorsKept = false;
    // A real refactorisation's loaded values gathered in the elements' own order (unlisted,
    // or listed with every column computed): the place of each element of the pool, in pool
    // order (see SweepReady). Made for layout sweepLayout, used while sweepUsed; sweepSeen:
    // the layout last gathered so.
    LargeVector<int> sweepPos;
    // The loaded values are at their places in `real` already, the fill-ins' zero: set by
    // an ordering from the pattern for the refactorisation that follows it.
    bool realGathered = false;
    unsigned sweepLayout = 0, sweepSeen = 0;
    bool sweepUsed = false;
    bool built = false;  // the layout matches the kept pivot order
    bool planned = false;  // PlanRefactor has run on the layout
    // The real refactorisation's part of the plan (blocks, reciprocals, listed updates) is
    // made at the layout's first real refactorisation: a matrix factored in complex
    // arithmetic alone (AC) never reads it, and it took as much room as its complex factors.
    bool realPlanned = false;
    int64_t realUpdates = 0;  // the real refactorisation's updates, as PlanRefactor counted them
    unsigned layouts = 0;  // layouts built so far: a new one numbers its stored elements anew
};

// What the back substitution of an excited solution reads of step k: the column's external
// index, its first place, its pivot's, and where its updates of the rows above end (the
// pivot's place, or the one before where the update of step k - 1 is handed on).
struct BackStep {
    int ext, start, diag, last;
};

struct SparseMatrix {
    double absThreshold = 0;
    double relThreshold = 1e-3;
    int allocInternal = 0;
    int allocExternal = 0;
    bool complex = true;
    int currentSize = 0;                 // internal indices handed out
    LargeVector<MatrixElement*> diag;    // by internal step 1..size
    // The element at external (i, i), by i, where it was asked for: GMIN's places.
    std::vector<MatrixElement*> equationDiagonal;
    LargeVector<uint8_t> directComplex;  // addressing chosen by the partition, by step
    LargeVector<uint8_t> directReal;
    int elementCount = 0;
    int error = 0;
    LargeVector<int> extToIntCol;  // -1 for an index not seen yet
    LargeVector<int> extToIntRow;
    bool factored = false;
    int fillInCount = 0;
    LargeVector<MatrixElement*> firstInCol;
    LargeVector<MatrixElement*> firstInRow;
    // Until the first ordering, the element each column's search found or made last:
    // set-up asks a column (a supply's holds a row for every part on it) for its rows
    // mostly in rising order, and the search goes on from there, not from the top.
    LargeVector<MatrixElement*> lastFoundInCol;
    LargeVector<double> intermediate;  // a value, or (re, im), per index: scatter and work vector
    std::vector<int> intToExtCol;
    std::vector<int> intToExtRow;
    // The Markowitz counts, only while an ordering runs.
    LargeVector<int32_t> markowitzRow;
    LargeVector<int32_t> markowitzCol;
    LargeVector<int32_t> markowitzProd;  // two extra slots, size + 1 and size + 2, and a whole last block
    bool needsOrdering = true;
    bool previousClearComplex = false;
    bool rowsLinked = false;
    int singularCol = 0;  // external
    int singularRow = 0;
    int singletons = 0;
    int size = 0;
    MatrixElement discard{};
    // The element lists wait to be linked from the packed factors (see LinkFromFactors).
    bool linksPending = false;
    // The ordering under way keeps no pivot on the diagonal for want of a test: one failed.
    bool diagonalPivotsFailed = false;
    ElementPool elements;
    ElementPool fillIns;
    PackedFactors lu;
    // The only elements written between factorisations, sorted, while `varyingNoted`
    // (NoteVaryingElements); a clear or a restore of the values forgets them.
    std::vector<MatrixElement*> varying;
    bool varyingNoted = false;
    // The stored elements' values the real factors were last computed from, in the order of
    // lu.storedElement, while `factoredValuesKept` (see FactorRealLU): a linear circuit at
    // an unchanged step loads the same matrix again, whose factors then stand.
    LargeVector<double> factoredValues;
    bool factoredValuesKept = false;
    unsigned factoredLayout = 0;  // lu.layouts when the values were kept
    // The forward steps that excited equations [excitedLow, excitedHigh] reach, on layout
    // excitedLayout, while excitedFound (see SolveMatrixExcited).
    LargeVector<int> excitedSteps;
    LargeVector<BackStep> backSteps;  // by step, with them
    // By place, with them: twice its row, where its pair lies in the work vector (the
    // excited solutions' updates find their targets with no arithmetic on the row).
    LargeVector<int> excitedRowAt;
    // Their work vector, +0 between them (see SolveComplex): an excited solution copies in
    // its few excited entries rather than gathering every entry of the right-hand side.
    LargeVector<double> excitedWork;
    int excitedLow = 0, excitedHigh = -1;
    unsigned excitedLayout = 0;
    bool excitedFound = false;
    // The columns whose entries are read (NoteSolutionEntriesRead), sorted; while readFound,
    // the steps they need, last first, on layout readLayout, and by external column whether
    // such a solution writes its entry. readPartial: the last solution wrote only those.
    std::vector<int> readColumns;
    LargeVector<int> readSteps;
    LargeVector<int> readCleared;  // the rows those steps update, once each, doubled
    std::vector<uint8_t> readWrites;
    unsigned readLayout = 0;
    bool readFound = false;
    bool readPartial = false;
    size_t lastDifference = 0;  // where the last comparison found a value changed
    int changedInARow = 0;      // comparisons that found a change, one after another
    int comparisonsSkipped = 0;  // factorisations left to go without a comparison
};

// Shared between the two halves of the matrix code.
void LinkRows(SparseMatrix* m);
// Unlinks and frees every fill-in of the earlier orderings, so that a new ordering starts
// from the entries the circuit asked for. The lists must be linked (LinkFromFactors).
void DropFillIns(SparseMatrix* m);
// Gives every fill-in of the last ordering its element and links every row and column from
// the packed factors; nothing when they are linked already. False when memory runs out.
bool LinkFromFactors(SparseMatrix* m);
int FactorMatrix(SparseMatrix* m);
// A real ordering by a fill-reducing order of the pattern (matrix_left_factor.cpp): lays
// out the factors and the order as the Markowitz ordering does, the numbers left to a
// refactorisation. kDiagonal: every pivot on the diagonal, to be tested against the
// thresholds once computed (DiagonalPivotsPass); kPivoted: pivots chosen by a left-looking
// elimination; kNone: it cannot serve (no pivot passing the thresholds in some column,
// pivots off the diagonal filling far past the order's estimate, memory running out),
// the matrix left for the Markowitz ordering. Only for a matrix LeftLookingMayServe takes.
enum class LeftLookingWay { kNone, kDiagonal, kPivoted };
LeftLookingWay OrderAndFactorLeftLooking(SparseMatrix* m);
// Whether every pivot of the computed factors passes the thresholds against the rest of
// its column.
bool DiagonalPivotsPass(const SparseMatrix* m);
// Whether OrderAndFactorLeftLooking may take the matrix as it stands: it still declines one
// whose pattern is far from symmetric, and may fail.
bool LeftLookingMayServe(const SparseMatrix* m);
void MarkMatrixSingular(SparseMatrix* m, int step);
// A complex factor u for updates t -= u w of (re, im) pairs, each formed as
// t.re -= u.re w.re - u.im w.im and t.im -= u.re w.im + u.im w.re. Two lanes at a time
// where the processor has them, with the same bits: x - y is x + -y, and -u.im w.im is
// -(u.im w.im).
struct ComplexFactor {
#if defined(__SSE2__)
    ComplexFactor(double re, double im) : re_(_mm_set1_pd(re)), im_(_mm_set_pd(im, -im)) {}
    void SubtractFrom(double* t, const double* w) const {
        const __m128d x = _mm_loadu_pd(w);
        const __m128d product = _mm_add_pd(_mm_mul_pd(re_, x), _mm_mul_pd(im_, _mm_shuffle_pd(x, x, 1)));
        _mm_storeu_pd(t, _mm_sub_pd(_mm_loadu_pd(t), product));
    }

private:
    __m128d re_, im_;  // (re, re) and (-im, im)
#else
    ComplexFactor(double re, double im) : re_(re), im_(im) {}
    void SubtractFrom(double* t, const double* w) const {
        t[0] -= re_ * w[0] - im_ * w[1];
        t[1] -= re_ * w[1] + im_ * w[0];
    }

private:
    double re_, im_;
#endif
};

inline double Magnitude(const MatrixElement* e) {
    return (e->real < 0 ? -e->real : e->real) + (e->imag < 0 ? -e->imag : e->imag);
}

}  // namespace ob7
