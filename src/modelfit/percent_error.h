#pragma once
// How well a graph's model curve meets its data: the mean relative difference in
// percent, and the run that fits every graph of every part of a file and writes the
// errors into a report beside it.

#include <string>

#include "modelfit/model_data.h"

namespace ob7::modelfit {

// The percent error of the current graph of the current part into doc.PercentError.
double ComputePercentError(MdlDocument& doc);

// The report's path: the data file's with the extension "opt".
std::string ReportPathFor(const std::string& dataFile);

// Fits every graph of every part (initializing first when `initialize`) and writes the
// report for the data file `dataFile`. 0; kFitStoppedCode when Esc ended the run; 16000
// + errno when the report could not be created (nothing is fitted then).
int OptimizeAllParts(MdlDocument& doc, bool initialize, const std::string& dataFile);

}  // namespace ob7::modelfit
