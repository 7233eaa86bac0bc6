#pragma once
// The circuit's records of its performance, 3-D and histogram windows (the file's
// [Performance] with its [Performance WaveForm] curves, [Graph 3D], [Monte Carlo]) and
// the windows made from them: a window takes its record's settings when it opens, and
// gives a record back when the circuit keeps its windows. The record given back is the
// one the window was made from with the window's settings in it, so what the window does
// not use (keys this program does not know, its tool bar and drawings) goes back too.

#include "circuit/plot_sections.h"
#include "platform/frame.h"

namespace ob7 {

class CG3DDraw;
class CMCDraw;
class CPMDraw;

// The place the record gives the window; false when it holds none.
bool RecordPlacement(const PlotWindowKeys& record, platform::Placement& placement);

void ApplySurfaceRecord(CG3DDraw& view, const Graph3DWindowRecord& record, int analysisKind);
Graph3DWindowRecord SurfaceRecord(const CG3DDraw& view, int analysisKind, Graph3DWindowRecord record);

void ApplyHistogramRecord(CMCDraw& view, const MonteCarloWindowRecord& record, int analysisKind);
MonteCarloWindowRecord HistogramRecord(const CMCDraw& view, int analysisKind, MonteCarloWindowRecord record);

// With the curves (one plot each) and the window's drawings.
void ApplyPerformanceRecord(CPMDraw& view, const PerformanceWindowRecord& record, int analysisKind);
PerformanceWindowRecord PerformanceRecord(CPMDraw& view, int analysisKind, PerformanceWindowRecord record);

}  // namespace ob7
