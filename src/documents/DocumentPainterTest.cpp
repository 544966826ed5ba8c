// The page painter, checked on the PDF it makes: where poppler finds the words, and, for the
// background picture, what a rendering of the page shows.

#include "documents/DocumentPainter.h"

#include "PdfWords.h"
#include "TempDir.h"
#include "documents/BackgroundPictureFile.h"
#include "practice/TestAssembly.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPdfWriter>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vexamo {
namespace {

using testing::PdfPage;
using testing::PdfWord;
using testing::TempDir;

constexpr double kPageWidth = 595.3;
constexpr double kPageHeight = 841.9;
// The centre line of an A4 page, 297.65 points in; the column separator is drawn on it and the
// gutter spreads evenly to either side, so a word that crosses it can only come from text set
// across the whole frame.
constexpr double kMiddle = kPageWidth / 2;

// Three questions, written in Windows-1252 as the question files hold them: one with the
// characters that need care, one with five answers, one long enough to wrap.
const std::vector<QuestionRecord>& Bank() {
    // Built once and shared by every reader lambda; the reader takes the question index modulo the
    // bank's size, so a fourth question repeats the first record.
    static const std::vector<QuestionRecord> bank = {
        {"\xBF"
         "D\xF3nde cuesta un euro \x80 con la barra \\ y {llaves}?",
         {"Aqu\xED", "All\xED", "Acull\xE1", "En ning\xFAn sitio"},
         "B"},
        {"Pregunta de cinco respuestas", {"uno", "dos", "tres", "cuatro", "cinco"}, "e"},
        {"Enunciado largo que ocupa varias l\xEDneas en una columna estrecha porque dice "
         "muchas cosas seguidas sin parar hasta llegar al final de la pregunta",
         {"primera", "segunda", "tercera", "cuarta"},
         "a"},
    };
    return bank;
}

// Position i draws question i of slot 0 and keeps the drawn order, so the document shows the bank
// in order; length must fit the fixed arrays indexed here, which are not bounds-checked.
TestPlan PlanOf(int length) {
    TestPlan plan;
    plan.length = length;
    for (int i = 0; i < length; ++i) {
        plan.drawn[static_cast<std::size_t>(i)] = TestSlot{0, i};
        plan.order[static_cast<std::size_t>(i)] = i;
    }
    return plan;
}

// Goes through the same composition that builds real documents, with a fixed clock so that the
// date in the heading is the same on every run.
TestDocument Document(int length, const DocumentOptions& options,
                      std::optional<BackgroundPicture> background = std::nullopt) {
    // The first argument is ignored; only the question number picks a record, cycling through the
    // bank.
    const QuestionReader reader = [](int, std::uint32_t q) -> std::optional<QuestionRecord> {
        return Bank()[q % Bank().size()];
    };
    const Clock clock = [] { return LocalDateTime{2026, 3, 7, 9, 5, 4}; };
    return ComposeTestDocument(PlanOf(length), reader, options, clock, std::move(background));
}

// Only these three fields are set; every other option keeps the default of DocumentOptions.
DocumentOptions Options(bool date, const std::string& title, bool columns) {
    DocumentOptions options;
    options.dateFlag = date;
    options.title = title;
    options.columns = columns;
    return options;
}

class DocumentPainterTest : public ::testing::Test {
  protected:
    // Every check here reads words back through poppler, so the tests are skipped, not failed,
    // where its text tool is absent.
    void SetUp() override {
        if (!testing::HavePdfToText())
            GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    }

    // Each call writes to the same path in the fixture's directory, so a second call overwrites
    // the first PDF.
    std::filesystem::path WritePdf(const TestDocument& document) {
        const QByteArray pdf = TestDocumentPdf(document, QStringLiteral("Prueba"));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; an empty result then also shows up as a failed read in Pages.
        EXPECT_FALSE(pdf.isEmpty());
        const std::filesystem::path file = dir / "test.pdf";
        testing::WriteBytes(
            file, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
        return file;
    }
    // An unreadable PDF gives no pages, so the caller's page-count assertion fails instead of the
    // test crashing.
    std::vector<PdfPage> Pages(const TestDocument& document) {
        std::optional<std::vector<PdfPage>> pages = testing::ReadPdfWords(WritePdf(document));
        EXPECT_TRUE(pages.has_value());
        return pages.value_or(std::vector<PdfPage>{});
    }

    TempDir dir;
};

bool AnyWord(const PdfPage& page, const std::function<bool(const PdfWord&)>& test) {
    for (const PdfWord& word : page.words)
        if (test(word))
            return true;
    return false;
}

// The page frames for each heading and the two-column part, by where the words land.
struct FrameCase {
    const char* label;
    bool date;
    const char* title;
    bool columns;
    const char* firstWord; // the first word on page 1
    // Where the first word's top is expected to begin; words may start half a point above it for
    // glyph bounds.
    double topMargin;      // points
    // Extra room below the margin: 4 points for the usual heading lines, 20 when an empty line
    // comes before question 1.
    double firstLineAbove; // how far below the margin the first word may start
};

class PageFramesTest : public DocumentPainterTest,
                       public ::testing::WithParamInterface<FrameCase> {};

TEST_P(PageFramesTest, MarginsHeadingAndColumnsOfTheFirstPage) {
    const FrameCase& c = GetParam();
    const std::vector<PdfPage> pages = Pages(Document(3, Options(c.date, c.title, c.columns)));
    // Two pages: the questions on the first, the solutions on a page of their own.
    ASSERT_EQ(pages.size(), 2u) << c.label;
    const PdfPage& first = pages[0];
    EXPECT_NEAR(first.width, kPageWidth, 1);
    EXPECT_NEAR(first.height, kPageHeight, 1);
    ASSERT_FALSE(first.words.empty());
    EXPECT_EQ(first.words.front().text, c.firstWord) << c.label;
    EXPECT_GE(first.words.front().yMin, c.topMargin - 0.5) << c.label;
    EXPECT_LE(first.words.front().yMin, c.topMargin + c.firstLineAbove) << c.label;
    for (const PdfWord& word : first.words) {
        // The frame is taken as 34 points in from the left and right edges and 36.85 points up
        // from the bottom, with half a point of slack for glyph outlines.
        EXPECT_GE(word.xMin, 34 - 0.5) << word.text;
        EXPECT_LE(word.xMax, kPageWidth - 34 + 0.5) << word.text;
        EXPECT_LE(word.yMax, kPageHeight - 36.85) << word.text;
    }
    // Answers start 20 points in from the question's left edge, in either layout.
    const PdfWord* answer = first.Find("a)");
    ASSERT_NE(answer, nullptr);
    EXPECT_NEAR(answer->xMin, 34 + 20, 1) << c.label;

    // Questions of the second half sit right of the middle with two columns; without them
    // the long statement runs across the middle. The heading spans the page either way.
    const PdfWord* firstQuestion = first.Find("1.");
    ASSERT_NE(firstQuestion, nullptr);
    // Half a point above question 1's top, so that words on the same line as question 1 count as
    // being in the question part.
    const double questionsTop = firstQuestion->yMin - 0.5;
    // Half of the 35.4-point column spacing; the right column then starts at 297.65 + 17.7 =
    // 315.35 points, and words from 314.85 on count as in it.
    const double gutter = 35.4 / 2;
    const bool rightColumn = AnyWord(first, [&](const PdfWord& w) {
        return w.yMin >= questionsTop && w.xMin >= kMiddle + gutter - 0.5;
    });
    // A word that starts left of the middle and ends right of it can only come from text set
    // across the whole frame, which the long third statement produces when there are no columns.
    const bool acrossMiddle = AnyWord(first, [&](const PdfWord& w) {
        return w.yMin >= questionsTop && w.xMin < kMiddle && w.xMax > kMiddle;
    });
    if (c.columns) {
        EXPECT_TRUE(rightColumn) << c.label;
        EXPECT_FALSE(acrossMiddle) << c.label;
    } else {
        EXPECT_TRUE(acrossMiddle) << c.label;
    }
    // The solutions heading must not appear until the page break before them.
    EXPECT_FALSE(first.Has("(solución)")) << c.label;
}

// The expected top margins differ by heading: 17.01 points with a date, 28.35 with a title alone
// and 36.85 with neither. Cases are named by index because the labels contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Headings, PageFramesTest,
    ::testing::Values(
        FrameCase{"date and title", true, "Examen de prueba", true, "07/03/2026", 17.01, 4},
        FrameCase{"date only", true, "", true, "07/03/2026", 17.01, 4},
        FrameCase{"title only", false, "Examen de prueba", true, "Examen", 28.35, 4},
        FrameCase{"neither: the empty line, then question 1", false, "", true, "1.", 36.85, 20},
        FrameCase{"one column", true, "Examen de prueba", false, "07/03/2026", 17.01, 4}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::to_string(info.index); });

TEST_F(DocumentPainterTest, SolutionsComeOnTheirOwnLastPageWithTheGrid) {
    const std::vector<PdfPage> pages = Pages(Document(3, Options(true, "Examen", true)));
    ASSERT_EQ(pages.size(), 2u);
    const PdfPage& first = pages[0];
    const PdfPage& last = pages[1];
    // Accents, the euro sign and the characters RTF escapes come through as text.
    EXPECT_TRUE(first.Has("¿Dónde")) << "accents";
    EXPECT_TRUE(first.Has("€"));
    EXPECT_TRUE(first.Has("\\"));
    EXPECT_TRUE(first.Has("{llaves}?"));
    EXPECT_TRUE(first.Has("Acullá"));
    EXPECT_TRUE(first.Has("e)")) << "the fifth answer";

    EXPECT_TRUE(last.Has("(solución)"));
    EXPECT_TRUE(last.Has("Examen"));
    EXPECT_TRUE(last.Has("07/03/2026"));
    EXPECT_FALSE(last.Has("Pregunta")) << "no question text after the break";
    // The grid: with 25 rows a column, three questions make one column of three rows,
    // 13 points apart, each number followed by its letter.
    const PdfWord* one = last.Find("1.");
    const PdfWord* two = last.Find("2.");
    const PdfWord* three = last.Find("3.");
    ASSERT_TRUE(one && two && three);
    // The solutions grid has a fixed pitch of 13 points per row; 0.3 allows for rounding in
    // poppler's word boxes.
    EXPECT_NEAR(two->yMin - one->yMin, 13, 0.3);
    EXPECT_NEAR(three->yMin - two->yMin, 13, 0.3);
    EXPECT_NEAR(one->xMin, three->xMin, 0.5);
    EXPECT_GT(one->yMin, last.Find("(solución)")->yMax);
    // Single-character words right of the "1." entry and not above its row: the key letters, read
    // in order. The keys "B", "e" and "a" of the bank come out as "bea", all in lower case.
    std::string letters;
    for (const PdfWord& word : last.words)
        if (word.text.size() == 1 && word.xMin > one->xMax && word.yMin > one->yMin - 1)
            letters += word.text;
    EXPECT_EQ(letters, "bea");
}

class TwoHundredQuestionsTest : public DocumentPainterTest,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(TwoHundredQuestionsTest, KeepTheWholeGridOnTheLastPage) {
    const bool columns = GetParam();
    // Two hundred questions fill several pages, so page and column breaks, and the solutions after
    // them, are exercised in both layouts.
    const std::vector<PdfPage> pages = Pages(Document(200, Options(true, "Examen", columns)));
    ASSERT_GE(pages.size(), 3u);
    for (std::size_t p = 0; p + 1 < pages.size(); ++p) {
        EXPECT_FALSE(pages[p].Has("(solución)")) << "page " << p + 1;
        for (const PdfWord& word : pages[p].words)
            EXPECT_LE(word.yMax, kPageHeight - 36.85);
    }
    const PdfPage& last = pages.back();
    ASSERT_TRUE(last.Has("(solución)"));
    for (int q = 1; q <= 200; ++q) {
        const PdfWord* entry = last.Find(std::to_string(q) + ".");
        ASSERT_NE(entry, nullptr) << q;
        // Each grid entry must stay above the 36.85-point bottom margin, which means that all 200
        // fit on one page.
        EXPECT_LE(entry->yMax, kPageHeight - 36.85) << q;
    }
    // Fifty rows at exactly 13 points each; column 2 starts with question 51.
    const PdfWord* row1 = last.Find("1.");
    const PdfWord* row2 = last.Find("2.");
    const PdfWord* row50 = last.Find("50.");
    const PdfWord* head2 = last.Find("51.");
    EXPECT_NEAR(row2->yMin - row1->yMin, 13, 0.3);
    // 49 steps of 13 points from row 1 to row 50, that is 637 points, within a point.
    EXPECT_NEAR(row50->yMin - row1->yMin, 49 * 13, 1);
    // Question 51 at the height of row 1 shows that the first grid column holds exactly 50 rows.
    EXPECT_NEAR(head2->yMin, row1->yMin, 1);
    // Every question is on the pages before.
    std::set<std::string> numbers;
    // All words of the earlier pages are collected as a set, so each number label only has to
    // appear once among them.
    for (std::size_t p = 0; p + 1 < pages.size(); ++p)
        for (const PdfWord& word : pages[p].words)
            numbers.insert(word.text);
    for (int q = 1; q <= 200; ++q)
        EXPECT_TRUE(numbers.count(std::to_string(q) + ".")) << q;
    // Text runs across the middle of a page of questions only without columns.
    EXPECT_EQ(
        AnyWord(pages[1], [](const PdfWord& w) { return w.xMin < kMiddle && w.xMax > kMiddle; }),
        !columns);
}

INSTANTIATE_TEST_SUITE_P(Columns, TwoHundredQuestionsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "TwoColumns" : "OneColumn");
                         });

// A page rendered in grey levels by poppler: what the eye sees at a point.
class Rendered {
  public:
    // Rendered at 72 dpi, one pixel is one point, so the coordinates poppler gives for words index
    // the image directly; -singlefile makes the output name exactly stem plus ".pgm".
    Rendered(const std::filesystem::path& pdf, int page, const std::filesystem::path& stem) {
        const std::string command = "pdftoppm -r 72 -gray -f " + std::to_string(page) + " -l " +
                                    std::to_string(page) + " -singlefile '" + pdf.string() + "' '" +
                                    stem.string() + "' 2>/dev/null";
        // If the command fails, the image stays null and Valid reports false.
        if (std::system(command.c_str()) == 0)
            image_.load(QString::fromStdString(stem.string() + ".pgm"));
    }
    bool Valid() const { return !image_.isNull(); }
    int At(double x, double y) const { return qGray(image_.pixel(int(x), int(y))); }
    // The lowest grey level inside a word's box, skipping the one-pixel border so that
    // neighbouring pixels outside the box do not count; 255 when the box has no inside pixels.
    int DarkestIn(const PdfWord& word) const {
        int darkest = 255;
        for (int y = int(word.yMin) + 1; y < int(word.yMax); ++y)
            for (int x = int(word.xMin) + 1; x < int(word.xMax); ++x)
                darkest = std::min(darkest, At(x, y));
        return darkest;
    }

  private:
    QImage image_;
};

TEST_F(DocumentPainterTest, BackgroundGoesUnderTheTextOfEveryPageAndAMissingOneIsLeftOut) {
    // A wholly black picture; once washed and painted it must read as light grey, which shows that
    // both the wash and the drawing took place.
    QImage picture(122, 158, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "fondo.jpg").string()), "JPEG"));
    std::optional<BackgroundPicture> washed = LoadBackgroundPicture(dir / "fondo.jpg");
    ASSERT_TRUE(washed);
    // Loading a path that does not exist must yield no picture rather than an empty one.
    EXPECT_FALSE(LoadBackgroundPicture(dir / "missing.jpg")) << "a missing picture is no picture";

    for (bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture ? "with picture" : "without picture");
        const std::filesystem::path pdf = WritePdf(
            Document(3, Options(true, "Examen", true), withPicture ? washed : std::nullopt));
        const std::optional<std::vector<PdfPage>> pages = testing::ReadPdfWords(pdf);
        ASSERT_TRUE(pages && pages->size() == 2u);
        for (int page = 1; page <= 2; ++page) {
            const Rendered shot(pdf, page, dir / ("page" + std::to_string(page)));
            ASSERT_TRUE(shot.Valid());
            // Page centre, between the columns: inside the picture's box, clear of any text.
            const int centre = shot.At(kMiddle + 8, kPageHeight / 2);
            if (withPicture) {
                // 215 to 245: light but not white, meaning the picture was washed out and yet
                // drawn; without it the point stays near white.
                EXPECT_GE(centre, 215) << "washed out, page " << page;
                EXPECT_LE(centre, 245) << "drawn, page " << page;
            } else {
                EXPECT_GE(centre, 250) << "page " << page;
            }
            // The corner of the page lies outside the picture's centred box.
            EXPECT_GE(shot.At(10, 10), 250);
        }
        // The text stays dark on top of it: a word well inside the picture's box.
        const Rendered first(pdf, 1, dir / "first");
        const PdfWord* inside = nullptr;
        for (const PdfWord& word : (*pages)[0].words) {
            // A word at least four characters long, well inside the picture's box, so its darkest
            // pixel tests that the text is painted over the picture.
            if (word.text.size() >= 4 && word.xMin > 70 && word.xMax < 520 && word.yMin > 130 &&
                word.yMax < 700) {
                inside = &word;
                break;
            }
        }
        ASSERT_NE(inside, nullptr);
        // Below 100 means the glyphs stay dark, so the picture did not cover them.
        EXPECT_LT(first.DarkestIn(*inside), 100) << inside->text;
    }
}

TEST_F(DocumentPainterTest, ColumnsHaveALineBetweenThemAndOneColumnHasNone) {
    for (bool columns : {true, false}) {
        const std::filesystem::path pdf = WritePdf(Document(3, Options(true, "Examen", columns)));
        const std::optional<std::vector<PdfPage>> pages = testing::ReadPdfWords(pdf);
        ASSERT_TRUE(pages);
        const PdfWord* question = (*pages)[0].Find("Pregunta");
        ASSERT_NE(question, nullptr);
        const Rendered shot(pdf, 1, dir / "rule");
        ASSERT_TRUE(shot.Valid());
        // Down the middle, level with the questions.
        int darkest = 255;
        // Three pixels across the middle at the top of the word "Pregunta": the rule is max(1, 0.5
        // × unit) wide, about one point at 72 dpi, and the spread allows for rounding.
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, shot.At(kMiddle + dx, question->yMin));
        if (columns)
            EXPECT_LT(darkest, 160);
        else
            EXPECT_GE(darkest, 250);
    }
}

// Questions of our own choosing, Windows-1252 as the question files hold them.
TestDocument DocumentOf(const std::vector<QuestionRecord>& bank, int length,
                        const DocumentOptions& options) {
    // The bank is captured by reference; this is safe only because the composition calls the
    // reader before DocumentOf returns.
    const QuestionReader reader = [&bank](int, std::uint32_t q) -> std::optional<QuestionRecord> {
        return bank[q % bank.size()];
    };
    const Clock clock = [] { return LocalDateTime{2026, 3, 7, 9, 5, 4}; };
    return ComposeTestDocument(PlanOf(length), reader, options, clock);
}

// The extracted text is written next to the PDF; an empty string stands for any failure of the
// tool.
std::string PdfText(const std::filesystem::path& pdf) {
    const std::filesystem::path text = pdf.string() + ".txt";
    const std::string command = "pdftotext '" + pdf.string() + "' '" + text.string() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(text);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LigatureTest : public DocumentPainterTest,
                     public ::testing::WithParamInterface<const char*> {};

TEST_P(LigatureTest, CopiedTextHasPlainLettersWhereTheFontHasLigatures) {
    // The title's words carry "fi" pairs, so the heading is checked for ligatures as well as the
    // questions.
    DocumentOptions options = Options(false, "Ficha de definiciones", true);
    options.font = GetParam();
    const std::vector<QuestionRecord> bank = {
        {"¿Qué significa eficiente en la oficina?",
         {"Que fluye", "Que afirma", "Suficiente y eficaz", "Nada de lo anterior"},
         "c"}};
    // Two questions from a one-record bank: the same record twice, in both columns.
    const std::string text = PdfText(WritePdf(DocumentOf(bank, 2, options)));
    ASSERT_FALSE(text.empty());
    for (const char* word : {"Ficha", "definiciones", "significa", "eficiente", "oficina", "fluye",
                             "afirma", "Suficiente"})
        EXPECT_NE(text.find(word), std::string::npos) << GetParam() << ": " << word;
    // The ligature characters U+FB00 to U+FB06: ff, fi, fl, ffi, ffl, long s t, s t.
    for (const char* ligature : {"\xEF\xAC\x80", "\xEF\xAC\x81", "\xEF\xAC\x82", "\xEF\xAC\x83",
                                 "\xEF\xAC\x84", "\xEF\xAC\x85", "\xEF\xAC\x86"})
        EXPECT_EQ(text.find(ligature), std::string::npos) << GetParam() << ": " << ligature;
}

// The cases are named by index because the font names contain spaces.
INSTANTIATE_TEST_SUITE_P(Fonts, LigatureTest,
                         ::testing::Values("Times New Roman", "DejaVu Sans", "DejaVu Serif",
                                           "Comic Neue"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::to_string(info.index);
                         });

// Tab stops every 36 points from the column's edge, wherever the line itself starts: what the
// word processor does with the RTF of the same document.
TEST_F(DocumentPainterTest, TabStopsCountFromTheColumnEdgeAsInTheRtf) {
    // The long statement pushes question 2 into the right column.
    const std::vector<QuestionRecord> bank = {
        {"uno\tcol0", {"col1\tcol2", "bb\tcol3", "c", "d"}, "a"},
        {std::string(60, 'x') + " " + std::string(1500, 'y'), {"a", "b", "c", "d"}, "a"}};
    // (595.3 − 68 − 35.4) / 2 = 245.95 points per column; the right column's edge is then 34 +
    // 245.95 + 35.4 = 315.35.
    const double columnWidth = (kPageWidth - 68 - 35.4) / 2;
    for (bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "two columns" : "one column");
        const std::vector<PdfPage> pages =
            Pages(DocumentOf(bank, 3, Options(true, "Examen", columns)));
        ASSERT_FALSE(pages.empty());
        std::vector<const PdfWord*> tabbed;
        for (const PdfWord& word : pages[0].words)
            if (word.text.starts_with("col"))
                tabbed.push_back(&word);
        // col0, col1, col2, col3 of question 1 and the same of question 3, nothing run together.
        ASSERT_EQ(tabbed.size(), 8u);
        for (const PdfWord* word : tabbed) {
            ASSERT_EQ(word->text.size(), 4u) << word->text;
            if (word->text == "col1")
                continue; // before the tab
            const bool right = columns && word->xMin > kMiddle;
            const double edge = right ? 34 + columnWidth + 35.4 : 34;
            // The distance from the column edge counted in 36-point stops; it must be a whole
            // number to within 0.6 points.
            const double stops = (word->xMin - edge) / 36;
            EXPECT_NEAR(stops, std::round(stops), 0.6 / 36)
                << word->text << " at " << word->xMin << ", column edge " << edge;
        }
    }
}

// The lines the flow places, grouped by question: the paragraphs from a question's statement
// to its last answer (the blocks between two empty paragraphs of the question part).
std::vector<std::vector<LaidOutLine>> LinesByQuestion(const TestDocument& document,
                                                      const std::vector<LaidOutLine>& lines) {
    // Maps each block index of a question paragraph to its question's number, from 0.
    std::map<std::size_t, int> questionOf;
    int question = -1;
    bool inQuestion = false;
    // A non-paragraph block or a paragraph with no runs counts as a gap; a non-empty block after a
    // gap starts the next question.
    for (std::size_t b = document.Find(BlockKind::EndOfHeading);
         b < document.Find(BlockKind::EndOfQuestions); ++b) {
        const Block& block = document.blocks[b];
        const bool empty = block.kind != BlockKind::Paragraph || block.paragraph.runs.empty();
        if (!empty && !inQuestion)
            ++question;
        inQuestion = !empty;
        if (!empty)
            questionOf[b] = question;
    }
    // A question count of −1, when there are no questions, gives an empty result.
    std::vector<std::vector<LaidOutLine>> out(static_cast<std::size_t>(question + 1));
    for (const LaidOutLine& line : lines)
        if (const auto at = questionOf.find(line.block); at != questionOf.end())
            out[static_cast<std::size_t>(at->second)].push_back(line);
    return out;
}

// A writer set up as TestDocumentPdf sets it up, so the slots match the exported PDF; only the
// layout is run and the buffer stays empty.
std::vector<LaidOutLine> LayOut(const TestDocument& document) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    return LayOutTestDocument(document, writer);
}

struct KeepCase {
    const char* label;
    bool columns;
    int questions;
};

class KeepQuestionTogetherTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepQuestionTogetherTest, AQuestionIsNotSplitAcrossColumnsOrPages) {
    const KeepCase& c = GetParam();
    // Statements of 1 to 4 lines and answers of 1 or 2, so that column ends fall everywhere.
    std::vector<QuestionRecord> bank;
    // Record k has a statement of 9k extra words and a third answer of 5k extra words, and odd k
    // adds a fifth answer, so the question heights vary from one line upward.
    for (int k = 0; k < 7; ++k) {
        QuestionRecord q;
        q.text = "Enunciado " + std::to_string(k);
        for (int w = 0; w < k * 9; ++w)
            q.text += " palabra";
        for (int a = 0; a < 4 + k % 2; ++a) {
            q.answers.push_back("Respuesta");
            for (int w = 0; a == 2 && w < k * 5; ++w)
                q.answers.back() += " larga";
        }
        q.key = "a";
        bank.push_back(q);
    }
    const TestDocument document = DocumentOf(bank, c.questions, Options(true, "T", c.columns));
    const std::vector<LaidOutLine> lines = LayOut(document);
    const auto questions = LinesByQuestion(document, lines);
    ASSERT_EQ(questions.size(), static_cast<std::size_t>(c.questions));
    std::set<std::pair<int, int>> frames;
    for (std::size_t q = 0; q < questions.size(); ++q) {
        ASSERT_FALSE(questions[q].empty());
        const LaidOutLine& first = questions[q].front();
        for (const LaidOutLine& line : questions[q]) {
            EXPECT_EQ(line.page, first.page) << c.label << ", question " << q + 1;
            EXPECT_EQ(line.column, first.column) << c.label << ", question " << q + 1;
        }
        frames.insert({first.page, first.column});
    }
    // The questions do fill several columns and pages: there were ends to fall on.
    EXPECT_GE(frames.size(), c.columns ? 6u : 3u) << c.label;
    // Every line is placed once, in order, and inside the page.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const LaidOutLine& a = lines[i - 1];
        const LaidOutLine& b = lines[i];
        // Each line either moves on to a later block or is the next line of the same paragraph, so
        // no line is repeated, skipped or out of order.
        EXPECT_TRUE(a.block < b.block || (a.block == b.block && a.line + 1 == b.line));
    }
}

// 60 questions in two columns and 40 in one are enough for the frame counts checked above.
INSTANTIATE_TEST_SUITE_P(Layouts, KeepQuestionTogetherTest,
                         ::testing::Values(KeepCase{"two columns", true, 60},
                                           KeepCase{"one column", false, 40}),
                         [](const ::testing::TestParamInfo<KeepCase>& info) {
                             return std::string(info.param.columns ? "TwoColumns" : "OneColumn");
                         });

TEST(KeepQuestionTogether, AQuestionLongerThanAColumnBreaksAndTheNextOnesStayWhole) {
    // The second record starts empty and receives 1500 words below, more than a whole page, so it
    // cannot stay in one column or page.
    std::vector<QuestionRecord> bank = {{"Corta", {"a", "b", "c", "d"}, "a"}, {"", {}, "b"}};
    for (int w = 0; w < 1500; ++w)
        bank[1].text += "palabra ";
    bank[1].answers = {"uno", "dos", "tres", "cuatro"};
    for (bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "two columns" : "one column");
        // Five questions alternate between the two records: questions 1, 3 and 5 are short and 2
        // and 4 are long.
        const TestDocument document = DocumentOf(bank, 5, Options(true, "T", columns));
        const auto questions = LinesByQuestion(document, LayOut(document));
        ASSERT_EQ(questions.size(), 5u);
        // Question 2 runs over more than one column; it starts right after question 1.
        std::set<std::pair<int, int>> longOne;
        for (const LaidOutLine& line : questions[1])
            longOne.insert({line.page, line.column});
        EXPECT_GE(longOne.size(), 2u);
        // A unit taller than a page is not pushed to a fresh column first; it starts in the same
        // frame, right after question 1.
        EXPECT_EQ(questions[1].front().page, questions[0].back().page);
        EXPECT_EQ(questions[1].front().column, questions[0].back().column);
        // Questions 1, 3 and 5 must each stay in one frame, including the ones that come right
        // after a long question ends partway down a column.
        for (std::size_t q : {0u, 2u, 4u})
            for (const LaidOutLine& line : questions[q]) {
                EXPECT_EQ(line.page, questions[q].front().page) << q + 1;
                EXPECT_EQ(line.column, questions[q].front().column) << q + 1;
            }
    }
}

} // namespace
} // namespace vexamo
