/*
 * Checks binary file reading and writing from both sides: what the class writes is compared as raw
 * bytes, and bytes made by hand are read through it. A writer has to be closed without error
 * before its file is looked at or opened again. Errors stay in the object, so a later call cannot
 * hide the first failure, and Close reports it. Each test works in its own temporary folder.
 */
#include "foundation/binfile.h"

#include "foundation/message_codes.h"
#include "foundation/owned_strings.h"
#include "foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ob7;

TEST(BinFileHeader, BytesOfAModelLibraryHeader) {
    TempFolder dir;
    std::string path = dir / "nom.lbr";
    BinFile f;
    ASSERT_EQ(f.OpenCreate(path.c_str()), 0);
    EXPECT_EQ(f.WriteHeader("LBR", 0x6000b), 0);
    ASSERT_EQ(f.Close(), 0);
    // Four bytes of tag padded with zero, the version as a little-endian 32-bit number, then the
    // program name padded to sixteen bytes.
    const unsigned char expected[24] = {'L', 'B', 'R', 0, 0x0b, 0, 0x06, 0, 'O', 'm', 'b', 'r',
                                        'e', 'l', 'i', 'c', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(TempFolder::Read(path), std::string(reinterpret_cast<const char*>(expected), 24));

    BinFile in;
    ASSERT_EQ(in.OpenRead(path.c_str()), 0);
    int32_t version = 0;
    EXPECT_EQ(in.ReadHeader("LBR", version), 0);
    EXPECT_EQ(version, 0x6000b);
}

TEST(BinFileHeader, WrongTagProgramOrShortHeader) {
    TempFolder dir;
    std::string path = dir / "lib.cmp";
    {
        BinFile f;
        ASSERT_EQ(f.OpenWrite(path.c_str()), 0);
        f.WriteHeader("CMP", 0x10000);
        ASSERT_EQ(f.Close(), 0);
    }
    BinFile asShape;
    ASSERT_EQ(asShape.OpenRead(path.c_str()), 0);
    int32_t version = 0;
    EXPECT_EQ(asShape.ReadHeader("SHP", version), kMsgBadFileFormat);
    EXPECT_EQ(version, 0x10000);  // returned all the same
    // The file ends after its 24 header bytes, so this read has nothing to take, yet the format
    // error is kept and not replaced by a load error.
    EXPECT_EQ(asShape.ReadInt(), 0);  // the first error stays
    EXPECT_EQ(asShape.error, kMsgBadFileFormat);

    std::string header = TempFolder::Read(path);
    std::string other = header;
    // Bytes 8 to 15 are the start of the program name. Replacing eight by eight keeps tag, version
    // and length valid, so only the name can cause the refusal.
    other.replace(8, 8, "Otherpro");
    BinFile foreign;
    ASSERT_EQ(foreign.OpenRead(dir.Write("foreign.cmp", other).c_str()), 0);
    EXPECT_EQ(foreign.ReadHeader("CMP", version), kMsgBadFileFormat);

    // An empty file, one cut inside the version and one a single byte short: too little data is a
    // load error, not a wrong format.
    for (std::size_t length : {0, 6, 23}) {
        BinFile shortFile;
        ASSERT_EQ(shortFile.OpenRead(dir.Write("short.cmp", header.substr(0, length)).c_str()), 0);
        EXPECT_EQ(shortFile.ReadHeader("CMP", version), kMsgLoadError) << length;
    }
}

TEST(BinFileOpen, MissingFileAndSafeReplace) {
    TempFolder dir;
    BinFile f;
    std::string missing = dir / "none.shp";
    // System failures are reported as the errno value added to a base; an empty name has a code of
    // its own.
    EXPECT_EQ(f.OpenRead(missing.c_str()), kMsgErrnoBase + ENOENT);
    EXPECT_EQ(f.OpenRead(""), kMsgNoFileName);

    std::string path = dir.Write("keep.crp", "old");
    BinFile w;
    ASSERT_EQ(w.OpenWrite(path.c_str()), 0);
    w.WriteInt(5);
    // Setting the error by hand imitates a failed write. Close must return it and leave the old
    // contents in place.
    w.error = kMsgWriteFailed;  // a write failed on the way
    EXPECT_EQ(w.Close(), kMsgWriteFailed);
    EXPECT_EQ(TempFolder::Read(path), "old");
}

TEST(BinFileStrings, LengthPrefixedTexts) {
    TempFolder dir;
    std::string path = dir / "s.bin";
    {
        BinFile f;
        ASSERT_EQ(f.OpenWrite(path.c_str()), 0);
        f.WriteLenString("");
        f.WriteLenString(nullptr);
        f.WriteLenString("Resistor");
        f.WriteLenString("0123456789");
        f.WriteInt(-2);
        ASSERT_EQ(f.Close(), 0);
    }
    std::string bytes = TempFolder::Read(path);
    // Two empty texts take two zero bytes each, null counting as empty, then comes the 16-bit
    // length 8 of the next text. The explicit size 6 keeps the zeros from ending the string.
    EXPECT_EQ(bytes.substr(0, 6), std::string("\0\0\0\0\x08\0", 6));

    BinFile f;
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    char text[16] = "unchanged";
    EXPECT_EQ(f.ReadLenString(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(f.ReadLenString(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(f.ReadLenString(text, sizeof text), 0);
    EXPECT_STREQ(text, "Resistor");
    char small[5];
    EXPECT_EQ(f.ReadLenString(small, sizeof small), 0);  // cut to the buffer, rest skipped
    EXPECT_STREQ(small, "0123");
    // Reading -2 here proves that the six characters that did not fit the small buffer were
    // consumed.
    EXPECT_EQ(f.ReadInt(), -2);
}

TEST(BinFileStrings, BadLengths) {
    TempFolder dir;
    struct Case {
        // Built with explicit sizes, because the length bytes include zeros.
        std::string bytes;
        int code;
    } cases[] = {
        {std::string("\xff\xff", 2) + "abc", kMsgBadFileFormat},   // negative
        {std::string("\x00\x80", 2) + "abc", kMsgBadFileFormat},   // 32768 as int16
        {std::string("\x10\x00", 2) + "abc", kMsgLoadError},       // beyond the end
        {std::string("\x05", 1), kMsgLoadError},                   // the length itself is cut
    };
    for (const Case& c : cases) {
        std::string path = dir.Write("bad.bin", c.bytes);
        char buffer[64] = "unchanged";
        BinFile f;
        ASSERT_EQ(f.OpenRead(path.c_str()), 0);
        EXPECT_EQ(f.ReadLenString(buffer, sizeof buffer), c.code);
        // A failed read empties the buffer, so old text is not mistaken for a result.
        EXPECT_STREQ(buffer, "");
    }
}

TEST(BinFileStrings, OverlongTextIsCutToAValidLength) {
    TempFolder dir;
    std::string path = dir / "long.bin";
    // 40000 does not fit a signed 16-bit length; stored unchanged it would read back as -25536 and
    // be refused.
    std::string big(40000, 'q');
    {
        BinFile f;
        ASSERT_EQ(f.OpenWrite(path.c_str()), 0);
        f.WriteLenString(big.c_str());
        ASSERT_EQ(f.Close(), 0);
    }
    BinFile f;
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    // The buffer has room for the whole text, so the cut to 32767 must come from the writer.
    std::vector<char> text(big.size() + 1);
    EXPECT_EQ(f.ReadLenString(text.data(), text.size()), 0);
    EXPECT_EQ(std::string(text.data()).size(), 32767u);
}

// A read finds the file whatever the case of the name asked for, its folders' too; a name
// found nowhere fails as the missing file it is.
TEST(BinFileOpen, ReadFindsTheFileWithoutRegardToCase) {
    TempFolder dir;
    dir.Write("Lib/Demo.CMP", "bytes");
    const struct {
        std::string name;
        int expected;
    } cases[] = {
        {dir / "Lib/Demo.CMP", 0},
        {dir / "lib/demo.cmp", 0},
        {dir / "LIB\\DEMO.cmp", 0},
        {dir / "lib/other.cmp", kMsgErrnoBase + ENOENT},
        {dir / "Lib/Demo.CMP/x", kMsgErrnoBase + ENOTDIR},
    };
    for (const auto& c : cases) {
        BinFile f;
        EXPECT_EQ(f.OpenRead(c.name.c_str()), c.expected) << c.name;
        if (c.expected == 0) {
            char text[6] = {};
            // Reads through the underlying stream to show that the file opened is the one written.
            EXPECT_EQ(std::fread(text, 1, 5, f.file), 5u) << c.name;
            EXPECT_STREQ(text, "bytes");
        }
        f.Close();
    }
}
