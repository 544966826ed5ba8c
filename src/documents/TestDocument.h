#pragma once
// The test document: a drawn or running test laid out as paragraphs of formatted runs, with
// markers where the heading ends, where the questions end and where the page breaks. One
// model feeds every output: the RTF writer here and the page painter of the windows.
//
// Windowless. Text in the model is UTF-8: question text is converted losslessly from the
// Windows-1252 of the question files (every byte has a code point and comes back as the same
// byte); the title and font name come from the interface and may hold characters the code page
// lacks, which the RTF writer writes as Unicode escapes.

#include "bank/SubjectFiles.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexamo {

struct TestPlan;
class Catalogue;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kMaroon{128, 0, 0};
inline constexpr Rgb kBlack{0, 0, 0};

struct CharFormat {
    std::string font; // UTF-8 font family name
    int size = 10;    // points
    Rgb colour = kBlack;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

struct TextRun {
    CharFormat format;
    std::string text; // UTF-8; a tab is a tab stop, no line breaks inside a run
};

enum class Alignment { Left, Centre };

struct Paragraph {
    Alignment alignment = Alignment::Left;
    int firstLineIndent = 0;  // points
    int exactLineSpacing = 0; // points; 0: the font's own line height
    // Page and column breaks: the paragraph's lines are not split between columns or pages,
    // and the paragraph stays in the column of the next one (a question with its answers).
    // Ignored for a stretch longer than a column, which has to break somewhere.
    bool keepTogether = false;
    bool keepWithNext = false;
    // The format of an empty paragraph's line (its height and its paragraph mark).
    CharFormat markFormat;
    std::vector<TextRun> runs;

    std::string Text() const; // the runs' texts joined
};

// What a block of the document is. The markers hold no text: the page breaks at PageBreak
// without a blank line, the two-column part lies between EndOfHeading and EndOfQuestions.
enum class BlockKind { Paragraph, EndOfHeading, EndOfQuestions, PageBreak };

struct Block {
    BlockKind kind = BlockKind::Paragraph;
    Paragraph paragraph; // for BlockKind::Paragraph only
};

// A4 in twips (1/20 point) and the margins the document asks for.
struct PageLayout {
    static constexpr int kPaperWidth = 11906;
    static constexpr int kPaperHeight = 16838;
    static constexpr int kLeftMargin = 680;    // 34 pt
    static constexpr int kRightMargin = 680;   // 34 pt
    static constexpr int kBottomMargin = 737;  // 36.85 pt
    static constexpr int kColumnSpacing = 708; // 35.4 pt between the two columns
    int topMargin = 737;    // 17.01 pt (340) with the date line, 28.35 pt (567) with only a title
    bool twoColumns = true; // the questions in two columns with a line between
};

// The washed-out background picture, drawn behind the text on every page, centred on the page
// at 488 x 634 points (aspect kept inside that box).
enum class PictureFormat { Jpeg, Png };

struct BackgroundPicture {
    PictureFormat format = PictureFormat::Jpeg;
    std::string bytes; // the encoded file
    int widthPixels = 0;
    int heightPixels = 0;
    static constexpr int kBoxWidth = 488;  // points
    static constexpr int kBoxHeight = 634; // points
};

struct TestDocument {
    PageLayout layout;
    std::optional<BackgroundPicture> background;
    std::vector<Block> blocks;

    // Index of the first block of `kind`, or blocks.size() when there is none.
    std::size_t Find(BlockKind kind) const;
};

// The "Exportar / Imprimir" options as the export reads them.
struct DocumentOptions {
    std::string title;                    // UTF-8; empty when "Título:" is off
    int titleSize = 16;                   // points
    bool dateFlag = true;                 // "Fecha y hora"
    bool columns = true;                  // "Texto en columnas"
    bool watermark = true;                // "Marca de agua"
    std::string font = "Times New Roman"; // UTF-8
    Rgb questionColour = kMaroon;
    Rgb answerColour = kBlack;
    int questionSize = 10; // points
    int answerSize = 10;   // points; also the document's default size
};

struct LocalDateTime {
    int year = 2000;
    int month = 1; // 1..12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local date and time now (the program's clock; tests pass their own).
LocalDateTime LocalNow();
using Clock = std::function<LocalDateTime()>;

// "dd/MM/yyyy H:mm:ss", whatever the locale.
std::string FormatDocumentDate(const LocalDateTime& when);

// Reads question `question` of subject `subject`; nullopt when it cannot be read.
using QuestionReader =
    std::function<std::optional<QuestionRecord>(int subject, std::uint32_t question)>;

// A reader over the subject files of a catalogue (which must outlive it).
QuestionReader CatalogueQuestionReader(const Catalogue& catalogue);

inline constexpr int kGridTextSize = 12;    // points
inline constexpr int kGridLineSpacing = 13; // points, exact: 50 rows stay on one page
inline constexpr int kAnswerIndent = 20;    // points, first line of every answer

// The document of the test: heading (date line, title), the numbered questions with their
// lettered answers, a page break, the solutions heading and the grid of correct letters. The
// keys are read here from the questions and kept here: nothing of a running test changes. A
// question that cannot be read shows its number with empty text and a "?" in the grid; so
// does a key that is not a letter a to e. `background` (already washed) is used only when the
// options ask for the watermark. The clock is read once: both headings show the same moment.
// Answers come in the plan's order for each question (TestPlan::AnswersAt), lettered by the
// place they are shown at, and the grid gives the key's shown letter.
TestDocument ComposeTestDocument(const TestPlan& plan, const QuestionReader& reader,
                                 const DocumentOptions& options, const Clock& clock,
                                 std::optional<BackgroundPicture> background = std::nullopt);

} // namespace vexamo
