#pragma once
// The document window: one open data file. Across the top the part number, kind and the
// texts T1..T4; on the left the graph panes of the current part; on the right the data
// table of the current graph with its scroll bar, the model parameters and the
// measurement conditions. Fields commit their text when they lose the focus, and the
// frame commits them all before any command runs.

#include <string>

#include "modelfit/model_data.h"
#include "modelfit/program/graph_plot.h"
#include "platform/dialog.h"
#include "platform/frame.h"

namespace ob7::modelfit {

// Child control ids of the document window.
enum DocumentControl {
    kPartNumberText = 1, kPartKindText = 2, kFirstTextField = 3,  // T1..T4: 3..6
    kFirstGraphFrame = 7, kFirstGraphTitle = 17, kDataScrollBar = 27, kFirstColumnHeader = 28,
    kFirstDataField = 31,  // column c, line r: 31 + 10 c + r
    kParamsGroup = 61, kFirstParamName = 62, kFirstParamField = 70,
    kConditionsGroup = 78, kFirstConditionName = 79, kFirstConditionField = 81,
};
constexpr int kDataLines = 10;

// Whether a control of the window is one of its edit fields.
constexpr bool IsEditField(int id) {
    return (id >= kFirstTextField && id < kFirstTextField + 4) || (id >= kFirstDataField && id < kFirstDataField + 30) ||
           (id >= kFirstParamField && id < kFirstParamField + 8) ||
           (id >= kFirstConditionField && id < kFirstConditionField + 2);
}
constexpr int kTextFieldMax = 38;

// +1 or -1: the sign the data table shows a stored value with (axis 0 X, also for Z; 1 Y).
int AxisSign(int deviceType, int polarity, int graph, int axis);

// Stores one value typed for data column `column` (0 X, 1 Y, 2 Z) of row `row` of the
// current graph: rows past the last raise the point count (at most 1001); true when the
// stored value changed. A value of zero or less on a logarithmic axis is refused.
bool SetDataValue(MdlDocument& doc, int column, int row, double value);

// The controls of the document window.
class DocumentView : public platform::Dialog {
public:
    explicit DocumentView(MdlDocument& doc);
    ~DocumentView() override;
    MdlDocument& Document() { return doc_; }

    // Refills every field from the current part; the panes are laid out again.
    void ShowPart();
    // Makes a part of the document current (its device type keeps its current graph).
    void SelectPart(ModelDataPart& part);
    // Makes graph g of the current part's type current; when one graph alone is shown,
    // the shown one follows.
    void SelectGraph(int g);
    // All Graphs; One Graph at a Time (toggles; turning it on shows the current graph
    // alone); a graph's own item (toggles whether it is shown).
    void ShowAllGraphs();
    void ToggleOneGraphMode();
    void ToggleGraphShown(int g);
    bool OneGraphMode() const { return oneGraphMode_; }
    // Shown graphs of the current part's type.
    int CountShownGraphs() const;
    // The Edit commands 10300..10305 (Undo, Cut, Copy, Paste, Clear, Select All) on the
    // field that has the focus, and whether one can run now.
    void EditField(int command);
    bool CanEditField(int command) const;
    // Delete Data: removes the row of the data field that had the focus last.
    void DeleteLastDataRow();
    // Commits the text of every field as losing the focus does.
    void CommitFields();
    // Places the controls for a client size.
    void Layout(int width, int height);

    // Computes the shown graphs again (only graph `which`, or all with -1) and repaints
    // them; the stepped curves stay.
    void DrawGraphs(int which = -1);
    // After an iteration of a fit: the graphs the fit's parameters change.
    void RedrawAfterIteration();
    // The stepped curves of the current graph: the curve drawn now joins them, labelled.
    void AddStepCurve(const std::string& label);
    void ClearStepCurves();
    const GraphPlot& Plot(int g) const { return plots_[g]; }
    // The plot rectangle of a shown graph, in its frame's pixels.
    platform::Rect PlotRect(int g) const;

    int FirstRow() const { return firstRow_; }
    int VisibleRows() const { return visibleRows_; }
    int ParamFieldCount() const { return paramFieldCount_; }
    // The row of the data field that has the focus or had it last, -1 when none.
    int LastDataRow() const;

    void OnSize(int width, int height) override { Layout(width, height); }
    // Tab and Shift+Tab move to the next or previous group of fields (the texts T1..T4,
    // each data field alone, the model parameters, the conditions); Up and Down move
    // within a group.
    bool OnControlKey(int id, const platform::KeyEvent& event) override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;
    // A click on a graph's title selects it; a click into a graph adds a data point
    // there, or picks up the point under it to be dragged.
    void OnControlMouse(int id, const platform::MouseEvent& event) override;
    void OnOK() override { CommitFields(); }
    void OnCancel() override {}

private:
    void CommitField(int id);
    void FillDataTable();
    // True when the text emptied the row's last field and the row was taken out.
    bool CommitDataText(int column, int row, const std::string& text);
    void SelectLoneZero(int id);
    std::string ShownValue(int column, int row) const;
    void SetGraphTitles();
    // A click on a point's marker drags it; a click beside the points adds one only with
    // Ctrl held, so that a click meant to pick the graph changes no data.
    void ClickGraph(int g, platform::Point at, bool addPoint);
    void DragPoint(platform::Point at);
    // The Z (as the table shows it) of the data point nearest a pixel; 0 without points.
    double NearestPointZ(int g, platform::Point at) const;
    MdlDocument& doc_;
    GraphPlot plots_[GraphSlots];
    int dragGraph_ = -1, dragRow_ = -1;
    // The last point the mouse added or moved, for Undo: its part, graph and row, and
    // the values it had (none when it was added).
    struct PointUndo {
        const ModelDataPart* part = nullptr;
        int graph = -1, row = -1;
        bool added = false;
        double x = 0, y = 0;
    } pointUndo_;
    void UndoPoint();
    int firstRow_ = 0, visibleRows_ = 0, paramFieldCount_ = 0, lastDataRow_ = -1;
    bool oneGraphMode_ = false;
};

// The MDI child that holds a document and its view.
class DocumentWindow : public platform::MdiChildFrame {
public:
    DocumentWindow();
    ~DocumentWindow() override;
    // Creates the window maximised in the frame, titled with the document's path.
    bool Create(platform::FrameWindow& frame, const std::string& path);

    MdlDocument& Document() { return doc_; }
    DocumentView& View() { return view_; }
    // The document's path became `path` (a save under a new name).
    void Retitle();
    // Numbers the windows in the order they were made; never reused.
    int Serial() const { return serial_; }

    // The path becomes the last open file; a modified document is saved first (Cancel
    // keeps the window).
    void OnClose() override;

private:
    static inline int serialCounter_ = 0;
    const int serial_ = serialCounter_++;
    MdlDocument doc_;
    DocumentView view_;
};

}  // namespace ob7::modelfit
