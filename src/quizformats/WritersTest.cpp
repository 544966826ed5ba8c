/*
 * Tests the question writers. It checks the exact text for GIFT, Aiken and CSV, and the structure
 * of Moodle XML parsed with pugixml. It checks that Aiken leaves out a statement that would read
 * as its answer line. It also round-trips every format through ReadQuestionFile. Records are held
 * as the program stores them, in Windows-1252, built from UTF-8 literals by Stored. Comparisons
 * convert back to UTF-8.
 */
#include "quizformats/Interchange.h"

#include "platform/Cp1252.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace vexamo {
namespace {

// Builds a record in stored form. Text and answers are converted from UTF-8 to Windows-1252, and
// the key letter is kept exactly as given, including its case.
QuestionRecord Stored(std::string question, std::vector<std::string> answers, std::string letter) {
    QuestionRecord q;
    q.text = Utf8ToCp1252(question);
    for (const std::string& answer : answers)
        q.answers.push_back(Utf8ToCp1252(answer));
    q.key = letter;
    return q;
}

// A stored key may be lower case ("=b"): the right answer is still the second, and the file
// says the key was lower case (GIFT in a comment), so that reading it back keeps it.
const std::vector<QuestionRecord> kSimple{Stored("¿Sí?", {"a", "b=c", "d", "e"}, "b"),
                                          Stored("No", {"a", "b", "c", "d", "e"}, "E")};

TEST(Writers, WriteTheExactTextOfEachTextFormat) {
    // GIFT escapes the "=" inside an answer as "\=", marks the key with "=" and the others with
    // "~". The lower-case key comes out as a comment line before the question.
    EXPECT_EQ(WriteGift(kSimple), "// clave: b\n¿Sí? {\n\t~a\n\t=b\\=c\n\t~d\n\t~e\n}\n\n"
                                  "No {\n\t~a\n\t~b\n\t~c\n\t~d\n\t=e\n}\n\n");
    // Aiken writes the key in its original case, and letters its answers from A.
    EXPECT_EQ(WriteAiken(kSimple), "¿Sí?\nA) a\nB) b=c\nC) d\nD) e\nANSWER: b\n\n"
                                   "No\nA) a\nB) b\nC) c\nD) d\nE) e\nANSWER: E\n\n");
    // CSV uses semicolons and CRLF. A question with four answers leaves the fifth answer cell
    // empty, hence ";;b".
    EXPECT_EQ(WriteCsv(kSimple), "\xEF\xBB\xBFpregunta;a;b;c;d;e;correcta\r\n¿Sí?;a;b=c;d;e;;b\r\n"
                                 "No;a;b;c;d;e;E\r\n");
}

TEST(Writers, MoodleXmlHoldsOneSingleChoiceQuestionWithItsFractions) {
    // The subject name goes in as Windows-1252, but the category text is expected in UTF-8, so the
    // writer converts it.
    const std::string xml = WriteMoodleXml(kSimple, Utf8ToCp1252("Matemáticas"));
    pugi::xml_document doc;
    // Without parse_comments, pugixml drops comment nodes, and the key-case comment checked below
    // would not be found.
    ASSERT_TRUE(doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_comments));
    const pugi::xml_node quiz = doc.child("quiz");
    const pugi::xml_node category = quiz.first_child();
    EXPECT_STREQ(category.attribute("type").value(), "category");
    EXPECT_STREQ(category.child("category").child_value("text"), "$course$/top/Matemáticas");
    const pugi::xml_node q = category.next_sibling("question");
    EXPECT_STREQ(q.attribute("type").value(), "multichoice");
    EXPECT_STREQ(q.child_value("single"), "true");
    EXPECT_STREQ(q.child("questiontext").child_value("text"), "¿Sí?");
    std::vector<std::string> fractions, texts;
    for (const pugi::xml_node a : q.children("answer")) {
        fractions.push_back(a.attribute("fraction").value());
        texts.push_back(a.child_value("text"));
    }
    // A single-choice question has fraction 100 on its key and 0 on the others. Only the four
    // answers the record holds are written.
    EXPECT_EQ(fractions, (std::vector<std::string>{"0", "100", "0", "0"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b=c", "d", "e"}));
    EXPECT_EQ(q.find_child([](pugi::xml_node n) { return n.type() == pugi::node_comment; }).value(),
              std::string(" clave: b "));
    const pugi::xml_node upper = q.next_sibling("question");
    // The upper-case key needs no comment. There are exactly two question elements after the
    // category.
    EXPECT_FALSE(upper.find_child([](pugi::xml_node n) { return n.type() == pugi::node_comment; }));
    EXPECT_FALSE(upper.next_sibling("question"));
}

// Questions that put every writer to the test: accents, four and five answers, every
// character GIFT escapes, the separators and quotes of CSV, text that looks like HTML, a format
// marker, a comment, a matching arrow and Aiken's own lines.
std::vector<QuestionRecord> Awkward() {
    return {
        Stored("¿Qué escapa GIFT? ~ = # { } : \\ y \\n",
               {"tilde ~", "igual a = 1", "almohadilla #1", "llaves {x} y dos puntos a:b"}, "B"),
        Stored("Año 1.º: «comillas» \"dobles\"; punto y coma, coma",
               {"€ 5", "ñandú", "<b>no es html</b> &amp;", "dos  espacios", "[html] no es marca"},
               "E"),
        Stored("// no es un comentario", {"a", "b -> c", "ANSWER: A", "A) opción"}, "B"),
        Stored("[markdown] tampoco es marca", {"::a::", "$CATEGORY: x", "%50%", "\"x\""}, "D"),
        Stored("$CATEGORY: tampoco es categoría", {"T", "F", "####", "x ="}, "A"),
    };
}

TEST(Writers, AikenLeavesOutAStatementThatWouldReadAsTheAnswerLine) {
    const std::vector<QuestionRecord> questions{
        Stored("Primera", {"a", "b", "c", "d"}, "A"),
        Stored("ANSWER: B es la respuesta", {"a", "b", "c", "d"}, "B"),
        Stored("  ANSWER:", {"a", "b", "c", "d"}, "C"),
        Stored("Cuarta: ANSWER: no empieza así", {"a", "b", "c", "d"}, "D")};
    std::vector<SkippedQuestion> skipped;
    // Skipped lines count questions from 1. Question 2 starts with "ANSWER:", and so does question
    // 3 after leading spaces. Question 4 holds "ANSWER:" but does not start with it, so it is
    // kept.
    const std::string aiken = WriteQuestions(QuestionFormat::Aiken, questions, {}, &skipped);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].line, 2);
    EXPECT_EQ(skipped[1].line, 3);
    EXPECT_EQ(skipped[0].reason,
              "el enunciado empieza por \"ANSWER:\" y se leería como la línea de la solución");
    // Reading the written file back must give exactly the two questions that were kept, with
    // nothing skipped.
    const ImportResult back = ReadAiken(aiken);
    EXPECT_TRUE(back.skipped.empty());
    ASSERT_EQ(back.questions.size(), 2u);
    EXPECT_EQ(back.questions[0].record.text, "Primera");
    // Read text is in Windows-1252, so the accented letter is compared as its stored byte.
    EXPECT_EQ(back.questions[1].record.text, "Cuarta: ANSWER: no empieza as\xED");
    // The other formats hold such a statement.
    for (const QuestionFormat other :
         {QuestionFormat::Gift, QuestionFormat::MoodleXml, QuestionFormat::Csv}) {
        std::vector<SkippedQuestion> none;
        // The other formats have no answer line to collide with, so they skip none of the four
        // questions.
        WriteQuestions(other, questions, {}, &none);
        EXPECT_TRUE(none.empty()) << FormatName(other);
    }
}

class RoundTrip : public ::testing::TestWithParam<QuestionFormat> {};

TEST_P(RoundTrip, ReadingWhatWasWrittenGivesTheSameQuestions) {
    const std::vector<QuestionRecord> questions = Awkward();
    // "Materia" is the subject name. Only Moodle XML is checked for it, in the test above.
    const std::string file = WriteQuestions(GetParam(), questions, "Materia");
    // The file name's extension comes from FormatExtension, and the format that ReadQuestionFile
    // reports must be the one written.
    const ImportResult result =
        ReadQuestionFile(file, std::string("x.") + FormatExtension(GetParam()));
    ASSERT_FALSE(result.refused) << result.error;
    EXPECT_EQ(result.format, GetParam());
    for (const SkippedQuestion& s : result.skipped)
        ADD_FAILURE() << s.line << ": " << s.reason;
    ASSERT_EQ(result.questions.size(), questions.size());
    for (std::size_t k = 0; k < questions.size(); ++k) {
        SCOPED_TRACE(k);
        const QuestionRecord& read = result.questions[k].record;
        // Both sides are compared in UTF-8 so that a failure prints readable text.
        EXPECT_EQ(Cp1252ToUtf8(read.text), Cp1252ToUtf8(questions[k].text));
        ASSERT_EQ(read.answers.size(), questions[k].answers.size());
        for (std::size_t a = 0; a < read.answers.size(); ++a)
            EXPECT_EQ(Cp1252ToUtf8(read.answers[a]), Cp1252ToUtf8(questions[k].answers[a]));
        EXPECT_EQ(read.key, questions[k].key);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Values(QuestionFormat::Gift, QuestionFormat::Aiken,
                                           QuestionFormat::MoodleXml, QuestionFormat::Csv),
                         [](const auto& info) {
                             // Test parameter names may not contain spaces, so any space is
                             // removed from the format's name.
                             std::string name = FormatName(info.param);
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
} // namespace vexamo
