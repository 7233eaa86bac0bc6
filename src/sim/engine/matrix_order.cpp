// Ordering and factorisation of the sparse matrix. The first factorisation of a large real
// matrix takes its order from matrix_left_factor.cpp; any other chooses the
// pivot order by the Markowitz criterion with threshold pivoting, eliminating right-looking
// in compact arrays of the active part and creating the fill-ins; its numbers go straight
// into the factors, packed by column. Every later factorisation computes the numbers
// left-looking in that packed layout, which is what each Newton iteration pays for.

#include <algorithm>
#include <array>
#include <climits>
#include <cfenv>
#include <limits>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>
#include <tuple>
#include <utility>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/avx2_clones.h"
#include "foundation/four_a_turn.h"
#include "sim/engine/list_store.h"
#include "sim/engine/run_accounting.h"
#include "sim/engine/sparse_matrix_internal.h"

#if defined(__GNUC__) && !defined(__clang__)
#define OB7_UNVECTORIZED __attribute__((optimize("no-tree-vectorize")))
#else
#define OB7_UNVECTORIZED
#endif

namespace ob7 {

namespace {

int32_t Product(int32_t rowCount, int32_t colCount) {
    int64_t p = int64_t(rowCount) * colCount;
    return p > kLargestMarkowitzProduct ? kLargestMarkowitzProduct : int32_t(p);
}

// The Markowitz counts serve one ordering: they are made at its start and freed at its end,
// so that they do not stay beside the factors for the whole run.
bool AllocateOrderingArrays(SparseMatrix* m) {
    const size_t n = m->size;
    try {
        AssignWritten(m->markowitzRow, n + 1, 0);
        AssignWritten(m->markowitzCol, n + 1, 0);
        // Two slots past the size, and as many more as fill its last block of 64 (the
        // searches read the products a block at a time).
        AssignWritten(m->markowitzProd, std::max(n + 3, (n | 63) + 1), 0);
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return false;
    }
    return true;
}

void FreeOrderingArrays(SparseMatrix* m) {
    LargeVector<int32_t>().swap(m->markowitzRow);
    LargeVector<int32_t>().swap(m->markowitzCol);
    LargeVector<int32_t>().swap(m->markowitzProd);
}

// The real solution's records of the present layout (PackedFactors::realSolve), made when
// it is new: each step's places and where its entry is handed on, read once where the
// solution would look them up at every step.
void PlanRealSolve(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    const int n = m->size;
    if (f.realSolveLayout == f.layouts && f.realSolve.size() == size_t(n) + 1) return;
    ResizeWritten(f.realSolve, size_t(n) + 1);
    const int* rowOf = f.rowOf.data();
    f.realSolve[0] = {0, 0, f.colStart[1], 0};
    for (int k = 1; k <= n; ++k) {
        const int s = f.colStart[k], d = f.diagPos[k], e = f.colStart[k + 1];
        const bool forward = d + 1 < e && rowOf[d + 1] == k + 1;
        const bool back = d > s && rowOf[d - 1] == k - 1;
        f.realSolve[k] = {d, forward ? d + 2 : d + 1, e, back ? d - 1 : d};
    }
    f.realSolveLayout = f.layouts;
}

// The work vector of the refactorisations and solutions, made when the matrix grew or
// changed its arithmetic: a value per index in real arithmetic, a pair in complex, all
// zero; an ordering makes it only once its own arrays are gone, so the two do not add up.
// In real arithmetic, the solution's records too. False (error 15002) when memory runs out.
bool AllocateWorkVector(SparseMatrix* m) {
    const size_t size = (m->complex ? 2 : 1) * (size_t(m->size) + 1);
    try {
        if (m->intermediate.size() != size) AssignWritten(m->intermediate, size, 0.0);
        if (!m->complex) PlanRealSolve(m);
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return false;
    }
    return true;
}

// Scaled complex reciprocal: divides by the larger part first.
void ComplexReciprocal(double re, double im, double* outRe, double* outIm) {
    if (std::fabs(re) >= std::fabs(im)) {
        double r = im / re, den = re + im * r;
        *outRe = 1.0 / den;
        *outIm = -r / den;
    } else {
        double r = re / im, den = im + re * r;
        *outRe = r / den;
        *outIm = -1.0 / den;
    }
}

// The same reciprocal as (re - j im) / (re^2 + im^2): one division where ComplexReciprocal
// has two in a row, which every step of a refactorisation waits for. Only where neither
// square can overflow, nor the larger underflow; elsewhere the scaled division.
inline void ChainComplexReciprocal(double re, double im, double* outRe, double* outIm) {
    const double larger = std::max(std::fabs(re), std::fabs(im));
    if (larger > 1e-150 && larger < 1e150) {
        const double inv = 1.0 / (re * re + im * im);
        *outRe = re * inv;
        *outIm = -im * inv;
    } else {
        ComplexReciprocal(re, im, outRe, outIm);
    }
}

// The reciprocal of a real pivot; false (and 0) for a pivot that is zero, too small for a
// finite reciprocal, or not finite. Tested before dividing: a division by zero would leave
// the floating-point flag that a run reports as its failure, though the caller recovers
// from the singular step by ordering the matrix again.
bool RealPivotReciprocal(double pivot, double* recip) {
    *recip = 0.0;
    if (!std::isfinite(pivot) || !(std::fabs(pivot) >= std::numeric_limits<double>::min())) return false;
    *recip = 1.0 / pivot;  // finite: the pivot's magnitude is at least the smallest normal
    return true;
}

// The flags a refactorisation raises only through a pivot that then counts as singular
// (an optimised build may divide before the test): cleared again when they were clear
// before, since the caller orders the matrix anew, and a singular matrix is told as such.
class PivotFlagGuard {
public:
    PivotFlagGuard() : before_(std::fetestexcept(kFlags)) {}
    void Singular() const { std::feclearexcept(kFlags & ~before_); }

private:
    static constexpr int kFlags = FE_DIVBYZERO | FE_OVERFLOW;
    int before_;
};

// An element with its final row and column, for sorting.
struct PlacedElement {
    int row, col;
    MatrixElement* element;
};

// An entry of the active part while ordering: its row (by identity), an id by which the
// ordering keeps its element and imaginary part apart (so a walk reads 16 bytes an entry),
// and its real part as the elimination leaves it.
struct ActiveEntry {
    // Left unset: the list store writes an entry before reading it, and zeroing the room of
    // a growing list costs time.
    ActiveEntry() {}
    ActiveEntry(int r, int i, double v) : row(r), id(i), real(v) {}
    int row;
    int id;
    double real;
};

// An entry of the pivot column while a step eliminates.
struct LowerEntry {
    LowerEntry() {}  // left unset, as ActiveEntry
    LowerEntry(int r, int i, double re, double im) : row(r), id(i), real(re), imag(im) {}
    int row;
    int id;
    double real, imag;
};

// An entry of a row list: the column identity and the entry's id (its place in the column's
// array is kept by id, see placeOf_).
struct RowEntry {
    RowEntry() {}  // left unset, as ActiveEntry
    RowEntry(int c, int i) : col(c), id(i) {}
    int col;
    int id;
};

// A number of the factors as the elimination leaves it: an entry of a pivot row (by column
// identity) or of a pivot column (by row identity), the identity negated for a fill-in.
// The logs hold every entry of the factors, so it takes 12 bytes: the stored elements are
// found by their places once the layout is written (see Pack). Imaginary parts are kept
// apart, and only in complex arithmetic.
#pragma pack(push, 4)
struct LoggedFactor {
    LoggedFactor() {}  // left unset, as ActiveEntry
    LoggedFactor(int x, double r) : index(x), real(r) {}
    int index;
    double real;
};
#pragma pack(pop)
static_assert(sizeof(LoggedFactor) == 12);

// A lower factor of one column while the packed layout is written: its row's final place.
struct LowerFactor {
    LowerFactor() {}  // left unset, as ActiveEntry
    LowerFactor(int r, double re, double im) : row(r), real(re), imag(im) {}
    int row;
    double real, imag;
};

// A pivot by its row and column identities; 0 and 0 for none.
struct Pivot {
    int row = 0;
    int col = 0;
};

// Lengthens an array of trivial items to `size`, the new items unset, the old copied as
// bytes: a vector's own growth copies item by item through its allocator.
template <class T>
void GrowKeeping(LargeVector<T>& v, size_t size) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (size <= v.capacity()) {
        v.resize(size);
        return;
    }
    LargeVector<T> larger(size);
    if (!v.empty()) std::memcpy(static_cast<void*>(larger.data()), v.data(), v.size() * sizeof(T));
    v.swap(larger);
}

// Entries appended step by step and read back in order once the ordering ends. They lie in
// blocks that never move: one growing array would copy everything before at each growth,
// which for a grid's factors is megabytes of traffic.
template <class T>
class AppendLog {
  public:
    // The first block takes `count` entries.
    void Start(size_t count) { nextBlock_ = std::max<size_t>(count, 1); }
    // `count` entries at the end, together in one block, to be set through the pointer.
    T* Extend(size_t count) {
        if (size_t(end_ - at_) < count) NewBlock(count);
        T* added = at_;
        at_ += count;
        size_ += count;
        if (at_ > present_) FillPagesAhead();
        return added;
    }
    size_t Size() const { return size_; }
    // Hands out the entries one by one in the order they were appended.
    class Reader {
      public:
        explicit Reader(AppendLog& log) : log_(log) { log.Close(); }
        const T& Next() {
            while (at_ == end_) {
                const Block& b = log_.blocks_[block_++];
                at_ = b.items.get();
                end_ = at_ + b.used;
            }
            return *at_++;
        }

      private:
        const AppendLog& log_;
        size_t block_ = 0;
        const T* at_ = nullptr;
        const T* end_ = nullptr;
    };
    // Visits the entries in the order they were appended.
    template <class F>
    void ForEach(F&& f) {
        Close();
        for (const Block& b : blocks_)
            for (size_t i = 0; i < b.used; ++i) f(b.items[i]);
    }
    void Free() {
        std::vector<Block>().swap(blocks_);
        at_ = end_ = present_ = nullptr;
        size_ = 0;
    }

  private:
    struct Block {
        std::unique_ptr<T[], LargeBlockDeleter<T>> items;
        size_t size;
        size_t used;  // set when the block is closed
    };
    // Notes how much of the last block is in use.
    void Close() {
        if (!blocks_.empty()) blocks_.back().used = size_t(at_ - blocks_.back().items.get());
    }
    void NewBlock(size_t count) {
        Close();
        const size_t size = std::max(count, nextBlock_);
        std::unique_ptr<T[], LargeBlockDeleter<T>> items(
            static_cast<T*>(AllocateLargeBlock(size * sizeof(T))), LargeBlockDeleter<T>{size});
        blocks_.push_back({std::move(items), size, 0});
        at_ = blocks_.back().items.get();
        end_ = at_ + size;
        present_ = at_;
        allocated_ += size;
        // As a growing array's room doubles, without the copy.
        nextBlock_ = allocated_;
    }
    // The last block's pages are made present a step ahead of the entries (FillAhead):
    // written one after another, they would otherwise fault page by page.
    void FillPagesAhead() noexcept {
        T* const start = blocks_.back().items.get();
        const size_t bytes = ob7::FillAhead(start, size_t(at_ - start) * sizeof(T),
                                            size_t(present_ - start) * sizeof(T), blocks_.back().size * sizeof(T));
        present_ = start + bytes / sizeof(T);
    }
    std::vector<Block> blocks_;
    T* at_ = nullptr;  // the free room of the last block
    T* end_ = nullptr;
    T* present_ = nullptr;  // the end of the last block's present pages
    size_t size_ = 0;
    size_t allocated_ = 0;
    size_t nextBlock_ = 1;
};

// One ordering: Markowitz pivot choice with threshold pivoting, elimination and fill-ins.
// While it runs, rows and columns are known by identity (their index when it began), so
// that an exchange of two indices only swaps map entries, and the elements' row and column
// fields hold identities. The active part lives in compact arrays, one per column with the
// values and one per row with the column identities, which the elimination walks far
// faster than the linked elements; the elements themselves keep their stamped values.
// A pivot row's entries leave their columns as its step eliminates them (the last entry
// takes the place); entries of rows lists whose columns are eliminated are dropped as walks
// meet them. The order the searches and fill-ins follow within a column is that of the
// entry ids, highest first: the newest fill-in, then the stored elements in list order.
// Pack writes the factors; the elements get their final indices and links from them once
// something needs the lists (LinkFromFactors).
class Ordering {
  public:
    explicit Ordering(SparseMatrix* m) : m_(m) {}

    bool Allocate() {
        const int n = m_->size;
        try {
            // Every array by index is written whole, in the steps if not here.
            ResizeWritten(rowAt_, n + 1);
            ResizeWritten(colAt_, n + 1);
            ResizeWritten(rowPos_, n + 1);
            ResizeWritten(colPos_, n + 1);
            AssignWritten(rowState_, n + 1, RowState{0.0, 0});
            AssignWritten(upperEnd_, n + 1, 0);
            AssignWritten(lowerEnd_, n + 1, 0);
            AssignWritten(diag_, n + 1, kNoEntry);
            // One walk of the linked columns, which far outweighs a pass over an array: it
            // gathers the elements in id order and their counts by row and column. The step
            // ends take the counts until the steps begin.
            LargeVector<int>& colLength = lowerEnd_;
            LargeVector<int>& rowLength = upperEnd_;
            LargeVector<MatrixElement*> gathered;
            const size_t count = GatherStoredElements(
                &gathered, size_t(std::max(m_->elementCount, 0)), &colLength, &rowLength);
            withImag_ = withImag_ || m_->complex;
            AssignWritten(diagReal_, n + 1, 0.0);
            // Imaginary parts only where there are any.
            if (withImag_) AssignWritten(diagImag_, n + 1, 0.0);
            storedCount_ = count;
            // Room for fill-ins, so that the arrays by id seldom grow (NewIds).
            idCount_ = count;
            GrowIdArrays(count + count / 2);
            // The stored elements' ids are set next, all of them: their pages in one call.
            FillInPages(placeOf_.data(), count * sizeof(int));
            if (withImag_) FillInPages(imag_.data(), count * sizeof(double));
            // The factors hold the stored elements off the diagonal, split between the
            // two, and the fill-ins: each log starts with room for half the elements, and
            // more blocks follow as fill-ins need them.
            upperOut_.Start(count / 2);
            lowerOut_.Start(count / 2);
            cols_.Reset(colLength);
            rows_.Reset(rowLength);
            std::fill(rowLength.begin(), rowLength.end(), 0);
            MatrixElement* const* element = gathered.data();
            constexpr int kAhead = 8;  // elements asked for ahead of their use
            const int stored = int(count);
            int id = 0;
            for (int c = 1; c <= n; ++c) {
                ActiveEntry* col = cols_.Data(c);
                const MatrixElement* diagonal = m_->diag[c];
                for (int at = 0, length = colLength[c]; at < length; ++at, ++id) {
                    if (id + kAhead < stored) __builtin_prefetch(element[id + kAhead]);
                    const MatrixElement* e = element[id];
                    if (e == diagonal) {
                        diag_[c] = id;
                        diagReal_[c] = e->real;
                        if (withImag_) diagImag_[c] = e->imag;
                    }
                    if (withImag_) imag_[id] = e->imag;
                    col[at] = {e->row, id, e->real};
                    placeOf_[id] = at;
                    rows_.Data(e->row)[rowLength[e->row]++] = {c, id};
                }
            }
            std::fill(upperEnd_.begin(), upperEnd_.end(), 0);
            std::fill(lowerEnd_.begin(), lowerEnd_.end(), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int i = 0; i <= n; ++i) rowAt_[i] = colAt_[i] = rowPos_[i] = colPos_[i] = i;
        return true;
    }

    // Eliminates step by step; a failure is left in the matrix's error.
    void Run() {
        CountMarkowitz();
        try {
            for (step_ = 1; step_ <= m_->size; ++step_) {
                // Where a failure leaves the step's upper entries (see Relink).
                upperEnd_[step_] = upperEnd_[step_ - 1];
                const Pivot pivot = SelectPivot();
                if (!pivot.row) {
                    SyncExternalMaps();
                    MarkMatrixSingular(m_, step_);
                    return;
                }
                MovePivotToStep(pivot);
                if (!Eliminate()) return;
                // The ends below and the packed factors count their entries by int.
                if (!PackedFactorsFit(m_->size, upperOut_.Size(), lowerOut_.Size())) {
                    SyncExternalMaps();
                    m_->error = kMatrixNoMemory;
                    return;
                }
                upperEnd_[step_] = int(upperOut_.Size());
                --productCount_[ProductBucket(m_->markowitzProd[step_])];  // the step's leaves
                UpdateMarkowitzCounts();
                // The pivot row and column take no further part.
                cols_.Release(colAt_[step_]);
                rows_.Release(rowAt_[step_]);
            }
        } catch (const std::bad_alloc&) {
            m_->error = kMatrixNoMemory;
        }
        SyncExternalMaps();
    }

    // Writes the factors the elimination computed into the packed layout, so the numbers
    // are not computed a second time. The pivot rows come out step by step, so each
    // column's upper part is in row order; each pivot column's entries are sorted by row.
    // A fill-in gets its element here only on the diagonal (every pivot has one); the
    // others get theirs when the lists are linked from the layout (LinkFromFactors), which
    // waits until something needs them. False when memory runs
    // out. A pivot that is not finite, or whose reciprocal is not, is left in SingularStep:
    // the order stands, the numbers not.
    bool Pack() {
        const int n = m_->size;
        const bool complex = m_->complex;
        cols_.Free();
        rows_.Free();
        // Their blocks stay kept (a few megabytes at most) for the factors' arrays and the
        // next ordering: mapping them afresh at every ordering cost a small matrix more
        // than its elimination. The run gives them back once it has its first point.
        FreeEliminationArrays();
        const size_t upperCount = upperOut_.Size(), lowerCount = lowerOut_.Size();
        if (!PackedFactorsFit(n, upperCount, lowerCount)) return false;
        const size_t count = size_t(n) + upperCount + lowerCount;
        PackedFactors& f = m_->lu;
        LargeVector<int> next;
        LargeVector<LowerFactor> column;
        try {
            f.colStart.assign(n + 2, 0);
            f.diagPos.assign(n + 1, 0);
            // Every place is written below.
            f.rowOf.resize(count);
            // The stored elements by the column they end in; placed once all are laid out.
            f.storedStart.assign(n + 2, 0);
            for (int c = 1; c <= n; ++c)
                for (MatrixElement* e = m_->firstInCol[c]; e; e = e->nextInCol) ++f.storedStart[colPos_[c] + 1];
            for (int k = 2; k <= n + 1; ++k) f.storedStart[k] += f.storedStart[k - 1];
            f.storedPos.resize(f.storedStart[n + 1]);
            f.storedElement.resize(f.storedStart[n + 1]);
            // Only the arithmetic of the matrix has its factors (see RefactorReal).
            if (complex) {
                LargeVector<double>().swap(f.real);
                f.complex.resize(2 * count);
            } else {
                f.real.resize(count);
                LargeVector<double>().swap(f.complex);
            }
            f.scatter.assign(n + 1, 0);
            next.assign(n + 2, 0);
            int longest = 0;
            for (int k = 1; k <= n; ++k)
                longest = std::max(longest, lowerEnd_[k] - lowerEnd_[k - 1]);
            column.resize(size_t(longest) + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Every place of these is written below.
        FillInPages(f.rowOf.data(), count * sizeof(int));
        if (complex) FillInPages(f.complex.data(), 2 * count * sizeof(double));
        else FillInPages(f.real.data(), count * sizeof(double));
        // Column k: the entries of earlier pivot rows, the pivot, then its own lower entries.
        upperOut_.ForEach([&](const LoggedFactor& u) { ++next[colPos_[std::abs(u.index)]]; });
        for (int k = 1; k <= n; ++k) {
            f.diagPos[k] = f.colStart[k] + next[k];
            f.colStart[k + 1] = f.diagPos[k] + 1 + (lowerEnd_[k] - lowerEnd_[k - 1]);
            next[k] = f.colStart[k];
        }
        const int stored = int(storedCount_);
        // Most entries are fill-ins, whose elements wait (see above); the stored elements
        // are listed once all are laid out.
        auto write = [&](int p, double real, double imag) {
            if (complex) {
                f.complex[2 * p] = real;
                f.complex[2 * p + 1] = imag;
            } else {
                f.real[p] = std::fabs(real) <= kNegligible ? 0.0 : real;
            }
        };
        singularStep_ = 0;
        typename AppendLog<LoggedFactor>::Reader upper(upperOut_);
        for (int k = 1; k <= n; ++k) {
            for (int i = upperEnd_[k - 1]; i < upperEnd_[k]; ++i) {
                const LoggedFactor& u = upper.Next();
                const int p = next[colPos_[std::abs(u.index)]]++;
                f.rowOf[p] = k;
                write(p, u.real, complex ? upperImag_[i] : 0.0);
            }
            const int d = f.diagPos[k];
            const int pivotId = diag_[k];
            const double pivotReal = diagReal_[k], pivotImag = complex ? diagImag_[k] : 0.0;
            f.rowOf[d] = k;
            // A stored pivot's element is known once the stored elements are placed.
            m_->diag[k] = pivotId < stored ? nullptr : FillInElement(pivotId, rowAt_[k], colAt_[k]);
            if (pivotId >= stored && !m_->diag[k]) return false;
            if (complex) {
                double rr = 0.0, ri = 0.0;
                bool usable = std::isfinite(pivotReal) && std::isfinite(pivotImag) &&
                              (pivotReal != 0.0 || pivotImag != 0.0);
                if (usable) {
                    ComplexReciprocal(pivotReal, pivotImag, &rr, &ri);
                    usable = std::isfinite(rr) && std::isfinite(ri);
                }
                if (!usable && !singularStep_) singularStep_ = k;
                f.complex[2 * d] = rr;
                f.complex[2 * d + 1] = ri;
            } else {
                double recip = 0.0;
                const bool usable = RealPivotReciprocal(pivotReal, &recip);
                if (!usable && !singularStep_) singularStep_ = k;
                f.real[d] = std::fabs(recip) <= kNegligible ? 0.0 : recip;
            }
        }
        // Each step's lower entries go to its column below the pivot, in row order. Their rows'
        // final places are known only now, so each column is sorted by them; a count by row
        // over all of them would take as much room again as the entries.
        upperOut_.Free();
        LargeVector<double>().swap(upperImag_);
        FreePivots();
        typename AppendLog<LoggedFactor>::Reader lower(lowerOut_);
        for (int k = 1; k <= n; ++k) {
            const int first = lowerEnd_[k - 1], count = lowerEnd_[k] - first;
            LowerFactor* const c = column.data();
            for (int i = 0; i < count; ++i) {
                const LoggedFactor& l = lower.Next();
                c[i] = {rowPos_[std::abs(l.index)], l.real, complex ? lowerImag_[first + i] : 0.0};
            }
            std::sort(c, c + count,
                      [](const LowerFactor& x, const LowerFactor& y) { return x.row < y.row; });
            int p = f.diagPos[k] + 1;
            for (int i = 0; i < count; ++i, ++p) {
                f.rowOf[p] = c[i].row;
                write(p, c[i].real, c[i].imag);
            }
        }
        // The stored elements at their places: every column lies in row order. The linked
        // columns are still those the ordering began from, by identity.
        for (int k = 1; k <= n; ++k) next[k] = f.storedStart[k];
        for (int c = 1; c <= n; ++c) {
            const int k = colPos_[c];
            const int* const begin = f.rowOf.data() + f.colStart[k];
            const int* const end = f.rowOf.data() + f.colStart[k + 1];
            for (MatrixElement* e = m_->firstInCol[c]; e; e = e->nextInCol) {
                const int p = int(std::lower_bound(begin, end, rowPos_[e->row]) - f.rowOf.data());
                f.storedPos[next[k]] = p;
                f.storedElement[next[k]++] = e;
                if (p == f.diagPos[k]) m_->diag[k] = e;
            }
        }
        // Each column's stored elements in the order of their places, so that columns with
        // no fill-in are gathered as one run (see GatherColumns).
        std::vector<std::pair<int, MatrixElement*>> placed;
        try {
            for (int k = 1; k <= n; ++k) {
                const int first = f.storedStart[k], last = f.storedStart[k + 1];
                if (std::is_sorted(f.storedPos.data() + first, f.storedPos.data() + last)) continue;
                placed.clear();
                for (int i = first; i < last; ++i) placed.emplace_back(f.storedPos[i], f.storedElement[i]);
                std::sort(placed.begin(), placed.end());
                for (int i = first; i < last; ++i) std::tie(f.storedPos[i], f.storedElement[i]) = placed[i - first];
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        f.noFillIns = f.storedStart[n + 1] == f.colStart[n + 1];
        m_->linksPending = true;
        return true;
    }
    int SingularStep() const { return singularStep_; }

    // After a failed ordering: every fill-in gets its element, the elements get their
    // indices as they stand and every row and column is linked in order again.
    void Relink() {
        if (!MakeFillInElements()) m_->error = kMatrixNoMemory;
        cols_.Free();
        rows_.Free();
        auto renumber = [this](MatrixElement& e) {
            e.row = rowPos_[e.row];
            e.col = colPos_[e.col];
        };
        m_->elements.ForEach(renumber);
        m_->fillIns.ForEach(renumber);
        RelinkByLists();
    }

    // The same links through the lists alone, for when memory runs out.
    void RelinkByLists() {
        std::fill(m_->firstInCol.begin(), m_->firstInCol.end(), nullptr);
        auto toColumn = [this](MatrixElement& e) {
            e.nextInCol = m_->firstInCol[e.col];
            m_->firstInCol[e.col] = &e;
        };
        m_->elements.ForEach(toColumn);
        m_->fillIns.ForEach(toColumn);
        // Rows in column order from the columns, then columns in row order from the rows.
        LinkRows(m_);
        std::fill(m_->firstInCol.begin(), m_->firstInCol.end(), nullptr);
        for (int row = m_->size; row >= 1; --row) {
            for (MatrixElement* e = m_->firstInRow[row]; e; e = e->nextInRow) {
                e->nextInCol = m_->firstInCol[e->col];
                m_->firstInCol[e->col] = e;
            }
        }
        std::fill(m_->diag.begin(), m_->diag.end(), nullptr);
        for (int k = 1; k <= m_->size; ++k)
            for (MatrixElement* e = m_->firstInCol[k]; e && e->row <= k; e = e->nextInCol)
                if (e->row == k) m_->diag[k] = e;
    }

  private:
    // Every fill-in made so far gets its element, found where the ordering left it: the
    // factors of the steps done, the entries of the failed step's row that already left
    // their columns, and the active part. A step's pivot row and column keep their
    // identities at its index from then on. A logged entry is nowhere else, so it gets a
    // new element; a pivot's may have one from Pack already. False when memory runs out.
    bool MakeFillInElements() {
        const int n = m_->size, stored = int(storedCount_);
        bool made = true;
        auto make = [&](int id, int rowId, int colId) {
            if (made && id >= stored && !FillInElement(id, rowId, colId)) made = false;
        };
        auto makeLogged = [&](int rowId, int colId) {
            MatrixElement* e = made ? m_->fillIns.Take() : nullptr;
            if (e)
                *e = MatrixElement{0.0, 0.0, rowId, colId, nullptr, nullptr};
            else
                made = false;
        };
        // Steps before step_ are done; a failed step's pivot column is still active.
        const int done = std::min(step_ - 1, n), rowsLogged = std::min(step_, n);
        for (int k = 1; k <= done; ++k) make(diag_[k], rowAt_[k], colAt_[k]);
        int k = 1, i = 0;
        upperOut_.ForEach([&](const LoggedFactor& u) {
            while (k <= rowsLogged && i >= upperEnd_[k]) ++k;
            if (k <= rowsLogged && u.index < 0) makeLogged(rowAt_[k], -u.index);
            ++i;
        });
        k = 1, i = 0;
        lowerOut_.ForEach([&](const LoggedFactor& l) {
            while (k <= done && i >= lowerEnd_[k]) ++k;
            if (k <= done && l.index < 0) makeLogged(-l.index, colAt_[k]);
            ++i;
        });
        if (step_ <= n)
            for (int c = 1; c <= n; ++c)
                ForEachInColumn(c, [&](const ActiveEntry& e) { make(e.id, e.row, c); });
        return made;
    }

    // The stored elements in id order, as Allocate numbers them: column by column, each
    // column's list from its last element up; `expected` of them. With `colLength` and
    // `rowLength` (zeroed, by index) it counts the elements of each column and row, and
    // notes whether any has an imaginary part. The elements' count.
    size_t GatherStoredElements(LargeVector<MatrixElement*>* out, size_t expected,
                                LargeVector<int>* colLength, LargeVector<int>* rowLength) {
        // Written through a pointer into room for the count expected, which the matrix
        // keeps exact; the room doubles should it not be.
        ResizeWritten(*out, std::max<size_t>(expected, 1));
        MatrixElement** at = out->data();
        MatrixElement** end = at + out->size();
        for (int c = 1; c <= m_->size; ++c) {
            MatrixElement** first = at;
            for (MatrixElement* e = m_->firstInCol[c]; e; e = e->nextInCol) {
                if (at == end) {
                    const size_t done = size_t(at - out->data()), from = size_t(first - out->data());
                    if (done >= size_t(INT_MAX)) throw std::bad_alloc();
                    out->resize(2 * out->size());
                    at = out->data() + done;
                    first = out->data() + from;
                    end = out->data() + out->size();
                }
                *at++ = e;
                if (rowLength) {
                    ++(*rowLength)[e->row];
                    withImag_ = withImag_ || e->imag != 0.0;
                }
            }
            if (colLength) (*colLength)[c] = int(at - first);
            std::reverse(first, at);
        }
        const size_t count = size_t(at - out->data());
        if (count > size_t(INT_MAX)) throw std::bad_alloc();
        out->resize(count);
        return count;
    }

    // What only the elimination reads goes before the factors are laid out, so that the
    // two do not add up. The identities at each index stay for Relink, the pivots of the
    // steps done until the factors have them (FreePivots).
    void FreeEliminationArrays() {
        drop(rowState_), drop(met_), drop(byId_), drop(knownLargest_);
        drop(blockLow_), drop(lower_), drop(lowerById_);
        drop(missing_), drop(upper_), drop(upperAt_);
        placeOf_.Free();
        imag_.Free();
        FreeOrderingArrays(m_);
    }
    void FreePivots() { drop(diag_), drop(diagReal_), drop(diagImag_); }
    static constexpr auto drop = [](auto& v) { std::remove_reference_t<decltype(v)>().swap(v); };

    // The element of a fill-in (by id), made on first need with its row and column
    // identities for indices; null when memory runs out.
    MatrixElement* FillInElement(int id, int rowId, int colId) {
        const size_t at = size_t(id) - storedCount_;
        if (fillInElement_.size() <= at)
            fillInElement_.resize(idCount_ - storedCount_, nullptr);
        if (!fillInElement_[at]) {
            MatrixElement* e = m_->fillIns.Take();
            if (!e) return nullptr;
            *e = MatrixElement{0.0, 0.0, rowId, colId, nullptr, nullptr};
            fillInElement_[at] = e;
        }
        return fillInElement_[at];
    }

    // Visits the entries of an active column (by identity). They all lie at or below the
    // step: a pivot row's entries leave every active column as its step eliminates them.
    template <class F>
    void ForEachInColumn(int colId, F&& f) {
        ActiveEntry* col = cols_.Data(colId);
        for (int i = 0, n = cols_.Size(colId); i < n; ++i) f(col[i]);
    }
    // Visits the entries of a row at or right of the step.
    template <class F>
    void ForEachInRow(int rowId, F&& f) {
        RowEntry* row = rows_.Data(rowId);
        int kept = 0;
        for (int i = 0, n = rows_.Size(rowId); i < n; ++i) {
            if (colPos_[row[i].col] < step_) continue;
            row[kept] = row[i];
            f(row[kept]);
            ++kept;
        }
        rows_.Shrink(rowId, kept);
    }

    // Finds the element at internal (i, i), if any, and keeps it as that diagonal.
    void FindDiagonal(int i) {
        const ActiveEntry* found = nullptr;
        const int rowId = rowAt_[i];
        ForEachInColumn(colAt_[i], [&](ActiveEntry& e) {
            if (e.row == rowId) found = &e;
        });
        SetDiagonal(i, found ? found->id : kNoEntry, found);
    }

    void CountMarkowitz() {
        for (int i = 1; i <= m_->size; ++i) {
            m_->markowitzRow[i] = int32_t(rows_.Size(i)) - 1;
            m_->markowitzCol[i] = int32_t(cols_.Size(i)) - 1;
        }
        m_->singletons = 0;
        productCount_.fill(0);
        for (int i = 1; i <= m_->size; ++i) {
            m_->markowitzProd[i] = Product(m_->markowitzRow[i], m_->markowitzCol[i]);
            ++productCount_[ProductBucket(m_->markowitzProd[i])];
            if (m_->markowitzProd[i] == 0) ++m_->singletons;
        }
        blockLow_.assign((m_->size >> kBlockShift) + 1, INT32_MAX);
        knownLargest_.assign(m_->size + 1, kUnknown);
        for (int i = 1; i <= m_->size; ++i) LowerBlock(i);
    }

    // The searches scan the products from the last index down to the step. Indices go in
    // blocks of 64 with a lower bound of each block's products, so a scan skips a block
    // where no product can qualify. A bound is lowered whenever a product is written and
    // made exact again when a scan enters its block.
    static constexpr int kBlockShift = 6;
    static constexpr int kBlockLast = (1 << kBlockShift) - 1;
    void LowerBlock(int i) {
        int32_t& low = blockLow_[i >> kBlockShift];
        low = std::min(low, m_->markowitzProd[i]);
    }

    // How many indices from the step on have each small product, the larger ones together
    // in the last bucket: a search that has ties enough at one product reads here whether a
    // pivot of product 0 or 1, which makes no fill-in on a tree, is left further down,
    // which it would otherwise never reach. Taking the ties left the leaves of trees and
    // the ends of chains for pivots that fill in.
    static constexpr int kCountedProducts = 2;
    std::array<int, kCountedProducts + 1> productCount_{};
    static int ProductBucket(int32_t product) {
        return product <= 0 ? 0 : product < kCountedProducts ? product : kCountedProducts;
    }
    void WriteProduct(int i, int32_t now) {
        int32_t& product = m_->markowitzProd[i];
        --productCount_[ProductBucket(product)];
        ++productCount_[ProductBucket(now)];
        product = now;
        LowerBlock(i);
    }
    // The product of index i from its counts, the singleton count kept in step.
    void UpdateProduct(int i) {
        const int32_t old = m_->markowitzProd[i];
        const int32_t now = Product(m_->markowitzRow[i], m_->markowitzCol[i]);
        WriteProduct(i, now);
        if (old == 0 && now != 0)
            --m_->singletons;
        else if (old != 0 && now == 0)
            ++m_->singletons;
    }
    // Whether an index from the step on has a product of 0 or 1 below `product`.
    bool NoFillPivotLeft(int64_t product) const {
        return (product > 0 && productCount_[0] > 0) || (product > 1 && productCount_[1] > 0);
    }

    // Visits the slots from size+1 down whose products are at most `bound()`, read again
    // after every visit, until `visit(slot)` returns false; the sentinel below the step
    // passes any bound a search uses, so it ends the scan. The bound never rises, so a block
    // lying wholly between the step and the size is read once: its slots at most the bound
    // become a mask, whose bits are taken highest first and checked against the bound of
    // the moment. Blocks whose products all exceed the bound are skipped.
    // Bit i: whether prod[i] is at most `bound`, for the 64 products of a block.
    static uint64_t BlockMask(const int32_t* prod, int64_t bound) {
        const int32_t limit = int32_t(std::clamp<int64_t>(bound, INT32_MIN, INT32_MAX));
        uint64_t bits = 0;
#if defined(__SSE2__)
        // Sixteen products at a time: the comparisons' all-ones and zeros stay so when
        // narrowed to bytes, one bit each.
        const __m128i above = _mm_set1_epi32(limit);
        auto over = [&](int i) {
            return _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(prod + i)),
                                   above);
        };
        for (int i = 0; i <= kBlockLast; i += 16) {
            const __m128i low = _mm_packs_epi32(over(i), over(i + 4));
            const __m128i high = _mm_packs_epi32(over(i + 8), over(i + 12));
            const int overMask = _mm_movemask_epi8(_mm_packs_epi16(low, high));
            bits |= uint64_t(~overMask & 0xFFFF) << i;
        }
#else
        for (int i = 0; i <= kBlockLast; ++i) bits |= uint64_t(prod[i] <= limit) << i;
#endif
        return bits;
    }
    template <class Bound, class Visit>
    void ScanSlots(Bound bound, Visit visit) {
        const int32_t* prod = m_->markowitzProd.data();
        int64_t limit = bound();
        uint64_t bits = 0;  // the slots of the block at `slot` still to be looked at
        for (int slot = m_->size + 2;;) {
            int next;
            if (bits) {
                const int b = kBlockLast - __builtin_clzll(bits);
                bits &= ~(uint64_t(1) << b);
                next = slot + b;
                if (prod[next] > limit) continue;
            } else {
                next = --slot;
                const int base = slot & ~kBlockLast;
                if (base >= step_ && base + kBlockLast <= m_->size) {
                    // A whole block, entered at its top.
                    slot = base;
                    int32_t& low = blockLow_[base >> kBlockShift];
                    if (low > limit) continue;
                    bits = BlockMask(prod + base, limit);
                    // A block with nothing at most the bound is above it until a product
                    // falls.
                    if (bits == 0) low = int32_t(std::max<int64_t>(low, limit + 1));
                    continue;
                }
                // The partial blocks at the top and at the step, slot by slot.
                if (prod[next] > limit) continue;
            }
            if (!visit(next)) return;
            limit = bound();
        }
    }

    double DiagonalMagnitude(int i) const {
        const double re = diagReal_[i];
        if (!withImag_) return re < 0 ? -re : re;
        const double im = diagImag_[i];
        return (re < 0 ? -re : re) + (im < 0 ? -im : im);
    }
    void SetDiagonal(int i, int d, const ActiveEntry* value) {
        diag_[i] = d;
        diagReal_[i] = value ? value->real : 0.0;
        if (withImag_) diagImag_[i] = value ? imag_[value->id] : 0.0;
    }

    // By index: the largest magnitude in the column at or below the step, the diagonal's row
    // excluded, or a lower bound of it, as far as known. A column changes only when it is
    // right of a pivot (its values are updated and the pivot row leaves it), and an index's
    // row and column change only by an exchange, so the answer is kept until then
    // (UpdateMarkowitzCounts, ExchangeRows, ExchangeColumns). Kept by index, it lies next
    // to those the searches judge before and after it. A magnitude kept is never -0 and a
    // lower bound is kept only when above 0, so one double tells all: the magnitude itself
    // when exact, the bound negated, -0 when unknown. (No NaN: comparing it would raise the
    // invalid-operation flag the ordering checks at its end.)
    static constexpr double kUnknown = -0.0;
    LargeVector<double> knownLargest_;

    // Largest magnitude in the column of the diagonal of index i at or below the step, its
    // own row excluded: its ratio to 1 where no ratio is too large, so the walk is whole
    // (an infinite magnitude ends it with the same answer).
    double LargestOtherInColumn(int i) {
        return TieRatio(i, 1.0, std::numeric_limits<double>::infinity());
    }

    // LargestOtherInColumn / mag for the diagonal of index i, where only a ratio below
    // `best` matters: the walk stops once the ratio cannot come below it, keeps the largest
    // magnitude so far as a lower bound and returns a ratio not below `best`. Division by a
    // positive magnitude keeps the order of the values, so the choice is the same as with
    // the whole column. A kept bound answers as well while the column stands, as long as
    // the ratio it gives is not below `best` either: the searches of later steps judge
    // mostly the same ties, whose columns are then not walked again.
    double TieRatio(int i, double mag, double best) {
        double& known = knownLargest_[i];
        if (!std::signbit(known)) return known / mag;
        if (known < 0.0) {
            const double ratio = -known / mag;
            if (!(ratio < best)) return ratio;
        }
        const int rowId = rowAt_[i], colId = colAt_[i];
        double largest = 0.0;
        const ActiveEntry* col = cols_.Data(colId);
        for (int k = 0, n = cols_.Size(colId); k < n; ++k) {
            const double m = Magnitude(col[k]);
            if (m > largest && col[k].row != rowId) {
                largest = m;
                if (!(largest / mag < best)) {
                    known = -largest;
                    return largest / mag;
                }
            }
        }
        known = largest;
        return largest / mag;
    }

    // Whether a pivot of magnitude `mag` passes the relative threshold against the largest
    // (other) magnitude of its column: above that times the threshold, or at least as large.
    // At a threshold of 1 (largest-of-column pivoting) only the second can hold. Refusing
    // the ties, the whole-matrix search, whose column's largest is the candidate itself or
    // above it, accepted nothing and fell back on the largest entry of the active part,
    // wherever it lay: the column maxima are now chosen among by their products.
    bool PassesThreshold(double mag, double largest) const {
        return mag > m_->relThreshold * largest || mag >= largest;
    }
    // The bound the ratios of PassesThreshold's candidates (largest other / mag) stay
    // below: the threshold's reciprocal, or just above 1 where that is 1, so a tie passes.
    double RatioBound() const {
        const double bound = 1.0 / m_->relThreshold;
        return bound > 1.0 ? bound : std::nextafter(1.0, 2.0);
    }

    // The magnitude of the entry at (row, column) by identity; it must exist.
    double MagnitudeAt(int rowId, int colId) {
        double mag = 0.0;
        ForEachInColumn(colId, [&](ActiveEntry& e) {
            if (e.row == rowId) mag = Magnitude(e);
        });
        return mag;
    }

    int SearchSingletonPivot() {
        const int n = m_->size;
        int32_t* prod = m_->markowitzProd.data();
        const int saved = m_->singletons;
        --m_->singletons;  // on the assumption of success
        prod[n + 1] = prod[step_];
        prod[step_ - 1] = 0;  // stops the scan
        int tries = saved;
        int pivot = kNoEntry;
        if (tries > 0) ScanSlots([] { return int64_t(0); }, [&](int slot) {
            if (prod[slot] != 0) return true;
            int i = slot;
            if (i < step_) return false;
            if (i > n) i = step_;
            const int d = diag_[i];
            if (d == kNoEntry) return false;  // off-diagonal singletons are left to the others
            double mag = DiagonalMagnitude(i);
            if (mag > m_->absThreshold && PassesThreshold(mag, LargestOtherInColumn(i))) {
                pivot = i;
                return false;
            }
            return --tries > 0;
        });
        if (pivot == kNoEntry) m_->singletons = saved;
        return pivot;
    }

    // A pivot of product 0 or 1 left somewhere is looked for first, alone: that scan skips
    // the blocks of larger products rather than judging their ties on the way, and finds
    // what the whole scan would (it visits the slots in the same order and ends its ties
    // at the smallest product).
    int QuickSearchDiagonalPivot() {
        if (productCount_[0] + productCount_[1] > 0) {
            const int i = QuickSearchDiagonalPivotAtMost(1);
            if (i != kNoEntry) return i;
        }
        return QuickSearchDiagonalPivotAtMost(INT64_MAX);
    }
    // The scan of ScanSlots written out for this search, which runs at every step and on a
    // grid judges dozens of tied diagonals each time: the bound kept in a register and
    // updated only when a candidate changes it, and a missing diagonal refused by its kept
    // value of 0 where the absolute threshold is not negative. Among the products at most
    // `bound`.
    int QuickSearchDiagonalPivotAtMost(int64_t bound) {
        const int n = m_->size;
        int32_t* prod = m_->markowitzProd.data();
        prod[n + 1] = prod[step_];
        prod[step_ - 1] = -1;  // stops the scan
        int ties[kMaxMarkowitzTies];  // by index
        double tieMagnitude[kMaxMarkowitzTies];
        int lastTie = -1;
        int64_t smallest = INT64_MAX;
        // With the ties full only a smaller product can change the choice.
        int64_t limit = bound;
        int lone = kNoEntry;
        const double absThreshold = m_->absThreshold;
        // A missing diagonal's kept value is 0 (SetDiagonal), which only a negative threshold
        // lets through.
        const bool checkMissing = !(absThreshold >= 0.0);
        const int* diag = diag_.data();
        // False when the scan ends: a lone diagonal taken, or ties enough.
        auto visit = [&](int slot, int i) __attribute__((always_inline)) {
            const double mag = DiagonalMagnitude(i);
            if (!(mag > absThreshold)) return true;  // also refuses a NaN
            if (checkMissing && diag[i] == kNoEntry) return true;
            const int32_t product = prod[slot];
            if (product == 1 && TakeLoneDiagonal(i, mag)) {
                lone = i;
                return false;
            }
            if (product < smallest) {
                smallest = product;
                limit = product;
                lastTie = 0;
                ties[0] = i;
                tieMagnitude[0] = mag;
            } else {
                // Equal: a larger product is above the limit, and full ties lower it.
                ties[++lastTie] = i;
                tieMagnitude[lastTie] = mag;
                // Ties enough end the scan unless a pivot of product 0 or 1 is left below.
                if (lastTie >= smallest * kTiesMultiplier) {
                    if (!NoFillPivotLeft(smallest)) return false;
                    limit = smallest - 1;
                }
                if (lastTie == kMaxMarkowitzTies - 1) limit = smallest - 1;
            }
            return true;
        };
        // Slot size+1 stands for the step; then the slots from the size down to the step
        // (which is thus judged twice, as the order always has), block by block by masks.
        bool going = prod[n + 1] > limit || visit(n + 1, step_);
        for (int slot = n; going && slot >= step_;) {
            const int base = slot & ~kBlockLast;
            slot = base - 1;
            int32_t& low = blockLow_[base >> kBlockShift];
            if (low > limit) continue;
            uint64_t bits = BlockMask(prod + base, limit);
            // The partial blocks at the top and at the step: their slots from the step to
            // the size only (the products are kept to a whole block, see
            // AllocateOrderingArrays).
            if (base + kBlockLast > n) bits &= ~uint64_t(0) >> (kBlockLast - (n - base));
            if (base < step_) bits &= ~uint64_t(0) << (step_ - base);
            if (bits == 0) low = int32_t(std::max<int64_t>(low, limit + 1));
            while (bits) {
                const int b = kBlockLast - __builtin_clzll(bits);
                bits &= ~(uint64_t(1) << b);
                if (prod[base + b] > limit) continue;
                if (!visit(base + b, base + b)) {
                    going = false;
                    break;
                }
            }
        }
        if (lone != kNoEntry) return lone;
        int chosen = kNoEntry;
        double bestRatio = RatioBound();
        for (int t = 0; t <= lastTie; ++t) {
            double ratio = TieRatio(ties[t], tieMagnitude[t], bestRatio);
            if (ratio < bestRatio) {
                chosen = ties[t];
                bestRatio = ratio;
            }
        }
        return chosen;
    }

    // A diagonal of product 1 has one other entry in its row and one in its column. It is
    // taken at once when they lie symmetric and it is the largest of the three. The others
    // are looked at right of and below the diagonal, or anywhere when neither is there.
    [[gnu::noinline]] bool TakeLoneDiagonal(int i, double mag) {
        const int rowId = rowAt_[i], colId = colAt_[i];
        int otherCol = 0;  // identities; 0 for none
        int otherRow = 0;
        double otherInColMag = 0.0;
        ForEachInRow(rowId, [&](const RowEntry& entry) {
            const int c = entry.col;
            if (c != colId) otherCol = c;
        });
        ForEachInColumn(colId, [&](ActiveEntry& e) {
            if (e.row != rowId) {
                otherRow = e.row;
                otherInColMag = Magnitude(e);
            }
        });
        int inRow = otherCol && colPos_[otherCol] > i ? otherCol : 0;
        int inCol = otherRow && rowPos_[otherRow] > i ? otherRow : 0;
        if (!inRow && !inCol) {
            inRow = otherCol;
            inCol = otherRow;
        }
        return inRow && inCol && colPos_[inRow] == rowPos_[inCol] &&
               mag >= std::max(MagnitudeAt(rowId, inRow), otherInColMag);
    }

    int SearchDiagonalPivot() {
        const int n = m_->size;
        int32_t* prod = m_->markowitzProd.data();
        prod[n + 1] = prod[step_];
        int chosen = kNoEntry;
        int64_t smallest = INT64_MAX;
        double acceptedRatio = 0.0;
        int64_t ties = 0;
        for (int slot = n + 1; slot > step_; --slot) {
            if (prod[slot] > smallest) continue;
            const int i = slot > n ? step_ : slot;
            const int d = diag_[i];
            if (d == kNoEntry) continue;
            double mag = DiagonalMagnitude(i);
            if (!(mag > m_->absThreshold)) continue;
            double largest = LargestOtherInColumn(i);
            if (!PassesThreshold(mag, largest)) continue;
            if (prod[slot] < smallest) {
                chosen = i;
                smallest = prod[slot];
                acceptedRatio = largest / mag;
                ties = 0;
            } else {
                ++ties;
                double ratio = largest / mag;
                if (ratio < acceptedRatio) {
                    chosen = i;
                    acceptedRatio = ratio;
                }
                if (ties >= smallest * kTiesMultiplier) return chosen;
            }
        }
        return chosen;
    }


    Pivot SearchWholeMatrixPivot() {
        Pivot chosen, largestSeen;
        double largestMag = 0.0;
        int64_t smallest = INT64_MAX;
        double acceptedRatio = 0.0;
        int64_t ties = 0;
        for (int col = step_; col <= m_->size; ++col) {
            double largestInCol = 0.0;
            ForEachInColumn(colAt_[col], [&](ActiveEntry& e) {
                largestInCol = std::max(largestInCol, Magnitude(e));
            });
            if (largestInCol == 0.0) continue;
            const ActiveEntry* entries = cols_.Data(colAt_[col]);
            byId_.assign(entries, entries + cols_.Size(colAt_[col]));
            std::sort(byId_.begin(), byId_.end(),
                      [](const ActiveEntry& x, const ActiveEntry& y) { return x.id > y.id; });
            for (const ActiveEntry& e : byId_) {
                double mag = Magnitude(e);
                if (mag > largestMag) {
                    largestSeen = {e.row, colAt_[col]};
                    largestMag = mag;
                }
                int32_t product = Product(m_->markowitzRow[rowPos_[e.row]], m_->markowitzCol[col]);
                if (product > smallest) continue;
                if (!(PassesThreshold(mag, largestInCol) && mag > m_->absThreshold)) continue;
                if (product < smallest) {
                    chosen = {e.row, colAt_[col]};
                    smallest = product;
                    acceptedRatio = largestInCol / mag;
                    ties = 0;
                } else {
                    ++ties;
                    double ratio = largestInCol / mag;
                    if (ratio < acceptedRatio) {
                        chosen = {e.row, colAt_[col]};
                        acceptedRatio = ratio;
                    }
                    if (ties >= smallest * kTiesMultiplier) return chosen;
                }
            }
        }
        if (chosen.row) return chosen;
        if (largestMag > 0.0) return largestSeen;
        m_->error = kMatrixSingular;
        return {};
    }

    // The searches in order: singletons, quick diagonal, diagonal, the whole matrix.
    // The diagonal searches give the pivot's index, kNoEntry for none.
    Pivot SelectPivot() {
        int i = kNoEntry;
        if (m_->singletons > 0) i = SearchSingletonPivot();
        if (i == kNoEntry) i = QuickSearchDiagonalPivot();
        if (i == kNoEntry) i = SearchDiagonalPivot();
        if (i == kNoEntry) return SearchWholeMatrixPivot();
        return {rowAt_[i], colAt_[i]};
    }

    void ExchangeRows(int a, int b) {
        knownLargest_[a] = knownLargest_[b] = kUnknown;
        std::swap(rowAt_[a], rowAt_[b]);
        rowPos_[rowAt_[a]] = a;
        rowPos_[rowAt_[b]] = b;
        std::swap(m_->markowitzRow[a], m_->markowitzRow[b]);
    }

    void ExchangeColumns(int a, int b) {
        knownLargest_[a] = knownLargest_[b] = kUnknown;
        std::swap(colAt_[a], colAt_[b]);
        colPos_[colAt_[a]] = a;
        colPos_[colAt_[b]] = b;
        std::swap(m_->markowitzCol[a], m_->markowitzCol[b]);
    }

    // The matrix's maps between external and internal indices, from the places of the
    // identities; once, when the ordering ends (or fails). An exchange leaves them alone: at
    // the rows' and columns' first places, which follow no order, they cost a miss or two
    // per exchange, where setting them all at the end reads them in order.
    void SyncExternalMaps() {
        SyncExternalMap(m_->intToExtRow, m_->extToIntRow, rowPos_);
        SyncExternalMap(m_->intToExtCol, m_->extToIntCol, colPos_);
    }
    // Until then the internal-to-external map is by identity (an identity is the index it
    // had when the ordering began), so it serves as the external index of each identity
    // with no copy: the other map is set from it, then it from the other, which holds
    // exactly the external indices in use (-1 elsewhere), in one pass each.
    void SyncExternalMap(std::vector<int>& intToExt, LargeVector<int>& extToInt,
                         const LargeVector<int>& pos) {
        const int n = m_->size;
        for (int id = 1; id <= n; ++id) extToInt[intToExt[id]] = pos[id];
        for (size_t ext = 1; ext < extToInt.size(); ++ext)
            if (extToInt[ext] > 0) intToExt[extToInt[ext]] = int(ext);
    }

    void MovePivotToStep(Pivot pivot) {
        const int row = rowPos_[pivot.row];
        const int col = colPos_[pivot.col];
        if (row == step_ && col == step_) return;
        if (row == col) {
            // The step's row and column move together, and what is known of them with them.
            const double known = knownLargest_[step_];
            ExchangeRows(step_, row);
            ExchangeColumns(step_, col);
            knownLargest_[row] = known;
            std::swap(m_->markowitzProd[step_], m_->markowitzProd[row]);
            LowerBlock(step_);
            LowerBlock(row);
            std::swap(diag_[step_], diag_[row]);
            std::swap(diagReal_[step_], diagReal_[row]);
            if (withImag_) std::swap(diagImag_[step_], diagImag_[row]);
            return;
        }
        if (row != step_) {
            ExchangeRows(step_, row);
            UpdateProduct(row);
        }
        if (col != step_) {
            ExchangeColumns(step_, col);
            UpdateProduct(col);
        }
        FindDiagonal(col);
        FindDiagonal(row);
        FindDiagonal(step_);
        UpdateProduct(step_);
    }

    // Zero entries in column `colId` (at index `at`) for the rows of the pivot column at the
    // `count` places `missing_` lists, added to the active part in that order and given the step's
    // update. Their elements are made once the order is known, and only where something
    // needs them (see Pack). A column's fill-ins are made together, so its list grows once;
    // the products of the step's rows and columns are made again once it ends
    // (UpdateMarkowitzCounts) and nothing reads them before, so only the counts move here.
    void AddFillIns(int colId, int at, int count, double ur, double ui, bool complex) {
        const int first = NewIds(count);
        const int place = cols_.Size(colId);
        ActiveEntry* added = cols_.Extend(colId, count);
        int32_t* rowCount = m_->markowitzRow.data();
        int32_t* colCount = m_->markowitzCol.data();
        // The column's count can reach 1 only from 0, which is rare; then each fill-in
        // counts in turn, as the singletons' count must see the steps in order.
        const bool countEach = colCount[at] == 0;
        // In three loops, each with few values live: the entries, which are written in
        // order, the row lists, which are scattered, and the counts.
        const int diagRow = rowAt_[at];
        int* __restrict placeOf = placeOf_.data() + first;
        for (int j = 0; j < count; ++j) {
            const LowerEntry& l = lower_[missing_[j]];
            placeOf[j] = place + j;
            ActiveEntry& fill = added[j];
            fill = {l.row, first + j, 0.0};
            Subtract(fill, ur, ui, l, complex);
            if (l.row == diagRow) SetDiagonal(at, first + j, &fill);
        }
        for (int j = 0; j < count; ++j) rows_.Append(added[j].row, {colId, first + j});
        for (int j = 0; j < count; ++j) {
            const int row = rowPos_[added[j].row];
            if (++rowCount[row] == 1 && colCount[row] != 0) --m_->singletons;
            if (countEach && ++colCount[at] == 1 && rowCount[at] != 0) --m_->singletons;
        }
        if (!countEach) colCount[at] += count;
        m_->fillInCount += count;
        m_->elementCount += count;
    }

    // The first of `count` new entry ids. The arrays by id are longer than the ids in use
    // (idCount_) and grow by doubling, so a column's fill-ins cost no resize.
    int NewIds(int count) {
        const size_t first = idCount_;
        if (idCount_ + size_t(count) > size_t(INT_MAX)) throw std::bad_alloc();
        idCount_ += size_t(count);
        if (idCount_ > placeOf_.size()) GrowIdArrays(std::max(idCount_, 2 * placeOf_.size()));
        // A fill-in's imaginary part starts at 0.
        if (withImag_) std::fill(imag_.data() + first, imag_.data() + idCount_, 0.0);
        return int(first);
    }
    // The room beyond the ids in use is left unset (its pages untouched).
    void GrowIdArrays(size_t size) {
        placeOf_.Resize(size);
        if (withImag_) imag_.Resize(size);
    }

    void Subtract(ActiveEntry& target, double ur, double ui, const LowerEntry& l, bool complex) {
        if (complex) {
            target.real -= ur * l.real - ui * l.imag;
            imag_[target.id] -= ur * l.imag + ui * l.real;
        } else if (std::fabs(ur) > kNegligible && std::fabs(l.real) > kNegligible) {
            target.real -= ur * l.real;
        }
    }

    // The first touch of each upper column (its pivot-row entry, its ends) misses the cache;
    // asking for the columns a few ahead hides part of it.
    static constexpr size_t kColumnsAhead = 4;
    // Right-looking elimination of the step; false when the pivot is zero. Each row's state
    // tells in one look-up whether a column walk updates its entry, and from which value.
    bool Eliminate() {
        const int pivotRow = rowAt_[step_], pivotCol = colAt_[step_];
        const bool complex = m_->complex;
        const ActiveEntry* p = nullptr;
        // The pivot column as it lies; its order by id is sorted only once a column of the
        // step takes fill-ins (SortLowerById).
        // The step's arrays only grow, with their counts kept apart, and are written through
        // pointers: a push_back's stored end, or a resize's call, costs more than the write.
        Room(lower_, cols_.Size(pivotCol));
        LowerEntry* lowerEnd = lower_.data();
        ForEachInColumn(pivotCol, [&](ActiveEntry& e) {
            if (e.row == pivotRow)
                p = &e;
            else
                *lowerEnd++ = {e.row, e.id, e.real, withImag_ ? imag_[e.id] : 0.0};
        });
        lowerCount_ = int(lowerEnd - lower_.data());
        bool byIdSorted = false;
        if (Magnitude(*p) == 0.0) {
            SyncExternalMaps();
            MarkMatrixSingular(m_, step_);
            return false;
        }
        Room(upper_, rows_.Size(pivotRow));
        Room(upperAt_, rows_.Size(pivotRow));
        int upperCount = 0;
        ForEachInRow(pivotRow, [&](const RowEntry& entry) {
            const int c = entry.col;
            if (c != pivotCol) {
                upper_[upperCount] = c;
                upperAt_[upperCount++] = entry.id;
            }
        });
        upperCount_ = upperCount;
        // The places by id in a loop of their own: the look-ups, which mostly miss the
        // cache, then overlap.
        for (int j = 0; j < upperCount; ++j) upperAt_[j] = placeOf_[upperAt_[j]];
        double pr, pi = 0.0;
        if (complex)
            ComplexReciprocal(p->real, imag_[p->id], &pr, &pi);
        else
            pr = 1.0 / p->real;
        // The pivot stays at its step as its diagonal, for the factors: a step done is never
        // searched, exchanged or updated again.
        diag_[step_] = p->id;
        diagReal_[step_] = p->real;
        if (withImag_) diagImag_[step_] = imag_[p->id];
        const int stored = int(storedCount_);
        LoggedFactor* lowerOut = lowerOut_.Extend(size_t(lowerCount_));
        for (int k = 0; k < lowerCount_; ++k)
            lowerOut[k] = {lower_[k].id < stored ? lower_[k].row : -lower_[k].row, lower_[k].real};
        if (complex)
            for (int k = 0; k < lowerCount_; ++k) lowerImag_.push_back(lower_[k].imag);
        // Checked by Run once the step ends: a count past INT_MAX fails the ordering.
        lowerEnd_[step_] = int(lowerOut_.Size());
        const int lowerCount = lowerCount_;
        // Real arithmetic skips a product when either factor is at most 1e-100: the pivot
        // column's such values count as 0, the pivot row's are tested column by column.
        for (int k = 0; k < lowerCount; ++k) {
            const double value = lower_[k].real;
            rowState_[lower_[k].row] = {std::fabs(value) > kNegligible ? value : 0.0, k + 1};
        }
        // The states of the pivot column's rows add up to this; a column's rows are distinct,
        // so the states met add up to it only when the column holds every one of them.
        const int64_t allMet = int64_t(lowerCount) * (lowerCount + 1) / 2;
        if (met_.size() < size_t(lowerCount) + 1) met_.resize(lowerCount + 1, 0);
        LoggedFactor* upperOut = upperOut_.Extend(size_t(upperCount));
        for (int j = 0; j < upperCount; ++j) {
            if (j + int(kColumnsAhead) < upperCount) {
                const int a = upper_[j + kColumnsAhead];
                const ActiveEntry* ahead = cols_.Data(a);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + upperAt_[j + kColumnsAhead]);
                __builtin_prefetch(ahead + cols_.Size(a) - 1);
            }
            const int c = upper_[j];
            ActiveEntry* col = cols_.Data(c);
            int length = cols_.Size(c);
            const int u = upperAt_[j];
            // The pivot row's entry, scaled by the pivot's reciprocal, is a number of the
            // upper factor and leaves the column.
            double ur, ui = 0.0;
            const ActiveEntry& ue = col[u];
            if (complex) {
                const double uim = imag_[ue.id];
                ur = ue.real * pr - uim * pi;
                ui = ue.real * pi + uim * pr;
            } else {
                ur = ue.real * pr;
            }
            upperOut[j] = {ue.id < stored ? c : -c, ur};
            if (complex) upperImag_.push_back(ui);
            col[u] = col[--length];
            placeOf_[col[u].id] = u;
            cols_.Shrink(c, length);
            ++upperEnd_[step_];
            if (++stamp_ == INT_MAX) {
                std::fill(met_.begin(), met_.end(), 0);
                stamp_ = 1;
            }
            const int at = colPos_[c], diagRow = rowAt_[at];
            int hits = 0;
            if (complex) {
                for (int i = 0; i < length; ++i) {
                    ActiveEntry& e = col[i];
                    const int s = int(rowState_[e.row].state);
                    if (s == 0) continue;
                    met_[s] = stamp_;
                    ++hits;
                    const LowerEntry& l = lower_[s - 1];
                    e.real -= ur * l.real - ui * l.imag;
                    imag_[e.id] -= ur * l.imag + ui * l.real;
                    if (e.row == diagRow) SetDiagonal(at, e.id, &e);
                }
            } else {
                // An infinite factor times a skipped 0 must stay skipped, not become NaN.
                const bool update = std::fabs(ur) > kNegligible;
                const bool guarded = std::isinf(ur);
                if (update && !guarded) {
                    // Which rows of a column the pivot column holds follows no pattern, so
                    // every entry takes the same path: a row outside it subtracts a product
                    // of 0. The states met are only summed: most columns of a dense part
                    // take no fill-in, and the rows of one that does are marked below.
                    const int64_t sum = WalkColumn(col, length, -ur);
                    const RowState* state = rowState_.data();
                    if (sum == allMet) {
                        hits = lowerCount;
                    } else {
                        int* met = met_.data();
                        const int stamp = stamp_;
                        for (ActiveEntry *e = col, *end = col + length; e != end; ++e)
                            met[state[e->row].state] = stamp;
                    }
                    // The diagonal's kept value takes the same subtraction, without a look-up
                    // of its entry or a test of its row's state: a row outside the pivot
                    // column has a value of 0 (a kept 0 may turn from -0 to +0, which no
                    // search tells apart).
                    if (diag_[at] != kNoEntry) diagReal_[at] -= ur * state[diagRow].value;
                } else {
                    for (int i = 0; i < length; ++i) {
                        ActiveEntry& e = col[i];
                        const RowState& r = rowState_[e.row];
                        if (r.state == 0) continue;
                        met_[r.state] = stamp_;
                        ++hits;
                        if (update && (!guarded || r.value != 0.0)) e.real -= ur * r.value;
                        if (e.row == diagRow) SetDiagonal(at, e.id, &e);
                    }
                }
            }
            if (hits == lowerCount) continue;
            if (!byIdSorted) {
                SortLowerById();
                byIdSorted = true;
            }
            // The fill-ins are made whatever the values, so the structure never depends on
            // them.
            Room(missing_, lowerCount);
            int missingCount = 0;
            {
                const int* __restrict byId = lowerById_.data();
                const int* __restrict met = met_.data();
                int* __restrict missing = missing_.data();
                const int stamp = stamp_;
                for (int i = 0; i < lowerCount; ++i) {
                    const int k = byId[i];
                    if (met[k + 1] != stamp) missing[missingCount++] = k;
                }
            }
            AddFillIns(c, at, missingCount, ur, ui, complex);
        }
        for (int k = 0; k < lowerCount; ++k) rowState_[lower_[k].row] = {0.0, 0};
        return true;
    }

    // The real update of one column by the step, `negUr` the pivot row's scaled entry
    // negated; returns the sum of the states of the rows met. Adding the negated product
    // gives the same bits as subtracting it (x - y is x + -y) and lets the addition read
    // the entry. Each row's value and state come in one 16-byte load, the states summed in
    // the upper lane of a vector. Unrolled by hand, four entries from one pointer: the
    // loop's own count, branch and pointer steps were a quarter of its work.
    int64_t WalkColumn(ActiveEntry* col, int length, double negUr) {
        const RowState* update = rowState_.data();
        ActiveEntry* e = col;
        ActiveEntry* const end = col + length;
#if defined(__SSE2__)
        const __m128d factor = _mm_set_sd(negUr);
        __m128i states = _mm_setzero_si128();
        auto step = [&](ActiveEntry& entry) {
            const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(update + entry.row));
            states = _mm_add_epi64(states, r);
            entry.real = _mm_cvtsd_f64(_mm_mul_sd(_mm_castsi128_pd(r), factor)) + entry.real;
        };
        for (ActiveEntry* end4 = col + (length & ~3); e != end4; e += 4) {
            step(e[0]);
            step(e[1]);
            step(e[2]);
            step(e[3]);
        }
        for (; e != end; ++e) step(*e);
        return _mm_cvtsi128_si64(_mm_unpackhi_epi64(states, states));
#else
        int64_t sum = 0;
        for (; e != end; ++e) {
            const RowState& r = update[e->row];
            sum += r.state;
            e->real = r.value * negUr + e->real;
        }
        return sum;
#endif
    }

    // The places in lower_ in the searches' order, ids highest first, which is the order a
    // column's fill-ins are made in. A column lies mostly in ascending id order (fill-ins are
    // appended; a leaving entry's place takes the last), so taken backwards an insertion
    // sort has few moves to make.
    void SortLowerById() {
        const int count = lowerCount_;
        Room(lowerById_, count);
        for (int j = 0; j < count; ++j) {
            const int k = count - 1 - j, id = lower_[k].id;
            int at = j;
            for (; at > 0 && lower_[lowerById_[at - 1]].id < id; --at)
                lowerById_[at] = lowerById_[at - 1];
            lowerById_[at] = k;
        }
    }

    void UpdateMarkowitzCounts() {
        for (int k = 0; k < lowerCount_; ++k) {
            const int row = rowPos_[lower_[k].row];
            --m_->markowitzRow[row];
            WriteProduct(row, Product(m_->markowitzRow[row], m_->markowitzCol[row]));
            if (m_->markowitzRow[row] == 0) ++m_->singletons;
        }
        for (int j = 0; j < upperCount_; ++j) {
            const int col = colPos_[upper_[j]];
            knownLargest_[col] = kUnknown;
            --m_->markowitzCol[col];
            WriteProduct(col, Product(m_->markowitzRow[col], m_->markowitzCol[col]));
            if (m_->markowitzCol[col] == 0 && m_->markowitzRow[col] != 0) ++m_->singletons;
        }
    }

    SparseMatrix* m_;
    int step_ = 1;
    LargeVector<int> rowAt_, colAt_;    // identity at each index
    LargeVector<int> rowPos_, colPos_;  // index of each identity
    ListStore<ActiveEntry> cols_;  // by column identity
    ListStore<RowEntry> rows_;     // by row identity
    static constexpr int kNoEntry = -1;
    // A row's state by identity while a step eliminates: the real value its entries are
    // updated with (0 when negligible) and 1 + its place among the pivot column's entries;
    // 0 and 0 for every other row. Together in 16 bytes, so the walk reads both at once.
    struct alignas(16) RowState {
        double value;
        int64_t state;
    };
    LargeVector<RowState> rowState_;
    // By state (slot 0 spare): the stamp of the last column walk that met the row.
    LargeVector<int> met_;
    int stamp_ = 0;
    LargeVector<ActiveEntry> byId_;  // a column in the searches' order
    // By index: the diagonal's present value; at a step done, its pivot's.
    LargeVector<double> diagReal_, diagImag_;
    LargeVector<int32_t> blockLow_;               // by block of indices: bound of the products
    // At least `count` long, the counts kept apart saying how much is in use. It takes the
    // room reserved first, then grows as a vector grows, to twice its size.
    template <class T>
    static void Room(LargeVector<T>& v, size_t count) {
        if (v.size() < count) GrowKeeping(v, std::max(count, 2 * v.size()));
    }
    LargeVector<LowerEntry> lower_;  // the pivot column as it lies, pivot excluded
    int lowerCount_ = 0;
    LargeVector<int> lowerById_;     // places in lower_, ids highest first
    LargeVector<int> missing_;       // places in lower_ a column takes fill-ins for
    // Entry ids below it are the stored elements', from it on fill-ins'.
    size_t storedCount_ = 0;
    size_t idCount_ = 0;  // ids in use; the arrays by id are longer
    GrowingArray<int> placeOf_;  // by entry id: its place in its column's array while active
    // By index: the diagonal entry's id, kNoEntry when none; at a step done, its pivot's.
    LargeVector<int> diag_;
    LargeVector<MatrixElement*> fillInElement_;  // by fill-in (id less the stored count)
    GrowingArray<double> imag_;  // by entry id: the imaginary part, when there is any
    bool withImag_ = false;  // a real matrix whose elements all have no imaginary part has none
    double Magnitude(const ActiveEntry& e) const {
        const double re = e.real < 0 ? -e.real : e.real;
        if (!withImag_) return re;
        const double im = imag_[e.id];
        return re + (im < 0 ? -im : im);
    }
    LargeVector<int> upper_;                 // the pivot row's columns, pivot excluded
    int upperCount_ = 0;
    LargeVector<int> upperAt_;               // where each one's entry lies in its column
    // The factors by step, as the elimination computed them (the pivots are kept as the
    // steps' diagonals): the pivot row right of the pivot (scaled) and the pivot column
    // below it; ends by step.
    AppendLog<LoggedFactor> upperOut_, lowerOut_;
    LargeVector<double> upperImag_, lowerImag_;
    LargeVector<int> upperEnd_, lowerEnd_;
    int singularStep_ = 0;
};

// A packed layout now matches the kept pivot order; its refactorisation plan is still to
// be made (PlanRefactor).
void MarkLayoutBuilt(PackedFactors& f, int n) {
    f.size = n;
    f.built = true;
    f.planned = false;
    ++f.layouts;
}

// The elements column by column, each column in row order, from the linked columns.
LargeVector<PlacedElement> ElementsByColumn(SparseMatrix* m) {
    LargeVector<PlacedElement> byColumn;
    byColumn.reserve(m->elementCount);
    for (int k = 1; k <= m->size; ++k)
        for (MatrixElement* e = m->firstInCol[k]; e; e = e->nextInCol)
            byColumn.push_back({e->row, k, e});
    return byColumn;
}

bool PlanListedUpdates(SparseMatrix* m, int64_t updates);
bool PlanRealRefactor(SparseMatrix* m);

// The most places a matrix without fill-ins has its updates listed for, complex and real.
// A nonlinear circuit refactors its real matrix at every iteration, which pays for a
// larger list: up to where the list and the loaded values, some 20 bytes a place, still
// fit a core's second-level cache.
constexpr int kLargestListedChain = 4096;
constexpr int kLargestListedRealChain = 16384;

// Chooses, for the packed layout, each step's addressing for refactoring (a dense scatter
// vector where the updates outweigh the column, positions elsewhere) and the blocks of
// nested columns. Done on the first refactorisation of a layout: the first factorisation
// has its numbers from the elimination and needs none of it.
bool PlanRefactor(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    const int n = m->size;
    try {
        ResizeWritten(m->directReal, n + 1);
        ResizeWritten(m->directComplex, n + 1);
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return false;
    }
    int64_t updates = 0;  // of the whole refactorisation: a lower factor of each step above
    // Through plain pointers: the flags' byte stores may alias anything, and the layout's
    // arrays were read again through the vectors after each one.
    const int* const colStart = f.colStart.data();
    const int* const diagPos = f.diagPos.data();
    const int* const rowOf = f.rowOf.data();
    uint8_t* const directReal = m->directReal.data();
    uint8_t* const directComplex = m->directComplex.data();
    for (int k = 1; k <= n; ++k) {
        const int s = colStart[k], d = diagPos[k];
        const int64_t nc = colStart[k + 1] - s;
        const int64_t nm = d - s;
        int64_t no = 0;
        for (int p = s; p < d; ++p) {
            const int j = rowOf[p];
            no += colStart[j + 1] - diagPos[j] - 1;
        }
        updates += no;
        directReal[k] = nm + no > 3 * nc - 2 * nm;
        directComplex[k] = nm + no > 7 * nc - 4 * nm;
    }
    f.planned = true;
    f.complexPlanned = false;
    f.complexListed = false;
    f.complexTarget.clear();
    f.complexFillIn.clear();
    f.complexLink.clear();
    f.complexColumns.clear();
    f.varyingComplexColumns.clear();
    f.complexUpper.clear();
    f.varyingPlanned = false;
    f.varyingFactorsKept = false;
    // The real part waits for a real refactorisation; an earlier layout's goes now.
    f.realPlanned = false;
    f.realUpdates = updates;
    for (LargeVector<int>* v : {&f.superEnd, &f.updateFirst, &f.updateTarget, &f.fillInPos}) LargeVector<int>().swap(*v);
    for (LargeVector<double>* v : {&f.block, &f.recip, &f.realLoaded}) LargeVector<double>().swap(*v);
    for (LargeVector<uint8_t>* v : {&f.listed, &f.realComputed}) LargeVector<uint8_t>().swap(*v);
    LargeVector<PackedFactors::Lower>().swap(f.lowerOf);
    LargeVector<PackedFactors::UpperPlace>().swap(f.upperAt);
    return true;
}

// The real refactorisation's plan: the blocks of nested columns, the pivots' reciprocals
// and the listed updates.
bool PlanRealRefactor(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    const int n = m->size;
    int longestLower = 0;
    for (int k = 1; k <= n; ++k) longestLower = std::max(longestLower, f.colStart[k + 1] - f.diagPos[k] - 1);
    // Each step's pivot reciprocal is written before a later column reads it, and every
    // block end below; the accumulator, zero between uses, holds the longest lower part.
    try {
        ResizeWritten(f.superEnd, size_t(n) + 2);
        f.block.assign(size_t(longestLower) + 1, 0.0);
        ResizeWritten(f.recip, size_t(n) + 1);
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return false;
    }
    f.superEnd[0] = f.superEnd[n + 1] = 0;
    f.recip[0] = 0.0;
    for (int j = n; j >= 1; --j) {
        const int lower = f.colStart[j + 1] - f.diagPos[j] - 1;
        bool nests = j < n && lower >= 1 && f.rowOf[f.diagPos[j] + 1] == j + 1 &&
                     lower == f.colStart[j + 2] - f.diagPos[j + 1];
        if (nests)
            nests =
                std::equal(f.rowOf.begin() + f.diagPos[j] + 2, f.rowOf.begin() + f.colStart[j + 1],
                           f.rowOf.begin() + f.diagPos[j + 1] + 1);
        f.superEnd[j] = nests ? f.superEnd[j + 1] : j;
    }
    f.realPlanned = true;
    return PlanListedUpdates(m, f.realUpdates);
}

// Packs the kept order by column (`byColumn` as ElementsByColumn gives it), for
// refactoring.
bool BuildPackedFactors(SparseMatrix* m, const LargeVector<PlacedElement>& byColumn) {
    PackedFactors& f = m->lu;
    const int n = m->size;
    try {
        const int count = int(byColumn.size());
        f.colStart.assign(n + 2, 0);
        f.diagPos.assign(n + 1, 0);
        for (const PlacedElement& p : byColumn) ++f.colStart[p.col + 1];
        for (int k = 1; k <= n + 1; ++k) f.colStart[k] += f.colStart[k - 1];
        f.rowOf.resize(count);
        f.real.assign(count, 0.0);
        f.complex.clear();
        f.scatter.assign(n + 1, 0);
        // The fill-ins' elements are never stamped (one asked for becomes a stored element).
        f.storedStart.assign(n + 2, 0);
        f.storedPos.clear();
        f.storedElement.clear();
        for (int p = 0; p < count; ++p) {
            f.rowOf[p] = byColumn[p].row;
            if (byColumn[p].row == byColumn[p].col) f.diagPos[byColumn[p].col] = p;
            if (m->fillIns.allocated > 0 && m->fillIns.Holds(byColumn[p].element)) continue;
            ++f.storedStart[byColumn[p].col + 1];
            f.storedPos.push_back(p);
            f.storedElement.push_back(byColumn[p].element);
        }
        for (int k = 2; k <= n + 1; ++k) f.storedStart[k] += f.storedStart[k - 1];
        f.noFillIns = f.storedStart[n + 1] == count;
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return false;
    }
    MarkLayoutBuilt(f, n);
    return PlanRefactor(m);
}

// x[rowOf[q]] -= u * v[q] for q in [begin, end). The rows of one column differ, so four
// updates are loaded before any is stored, which keeps the loads from waiting on stores.
inline void ScatterUpdate(double* __restrict x, const int* __restrict rowOf,
                          const double* __restrict v, int begin, int end, double u) {
    int q = begin;
    for (; q + 4 <= end; q += 4) {
        const int r0 = rowOf[q], r1 = rowOf[q + 1], r2 = rowOf[q + 2], r3 = rowOf[q + 3];
        const double x0 = x[r0] - u * v[q], x1 = x[r1] - u * v[q + 1];
        const double x2 = x[r2] - u * v[q + 2], x3 = x[r3] - u * v[q + 3];
        x[r0] = x0;
        x[r1] = x1;
        x[r2] = x2;
        x[r3] = x3;
    }
    for (; q < end; ++q) x[rowOf[q]] -= u * v[q];
}

// block[i] += u * lower[i] for i in [0, n), four at a time so the additions overlap.
inline void AccumulateBlock(double* __restrict block, const double* __restrict lower, const int n,
                            const double u) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const double b0 = block[i] + u * lower[i], b1 = block[i + 1] + u * lower[i + 1];
        const double b2 = block[i + 2] + u * lower[i + 2], b3 = block[i + 3] + u * lower[i + 3];
        block[i] = b0;
        block[i + 1] = b1;
        block[i + 2] = b2;
        block[i + 3] = b3;
    }
    for (; i < n; ++i) block[i] += u * lower[i];
}

// block[i] = block[i] + u0 * lower0[i] + u1 * lower1[i], added in that order.
inline void AccumulateBlock2(double* __restrict block, const double* __restrict lower0,
                             const double* __restrict lower1, const int n, const double u0,
                             const double u1) {
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const double b0 = (block[i] + u0 * lower0[i]) + u1 * lower1[i];
        const double b1 = (block[i + 1] + u0 * lower0[i + 1]) + u1 * lower1[i + 1];
        block[i] = b0;
        block[i + 1] = b1;
    }
    for (; i < n; ++i) block[i] = (block[i] + u0 * lower0[i]) + u1 * lower1[i];
}

// The multiplier of an entry above the diagonal: its value times the reciprocal pivot of its
// row, 0 where that is at most 1e-100. Pointer scattering also takes 0 when the value or the
// reciprocal is that small.
template <bool Direct>
inline double Multiplier(double value, double recip) {
    const double u = Direct || (std::fabs(recip) > kNegligible && std::fabs(value) > kNegligible)
                         ? value * recip
                         : 0.0;
    return std::fabs(u) <= kNegligible ? 0.0 : u;
}

// How a column is addressed while it is refactored: through the dense vector, through its
// positions found by row in the scatter vector, or through its positions with each update's
// place listed. The dense vector and the listed places of a direct column test the
// multipliers as the dense vector does (see Multiplier); the listed places of a column
// tested as through positions (kListedScattered) as the scattered positions do.
enum class Addressing { kDense, kScattered, kListed, kListedScattered };

// The updates of column k from the block of nested columns j..last, whose rows lie at
// positions p.. of the column (the fill-ins make them all present). Rows t + 1..last of the
// block lie together in both the column and the scatter vector; the rows below `last` that
// all those columns share are updated through the dense accumulator, once. Listed, the
// shared rows' places are `sharedAt`. Returns the position after the block's rows. Out of
// line: inlined, it costs the lone rows' loop its registers.
template <Addressing A>
[[gnu::noinline]] int UpdateFromBlock(PackedFactors& f, int p, int j, int last,
                                     double* __restrict x, const int* __restrict sharedAt) {
    constexpr bool Dense = A == Addressing::kDense;
    double* __restrict v = f.real.data();
    const int* __restrict rowOf = f.rowOf.data();
    const int* __restrict colStart = f.colStart.data();
    const int* __restrict diagPos = f.diagPos.data();
    const int* __restrict at = f.scatter.data();
    double* __restrict block = f.block.data();
    const double* __restrict pivotRecip = f.recip.data();
    const int shared = colStart[last + 1] - diagPos[last] - 1;
    for (int t = j; t <= last; ++t, ++p) {
        const double u =
            Multiplier<A == Addressing::kDense || A == Addressing::kListed>(Dense ? x[t] : v[p],
                                                                           pivotRecip[t]);
        v[p] = u;
        if (u == 0.0) continue;
        double* __restrict own = Dense ? x + t + 1 : v + p + 1;
        const double* __restrict from = v + diagPos[t] + 1;
        for (int i = 0, count = last - t; i < count; ++i) own[i] -= u * from[i];
    }
    // The shared rows, two columns of the block at a time where both multipliers are
    // non-zero; the sums are formed in the same order as one column at a time.
    const double* us = v + p - (last - j + 1);
    for (int t = j; t <= last;) {
        const double* lower = v + diagPos[t] + 1 + (last - t);
        const double u0 = us[t - j];
        if (t < last && u0 != 0.0 && us[t + 1 - j] != 0.0) {
            AccumulateBlock2(block, lower, v + diagPos[t + 1] + 1 + (last - t - 1), shared, u0,
                             us[t + 1 - j]);
            t += 2;
            continue;
        }
        if (u0 != 0.0) AccumulateBlock(block, lower, shared, u0);
        ++t;
    }
    const int* rows = rowOf + colStart[last + 1] - shared;
    for (int i = 0; i < shared; ++i) {
        if constexpr (Dense)
            x[rows[i]] -= block[i];
        else if constexpr (A == Addressing::kListed || A == Addressing::kListedScattered)
            v[sharedAt[i]] -= block[i];
        else
            v[at[rows[i]]] -= block[i];
        block[i] = 0.0;
    }
    return p;
}

// The updates of column k (entries s..d-1 above its diagonal) from the columns left of it.
// Direct: the column is scattered into the dense vector x; otherwise its entries are
// updated in place through their positions (`at`, by row). Rows that start a block of
// nested columns go through UpdateFromBlock.
// Real arithmetic treats magnitudes of at most 1e-100 as zero: the factors are flushed to 0
// where they are that small, so the products need no test.
template <bool Direct>
[[gnu::always_inline]] inline void UpdateColumnReal(PackedFactors& f, int k, int s, int d, double* __restrict x) {
    double* __restrict v = f.real.data();
    const int* __restrict rowOf = f.rowOf.data();
    const int* __restrict colStart = f.colStart.data();
    const int* __restrict diagPos = f.diagPos.data();
    const int* __restrict superEnd = f.superEnd.data();
    const int* __restrict at = f.scatter.data();
    const double* __restrict pivotRecip = f.recip.data();
    // Dense vector: where row j's update of row j + 1 comes first, the new value is handed
    // on to row j + 1 in a register (the steps form a chain, each waiting for the last).
    int handedRow = 0;
    double handed = 0.0;
    for (int p = s; p < d;) {
        const int j = rowOf[p];
        const int last = std::min(superEnd[j], k - 1);
        if (last != j) {
            p = UpdateFromBlock<Direct ? Addressing::kDense : Addressing::kScattered>(f, p, j, last,
                                                                                     x, nullptr);
            handedRow = 0;
            continue;
        }
        // Tested as in Multiplier, but by a branch: the product goes on to the updates
        // without waiting for the test.
        const double value = Direct ? (j == handedRow ? handed : x[j]) : v[p];
        const double recip = pivotRecip[j];
        handedRow = 0;
        const double u = value * recip;
        if ((!Direct && !(std::fabs(recip) > kNegligible && std::fabs(value) > kNegligible)) ||
            std::fabs(u) <= kNegligible) {
            v[p++] = 0.0;
            continue;
        }
        v[p++] = u;
        const int qb = diagPos[j] + 1, qe = colStart[j + 1];
        if constexpr (Direct) {
            int q = qb;
            if (q < qe && rowOf[q] == j + 1) {
                handed = x[j + 1] - u * v[q];
                x[j + 1] = handed;
                handedRow = j + 1;
                ++q;
            }
            ScatterUpdate(x, rowOf, v, q, qe, u);
        } else {
            for (int q = qb; q < qe; ++q) v[at[rowOf[q]]] -= u * v[q];
        }
    }
}

// The stored elements of the column whose places start at s, the i-th at place s + i,
// when the factors have no fill-in at all (then every place is listed, in order); null
// otherwise. Chains and trees factor without fill-in; they are read straight from their
// elements, as quickly as a pointer for every place allowed.
inline MatrixElement* const* FillFreeColumn(const PackedFactors& f, int s) {
    return f.noFillIns ? f.storedElement.data() + s : nullptr;
}

// The loaded values of columns k..end-1 at their places in `v` (`Stride` doubles a place:
// 1 real, 2 complex), zero at the fill-ins. Out of line: the loops over the columns keep
// their registers.
template <int Stride>
[[gnu::noinline]] void GatherColumns(const PackedFactors& f, int k, int end, double* __restrict v) {
    const int s = f.colStart[k], e = f.colStart[end];
    const int first = f.storedStart[k], last = f.storedStart[end];
    MatrixElement* const* storedElement = f.storedElement.data();
    if (last - first == e - s) {  // no fill-in: the places in order, one after another
        int i = first, p = s;
        if constexpr (Stride == 1)
            for (; i + 4 <= last; i += 4, p += 4) {
                const double a = storedElement[i]->real, b = storedElement[i + 1]->real;
                const double c = storedElement[i + 2]->real, d = storedElement[i + 3]->real;
                v[p] = a, v[p + 1] = b, v[p + 2] = c, v[p + 3] = d;
            }
        for (; i < last; ++i, ++p) {
            v[Stride * p] = storedElement[i]->real;
            if constexpr (Stride == 2) v[2 * p + 1] = storedElement[i]->imag;
        }
        return;
    }
    std::fill(v + Stride * s, v + Stride * e, 0.0);
    const int* __restrict storedPos = f.storedPos.data();
    for (int i = first; i < last; ++i) {
        v[Stride * storedPos[i]] = storedElement[i]->real;
        if constexpr (Stride == 2) v[2 * storedPos[i] + 1] = storedElement[i]->imag;
    }
}

// Column k's loaded values scattered into the dense vector x by row (`Stride` doubles a
// row), zero at its fill-ins' rows.
template <int Stride>
[[gnu::noinline]] void ScatterColumn(const PackedFactors& f, int k, double* __restrict x) {
    const int* __restrict rowOf = f.rowOf.data();
    const int s = f.colStart[k], e = f.colStart[k + 1];
    if (MatrixElement* const* el = FillFreeColumn(f, s)) {
        for (int p = s; p < e; ++p) {
            x[Stride * rowOf[p]] = el[p - s]->real;
            if constexpr (Stride == 2) x[2 * rowOf[p] + 1] = el[p - s]->imag;
        }
        return;
    }
    for (int p = s; p < e; ++p)
        for (int c = 0; c < Stride; ++c) x[Stride * rowOf[p] + c] = 0.0;
    const int* __restrict storedPos = f.storedPos.data();
    MatrixElement* const* storedElement = f.storedElement.data();
    for (int i = f.storedStart[k]; i < f.storedStart[k + 1]; ++i) {
        x[Stride * rowOf[storedPos[i]]] = storedElement[i]->real;
        if constexpr (Stride == 2) x[2 * rowOf[storedPos[i]] + 1] = storedElement[i]->imag;
    }
}

// Column k through the dense vector x: scattered, updated, gathered back. Kept out of line,
// so that the loop over the columns keeps its registers for the pointer-scattered columns.
// `Gathered`: the column's loaded values are at its places already (GatherSweptReal).
template <bool Gathered>
[[gnu::noinline]] void UpdateDirectColumnReal(PackedFactors& f, int k, double* __restrict x) {
    double* __restrict v = f.real.data();
    const int* __restrict rowOf = f.rowOf.data();
    const int s = f.colStart[k], d = f.diagPos[k], e = f.colStart[k + 1];
    if constexpr (Gathered)
        for (int p = s; p < e; ++p) x[rowOf[p]] = v[p];
    else
        ScatterColumn<1>(f, k, x);
    UpdateColumnReal<true>(f, k, s, d, x);
    for (int p = d; p < e; ++p) v[p] = x[rowOf[p]];
}

// Where each update of the listed columns lands (see PackedFactors). A small matrix's
// columns are short: looking up every target through the scatter vector at every
// refactorisation, or scattering a column into the dense vector and back, costs more than
// the updates. So are those of a larger matrix with fill-ins and few updates a place, as
// a circuit's mostly are: it is listed while its list takes no more room than its factors
// and their rows (4 bytes a place and an update, against 12 a place). A column is listed
// when every row its updates reach is present in it; one refactored through positions
// also when none of its rows above the diagonal starts a block. A direct column keeps its
// blocks, its shared rows' places listed as the last column of the block lists them.
// `updates`: the refactorisation's updates in all, as PlanRefactor counted them.
bool PlanListedUpdates(SparseMatrix* m, int64_t updates) {
    constexpr int kLargestListed = 256;
    constexpr int kListedUpdatesPerPlace = 2;
    PackedFactors& f = m->lu;
    const int n = m->size;
    f.listed.clear();
    f.updateFirst.clear();
    f.updateTarget.clear();
    f.fillInPos.clear();
    f.lowerOf.clear();
    f.upperAt.clear();
    f.realLoaded.clear();
    f.realComputed.clear();
    f.realFirst = false;
    f.realKept = false;
    f.realCompared = true;
    f.realUncompared = 0;
    const int count = f.colStart[n + 1];
    // Large chains and trees, with no fill-in, are read straight from their elements: their
    // list would stream through memory. A smaller one is listed whatever its order, as a
    // circuit of a few hundred junctions hung on one node: its columns then take their
    // updates without the chain-link tests and the scatter vector.
    if (n > kLargestListed &&
        (f.noFillIns ? count > kLargestListedRealChain : updates > kListedUpdatesPerPlace * int64_t(count)))
        return true;
    try {
        // Every column's entry and every place's first update are written below; the list
        // takes at most every update, its room taken once rather than grown step by step.
        ResizeWritten(f.listed, size_t(n) + 1);
        f.listed[0] = kNotListed;
        ResizeWritten(f.updateFirst, size_t(count) + 1);
        // The list is written through plain pointers into room for every update, the arrays
        // read through them too: a vector's test for room at every update, and the layout's
        // arrays read again after each write, took as much as the list itself.
        ResizeWritten(f.updateTarget, size_t(updates));
        const int* const colStart = f.colStart.data();
        const int* const diagPos = f.diagPos.data();
        const int* const rowOf = f.rowOf.data();
        const int* const superEnd = f.superEnd.data();
        int* const first = f.updateFirst.data();
        int* const target = f.updateTarget.data();
        int listedCount = 0;  // updates listed so far
        std::vector<int> atArray(n + 1, -1);
        int* const at = atArray.data();
        int directEnd = 0;  // the end of the last listed direct column's upper part
        for (int k = 1; k <= n; ++k) {
            const int s = colStart[k], d = diagPos[k], e = colStart[k + 1];
            const int start = listedCount;
            const bool direct = m->directReal[k];
            bool listed = true, blocks = false;
            for (int p = s; p < e; ++p) at[rowOf[p]] = p;
            for (int p = s; p < d && listed; ++p) {
                const int j = rowOf[p];
                first[p] = listedCount;
                blocks = blocks || std::min(superEnd[j], k - 1) != j;
                for (int q = diagPos[j] + 1, qe = colStart[j + 1]; q < qe; ++q) {
                    const int t = at[rowOf[q]];
                    target[listedCount++] = t;
                    if (t < s || t >= e) {
                        listed = false;
                        break;
                    }
                }
            }
            if (!listed) listedCount = start;
            for (int p = listed ? d : s; p <= e; ++p) first[p] = listedCount;
            f.listed[k] = !listed ? kNotListed
                          : direct  ? kListedDirect
                          : blocks  ? kListedWithBlocks
                                    : kListedByPositions;
            if (listed && direct) directEnd = d;
        }
        f.updateTarget.resize(size_t(listedCount));
        f.realFirst = true;
        // Without fill-ins no place is one.
        if (!f.noFillIns) {
            std::vector<uint8_t> stored(size_t(count), 0);
            for (int i = 0; i < f.storedStart[n + 1]; ++i) stored[f.storedPos[i]] = 1;
            f.fillInPos.reserve(size_t(count - f.storedStart[n + 1]));
            for (int p = 0; p < count; ++p)
                if (!stored[p]) f.fillInPos.push_back(p);
        }
        ResizeWritten(f.lowerOf, size_t(n) + 1);
        f.lowerOf[0] = {0, 0};
        for (int k = 1; k <= n; ++k) f.lowerOf[k] = {f.diagPos[k] + 1, f.colStart[k + 1] - f.diagPos[k] - 1};
        // Read only above the diagonals of the direct columns, each place of which is written:
        // a chain's or a tree's matrix has none, and its records would take twice the room
        // of its factors.
        ResizeWritten(f.upperAt, size_t(directEnd));
        for (int k = 1; k <= n; ++k) {
            if (f.listed[k] != kListedDirect) continue;
            for (int p = f.colStart[k]; p < f.diagPos[k]; ++p) {
                const int j = f.rowOf[p];
                const PackedFactors::Lower lower = f.lowerOf[j];
                const bool handsOn = lower.count > 0 && f.updateTarget[f.updateFirst[p]] == p + 1;
                f.upperAt[p] = {lower.start, lower.count, std::min(f.superEnd[j], k - 1) - j, handsOn};
            }
        }
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return false;
    }
    return true;
}

// The arrays a listed column's refactoring reads, looked up once: a loop over the columns
// keeps them rather than reading them through the factors at every column.
struct ListedRealArrays {
    explicit ListedRealArrays(PackedFactors& f)
        : v(f.real.data()), rowOf(f.rowOf.data()), lowerOf(f.lowerOf.data()), first(f.updateFirst.data()),
          target(f.updateTarget.data()), recip(f.recip.data()) {}
    double* v;
    const int* rowOf;
    const PackedFactors::Lower* lowerOf;
    const int* first;
    const int* target;
    double* recip;
};

// A listed column: its updates in the order UpdateColumnReal<false> makes them, each at its
// listed place.
// The rows' updates are listed one after another, so the places are read in turn.
[[gnu::always_inline]] inline void UpdateListedColumnReal(const ListedRealArrays& a, int s, int d) {
    double* __restrict v = a.v;
    const int* __restrict rowOf = a.rowOf;
    const PackedFactors::Lower* __restrict lowerOf = a.lowerOf;
    const int* __restrict to = a.target + a.first[s];
    const double* __restrict pivotRecip = a.recip;
    for (int p = s; p < d; ++p) {
        const int j = rowOf[p];
        const PackedFactors::Lower lower = lowerOf[j];
        // A reciprocal pivot is finite, and 0 where its magnitude was at most 1e-100: a zero
        // one leaves u zero, or NaN where the value is infinite, which the test of u takes as
        // negligible, as it takes a NaN value (with no test of the reciprocal of its own).
        const double value = v[p], recip = pivotRecip[j];
        const double u = value * recip;
        if (!(std::fabs(value) > kNegligible) || !(std::fabs(u) > kNegligible)) {
            v[p] = 0.0;
            to += lower.count;
            continue;
        }
        v[p] = u;
        const double* from = v + lower.start;
        for (int i = 0; i < lower.count; ++i) v[to[i]] -= u * from[i];
        to += lower.count;
    }
}

// A block of two nested columns j and j + 1 updating a listed column at its positions p
// (row j) and p + 1 (row j + 1), as UpdateFromBlock<kListed> does it: `lower0`
// and `lower1` are the columns' lower factors (row j + 1, then the `shared` rows, for
// column j; the shared rows for column j + 1), `sharedAt` the shared rows' places. Each
// shared row's sum is formed in a register in the accumulator's order. Returns p + 2.
// `Direct`: the multipliers tested as a direct column's (see Multiplier); else as a column's
// through positions, as UpdateFromBlock<kListedScattered> does it.
template <bool Direct = true>
[[gnu::always_inline]] inline int UpdateFromPair(double* __restrict v, int p,
                                                 const double* __restrict lower0,
                                                 const double* __restrict lower1, double recip0,
                                                 double recip1, const int* __restrict sharedAt,
                                                 int shared) {
    const double u0 = Multiplier<Direct>(v[p], recip0);
    v[p] = u0;
    if (u0 != 0.0) v[p + 1] -= u0 * lower0[0];
    const double u1 = Multiplier<Direct>(v[p + 1], recip1);
    v[p + 1] = u1;
    const double* __restrict shared0 = lower0 + 1;
    if (u0 != 0.0 && u1 != 0.0) {
        for (int i = 0; i < shared; ++i) v[sharedAt[i]] -= (0.0 + u0 * shared0[i]) + u1 * lower1[i];
    } else if (u0 != 0.0) {
        for (int i = 0; i < shared; ++i) v[sharedAt[i]] -= 0.0 + u0 * shared0[i];
    } else if (u1 != 0.0) {
        for (int i = 0; i < shared; ++i) v[sharedAt[i]] -= 0.0 + u1 * lower1[i];
    }
    return p + 2;
}

// A listed column tested as through positions whose rows start blocks: its updates and
// their tests those of UpdateColumnReal<false>, in its order, each at its listed place, its
// blocks through UpdateFromBlock as there. Out of line: few columns are of this kind.
[[gnu::noinline]] void UpdateListedBlocksColumnReal(PackedFactors& f, int k, int s, int d) {
    double* __restrict v = f.real.data();
    const int* __restrict rowOf = f.rowOf.data();
    const int* __restrict superEnd = f.superEnd.data();
    const PackedFactors::Lower* __restrict lowerOf = f.lowerOf.data();
    const int* __restrict first = f.updateFirst.data();
    const int* __restrict target = f.updateTarget.data();
    const double* __restrict pivotRecip = f.recip.data();
    for (int p = s; p < d;) {
        const int j = rowOf[p];
        const int last = std::min(superEnd[j], k - 1);
        if (last == j + 1) {
            // A block of two (a transistor's inner nodes mostly): in registers, as the direct
            // columns take theirs.
            const PackedFactors::Lower next = lowerOf[last];
            p = UpdateFromPair<false>(v, p, v + lowerOf[j].start, v + next.start, pivotRecip[j], pivotRecip[last],
                                      target + first[p + 1], next.count);
            continue;
        }
        if (last != j) {
            p = UpdateFromBlock<Addressing::kListedScattered>(f, p, j, last, nullptr,
                                                              target + first[p + last - j]);
            continue;
        }
        const PackedFactors::Lower lower = lowerOf[j];
        const double value = v[p], recip = pivotRecip[j];
        const double u = value * recip;
        if (!(std::fabs(value) > kNegligible) || !(std::fabs(u) > kNegligible)) {  // as UpdateListedColumnReal
            v[p++] = 0.0;
            continue;
        }
        v[p] = u;
        const double* from = v + lower.start;
        const int* to = target + first[p];
        for (int i = 0; i < lower.count; ++i) v[to[i]] -= u * from[i];
        ++p;
    }
}

// A listed direct column: its updates and their tests of magnitude those of
// UpdateColumnReal<true>, in its order, each at its listed place; its blocks update the
// shared rows through the accumulator as there. Out of line, as the dense vector's column.
OB7_AVX2_CLONES [[gnu::noinline]] void UpdateListedDirectColumnReal(PackedFactors& f, int s, int d) {
    double* __restrict v = f.real.data();
    const PackedFactors::UpperPlace* __restrict upperAt = f.upperAt.data();
    const int* __restrict first = f.updateFirst.data();
    const int* __restrict target = f.updateTarget.data();
    // The rows' updates are listed one after another: the places are read in turn.
    const int* __restrict to = target + first[s];
    // As through the dense vector, an update of the next entry that comes first hands the
    // new value on in a register (the entries form a chain, each waiting for the last).
    // `value`: the entry at p, read or handed on (the first update of a row lands at p + 1
    // or further down, so the next entry is final once the row's updates start).
    // The entry at p and its record are walked by pointer.
    double* at = v + s;
    double* const end = v + d;
    const PackedFactors::UpperPlace* place = upperAt + s;
    double value = *at;
    while (at < end) {
        const PackedFactors::UpperPlace e = *place;
        if (e.span != 0) {
            int p = int(at - v);
            const int j = f.rowOf[p], last = j + e.span;
            const double* __restrict pivotRecip = f.recip.data();
            if (e.span == 1) {
                const PackedFactors::Lower next = f.lowerOf[last];
                p = UpdateFromPair(v, p, v + e.start, v + next.start, pivotRecip[j], pivotRecip[last],
                                   to + e.count, next.count);
                to += e.count + next.count;
            } else {
                p = UpdateFromBlock<Addressing::kListed>(f, p, j, last, nullptr, target + first[p + e.span]);
                to = target + first[p];
            }
            at = v + p;
            place = upperAt + p;
            value = *at;
            continue;
        }
        // Row j's reciprocal pivot lies just before its lower factors.
        const double u = value * v[e.start - 1];
        if (std::fabs(u) <= kNegligible) {
            *at++ = 0.0;
            ++place;
            to += e.count;
            value = *at;
            continue;
        }
        *at = u;
        const double* from = v + e.start;
        int i = 0;
        if (e.handsOn) {
            value = at[1] - u * from[0];
            at[1] = value;
            i = 1;
        } else {
            value = at[1];
        }
        for (; i < e.count; ++i) v[to[i]] -= u * from[i];
        to += e.count;
        ++at;
        ++place;
    }
}

// Column k is a link of a chain when its one entry above the diagonal lies in row k - 1
// and column k - 1 has row k alone below its pivot: a ladder's columns, for instance.
inline bool IsChainLink(const int* rowOf, const int* diagPos, int k, int s, int d) {
    return d == s + 1 && rowOf[s] == k - 1 && diagPos[k - 1] + 2 == s && rowOf[s - 1] == k;
}

// A chain link's column: step k - 1 updates only its pivot. Read straight from the
// elements when the column has no fill-in, with no scattering; the operations, their order
// and the tests of magnitude are those of UpdateColumnReal<false>, which on such a column
// spends most of its time on its loops' bounds.
template <bool Gathered = false>
inline void RefactorRealChainLink(PackedFactors& f, int k, int s, int d, int e) {
    double* __restrict v = f.real.data();
    double value, pivot;
    if (Gathered) {
        value = v[s];
        pivot = v[d];
    } else if (MatrixElement* const* el = FillFreeColumn(f, s)) {
        value = el[0]->real;
        pivot = el[d - s]->real;
        MatrixElement* const* lower = el + (d - s) + 1;
        for (int p = d + 1; p < e; ++p) v[p] = (*lower++)->real;
    } else {
        GatherColumns<1>(f, k, k + 1, v);
        value = v[s];
        pivot = v[d];
    }
    const double recip = f.recip[f.rowOf[s]];
    const double u = value * recip;
    if (!(std::fabs(recip) > kNegligible && std::fabs(value) > kNegligible) || std::fabs(u) <= kNegligible) {
        v[s] = 0.0;
    } else {
        v[s] = u;
        pivot -= u * v[s - 1];
    }
    v[d] = pivot;
}

// Column k's lower factors flushed to 0 where at most 1e-100, and its pivot replaced by its
// reciprocal (0 where that is at most 1e-100). False for a pivot that ends the
// factorisation: zero, one that overflowed or came from a NaN.
// `v` and `recips`: the factors' numbers and the pivots' reciprocals by column.
[[gnu::always_inline]] inline bool FinishColumnReal(double* __restrict v, double* __restrict recips, int k, int d,
                                                    int e) {
    for (double *q = v + d + 1, *end = v + e; q < end; ++q)
        if (std::fabs(*q) <= kNegligible) *q = 0.0;
    double recip = 0.0;
    if (!RealPivotReciprocal(v[d], &recip)) return false;
    v[d] = std::fabs(recip) <= kNegligible ? 0.0 : recip;
    recips[k] = v[d];
    return true;
}

// Column k's updates when it is not listed: as a chain link, through the dense vector or
// through positions. Inlined in both its callers, so that the loop over a large matrix's
// columns keeps every path in line. `Gathered`: the loaded values are at their places
// already (GatherSweptReal).
template <bool Gathered = false>
[[gnu::always_inline]] inline void UpdateUnlistedColumnReal(SparseMatrix* m, int k, double* __restrict x) {
    PackedFactors& f = m->lu;
    double* __restrict v = f.real.data();
    const int* __restrict rowOf = f.rowOf.data();
    const int* __restrict diagPos = f.diagPos.data();
    int* __restrict at = f.scatter.data();
    const int s = f.colStart[k], d = diagPos[k], e = f.colStart[k + 1];
    if (m->directReal[k]) {
        UpdateDirectColumnReal<Gathered>(f, k, x);
    } else if (IsChainLink(rowOf, diagPos, k, s, d)) {
        RefactorRealChainLink<Gathered>(f, k, s, d, e);
    } else {
        if (!Gathered) GatherColumns<1>(f, k, k + 1, v);
        for (int p = s; p < e; ++p) at[rowOf[p]] = p;
        UpdateColumnReal<false>(f, k, s, d, x);
    }
}

// A small matrix's column that is not listed, out of line: the loop over the listed columns
// keeps its registers.
[[gnu::noinline]] void UpdateRareColumnReal(SparseMatrix* m, int k, double* __restrict x) {
    UpdateUnlistedColumnReal(m, k, x);
}

// The loaded values at their places in PackedFactors::realLoaded, and by column whether
// they changed since the last refactorisation (all of them when its factors were not kept).
// One pass over the elements, as a gathering of the whole matrix.
template <bool EveryPlaceStored>
[[gnu::noinline]] void NoteLoadedValuesAt(PackedFactors& f, bool kept) {
    MatrixElement* const* __restrict storedElement = f.storedElement.data();
    const int* __restrict storedPos = f.storedPos.data();
    const int* __restrict storedStart = f.storedStart.data();
    double* __restrict loaded = f.realLoaded.data();
    uint8_t* __restrict changed = f.realComputed.data();
    for (int k = 1, i = storedStart[1]; k <= f.size; ++k) {
        uint64_t differ = !kept;
        for (const int end = storedStart[k + 1]; i < end; ++i) {
            const double value = storedElement[i]->real;
            double* at = loaded + (EveryPlaceStored ? i : storedPos[i]);
            uint64_t now, before;
            std::memcpy(&now, &value, sizeof now);
            std::memcpy(&before, at, sizeof before);
            differ |= now ^ before;
            *at = value;
        }
        changed[k] = differ != 0;
    }
}

void NoteLoadedValues(PackedFactors& f, bool kept) {
    if (f.storedPos.empty())
        NoteLoadedValuesAt<true>(f, kept);
    else
        NoteLoadedValuesAt<false>(f, kept);
}

bool SweepReady(SparseMatrix* m);

// The loaded values of every column at their places, zero at the listed fill-ins: where
// the fill-ins are few, zeroing every place before the loaded ones wrote most twice. From a
// layout's second refactorisation on, the elements are read in their own order (see
// SweepReady), one after another, rather than each through its pointer.
[[gnu::noinline]] void GatherListedReal(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    double* __restrict v = f.real.data();
    const int* __restrict fillIn = f.fillInPos.data();
    const size_t fillIns = f.fillInPos.size();
    size_t z = 0;
    for (; z + 4 <= fillIns; z += 4) v[fillIn[z]] = v[fillIn[z + 1]] = v[fillIn[z + 2]] = v[fillIn[z + 3]] = 0.0;
    for (; z < fillIns; ++z) v[fillIn[z]] = 0.0;
    if (SweepReady(m)) {
        const int* __restrict pos = f.sweepPos.data();
        const ElementPool& pool = m->elements;
        for (size_t b = 0; b < pool.blocks.size(); ++b) {
            const MatrixElement* __restrict e = pool.blocks[b].get();
            const int used = pool.blockUsed[b];
            int i = 0;
            for (; i + 4 <= used; i += 4) {
                const double a = e[i].real, c = e[i + 1].real, d = e[i + 2].real, g = e[i + 3].real;
                v[pos[i]] = a, v[pos[i + 1]] = c, v[pos[i + 2]] = d, v[pos[i + 3]] = g;
            }
            for (; i < used; ++i) v[pos[i]] = e[i].real;
            pos += used;
        }
        return;
    }
    MatrixElement* const* __restrict el = f.storedElement.data();
    const int* __restrict at = f.storedPos.data();
    const int count = f.storedStart[f.size + 1];
    int i = 0;
    if (f.storedPos.empty()) {  // element i at place i
        for (; i + 4 <= count; i += 4) {
            const double a = el[i]->real, b = el[i + 1]->real, c = el[i + 2]->real, d = el[i + 3]->real;
            v[i] = a, v[i + 1] = b, v[i + 2] = c, v[i + 3] = d;
        }
        for (; i < count; ++i) v[i] = el[i]->real;
        return;
    }
    for (; i + 4 <= count; i += 4) {
        const double a = el[i]->real, b = el[i + 1]->real, c = el[i + 2]->real, d = el[i + 3]->real;
        v[at[i]] = a, v[at[i + 1]] = b, v[at[i + 2]] = c, v[at[i + 3]] = d;
    }
    for (; i < count; ++i) v[at[i]] = el[i]->real;
}

// The refactorisation of a small matrix with every column computed: the columns take their
// values in one pass. Built without the vectorizer: a circuit's columns are short, and the
// vector loops' set-up and ends cost more than they spared.
OB7_AVX2_CLONES OB7_UNVECTORIZED [[gnu::noinline]] int RefactorListedRealAll(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    double* __restrict x = m->intermediate.data();
    const int* __restrict colStart = f.colStart.data();
    const int* __restrict diagPos = f.diagPos.data();
    const uint8_t* __restrict listed = f.listed.data();
    const ListedRealArrays a(f);
    const int n = m->size;
    if (!f.realGathered) GatherListedReal(m);
    for (int k = 1; k <= n; ++k) {
        const int d = diagPos[k];
        if (listed[k] == kListedByPositions)
            UpdateListedColumnReal(a, colStart[k], d);
        else if (listed[k] == kListedDirect)
            UpdateListedDirectColumnReal(f, colStart[k], d);
        else if (listed[k] == kListedWithBlocks)
            UpdateListedBlocksColumnReal(f, k, colStart[k], d);
        else
            UpdateRareColumnReal(m, k, x);
        if (!FinishColumnReal(a.v, a.recip, k, d, colStart[k + 1])) return k;
    }
    return 0;
}

// The refactorisation of a small matrix, whose columns are listed but for a few. A column's
// refactoring writes only its own positions and reads those of the columns before it; one
// whose loaded values are unchanged and which no computed column updates keeps its factors
// (see PackedFactors::realKept). Where that spared less than three columns in four (the
// comparisons and copies cost about as much as the rest), the values are gathered straight
// to their places for a while, every column computed. Gives the
// step whose pivot ends the factorisation, 0 when none does.
[[gnu::noinline]] int RefactorListedReal(SparseMatrix* m) {
    constexpr int kUncomparedRun = 128;
    PackedFactors& f = m->lu;
    double* __restrict x = m->intermediate.data();
    double* __restrict v = f.real.data();
    const double* __restrict loaded = f.realLoaded.data();
    const int* __restrict rowOf = f.rowOf.data();
    const int* __restrict colStart = f.colStart.data();
    const int* __restrict diagPos = f.diagPos.data();
    const uint8_t* __restrict listed = f.listed.data();
    uint8_t* __restrict computed = f.realComputed.data();
    const ListedRealArrays a(f);
    const int n = m->size;
    if (f.realFirst) {
        f.realFirst = false;
        return RefactorListedRealAll(m);
    }
    if (!f.realCompared && ++f.realUncompared >= kUncomparedRun) f.realCompared = true;
    if (!f.realCompared) return RefactorListedRealAll(m);
    const bool kept = f.realKept;
    NoteLoadedValues(f, kept);
    f.realKept = false;
    int computedCount = 0;
    for (int k = 1; k <= n; ++k) {
        const int s = colStart[k], d = diagPos[k];
        computedCount += computed[k];
        if (!computed[k]) {
            int p = s;
            while (p < d && !computed[rowOf[p]]) ++p;
            if (p == d) continue;
            computed[k] = 1;
            ++computedCount;
        }
        if (listed[k] == kListedByPositions) {
            std::copy(loaded + s, loaded + colStart[k + 1], v + s);
            UpdateListedColumnReal(a, s, d);
        } else if (listed[k] == kListedDirect) {
            std::copy(loaded + s, loaded + colStart[k + 1], v + s);
            UpdateListedDirectColumnReal(f, s, d);
        } else if (listed[k] == kListedWithBlocks) {
            std::copy(loaded + s, loaded + colStart[k + 1], v + s);
            UpdateListedBlocksColumnReal(f, k, s, d);
        } else {
            UpdateRareColumnReal(m, k, x);
        }
        if (!FinishColumnReal(v, a.recip, k, d, colStart[k + 1])) return k;
    }
    if (kept && 4 * computedCount > n) {
        f.realCompared = false;
        f.realUncompared = 0;
        return 0;
    }
    // Factors whose arithmetic raised a fault are computed again, so that it raises it again.
    f.realKept = !std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INVALID);
    return 0;
}

// The elements' places in the elements' own order (PackedFactors::sweepPos), for a layout
// refactored unlisted (or listed, every column computed) from its second real
// refactorisation on, where its factors' numbers
// fit in the caches. False (the columns gathered one by one) otherwise, or when the
// elements are not exactly the stored ones. Memory running out leaves the columns'
// gathering as it was.
bool SweepReady(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    if (f.sweepLayout == f.layouts) return f.sweepUsed;
    constexpr size_t kLargestSwept = size_t(1) << 18;  // places: 2 MiB of numbers
    if (f.sweepSeen != f.layouts || f.rowOf.size() > kLargestSwept) {
        // A layout's first refactorisation (the ordering's numbers) gathers by column: a
        // layout refactored once pays for no plan.
        if (f.sweepSeen == f.layouts || f.rowOf.size() > kLargestSwept) {
            f.sweepLayout = f.layouts;
            f.sweepUsed = false;
        }
        f.sweepSeen = f.layouts;
        return false;
    }
    f.sweepLayout = f.layouts;
    f.sweepUsed = false;
    const ElementPool& pool = m->elements;
    const int stored = f.storedStart[f.size + 1];
    // The pool's blocks by address, each with the index of its first element.
    struct Block {
        const MatrixElement* first;
        int count, index;
    };
    std::vector<Block> blocks;
    int count = 0;
    for (size_t b = 0; b < pool.blocks.size(); ++b) {
        blocks.push_back({pool.blocks[b].get(), pool.blockUsed[b], count});
        count += pool.blockUsed[b];
    }
    if (count != stored) return false;
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.first < b.first; });
    try {
        AssignWritten(f.sweepPos, size_t(count), -1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < stored; ++i) {
        const MatrixElement* e = f.storedElement[i];
        auto b = std::upper_bound(blocks.begin(), blocks.end(), e,
                                  [](const MatrixElement* x, const Block& y) { return x < y.first; });
        if (b == blocks.begin() || e >= (--b)->first + b->count || f.sweepPos[b->index + (e - b->first)] >= 0) {
            LargeVector<int>().swap(f.sweepPos);
            return false;
        }
        f.sweepPos[b->index + (e - b->first)] = f.StoredPlace(i);
    }
    f.sweepUsed = true;
    return true;
}

// Every loaded value at its place, zero at the fill-ins: the elements read in their own
// order, one after another, where gathering them column by column met them scattered.
// SweepReady saw the pool hold the stored elements and no others, each at a place of its own.
[[gnu::noinline]] void GatherSweptReal(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    double* __restrict v = f.real.data();
    // Without fill-ins every place is a stored element's, written below.
    if (!f.noFillIns) std::fill(v, v + f.rowOf.size(), 0.0);
    const int* __restrict pos = f.sweepPos.data();
    const ElementPool& pool = m->elements;
    for (size_t b = 0; b < pool.blocks.size(); ++b) {
        const MatrixElement* __restrict e = pool.blocks[b].get();
        for (const MatrixElement* end = e + pool.blockUsed[b]; e < end; ++e) v[*pos++] = e->real;
    }
}

int RefactorReal(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    if (!f.realPlanned && !PlanRealRefactor(m)) return m->error;
    // A layout packed in complex arithmetic has no real factors yet.
    try {
        if (f.real.size() != f.rowOf.size()) {
            f.real.assign(f.rowOf.size(), 0.0);
            f.realKept = false;
        }
        // The loaded values compared from the layout's second refactorisation on; places
        // that no stored element loads stay zero.
        if (!f.listed.empty() && !f.realFirst && f.realLoaded.empty()) {
            f.realLoaded.assign(size_t(f.colStart[m->size + 1]), 0.0);
            ResizeWritten(f.realComputed, size_t(m->size) + 1);
            f.realKept = false;
        }
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return m->error;
    }
    const PivotFlagGuard flags;
    int singular = 0;
    if (!f.listed.empty()) {
        singular = RefactorListedReal(m);
    } else {
        double* __restrict x = m->intermediate.data();
        const int* __restrict diagPos = f.diagPos.data();
        const bool gathered = f.realGathered, swept = SweepReady(m);
        if (gathered || swept) {
            if (!gathered) GatherSweptReal(m);
            for (int k = 1; k <= m->size && !singular; ++k) {
                UpdateUnlistedColumnReal<true>(m, k, x);
                if (!FinishColumnReal(f.real.data(), f.recip.data(), k, diagPos[k], f.colStart[k + 1])) singular = k;
            }
        } else {
            for (int k = 1; k <= m->size && !singular; ++k) {
                UpdateUnlistedColumnReal(m, k, x);
                if (!FinishColumnReal(f.real.data(), f.recip.data(), k, diagPos[k], f.colStart[k + 1])) singular = k;
            }
        }
    }
    if (singular) {
        // A zero pivot, or one that overflowed or came from a NaN, ends the factorisation.
        flags.Singular();
        MarkMatrixSingular(m, singular);
        return m->error;
    }
    return 0;
}

// A chain link's column (see IsChainLink) in complex arithmetic: only the pivot is
// updated. `er`, `ei` and `ar`, `ai` are the loaded entry of row k - 1 and pivot; `s` the
// column's start, its lower factors already in place. The operations and their order are
// those of the general column in RefactorComplex. Gives the updated pivot.
inline void RefactorComplexChainLink(double* __restrict v, int s, double er, double ei, double ar, double ai,
                                     double lastR, double lastI, double* pr, double* pi) {
    const double lr = v[2 * s - 2], li = v[2 * s - 1];
    const double ur = er * lastR - ei * lastI, ui = er * lastI + ei * lastR;
    v[2 * s] = ur;
    v[2 * s + 1] = ui;
    // The link formed ahead of the reciprocal where that product stays in range, as below.
    const double wr = er * lr - ei * li, wi = er * li + ei * lr;
    const double w = std::fabs(wr) + std::fabs(wi);
    if (w > 1e-290 && w < 1e290) {
        *pr = ar - (wr * lastR - wi * lastI);
        *pi = ai - (wr * lastI + wi * lastR);
    } else {
        *pr = ar - (ur * lr - ui * li);
        *pi = ai - (ur * li + ui * lr);
    }
}

// The reciprocal of a complex pivot as RefactorComplex forms it; false for a pivot that
// ends the factorisation: zero, not finite, or with a reciprocal that is not.
inline bool ComplexPivotReciprocal(double pr, double pi, double* rr, double* ri) {
    const double apr = std::fabs(pr), api = std::fabs(pi);
    if (apr < 1e150 && api < 1e150 && (apr > 1e-150 || api > 1e-150)) {
        // The usual pivot, finite and far from zero: ChainComplexReciprocal's one
        // division, with no test of its result.
        const double inv = 1.0 / (pr * pr + pi * pi);
        *rr = pr * inv;
        *ri = -pi * inv;
        return true;
    }
    if ((pr == 0.0 && pi == 0.0) || !std::isfinite(pr) || !std::isfinite(pi)) return false;
    ChainComplexReciprocal(pr, pi, rr, ri);
    return std::isfinite(*rr) && std::isfinite(*ri);
}

// How RefactorComplex takes each column when it goes without the list (ComplexColumnWay),
// found once for the layout rather than at every refactorisation.
bool MarkComplexColumnWays(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    const int n = m->size;
    try {
        f.complexColumnWay.assign(size_t(n) + 1, kComplexAnyColumn);
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return false;
    }
    const int* rowOf = f.rowOf.data();
    const int* diagPos = f.diagPos.data();
    const int* colStart = f.colStart.data();
    auto branch = [&](int k) {
        for (int p = colStart[k]; p < diagPos[k]; ++p) {
            const int j = rowOf[p];
            const int lower = colStart[j + 1] - diagPos[j] - 1;
            if (j == k - 1 || lower > 1 || (lower == 1 && rowOf[diagPos[j] + 1] != k)) return false;
        }
        return true;
    };
    for (int k = 1; k <= n; ++k) {
        if (m->directComplex[k]) continue;
        if (IsChainLink(rowOf, diagPos, k, colStart[k], diagPos[k]))
            f.complexColumnWay[k] = kComplexChainLink;
        else if (f.noFillIns && branch(k))
            f.complexColumnWay[k] = kComplexTreeBranch;
    }
    return true;
}

// Lists where each update of a complex refactorisation lands (PackedFactors::complexTarget),
// where the list takes less room than the complex factors.
bool PlanComplexUpdates(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    const int n = m->size;
    f.complexPlanned = true;
    f.complexListed = false;
    f.complexTarget.clear();
    f.complexFillIn.clear();
    f.complexLink.clear();
    f.complexColumns.clear();
    f.complexUpper.clear();
    if (!MarkComplexColumnWays(m)) return false;
    int64_t updates = 0;
    for (int k = 1; k <= n; ++k)
        for (int p = f.colStart[k]; p < f.diagPos[k]; ++p) {
            const int j = f.rowOf[p];
            updates += f.colStart[j + 1] - f.diagPos[j] - 1;
        }
    // Large chains and trees, with no fill-in, are read straight from their elements: their
    // list would stream through memory. A small one is listed, which also lets a frequency
    // sweep keep the factors of the columns that do not vary.
    if ((f.noFillIns && f.colStart[n + 1] > kLargestListedChain) || updates > 4 * int64_t(f.colStart[n + 1]))
        return true;
    const int count = f.colStart[n + 1];
    try {
        f.complexTarget.resize(size_t(updates));
        f.complexTargetStart.assign(size_t(n) + 1, 0);
        f.complexLink.assign(size_t(n) + 1, 0);
        f.complexColumns.resize(size_t(n));
        f.complexUpper.resize(size_t(count));
        std::vector<uint8_t> stored(size_t(count), 0);
        for (int i = 0; i < f.storedStart[n + 1]; ++i) stored[f.StoredPlace(i)] = 1;
        f.complexFillIn.reserve(size_t(count - f.storedStart[n + 1]));
        for (int p = 0; p < count; ++p)
            if (!stored[p]) f.complexFillIn.push_back(2 * p);
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return false;
    }
    int* at = f.scatter.data();
    int* target = f.complexTarget.data();
    for (int k = 1; k <= n; ++k) {
        const int s = f.colStart[k], d = f.diagPos[k], e = f.colStart[k + 1];
        f.complexTargetStart[k] = int(target - f.complexTarget.data());
        for (int p = s; p < e; ++p) at[f.rowOf[p]] = p;
        for (int p = s; p < d; ++p) {
            const int j = f.rowOf[p];
            for (int q = f.diagPos[j] + 1; q < f.colStart[j + 1]; ++q) *target++ = 2 * at[f.rowOf[q]];
        }
        const int q = k > 1 ? f.diagPos[k - 1] + 1 : 0;
        f.complexLink[k] = !m->directComplex[k] && d > s && f.rowOf[d - 1] == k - 1 &&
                           q < f.colStart[k] && f.rowOf[q] == k;
        f.complexColumns[size_t(k) - 1] = {k, s, d, f.complexLink[k] ? d - 1 : d, f.complexTargetStart[k]};
        for (int p = s; p < d; ++p) f.complexUpper[size_t(p)] = {f.diagPos[f.rowOf[p]], f.colStart[f.rowOf[p] + 1]};
    }
    f.complexListed = true;
    return true;
}

// Which columns' factors vary with the noted elements, and those columns' places (see
// PackedFactors::complexVaries).
bool PlanVaryingColumns(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    const int n = m->size;
    f.varyingPlanned = true;
    f.varyingFactorsKept = false;
    try {
        f.complexVaries.assign(size_t(n) + 1, 0);
        f.varyingStoredAt.clear();
        f.varyingStoredElement.clear();
        f.varyingFillIn.clear();
        f.varyingColumns.clear();
        f.varyingComplexColumns.clear();
        // The places that some update writes: a lower factor that none writes keeps the
        // value gathered last, which an element that does not vary still holds.
        std::vector<uint8_t> updated(size_t(f.colStart[n + 1]), 0);
        for (const int z : f.complexTarget) updated[size_t(z / 2)] = 1;
        // Which columns vary, then the lists counted, then filled: grown by doubling, they
        // would pass through twice their size, the blocks outgrown kept beside them.
        size_t columns = 0, fillIns = 0, stored = 0;
        auto keeps = [&](int k, int i) {
            const int p = f.StoredPlace(i);
            return p <= f.diagPos[k] || updated[size_t(p)] ||
                   std::binary_search(m->varying.begin(), m->varying.end(), f.storedElement[i]);
        };
        for (int k = 1; k <= n; ++k) {
            bool varies = false;
            for (int i = f.storedStart[k]; i < f.storedStart[k + 1] && !varies; ++i)
                varies = std::binary_search(m->varying.begin(), m->varying.end(), f.storedElement[i]);
            for (int p = f.colStart[k]; p < f.diagPos[k] && !varies; ++p) varies = f.complexVaries[f.rowOf[p]];
            f.complexVaries[k] = varies;
            if (!varies) continue;
            ++columns;
            for (int i = f.storedStart[k]; i < f.storedStart[k + 1]; ++i) stored += keeps(k, i);
        }
        for (size_t z = 0, k = 1; z < f.complexFillIn.size(); ++z) {
            while (f.complexFillIn[z] >= 2 * f.colStart[k + 1]) ++k;
            fillIns += f.complexVaries[k];
        }
        f.varyingFillIn.reserve(fillIns);
        f.varyingColumns.reserve(columns);
        f.varyingComplexColumns.reserve(columns);
        f.varyingStoredAt.reserve(stored);
        f.varyingStoredElement.reserve(stored);
        size_t fill = 0;
        for (int k = 1; k <= n; ++k) {
            const bool varies = f.complexVaries[k];
            for (; fill < f.complexFillIn.size() && f.complexFillIn[fill] < 2 * f.colStart[k + 1]; ++fill)
                if (varies) f.varyingFillIn.push_back(f.complexFillIn[fill]);
            if (!varies) continue;
            f.varyingColumns.push_back(k);
            f.varyingComplexColumns.push_back(f.complexColumns[size_t(k) - 1]);
            for (int i = f.storedStart[k]; i < f.storedStart[k + 1]; ++i) {
                if (!keeps(k, i)) continue;
                f.varyingStoredAt.push_back(2 * f.StoredPlace(i));
                f.varyingStoredElement.push_back(f.storedElement[i]);
            }
        }
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return false;
    }
    return true;
}

// RefactorComplex through the listed places: the same operations in the same order, with
// every column's loaded values gathered at once and no look-up of a row's place.
OB7_AVX2_CLONES [[gnu::noinline]] int RefactorListedComplex(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    const int n = m->size;
    double* __restrict v = f.complex.data();
    // Only the columns that vary, where the others keep the factors computed last.
    const bool varyingOnly = m->varyingNoted && f.varyingFactorsKept;
    {
        const LargeVector<int>& fillIn = varyingOnly ? f.varyingFillIn : f.complexFillIn;
        for (const int z : fillIn) v[z] = v[z + 1] = 0.0;
        // real and imag lie side by side; the varying elements' places are kept doubled, as
        // every frequency gathers them, the others' read from their positions
        if (varyingOnly) {
            const int* __restrict storedAt = f.varyingStoredAt.data();
            MatrixElement* const* __restrict storedElement = f.varyingStoredElement.data();
            ForEachFourATurn(int(f.varyingStoredAt.size()),
                             [&](int i) { std::memcpy(v + storedAt[i], &storedElement[i]->real, 2 * sizeof(double)); });
        } else if (f.storedPos.empty()) {  // element i at place i
            MatrixElement* const* __restrict storedElement = f.storedElement.data();
            ForEachFourATurn(f.storedStart[n + 1],
                             [&](int i) { std::memcpy(v + 2 * i, &storedElement[i]->real, 2 * sizeof(double)); });
        } else {
            const int* __restrict storedPos = f.storedPos.data();
            MatrixElement* const* __restrict storedElement = f.storedElement.data();
            ForEachFourATurn(f.storedStart[n + 1], [&](int i) {
                std::memcpy(v + 2 * storedPos[i], &storedElement[i]->real, 2 * sizeof(double));
            });
        }
    }
    f.varyingFactorsKept = false;
    const int* __restrict colStart = f.colStart.data();
    const int* __restrict diagPos = f.diagPos.data();
    const PackedFactors::UpperRow* __restrict upper = f.complexUpper.data();
    const int* __restrict targets = f.complexTarget.data();
    const LargeVector<PackedFactors::ComplexColumn>& listed = varyingOnly ? f.varyingComplexColumns : f.complexColumns;
    const PackedFactors::ComplexColumn* __restrict columns = listed.data();
    const int count = int(listed.size());
    double lastR = 0.0, lastI = 0.0;  // the reciprocal of step k - 1, as in RefactorComplex
    int before = 0;  // the column computed last
    for (int c = 0; c < count; ++c) {
        const PackedFactors::ComplexColumn& column = columns[c];
        const int k = column.k;
        const int* __restrict target = targets + column.target;
        if (k != before + 1) {
            // Step k - 1 kept its factors: its reciprocal is the one stored.
            lastR = v[2 * diagPos[k - 1]];
            lastI = v[2 * diagPos[k - 1] + 1];
        }
        before = k;
        const int s = column.start, d = column.diag, last = column.last;
        for (int p = s; p < last; ++p) {
            // Step k - 1's reciprocal too is read back: it was stored as its column ended.
            const int dj = upper[p].pivot, qe = upper[p].end;
            const double jr = v[2 * dj], ji = v[2 * dj + 1];
            const double xr = v[2 * p], xi = v[2 * p + 1];
            const double ur = xr * jr - xi * ji, ui = xr * ji + xi * jr;
            v[2 * p] = ur;
            v[2 * p + 1] = ui;
            const ComplexFactor u(ur, ui);
            for (int q = dj + 1; q < qe; ++q, ++target) u.SubtractFrom(v + *target, v + 2 * q);
        }
        double pr = v[2 * d], pi = v[2 * d + 1];
        if (last < d) {
            // Step k - 1's update of this pivot, the chain's link, formed ahead of the
            // reciprocal where that product stays in range, as in RefactorComplex.
            const int q0 = diagPos[k - 1] + 1, qe = colStart[k];
            const double xr = v[2 * last], xi = v[2 * last + 1];
            const double wr = xr * v[2 * q0] - xi * v[2 * q0 + 1];
            const double wi = xr * v[2 * q0 + 1] + xi * v[2 * q0];
            const double w = std::fabs(wr) + std::fabs(wi);
            int q = q0;
            const bool held = w > 1e-290 && w < 1e290;
            if (held) {
                pr = pr - (wr * lastR - wi * lastI);
                pi = pi - (wr * lastI + wi * lastR);
                ++q;
                ++target;
            }
            const double ur = xr * lastR - xi * lastI, ui = xr * lastI + xi * lastR;
            v[2 * last] = ur;
            v[2 * last + 1] = ui;
            const ComplexFactor u(ur, ui);
            for (; q < qe; ++q, ++target) u.SubtractFrom(v + *target, v + 2 * q);
            if (!held) {
                pr = v[2 * d];
                pi = v[2 * d + 1];
            }
        }
        if (!ComplexPivotReciprocal(pr, pi, &lastR, &lastI)) {
            MarkMatrixSingular(m, k);
            return m->error;
        }
        v[2 * d] = lastR;
        v[2 * d + 1] = lastI;
    }
    f.varyingFactorsKept = m->varyingNoted;
    return 0;
}

// The packed entries from..to-1 read straight from their elements into v, as (real,
// imag) pairs, which lie side by side in an element too.
[[gnu::always_inline]] inline void ReadComplexEntries(MatrixElement* const* stored, int from, int to, double* v) {
    for (int p = from; p < to; ++p) std::memcpy(v + 2 * p, &stored[p]->real, 2 * sizeof(double));
}

// The complex refactorisation without the update list, column by column in the kept order.
OB7_AVX2_CLONES [[gnu::noinline]] int RefactorUnlistedComplex(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    double* x = m->intermediate.data();
    double* v = f.complex.data();
    const int* rowOf = f.rowOf.data();
    const int* diagPos = f.diagPos.data();
    const int* colStart = f.colStart.data();
    const int n = m->size;
    int* at = f.scatter.data();
    const uint8_t* way = f.complexColumnWay.data();
    const bool fillFree = f.noFillIns;
    MatrixElement* const* stored = f.storedElement.data();
    double lastR = 0.0, lastI = 0.0;  // the reciprocal of step k - 1
    for (int k = 1; k <= n; ++k) {
        if (fillFree && way[k] & kComplexChainLink) {
            // A run of links, read straight from the elements (the entry of row k - 1, the
            // pivot, then the lower factors) with no scattering; a link's pivot follows its
            // start, and its end is the next link's start.
            for (int s = colStart[k];; ++k) {
                const int e = colStart[k + 1];
                MatrixElement* const* el = stored + s;
                // real and imag lie side by side; mostly one lower factor, the next link's
                if (e == s + 3)
                    std::memcpy(v + 2 * s + 4, &el[2]->real, 2 * sizeof(double));
                else
                    for (int p = s + 2; p < e; ++p) std::memcpy(v + 2 * p, &el[p - s]->real, 2 * sizeof(double));
                double pr, pi;
                RefactorComplexChainLink(v, s, el[0]->real, el[0]->imag, el[1]->real, el[1]->imag, lastR, lastI,
                                         &pr, &pi);
                if (!ComplexPivotReciprocal(pr, pi, &lastR, &lastI)) {
                    MarkMatrixSingular(m, k);
                    return m->error;
                }
                v[2 * s + 2] = lastR;
                v[2 * s + 3] = lastI;
                if (k == n || !(way[k + 1] & kComplexChainLink)) break;
                s = e;
            }
            continue;
        }
        const int s = colStart[k], d = diagPos[k], e = colStart[k + 1];
        double pr = 0.0, pi = 0.0;
        if (way[k] == kComplexTreeBranch) {
            // Read straight from the elements, the pivot's updates made in registers, in
            // the order of the column's rows, with no scattering.
            ReadComplexEntries(stored, s, e, v);
            pr = v[2 * d];
            pi = v[2 * d + 1];
            for (int p = s; p < d; ++p) {
                const int dj = diagPos[rowOf[p]];
                const double jr = v[2 * dj], ji = v[2 * dj + 1];
                const double xr = v[2 * p], xi = v[2 * p + 1];
                const double ur = xr * jr - xi * ji, ui = xr * ji + xi * jr;
                v[2 * p] = ur;
                v[2 * p + 1] = ui;
                if (colStart[rowOf[p] + 1] > dj + 1) {
                    const double lr = v[2 * dj + 2], li = v[2 * dj + 3];
                    pr -= ur * lr - ui * li;
                    pi -= ur * li + ui * lr;
                }
            }
        } else if (way[k] == kComplexChainLink) {
            // The link's entries gathered (the matrix has fill-ins).
            GatherColumns<2>(f, k, k + 1, v);
            RefactorComplexChainLink(v, s, v[2 * s], v[2 * s + 1], v[2 * d], v[2 * d + 1], lastR, lastI, &pr, &pi);
        } else {
            const bool direct = m->directComplex[k];
            if (direct) {
                ScatterColumn<2>(f, k, x);
            } else {
                if (fillFree) {
                    // Read straight from the elements, as the links are: a call to gather
                    // a tree's few entries cost more than reading them.
                    ReadComplexEntries(stored, s, e, v);
                } else {
                    GatherColumns<2>(f, k, k + 1, v);
                }
                for (int p = s; p < e; ++p) at[rowOf[p]] = p;
            }
            // The pivot as the last update leaves it, when that update is kept in registers.
            bool pivotHeld = false;
            for (int p = s; p < d; ++p) {
                const int j = rowOf[p];
                const int dj = diagPos[j];
                double* src = direct ? &x[2 * j] : &v[2 * p];
                // The last pivot's reciprocal comes in registers: the steps form a chain.
                const double jr = j == k - 1 ? lastR : v[2 * dj], ji = j == k - 1 ? lastI : v[2 * dj + 1];
                int q = dj + 1;
                const int qe = colStart[j + 1];
                if (!direct && j == k - 1 && p == d - 1 && q < qe && rowOf[q] == k) {
                    // Step k - 1's update of this pivot, the chain's link, as (entry x lower
                    // factor) x reciprocal: the first product does not wait for the
                    // reciprocal. Only where that product of two entries neither overflows
                    // nor underflows; else in the usual order below.
                    const double wr = src[0] * v[2 * q] - src[1] * v[2 * q + 1];
                    const double wi = src[0] * v[2 * q + 1] + src[1] * v[2 * q];
                    const double w = std::fabs(wr) + std::fabs(wi);
                    if (w > 1e-290 && w < 1e290) {
                        pr = v[2 * d] - (wr * jr - wi * ji);
                        pi = v[2 * d + 1] - (wr * ji + wi * jr);
                        pivotHeld = true;
                        ++q;
                    }
                }
                const double ur = src[0] * jr - src[1] * ji;
                const double ui = src[0] * ji + src[1] * jr;
                v[2 * p] = ur;
                v[2 * p + 1] = ui;
                for (; q < qe; ++q) {
                    double* t = direct ? &x[2 * rowOf[q]] : &v[2 * at[rowOf[q]]];
                    t[0] -= ur * v[2 * q] - ui * v[2 * q + 1];
                    t[1] -= ur * v[2 * q + 1] + ui * v[2 * q];
                }
            }
            if (direct) {
                for (int p = d; p < e; ++p) {
                    v[2 * p] = x[2 * rowOf[p]];
                    v[2 * p + 1] = x[2 * rowOf[p] + 1];
                }
            }
            if (!pivotHeld) {
                pr = v[2 * d];
                pi = v[2 * d + 1];
            }
        }
        double rr, ri;
        const double apr = std::fabs(pr), api = std::fabs(pi);
        if (apr < 1e150 && api < 1e150 && (apr > 1e-150 || api > 1e-150)) {
            // The usual pivot, finite and far from zero: ChainComplexReciprocal's one
            // division, with no test of its result.
            const double inv = 1.0 / (pr * pr + pi * pi);
            rr = pr * inv;
            ri = -pi * inv;
        } else {
            if ((pr == 0.0 && pi == 0.0) || !std::isfinite(pr) || !std::isfinite(pi)) {
                MarkMatrixSingular(m, k);
                return m->error;
            }
            ChainComplexReciprocal(pr, pi, &rr, &ri);
            if (!std::isfinite(rr) || !std::isfinite(ri)) {
                MarkMatrixSingular(m, k);
                return m->error;
            }
        }
        v[2 * d] = rr;
        v[2 * d + 1] = ri;
        lastR = rr;
        lastI = ri;
    }
    return 0;
}

int RefactorComplex(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    try {
        if (f.complex.size() != 2 * f.rowOf.size()) f.complex.assign(2 * f.rowOf.size(), 0.0);
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return m->error;
    }
    if (!f.complexPlanned && !PlanComplexUpdates(m)) return m->error;
    if (f.complexListed && m->varyingNoted && !f.varyingPlanned && !PlanVaryingColumns(m)) return m->error;
    if (f.complexListed) return RefactorListedComplex(m);
    return RefactorUnlistedComplex(m);
}

int Refactor(SparseMatrix* m) {
    m->error = 0;
    m->singularRow = m->singularCol = 0;
    m->factored = false;
    if (!AllocateWorkVector(m)) return m->error;
    if (m->complex) m->lu.realKept = false;
    int result = m->complex ? RefactorComplex(m) : RefactorReal(m);
    if (result == 0) m->factored = true;
    return result;
}

}  // namespace

namespace {

// Links e in at (row, k) while column k is walked from its last place up: in front of its
// row's list and above `below` in its column, which it then heads.
inline void LinkAbove(SparseMatrix* m, MatrixElement* e, int row, int k, MatrixElement*& below) {
    e->row = row;
    e->col = k;
    e->nextInCol = below;
    below = e;
    e->nextInRow = m->firstInRow[row];
    m->firstInRow[row] = e;
}

// The stored elements alone linked from their places, the fill-ins left out: each column's
// lie in the order of their places, so they are walked as LinkPlaces walks the places, with
// no array by place beside the old layout (an ordering's start, where the operating point's
// fall-backs reach their peak).
void LinkStoredPlaces(SparseMatrix* m) {
    const PackedFactors& f = m->lu;
    const int n = m->size;
    // The fill-ins leave the count here, as DropFillIns counts those it unlinks.
    m->elementCount -= f.colStart[n + 1] - f.storedStart[n + 1];
    std::fill(m->firstInRow.begin(), m->firstInRow.end(), nullptr);
    for (int k = n; k >= 1; --k) {
        MatrixElement* below = nullptr;
        for (int i = f.storedStart[k + 1] - 1; i >= f.storedStart[k]; --i) {
            LinkAbove(m, f.storedElement[i], f.rowOf[f.StoredPlace(i)], k, below);
        }
        m->firstInCol[k] = below;
    }
    m->linksPending = false;
}

// Links the rows and columns from the packed factors: every place when `fillIns`, else
// only the stored elements, for an ordering about to drop the fill-ins (DropFillIns), which
// would only give back the elements made for them here.
bool LinkPlaces(SparseMatrix* m, bool fillIns) {
    if (!m->linksPending) return true;
    if (!fillIns) {
        LinkStoredPlaces(m);
        return true;
    }
    PackedFactors& f = m->lu;
    const int n = m->size;
    const int count = f.colStart[n + 1];
    // Every place's element while linking: the stored ones, the pivots made for fill-ins,
    // then a new element for every other fill-in.
    LargeVector<MatrixElement*> element;
    try {
        element.assign(count, nullptr);
    } catch (const std::bad_alloc&) {
        m->error = kMatrixNoMemory;
        return false;
    }
    for (int i = 0; i < f.storedStart[n + 1]; ++i) element[f.StoredPlace(i)] = f.storedElement[i];
    for (int k = 1; k <= n; ++k)
        if (!element[f.diagPos[k]]) element[f.diagPos[k]] = m->diag[k];
    int missing = 0;
    for (int p = 0; p < count; ++p) missing += element[p] == nullptr;
    if (!m->fillIns.Reserve(missing)) {
        m->error = kMatrixNoMemory;
        return false;
    }
    for (int p = 0; p < count; ++p) {
        if (element[p]) continue;
        element[p] = m->fillIns.Take();
        *element[p] = MatrixElement{0.0, 0.0, 0, 0, nullptr, nullptr};
    }
    // Columns in row order as laid out; rows in column order, the columns from the last
    // each put in front.
    std::fill(m->firstInRow.begin(), m->firstInRow.end(), nullptr);
    for (int k = n; k >= 1; --k) {
        MatrixElement* below = nullptr;
        for (int p = f.colStart[k + 1] - 1; p >= f.colStart[k]; --p) {
            if (element[p]) LinkAbove(m, element[p], f.rowOf[p], k, below);
        }
        m->firstInCol[k] = below;
    }
    m->linksPending = false;
    return true;
}

}  // namespace

bool LinkFromFactors(SparseMatrix* m) { return LinkPlaces(m, true); }

void MarkMatrixSingular(SparseMatrix* m, int step) {
    m->singularRow = m->intToExtRow[step];
    m->singularCol = m->intToExtCol[step];
    m->error = kMatrixSingular;
    m->factored = false;
}

namespace {
// Reserves in large pages (ReserveLargeBlocks) what the ordering is about to write of fresh
// memory beyond the blocks kept: its arrays by index, and by stored element those it
// gathers them into (the elements, their places and imaginary parts, the active columns and
// rows); the matrix's own arrays by index once they are sized. Sized as Ordering::Allocate
// and AllocateOrderingArrays size them; the reserve is advice, so a difference costs time
// only.
void ReserveOrderingBlocks(const SparseMatrix* m) {
    const size_t n = size_t(m->size) + 1, stored = size_t(std::max(m->elementCount, 0));
    const bool complex = m->complex;
    // By index: the maps both ways, the row states (16 bytes), the step ends (which take
    // the counts first) and diagonals, the diagonal values, and the two list stores' records
    // (12 bytes).
    size_t byIndex = 4 * sizeof(int) + 16 + 3 * sizeof(int) + sizeof(double) + 2 * 12;
    if (complex) byIndex += sizeof(double);
    // The Markowitz counts, which every ordering makes afresh.
    byIndex += 3 * sizeof(int32_t);
    // By stored element: gathered, its place and its entry in the active rows. The active
    // columns' store is left out: it takes room for twice its entries, and taken whole from
    // the reserve it would bring that room in present.
    size_t byEntry = sizeof(MatrixElement*) + sizeof(int) + sizeof(RowEntry);
    if (complex) byEntry += sizeof(double);
    const size_t need = n * byIndex + stored * byEntry, kept = KeptLargeBlockBytes();
    if (need > kept) ReserveLargeBlocks(need - kept);
}

// Orders, eliminates and lays out the factors, from the linked columns; the ordering's own
// arrays are gone when it returns. Returns 0 or the error. *way: how the left-looking
// ordering served, whose numbers a refactorisation computes.
int OrderAndPack(SparseMatrix* m, LeftLookingWay* way) {
    // The matrices it may not take (small ones, an AC run's complex ones) are told apart
    // here: its own early return shared the catch's block, which the compiler lays among
    // the cold code, and every such ordering touched 64 KiB of code pages for it.
    *way = LeftLookingMayServe(m) ? OrderAndFactorLeftLooking(m) : LeftLookingWay::kNone;
    if (*way != LeftLookingWay::kNone) return 0;
    // Declined (or failed): the Markowitz ordering's reserve, made before it begins.
    if (LeftLookingMayServe(m)) ReserveOrderingBlocks(m);
    // The ordering reads the columns alone. Rows not linked yet are linked with the columns
    // once it ends (from the factors, or by Relink), so only a failure before it links them.
    auto linkRows = [m] {
        if (!m->rowsLinked) LinkRows(m);
    };
    if (!AllocateOrderingArrays(m)) {
        linkRows();
        return m->error;
    }

    // The elimination works on copies of the values, so the elements keep what was
    // stamped and this ordering's fill-ins stay zero. Its numbers are the factors.
    Ordering ordering(m);
    if (!ordering.Allocate()) {
        linkRows();
        m->error = kMatrixNoMemory;
        return m->error;
    }
    m->rowsLinked = true;
    ordering.Run();
    if (m->error == 0 && !ordering.Pack()) m->error = kMatrixNoMemory;
    if (m->error != 0) {
        ordering.Relink();
        m->needsOrdering = true;
        return m->error;
    }
    MarkLayoutBuilt(m->lu, m->size);
    m->needsOrdering = false;
    // A pivot that overflowed or came from a NaN: the order stands, the numbers do not.
    if (ordering.SingularStep()) {
        MarkMatrixSingular(m, ordering.SingularStep());
        return m->error;
    }
    m->factored = true;
    return 0;
}
}  // namespace

int OrderAndFactorMatrix(SparseMatrix* m, double relThreshold, double absThreshold) {
    if (!m) return kMatrixNoMemory;
    if (relThreshold <= 0.0 || relThreshold > 1.0) relThreshold = m->relThreshold;
    if (absThreshold < 0.0) absThreshold = m->absThreshold;
    m->relThreshold = relThreshold;
    m->absThreshold = absThreshold;
    if (RunAccounting.enabled) ++RunAccounting.orderings;
    if (relThreshold >= 1.0) ReleaseLargeBlocks();
    // Set-up's searches are over. Their array goes before the epoch starts: kept from before
    // it, its present pages serve the ordering's first arrays near its size (a 1,000-section
    // line's stored rows), which took fresh pages while it went back with the old layout.
    LargeVector<MatrixElement*>().swap(m->lastFoundInCol);
    StartLargeBlockEpoch();
    m->error = 0;
    m->singularRow = m->singularCol = 0;
    m->factored = false;
    if (!LinkPlaces(m, false)) return m->error;
    DropFillIns(m);
    // The old layout is of no more use, nor the values its factors came from. Their blocks
    // go back at once: smaller than the ordering's work arrays, they served few of them,
    // which were mapped afresh beside them (a transient's ordering after the operating
    // point's took some 100 KiB more so). The count of layouts goes on: what was kept for
    // the old layout (its excited steps) is keyed on it and must not be taken for the new
    // one's.
    const unsigned layouts = m->lu.layouts;
    m->lu = PackedFactors{};
    m->lu.layouts = layouts;
    LargeVector<double>().swap(m->factoredValues);
    m->factoredValuesKept = false;
    ReleaseEpochBlocks();
    // The left-looking ordering writes its arrays page by page: a reserve of large pages
    // made present at once cost more than it saved whenever the system had to make them.
    if (!LeftLookingMayServe(m)) ReserveOrderingBlocks(m);
    const int fillInsBefore = m->fillInCount;
    LeftLookingWay way = LeftLookingWay::kNone;
    const int result = OrderAndPack(m, &way);
    if (RunAccounting.enabled) RunAccounting.fill_ins += m->fillInCount - fillInsBefore;
    FreeOrderingArrays(m);
    // A layout, even one with a singular pivot, is refactored from now on.
    if (m->lu.built && !AllocateWorkVector(m)) {
        m->factored = false;
        return m->error;
    }
    if (way == LeftLookingWay::kNone) return result;
    // The values the layout was given serve its first refactorisation alone.
    const bool gathered = m->lu.realGathered;
    m->lu.realGathered = false;
    // The left-looking ordering's numbers come from a refactorisation, so that an ordering
    // and a refactorisation of the same values give the same bits.
    if (!PlanRefactor(m)) return m->error;
    if (way == LeftLookingWay::kPivoted) return Refactor(m);
    // Pivots kept on the diagonal: where one fails the thresholds (or is zero), the order is
    // chosen again with pivots from the values, and what the trial raised is cleared.
    constexpr int kFlags = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;
    const int raised = std::fetestexcept(kFlags);
    m->lu.realGathered = gathered;
    const int refactored = Refactor(m);
    m->lu.realGathered = false;
    if (refactored == 0 && DiagonalPivotsPass(m)) return 0;
    std::feclearexcept(kFlags & ~raised);
    // The trial's fill-ins go with it: the count is of the orders kept.
    if (RunAccounting.enabled) RunAccounting.fill_ins -= m->fillInCount - fillInsBefore;
    m->fillInCount = fillInsBefore;
    m->diagonalPivotsFailed = true;
    const int again = OrderAndFactorMatrix(m, relThreshold, absThreshold);
    m->diagonalPivotsFailed = false;
    return again;
}

namespace {
// The first refactorisation of a layout, with its plan. The blocks the ordering freed go
// back first: the plan's arrays take few of their sizes, and the rest would lie idle beside
// the factors through every iteration until the next ordering, at the run's peak (the
// operating point's fall-backs order again at each step). What the plan and the
// refactorisation free on the way goes back after them.
int PlanAndRefactor(SparseMatrix* m) {
    ReleaseEpochBlocks();
    if (!PlanRefactor(m)) return m->error;
    const int result = Refactor(m);
    ReleaseEpochBlocks();
    return result;
}

// A complex refactorisation groups its products otherwise than the ordering's elimination
// (see RefactorComplex), so the numbers of a complex ordering are computed again in the
// new order: every frequency's factors then come from the same arithmetic, and a run
// repeated on a kept matrix gives the same bits.
int FactorAfterOrdering(SparseMatrix* m, int ordered) {
    if (ordered != 0 || !m->complex) return ordered;
    if (!m->lu.planned) return PlanAndRefactor(m);
    return Refactor(m);
}
}  // namespace

int FactorMatrix(SparseMatrix* m) {
    if (m->needsOrdering) return FactorAfterOrdering(m, OrderAndFactorMatrix(m, 0.0, 0.0));
    if (!m->lu.built) {
        if (!LinkFromFactors(m)) return m->error;
        try {
            if (!BuildPackedFactors(m, ElementsByColumn(m))) return m->error;
        } catch (const std::bad_alloc&) {
            m->error = kMatrixNoMemory;
            return m->error;
        }
    }
    if (!m->lu.planned) return PlanAndRefactor(m);
    return Refactor(m);
}

}  // namespace ob7
