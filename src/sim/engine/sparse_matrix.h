#pragma once
// Sparse matrix of the modified nodal equations, solved by LU factorisation.
//
// The matrix protocol: declare every entry once, then stamp through the kept slot.
//  1. Set-up pass: each device asks GetMatrixElement (row, column) once for every entry it
//     will ever stamp and keeps the pointer it gets (the engine keeps them on its element
//     trail, in request order). Indices are external equation numbers from 1 upward;
//     row or column 0 is ground and returns the discard element, which nothing reads.
//  2. PreorderCircuitMatrix once, after the set-up pass has stamped its first values (the
//     preorder looks for voltage-source branches, entries of magnitude exactly 1).
//  3. Every load pass: ClearMatrix, then add through the kept pointers, never a look-up:
//        e->real += g;                  real systems (operating point, DC, transient)
//        e->real += g; e->imag += wC;   complex systems (AC)
//  4. FactorRealLU or FactorComplexLU, then SolveMatrix.
// Element pointers stay valid until DestroyCircuitMatrix: elements never move. The first
// factorisation chooses the pivot order (Markowitz with threshold pivoting; a large real
// matrix takes a fill-reducing order of its pattern, each pivot on the diagonal while it
// passes the threshold); later ones reuse it and only redo the numbers. Asking for an
// entry that did not exist yet makes the next factorisation choose the order again.
// Factoring leaves the stamped values in the elements: the factors are kept apart, so a
// matrix may be factored again as it stands.
//
// Every operation that can fail returns 0 or a message code and leaves it in MatrixError.

#include <cstdint>
#include <vector>

namespace ob7 {

// Result codes of the matrix operations.
constexpr int kMatrixOk = 0;
constexpr int kMatrixNegativeSize = 101;
constexpr int kMatrixNoMemory = 15002;  // "%EInsufficient memory."
constexpr int kMatrixSingular = 15051;  // "%EMatrix is singular."

// One stored entry. Users write only `real` and `imag`; the rest belongs to the matrix.
struct MatrixElement {
    double real;
    double imag;
    int32_t row;  // internal indices
    int32_t col;
    MatrixElement* nextInRow;  // ascending column order
    MatrixElement* nextInCol;  // ascending row order
};

struct SparseMatrix;

// The engine's GMIN-stepping flag: while set, FactorRealLU adds its gmin to every diagonal
// entry (a conductance from each node to ground). The operating-point fall-back sets it
// and clears it when done.
extern bool GminSteppingActive;

// An empty complex-capable matrix of size 0 that grows as entries are requested.
// `relThreshold` and `absThreshold` are the pivot thresholds (the PIVREL and PIVTOL options);
// `expectedSize`, when known, is the circuit's equation count, for which room is made at once.
// Returns 0 or the error code; *out is null on failure.
int CreateCircuitMatrix(SparseMatrix** out, double relThreshold, double absThreshold, int expectedSize = 0);

// A matrix with room for `size` equations. A negative size gives error 101 and no matrix;
// a failed allocation gives 15002 and no matrix.
SparseMatrix* CreateSparseMatrix(int size, bool complex, int* error, double relThreshold,
                                 double absThreshold);

// Frees the matrix and every element; a null matrix is ignored.
void DestroyCircuitMatrix(SparseMatrix* matrix);

// The element at external (row, column), created with value 0 when absent. Returns the
// discard element for row or column 0; null when memory runs out (error 15002) or for a
// negative index (error 101). A new element leaves the matrix unfactored.
MatrixElement* GetMatrixElement(SparseMatrix* matrix, int row, int column);

// Zeroes every stored value (both parts when the matrix is or was last complex), the
// discard element, the error and the singular row and column, and forgets the noted
// varying elements.
void ClearMatrix(SparseMatrix* matrix);

// The stored values of every element, fill-ins included, as (real, imaginary) pairs in the
// matrix's own order, for RestoreMatrixValues.
void SaveMatrixValues(SparseMatrix* matrix, std::vector<double>* values);
// ClearMatrix, then the saved values back in place: a pass over the elements instead of a
// load through every stamp. Elements made after the save are zero.
void RestoreMatrixValues(SparseMatrix* matrix, const std::vector<double>& values);

// Notes that until the next clear or restore of the values only `elements` are written
// between complex factorisations: a refactorisation then computes again only the columns
// whose factors depend on them, the others keeping their bits.
void NoteVaryingElements(SparseMatrix* matrix, std::vector<MatrixElement*> elements);

// The MNA preorder: swaps the columns of voltage-source branches (unit twins at (r, j) and
// (j, r) with no diagonal at j) so that their unit entries become diagonals. Runs once,
// before the first factorisation; returns the error field.
int PreorderCircuitMatrix(SparseMatrix* matrix);

// Real factorisation. While GminSteppingActive is set, `gmin` is added first to every
// existing diagonal entry (external row i, column i), wherever the pivots lie. Orders on
// the first call and after a structural change, else refactors in the kept order. Returns
// 0, 15051, 15002.
int FactorRealLU(SparseMatrix* matrix, double gmin);

// Complex factorisation: the same in complex arithmetic (both parts of every element).
int FactorComplexLU(SparseMatrix* matrix);

// Orders and factors afresh in the present arithmetic. A relative threshold outside (0, 1]
// or a negative absolute threshold keeps the matrix's own. Returns 0 or the error.
int OrderAndFactorMatrix(SparseMatrix* matrix, double relThreshold, double absThreshold);

// Forward and back substitution on the factors of the last successful factorisation.
// Real mode: arrays of doubles indexed by external index. Complex mode: arrays of
// (real, imaginary) pairs, pair i at [2i], [2i+1]. `rhs` and `solution` may be the same
// array; index 0 of `solution` is not written. Without valid factors nothing is written.
void SolveMatrix(SparseMatrix* matrix, const double* rhs, double* solution);
// SolveMatrix for a complex right-hand side that is +0 outside equations [low, high]
// (ground's too; none when low > high): the forward steps visit only those that
// equations reach, a sweep's single source mostly a few.
void SolveMatrixExcited(SparseMatrix* matrix, const double* rhs, double* solution, int low, int high);
// The external columns whose entries of the solution the caller of SolveMatrixExcited reads,
// sorted; none: every one. While some are noted, an excited solution whose forward steps
// are few writes their entries and those they depend on through the upper factors, with
// the same bits, and leaves the others as they were, where that leaves out at least half
// the steps: a frequency sweep that prints a node or two takes a fraction of the back
// substitution.
void NoteSolutionEntriesRead(SparseMatrix* matrix, const std::vector<int>& columns);
// Whether the last solution wrote the entry of external column `column`; for a column the
// matrix does not have (-1), whether it wrote every entry.
bool SolutionEntryWritten(const SparseMatrix* matrix, int column);

// The error of the last operation, or 15002 for a null matrix.
int MatrixError(const SparseMatrix* matrix);

// The next factorisation chooses its pivot order afresh from the values it finds, at the
// matrix's own thresholds. A solve that failed asks for it: pivots kept from other values
// can lose every digit where gain builds up around a loop of devices. (Taking each pivot
// as the largest of its column instead filled a chain of differential stages with half
// as many fill-ins again, and far more at the points of a DC sweep that retried.)
void RequestMatrixOrdering(SparseMatrix* matrix);

}  // namespace ob7
