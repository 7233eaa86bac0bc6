// The sparse matrix record: creation, growth, element look-up, clearing, the MNA
// preorder and the solution. Ordering and factorisation are in matrix_order.cpp.

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "expression/math_error.h"
#include "foundation/avx2_clones.h"
#include "sim/engine/run_accounting.h"
#include "sim/engine/sparse_matrix_internal.h"

namespace ob7 {

bool GminSteppingActive = false;

bool ElementPool::Reserve(int count) {
    if (count <= left) return true;
    nextBlockSize = count;  // the rest of the current block stays unused
    left = 0;
    if (!Take()) return false;
    --blockUsed.back();  // given back: the next Take hands it out again
    ++left;
    return true;
}

bool ElementPool::Holds(const MatrixElement* e) const {
    const auto at = reinterpret_cast<uintptr_t>(e);
    for (size_t b = 0; b < blocks.size(); ++b) {
        const auto first = reinterpret_cast<uintptr_t>(blocks[b].get());
        if (at >= first && at < first + size_t(blockUsed[b]) * sizeof(MatrixElement)) return true;
    }
    return false;
}

MatrixElement* ElementPool::Take() {
    if (left == 0) {
        int n = nextBlockSize > 0 ? nextBlockSize : kElementsPerLaterBlock;
        try {
            std::unique_ptr<MatrixElement[], LargeBlockDeleter<MatrixElement>> block(
                static_cast<MatrixElement*>(AllocateLargeBlock(size_t(n) * sizeof(MatrixElement))),
                LargeBlockDeleter<MatrixElement>{size_t(n)});
            blocks.push_back(std::move(block));
            blockUsed.push_back(0);
        } catch (const std::bad_alloc&) {
            if (blocks.size() > blockUsed.size()) blocks.pop_back();
            return nullptr;
        }
        left = n;
        // Later blocks grow with the pool, so a large matrix costs few allocations.
        allocated += n;
        nextBlockSize = int(std::clamp<int64_t>(allocated / 4, kElementsPerLaterBlock,
                                                kElementsPerLargestBlock));
    }
    --left;
    return &blocks.back()[blockUsed.back()++];
}

namespace {

int GrownSize(int needed, int old) { return std::max(needed, static_cast<int>(old * 1.5)); }

// Grows the two external maps so that `index` fits.
bool GrowExternal(SparseMatrix* m, int index) {
    if (index <= m->allocExternal) return true;
    int n = GrownSize(index, m->allocExternal);
    try {
        m->extToIntRow.resize(n + 1, -1);
        m->extToIntCol.resize(n + 1, -1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m->allocExternal = n;
    return true;
}

// Grows the internal arrays so that `index` fits.
bool GrowInternalArrays(SparseMatrix* m, int index) {
    if (index <= m->allocInternal) return true;
    int n = GrownSize(index, m->allocInternal);
    try {
        m->diag.resize(n + 1, nullptr);
        m->firstInCol.resize(n + 1, nullptr);
        m->firstInRow.resize(n + 1, nullptr);
        if (!m->lastFoundInCol.empty()) m->lastFoundInCol.resize(n + 1, nullptr);
        m->intToExtRow.resize(n + 1, 0);
        m->intToExtCol.resize(n + 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m->allocInternal = n;
    return true;
}

// Makes internal index `index` exist. The arrays by step are dropped, so the next ordering
// and refactorisation size them again.
bool GrowInternal(SparseMatrix* m, int index) {
    if (!GrowInternalArrays(m, index)) return false;
    if (index > m->size) {
        m->size = index;
        m->directReal.clear();
        m->directComplex.clear();
        m->intermediate.clear();
        m->lu.built = false;
    }
    return true;
}

// A new external index gets the next internal index, which then serves as its row and
// its column.
int NewInternalIndex(SparseMatrix* m, int ext, bool row) {
    if (!GrowExternal(m, ext)) return -1;
    if (m->extToIntRow[ext] == -1) {
        int in = m->currentSize + 1;
        if (!GrowInternal(m, in)) return -1;
        m->currentSize = in;
        m->extToIntRow[ext] = in;
        m->extToIntCol[ext] = in;
        m->intToExtRow[in] = ext;
        m->intToExtCol[in] = ext;
    }
    return row ? m->extToIntRow[ext] : m->extToIntCol[ext];
}

// External to internal. Most requests name an index met before: that look-up stays inline.
inline int InternalIndex(SparseMatrix* m, int ext, bool row) {
    if (ext <= m->allocExternal && m->extToIntRow[ext] != -1) return row ? m->extToIntRow[ext] : m->extToIntCol[ext];
    return NewInternalIndex(m, ext, row);
}

MatrixElement* FindInColumn(const SparseMatrix* m, int row, int col) {
    for (MatrixElement* e = m->firstInCol[col]; e && e->row <= row; e = e->nextInCol)
        if (e->row == row) return e;
    return nullptr;
}

// A new element spliced into column `col` after `above` (null: at the head) and, once the
// rows are linked, into its row. Returns null and sets 15002 when memory runs out.
MatrixElement* CreateElement(SparseMatrix* m, int row, int col, MatrixElement* above) {
    MatrixElement* e = m->elements.Take();
    if (!e) {
        m->error = kMatrixNoMemory;
        return nullptr;
    }
    *e = MatrixElement{0.0, 0.0, row, col, nullptr, nullptr};
    if (above) {
        e->nextInCol = above->nextInCol;
        above->nextInCol = e;
    } else {
        e->nextInCol = m->firstInCol[col];
        m->firstInCol[col] = e;
    }
    if (row == col) m->diag[row] = e;
    if (m->rowsLinked) {
        MatrixElement* left = nullptr;
        for (MatrixElement* p = m->firstInRow[row]; p && p->col < col; p = p->nextInRow) left = p;
        if (left) {
            e->nextInRow = left->nextInRow;
            left->nextInRow = e;
        } else {
            e->nextInRow = m->firstInRow[row];
            m->firstInRow[row] = e;
        }
    }
    // The factors no longer describe the matrix.
    m->needsOrdering = true;
    m->factored = false;
    ++m->elementCount;
    return e;
}

// A fill-in asked for by a device becomes a stored element in its place: the address the
// device keeps must outlive the orderings, which free their fill-ins. The packed factors
// pointed at the fill-in, so they are laid out again from the lists.
MatrixElement* KeepFillIn(SparseMatrix* m, MatrixElement* fillIn) {
    MatrixElement* e = m->elements.Take();
    if (!e) {
        m->error = kMatrixNoMemory;
        return nullptr;
    }
    *e = *fillIn;
    MatrixElement** link = &m->firstInCol[fillIn->col];
    while (*link != fillIn) link = &(*link)->nextInCol;
    *link = e;
    if (m->rowsLinked) {
        link = &m->firstInRow[fillIn->row];
        while (*link != fillIn) link = &(*link)->nextInRow;
        *link = e;
    }
    if (m->diag[fillIn->row] == fillIn) m->diag[fillIn->row] = e;
    fillIn->row = -1;  // in no list now
    m->lu.built = false;
    m->factored = false;
    return e;
}

}  // namespace

void DropFillIns(SparseMatrix* m) {
    if (m->fillIns.allocated == 0) return;
    m->fillIns.ForEach([](MatrixElement& e) { e.row = -1; });
    int dropped = 0;
    for (int c = 1; c <= m->size; ++c) {
        for (MatrixElement** link = &m->firstInCol[c]; *link;) {
            if ((*link)->row < 0) {
                *link = (*link)->nextInCol;
                ++dropped;
            } else {
                link = &(*link)->nextInCol;
            }
        }
        if (m->diag[c] && m->diag[c]->row < 0) m->diag[c] = nullptr;
    }
    m->elementCount -= dropped;
    if (m->rowsLinked) LinkRows(m);
    m->fillIns = ElementPool{};
    m->fillIns.nextBlockSize = kFillInsPerRowFirstBlock * std::max(m->allocInternal, kMinAllocatedSize);
    m->lu.built = false;
}

void LinkRows(SparseMatrix* m) {
    std::fill(m->firstInRow.begin(), m->firstInRow.end(), nullptr);
    for (int col = m->size; col >= 1; --col) {
        for (MatrixElement* e = m->firstInCol[col]; e; e = e->nextInCol) {
            e->col = col;
            e->nextInRow = m->firstInRow[e->row];
            m->firstInRow[e->row] = e;
        }
    }
    m->rowsLinked = true;
}

SparseMatrix* CreateSparseMatrix(int size, bool complex, int* error, double relThreshold,
                                 double absThreshold) {
    if (size < 0) {
        if (error) *error = kMatrixNegativeSize;
        return nullptr;
    }
    SparseMatrix* m = new (std::nothrow) SparseMatrix;
    if (!m) {
        if (error) *error = kMatrixNoMemory;
        return nullptr;
    }
    m->complex = complex;
    m->relThreshold = relThreshold;
    m->absThreshold = absThreshold;
    int alloc = std::max(size, kMinAllocatedSize);
    try {
        m->diag.assign(alloc + 1, nullptr);
        m->firstInCol.assign(alloc + 1, nullptr);
        m->firstInRow.assign(alloc + 1, nullptr);
        m->lastFoundInCol.assign(alloc + 1, nullptr);
        m->intToExtRow.assign(alloc + 1, 0);
        m->intToExtCol.assign(alloc + 1, 0);
        m->extToIntRow.assign(alloc + 1, -1);
        m->extToIntCol.assign(alloc + 1, -1);
    } catch (const std::bad_alloc&) {
        delete m;
        if (error) *error = kMatrixNoMemory;
        return nullptr;
    }
    m->allocInternal = alloc;
    m->allocExternal = alloc;
    m->elements.nextBlockSize = kElementsPerRowFirstBlock * alloc;
    m->fillIns.nextBlockSize = kFillInsPerRowFirstBlock * alloc;
    // A matrix created with a size has those indices in their natural order.
    for (int i = 1; i <= size; ++i) {
        m->extToIntRow[i] = m->extToIntCol[i] = i;
        m->intToExtRow[i] = m->intToExtCol[i] = i;
    }
    m->size = m->currentSize = size;
    if (error) *error = 0;
    return m;
}

int CreateCircuitMatrix(SparseMatrix** out, double relThreshold, double absThreshold, int expectedSize) {
    int error = 0;
    SparseMatrix* m = CreateSparseMatrix(0, true, &error, relThreshold, absThreshold);
    // The index arrays made as large as the circuit needs at once: set-up's requests then
    // never grow them a step at a time, each step a new block and a copy.
    if (m && expectedSize > 0 && !(GrowExternal(m, expectedSize) && GrowInternalArrays(m, expectedSize))) {
        delete m;
        m = nullptr;
        error = kMatrixNoMemory;
    }
    *out = m;
    return error;
}

void DestroyCircuitMatrix(SparseMatrix* matrix) { delete matrix; }

namespace {

// The element of equation `index` at its own unknown, wherever the orderings move it.
void NoteEquationDiagonal(SparseMatrix* m, int index, MatrixElement* e) {
    if (m->equationDiagonal.size() <= static_cast<size_t>(index)) m->equationDiagonal.resize(index + 1, nullptr);
    m->equationDiagonal[index] = e;
}

}  // namespace

MatrixElement* GetMatrixElement(SparseMatrix* m, int row, int column) {
    if (!m) return nullptr;
    if (row < 0 || column < 0) {
        m->error = kMatrixNegativeSize;
        return nullptr;
    }
    if (row == 0 || column == 0) return &m->discard;
    if (!LinkFromFactors(m)) return nullptr;
    int r = InternalIndex(m, row, true);
    int c = r < 0 ? -1 : InternalIndex(m, column, false);
    if (r < 0 || c < 0) {
        m->error = kMatrixNoMemory;
        return nullptr;
    }
    MatrixElement* e = r == c ? m->diag[r] : nullptr;
    if (!e) {
        // A column's elements run down its rows: one below the diagonal is looked for from
        // there, past the column's upper half.
        MatrixElement* above = r > c ? m->diag[c] : nullptr;
        // Until the first ordering a column changes only by new elements and by swaps with
        // another column, which give its elements that column's index.
        const bool searched = size_t(c) < m->lastFoundInCol.size();
        MatrixElement* last = searched ? m->lastFoundInCol[c] : nullptr;
        if (last && last->col == c && last->row <= r && (!above || last->row > above->row)) {
            if (last->row == r) e = last;
            above = last;
        }
        for (MatrixElement* p = above ? above->nextInCol : m->firstInCol[c]; !e && p && p->row <= r; p = p->nextInCol) {
            if (p->row == r)
                e = p;
            else
                above = p;
        }
        if (!e && !(e = CreateElement(m, r, c, above))) return nullptr;
        if (searched) m->lastFoundInCol[c] = e;
    }
    if (m->fillIns.allocated > 0 && m->fillIns.Holds(e) && !(e = KeepFillIn(m, e))) return nullptr;
    if (row == column) NoteEquationDiagonal(m, row, e);
    return e;
}

namespace {
// What a clear resets beside the element values.
void ClearMatrixState(SparseMatrix* m) {
    m->discard.real = m->discard.imag = 0.0;
    m->error = 0;
    m->factored = false;
    m->singularRow = m->singularCol = 0;
    m->previousClearComplex = m->complex;
    m->varying.clear();
    m->varyingNoted = false;
    m->lu.varyingFactorsKept = false;
}

// Zeroes the real parts (and the imaginary ones when `both`) of every element handed out
// from a pool. A clear comes before every load, so on a small matrix the loop's own
// overhead weighs: eight elements a turn.
template <bool Both>
void ZeroPool(ElementPool& pool) {
    for (size_t b = 0; b < pool.blocks.size(); ++b) {
        MatrixElement* e = pool.blocks[b].get();
        MatrixElement* const end = e + pool.blockUsed[b];
        for (; end - e >= 8; e += 8) {
            e[0].real = e[1].real = e[2].real = e[3].real = 0.0;
            e[4].real = e[5].real = e[6].real = e[7].real = 0.0;
            if constexpr (Both) {
                e[0].imag = e[1].imag = e[2].imag = e[3].imag = 0.0;
                e[4].imag = e[5].imag = e[6].imag = e[7].imag = 0.0;
            }
        }
        for (; end - e >= 4; e += 4) {
            e[0].real = e[1].real = e[2].real = e[3].real = 0.0;
            if constexpr (Both) e[0].imag = e[1].imag = e[2].imag = e[3].imag = 0.0;
        }
        for (; e < end; ++e) {
            e->real = 0.0;
            if constexpr (Both) e->imag = 0.0;
        }
    }
}
}  // namespace

void ClearMatrix(SparseMatrix* m) {
    if (!m) return;
    if (m->complex || m->previousClearComplex) {
        ZeroPool<true>(m->elements);
        ZeroPool<true>(m->fillIns);
    } else {
        ZeroPool<false>(m->elements);
        ZeroPool<false>(m->fillIns);
    }
    ClearMatrixState(m);
}

void NoteVaryingElements(SparseMatrix* m, std::vector<MatrixElement*> elements) {
    if (!m) return;
    std::sort(elements.begin(), elements.end());
    elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
    m->varying = std::move(elements);
    m->varyingNoted = true;
    m->lu.varyingPlanned = false;
    m->lu.varyingFactorsKept = false;
}

void SaveMatrixValues(SparseMatrix* m, std::vector<double>* values) {
    values->clear();
    if (!m) return;
    values->reserve(2 * size_t(m->elements.allocated + m->fillIns.allocated));
    auto save = [values](MatrixElement& e) {
        values->push_back(e.real);
        values->push_back(e.imag);
    };
    m->elements.ForEach(save);
    m->fillIns.ForEach(save);
}

void RestoreMatrixValues(SparseMatrix* m, const std::vector<double>& values) {
    if (!m) return;
    ClearMatrixState(m);
    const double* saved = values.data();
    const double* const end = saved + values.size();
    auto restore = [&saved, end](MatrixElement& e) {
        if (saved == end) {
            e.real = e.imag = 0.0;
            return;
        }
        e.real = saved[0];
        e.imag = saved[1];
        saved += 2;
    };
    m->elements.ForEach(restore);
    m->fillIns.ForEach(restore);
}

namespace {

bool IsUnit(const MatrixElement* e) { return Magnitude(e) == 1.0; }

// Unit twins of a step without a diagonal: (r, j) and (j, r), both of magnitude exactly 1.
// Counts up to 2 and keeps the first pair.
int CountUnitTwins(SparseMatrix* m, int j, MatrixElement** twin1, MatrixElement** twin2) {
    int count = 0;
    for (MatrixElement* e = m->firstInCol[j]; e; e = e->nextInCol) {
        if (!IsUnit(e)) continue;
        MatrixElement* mirror = FindInColumn(m, j, e->row);
        if (mirror && IsUnit(mirror)) {
            if (count == 0) {
                *twin1 = e;
                *twin2 = mirror;
            }
            if (++count == 2) break;
        }
    }
    return count;
}

// Swaps the columns of a twin pair so that both twins become diagonals.
void SwapTwinColumns(SparseMatrix* m, MatrixElement* twin1, MatrixElement* twin2) {
    int col1 = twin1->col;  // twin1 at (r, j), twin2 at (j, r)
    int col2 = twin2->col;
    std::swap(m->firstInCol[col1], m->firstInCol[col2]);
    for (MatrixElement* e = m->firstInCol[col1]; e; e = e->nextInCol) e->col = col1;
    for (MatrixElement* e = m->firstInCol[col2]; e; e = e->nextInCol) e->col = col2;
    std::swap(m->intToExtCol[col1], m->intToExtCol[col2]);
    m->extToIntCol[m->intToExtCol[col1]] = col1;
    m->extToIntCol[m->intToExtCol[col2]] = col2;
    m->diag[twin1->row] = twin1;
    m->diag[twin2->row] = twin2;
}

}  // namespace

int PreorderCircuitMatrix(SparseMatrix* m) {
    if (!m) return kMatrixNoMemory;
    if (m->rowsLinked) return m->error;
    MatrixElement* twin1 = nullptr;
    MatrixElement* twin2 = nullptr;
    int start = 1;
    bool anotherPass;
    do {
        anotherPass = false;
        bool swapped = false;
        for (int j = start; j <= m->size; ++j) {
            if (m->diag[j]) continue;
            int twins = CountUnitTwins(m, j, &twin1, &twin2);
            if (twins == 1) {
                SwapTwinColumns(m, twin1, twin2);
                swapped = true;
            } else if (twins > 1 && !anotherPass) {
                anotherPass = true;
                start = j;
            }
        }
        // Only ambiguous steps are left: settle the first one by its first pair.
        if (anotherPass && !swapped) {
            for (int j = start; j <= m->size; ++j) {
                if (m->diag[j]) continue;
                if (CountUnitTwins(m, j, &twin1, &twin2) > 1) {
                    SwapTwinColumns(m, twin1, twin2);
                    break;
                }
            }
        }
    } while (anotherPass);
    return m->error;
}

namespace {

// A conductance from every unknown to ground: on the elements the equations were stamped
// with at their own unknowns, not on the pivots of the last ordering, which a pivot taken
// off the diagonal (a transistor's gain) would turn into a source controlled by another
// node.
void AddGminToDiagonal(SparseMatrix* m, double gmin) {
    if (gmin == 0.0) return;
    for (MatrixElement* e : m->equationDiagonal)
        if (e) e->real += gmin;
}

}  // namespace

void RequestMatrixOrdering(SparseMatrix* m) {
    if (!m) return;
    m->needsOrdering = true;
}

namespace {

uint64_t Bits(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The first index of [begin, end) whose element holds other bits than its kept value; end
// when none does. Four at a time, with one test for the four.
size_t FirstChanged(MatrixElement* const* __restrict elements, const double* __restrict kept, size_t begin,
                    size_t end) {
    size_t i = begin;
    for (; i + 4 <= end; i += 4) {
        const uint64_t d0 = Bits(elements[i]->real) ^ Bits(kept[i]);
        const uint64_t d1 = Bits(elements[i + 1]->real) ^ Bits(kept[i + 1]);
        const uint64_t d2 = Bits(elements[i + 2]->real) ^ Bits(kept[i + 2]);
        const uint64_t d3 = Bits(elements[i + 3]->real) ^ Bits(kept[i + 3]);
        if ((d0 | d1 | d2 | d3) != 0) break;
    }
    for (; i < end; ++i)
        if (Bits(elements[i]->real) != Bits(kept[i])) return i;
    return end;
}

// The elements' values of [begin, end) into `kept`, four at a time.
void KeepValues(MatrixElement* const* __restrict elements, double* __restrict kept, size_t begin, size_t end) {
    size_t i = begin;
    for (; i + 4 <= end; i += 4) {
        const double a = elements[i]->real, b = elements[i + 1]->real;
        const double c = elements[i + 2]->real, d = elements[i + 3]->real;
        kept[i] = a, kept[i + 1] = b, kept[i + 2] = c, kept[i + 3] = d;
    }
    for (; i < end; ++i) kept[i] = elements[i]->real;
}

// Whether every stored element holds, bit for bit, the value the real factors were computed
// from; the kept values take the present ones as they are compared. The comparison starts
// where the last one found a change, so that a nonlinear circuit's loads are told apart at
// once. False when nothing is kept.
bool FactoredValuesStand(SparseMatrix* m) {
    const LargeVector<MatrixElement*>& elements = m->lu.storedElement;
    const size_t count = elements.size();
    if (!m->factoredValuesKept || m->factoredLayout != m->lu.layouts || m->factoredValues.size() != count)
        return false;
    double* kept = m->factoredValues.data();
    const size_t start = m->lastDifference < count ? m->lastDifference : 0;
    for (size_t pass = 0; pass < 2; ++pass) {
        const size_t begin = pass == 0 ? start : 0, end = pass == 0 ? count : start;
        const size_t i = FirstChanged(elements.data(), kept, begin, end);
        if (i == end) continue;
        m->lastDifference = i;
        // The rest are taken as they are: the comparison's pass is also the copy's.
        KeepValues(elements.data(), kept, i, end);
        if (pass == 0) KeepValues(elements.data(), kept, 0, start);
        return false;
    }
    return true;
}

void KeepFactoredValues(SparseMatrix* m) {
    const LargeVector<MatrixElement*>& elements = m->lu.storedElement;
    try {
        m->factoredValues.resize(elements.size());
    } catch (const std::bad_alloc&) {
        m->factoredValues = {};
        m->factoredValuesKept = false;
        return;
    }
    KeepValues(elements.data(), m->factoredValues.data(), 0, elements.size());
    m->factoredValuesKept = true;
    m->factoredLayout = m->lu.layouts;
}

}  // namespace

int FactorRealLU(SparseMatrix* m, double gmin) {
    if (!m) return kMatrixNoMemory;
    const bool wasComplex = m->complex;
    m->complex = false;
    if (GminSteppingActive) AddGminToDiagonal(m, gmin);
    // A circuit whose loads keep changing the matrix (any nonlinear one) is compared only
    // now and then: after 16 changed loads in a row, the next 256 factorisations go without.
    constexpr int kChangesBeforePause = 16, kPause = 256;
    const bool layoutStands = !m->needsOrdering && m->lu.built && m->lu.planned && !wasComplex && m->error == 0;
    bool compared = false;
    if (layoutStands && m->comparisonsSkipped == 0 && m->factoredValuesKept) {
        compared = true;
        if (FactoredValuesStand(m)) {
            m->changedInARow = 0;
            m->factored = true;  // a clear forgot the factors, which stand
            if (RunAccounting.enabled) ++RunAccounting.factors_kept;
            return 0;
        }
        if (++m->changedInARow >= kChangesBeforePause) {
            m->changedInARow = 0;
            m->comparisonsSkipped = kPause;
            m->factoredValuesKept = false;
        }
    } else if (m->comparisonsSkipped > 0) {
        --m->comparisonsSkipped;
    }
    const unsigned layout = m->lu.layouts;
    const bool ordering = m->needsOrdering;
    const int result = FactorMatrix(m);
    // Factors whose arithmetic raised a fault are computed again, so that it raises it
    // again for the engine's check (the loads leave the flags clear; an underflow is no
    // fault there). A factorisation that chose its pivots keeps nothing: the
    // refactorisation after it keeps its values, and the first one stays as short as it can.
    if (result != 0 || ordering || m->needsOrdering || m->lu.layouts != layout ||
        (RaisedDoubleFaults() & (FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID))) {
        m->factoredValuesKept = false;
    } else if (!compared && m->comparisonsSkipped == 0) {
        // The first refactorisation of a layout, or the first after a pause: its values are
        // the kept.
        KeepFactoredValues(m);
    }
    return result;
}

int FactorComplexLU(SparseMatrix* m) {
    if (!m) return kMatrixNoMemory;
    m->complex = true;
    m->factoredValuesKept = false;
    return FactorMatrix(m);
}

namespace {

// The real factors hold 0 wherever a magnitude is at most 1e-100 (see RefactorReal), so
// only the entries of the work vector need that test here. Each step waits for the entry
// the steps before it updated; where a column's update of the next step's entry comes
// first going forward (last going back), that value is handed on in a register rather
// than read back from memory. The operations and their order are unchanged (a NaN is not
// negligible: it goes on to the entries it updates). Each step's places come from its
// record (PackedFactors::realSolve).
OB7_AVX2_CLONES void SolveReal(SparseMatrix* m, const double* rhs, double* solution) {
    const PackedFactors& f = m->lu;
    const int n = m->size;
    double* __restrict b = m->intermediate.data();
    const double* __restrict v = f.real.data();
    const int* __restrict rowOf = f.rowOf.data();
    const PackedFactors::RealSolveStep* __restrict step = f.realSolve.data();
    const int* __restrict rowExt = m->intToExtRow.data();
    int i = 1;
    for (; i + 4 <= n + 1; i += 4) {
        const double b0 = rhs[rowExt[i]], b1 = rhs[rowExt[i + 1]], b2 = rhs[rowExt[i + 2]], b3 = rhs[rowExt[i + 3]];
        b[i] = b0, b[i + 1] = b1, b[i + 2] = b2, b[i + 3] = b3;
    }
    for (; i <= n; ++i) b[i] = rhs[rowExt[i]];
    // x: step k's entry (at bk, its record at r), read or handed on.
    const PackedFactors::RealSolveStep* r = step + 1;
    double* bk = b + 1;
    double* const bLast = b + n;
    double x = *bk;
    for (;;) {
        if (!(std::fabs(x) <= kNegligible)) {
            const int d = r->diag;
            x *= v[d];
            *bk = x;
            if (!(std::fabs(x) <= kNegligible)) {
                const int first = r->first, end = r->end;
                if (first != d + 1) {
                    const double next = bk[1] - x * v[d + 1];
                    bk[1] = next;
                    for (int p = first; p < end; ++p) b[rowOf[p]] -= x * v[p];
                    ++bk, ++r;
                    x = next;
                    continue;
                }
                for (int p = first; p < end; ++p) b[rowOf[p]] -= x * v[p];
            }
        }
        if (bk == bLast) break;
        ++bk, ++r;
        x = *bk;
    }
    // Going back, step k's entry is final once reached (the steps after it update rows
    // above): it goes to the solution there and then.
    const int* __restrict colExt = m->intToExtCol.data() + n;
    r = step + n;
    x = *bk;
    for (;;) {
        *(solution + *colExt) = x;
        if (!(std::fabs(x) <= kNegligible)) {
            const int last = r->last;
            for (int p = r[-1].end; p < last; ++p) b[rowOf[p]] -= v[p] * x;
            if (last != r->diag) {
                x = bk[-1] - v[last] * x;
                --bk, --r, --colExt;
                continue;
            }
        }
        if (bk == b + 1) break;
        --bk, --r, --colExt;
        x = *bk;
    }
}

// Whether both parts are zero, of either sign, tested on their bits: a comparison of each
// with 0.0 is a test for NaN besides.
inline bool BothZero(double re, double im) {
    uint64_t r, i;
    std::memcpy(&r, &re, sizeof r);
    std::memcpy(&i, &im, sizeof i);
    return ((r | i) << 1) == 0;
}

// BothZero of a stored pair, read as bits.
inline bool PairIsZero(const double* x) {
    uint64_t r, i;
    std::memcpy(&r, x, sizeof r);
    std::memcpy(&i, x + 1, sizeof i);
    return ((r | i) << 1) == 0;
}

// As SolveReal: the entry of the next step (forward) or of the step before (back), where
// a column updates it, is handed on in registers rather than read back from memory. Going
// forward, the step handed on is finished at once: its entry b (final but for this update)
// and the lower factor l come to it already scaled by its pivot's reciprocal r, so that
// (b - y l) r is formed as b r - y (l r) and the chain from step to step waits on one
// product instead of two (unless a scaled term overflows). That rounds otherwise than the
// other rows of a column, so a structure with that entry rounds otherwise than one without.
// Listed: `steps` lists in order the `count` steps whose entries may be other than zero
// going forward; every other step's entry stays zero and is passed over. Excited: `rhs` is
// +0 outside equations [low, high] (see SolveMatrixExcited), and the work vector is the
// matrix's excitedWork, +0 on entry: those equations alone are copied in, and each entry
// is set to +0 again as the back substitution takes it.
template <bool Listed, bool Excited, bool Partial = false>
OB7_AVX2_CLONES void SolveComplex(SparseMatrix* m, const double* rhs, double* solution, const int* steps, int count,
                                  int low, int high) {
    const PackedFactors& f = m->lu;
    const int n = m->size;
    double* __restrict b = Excited ? m->excitedWork.data() : m->intermediate.data();
    const double* __restrict v = f.complex.data();
    const int* __restrict rowOf = f.rowOf.data();
    const int* __restrict colStart = f.colStart.data();
    const int* __restrict diagPos = f.diagPos.data();
    const int* __restrict rowAt = m->excitedRowAt.data();
    const int top = std::min(high, int(m->extToIntRow.size()) - 1);
    if (Excited) {
        for (int r = std::max(low, 1); r <= top; ++r) {
            const int k = m->extToIntRow[r];
            if (k >= 1 && k <= n) std::memcpy(b + 2 * k, rhs + 2 * r, 2 * sizeof(double));
        }
    } else {
        const int* __restrict rowExt = m->intToExtRow.data();
        for (int i = n; i >= 1; --i) std::memcpy(b + 2 * i, rhs + 2 * rowExt[i], 2 * sizeof(double));
    }
    bool handedOn = false;
    double nextR = 0.0, nextI = 0.0;
    // The steps before the first nonzero entry (a single source's excitation may lie late in
    // the pivot order) leave every entry as it is.
    const int end = Listed ? count : n + 1;
    int first = Listed ? 0 : 1;
    while (first < end && PairIsZero(b + 2 * (Listed ? steps[first] : first))) ++first;
    for (int c = first; c < end; ++c) {
        const int k = Listed ? steps[c] : c;
        const int d = diagPos[k], e = colStart[k + 1];
        double yr, yi;
        if (handedOn) {
            yr = nextR;
            yi = nextI;
            handedOn = false;
            b[2 * k] = yr;
            b[2 * k + 1] = yi;
            if (BothZero(yr, yi)) continue;
        } else {
            const double xr = b[2 * k], xi = b[2 * k + 1];
            if (BothZero(xr, xi)) continue;
            const double rr = v[2 * d], ri = v[2 * d + 1];
            yr = xr * rr - xi * ri;
            yi = xr * ri + xi * rr;
            b[2 * k] = yr;
            b[2 * k + 1] = yi;
        }
        int p = d + 1;
        if (p < e && rowOf[p] == k + 1) {
            const int dn = diagPos[k + 1];
            const double rr = v[2 * dn], ri = v[2 * dn + 1];
            const double br = b[2 * k + 2], bi = b[2 * k + 3];
            const double sr = br * rr - bi * ri, si = br * ri + bi * rr;
            const double lr = v[2 * p] * rr - v[2 * p + 1] * ri, li = v[2 * p] * ri + v[2 * p + 1] * rr;
            nextR = sr - (yr * lr - yi * li);
            nextI = si - (yr * li + yi * lr);
            handedOn = std::isfinite(nextR) && std::isfinite(nextI);
            if (!handedOn) {
                // A scaled term overflowed: the entry is updated as the other rows are.
                b[2 * k + 2] = br - (yr * v[2 * p] - yi * v[2 * p + 1]);
                b[2 * k + 3] = bi - (yr * v[2 * p + 1] + yi * v[2 * p]);
            }
            ++p;
        }
        const ComplexFactor y(yr, yi);
        if (Listed)
            for (; p < e; ++p) y.SubtractFrom(b + rowAt[p], v + 2 * p);
        else
            for (; p < e; ++p) y.SubtractFrom(b + 2 * rowOf[p], v + 2 * p);
    }
    // Going back, step k's entry is final once reached (the steps after it update rows
    // above): it goes to the solution there and then.
    // An excited solution reads each step's places from its record (SparseMatrix::backSteps).
    const int* __restrict colExt = m->intToExtCol.data();
    const BackStep* __restrict back = m->backSteps.data();
    if (Partial) {
        // Only the steps the read entries need (SparseMatrix::readSteps): each of their rows
        // takes every update it takes in the whole walk, in the same order. The entry handed
        // on is read back; the work vector is cleared whole at the end.
        for (const int k : m->readSteps) {
            const double xr = b[2 * k], xi = b[2 * k + 1];
            solution[2 * back[k].ext] = xr;
            solution[2 * back[k].ext + 1] = xi;
            if (BothZero(xr, xi)) continue;
            const int s = back[k].start, d = back[k].diag, last = back[k].last;
            const ComplexFactor x(xr, xi);
            for (int p = s; p < last; ++p) x.SubtractFrom(b + rowAt[p], v + 2 * p);
            if (last < d) {
                b[2 * k - 2] = b[2 * k - 2] - (v[2 * last] * xr - v[2 * last + 1] * xi);
                b[2 * k - 1] = b[2 * k - 1] - (v[2 * last] * xi + v[2 * last + 1] * xr);
            }
        }
        if constexpr (Listed && Excited) {
            // Back to +0 where this solution wrote: the excited entries copied in, the
            // forward steps listed (every row they update is listed too) and the rows the
            // read steps updated. Clearing the whole vector cost the matrix's size a point.
            for (int r = std::max(low, 1); r <= top; ++r) {
                const int k = m->extToIntRow[r];
                if (k >= 1 && k <= n) b[2 * k] = b[2 * k + 1] = 0.0;
            }
            for (int c = 0; c < count; ++c) b[2 * steps[c]] = b[2 * steps[c] + 1] = 0.0;
            for (const int z : m->readCleared) b[z] = b[z + 1] = 0.0;
        } else {
            std::fill(b, b + 2 * (size_t(n) + 1), 0.0);
        }
        return;
    }
    handedOn = false;
    for (int k = n; k >= 1; --k) {
        const double xr = handedOn ? nextR : b[2 * k], xi = handedOn ? nextI : b[2 * k + 1];
        handedOn = false;
        const int ext = Excited ? back[k].ext : colExt[k];
        solution[2 * ext] = xr;
        solution[2 * ext + 1] = xi;
        if (Excited) b[2 * k] = b[2 * k + 1] = 0.0;
        if (BothZero(xr, xi)) continue;
        int s, d, last;
        if (Excited) {
            s = back[k].start, d = back[k].diag, last = back[k].last;
        } else {
            s = colStart[k], d = diagPos[k];
            last = d > s && rowOf[d - 1] == k - 1 ? d - 1 : d;
        }
        // The products' operands in the other order, which gives the same bits.
        const ComplexFactor x(xr, xi);
        if (Excited)
            for (int p = s; p < last; ++p) x.SubtractFrom(b + rowAt[p], v + 2 * p);
        else
            for (int p = s; p < last; ++p) x.SubtractFrom(b + 2 * rowOf[p], v + 2 * p);
        if (last < d) {
            nextR = b[2 * k - 2] - (v[2 * last] * xr - v[2 * last + 1] * xi);
            nextI = b[2 * k - 1] - (v[2 * last] * xi + v[2 * last + 1] * xr);
            b[2 * k - 2] = nextR;
            b[2 * k - 1] = nextI;
            handedOn = true;
        }
    }
}

}  // namespace

namespace {

// Gradual underflow is exact but slow: every product or sum that yields, or on some
// processors reads, a magnitude below 2.2e-308 costs a microcode assist of some hundred
// cycles. A long RC ladder's AC response decays through that range along the chain, once
// going forward and once going back, and made its complex solution four to five times
// slower than with the range flushed. While a complex solution runs, such results become
// 0 and such inputs read as 0; the real solution never meets them (its 1e-100 guards).
// The caller's modes come back as they were; the exception flags the solution raised
// stay raised for the callers that test them.
class SubnormalsFlushed {
public:
#if defined(__SSE2__)
    SubnormalsFlushed() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
    ~SubnormalsFlushed() { _mm_setcsr(saved_ | (_mm_getcsr() & kExceptionFlags)); }

private:
    static constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040, kExceptionFlags = 0x003f;
    unsigned saved_;
#endif
};

}  // namespace

void SolveMatrix(SparseMatrix* m, const double* rhs, double* solution) {
    if (!m || !m->factored || m->size == 0) return;
    m->readPartial = false;
    if (m->complex) {
        SubnormalsFlushed flushed;
        SolveComplex<false, false>(m, rhs, solution, nullptr, 0, 0, -1);
    } else {
        SolveReal(m, rhs, solution);
    }
}

namespace {
// The steps whose entries equations [low, high] reach through the lower factors, in order:
// those equations' own steps, and every step below a reached step's diagonal. Kept with
// the layout they were found on.
bool FindExcitedSteps(SparseMatrix* m, int low, int high) {
    PackedFactors& f = m->lu;
    if (m->excitedFound && m->excitedLayout == f.layouts && m->excitedLow == low && m->excitedHigh == high)
        return true;
    m->excitedFound = false;
    const int n = m->size;
    try {
        std::vector<uint8_t> reached(size_t(n) + 2, 0);
        const int top = std::min(high, int(m->extToIntRow.size()) - 1);
        for (int r = std::max(low, 1); r <= top; ++r) {
            const int k = m->extToIntRow[r];
            if (k >= 1 && k <= n) reached[k] = 1;
        }
        m->excitedSteps.clear();
        for (int k = 1; k <= n; ++k) {
            if (!reached[k]) continue;
            m->excitedSteps.push_back(k);
            for (int p = f.diagPos[k] + 1; p < f.colStart[k + 1]; ++p) reached[f.rowOf[p]] = 1;
        }
        m->backSteps.resize(size_t(n) + 1);
        m->excitedRowAt.resize(f.rowOf.size());
        for (size_t p = 0; p < f.rowOf.size(); ++p) m->excitedRowAt[p] = 2 * f.rowOf[p];
        for (int k = 1; k <= n; ++k) {
            const int s = f.colStart[k], d = f.diagPos[k];
            m->backSteps[k] = {m->intToExtCol[k], s, d, d > s && f.rowOf[d - 1] == k - 1 ? d - 1 : d};
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m->excitedLayout = f.layouts;
    m->excitedLow = low;
    m->excitedHigh = high;
    m->excitedFound = true;
    return true;
}

// The steps the read columns need (SparseMatrix::readSteps): their own, and those of every
// column with an upper factor in the row of a needed step. Kept with the layout.
bool FindReadSteps(SparseMatrix* m) {
    PackedFactors& f = m->lu;
    if (m->readFound && m->readLayout == f.layouts) return true;
    m->readFound = false;
    const int n = m->size;
    try {
        // The upper factors by row: those of row i lie in the columns byRow[at[i] .. at[i + 1]).
        std::vector<int> at(size_t(n) + 2, 0);
        for (int j = 1; j <= n; ++j)
            for (int p = f.colStart[j]; p < f.diagPos[j]; ++p) ++at[size_t(f.rowOf[p]) + 1];
        for (int i = 1; i <= n + 1; ++i) at[size_t(i)] += at[size_t(i) - 1];
        std::vector<int> byRow(static_cast<size_t>(at[size_t(n) + 1])), next = at;
        for (int j = 1; j <= n; ++j)
            for (int p = f.colStart[j]; p < f.diagPos[j]; ++p) byRow[size_t(next[size_t(f.rowOf[p])]++)] = j;
        std::vector<uint8_t> needed(size_t(n) + 1, 0);
        for (const int column : m->readColumns)
            if (column >= 1 && size_t(column) < m->extToIntCol.size()) {
                const int k = m->extToIntCol[size_t(column)];
                if (k >= 1 && k <= n) needed[size_t(k)] = 1;
            }
        for (int i = 1; i <= n; ++i)
            if (needed[size_t(i)])
                for (int q = at[size_t(i)]; q < at[size_t(i) + 1]; ++q) needed[size_t(byRow[size_t(q)])] = 1;
        m->readSteps.clear();
        m->readWrites.assign(m->extToIntCol.size(), 0);
        for (int k = n; k >= 1; --k)
            if (needed[size_t(k)]) {
                m->readSteps.push_back(k);
                m->readWrites[size_t(m->intToExtCol[size_t(k)])] = 1;
            }
        // The rows the read steps update, in order: a row several of them update is cleared
        // once after a solution.
        std::fill(needed.begin(), needed.end(), 0);
        for (const int k : m->readSteps)
            for (int p = f.colStart[k]; p < f.diagPos[k]; ++p) needed[size_t(f.rowOf[p])] = 1;
        m->readCleared.clear();
        for (int i = 1; i <= n; ++i)
            if (needed[size_t(i)]) m->readCleared.push_back(2 * i);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m->readLayout = f.layouts;
    m->readFound = true;
    return true;
}

// The excited solutions' work vector, +0 throughout, for the present size. False when
// memory runs out.
bool MakeExcitedWork(SparseMatrix* m) {
    const size_t size = 2 * (size_t(m->size) + 1);
    if (m->excitedWork.size() == size) return true;
    try {
        AssignWritten(m->excitedWork, size, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
}  // namespace

void SolveMatrixExcited(SparseMatrix* m, const double* rhs, double* solution, int low, int high) {
    if (!m || !m->factored || m->size == 0) return;
    if (!m->complex || !FindExcitedSteps(m, low, high) || !MakeExcitedWork(m)) {
        SolveMatrix(m, rhs, solution);
        return;
    }
    SubnormalsFlushed flushed;
    // A step through the list costs more than passing over an untouched one: the plain walk
    // unless the list leaves out at least half the steps.
    m->readPartial = false;
    if (2 * m->excitedSteps.size() > size_t(m->size)) {
        SolveComplex<false, true>(m, rhs, solution, nullptr, 0, low, high);
    } else if (!m->readColumns.empty() && FindReadSteps(m) && 2 * m->readSteps.size() <= size_t(m->size)) {
        SolveComplex<true, true, true>(m, rhs, solution, m->excitedSteps.data(), int(m->excitedSteps.size()), low,
                                       high);
        m->readPartial = true;
    } else {
        SolveComplex<true, true>(m, rhs, solution, m->excitedSteps.data(), int(m->excitedSteps.size()), low, high);
    }
}

void NoteSolutionEntriesRead(SparseMatrix* m, const std::vector<int>& columns) {
    if (!m || columns == m->readColumns) return;
    m->readColumns = columns;
    m->readFound = false;
}

bool SolutionEntryWritten(const SparseMatrix* m, int column) {
    return m && (!m->readPartial ||
                 (column >= 0 && size_t(column) < m->readWrites.size() && m->readWrites[size_t(column)]));
}

int MatrixError(const SparseMatrix* m) { return m ? m->error : kMatrixNoMemory; }

}  // namespace ob7
