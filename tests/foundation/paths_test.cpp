#include "foundation/paths.h"

#include "foundation/message_codes.h"
#include "foundation/recent_list.h"
#include "foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>

using namespace ob7;

namespace {

// A program folder of our own with data and library folders; the user's documents are
// its data folder and the user's settings go into its "config" folder.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables)
            if (const char* value = std::getenv(name)) saved_[name] = value;
        ::setenv("OB7_HOME", home.Path().c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        std::filesystem::create_directories(home / "data");
        std::filesystem::create_directories(home / "library");
        SetDefaultFolders();
    }
    void TearDown() override {
        for (const char* name : kVariables) {
            if (saved_.count(name))
                ::setenv(name, saved_[name].c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    TempFolder home;

private:
    static constexpr const char* kVariables[] = {"OB7_HOME", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "HOME"};
    std::map<std::string, std::string> saved_;
};

}  // namespace

TEST_F(PathsTest, ProgramAndDefaultFolders) {
    EXPECT_EQ(GetModuleFolder(), home.Path());
    EXPECT_EQ(GetDefaultPath(kProgramPath), home.Path());
    EXPECT_EQ(GetDefaultPath(kDataPath), home / "data/");
    EXPECT_EQ(GetDefaultPath(kDataPath2), home / "data/");
    EXPECT_EQ(GetDefaultPath(kLibraryPath), home / "library/");
    EXPECT_EQ(GetDefaultPath(4), "");
    EXPECT_EQ(JoinProgramFolder("ombr.dat"), home / "ombr.dat");
    SetDefaultPath(kProgramPath, "/elsewhere");  // fixed
    EXPECT_EQ(GetDefaultPath(kProgramPath), home.Path());

    // Without a "library" folder the shipped libraries beside the programs are the default,
    // so NOM.LIB is found and the Paths dialog accepts its starting text.
    std::filesystem::remove_all(home / "library");
    home.Write("NOM.LIB", "");
    SetDefaultFolders();
    EXPECT_EQ(GetDefaultPath(kLibraryPath), home.Path() + "/");
    std::string missing;
    EXPECT_EQ(FindMissingPathEntry(GetDefaultPath(kLibraryPath), missing), 1);
    std::string nom = "NOM.LIB";
    EXPECT_EQ(ResolveFilePath(nom, kLibraryPath), 0);
    EXPECT_EQ(nom, home / "NOM.LIB");
}

TEST_F(PathsTest, DocumentsFolderFallsBackToHomeThenWorkingFolder) {
    EXPECT_EQ(DocumentsFolder(), home / "data");
    ::setenv("XDG_DOCUMENTS_DIR", (home / "nowhere").c_str(), 1);
    ::setenv("HOME", (home / "user").c_str(), 1);
    std::filesystem::create_directories(home / "user");
    EXPECT_EQ(DocumentsFolder(), home / "user");
    std::filesystem::create_directories(home / "user/Documents");
    EXPECT_EQ(DocumentsFolder(), home / "user/Documents");
    SetDefaultFolders();
    EXPECT_EQ(GetDefaultPath(kDataPath), home / "user/Documents/");
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::setenv("HOME", (home / "gone").c_str(), 1);
    EXPECT_EQ(DocumentsFolder(), std::filesystem::current_path().string());
}

TEST_F(PathsTest, UserFilesStartAsCopiesOfTheProgramFolderFiles) {
    EXPECT_EQ(UserFolder(), home / "config/ob7");
    home.Write("Standard.shp", "shipped");
    const std::string user = UserFilePath("Standard.shp");
    EXPECT_EQ(user, home / "config/ob7/Standard.shp");
    EXPECT_EQ(TempFolder::Read(user), "shipped");
    // The user's own edits are kept; the shipped file is never written.
    home.Write("config/ob7/Standard.shp", "edited");
    EXPECT_EQ(TempFolder::Read(UserFilePath("Standard.shp")), "edited");
    EXPECT_EQ(TempFolder::Read(home / "Standard.shp"), "shipped");
    // A file the program does not ship starts missing, in an existing folder.
    EXPECT_EQ(UserFilePath("ombr.dat"), home / "config/ob7/ombr.dat");
    EXPECT_FALSE(std::filesystem::exists(home / "config/ob7/ombr.dat"));

    // Without XDG_CONFIG_HOME the folder is under the home folder.
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", (home / "user").c_str(), 1);
    EXPECT_EQ(UserFolder(), home / "user/.config/ob7");
}

// A path is found whatever the case of its folders and its name; a name found nowhere, or
// only as a link to nothing, is not.
TEST_F(PathsTest, ExistingPathsAreFoundWithoutRegardToCase) {
    home.Write("Deck/Sub/Run.CIR", "");
    std::filesystem::create_symlink(home / "nowhere", home / "Deck/Sub/Lost.cir");
    const std::string found = home / "Deck/Sub/Run.CIR";
    const struct {
        std::string path, expected;
    } cases[] = {
        {home / "Deck/Sub/Run.CIR", found},    {home / "Deck/Sub/run.cir", found},
        {home / "deck/SUB/RUN.cir", found},    {home / "Deck\\Sub\\RUN.CIR", found},
        {home / "Deck/Sub/Other.cir", ""},     {home / "deck/sub/other.cir", ""},
        {home / "Deck/Sub/lost.CIR", ""},      {home / "Nowhere/Run.CIR", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FindExistingPathNoCase(c.path), c.expected) << c.path;
}

TEST_F(PathsTest, SearchAlongTheDataList) {
    std::string a = home / "A", b = home / "B";
    std::filesystem::create_directories(a);
    home.Write("B/X.CIR", "");
    SetDefaultPath(kDataPath, a + ";" + b);

    std::string path = "  X.CIR ";
    EXPECT_EQ(ResolveFilePath(path, kDataPath), 0);
    EXPECT_EQ(path, b + "/X.CIR");
    path = "x.cir";  // another case finds the same file
    EXPECT_EQ(ResolveFilePath(path, kDataPath), 0);
    EXPECT_EQ(path, b + "/X.CIR");

    path = "Y.CIR";
    EXPECT_EQ(ResolveFilePath(path, kDataPath), kMsgErrnoBase + ENOENT);
    EXPECT_EQ(path, "Y.CIR");
    EXPECT_EQ(ResolveBareFileName(path, kDataPath), 0);
    EXPECT_EQ(path, a + "/Y.CIR");  // a new file goes into the first folder

    path = b + "\\X.CIR";
    EXPECT_EQ(ResolveFilePath(path, kDataPath), 0);
    EXPECT_EQ(path, b + "/X.CIR");

    SetDefaultPath(kDataPath, a + ";;" + b);  // an empty entry is skipped like ';;'
    EXPECT_EQ(SearchPathList("X.CIR", kDataPath), b + "/X.CIR");
}

TEST_F(PathsTest, FullPathsAndDefaultFolderPrefix) {
    std::string path = "out.txt";
    EXPECT_EQ(MakeFullPath(path, kDataPath), 0);
    EXPECT_EQ(path, home / "data/out.txt");
    path = "  ";
    EXPECT_EQ(MakeFullPath(path, kDataPath), kMsgErrnoBase + ENOENT);

    path = "D:/old/out.txt";
    PrefixDefaultFolder(path, kDataPath);
    EXPECT_EQ(path, home / "data/out.txt");
    path = "C:\\old\\in.txt";
    PrefixDefaultFolder(path, kDataPath);
    EXPECT_EQ(path, home / "data/in.txt");
}

TEST_F(PathsTest, CircuitFileNames) {
    home.Write("library/amp.MAC", "");
    std::string result;
    EXPECT_EQ(CheckCircuitFileName(result, "amp"), 0);
    EXPECT_EQ(result, home / "library/amp.MAC");
    EXPECT_EQ(CheckCircuitFileName(result, "amp.txt"), kMsgBadMacroExtension);
    EXPECT_EQ(CheckCircuitFileName(result, "filter.cir"), 0);
    EXPECT_EQ(result, "filter.cir");  // not found: the bare name stays
}

TEST_F(PathsTest, ListEntriesAndMissingFolders) {
    std::string list = ";;C:\\A;";
    std::string entry;
    const char* pos = NextPathListEntry(list.c_str(), entry);
    EXPECT_EQ(entry, "C:\\A");
    EXPECT_EQ(NextPathListEntry(pos, entry), nullptr);
    EXPECT_EQ(entry, "");
    std::string tooLong(kMaxPath + 1, 'x');
    EXPECT_EQ(NextPathListEntry(tooLong.c_str(), entry), nullptr);

    std::string missing;
    EXPECT_EQ(FindMissingPathEntry(home / "data;" + home / "gone;" + home / "library", missing), 0);
    EXPECT_EQ(missing, home / "gone");
    EXPECT_EQ(FindMissingPathEntry(home / "data;" + home / "LIBRARY", missing), 1);
    EXPECT_EQ(missing, "");
}

TEST_F(PathsTest, TemporaryFolder) {
    std::string saved = std::getenv("TMP") ? std::getenv("TMP") : "";
    ::setenv("TMP", "/var/tmp/ob7;/other", 1);
    EXPECT_EQ(TempFolderPath("graph7.tmp"), "/var/tmp/ob7/graph7.tmp");
    ::setenv("TMP", "C:\\Temp\\", 1);
    EXPECT_EQ(TempFolderPath("x"), "C:/Temp/x");
    ::unsetenv("TMP");
    EXPECT_FALSE(TempFolderPath("x").empty());
    if (!saved.empty()) ::setenv("TMP", saved.c_str(), 1);
}

TEST(PathPieces, NamesAndExtensions) {
    std::string path = "C:\\a.b\\file";
    EXPECT_EQ(FindExtensionDot(path), std::string::npos);
    ReplaceFileExtension(path, "TXT");
    EXPECT_EQ(path, "C:\\a.b\\file.TXT");
    EXPECT_EQ(GetFileTitle("/x/y/amp.cir"), "amp");
    EXPECT_EQ(GetFileNameAndExtension("c:\\x\\amp.cir"), "amp.cir");
    EXPECT_EQ(GetFileDriveDir("c:\\x\\amp.cir"), "c:/x/");
    EXPECT_EQ(GetFileExtension("/x/amp.cir"), ".cir");
    EXPECT_EQ(GetFileExtension("/x.y/amp"), "");
    std::string old;
    path = "/x/amp.cir";
    EXPECT_TRUE(CutExtension(path, &old));
    EXPECT_EQ(path, "/x/amp");
    EXPECT_EQ(old, "cir");
    EXPECT_EQ(AddDefaultExtension(path), 1);
    EXPECT_EQ(path, "/x/amp.MAC");
    EXPECT_EQ(AddDefaultExtension(path), 0);
}

TEST(RecentFiles, AddRecentFilePutsThePathOnTop) {
    FileMru().Clear();
    FileMru().SetSize(8);
    AddRecentFile("/c/one.cir");
    AddRecentFile("/c/two.cir");
    EXPECT_EQ(FileMru().Name(0), "/c/two.cir");
    EXPECT_EQ(FileMru().Name(1), "/c/one.cir");
    FileMru().Clear();
}

// A miss in a folder that has not changed for a while is answered from the folder's last
// reading; a file made there afterwards, in any case of its name, is still found.
TEST_F(PathsTest, FileMadeAfterAMissIsFound) {
    const std::string folder = home / "settings";
    std::filesystem::create_directories(folder);
    home.Write("settings/OTHER.DAT", "");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(folder, old);

    EXPECT_EQ(FindExistingPathNoCase(folder + "/lib.inx"), "");
    EXPECT_EQ(FindExistingPathNoCase(folder + "/other.dat"), folder + "/OTHER.DAT");
    home.Write("settings/LIB.INX", "");
    EXPECT_EQ(FindExistingPathNoCase(folder + "/lib.inx"), folder + "/LIB.INX");

    // A change that leaves the folder's write time as it was still counts.
    std::filesystem::last_write_time(folder, old);
    EXPECT_EQ(FindExistingPathNoCase(folder + "/new.san"), "");
    home.Write("settings/New.San", "");
    std::filesystem::last_write_time(folder, old);
    EXPECT_EQ(FindExistingPathNoCase(folder + "/new.san"), folder + "/New.San");
    std::filesystem::remove(folder + "/LIB.INX");
    std::filesystem::last_write_time(folder, old);
    EXPECT_EQ(FindExistingPathNoCase(folder + "/lib.inx"), "");
}
