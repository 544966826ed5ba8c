// The page painter, checked on the PDF it makes: where poppler finds the words, and, for the
// background picture, what a rendering of the page shows.

#include "documents/DocumentPainter.h"

#include "PdfWords.h"
#include "TempDir.h"
#include "documents/BackgroundPictureFile.h"
#include "practice/TestAssembly.h"

#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
constexpr double kMiddle = kPageWidth / 2;

// Three questions, written in Windows-1252 as the question files hold them: one with the
// characters that need care, one with five answers, one long enough to wrap.
const std::vector<Question>& Bank() {
    static const std::vector<Question> bank = {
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

TestPlan PlanOf(int length) {
    TestPlan plan;
    plan.length = length;
    for (int i = 0; i < length; ++i) {
        plan.drawn[static_cast<std::size_t>(i)] = TestSlot{0, i};
        plan.order[static_cast<std::size_t>(i)] = i;
    }
    return plan;
}

TestDocument Document(int length, const DocumentOptions& options,
                      std::optional<BackgroundPicture> background = std::nullopt) {
    const QuestionReader reader = [](int, std::uint32_t q) -> std::optional<Question> {
        return Bank()[q % Bank().size()];
    };
    const Clock clock = [] { return LocalDateTime{2026, 3, 7, 9, 5, 4}; };
    return ComposeTestDocument(PlanOf(length), reader, options, clock, std::move(background));
}

DocumentOptions Options(bool date, const std::string& title, bool columns) {
    DocumentOptions options;
    options.dateFlag = date;
    options.title = title;
    options.columns = columns;
    return options;
}

class DocumentPainterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing::HavePdfToText())
            GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    }

    std::filesystem::path WritePdf(const TestDocument& document) {
        const QByteArray pdf = TestDocumentPdf(document, QStringLiteral("Prueba"));
        EXPECT_FALSE(pdf.isEmpty());
        const std::filesystem::path file = dir / "test.pdf";
        testing::WriteBytes(
            file, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
        return file;
    }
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
    double topMargin;      // points
    double firstLineAbove; // how far below the margin the first word may start
};

class PageFramesTest : public DocumentPainterTest,
                       public ::testing::WithParamInterface<FrameCase> {};

TEST_P(PageFramesTest, MarginsHeadingAndColumnsOfTheFirstPage) {
    const FrameCase& c = GetParam();
    const std::vector<PdfPage> pages = Pages(Document(3, Options(c.date, c.title, c.columns)));
    ASSERT_EQ(pages.size(), 2u) << c.label;
    const PdfPage& first = pages[0];
    EXPECT_NEAR(first.width, kPageWidth, 1);
    EXPECT_NEAR(first.height, kPageHeight, 1);
    ASSERT_FALSE(first.words.empty());
    EXPECT_EQ(first.words.front().text, c.firstWord) << c.label;
    EXPECT_GE(first.words.front().yMin, c.topMargin - 0.5) << c.label;
    EXPECT_LE(first.words.front().yMin, c.topMargin + c.firstLineAbove) << c.label;
    for (const PdfWord& word : first.words) {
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
    const double questionsTop = firstQuestion->yMin - 0.5;
    const double gutter = 35.4 / 2;
    const bool rightColumn = AnyWord(first, [&](const PdfWord& w) {
        return w.yMin >= questionsTop && w.xMin >= kMiddle + gutter - 0.5;
    });
    const bool acrossMiddle = AnyWord(first, [&](const PdfWord& w) {
        return w.yMin >= questionsTop && w.xMin < kMiddle && w.xMax > kMiddle;
    });
    if (c.columns) {
        EXPECT_TRUE(rightColumn) << c.label;
        EXPECT_FALSE(acrossMiddle) << c.label;
    } else {
        EXPECT_TRUE(acrossMiddle) << c.label;
    }
    EXPECT_FALSE(first.Has("(solución)")) << c.label;
}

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
    EXPECT_NEAR(two->yMin - one->yMin, 13, 0.3);
    EXPECT_NEAR(three->yMin - two->yMin, 13, 0.3);
    EXPECT_NEAR(one->xMin, three->xMin, 0.5);
    EXPECT_GT(one->yMin, last.Find("(solución)")->yMax);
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
        EXPECT_LE(entry->yMax, kPageHeight - 36.85) << q;
    }
    // Fifty rows at exactly 13 points each; column 2 starts with question 51.
    const PdfWord* row1 = last.Find("1.");
    const PdfWord* row2 = last.Find("2.");
    const PdfWord* row50 = last.Find("50.");
    const PdfWord* head2 = last.Find("51.");
    EXPECT_NEAR(row2->yMin - row1->yMin, 13, 0.3);
    EXPECT_NEAR(row50->yMin - row1->yMin, 49 * 13, 1);
    EXPECT_NEAR(head2->yMin, row1->yMin, 1);
    // Every question is on the pages before.
    std::set<std::string> numbers;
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
    Rendered(const std::filesystem::path& pdf, int page, const std::filesystem::path& stem) {
        const std::string command = "pdftoppm -r 72 -gray -f " + std::to_string(page) + " -l " +
                                    std::to_string(page) + " -singlefile '" + pdf.string() + "' '" +
                                    stem.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) == 0)
            image_.load(QString::fromStdString(stem.string() + ".pgm"));
    }
    bool Valid() const { return !image_.isNull(); }
    int At(double x, double y) const { return qGray(image_.pixel(int(x), int(y))); }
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
    QImage picture(122, 158, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "fondo.jpg").string()), "JPEG"));
    std::optional<BackgroundPicture> washed = LoadBackgroundPicture(dir / "fondo.jpg");
    ASSERT_TRUE(washed);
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
            if (word.text.size() >= 4 && word.xMin > 70 && word.xMax < 520 && word.yMin > 130 &&
                word.yMax < 700) {
                inside = &word;
                break;
            }
        }
        ASSERT_NE(inside, nullptr);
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
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, shot.At(kMiddle + dx, question->yMin));
        if (columns)
            EXPECT_LT(darkest, 160);
        else
            EXPECT_GE(darkest, 250);
    }
}

} // namespace
} // namespace vexamo
