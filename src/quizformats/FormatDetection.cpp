/*
 * Decides which of four question formats some text is in, then hands the whole text to that
 * format's reader or a list of records to its writer. ReadQuestionFile decodes the bytes, takes a
 * lower-case extension from the file name and asks DetectFormat. DetectFormat tries its tests in a
 * fixed order, and each earlier test wins over the later ones. The file-name extension only
 * settles cases the content leaves open. A text none of the tests accept is refused with a Spanish
 * message.
 */
#include "quizformats/CsvColumns.h"
#include "quizformats/InterchangeParts.h"

#include <cctype>
#include <string>

namespace vexamo {

using namespace interchange;

namespace {

// Leading blanks are ignored, so an XML declaration or a root element anywhere after white space
// counts.
bool LooksLikeXml(std::string_view text) {
    return StartsWith(Trim(text), "<");
}

// An "ANSWER:" line with a letter after it.
bool HasAikenAnswerLine(std::string_view text) {
    for (const TextLine& line : SplitLines(text)) {
        const std::string_view t = Trim(line.text);
        if (StartsWith(t, "ANSWER:")) {
            // Seven is the length of "ANSWER:"; the key letter may follow after blanks, as in
            // "ANSWER:  B".
            const std::string_view rest = Trim(t.substr(7));
            // Our own export keeps a key stored in lower case ("ANSWER: b").
            if (!rest.empty() && std::isalpha(static_cast<unsigned char>(rest[0])))
                return true;
        }
    }
    return false;
}

// An answer block: an unescaped "{" outside comment lines, later closed by "}".
bool HasGiftAnswerBlock(std::string_view text) {
    // Comment lines are skipped, so a "{" written inside a GIFT comment does not make the text
    // GIFT.
    for (const TextLine& line : SplitLines(text)) {
        const std::string_view t = Trim(line.text);
        if (StartsWith(t, "//"))
            continue;
        for (std::size_t i = 0; i < t.size(); ++i) {
            // A backslash makes the next character literal, so "\{" is stepped over and never
            // opens a block.
            if (t[i] == '\\') {
                ++i;
                continue;
            }
            // The first unescaped "{" decides alone; the "}" may sit anywhere from the start of
            // that line to the end of the text.
            if (t[i] == '{')
                return text.find('}', line.offset) != std::string_view::npos;
        }
    }
    return false;
}

// A category line or a titled text: GIFT that may hold no question at all.
bool HasGiftMarks(std::string_view text) {
    for (const TextLine& line : SplitLines(text)) {
        const std::string_view t = Trim(line.text);
        // A title needs both marks: "::Tema 1::" counts, while a line that only starts with "::"
        // does not.
        if (StartsWith(t, "$CATEGORY:") ||
            (StartsWith(t, "::") && t.find("::", 2) != std::string_view::npos))
            return true;
    }
    return false;
}

bool ReadsAsCsv(std::string_view text) {
    // Only the first 64 KiB (65536 bytes) are parsed, so a large file costs a bounded amount of
    // work. It counts as CSV only when the reader neither refuses it nor returns zero questions.
    const ImportResult result = ReadCsv(text.substr(0, 64 * 1024));
    return !result.refused && !result.questions.empty();
}

} // namespace

std::optional<QuestionFormat> DetectFormat(std::string_view text, std::string_view extension) {
    // A spreadsheet's file is read as CSV or refused as CSV, never taken for another format
    // because a cell holds braces or a line reads like an answer.
    if (extension == "csv" || extension == "tsv")
        return QuestionFormat::Csv;
    // XML is tested before the GIFT and Aiken line tests, because element text can hold braces or
    // "ANSWER:" lines.
    if (LooksLikeXml(text))
        return QuestionFormat::MoodleXml;
    const bool gift = HasGiftAnswerBlock(text);
    const bool aiken = HasAikenAnswerLine(text);
    // An explicit .gift extension settles a text with an answer block, even if it also has an
    // Aiken answer line.
    if (extension == "gift" && gift)
        return QuestionFormat::Gift;
    if (aiken && !gift)
        return QuestionFormat::Aiken;
    if (gift && !aiken)
        return QuestionFormat::Gift;
    // Both marks and an extension other than gift: for example a .txt holding "{...}" and "ANSWER:
    // B" is read as Aiken.
    if (gift && aiken)
        return extension == "gift" ? QuestionFormat::Gift : QuestionFormat::Aiken;
    // For a .txt file, a separator found in the first 64 KiB is enough for CSV, without a full
    // parse.
    if (extension == "txt" && FindCsvSeparator(text.substr(0, 64 * 1024)))
        return QuestionFormat::Csv;
    if (ReadsAsCsv(text))
        return QuestionFormat::Csv;
    // Category or title lines are the last resort. They make a question-less GIFT file go to
    // ReadGift, which then refuses it with its own message.
    if (HasGiftMarks(text))
        return QuestionFormat::Gift;
    return std::nullopt;
}

ImportResult ReadQuestionFile(std::string_view bytes, std::string_view fileName,
                              const ImportProgress& progress) {
    ImportResult result;
    std::string why;
    const auto text = DecodeText(bytes, &why);
    if (!text) {
        result.refused = true;
        result.error = why;
        return result;
    }
    std::string extension;
    // The extension is taken only when no "/" follows the last dot. "preguntas.GIFT" gives "gift",
    // "datos.v2/preguntas" gives none, and "archivo." gives an empty one.
    if (const std::size_t dot = fileName.rfind('.');
        dot != std::string_view::npos && fileName.find('/', dot) == std::string_view::npos)
        extension = AsciiLower(fileName.substr(dot + 1));
    const auto format = DetectFormat(*text, extension);
    if (!format) {
        result.refused = true;
        result.error =
            "No se reconoce el formato del archivo: no es GIFT, Aiken, Moodle XML ni CSV.";
        return result;
    }
    switch (*format) {
    case QuestionFormat::Gift:
        return ReadGift(*text, progress);
    case QuestionFormat::Aiken:
        return ReadAiken(*text, progress);
    case QuestionFormat::MoodleXml:
        return ReadMoodleXml(*text, progress);
    case QuestionFormat::Csv:
        return ReadCsv(*text, progress);
    }
    // Reached only for a value outside the enumerators; the result is then empty and not marked
    // refused.
    return result;
}

std::string WriteQuestions(QuestionFormat format, const std::vector<QuestionRecord>& questions,
                           std::string_view category, std::vector<SkippedQuestion>* skipped) {
    switch (format) {
    case QuestionFormat::Gift:
        return WriteGift(questions);
    case QuestionFormat::Aiken:
        return WriteAiken(questions, skipped);
    case QuestionFormat::MoodleXml:
        return WriteMoodleXml(questions, category);
    case QuestionFormat::Csv:
        return WriteCsv(questions);
    }
    return {};
}

} // namespace vexamo
