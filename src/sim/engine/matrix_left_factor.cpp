// The first real factorisation of a large matrix: columns in a fill-reducing order found
// on the pattern alone (approximate minimum degree of A + A^T), laid out left-looking, each
// column's pattern that of a sparse triangular solve with the columns before it: a
// depth-first walk of the lower factor's graph from the column's entries, so the work
// follows the factors, with no active part to keep up. The factors go straight into the
// packed layout the refactorisations use, and a refactorisation computes their numbers.
// First every pivot is kept on the diagonal and only the pattern is walked; the caller
// tests the pivots once computed. Where one fails the thresholds, the walk is made again
// with the numbers: each column's pivot is its diagonal while that passes the relative
// threshold against the largest candidate, else the largest. A column with no pivot that
// passes (a singular matrix, a NaN), fill far past the order's estimate or memory running
// out leaves the matrix as it was for the Markowitz ordering, which reports singular steps
// its own way.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/engine/min_degree_order.h"
#include "sim/engine/sparse_matrix_internal.h"

namespace ob7 {

namespace {

// The stored elements' rows column by column, gathered from the linked columns once: the
// lists are walked element by element, the arrays in order. The elements themselves are
// found again along their lists, in the same order, where they are placed
// (PlaceStoredElements): an array of them beside the placed one cost a first factorisation
// fresh pages (a 100x100 grid's 1114 to 1026, a 30x30 power grid's 285 to 275).
struct StoredColumns {
    LargeVector<int> start;  // column c's entries are [start[c], start[c + 1])
    LargeVector<int> row;

    explicit StoredColumns(const SparseMatrix* m) {
        // The matrix counts its elements: the arrays are written whole, in order.
        const size_t count = size_t(std::max(m->elementCount, 0));
        ResizeWritten(start, size_t(m->size) + 2);
        start[0] = 0;
        ResizeWritten(row, count);
        size_t at = 0;
        for (int c = 1; c <= m->size; ++c) {
            start[c] = int(at);
            for (const MatrixElement* e = m->firstInCol[c]; e; e = e->nextInCol, ++at) {
                if (at == count) throw std::bad_alloc();  // never: the count is exact
                row[at] = e->row;
            }
        }
        start[m->size + 1] = int(at);
        row.resize(at);
    }
    void Free() {
        LargeVector<int>().swap(start);
        LargeVector<int>().swap(row);
    }
};

// The symmetric pattern of the stored columns, off the diagonal, 0-based, as
// MinimumDegreeOrder takes it: node i's neighbours are adjacent[start[i] .. + length[i]).
// `symmetry`: the share of off-diagonal entries whose mirror entry is stored too (each
// such pair was listed twice on both sides).
struct SymmetricPattern {
    LargeVector<int> start, length, adjacent;
    double symmetry = 1.0;
};

SymmetricPattern PatternOf(const StoredColumns& a, int n) {
    // Node i's count goes to start[i + 2]; summed, start[i + 1] is where its list begins,
    // and it moves on as the list is filled, ending where the list of node i + 1 begins.
    LargeVector<int> start = FilledWritten(n + 2, 0), length;
    ResizeWritten(length, n);  // written whole below
    for (int c = 1; c <= n; ++c)
        for (int q = a.start[c]; q < a.start[c + 1]; ++q)
            if (a.row[q] != c) {
                ++start[a.row[q] + 1];
                ++start[c + 1];
            }
    for (int i = 2; i <= n + 1; ++i) start[i] += start[i - 1];
    LargeVector<int> adjacent;
    ResizeWritten(adjacent, start[n + 1]);
    int* const fill = start.data() + 1;
    for (int c = 1; c <= n; ++c)
        for (int q = a.start[c]; q < a.start[c + 1]; ++q)
            if (a.row[q] != c) {
                adjacent[fill[a.row[q] - 1]++] = c - 1;
                adjacent[fill[c - 1]++] = a.row[q] - 1;
            }
    start.pop_back();
    // Each pair once: (r, c) and (c, r) both stored list it twice.
    LargeVector<int> seen = FilledWritten(n, -1);
    size_t kept = 0;
    for (int i = 0; i < n; ++i) {
        int out = start[i];
        for (int q = start[i]; q < start[i + 1]; ++q) {
            // Without a branch: a symmetric pattern lists every other entry twice.
            const int j = adjacent[q];
            adjacent[out] = j;
            out += seen[j] != i;
            seen[j] = i;
        }
        length[i] = out - start[i];
        kept += size_t(length[i]);
    }
    const size_t offDiagonal = size_t(start[n]) / 2, mirrored = size_t(start[n]) - kept;
    const double symmetry = offDiagonal ? double(mirrored) / double(offDiagonal) : 1.0;
    return {std::move(start), std::move(length), std::move(adjacent), symmetry};
}

// Sorts ints in place: a short run (most columns of a circuit's factors) by insertion,
// without the general sort's set-up.
void SortInts(int* first, int* last) {
    constexpr std::ptrdiff_t kShort = 16;
    if (last - first > kShort) {
        std::sort(first, last);
        return;
    }
    for (int* i = first + 1; i < last; ++i) {
        const int v = *i;
        int* j = i;
        for (; j > first && j[-1] > v; --j) *j = j[-1];
        *j = v;
    }
}

// Rows or steps of the column of the factors under way, each at most once: written through
// a pointer into room for every one, where a vector's test for room, and the call behind
// it, made the walks read their arrays' places again after every row.
struct RowList {
    // From the heap, unset: mostly only its start is ever written.
    std::unique_ptr<int[]> room;
    int* last = nullptr;  // one past the end
    void Allocate(int n) {
        room.reset(new int[size_t(n) + 1]);
        last = room.get();
    }
    void Free() {
        room.reset();
        last = nullptr;
    }
    void Clear() { last = room.get(); }
    void Push(int v) { *last++ = v; }
    int* data() { return room.get(); }
    int* begin() { return room.get(); }
    int* end() { return last; }
    const int* begin() const { return room.get(); }
    const int* end() const { return last; }
    size_t size() const { return size_t(last - room.get()); }
    int operator[](size_t i) const { return room[i]; }
};

// How many times the entries an order foresees (off the diagonal, and the stored ones) a
// walk with pivots off the diagonal may lay out before it gives way to the Markowitz search:
// pivots that leave the diagonal where a few diagonals are tiny laid out some twelve times
// as many; a power grid's inductor branches ordered ahead of their nodes, from twenty (16x16)
// to sixty times (30x30), growing with the grid.
constexpr size_t kPivotedFillFactor = 16;

// The factors as they are computed, then committed to the matrix.
class LeftLookingFactor {
  public:
    LeftLookingFactor(SparseMatrix* m, StoredColumns& a) : m_(m), n_(m->size), a_(a) {}

    // Lays out the factors in `order` (0-based columns; *estimate: the entries off the
    // diagonal it foresees). `diagonal`: every pivot on the diagonal, the pattern alone
    // walked (the caller tests the pivots once a refactorisation has computed them,
    // DiagonalPivotsPass); else each pivot chosen from the values. False when a column has
    // no pivot (no diagonal, none passing), or when pivots off the diagonal fill far past
    // the estimate; throws std::bad_alloc. The stored columns are
    // given back once it succeeds.
    bool Run(const LargeVector<int>& order, size_t estimate, bool diagonal) {
        // The arrays by step, and the maps the order fills, are written (step by step)
        // before they are read; only their unused first entries are set here.
        for (auto* v : {&colOfStep_, &stepOfCol_, &walkEnd_, &f_.diagPos}) {
            ResizeWritten(*v, n_ + 1);
            (*v)[0] = 0;
        }
        // Pivots on the diagonal: each step's row is its column.
        if (!diagonal) {
            ResizeWritten(rowOfStep_, n_ + 1);
            rowOfStep_[0] = 0;
        }
        ResizeWritten(f_.colStart, n_ + 2);
        f_.colStart[0] = 0;
        // Pivots on the diagonal: each row's step is its column's, known from the start and
        // read there (StepOfRow), not copied into fresh pages of its own.
        if (!diagonal) AssignWritten(stepOfRow_, n_ + 1, 0);
        if (!diagonal) AssignWritten(x_, n_ + 1, 0.0);
        AssignWritten(pruned_, n_ + 1, uint8_t(0));
        AssignWritten(mark_, n_ + 1, 0);
        ResizeWritten(stack_, n_ + 1);
        candidates_.Allocate(n_);
        finished_.Allocate(n_);
        const size_t stored = a_.row.size();
        storedCount_ = stored;
        // Room for the factors the order foresees, and some for pivots off the diagonal. On
        // the diagonal every stored entry, the diagonal's among them, has its place.
        const size_t room = diagonal ? std::max(stored, estimate + estimate / 16 + n_)
                                     : std::max(stored, estimate + estimate / 16) + n_;
        // The parts are put in order all at once at the end, where sorting each as it
        // comes took a column's branches that mispredict, short parts (a chain's) and long
        // ones (a grid's) alike; but those of large factors are sorted each as it comes:
        // dealing the steps out across tens of megabytes misses the cache at every step,
        // where a column's own sort stays within the column.
        constexpr size_t kLargestDealt = size_t(1) << 21;
        sortAtEnd_ = diagonal && estimate <= kLargestDealt;
        // The sort's counts of each step's places, kept as the walk writes them: a pass of
        // their own read all the factors' rows once more.
        if (sortAtEnd_) AssignWritten(stepCount_, size_t(n_) + 2, 0);
        // The pattern alone leaves the numbers to the refactorisation, which writes every
        // place: they get their room once the places are counted.
        // Only the places foreseen are filled in at once: the room beyond is rarely used.
        const size_t foreseen = std::min(room, estimate + n_);
        f_.rowOf.reserve(room);
        FillInPages(f_.rowOf.data(), foreseen * sizeof(int));
        if (!diagonal) {
            f_.real.reserve(room);
            FillInPages(f_.real.data(), foreseen * sizeof(double));
        }
        for (int k = 1; k <= n_; ++k) {
            colOfStep_[k] = order[k - 1] + 1;
            stepOfCol_[colOfStep_[k]] = k;
        }
        // With the pivots on the diagonal every row is named by its step from here on: a
        // row with a step has one below the column's, and the walks look up none.
        if (diagonal)
            for (int& r : a_.row) r = stepOfCol_[r];
        // Pivots taken off the diagonal can make an order from the pattern fill without
        // bound: an inductor's branch at the operating point (a zero diagonal) ordered ahead
        // of its nodes turned a 30x30 power grid's 23 thousand fill-ins into 2.8 million.
        // Far past what the order foresaw, the Markowitz search, which weighs the fill of
        // each pivot it takes, does better.
        const size_t mostPivoted = kPivotedFillFactor * (estimate + stored) + size_t(n_);
        for (int k = 1; k <= n_; ++k)
            if (!(diagonal ? Column<false>(k) : Column<true>(k)) ||
                (!diagonal && f_.rowOf.size() > mostPivoted)) {
                if (diagonal)  // the pivoted walk reads the stored rows next
                    for (int& r : a_.row) r = colOfStep_[r];
                return false;
            }
        // The walks' arrays, and then the stored columns, go as soon as they are done with:
        // the factors' last arrays take their room rather than fresh pages.
        LargeVector<int>().swap(walkEnd_);
        LargeVector<Frame>().swap(stack_);
        LargeVector<uint8_t>().swap(pruned_);
        LargeVector<double>().swap(x_);
        candidates_.Free();
        finished_.Free();
        std::vector<std::pair<int, double>>().swap(upper_);
        if (sortAtEnd_) {
            // The room of the numbers serves the sort first.
            ResizeWritten(f_.real, f_.rowOf.size());
            SortPartsByStep();
        } else {
            FinishLowerRows(!diagonal);
        }
        LargeVector<int>().swap(mark_);
        // The stored rows are done with: the stored elements' places, as many, take their
        // pages.
        LargeVector<int>().swap(a_.row);
        // The pattern alone: the loaded values go to their places as the elements are placed
        // (their lines are read there), the fill-ins' zero, for the refactorisation that
        // computes the numbers (PackedFactors::realGathered).
        if (diagonal && !sortAtEnd_) ResizeWritten(f_.real, f_.rowOf.size());
        PlaceStoredElements(diagonal);
        a_.Free();
        f_.realGathered = diagonal;
        return true;
    }

    // The factors and the order become the matrix's.
    void Commit() {
        SparseMatrix* m = m_;
        const int n = n_;
        // Each pivot's element: the stored one PlaceStoredElements put there, else a
        // fill-in's, for which it made room.
        for (int k = 1; k <= n; ++k) {
            if (m->diag[k]) continue;
            MatrixElement* const pivot = m->fillIns.Take();
            const int row = rowOfStep_.empty() ? colOfStep_[k] : rowOfStep_[k];
            *pivot = MatrixElement{0.0, 0.0, row, colOfStep_[k], nullptr, nullptr};
            m->diag[k] = pivot;
        }
        const int fillIns = f_.colStart[n + 1] - int(storedCount_);
        m->fillInCount += fillIns;
        m->elementCount += fillIns;
        SyncExternalMap(m->intToExtRow, m->extToIntRow, StepOfRow());
        SyncExternalMap(m->intToExtCol, m->extToIntCol, stepOfCol_);
        PackedFactors& f = m->lu;
        f.colStart.swap(f_.colStart);
        f.diagPos.swap(f_.diagPos);
        f.rowOf.swap(f_.rowOf);
        f.real.swap(f_.real);
        f.storedStart.swap(f_.storedStart);
        f.storedPos.swap(f_.storedPos);
        f.storedElement.swap(f_.storedElement);
        f.scatter.swap(f_.scatter);
        f.realGathered = f_.realGathered;
        LargeVector<double>().swap(f.complex);
        f.noFillIns = fillIns == 0;
        f.size = n;
        f.built = true;
        f.planned = false;
        ++f.layouts;
        m->rowsLinked = true;
        m->linksPending = true;
        m->needsOrdering = false;
        m->factored = true;
    }

  private:
    // Column k of the factors: the triangular solve over the columns reached, the pivot,
    // then the layout's entries in place: the upper part by row, the pivot's reciprocal, the
    // lower part by row identity (put in order once every row has its step).
    // Without `Numeric`, the pattern alone: the pivot the diagonal, every number 0, and
    // every row named by its step.
    template <bool Numeric>
    bool Column(int k) {
        const int c = colOfStep_[k];
        candidates_.Clear();
        finished_.Clear();
        if constexpr (Numeric)
            for (const MatrixElement* e = m_->firstInCol[c]; e; e = e->nextInCol) x_[e->row] = e->real;
        for (int q = a_.start[c], end = a_.start[c + 1]; q < end; ++q) {
            const int r = a_.row[q];
            if (Numeric ? stepOfRow_[r] != 0 : r < k) {
                if (mark_[r] != k) Reach<!Numeric>(r, k);
            } else if (mark_[r] != k) {
                mark_[r] = k;
                candidates_.Push(r);
            }
        }
        int pivotRow = 0;
        double recip = 0.0;
        if constexpr (!Numeric) {
            if (mark_[k] != k) return false;
            pivotRow = k;
        } else if (!NumericColumn(k, c, &pivotRow, &recip)) {
            return false;
        }
        if constexpr (Numeric) {
            stepOfRow_[pivotRow] = k;
            rowOfStep_[k] = pivotRow;
        }
        f_.colStart[k] = int(f_.rowOf.size());
        if constexpr (!Numeric) {
            Prune<false>(finished_, pivotRow);
            if (!sortAtEnd_) SortInts(finished_.data(), finished_.data() + finished_.size());
            f_.rowOf.insert(f_.rowOf.end(), finished_.begin(), finished_.end());
            if (sortAtEnd_)
                for (const int j : finished_) ++stepCount_[j + 1];
        } else {
            std::sort(upper_.begin(), upper_.end(),
                      [](const std::pair<int, double>& a, const std::pair<int, double>& b) { return a.first < b.first; });
            for (const auto& [j, u] : upper_) {
                f_.rowOf.push_back(j);
                f_.real.push_back(u);
            }
            Prune<true>(finished_, pivotRow);
        }
        f_.diagPos[k] = int(f_.rowOf.size());
        f_.rowOf.push_back(k);
        if constexpr (Numeric) f_.real.push_back(std::fabs(recip) <= kNegligible ? 0.0 : recip);
        if constexpr (Numeric) x_[pivotRow] = 0.0;
        for (int r : candidates_) {
            if (r == pivotRow) continue;
            f_.rowOf.push_back(r);
            if (!Numeric && sortAtEnd_) ++stepCount_[r + 1];
            if constexpr (Numeric) {
                const double v = x_[r];
                x_[r] = 0.0;
                f_.real.push_back(std::fabs(v) <= kNegligible ? 0.0 : v);
            }
        }
        f_.colStart[k + 1] = int(f_.rowOf.size());
        walkEnd_[k] = f_.colStart[k + 1];
        if (f_.rowOf.size() > size_t(INT32_MAX / 2)) throw std::bad_alloc();
        return true;
    }

    // Column k's numbers (its stored values in x_): the upper part and the candidates'
    // values, and the pivot: the diagonal if it passes, else the largest. False (x_ left
    // zero) when none passes.
    bool NumericColumn(int k, int c, int* pivotRowOut, double* recipOut) {
        // The upper part: each step reached, after those it depends on (the reverse of
        // the order the walk finished them in).
        upper_.clear();
        const double* lower = f_.real.data();
        const int* lowerRow = f_.rowOf.data();
        for (size_t t = finished_.size(); t-- > 0;) {
            const int j = finished_[t];
            const int r = rowOfStep_[j];
            const double value = x_[r];
            x_[r] = 0.0;
            double u = value * f_.real[f_.diagPos[j]];
            if (std::fabs(u) <= kNegligible) u = 0.0;
            upper_.emplace_back(j, u);
            if (u == 0.0) continue;
            for (int p = f_.diagPos[j] + 1, e = f_.colStart[j + 1]; p < e; ++p) x_[lowerRow[p]] -= u * lower[p];
        }
        // The pivot: the diagonal if it passes, else the largest.
        double largest = 0.0;
        int largestRow = 0;
        for (int r : candidates_) {
            const double mag = std::fabs(x_[r]);
            if (mag > largest) {
                largest = mag;
                largestRow = r;
            }
        }
        const double absThreshold = m_->absThreshold, relThreshold = m_->relThreshold;
        auto passes = [&](double mag) {
            return mag > absThreshold && (mag > relThreshold * largest || mag >= largest);
        };
        int pivotRow = 0;
        if (mark_[c] == k && !stepOfRow_[c] && passes(std::fabs(x_[c]))) pivotRow = c;
        if (!pivotRow && largestRow && passes(largest)) pivotRow = largestRow;
        double recip = 0.0;
        if (!pivotRow || !RealPivotReciprocalOf(x_[pivotRow], &recip)) {
            for (int r : candidates_) x_[r] = 0.0;
            return false;
        }
        *pivotRowOut = pivotRow;
        *recipOut = recip;
        return true;
    }

    // Symmetric pruning: where column k's upper part has step j and column j's lower part
    // has k's pivot row, every row of column j without a step by now is one of column k's
    // too, so a walk through j reaches them through k and need not look at them in j. Each
    // such column j puts its rows with steps first and is walked up to them from now on.
    // `Numeric`: the values move with their rows; without it the rows are named by steps.
    template <bool Numeric>
    void Prune(const RowList& upper, int pivotRow) {
        int* rowOf = f_.rowOf.data();
        double* value = f_.real.data();
        for (const int j : upper) {
            if (pruned_[j]) continue;
            const int b = f_.diagPos[j] + 1, e = f_.colStart[j + 1];
            bool shared = false;
            for (int p = b; p < e && !shared; ++p) shared = rowOf[p] == pivotRow;
            if (!shared) continue;
            int front = b;
            // Named by steps, a row has one up to the pivot's.
            for (int p = b; p < e; ++p)
                if (Numeric ? stepOfRow_[rowOf[p]] != 0 : rowOf[p] <= pivotRow) {
                    std::swap(rowOf[p], rowOf[front]);
                    if constexpr (Numeric) std::swap(value[p], value[front]);
                    ++front;
                }
            walkEnd_[j] = front;
            pruned_[j] = 1;
        }
    }

    // The reciprocal of a pivot, false for one with no finite reciprocal.
    static bool RealPivotReciprocalOf(double pivot, double* recip) {
        *recip = 0.0;
        if (!std::isfinite(pivot) || !(std::fabs(pivot) >= std::numeric_limits<double>::min())) return false;
        *recip = 1.0 / pivot;
        return std::isfinite(*recip);
    }

    // Depth-first walk of the lower factor's graph from the step of pivot row `rootRow`: a
    // step's lower rows that have steps of their own lead on to them, the others are pivot
    // candidates of column k. Steps go to finished_ when all they lead to are.
    // `Steps`: rows are named by their steps, those below k's having theirs.
    template <bool Steps>
    void Reach(int rootRow, int k) {
        // The arrays through plain pointers, read once: none of them moves here.
        const int* const rowOf = f_.rowOf.data();
        const int* const stepOfRow = stepOfRow_.data();
        const int* const diagPos = f_.diagPos.data();
        const int* const walkEnd = walkEnd_.data();
        int* const mark = mark_.data();
        Frame* const stack = stack_.data();
        int* candidates = candidates_.last;
        int* finished = finished_.last;
        const int root = Steps ? rootRow : stepOfRow[rootRow];
        int depth = 0;
        stack[0] = {root, diagPos[root] + 1};
        mark[rootRow] = k;
        while (depth >= 0) {
            const int j = stack[depth].step;
            int p = stack[depth].pos;
            const int end = walkEnd[j];
            bool deeper = false;
            for (; p < end; ++p) {
                const int r = rowOf[p];
                const int step = Steps ? (r < k ? r : 0) : stepOfRow[r];
                if (step) {
                    if (mark[r] == k) continue;
                    mark[r] = k;
                    stack[depth].pos = p + 1;
                    ++depth;
                    stack[depth] = {step, diagPos[step] + 1};
                    deeper = true;
                    break;
                }
                if (mark[r] != k) {
                    mark[r] = k;
                    *candidates++ = r;
                }
            }
            if (deeper) continue;
            *finished++ = j;
            --depth;
        }
        candidates_.last = candidates;
        finished_.last = finished;
    }

    // The parts above and below every diagonal in order of their steps (the pattern walk
    // names the rows by their steps) by one pass over all of them: each step lists the columns that hold
    // it, and the steps in order are then dealt out to their columns, above the diagonal
    // until the step of the column itself comes, then below it. No comparisons, where
    // sorting column by column cost a seventh of a grid's first factorisation. The steps'
    // columns are listed in the room of the numbers, unset until the refactorisation writes
    // them: an int for each place off the diagonal in a double for each place, where a block
    // of their own took a grid's first factorisation a fifth more fresh pages.
    void SortPartsByStep() {
        const int n = n_;
        int* row = f_.rowOf.data();
        const int* colStart = f_.colStart.data();
        const int* diagPos = f_.diagPos.data();
        LargeVector<int> from;  // by step: its columns' start, from the walk's counts
        from.swap(stepCount_);
        for (int s = 1; s <= n + 1; ++s) from[s] += from[s - 1];
        if (size_t(from[n + 1]) * sizeof(int) > f_.real.size() * sizeof(double)) throw std::bad_alloc();  // never
        // Through bytes: the room holds doubles.
        unsigned char* const columnsOf = reinterpret_cast<unsigned char*>(f_.real.data());
        for (int k = 1; k <= n; ++k) {
            for (int p = colStart[k]; p < diagPos[k]; ++p)
                std::memcpy(columnsOf + sizeof(int) * size_t(from[row[p]]++), &k, sizeof(int));
            for (int p = diagPos[k] + 1; p < colStart[k + 1]; ++p)
                std::memcpy(columnsOf + sizeof(int) * size_t(from[row[p]]++), &k, sizeof(int));
        }
        // Each column's next place, from its first (mark_, done with); once its own step
        // comes, every step before it has been dealt out, and the rest go below the diagonal.
        int* next = mark_.data();
        for (int k = 1; k <= n; ++k) next[k] = colStart[k];
        for (int s = 1, t = 0; s <= n; ++s) {
            next[s] = diagPos[s] + 1;
            for (; t < from[s]; ++t) {
                int k;
                std::memcpy(&k, columnsOf + sizeof(int) * size_t(t), sizeof(int));
                row[next[k]++] = s;
            }
        }
    }

    // The lower parts' rows as steps, each part in row order (a short part sorted in place);
    // without `withValues` the numbers are left behind (a refactorisation computes them), and
    // the rows are steps already (the pattern walk's).
    void FinishLowerRows(bool withValues) {
        std::vector<std::pair<int, double>> part;
        int* row = f_.rowOf.data();
        double* value = f_.real.data();
        for (int k = 1; k <= n_; ++k) {
            const int b = f_.diagPos[k] + 1, e = f_.colStart[k + 1];
            if (!withValues) {  // named by steps already
                SortInts(row + b, row + e);
                continue;
            }
            if (e - b <= 16) {
                for (int p = b; p < e; ++p) {
                    const int r = stepOfRow_[row[p]];
                    const double v = value[p];
                    int i = p;
                    for (; i > b && row[i - 1] > r; --i) {
                        row[i] = row[i - 1];
                        value[i] = value[i - 1];
                    }
                    row[i] = r;
                    value[i] = v;
                }
                continue;
            }
            part.clear();
            for (int p = b; p < e; ++p) part.emplace_back(stepOfRow_[row[p]], value[p]);
            std::sort(part.begin(), part.end(),
                      [](const std::pair<int, double>& x, const std::pair<int, double>& y) { return x.first < y.first; });
            for (int p = b; p < e; ++p) std::tie(row[p], value[p]) = part[p - b];
        }
    }

    // Lists the stored elements at their places, each column's in the order of its places,
    // and makes room for the elements of the pivots that are fill-ins (Commit takes them).
    // Throws std::bad_alloc.
    // `loadValues`: each stored element's value is written at its place in the numbers, and
    // 0 at every other place.
    void PlaceStoredElements(bool loadValues) {
        const int n = n_;
        // Every step's count is written (at the entry after its own), then summed.
        ResizeWritten(f_.storedStart, n + 2);
        f_.storedStart[0] = f_.storedStart[1] = 0;
        for (int c = 1; c <= n; ++c) f_.storedStart[stepOfCol_[c] + 1] = a_.start[c + 1] - a_.start[c];
        for (int k = 2; k <= n + 1; ++k) f_.storedStart[k] += f_.storedStart[k - 1];
        // Without fill-ins every place is its stored element's: storedPos stays empty.
        const bool fillIns = f_.colStart[n + 1] != f_.storedStart[n + 1];
        if (fillIns) ResizeWritten(f_.storedPos, f_.storedStart[n + 1]);
        ResizeWritten(f_.storedElement, f_.storedStart[n + 1]);
        AssignWritten(f_.scatter, n + 1, 0);
        // Each column's stored elements found along its places, which hold its rows' steps
        // in order: each element is put at its row's step (`at`, null, and left null), and a
        // place with an element is its element's. Sorting each column's elements by step
        // first cost more than the walk, its branches following no pattern. A column without
        // fill-in (a chain's, a tree's) has a stored element at every place. The columns are
        // taken in the order they were gathered, their lists walked as then. `at` is freed
        // for the work vector of the same size, which takes its pages next.
        LargeVector<MatrixElement*> atStep = FilledWritten<MatrixElement*>(size_t(n) + 1, nullptr);
        MatrixElement** const at = atStep.data();
        int* const pos = f_.storedPos.data();
        MatrixElement** const element = f_.storedElement.data();
        const int* const rowOf = f_.rowOf.data();
        const int* const stepOfRow = StepOfRow().data();
        double* const value = f_.real.data();
        MatrixElement** const diag = m_->diag.data();
        int storedPivots = 0;
        for (int c = 1; c <= n; ++c) {
            const int k = stepOfCol_[c];
            const int colBegin = f_.colStart[k], colEnd = f_.colStart[k + 1];
            const int first = f_.storedStart[k], count = a_.start[c + 1] - a_.start[c];
            for (MatrixElement* e = m_->firstInCol[c]; e; e = e->nextInCol) at[stepOfRow[e->row]] = e;
            // The pivot's element, by its step from here on: nothing reads the old
            // diagonals once the columns are placed, and Commit follows.
            diag[k] = at[k];
            storedPivots += at[k] != nullptr;
            if (count == colEnd - colBegin) {
                for (int p = colBegin, i = first; p < colEnd; ++p, ++i) {
                    const int step = rowOf[p];
                    if (fillIns) pos[i] = p;
                    element[i] = at[step];
                    if (loadValues) value[p] = at[step]->real;
                    at[step] = nullptr;
                }
                continue;
            }
            int p = colBegin;
            for (int i = first, end = first + count; i < end; ++p) {
                const int step = rowOf[p];
                MatrixElement* const e = at[step];
                if (!e) {
                    if (loadValues) value[p] = 0.0;  // a fill-in
                    continue;
                }
                at[step] = nullptr;
                pos[i] = p;
                element[i] = e;
                if (loadValues) value[p] = e->real;
                ++i;
            }
            if (loadValues) std::fill(value + p, value + colEnd, 0.0);
        }
        const int missing = n - storedPivots;
        if (missing > 0 && !m_->fillIns.Reserve(missing)) {
            // The Markowitz ordering takes over: the diagonals go back to the identities'.
            for (int c = 1; c <= n; ++c) {
                diag[c] = nullptr;
                for (MatrixElement* e = m_->firstInCol[c]; e; e = e->nextInCol)
                    if (e->row == c) diag[c] = e;
            }
            throw std::bad_alloc();
        }
    }

    // The matrix's maps between external and internal indices from the steps of the
    // identities (an identity is the index it had when the ordering began).
    void SyncExternalMap(std::vector<int>& intToExt, LargeVector<int>& extToInt, const LargeVector<int>& step) {
        for (int id = 1; id <= n_; ++id) extToInt[intToExt[id]] = step[id];
        for (size_t ext = 1; ext < extToInt.size(); ++ext)
            if (extToInt[ext] > 0) intToExt[extToInt[ext]] = int(ext);
    }

    SparseMatrix* m_;
    const int n_;
    StoredColumns& a_;
    size_t storedCount_ = 0;
    PackedFactors f_;
    // Pivots on the diagonal leave rowOfStep_ and stepOfRow_ empty: they are colOfStep_ and
    // stepOfCol_.
    LargeVector<int> colOfStep_, rowOfStep_, stepOfRow_, stepOfCol_;
    const LargeVector<int>& StepOfRow() const { return stepOfRow_.empty() ? stepOfCol_ : stepOfRow_; }
    LargeVector<double> x_;        // the column being factored, by row identity
    LargeVector<int> walkEnd_;      // a walk through a step looks at its lower rows up to here
    LargeVector<uint8_t> pruned_;
    // = k once column k's walk has met the row identity: a candidate of column k while it
    // has no step, else its step reached (a step is met through its pivot row alone).
    LargeVector<int> mark_;
    // The walk's path, each step on it with the place its walk goes on from: the two side by
    // side, as the walk reads and writes them.
    struct Frame {
        int step, pos;
    };
    LargeVector<Frame> stack_;
    RowList candidates_;  // rows without a step that column k reaches
    RowList finished_;
    bool sortAtEnd_ = false;  // the pattern walk leaves the parts' order to SortPartsByStep
    LargeVector<int> stepCount_;  // while sortAtEnd_: at step s + 1, the places of step s
    std::vector<std::pair<int, double>> upper_;
};

}  // namespace

bool LeftLookingMayServe(const SparseMatrix* m) {
    // A small matrix's Markowitz ordering costs some ten microseconds and weighs the values
    // too; its choices, and the rounding that follows from them, stay as they were.
    constexpr int kSmallest = 500;
    // With every pivot the largest of its column (a relative threshold of 1), rows leave the
    // diagonal wherever the values say, and an order from the pattern foresees little of
    // the fill that makes: the Markowitz search weighs both.
    return m->size >= kSmallest && !m->complex && m->relThreshold < 1.0;
}

LeftLookingWay OrderAndFactorLeftLooking(SparseMatrix* m) {
    try {
        StoredColumns a(m);
        size_t estimate = 0;
        LargeVector<int> order;
        {
            SymmetricPattern s = PatternOf(a, m->size);
            // An order from the pattern of A + A^T sees every one-sided entry (controlled
            // sources, amplifier macros) as a two-sided link and fills far more than
            // Markowitz there.
            constexpr double kLeastSymmetry = 0.9;
            if (!(s.symmetry >= kLeastSymmetry)) return LeftLookingWay::kNone;
            order = MinimumDegreeOrder(m->size, std::move(s.start), std::move(s.length), std::move(s.adjacent),
                                       &estimate);
        }
        if (!m->diagonalPivotsFailed) {
            LeftLookingFactor factor(m, a);
            if (factor.Run(order, estimate, true)) {
                factor.Commit();
                return LeftLookingWay::kDiagonal;
            }
        }
        LeftLookingFactor factor(m, a);
        if (!factor.Run(order, estimate, false)) return LeftLookingWay::kNone;
        factor.Commit();
    } catch (const std::bad_alloc&) {
        return LeftLookingWay::kNone;
    }
    return LeftLookingWay::kPivoted;
}

bool DiagonalPivotsPass(const SparseMatrix* m) {
    const PackedFactors& f = m->lu;
    const double* v = f.real.data();
    for (int k = 1; k <= m->size; ++k) {
        const int d = f.diagPos[k];
        if (v[d] == 0.0) return false;
        const double mag = 1.0 / std::fabs(v[d]);
        double largest = 0.0;
        for (int p = d + 1; p < f.colStart[k + 1]; ++p) largest = std::max(largest, std::fabs(v[p]));
        if (!(mag > m->absThreshold && (mag > m->relThreshold * largest || mag >= largest))) return false;
    }
    return true;
}

}  // namespace ob7
