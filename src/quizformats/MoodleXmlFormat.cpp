// Moodle XML: <quiz> holding <question type="..."> elements. A single-answer multiple-choice
// question is type "multichoice" with <single>true</single>; its text is in
// <questiontext format="..."><text>, its answers in <answer fraction="..."><text>, where
// fraction 100 is the right answer and 0 or less a wrong one.

#include "quizformats/InterchangeParts.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace vexamo {

using namespace interchange;

namespace {

// Line of a byte offset, from the offsets where lines start.
class LineTable {
  public:
    // starts_ holds each line's first byte offset. Only LF starts a line, so a file broken by CR
    // alone counts as one line.
    explicit LineTable(std::string_view text) {
        starts_.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                starts_.push_back(i + 1);
    }
    // Returns a 1-based line: upper_bound counts the line starts at or before the offset. For
    // "ab\ncd", starts are {0,3}, offset 4 gives 2 and offset 0 gives 1. An unknown, negative
    // offset gives 0.
    int LineAt(std::ptrdiff_t offset) const {
        if (offset < 0)
            return 0;
        const auto it =
            std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::size_t>(offset));
        return static_cast<int>(it - starts_.begin());
    }

  private:
    std::vector<std::size_t> starts_;
};

// Every character-data piece of an element, in order.
std::string TextOf(const pugi::xml_node& element) {
    std::string out;
    // Only direct children count, so text inside nested elements is left out.
    for (const pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
    return out;
}

// The plain text of a <questiontext> or <answer>; nullopt when it refers to media.
std::optional<std::string> PlainText(const pugi::xml_node& holder, std::string_view format) {
    if (holder.child("file"))
        return std::nullopt;
    const std::string text = TextOf(holder.child("text"));
    const std::string_view own = holder.attribute("format").as_string();
    // The element's own format attribute wins over the one passed in.
    const std::string_view f = own.empty() ? format : own;
    if (f == "plain_text")
        return text;
    if (f == "markdown") {
        if (MarkdownRefersToMedia(text))
            return std::nullopt;
        return MarkdownToText(text);
    }
    // Any format other than plain_text and markdown, including a missing one, is read as HTML.
    if (HtmlRefersToMedia(text))
        return std::nullopt;
    return HtmlToText(text);
}

const char* kMediaReason = "contiene una imagen o un sonido";

// "<!-- clave: b -->" in a question: its key is stored in lower case.
constexpr std::string_view kKeyComment = " clave: ";

// Accepts only " clave: x " with x from a to e, one letter plus a trailing blank, which is what
// WriteMoodleXml writes. Returns 0 when no comment matches.
char KeyCommentLetter(const pugi::xml_node& question) {
    for (const pugi::xml_node child : question.children())
        if (child.type() == pugi::node_comment) {
            const std::string_view text = child.value();
            if (StartsWith(text, kKeyComment) && text.size() == kKeyComment.size() + 2 &&
                text.back() == ' ' && text[kKeyComment.size()] >= 'a' &&
                text[kKeyComment.size()] <= 'e')
                return text[kKeyComment.size()];
        }
    return 0;
}

std::string TypeReason(std::string_view type) {
    static const std::pair<std::string_view, const char*> kTypes[] = {
        {"truefalse", "es de verdadero o falso"},
        {"matching", "es de emparejamiento"},
        {"numerical", "es numérica"},
        {"shortanswer", "es de respuesta corta"},
        {"essay", "es de respuesta abierta (ensayo)"},
        {"description", "no es una pregunta (es una descripción)"},
        {"cloze", "es de respuestas incrustadas (cloze)"},
        {"multianswer", "es de respuestas incrustadas (cloze)"},
        {"calculated", "es calculada"},
    };
    for (const auto& [name, reason] : kTypes)
        if (type == name)
            return reason;
    // Unknown types are quoted by name so the user sees what was found.
    return "es de un tipo que no se puede importar (\"" + std::string(type) + "\")";
}

std::optional<double> Fraction(const pugi::xml_node& answer) {
    // A missing fraction reads as "0", a wrong answer.
    const std::string text = std::string(Trim(answer.attribute("fraction").as_string("0")));
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed value must parse: "100%" is refused, while "-33.3" is accepted.
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

void ReadQuestion(ImportResult& result, const pugi::xml_node& question, int line) {
    const std::string_view type = question.attribute("type").as_string();
    // Category entries only place questions in a category, so they are left out without a skip
    // reason.
    if (type == "category")
        return;
    if (type != "multichoice") {
        Skip(result, line, TypeReason(type));
        return;
    }
    // A missing <single>, or any value other than false or 0, counts as a single answer.
    const std::string single = AsciiLower(Trim(question.child_value("single")));
    if (single == "false" || single == "0") {
        Skip(result, line, "admite varias respuestas correctas");
        return;
    }
    const pugi::xml_node questionText = question.child("questiontext");
    // Older files carry the question's picture in elements of their own.
    // Empty ones, which some exports write into every question, show nothing.
    if (!Trim(question.child_value("image_base64")).empty() ||
        !Trim(question.child_value("image")).empty()) {
        Skip(result, line, kMediaReason);
        return;
    }
    // Answers without their own format attribute inherit this one, defaulting to html.
    const std::string_view format = questionText.attribute("format").as_string("html");

    Candidate candidate;
    candidate.line = line;
    int rightCount = 0;
    std::vector<pugi::xml_node> answers;
    for (const pugi::xml_node answer : question.children("answer"))
        answers.push_back(answer);
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const auto fraction = Fraction(answers[k]);
        if (!fraction) {
            Skip(result, line, "la puntuación de una respuesta no es un número");
            return;
        }
        // Fractions above 0 but under 99.99 give partial marks, for example 33.33333. Values of
        // 99.99 or more count as right, to allow for rounding.
        if (*fraction > 0 && *fraction < 99.99) {
            Skip(result, line, "da puntuación parcial");
            return;
        }
        if (*fraction >= 99.99) {
            ++rightCount;
            candidate.right = static_cast<int>(k);
        }
    }
    // No right answer leaves `right` at -1, and Accept reports that case.
    if (rightCount > 1) {
        Skip(result, line, "tiene varias respuestas correctas");
        return;
    }
    const char lowerKey = KeyCommentLetter(question);
    // The lower-case key is honoured only when the comment's letter names the answer found right,
    // for example "b" with right 1.
    candidate.lowerKey = lowerKey != 0 && candidate.right == lowerKey - 'a';
    const auto text = PlainText(questionText, "html");
    if (!text) {
        Skip(result, line, kMediaReason);
        return;
    }
    candidate.text = *text;
    // Every answer is passed on; Accept applies the four-or-five rule.
    for (const pugi::xml_node& answer : answers) {
        const auto answerText = PlainText(answer, format);
        if (!answerText) {
            Skip(result, line, kMediaReason);
            return;
        }
        candidate.answers.push_back(*answerText);
    }
    Accept(result, candidate);
}

} // namespace

ImportResult ReadMoodleXml(std::string_view text, const ImportProgress& progress) {
    ImportResult result;
    result.format = QuestionFormat::MoodleXml;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_comments, pugi::encoding_utf8);
    // Built before the parse check so a parse error can also report its line.
    const LineTable lines(text);
    if (!parsed) {
        result.refused = true;
        result.error = std::string("El archivo XML no es válido: ") + parsed.description() +
                       " (línea " + std::to_string(lines.LineAt(parsed.offset)) + ").";
        return result;
    }
    const pugi::xml_node quiz = doc.child("quiz");
    if (!quiz) {
        result.refused = true;
        result.error =
            "El archivo XML no es un cuestionario Moodle XML (falta el elemento <quiz>).";
        return result;
    }
    // Progress is counted in bytes: the total is the file size, and each step is a question's
    // offset.
    ProgressTicker ticker(progress, text.size());
    for (const pugi::xml_node question : quiz.children("question")) {
        const std::ptrdiff_t offset = question.offset_debug();
        ticker.At(offset < 0 ? 0 : static_cast<std::size_t>(offset));
        ReadQuestion(result, question, lines.LineAt(offset));
    }
    ticker.Finish();
    return result;
}

// ---------------------------------------------------------------------------------------------

namespace {

struct StringWriter : pugi::xml_writer {
    std::string out;
    // pugixml may call this several times while saving; each piece is appended in order.
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

// An empty `utf8` still adds the element, with no text.
void AddText(pugi::xml_node parent, const char* name, const std::string& utf8) {
    parent.append_child(name).text().set(utf8.c_str());
}

// A question's name: the start of its text, cut at a character boundary.
std::string QuestionName(std::string_view cp1252) {
    // Stored text uses one byte per character, so a 60-byte cut never splits a character. A
    // 61-character text becomes its first 60 plus "...".
    constexpr std::size_t kLength = 60;
    if (cp1252.size() <= kLength)
        return StoredToUtf8(cp1252);
    return StoredToUtf8(cp1252.substr(0, kLength)) + "...";
}

} // namespace

std::string WriteMoodleXml(const std::vector<QuestionRecord>& questions,
                           std::string_view category) {
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node quiz = doc.append_child("quiz");
    if (!category.empty()) {
        // Written first, so the questions that follow are placed under "$course$/top/" plus the
        // category.
        pugi::xml_node q = quiz.append_child("question");
        q.append_attribute("type") = "category";
        AddText(q.append_child("category"), "text", "$course$/top/" + StoredToUtf8(category));
    }
    for (const QuestionRecord& stored : questions) {
        pugi::xml_node q = quiz.append_child("question");
        q.append_attribute("type") = "multichoice";
        const int key = KeyIndex(stored);
        // Only a lower-case stored key gets the comment, which ReadMoodleXml reads back so the
        // key's case survives a round trip.
        if (key >= 0 && stored.key.front() >= 'a')
            q.append_child(pugi::node_comment)
                .set_value((std::string(kKeyComment) + static_cast<char>('a' + key) + ' ').c_str());
        AddText(q.append_child("name"), "text", QuestionName(stored.text));
        pugi::xml_node text = q.append_child("questiontext");
        text.append_attribute("format") = "plain_text";
        AddText(text, "text", StoredToUtf8(stored.text));
        AddText(q.append_child("generalfeedback"), "text", "");
        AddText(q, "defaultgrade", "1");
        AddText(q, "penalty", "0");
        AddText(q, "hidden", "0");
        AddText(q, "single", "true");
        AddText(q, "shuffleanswers", "true");
        AddText(q, "answernumbering", "abc");
        // Gives four answers, plus e) only when it has text.
        const auto answers = StoredAnswers(stored);
        for (std::size_t a = 0; a < answers.size(); ++a) {
            pugi::xml_node answer = q.append_child("answer");
            // With no key (-1), every answer gets fraction 0.
            answer.append_attribute("fraction") = static_cast<int>(a) == key ? "100" : "0";
            answer.append_attribute("format") = "plain_text";
            AddText(answer, "text", StoredToUtf8(answers[a]));
            AddText(answer.append_child("feedback"), "text", "");
        }
    }
    StringWriter writer;
    // Indents with two spaces and writes the UTF-8 declaration added above.
    doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return writer.out;
}

} // namespace vexamo
