/*
 * Checks the RTF writer at three levels. EscapeRtfText is tested through a table of text cases.
 * The margins and section layout of composed documents are tested across date, title, column and
 * picture options. Specific output is also checked: picture placement, the font and colour tables,
 * grid line spacing and keep flags. Helpers scan the RTF for control words, counting or listing
 * them in order, so these checks ignore the surrounding bytes. A golden file pins the exact bytes
 * of a three-question test and is rewritten when VEXAMO_WRITE_GOLDEN is set.
 */
#include "documents/RtfWriter.h"

#include "documents/DocumentFixtures.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace vexamo {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// One escaping case; its name becomes the test name suffix, so it must be a valid identifier.
struct EscapeCase {
    const char* name;
    std::string utf8;
    std::string rtf;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, Escapes) {
    EXPECT_EQ(EscapeRtfText(GetParam().utf8), GetParam().rtf);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTest,
    ::testing::Values(EscapeCase{"Plain", "Hola, mundo (1)", "Hola, mundo (1)"},
                      EscapeCase{"BackslashAndBraces", "a\\b{c}d", "a\\\\b\\{c\\}d"},
                      EscapeCase{"Latin1Letters",
                                 "\xC2\xBF"
                                 "a\xC3\xB1o\xC3\xA9",
                                 "\\'bfa\\'f1o\\'e9"},
                      EscapeCase{"Cp1252Only", "\xE2\x82\xAC\xE2\x80\xA6\xC5\x93",
                                 "\\'80\\'85\\'9c"},
                      EscapeCase{"UndefinedByteKeepsItsByte", "\xC2\x81", "\\'81"},
                      EscapeCase{"Tab", "x\ty", "x\\tab y"},
                      EscapeCase{"ControlsDropped",
                                 "a\x01\n\r\x1F\x7F"
                                 "b",
                                 "ab"},
                      EscapeCase{"UnicodeBelow32768", "\xCE\xA9 \xE4\xB8\xAD", "\\u937? \\u20013?"},
                      EscapeCase{"UnicodeAbove32767", "\xEF\xBC\xA1", "\\u-223?"},
                      EscapeCase{"OutsideTheBasicPlane", "\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},
                      EscapeCase{"InvalidUtf8",
                                 "\xFF"
                                 "a\xC3",
                                 "?a?"}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts overlapping occurrences too, since each search resumes one byte after the previous match.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The section-related control words in order: sectd, cols2, header, sect, pagebb.
std::string SectionSequence(const std::string& rtf) {
    // Words are matched whole, so \sectd is not also counted as \sect. \cols2 is kept only when
    // the digit 2 follows, because the letter scan stops at digits.
    static const std::vector<std::string> kWords = {"sectd", "sect", "cols2", "header", "pagebb"};
    std::string out;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] != '\\')
            continue;
        std::size_t end = i + 1;
        while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end])))
            ++end;
        std::string word = rtf.substr(i + 1, end - i - 1);
        if (word == "cols" && end < rtf.size() && rtf[end] == '2')
            word += '2';
        if (std::find(kWords.begin(), kWords.end(), word) != kWords.end())
            out += (out.empty() ? "" : " ") + word;
        // When no letters follow the backslash (an escaped \, { or }, or a \'hh), the next
        // character is skipped as well, so an escaped backslash cannot start a word. Otherwise
        // scanning resumes at the word's last letter, and the loop's ++ moves past it.
        i = end == i + 1 ? i + 1 : end - 1; // an escaped character is skipped whole
    }
    return out;
}

// One combination of heading, column and picture options, with the top margin and section word
// sequence it must produce.
struct LayoutCase {
    const char* name;
    bool date;
    const char* title;
    bool columns;
    bool watermark;
    int topMargin;
    const char* sections;
    // The first line of the solutions heading, which carries the page break: no blank line
    // comes before it. Without date and title it is the heading's own empty line.
    const char* pageBreakText;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, MarginsAndSections) {
    const LayoutCase& c = GetParam();
    DocumentOptions options;
    options.dateFlag = c.date;
    options.title = c.title;
    options.columns = c.columns;
    options.watermark = c.watermark;
    const std::string rtf =
        WriteRtf(ComposeTestDocument(fixtures::PlanOf(3), fixtures::MadeUpReader(), options,
                                     fixtures::FixedClock(), fixtures::TinyPicture()));
    // Paper size and fixed margins appear as one run of control words with the case's top margin,
    // closing the preamble line.
    EXPECT_NE(rtf.find("\\paperw11906\\paperh16838\\margl680\\margr680\\margt" +
                       std::to_string(c.topMargin) + "\\margb737\r\n"),
              std::string::npos);
    EXPECT_EQ(SectionSequence(rtf), c.sections);
    // \sectd resets the header distance: every section states it.
    EXPECT_EQ(Count(rtf, "\\sectd\\headery"), Count(rtf, "\\sectd"));
    // The two-column section is opened once, and only when columns are asked for.
    EXPECT_EQ(Count(rtf, "\\cols2\\colsx708\\linebetcol"), c.columns ? 1u : 0u);

    // The questions lie in the two-column section, the solutions after the page break, and
    // the page break sits on the first line of the solutions heading (no blank line).
    const std::size_t question = rtf.find("Q0}");
    const std::size_t cols = rtf.find("\\cols2");
    const std::size_t pagebb = rtf.find("\\pagebb");
    const std::size_t solution = rtf.find("(soluci\\'f3n)");
    ASSERT_NE(question, std::string::npos);
    ASSERT_NE(pagebb, std::string::npos);
    if (c.columns) {
        EXPECT_LT(cols, question);
        // With columns, the nearest \sect or \sectd before the page break lies after the first
        // question, so the questions' section closes before the solutions.
        EXPECT_LT(rtf.rfind("\\sect", pagebb), pagebb);
        EXPECT_GT(rtf.rfind("\\sect", pagebb), question);
    }
    EXPECT_LT(question, pagebb);
    EXPECT_LT(pagebb, solution);
    // The words and text of the paragraph carrying \pagebb, up to its closing \par.
    const std::string breakLine = rtf.substr(pagebb, rtf.find("\\par", pagebb) - pagebb);
    if (*c.pageBreakText) {
        EXPECT_NE(breakLine.find(c.pageBreakText), std::string::npos) << breakLine;
    } else {
        // With neither date nor title the break sits on an empty paragraph, which has no run
        // groups.
        EXPECT_EQ(breakLine.find('{'), std::string::npos) << breakLine;
    }
}

// Expected top margins are 340 with a date, 567 with only a title and 737 with neither. A header
// appears only with the picture, and without columns only the first section opens.
INSTANTIATE_TEST_SUITE_P(
    Options, LayoutTest,
    ::testing::Values(LayoutCase{"DateTitleColumns", true, "T", true, true, 340,
                                 "sectd header sect sectd cols2 sect sectd pagebb", "07/03/2026"},
                      LayoutCase{"DateColumnsNoPicture", true, "", true, false, 340,
                                 "sectd sect sectd cols2 sect sectd pagebb", "07/03/2026"},
                      LayoutCase{"TitleOnlyColumns", false, "T", true, true, 567,
                                 "sectd header sect sectd cols2 sect sectd pagebb", "\\b T}"},
                      LayoutCase{"NeitherColumns", false, "", true, true, 737,
                                 "sectd header sect sectd cols2 sect sectd pagebb", ""},
                      LayoutCase{"DateTitleOneColumn", true, "T", false, true, 340,
                                 "sectd header pagebb", "07/03/2026"},
                      LayoutCase{"NeitherOneColumnNoPicture", false, "", false, false, 737,
                                 "sectd pagebb", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// With no questions, the heading and question end markers follow the same paragraph, so no \cols2
// section is opened.
TEST(WriteRtf, WithoutQuestionsNoColumnSectionIsOpened) {
    const std::string rtf = WriteRtf(ComposeTestDocument(
        fixtures::PlanOf(0), fixtures::MadeUpReader(), DocumentOptions{}, fixtures::FixedClock()));
    EXPECT_EQ(SectionSequence(rtf), "sectd sect sectd pagebb");
}

TEST(WriteRtf, PictureBehindTheTextFitsTheBoxCentredOnThePage) {
    struct Case {
        int width, height;
        long twipsWide, twipsHigh;
    };
    // A wide picture fills the 488-point width; a tall one the 634-point height.
    for (const Case c : {Case{4, 3, 9760, 7320}, Case{1, 10, 1268, 12680}}) {
        TestDocument d;
        d.background = BackgroundPicture{PictureFormat::Jpeg, std::string("\xFF\xD8\x01\xAB", 4),
                                         c.width, c.height};
        d.blocks.push_back({BlockKind::Paragraph, {}});
        const std::string rtf = WriteRtf(d);
        // The expected corners repeat the writer's centring on 11906 by 16838 twip paper.
        const long left = (11906 - c.twipsWide) / 2;
        const long top = (16838 - c.twipsHigh) / 2;
        const std::string place =
            "\\shpleft" + std::to_string(left) + "\\shptop" + std::to_string(top) + "\\shpright" +
            std::to_string(left + c.twipsWide) + "\\shpbottom" + std::to_string(top + c.twipsHigh);
        EXPECT_NE(rtf.find(place), std::string::npos) << place;
        // The four picture bytes come out as one line of eight lowercase hex digits ending in CR
        // LF, right after the size words.
        EXPECT_NE(rtf.find("\\jpegblip\\picw" + std::to_string(c.width) + "\\pich" +
                           std::to_string(c.height) + "\\picwgoal" + std::to_string(c.twipsWide) +
                           "\\pichgoal" + std::to_string(c.twipsHigh) + "\r\nffd801ab\r\n}"),
                  std::string::npos);
        EXPECT_NE(rtf.find("{\\sp{\\sn fBehindDocument}{\\sv 1}}"), std::string::npos);
        EXPECT_NE(rtf.find("\\shpfblwtxt1"), std::string::npos);
    }
}

TEST(WriteRtf, FontNamesOutsideTheCodePageAndColoursInTheirTables) {
    DocumentOptions options;
    // The font name mixes a character outside Windows-1252 with a semicolon, which the table entry
    // must drop.
    options.font = "Fuente \xCE\xA9;x";
    options.questionColour = {10, 20, 30};
    options.answerColour = {200, 100, 0};
    const std::string rtf = WriteRtf(ComposeTestDocument(
        fixtures::PlanOf(1), fixtures::MadeUpReader(), options, fixtures::FixedClock()));
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Fuente \\u937?x;}}\r\n"),
              std::string::npos);
    // Black for the heading, then the question and answer colours, each once.
    EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green0\\blue0;\\red10\\green20\\blue30;"
                       "\\red200\\green100\\blue0;}\r\n"),
              std::string::npos);
    // \cf2 and \cf3 are the question and answer colours, one past their table positions because of
    // the leading empty entry; \fs20 is a 10-point size.
    EXPECT_NE(rtf.find("{\\f0\\fs20\\cf2\\b\\i   1. Q0}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\f0\\fs20\\cf3\\b a) }{\\f0\\fs20\\cf3 A0a}"), std::string::npos);
    EXPECT_EQ(rtf.find("{\\header"), std::string::npos) << "no picture was given";
}

TEST(WriteRtf, GridLinesHaveExactThirteenPointSpacing) {
    const std::string rtf =
        WriteRtf(ComposeTestDocument(fixtures::PlanOf(200), fixtures::MadeUpReader(),
                                     DocumentOptions{}, fixtures::FixedClock()));
    // Exact 13-point spacing, written as \sl-260, appears on 50 centred paragraphs for 200
    // questions.
    EXPECT_EQ(Count(rtf, "\\qc\\sl-260\\slmult0"), 50u);
    // The paragraph that starts with 50. goes on with 100., with each tab written as \tab followed
    // by a space.
    EXPECT_NE(rtf.find("{\\f0\\fs24\\cf1\\b   50.}{\\f0\\fs24\\cf1  b\\tab \\tab \\tab }"
                       "{\\f0\\fs24\\cf1\\b 100.}"),
              std::string::npos);
}

// The keep words of every paragraph, in order: "k" for \\keep, "kn" for \\keep\\keepn, "-" for
// neither. A paragraph's own words come before its first group of text.
std::vector<std::string> KeepWords(const std::string& rtf) {
    std::vector<std::string> out;
    for (std::size_t at = rtf.find("\\pard"); at != std::string::npos;
         at = rtf.find("\\pard", at + 1)) {
        // The words run from \pard to the first group or line end. The appended backslash lets
        // "\keep\" match only the whole word, not the start of \keepn.
        const std::string words = rtf.substr(at, rtf.find_first_of("{\r", at) - at) + "\\";
        const bool keep = words.find("\\keep\\") != std::string::npos;
        const bool keepn = words.find("\\keepn\\") != std::string::npos;
        // A lone \keepn gives "n", which no expected list contains.
        out.push_back(keepn ? (keep ? "kn" : "n") : keep ? "k" : "-");
    }
    return out;
}

TEST(WriteRtf, AQuestionKeepsItsStatementAndAnswersInOneColumn) {
    // Four answers, five answers, and a question that cannot be read (no answers).
    TestPlan plan = fixtures::PlanOf(3);
    plan.drawn[2] = {1, 0};
    DocumentOptions options;
    options.title = "T";
    const std::string rtf = WriteRtf(
        ComposeTestDocument(plan, fixtures::MadeUpReader(), options, fixtures::FixedClock()));
    const std::vector<std::string> heading = {"-", "-", "-"}; // date, title, empty line
    // Every paragraph of a question but its last has \keep and \keepn, chaining it to the next.
    // The last has only \keep, and the paragraph after it has neither.
    const std::vector<std::string> four = {"kn", "kn", "kn", "kn", "k", "-"};
    const std::vector<std::string> five = {"kn", "kn", "kn", "kn", "kn", "k", "-"};
    const std::vector<std::string> unreadable = {"k", "-"};
    // Date, title, "(solución)", empty line, three rows of the grid.
    const std::vector<std::string> solutions(7, "-");
    std::vector<std::string> expected;
    for (const auto* part : {&heading, &four, &five, &unreadable, &solutions})
        expected.insert(expected.end(), part->begin(), part->end());
    EXPECT_EQ(KeepWords(rtf), expected);
}

// The exact bytes of a three-question test read from subject files written by hand.
TEST(WriteRtf, ThreeQuestionGoldenFile) {
    testing::TempDir dir;
    const std::string rtf = fixtures::GoldenDocumentRtf(dir.Path());
    const std::filesystem::path golden = fixtures::GoldenFile();
    // When VEXAMO_WRITE_GOLDEN is set, the golden file is rewritten from the current output before
    // the comparison, so that run matches by construction.
    if (std::getenv("VEXAMO_WRITE_GOLDEN"))
        WriteBytes(golden, rtf);
    const std::string expected = ReadBytes(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    if (rtf != expected) {
        // Reports the first differing byte, showing up to 40 bytes before it and 120 in all from
        // each output.
        std::size_t at = 0;
        while (at < rtf.size() && at < expected.size() && rtf[at] == expected[at])
            ++at;
        FAIL() << "first difference at byte " << at << ": got \""
               << rtf.substr(at > 40 ? at - 40 : 0, 120) << "\", expected \""
               << expected.substr(at > 40 ? at - 40 : 0, 120) << "\"";
    }
}

} // namespace
} // namespace vexamo
