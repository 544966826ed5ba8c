/*
 * Tests ComposeTestDocument by walking the blocks it produces. Paragraphs gathers the paragraph
 * blocks between two marker positions found with Find, and Grid takes those after the page break,
 * the solution line and the empty line. The made-up reader gives question q the text Q<q> and
 * answers A<q>a, A<q>b and so on, and the expected grid rows show its key cycling through a, b, c
 * and d with q. Separate tests cover the heading variants, Cp1252 conversion, the watermark
 * option, the catalogue reader and the date format.
 */
#include "documents/TestDocument.h"

#include "documents/DocumentFixtures.h"

#include "TempDir.h"
#include "bank/Catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vexamo {
namespace {

using fixtures::PlanOf;
const Clock kClock = fixtures::FixedClock();
const QuestionReader MadeUp = fixtures::MadeUpReader();

// Indices past the end are cut off, and marker blocks in the range are skipped, so a marker's own
// position can be passed as from.
std::vector<const Paragraph*> Paragraphs(const TestDocument& d, std::size_t from, std::size_t to) {
    std::vector<const Paragraph*> out;
    for (std::size_t i = from; i < to && i < d.blocks.size(); ++i)
        if (d.blocks[i].kind == BlockKind::Paragraph)
            out.push_back(&d.blocks[i].paragraph);
    return out;
}

// The grid: the paragraphs after "(solución)" and the empty line that ends the heading.
std::vector<const Paragraph*> Grid(const TestDocument& d) {
    auto all = Paragraphs(d, d.Find(BlockKind::PageBreak), d.blocks.size());
    std::size_t k = 0;
    // If the solution line is missing, k ends at the size and every paragraph is dropped, giving
    // an empty grid.
    while (k < all.size() && all[k]->Text() != "(soluci\xC3\xB3n)")
        ++k;
    // k + 2 skips the solution line and the empty line after it; the min keeps the erase inside
    // the vector.
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(k + 2, all.size())));
    return all;
}

// Blanks, digits and a point: "    7.", " 100.".
bool IsPaddedNumber(const std::string& text) {
    // i is the first non-blank and digits is where the digits stop, which must be the last
    // character, a point, with at least one digit before it; the count of blanks is not checked.
    std::size_t i = text.find_first_not_of(' ');
    const std::size_t digits = text.find_first_not_of("0123456789", i);
    return i != std::string::npos && digits != i && digits == text.size() - 1 && text.back() == '.';
}

struct GridCase {
    int n;
    std::size_t rows;
    // Only the listed rows are compared in full; every row is still checked for its formats below.
    std::map<std::size_t, std::string> someRows; // row -> its whole text
};

class GridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridTest, RowsColumnsPadsAndBoldNumbers) {
    const GridCase& c = GetParam();
    const TestDocument d = ComposeTestDocument(PlanOf(c.n), MadeUp, DocumentOptions{}, kClock);
    const auto grid = Grid(d);
    // The row count follows WriteGrid: 25 up to 100 questions, n / 4 rounded up above that.
    ASSERT_EQ(grid.size(), c.rows);
    for (const auto& [row, text] : c.someRows)
        EXPECT_EQ(grid[row]->Text(), text) << "row " << row;

    for (const Paragraph* p : grid) {
        EXPECT_EQ(p->alignment, Alignment::Centre);
        EXPECT_EQ(p->exactLineSpacing, kGridLineSpacing);
        ASSERT_FALSE(p->runs.empty());
        // Runs alternate between number and letter, starting with the number at index 0.
        for (std::size_t r = 0; r < p->runs.size(); ++r) {
            const TextRun& run = p->runs[r];
            EXPECT_EQ(run.format.size, kGridTextSize);
            // Pad, number and point are bold; the blank and the letter are not.
            EXPECT_EQ(run.format.bold, r % 2 == 0) << p->Text();
            if (r % 2 == 0) {
                EXPECT_TRUE(IsPaddedNumber(run.text)) << run.text;
            }
        }
    }
}

// Seven questions sit in one column of the 25 rows, one entry per row and no tabs, since column 0
// is the last. 200 questions take 50 rows, and from 100 on the numbers go unpadded.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GridTest,
    ::testing::Values(GridCase{7, 7, {{0, "    1. a"}, {3, "    4. d"}, {6, "    7. c"}}},
                      // 100: four full columns of 25, headed by 1, 26, 51 and 76.
                      GridCase{100,
                               25,
                               {{0, "    1. a\t\t\t  26. b\t\t\t  51. c\t\t\t  76. d"},
                                {24, "  25. a\t\t\t  50. b\t\t\t  75. c\t\t\t100. d"}}},
                      // 130: 33 rows; the last column holds 100..130, so its last two rows stay
                      // empty but their third column, not being the last, keeps its tabs.
                      GridCase{130,
                               33,
                               {{0, "    1. a\t\t\t  34. b\t\t\t  67. c\t\t\t100. d"},
                                {30, "  31. c\t\t\t  64. d\t\t\t  97. a\t\t\t130. b"},
                                {32, "  33. a\t\t\t  66. b\t\t\t  99. c\t\t\t"}}},
                      GridCase{200,
                               50,
                               {{0, "    1. a\t\t\t  51. c\t\t\t101. a\t\t\t151. c"},
                                {49, "  50. b\t\t\t100. d\t\t\t150. b\t\t\t200. d"}}}));

TEST(ComposeTestDocument, QuestionAndAnswerParagraphs) {
    DocumentOptions options;
    // Colours, sizes and font differ from the defaults so that each run's format shows which
    // setting it came from.
    options.questionColour = {1, 2, 3};
    options.answerColour = {4, 5, 6};
    options.questionSize = 14;
    options.answerSize = 8;
    options.font = "Comic Neue";
    const TestDocument d = ComposeTestDocument(PlanOf(10), MadeUp, options, kClock);
    // Question 1 takes paragraphs 0 to 5 and question 2 paragraphs 6 to 12, so at least 13 are
    // needed before indexing.
    const auto questions =
        Paragraphs(d, d.Find(BlockKind::EndOfHeading), d.Find(BlockKind::EndOfQuestions));
    // Question 1 (q = 0, four answers), question 2 (q = 1, five answers), each with its blank.
    ASSERT_GE(questions.size(), 13u);
    const Paragraph& first = *questions[0];
    EXPECT_EQ(first.Text(), "  1. Q0");
    ASSERT_EQ(first.runs.size(), 1u);
    // The fields read as font, size, colour, bold and italic: the statement is bold and italic in
    // the question colour and size.
    EXPECT_EQ(first.runs[0].format, (CharFormat{"Comic Neue", 14, {1, 2, 3}, true, true}));
    EXPECT_EQ(first.firstLineIndent, 0);
    for (int a = 0; a < 4; ++a) {
        const Paragraph& answer = *questions[1 + static_cast<std::size_t>(a)];
        const std::string letter(1, static_cast<char>('a' + a));
        EXPECT_EQ(answer.Text(), letter + ") A0" + letter);
        EXPECT_EQ(answer.firstLineIndent, kAnswerIndent);
        ASSERT_EQ(answer.runs.size(), 2u);
        EXPECT_EQ(answer.runs[0].text, letter + ") ");
        // The letter run is bold from MakeLeadBold; the answer text after it is neither bold nor
        // italic.
        EXPECT_EQ(answer.runs[0].format, (CharFormat{"Comic Neue", 8, {4, 5, 6}, true, false}));
        EXPECT_EQ(answer.runs[1].format, (CharFormat{"Comic Neue", 8, {4, 5, 6}, false, false}));
    }
    EXPECT_EQ(questions[5]->Text(), "");
    EXPECT_EQ(questions[6]->Text(), "  2. Q1");
    EXPECT_EQ(questions[11]->Text(), "e) A1e");
    EXPECT_EQ(questions[12]->Text(), "");
    // From 10 on the number is not padded.
    bool sawTen = false;
    // Question 10 is the first whose number needs no padding.
    for (const Paragraph* p : questions)
        sawTen |= p->Text() == "10. Q9";
    EXPECT_TRUE(sawTen);
    // The next question starts at indent 0 again.
    EXPECT_EQ(questions[6]->firstLineIndent, 0);
}

TEST(ComposeTestDocument, FollowsTheScreenOrderAndItsOwnKeys) {
    TestPlan plan;
    plan.length = 3;
    plan.drawn[0] = {0, 7};
    plan.drawn[1] = {0, 8};
    plan.drawn[2] = {0, 4};
    // Screen position 0 shows drawn slot 2 (question 4), position 1 shows slot 0 (question 7) and
    // position 2 shows slot 1 (question 8).
    plan.order[0] = 2;
    plan.order[1] = 0;
    plan.order[2] = 1;
    const TestDocument d = ComposeTestDocument(plan, MadeUp, DocumentOptions{}, kClock);
    // Statements are picked out as the only single-run italic paragraphs, since each answer has
    // two runs.
    std::vector<std::string> heads;
    for (const Paragraph* p :
         Paragraphs(d, d.Find(BlockKind::EndOfHeading), d.Find(BlockKind::EndOfQuestions)))
        if (p->runs.size() == 1 && p->runs[0].format.italic)
            heads.push_back(p->Text());
    EXPECT_EQ(heads, (std::vector<std::string>{"  1. Q4", "  2. Q7", "  3. Q8"}));
    const auto grid = Grid(d);
    ASSERT_EQ(grid.size(), 3u);
    // Keys of questions 4, 7, 8: "a", "d", "a".
    EXPECT_EQ(grid[0]->Text(), "    1. a");
    EXPECT_EQ(grid[1]->Text(), "    2. d");
    EXPECT_EQ(grid[2]->Text(), "    3. a");
}

// The answers of each question in the plan's order ("Barajar respuestas"), lettered by their
// place, and the grid with the shown letter of each key.
TEST(ComposeTestDocument, ShuffledAnswersPrintInTheShownOrderWithTheShownKeys) {
    struct Case {
        int q; // the question at this position (MadeUp: four answers when even, five when odd)
        std::vector<int> order;
        std::vector<std::string> answers; // as printed
        std::string gridRow;
    };
    // Each order lists, for every printed place, the original answer shown there: {2, 0, 3, 1}
    // prints A0c, A0a, A0d and A0b, and the key, originally first, lands in place 1, letter b.
    const Case cases[] = {
        // Key "A" (q 0) is shown second.
        {0, {2, 0, 3, 1}, {"a) A0c", "b) A0a", "c) A0d", "d) A0b"}, "    1. b"},
        // No order drawn: its own order, key "b".
        {1, {}, {"a) A1a", "b) A1b", "c) A1c", "d) A1d", "e) A1e"}, "    2. b"},
        // Key "c" (q 2) shown first.
        {2, {2, 3, 0, 1}, {"a) A2c", "b) A2d", "c) A2a", "d) A2b"}, "    3. a"},
        // Five answers, key "D" (q 3) shown third.
        {3, {1, 2, 3, 0, 4}, {"a) A3b", "b) A3c", "c) A3d", "d) A3a", "e) A3e"}, "    4. c"},
        // An order of five for a question of four: the question's own order, key "a".
        {4, {4, 3, 2, 1, 0}, {"a) A4a", "b) A4b", "c) A4c", "d) A4d"}, "    5. a"},
    };
    // PlanOf(5) puts questions 0 to 4 at positions 0 to 4, as the expected statements show; one
    // answer order is added per position.
    TestPlan plan = PlanOf(5);
    for (const Case& c : cases)
        plan.answerOrders.push_back(AnswerOrder{c.order});
    const TestDocument d = ComposeTestDocument(plan, MadeUp, DocumentOptions{}, kClock);
    const auto questions =
        Paragraphs(d, d.Find(BlockKind::EndOfHeading), d.Find(BlockKind::EndOfQuestions));
    const auto grid = Grid(d);
    ASSERT_EQ(grid.size(), 5u);
    std::size_t k = 0;
    for (const Case& c : cases) {
        // The bound makes sure the empty paragraph at k + answers + 1 exists before it is read.
        ASSERT_LT(k + c.answers.size() + 1, questions.size() + 1);
        EXPECT_EQ(questions[k]->Text(),
                  "  " + std::to_string(c.q + 1) + ". Q" + std::to_string(c.q));
        for (std::size_t a = 0; a < c.answers.size(); ++a) {
            const Paragraph& answer = *questions[k + 1 + a];
            EXPECT_EQ(answer.Text(), c.answers[a]) << "question " << c.q;
            ASSERT_EQ(answer.runs.size(), 2u);
            EXPECT_TRUE(answer.runs[0].format.bold); // the shown letter, in bold
            EXPECT_EQ(answer.keepWithNext, a + 1 < c.answers.size());
        }
        EXPECT_EQ(questions[k + 1 + c.answers.size()]->Text(), "");
        // Each question takes its statement, its answers and one empty paragraph.
        k += c.answers.size() + 2;
        EXPECT_EQ(grid[static_cast<std::size_t>(c.q)]->Text(), c.gridRow);
    }
    // No paragraph is left over after the five questions.
    EXPECT_EQ(k, questions.size());

    // Without orders the same test prints every question in its own order.
    plan.answerOrders.clear();
    // Without orders each key keeps its own letter: a, c and d for questions 0, 2 and 3.
    const auto plain = Grid(ComposeTestDocument(plan, MadeUp, DocumentOptions{}, kClock));
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[0]->Text(), "    1. a");
    EXPECT_EQ(plain[2]->Text(), "    3. c");
    EXPECT_EQ(plain[3]->Text(), "    4. d");
}

TEST(ComposeTestDocument, UnreadableQuestionAndUnknownKeyPrintAQuestionMark) {
    const QuestionReader reader = [](int, std::uint32_t q) -> std::optional<QuestionRecord> {
        // Question 1 fails to read, question 2 has an empty key and question 3 a key that is not a
        // to e; questions 0 and 4 keep key b.
        if (q == 1)
            return std::nullopt; // cannot be read
        QuestionRecord question{"T" + std::to_string(q), {"w", "x", "y", "z"}, "b"};
        if (q == 2)
            question.key = ""; // no key line
        if (q == 3)
            question.key = "x"; // not a letter a to e
        return question;
    };
    TestPlan plan = PlanOf(6);
    // Position 5 points to no slot, so the reader is never called for it and it prints like an
    // unreadable question.
    plan.order[5] = -1; // a damaged plan: no slot at this position
    const TestDocument d = ComposeTestDocument(plan, reader, DocumentOptions{}, kClock);
    std::vector<std::string> texts;
    for (const Paragraph* p :
         Paragraphs(d, d.Find(BlockKind::EndOfHeading), d.Find(BlockKind::EndOfQuestions)))
        texts.push_back(p->Text());
    // The unreadable question keeps its number with empty text, and the document goes on.
    const std::vector<std::string> expected = {
        "  1. T0", "a) w", "b) x", "c) y", "d) z",    "",     "  2. ", "",     "  3. T2", "a) w",
        "b) x",    "c) y", "d) z", "",     "  4. T3", "a) w", "b) x",  "c) y", "d) z",    "",
        "  5. T4", "a) w", "b) x", "c) y", "d) z",    "",     "  6. ", ""};
    EXPECT_EQ(texts, expected);
    std::vector<std::string> grid;
    for (const Paragraph* p : Grid(d))
        grid.push_back(p->Text());
    // Every question whose key is missing or unknown, or that could not be read, gets '?',
    // position 5 included.
    EXPECT_EQ(grid, (std::vector<std::string>{"    1. b", "    2. ?", "    3. ?", "    4. ?",
                                              "    5. b", "    6. ?"}));
}

struct HeadingCase {
    const char* name;
    bool date;
    std::string title;
    int topMargin;
    std::vector<std::string> heading;   // paragraphs before EndOfHeading
    std::vector<std::string> solutions; // paragraphs between the page break and the grid
};

class HeadingTest : public ::testing::TestWithParam<HeadingCase> {};

// The fixed clock's date line, with its one blank turned into twelve tabs between date and time.
const std::string kDateLine = "07/03/2026" + std::string(12, '\t') + "9:05:03";

TEST_P(HeadingTest, LinesAndTopMargin) {
    const HeadingCase& c = GetParam();
    DocumentOptions options;
    options.dateFlag = c.date;
    options.title = c.title;
    options.titleSize = 20;
    const TestDocument d = ComposeTestDocument(PlanOf(2), MadeUp, options, kClock);
    // 340 with a date, 567 with only a title, and the layout's default of 737 with neither.
    EXPECT_EQ(d.layout.topMargin, c.topMargin);

    std::vector<std::string> heading;
    for (const Paragraph* p : Paragraphs(d, 0, d.Find(BlockKind::EndOfHeading)))
        heading.push_back(p->Text());
    EXPECT_EQ(heading, c.heading);

    // The solution page is read from the page break on, so its date line, title, solution line and
    // closing empty line come first.
    const auto after = Paragraphs(d, d.Find(BlockKind::PageBreak), d.blocks.size());
    ASSERT_GE(after.size(), c.solutions.size());
    std::vector<std::string> solutions;
    for (std::size_t i = 0; i < c.solutions.size(); ++i)
        solutions.push_back(after[i]->Text());
    EXPECT_EQ(solutions, c.solutions);

    for (const Paragraph* p : after) {
        const std::string text = p->Text();
        if (text == kDateLine) {
            EXPECT_EQ(p->runs[0].format.size, 10);
            EXPECT_FALSE(p->runs[0].format.bold);
        }
        if (text == "(soluci\xC3\xB3n)") {
            EXPECT_EQ(p->runs[0].format.size, 20);
            EXPECT_TRUE(p->runs[0].format.bold);
            EXPECT_EQ(p->alignment, Alignment::Centre);
        }
    }
    // Questions, then the page break right after the end of the questions.
    EXPECT_EQ(d.Find(BlockKind::PageBreak), d.Find(BlockKind::EndOfQuestions) + 1);
    EXPECT_LT(d.Find(BlockKind::EndOfHeading), d.Find(BlockKind::EndOfQuestions));
}

// With no title the solution page's text is just a newline and the solution line, so an empty
// paragraph comes before it; with neither date nor title the first heading is one empty paragraph.
// The case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Options, HeadingTest,
    ::testing::Values(
        HeadingCase{"DateAndTitle",
                    true,
                    "Test general - Historia",
                    340,
                    {kDateLine, "Test general - Historia", ""},
                    {kDateLine, "Test general - Historia", "(soluci\xC3\xB3n)", ""}},
        HeadingCase{
            "DateOnly", true, "", 340, {kDateLine, ""}, {kDateLine, "", "(soluci\xC3\xB3n)", ""}},
        HeadingCase{"TitleOnly",
                    false,
                    "Mi t\xC3\xADtulo \xE2\x82\xAC",
                    567,
                    {"Mi t\xC3\xADtulo \xE2\x82\xAC", ""},
                    {"Mi t\xC3\xADtulo \xE2\x82\xAC", "(soluci\xC3\xB3n)", ""}},
        HeadingCase{"Neither", false, "", 737, {""}, {"", "(soluci\xC3\xB3n)", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComposeTestDocument, FontEverywhereAndQuestionTextConvertedFromCp1252) {
    const QuestionReader reader = [](int, std::uint32_t) -> std::optional<QuestionRecord> {
        // The reader returns the same Cp1252 question for every number, and a single question is
        // composed.
        return QuestionRecord{"\xBF"
                              "Cu\xE1nto \x80?",
                              {"s\xED", "no", "\x81", "t\xFA"},
                              "a"};
    };
    DocumentOptions options;
    options.font = "DejaVu Serif";
    const TestDocument d = ComposeTestDocument(PlanOf(1), reader, options, kClock);
    std::size_t runs = 0;
    for (const Block& b : d.blocks) {
        if (b.kind != BlockKind::Paragraph)
            continue;
        // The mark format carries the font too, so empty paragraphs are set in it.
        EXPECT_EQ(b.paragraph.markFormat.font, "DejaVu Serif");
        for (const TextRun& r : b.paragraph.runs) {
            EXPECT_EQ(r.format.font, "DejaVu Serif");
            ++runs;
        }
    }
    // Guards against the loop passing with no runs to check.
    EXPECT_GT(runs, 5u);
    // From the end of the heading on, q[0] is the statement and q[1] to q[4] are the answers.
    const auto q = Paragraphs(d, d.Find(BlockKind::EndOfHeading), d.blocks.size());
    EXPECT_EQ(q[0]->Text(), "  1. \xC2\xBF"
                            "Cu\xC3\xA1nto \xE2\x82\xAC?");
    EXPECT_EQ(q[1]->Text(), "a) s\xC3\xAD");
    EXPECT_EQ(q[3]->Text(), "c) \xC2\x81"); // an undefined byte keeps its C1 code point
}

TEST(ComposeTestDocument, WatermarkOptionDecidesOnThePicture) {
    // The bytes are not a real image; the composer only passes them through.
    const BackgroundPicture picture{PictureFormat::Png, "png bytes", 4, 5};
    DocumentOptions options;
    options.columns = false;
    // With the watermark option at its default the picture is kept.
    TestDocument d = ComposeTestDocument(PlanOf(1), MadeUp, options, kClock, picture);
    ASSERT_TRUE(d.background.has_value());
    EXPECT_EQ(d.background->bytes, "png bytes");
    EXPECT_FALSE(d.layout.twoColumns);
    options.watermark = false;
    d = ComposeTestDocument(PlanOf(1), MadeUp, options, kClock, picture);
    EXPECT_FALSE(d.background.has_value());
}

TEST(CatalogueQuestionReader, ReadsThroughTheSubjectIndexOfTheCatalogue) {
    testing::TempDir dir;
    Catalogue catalogue(dir.Path());
    ASSERT_TRUE(catalogue.LoadOrCreate()) << catalogue.ErrorString();
    ASSERT_TRUE(catalogue.AddExamType("Examen")) << catalogue.ErrorString();
    ASSERT_TRUE(catalogue.AddSubject("F\xEDsica", 0)) << catalogue.ErrorString();
    const std::string questions = fixtures::GoldenQuestionFile();
    // The 12-byte index holds a count of 2 at offset 0 and, at 4 and 8, the positions in the
    // question file where the two records start.
    std::string index(12, '\0');
    testing::PutLE32(index, 0, 2);
    testing::PutLE32(index, 4, static_cast<std::uint32_t>(questions.find("Clave en")));
    testing::PutLE32(index, 8, static_cast<std::uint32_t>(questions.find("Pregunta de")));
    testing::WriteBytes(catalogue.QuestionFile(0), questions);
    testing::WriteBytes(catalogue.IndexFile(0), index);

    const QuestionReader reader = CatalogueQuestionReader(catalogue);
    // Subject 0 is the one added; reader(0, 0) follows the first stored position.
    const auto first = reader(0, 0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->text, "Clave en may\xFAsculas");
    // The key comes back as stored, capital letter included.
    EXPECT_EQ(first->key, "B");
    const auto second = reader(0, 1);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->AnswerCount(), 5);
    // Question 2 is past the count of 2, and subject 1 was never added.
    EXPECT_FALSE(reader(0, 2).has_value()) << "beyond the index";
    EXPECT_FALSE(reader(1, 0).has_value()) << "no such subject";
}

TEST(FormatDocumentDate, FixedFormatWhateverTheLocale) {
    // Day and month take two digits, the hour no padding, minutes and seconds two digits.
    EXPECT_EQ(FormatDocumentDate({2026, 3, 7, 9, 5, 3}), "07/03/2026 9:05:03");
    EXPECT_EQ(FormatDocumentDate({1999, 12, 31, 23, 59, 0}), "31/12/1999 23:59:00");
    EXPECT_EQ(FormatDocumentDate({2024, 2, 29, 0, 0, 9}), "29/02/2024 0:00:09");
}

} // namespace
} // namespace vexamo
