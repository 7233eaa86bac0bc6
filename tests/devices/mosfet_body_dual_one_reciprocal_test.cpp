// BodyDual's cases with the one-reciprocal quotients, the level-2/3 kernels' form.

#define OB7_BODY_DUAL_SUITE BodyDualOneReciprocal
#include "devices/mosfet_body_dual_test.cpp"
