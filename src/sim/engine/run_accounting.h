#pragma once
// Where a run's time goes: seconds spent loading the matrix, factoring it (ordering
// included), solving it, estimating truncation error, reading the keys and writing the
// numeric output, and how often the matrix chose its pivot order. Kept only while
// `enabled` is set (benchmarks and profiling runs); otherwise the timers cost one test each.

#include <chrono>

namespace ob7 {

struct RunAccountingRecord {
    bool enabled = false;
    double load_seconds = 0;
    double factor_seconds = 0;
    double solve_seconds = 0;
    double truncation_seconds = 0;
    double poll_seconds = 0;
    double output_seconds = 0;
    long orderings = 0;  // pivot orders chosen (OrderAndFactorMatrix), real and complex
    long fill_ins = 0;  // entries the orderings added to the matrices (fill-ins)
    long real_solves = 0;  // Newton's factor-and-solve calls: its loads less the converging ones
    long factors_kept = 0;  // of those, the factorisations left out: the matrix held the values last factored
    long bsim3_evaluations = 0;  // level-8 models computed afresh (not kept, bypassed or moved)
    long partial_ac_solutions = 0;  // AC points solved for the entries their outputs read alone
};
extern RunAccountingRecord RunAccounting;

// Adds the time of its scope to *slot when accounting is enabled.
class AccountedScope {
public:
    explicit AccountedScope(double RunAccountingRecord::*slot)
        : slot_(RunAccounting.enabled ? &(RunAccounting.*slot) : nullptr) {
        if (slot_) start_ = std::chrono::steady_clock::now();
    }
    ~AccountedScope() {
        if (slot_) *slot_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    AccountedScope(const AccountedScope&) = delete;
    AccountedScope& operator=(const AccountedScope&) = delete;

private:
    double* slot_;
    std::chrono::steady_clock::time_point start_{};
};

// Consecutive stretches timed with one clock read at each boundary: Lap adds the time
// since the last boundary to *slot. A Newton iteration's load, factorisation and solve
// take four reads this way, against six for a scope each.
class AccountedLaps {
public:
    AccountedLaps() : enabled_(RunAccounting.enabled) {}
    // Starts a stretch here (the first one too): what ran since the last boundary is not
    // accounted.
    void Restart() {
        if (enabled_) last_ = std::chrono::steady_clock::now();
    }
    void Lap(double RunAccountingRecord::*slot) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        RunAccounting.*slot += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }
    AccountedLaps(const AccountedLaps&) = delete;
    AccountedLaps& operator=(const AccountedLaps&) = delete;

private:
    bool enabled_;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace ob7
