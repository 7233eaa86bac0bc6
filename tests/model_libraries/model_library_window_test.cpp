// The model library window through the main frame and the window's own controls: File/Open
// of a library and File/New Library, browsing the types, editing values with their checks,
// Add, Delete, the name and memo, Copy, Pack, Go To, saving and reading back, a deck that
// uses the edited model, Find Model Name in its three scopes, the translation to SPICE
// text and back, and the library parameter check against the limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "app/document_openers.h"
#include "app/program_accelerators.h"
#include "app/text_circuit_frame.h"
#include "circuit/views/text_window.h"
#include "library_editors/models/library_form.h"
#include "library_editors/models/model_library_window.h"
#include "library_editors/models/parameter_limits.h"
#include "netlist/model_library.h"
#include "netlist/model_text.h"
#include "platform/automation.h"
#include "platform/input.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
namespace key = platform::key;

namespace model_library_window {

constexpr int kCmdFileOpen = 57601, kCmdFileNew = 11400;
constexpr int kCtrl = platform::kCtrlDown;

struct LibraryWindow : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7lbrwin", platform::Rect{0, 0, 1100, 760});
        InstallDocumentOpeners();
        frame.Show(true);
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            return ExecuteProgramAccelerator(frame, event);
        };
        sample = (folder / "SAMPLE.LBR").string();
        fs::copy_file(fs::path(OB7_SHIPPED_DATA) / "SAMPLE.LBR", sample, fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(OB7_SHIPPED_DATA) / "default.san", folder / "default.san",
                      fs::copy_options::overwrite_existing);
        LoadAllParameterLimits();
    }
    void TearDown() override {
        TestApp().preTranslate = nullptr;
        automation::ClearAnswers();
        CloseFrame();
    }
    // File/Open of a library, as the user picks it in the open dialog.
    CLBRFrame* Open(const std::string& path) {
        automation::QueueFileDialogAnswer({path});
        EXPECT_TRUE(frame.ExecuteCommand(kCmdFileOpen));
        return dynamic_cast<CLBRFrame*>(GetTopFrame());
    }
    // Picks a model type in the type selector, as the selector tells its form.
    static void ChooseType(LibraryForm& form, int modelType) {
        for (int i = 0; i < form.ItemCount(kLbrTypeCombo); ++i)
            if (form.ItemData(kLbrTypeCombo, i) == modelType) form.SetCurSel(kLbrTypeCombo, i);
        form.OnControlNotify(kLbrTypeCombo, platform::Notify::SelChange);
    }
    // Types a text into an edit over its old text, then clicks the type selector (the
    // edit loses the focus).
    static void TypeInto(platform::Dialog& d, int id, const std::string& text, LibraryForm& form) {
        d.SetFocus();  // the window comes to the front
        d.FocusItem(id);
        d.SetEditSel(id, 0, -1);
        automation::SendTextToItem(d, id, text);
        form.FocusItem(kLbrTypeCombo);
    }
    static int EditOf(CLBRDraw& view, const char* param) {
        return view.Parameters().EditIdOfParameter(FindModelParam(view.CurrentType(), param));
    }
    std::string sample;
};

// The diode's current through 1k from 5 V: the closed form of the diode with series
// resistance, solved by fixed-point iteration.
double DiodeVoltage(double is, double n, double rs) {
    const double vt = 1.380649e-23 * 300.15 / 1.602176634e-19;
    double v = 0.6;
    for (int i = 0; i < 200; ++i) {
        const double current = (5 - v) / 1000;
        v = n * vt * std::log(current / is + 1) + current * rs;
    }
    return v;
}

double RunDiodeDeck(const fs::path& folder) {
    const fs::path deck = folder / "diode.cir";
    std::ofstream(deck) << "Diode from the library\nV1 1 0 5\nR1 1 2 1k\nD1 2 0 DSAMPLE\n.LIB SAMPLE.LBR\n"
                           ".TRAN 1n 10n\n.PRINT TRAN V(2)\n.END\n";
    TextCircuitAnalysis run;
    EXPECT_EQ(OpenDeckFile(run, deck.string()), 0);
    EXPECT_EQ(run.RunAnalysis(0), 0);
    AnalysisPlot& plot = run.LastRun()->plot;
    for (size_t c = 0; c < plot.curves.size(); ++c)
        if (plot.curves[c].text[kAxisY] == "V(2)") {
            const int n = plot.RunPointCount(static_cast<int>(c), 0);
            return plot.RunPointValue(static_cast<int>(c), 0, n - 1, kAxisY);
        }
    ADD_FAILURE() << "no V(2) curve";
    return 0;
}


// File/Open of the shipped library shows the type with most models; every type can be
// chosen; a value typed into the grid is stored, a value out of the parameter's range
// is refused with its message and the cell shows the old value again; Save writes a
// file that reads back equal, and a deck using the model runs with the new value.
TEST_F(LibraryWindow, OpenBrowseEditSaveAndSimulate) {
    ModelLibrary before;
    ASSERT_EQ(before.Load(sample.c_str(), false), 0);
    CLBRFrame* window = Open(sample);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << reports.texts.front();
    CLBRDraw& view = window->view;
    LibraryForm& form = view.Form();
    EXPECT_EQ(window->GetTitle(), sample);
    EXPECT_EQ(form.ItemCount(kLbrTypeCombo), kLibraryTypeCount);

    // Every type shows its models; a type without one hides the list and the grid.
    for (int n = 0; n < kLibraryTypeCount; ++n) {
        const int type = LibraryModelType(n);
        ChooseType(form, type);
        EXPECT_EQ(view.CurrentType(), type);
        EXPECT_EQ(form.ItemCount(kLbrNameList), before.CountOfType(type)) << LibraryTypeName(type);
        EXPECT_EQ(form.IsItemVisible(kLbrNameList), before.CountOfType(type) > 0);
        EXPECT_EQ(form.IsItemEnabled(kLbrDelete), before.CountOfType(type) > 0);
    }
    ChooseType(form, kModelDiode);
    ASSERT_TRUE(view.SelectModelName("DSAMPLE", false));
    EXPECT_EQ(form.ItemText(kLbrNameEdit), "DSAMPLE");
    EXPECT_EQ(form.ItemText(kLbrMemoEdit), "Sample small-signal diode");
    const int isEdit = EditOf(view, "IS");
    ASSERT_NE(isEdit, 0);
    ModelParameterPanel& grid = view.Parameters();
    EXPECT_EQ(grid.ItemText(isEdit), FormatModelValue(2.5e-9));
    EXPECT_TRUE(form.IsItemVisible(kLbrNameList));
    EXPECT_TRUE(grid.IsItemVisible(isEdit));
    EXPECT_TRUE(window->Grab().SavePng(PngPath("model_library_diode.png")));

    // Out of range: IS must be greater than zero.
    TypeInto(grid, isEdit, "-1", view.Form());
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts[0].rfind("14070: ", 0), 0u) << reports.texts[0];
    EXPECT_NE(reports.texts[0].find("Value must be greater than zero."), std::string::npos);
    EXPECT_EQ(grid.ItemText(isEdit), FormatModelValue(2.5e-9));
    EXPECT_FALSE(view.IsModified());
    reports.texts.clear();

    TypeInto(grid, isEdit, "1e-12", view.Form());
    EXPECT_TRUE(reports.texts.empty());
    EXPECT_EQ(grid.ItemText(isEdit), FormatModelValue(1e-12));
    EXPECT_TRUE(view.IsModified());
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSave));
    EXPECT_FALSE(view.IsModified());

    ModelLibrary after;
    ASSERT_EQ(after.Load(sample.c_str(), false), 0);
    ASSERT_EQ(after.Count(), before.Count());
    for (LibraryModel *a = after.First(), *b = before.First(); a && b; a = ModelLibrary::Next(a), b = ModelLibrary::Next(b)) {
        EXPECT_STREQ(a->name, b->name);
        EXPECT_STREQ(a->memo, b->memo);
        const int count = ModelTypeRow(a->modelType).paramCount;
        for (int i = 0; i < count; ++i) {
            const bool edited = std::strcmp(a->name, "DSAMPLE") == 0 && i == FindModelParam(kModelDiode, "IS");
            EXPECT_EQ(a->values[i], edited ? 1e-12 : b->values[i]) << a->name << " " << i;
        }
    }
    // The deck's diode follows the closed form of the new saturation current.
    EXPECT_NEAR(RunDiodeDeck(folder), DiodeVoltage(1e-12, 1.75, 0.6), 2e-3);
}

// File/New Library opens an empty window; Add, the name and memo, Copy into the same
// library, Delete, Pack and Go To work on it; saved under a name it reads back.
TEST_F(LibraryWindow, NewLibraryAddRenameCopyDeletePackGoTo) {
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, 11403);
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFileNew));
    auto* window = dynamic_cast<CLBRFrame*>(GetTopFrame());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << reports.texts.front();
    CLBRDraw& view = window->view;
    LibraryForm& form = view.Form();
    EXPECT_EQ(view.library.Count(), 0);
    EXPECT_FALSE(form.IsItemEnabled(kLbrDelete));
    EXPECT_FALSE(form.IsItemEnabled(kLbrPack));

    ChooseType(form, kModelNpn);
    automation::ClickItem(form, kLbrAdd);
    ASSERT_EQ(form.ItemCount(kLbrNameList), 1);
    EXPECT_EQ(form.ItemString(kLbrNameList, 0), "New");
    EXPECT_TRUE(view.IsModified());
    TypeInto(form, kLbrNameEdit, " AB C ", view.Form());
    EXPECT_STREQ(view.CurrentModel()->name, "AB_C");
    EXPECT_EQ(form.ItemString(kLbrNameList, 0), "AB_C");
    // Tab leaves the name for the memo; the memo is stored when the focus moves on.
    form.FocusItem(kLbrNameEdit);
    automation::SendKeyToItem(form, kLbrNameEdit, key::kTab);
    EXPECT_EQ(form.FocusedItem(), kLbrMemoEdit);
    automation::SendTextToItem(form, kLbrMemoEdit, "A test transistor");
    automation::SendKeyToItem(form, kLbrMemoEdit, key::kTab);
    EXPECT_EQ(form.FocusedItem(), kLbrNameList);
    EXPECT_STREQ(view.CurrentModel()->memo, "A test transistor");
    TypeInto(view.Parameters(), EditOf(view, "BF"), "250", view.Form());
    EXPECT_EQ(view.CurrentModel()->values[FindModelParam(kModelNpn, "BF")], 250);

    // Copy into this library twice: AB_C_copy, then AB_C_copy1.
    for (int i = 0; i < 2; ++i) {
        automation::QueueModalScript([](platform::Dialog& d) {
            d.SetItemText(10, "AB_C");
            automation::ClickItem(d, 1);
            return 1;
        });
        automation::ClickItem(form, kLbrCopy);
    }
    ASSERT_EQ(form.ItemCount(kLbrNameList), 3);
    EXPECT_EQ(form.ItemString(kLbrNameList, 1), "AB_C_copy");
    EXPECT_EQ(form.ItemString(kLbrNameList, 2), "AB_C_copy1");
    EXPECT_EQ(view.library.FindNth(kModelNpn, 2)->values[FindModelParam(kModelNpn, "BF")], 250);
    EXPECT_STREQ(view.library.FindNth(kModelNpn, 2)->memo, "A test transistor");
    EXPECT_STREQ(view.CurrentModel()->name, "AB_C_copy1");

    // Delete asks first; the model before becomes current. A cell of the deleted model
    // that had the focus stores nothing into it.
    reports.answer = 1;
    ASSERT_TRUE(reports.texts.empty()) << reports.texts.front();
    view.Parameters().SetFocus();
    view.Parameters().FocusItem(EditOf(view, "BF"));
    automation::ClickItem(form, kLbrDelete);
    ASSERT_EQ(reports.texts.size(), 1u) << reports.texts.back();
    EXPECT_NE(reports.texts[0].find("Delete Part AB_C_copy1"), std::string::npos) << reports.texts[0];
    ASSERT_EQ(form.ItemCount(kLbrNameList), 2);
    EXPECT_STREQ(view.CurrentModel()->name, "AB_C_copy");
    reports.texts.clear();

    // Pack drops the nameless model and sorts, without marking the window modified.
    automation::ClickItem(form, kLbrAdd);
    EXPECT_EQ(form.ItemCount(kLbrNameList), 3);
    view.SetModified(0);
    automation::ClickItem(form, kLbrPack);
    EXPECT_EQ(form.ItemCount(kLbrNameList), 2);
    EXPECT_FALSE(view.IsModified());

    // Go To lands on the parameter, scrolled into view, its text selected.
    automation::QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(10, "tr");
        automation::ClickItem(d, 1);
        return 1;
    });
    automation::ClickItem(form, kLbrGoTo);
    ModelParameterPanel& grid = view.Parameters();
    const int trEdit = EditOf(view, "TR");
    ASSERT_NE(trEdit, 0);
    EXPECT_EQ(grid.FocusedItem(), trEdit);
    EXPECT_TRUE(window->Grab().SavePng(PngPath("model_library_bjt.png")));

    // Merge appends the models of a library file; a file that is no library leaves the
    // window's models as they were.
    automation::QueueFileDialogAnswer({sample});
    automation::ClickItem(form, kLbrMerge);
    EXPECT_EQ(view.library.Count(), 2 + 12);
    const std::string junk = (folder / "junk.lbr").string();
    std::ofstream(junk) << "not a library";
    automation::QueueFileDialogAnswer({junk});
    automation::ClickItem(form, kLbrMerge);
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts[0].rfind("5355: ", 0), 0u) << reports.texts[0];
    EXPECT_EQ(view.library.Count(), 2 + 12);
    reports.texts.clear();
    ChooseType(form, kModelNpn);
    EXPECT_EQ(form.ItemCount(kLbrNameList), 3);
    view.SelectModelName("QNSAMPLE", false);
    reports.answer = 1;
    automation::ClickItem(form, kLbrDelete);
    reports.texts.clear();

    // Saved under a name, the file holds the window's models.
    const std::string path = (folder / "made.LBR").string();
    automation::QueueFileDialogAnswer({path});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSave));
    EXPECT_EQ(window->GetTitle(), path);
    ModelLibrary saved;
    ASSERT_EQ(saved.Load(path.c_str(), false), 0);
    ASSERT_EQ(saved.Count(), 13);
    EXPECT_STREQ(saved.First()->name, "AB_C");
    EXPECT_STREQ(ModelLibrary::Next(saved.First())->name, "AB_C_copy");
}

// The grid scrolls a type with more parameters than cells: the keys in a cell and the
// scroll bar move through all 424 parameters of the BSIM3 set.
TEST_F(LibraryWindow, GridScrollsThroughALargeParameterSet) {
    CLBRFrame* window = Open(sample);
    ASSERT_NE(window, nullptr);
    CLBRDraw& view = window->view;
    ChooseType(view.Form(), kModelNmos8);
    ASSERT_TRUE(view.SelectModelName("MN8SAMPLE", false));
    ModelParameterPanel& grid = view.Parameters();
    ASSERT_GT(grid.Columns(), 1);
    EXPECT_EQ(grid.ScrollPosition(), 0);
    EXPECT_TRUE(grid.IsItemVisible(ModelParameterPanel::kScrollBar));
    EXPECT_TRUE(window->Grab().SavePng(PngPath("model_library_bsim3.png")));
    // Page Down in a cell scrolls a page; Down in the last row scrolls a row.
    const int first = ModelParameterPanel::kFirstEdit;
    grid.FocusItem(first);
    automation::SendKeyToItem(grid, first, key::kNext);
    const int page = grid.VisibleCells() / grid.Columns();
    EXPECT_EQ(grid.ScrollPosition(), page);
    EXPECT_EQ(grid.ItemText(ModelParameterPanel::kFirstLabel), ModelTypeRow(kModelNmos8).params[page * grid.Columns()].name);
    const int last = first + grid.VisibleCells() - 1;
    grid.FocusItem(last);
    automation::SendKeyToItem(grid, last, key::kDown);
    EXPECT_EQ(grid.ScrollPosition(), page + 1);
    // The bar's thumb to the end shows the last parameter in the grid.
    grid.SetPos(ModelParameterPanel::kScrollBar, 1000000);
    grid.OnControlNotify(ModelParameterPanel::kScrollBar, platform::Notify::Changed);
    const int count = ModelTypeRow(kModelNmos8).paramCount;
    EXPECT_NE(grid.EditIdOfParameter(count - 1), 0);
    EXPECT_TRUE(grid.IsItemVisible(grid.EditIdOfParameter(count - 1)));
    // A value typed far down is stored in its own parameter.
    TypeInto(grid, grid.EditIdOfParameter(count - 1), "0.5", view.Form());
    EXPECT_DOUBLE_EQ(view.CurrentModel()->values[count - 1], 0.5);
}

// The keys File/Save and Find print work in the window: Ctrl+S typed in a grid cell or in the
// name list saves the library, and Ctrl+F still opens Find Model Name.
TEST_F(LibraryWindow, CtrlSSavesFromTheGridAndTheList) {
    CLBRFrame* window = Open(sample);
    ASSERT_NE(window, nullptr);
    CLBRDraw& view = window->view;
    ChooseType(view.Form(), kModelDiode);
    ASSERT_TRUE(view.SelectModelName("DSAMPLE", false));
    ModelParameterPanel& grid = view.Parameters();
    const int isEdit = EditOf(view, "IS");
    ASSERT_NE(isEdit, 0);
    struct Case {
        const char* value;
        bool inGrid;
    };
    for (const Case& c : {Case{"3e-12", true}, Case{"4e-12", false}}) {
        TypeInto(grid, isEdit, c.value, view.Form());
        ASSERT_TRUE(view.IsModified()) << c.value;
        if (c.inGrid) {
            grid.FocusItem(isEdit);
            automation::SendKeyToItem(grid, isEdit, 'S', kCtrl);
        } else {
            view.Form().FocusItem(kLbrNameList);
            automation::SendKeyToItem(view.Form(), kLbrNameList, 'S', kCtrl);
        }
        EXPECT_FALSE(view.IsModified()) << c.value;
        ModelLibrary saved;
        ASSERT_EQ(saved.Load(sample.c_str(), false), 0);
        const LibraryModel* model = nullptr;
        for (LibraryModel* m = saved.First(); m; m = ModelLibrary::Next(m))
            if (std::strcmp(m->name, "DSAMPLE") == 0) model = m;
        ASSERT_NE(model, nullptr);
        EXPECT_DOUBLE_EQ(model->values[FindModelParam(kModelDiode, "IS")], std::stod(c.value));
    }
    bool found = false;
    automation::QueueModalScript([&found](platform::Dialog&) {
        found = true;
        return 2;
    });
    grid.FocusItem(isEdit);
    automation::SendKeyToItem(grid, isEdit, 'F', kCtrl);
    EXPECT_TRUE(found);
    EXPECT_EQ(automation::PendingAnswers(), 0);
}

// Copy... into a library file that no window shows: the file gets the model under its own
// name, then under a numbered name; the window copied from is marked modified.
TEST_F(LibraryWindow, CopyIntoAnotherLibraryFile) {
    const std::string other = (folder / "other.LBR").string();
    {
        ModelLibrary library;
        std::strcpy(library.AddModelQuiet(kModelNpn)->name, "QKEEP");
        ASSERT_EQ(library.Save(other.c_str()), 0);
    }
    CLBRFrame* window = Open(sample);
    ASSERT_NE(window, nullptr);
    CLBRDraw& view = window->view;
    ChooseType(view.Form(), kModelDiode);
    for (int i = 0; i < 2; ++i) {
        automation::QueueModalScript([&other](platform::Dialog& d) {
            EXPECT_EQ(d.ItemText(10), "DSAMPLE");
            d.SetItemText(205, other);
            automation::ClickItem(d, 1);
            return 1;
        });
        automation::ClickItem(view.Form(), kLbrCopy);
    }
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_TRUE(view.IsModified());
    ModelLibrary copied;
    ASSERT_EQ(copied.Load(other.c_str(), false), 0);
    ASSERT_EQ(copied.Count(), 3);
    EXPECT_EQ(FindModelInLibrary(copied, "DSAMPLE", kModelDiode), 0);
    EXPECT_EQ(FindModelInLibrary(copied, "DSAMPLE1", kModelDiode), 1);
    const LibraryModel* m = copied.FindNth(kModelDiode, 0);
    EXPECT_STREQ(m->memo, "Sample small-signal diode");
    EXPECT_EQ(m->values[FindModelParam(kModelDiode, "IS")], 2.5e-9);
}

}  // namespace model_library_window
