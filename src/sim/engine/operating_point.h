#pragma once
// The DC operating point: Newton at full sources, then the fall-backs of source
// stepping and GMIN stepping.

namespace ob7 {

// How often each fall-back has run since the program started (source stepping includes
// the DC sweep's points); read by the convergence benchmark.
struct OperatingPointFallBackCounts {
    long source_stepping = 0;
    long gmin_stepping = 0;
};
extern OperatingPointFallBackCounts FallBacksRun;

// Lowers the independent sources (when the full-source attempt ran out of iterations)
// and raises them back to full value in adaptive steps. Every Newton call gets the
// given limit and the GMIN option. Leaves the source factor at 1 and the
// initialisation mode at 2. Returns 0, 14190, 15002 or another Newton code.
int SourceStepping(void* poll_window, int iteration_limit);

// Solves with a conductance added to every diagonal entry, lowered decade by decade from
// GMIN x 1e10 to GMIN (ratio 100, then a second pass with ratio 10), then once without.
// When both passes run out of iterations (or their iterates overflow), a last pass lowers
// it in adaptive steps of at most a decade, a failed step tried again smaller from the
// last solved point. `prepare`, when given, prepares the run state again at the start of
// every pass.
int GminSteppingSolve(void* poll_window, int (*prepare)());

// The operating point with its fall-backs in their order: Newton (ITL1, GMIN); on
// 14190 or 15051 source stepping (ITL1); on 14190 or 15051 again, when `gmin_stepping`
// (the preference) is on, GMIN stepping. `prepare` as above, also before source stepping.
// `order` kGminFirst tries GMIN stepping before source stepping (a DC sweep whose last
// hard point GMIN stepping solved); `way`, when given, says which attempt solved it.
enum class FallBackOrder { kSourcesFirst, kGminFirst };
enum class OperatingPointWay { kNewton, kSourceStepping, kGminStepping, kFailed };
int SolveOperatingPoint(void* poll_window, bool gmin_stepping, int (*prepare)(),
                        FallBackOrder order = FallBackOrder::kSourcesFirst, OperatingPointWay* way = nullptr);

}  // namespace ob7
