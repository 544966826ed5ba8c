// Composition of the test document. Written as a stream, the way a rich-text control is fed:
// a current character format and a current paragraph format apply to each paragraph appended,
// and whatever a step does not set carries over from the text before it.

#include "documents/TestDocument.h"

#include "platform/Cp1252.h"
#include "practice/Scoring.h"
#include "practice/TestAssembly.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vexamo {
namespace {

// Keeps the formats the next Append stamps on its paragraph; callers set the public fields between
// appends, and whatever they leave alone carries into the next paragraph.
class DocumentStream {
  public:
    explicit DocumentStream(TestDocument& document) : document_(document) {}

    CharFormat format;
    Alignment alignment = Alignment::Left;
    int firstLineIndent = 0;
    int exactLineSpacing = 0;

    // Appends a paragraph of one run in the current formats; returns it for later touches.
    Paragraph& Append(std::string text) {
        // The reference returned points into the blocks vector and stays usable only until the
        // next Append or Mark, which may grow the vector.
        Block& block = document_.blocks.emplace_back();
        Paragraph& p = block.paragraph;
        p.alignment = alignment;
        p.firstLineIndent = firstLineIndent;
        p.exactLineSpacing = exactLineSpacing;
        // An empty paragraph gets no run, so the mark format is what still gives it the current
        // font and size.
        p.markFormat = format;
        if (!text.empty())
            p.runs.push_back({format, std::move(text)});
        return p;
    }
    void Mark(BlockKind kind) { document_.blocks.push_back({kind, {}}); }

  private:
    TestDocument& document_;
};

// Splits the paragraph's single run so that its first `count` bytes are bold.
void MakeLeadBold(Paragraph& p, std::size_t count) {
    if (p.runs.size() != 1 || count == 0)
        return;
    TextRun head = p.runs.front();
    if (count >= head.text.size()) {
        p.runs.front().format.bold = true;
        return;
    }
    TextRun tail = head;
    // Example: "a) A0c" with count 3 becomes a bold "a) " and a plain "A0c"; count is in bytes.
    head.text.resize(count);
    head.format.bold = true;
    tail.text.erase(0, count);
    p.runs = {std::move(head), std::move(tail)};
}

// The heading: the date line, the text (one paragraph per line), then the empty line.
void WriteDocumentHeading(DocumentStream& out, const DocumentOptions& options,
                          const std::string& date, std::string_view text) {
    // Starting from the answer size and no bold, the empty closing line takes the answer size when
    // there is neither date nor title.
    out.format.size = options.answerSize;
    out.format.bold = false;
    if (options.dateFlag) {
        out.alignment = Alignment::Centre;
        out.format.size = 10;
        std::string line = date;
        const std::size_t blank = line.find(' ');
        // Only the first blank becomes twelve tabs, between date and time; with no blank at all
        // the tabs go in front of the line.
        line.replace(blank == std::string::npos ? 0 : blank, blank == std::string::npos ? 0 : 1,
                     std::string(12, '\t'));
        out.Append(std::move(line));
    }
    if (!text.empty()) {
        out.alignment = Alignment::Centre;
        out.format.size = options.titleSize;
        out.format.bold = true;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find('\n', start);
            // On the last line end is npos and substr takes the rest, so text without newlines
            // makes one paragraph and a trailing newline adds an empty one.
            out.Append(std::string(text.substr(start, end - start)));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    // The closing empty line uses the formats the last line left; alignment goes back to left only
    // after it.
    out.Append({});
    out.alignment = Alignment::Left;
}

char KeyLetter(std::uint8_t key) {
    return key <= 4 ? static_cast<char>('a' + key) : '?';
}

void WriteGrid(DocumentStream& out, std::span<const std::uint8_t> keys) {
    const int n = static_cast<int>(keys.size());
    if (n == 0)
        return;
    // Up to 100 questions use 25 rows; above that, n / 4 rounded up, so there are at most four
    // columns: 130 questions make 33 rows.
    const int rows = n <= 100 ? 25 : (n + 3) / 4;
    // Entries in this column get no trailing tabs: for 7 questions it is 0, for 130 it is 129 / 33
    // = 3.
    const int lastColumn = (n - 1) / rows;
    out.format.bold = false;
    out.format.size = kGridTextSize;
    out.exactLineSpacing = kGridLineSpacing;
    out.alignment = Alignment::Centre;
    for (int j = 0; j < std::min(rows, n); ++j) {
        Paragraph& p = out.Append({});
        CharFormat plain = out.format;
        CharFormat bold = plain;
        bold.bold = true;
        for (int c = 0; c <= 3; ++c) {
            // Row j of column c holds question c × rows + j + 1: with 33 rows, row 0 reads 1, 34,
            // 67 and 100.
            const int q = c * rows + j + 1;
            // A short last column leaves later rows without its entry, and the entry before it in
            // such a row keeps its tabs because its column is not lastColumn.
            if (q > n)
                continue;
            // Pad to the width of a three-digit number: four blanks, two, none.
            const std::string number = q <= 9    ? "    " + std::to_string(q)
                                       : q <= 99 ? "  " + std::to_string(q)
                                                 : std::to_string(q);
            p.runs.push_back({bold, number + "."});
            std::string rest = " ";
            rest += KeyLetter(keys[static_cast<std::size_t>(q - 1)]);
            if (c != lastColumn)
                rest += "\t\t\t";
            p.runs.push_back({plain, std::move(rest)});
        }
    }
    out.exactLineSpacing = 0;
}

} // namespace

TestDocument ComposeTestDocument(const TestPlan& plan, const QuestionReader& reader,
                                 const DocumentOptions& options, const Clock& clock,
                                 std::optional<BackgroundPicture> background) {
    TestDocument document;
    // The date line decides the top margin before the title does; with neither, the layout's own
    // margin stays.
    if (options.dateFlag)
        document.layout.topMargin = 340;
    else if (!options.title.empty())
        document.layout.topMargin = 567;
    document.layout.twoColumns = options.columns;
    if (options.watermark)
        document.background = std::move(background);

    const std::string date = options.dateFlag ? FormatDocumentDate(clock()) : std::string();
    const int total = std::clamp(plan.length, 0, kMaxTestQuestions);
    // Each question makes at most seven blocks: statement, up to five answers and the empty line.
    document.blocks.reserve(static_cast<std::size_t>(total) * 7 + 80);

    DocumentStream out(document);
    out.format.font = options.font;
    out.format.size = options.answerSize;

    WriteDocumentHeading(out, options, date, options.title);
    out.Mark(BlockKind::EndOfHeading);

    std::array<std::uint8_t, kMaxTestQuestions> keys;
    keys.fill(kNoAnswer);
    for (int p = 0; p < total; ++p) {
        const int n = p + 1;
        // A drawn index outside the array gives an empty slot. An empty slot or an empty reader
        // leaves the question unread, printed as its number with no text and no answers.
        const std::int32_t drawn = plan.order[static_cast<std::size_t>(p)];
        const TestSlot slot = drawn >= 0 && drawn < kMaxTestQuestions
                                  ? plan.drawn[static_cast<std::size_t>(drawn)]
                                  : TestSlot{-1, -1};
        std::optional<QuestionRecord> question;
        if (reader && slot.subjectNumber >= 0 && slot.questionNumber >= 0)
            question = reader(slot.subjectNumber, static_cast<std::uint32_t>(slot.questionNumber));
        // The order the test shows; with shuffled answers the grid gives the shown letters.
        const std::size_t count = question ? std::min<std::size_t>(question->answers.size(), 5) : 0;
        const AnswerOrder shown = plan.AnswersAt(p, static_cast<int>(count));
        if (question) {
            // The key is stored as its letter in the shown order; a value above 4 is kept as it is
            // and prints '?' in the grid.
            const std::uint8_t key = CorrectAnswerOfKey(question->key);
            keys[static_cast<std::size_t>(p)] =
                key <= 4 ? static_cast<std::uint8_t>(shown.ShownLetterOf(key)) : key;
        }

        out.format.bold = true;
        out.format.italic = true;
        out.format.colour = options.questionColour;
        out.format.size = options.questionSize;
        // Two blanks line one-digit numbers up with two-digit ones.
        // A question is kept whole, its statement in the column of its answers.
        Paragraph& statement = out.Append((n <= 9 ? "  " : "") + std::to_string(n) + ". " +
                                          (question ? Cp1252ToUtf8(question->text) : ""));
        statement.keepTogether = true;
        statement.keepWithNext = count > 0;
        out.format.bold = false;
        out.format.italic = false;
        // The indent covers the answers and the empty line after them, and is reset only after
        // that line.
        out.firstLineIndent = kAnswerIndent;
        for (std::size_t a = 0; a < count; ++a) {
            out.format.colour = options.answerColour;
            out.format.size = options.answerSize;
            out.format.bold = false;
            std::string text(1, static_cast<char>('a' + a));
            text += ") ";
            text += Cp1252ToUtf8(
                question->answers[static_cast<std::size_t>(shown.OriginalOf(static_cast<int>(a)))]);
            // Printed place a shows the answer from original place OriginalOf(a), lettered by a
            // itself.
            Paragraph& answer = out.Append(std::move(text));
            MakeLeadBold(answer, 3);
            answer.keepTogether = true;
            answer.keepWithNext = a + 1 < count;
        }
        out.format.bold = false;
        out.Append({});
        out.firstLineIndent = 0;
    }
    out.Mark(BlockKind::EndOfQuestions);
    out.Mark(BlockKind::PageBreak);

    // The solution page repeats the heading with the solution line added under the title; an empty
    // title leaves an empty line above it.
    WriteDocumentHeading(out, options, date, options.title + "\n(soluci\xC3\xB3n)");
    WriteGrid(out, std::span<const std::uint8_t>(keys.data(), static_cast<std::size_t>(total)));
    return document;
}

} // namespace vexamo
