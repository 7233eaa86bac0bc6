// The settings file "model.dat": both forms, defaults, and the recent files.

#include <gtest/gtest.h>

#include "modelfit/model_batch.h"
#include "modelfit/model_data.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_settings.h"
#include "modelfit_test_files.h"

namespace ob7::modelfit {
namespace {

// Round-trips the program's settings through text and disk, and pins what each kind of input
// leaves in the global settings variables. A case either sets the globals, writes them with
// SettingsText or SaveSettings and reads them back, or feeds literal text to ReadSettingsText and
// inspects the result. Those globals are shared by the whole process, so the fixture restores the
// defaults before and after each case. Cases that touch UserName, CompanyName or BatchFlags put
// them back by hand.
class ModelSettings : public ::testing::Test {
protected:
    void SetUp() override { SetDefaultSettings(); }
    void TearDown() override { SetDefaultSettings(); }
};

TEST_F(ModelSettings, SectionedTextReadsBackEqual) {
    SetModelLibPath("/models;/more models");
    LastOpenFile = "/data/last.MDL";
    Tolerances[0] = "2u";
    Preferences = 0x1805;
    HelpBarSetting = true;
    CurveColor = 12;
    ScaleColor = 1;
    RecentFiles[0] = "/a.MDL";
    RecentFiles[3] = "/d.MDL";
    const int is = FindParam(1, "IS");
    ModelDefaults[kDiode][is].Initial = 3e-15;
    ModelDefaults[kCore][FindParam(8, "MS")].Maximum = 5e9;
    const std::string text = SettingsText();
    EXPECT_NE(text.find("[Main]\nFileType=MODEL.DAT\nVersion=7.00\n"), std::string::npos);
    EXPECT_NE(text.find("\n\n[Global Settings]\nTOL=2u\nRELPERCENTTOL=1m\nPERCENTTOL=1\n"), std::string::npos);
    // Slots count from 0 and keys from 1, so RecentFiles[3] is written as FILE_4.
    EXPECT_NE(text.find("FILE_4=/d.MDL\n"), std::string::npos);
    // A row holds minimum, initial, maximum. Here 3e-15 becomes 3F and 1e-5 becomes 10U, while
    // 1e-35 is written with an exponent.
    EXPECT_NE(text.find("DIODE IS=1.00000e-35,3F,10U\n"), std::string::npos);
    EXPECT_NE(text.find("MOSFET VTO=-1.00000e+39,3,1.00000e+39\n"), std::string::npos);
    // An entry without limits writes N/A for both bounds but keeps its initial value; one with no
    // initial value writes "undefined".
    EXPECT_NE(text.find("DIODE BV=N/A,500,N/A\n"), std::string::npos);
    EXPECT_NE(text.find("MOSFET NSS=N/A,undefined,N/A\n"), std::string::npos);
    // Without this reset the checks below would pass on values left over from the lines above.
    SetDefaultSettings();
    ASSERT_EQ(ReadSettingsText(text), 0);
    EXPECT_EQ(ModelLibPath(), "/models;/more models");
    EXPECT_EQ(LastOpenFile, "/data/last.MDL");
    EXPECT_EQ(Tolerances[0], "2u");
    EXPECT_EQ(Preferences, 0x1805);
    EXPECT_TRUE(HelpBarSetting);
    EXPECT_EQ(CurveColor, 12);
    EXPECT_EQ(ScaleColor, 1);
    EXPECT_EQ(RecentFiles[3], "/d.MDL");
    EXPECT_DOUBLE_EQ(ModelDefaults[kDiode][is].Initial, 3e-15);
    EXPECT_DOUBLE_EQ(ModelDefaults[kCore][FindParam(8, "MS")].Maximum, 5e9);
    // Writing once more covers what is not checked singly, such as the empty recent-file slots and
    // the other default rows.
    EXPECT_EQ(SettingsText(), text);
}

TEST_F(ModelSettings, KeysInAnyCaseAndAnEmptyOpen) {
    const std::string text =
        "[main]\nfiletype=model.dat\nOpen\n\n[GLOBAL SETTINGS]\ntol=5u\n\n[preferences]\n"
        "operational options=3\nhelp bar=yes\ncurve color=99\n\n[Model Defaults]\n"
        "diode n=0.6,1.5,2\nNOSUCH TYPE=1,2,3\nDIODE NOSUCH=1,2,3\n";
    // Rows naming an unknown type or parameter are skipped, and the read still succeeds.
    ASSERT_EQ(ReadSettingsText(text), 0);
    EXPECT_EQ(LastOpenFile, "");
    EXPECT_EQ(Tolerances[0], "5u");
    EXPECT_EQ(Preferences, 3);
    EXPECT_TRUE(HelpBarSetting);
    EXPECT_EQ(CurveColor, 4);  // 99 is no palette index
    const ModelDefault& n = ModelDefaults[kDiode][FindParam(1, "N")];
    EXPECT_EQ(n.Minimum, 0.6);
    EXPECT_EQ(n.Initial, 1.5);
    EXPECT_EQ(n.Maximum, 2);
    EXPECT_EQ(n.NoLimit, 0);
}

TEST_F(ModelSettings, WithoutItsFileTypeTheFileLeavesTheDefaults) {
    // Nothing is applied, not even the well-formed keys after the missing FileType: TOL=9 leaves
    // "1u".
    EXPECT_EQ(ReadSettingsText("[Main]\nOpen=/x.MDL\n[Global Settings]\nTOL=9\n"), 15055);
    EXPECT_EQ(LastOpenFile, "");
    EXPECT_EQ(Tolerances[0], "1u");
    EXPECT_EQ(ReadSettingsText(""), 15055);
}

TEST_F(ModelSettings, AToleranceLongerThanItsFieldIsRefused) {
    // Only the overlong key is dropped; the read returns 0 and still takes the PERCENTTOL after
    // it.
    ASSERT_EQ(ReadSettingsText("[Main]\nFileType=MODEL.DAT\n[Global Settings]\nTOL=1.000000000000001u\nPERCENTTOL=2\n"), 0);
    EXPECT_EQ(Tolerances[0], "1u");
    EXPECT_EQ(Tolerances[2], "2");
    // Tolerances are kept as text; TOL and PERCENTTOL get their numbers from this call, so it must
    // follow the read.
    ConvertTolerances();
    EXPECT_EQ(TOL, 1e-6);
    EXPECT_EQ(PERCENTTOL, 2);
}

// This form has no keys, so a line's position gives its meaning, and a count comes before the
// tolerances and the recent files. After the tolerances come the help bar, last file, preferences
// and five colors on one line.
TEST_F(ModelSettings, OlderFormInItsOrder) {
    // Five tolerances (the last two passed over) and ten recent files (two dropped).
    std::string text = "5\n/lib/models\n5\n3u\n4m\n2\n7\n8\n1\n/data/last.mdl\n2049\n1,2,3,5,6\n10\n";
    for (int i = 0; i < 10; ++i) text += "/r" + std::to_string(i) + ".mdl\n";
    ASSERT_EQ(ReadSettingsText(text), 0);
    EXPECT_EQ(ModelLibPath(), "/lib/models");
    EXPECT_EQ(Tolerances[0], "3u");
    EXPECT_EQ(Tolerances[1], "4m");
    EXPECT_EQ(Tolerances[2], "2");
    EXPECT_TRUE(HelpBarSetting);
    EXPECT_EQ(LastOpenFile, "/data/last.mdl");
    EXPECT_EQ(Preferences, 2049);
    EXPECT_EQ(CurveColor, 1);
    EXPECT_EQ(GridColor, 2);
    EXPECT_EQ(ScaleColor, 3);
    EXPECT_EQ(DataPointsColor, 5);
    EXPECT_EQ(GraphBackgroundColor, 6);
    EXPECT_EQ(RecentFiles[7], "/r7.mdl");
    // A line break of a recent file is stored as 0xFE.
    ASSERT_EQ(ReadSettingsText("5\n/l\n0\n0\n\n0\n1,2,3,4,5\n1\nfirst\xFEsecond\n"), 0);
    // The single stored byte comes back as two characters, CR and LF.
    EXPECT_EQ(RecentFiles[0], "first\r\nsecond");
    // Cut short, it leaves the defaults.
    EXPECT_EQ(ReadSettingsText("5\n/lib/models\n3\n1u\n"), 15055);
    // The count promised three tolerances and only one line followed, which gives the same code as
    // text without a FileType.
    EXPECT_EQ(Tolerances[0], "1u");
}

TEST_F(ModelSettings, SavedToTheUserFolderAndLoadedAgain) {
    const std::string folder = test::FreshFolder();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    LastOpenFile = "/saved.MDL";
    // Saving must come first: it creates the ob7 folder in which OB6.INI is then written, and
    // WriteText creates no folders.
    ASSERT_EQ(SaveSettings(), 0);
    EXPECT_EQ(SettingsFilePath(), folder + "/ob7/model.dat");
    test::WriteText(folder + "/ob7/OB6.INI", "[Ombrelic]\nUserName=Ada\nCompanyName=Works\n");
    // One call reads both files, the names coming from the OB6.INI that lies beside model.dat.
    LoadSettings();
    EXPECT_EQ(LastOpenFile, "/saved.MDL");
    EXPECT_EQ(UserName, "Ada");
    EXPECT_EQ(CompanyName, "Works");
    UserName.clear();
    CompanyName.clear();
}

TEST_F(ModelSettings, RecentFilesMoveToTheTopWithoutDuplicates) {
    // After three names the list is /c, /b, /a. "/B" matches "/b" regardless of case, so the old
    // entry goes and the new spelling takes the top.
    for (const char* name : {"/a", "/b", "/c", "/B"}) AddRecentFile(name);
    EXPECT_EQ(RecentFiles[0], "/B");
    EXPECT_EQ(RecentFiles[1], "/c");
    EXPECT_EQ(RecentFiles[2], "/a");
    EXPECT_EQ(RecentFiles[3], "");
    // Nine more names overflow the eight slots: /f8 is on top, /f1 is in slot 7, and /f0 has
    // dropped out with the older ones.
    for (int i = 0; i < 9; ++i) AddRecentFile("/f" + std::to_string(i));
    EXPECT_EQ(RecentFiles[0], "/f8");
    EXPECT_EQ(RecentFiles[7], "/f1");
    // With this value set, AddRecentFile leaves the list alone.
    BatchFlags = 8;
    AddRecentFile("/batch");
    BatchFlags = 0;
    EXPECT_EQ(RecentFiles[0], "/f8");
}

}  // namespace
}  // namespace ob7::modelfit
