// Poles, zeros and order estimates of the five approximations against scipy.signal's
// analog prototypes (worked once by reference_poles.py and stored here as numbers), the
// reverse Bessel polynomials in closed form, and the requirements at the band edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

#include "filters/filter_order.h"
#include "filters/filter_poles.h"

using namespace ob7::filters;

namespace {

// One expected row of the table. A conjugate pair is stored once, and σ is the positive distance
// left of the imaginary axis, so the poles lie at -σ ± jω. An order n row has (n + 1) / 2 entries;
// order 5 has two pairs and a real pole with |ω| = 0.
struct ReferencePrototype {
    int approximation;
    int order;
    // Pairs compare by σ first and then by |ω|. New rows must keep that order, because the test
    // sorts what it computes and compares index by index.
    std::vector<std::pair<double, double>> poles;  // (σ, |ω|), sorted
    // Each frequency stands for a zero and its conjugate, so there are at most order / 2 of them.
    // The list is empty for all-pole families and for order 1.
    std::vector<double> zeros;                     // finite zero frequencies, sorted
};

// Chebyshev 0.5 dB; Bessel delay-normalised; inverse Chebyshev 40 dB; elliptic 1 dB with
// steepness 1.5 (scipy's ellipap given the attenuation that the degree equation yields).
const std::vector<ReferencePrototype> kReference = {
    {kButterworth, 1, {{1, 0}}, {}},
    {kButterworth, 2, {{0.70710678118654802, 0.70710678118654802}}, {}},
    {kButterworth, 3, {{0.5, 0.86602540378443904}, {1, 0}}, {}},
    {kButterworth, 4, {{0.38268343236509, 0.92387953251128696}, {0.92387953251128696, 0.38268343236509}}, {}},
    {kButterworth, 5, {{0.30901699437494701, 0.95105651629515398}, {0.80901699437494801, 0.58778525229247303}, {1, 0}}, {}},
    {kButterworth, 6, {{0.25881904510252102, 0.96592582628906798}, {0.70710678118654802, 0.70710678118654802}, {0.96592582628906798, 0.25881904510252102}}, {}},
    {kButterworth, 7, {{0.222520933956314, 0.97492791218182395}, {0.62348980185873404, 0.78183148246803003}, {0.90096886790241903, 0.43388373911755801}, {1, 0}}, {}},
    {kButterworth, 8, {{0.195090322016128, 0.98078528040322999}, {0.55557023301960196, 0.83146961230254501}, {0.83146961230254501, 0.55557023301960196}, {0.98078528040322999, 0.195090322016128}}, {}},
    {kButterworth, 9, {{0.17364817766693, 0.98480775301220802}, {0.5, 0.86602540378443904}, {0.76604444311897801, 0.64278760968653903}, {0.93969262078590798, 0.34202014332566899}, {1, 0}}, {}},
    {kButterworth, 10, {{0.15643446504023101, 0.98768834059513799}, {0.45399049973954703, 0.89100652418836801}, {0.70710678118654802, 0.70710678118654802}, {0.89100652418836801, 0.45399049973954703}, {0.98768834059513799, 0.15643446504023101}}, {}},
    {kChebyshev, 1, {{2.86277516124319, 0}}, {}},
    {kChebyshev, 2, {{0.71281225682010096, 1.004042485890396}}, {}},
    {kChebyshev, 3, {{0.31322824317013698, 1.0219274910473599}, {0.62645648634027395, 0}}, {}},
    {kChebyshev, 4, {{0.1753530695776, 1.0162528927169081}, {0.42333975877799501, 0.42094573096423399}}, {}},
    {kChebyshev, 5, {{0.111962921288494, 1.0115573693864199}, {0.29312273341300599, 0.62517683585123995}, {0.36231962424902397, 0}}, {}},
    {kChebyshev, 6, {{0.077650075392788995, 1.0084608469009519}, {0.21214395118465201, 0.73824457737543603}, {0.28979402657744102, 0.27021626952551597}}, {}},
    {kChebyshev, 7, {{0.057003190047110998, 1.0064085376680769}, {0.15971938925425599, 0.80707698399219596}, {0.230801204589835, 0.447893935487018}, {0.25617001076537999, 0}}, {}},
    {kChebyshev, 8, {{0.043620076787366999, 1.005002068384633}, {0.124219469088204, 0.85199961383950895}, {0.185907573272654, 0.56928794148305195}, {0.21929293468269001, 0.19990734064384}}, {}},
    {kChebyshev, 9, {{0.034452716544010997, 1.0040039734304029}, {0.099202643548881003, 0.882906276714159}, {0.15198726766666601, 0.65531705271731}, {0.18643998421067701, 0.34868692071309298}, {0.19840528709776301, 0}}, {}},
    {kChebyshev, 10, {{0.027899410694445001, 1.0032731740709051}, {0.080967243377937995, 0.90506580557760696}, {0.126109438147642, 0.71826429007010595}, {0.15890716245533301, 0.46115406140896698}, {0.17614994653059299, 0.158902860167841}}, {}},
    {kBessel, 1, {{1, 0}}, {}},
    {kBessel, 2, {{1.5, 0.86602540378443904}}, {}},
    {kBessel, 3, {{1.838907322686957, 1.754380959783721}, {2.322185354626086, 0}}, {}},
    {kBessel, 4, {{2.1037893971796269, 2.6574180418567521}, {2.8962106028203718, 0.86723412893450402}}, {}},
    {kBessel, 5, {{2.324674303181645, 3.5710229203379762}, {3.3519563991535342, 1.7426614161831979}, {3.6467385953296421, 0}}, {}},
    {kBessel, 6, {{2.515932247810821, 4.4926729536539423}, {3.735708356325814, 2.626272311447126}, {4.2483593958633632, 0.86750967323136596}}, {}},
    {kBessel, 7, {{2.6856768789432679, 5.4206941307167504}, {4.0701391636381388, 3.5171740477097542}, {4.7582905281546308, 1.739286061130537}, {4.9717868585279357, 0}}, {}},
    {kBessel, 8, {{2.8389839488976318, 6.3539112986048778}, {4.3682892172024017, 4.4144425004715391}, {5.2048407906368821, 2.6161751526425272}, {5.5878860432630866, 0.86761444535278598}}, {}},
    {kBessel, 9, {{2.9792607981800741, 7.2914636883421853}, {4.6384398871803922, 5.3172716754356522}, {5.6044218195077811, 3.4981569178860941}, {6.1293679042742726, 1.7378483834808629}, {6.2970191817149681, 0}}, {}},
    {kBessel, 10, {{3.1089162336490959, 8.2326994590735865}, {4.8862195668590021, 6.2249854824715687}, {5.9675283285877869, 4.3849471889419318}, {6.6152909654768672, 2.611567920800089}, {6.9220449054272466, 0.867665195451222}}, {}},
    {kInverseChebyshev, 1, {{0.010000500037503, 0}}, {}},
    {kInverseChebyshev, 2, {{0.099498743710662002, 0.100498756211209}}, {1.4142135623730951}},
    {kInverseChebyshev, 3, {{0.16114900560006101, 0.29593315095971801}, {0.35229951131262999, 0}}, {1.1547005383792517}},
    {kInverseChebyshev, 4, {{0.17116012188825799, 0.47610224689531999}, {0.50453703605011502, 0.240790486880743}}, {1.082392200292394, 2.6131259297527532}},
    {kInverseChebyshev, 5, {{0.155915595278455, 0.61087031763987598}, {0.52479947861315901, 0.485389011298822}, {0.78777026685692297, 0}}, {1.0514622242382672, 1.7013016167040798}},
    {kInverseChebyshev, 6, {{0.13388276535242399, 0.70578708827619996}, {0.47103146132289703, 0.66535190255785204}, {0.903410457807308, 0.34193145435197497}}, {1.035276180410083, 1.4142135623730951, 3.8637033051562737}},
    {kInverseChebyshev, 7, {{0.112686910985844, 0.77233656088344005}, {0.39798837574502099, 0.78070269278377802}, {0.85179025058670299, 0.64169365354865504}, {1.202981071917574, 0}}, {1.025716863272554, 1.2790480076899327, 2.3047648709624866}},
    {kInverseChebyshev, 8, {{0.094555282859327003, 0.81975404736618096}, {0.33009387021643599, 0.85193101733035903}, {0.72590745254471201, 0.83643731577492098}, {1.281657580105954, 0.43963610781024898}}, {1.0195911582083184, 1.2026897738700906, 1.7999524462728316, 5.1258308954830127}},
    {kInverseChebyshev, 9, {{0.079681057076973996, 0.85430705739788104}, {0.273736286768479, 0.89633566504061402}, {0.59559443807502499, 0.94480425788582301}, {1.15872251195218, 0.797302252391212}, {1.6043711074748499, 0}}, {1.0154266118857451, 1.1547005383792517, 1.5557238268604126, 2.9238044001630876}},
    {kInverseChebyshev, 10, {{0.067639230168030001, 0.88007585829191903}, {0.228654472952808, 0.92479992700785496}, {0.48567674019545998, 1.000878294463478}, {0.96184218946978395, 1.009958827728439}, {1.648718945097716, 0.53813731650702101}}, {1.0124651257880029, 1.1223262376343608, 1.4142135623730951, 2.2026892645852669, 6.3924532214996619}},
    {kElliptic, 1, {{1.965226728360272, 0}}, {}},
    {kElliptic, 2, {{0.43970913211430701, 1.010488493630102}}, {1.9816788294587109}},
    {kElliptic, 3, {{0.187698025831638, 0.99422502339804697}, {0.59101527527114095, 0}}, {1.6751161423891852}},
    {kElliptic, 4, {{0.10440944269366501, 0.99393653177747698}, {0.36498839364718699, 0.480691875735967}}, {1.5923419897234301, 3.4784061742989461}},
    {kElliptic, 5, {{0.066540642090408997, 0.99525364293803997}, {0.228874659335907, 0.68167803466732801}, {0.33784626309337901, 0}}, {1.5574063908278595, 2.3318757721122392}},
    {kElliptic, 6, {{0.046116483329015003, 0.996373704248814}, {0.15448023823159501, 0.78383073463345398}, {0.26080380203415998, 0.31077534636281301}}, {1.5392494149596847, 1.981678829458708, 5.0820509666741431}},
    {kElliptic, 7, {{0.033844128695859003, 0.99718862864327296}, {0.110878370077998, 0.84320647936179405}, {0.19579011652029399, 0.50275399423912304}, {0.23818830960116899, 0}}, {1.528568698330484, 1.8204368090644878, 3.0870824582581027}},
    {kElliptic, 8, {{0.025894422064408, 0.99777414278281995}, {0.083399816319778997, 0.88091581308103195}, {0.14908477500827599, 0.62578873090227605}, {0.20005277118511899, 0.230187801425764}}, {1.5217415356028892, 1.730797621543962, 2.4539405543082613, 6.7126729194840093}},
    {kElliptic, 9, {{0.020450703259772, 0.99820143371594805}, {0.065021361444462994, 0.90641326013194001}, {0.11623052648389599, 0.70849792693184199}, {0.16378144817671, 0.39569542600981}, {0.184275058321407, 0}}, {1.5171078989448683, 1.6751161423891832, 2.153215285493383, 3.8748343827326117}},
    {kElliptic, 10, {{0.016559960699607999, 0.99852002214587798}, {0.052133919490599, 0.92448072885163701}, {0.092776842327959005, 0.76655019817185499}, {0.13390276028282699, 0.51548267108536705}, {0.16166626204665499, 0.18303070274735}}, {1.5138167214139502, 1.637877114124364, 1.9816788294587104, 2.9581690656572781, 8.3541306265048849}},
};

// Runs ComputePoles with the settings the table was made with. ASSERT_EQ returns without a value
// and so needs a void function, which is why the result comes back through a reference.
void ComputeFor(const ReferencePrototype& ref, PoleSet& poles) {
    ASSERT_EQ(ComputePoles(ref.approximation, ref.order, ref.approximation == kElliptic ? 1.0 : 0.5,
                           1.5, 40, poles),
              0);
}

// Loss in dB relative to peak: half the peak gives 6.02 dB. Since peak comes from the same
// response function, a constant gain factor cancels. At a transmission zero the division yields
// infinity, which meets any lower bound.
double Attenuation(const PoleSet& poles, int n, bool zeros, double omega, double peak) {
    return 20 * std::log10(peak / std::abs(PrototypeResponse(poles, n, zeros, omega)));
}

// Finds the 0 dB reference by sampling instead of taking the response at DC, because even-order
// Chebyshev and elliptic filters sit at the bottom of their ripple at ω = 0.
double PassbandPeak(const PoleSet& poles, int n, bool zeros, double edge) {
    double peak = 0;
    // 4001 samples, both ends included. The result can only fall short of the true maximum, so an
    // attenuation measured against it errs on the low side.
    for (int i = 0; i <= 4000; ++i) peak = std::max(peak, std::abs(PrototypeResponse(poles, n, zeros, edge * i / 4000)));
    return peak;
}

}  // namespace

// Checks each row for pole positions, finite zeros and the derived fields w0Sq and bw. The
// comparison does not depend on the order in which ComputePoles lists its entries.
TEST(FilterPoles, PolesAndZerosOfEveryFamilyMatchTheReference) {
    for (const auto& ref : kReference) {
        SCOPED_TRACE(testing::Message() << "approximation " << ref.approximation << " order " << ref.order);
        PoleSet poles;
        ComputeFor(ref, poles);
        std::vector<std::pair<double, double>> got;
        // zeroWSq holds squared frequencies, so order 2 inverse Chebyshev stores 2 for its zero at
        // 1.4142. A value of 0 means the entry has no finite zero.
        std::vector<double> zeros;
        // Rounds up to make room for the real pole of an odd order: 4 gives 2 entries, 5 gives 3.
        // Index order / 2 is that real pole, and the conditions i < order / 2 below leave it out.
        int entries = (ref.order + 1) / 2;
        for (int i = 0; i < entries; ++i) {
            // The sign of ω is dropped because either member of a conjugate pair may represent it.
            got.emplace_back(poles.sigma[i], std::fabs(poles.omega[i]));
            // an odd inverse Chebyshev's middle zero lies near 1e32: no zero at all
            if (poles.zeroWSq[i] != 0 && poles.zeroWSq[i] < 1e12 && (i < ref.order / 2))
                zeros.push_back(std::sqrt(poles.zeroWSq[i]));
            // A pair forms the factor s² + bw·s + w0Sq. Bessel order 2 has σ = 1.5 and ω = 0.8660,
            // so w0Sq = 2.25 + 0.75 = 3 and bw = 3.
            EXPECT_NEAR(poles.w0Sq[i], poles.sigma[i] * poles.sigma[i] + poles.omega[i] * poles.omega[i], 1e-9);
            // Only pairs have a quadratic factor with a 2σ term; the real pole of an odd order
            // contributes s + σ, so its bw is not compared.
            if (i < ref.order / 2) {
                EXPECT_NEAR(poles.bw[i], 2 * poles.sigma[i], 1e-9);
            }
        }
        // Brings the computed entries into the order of the table; without it a correct set listed
        // differently would fail.
        std::sort(got.begin(), got.end());
        std::sort(zeros.begin(), zeros.end());
        // Must be an ASSERT: the loop below indexes both vectors with one counter and would read
        // past the end of a shorter one.
        ASSERT_EQ(got.size(), ref.poles.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, ref.poles[i].first, 1e-9);
            EXPECT_NEAR(got[i].second, ref.poles[i].second, 1e-9);
        }
        // Guards the indexing again, and also catches a finite zero reported for a Butterworth,
        // Chebyshev or Bessel filter, whose reference lists are empty.
        ASSERT_EQ(zeros.size(), ref.zeros.size());
        for (size_t i = 0; i < zeros.size(); ++i) EXPECT_NEAR(zeros[i], ref.zeros[i], 1e-9);
    }
}

// Multiplies the stage factors back together and compares the coefficients with the closed form,
// so this check does not rely on the stored table.
TEST(FilterPoles, BesselFactorsMultiplyToTheReverseBesselPolynomial) {
    for (int n = 1; n <= kMaxBesselOrder; ++n) {
        SCOPED_TRACE(n);
        PoleSet poles;
        ComputePoles(kBessel, n, 0, 1, 10, poles);
        // The single 1 is the empty product. Index i is the coefficient of s to the power i, in
        // the factors as well.
        std::vector<double> product = {1};  // constant term first
        // Polynomial multiplication by convolution; lengths 3 and 3 give 5 coefficients. The old
        // product is read throughout the loops, so it is replaced only at the end.
        auto multiply = [&](std::vector<double> factor) {
            std::vector<double> out(product.size() + factor.size() - 1, 0.0);
            for (size_t i = 0; i < product.size(); ++i)
                for (size_t j = 0; j < factor.size(); ++j) out[i + j] += product[i] * factor[j];
            product = out;
        };
        for (int i = 0; i < n / 2; ++i) multiply({poles.w0Sq[i], poles.bw[i], 1});
        // An odd order leaves one real pole, kept after the n / 2 pairs. Without this factor the
        // product would be one degree short.
        if (n % 2) multiply({poles.sigma[n / 2], 1});
        for (int i = 0; i <= n; ++i) {
            // Coefficient (2n - i)! / (2^(n - i) · i! · (n - i)!), with tgamma(k + 1) = k!. For n
            // = 2 this gives 24 / 8 = 3, 6 / 2 = 3 and 2 / 2 = 1, that is s² + 3s + 3.
            double a = std::tgamma(2 * n - i + 1) / (std::ldexp(1.0, n - i) * std::tgamma(i + 1) * std::tgamma(n - i + 1));
            // Compared as a ratio because the sizes differ widely: at n = 10 the constant term is
            // 654729075 while the leading one is 1, so no single absolute tolerance would suit
            // both.
            EXPECT_NEAR(product[i] / a, 1.0, 1e-12) << "coefficient " << i;
        }
    }
}

TEST(FilterPoles, EllipticOrderFourHasTheWorkedZerosAndStages) {
    PoleSet poles;
    // The attenuation argument is 10 here, yet the zeros equal those of the table row computed
    // with 40. For elliptic filters order, ripple and steepness already fix the stopband depth.
    ASSERT_EQ(ComputePoles(kElliptic, 4, 1.0, 1.5, 10, poles), 0);
    // The zeros are read by index without sorting, so entry 0 has to carry the one nearest the
    // passband.
    EXPECT_NEAR(std::sqrt(poles.zeroWSq[0]), 1.5923, 1e-4);
    EXPECT_NEAR(std::sqrt(poles.zeroWSq[1]), 3.4784, 1e-4);
    // pair entries hold (ω0, Q) = (0.6036, 0.8268) and (0.9994, 4.786)
    std::vector<std::pair<double, double>> stages;
    // Q is ω0 / bw. The pair σ = 0.36499, |ω| = 0.48069 gives ω0 = 0.6036 and Q = 0.6036 / 0.7300
    // = 0.8268.
    for (int i = 0; i < 2; ++i) stages.emplace_back(std::sqrt(poles.w0Sq[i]), std::sqrt(poles.w0Sq[i]) / poles.bw[i]);
    std::sort(stages.begin(), stages.end());
    EXPECT_NEAR(stages[0].first, 0.6036, 1e-4);
    EXPECT_NEAR(stages[0].second, 0.8268, 1e-4);
    EXPECT_NEAR(stages[1].first, 0.9994, 1e-4);
    EXPECT_NEAR(stages[1].second, 4.786, 1e-3);
    // 1 dB ripple up to ω = 1, at least 38.5 dB down from ω = 1.5 on
    double peak = PassbandPeak(poles, 4, true, 1.0);
    // The passband edge lies exactly at the ripple limit, so this tests for equality and not just
    // for an upper bound.
    EXPECT_NEAR(Attenuation(poles, 4, true, 1.0, peak), 1.0, 1e-6);
    // Steps of 1 % give about 330 points up to ω = 40, dense enough near the edge to sample
    // between the two zeros, where the attenuation dips again.
    for (double w = 1.5; w < 40; w *= 1.01) EXPECT_GE(Attenuation(poles, 4, true, w, peak), 38.5);
}

TEST(FilterPoles, EllipticWithoutTransitionBandFails) {
    PoleSet poles;
    // Steepness is the stopband edge over the passband edge. At 1.0 the edges coincide and the
    // elliptic modulus 1 / steepness becomes 1, where the complete integral diverges; ComputePoles
    // has to return this error code.
    EXPECT_EQ(ComputePoles(kElliptic, 4, 1.0, 1.0, 10, poles), 13647);
    EXPECT_EQ(ComputePoles(kElliptic, 4, 1.0, 0.0, 10, poles), 13647);
}

// A ripple of 0 dB makes ε zero, and the Chebyshev pole formula needs asinh(1 / ε). The exact
// comparison demands that 0 is replaced by 0.001 before any calculation.
TEST(FilterPoles, ChebyshevWithoutRippleComputesWithOneThousandthDb) {
    PoleSet zero, small;
    ComputePoles(kChebyshev, 5, 0, 1, 10, zero);
    ComputePoles(kChebyshev, 5, 0.001, 1, 10, small);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(zero.sigma[i], small.sigma[i]);
}

TEST(FilterOrder, ButterworthWorkedExample) {
    // Fc 1 kHz, Fs 2 kHz, 20 dB, ripple forced to 3.0103 dB: D = 9.95, n = 4
    double d = std::sqrt((std::pow(10.0, 2.0) - 1) / (std::pow(10.0, 0.30103) - 1));
    EXPECT_NEAR(d, 9.95, 0.01);
    // ln 9.95 / ln 2 = 3.31, rounded up to 4. The last argument is the previous order, 7 here so
    // that returning it unchanged would be noticed.
    EXPECT_EQ(EstimateFilterOrder(kButterworth, 2.0, d, 3.0103, 20, 1000, 2000, 7), 4);
    // With equal edges ln X is 0 and no finite order exists, so the previous order 7 comes back.
    EXPECT_EQ(EstimateFilterOrder(kButterworth, 1.0, d, 3.0103, 20, 1000, 1000, 7), 7);
}

// Bands that allow no filter (a settings file's negative edge, an endless discrimination)
// leave the order as it was instead of converting no number.
TEST(FilterOrder, BandsThatAllowNoFilterKeepThePreviousOrder) {
    EXPECT_EQ(EstimateFilterOrder(kElliptic, 2.0, 10, 1, 40, -1000, 2000, 5), 5);
    // D becomes infinite when the ripple is 0 dB. An infinite estimate must not reach a conversion
    // to int, which C++ leaves undefined.
    EXPECT_EQ(EstimateFilterOrder(kChebyshev, 2.0, INFINITY, 1, 40, 1000, 2000, 3), 3);
}

// Every estimate meets the requirements at both band edges: no more than the ripple at
// the passband edge, at least the attenuation at the stopband edge.
TEST(FilterOrder, EstimatesMeetTheRequirementsAtTheBandEdges) {
    const double ratios[] = {1.2, 1.5, 2.0, 3.0, 5.0};
    const double attenuations[] = {20, 40, 60};
    const double ripples[] = {0.1, 0.5, 1.0, 3.0103};
    // Bessel is absent because its order comes from a separate function, EstimateBesselOrder,
    // tested below.
    for (int approximation : {kButterworth, kChebyshev, kInverseChebyshev, kElliptic}) {
        for (double x : ratios)
            for (double a : attenuations)
                for (double rp : ripples) {
                    // The Butterworth prototype has its 3.0103 dB point at ω = 1 whatever the
                    // order, so no other ripple can be checked at that edge.
                    if (approximation == kButterworth && rp != 3.0103) continue;
                    SCOPED_TRACE(testing::Message() << "approximation " << approximation << " X " << x << " A " << a
                                                    << " Rp " << rp);
                    double d = std::sqrt((std::pow(10.0, a / 10) - 1) / (std::pow(10.0, rp / 10) - 1));
                    int n = EstimateFilterOrder(approximation, x, d, rp, a, 1000, 1000 * x, 2);
                    // Butterworth with X = 1.2, A = 60 and Rp = 3.0103 needs ln 1000 / ln 1.2 =
                    // 37.9, hence order 38, and is skipped.
                    if (n > 20) continue;  // beyond what the stages are built for
                    ASSERT_GE(n, 1);
                    PoleSet poles;
                    ASSERT_EQ(ComputePoles(approximation, n, rp, x, a, poles), 0);
                    bool zeros = approximation == kElliptic || approximation == kInverseChebyshev;
                    // The inverse Chebyshev prototype is normalised to its stopband edge, the
                    // others to the passband edge. For X = 2 it is measured at 0.5 and 1, the
                    // others at 1 and 2.
                    double pass = approximation == kInverseChebyshev ? 1 / x : 1.0;
                    double stop = approximation == kInverseChebyshev ? 1.0 : x;
                    double peak = PassbandPeak(poles, n, zeros, pass);
                    // The slack of 1e-6 dB absorbs rounding where a family meets a limit exactly,
                    // as Chebyshev does at its passband edge and inverse Chebyshev at its stopband
                    // edge.
                    EXPECT_LE(Attenuation(poles, n, zeros, pass, peak), rp + 1e-6);
                    EXPECT_GE(Attenuation(poles, n, zeros, stop, peak), a - 1e-6);
                }
    }
}

// The delay-normalised polynomial reaches 3 dB at a frequency that varies with the order, 1.36 for
// order 2. BesselResponseAt rescales it so that the point falls at ω = 1.
TEST(FilterOrder, BesselEstimateUsesTheThreeDbScaledPolynomial) {
    // the stored -3 dB factors: about 3.01 dB at ω = 1 for every order
    for (int n = 2; n <= 9; ++n) EXPECT_NEAR(BesselResponseAt(n, 1.0).attenuationDb, 3.0103, 0.02) << n;
    for (int n = 2; n <= 9; ++n) {
        // Asks for just under what order n delivers at ω = 3, so n itself qualifies. The estimate
        // may be lower, provided it still reaches the demanded attenuation.
        int estimate = EstimateBesselOrder(BesselResponseAt(n, 3.0).attenuationDb - 1e-6, 3.0);
        EXPECT_LE(estimate, n);
        EXPECT_GT(BesselResponseAt(estimate, 3.0).attenuationDb, BesselResponseAt(n, 3.0).attenuationDb - 1e-6);
    }
    // No order up to 10 gives 500 dB at ω = 1.5; the search ends at 10 instead of reporting a
    // failure.
    EXPECT_EQ(EstimateBesselOrder(500, 1.5), 10);
    // group delay at DC of the 3 dB-scaled polynomial: the scale factor itself
    EXPECT_NEAR(BesselResponseAt(4, 0.0).groupDelay, 2.111, 1e-9);
}
