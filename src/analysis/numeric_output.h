#pragma once
// Numeric output: the plain-text report an analysis run leaves beside its circuit
// (amp.cir -> amp.TNO, amp.ANO, amp.DNO). The head (header, limits, options, model
// warnings) at the first case; per case a caption, the operating point with its device
// tables, and tables of the curves marked for output, sampled at evenly spaced points.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "circuit/analysis_setup.h"
#include "foundation/number_format.h"
#include "foundation/textfile.h"

namespace ob7 {

class AnalysisPlot;
struct RunRecord;
struct TableColumn;

// The operating point of one case, as the report prints it.
struct NamedValue {
    std::string name;
    double value = 0;
};

// The rows of one device table: value rows, then "Power Terms:" and "Pin Currents:" rows.
struct DeviceTableLayout {
    const char* title;
    bool hasModels;
    std::vector<const char*> values, power, pins;
    int stateRow;  // 0 none, 1 after a blank line, 2 directly (the opamps)
};
// One device of a table. Its values (the layout's values, power and pin rows in order)
// lie in the table's one array: a column of its own each cost a block per device.
// Its part and model names lie in the table's one text (a string each cost a large
// circuit's report more than its values).
struct DeviceColumn {
    uint32_t part_first = 0, part_size = 0;    // table.names[part_first .. + part_size)
    uint32_t model_first = 0, model_size = 0;  // size 0: the device has no model
    const char* state = "";                    // region name
    uint32_t first = 0, count = 0;             // its values: table.values[first .. first + count)
};
struct DeviceTable {
    const DeviceTableLayout* layout = nullptr;
    std::vector<DeviceColumn> devices;
    std::vector<double> values;
    std::string names;
    std::string_view Part(size_t d) const { return {names.data() + devices[d].part_first, devices[d].part_size}; }
    std::string_view Model(size_t d) const { return {names.data() + devices[d].model_first, devices[d].model_size}; }
    // Row `row` of device `d`; 0 past its values.
    double Value(size_t d, size_t row) const {
        return row < devices[d].count ? values[devices[d].first + row] : 0.0;
    }
};

// One device table of the report, made a piece at a time as it is written: a large
// circuit's tables are never held whole (their values once stood at the run's peak).
struct DeviceTableSource {
    const DeviceTableLayout* layout = nullptr;
    // Makes the table `n` devices at a time and hands each piece (its layout set) to
    // `piece`, in order; a table without devices hands none.
    std::function<void(size_t n, const std::function<void(const DeviceTable&)>& piece)> make;
};

struct OperatingPointReport {
    std::vector<NamedValue> nodes;      // analog nodes from node 1 upward
    std::vector<NamedValue> inductors;  // inductor currents
    std::vector<std::pair<std::string, char>> digital;  // digital node, state letter
    std::vector<DeviceTableSource> tables;  // in the report's order; they read the engine's records when made
};

// The 25 device tables in their order.
const std::vector<DeviceTableLayout>& DeviceTableLayouts();
// Index of a table by its title; -1 when none.
int DeviceTableIndex(const char* title);

// The numeric output file of a circuit: its extension replaced by the analysis letter
// and "NO"; a name without folder goes to the first folder of the default data path.
std::string NumericOutputPath(const std::string& circuitPath, int kind);

class NumericOutputWriter {
public:
    NumericOutputWriter(int kind, const AnalysisSetup& setup, AnalysisPlot& plot);
    ~NumericOutputWriter();
    NumericOutputWriter(const NumericOutputWriter&) = delete;
    NumericOutputWriter& operator=(const NumericOutputWriter&) = delete;

    // --- What the owner sets before the run ---------------------------------------------
    int width = 80;           // the option WIDTH
    char separator = ' ';     // between the columns of tables
    NumberFormatSpec operatingPointFormat;  // the setting "OperatingPointFormat"
    // Writes the three-part header (macros expanded) in lines of `width`; unset: none.
    std::function<int(TextFile& file, int width)> writeHeader;
    // The model warnings as lines (without their line ends).
    std::vector<std::string> modelWarnings;
    // The operating point of the present case; unset: none is written.
    std::function<OperatingPointReport()> operatingPoint;
    // The temperature warnings of the run: model name and temperature.
    std::function<std::vector<NamedValue>()> temperatureWarnings;
    // What the case captions name besides the temperature: the DC sweep's second variable
    // (empty without one), the Monte Carlo case.
    std::string dcSource2Name;
    bool monteCarloOn = false;
    // Quiet runs write nothing.
    bool quiet = false;

    // --- The run's calls ---------------------------------------------------------------
    // Opens (creates or empties) the file. 0, or the open's message code (the report is
    // then not written); the caller reports it.
    int Open(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& Path() const { return path_; }
    // The head at the first case, then the case's caption and (opFlag) the operating point.
    void WriteNumericOutput(bool opFlag, int run);
    // The curve tables of one run with n rows; `start`, when a number, is where a
    // transient's rows begin (its start time) should its first point lie after it.
    void WriteNumericTables(int n, int run, double start = std::numeric_limits<double>::quiet_NaN());
    // The temperature warnings, at the end of the run.
    void WriteTemperatureWarnings();
    // Lines the case wrote as it ran (the digital warnings), as they are.
    void WriteCaseText(const std::string& text);
    // Closes the file. 0, or the first write error (the file then keeps what was written).
    int Close();
    // Whether anything went into the file since Open.
    bool HasWritten() const;
    // Closes without putting the new report in place: the report before stays.
    void Discard();
    // The stream's error (0 while every write went through).
    int Error() const { return file_.error; }

    // Per run: the caption of its temperature, second DC value, case or stepping.
    std::string CaseCaption(int run) const;

private:
    void WriteHead();
    void WriteLimits();
    void WriteOperatingPoint();
    struct OperatingTextMemo;
    void WriteDeviceTable(const DeviceTableSource& source, int valueWidth, OperatingTextMemo& memo);
    // Measures the columns, then writes the heading and the rows; `sample` gives a column's
    // value at a row that has one. False when a row could not be written (the output flag
    // is then cleared).
    template <class Sample>
    bool WriteTable(std::vector<TableColumn>& columns, int rows, Sample& sample);
    // A cell's text (a digital curve's state, else the column's number format); its length.
    int FormatTableCell(const TableColumn& col, double value, char* out) const;
    // That text's length; `scratch` (a cell's room) holds the text when it must be made.
    int TableCellLength(const TableColumn& col, double value, char* scratch) const;
    int DeviceValueWidth(const OperatingPointReport& op, OperatingTextMemo& memo) const;
    // Operating-point texts made lately, by value (direct-mapped): tables repeat values
    // (zeros most of all, and a subcircuit's copies share their sizes' capacitances and
    // thresholds), and a repeat takes the text already made. A text too long for a slot
    // is kept in `text` alone.
    struct OperatingTextMemo {
        static constexpr size_t kSlots = 256, kSlotText = 30;
        struct Slot {
            uint64_t bits = 0;
            uint8_t size = 0;  // 0: empty (a text has its leading blank at least)
            char text[kSlotText];
        };
        Slot slots[kSlots];
        uint64_t bits = 0;
        bool set = false;
        std::string text;
    };
    std::string_view OperatingText(double value, OperatingTextMemo& memo) const;
    // A width that OperatingText's text of the value cannot exceed (without writing it);
    // SIZE_MAX when only the text tells.
    size_t OperatingTextWidthBound(double value) const;
    // The length of OperatingText's text of the value; made (in `memo`) only when the
    // rounding could carry the value to another count of digits.
    size_t OperatingTextWidth(double value, OperatingTextMemo& memo) const;

    const int kind_;
    const AnalysisSetup& setup_;
    AnalysisPlot& plot_;
    static constexpr size_t kWriteBufferSize = size_t{1} << 14;
    std::unique_ptr<char[]> writeBuffer_;  // the stream's buffer; declared before it, it outlives it
    TextFile file_;
    std::string path_;
    bool outputFlag_ = false;
    bool headWritten_ = false;
};

// Deletes the file when it is empty; a file that cannot be opened is left alone.
void DeleteEmptyNumericOutput(const std::string& path);

// Sampling of a stored curve: the value at x of y over x, among `count` points, searching
// from `start` on. Flag bit 0 interpolates in log10 |X|, bit 1 in log10 |Y|;
// kSampleDigital takes the earlier point without interpolation. Returns the index of the
// interval's later point (or the last point).
enum SampleFlags : int { kSampleLogX = 1, kSampleLogY = 2, kSampleDigital = 4 };
int FindCurveValueAtX(double x, const double* xs, const double* ys, int count, int start, int flags, double* value);
double InterpolateLinear(double x, double x0, double x1, double y0, double y1);

}  // namespace ob7
