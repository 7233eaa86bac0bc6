// Text circuits with digital parts through the real road: read (interfaces inserted from
// the shipped library), compiled (the digital primitives set up) and run as a transient.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "netlist/compiler/circuit_compiler.h"
#include "netlist/compiler/compile_error_source.h"
#include "sim/analysis/point_sink.h"
#include "sim/analysis/transient.h"
#include "sim/digital/digital_network.h"
#include "sim/digital/interfaces.h"
#include "sim/digital/timing_checks.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"
#include "compiled_text_circuit_fixture.h"

using namespace ob7;

namespace {

class MixedSignalRun : public CompiledTextCircuitTest {
protected:
    int Compile(const std::string& deck) {
        if (int code = Read(deck, kTransient)) return code;
        return CompileCircuit(*circuit, {}, &compiled);
    }
    int DigitalNode(const std::string& name) const {
        for (const NodeEntry& e : circuit->nodes.entries)
            if (e.name == name && e.kind == 1) return e.number;
        return -1;
    }

    // Every accepted point: the time, two node voltages and a digital node's letter.
    struct Recorder : PointSink {
        int a = 0, b = 0, d = 0;
        std::vector<double> t, va, vb;
        std::string letters;
        int AcceptPoint(double time) override {
            t.push_back(time);
            va.push_back(a ? Solution[a] : 0.0);
            vb.push_back(b ? Solution[b] : 0.0);
            letters += d > 0 ? DigitalStateChar(DigitalNet.present[d]) : '?';
            return 0;
        }
        // The first time at or after `from` at which vb passes `level` (downwards when
        // `falling`), -1 when never.
        double Crossing(double from, double level, bool falling) const {
            for (size_t i = 1; i < t.size(); ++i)
                if (t[i] >= from && (falling ? vb[i] <= level : vb[i] >= level)) return t[i];
            return -1;
        }
        // The recorded digital node's states, each change once (the first state leading),
        // and the times of the changes.
        std::string Changes(std::vector<double>* edges = nullptr) const {
            std::string changes(1, letters[0]);
            for (size_t i = 1; i < t.size(); ++i)
                if (letters[i] != letters[i - 1]) {
                    changes += letters[i];
                    if (edges) edges->push_back(t[i]);
                }
            return changes;
        }
        double ValueAt(double time) const {
            for (size_t i = 0; i < t.size(); ++i)
                if (t[i] >= time) return vb[i];
            return vb.back();
        }
    };

    CompileResult compiled;
};

// An analog ramp through the default A-to-D interface (0 below 0.8 V, 1 above 2 V, X
// between) into an inverter (TPLH 10 ns, TPHL 20 ns) whose output drives a 1 kohm load
// through the default D-to-A interface (1: 1 kohm down, 10 ohm up; 0: 10 ohm down,
// 1 kohm up; X: 200 ohm each way; each change takes 2 ns) from the 5 V digital supply.
// Levels: 1 -> 5 * 500 / 510, X -> 5 * 166.67 / 366.67, 0 -> 5 * 9.901 / 1009.9.
// The input rises 0 -> 5 V over 0..1 us and falls over 6..7 us: 0.8 V is passed at
// 160 ns and 6.84 us, 2 V at 400 ns and 6.6 us.
TEST_F(MixedSignalRun, AnalogRampThroughAnInverterIntoAnAnalogLoad) {
    const std::string deck =
        "Mixed inverter\n"
        "V1 IN 0 PULSE(0 5 0 1U 1U 5U 20U)\n"
        "U1 INV $G_DPWR $G_DGND IN OUT DLY IO_STD\n"
        "R1 OUT 0 1K\n"
        ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\n"
        ".END\n";
    ASSERT_EQ(Compile(deck), 0) << FirstReport();
    // The inserted parts: an A-to-D and a D-to-A interface from the library's subcircuits.
    EXPECT_EQ(DeviceListTable[kAtoDInterfaceList].count, 1);
    EXPECT_EQ(DeviceListTable[kDtoAInterfaceList].count, 1);
    ASSERT_GT(DigitalNode("OUT$DTOA"), 0);
    ASSERT_GT(DigitalNode("IN$ATOD"), 0);

    Recorder r;
    r.a = Node("IN");
    r.b = Node("OUT");
    r.d = DigitalNode("OUT$DTOA");
    TransientSettings s;
    s.tmax = 8e-6;
    s.max_step = 1e-9;
    ASSERT_EQ(RunTransientAnalysis(s, r), 0) << FirstReport();

    const double one = 5.0 * 500 / 510, x = 5.0 * (1000.0 / 6) / (200 + 1000.0 / 6), zero = 5.0 * (1000.0 / 101) / (1000 + 1000.0 / 101);
    std::string changes;
    for (char c : r.letters)
        if (changes.empty() || changes.back() != c) changes += c;
    EXPECT_EQ(changes, "1X0X1");

    // Settled levels between the switching moments.
    for (double t : {0.0, 170e-9}) EXPECT_NEAR(r.ValueAt(t), one, 1e-6) << t;
    for (double t : {185e-9, 390e-9}) EXPECT_NEAR(r.ValueAt(t), x, 1e-6) << t;
    for (double t : {425e-9, 3e-6, 6.59e-6}) EXPECT_NEAR(r.ValueAt(t), zero, 1e-6) << t;
    for (double t : {6.615e-6, 6.83e-6}) EXPECT_NEAR(r.ValueAt(t), x, 1e-6) << t;
    for (double t : {6.855e-6, 8e-6}) EXPECT_NEAR(r.ValueAt(t), one, 1e-6) << t;

    // Each change starts one gate delay after the input crossed its threshold and takes
    // the interface's 2 ns: the output passes the middle of the two levels within them.
    // (Leaving X there is no threshold to land on: the input's new state shows at the
    // first point inside its band, within the 1 ns step.)
    const struct {
        double start, from, to;
    } edges[] = {{160e-9 + 20e-9, one, x}, {400e-9 + 20e-9, x, zero}, {6.6e-6 + 10e-9, zero, x},
                 {6.84e-6 + 10e-9, x, one}};
    for (const auto& e : edges) {
        const double mid = 0.5 * (e.from + e.to);
        const double at = r.Crossing(e.start - 5e-9, mid, e.to < e.from);
        EXPECT_GE(at, e.start - 0.2e-9) << e.start;
        EXPECT_LE(at, e.start + 2e-9) << e.start;
    }
}


// At I/O level 1 a gate that drives a D-to-A interface gives up the interface's switching
// time (TSWHL1 = 2 ns of IO_STD) from its delays: the first change starts at 178 ns.
TEST_F(MixedSignalRun, GateDrivingAnInterfaceLosesTheSwitchingTime) {
    const std::string deck =
        "Mixed inverter\n"
        "V1 IN 0 PULSE(0 5 0 1U 1U 5U 20U)\n"
        "U1 INV $G_DPWR $G_DGND IN OUT DLY IO_STD IO_LEVEL=1\n"
        "R1 OUT 0 1K\n"
        ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\n"
        ".END\n";
    ASSERT_EQ(Compile(deck), 0) << FirstReport();
    Recorder r;
    r.b = Node("OUT");
    TransientSettings s;
    s.tmax = 300e-9;
    s.max_step = 1e-9;
    ASSERT_EQ(RunTransientAnalysis(s, r), 0) << FirstReport();
    const double one = 5.0 * 500 / 510, x = 5.0 * (1000.0 / 6) / (200 + 1000.0 / 6);
    const double at = r.Crossing(150e-9, 0.5 * (one + x), true);
    EXPECT_GE(at, 178e-9 - 0.2e-9);
    EXPECT_LE(at, 180e-9);
}

// An RC charging through the A-to-D interface into a gate chain that ends digital: the
// gates' changes (10 ns after the input passed 0.8 V and 2 V) move nothing analog, so the
// analog step runs past them, yet every point, those of the changes included, carries the
// capacitor voltage of its own time: 5 (1 - exp(-(t - 0.5 ns) / 1 us)).
TEST_F(MixedSignalRun, PointsOfDigitalChangesCarryTheAnalogValuesOfTheirTime) {
    const std::string deck =
        "RC into gates\n"
        "V1 IN 0 PULSE(0 5 0 1N 1N 10U 20U)\n"
        "R1 IN X 1K\nC1 X 0 1N\n"
        "U1 INV $G_DPWR $G_DGND X Y DLY IO_STD\n"
        "U2 INV $G_DPWR $G_DGND Y Z DLY IO_STD\n"
        ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=10N)\n.END\n";
    ASSERT_EQ(Compile(deck), 0) << FirstReport();
    Recorder r;
    r.b = Node("X");
    r.d = DigitalNode("Z");
    TransientSettings s;
    s.tmax = 2e-6;
    ASSERT_EQ(RunTransientAnalysis(s, r), 0) << FirstReport();
    const std::string changes = r.Changes();
    EXPECT_EQ(changes, "0X1");
    for (size_t i = 0; i < r.t.size(); ++i) {
        if (r.t[i] < 2e-9) continue;
        const double v = 5.0 * (1.0 - std::exp(-(r.t[i] - 0.5e-9) / 1e-6));
        EXPECT_NEAR(r.vb[i], v, 0.01) << "t = " << r.t[i];
    }
}

// The warnings name a part inside a subcircuit by its path, and the analog node of an
// A-to-D hazard by its name: two instances of one cell, each with a D flip-flop whose D
// changes 1 ns before the clock (setup 5 ns), and a ramp that passes through the band
// between the interface's 0 and 1 states.
TEST_F(MixedSignalRun, DigitalWarningsNameTheirPartsAndNodes) {
    const std::string deck =
        "Warnings in subcircuits\n"
        "V1 RAMP 0 PULSE(0 5 0 1U 1U 5U 20U)\n"
        "U1 INV $G_DPWR $G_DGND RAMP RO D0GATE IO_STD\n"
        "X1 CK DD Q1 CELL\nX2 CK DD Q2 CELL\n"
        "U0 STIM(2,11) $G_DPWR $G_DGND CK DD IO_STD 0 00 100ns 01 101ns 11\n"
        ".SUBCKT CELL C D Q\nU1 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI C D Q QB DM IO_STD\n.ENDS\n"
        ".MODEL DM UEFF (TPCLKQLHTY=2N TPCLKQHLTY=2N TSUDCLKTY=5N)\n.END\n";
    ASSERT_EQ(Compile(deck), 0) << FirstReport();
    DigitalWarningText.clear();
    Recorder r;
    TransientSettings s;
    s.tmax = 300e-9;
    ASSERT_EQ(RunTransientAnalysis(s, r), 0) << FirstReport();
    const std::string& text = DigitalWarningText;
    EXPECT_NE(text.find("Device X1.U1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Device X2.U1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Input voltage hazard on ATOD interface device "), std::string::npos) << text;
    EXPECT_NE(text.find("Analog input node RAMP is at 8.0"), std::string::npos) << text;
}

// A flip-flop inside a subcircuit clocked from an analog source: its interface takes the
// global digital supply, as the flip-flop's own card does. The toggle divides the 10 MHz
// clock by two: Q changes 2 ns after the clock passes 2 V (2 ns into each 5 ns rise).
TEST_F(MixedSignalRun, InterfaceInsideASubcircuitUsesTheGlobalSupply) {
    const std::string deck =
        "Toggle in a subcircuit\n"
        "V1 CK 0 PULSE(0 5 0 5N 5N 45N 100N)\n"
        "X1 CK Q QB TFF\n"
        ".SUBCKT TFF C Q QB\nU1 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI C QB Q QB DM IO_STD\n.ENDS\n"
        ".MODEL DM UEFF (TPCLKQLHTY=2N TPCLKQHLTY=2N)\n.END\n";
    ASSERT_EQ(Compile(deck), 0) << FirstReport();
    Recorder r;
    r.d = DigitalNode("X1.Q");
    ASSERT_GT(r.d, 0);
    TransientSettings s;
    s.tmax = 450e-9;
    ASSERT_EQ(RunTransientAnalysis(s, r), 0) << FirstReport();
    std::vector<double> edges;
    const std::string changes = r.Changes(&edges);
    EXPECT_EQ(changes, "010101");
    ASSERT_EQ(edges.size(), 5u);
    for (size_t k = 0; k < edges.size(); ++k) EXPECT_NEAR(edges[k], 4e-9 + 100e-9 * k, 0.1e-9) << k;
}

// Converters: the first three pins (input or output, reference, ground) stay analog
// nodes of the engine, the rest are digital nodes.
TEST_F(MixedSignalRun, ConvertersKeepTheirAnalogPins) {
    const std::string deck =
        "Converters\n"
        "V1 IN 0 2.5\nV2 REF 0 5\nR1 OUT 0 1K\n"
        "U1 ADC(2) $G_DPWR $G_DGND IN REF 0 CNV STAT OVR B1 B0 DADC IO_STD\n"
        "U2 DAC(2) $G_DPWR $G_DGND OUT REF 0 B1 B0 DDAC IO_STD\n"
        "U3 STIM(1,1) $G_DPWR $G_DGND CNV IO_STD 0S 0\n"
        ".MODEL DADC UADC ()\n.MODEL DDAC UDAC ()\n.END\n";
    ASSERT_EQ(Compile(deck), 0) << FirstReport();
    ASSERT_EQ(DeviceListTable[kAdcList].count, 1);
    ASSERT_EQ(DeviceListTable[kDacList].count, 1);
    const auto* adc = static_cast<const AdcDevice*>(DeviceListTable[kAdcList].first);
    const auto* dac = static_cast<const DacDevice*>(DeviceListTable[kDacList].first);
    EXPECT_EQ(adc->in, Node("IN"));
    EXPECT_EQ(adc->ref, Node("REF"));
    EXPECT_EQ(adc->gnd, 0);
    EXPECT_EQ(adc->convert, DigitalNode("CNV"));
    EXPECT_EQ(adc->status, DigitalNode("STAT"));
    EXPECT_EQ(adc->over, DigitalNode("OVR"));
    EXPECT_EQ(adc->bits, (std::vector<int>{DigitalNode("B0"), DigitalNode("B1")}));
    EXPECT_EQ(dac->out, Node("OUT"));
    EXPECT_EQ(dac->ref, Node("REF"));
    EXPECT_EQ(dac->bits, (std::vector<int>{DigitalNode("B1"), DigitalNode("B0")}));
    // No interface: the data nodes are digital only.
    EXPECT_EQ(DeviceListTable[kAtoDInterfaceList].count, 0);
    EXPECT_EQ(DeviceListTable[kDtoAInterfaceList].count, 0);
}

// A circuit of digital parts only (no analog node, so no ground needed): a stimulus
// drives an inverter whose delays come from its model by the part's timing mode. B is
// settled to 1 at the operating point; A rises at 100 ns and falls at 300 ns.
TEST_F(MixedSignalRun, DigitalOnlyCircuitFollowsItsStimulus) {
    const struct {
        const char* mode;
        double down, up;  // B's edges: TPHL after 100 ns, TPLH after 300 ns
    } cases[] = {{"", 120e-9, 310e-9}, {" MNTYMXDLY=1", 107e-9, 305e-9}};
    for (const auto& c : cases) {
        const std::string deck = std::string("Digital only\n"
                                             "U1 STIM(1,1) $G_DPWR $G_DGND A IO_STD TIMESTEP=10NS 0S 0 100NS 1 300NS 0\n"
                                             "U2 INV $G_DPWR $G_DGND A B DLY IO_STD") +
                                 c.mode +
                                 "\n.MODEL DLY UGATE (TPLHMN=5N TPLHTY=10N TPHLMN=7N TPHLTY=20N)\n.END\n";
        ASSERT_EQ(Compile(deck), 0) << c.mode << FirstReport();
        EXPECT_EQ(compiled.nodeCount, 0);
        Recorder r;
        r.d = DigitalNode("B");
        TransientSettings s;
        s.tmax = 500e-9;
        ASSERT_EQ(RunTransientAnalysis(s, r), 0) << FirstReport();
        std::vector<double> edges;
        const std::string changes = r.Changes(&edges);
        EXPECT_EQ(changes, "101") << c.mode;
        ASSERT_EQ(edges.size(), 2u) << c.mode;
        EXPECT_NEAR(edges[0], c.down, 1e-15) << c.mode;
        EXPECT_NEAR(edges[1], c.up, 1e-15) << c.mode;
        ClearCompiledDevices();
    }
}

// A D-to-A interface switching from 0 (10 ohm down, 1 kohm up) to 1 (1 kohm down, 20 ohm
// up to 5 V) over 6 ns into 1 kohm || 10 pF: each time point is solved with the
// resistances of its own time along the ramp. The references integrate
// C dV/dt = -V/1k - V/Rlo(t) + (5 - V)/Rhi(t) with fine Runge-Kutta steps.
TEST_F(MixedSignalRun, DtoASwitchingFollowsTheRampAtEachPoint) {
    const std::string deck =
        "D to A ramp\n"
        "U1 STIM(1,1) $G_DPWR $G_DGND D IO_STD 0S 0 100NS 1\n"
        "N1 A 0 HI DRAMP DGTLNET=D IO_STD\n"
        "VHI HI 0 5\nR1 A 0 1K\nC1 A 0 10P\n"
        ".MODEL DRAMP DINPUT (S0NAME=\"0\" S0TSW=4N S0RLO=10 S0RHI=1K S1NAME=\"1\" S1TSW=6N S1RLO=1K S1RHI=20\n"
        "+ S2NAME=\"X\" S2TSW=2N S2RLO=200 S2RHI=200)\n"
        ".END\n";
    ASSERT_EQ(Compile(deck), 0) << FirstReport();
    Recorder r;
    r.b = Node("A");
    TransientSettings s;
    s.tmax = 110e-9;
    s.max_step = 0.01e-9;
    ASSERT_EQ(RunTransientAnalysis(s, r), 0) << FirstReport();
    auto at = [&r](double time) {
        for (size_t i = 1; i < r.t.size(); ++i)
            if (r.t[i] >= time && r.t[i] > r.t[i - 1])
                return r.vb[i - 1] + (r.vb[i] - r.vb[i - 1]) * (time - r.t[i - 1]) / (r.t[i] - r.t[i - 1]);
        return r.vb.back();
    };
    const struct {
        double time, volts;
    } points[] = {{99e-9, 0.0490196}, {101e-9, 0.3418101}, {103e-9, 1.0900957}, {106e-9, 4.0308677}, {110e-9, 4.8076923}};
    for (const auto& p : points) EXPECT_NEAR(at(p.time), p.volts, 2e-3) << p.time;
}

// An A-to-D model with a gap between its bands and no between state: inside the gap the
// state of the nearer band centre holds, so a ramp 0 -> 5 V over 1 us turns the node
// from 0 (band -1..1 V, centre 0) to 1 (band 3..6 V, centre 4.5) at 2.25 V, 450 ns.
// The run ends; its points stay few (it used to cut its steps below the resolution of
// the time there and never get past).
TEST_F(MixedSignalRun, AtoDGapWithoutBetweenStateChangesHalfWayBetweenTheBands) {
    const std::string deck =
        "A to D gap\n"
        "V1 IN 0 PWL(0 0 1U 5)\n"
        "O1 IN 0 DGAP DGTLNET=D IO_STD\n"
        "U1 BUF $G_DPWR $G_DGND D Y D0GATE IO_STD\n"
        ".MODEL DGAP DOUTPUT (S0NAME=\"0\" S0VLO=-1 S0VHI=1 S1NAME=\"1\" S1VLO=3 S1VHI=6)\n"
        ".END\n";
    ASSERT_EQ(Compile(deck), 0) << FirstReport();
    struct Bounded : Recorder {
        int AcceptPoint(double time) override { return t.size() > 100000 ? -1 : Recorder::AcceptPoint(time); }
    } r;
    r.d = DigitalNode("Y");
    ASSERT_GT(r.d, 0);
    TransientSettings s;
    s.tmax = 1e-6;
    ASSERT_EQ(RunTransientAnalysis(s, r), 0) << FirstReport();
    std::vector<double> edges;
    EXPECT_EQ(r.Changes(&edges), "01");
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_NEAR(edges[0], 450e-9, 0.5e-9);
}

// Timing mode 4 (minimum and maximum) on outputs whose minimum and maximum delays are
// equal: the change is one edge at that time, with no R or F of its own. With zero delays
// the output settles at the input's tick; with DIGMNTYMX=4 a circuit of delay-free parts
// no longer fails to converge. A rises at 100 ns and falls at 300 ns.
TEST_F(MixedSignalRun, WorstCaseTimingOfEqualMinimumAndMaximumDelays) {
    const std::string stim = "U1 STIM(1,1) $G_DPWR $G_DGND A IO_STD 0S 0 100NS 1 300NS 0\n";
    const struct {
        const char* parts;
        const char* node;
        const char* changes;
        std::vector<double> edges;
    } cases[] = {
        // Every part in mode 4 by the option: B = not A without delay.
        {".OPTIONS DIGMNTYMX=4\nU2 BUF $G_DPWR $G_DGND A Y D0 IO_STD\nU3 INV $G_DPWR $G_DGND Y B D0 IO_STD\n"
         ".MODEL D0 UGATE ()\n",
         "B", "101", {100e-9, 300e-9}},
        // Q rises over 3..9 ns after the clock; QB falls with no delay.
        {"U2 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI A $D_HI Q QB DF IO_STD MNTYMXDLY=4\n"
         ".MODEL DF UEFF (TPCLKQLHMN=3N TPCLKQLHMX=9N)\n",
         "QB", "10", {100e-9}},
        {"U2 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI A $D_HI Q QB DF IO_STD MNTYMXDLY=4\n"
         ".MODEL DF UEFF (TPCLKQLHMN=3N TPCLKQLHMX=9N)\n",
         "Q", "0R1", {103e-9, 109e-9}},
        {"U2 PINDLY(1,0,0) $G_DPWR $G_DGND A Y IO_STD MNTYMXDLY=4\n+ PINDLY: Y = { DELAY(0,0,0) }\n", "Y", "010",
         {100e-9, 300e-9}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Compile(std::string("Worst case\n") + stim + c.parts + ".END\n"), 0) << c.parts << FirstReport();
        Recorder r;
        r.d = DigitalNode(c.node);
        ASSERT_GT(r.d, 0) << c.node;
        TransientSettings s;
        s.tmax = 400e-9;
        ASSERT_EQ(RunTransientAnalysis(s, r), 0) << c.parts << FirstReport();
        std::vector<double> edges;
        EXPECT_EQ(r.Changes(&edges), c.changes) << c.parts;
        ASSERT_EQ(edges.size(), c.edges.size()) << c.parts;
        for (size_t k = 0; k < edges.size(); ++k) EXPECT_NEAR(edges[k], c.edges[k], 1e-15) << c.parts << k;
        FreeSimulationState();
        ClearCompiledDevices();
    }
}

// A pulse of A (100 ns to 105 ns) shorter than the inverter's delay: with inertial
// cancellation (the default) B never moves; without, B repeats the pulse inverted, both
// edges 20 ns later (the return edge is timed from the pending 0, not the present 1).
TEST_F(MixedSignalRun, InertialCancellationFollowsTheSetting) {
    const char* deck =
        "Glitch\n"
        "U1 STIM(1,1) $G_DPWR $G_DGND A IO_STD TIMESTEP=10NS 0S 0 100NS 1 105NS 0\n"
        "U2 INV $G_DPWR $G_DGND A B DLY IO_STD\n"
        ".MODEL DLY UGATE (TPLHTY=20N TPHLTY=20N)\n.END\n";
    for (bool inertial : {true, false}) {
        ASSERT_EQ(Read(deck, kTransient), 0) << FirstReport();
        CompileSettings settings;
        settings.inertialCancellation = inertial;
        ASSERT_EQ(CompileCircuit(*circuit, settings, &compiled), 0) << FirstReport();
        Recorder r;
        r.d = DigitalNode("B");
        TransientSettings s;
        s.tmax = 300e-9;
        ASSERT_EQ(RunTransientAnalysis(s, r), 0) << FirstReport();
        std::vector<double> edges;
        const std::string changes = r.Changes(&edges);
        if (inertial) {
            EXPECT_EQ(changes, "1");
        } else {
            EXPECT_EQ(changes, "101");
            ASSERT_EQ(edges.size(), 2u);
            EXPECT_NEAR(edges[0], 120e-9, 1e-15);
            EXPECT_NEAR(edges[1], 125e-9, 1e-15);
        }
        ClearCompiledDevices();
    }
}

// Errors of the digital parts name the part and make it the error's place.
TEST_F(MixedSignalRun, DigitalPartErrorsNameThePart) {
    const struct {
        const char* deck;
        int code;
        const char* part;
        int line;  // of its card, from 0
    } cases[] = {
        // A timing model that does not exist.
        {"T\nU1 STIM(1,1) $G_DPWR $G_DGND A IO_STD 0S 0\nU2 INV $G_DPWR $G_DGND A B NOSUCH IO_STD\n", 10834, "U2", 2},
        // An O device whose analog node has nothing else on it.
        {"T\nV1 1 0 1\nR1 1 0 1K\nO1 LONE 0 DOUT_STD DGTLNET=D IO_STD\nU2 INV $G_DPWR $G_DGND D B D0GATE IO_STD\n",
         10855, "O1", 3},
        // A logic expression that names no pin: the digital set-up's own message.
        {"T\nU1 STIM(1,1) $G_DPWR $G_DGND A IO_STD 0S 0\n"
         "U2 LOGICEXP(1,1) $G_DPWR $G_DGND A B D0GATE IO_STD LOGIC: B = {NOPIN}\n",
         -1, "U2", 2},
    };
    for (const auto& c : cases) {
        EXPECT_NE(Compile(c.deck), 0) << c.deck;
        if (c.code > 0) {
            EXPECT_EQ(FirstReport(), c.code) << c.deck;
        }
        EXPECT_FALSE(reports.reports.empty()) << c.deck;
        EXPECT_EQ(ErrorSource.state, 3) << c.deck;  // a card: a line of the text
        EXPECT_EQ(ErrorSource.line, c.line) << c.deck;
        ASSERT_GE(ErrorSource.part, 0) << c.deck;
        EXPECT_EQ(PartAttr(circuit->parts[static_cast<size_t>(ErrorSource.part)], ATTR_PART), c.part) << c.deck;
        // A failed compile leaves no digital network behind.
        EXPECT_EQ(DigitalNet.node_count, 0) << c.deck;
    }
}

}  // namespace
