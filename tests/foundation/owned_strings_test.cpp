/*
 * Exercises text and memory helpers that work on plain char pointers: owned copies, small strings
 * with an inline buffer, in-place edits, name comparison and allocation with one retry. An owned
 * text lives in a slot passed by address, so that StrAssign and StrFree can replace the pointer
 * itself. The allocation test changes global state, so it installs its callback first and takes it
 * out at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/owned_strings.h"
#include "foundation/text_functions.h"

using namespace ob7;

TEST(OwnedStrings, EmptyTextsShareEmptyString) {
    char* slot = nullptr;
    EXPECT_EQ(StrAssign(&slot, ""), EmptyString);
    StrFree(&slot);
    EXPECT_EQ(slot, nullptr);
    StrFree(&slot);  // freeing twice through the slot is harmless
    EXPECT_EQ(StrAssign(&slot, EmptyString), EmptyString);
    StrAssign(&slot, "abc");
    EXPECT_STREQ(slot, "abc");
    EXPECT_NE(slot, EmptyString);
    StrSetEmpty(&slot);
    EXPECT_EQ(slot, EmptyString);
}

TEST(OwnedStrings, CopiesOfTheFirstCharacters) {
    char* dup = StrDupN("abcdef", 3);
    EXPECT_STREQ(dup, "abc");
    StrFree(&dup);
    // A negative count acts like zero and yields an empty text, not null.
    dup = StrDupN("abc", -4);
    EXPECT_STREQ(dup, "");
    StrFree(&dup);
}

TEST(SmallStrings, ShortTextsStayInline) {
    SmallString8 s{};
    // The terminator counts: 7 characters need 8 bytes and stay inline, 8 need 9 and move out.
    s.Assign("1234567");
    EXPECT_EQ(s.text, s.inlineText);
    s.Assign("12345678");
    EXPECT_NE(s.text, s.inlineText);
    EXPECT_STREQ(s.text, "12345678");
    s.Assign("ab");  // the heap copy is freed
    EXPECT_EQ(s.text, s.inlineText);
    EXPECT_STREQ(s.Text(), "ab");
    s.Format("%s-%d", "R", 12345678);
    EXPECT_STREQ(s.text, "R-12345678");
    s.Format("%s", std::string(80, 'z').c_str());
    EXPECT_EQ(std::strlen(s.text), 80u);
    // Null is stored as null, yet Text() still gives a readable empty string.
    s.Assign(nullptr);
    EXPECT_EQ(s.text, nullptr);
    EXPECT_STREQ(s.Text(), "");

    SmallString12 t{};
    t.Assign("12345678901");
    EXPECT_EQ(t.text, t.inlineText);
    t.Assign("123456789012");
    EXPECT_NE(t.text, t.inlineText);
    t.Clear();
    EXPECT_EQ(t.text, nullptr);
}

TEST(TextFunctions, InPlaceEdits) {
    struct Case { char* (*fn)(char*); const char* in; const char* out; };
    const Case cases[] = {
        {StrTrimBoth, " \t ab c \n", "ab c"}, {StrTrimRightWhite, " ab\t\r\n", " ab"},
        {StrTrimRight, " ab \t ", " ab \t"},  {StrTrimLeft, "  ab ", "ab "},
        {StrTrim, "  a b  ", "a b"},
    };
    for (const Case& c : cases) {
        // The functions write into their argument, so each literal is copied into an array first.
        char text[32];
        std::strcpy(text, c.in);
        EXPECT_STREQ(c.fn(text), c.out) << c.in;
    }
    char out[32];
    // The 4 includes the terminator, which leaves room for three characters.
    EXPECT_STREQ(StrCopyN(out, "abcdef", 4), "abc");
    EXPECT_STREQ(StrFindNoCase("Hello World", "WORLD"), "World");
    EXPECT_EQ(StrFindNoCase("Hello", "xyz"), nullptr);
}

TEST(TextFunctions, WildcardMatch) {
    struct Case { const char* pattern; const char* text; int result; };
    // 0 means a match. Text beyond the pattern is ignored, so "AB" accepts "ABC", and a final ?
    // may meet the end of the text.
    const Case cases[] = {{"AB*", "abxyz", 0}, {"AB", "ABC", 0}, {"AB?", "AB", 0}, {"ABC", "AB", 1},
                          {"A?C", "ABD", 1},   {"a?c", "ABC", 0}, {"", "x", 0},  {"A*?", "A", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatchNoCase(c.pattern, c.text), c.result) << c.pattern << " " << c.text;
}

TEST(TextFunctions, NaturalOrder) {
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    // Digit runs compare as numbers, so 2 comes before 10.
    EXPECT_EQ(CompareNatural("R2", "R10"), -1);
    EXPECT_EQ(CompareNatural("R10", "r10"), 0);
    // A missing part sorts last: the empty name follows R1, and so does a bare R.
    EXPECT_GT(CompareNatural("", "R1"), 0);
    EXPECT_EQ(CompareNatural("R", "R1"), 1);
    EXPECT_EQ(sign(CompareNatural("C1", "R1")), -1);
    EXPECT_EQ(CompareNatural("Q2N2222 x", "Q2N2222 y"), 0);  // only up to the first blank
    EXPECT_EQ(CompareNatural("X1A3", "X1A20"), -1);
    // Over-long runs are cut, never overrun.
    const std::string longName = "R" + std::string(500, '9');
    EXPECT_EQ(CompareNatural(longName.c_str(), longName.c_str()), 0);
}

namespace {

int releaserRuns = 0;

void CountRelease() { ++releaserRuns; }

}  // namespace

TEST(Memory, OneRetryAfterTheReservesAreReleased) {
    SetMemoryReserveReleaser(CountRelease);
    releaserRuns = 0;
    // A request no heap can meet fails twice: one release, one retry.
    EXPECT_EQ(MemAlloc(SIZE_MAX / 2), nullptr);
    EXPECT_EQ(releaserRuns, 1);

    void* block = MemAlloc(16);
    void* kept = block;
    EXPECT_EQ(MemReallocRetry(block, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(releaserRuns, 2);
    std::free(kept);  // the old block stayed valid
    // The releaser is global; left in place, it would go on counting in later tests.
    SetMemoryReserveReleaser(nullptr);
}
