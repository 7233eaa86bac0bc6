/*
 * Computes the real and complex elementary functions behind an opcode-driven evaluator. The
 * Complex... primitives work in place or through an out parameter, while the small wrappers at the
 * top copy their operand and return the result, so that formulas can be nested. Circular and
 * hyperbolic functions are built from exponentials, their inverses from the snapped logarithm and
 * square root. ApplyTrigFunction selects among them by opcode and, for the direct functions other
 * than COTH, uses a real formula when the imaginary part is zero. Nothing is kept between calls.
 */
#include "expression/complex_math.h"

#include <algorithm>
#include <cmath>

#include "expression/math_error.h"

namespace ob7 {

namespace {

constexpr double kLn10 = 2.302585092994046;

// A NaN fails both comparisons and comes back unchanged, so clamping does not hide an undefined
// input.
double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

ComplexValue Make(double re, double im) { return ComplexValue{re, im}; }

ComplexValue Mul(ComplexValue a, const ComplexValue& b) {
    ComplexMulAssign(a, b);
    return a;
}

ComplexValue Add(ComplexValue a, const ComplexValue& b) {
    ComplexAddAssign(a, b);
    return a;
}

ComplexValue Sub(ComplexValue a, const ComplexValue& b) {
    ComplexSubAssign(a, b);
    return a;
}

ComplexValue Exp(const ComplexValue& z) {
    ComplexValue out;
    ComplexExp(out, z);
    return out;
}

ComplexValue SqrtSnapped(ComplexValue z) {
    ComplexSqrtSnapped(z);
    return z;
}

ComplexValue LogSnapped(ComplexValue z) {
    ComplexLogSnapped(z);
    return z;
}

ComplexValue Reciprocal(ComplexValue z) {
    ComplexReciprocal(z);
    return z;
}

const ComplexValue kI{0.0, 1.0};
const ComplexValue kOne{1.0, 0.0};

ComplexValue SinZ(const ComplexValue& z) {
    ComplexValue iz = Mul(kI, z);
    ComplexValue d = Sub(Exp(iz), Exp(Make(-iz.re, -iz.im)));
    // Dividing by 2i equals multiplying by -0.5i, hence this constant.
    return Mul(d, Make(0.0, -0.5));
}

ComplexValue CosZ(const ComplexValue& z) {
    ComplexValue iz = Mul(kI, z);
    ComplexValue s = Add(Exp(iz), Exp(Make(-iz.re, -iz.im)));
    ComplexScaleAssign(s, 0.5);
    return s;
}

ComplexValue TanZ(const ComplexValue& z) {
    ComplexValue s = SinZ(z);
    ComplexDivAssign(s, CosZ(z));
    return s;
}

ComplexValue RecipScaled(const ComplexValue& z) {
    ComplexValue out;
    ComplexRecipScaled(out, z, 1.0);
    return out;
}

// sinh and cosh from the two exponentials.
ComplexValue SinhZ(const ComplexValue& z) {
    // The exponents are limited to 350 here by ComplexExp, not to the 500 that the real SINH and
    // COSH in ApplyTrigFunction use.
    ComplexValue d = Sub(Exp(z), Exp(Make(-z.re, -z.im)));
    ComplexScaleAssign(d, 0.5);
    return d;
}

ComplexValue CoshZ(const ComplexValue& z) {
    ComplexValue s = Add(Exp(z), Exp(Make(-z.re, -z.im)));
    ComplexScaleAssign(s, 0.5);
    return s;
}

// a / b with the denominator |b|^2 floored at 1e-50, always on the complex path.
ComplexValue DivFloored(const ComplexValue& a, const ComplexValue& b) {
    double d = b.re * b.re + b.im * b.im;
    if (d == 0.0) d = LogFloor;
    return Make((a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d);
}

ComplexValue Square(const ComplexValue& z) { return Mul(z, z); }

// Uses asin z = -i * log(iz + sqrt(1 - z^2)) without a domain check, so a real argument outside
// -1..1 gives a complex result. For z = 2 the root of -3 is 1.732i, the sum is 3.732i, its log is
// (1.317, 1.571), and the result is (1.571, -1.317).
ComplexValue Asin(const ComplexValue& z) {
    ComplexValue root = SqrtSnapped(Sub(kOne, Square(z)));
    ComplexValue l = LogSnapped(Add(Mul(kI, z), root));
    return Mul(Make(0.0, -1.0), l);
}

// Uses acos z = -i * log(z + i * sqrt(1 - z^2)). At z = 1 the root of zero comes out as about
// 1e-25, because SqrtSnapped floors the magnitude; LogSnapped then snaps the tiny angle this
// causes, and the result is exactly 0.
ComplexValue Acos(const ComplexValue& z) {
    ComplexValue root = SqrtSnapped(Sub(kOne, Square(z)));
    ComplexValue r = Mul(Make(0.0, -1.0), LogSnapped(Add(z, Mul(kI, root))));
    SnapTiny(r.re);
    SnapTiny(r.im);
    return r;
}

// Uses atan z = 0.5i * log((1 - iz) / (1 + iz)). For z = 1 the quotient is -i, its log is -i*pi/2,
// and the result is pi/4.
ComplexValue Atan(const ComplexValue& z) {
    ComplexValue iz = Mul(kI, z);
    ComplexValue q = DivFloored(Sub(kOne, iz), Add(kOne, iz));
    return Mul(Make(0.0, 0.5), LogSnapped(q));
}

ComplexValue Asinh(const ComplexValue& z) {
    ComplexValue r = LogSnapped(Add(z, SqrtSnapped(Add(Square(z), kOne))));
    SnapTiny(r.re);
    SnapTiny(r.im);
    return r;
}

ComplexValue Acosh(const ComplexValue& z) {
    ComplexValue r = LogSnapped(Add(z, SqrtSnapped(Sub(Square(z), kOne))));
    SnapTiny(r.re);
    SnapTiny(r.im);
    return r;
}

ComplexValue Atanh(const ComplexValue& z) {
    ComplexValue r = LogSnapped(DivFloored(Add(kOne, z), Sub(kOne, z)));
    ComplexScaleAssign(r, 0.5);
    return r;
}

}  // namespace

double Log10Floored(double x) { return std::log10(std::max(x, LogFloor)); }

// The clamp acts on the natural exponent, so it starts at about |x| = 152: x = 200 gives about
// 1e152, not 1e200.
double Exp10Clamped(double x) { return std::exp(Clamp(x * kLn10, -ExpClamp, ExpClamp)); }

double ExpClamped(double x) { return std::exp(Clamp(x, -ExpClamp, ExpClamp)); }

double SignOf(double x) { return x == 0.0 ? 0.0 : (x > 0.0 ? 1.0 : -1.0); }

// Limits the magnitude and keeps the sign: -1e-60 gives -1e50, and 1e60 gives 1e-50. Zero of
// either sign gives +1e50.
double SafeReciprocal(double x) {
    double s = x >= 0.0 ? 1.0 : -1.0;
    double a = std::fabs(x);
    if (x == 0.0) return HugeValue;
    if (a < LogFloor) return 1.0 / (s * LogFloor);
    if (a > HugeValue) return 1.0 / (s * HugeValue);
    return 1.0 / x;
}

double SafePow(double a, double b) {
    if (a == 0.0 && b == 0.0) return 1.0;
    if (a == 0.0 && b < 0.0) return HugeValue;
    // Holds the magnitude of the base within 1e-100 to 1e100, sign kept, so that a square stays
    // within 1e-200 to 1e200. A zero base meets none of the four tests and stays zero.
    if (b >= 2.0) {
        if (a > 1e100) a = 1e100;
        else if (a > 0.0 && a < 1e-100) a = 1e-100;
        else if (a < -1e100) a = -1e100;
        else if (a < 0.0 && a > -1e-100) a = -1e-100;
    }
    return CheckedPow(a, b);
}

// A residue such as 1e-16 in an imaginary part would keep a real result on the complex paths,
// since these are chosen by im != 0. The bounds are exclusive.
void SnapTiny(double& x) {
    if (x > -SnapLimit && x < SnapLimit) x = 0.0;
}

double Factorial(int n) {
    if (n < 0) return 1.0;
    // 170! is about 7.3e306, the last factorial a double can hold.
    if (n > 170) n = 170;
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

double ComplexAbs(const ComplexValue& z) {
    if (z.im == 0.0) return std::fabs(z.re);
    // The squares overflow from about 1.3e154 on, and lose digits (or underflow) below about
    // 1e-154: a magnitude out there, say a long amplifier chain's gain, is taken scaled.
    const double largest = std::max(std::fabs(z.re), std::fabs(z.im));
    if ((largest > 1e150 && largest < HUGE_VAL) || (largest < 1e-150 && largest > 0.0))
        return std::hypot(z.re, z.im);
    return std::sqrt(z.re * z.re + z.im * z.im);
}

double ComplexArg(const ComplexValue& z) {
    // atan2 of two zeros depends on their signs and can return pi; the test makes the angle of
    // zero 0 in each case.
    return (z.re == 0.0 && z.im == 0.0) ? 0.0 : std::atan2(z.im, z.re);
}

void ComplexAddAssign(ComplexValue& a, const ComplexValue& b) {
    a.re += b.re;
    a.im += b.im;
}

void ComplexSubAssign(ComplexValue& a, const ComplexValue& b) {
    a.re -= b.re;
    a.im -= b.im;
}

void ComplexMulAssign(ComplexValue& a, const ComplexValue& b) {
    // Besides being cheaper, this keeps an infinite real operand usable: the general formula would
    // form infinity * 0 and leave NaN in the imaginary part.
    if (a.im == 0.0 && b.im == 0.0) {
        a.re *= b.re;
        a.im = 0.0;
        return;
    }
    // The new real part waits in a local because the next line still needs the old a.re.
    double re = a.re * b.re - a.im * b.im;
    a.im = a.re * b.im + a.im * b.re;
    a.re = re;
}

void ComplexScaleAssign(ComplexValue& z, double d) {
    z.re *= d;
    z.im *= d;
}

void ComplexDivAssign(ComplexValue& a, const ComplexValue& b) {
    if (a.im == 0.0 && b.im == 0.0) {
        // Division by a real zero scales the numerator by 1e50: 3/0 gives 3e50 and 0/0 gives 0.
        a.re = b.re == 0.0 ? a.re * HugeValue : a.re / b.re;
        return;
    }
    a = DivFloored(a, b);
}

void ComplexReciprocal(ComplexValue& z) {
    ComplexValue one{1.0, 0.0};
    ComplexDivAssign(one, z);
    z = one;
}

// Computes x / z as x * conj(z) / |z|^2. For z = (3, 4) and x = 1, d is 25 and the result (0.12,
// -0.16).
void ComplexRecipScaled(ComplexValue& out, const ComplexValue& z, double x) {
    if (z.im != 0.0) {
        double d = z.re * z.re + z.im * z.im;
        if (d == 0.0) d = LogFloor;
        out = Make(x * z.re / d, -x * z.im / d);
        return;
    }
    out = Make(z.re == 0.0 ? HugeValue : x / z.re, 0.0);
}

void ComplexExp(ComplexValue& out, const ComplexValue& z) {
    double m = std::exp(Clamp(z.re, -ExpClamp, ExpClamp));
    // Both parts of z are read before out is written, so out and z may be the same object.
    double im = z.im;
    out = im == 0.0 ? Make(m, 0.0) : Make(m * std::cos(im), m * std::sin(im));
}

void ComplexLog(ComplexValue& z) {
    if (z.im == 0.0 && z.re > 0.0) {
        z = Make(std::log(z.re), 0.0);
        return;
    }
    double m = ComplexAbs(z);
    // Zero gives -1e50 here, while ComplexLogSnapped floors the magnitude and gives ln(1e-50),
    // about -115.
    z = m != 0.0 ? Make(std::log(m), ComplexArg(z)) : Make(-HugeValue, 0.0);
}

void ComplexLogSnapped(ComplexValue& z) {
    ComplexValue r = Make(std::log(std::max(ComplexAbs(z), LogFloor)), ComplexArg(z));
    SnapTiny(r.re);
    SnapTiny(r.im);
    z = r;
}

void ComplexSqrt(ComplexValue& out, const ComplexValue& z) {
    if (z.im == 0.0 && z.re >= 0.0) {
        out = Make(std::sqrt(z.re), 0.0);
        return;
    }
    // Halves the log of the magnitude and the angle. For -4 that is 0.693 and pi/2, which
    // ComplexExp turns into 2i, apart from a rounding residue in the real part.
    ComplexExp(out, Make(0.5 * std::log(std::max(ComplexAbs(z), LogFloor)), 0.5 * ComplexArg(z)));
}

// Has no exact path for real input, unlike ComplexSqrt: zero gives about 1e-25 instead of 0.
void ComplexSqrtSnapped(ComplexValue& z) {
    double re = 0.5 * std::log(std::max(ComplexAbs(z), LogFloor));
    double im = 0.5 * ComplexArg(z);
    SnapTiny(re);
    SnapTiny(im);
    ComplexExp(z, Make(re, im));
}

void ComplexPowReal(ComplexValue& out, const ComplexValue& z, double p) {
    if (z.im != 0.0) {
        ComplexExp(out, Make(p * std::log(std::max(ComplexAbs(z), LogFloor)), p * ComplexArg(z)));
        return;
    }
    out = Make(SafePow(z.re, p), 0.0);
}

// Evaluates (1 + g) / (1 - g) with the denominator made real. For g = 0.5, d is 0.25 and the
// result 0.75 / 0.25 = 3.
void ComplexGammaToZ(ComplexValue& out, const ComplexValue& g) {
    double d = g.im * g.im + (1.0 - g.re) * (1.0 - g.re);
    if (d == 0.0) d = GammaFloor;
    out = Make((1.0 - g.re * g.re - g.im * g.im) / d, 2.0 * g.im / d);
}

bool ApplyTrigFunction(int opcode, ComplexValue& z) {
    const bool complex = z.im != 0.0;
    switch (opcode) {
    case 580:  // SIN
        if (complex) z = SinZ(z);
        else z.re = std::sin(std::min(z.re, SineClamp));
        return true;
    case 581:  // COS
        if (complex) z = CosZ(z);
        else z.re = std::cos(z.re);
        return true;
    case 582:  // TAN
        if (complex) z = TanZ(z);
        else z.re = std::tan(z.re);
        return true;
    case 583:  // COT
        if (complex) z = RecipScaled(TanZ(z));
        else z.re = SafeReciprocal(std::tan(z.re));
        return true;
    case 584:  // SEC
        if (complex) z = RecipScaled(CosZ(z));
        else z.re = SafeReciprocal(std::cos(z.re));
        return true;
    case 585:  // CSC
        if (complex) z = RecipScaled(SinZ(z));
        else z.re = SafeReciprocal(std::sin(z.re));
        return true;
    // The inverse functions have no real branch, because a real argument can have a complex
    // result.
    case 586: z = Asin(z); return true;
    case 587: z = Acos(z); return true;
    case 588: z = Atan(z); return true;
    // The inverses of the reciprocal functions go through 1/z. ACOT(0) works because Reciprocal
    // gives 1e50, whose arctangent is pi/2 to double precision.
    case 589: z = Atan(Reciprocal(z)); return true;
    case 590: z = Acos(Reciprocal(z)); return true;
    case 591: z = Asin(Reciprocal(z)); return true;
    case 592:  // SINH
        if (complex) z = SinhZ(z);
        else z.re = std::sinh(Clamp(z.re, -HyperbolicClamp, HyperbolicClamp));
        return true;
    case 593:  // COSH
        if (complex) z = CoshZ(z);
        else z.re = std::cosh(Clamp(z.re, -HyperbolicClamp, HyperbolicClamp));
        return true;
    case 594:  // TANH
        if (complex) z = DivFloored(SinhZ(z), CoshZ(z));
        else z.re = std::tanh(z.re);
        return true;
    case 595: z = DivFloored(CoshZ(z), SinhZ(z)); return true;  // COTH
    case 596:  // SECH
        z = complex ? CoshZ(z) : Make(std::cosh(Clamp(z.re, -HyperbolicClamp, HyperbolicClamp)), 0.0);
        ComplexReciprocal(z);
        return true;
    case 597:  // CSCH
        z = complex ? SinhZ(z) : Make(std::sinh(Clamp(z.re, -HyperbolicClamp, HyperbolicClamp)), 0.0);
        ComplexReciprocal(z);
        return true;
    case 598: z = Asinh(z); return true;
    case 599: z = Acosh(z); return true;
    case 600: z = Atanh(z); return true;
    case 601: z = Atanh(Reciprocal(z)); return true;
    case 602: z = Acosh(Reciprocal(z)); return true;
    case 603: z = Asinh(Reciprocal(z)); return true;
    default: return false;
    }
}

}  // namespace ob7
