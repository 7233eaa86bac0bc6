/*
 * Exercises reading, writing and saving of text files, with binary saves, serial records and
 * lookups by name beside them. Tests that create files do so in a TempFolder and compare raw bytes
 * afterwards, so line ends and separators count. A file opened with OpenWrite replaces its target
 * at Close, and only if no error was stored on the way; several tests provoke an error and look
 * for the old content. The source of open document text and the prompt clearer are shared by the
 * whole program, so a test that sets one puts null back.
 */
#include "foundation/textfile.h"

#include "foundation/binfile.h"
#include "foundation/messages.h"
#include "foundation/owned_strings.h"
#include "foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

using namespace ob7;

TEST(TextFileOpen, NameChecksAndPendingText) {
    TextFile f;
    // An empty name has a message of its own and is not reported as a system error.
    EXPECT_EQ(f.OpenRead(""), kMsgNoFileName);
    EXPECT_EQ(f.OpenRead("bare.cir"), kMsgErrnoBase + 2);  // no folder: "no such file"
    EXPECT_STREQ(PendingMessage.text1, "bare.cir");
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.OpenRead("/no/such/folder/x.cir"), kMsgErrnoBase + 2);
    EXPECT_STREQ(PendingMessage.text1, "/no/such/folder/x.cir");
    // A failed open leaves no name behind in the object.
    EXPECT_TRUE(f.fileName.empty());

    TextFile never;
    // Close on an object that was never opened is a success, so callers need not ask IsOpen first.
    EXPECT_EQ(never.Close(), 0);
}

TEST(TextFileOpen, ErrnoCodes) {
    // Negative codes map to fixed messages, positive ones are shifted into the errno range (13
    // becomes 16013), and 0 stays 0 so that success never turns into a message.
    EXPECT_EQ(ErrnoToMessageId(-1), kMsgCannotAccess);
    EXPECT_EQ(ErrnoToMessageId(-7), kMsgFileNotFound);
    EXPECT_EQ(ErrnoToMessageId(0), 0);
    EXPECT_EQ(ErrnoToMessageId(13), 16013);
}

TEST(TextFileRead, LineEndsLongLinesAndEnd) {
    TempFolder dir;
    std::string longLine(100000, 'x');
    // The last line has no line end and is far longer than a usual fixed buffer; it must still
    // arrive whole.
    std::string path = dir.Write("in.txt", "one\r\ntwo  \nthree,four\r\n" + longLine);
    TextFile f;
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    std::string line;
    EXPECT_EQ(f.ReadLine(line), 0);
    EXPECT_EQ(line, "one");
    EXPECT_EQ(f.ReadLineTrim(line), 0);
    EXPECT_EQ(line, "two");
    // ReadField stops at the comma or at the line end, so two calls use up the third line.
    EXPECT_EQ(f.ReadField(line), 0);
    EXPECT_EQ(line, "three");
    EXPECT_EQ(f.ReadField(line), 0);
    EXPECT_EQ(line, "four");
    EXPECT_EQ(f.ReadLine(line), 0);
    EXPECT_EQ(line, longLine);
    // Lines are counted, not reads: five reads so far, but the two fields share one line.
    EXPECT_EQ(f.line, 4);
    EXPECT_EQ(f.ReadLine(line), kMsgLoadError);
    EXPECT_EQ(f.Close(), 0);
}

TEST(TextFileRead, FileIsFoundWithBackslashesAndAnotherCase) {
    TempFolder dir;
    dir.Write("Sub/import.cmp", "data\n");
    // Both the folder and the file differ in case from what is on disk, so opening the name as
    // given would fail where names are case-sensitive.
    std::string asked = dir.Path() + "\\sub\\Import.cmp";
    TextFile f;
    ASSERT_EQ(f.OpenRead(asked.c_str()), 0);
    std::string line;
    f.ReadLine(line);
    EXPECT_EQ(line, "data");
}

TEST(TextFileRead, RangeIntoMemoryWithTellAndSeek) {
    TempFolder dir;
    std::string path = dir.Write("r.txt", "aaa\nbbb\r\nccc\n");
    TextFile f;
    // Reading starts at byte 4, just after "aaa\n".
    ASSERT_EQ(f.OpenReadPreferWindow(path.c_str(), -1, 4, -999), 0);
    ASSERT_NE(f.buffer, nullptr);
    std::string line;
    EXPECT_EQ(f.Tell(), 4);
    f.ReadLine(line);
    EXPECT_EQ(line, "bbb");
    // Tell counts from the start of the file, not of the range: 4 plus the five bytes of "bbb\r\n"
    // is 9. Seek takes the same kind of offset.
    EXPECT_EQ(f.Tell(), 9);
    f.Seek(4);
    f.ReadLine(line);
    EXPECT_EQ(line, "bbb");
    f.ReadLine(line);
    EXPECT_EQ(line, "ccc");
    EXPECT_EQ(f.ReadLine(line), kMsgLoadError);
}

namespace {
std::string liveFor;
// Answers for the one path in liveFor and returns false for others, leaving their text alone.
bool LiveText(const std::string& path, std::string& text) {
    if (path != liveFor) return false;
    text = "first\r\nsecond edited\r\n";
    return true;
}
}  // namespace

TEST(TextFileRead, OpenDocumentTextWinsOverTheDisk) {
    TempFolder dir;
    std::string path = dir.Write("open.cir", "on disk\n");
    liveFor = path;
    SetOpenDocumentTextSource(LiveText);
    TextFile f;
    ASSERT_EQ(f.OpenReadPreferWindow(path.c_str()), 0);
    std::string line;
    f.ReadLine(line);
    EXPECT_EQ(line, "first");
    f.ReadLine(line);
    EXPECT_EQ(line, "second edited");
    // The source is global; left in place, it would be asked by later tests too.
    SetOpenDocumentTextSource(nullptr);
}

namespace {
int promptsCleared = 0;
void ClearPrompt() { ++promptsCleared; }
}  // namespace

TEST(TextFileWrite, SectionsAndCentredText) {
    TempFolder dir;
    std::string path = dir / "out.txt";
    TextFile f;
    ASSERT_EQ(f.OpenWrite(path.c_str()), 0);
    SetStatusPromptClearer(ClearPrompt);
    f.progressFlag = 1;
    f.WriteSection("A");
    // The blank line before a section is written from the second one on, so the file does not
    // begin with an empty line.
    f.WriteSection("B");
    // Half of what is left of the width goes in front: (20 - 4) / 2 = 8 spaces. The negative width
    // below gives no padding at all.
    f.PrintCentered(20, "%s", "abcd");
    f.PrintCentered(-5, "xy");
    EXPECT_EQ(f.Close(), 0);
    SetStatusPromptClearer(nullptr);
    // One clearing for the whole file, not one for each section.
    EXPECT_EQ(promptsCleared, 1);
    EXPECT_EQ(TempFolder::Read(path), "[A]\n\n[B]\n        abcd\nxy\n");
}

// Makes a write fail for real by lowering the size a file may reach to 4096 bytes and then writing
// 100000.
TEST(TextFileWrite, FailedWriteKeepsTheOldFile) {
    TempFolder dir;
    std::string path = dir.Write("keep.dat", "old content\n");
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft one
    // again.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);

    TextFile f;
    ASSERT_EQ(f.OpenWrite(path.c_str()), 0);
    std::string big(100000, 'z');
    f.WriteText(big.c_str());
    // The result is kept and the limit restored before anything is checked, because the limit
    // holds for the whole process and not just for this file.
    int code = f.Close();
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(code, kMsgErrnoBase + EFBIG);
    EXPECT_EQ(TempFolder::Read(path), "old content\n");
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);  // no temporary file left behind
}

// Saves through a text file and through a binary file, 0 or the error.
static int SaveThroughTextFile(const std::string& path, const char* text) {
    TextFile f;
    if (int code = f.OpenWrite(path.c_str())) return code;
    f.WriteText(text);
    return f.Close();
}

// Has the same signature as the text version, so the tests below can run both through one function
// pointer.
static int SaveThroughBinFile(const std::string& path, const char* text) {
    BinFile f;
    if (int code = f.OpenWrite(path.c_str())) return code;
    f.Write(text, std::strlen(text));
    return f.Close();
}

// Replacing a file by renaming another over it would turn a link into a plain file. The save has
// to follow the link first, so both the link and its target are checked.
TEST(TextFileWrite, SavesThroughSymbolicLinksWriteTheTarget) {
    TempFolder dir;
    const std::string real = dir.Write("real.txt", "old\n");
    std::filesystem::create_directory(dir.Path() + "/sub");
    const std::string relative = dir.Path() + "/sub/relative.txt";   // -> ../real.txt
    const std::string absolute = dir.Path() + "/absolute.txt";       // -> /.../real.txt
    const std::string chained = dir.Path() + "/chained.txt";         // -> sub/relative.txt
    std::filesystem::create_symlink("../real.txt", relative);
    std::filesystem::create_symlink(real, absolute);
    // A relative link is resolved from the folder it lies in: chained.txt leads to
    // sub/relative.txt, whose ../real.txt then starts from sub.
    std::filesystem::create_symlink("sub/relative.txt", chained);
    const std::string dangling = dir.Path() + "/dangling.txt";       // -> new.txt, not yet there
    std::filesystem::create_symlink("new.txt", dangling);
    // The link is held by pointer; the strings are locals declared before the array and outlive
    // it.
    struct Case { const std::string* link; const char* target; int (*save)(const std::string&, const char*); };
    const Case cases[] = {
        {&relative, "real.txt", SaveThroughTextFile}, {&absolute, "real.txt", SaveThroughBinFile},
        {&chained, "real.txt", SaveThroughTextFile},  {&dangling, "new.txt", SaveThroughBinFile},
    };
    for (const Case& c : cases) {
        // The link's own path makes the content different in each case, so text left in real.txt
        // by an earlier case cannot pass for this one.
        const std::string content = "saved through " + *c.link + "\n";
        ASSERT_EQ(c.save(*c.link, content.c_str()), 0) << *c.link;
        EXPECT_TRUE(std::filesystem::is_symlink(*c.link)) << *c.link;
        EXPECT_EQ(TempFolder::Read(dir.Path() + "/" + c.target), content) << *c.link;
    }
}

// On POSIX, renaming over a file needs write permission on the folder, not on the file. The
// refusal must therefore come from the file's own permissions.
TEST(TextFileWrite, AReadOnlyFileIsRefused) {
    TempFolder dir;
    const std::string path = dir.Write("locked.txt", "old\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    for (auto save : {SaveThroughTextFile, SaveThroughBinFile}) {
        EXPECT_EQ(save(path, "new\n"), kMsgErrnoBase + EACCES);
        EXPECT_EQ(TempFolder::Read(path), "old\n");
    }
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);  // no temporary file left behind
    // Once writable again, the save goes through.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(SaveThroughTextFile(path, "new\n"), 0);
    EXPECT_EQ(TempFolder::Read(path), "new\n");
}

TEST(TextFileWrite, StoredErrorStopsWritesAndTheReplace) {
    TempFolder dir;
    std::string path = dir.Write("keep.dat", "old\n");
    TextFile f;
    ASSERT_EQ(f.OpenWrite(path.c_str()), 0);
    f.WriteText("new\n");
    // Set by hand to stand for an earlier failure. Later writes return it unchanged, and Close
    // reports it and leaves the target alone.
    f.error = kMsgWriteFailed;
    EXPECT_EQ(f.WriteText("more"), kMsgWriteFailed);
    EXPECT_EQ(f.Close(), kMsgWriteFailed);
    EXPECT_EQ(TempFolder::Read(path), "old\n");
}

TEST(TextFileWrite, AppendModeWritesInPlace) {
    TempFolder dir;
    std::string path = dir.Write("log.txt", "one\n");
    TextFile f;
    // Appending adds to the existing file, so the line already there must survive.
    ASSERT_EQ(f.OpenForWrite(path.c_str(), "a"), 0);
    f.Printf("%s %d\n", "two", 2);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(TempFolder::Read(path), "one\ntwo 2\n");
}

// The same Serial calls write or read according to how the file was opened, which is why they take
// their values by reference. Reading must repeat the order and the line ends used for writing.
TEST(SerialRecords, RoundTrip) {
    TempFolder dir;
    std::string path = dir / "serial.txt";
    int32_t a = 12, b = -7;
    double d = 2.5;
    // Above 127, so it would come back negative or as a raw character if it were not treated as an
    // unsigned number.
    uint8_t byte = 200;
    {
        TextFile f;
        ASSERT_EQ(f.OpenWrite(path.c_str()), 0);
        Serial::Int(f, a);
        Serial::Int(f, b, Serial::kEndLine);
        Serial::Marker(f, "COMPONENTS");
        Serial::Double(f, d);
        Serial::Byte(f, byte, Serial::kEndLine);
        EXPECT_EQ(f.Close(), 0);
    }
    EXPECT_EQ(TempFolder::Read(path), "12,-7\n:**** components ****\n2.5,200\n");

    int32_t a2 = 0, b2 = 0;
    double d2 = 0;
    uint8_t byte2 = 0;
    TextFile f;
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    EXPECT_EQ(Serial::Int(f, a2), 0);
    EXPECT_EQ(Serial::Int(f, b2, Serial::kEndLine), 0);
    EXPECT_EQ(Serial::Marker(f, "COMPONENTS"), 0);
    Serial::Double(f, d2);
    Serial::Byte(f, byte2, Serial::kEndLine);
    // A read past the end reports an error and leaves the variable as it was: a2 is still 12
    // below.
    EXPECT_EQ(Serial::Int(f, a2), kMsgLoadError);
    EXPECT_EQ(a2, 12);
    EXPECT_EQ(b2, -7);
    EXPECT_EQ(d2, 2.5);
    EXPECT_EQ(byte2, 200);
}

TEST(SerialRecords, UnsignedFieldsKeepTheirWholeRange) {
    TempFolder dir;
    std::string path = dir / "unsigned.txt";
    // The largest 16-bit value, which a signed field of that size would show as -1.
    uint16_t word = 65535;
    {
        TextFile f;
        ASSERT_EQ(f.OpenWrite(path.c_str()), 0);
        Serial::UShort(f, word, Serial::kEndLine);
        EXPECT_EQ(f.Close(), 0);
    }
    EXPECT_EQ(TempFolder::Read(path), "65535\n");
    uint16_t word2 = 0;
    TextFile f;
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    EXPECT_EQ(Serial::UShort(f, word2, Serial::kEndLine), 0);
    EXPECT_EQ(word2, word);
}

TEST(SerialRecords, WrongMarkerIsBadFormat) {
    TempFolder dir;
    // A well-formed marker with another name must be refused as well, since the records after it
    // would be of another kind.
    std::string path = dir.Write("m.txt", ":**** wires ****\n");
    TextFile f;
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    EXPECT_EQ(Serial::Marker(f, "COMPONENTS"), kMsgBadFormat);
}

TEST(TextFileFormat, Version) {
    // The high 16 bits are the number before the point; the low 16 follow it, padded to two
    // digits, so 5 becomes "05".
    EXPECT_EQ(FormatVersion(7 << 16 | 5), "7.05");
    EXPECT_EQ(FormatVersion(6 << 16 | 11), "6.11");
}

TEST(TextFileWrite, ReopeningCommitsTheOpenWrite) {
    TempFolder dir;
    std::string first = dir / "first.txt";
    std::string second = dir.Write("second.txt", "2\n");
    TextFile f;
    ASSERT_EQ(f.OpenWrite(first.c_str()), 0);
    f.WriteText("1\n");
    // There is no Close before this: opening again finishes the pending write, and first.txt must
    // then be complete.
    ASSERT_EQ(f.OpenRead(second.c_str()), 0);
    EXPECT_EQ(TempFolder::Read(first), "1\n");
}

// A file's time and size by name: the name as written, in another case, with the other
// separator, and a missing file (0).
TEST(FileByName, TimeAndSizeFoundWithoutRegardToCase) {
    TempFolder dir;
    const std::string path = dir.Write("Lib/Nom.Lib", "12345");
    const std::string upper = dir.Path() + "/LIB/NOM.LIB";
    const std::string backslashed = dir.Path() + "\\lib\\nom.lib";
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const long long time = st.st_mtime;
    for (const std::string& name : {path, upper, backslashed}) {
        EXPECT_EQ(FileModTimeByName(name.c_str()), time) << name;
        EXPECT_EQ(FileSizeByName(name.c_str()), 5) << name;
    }
    const std::string missing = dir / "Lib/other.lib";
    EXPECT_EQ(FileModTimeByName(missing.c_str()), 0);
    EXPECT_EQ(FileSizeByName(missing.c_str()), 0);
    EXPECT_EQ(FileModTimeByName(nullptr), 0);
}
