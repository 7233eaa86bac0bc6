// The sparse matrix against a dense reference on random MNA systems, the MNA preorder on
// voltage-source ladders, reuse of the pivot order, and singular matrices.

#include "sim/engine/sparse_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "foundation/string_table.h"
#include "sim/engine/run_accounting.h"
#include "sim/engine/sparse_matrix_internal.h"

namespace ob7 {
namespace {

using Complex = std::complex<double>;

struct Stamp {
    int row, col;
    Complex value;
};

// A circuit's stamps and right-hand side, indexed by external equation numbers 1..size.
struct MnaSystem {
    int size = 0;
    std::vector<Stamp> stamps;
    std::vector<Complex> rhs;  // index 0 unused
};

void AddAdmittance(MnaSystem& s, int a, int b, Complex y) {
    s.stamps.push_back({a, a, y});
    s.stamps.push_back({b, b, y});
    s.stamps.push_back({a, b, -y});
    s.stamps.push_back({b, a, -y});
}

// A voltage source from p to q with branch equation `branch`.
void AddVoltageSource(MnaSystem& s, int p, int q, int branch, double volts) {
    s.stamps.push_back({p, branch, 1.0});
    s.stamps.push_back({q, branch, -1.0});
    s.stamps.push_back({branch, p, 1.0});
    s.stamps.push_back({branch, q, -1.0});
    s.rhs[branch] += volts;
}

int Find(std::vector<int>& parent, int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// A random circuit: a resistor tree to ground plus extra resistors, (for AC) capacitors,
// transconductances, and voltage sources that never form a loop. Conductances span six
// decades.
MnaSystem RandomMna(std::mt19937& rng, bool complex) {
    std::uniform_int_distribution<int> nodeCount(2, 40);
    const int nodes = nodeCount(rng);
    const int sources = std::uniform_int_distribution<int>(0, std::min(nodes, 8))(rng);
    MnaSystem s;
    s.size = nodes + sources;
    s.rhs.assign(s.size + 1, 0.0);
    std::uniform_real_distribution<double> decade(-3.0, 3.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto conductance = [&] { return std::pow(10.0, decade(rng)); };
    auto node = [&](int lo) { return std::uniform_int_distribution<int>(lo, nodes)(rng); };
    for (int i = 1; i <= nodes; ++i) AddAdmittance(s, i, node(0) % i, conductance());
    for (int k = 0; k < nodes; ++k) {
        int a = node(1), b = node(0);
        if (a != b) AddAdmittance(s, a, b, conductance());
    }
    if (complex)
        for (int k = 0; k < nodes; ++k)
            AddAdmittance(s, node(1), node(0), Complex(0.0, conductance()));
    for (int k = 0; k < nodes / 4; ++k) {  // transconductances make the matrix unsymmetric
        int p = node(0), q = node(0), r = node(0), t = node(0);
        double gm = conductance() * 0.1;
        s.stamps.push_back({r, p, gm});
        s.stamps.push_back({r, q, -gm});
        s.stamps.push_back({t, p, -gm});
        s.stamps.push_back({t, q, gm});
    }
    std::vector<int> parent(nodes + 1);
    std::iota(parent.begin(), parent.end(), 0);
    for (int k = 1; k <= sources;) {
        int p = node(1), q = node(0);
        if (Find(parent, p) == Find(parent, q)) continue;
        parent[Find(parent, p)] = Find(parent, q);
        AddVoltageSource(s, p, q, nodes + k, 10.0 * unit(rng));
        ++k;
    }
    for (int i = 1; i <= nodes; ++i) s.rhs[i] += Complex(unit(rng), complex ? unit(rng) : 0.0);
    return s;
}

// The system declared once and stamped through the kept elements, as the engine does.
struct StampedMatrix {
    SparseMatrix* matrix = nullptr;
    std::vector<MatrixElement*> slots;

    explicit StampedMatrix(const MnaSystem& s) {
        EXPECT_EQ(CreateCircuitMatrix(&matrix, 1e-3, 1e-13), 0);
        for (const Stamp& st : s.stamps) slots.push_back(GetMatrixElement(matrix, st.row, st.col));
        Load(s, 1.0);
        EXPECT_EQ(PreorderCircuitMatrix(matrix), 0);
    }
    ~StampedMatrix() { DestroyCircuitMatrix(matrix); }

    void Load(const MnaSystem& s, double scale) {
        ClearMatrix(matrix);
        for (size_t i = 0; i < s.stamps.size(); ++i) {
            slots[i]->real += s.stamps[i].value.real() * scale;
            slots[i]->imag += s.stamps[i].value.imag() * scale;
        }
    }
};

std::vector<std::vector<Complex>> Dense(const MnaSystem& s, double scale) {
    std::vector<std::vector<Complex>> a(s.size + 1, std::vector<Complex>(s.size + 1));
    for (const Stamp& st : s.stamps)
        if (st.row > 0 && st.col > 0) a[st.row][st.col] += st.value * scale;
    return a;
}

// Gaussian elimination with partial pivoting on indices 1..n.
std::vector<Complex> DenseSolve(std::vector<std::vector<Complex>> a, std::vector<Complex> b) {
    const int n = static_cast<int>(b.size()) - 1;
    for (int k = 1; k <= n; ++k) {
        int p = k;
        for (int i = k + 1; i <= n; ++i)
            if (std::abs(a[i][k]) > std::abs(a[p][k])) p = i;
        std::swap(a[k], a[p]);
        std::swap(b[k], b[p]);
        for (int i = k + 1; i <= n; ++i) {
            Complex f = a[i][k] / a[k][k];
            if (f == 0.0) continue;
            for (int j = k; j <= n; ++j) a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    std::vector<Complex> x(n + 1);
    for (int k = n; k >= 1; --k) {
        Complex sum = b[k];
        for (int j = k + 1; j <= n; ++j) sum -= a[k][j] * x[j];
        x[k] = sum / a[k][k];
    }
    return x;
}

// ||Ax - b|| / (||A|| ||x|| + ||b||) in the infinity norm.
double RelativeResidual(const std::vector<std::vector<Complex>>& a, const std::vector<Complex>& x,
                        const std::vector<Complex>& b) {
    const int n = static_cast<int>(b.size()) - 1;
    double r = 0, an = 0, xn = 0, bn = 0;
    for (int i = 1; i <= n; ++i) {
        Complex sum = -b[i];
        double row = 0;
        for (int j = 1; j <= n; ++j) {
            sum += a[i][j] * x[j];
            row += std::abs(a[i][j]);
        }
        r = std::max(r, std::abs(sum));
        an = std::max(an, row);
        xn = std::max(xn, std::abs(x[i]));
        bn = std::max(bn, std::abs(b[i]));
    }
    return r / (an * xn + bn);
}

// Factors and solves in the matrix's arithmetic; the result as complex numbers.
std::vector<Complex> FactorAndSolve(StampedMatrix& m, const MnaSystem& s, bool complex,
                                    int* error) {
    *error = complex ? FactorComplexLU(m.matrix) : FactorRealLU(m.matrix, 0.0);
    std::vector<Complex> x(s.size + 1);
    if (*error) return x;
    if (complex) {
        std::vector<double> io(2 * (s.size + 1));
        for (int i = 1; i <= s.size; ++i) {
            io[2 * i] = s.rhs[i].real();
            io[2 * i + 1] = s.rhs[i].imag();
        }
        SolveMatrix(m.matrix, io.data(), io.data());  // rhs and solution may be one array
        for (int i = 1; i <= s.size; ++i) x[i] = Complex(io[2 * i], io[2 * i + 1]);
    } else {
        std::vector<double> rhs(s.size + 1), sol(s.size + 1);
        for (int i = 1; i <= s.size; ++i) rhs[i] = s.rhs[i].real();
        SolveMatrix(m.matrix, rhs.data(), sol.data());
        for (int i = 1; i <= s.size; ++i) x[i] = sol[i];
    }
    return x;
}

double RelativeDifference(const std::vector<Complex>& x, const std::vector<Complex>& y) {
    double d = 0, n = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        d = std::max(d, std::abs(x[i] - y[i]));
        n = std::max(n, std::abs(y[i]));
    }
    return d / n;
}

class RandomMnaTest : public ::testing::TestWithParam<bool> {};

// Few hundred random systems, factored, then refactored in the kept order with new values.
TEST_P(RandomMnaTest, AgreesWithDenseReferenceAndRefactorsInKeptOrder) {
    const bool complex = GetParam();
    std::mt19937 rng(complex ? 4321 : 1234);
    for (int trial = 0; trial < 300; ++trial) {
        MnaSystem s = RandomMna(rng, complex);
        StampedMatrix m(s);
        int error = 0;
        std::vector<Complex> x = FactorAndSolve(m, s, complex, &error);
        ASSERT_EQ(error, 0) << "trial " << trial;
        EXPECT_FALSE(m.matrix->needsOrdering);
        auto a = Dense(s, 1.0);
        EXPECT_LT(RelativeResidual(a, x, s.rhs), 1e-12) << "trial " << trial;
        EXPECT_LT(RelativeDifference(x, DenseSolve(a, s.rhs)), 1e-8) << "trial " << trial;

        const std::vector<int> rows = m.matrix->intToExtRow, cols = m.matrix->intToExtCol;
        const int fillIns = m.matrix->fillInCount;
        m.Load(s, 3.5);
        x = FactorAndSolve(m, s, complex, &error);
        ASSERT_EQ(error, 0) << "trial " << trial;
        EXPECT_EQ(m.matrix->intToExtRow, rows);
        EXPECT_EQ(m.matrix->intToExtCol, cols);
        EXPECT_EQ(m.matrix->fillInCount, fillIns);
        EXPECT_LT(RelativeResidual(Dense(s, 3.5), x, s.rhs), 1e-12) << "trial " << trial;

        // A new entry: ordered again, starting from the order kept so far.
        s.stamps.push_back({1, s.size, Complex(0.25, complex ? 0.5 : 0.0)});
        m.slots.push_back(GetMatrixElement(m.matrix, 1, s.size));
        m.Load(s, 1.0);
        x = FactorAndSolve(m, s, complex, &error);
        ASSERT_EQ(error, 0) << "trial " << trial;
        EXPECT_LT(RelativeResidual(Dense(s, 1.0), x, s.rhs), 1e-12) << "trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(RealAndComplex, RandomMnaTest, ::testing::Values(false, true));

// The pivot order and fill-ins chosen on fixed systems, folded into one fingerprint, so a
// change in how the ordering runs cannot change what it chooses: random MNA systems (real
// and complex, then ordered again after a new entry, from their stamps alone), resistor grids with scattered values,
// and unsymmetric matrices with missing diagonals that need the whole-matrix search.
uint64_t Fold(uint64_t h, int64_t value) {
    for (int byte = 0; byte < 8; ++byte)
        h = (h ^ uint64_t((value >> (8 * byte)) & 0xff)) * 1099511628211ull;
    return h;
}

uint64_t FoldOrder(uint64_t h, const SparseMatrix* m, int error) {
    h = Fold(h, error);
    h = Fold(h, m->fillInCount);
    for (int i = 1; i <= m->size; ++i)
        h = Fold(Fold(h, m->intToExtRow[i]), m->intToExtCol[i]);
    return h;
}

TEST(SparseMatrixOrder, ChoicesOnFixedSystemsArePinned) {
    uint64_t h = 14695981039346656037ull;
    int fillIns = 0;
    for (bool complex : {false, true}) {
        std::mt19937 rng(complex ? 77 : 78);
        for (int trial = 0; trial < 100; ++trial) {
            MnaSystem s = RandomMna(rng, complex);
            StampedMatrix m(s);
            int error = 0;
            FactorAndSolve(m, s, complex, &error);
            h = FoldOrder(h, m.matrix, error);
            s.stamps.push_back({s.size, 1, Complex(0.5, 0.0)});
            m.slots.push_back(GetMatrixElement(m.matrix, s.size, 1));
            m.Load(s, 1.0);
            FactorAndSolve(m, s, complex, &error);
            h = FoldOrder(h, m.matrix, error);
            fillIns += m.matrix->fillInCount;
        }
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> decade(-2.0, 2.0);
    for (int n : {12, 40}) {
        MnaSystem s;
        s.size = n * n + 1;
        s.rhs.assign(s.size + 1, 0.0);
        auto node = [n](int x, int y) { return y * n + x + 1; };
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                if (x + 1 < n)
                    AddAdmittance(s, node(x, y), node(x + 1, y), std::pow(10.0, decade(rng)));
                if (y + 1 < n)
                    AddAdmittance(s, node(x, y), node(x, y + 1), std::pow(10.0, decade(rng)));
            }
        AddAdmittance(s, node(n - 1, n - 1), 0, 1e-2);
        AddVoltageSource(s, node(0, 0), 0, s.size, 1.0);
        StampedMatrix m(s);
        int error = 0;
        FactorAndSolve(m, s, false, &error);
        h = FoldOrder(h, m.matrix, error);
        fillIns += m.matrix->fillInCount;
    }
    for (bool complex : {false, true}) {
        for (int trial = 0; trial < 60; ++trial) {
            const int n = 30;
            int error = 0;
            SparseMatrix* m = CreateSparseMatrix(n, complex, &error, 1e-3, 0.0);
            ASSERT_NE(m, nullptr);
            std::uniform_int_distribution<int> index(1, n);
            for (int i = 1; i <= n; ++i) {
                if (rng() % 2) GetMatrixElement(m, i, i)->real = std::pow(10.0, decade(rng));
                for (int k = 0; k < 3; ++k) {
                    MatrixElement* e = GetMatrixElement(m, i, index(rng));
                    e->real += std::pow(10.0, decade(rng)) * (rng() % 2 ? 1 : -1);
                    if (complex) e->imag += std::pow(10.0, decade(rng));
                }
            }
            error = complex ? FactorComplexLU(m) : FactorRealLU(m, 0.0);
            h = FoldOrder(h, m, error);
            fillIns += m->fillInCount;
            DestroyCircuitMatrix(m);
        }
    }
    EXPECT_EQ(fillIns, 87463);
    EXPECT_EQ(h, 576180995991911969ull);
}

// The numbers of the first factorisation, bit for bit: the factors and the solution on
// grids whose remaining part turns dense, random circuits, entries around the 1e-100 flush
// and a matrix without diagonals, folded into one fingerprint. However the elimination is
// arranged, it must do the same operations in the same order.
uint64_t FoldFactors(uint64_t h, const SparseMatrix* m, const std::vector<Complex>& x, int error) {
    h = FoldOrder(h, m, error);
    if (error) return h;
    for (double v : m->complex ? m->lu.complex : m->lu.real) {
        int64_t bits;
        std::memcpy(&bits, &v, 8);
        h = Fold(h, bits);
    }
    for (size_t i = 1; i < x.size(); ++i) {
        int64_t bits[2];
        std::memcpy(bits, &x[i], 16);
        h = Fold(Fold(h, bits[0]), bits[1]);
    }
    return h;
}

TEST(SparseMatrixOrder, FirstFactorNumbersArePinned) {
    uint64_t h = 14695981039346656037ull;
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> decade(-2.0, 2.0);
    for (int n : {12, 45, 80}) {
        MnaSystem s;
        s.size = n * n + 1;
        s.rhs.assign(s.size + 1, 0.0);
        for (int i = 1; i < s.size; ++i) s.rhs[i] = Complex(1.0 / i, 0.5);
        auto node = [n](int x, int y) { return y * n + x + 1; };
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                if (x + 1 < n)
                    AddAdmittance(s, node(x, y), node(x + 1, y),
                                  Complex(std::pow(10.0, decade(rng)), 1e-3 * (x % 3)));
                if (y + 1 < n)
                    AddAdmittance(s, node(x, y), node(x, y + 1), std::pow(10.0, decade(rng)));
                // Entries near the flush: products of them are skipped in real arithmetic.
                if ((x * 7 + y) % 29 == 0 && x + 1 < n && y + 1 < n)
                    AddAdmittance(s, node(x, y), node(x + 1, y + 1), 2e-100 * (1 + x % 3));
            }
        AddAdmittance(s, node(n - 1, n - 1), 0, 1e-2);
        AddVoltageSource(s, node(0, 0), 0, s.size, 1.0);
        for (bool complex : {false, true}) {
            StampedMatrix m(s);
            int error = 0;
            const std::vector<Complex> x = FactorAndSolve(m, s, complex, &error);
            h = FoldFactors(h, m.matrix, x, error);
        }
    }
    for (bool complex : {false, true}) {
        for (int trial = 0; trial < 80; ++trial) {
            MnaSystem s = RandomMna(rng, complex);
            if (trial % 4 == 0)
                for (size_t i = 0; i < s.stamps.size(); i += 5) s.stamps[i].value *= 1e-100;
            StampedMatrix m(s);
            int error = 0;
            const std::vector<Complex> x = FactorAndSolve(m, s, complex, &error);
            h = FoldFactors(h, m.matrix, x, error);
        }
        for (int trial = 0; trial < 30; ++trial) {  // no diagonals: the whole-matrix search
            const int n = 40;
            int error = 0;
            SparseMatrix* m = CreateSparseMatrix(n, complex, &error, 1e-3, 0.0);
            ASSERT_NE(m, nullptr);
            std::uniform_int_distribution<int> index(1, n);
            for (int i = 1; i <= n; ++i) {
                if (rng() % 3 == 0) GetMatrixElement(m, i, i)->real = std::pow(10.0, decade(rng));
                for (int k = 0; k < 4; ++k) {
                    MatrixElement* e = GetMatrixElement(m, i, index(rng));
                    e->real += std::pow(10.0, decade(rng)) * (rng() % 2 ? 1 : -1);
                    if (complex) e->imag += std::pow(10.0, decade(rng));
                }
            }
            error = complex ? FactorComplexLU(m) : FactorRealLU(m, 0.0);
            std::vector<Complex> x(n + 1);
            if (error == 0) {
                std::vector<double> io(2 * (n + 1), 0.0);
                for (int i = 1; i <= n; ++i) io[complex ? 2 * i : i] = 1.0 + i % 3;
                SolveMatrix(m, io.data(), io.data());
                for (int i = 1; i <= n; ++i)
                    x[i] = complex ? Complex(io[2 * i], io[2 * i + 1]) : Complex(io[i], 0.0);
            }
            h = FoldFactors(h, m, x, error);
            DestroyCircuitMatrix(m);
        }
    }
    EXPECT_EQ(h, 13132997308637565504ull);
}

// A denser circuit, whose trailing block is refactored with the dense scatter vector while
// the sparse columns use positions: both ways must give the same factors.
TEST(SparseMatrixRefactor, DenseAndPositionAddressingAgree) {
    std::mt19937 rng(99);
    MnaSystem s;
    s.size = 120;
    s.rhs.assign(s.size + 1, Complex(1.0, -0.5));
    std::uniform_int_distribution<int> node(0, s.size);
    for (int i = 1; i <= s.size; ++i) AddAdmittance(s, i, i - 1, Complex(1.0, 0.1));
    for (int k = 0; k < 3 * s.size; ++k)
        AddAdmittance(s, node(rng), node(rng), Complex(0.01 * (k % 7 + 1), 0.02 * (k % 5)));
    for (bool complex : {false, true}) {
        StampedMatrix m(s);
        int error = 0;
        std::vector<Complex> x = FactorAndSolve(m, s, complex, &error);
        ASSERT_EQ(error, 0);
        m.Load(s, 2.0);
        x = FactorAndSolve(m, s, complex, &error);  // the kept order, both ways of addressing
        ASSERT_EQ(error, 0);
        const auto& direct = complex ? m.matrix->directComplex : m.matrix->directReal;
        const int directSteps = static_cast<int>(std::count(direct.begin() + 1, direct.end(), 1));
        EXPECT_GT(directSteps, 0);
        EXPECT_LT(directSteps, s.size);
        MnaSystem used = s;  // what the real arithmetic sees
        if (!complex) {
            for (Stamp& st : used.stamps) st.value = st.value.real();
            for (Complex& b : used.rhs) b = b.real();
        }
        EXPECT_LT(RelativeResidual(Dense(used, 2.0), x, used.rhs), 1e-12);
    }
}

// The structure of a ring oscillator: a cycle of n inverting stages, each tied to one
// supply node (a voltage source's branch) and to ground, with complex admittances (a real
// use takes their real parts).
MnaSystem RingOfStages(int n, double gm, double cap) {
    const int supply = n + 1, branch = n + 2;
    MnaSystem s;
    s.size = branch;
    s.rhs.assign(s.size + 1, 0.0);
    for (int k = 1; k <= n; ++k) {
        const int in = k, out = k % n + 1;
        AddAdmittance(s, out, supply, Complex(1e-5 * (1 + k % 3), 1e-6 * k));
        AddAdmittance(s, out, 0, Complex(2e-5, 0.0));
        s.stamps.push_back({out, in, Complex(gm * (1 + k % 5), 0.0)});
        s.stamps.push_back({out, out, Complex(-gm * (1 + k % 5), 0.0)});
        AddAdmittance(s, in, out, Complex(cap, cap * k));
        AddAdmittance(s, in, supply, Complex(0.5 * cap, 0.0));
        s.rhs[out] = Complex(1e-6 * ((k * 7) % 11 - 5), 1e-7);
    }
    AddVoltageSource(s, supply, 0, branch, 5.0);
    return s;
}

// Its factors are long chains (each step waits for the one before, in the
// refactorisation's dense last column and in both passes of the solution), so the values
// handed on from step to step are checked against a dense solve, on a refactorisation with
// values unlike those the order was chosen on.
TEST(SparseMatrixRefactor, RingOfStagesAgreesWithDenseSolve) {
    const MnaSystem first = RingOfStages(61, 1e-4, 1e-3), later = RingOfStages(61, 3e-3, 2e-6);
    for (bool complex : {false, true}) {
        StampedMatrix m(first);
        int error = 0;
        FactorAndSolve(m, first, complex, &error);
        ASSERT_EQ(error, 0);
        MnaSystem used = later;  // what the real arithmetic sees
        if (!complex) {
            for (Stamp& st : used.stamps) st.value = st.value.real();
            for (Complex& b : used.rhs) b = b.real();
        }
        m.Load(used, 1.0);
        std::vector<Complex> x = FactorAndSolve(m, used, complex, &error);
        ASSERT_EQ(error, 0);
        EXPECT_FALSE(m.matrix->needsOrdering);
        if (!complex) {  // the closing column goes through the dense vector
            const auto& direct = m.matrix->directReal;
            EXPECT_GT(std::count(direct.begin() + 1, direct.end(), 1), 0);
        }
        EXPECT_LT(RelativeResidual(Dense(used, 1.0), x, used.rhs), 1e-12);
        EXPECT_LT(RelativeDifference(x, DenseSolve(Dense(used, 1.0), used.rhs)), 1e-8);
    }
}

// A layout factored only in complex arithmetic (AC) has no real plan; the real arithmetic
// on the same matrix makes one, and both solve as the dense solve does.
TEST(SparseMatrixRefactor, RealPlanMadeOnlyForARealRefactorisation) {
    const MnaSystem first = RingOfStages(300, 1e-4, 1e-3);
    StampedMatrix m(first);
    int error = 0;
    FactorAndSolve(m, first, true, &error);
    ASSERT_EQ(error, 0);
    std::vector<Complex> x = FactorAndSolve(m, first, true, &error);
    ASSERT_EQ(error, 0);
    const PackedFactors& f = m.matrix->lu;
    EXPECT_TRUE(f.planned);
    EXPECT_FALSE(f.realPlanned);
    EXPECT_TRUE(f.listed.empty() && f.updateFirst.empty() && f.upperAt.empty() && f.recip.empty());
    EXPECT_LT(RelativeDifference(x, DenseSolve(Dense(first, 1.0), first.rhs)), 1e-8);
    MnaSystem real = first;
    for (Stamp& st : real.stamps) st.value = st.value.real();
    for (Complex& b : real.rhs) b = b.real();
    m.Load(real, 1.0);
    x = FactorAndSolve(m, real, false, &error);
    ASSERT_EQ(error, 0);
    EXPECT_TRUE(m.matrix->lu.realPlanned);
    EXPECT_FALSE(m.matrix->lu.recip.empty());
    EXPECT_LT(RelativeDifference(x, DenseSolve(Dense(real, 1.0), real.rhs)), 1e-8);
}

// A complex ladder: each pivot waits on the step before, a link the refactorisation keeps
// in registers. Loaded at magnitudes whose squares would overflow or underflow, the pivots'
// reciprocals need the scaled division; at every scale the solution is the dense solve's.
TEST(SparseMatrixRefactor, ComplexLadderAtEveryScale) {
    const int n = 40;
    MnaSystem s;
    s.size = n;
    s.rhs.assign(n + 1, 0.0);
    for (int k = 1; k < n; ++k) AddAdmittance(s, k, k + 1, Complex(1.0 + 0.1 * k, 0.0));
    for (int k = 1; k <= n; ++k) AddAdmittance(s, k, 0, Complex(1e-3, 0.05 * k));
    s.rhs[1] = Complex(1.0, 0.5);
    StampedMatrix m(s);
    int error = 0;
    FactorAndSolve(m, s, true, &error);
    ASSERT_EQ(error, 0);
    for (double scale : {1.0, 1e-170, 1e170, 1e-300}) {
        m.Load(s, scale);
        const std::vector<Complex> x = FactorAndSolve(m, s, true, &error);
        ASSERT_EQ(error, 0) << scale;
        EXPECT_FALSE(m.matrix->needsOrdering);
        const auto a = Dense(s, scale);
        EXPECT_LT(RelativeResidual(a, x, s.rhs), 1e-12) << scale;
        EXPECT_LT(RelativeDifference(x, DenseSolve(a, s.rhs)), 1e-10) << scale;
    }
}

// A real ladder of n nodes, its links growing along it, driven at its first node.
MnaSystem RealLadder(int n) {
    MnaSystem s;
    s.size = n;
    s.rhs.assign(n + 1, 0.0);
    for (int k = 1; k < n; ++k) AddAdmittance(s, k, k + 1, 1.0 + 0.01 * k);
    for (int k = 1; k <= n; ++k) AddAdmittance(s, k, 0, 0.02);
    s.rhs[1] = 1.0;
    return s;
}

// A driven hub with n branches, each a node with two leaves to ground (an array of clamps
// on one rail): a tree, factored without fill-in, whose branch columns are no chain links.
MnaSystem StarOfBranches(int n) {
    MnaSystem s;
    s.size = 3 * n + 2;
    s.rhs.assign(s.size + 1, 0.0);
    AddVoltageSource(s, 1, 0, s.size, 1.0);
    for (int k = 0; k < n; ++k) {
        const int a = 2 + 3 * k;
        AddAdmittance(s, 1, a, 1e-3 * (1 + k % 7));
        AddAdmittance(s, a, a + 1, 0.5);
        AddAdmittance(s, a, a + 2, 0.25 + 0.01 * (k % 5));
        AddAdmittance(s, a + 1, 0, 1e-2);
        AddAdmittance(s, a + 2, 0, 2e-2);
    }
    return s;
}

// A real ladder too long for listed updates: its columns are chain links, refactored from
// the elements with only the pivot updated. With one link's admittance below 1e-100 the
// multiplier is 0 and the far end is cut off. Both times the solution is the dense solve's.
TEST(SparseMatrixRefactor, RealLadderLinks) {
    const int n = 300;
    MnaSystem s = RealLadder(n);
    s.rhs[n / 2] = 0.5;
    StampedMatrix m(s);
    int error = 0;
    FactorAndSolve(m, s, false, &error);
    ASSERT_EQ(error, 0);
    MnaSystem cut = s;
    cut.stamps.clear();
    for (int k = 1; k < n; ++k) AddAdmittance(cut, k, k + 1, k == 200 ? 1e-120 : 2.0 + 0.01 * k);
    for (int k = 1; k <= n; ++k) AddAdmittance(cut, k, 0, 0.03);
    for (const MnaSystem* system : {&s, &cut}) {
        m.Load(*system, 1.0);
        const std::vector<Complex> x = FactorAndSolve(m, *system, false, &error);
        ASSERT_EQ(error, 0);
        EXPECT_FALSE(m.matrix->needsOrdering);
        EXPECT_LT(RelativeDifference(x, DenseSolve(Dense(*system, 1.0), system->rhs)), 1e-12);
        if (system == &cut) {
            EXPECT_EQ(x[n], 0.0);
        }
    }
}

// Refactored on admittances near the bottom of the range, the second pivot's reciprocal is
// near the top: the entry handed on to it, scaled by that reciprocal, overflows before the
// update cancels it, and is then updated unscaled. The solution is the dense solve's.
TEST(SparseMatrixSolve, ComplexEntryOverflowingItsScaleIsUpdatedUnscaled) {
    MnaSystem ordinary;
    ordinary.size = 2;
    ordinary.rhs.assign(3, 0.0);
    AddAdmittance(ordinary, 1, 2, 1.0);
    AddAdmittance(ordinary, 1, 0, 1.0);
    AddAdmittance(ordinary, 2, 0, 1.0);
    StampedMatrix m(ordinary);
    int error = 0;
    FactorAndSolve(m, ordinary, true, &error);
    ASSERT_EQ(error, 0);
    MnaSystem tiny = ordinary;
    tiny.stamps.clear();
    AddAdmittance(tiny, 1, 2, std::ldexp(1.0, -960));
    AddAdmittance(tiny, 1, 0, std::ldexp(1.0, -1010));
    AddAdmittance(tiny, 2, 0, std::ldexp(1.0, -1010));
    tiny.rhs[1] = -std::ldexp(1.0, 20);
    tiny.rhs[2] = std::ldexp(1.0, 20);
    m.Load(tiny, 1.0);
    const std::vector<Complex> x = FactorAndSolve(m, tiny, true, &error);
    ASSERT_EQ(error, 0);
    EXPECT_FALSE(m.matrix->needsOrdering);
    const std::vector<Complex> reference = DenseSolve(Dense(tiny, 1.0), tiny.rhs);
    ASSERT_TRUE(std::isfinite(reference[1].real()));
    for (int i = 1; i <= 2; ++i) EXPECT_TRUE(std::isfinite(x[i].real()) && std::isfinite(x[i].imag())) << i;
    EXPECT_LT(RelativeDifference(x, reference), 1e-10);
}

// A long complex ladder driven at one end: its response falls by about a decade a stage,
// through the range below the smallest normal (2.2e-308) to 0. Above that range the
// solution is the dense solve's; in it, it is 0 or as small. The caller's modes come back,
// a flag the caller had raised stays raised and the underflow the solution met is raised.
TEST(SparseMatrixSolve, ComplexResponseDecayingPastTheSmallestNormal) {
    const int n = 400;
    MnaSystem s;
    s.size = n;
    s.rhs.assign(n + 1, 0.0);
    for (int k = 1; k < n; ++k) AddAdmittance(s, k, k + 1, 1.0);
    for (int k = 1; k <= n; ++k) AddAdmittance(s, k, 0, Complex(0.0, 8.0));
    s.rhs[1] = 1.0;
    StampedMatrix m(s);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_OVERFLOW);
    int error = 0;
    const std::vector<Complex> x = FactorAndSolve(m, s, true, &error);
    ASSERT_EQ(error, 0);
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    EXPECT_TRUE(std::fetestexcept(FE_UNDERFLOW));
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    const volatile double smallest = std::ldexp(1.0, -1074);
    EXPECT_GT(smallest * 0.75, 0.0) << "subnormal results are flushed after the solution";

    const std::vector<Complex> reference = DenseSolve(Dense(s, 1.0), s.rhs);
    ASSERT_EQ(reference[n], 0.0) << "the ladder should decay to 0";
    int normals = 0, tiny = 0;
    for (int i = 1; i <= n; ++i) {
        if (std::abs(reference[i]) > 1e-290) {
            ++normals;
            EXPECT_LT(std::abs(x[i] - reference[i]), 1e-10 * std::abs(reference[i])) << i;
        } else if (std::abs(reference[i]) < 2.2e-308) {
            ++tiny;
            EXPECT_LT(std::abs(x[i]), 2.3e-308) << i;
        }
    }
    EXPECT_GT(normals, 250);
    EXPECT_GT(tiny, 20);
}

// A fully coupled structure, ordered on dense values and refactored on values that are
// mostly zero: inside the nested blocks of the factors the multipliers are then zero in
// every pattern (alone, in pairs, in runs), and each must be skipped without losing the rest.
TEST(SparseMatrixRefactor, ZeroMultipliersInsideNestedBlocks) {
    const int n = 24;
    MnaSystem dense, sparse;
    dense.size = sparse.size = n;
    dense.rhs.assign(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) dense.rhs[i] = 1.0 + 0.25 * (i % 4);
    sparse.rhs = dense.rhs;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            const double diagonal = 2.0 * n + i;
            dense.stamps.push_back({i, j, i == j ? diagonal : 1.0 / (i + 2 * j)});
            const bool kept = i == j || (3 * i + 7 * j) % 5 == 0;
            sparse.stamps.push_back({i, j, kept ? dense.stamps.back().value : 0.0});
        }
    StampedMatrix m(dense);
    int error = 0;
    std::vector<Complex> x = FactorAndSolve(m, dense, false, &error);
    ASSERT_EQ(error, 0);
    EXPECT_LT(RelativeResidual(Dense(dense, 1.0), x, dense.rhs), 1e-14);
    m.Load(sparse, 1.0);
    x = FactorAndSolve(m, sparse, false, &error);
    ASSERT_EQ(error, 0);
    EXPECT_LT(RelativeResidual(Dense(sparse, 1.0), x, sparse.rhs), 1e-14);
    EXPECT_LT(RelativeDifference(x, DenseSolve(Dense(sparse, 1.0), sparse.rhs)), 1e-12);
}

// Every third stamp just around the flush threshold.
MnaSystem TinyPart(MnaSystem s) {
    for (size_t i = 0; i < s.stamps.size(); i += 3) s.stamps[i].value *= (i % 2 ? 1e-101 : 3e-100);
    return s;
}
MnaSystem RealPart(MnaSystem s) {
    for (Stamp& st : s.stamps) st.value = st.value.real();
    for (Complex& b : s.rhs) b = b.real();
    return s;
}

// A small matrix (or a larger one with fill-ins and few updates a place) refactors its
// columns in place, each update's position worked out once,
// the columns a larger one would scatter into the dense vector too (with that vector's test
// of the multipliers and its blocks), and those whose rows start blocks (with the positions'
// test); a larger one finds the positions as it goes or
// scatters a column into the dense vector.
// Both must give the same bits: the factors of circuits with nested blocks, dense closing
// columns, multipliers that vanish and entries at the 1e-100 flush, refactored on values
// unlike those the order was chosen on, against the general path on the same layout.
TEST(SparseMatrixRefactor, SmallMatrixListedColumnsGiveTheGeneralPathsBits) {
    std::vector<std::pair<MnaSystem, MnaSystem>> cases;
    {
        MnaSystem dense, sparse;  // ordered dense, refactored mostly zero
        const int n = 24;
        dense.size = sparse.size = n;
        dense.rhs.assign(n + 1, 1.0);
        sparse.rhs = dense.rhs;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) {
                dense.stamps.push_back({i, j, i == j ? 2.0 * n + i : 1.0 / (i + 2 * j)});
                sparse.stamps.push_back({i, j, i == j || (3 * i + 7 * j) % 5 == 0 ? dense.stamps.back().value : 0.0});
            }
        cases.push_back({dense, sparse});
        cases.push_back({dense, TinyPart(dense)});
    }
    cases.push_back({RingOfStages(11, 1e-4, 1e-3), RingOfStages(11, 3e-3, 2e-6)});
    cases.push_back({RingOfStages(11, 1e-4, 1e-3), TinyPart(RingOfStages(11, 3e-3, 2e-6))});
    // Larger, but with fill-ins and few updates a place, as a circuit's matrix: listed too.
    cases.push_back({RingOfStages(300, 1e-4, 1e-3), RingOfStages(300, 3e-3, 2e-6)});
    cases.push_back({RingOfStages(300, 1e-4, 1e-3), TinyPart(RingOfStages(300, 3e-3, 2e-6))});
    std::mt19937 rng(2718);
    for (int trial = 0; trial < 200; ++trial) {
        MnaSystem s = RandomMna(rng, false), later = s;
        for (Stamp& st : later.stamps) st.value *= 0.5 + (&st - later.stamps.data()) % 7;
        cases.push_back({s, trial % 3 ? later : TinyPart(later)});
    }
    int listedColumns = 0, listedDirectColumns = 0, listedBlockColumns = 0, pairBlocks = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        const MnaSystem first = RealPart(cases[c].first), later = RealPart(cases[c].second);
        StampedMatrix m(first);
        int error = 0;
        FactorAndSolve(m, first, false, &error);
        ASSERT_EQ(error, 0) << "case " << c;
        m.Load(later, 1.0);
        const std::vector<Complex> listed = FactorAndSolve(m, later, false, &error);
        const int listedError = error;
        const std::vector<double> listedFactors(m.matrix->lu.real.begin(), m.matrix->lu.real.end());
        ASSERT_FALSE(m.matrix->lu.listed.empty()) << "case " << c;
        const auto& kinds = m.matrix->lu.listed;
        listedColumns += static_cast<int>(std::count(kinds.begin(), kinds.end(), kListedByPositions));
        listedDirectColumns += static_cast<int>(std::count(kinds.begin(), kinds.end(), kListedDirect));
        listedBlockColumns += static_cast<int>(std::count(kinds.begin(), kinds.end(), kListedWithBlocks));
        // The blocks those columns meet, walked as the refactorisation walks them: those of
        // two columns take a path of their own.
        const PackedFactors& lu = m.matrix->lu;
        for (int k = 1; k < static_cast<int>(kinds.size()); ++k) {
            if (kinds[k] != kListedWithBlocks) continue;
            for (int p = lu.colStart[k]; p < lu.diagPos[k];) {
                const int span = std::min(lu.superEnd[lu.rowOf[p]], k - 1) - lu.rowOf[p];
                pairBlocks += span == 1;
                p += span + 1;
            }
        }
        m.matrix->lu.listed.clear();  // as a larger matrix has it
        m.Load(later, 1.0);
        const std::vector<Complex> general = FactorAndSolve(m, later, false, &error);
        EXPECT_EQ(error, listedError) << "case " << c;
        if (error) continue;
        const std::vector<double> generalFactors(m.matrix->lu.real.begin(), m.matrix->lu.real.end());
        ASSERT_EQ(listedFactors.size(), generalFactors.size());
        EXPECT_EQ(0, std::memcmp(listedFactors.data(), generalFactors.data(), 8 * listedFactors.size())) << "case " << c;
        for (size_t i = 1; i < listed.size(); ++i)
            EXPECT_EQ(0, std::memcmp(&listed[i], &general[i], sizeof(Complex))) << "case " << c << " x" << i;
    }
    EXPECT_GT(listedColumns, 1000);
    EXPECT_GT(listedDirectColumns, 100);
    EXPECT_GT(listedBlockColumns, 0) << "no column tested through positions started a block";
    EXPECT_GT(pairBlocks, 0) << "no such column met a block of two columns";
}

// A layout refactored in real arithmetic, without listed updates or with them and every
// column computed, gathers its loaded values column by column the first time, and from its second refactorisation on in the elements'
// own order (where its factors are not too large for it). Either way the factors and the
// solution are the same bits: a matrix kept to the columns' gathering, as a larger one is,
// against the same layout refactored in the elements' order, on a
// grid with scattered values (ordered from its pattern), rings of stages, a ladder of chain
// links, a star of branches and random circuits, some with entries around the 1e-100
// flush. Both solve as the dense solve does.
TEST(SparseMatrixRefactor, ValuesGatheredInElementOrderGiveTheColumnsBits) {
    auto scaled = [](MnaSystem s, double by) {
        for (Stamp& st : s.stamps) st.value *= by * (1.0 + 0.125 * double((&st - s.stamps.data()) % 5));
        return s;
    };
    std::vector<MnaSystem> cases;
    {
        const int n = 30;  // large enough for the order from the pattern
        MnaSystem s;
        s.size = n * n + 1;
        s.rhs.assign(s.size + 1, 0.0);
        auto node = [n](int x, int y) { return y * n + x + 1; };
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                if (x + 1 < n) AddAdmittance(s, node(x, y), node(x + 1, y), 1.0 + 0.37 * ((x * 7 + y * 3) % 11));
                if (y + 1 < n) AddAdmittance(s, node(x, y), node(x, y + 1), 2.0 + 0.21 * ((x * 5 + y) % 13));
                AddAdmittance(s, node(x, y), 0, 1e-3 * (1 + (x + y) % 3));
            }
        AddVoltageSource(s, node(0, 0), 0, s.size, 1.0);
        cases.push_back(s);
    }
    cases.push_back(RingOfStages(300, 1e-4, 1e-3));
    cases.push_back(RealLadder(300));
    cases.push_back(StarOfBranches(200));
    std::mt19937 rng(1414);
    for (int trial = 0; trial < 60; ++trial) cases.push_back(RandomMna(rng, false));
    // Listed too: a small matrix refactored with every column computed (not comparing its
    // loaded values) gathers them the same two ways.
    int swept = 0, listedSwept = 0, fillFreeSwept = 0;
    for (size_t c = 0; c < 2 * cases.size(); ++c) {
        const bool keepList = c >= cases.size();
        const MnaSystem& base = cases[c % cases.size()];
        const MnaSystem first = RealPart(base), other = RealPart(scaled(base, 3.0));
        const MnaSystem later = c % 4 == 3 ? TinyPart(RealPart(scaled(base, 0.5))) : RealPart(scaled(base, 0.5));
        // The layout and its plan from the first values; then the updates found as a larger
        // matrix's are, not listed, or kept listed.
        auto prepare = [&](StampedMatrix& m) {
            int error = 0;
            FactorAndSolve(m, first, false, &error);
            m.Load(other, 1.0);
            FactorAndSolve(m, other, false, &error);
            if (!keepList) m.matrix->lu.listed.clear();
            return error;
        };
        auto computeEvery = [](StampedMatrix& m) {
            m.matrix->lu.realCompared = false;
            m.matrix->lu.realUncompared = 0;
        };
        StampedMatrix once(first), twice(first);
        ASSERT_EQ(prepare(once), 0) << "case " << c;
        ASSERT_EQ(prepare(twice), 0) << "case " << c;
        once.matrix->lu.sweepLayout = once.matrix->lu.layouts;  // decided: by columns
        once.matrix->lu.sweepUsed = false;
        int error = 0;
        twice.Load(first, 1.0);
        computeEvery(twice);
        FactorAndSolve(twice, first, false, &error);
        ASSERT_EQ(error, 0) << "case " << c;
        once.Load(later, 1.0);
        computeEvery(once);
        const std::vector<Complex> x = FactorAndSolve(once, later, false, &error);
        const int onceError = error;
        twice.Load(later, 1.0);
        computeEvery(twice);
        const std::vector<Complex> y = FactorAndSolve(twice, later, false, &error);
        ASSERT_EQ(error, onceError) << "case " << c;
        EXPECT_FALSE(once.matrix->lu.sweepUsed) << "case " << c;
        swept += twice.matrix->lu.sweepUsed;
        listedSwept += keepList && !twice.matrix->lu.listed.empty() && twice.matrix->lu.sweepUsed;
        fillFreeSwept += twice.matrix->lu.listed.empty() && twice.matrix->lu.noFillIns && twice.matrix->lu.sweepUsed;
        if (error) continue;
        const PackedFactors& a = once.matrix->lu;
        const PackedFactors& b = twice.matrix->lu;
        ASSERT_EQ(a.real.size(), b.real.size()) << "case " << c;
        EXPECT_EQ(0, std::memcmp(a.real.data(), b.real.data(), 8 * a.real.size())) << "case " << c;
        for (size_t i = 1; i < x.size(); ++i) EXPECT_EQ(0, std::memcmp(&x[i], &y[i], sizeof(Complex))) << "case " << c;
        if (c % 4 != 3) {
            EXPECT_LT(RelativeDifference(y, DenseSolve(Dense(later, 1.0), later.rhs)), 1e-9) << "case " << c;
        }
    }
    EXPECT_EQ(swept, 2 * int(cases.size()));
    EXPECT_GT(listedSwept, int(cases.size()) / 2);
    // Without fill-ins every place is loaded: the ladder and the star at least.
    EXPECT_GE(fillFreeSwept, 2);
}

// A complex matrix with fill-ins is refactored through its listed update places; the same
// matrix refactored through the places found by row (as one whose list would outgrow its
// factors is) gives the same factors and solution, bit for bit: on rings of stages (chain
// links), random circuits, a circuit whose later columns go through the dense vector, and
// their variants with a third of the entries so small that the link's product of two
// entries underflows and the pivot is updated in the usual order.
TEST(SparseMatrixRefactor, ComplexListedUpdatesGiveTheGeneralPathsBits) {
    std::vector<std::pair<MnaSystem, MnaSystem>> cases;
    for (int n : {11, 61}) {
        cases.push_back({RingOfStages(n, 1e-4, 1e-3), RingOfStages(n, 3e-3, 2e-6)});
        cases.push_back({RingOfStages(n, 1e-4, 1e-3), TinyPart(RingOfStages(n, 3e-3, 2e-6))});
    }
    {
        std::mt19937 rng(99);  // admittances scattered over 40 nodes: dense later columns
        MnaSystem s;
        s.size = 40;
        s.rhs.assign(s.size + 1, Complex(1.0, -0.5));
        std::uniform_int_distribution<int> node(0, s.size);
        for (int i = 1; i <= s.size; ++i) AddAdmittance(s, i, i - 1, Complex(1.0, 0.1));
        for (int k = 0; k < 2 * s.size; ++k)
            AddAdmittance(s, node(rng), node(rng), Complex(0.01 * (k % 7 + 1), 0.02 * (k % 5)));
        MnaSystem later = s;
        for (Stamp& st : later.stamps) st.value *= Complex(0.5, 0.25 * ((&st - later.stamps.data()) % 3));
        cases.push_back({s, later});
        cases.push_back({s, TinyPart(later)});
    }
    std::mt19937 rng(3141);
    for (int trial = 0; trial < 80; ++trial) {
        MnaSystem s = RandomMna(rng, true), later = s;
        for (Stamp& st : later.stamps) st.value *= Complex(0.5 + (&st - later.stamps.data()) % 7, 0.1);
        cases.push_back({s, trial % 3 ? later : TinyPart(later)});
    }
    int listedCases = 0, links = 0, directColumns = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        const MnaSystem& first = cases[c].first;
        const MnaSystem& later = cases[c].second;
        StampedMatrix m(first);
        int error = 0;
        FactorAndSolve(m, first, true, &error);
        ASSERT_EQ(error, 0) << "case " << c;
        m.Load(later, 1.0);
        const std::vector<Complex> listed = FactorAndSolve(m, later, true, &error);
        const int listedError = error;
        PackedFactors& f = m.matrix->lu;
        if (!f.complexListed) continue;  // no fill-in
        ++listedCases;
        links += static_cast<int>(std::count(f.complexLink.begin(), f.complexLink.end(), 1));
        directColumns += static_cast<int>(std::count(m.matrix->directComplex.begin() + 1, m.matrix->directComplex.end(), 1));
        const std::vector<double> listedFactors(f.complex.begin(), f.complex.end());
        f.complexListed = false;
        m.Load(later, 1.0);
        const std::vector<Complex> general = FactorAndSolve(m, later, true, &error);
        EXPECT_EQ(error, listedError) << "case " << c;
        if (error) continue;
        ASSERT_EQ(listedFactors.size(), f.complex.size());
        EXPECT_EQ(0, std::memcmp(listedFactors.data(), f.complex.data(), 8 * listedFactors.size())) << "case " << c;
        for (size_t i = 1; i < listed.size(); ++i)
            EXPECT_EQ(0, std::memcmp(&listed[i], &general[i], sizeof(Complex))) << "case " << c << " x" << i;
    }
    EXPECT_GT(listedCases, 40);
    EXPECT_GT(links, 50);
    EXPECT_GT(directColumns, 5);
}

// A complex tree too large for the update list: a hub with n branches, each a node with
// two leaves to ground. Its branch columns take their updates on the pivot in registers;
// taken as any other column instead, every factor and the solution keep their bits, also
// with a third of the entries so small that products underflow.
TEST(SparseMatrixRefactor, ComplexTreeBranchesGiveTheGeneralPathsBits) {
    const int n = 500;
    MnaSystem s;
    s.size = 3 * n + 1;
    s.rhs.assign(s.size + 1, 0.0);
    s.rhs[1] = Complex(1.0, -0.5);
    AddAdmittance(s, 1, 0, Complex(1e-3, 0.2));
    for (int k = 0; k < n; ++k) {
        const int a = 2 + 3 * k;
        AddAdmittance(s, 1, a, Complex(1e-3 * (1 + k % 7), 1e-4 * (k % 3)));
        AddAdmittance(s, a, a + 1, Complex(0.5, 0.01 * (k % 5)));
        AddAdmittance(s, a, a + 2, Complex(0.25, -0.02));
        AddAdmittance(s, a + 1, 0, Complex(1e-2, 0.3));
        AddAdmittance(s, a + 2, 0, Complex(2e-2, 1e-3 * (k % 4)));
    }
    for (const MnaSystem& later : {s, TinyPart(s)}) {
        StampedMatrix m(s);
        int error = 0;
        FactorAndSolve(m, s, true, &error);
        ASSERT_EQ(error, 0);
        m.Load(later, 1.0);
        const std::vector<Complex> branched = FactorAndSolve(m, later, true, &error);
        ASSERT_EQ(error, 0);
        PackedFactors& f = m.matrix->lu;
        ASSERT_FALSE(f.complexListed);
        EXPECT_GT(std::count(f.complexColumnWay.begin(), f.complexColumnWay.end(), kComplexTreeBranch), n / 2);
        const std::vector<double> factors(f.complex.begin(), f.complex.end());
        std::replace(f.complexColumnWay.begin(), f.complexColumnWay.end(), uint8_t(kComplexTreeBranch),
                     uint8_t(kComplexAnyColumn));
        m.Load(later, 1.0);
        const std::vector<Complex> general = FactorAndSolve(m, later, true, &error);
        ASSERT_EQ(error, 0);
        EXPECT_EQ(0, std::memcmp(factors.data(), f.complex.data(), 8 * factors.size()));
        for (size_t i = 1; i < branched.size(); ++i)
            EXPECT_EQ(0, std::memcmp(&branched[i], &general[i], sizeof(Complex))) << "x" << i;
    }
}

// With the elements that vary noted, a refactorisation computes only the columns whose
// factors depend on them; the factors and the solution are those of computing every column,
// bit for bit. Random circuits of which a few capacitors' entries vary with a scale, as a
// frequency sweep's do, the others written once.
TEST(SparseMatrixRefactor, ColumnsThatDoNotVaryKeepTheirFactors) {
    std::mt19937 rng(1618);
    int casesKeeping = 0, kept = 0;
    for (int trial = 0; trial < 80; ++trial) {
        const MnaSystem s = RandomMna(rng, true);
        StampedMatrix m(s);
        int error = 0;
        FactorAndSolve(m, s, true, &error);
        ASSERT_EQ(error, 0) << "trial " << trial;
        // Each element's constant and varying sums, in stamp order.
        auto varies = [&s](size_t i) { return s.stamps[i].value.imag() != 0 && i / 4 % 6 == 0; };
        std::vector<Complex> constant(s.stamps.size()), varying(s.stamps.size());
        std::vector<bool> first(s.stamps.size());
        std::vector<MatrixElement*> noted;
        for (size_t i = 0; i < s.stamps.size(); ++i) {
            const size_t at = std::find(m.slots.begin(), m.slots.end(), m.slots[i]) - m.slots.begin();
            first[i] = at == i;
            (varies(i) ? varying : constant)[at] += s.stamps[i].value;
            if (varies(i) && s.stamps[i].row > 0 && s.stamps[i].col > 0) noted.push_back(m.slots[i]);
        }
        NoteVaryingElements(m.matrix, noted);
        for (double scale : {1.0, 3.0, 0.01, 1e3}) {
            MnaSystem scaled = s;
            for (size_t i = 0; i < s.stamps.size(); ++i)
                if (varies(i)) scaled.stamps[i].value *= scale;
            for (size_t i = 0; i < s.stamps.size(); ++i) {
                if (!first[i] || (varying[i] == 0.0 && scale != 1.0)) continue;  // written once
                const Complex value = constant[i] + varying[i] * scale;
                m.slots[i]->real = value.real();
                m.slots[i]->imag = value.imag();
            }
            const std::vector<Complex> x = FactorAndSolve(m, scaled, true, &error);
            const int keptError = error;
            PackedFactors& f = m.matrix->lu;
            const std::vector<double> keptFactors(f.complex.begin(), f.complex.end());
            if (scale != 1.0 && f.complexListed) {
                ++casesKeeping;
                kept += static_cast<int>(std::count(f.complexVaries.begin() + 1, f.complexVaries.end(), 0));
            }
            f.varyingFactorsKept = false;  // every column computed
            const std::vector<Complex> all = FactorAndSolve(m, scaled, true, &error);
            EXPECT_EQ(error, keptError) << "trial " << trial;
            if (error) break;
            ASSERT_EQ(keptFactors.size(), f.complex.size());
            EXPECT_EQ(0, std::memcmp(keptFactors.data(), f.complex.data(), 8 * keptFactors.size()))
                << "trial " << trial << " scale " << scale;
            for (size_t i = 1; i < x.size(); ++i)
                EXPECT_EQ(0, std::memcmp(&x[i], &all[i], sizeof(Complex))) << "trial " << trial << " x" << i;
        }
    }
    EXPECT_GT(casesKeeping, 60);
    EXPECT_GT(kept, 300);
}

// A complex right-hand side that is +0 outside a stretch of equations (a frequency sweep's
// single source) is solved through the forward steps those equations reach: the solution
// is SolveMatrix's bit for bit, for stretches that change from one solve to the next and
// for one that is empty.
TEST(SparseMatrixSolve, ComplexExcitationStretchGivesTheWholeSolvesBits) {
    std::mt19937 rng(2718);
    int listed = 0;
    for (int trial = 0; trial < 120; ++trial) {
        MnaSystem s = RandomMna(rng, true);
        StampedMatrix m(s);
        ASSERT_EQ(FactorComplexLU(m.matrix), 0) << "trial " << trial;
        for (int round = 0; round < 3; ++round) {
            const int low = std::uniform_int_distribution<int>(1, s.size)(rng);
            const int high = round == 2 ? low - 1 : std::min(s.size, low + round);
            std::vector<double> rhs(2 * (s.size + 1), 0.0);
            for (int i = low; i <= high; ++i) {
                rhs[2 * i] = s.rhs[i].real() + 1.0;
                rhs[2 * i + 1] = s.rhs[i].imag();
            }
            std::vector<double> whole(rhs.size()), excited(rhs.size());
            SolveMatrix(m.matrix, rhs.data(), whole.data());
            SolveMatrixExcited(m.matrix, rhs.data(), excited.data(), low, high);
            for (int i = 1; i <= s.size; ++i)
                EXPECT_EQ(0, std::memcmp(&whole[2 * i], &excited[2 * i], 2 * sizeof(double)))
                    << "trial " << trial << " x" << i << " excited " << low << ".." << high;
            listed += high >= low && 2 * m.matrix->excitedSteps.size() <= size_t(s.size);
        }
    }
    EXPECT_GT(listed, 150);  // of 240 stretches
}

// The excited solution's steps are kept with the layout they were found on: after a new
// ordering of other values (a frequency sweep ordering again after a failed solution) the
// steps are found anew, and the solution is still SolveMatrix's bit for bit.
TEST(SparseMatrixSolve, ComplexExcitationAfterANewOrderingGivesTheWholeSolvesBits) {
    std::mt19937 rng(1414);
    std::uniform_real_distribution<double> decade(-3.0, 3.0);
    int reordered = 0;
    for (int trial = 0; trial < 80; ++trial) {
        MnaSystem s = RandomMna(rng, true);
        StampedMatrix m(s);
        ASSERT_EQ(FactorComplexLU(m.matrix), 0) << "trial " << trial;
        const int low = std::uniform_int_distribution<int>(1, s.size)(rng), high = low;
        std::vector<double> rhs(2 * (s.size + 1), 0.0), whole(rhs.size()), excited(rhs.size());
        rhs[2 * low] = 1.0;
        SolveMatrixExcited(m.matrix, rhs.data(), excited.data(), low, high);
        const std::vector<int> order(m.matrix->intToExtRow.begin(), m.matrix->intToExtRow.end());
        for (Stamp& st : s.stamps) st.value *= std::pow(10.0, decade(rng));
        m.Load(s, 1.0);
        if (OrderAndFactorMatrix(m.matrix, 0.0, 0.0) != 0) continue;
        reordered += !std::equal(order.begin(), order.end(), m.matrix->intToExtRow.begin());
        SolveMatrix(m.matrix, rhs.data(), whole.data());
        SolveMatrixExcited(m.matrix, rhs.data(), excited.data(), low, high);
        for (int i = 1; i <= s.size; ++i)
            EXPECT_EQ(0, std::memcmp(&whole[2 * i], &excited[2 * i], 2 * sizeof(double)))
                << "trial " << trial << " x" << i;
    }
    EXPECT_GT(reordered, 40);
}

// With the entries a caller reads noted, an excited solution writes those and the ones
// they depend on, each with the whole solution's bits, and leaves every other entry as it
// was; it says which it wrote. Noting none, or solving without an excitation, writes all.
TEST(SparseMatrixSolve, ExcitedSolutionWritesTheEntriesReadWithTheWholeSolutionsBits) {
    std::mt19937 rng(1414);
    int partial = 0, leftOut = 0;
    for (int trial = 0; trial < 120; ++trial) {
        MnaSystem s = RandomMna(rng, true);
        StampedMatrix m(s);
        ASSERT_EQ(FactorComplexLU(m.matrix), 0) << "trial " << trial;
        const int source = std::uniform_int_distribution<int>(1, s.size)(rng);
        std::vector<double> rhs(2 * (s.size + 1), 0.0);
        rhs[2 * source] = 1.0;
        rhs[2 * source + 1] = -0.5;
        std::vector<double> whole(rhs.size());
        SolveMatrixExcited(m.matrix, rhs.data(), whole.data(), source, source);
        std::vector<int> read = {std::uniform_int_distribution<int>(1, s.size)(rng)};
        if (trial % 2) read.push_back(std::uniform_int_distribution<int>(1, s.size)(rng));
        std::sort(read.begin(), read.end());
        read.erase(std::unique(read.begin(), read.end()), read.end());
        NoteSolutionEntriesRead(m.matrix, read);
        const double kUntouched = 12345.0;
        for (int round = 0; round < 2; ++round) {  // the second on the steps found by the first
            std::vector<double> some(rhs.size(), kUntouched);
            SolveMatrixExcited(m.matrix, rhs.data(), some.data(), source, source);
            for (const int i : read) EXPECT_TRUE(SolutionEntryWritten(m.matrix, i)) << "trial " << trial;
            for (int i = 1; i <= s.size; ++i) {
                if (SolutionEntryWritten(m.matrix, i)) {
                    EXPECT_EQ(0, std::memcmp(&whole[2 * i], &some[2 * i], 2 * sizeof(double)))
                        << "trial " << trial << " x" << i;
                } else {
                    EXPECT_EQ(some[2 * i], kUntouched) << "trial " << trial << " x" << i;
                    leftOut += round == 0;
                }
            }
            partial += round == 0 && !SolutionEntryWritten(m.matrix, -1);
        }
        std::vector<double> again(rhs.size());
        SolveMatrix(m.matrix, rhs.data(), again.data());
        EXPECT_TRUE(SolutionEntryWritten(m.matrix, -1));
        NoteSolutionEntriesRead(m.matrix, {});
        SolveMatrixExcited(m.matrix, rhs.data(), again.data(), source, source);
        EXPECT_TRUE(SolutionEntryWritten(m.matrix, -1));
        EXPECT_EQ(0, std::memcmp(whole.data() + 2, again.data() + 2, 2 * s.size * sizeof(double))) << "trial " << trial;
    }
    EXPECT_GT(partial, 80);  // of 120 solves
    EXPECT_GT(leftOut, 1000);
}

// A solution that writes only the entries read leaves its work vector +0 throughout (the
// next excited solution copies in its few entries and relies on every other being +0),
// whatever source excites it and whichever entries are read; the following solution, of
// another source, still has the whole solution's bits.
TEST(SparseMatrixSolve, PartialSolutionsLeaveTheirWorkVectorZero) {
    std::mt19937 rng(2718);
    int partial = 0;
    for (int trial = 0; trial < 60; ++trial) {
        MnaSystem s = RandomMna(rng, true);
        StampedMatrix m(s);
        ASSERT_EQ(FactorComplexLU(m.matrix), 0) << "trial " << trial;
        std::uniform_int_distribution<int> node(1, s.size);
        NoteSolutionEntriesRead(m.matrix, {node(rng)});
        for (int round = 0; round < 4; ++round) {
            const int low = node(rng), high = std::min(s.size, low + round % 2);
            std::vector<double> rhs(2 * (s.size + 1), 0.0), whole(rhs.size()), some(rhs.size());
            for (int r = low; r <= high; ++r) {
                rhs[2 * r] = 1.0 + r;
                rhs[2 * r + 1] = r == low ? -0.0 : -0.5;
            }
            SolveMatrix(m.matrix, rhs.data(), whole.data());
            SolveMatrixExcited(m.matrix, rhs.data(), some.data(), low, high);
            partial += !SolutionEntryWritten(m.matrix, -1);
            for (int i = 1; i <= s.size; ++i) {
                if (SolutionEntryWritten(m.matrix, i)) {
                    EXPECT_EQ(0, std::memcmp(&whole[2 * i], &some[2 * i], 2 * sizeof(double)))
                        << "trial " << trial << " round " << round << " x" << i;
                }
            }
            const double zero = 0.0;
            for (size_t i = 0; i < m.matrix->excitedWork.size(); ++i)
                ASSERT_EQ(0, std::memcmp(&m.matrix->excitedWork[i], &zero, sizeof(double)))
                    << "trial " << trial << " round " << round << " place " << i;
        }
    }
    EXPECT_GT(partial, 100);  // of 240 solves
}

// A real refactorisation keeps the factors of the columns whose loaded values are the same
// bits and which no computed column updates: a circuit's linear part loaded again between
// the iterations of its nonlinear part. The factors and the solution are those of the
// refactorisation that computes every column, bit for bit, through loads where a few
// stamps change (some to values at the 1e-100 flush), none changes, or all do.
TEST(SparseMatrixRefactor, RealColumnsLoadedAlikeKeepTheirFactors) {
    std::vector<MnaSystem> systems = {RealPart(RingOfStages(300, 1e-4, 1e-3)), RealPart(RingOfStages(20, 1e-4, 1e-3))};
    std::mt19937 rng(3141);
    for (int trial = 0; trial < 40; ++trial) systems.push_back(RandomMna(rng, false));
    int keptColumns = 0;
    for (size_t c = 0; c < systems.size(); ++c) {
        const MnaSystem& s = systems[c];
        StampedMatrix m(s);
        int error = 0;
        FactorAndSolve(m, s, false, &error);
        ASSERT_EQ(error, 0) << "system " << c;
        for (int load = 0; load < 8; ++load) {
            // Loads 1 and 2 change nothing, load 7 every stamp, the others a stamp in ten.
            MnaSystem later = s;
            for (size_t i = 0; i < later.stamps.size(); ++i)
                if (load == 7 || (load > 2 && (i * 7 + load) % 10 == 0))
                    later.stamps[i].value *= load == 5 ? 1e-101 : 0.5 + load;
            m.Load(later, 1.0);
            // As the engine's check after each load leaves them: factors whose arithmetic
            // raised a fault are not kept.
            std::feclearexcept(FE_ALL_EXCEPT);
            // The refactorisation itself: a matrix whose every value stands keeps its
            // factorisation whole before any column is looked at.
            m.matrix->factoredValuesKept = false;
            const std::vector<Complex> x = FactorAndSolve(m, later, false, &error);
            const int keptError = error;
            PackedFactors& f = m.matrix->lu;
            ASSERT_FALSE(f.listed.empty()) << "system " << c;
            const std::vector<double> keptFactors(f.real.begin(), f.real.end());
            if (f.realKept)
                keptColumns += static_cast<int>(std::count(f.realComputed.begin() + 1, f.realComputed.end(), 0));
            f.realKept = false;  // every column computed
            m.matrix->factoredValuesKept = false;
            const std::vector<Complex> all = FactorAndSolve(m, later, false, &error);
            EXPECT_EQ(error, keptError) << "system " << c << " load " << load;
            if (error) break;
            EXPECT_EQ(0, std::memcmp(keptFactors.data(), f.real.data(), 8 * keptFactors.size()))
                << "system " << c << " load " << load;
            for (size_t i = 1; i < x.size(); ++i)
                EXPECT_EQ(0, std::memcmp(&x[i], &all[i], sizeof(Complex))) << "system " << c << " load " << load;
        }
    }
    EXPECT_GT(keptColumns, 1000);
}

// A matrix whose every loaded value is the same bits as the last factorisation read keeps
// its factors (a linear circuit step after step), and computes them when one differs: the
// factors and the solution are those of a factorisation that computes them, bit for bit.
// A ladder (no fill-in) and a grid.
TEST(SparseMatrixRefactor, RealMatrixLoadedAlikeKeepsItsFactors) {
    MnaSystem ladder, grid;
    ladder.size = 400;
    for (int k = 1; k < ladder.size; ++k) AddAdmittance(ladder, k, k + 1, 1.0 + 0.01 * k);
    for (int k = 1; k <= ladder.size; ++k) AddAdmittance(ladder, k, 0, 0.02 + 1e-4 * (k % 7));
    const int side = 20;
    grid.size = side * side;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int node = r * side + c + 1;
            if (c + 1 < side) AddAdmittance(grid, node, node + 1, 1.0 + 0.1 * ((r + c) % 5));
            if (r + 1 < side) AddAdmittance(grid, node, node + side, 2.0 - 0.1 * ((r * c) % 3));
            AddAdmittance(grid, node, 0, 1e-3 * (1 + node % 4));
        }
    int keptLoads = 0;
    for (MnaSystem* s : {&ladder, &grid}) {
        s->rhs.assign(s->size + 1, 0.0);
        s->rhs[1] = 1.0;
        s->rhs[s->size / 2] = -0.5;
        StampedMatrix m(*s);
        int error = 0;
        FactorAndSolve(m, *s, false, &error);
        ASSERT_EQ(error, 0);
        PackedFactors& f = m.matrix->lu;
        for (int load = 0; load < 6; ++load) {
            // Loads 1, 3 and 5 as the one before (0 as the first factorisation); 2 and 4
            // change a stamp.
            MnaSystem later = *s;
            if (load >= 2) later.stamps[7].value *= 3.0;
            if (load >= 4) later.stamps[11].value *= 0.5;
            m.Load(later, 1.0);
            std::feclearexcept(FE_ALL_EXCEPT);  // as the engine's check after each load leaves them
            RunAccounting = {.enabled = true};
            const std::vector<Complex> x = FactorAndSolve(m, later, false, &error);
            keptLoads += static_cast<int>(RunAccounting.factors_kept);
            RunAccounting.enabled = false;
            ASSERT_EQ(error, 0);
            const std::vector<double> keptFactors(f.real.begin(), f.real.end());
            m.matrix->factoredValuesKept = false;  // the factorisation made, the values kept again
            const std::vector<Complex> all = FactorAndSolve(m, later, false, &error);
            ASSERT_EQ(error, 0);
            EXPECT_EQ(0, std::memcmp(keptFactors.data(), f.real.data(), 8 * keptFactors.size())) << "load " << load;
            for (size_t i = 1; i < x.size(); ++i)
                EXPECT_EQ(0, std::memcmp(&x[i], &all[i], sizeof(Complex))) << "load " << load << " x" << i;
            EXPECT_LT(RelativeDifference(x, DenseSolve(Dense(later, 1.0), later.rhs)), 1e-10) << "load " << load;
        }
    }
    EXPECT_GE(keptLoads, 2 * 3);  // loads 1, 3 and 5 at least
}

// A chain of voltage sources: the inner nodes have no conductance, so neither their rows
// nor the branch rows have a diagonal until the preorder swaps the twin columns.
TEST(SparseMatrixPreorder, VoltageSourceLadderWithZeroDiagonals) {
    for (int sections : {1, 2, 7, 40}) {
        MnaSystem s;
        s.size = 2 * sections;
        s.rhs.assign(s.size + 1, 0.0);
        for (int i = 1; i <= sections; ++i) AddVoltageSource(s, i, i - 1, sections + i, i);
        AddAdmittance(s, sections, 0, 1e-3);
        StampedMatrix m(s);
        for (int i = 1; i <= s.size; ++i)
            EXPECT_NE(m.matrix->diag[i], nullptr) << sections << " sections, step " << i;
        int error = 0;
        std::vector<Complex> x = FactorAndSolve(m, s, false, &error);
        ASSERT_EQ(error, 0);
        double volts = 0;
        for (int i = 1; i <= sections; ++i) {
            volts += i;
            EXPECT_NEAR(x[i].real(), volts, 1e-12 * volts);
        }
        for (int i = 1; i <= sections; ++i)  // one current through the whole chain
            EXPECT_NEAR(x[sections + i].real(), -volts * 1e-3, 1e-15 * volts);
        EXPECT_EQ(m.matrix->fillInCount, 0) << sections << " sections";
    }
}

// Trees of resistors to ground with a voltage source at their first node, and a
// lumped RLGC line (a chain of series resistor, inductor branch and shunt to ground, as
// the transient sees it): eliminating leaves and ends first makes no fill-in, though a
// search meets many ties of larger products before it reaches them.
TEST(SparseMatrixOrder, TreesAndChainsFactorWithoutFillIn) {
    std::mt19937 rng(7);
    std::vector<MnaSystem> systems;
    for (int trial = 0; trial < 5; ++trial) {
        const int nodes = 200;
        MnaSystem s;
        s.size = nodes + 1;
        s.rhs.assign(s.size + 1, 0.0);
        for (int i = 1; i <= nodes; ++i)
            AddAdmittance(s, i, std::uniform_int_distribution<int>(0, i - 1)(rng), 1.0 + 0.5 * (i % 3));
        AddVoltageSource(s, 1, 0, nodes + 1, 1.0);
        for (int i = 1; i <= nodes; ++i) s.rhs[i] = 1e-3 * (i % 7);
        systems.push_back(s);
    }
    for (int sections : {10, 300}) {
        MnaSystem s;
        auto w = [](int k) { return 3 * k + 1; };  // w0 = 1, then h, branch, w of each section
        s.size = w(sections) + 1;
        s.rhs.assign(s.size + 1, 0.0);
        AddVoltageSource(s, w(0), 0, s.size, 1.0);
        for (int k = 1; k <= sections; ++k) {
            const int h = w(k) - 2, branch = w(k) - 1;
            AddAdmittance(s, w(k - 1), h, 10.0);
            AddVoltageSource(s, h, w(k), branch, 0.0);
            s.stamps.push_back({branch, branch, -50.0});
            AddAdmittance(s, w(k), 0, 0.02);
        }
        AddAdmittance(s, w(sections), 0, 0.02);
        systems.push_back(s);
    }
    for (size_t c = 0; c < systems.size(); ++c) {
        const MnaSystem& s = systems[c];
        StampedMatrix m(s);
        int error = 0;
        std::vector<Complex> x = FactorAndSolve(m, s, false, &error);
        ASSERT_EQ(error, 0) << "case " << c;
        EXPECT_EQ(m.matrix->fillInCount, 0) << "case " << c;
        EXPECT_LT(RelativeResidual(Dense(s, 1.0), x, s.rhs), 1e-12) << "case " << c;
    }
}

// A lumped line long enough for the left-looking first factorisation, laid out without
// fill-in: every place holds a stored element, whose places go unlisted. Each way the
// stored values reach their places agrees with the dense solution: real refactorisations of
// changed and of unchanged values, complex ones with and without elements noted as varying,
// and a new ordering from the elements linked back from the layout.
TEST(SparseMatrixOrder, FillFreeLayoutPlacesEveryStoredValue) {
    const int sections = 200;
    auto w = [](int k) { return 3 * k + 1; };  // w0 = 1, then h, branch, w of each section
    // The shunts' susceptance scaled by `shunt`.
    auto line = [&](double shunt) {
        MnaSystem s;
        s.size = w(sections) + 1;
        s.rhs.assign(s.size + 1, 0.0);
        AddVoltageSource(s, w(0), 0, s.size, 1.0);
        for (int k = 1; k <= sections; ++k) {
            const int h = w(k) - 2, branch = w(k) - 1;
            AddAdmittance(s, w(k - 1), h, 10.0 + 0.01 * k);
            AddVoltageSource(s, h, w(k), branch, 0.0);
            s.stamps.push_back({branch, branch, Complex(-50.0, -0.5 * (k % 4))});
            AddAdmittance(s, w(k), 0, Complex(0.02, (0.1 + 0.001 * k) * shunt));
        }
        for (int i = 1; i < s.size; ++i) s.rhs[i] += Complex(1e-3 * (i % 7), 1e-3 * (i % 3));
        return s;
    };
    const MnaSystem s = line(1.0);
    MnaSystem real = s;
    for (Stamp& st : real.stamps) st.value = st.value.real();
    for (Complex& b : real.rhs) b = b.real();

    StampedMatrix m(real);
    int error = 0;
    auto expectSolved = [&](const MnaSystem& sys, bool complex, double scale, const char* step) {
        MnaSystem scaled = sys;
        for (Stamp& st : scaled.stamps) st.value *= scale;
        const std::vector<Complex> x = FactorAndSolve(m, scaled, complex, &error);
        ASSERT_EQ(error, 0) << step;
        EXPECT_EQ(m.matrix->fillInCount, 0) << step;
        EXPECT_LT(RelativeResidual(Dense(scaled, 1.0), x, scaled.rhs), 1e-12) << step;
    };
    expectSolved(real, false, 1.0, "first factorisation");
    ASSERT_TRUE(m.matrix->lu.storedPos.empty());  // the layout this test is for
    for (double scale : {2.0, 2.0, 0.5, 0.5, 3.0}) {
        m.Load(real, scale);
        expectSolved(real, false, scale, "real refactorisation");
    }
    for (double scale : {1.0, 1.0, 4.0}) {
        m.Load(s, scale);
        expectSolved(s, true, scale, "complex refactorisation");
    }
    // The line's shunts vary (a sweep's capacitors): only their elements are written.
    m.Load(s, 1.0);
    std::vector<MatrixElement*> shunts;
    for (int k = 1; k <= sections; ++k) shunts.push_back(GetMatrixElement(m.matrix, w(k), w(k)));
    NoteVaryingElements(m.matrix, shunts);
    for (double factor : {1.0, 1.5, 0.25}) {
        const MnaSystem swept = line(factor);
        const auto a = Dense(swept, 1.0);
        for (int k = 1; k <= sections; ++k) {
            shunts[k - 1]->real = a[w(k)][w(k)].real();
            shunts[k - 1]->imag = a[w(k)][w(k)].imag();
        }
        const std::vector<Complex> x = FactorAndSolve(m, swept, true, &error);
        ASSERT_EQ(error, 0) << "varying " << factor;
        EXPECT_LT(RelativeResidual(a, x, swept.rhs), 1e-12) << "varying " << factor;
    }
    RequestMatrixOrdering(m.matrix);
    m.Load(real, 1.0);
    expectSolved(real, false, 1.0, "new ordering");
}

// A large matrix's first factorisation keeps a diagonal as pivot only while it passes the
// relative threshold against its column as the elimination leaves it, else takes the
// column's largest: diagonals stamped as zero, diagonals a million times smaller than
// their column, rows without a diagonal, and unsymmetric couplings, each against the
// dense solution; a system that turns singular late is reported singular.
// The factors are bit for bit those a refactorisation in the same order computes.
TEST(SparseMatrixOrder, FirstFactorPivotsOffTheDiagonalWhereTheDiagonalFails) {
    struct Case {
        const char* name;
        int size;
        std::function<void(MnaSystem&)> build;
        bool singular;
    };
    const Case cases[] = {
        {"zero diagonals on a chain", 600,
         [](MnaSystem& s) {
             for (int i = 1; i <= s.size; ++i) {
                 s.stamps.push_back({i, i, i % 3 == 0 ? 0.0 : 2.0 + i % 5});
                 if (i < s.size) {
                     s.stamps.push_back({i, i + 1, -1.0});
                     s.stamps.push_back({i + 1, i, 0.7});
                 }
             }
         },
         false},
        {"tiny diagonals", 500,
         [](MnaSystem& s) {
             for (int i = 1; i <= s.size; ++i) {
                 s.stamps.push_back({i, i, i % 2 ? 1e-6 : 1.0});
                 s.stamps.push_back({i % s.size + 1, i, 1.0 + 0.01 * i});
                 s.stamps.push_back({(i + 6) % s.size + 1, i, -0.5});
             }
         },
         false},
        {"rows without diagonals, unsymmetric", 520,
         [](MnaSystem& s) {
             for (int i = 1; i <= s.size; ++i) {
                 if (i % 4) s.stamps.push_back({i, i, 3.0});
                 s.stamps.push_back({i, i % s.size + 1, 1.5});
                 s.stamps.push_back({(i * 7) % s.size + 1, i, -0.25 * (i % 3 + 1)});
             }
         },
         false},
        {"dependent rows", 510,
         [](MnaSystem& s) {
             const int n = s.size;
             for (int i = 1; i <= n - 2; ++i) {
                 s.stamps.push_back({i, i, 4.0});
                 s.stamps.push_back({i, i + 1, -1.0});
                 if (i > 1) s.stamps.push_back({i, i - 1, -1.0});
             }
             // The last two rows only between themselves, the last twice the one before:
             // whichever goes first, the other's pivot cancels to exactly zero.
             s.stamps.push_back({n - 1, n - 1, 4.0});
             s.stamps.push_back({n - 1, n, -1.0});
             s.stamps.push_back({n, n - 1, 8.0});
             s.stamps.push_back({n, n, -2.0});
         },
         true},
    };
    for (const Case& c : cases) {
        MnaSystem s;
        s.size = c.size;
        s.rhs.assign(c.size + 1, 0.0);
        for (int i = 1; i <= c.size; ++i) s.rhs[i] = 1.0 + 0.1 * (i % 7);
        c.build(s);
        // Unsymmetric values on a symmetric pattern: a pattern far from symmetric is
        // ordered by the Markowitz search instead.
        std::set<std::pair<int, int>> stored;
        for (const Stamp& st : s.stamps) stored.insert({st.row, st.col});
        for (const auto& [row, col] : stored)
            if (!stored.count({col, row})) s.stamps.push_back({col, row, 0.0});
        StampedMatrix m(s);
        int error = 0;
        const std::vector<Complex> x = FactorAndSolve(m, s, false, &error);
        if (c.singular) {
            EXPECT_EQ(error, kMatrixSingular) << c.name;
            continue;
        }
        ASSERT_EQ(error, 0) << c.name;
        // The fill-ins counted are those of the order kept, not of a trial given up.
        std::set<std::pair<int, int>> entries;
        for (const Stamp& st : s.stamps) entries.insert({st.row, st.col});
        EXPECT_EQ(m.matrix->fillInCount, m.matrix->elementCount - int(entries.size())) << c.name;
        const auto a = Dense(s, 1.0);
        EXPECT_LT(RelativeResidual(a, x, s.rhs), 1e-13) << c.name;
        EXPECT_LT(RelativeDifference(x, DenseSolve(a, s.rhs)), 1e-10) << c.name;
        const std::vector<double> first(m.matrix->lu.real.begin(), m.matrix->lu.real.end());
        ASSERT_EQ(FactorRealLU(m.matrix, 0.0), 0) << c.name;
        ASSERT_EQ(m.matrix->lu.real.size(), first.size()) << c.name;
        for (size_t p = 0; p < first.size(); ++p)
            EXPECT_EQ(m.matrix->lu.real[p], first[p]) << c.name << " place " << p;
    }
}

// A 16x16 power grid at its operating point: each segment a resistor and an inductor,
// whose branch holds a stored zero diagonal, the entries asked for from the last device
// to the first. An order from the pattern put branches ahead of their nodes, and the
// pivots taken off the diagonal then made fifty times as many fill-ins as entries; the
// fill stays below twice the entries, and the solution's residual at rounding level.
TEST(SparseMatrixOrder, ZeroDiagonalBranchesDoNotFillTheMatrix) {
    constexpr int n = 16;
    MnaSystem s;
    int next = 0;
    auto fresh = [&next] { return ++next; };
    const int vdd = fresh();
    std::vector<int> node(n * n);
    for (int& x : node) x = fresh();
    s.rhs.assign(1, 0.0);
    auto segment = [&](int a, int b, double r) {
        const int mid = fresh(), branch = fresh();
        AddAdmittance(s, a, mid, 1.0 / r);
        s.rhs.resize(next + 1, 0.0);
        AddVoltageSource(s, mid, b, branch, 0.0);
        s.stamps.push_back({branch, branch, 0.0});
    };
    for (int c : {0, n - 1, (n - 1) * n, n * n - 1}) segment(vdd, node[c], 10e-3);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (j + 1 < n) segment(node[i * n + j], node[i * n + j + 1], 50e-3);
            if (i + 1 < n) segment(node[i * n + j], node[(i + 1) * n + j], 50e-3);
            AddAdmittance(s, node[i * n + j], 0, 1.0);  // the load
        }
    s.size = fresh();
    s.rhs.resize(s.size + 1, 0.0);
    AddVoltageSource(s, vdd, 0, s.size, 1.0);
    std::reverse(s.stamps.begin(), s.stamps.end());
    StampedMatrix m(s);
    int error = 0;
    const std::vector<Complex> x = FactorAndSolve(m, s, false, &error);
    ASSERT_EQ(error, 0);
    EXPECT_LT(m.matrix->fillInCount, 2 * int(s.stamps.size()));
    EXPECT_LT(RelativeResidual(Dense(s, 1.0), x, s.rhs), 1e-13);
}

// Largest-of-column pivoting where no diagonal qualifies: an entry tied with its column's
// largest is a pivot, chosen among the others by its Markowitz product. (Refusing the
// ties, the search found no pivot but the largest entry of the whole matrix, wherever it
// lay.) Pinned on random circuits: the fill-ins of their orderings and the residuals.
TEST(SparseMatrixOrder, LargestOfColumnChoosesByProduct) {
    std::mt19937 rng(78);
    int fillIns = 0;
    for (int trial = 0; trial < 200; ++trial) {
        MnaSystem s = RandomMna(rng, false);
        StampedMatrix m(s);
        ASSERT_EQ(OrderAndFactorMatrix(m.matrix, 1.0, 0.0), 0) << "trial " << trial;  // PIVREL = 1
        int error = 0;
        std::vector<Complex> x = FactorAndSolve(m, s, false, &error);
        ASSERT_EQ(error, 0) << "trial " << trial;
        fillIns += m.matrix->fillInCount;
        EXPECT_LT(RelativeResidual(Dense(s, 1.0), x, s.rhs), 1e-12) << "trial " << trial;
    }
    EXPECT_EQ(fillIns, 19090);
}

// A new ordering starts from the entries the circuit asked for: the fill-ins of the one
// before leave the lists and the clears. (Kept, a largest-of-column ordering's fill-ins
// made every later ordering and every load pay for factors almost full.)
TEST(SparseMatrixOrder, NewOrderingDropsTheLastOrderingsFillIns) {
    std::mt19937 rng(78);
    int dropped = 0;
    for (int trial = 0; trial < 20; ++trial) {
        MnaSystem s = RandomMna(rng, false);
        StampedMatrix m(s);
        const int stored = m.matrix->elementCount;
        RequestMatrixOrdering(m.matrix);
        int error = 0;
        FactorAndSolve(m, s, false, &error);
        ASSERT_EQ(error, 0) << "trial " << trial;
        const int first = m.matrix->fillInCount;
        ASSERT_EQ(OrderAndFactorMatrix(m.matrix, 0.0, 0.0), 0) << "trial " << trial;
        const int second = m.matrix->fillInCount - first;
        dropped += first;
        EXPECT_EQ(m.matrix->elementCount, stored + second) << "trial " << trial;
        std::vector<double> values;
        SaveMatrixValues(m.matrix, &values);
        EXPECT_LE(values.size(), 2 * size_t(stored + second)) << "trial " << trial;  // fill-ins get elements when needed
        std::vector<Complex> x = FactorAndSolve(m, s, false, &error);
        ASSERT_EQ(error, 0) << "trial " << trial;
        EXPECT_LT(RelativeResidual(Dense(s, 1.0), x, s.rhs), 1e-12) << "trial " << trial;
    }
    EXPECT_GT(dropped, 0);
}

TEST(SparseMatrixReuse, NewEntryOrdersAgainAndSingularRefactorKeepsOrder) {
    MnaSystem s;
    s.size = 3;
    s.rhs = {0.0, 1.0, 0.0, 0.0};
    AddAdmittance(s, 1, 2, 1.0);
    AddAdmittance(s, 2, 3, 2.0);
    AddAdmittance(s, 3, 0, 4.0);
    StampedMatrix m(s);
    int error = 0;
    FactorAndSolve(m, s, false, &error);
    ASSERT_EQ(error, 0);
    const std::vector<int> rows = m.matrix->intToExtRow;

    // The resistor to ground vanishes: singular in the kept order, which stays.
    ClearMatrix(m.matrix);
    for (size_t i = 0; i < 8; ++i) m.slots[i]->real += s.stamps[i].value.real();
    EXPECT_EQ(FactorRealLU(m.matrix, 0.0), kMatrixSingular);
    EXPECT_GT(m.matrix->singularRow, 0);
    EXPECT_FALSE(m.matrix->needsOrdering);
    EXPECT_EQ(m.matrix->intToExtRow, rows);
    m.Load(s, 1.0);
    std::vector<Complex> x = FactorAndSolve(m, s, false, &error);
    ASSERT_EQ(error, 0);
    EXPECT_LT(RelativeResidual(Dense(s, 1.0), x, s.rhs), 1e-14);

    // An entry that did not exist forces a new ordering; an existing one does not.
    GetMatrixElement(m.matrix, 2, 2);
    EXPECT_FALSE(m.matrix->needsOrdering);
    MatrixElement* added = GetMatrixElement(m.matrix, 1, 3);
    EXPECT_TRUE(m.matrix->needsOrdering);
    double rhs[5] = {0, 1, 1, 1, 1}, stale[5] = {9, 9, 9, 9, 9};
    GetMatrixElement(m.matrix, 4, 4);  // a new equation too: the old factors are void
    SolveMatrix(m.matrix, rhs, stale);
    for (double v : stale) EXPECT_EQ(v, 9.0);
    s.size = 4;
    s.rhs.push_back(0.0);
    s.stamps.push_back({4, 4, 1.0});
    m.slots.push_back(GetMatrixElement(m.matrix, 4, 4));
    m.Load(s, 1.0);
    added->real = 0.5;
    s.stamps.push_back({1, 3, 0.5});
    x = FactorAndSolve(m, s, false, &error);
    ASSERT_EQ(error, 0);
    EXPECT_FALSE(m.matrix->needsOrdering);
    EXPECT_LT(RelativeResidual(Dense(s, 1.0), x, s.rhs), 1e-14);
}

// A ring of four resistors: whichever node goes first, its two neighbours fill in. Asking
// for that fill-in afterwards gives an element that takes stamps in the kept order.
TEST(SparseMatrixReuse, FillInTakesStampsWithoutNewOrder) {
    MnaSystem s;
    s.size = 4;
    s.rhs = {0.0, 1.0, 0.0, -0.5, 0.25};
    for (int i = 1; i <= 4; ++i) {
        AddAdmittance(s, i, i % 4 + 1, 1.0 + i);
        AddAdmittance(s, i, 0, 0.1 * i);
    }
    StampedMatrix m(s);
    int error = 0;
    FactorAndSolve(m, s, false, &error);
    ASSERT_EQ(error, 0);
    ASSERT_EQ(m.matrix->fillInCount, 2);
    const int first = m.matrix->intToExtRow[1];
    const int a = first % 4 + 1, b = (first + 2) % 4 + 1;  // its two neighbours
    const int elements = m.matrix->elementCount;
    MatrixElement* ab = GetMatrixElement(m.matrix, a, b);
    MatrixElement* ba = GetMatrixElement(m.matrix, b, a);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(ba, nullptr);
    EXPECT_NE(ab, ba);
    EXPECT_FALSE(m.matrix->needsOrdering);
    EXPECT_EQ(m.matrix->elementCount, elements);
    // A resistor across the fill-in: two stamps on existing diagonals, two on the fill-ins.
    AddAdmittance(s, a, b, 3.0);
    m.slots.push_back(GetMatrixElement(m.matrix, a, a));
    m.slots.push_back(GetMatrixElement(m.matrix, b, b));
    m.slots.push_back(ab);
    m.slots.push_back(ba);
    m.Load(s, 1.0);
    std::vector<Complex> x = FactorAndSolve(m, s, false, &error);
    ASSERT_EQ(error, 0);
    EXPECT_FALSE(m.matrix->needsOrdering);
    EXPECT_EQ(m.matrix->intToExtRow[1], first);
    EXPECT_LT(RelativeDifference(x, DenseSolve(Dense(s, 1.0), s.rhs)), 1e-14);
    // Asked for, the fill-ins are the circuit's own: a new ordering keeps them.
    ASSERT_EQ(OrderAndFactorMatrix(m.matrix, 0.0, 0.0), 0);
    m.Load(s, 2.0);
    x = FactorAndSolve(m, s, false, &error);
    ASSERT_EQ(error, 0);
    EXPECT_LT(RelativeDifference(x, DenseSolve(Dense(s, 2.0), s.rhs)), 1e-14);
}

// GMIN is added to the diagonal only while GMIN stepping is on.
TEST(SparseMatrixReuse, GminOnlyWhileSteppingIsActive) {
    MnaSystem s;
    s.size = 2;
    s.rhs = {0.0, 1.0, 0.0};
    AddAdmittance(s, 1, 2, 1.0);  // floating: singular without GMIN
    StampedMatrix m(s);
    EXPECT_EQ(FactorRealLU(m.matrix, 1e-3), kMatrixSingular);
    m.Load(s, 1.0);
    GminSteppingActive = true;
    int error = FactorRealLU(m.matrix, 1e-3);
    GminSteppingActive = false;
    ASSERT_EQ(error, 0);
    double rhs[3] = {0, 1, 0}, x[3] = {-7, 0, 0};
    SolveMatrix(m.matrix, rhs, x);
    EXPECT_EQ(x[0], -7);  // ground is never written
    EXPECT_NEAR(x[1] - x[2], 1.0 / 2.001, 1e-12);
    EXPECT_NEAR(x[1] + x[2], 1.0 / 1e-3, 1e-9);
}

// Magnitudes of at most 1e-100 do not propagate through the real factors; the complex
// solution carries them.
TEST(SparseMatrixSolve, RealTreatsTinyAsZeroComplexDoesNot) {
    SparseMatrix* m = nullptr;
    ASSERT_EQ(CreateCircuitMatrix(&m, 1e-3, 0.0), 0);
    GetMatrixElement(m, 1, 1)->real = 1.0;
    GetMatrixElement(m, 2, 1)->real = 1.0;
    GetMatrixElement(m, 2, 2)->real = 1.0;
    ASSERT_EQ(FactorRealLU(m, 0.0), 0);
    double rhs[3] = {0.0, 1e-101, 0.0}, x[3] = {0.0, 5.0, 5.0};
    SolveMatrix(m, rhs, x);
    EXPECT_EQ(x[2], 0.0);
    ASSERT_EQ(FactorComplexLU(m), 0);
    double crhs[6] = {0.0, 0.0, 1e-101, 0.0, 0.0, 0.0}, cx[6] = {};
    SolveMatrix(m, crhs, cx);
    EXPECT_EQ(cx[2], 1e-101);
    EXPECT_EQ(cx[4], -1e-101);
    DestroyCircuitMatrix(m);
}

// A NaN is no negligible entry: it reaches every unknown that depends on its equation,
// whichever substitution carries it there, for the run's check to find.
TEST(SparseMatrixSolve, RealCarriesANaNToEveryDependentUnknown) {
    SparseMatrix* m = nullptr;
    ASSERT_EQ(CreateCircuitMatrix(&m, 1e-3, 0.0), 0);
    // x1 + x3 = b1, x1 + x2 = b2, x3 = b3: x3 reaches x1, and x1 reaches x2.
    for (int i = 1; i <= 3; ++i) GetMatrixElement(m, i, i)->real = 1.0;
    GetMatrixElement(m, 1, 3)->real = 1.0;
    GetMatrixElement(m, 2, 1)->real = 1.0;
    for (int pass = 0; pass < 2; ++pass) {  // the ordering's factors, then a refactorisation's
        ASSERT_EQ(FactorRealLU(m, 0.0), 0);
        double rhs[4] = {0.0, 1.0, 2.0, std::nan("")}, x[4] = {};
        SolveMatrix(m, rhs, x);
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isnan(x[i])) << "pass " << pass << " x" << i;
        double finite[4] = {0.0, 1.0, 2.0, 3.0};
        SolveMatrix(m, finite, x);
        EXPECT_EQ(x[3], 3.0);
        EXPECT_EQ(x[1], -2.0);
        EXPECT_EQ(x[2], 4.0);
    }
    DestroyCircuitMatrix(m);
}

struct SingularCase {
    const char* name;
    std::vector<Stamp> stamps;
    int size;
    int column;     // the external column that must be named, 0 for any
    bool ordering;  // found while ordering, so the next factorisation orders again
};

TEST(SparseMatrixSingular, ReportsTheFailingRowAndPassesNoNaN) {
    const double nan = std::nan("");
    const SingularCase cases[] = {
        {"all-zero column",
         {{1, 1, 2.0}, {2, 2, 3.0}, {3, 1, 1.0}, {3, 2, 1.0}, {1, 2, 1.0}},
         3,
         3,
         true},
        {"floating pair",
         {{1, 1, 1.0}, {2, 2, 1.0}, {1, 2, -1.0}, {2, 1, -1.0}, {3, 3, 5.0}},
         3,
         0,
         true},
        {"zero entries", {{1, 1, 0.0}, {2, 2, 1.0}, {1, 2, 0.0}}, 2, 1, true},
        {"NaN stamp", {{1, 1, nan}, {2, 2, 1.0}, {1, 2, 1.0}, {2, 1, 1.0}}, 2, 0, true},
        {"infinite stamp", {{1, 1, HUGE_VAL}, {2, 2, 1.0}, {1, 2, 1.0}, {2, 1, 1.0}}, 2, 0, false},
    };
    for (const SingularCase& c : cases) {
        for (bool complex : {false, true}) {
            MnaSystem s;
            s.size = c.size;
            s.stamps = c.stamps;
            s.rhs.assign(c.size + 1, 1.0);
            StampedMatrix m(s);
            int error = complex ? FactorComplexLU(m.matrix) : FactorRealLU(m.matrix, 0.0);
            EXPECT_EQ(error, kMatrixSingular) << c.name;
            EXPECT_EQ(MatrixError(m.matrix), kMatrixSingular) << c.name;
            EXPECT_GE(m.matrix->singularRow, 1) << c.name;
            EXPECT_LE(m.matrix->singularRow, c.size) << c.name;
            if (c.column) {
                EXPECT_EQ(m.matrix->singularCol, c.column) << c.name;
            }
            std::vector<double> x(2 * (c.size + 1), 42.0), rhs(2 * (c.size + 1), 1.0);
            SolveMatrix(m.matrix, rhs.data(), x.data());  // no factors: nothing written
            for (double v : x) EXPECT_EQ(v, 42.0) << c.name;
            EXPECT_EQ(m.matrix->needsOrdering, c.ordering) << c.name;
        }
    }
    char text[64];
    LoadResString(text, kMatrixSingular, sizeof text);
    EXPECT_STREQ(text, "%EMatrix is singular.");
}

// An ordering that fails after many exchanges (a node whose every stamp is zero): the
// index maps it leaves must still be each other's inverse and match the elements, so that
// the next ordering, with the node connected again, solves the system.
TEST(SparseMatrixSingular, OrderingFailedLateLeavesMapsTheNextOrderingUses) {
    for (bool complex : {false, true}) {
        std::mt19937 rng(complex ? 91 : 19);
        int late = 0;
        for (int trial = 0; trial < 60; ++trial) {
            MnaSystem s = RandomMna(rng, complex);
            const int floating = 1 + int(rng() % 2);  // a node: 1 and 2 always are
            MnaSystem cut = s;
            for (Stamp& st : cut.stamps)
                if (st.row == floating || st.col == floating) st.value = 0.0;
            StampedMatrix m(s);
            m.Load(cut, 1.0);
            int error = 0;
            FactorAndSolve(m, cut, complex, &error);
            ASSERT_EQ(error, kMatrixSingular) << "trial " << trial;
            EXPECT_TRUE(m.matrix->needsOrdering);
            const int n = m.matrix->size;
            bool moved = false;
            for (int i = 1; i <= n; ++i) {
                EXPECT_EQ(m.matrix->extToIntRow[m.matrix->intToExtRow[i]], i) << "trial " << trial;
                EXPECT_EQ(m.matrix->extToIntCol[m.matrix->intToExtCol[i]], i) << "trial " << trial;
                moved = moved || m.matrix->intToExtRow[i] != i;
            }
            late += moved;
            m.Load(s, 1.0);
            const std::vector<Complex> x = FactorAndSolve(m, s, complex, &error);
            ASSERT_EQ(error, 0) << "trial " << trial;
            EXPECT_LT(RelativeResidual(Dense(s, 1.0), x, s.rhs), 1e-12) << "trial " << trial;
        }
        EXPECT_GT(late, 30);  // most failures come after rows have moved
    }
}

TEST(SparseMatrixElements, IndicesGroundGrowthAndErrors) {
    SparseMatrix* m = nullptr;
    ASSERT_EQ(CreateCircuitMatrix(&m, 1e-3, 1e-13), 0);
    // Internal indices are handed out in request order, row first.
    MatrixElement* e55 = GetMatrixElement(m, 5, 5);
    GetMatrixElement(m, 7, 3);
    EXPECT_EQ(m->extToIntRow[5], 1);
    EXPECT_EQ(m->extToIntRow[7], 2);
    EXPECT_EQ(m->extToIntRow[3], 3);
    // Ground goes to the discard element, which never reaches the system.
    MatrixElement* g = GetMatrixElement(m, 0, 5);
    EXPECT_EQ(g, GetMatrixElement(m, 5, 0));
    g->real += 1e9;
    // Growth far past the first allocation keeps every element where it was.
    std::vector<MatrixElement*> diag;
    for (int i = 1; i <= 500; ++i) diag.push_back(GetMatrixElement(m, i, i));
    EXPECT_EQ(diag[4], e55);
    for (int i = 1; i <= 500; ++i) {
        ASSERT_EQ(GetMatrixElement(m, i, i), diag[i - 1]);
        diag[i - 1]->real = i;
    }
    GetMatrixElement(m, 3, 7)->real = 0;
    GetMatrixElement(m, 7, 3)->real = 0;
    ASSERT_EQ(FactorRealLU(m, 0.0), 0);
    std::vector<double> rhs(501, 1.0), x(501, 0.0);
    SolveMatrix(m, rhs.data(), x.data());
    for (int i = 1; i <= 500; ++i) EXPECT_DOUBLE_EQ(x[i], 1.0 / i);
    EXPECT_EQ(m->size, 500);
    DestroyCircuitMatrix(m);

    int error = 0;
    EXPECT_EQ(CreateSparseMatrix(-1, false, &error, 1e-3, 0.0), nullptr);
    EXPECT_EQ(error, kMatrixNegativeSize);
    EXPECT_EQ(MatrixError(nullptr), kMatrixNoMemory);
    DestroyCircuitMatrix(nullptr);
}

// Every column's list runs down strictly rising rows, each element carrying its column.
void ExpectColumnsOrdered(const SparseMatrix* m) {
    int count = 0;
    for (int c = 1; c <= m->size; ++c) {
        int row = 0;
        for (const MatrixElement* e = m->firstInCol[c]; e; e = e->nextInCol, ++count) {
            EXPECT_GT(e->row, row) << "column " << c;
            EXPECT_EQ(e->col, c);
            row = e->row;
        }
    }
    EXPECT_EQ(count, m->elementCount);
}

// A supply node (1) shared by many parts, asked for in the orders set-up meets: rising,
// falling, the diagonal between, repeated requests; a voltage source's branch on the supply
// makes the preorder swap the supply's column before more parts ask for it. Every request
// of a place gives its one element, and the columns stay in row order.
TEST(SparseMatrixElements, SupplyColumnRequestsInAnyOrderFindTheirOneElement) {
    struct Order {
        const char* name;
        std::vector<int> parts;
    };
    std::vector<int> rising, falling, mixed;
    for (int k = 2; k <= 60; ++k) rising.push_back(k), falling.insert(falling.begin(), k);
    for (int k = 2; k <= 60; ++k) mixed.push_back(k % 2 ? 62 - k : k);
    const Order orders[] = {{"rising", rising}, {"falling", falling}, {"mixed", mixed}};
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        SparseMatrix* m = nullptr;
        ASSERT_EQ(CreateCircuitMatrix(&m, 1e-3, 1e-13), 0);
        std::map<std::pair<int, int>, MatrixElement*> placed;
        auto request = [&](int row, int col, double value) {
            MatrixElement* e = GetMatrixElement(m, row, col);
            ASSERT_NE(e, nullptr);
            auto [it, added] = placed.emplace(std::make_pair(row, col), e);
            EXPECT_EQ(it->second, e) << row << "," << col;
            e->real += value;
        };
        // A resistor of 1 from the supply to each part's node, and 1 from there to ground.
        auto part = [&](int k) {
            request(1, 1, 1), request(1, k, -1), request(k, 1, -1), request(k, k, 2);
            request(k, 1, 0);  // asked again, as a second device on the same nodes would
        };
        const size_t half = order.parts.size() / 2;
        for (size_t i = 0; i < half; ++i) part(order.parts[i]);
        // The source: V(1) = 1 through branch 100.
        request(1, 100, 1), request(100, 1, 1);
        ExpectColumnsOrdered(m);
        ASSERT_EQ(PreorderCircuitMatrix(m), 0);
        for (size_t i = half; i < order.parts.size(); ++i) part(order.parts[i]);
        ExpectColumnsOrdered(m);
        EXPECT_EQ(m->elementCount, static_cast<int>(placed.size()));
        std::vector<double> rhs(101, 0.0), x(101, 0.0);
        rhs[100] = 1;
        ASSERT_EQ(FactorRealLU(m, 0.0), 0);
        SolveMatrix(m, rhs.data(), x.data());
        EXPECT_DOUBLE_EQ(x[1], 1.0);
        for (int k = 2; k <= 60; ++k) EXPECT_DOUBLE_EQ(x[k], 0.5) << k;
        DestroyCircuitMatrix(m);
    }
}

// Nodes that many devices share (a supply, a swept gate) grow long columns, whose new
// elements are added below their last. Elements asked for again, through new orderings
// (which renumber, relink and add fill-ins) and new hubs, are the ones first handed out,
// none is made twice, and the system solves as the dense one.
TEST(SparseMatrixElements, SharedNodesKeepOneElementAPlaceThroughOrderings) {
    constexpr int kSpokes = 60;
    MnaSystem s;
    s.size = 1 + kSpokes;
    s.rhs.assign(s.size + 1, 0.0);
    for (int k = 2; k <= s.size; ++k) {
        AddAdmittance(s, 1, k, 1e-3 * k);
        AddAdmittance(s, k, 0, 1e-4 * (k % 7 + 1));
        s.rhs[k] = 1e-3 * (k % 5);
    }
    StampedMatrix m(s);
    for (int round = 0; round < 3; ++round) {
        int error = 0;
        std::vector<Complex> x = FactorAndSolve(m, s, false, &error);
        ASSERT_EQ(error, 0) << "round " << round;
        EXPECT_LT(RelativeResidual(Dense(s, 1.0), x, s.rhs), 1e-12) << "round " << round;
        for (size_t i = 0; i < s.stamps.size(); ++i)
            ASSERT_EQ(GetMatrixElement(m.matrix, s.stamps[i].row, s.stamps[i].col), m.slots[i])
                << "round " << round << " stamp " << i;
        std::set<std::pair<int, int>> places;
        std::set<const MatrixElement*> elements;
        for (size_t i = 0; i < s.stamps.size(); ++i) {
            if (s.stamps[i].row == 0 || s.stamps[i].col == 0) continue;
            places.insert({s.stamps[i].row, s.stamps[i].col});
            elements.insert(m.slots[i]);
        }
        EXPECT_EQ(elements.size(), places.size()) << "round " << round;
        // A new hub joins every other spoke, its column and row growing by turns with the
        // spokes', and a transconductance from the first hub reaches back into column 1.
        const int hub = ++s.size;
        s.rhs.push_back(0.0);
        for (int k = 2 + round; k < hub; k += 2) {
            AddAdmittance(s, hub, k, 2e-3);
            s.stamps.push_back({k, 1, 1e-5});
        }
        AddAdmittance(s, hub, 0, 1e-2);
        for (size_t i = m.slots.size(); i < s.stamps.size(); ++i)
            m.slots.push_back(GetMatrixElement(m.matrix, s.stamps[i].row, s.stamps[i].col));
        m.Load(s, 1.0);
        RequestMatrixOrdering(m.matrix);
    }
}

// A clear reaches every element of every block of both pools, however many a block holds
// (not a multiple of the clear's stride), fill-ins included: the real parts after a real
// factorisation, both parts after a complex one.
TEST(SparseMatrixValues, ClearZeroesEveryElementOfEveryBlock) {
    std::mt19937 rng(161);
    for (const bool complex : {false, true}) {
        for (int trial = 0; trial < 8; ++trial) {
            const MnaSystem s = RandomMna(rng, complex);
            StampedMatrix m(s);
            ASSERT_EQ(complex ? FactorComplexLU(m.matrix) : FactorRealLU(m.matrix, 0.0), 0);
            for (const Stamp& st : s.stamps) GetMatrixElement(m.matrix, st.row, st.col);  // links the fill-ins
            ASSERT_GT(m.matrix->elements.blocks.size() + m.matrix->fillIns.blocks.size(), 1u);
            auto fill = [](MatrixElement& e) { e.real = e.imag = 3.0; };
            m.matrix->elements.ForEach(fill);
            m.matrix->fillIns.ForEach(fill);
            ClearMatrix(m.matrix);
            int left = 0;
            auto check = [&](MatrixElement& e) { left += e.real != 0.0 || (complex && e.imag != 0.0); };
            m.matrix->elements.ForEach(check);
            m.matrix->fillIns.ForEach(check);
            EXPECT_EQ(left, 0) << (complex ? "complex " : "real ") << trial;
        }
    }
}

// Saved values come back after a factorisation and a clear and other stamps, and solve as
// before; an element made after the save comes back zero.
TEST(SparseMatrixValues, RestoreGivesBackTheSavedValues) {
    SparseMatrix* m = nullptr;
    ASSERT_EQ(CreateCircuitMatrix(&m, 1e-3, 0.0), 0);
    // A full first row and column beside the diagonal.
    for (int i = 1; i <= 4; ++i) {
        GetMatrixElement(m, i, i)->real = 4.0 + i;
        GetMatrixElement(m, i, i)->imag = 0.5 * i;
        if (i > 1) {
            GetMatrixElement(m, 1, i)->real = -1.0;
            GetMatrixElement(m, i, 1)->real = -1.0;
        }
    }
    std::vector<double> saved;
    SaveMatrixValues(m, &saved);
    ASSERT_EQ(FactorComplexLU(m), 0);
    std::vector<double> rhs(10, 1.0), before(10, 0.0), after(10, 0.0);
    SolveMatrix(m, rhs.data(), before.data());
    ClearMatrix(m);
    GetMatrixElement(m, 2, 2)->real = 99.0;
    MatrixElement* fresh = GetMatrixElement(m, 2, 3);
    fresh->real = 7.0;
    RestoreMatrixValues(m, saved);
    EXPECT_EQ(GetMatrixElement(m, 2, 2)->real, 6.0);
    EXPECT_EQ(GetMatrixElement(m, 3, 3)->imag, 1.5);
    EXPECT_EQ(GetMatrixElement(m, 4, 1)->real, -1.0);
    EXPECT_EQ(fresh->real, 0.0);
    ASSERT_EQ(FactorComplexLU(m), 0);
    SolveMatrix(m, rhs.data(), after.data());
    // The new element orders the matrix again, in another order here, so the sums of the
    // substitution may round differently: equal to rounding.
    for (int i = 2; i < 10; ++i) EXPECT_NEAR(after[i], before[i], 1e-15 * std::fabs(before[i])) << i;
    DestroyCircuitMatrix(m);
}

}  // namespace
}  // namespace ob7
