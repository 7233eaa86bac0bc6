// Find Model Name in its three scopes, the translation of a library to SPICE text and back
// from the windows' commands, and the library parameter check with its report.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document_openers.h"
#include "app/program_accelerators.h"
#include "app/text_circuit_frame.h"
#include "circuit/views/text_window.h"
#include "foundation/paths.h"
#include "library_editors/models/library_form.h"
#include "library_editors/models/model_library_window.h"
#include "library_editors/models/parameter_limits.h"
#include "netlist/model_library.h"
#include "netlist/views/circuit_view_commands.h"
#include "platform/automation.h"
#include "platform/input.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace library_search_check {

constexpr int kCmdFileOpen = 57601, kCmdCheckLibrary = 17313, kCmdTextToLibrary = 18502;
constexpr int kScopeType = 18301, kScopeLibrary = 18302, kScopeDisk = 18303, kFindEdit = 18304;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A library file of models (type, name, memo) with some values set by name.
struct ModelRow {
    int type;
    const char* name;
    std::vector<std::pair<const char*, double>> values;
};
void WriteLibrary(const std::string& path, const std::vector<ModelRow>& rows) {
    ModelLibrary library;
    for (const ModelRow& row : rows) {
        LibraryModel* m = library.AddModelQuiet(row.type);
        std::strcpy(m->name, row.name);
        for (const auto& [name, value] : row.values) m->values[FindModelParam(row.type, name)] = value;
    }
    ASSERT_EQ(library.Save(path.c_str()), 0);
}

struct LibrarySearch : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7lbrfind", platform::Rect{0, 0, 1100, 760});
        InstallDocumentOpeners();
        InstallCircuitViewCommands();  // the text window's translation back to a library
        frame.Show(true);
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            return ExecuteProgramAccelerator(frame, event);
        };
        fs::create_directories(folder / "library");
        SetDefaultPath(kLibraryPath, (folder / "library").string());
        sample = (folder / "SAMPLE.LBR").string();
        fs::copy_file(fs::path(OB7_SHIPPED_DATA) / "SAMPLE.LBR", sample, fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        TestApp().preTranslate = nullptr;
        automation::ClearAnswers();
        CloseFrame();
    }
    CLBRFrame* Open(const std::string& path) {
        automation::QueueFileDialogAnswer({path});
        EXPECT_TRUE(frame.ExecuteCommand(kCmdFileOpen));
        return dynamic_cast<CLBRFrame*>(GetTopFrame());
    }
    // Ctrl+F in the window: the dialog searches each (scope, text) in turn, then closes.
    void Find(CLBRFrame& window, std::vector<std::pair<int, std::string>> searches, const std::string& png = {}) {
        automation::QueueModalScript([searches, png](platform::Dialog& d) {
            for (const auto& [scope, text] : searches) {
                automation::ClickItem(d, scope);
                d.SetItemText(kFindEdit, text);
                automation::ClickItem(d, 1);
                EXPECT_TRUE(d.IsModalRunning());  // OK searches and stays open
            }
            if (!png.empty()) { EXPECT_TRUE(d.Grab().SavePng(PngPath(png))); }
            return 2;
        });
        window.view.SetFocus();
        automation::SendKey(window.view, 'F', platform::kCtrlDown);
        EXPECT_EQ(automation::PendingAnswers(), 0);
    }
    std::string sample;
};


// The current type's scope matches the list lines with wildcards; the library's scope
// switches the type; the disk scope finds a name typed out in full in a library file of
// the library folder and opens it at that model.
TEST_F(LibrarySearch, FindModelNameInTypeLibraryAndDisk) {
    WriteLibrary((folder / "library" / "parts.LBR").string(), {{kModelNpn, "QFAR", {{"BF", 321}}}, {kModelDiode, "DFAR", {}}});
    WriteLibrary((folder / "library" / "other.b.LBR").string(), {{kModelDiode, "DHIDDEN", {}}});
    CLBRFrame* window = Open(sample);
    ASSERT_NE(window, nullptr);
    CLBRDraw& view = window->view;
    view.SelectModelType(kModelDiode);

    Find(*window, {{kScopeType, "dz*"}});
    EXPECT_STREQ(view.CurrentModel()->name, "DZSAMPLE");
    EXPECT_TRUE(reports.texts.empty());

    // Not in the current type: "No items found."; the library's scope switches the type.
    Find(*window, {{kScopeType, "QN*"}, {kScopeLibrary, "QN*"}}, "find_model_name.png");
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts[0].rfind("15049: ", 0), 0u) << reports.texts[0];
    EXPECT_EQ(view.CurrentType(), kModelNpn);
    EXPECT_STREQ(view.CurrentModel()->name, "QNSAMPLE");
    reports.texts.clear();

    // On disk a pattern does not match a file's model; the full name opens its library.
    Find(*window, {{kScopeDisk, "QF*"}});
    ASSERT_EQ(reports.texts.size(), 1u);
    reports.texts.clear();
    Find(*window, {{kScopeDisk, "qfar"}});
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    auto* found = dynamic_cast<CLBRFrame*>(GetTopFrame());
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found, window);
    EXPECT_EQ(fs::path(found->GetTitle()).filename(), "parts.LBR");
    EXPECT_EQ(found->view.CurrentType(), kModelNpn);
    EXPECT_STREQ(found->view.CurrentModel()->name, "QFAR");
    EXPECT_EQ(found->view.Parameters().ItemText(found->view.Parameters().EditIdOfParameter(FindModelParam(kModelNpn, "BF"))),
              "321");
    // A library that the default library names outside the library folder is searched too.
    WriteLibrary((folder / "named.lbr").string(), {{kModelPnp, "QNAMED", {}}});
    std::ofstream(folder / "NOM.LIB") << "* default library\n.LIB \"" << (folder / "named.lbr").string() << "\"\n";
    Find(*window, {{kScopeDisk, "QNAMED"}});
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_EQ(fs::path(GetTopFrame()->GetTitle()).filename(), "named.lbr");
    // A file of more dots is searched under its own name.
    Find(*window, {{kScopeDisk, "DHIDDEN"}});
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_EQ(fs::path(GetTopFrame()->GetTitle()).filename(), "other.b.LBR");
}

// File/Translate/Binary Library to SPICE Text File writes every named model as a .MODEL
// statement under its memo and shows the text; the text window's translation back to a
// binary library gives the same values.
TEST_F(LibrarySearch, TranslationToTextAndBackKeepsTheValues) {
    CLBRFrame* window = Open(sample);
    ASSERT_NE(window, nullptr);
    const std::string text = (folder / "SAMPLE.LIB").string();
    automation::QueueFileDialogAnswer({text});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdLibraryToText));
    const std::string written = ReadAll(text);
    EXPECT_EQ(written.rfind("*****\n* SAMPLE.LIB", 0), 0u) << written.substr(0, 80);
    EXPECT_NE(written.find("*** Sample small-signal diode\n.MODEL DSAMPLE D ("), std::string::npos) << written;
    EXPECT_EQ(written.find('\r'), std::string::npos);
    auto* textWindow = dynamic_cast<CTxtFrame*>(GetTopFrame());
    ASSERT_NE(textWindow, nullptr);
    EXPECT_EQ(textWindow->GetTitle(), text);

    const std::string back = (folder / "BACK.LBR").string();
    automation::QueueFileDialogAnswer({back});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdTextToLibrary));
    ModelLibrary original, roundTrip;
    ASSERT_EQ(original.Load(sample.c_str(), false), 0);
    ASSERT_EQ(roundTrip.Load(back.c_str(), false), 0);
    ASSERT_EQ(roundTrip.Count(), original.Count());
    for (LibraryModel* m = original.First(); m; m = ModelLibrary::Next(m)) {
        const int index = FindModelInLibrary(roundTrip, m->name, m->modelType);
        ASSERT_GE(index, 0) << m->name;
        const LibraryModel* r = roundTrip.FindNth(m->modelType, index);
        for (int i = 0; i < ModelTypeRow(m->modelType).paramCount; ++i)
            EXPECT_EQ(r->values[i], m->values[i]) << m->name << " " << ModelTypeRow(m->modelType).params[i].name;
    }
}

// Windows/Check Model Library Parameters checks the default library and the libraries
// it names against the limits: every value below its min or above its max is reported
// in "Sanity.doc", which opens in a text window; a value at its max is not.
TEST_F(LibrarySearch, LibraryCheckReportsEveryParameterOutOfItsLimits) {
    std::ofstream(folder / "default.san") << "[Main]\nFileType=SAN\n\n[Diode]\nIS=0,1E-3\nN=none,5\n"
                                             ";RS=None,None\n\n[NPN]\nBF=10,1000\n\n[NMOS level 8]\nTOX=1E-9,1E-7\n";
    LoadAllParameterLimits();
    WriteLibrary((folder / "library" / "bad.lbr").string(),
                 {{kModelDiode, "DBAD", {{"IS", 1e-2}, {"N", 5}, {"RS", 1e9}}},
                  {kModelNpn, "QBAD", {{"BF", 5}}},
                  {kModelNmos8, "MBAD", {{"TOX", 1e-6}}},
                  {kModelDiode, "", {}}});
    std::ofstream(folder / "NOM.LIB") << "* default library\n.LIB bad.lbr\n.MODEL DTEXT D (N=7)\n.MODEL DNEG D (IS=-1)\n.MODEL DBROKEN XYZ (IS=1)\n"
                                         ".SUBCKT X 1 2\n.MODEL DINSIDE D (N=9)\n.ENDS\n";
    ASSERT_TRUE(frame.ExecuteCommand(kCmdCheckLibrary));
    // A message of the check (the statement of an unknown type) goes into the report, not
    // a box.
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    std::string report;
    bool messageLine = false;
    std::istringstream lines(ReadAll(UserFilePath("Sanity.doc")));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("\t", 0) == 0 && line.rfind("\tParameter ", 0) != 0 && line.rfind("\tMissing ", 0) != 0) {
            messageLine |= line == "\tIllegal model type 'XYZ'.";
            continue;
        }
        report += line + "\n";
    }
    EXPECT_TRUE(messageLine);
    const std::string expected = std::string("File:") + (folder / "NOM.LIB").string() + "\n" +
                                 "\tParameter N=7 is too big(max=5) in model DTEXT.\n" +
                                 "\tParameter IS=-1 is too small(min=0) in model DNEG.\n" +
                                 "File:" + (folder / "library" / "bad.lbr").string() + "\n" +
                                 "\tParameter IS=10M is too big(max=1M) in model DBAD.\n" +
                                 "\tParameter BF=5 is too small(min=10) in model QBAD.\n" +
                                 "\tParameter TOX=1U is too big(max=100N) in model MBAD.\n" +
                                 "\tMissing model name for Diode\n";
    EXPECT_EQ(report, expected);
    auto* shown = dynamic_cast<CTxtFrame*>(GetTopFrame());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetTitle(), UserFilePath("Sanity.doc"));
    EXPECT_TRUE(shown->Grab().SavePng(PngPath("library_check_report.png")));
}

// A library that the default library names but that is not found is noted in the report
// as a file that could not be opened; the check goes on with the next one.
TEST_F(LibrarySearch, LibraryCheckNotesALibraryThatIsNotFound) {
    std::ofstream(folder / "default.san") << "[Diode]\nIS=0,1E-3\n";
    LoadAllParameterLimits();
    std::ofstream(folder / "NOM.LIB") << ".LIB gone.lib\n.LIB here.lib\n";
    std::ofstream(folder / "here.lib") << ".MODEL DHERE D (IS=-1)\n";
    ASSERT_TRUE(frame.ExecuteCommand(kCmdCheckLibrary));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    const std::string report = ReadAll(UserFilePath("Sanity.doc"));
    EXPECT_NE(report.find("File:gone.lib\n\tError opening file gone.lib\n"), std::string::npos) << report;
    EXPECT_NE(report.find("File:" + (folder / "here.lib").string() + "\n\tParameter IS=-1 is too small"),
              std::string::npos)
        << report;
}

// The limits file: "none" in any case is no limit, a parameter with neither limit is
// written as a comment and reads back without limits; "user.san" replaces the defaults.
TEST_F(LibrarySearch, LimitFilesReadAndWrite) {
    std::ofstream(folder / "default.san") << "[diode]\n  is = none , 5\nN=1+1,None\n";
    LoadAllParameterLimits();
    const ParameterLimit is = ParameterLimitsOf(kModelDiode)[FindModelParam(kModelDiode, "IS")];
    EXPECT_TRUE(is.noMin);
    EXPECT_FALSE(is.noMax);
    EXPECT_EQ(is.max, 5);
    EXPECT_EQ(ParameterLimitsOf(kModelDiode)[FindModelParam(kModelDiode, "N")].min, 2);
    ASSERT_EQ(WriteParameterLimits(), 0);
    const std::string user = ReadAll(UserFilePath("user.san"));
    EXPECT_NE(user.find("\n[Diode]\n;LEVEL=None,None\nIS=None,5\nN=2,None\n"), std::string::npos) << user;
    EXPECT_NE(user.find("\n;RS=None,None\n"), std::string::npos);
    std::ofstream(folder / "default.san") << "[Diode]\nRS=1,2\n";
    LoadAllParameterLimits();  // user.san replaces the defaults
    EXPECT_TRUE(ParameterLimitsOf(kModelDiode)[FindModelParam(kModelDiode, "RS")].noMin);
    EXPECT_EQ(ParameterLimitsOf(kModelDiode)[FindModelParam(kModelDiode, "IS")].max, 5);
    fs::remove(UserFilePath("user.san"));
}

// Options/Model Parameter Limits Editor: a typed limit is live at once and OK writes it
// to user.san; after an edit and Default, Cancel leaves the limits as they were.
TEST_F(LibrarySearch, LimitsEditorEditsDefaultsAndCancels) {
    constexpr int kTypeList = 20601, kFirstName = 20602, kFirstMin = 20618, kFirstMax = 20626, kDefault = 1059;
    std::ofstream(folder / "default.san") << "[Diode]\nIS=1E-20,1\n";
    fs::remove(UserFilePath("user.san"));
    LoadAllParameterLimits();
    const int is = FindModelParam(kModelDiode, "IS");
    const auto chooseDiode = [](platform::Dialog& d) {
        for (int i = 0; i < d.ItemCount(kTypeList); ++i)
            if (d.ItemString(kTypeList, i) == "Diode") d.SetCurSel(kTypeList, i);
        d.OnControlNotify(kTypeList, platform::Notify::SelChange);
    };
    automation::QueueModalScript([&](platform::Dialog& d) {
        chooseDiode(d);
        EXPECT_EQ(d.ItemText(kFirstName + is), "IS");
        EXPECT_EQ(d.ItemText(kFirstMax + is), "1");
        d.SetItemText(kFirstMax + is, " none ");
        d.OnControlNotify(kFirstMax + is, platform::Notify::KillFocus);
        d.SetItemText(kFirstMin + is, "2*1e-15");
        d.OnControlNotify(kFirstMin + is, platform::Notify::KillFocus);
        EXPECT_EQ(d.ItemText(kFirstMax + is), "None");
        EXPECT_TRUE(ParameterLimitsOf(kModelDiode)[is].noMax);
        EXPECT_TRUE(d.Grab().SavePng(PngPath("parameter_limits_editor.png")));
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(20600));
    EXPECT_NE(ReadAll(UserFilePath("user.san")).find("\nIS=2F,None\n"), std::string::npos)
        << ReadAll(UserFilePath("user.san"));

    automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(kFirstMin + is), "2F");  // the last type shown again
        d.SetItemText(kFirstMin + is, "5");
        d.OnControlNotify(kFirstMin + is, platform::Notify::KillFocus);
        automation::ClickItem(d, kDefault);
        EXPECT_EQ(d.ItemText(kFirstMax + is), "1");
        automation::ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(20600));
    const ParameterLimit kept = ParameterLimitsOf(kModelDiode)[is];
    EXPECT_FALSE(kept.noMin);
    EXPECT_EQ(kept.min, 2e-15);
    EXPECT_TRUE(kept.noMax);
    fs::remove(UserFilePath("user.san"));
}

}  // namespace library_search_check
