# Worked once outside the project to give the reference poles and zeros stored in
# filter_poles_test.cpp: scipy.signal's analog prototypes (Debian python3-scipy 1.10).
# Run with: python3 tests/filters/reference_poles.py > /tmp/ref.inc
import math
import numpy as np
from scipy import signal, special

def pairs(p):
    # (sigma, |omega|) of the upper-half-plane and real poles, sorted
    out = sorted({(round(-z.real, 15), round(abs(z.imag), 15)) for z in np.atleast_1d(p) if z.imag >= -1e-12})
    return out

def fmt(v):
    return "%.17g" % v

def emit(name, n, poles, zeros):
    ps = pairs(poles)
    zs = sorted({abs(z.imag) for z in np.atleast_1d(zeros) if z.imag > 0})
    print("    {%s, %d, {%s}, {%s}}," % (name, n,
        ", ".join("{%s, %s}" % (fmt(a), fmt(b)) for a, b in ps),
        ", ".join(fmt(z) for z in zs)))

def discrimination_attenuation(S, rp, n):
    # the stopband attenuation of an elliptic filter of order n, steepness S, ripple rp:
    # q1 = q^n, k1 from the theta series of the nome q1
    m = 1.0 / (S * S)
    q = math.exp(-math.pi * special.ellipkm1(m) / special.ellipk(m))
    q1 = q ** n
    prod = 1.0
    for j in range(1, 60):
        prod *= ((1 + q1 ** (2 * j)) / (1 + q1 ** (2 * j - 1))) ** 4
    k1 = 4 * math.sqrt(q1) * prod
    return 10 * math.log10(1 + (10 ** (rp / 10) - 1) / (k1 * k1))

for n in range(1, 11):
    z, p, k = signal.buttap(n); emit("kButterworth", n, p, z)
for n in range(1, 11):
    z, p, k = signal.cheb1ap(n, 0.5); emit("kChebyshev", n, p, z)
for n in range(1, 11):
    z, p, k = signal.besselap(n, norm="delay"); emit("kBessel", n, p, z)
for n in range(1, 11):
    z, p, k = signal.cheb2ap(n, 40); emit("kInverseChebyshev", n, p, z)
for n in range(1, 11):
    rs = discrimination_attenuation(1.5, 1.0, n)
    z, p, k = signal.ellipap(n, 1.0, rs); emit("kElliptic", n, p, z)
