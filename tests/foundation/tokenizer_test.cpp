/*
 * Tests the character class table and the splitter that cuts a line into fields with its help.
 * Most splitting cases go through Fields, which runs a line through a new array and copies the
 * result out for comparison. The later tests keep one array over several lines and edits, because
 * its buffers are meant to be reused until Free is called.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/char_classes.h"
#include "foundation/tokenizer.h"

using namespace ob7;

TEST(CharClasses, TableAndMaps) {
    EXPECT_EQ(CharClassTable[0], kCcTokenEnd | kCcListDelim | kCcListDelimSpace | kCcExprDelim | kCcEnd);
    EXPECT_EQ(CharClassTable[' '], kCcTokenEnd | kCcFieldSep | kCcListDelimSpace | kCcWhite | kCcPrintable |
                                       kCcExprDelim | kCcSpace);
    // Bytes from 128 up have no class and map to themselves, so case mapping leaves them
    // unchanged.
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(CharClassTable[c] & kCcUnused, 0u) << c;
        if (c >= 128) {
            EXPECT_EQ(CharClassTable[c], 0u) << c;
            EXPECT_EQ(UpperCaseMap[c], c);
            EXPECT_EQ(LowerCaseMap[c], c);
        }
    }
    EXPECT_FALSE(HasClass('Z', kCcState));
    EXPECT_TRUE(HasClass('X', kCcState));
    EXPECT_TRUE(HasClass('7', kCcOctalDigit | kCcHexDigit | kCcDigit));
    EXPECT_FALSE(HasClass('8', kCcOctalDigit));
    EXPECT_TRUE(HasClass('f', kCcHexDigit));
    EXPECT_TRUE(HasClass('.', kCcNameDot));
    EXPECT_TRUE(HasClass('$', kCcNameChar));
    EXPECT_FALSE(HasClass('$', kCcIdentChar));
    EXPECT_TRUE(HasClass('e', kCcNumberChar));
    EXPECT_TRUE(HasClass('\'', kCcExprDelim));
    EXPECT_EQ(ToUpperMap('q'), 'Q');
    EXPECT_EQ(ToLowerMap('Q'), 'q');
    EXPECT_EQ(ToUpperMap('1'), '1');
    EXPECT_EQ(CharClassTable['{'], kCcFieldSep | kCcPrintable | kCcOpenBrace);
}

namespace {

// Value-initialises and resets the array before the split, and copies the fields before Free
// releases their buffers. It uses EXPECT because ASSERT cannot be used in a function that returns
// a value.
std::vector<std::string> Fields(const char* line, int flags = 0) {
    CStrArray array{};
    EXPECT_EQ(array.Reset(), 0);
    EXPECT_EQ(array.Split(line, flags), 0);
    std::vector<std::string> fields;
    for (int i = 0; i < array.FieldCount(); ++i)
        fields.push_back(array.Field(i));
    array.Free();
    return fields;
}

using V = std::vector<std::string>;

}  // namespace

TEST(Split, NetlistLines) {
    EXPECT_EQ(Fields("R1 1 2 4.7K"), (V{"R1", "1", "2", "4.7K"}));
    EXPECT_EQ(Fields("C1 A B 10uF ; comment"), (V{"C1", "A", "B", "10uF"}));
    EXPECT_EQ(Fields("* a comment line"), V{});
    EXPECT_EQ(Fields(""), V{});
    // Each operator character is a field of its own, so >= arrives as two.
    EXPECT_EQ(Fields("V(OUT)>=2"), (V{"V", "(", "OUT", ")", ">", "=", "2"}));
    EXPECT_EQ(Fields("IMPORT(file.txt,V(1))"), (V{"IMPORT", "(", "file.txt", ",", "V(1)", ")"}));
    // The word is recognised in any case. After the comma the text up to the closing parenthesis
    // stays one field, with its leading space and inner parentheses.
    EXPECT_EQ(Fields("import (a.txt, V(1)*2) x"), (V{"import", "(", "a.txt", ",", " V(1)*2", ")", "x"}));
    EXPECT_EQ(Fields("IMPORT(nocomma) x"), (V{"IMPORT", "(", "nocomma", ")", "x"}));
    EXPECT_EQ(Fields("X \"a quoted text\" y"), (V{"X", "\"a quoted text\"", "y"}));
    EXPECT_EQ(Fields("1.5e-3V 2E+2 .5u $G_1 x.y:z"), (V{"1.5e-3V", "2E+2", ".5u", "$G_1", "x.y:z"}));
    // A name that starts with ? ends after its colon, while the colons in a:b:c do not split.
    EXPECT_EQ(Fields("#pin 'quote ?q:r a:b:c"), (V{"#pin", "'quote", "?q:", "r", "a:b:c"}));
}

TEST(Split, NameModeAndCommentSkipping) {
    EXPECT_EQ(Fields("X1 a-b/c*d 10K", CStrArray::kNameMode), (V{"X1", "a-b/c*d", "10K"}));
    // In name mode a colon closes the field and stays with it, unlike x.y:z in the ordinary mode
    // above.
    EXPECT_EQ(Fields("U1 n1:n2 x", CStrArray::kNameMode), (V{"U1", "n1:", "n2", "x"}));
    // Three lines become one set of fields: the note is cut off, the * line is dropped, and the +
    // is removed from the line it continues.
    EXPECT_EQ(Fields("R1 1 ; note\n* skipped\n+ 2 3K\n", CStrArray::kSkipComments),
              (V{"R1", "1", "2", "3K"}));
}

TEST(Split, ALineLongerThanAnyBuffer) {
    std::string line;
    for (int i = 0; i < 5000; ++i)
        line += "N" + std::to_string(i) + " ";
    line += std::string(100000, 'x');
    CStrArray array{};
    ASSERT_EQ(TokenizeLine(&array, line.c_str(), 0), 0);
    ASSERT_EQ(array.FieldCount(), 5001);
    EXPECT_STREQ(array.Field(4999), "N4999");
    EXPECT_EQ(std::strlen(array.Field(5000)), 100000u);
    // One past the last field gives an empty string, so callers may ask for a field that is not
    // there.
    EXPECT_STREQ(array.Field(5001), "");
    array.TrimBuffers();
    // The field of 100000 characters needs one byte more for its terminator.
    EXPECT_GE(LargestFieldBuffer, 100001);
    // Buffers are reused for the next line.
    ASSERT_EQ(TokenizeLine(&array, "a b", 0), 0);
    EXPECT_EQ(array.FieldCount(), 2);
    array.Free();
    EXPECT_EQ(array.count, 0);
}

TEST(Split, FieldEditing) {
    CStrArray array{};
    ASSERT_EQ(TokenizeLine(&array, "R1 1 2 10", 0), 0);
    ASSERT_EQ(array.InsertField(1, "X"), 0);
    ASSERT_EQ(array.InsertField(99, "END"), 0);  // beyond: appended
    EXPECT_EQ(array.FieldCount(), 6);
    EXPECT_STREQ(array.Field(1), "X");
    EXPECT_STREQ(array.Field(5), "END");
    // The line is now R1 X 1 2 10 END. Removing the first field moves the others down, so END is
    // at 4 for the next call and X 1 2 10 remains.
    array.RemoveField(0);
    array.RemoveField(4);
    EXPECT_EQ(array.FieldCount(), 4);
    EXPECT_STREQ(array.Field(0), "X");
    EXPECT_STREQ(array.Field(3), "10");
    // Several at once: fewer when the line ends first; the buffers stay for later fields.
    array.RemoveFields(1, 2);
    EXPECT_EQ(array.FieldCount(), 2);
    EXPECT_STREQ(array.Field(1), "10");
    array.RemoveFields(1, 50);
    EXPECT_EQ(array.FieldCount(), 1);
    ASSERT_EQ(TokenizeLine(&array, "A B C D E", 0), 0);
    EXPECT_EQ(array.FieldCount(), 5);

    CStrBuf buffer{};
    EXPECT_STREQ(buffer.Set("abc"), "abc");
    EXPECT_STREQ(buffer.SetN("xyz", 2), "xy");
    EXPECT_STREQ(buffer.SetN(nullptr, 5), "");
    // The source is the buffer's own storage, empty since the call before; it must still be
    // readable while the buffer is being set.
    EXPECT_STREQ(buffer.SetN(buffer.data, 1), "");
    delete[] buffer.data;
    array.Free();
}
