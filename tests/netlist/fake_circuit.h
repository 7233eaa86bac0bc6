/*
 * Answers the queries the netlist tables make of their circuit from plain fields, read on each
 * call, so a test can change the run state between two queries. What the tables hand back is kept
 * for later checks: parameter statements are recorded and their pairs filed through AddDefine, and
 * limit checks are counted.
 */
#pragma once
// A circuit document for the netlist tables: a title, the run state the tests set, and a
// .PARAM handler that files NAME=value pairs as the netlist reader does.

#include <string>
#include <vector>

#include "expression/compiler.h"
#include "foundation/message_codes.h"
#include "foundation/numbers.h"
#include "netlist/circuit_tables.h"

struct FakeCircuit : ob7::NetlistCircuitServices {
    std::string title = "/tmp/ob7_fake/test.cir";
    bool schematic = false;
    bool modified = false;
    int analysisKind = -1;
    bool privateAnalog = false;
    bool runInProgress = false;
    bool sensitivityRunning = false;
    int limitChecks = 0;
    std::vector<std::string> paramLines;

    std::string Title() const override { return title; }
    bool IsSchematic() const override { return schematic; }
    bool IsModified() const override { return modified; }
    int AnalysisKind() const override { return analysisKind; }
    bool PrivateAnalog() const override { return privateAnalog; }
    bool RunInProgress() const override { return runInProgress; }
    bool SensitivityOrTransferRunning() const override { return sensitivityRunning; }

    int ApplyParamStatement(ob7::NetlistCircuitTables& tables, const std::string& text, int scope,
                            const std::string& file, int line) override {
        // Recorded before any pair is filed, so a statement that fails still counts.
        paramLines.push_back(text);
        // ".PARAM A=1 B=2": blank-separated pairs without blanks inside.
        size_t p = text.find(' ');
        while (p != std::string::npos) {
            const size_t start = text.find_first_not_of(' ', p);
            if (start == std::string::npos) break;
            p = text.find(' ', start);
            // For ".PARAM A=1 B=2" the blank at 6 gives start 7 and the next blank 10, hence
            // "A=1"; the last pair has no blank after it and runs to the end.
            const std::string pair = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
            const size_t eq = pair.find('=');
            // A word without '=' is skipped; p already stands at the next blank, so the loop moves
            // on.
            if (eq == std::string::npos) continue;
            // The first failure ends the statement; nothing here takes back the pairs filed before
            // it.
            if (ob7::AddDefine(tables, pair.substr(0, eq), nullptr, pair.substr(eq + 1), scope,
                               ob7::StatementOrigin{nullptr, line}, 4, 1, std::string()))
                return ob7::kMsgReported;
        }
        return 0;
    }
    void CheckModelParameterLimits(ob7::NetlistCircuitTables&, int, const ob7::ModelParams&) override { ++limitChecks; }
};
