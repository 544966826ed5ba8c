/*
 * Tests the byte-to-code-point mapping, round trips through UTF-8, replacement of text the code
 * page cannot hold, and case folding of the single-byte code page functions.
 */
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {

TEST(Cp1252, HighRangeMapsToTheCodePageCharacters) {
    EXPECT_EQ(Cp1252ToUnicode(0x80), U'\u20AC'); // €
    EXPECT_EQ(Cp1252ToUnicode(0x9F), U'\u0178'); // Ÿ
    EXPECT_EQ(Cp1252ToUnicode(0x81), U'\u0081'); // undefined byte kept as control
    EXPECT_EQ(Cp1252ToUnicode(0xED), U'\u00ED'); // í
}

// Byte 0 is left out and bytes 1 to 255 go in, each once. Every byte must come back unchanged.
TEST(Cp1252, RoundTripsEveryByteThroughUtf8) {
    std::string all;
    for (int i = 1; i < 256; ++i)
        all += static_cast<char>(i);
    // Starts false so that the expectation below proves the conversion wrote true rather than
    // leaving the flag alone.
    bool lossless = false;
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

// The literal is split so that the hex escape ends before "a". Joined, the "a" would be read as
// one more hex digit of the escape.
TEST(Cp1252, AccentedNameBecomesReadableUtf8) {
    EXPECT_EQ(Cp1252ToUtf8("Geograf\xED"
                           "a"),
              "Geografía");
    EXPECT_EQ(Utf8ToCp1252("Geografía"), "Geograf\xED"
                                         "a");
}

// Each character or broken sequence becomes a single '?': the three-byte sequence gives one '?',
// not three. The flag starts true so that a write of false shows.
TEST(Cp1252, UnrepresentableOrBrokenUtf8BecomesQuestionMark) {
    bool lossless = true;
    EXPECT_EQ(Utf8ToCp1252("a\xE4\xB8\xAD"
                           "b",
                           &lossless),
              "a?b"); // 中
    EXPECT_FALSE(lossless);
    // The later calls reuse the flag without checking it again.
    EXPECT_EQ(Utf8ToCp1252("x\xC3", &lossless), "x?"); // truncated sequence
    EXPECT_EQ(Utf8ToCp1252("\xFF", &lossless), "?");
}

struct CaseRow {
    const char* lower;
    const char* upper;
};

// Runs FoldsBothWays once for each CaseRow given to INSTANTIATE_TEST_SUITE_P below.
class Cp1252Case : public ::testing::TestWithParam<CaseRow> {};

TEST_P(Cp1252Case, FoldsBothWays) {
    const auto& row = GetParam();
    EXPECT_EQ(UpperCp1252(row.lower), row.upper);
    EXPECT_EQ(LowerCp1252(row.upper), row.lower);
}

// Each row must fold both ways. The last row has no letter above ASCII, so both folds must leave
// its bytes as they are.
INSTANTIATE_TEST_SUITE_P(Letters, Cp1252Case,
                         ::testing::Values(CaseRow{"constituci\xF3n", "CONSTITUCI\xD3N"},
                                           CaseRow{"a\xF1o", "A\xD1O"},
                                           CaseRow{"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},
                                           CaseRow{"1+2 \xF7", "1+2 \xF7"}));

// The byte overloads must give back these two bytes unchanged.
TEST(Cp1252, SharpSAndMicroHaveNoCapital) {
    EXPECT_EQ(UpperCp1252(std::uint8_t{0xDF}), 0xDF);
    EXPECT_EQ(UpperCp1252(std::uint8_t{0xB5}), 0xB5);
}

// Only the ASCII letters are raised; the bytes above 0x7F pass through untouched.
TEST(Cp1252, FoldAsciiUpperLeavesAccentsAlone) {
    EXPECT_EQ(FoldAsciiUpper("ca\xF1\xF3n z"), "CA\xF1\xF3N Z");
}

} // namespace
} // namespace vexamo
