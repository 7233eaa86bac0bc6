// Instance options matched against the value templates of lines and semiconductors:
// any order inside "<...>", flags, optional lists, defines, the three messages, and the
// options a compiled semiconductor takes.

#include <gtest/gtest.h>

#include <cmath>

#include "netlist/compiler/circuit_compiler.h"
#include "netlist/compiler/compile_error_source.h"
#include "netlist/compiler/value_templates.h"
#include "netlist/define_table.h"
#include "sim/devices/bipolar.h"
#include "sim/devices/diode.h"
#include "sim/devices/jfet.h"
#include "sim/devices/mosfet.h"
#include "sim/engine/device_lists.h"
#include "text_circuit_fixture.h"

namespace {

// Square brackets make an item optional, and the angle brackets around them drop the order. A %t
// output is a GivenValue, which carries a given flag beside the number, while %g fills a plain
// double and %d an int.
constexpr const char* kLineDelay = "<[Z0=%t][TD=%t]>";
constexpr const char* kThreeTerminal = "<[%g][OFF%d][IC=%g[,%g]]>";
// Eleven values, the OFF flag and three initial values make fifteen outputs. The nested brackets
// of IC let the list stop early, but a later value can't be given without the ones before it.
constexpr const char* kMosfet =
    "<[M=%g][L=%t][W=%t][AD=%g][AS=%g][PD=%g][PS=%g][NRD=%g][NRS=%g][NRB=%g][NRG=%g][OFF%d][IC=%g[,%g[,%g]]]>";

// Parsing needs a circuit, whose tables resolve define names, and the index of a part for messages
// to name. The fixture supplies both from a one-resistor deck, so the templates under test have no
// tie to the part's own type.
class ValueTemplates : public TextCircuitTest {
protected:
    void SetUp() override {
        TextCircuitTest::SetUp();
        ASSERT_EQ(Read("t\nR1 1 0 1k\n.END\n"), 0);
        // The define is added after the deck is read, straight into the circuit's tables, so that
        // "Z0=ZLINE" can evaluate to 75.
        ASSERT_EQ(ob7::ParseDefineStatement(circuit->tables, ".DEFINE ZLINE 75", 1, ob7::StatementOrigin{}, 2,
                                            ob7::kKeywordDefine),
                  0);
        // The part is looked up by name, so the tests don't depend on where the reader places it.
        // If R1 is absent, the index stays -1 and the assertion below stops the test.
        for (size_t i = 0; i < circuit->parts.size(); ++i)
            if (ob7::PartAttr(circuit->parts[i], ob7::ATTR_PART) == "R1") part = static_cast<int>(i);
        ASSERT_GE(part, 0);
        // Tests count reports and look at the part in the error source, so both start empty and
        // hold only what the template parse leaves.
        reports.reports.clear();
        ob7::ClearErrorSource();
    }
    int part = -1;

    // The fifteen outputs of the MOSFET template, in its order.
    struct MosfetValues {
        // Plain doubles start at zero, so a zero here can't tell an absent option from a given 0.
        // Only l and w can, through their given flags.
        double m = 0, ad = 0, as = 0, pd = 0, ps = 0, nrd = 0, nrs = 0, nrb = 0, nrg = 0, ic[3] = {};
        ob7::GivenValue l, w;
        int off = 0;
    };
    // The pointers follow the template's order, not the input's, and each one's type must suit its
    // conversion: GivenValue for L and W, int for OFF, double for the rest. Moving an item in
    // kMosfet means moving its pointer here too.
    int ParseMosfet(const char* input, MosfetValues& v) {
        return ob7::ParseValueTemplate(*circuit, part, kMosfet, input,
                                       {&v.m, &v.l, &v.w, &v.ad, &v.as, &v.pd, &v.ps, &v.nrd, &v.nrs, &v.nrb,
                                        &v.nrg, &v.off, &v.ic[0], &v.ic[1], &v.ic[2]});
    }
};

TEST_F(ValueTemplates, LineOptionsInAnyOrder) {
    const struct {
        const char* input;
        ob7::GivenValue z0, td;
    } cases[] = {
        {"TD=10n Z0=50", {50, 1}, {10e-9, 1}},
        {"Z0=50 TD=10n", {50, 1}, {10e-9, 1}},
        {"Z0=50", {50, 1}, {-1, 0}},
        {"z0 = 50 td= 1.5e-9", {50, 1}, {1.5e-9, 1}},
        {"Z0=ZLINE", {75, 1}, {-1, 0}},   // a define after "="
        {"Z0={2*25}", {50, 1}, {-1, 0}},  // a formula
        {"; TD=1", {-1, 0}, {-1, 0}},     // ";" ends the text
        {"", {-1, 0}, {-1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // The -1 seeds show that an absent item leaves its output alone: "Z0=50" must give z0 50
        // with given 1, while td keeps -1 and 0.
        ob7::GivenValue z0{-1, 0}, td{-1, 0};
        EXPECT_EQ(ob7::ParseValueTemplate(*circuit, part, kLineDelay, c.input, {&z0, &td}), 0);
        EXPECT_DOUBLE_EQ(z0.value, c.z0.value);
        EXPECT_EQ(z0.given, c.z0.given);
        EXPECT_DOUBLE_EQ(td.value, c.td.value);
        EXPECT_EQ(td.given, c.td.given);
        EXPECT_TRUE(reports.reports.empty());
    }
}

TEST_F(ValueTemplates, SemiconductorAreaFlagAndInitialValues) {
    const struct {
        const char* input;
        double area;
        int off;
        double ic1, ic2;
    } cases[] = {
        {"2 OFF IC=0.6,5", 2, 1, 0.6, 5},
        {"IC=0.6", -1, 0, 0.6, -1},  // the second value untouched
        {"OFF", -1, 1, -1, -1},
        {"IC=0.6,5 OFF 3", 3, 1, 0.6, 5},  // any order, the area too
        {"0.5", 0.5, 0, -1, -1},
        {"BIG", -1, 0, -1, -1},  // a bare word where the area may be: absent (and extra)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        double area = -1, ic1 = -1, ic2 = -1;
        int off = 0;
        reports.reports.clear();
        // The result isn't checked here because the rows differ: "BIG" matches no item and is left
        // over as extra text. What counts is that its area keeps the -1 seed instead of becoming
        // 0.
        ob7::ParseValueTemplate(*circuit, part, kThreeTerminal, c.input, {&area, &off, &ic1, &ic2});
        EXPECT_DOUBLE_EQ(area, c.area);
        EXPECT_EQ(off, c.off);
        EXPECT_DOUBLE_EQ(ic1, c.ic1);
        EXPECT_DOUBLE_EQ(ic2, c.ic2);
    }
}

TEST_F(ValueTemplates, MosfetLengthAndWidthInEitherOrder) {
    for (const char* input : {"W=10u L=1u", "L=1u W=10u", "L=1u M=2 W=10u"}) {
        SCOPED_TRACE(input);
        MosfetValues v;
        ASSERT_EQ(ParseMosfet(input, v), 0);
        EXPECT_DOUBLE_EQ(v.l.value, 1e-6);
        EXPECT_DOUBLE_EQ(v.w.value, 10e-6);
        // Each flag is 0 or 1, so a sum of 2 means that both dimensions were marked as given.
        EXPECT_EQ(v.l.given + v.w.given, 2);
        EXPECT_EQ(v.off, 0);
        EXPECT_TRUE(reports.reports.empty());
    }
}

// Every item given, last first and in the template's order: each value lands in its own
// output, whatever items were passed over before it was found.
TEST_F(ValueTemplates, MosfetEveryOptionInItsOwnOutput) {
    // In the first string IC comes first although it is the template's last item, so the parser
    // must pass over twelve items and still store 1, 2 and 3 in the last three outputs. The
    // distinct numbers make a shifted output show up.
    for (const char* input : {"IC=1,2,3 OFF NRG=19 NRB=18 NRS=17 NRD=16 PS=15 PD=14 AS=13 AD=12 W=10u L=1u M=2",
                              "M=2 L=1u W=10u AD=12 AS=13 PD=14 PS=15 NRD=16 NRS=17 NRB=18 NRG=19 OFF IC=1,2,3"}) {
        SCOPED_TRACE(input);
        MosfetValues v;
        ASSERT_EQ(ParseMosfet(input, v), 0);
        const double got[] = {v.m,   v.l.value, v.w.value, v.ad,  v.as,  v.pd,    v.ps,
                              v.nrd, v.nrs,     v.nrb,     v.nrg, v.ic[0], v.ic[1], v.ic[2]};
        // These are in the template's order with OFF left out, since it is an int and is checked
        // by itself below. Index 3 is therefore AD with 12, and index 11 is the first IC value.
        const double want[] = {2, 1e-6, 10e-6, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3};
        for (size_t i = 0; i < std::size(want); ++i) EXPECT_DOUBLE_EQ(got[i], want[i]) << "output " << i;
        EXPECT_EQ(v.off, 1);
        EXPECT_TRUE(reports.reports.empty());
    }
}

TEST_F(ValueTemplates, MessagesNameWhatWasExpectedAndFound) {
    const struct {
        const char* tmpl;
        const char* input;
        int result, id;
        const char* named;  // text the message shows
    } cases[] = {
        {kLineDelay, "Z0 50", 15055, 11902, "'=' but found '50'"},
        {kLineDelay, "Z0=50 XYZ", 0, 11904, "XYZ"},  // a warning: the value stands
        {"Z0=%t", "Z0", 15055, 11900, "'='"},        // a required item missing
        {kLineDelay, "Z0=(2*", 15055, 0, "R1"},      // a value that does not evaluate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        reports.reports.clear();
        ob7::ClearErrorSource();
        ob7::GivenValue z0, td;
        // Two outputs are passed for every row, though "Z0=%t" has a single conversion and needs
        // just the first.
        EXPECT_EQ(ob7::ParseValueTemplate(*circuit, part, c.tmpl, c.input, {&z0, &td}), c.result);
        ASSERT_EQ(reports.reports.size(), 1u);
        // An id of 0 in the table means that the row doesn't pin the message number, only the
        // text.
        if (c.id) { EXPECT_EQ(reports.reports[0].id, c.id); }
        EXPECT_NE(reports.reports[0].text.find(c.named), std::string::npos) << reports.reports[0].text;
        EXPECT_NE(reports.reports[0].text.find("R1"), std::string::npos);
        // A failing parse must leave the part in the global error source. The warning row returns
        // 0, so it is not held to this.
        if (c.result) { EXPECT_EQ(ob7::ErrorSource.part, part); }
        // The unknown word comes after a complete "Z0=50", and the value already stored must
        // survive the warning.
        if (c.id == 11904) { EXPECT_DOUBLE_EQ(z0.value, 50); }
    }
}

}  // namespace

namespace {

class SemiconductorOptions : public TextCircuitTest {
protected:
    void TearDown() override {
        // Compiled devices hang on the global DeviceListTable, not on the fixture. They are
        // cleared before the base teardown so that the next test doesn't find them in the lists.
        ob7::ClearCompiledDevices();
        TextCircuitTest::TearDown();
    }
};

TEST_F(SemiconductorOptions, CompiledPartsTakeTheirOptions) {
    // Each device type covers a different mix: D1 has an area, a flag and one initial value, M1
    // has sizes without IC, M2 has all three initial values, and M3 has just a negative zero. J1
    // has no options, as a contrast to J2.
    ASSERT_EQ(Read("t\nV1 1 0 DC 1\nR1 1 2 1k\nD1 2 0 DM 2 OFF IC=0.6\nQ1 1 2 0 QM IC=0.7,5\n"
                   "M1 1 2 0 0 MM W=10u L=2u OFF\nM2 1 2 0 0 MM IC=1.5,2,-0.5\nM3 1 2 0 0 MM IC=-0\n"
                   "J1 1 2 0 JM\nJ2 1 2 0 JM IC=1.5,-2\n"
                   ".MODEL DM D\n.MODEL QM NPN\n.MODEL MM NMOS\n.MODEL JM NJF\n.END\n",
                   ob7::kDc),
              0);
    ob7::CompileResult compiled;
    ASSERT_EQ(ob7::CompileCircuit(*circuit, {}, &compiled), 0);
    // The list index alone decides the concrete type, and static_cast checks nothing, so each
    // index must be paired with its own device class.
    const auto* d = static_cast<ob7::Diode*>(ob7::DeviceListTable[ob7::kDiodeList].first);
    const auto* q = static_cast<ob7::Bjt*>(ob7::DeviceListTable[ob7::kBjtList].first);
    const auto* m = static_cast<ob7::MosfetInstance*>(ob7::DeviceListTable[ob7::kMosfetList].first);
    ASSERT_TRUE(d && q && m);
    EXPECT_DOUBLE_EQ(d->area, 2);
    EXPECT_EQ(d->off, 1);
    EXPECT_DOUBLE_EQ(d->ic, 0.6);
    EXPECT_EQ(q->off, 0);
    // The IC order depends on the device: base-emitter then collector-emitter here, but
    // drain-source first for the MOSFETs and JFETs below.
    EXPECT_DOUBLE_EQ(q->ic_vbe, 0.7);
    EXPECT_DOUBLE_EQ(q->ic_vce, 5);
    EXPECT_DOUBLE_EQ(m->parsed_W, 10e-6);
    EXPECT_DOUBLE_EQ(m->parsed_L, 2e-6);
    EXPECT_EQ(m->parsed_W_given + m->parsed_L_given, 2);
    EXPECT_EQ(m->off, 1);
    // Initial voltages only where given, a -0 among them (it signs the start).
    EXPECT_EQ(m->extras, nullptr);
    // With no extras block, the accessor must still be callable and answer 0.
    EXPECT_EQ(m->InitialVds(), 0);
    // Devices are chained in deck order, so next leads from M1 to M2 and then to M3.
    const auto* m2 = static_cast<const ob7::MosfetInstance*>(m->next);
    ASSERT_TRUE(m2 && m2->next);
    EXPECT_EQ(m2->off, 0);
    EXPECT_EQ(m2->InitialVds(), 1.5);
    EXPECT_EQ(m2->InitialVgs(), 2);
    EXPECT_EQ(m2->InitialVbs(), -0.5);
    const auto* m3 = static_cast<const ob7::MosfetInstance*>(m2->next);
    ASSERT_NE(m3->extras, nullptr);
    // -0 equals 0 in a comparison, so only the sign bit can show that the minus survived. The
    // extras check before it shows that a given zero is stored and not taken for an absent one.
    EXPECT_TRUE(std::signbit(m3->InitialVds()));
    const auto* j1 = static_cast<const ob7::Jfet*>(ob7::DeviceListTable[ob7::kJfetList].first);
    ASSERT_TRUE(j1 && j1->next);
    EXPECT_EQ(j1->extras, nullptr);
    const auto* j2 = static_cast<const ob7::Jfet*>(j1->next);
    EXPECT_EQ(j2->InitialVds(), 1.5);
    EXPECT_EQ(j2->InitialVgs(), -2);
    EXPECT_TRUE(reports.reports.empty());
}

}  // namespace
