// The RTF as the word processor of a Linux desktop lays it out: LibreOffice Writer converts it
// to PDF and poppler reads the words back with their boxes. Skipped, by name, where the tools
// are missing.

#include "documents/DocumentFixtures.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vexamo {
namespace {

namespace fs = std::filesystem;

bool Have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Word {
    int page = 0; // from 1
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string text;
};

struct PdfWords {
    std::vector<double> pageWidths;
    std::vector<Word> words;
    int Pages() const { return static_cast<int>(pageWidths.size()); }
    std::vector<const Word*> Find(const std::string& text, int page = 0) const {
        std::vector<const Word*> out;
        for (const Word& w : words)
            if (w.text == text && (page == 0 || w.page == page))
                out.push_back(&w);
        return out;
    }
    std::set<int> PagesWith(const std::string& text) const {
        std::set<int> out;
        for (const Word& w : words)
            if (w.text.find(text) != std::string::npos)
                out.insert(w.page);
        return out;
    }
    // The word right of `w` on its line.
    const Word* Next(const Word& w) const {
        const Word* best = nullptr;
        for (const Word& o : words)
            if (o.page == w.page && o.x0 > w.x1 && std::abs(o.y0 - w.y0) < 2 &&
                (!best || o.x0 < best->x0))
                best = &o;
        return best;
    }
};

std::string Unescape(std::string s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
        {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : kEntities)
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::string(from).size(), to);
    return s;
}

// Converts `rtf` to PDF in its folder with a profile of its own under the build folder, 60 s
// at most. Returns the PDF's path, or an empty path (with the tool's output) on failure.
fs::path ConvertToPdf(const fs::path& rtf, const std::string& profileName, std::string& log) {
    const fs::path profile = fs::path(VEXAMO_BUILD_DIR) / "soffice-profiles" / profileName;
    fs::create_directories(profile);
    const fs::path logFile = rtf.parent_path() / "soffice.log";
    const std::string command = "timeout 60 soffice -env:UserInstallation=file://" +
                                profile.string() + " --headless --convert-to pdf --outdir " +
                                Quote(rtf.parent_path()) + " " + Quote(rtf) + " >" +
                                Quote(logFile) + " 2>&1";
    const int status = std::system(command.c_str());
    log = testing::ReadBytes(logFile);
    fs::path pdf = rtf;
    pdf.replace_extension(".pdf");
    return status == 0 && fs::exists(pdf) ? pdf : fs::path();
}

// The number in the attribute name="..." of an element of pdftotext's box listing.
double Attribute(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + "=\"");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + name.size() + 3);
}

PdfWords ReadWords(const fs::path& pdf) {
    const fs::path html = pdf.parent_path() / "words.html";
    PdfWords out;
    if (std::system(("pdftotext -bbox " + Quote(pdf) + " " + Quote(html)).c_str()) != 0)
        return out;
    std::istringstream in(testing::ReadBytes(html));
    for (std::string line; std::getline(in, line);) {
        if (line.find("<page ") != std::string::npos) {
            out.pageWidths.push_back(Attribute(line, "width"));
        } else if (const std::size_t open = line.find("<word "); open != std::string::npos) {
            const std::size_t text = line.find('>', open) + 1;
            const std::size_t close = line.find("</word>", text);
            out.words.push_back({out.Pages(), Attribute(line, "xMin"), Attribute(line, "yMin"),
                                 Attribute(line, "xMax"), Attribute(line, "yMax"),
                                 Unescape(line.substr(text, close - text))});
        }
    }
    return out;
}

// The pages that draw a picture.
std::set<int> PagesWithImages(const fs::path& pdf) {
    std::set<int> pages;
    const fs::path list = pdf.parent_path() / "images.txt";
    if (std::system(("pdfimages -list " + Quote(pdf) + " >" + Quote(list)).c_str()) != 0)
        return pages;
    std::istringstream in(testing::ReadBytes(list));
    std::string line;
    std::getline(in, line);
    std::getline(in, line); // the two heading lines
    for (int page = 0; in >> page;) {
        pages.insert(page);
        std::getline(in, line);
    }
    return pages;
}

class LibreOffice : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Have("soffice"))
            GTEST_SKIP() << "soffice (LibreOffice Writer) is not installed";
        if (!Have("pdftotext") || !Have("pdfimages"))
            GTEST_SKIP() << "pdftotext or pdfimages (poppler-utils) is not installed";
    }

    PdfWords Convert(const std::string& rtf, const std::string& name) {
        const fs::path file = dir_ / (name + ".rtf");
        testing::WriteBytes(file, rtf);
        std::string log;
        pdf_ = ConvertToPdf(file, name, log);
        EXPECT_FALSE(pdf_.empty()) << "soffice failed: " << log;
        return pdf_.empty() ? PdfWords{} : ReadWords(pdf_);
    }

    testing::TempDir dir_;
    fs::path pdf_;
};

constexpr double kLeftMargin = 34.0; // points
constexpr double kIndent = 20.0;

TEST_F(LibreOffice, GoldenFileLaysOutHeadingColumnsAnswersAndSolutions) {
    const PdfWords pdf = Convert(testing::ReadBytes(fixtures::GoldenFile()), "golden");
    ASSERT_EQ(pdf.Pages(), 2);
    const double middle = pdf.pageWidths[0] / 2;

    // The date line at the very top (17 pt margin), the title below it.
    const auto date = pdf.Find("07/03/2026", 1);
    ASSERT_EQ(date.size(), 1u);
    EXPECT_LT(date[0]->y0, 30.0);
    EXPECT_EQ(pdf.Find("9:05:03", 1).size(), 1u);
    EXPECT_EQ(pdf.PagesWith("espec\xC3\xAD"
                            "fico"),
              (std::set<int>{1, 2}));
    // The heading's empty line stays between the title and the first question.
    const auto title = pdf.Find("Prueba", 1);
    const auto firstQuestion = pdf.Find("1.", 1);
    ASSERT_EQ(title.size(), 1u);
    ASSERT_FALSE(firstQuestion.empty());
    EXPECT_GT(firstQuestion[0]->y0 - title[0]->y1, 10.0);

    // Escaped characters, the euro and the accents come through intact.
    for (const char* text : {"\xC2\xBFQu\xC3\xA9", "\\", "{", "}", "\xE2\x82\xAC",
                             "may\xC3\xBAsculas", "Quiz\xC3\xA1s", "S\xC3\xAD"})
        EXPECT_EQ(pdf.PagesWith(text), std::set<int>{1}) << text;

    // Question 1 starts two blanks in from the left margin; its answers 20 points in.
    const auto one = pdf.Find("1.", 1);
    ASSERT_FALSE(one.empty());
    EXPECT_GT(one[0]->x0, kLeftMargin + 1);
    EXPECT_LT(one[0]->x0, kLeftMargin + 12);
    const auto answersA = pdf.Find("a)", 1);
    ASSERT_FALSE(answersA.empty());
    EXPECT_NEAR(answersA[0]->x0, kLeftMargin + kIndent, 2.5);
    // The questions fill both columns of page 1.
    bool left = false, right = false;
    for (const Word* w : answersA)
        (w->x0 < middle ? left : right) = true;
    EXPECT_TRUE(left && right) << "answers in both columns";

    // The solutions: heading and grid on the last page only.
    EXPECT_EQ(pdf.PagesWith("(soluci\xC3\xB3n)"), std::set<int>{2});
    const std::pair<const char*, const char*> keys[] = {{"1.", "c"}, {"2.", "e"}, {"3.", "b"}};
    for (const auto& [number, letter] : keys) {
        const auto entry = pdf.Find(number, 2);
        ASSERT_EQ(entry.size(), 1u) << number;
        const Word* next = pdf.Next(*entry[0]);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->text, letter) << number;
    }

    // The background picture on every page.
    EXPECT_EQ(PagesWithImages(pdf_), (std::set<int>{1, 2}));
}

TEST_F(LibreOffice, TwoHundredQuestionsKeepTheGridOnOnePage) {
    DocumentOptions options;
    options.title = "Test general - Doscientas";
    const PdfWords pdf = Convert(
        WriteRtf(ComposeTestDocument(fixtures::PlanOf(200), fixtures::MadeUpReader(), options,
                                     fixtures::FixedClock(), fixtures::TinyPicture())),
        "two-hundred");
    const int last = pdf.Pages();
    ASSERT_GE(last, 3);
    const double middle = pdf.pageWidths[0] / 2;

    // Page 1 holds questions in both columns.
    bool left = false, right = false;
    for (const Word& w : pdf.words)
        if (w.page == 1 && w.text.size() > 1 && w.text[0] == 'Q')
            (w.x0 < middle ? left : right) = true;
    EXPECT_TRUE(left && right);

    // The last question comes before the solutions page, which holds the whole grid.
    const std::set<int> lastQuestion = pdf.PagesWith("A199");
    ASSERT_FALSE(lastQuestion.empty());
    EXPECT_LT(*lastQuestion.rbegin(), last);
    EXPECT_EQ(pdf.PagesWith("(soluci\xC3\xB3n)"), std::set<int>{last});
    std::set<int> numbers;
    for (const Word& w : pdf.words) {
        const bool entry = w.page == last && w.text.size() > 1 && w.text.back() == '.' &&
                           w.text.find_first_not_of("0123456789") == w.text.size() - 1;
        if (entry)
            numbers.insert(std::stoi(w.text));
    }
    EXPECT_EQ(numbers.size(), 200u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 200);
    // Question 200 (number 199 of the made-up subject) has key "d".
    const auto entry200 = pdf.Find("200.", last);
    ASSERT_EQ(entry200.size(), 1u);
    ASSERT_NE(pdf.Next(*entry200[0]), nullptr);
    EXPECT_EQ(pdf.Next(*entry200[0])->text, "d");
    EXPECT_EQ(static_cast<int>(PagesWithImages(pdf_).size()), last);
}

// What the page painter does too: a tab lands on a stop every 36 points from the column's
// edge, and a question's statement never ends a column its answers do not share.
TEST_F(LibreOffice, TabStopsCountFromTheColumnEdgeAndQuestionsStayWhole) {
    // Question q: statement "<q+1>. Enunciado" and 0 to 30 more words, answers "R<q>a" ...
    // "R<q>d", the first with a tab before "col2".
    const QuestionReader reader = [](int, std::uint32_t q) -> std::optional<QuestionRecord> {
        QuestionRecord question;
        question.text = "Enunciado";
        for (std::uint32_t w = 0; w < q * 7 % 31; ++w)
            question.text += " palabra";
        const std::string r = "R" + std::to_string(q);
        question.answers = {r + "a\tcol2", r + "b", r + "c", r + "d"};
        question.key = "a";
        return question;
    };
    DocumentOptions options;
    options.title = "Tabuladores";
    constexpr int kQuestions = 40;
    const PdfWords pdf = Convert(WriteRtf(ComposeTestDocument(fixtures::PlanOf(kQuestions), reader,
                                                              options, fixtures::FixedClock())),
                                 "keep-and-tabs");
    ASSERT_GE(pdf.Pages(), 3);
    const double middle = pdf.pageWidths[0] / 2;
    const double columnWidth = (pdf.pageWidths[0] - 2 * kLeftMargin - 35.4) / 2;

    const std::vector<const Word*> tabbed = pdf.Find("col2");
    EXPECT_EQ(tabbed.size(), static_cast<std::size_t>(kQuestions)) << "nothing ran together";
    for (const Word* word : tabbed) {
        const double edge = word->x0 < middle ? kLeftMargin : kLeftMargin + columnWidth + 35.4;
        const double stops = (word->x0 - edge) / 36;
        EXPECT_NEAR(stops, std::round(stops), 1.0 / 36) << "col2 at " << word->x0;
    }

    std::set<std::pair<int, bool>> columns;
    for (int q = 0; q < kQuestions; ++q) {
        const auto first = pdf.Find(std::to_string(q + 1) + ".");
        const auto last = pdf.Find("R" + std::to_string(q) + "d");
        ASSERT_FALSE(first.empty()) << q + 1;
        ASSERT_EQ(last.size(), 1u) << q + 1;
        // The statement's number comes before the grid's, on the pages of questions.
        EXPECT_EQ(first[0]->page, last[0]->page) << "question " << q + 1;
        EXPECT_EQ(first[0]->x0 < middle, last[0]->x0 < middle) << "question " << q + 1;
        columns.insert({first[0]->page, first[0]->x0 < middle});
    }
    EXPECT_GE(columns.size(), 3u) << "the questions run over several columns";
}

} // namespace
} // namespace vexamo
