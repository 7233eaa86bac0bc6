// The document window, offscreen, through the frame's commands: a new file, a diode
// part, data rows typed into the If vs. Vf table, Initialize and Optimize, the outputs,
// Save, Close and Open again.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/message_codes.h"
#include "modelfit/mdl_file.h"
#include "modelfit/model_settings.h"
#include "modelfit/modelfit_test_files.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/model_frame.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "program_fixture.h"

namespace ob7::modelfit {
namespace document_window {

class DocumentWindowTest : public test::ProgramFrameTest {};

std::string G(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// A diode of IS 3e-13, N 1.6, RS 0.8: Vf = N Vt ln(If / IS + 1) + If RS, Vt = kT/q at 300.15 K.
constexpr double kIs = 3e-13, kN = 1.6, kRs = 0.8;
constexpr double kThermalVoltage = 1.380649e-23 * 300.15 / 1.602176634e-19;
double ForwardVoltage(double current) { return kN * kThermalVoltage * std::log(current / kIs + 1) + current * kRs; }

TEST_F(DocumentWindowTest, NewDiodeTypedFittedSavedAndReopenedIdentical) {
    // Without a document only New, Open and the frame's own commands run.
    for (int id : {kCommandSave, kCommandSaveAs, kCommandClose, kCommandFirstAddPart, kCommandInitialize,
                   kCommandOptimize, kCommandCreateSpice})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(kCommandNew));
    EXPECT_TRUE(Enabled(kCommandOpen));

    ASSERT_TRUE(NewDocument());
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Text(), folder + "/NEW1.MDL");
    for (int id : {kCommandSave, kCommandClose, kCommandFirstAddPart + 8, kCommandInitialize, kCommandOptimize})
        EXPECT_TRUE(Enabled(id)) << id;

    // A second diode part becomes the shown one.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart));
    MdlDocument& doc = window->Document();
    ASSERT_EQ(doc.Parts.size(), 2u);
    ASSERT_EQ(doc.CurrentPart, &doc.Parts.back());
    DocumentView& view = window->View();
    EXPECT_EQ(view.ItemText(kPartNumberText), "Part  2  ");
    EXPECT_EQ(view.ItemText(kPartKindText), "DIODE");
    EXPECT_EQ(view.ItemText(kFirstColumnHeader + 1), "Vf");
    EXPECT_EQ(view.ItemText(kFirstColumnHeader + 2), "If");
    EXPECT_EQ(view.ItemText(kFirstParamName), "IS");
    EXPECT_EQ(view.ItemText(kFirstParamName + 1), "N");
    EXPECT_EQ(view.ItemText(kFirstParamName + 2), "RS");
    EXPECT_EQ(view.ParamFieldCount(), 3);

    // The model name and eight rows, 10 nA to 1 A, typed as the user types them.
    view.SetItemText(kFirstTextField, "D1N4148-like");
    const double currents[] = {1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1};
    for (int r = 0; r < 8; ++r) {
        view.SetItemText(kFirstDataField + 10 + r, G(ForwardVoltage(currents[r])));
        view.SetItemText(kFirstDataField + 20 + r, G(currents[r]));
    }
    const auto param = [&](int i) { return std::stod(view.ItemText(kFirstParamField + i)); };
    // The tolerances the Global Settings would give, tight enough to reach the parameters.
    Tolerances[0] = "1e-10", Tolerances[1] = "1e-9", Tolerances[2] = "0";
    ConvertTolerances();
    ASSERT_TRUE(frame.ExecuteCommand(kCommandInitialize));
    ModelDataPart& part = *doc.CurrentPart;
    EXPECT_EQ(part.Texts[0], "D1N4148-like");
    ASSERT_EQ(part.PointCount[0], 8);
    EXPECT_NEAR(part.ColumnY[0][7], 0.1, 1e-12);
    EXPECT_TRUE(doc.Modified);
    const double start[3] = {param(0), param(1), param(2)};
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOptimize));
    const double truth[3] = {kIs, kN, kRs};
    for (int i = 0; i < 3; ++i) {
        const double before = std::fabs(std::log(start[i] / truth[i])), after = std::fabs(std::log(param(i) / truth[i]));
        EXPECT_LT(after, before) << i;
        EXPECT_NEAR(param(i) / truth[i], 1, 0.01) << i << " " << param(i);
    }
    // The fields show what the part holds.
    for (int i = 0; i < 3; ++i) {
        char shown[40];
        std::snprintf(shown, sizeof shown, "%g", doc.FitVector[i + 1]);
        EXPECT_EQ(view.ItemText(kFirstParamField + i), shown);
    }

    SavePicture(*window, "model_document_window.png");

    // SPICE text and the model library under names chosen in the save dialog.
    platform::automation::QueueFileDialogAnswer({folder + "/diodes.LIB"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandCreateSpice));
    EXPECT_NE(test::ReadText(folder + "/diodes.LIB").find("D1N4148-like"), std::string::npos);
    platform::automation::QueueFileDialogAnswer({folder + "/diodes.LBR"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandCreateLibrary));
    EXPECT_FALSE(test::ReadBytes(folder + "/diodes.LBR").empty());

    // Save writes the file under its name, and the File menu lists it at once; Close and
    // Open give the same parts back.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSave));
    EXPECT_FALSE(doc.Modified);
    platform::Menu& file = *frame.menu.SubMenu(0);
    frame.OnInitMenuPopup(file, 0);
    ASSERT_NE(file.FindItem(3892), nullptr);
    EXPECT_EQ(file.FindItem(3892)->text, "&1 " + folder + "/NEW1.MDL");
    const std::vector<unsigned char> saved = MdlData(doc.Parts);
    EXPECT_EQ(test::ReadBytes(folder + "/NEW1.MDL"), saved);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandClose));
    EXPECT_EQ(frame.ActiveDocument(), nullptr);
    EXPECT_EQ(LastOpenFile, folder + "/NEW1.MDL");
    platform::automation::QueueFileDialogAnswer({folder + "/NEW1.MDL"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOpen));
    DocumentWindow* again = frame.ActiveDocument();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(MdlData(again->Document().Parts), saved);
    EXPECT_FALSE(again->Document().Modified);
    EXPECT_EQ(RecentFiles[0], folder + "/NEW1.MDL");
}

TEST_F(DocumentWindowTest, CloseAsksForAModifiedFileAndCancelKeepsIt) {
    Preferences = kPrefFileWarning;
    ASSERT_TRUE(NewDocument());
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    platform::automation::QueueMessageBoxAnswer(kButtonCancel);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandClose));
    EXPECT_EQ(frame.ActiveDocument(), window);
    platform::automation::QueueMessageBoxAnswer(kButtonNo);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandClose));
    EXPECT_EQ(frame.ActiveDocument(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder + "/NEW1.MDL"));
}

// Two windows of one file would each save over the other's parts: Save As refuses the
// name of another open document and asks again.
TEST_F(DocumentWindowTest, SaveAsRefusesTheNameOfAnotherOpenDocument) {
    ASSERT_TRUE(NewDocument());
    DocumentWindow* first = frame.ActiveDocument();
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSave));
    ASSERT_TRUE(NewDocument());
    DocumentWindow* second = frame.ActiveDocument();
    ASSERT_NE(first, second);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 1));  // an NPN besides the diode
    const std::vector<unsigned char> firstFile = test::ReadBytes(folder + "/NEW1.MDL");

    platform::automation::QueueFileDialogAnswer({folder + "/NEW1.MDL"});
    platform::automation::QueueMessageBoxAnswer(kButtonOk);
    platform::automation::QueueFileDialogAnswer({folder + "/other.MDL"});
    const size_t shown = platform::automation::MessageBoxTexts().size();
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSaveAs));
    ASSERT_EQ(platform::automation::MessageBoxTexts().size(), shown + 1);
    EXPECT_NE(platform::automation::MessageBoxTexts().back().find("That file name is already in use."), std::string::npos);
    EXPECT_EQ(platform::automation::PendingAnswers(), 0);
    EXPECT_EQ(second->Text(), folder + "/other.MDL");
    EXPECT_EQ(first->Text(), folder + "/NEW1.MDL");
    EXPECT_EQ(test::ReadBytes(folder + "/NEW1.MDL"), firstFile);
    EXPECT_EQ(test::ReadBytes(folder + "/other.MDL"), MdlData(second->Document().Parts));

    // Cancel at the second asking leaves the document as it was.
    platform::automation::QueueFileDialogAnswer({folder + "/NEW1.MDL"});
    platform::automation::QueueMessageBoxAnswer(kButtonOk);
    platform::automation::QueueFileDialogAnswer({});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSaveAs));
    EXPECT_EQ(second->Text(), folder + "/other.MDL");
    EXPECT_EQ(test::ReadBytes(folder + "/NEW1.MDL"), firstFile);
}

// A document window laid out again whenever its size changes: the tiled windows show
// their graphs and fields inside them, and a maximised one fills the frame again.
TEST_F(DocumentWindowTest, TiledWindowsLayTheirFieldsAndGraphsOutInsideThem) {
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(NewDocument());
    const auto inside = [](DocumentView& view, int id) {
        const platform::Rect r = view.ItemRect(id), client = view.ClientRect();
        return r.left >= client.left && r.right <= client.right && r.top >= client.top && r.bottom <= client.bottom;
    };
    for (int command : {kCommandTileHorizontal, kCommandTileVertical}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(frame.ExecuteCommand(command));
        platform::Application::PumpMessages();
        for (DocumentWindow* window : frame.Documents()) {
            DocumentView& view = window->View();
            ASSERT_LT(view.ClientRect().Height(), frame.ClientRect().Height() / (command == kCommandTileHorizontal ? 2 : 1));
            EXPECT_TRUE(inside(view, kFirstGraphFrame));
            EXPECT_TRUE(inside(view, kFirstGraphTitle));
            // The view fills the window's client area, below its title bar.
            EXPECT_EQ(view.ClientToScreen({0, 0}), window->ClientToScreen({0, 0}));
            EXPECT_EQ(view.ClientRect(), window->ClientRect());
        }
    }
    SavePicture(frame, "model_documents_tiled.png");
    // Maximised again, the graph reaches down to the bottom of the frame once more.
    DocumentWindow* window = frame.ActiveDocument();
    window->ShowAs(platform::ShowState::Maximized);
    platform::Application::PumpMessages();
    DocumentView& view = window->View();
    EXPECT_TRUE(inside(view, kFirstGraphFrame));
    EXPECT_EQ(view.ItemRect(kFirstGraphFrame).bottom, view.ClientRect().bottom);
    EXPECT_TRUE(view.IsItemVisible(kFirstDataField + 10));
}

TEST_F(DocumentWindowTest, AFileThatDoesNotReadGetsNoWindowAndStaysAsItWas) {
    test::WriteBytes(folder + "/bad.MDL", {'x', 'y', 'z'});
    platform::automation::QueueMessageBoxAnswer(kButtonOk);
    platform::automation::QueueFileDialogAnswer({folder + "/bad.MDL"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOpen));
    EXPECT_EQ(frame.ActiveDocument(), nullptr);
    EXPECT_EQ(test::ReadBytes(folder + "/bad.MDL"), (std::vector<unsigned char>{'x', 'y', 'z'}));
}

TEST_F(DocumentWindowTest, KeysNewSaveAndClose) {
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    platform::automation::SendKey(frame, 'N', platform::kCtrlDown);
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    // From a field: Ctrl+S is a frame key there too.
    window->View().FocusItem(kFirstTextField);
    platform::automation::SendKeyToItem(window->View(), kFirstTextField, 'S', platform::kCtrlDown);
    EXPECT_TRUE(std::filesystem::exists(folder + "/NEW1.MDL"));
    // A row typed key by key; Ctrl+I from the field commits it before Initialize runs.
    DocumentView& view = window->View();
    view.FocusItem(kFirstDataField + 10);
    platform::automation::SendTextToItem(view, kFirstDataField + 10, "0.65");
    view.FocusItem(kFirstDataField + 20);
    platform::automation::SendTextToItem(view, kFirstDataField + 20, "1m");
    platform::automation::SendKeyToItem(view, kFirstDataField + 20, 'I', platform::kCtrlDown);
    const ModelDataPart& part = *window->Document().CurrentPart;
    ASSERT_EQ(part.PointCount[0], 1);
    EXPECT_EQ(part.ColumnX[0][0], 0.65);
    EXPECT_EQ(part.ColumnY[0][0], 1e-3);
    EXPECT_EQ(view.ItemText(kFirstDataField + 20), "0.001");
    // Without the File Warning preference Close saves at once.
    platform::automation::SendKey(frame, platform::key::F(4), platform::kCtrlDown);
    EXPECT_EQ(frame.ActiveDocument(), nullptr);
    MdlDocument reread;
    ASSERT_EQ(ReadMdlFile(reread, folder + "/NEW1.MDL"), 0);
    EXPECT_EQ(reread.Parts.front().ColumnX[0][0], 0.65);
}

TEST_F(DocumentWindowTest, ExitClosesTheDocumentsAndCancelOnOneKeepsTheProgram) {
    Preferences = kPrefFileWarning;
    ASSERT_TRUE(NewDocument());
    platform::automation::QueueMessageBoxAnswer(kButtonCancel);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandExit));
    EXPECT_NE(frame.ActiveDocument(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    platform::automation::QueueMessageBoxAnswer(kButtonYes);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandExit));
    EXPECT_TRUE(std::filesystem::exists(folder + "/NEW1.MDL"));
    EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
}

TEST_F(DocumentWindowTest, StartOpensTheCommandLineFilesOrTheLastOpenFile) {
    // Words: each file opens, a missing one as a new document without a question.
    ASSERT_TRUE(NewDocument());
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSave));
    ASSERT_TRUE(frame.ExecuteCommand(kCommandClose));
    frame.OpenStartFiles({folder + "/NEW1.MDL", folder + "/other"});
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Text(), folder + "/other.MDL");
    EXPECT_TRUE(platform::automation::MessageBoxTexts().empty());
    platform::automation::QueueMessageBoxAnswer(kButtonOk);
    // Dropped files open as well.
    platform::automation::DropFiles(frame, {folder + "/dropped.MDL"});
    EXPECT_EQ(frame.ActiveDocument()->Text(), folder + "/dropped.MDL");
    // No words: the last open file, asked for when it is missing.
    ModelFrame second;
    ASSERT_TRUE(second.Create());
    LastOpenFile = folder + "/gone.MDL";
    platform::automation::QueueMessageBoxAnswer(kButtonCancel);
    second.OpenStartFiles({});
    EXPECT_EQ(second.ActiveDocument(), nullptr);
    ASSERT_FALSE(platform::automation::MessageBoxTexts().empty());
    EXPECT_NE(platform::automation::MessageBoxTexts().back().find("File gone does not exist.  Create?"),
              std::string::npos);
}

// The frame's title bar lies in the work area; a file just opened is in the File menu
// the next time it opens, and choosing it there brings its window back.
TEST_F(DocumentWindowTest, TitleBarOnTheWorkAreaAndFilesJustOpenedInTheFileMenu) {
    const platform::Rect area = platform::desktop::WorkArea(), inside = frame.WindowRect();
    EXPECT_GE(inside.top - platform::desktop::CaptionHeight(), area.top);
    EXPECT_LE(inside.bottom, area.bottom);
    for (int created = 0; created < 2; ++created) platform::automation::QueueMessageBoxAnswer(kButtonOk);
    platform::automation::DropFiles(frame, {folder + "/first.MDL", folder + "/second.MDL"});
    platform::Menu& file = *frame.menu.SubMenu(0);
    frame.OnInitMenuPopup(file, 0);
    ASSERT_NE(file.FindItem(3892), nullptr);
    EXPECT_EQ(file.FindItem(3892)->text, "&1 " + folder + "/second.MDL");
    EXPECT_EQ(file.FindItem(3893)->text, "&2 " + folder + "/first.MDL");
    EXPECT_EQ(file.At(file.Count() - 1).id, kCommandExit);
    frame.OnInitMenuPopup(file, 0);  // opened again: the same list, once
    EXPECT_EQ(file.FindPosition(kCommandExit), file.Count() - 1);
    EXPECT_EQ(file.FindPosition(3893) + 2, file.FindPosition(kCommandExit));
    ASSERT_TRUE(frame.ExecuteCommand(3893));
    EXPECT_EQ(frame.ActiveDocument()->Text(), folder + "/first.MDL");
}

TEST_F(DocumentWindowTest, PartsAndGraphsOfTheViewMenuAndDeleteData) {
    ASSERT_TRUE(NewDocument());
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 1));  // NPN
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    MdlDocument& doc = window->Document();
    DocumentView& view = window->View();
    EXPECT_EQ(view.ItemText(kPartKindText), "NPN");
    EXPECT_FALSE(Enabled(10503));
    EXPECT_TRUE(Enabled(10502));
    ASSERT_TRUE(frame.ExecuteCommand(10504));  // First Part
    EXPECT_EQ(view.ItemText(kPartKindText), "DIODE");
    EXPECT_FALSE(Enabled(10502));
    ASSERT_TRUE(frame.ExecuteCommand(10503));  // Next Part
    EXPECT_EQ(doc.CurrentPart, &doc.Parts.back());

    // One graph shown: the graph commands move it along the transistor's eight graphs.
    EXPECT_FALSE(Enabled(10506));
    ASSERT_TRUE(frame.ExecuteCommand(10507));
    EXPECT_EQ(doc.CurrentGraph[kBjt], 1);
    EXPECT_TRUE(doc.GraphShown[kBjt][1]);
    EXPECT_FALSE(doc.GraphShown[kBjt][0]);
    EXPECT_EQ(view.ItemText(kFirstGraphTitle + 1), std::string(GraphTable(kBjt, 1).title) + " Error=0%");
    ASSERT_TRUE(frame.ExecuteCommand(10509));
    EXPECT_EQ(doc.CurrentGraph[kBjt], 7);
    EXPECT_FALSE(Enabled(10507));
    ASSERT_TRUE(frame.ExecuteCommand(kCommandAllGraphs));
    EXPECT_EQ(view.CountShownGraphs(), 8);
    EXPECT_FALSE(Enabled(10506));
    // The View menu lists the graphs, each checked while shown.
    platform::Menu& viewMenu = *frame.menu.SubMenu(4);
    frame.OnInitMenuPopup(viewMenu, 4);
    frame.OnInitMenuPopup(viewMenu, 4);
    ASSERT_NE(viewMenu.FindItem(kCommandFirstGraphItem + 7), nullptr);
    EXPECT_EQ(viewMenu.FindItem(kCommandFirstGraphItem + 8), nullptr);
    EXPECT_EQ(viewMenu.FindItem(kCommandFirstGraphItem)->text, GraphTable(kBjt, 0).title);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstGraphItem + 2));
    EXPECT_FALSE(doc.GraphShown[kBjt][2]);
    EXPECT_EQ(view.CountShownGraphs(), 7);
    SavePicture(*window, "model_document_window_npn.png");
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOneGraph));
    EXPECT_TRUE(view.OneGraphMode());
    EXPECT_EQ(view.CountShownGraphs(), 1);
    EXPECT_TRUE(doc.GraphShown[kBjt][7]);

    // Delete Data removes the row of the field the focus is in.
    ASSERT_TRUE(frame.ExecuteCommand(10504));
    for (int r = 0; r < 3; ++r) {
        view.SetItemText(kFirstDataField + 10 + r, std::to_string(r + 1));
        view.SetItemText(kFirstDataField + 20 + r, std::to_string(10 * (r + 1)));
    }
    EXPECT_FALSE(Enabled(kCommandDeleteData));
    view.FocusItem(kFirstDataField + 11);
    platform::automation::SendKeyToItem(view, kFirstDataField + 11, 'D', platform::kCtrlDown);
    const ModelDataPart& diode = doc.Parts.front();
    ASSERT_EQ(diode.PointCount[0], 2);
    EXPECT_EQ(diode.ColumnX[0][1], 3);
    EXPECT_EQ(view.ItemText(kFirstDataField + 21), "30");
    EXPECT_EQ(view.ItemText(kFirstDataField + 22), "");
}

TEST_F(DocumentWindowTest, EditCommandsWorkOnTheFocusedFieldAndCopyFrontWindowTakesAPicture) {
    ASSERT_TRUE(NewDocument());
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    DocumentView& view = window->View();
    // No field has the focus: only Select All waits for one, the others are greyed.
    for (int id : {10300, 10301, 10302, 10304}) EXPECT_FALSE(Enabled(id)) << id;
    view.FocusItem(kFirstTextField + 1);
    platform::automation::SendTextToItem(view, kFirstTextField + 1, "1N914");
    EXPECT_TRUE(Enabled(10300));
    EXPECT_FALSE(Enabled(10302));  // nothing selected
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSelectAll));
    ASSERT_TRUE(frame.ExecuteCommand(10302));
    EXPECT_EQ(platform::clipboard::Text(), "1N914");
    ASSERT_TRUE(frame.ExecuteCommand(10304));
    EXPECT_EQ(view.ItemText(kFirstTextField + 1), "");
    ASSERT_TRUE(frame.ExecuteCommand(10303));
    ASSERT_TRUE(frame.ExecuteCommand(10303));
    EXPECT_EQ(view.ItemText(kFirstTextField + 1), "1N9141N914");
    ASSERT_TRUE(frame.ExecuteCommand(10300));
    EXPECT_EQ(view.ItemText(kFirstTextField + 1), "1N914");
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSave));
    EXPECT_EQ(window->Document().CurrentPart->Texts[1], "1N914");

    platform::clipboard::Clear();
    ASSERT_TRUE(frame.ExecuteCommand(kCommandCopyWindow));
    const platform::Image picture = platform::clipboard::GetImage();
    EXPECT_EQ(picture.Width(), window->Grab().Width());
}

// A row whose fields the user empties goes from the table and the file; one emptied
// field of a row keeps its value (an empty field is no zero).
TEST_F(DocumentWindowTest, EmptiedRowsGoAndEmptiedFieldsKeepTheirValues) {
    ASSERT_TRUE(NewDocument());
    DocumentView& view = frame.ActiveDocument()->View();
    const char* rows[][2] = {{"0.6", "1u"}, {"0.7", "10u"}, {"0.8", "100u"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            view.FocusItem(kFirstDataField + 10 * (c + 1) + r);  // the table's last two columns
            platform::automation::SendTextToItem(view, kFirstDataField + 10 * (c + 1) + r, rows[r][c]);
        }
    platform::automation::SendKeyToItem(view, kFirstDataField + 22, 'S', platform::kCtrlDown);
    // The middle row emptied, and the first row's Y alone; Ctrl+S from a field stores.
    for (int id : {kFirstDataField + 11, kFirstDataField + 21, kFirstDataField + 20}) view.SetItemText(id, "");
    platform::automation::SendKeyToItem(view, kFirstDataField + 20, 'S', platform::kCtrlDown);
    MdlDocument reread;
    ASSERT_EQ(ReadMdlFile(reread, folder + "/NEW1.MDL"), 0);
    const ModelDataPart& part = reread.Parts.front();
    ASSERT_EQ(part.PointCount[0], 2);
    EXPECT_EQ(part.ColumnX[0][0], 0.6);
    EXPECT_EQ(part.ColumnY[0][0], 1e-6);
    EXPECT_EQ(part.ColumnX[0][1], 0.8);
    EXPECT_EQ(view.ItemText(kFirstDataField + 20), "1e-06");
    EXPECT_EQ(view.ItemText(kFirstDataField + 12), "");
}

// A current of zero has no place on the logarithmic If axis: typed into a row's If, it is
// refused and the row keeps its current; a row begun with its Vf alone stays out of the
// axis' range (its zero stood for 1e-60).
TEST_F(DocumentWindowTest, ZeroCurrentsAreRefusedAndStayOffTheLogarithmicAxis) {
    ASSERT_TRUE(NewDocument());
    DocumentView& view = frame.ActiveDocument()->View();
    const ModelDataPart& part = *frame.ActiveDocument()->Document().CurrentPart;
    auto type = [&](int column, int row, const char* text) {
        const int id = kFirstDataField + 10 * column + row;
        view.FocusItem(id);
        view.SetItemText(id, "");
        platform::automation::SendTextToItem(view, id, text);
        view.OnControlNotify(id, platform::Notify::KillFocus);  // the focus leaves the field
    };
    type(1, 0, "0.6");
    type(2, 0, "1u");
    type(1, 1, "0.7");
    type(2, 1, "10u");
    type(2, 1, "0");
    ASSERT_EQ(part.PointCount[0], 2);
    EXPECT_DOUBLE_EQ(part.ColumnY[0][1], 1e-5);
    EXPECT_EQ(view.ItemText(kFirstDataField + 21), "1e-05");
    type(1, 2, "0.8");
    ASSERT_EQ(part.PointCount[0], 3);
    const GraphPlot& plot = view.Plot(0);
    ASSERT_TRUE(plot.logY);
    EXPECT_GE(plot.yMin, -8) << "the If axis reaches down to 1e" << plot.yMin;
}

TEST_F(DocumentWindowTest, TableSignsAndRowLimits) {
    // (type, polarity, graph, axis, sign)
    const int cases[][5] = {{kDiode, kNType, 0, 0, 1}, {kMosfet, kNType, 2, 1, 1}, {kMosfet, kPType, 2, 1, -1},
                            {kMosfet, kPType, 0, 0, -1}, {kMosfet, kPType, 0, 1, 1}, {kJfet, kNType, 3, 0, -1},
                            {kJfet, kPType, 0, 1, -1}, {kJfet, kPType, 2, 0, 1}};
    for (const auto& c : cases) EXPECT_EQ(AxisSign(c[0], c[1], c[2], c[3]), c[4]) << c[0] << c[1] << c[2] << c[3];
    MdlDocument doc;
    doc.Parts.push_back(NewPart(kJfet, kNType));
    doc.CurrentPart = &doc.Parts.back();
    // A typed X of a JFET's first graph is stored with its sign turned.
    EXPECT_TRUE(SetDataValue(doc, 0, 2, 1.5));
    EXPECT_EQ(doc.CurrentPart->PointCount[0], 3);
    EXPECT_EQ(doc.CurrentPart->ColumnX[0][2], -1.5);
    EXPECT_FALSE(SetDataValue(doc, 0, 2, 1.5));
    EXPECT_TRUE(SetDataValue(doc, 1, 1000, 2));
    EXPECT_EQ(doc.CurrentPart->PointCount[0], 1001);
    EXPECT_FALSE(SetDataValue(doc, 1, 1001, 2));
    EXPECT_EQ(doc.CurrentPart->PointCount[0], 1001);
}

// On graphs whose table turns the sign of a column (a P-channel MOSFET's output
// characteristics, an N-channel JFET's transfer curve), a row begun in one field shows
// its other fields as "0"; they showed "-0", and a value typed after it was read wrong
// ("-0-2" as 0, "-02" as -2).
TEST_F(DocumentWindowTest, ARowBegunInOneFieldTakesTheOthersWithTheirSigns) {
    struct Case {
        int addPart, graph;
        struct Field { int column; const char *typed, *shown; };
        std::vector<Field> fields;  // in typing order
        double x, y, z;             // the values stored
    };
    const Case cases[] = {
        // PMOS "Ids vs. Vds": Vds, Ids, Vgs as the data sheet gives them, all negative.
        {4, 2, {{0, "-3", "-3"}, {1, "-2", "-2"}, {2, "-6", "-6"}}, 3, 2, 6},
        // NJFET "Id vs. Vgs": the current first, then the (negative) gate voltage.
        {5, 0, {{2, "4m", "0.004"}, {1, "-1.5", "-1.5"}}, 1.5, 4e-3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addPart);
        ASSERT_TRUE(NewDocument());
        ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + c.addPart));
        if (c.graph != 0) {
            ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstGraphItem + c.graph));
        }
        DocumentView& view = frame.ActiveDocument()->View();
        const ModelDataPart& part = *frame.ActiveDocument()->Document().CurrentPart;
        ASSERT_EQ(frame.ActiveDocument()->Document().CurrentGraph[part.DeviceType], c.graph);
        for (const Case::Field& f : c.fields) {
            const int id = kFirstDataField + 10 * f.column;
            // The field clicked at its right: the focus, and the caret behind what it shows.
            view.FocusItem(id);
            platform::automation::SendMouseToItem(view, id, platform::MouseAction::LeftDown, {60, 8},
                                                  platform::kLeftButton);
            platform::automation::SendMouseToItem(view, id, platform::MouseAction::LeftUp, {60, 8});
            if (&f != &c.fields.front()) {
                EXPECT_EQ(view.ItemText(id), "0");
            }
            platform::automation::SendTextToItem(view, id, f.typed);
            // The focus leaves the field (an offscreen window gets no focus events).
            view.OnControlNotify(id, platform::Notify::KillFocus);
        }
        ASSERT_EQ(part.PointCount[c.graph], 1);
        EXPECT_DOUBLE_EQ(part.ColumnX[c.graph][0], c.x);
        EXPECT_DOUBLE_EQ(part.ColumnY[c.graph][0], c.y);
        if (c.graph == 2) {
            EXPECT_DOUBLE_EQ(part.ColumnZ[c.graph][0], c.z);
        }
        for (const Case::Field& f : c.fields) EXPECT_EQ(view.ItemText(kFirstDataField + 10 * f.column), f.shown);
        ASSERT_TRUE(frame.ExecuteCommand(kCommandClose));
    }
}

// A new MOSFET starts from the Model Defaults threshold of its channel: a P-channel part
// was added with VTO = +3, a depletion device, and kept it in its model text through fits
// of the graphs that only start VTO (Gfs vs. Ids optimizes W and RS).
TEST_F(DocumentWindowTest, ANewMosfetStartsAsAnEnhancementDeviceOfItsChannel) {
    ASSERT_TRUE(NewDocument());
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 3));  // NMOS
    frame.ActiveDocument()->View().SetItemText(kFirstTextField, "NCH");
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 4));  // PMOS
    DocumentView& view = frame.ActiveDocument()->View();
    view.SetItemText(kFirstTextField, "PCH");
    view.SetItemText(kFirstDataField + 10, "1");
    view.SetItemText(kFirstDataField + 20, "1.2");
    view.CommitFields();
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOptimize));
    platform::automation::QueueFileDialogAnswer({folder + "/MOS.LIB"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandCreateSpice));
    const std::string text = test::ReadText(folder + "/MOS.LIB");
    const size_t n = text.find(".MODEL NCH NMOS ("), p = text.find(".MODEL PCH PMOS (");
    ASSERT_NE(n, std::string::npos) << text;
    ASSERT_NE(p, std::string::npos) << text;
    EXPECT_NE(text.substr(n, p - n).find("(VTO=3 "), std::string::npos) << text;
    EXPECT_NE(text.substr(p).find("(VTO=-3 "), std::string::npos) << text;
}

// The fields of a row begun in another field show "0"; a click into one selects that
// digit, so that a negative value typed there replaces it ("0-2000" read as 0 before).
TEST_F(DocumentWindowTest, AValueTypedIntoARowsZeroFieldReplacesTheZero) {
    ASSERT_TRUE(NewDocument());
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 8));  // core: H, B, Region
    DocumentView& view = frame.ActiveDocument()->View();
    const ModelDataPart& part = *frame.ActiveDocument()->Document().CurrentPart;
    const struct { int column; const char* typed; } fields[] = {{0, "-1"}, {1, "-2000"}, {2, "2"}};
    for (const auto& f : fields) {
        const int id = kFirstDataField + 10 * f.column;
        view.FocusItem(id);
        platform::automation::SendMouseToItem(view, id, platform::MouseAction::LeftDown, {60, 8},
                                              platform::kLeftButton);
        platform::automation::SendMouseToItem(view, id, platform::MouseAction::LeftUp, {60, 8});
        if (f.column > 0) {
            EXPECT_EQ(view.ItemText(id), "0");
        }
        platform::automation::SendTextToItem(view, id, f.typed);
        // The focus leaves the field (an offscreen window gets no focus events).
        view.OnControlNotify(id, platform::Notify::KillFocus);
    }
    ASSERT_EQ(part.PointCount[0], 1);
    EXPECT_EQ(part.ColumnX[0][0], -1);
    EXPECT_EQ(part.ColumnY[0][0], -2000);
    EXPECT_EQ(part.ColumnZ[0][0], 2);
}

// The parameter fields show what the part holds: a new diode's series resistance of 1 mOhm
// counts as none, in the field as in the part and in its file.
TEST_F(DocumentWindowTest, ParameterFieldsShowWhatThePartHoldsAndKeeps) {
    ASSERT_TRUE(NewDocument());
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart));  // a second diode, shown at once
    MdlDocument& doc = window->Document();
    DocumentView& view = window->View();
    auto shown = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < 3; ++i) texts.push_back(view.ItemText(kFirstParamField + i));
        return texts;
    };
    auto held = [&] {
        std::vector<std::string> texts;
        const ModelDataPart& part = *doc.CurrentPart;
        for (const char* name : {"IS", "N", "RS"}) {
            char text[40];
            std::snprintf(text, sizeof text, "%g", part.Params[FindParam(ModelKind(part), name)]);
            texts.push_back(text);
        }
        return texts;
    };
    EXPECT_EQ(shown(), held());
    const std::vector<std::string> before = shown();
    EXPECT_EQ(before[2], "0");

    // Saved, closed and opened again: the second part shows the same values.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSave));
    ASSERT_TRUE(frame.ExecuteCommand(kCommandClose));
    platform::automation::QueueFileDialogAnswer({folder + "/NEW1.MDL"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOpen));
    DocumentWindow* again = frame.ActiveDocument();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Document().Parts.size(), 2u);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandLastPart));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(again->View().ItemText(kFirstParamField + i), before[i]) << i;
}
}  // namespace document_window
}  // namespace ob7::modelfit
