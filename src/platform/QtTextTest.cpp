#include "platform/QtText.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {

struct TextCase {
    const char* cp1252;   // bytes as stored
    const char16_t* text; // as shown
};

// Accented letters, the euro and typographic quotes live in different ranges of the code
// page; each row covers one of them.
const TextCase kCases[] = {
    {"", u""},
    {"Materia 1", u"Materia 1"},
    {"Espa\xF1"
     "a \xC1rbol",
     u"España Árbol"},
    {"\x80 \x93"
     "cita\x94",
     u"€ “cita”"},
    {"\xBF"
     "Seguro?",
     u"¿Seguro?"},
    {"\x8A\x9F\xFF", u"ŠŸÿ"},
};

class QtTextRoundTrip : public ::testing::TestWithParam<TextCase> {};

TEST_P(QtTextRoundTrip, BytesAndTextMatchBothWays) {
    const TextCase& c = GetParam();
    const QString expected = QString::fromUtf16(c.text);
    EXPECT_EQ(ToQString(c.cp1252), expected);
    bool lossless = false;
    EXPECT_EQ(ToCp1252(expected, &lossless), std::string(c.cp1252));
    EXPECT_TRUE(lossless);
}

INSTANTIATE_TEST_SUITE_P(Samples, QtTextRoundTrip, ::testing::ValuesIn(kCases));

TEST(QtText, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    bool lossless = true;
    // Greek alpha, a CJK ideograph and an emoji outside the basic plane (a surrogate pair).
    EXPECT_EQ(ToCp1252(QString::fromUtf16(u"a\u03B1b\u4E2D\U0001F600c"), &lossless), "a?b??c");
    EXPECT_FALSE(lossless);
}

TEST(QtText, AccentsTypedAsCombiningMarksAreComposed) {
    bool lossless = false;
    // "é" and "Ñ" as a base letter and a combining accent.
    EXPECT_EQ(ToCp1252(QString::fromUtf16(u"Cafe\u0301 N\u0303"), &lossless), "Caf\xE9 \xD1");
    EXPECT_TRUE(lossless);
    EXPECT_EQ(UnstorableCharacter(QString::fromUtf16(u"Cafe\u0301")), QString());
}

TEST(QtText, TheFirstCharacterTheCodePageLacksIsNamed) {
    const struct {
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {u"Historia", u""},
        {u"Espa\u00F1a \u20AC \u201Ccita\u201D", u""},
        {u"\u03A9mega", u"\"\u03A9\" (U+03A9)"},
        {u"Mate\u2211\u03B1", u"\"\u2211\" (U+2211)"},
        // A lone accent that composes with nothing, shown on a dotted circle.
        {u"q\u0301", u"\"\u25CC\u0301\" (U+0301)"},
        // Outside the basic plane: one character, not two halves.
        {u"a\U0001F600", u"\"\U0001F600\" (U+1F600)"},
        // Invisible: its code tells what it is.
        {u"a\u200Bb", u"\"\u200B\" (U+200B)"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(UnstorableCharacter(text), QString::fromUtf16(c.shown));
        const QString message = UnstorableNameMessage(text);
        if (*c.shown == u'\0') {
            EXPECT_TRUE(message.isEmpty());
        } else {
            EXPECT_EQ(message, QStringLiteral("\nEl nombre lleva el carácter ") +
                                   QString::fromUtf16(c.shown) +
                                   QStringLiteral(", que no se puede guardar.\nUsa solo letras, "
                                                  "cifras y signos corrientes."));
        }
    }
}

TEST(QtText, EmbeddedZeroBytesAreKept) {
    const std::string bytes("a\0b", 3);
    const QString text = ToQString(bytes);
    ASSERT_EQ(text.size(), 3);
    EXPECT_EQ(ToCp1252(text), bytes);
}

} // namespace
} // namespace vexamo
