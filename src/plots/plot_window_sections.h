#pragma once
// The circuit file's record of a circuit's result windows: one [Graph 3D] section per
// 3-D window, one [Monte Carlo] per histogram, one [Performance] per performance window
// followed by a [Performance WaveForm] per plot. Each section is kept as its entry lines
// ("Key=Value"); these functions make a window's lines and give a new window the
// settings its lines hold, so that the windows open again with the circuit.

#include <string>
#include <vector>

namespace ob7 {

class CG3DDraw;
class CMCDraw;
class CPMDraw;

// The analysis ("Analysis" key: "Transient", "AC", "DC") a section belongs to; -1 for
// none valid.
int SectionAnalysis(const std::vector<std::string>& lines);

std::vector<std::string> SurfaceSectionLines(const CG3DDraw& view, int analysisKind);
void ReadSurfaceSection(CG3DDraw& view, const std::vector<std::string>& lines);

std::vector<std::string> HistogramSectionLines(const CMCDraw& view, int analysisKind);
void ReadHistogramSection(CMCDraw& view, const std::vector<std::string>& lines);

// The window's [Performance] lines, and one [Performance WaveForm] list per plot.
std::vector<std::string> PerformanceSectionLines(const CPMDraw& view, int analysisKind);
std::vector<std::vector<std::string>> PerformanceWaveFormLines(const CPMDraw& view);
void ReadPerformanceSection(CPMDraw& view, const std::vector<std::string>& lines);
// Appends the plot one [Performance WaveForm] section describes.
void ReadPerformanceWaveForm(CPMDraw& view, const std::vector<std::string>& lines);

}  // namespace ob7
