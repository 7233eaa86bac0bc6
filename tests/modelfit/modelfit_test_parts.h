#pragma once
// A fixture of the fitting program's tests: one document, parts added to it, their
// parameters set by name and graph rows typed into them.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "modelfit/model_data.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_settings.h"

namespace ob7::modelfit::test {

class PartsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AllocModelDefaults();
        SetDefaultSettings();
        ConvertTolerances();
    }
    // A new part of the document, made current.
    ModelDataPart& Add(int type, int polarity = kNType) {
        doc_.Parts.push_back(NewPart(type, polarity));
        doc_.CurrentPart = &doc_.Parts.back();
        return *doc_.CurrentPart;
    }
    void Set(std::initializer_list<std::pair<const char*, double>> values) {
        for (const auto& [name, v] : values) {
            const int i = ParamIndex(*doc_.CurrentPart, name);
            ASSERT_GE(i, 0) << name;
            doc_.CurrentPart->Params[i] = v;
        }
    }
    double Get(const char* name) { return doc_.CurrentPart->Params[ParamIndex(*doc_.CurrentPart, name)]; }
    // The rows of a graph of the current part, which becomes its current graph.
    void Rows(int graph, std::vector<double> x, std::vector<double> y, std::vector<double> z = {}) {
        ModelDataPart& part = *doc_.CurrentPart;
        doc_.CurrentGraph[part.DeviceType] = graph;
        part.PointCount[graph] = static_cast<int>(x.size());
        AllocateColumns(part);
        for (size_t i = 0; i < x.size(); ++i) {
            part.ColumnX[graph][i] = x[i];
            part.ColumnY[graph][i] = y[i];
            if (i < z.size()) part.ColumnZ[graph][i] = z[i];
        }
    }
    MdlDocument doc_;
};

}  // namespace ob7::modelfit::test
