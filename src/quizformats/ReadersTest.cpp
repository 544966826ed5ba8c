/*
 * Exercises the question-file readers for GIFT, Aiken, Moodle XML and CSV, along with the HTML and
 * Markdown text helpers, text decoding and format detection. Each reader returns an ImportResult.
 * A result is either refused with an error message, or it carries accepted questions and skipped
 * entries, each skipped entry with a line and a reason. ExpectQuestions compares accepted
 * questions with Expected values after converting record text with Cp1252ToUtf8, because the
 * fixtures are UTF-8 literals. Parameterised suites run one check over many inputs: CSV layouts
 * that must yield identical questions, and per-format fixtures that pair one good question with
 * one that must be skipped.
 */
#include "quizformats/Interchange.h"

#include "platform/Cp1252.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vexamo {
namespace {

using ::testing::HasSubstr;

// A question as the test expects it: UTF-8 texts, the letter and the line.
struct Expected {
    // Question text after the reader's cleanup (tags, escapes and marks removed, blanks
    // collapsed), in UTF-8.
    std::string text;
    // Only the non-empty answers, in order; ExpectQuestions drops empty slots from the record
    // before comparing.
    std::vector<std::string> answers;
    // The key the record must hold as a one-character string, case included, so 'd' and 'D'
    // differ.
    char letter;
    // 1-based source line where the question starts, counting every physical line before it,
    // including comments and blank lines.
    int line;
};

// Lets record text be compared with the UTF-8 literals in this file.
std::string Utf8(const std::string& cp1252) {
    return Cp1252ToUtf8(cp1252);
}

// Checks a non-refused result against the expected list in order: first the count must match
// exactly, then each question's text, non-empty answers, key and line are compared; the ASSERTs
// stop the test on refusal or a count mismatch, so the indexing below never runs past the vector.
void ExpectQuestions(const ImportResult& result, const std::vector<Expected>& expected) {
    ASSERT_FALSE(result.refused) << result.error;
    ASSERT_EQ(result.questions.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        // Tags every failure with the question's index so a mismatch in a long list can be
        // located.
        SCOPED_TRACE("question " + std::to_string(k));
        const ImportedQuestion& q = result.questions[k];
        EXPECT_EQ(Utf8(q.record.text), expected[k].text);
        std::vector<std::string> answers;
        // Records may hold empty answer slots, as in a CSV row whose fifth cell is blank; only
        // filled slots take part in the comparison.
        for (const std::string& a : q.record.answers)
            if (!a.empty())
                answers.push_back(Utf8(a));
        EXPECT_EQ(answers, expected[k].answers);
        // The key is compared as a whole string, so a stored key longer than one character also
        // fails.
        EXPECT_EQ(q.record.key, std::string(1, expected[k].letter));
        EXPECT_EQ(q.line, expected[k].line);
    }
}

// The four answers of the first CSV question, shared by every layout.
const std::vector<std::string> kFour{"uno", "dos", "tres", "cuatro"};

// ---------------------------------------------------------------------------------------------
// GIFT

TEST(GiftReader, ReadsTitlesCommentsCategoriesEscapesFeedbackAndPenalties) {
    const std::string gift =
        "// Tema 1\n"
        "$CATEGORY: $course$/Tema 1\n"
        "\n"
        "::P1:: ¿Cuánto es 2\\+2? {\n"
        "  ~tres #no\n"
        "  =cuatro #bien\n"
        "  ~%-33.33333%cinco\n"
        "  ~seis\n"
        "}\n"
        "\n"
        "// comentario entre preguntas\n"
        "Escapes \\~ \\= \\# \\{ \\} \\: \\\\ y\\nsalto {=a\\=1 ~c\\#d ~e\\{f\\} ~g\\:h ~i\\\\j}\n"
        "\n"
        "La capital de Francia es {~Roma =París ~Berlín ~Madrid ~Lisboa} desde hace siglos.\n";
    // In the first question =cuatro is the second answer, giving key B; its #feedback and the
    // %-33.33333% weight are stripped from the answer text, and \+ is not a GIFT escape, so its
    // backslash survives. In the second question each escape yields its literal character and \n
    // becomes a blank. A block in the middle of a sentence becomes a five-underscore gap, and the
    // text after the block is kept.
    ExpectQuestions(
        ReadGift(gift),
        {{"¿Cuánto es 2\\+2?", {"tres", "cuatro", "cinco", "seis"}, 'B', 4},
         {"Escapes ~ = # { } : \\ y salto", {"a=1", "c#d", "e{f}", "g:h", "i\\j"}, 'A', 12},
         {"La capital de Francia es _____ desde hace siglos.",
          {"Roma", "París", "Berlín", "Madrid", "Lisboa"},
          'B',
          14}});
}

// Unmarked and [html] text follow HTML rules (tags dropped, entities decoded, <br> turned into a
// blank), [plain] keeps markup and entities verbatim, and [markdown] strips its marks. A marker
// can also prefix a single answer, as the fourth answer of the third question shows.
TEST(GiftReader, TextFormatMarkersDecideWhetherHtmlIsRead) {
    const std::string gift =
        "[html]<p>Uno&nbsp;<b>dos</b></p><p>tres &amp; cuatro&#33;</p>{=a<br>b ~c ~d ~e}\n"
        "\n"
        "[plain]<b>literal</b> &amp; {=x ~y ~z ~w}\n"
        "\n"
        "Por defecto <i>html</i>  también {=x ~y ~z ~[plain]<b>w</b>}\n"
        "\n"
        "[markdown]**negrita** {=x ~y ~z ~w}\n";
    // The doubled blank before "también" collapses to one, and "a<br>b" in the first answer
    // becomes "a b".
    ExpectQuestions(ReadGift(gift),
                    {{"Uno dos tres & cuatro!", {"a b", "c", "d", "e"}, 'A', 1},
                     {"<b>literal</b> &amp;", {"x", "y", "z", "w"}, 'A', 3},
                     {"Por defecto html también", {"x", "y", "z", "<b>w</b>"}, 'A', 5},
                     {"negrita", {"x", "y", "z", "w"}, 'A', 7}});
}

// DEL, tab and other control bytes become blanks, runs of blanks collapse, and a blank left at
// either end of the text or of an answer is trimmed; the escaped \n ending answer c therefore
// leaves nothing behind.
TEST(GiftReader, ControlCharactersBecomeBlanksAndNeverLeaveOneAtEitherEnd) {
    // The literal is split after \x02 so that the hex escape cannot absorb the following "b" as
    // another hex digit.
    ExpectQuestions(ReadGift("\x7FQ\tuno\x01 {=a\x7F ~\x02"
                             "b ~c\\n ~d}\n"),
                    {{"Q uno", {"a", "b", "c", "d"}, 'A', 1}});
}

// With no {...} block anywhere, the input is refused outright rather than reported as a set of
// skipped descriptions, and the message names the format.
TEST(GiftReader, RefusesTextWithoutAnyAnswerBlock) {
    const ImportResult result = ReadGift("// solo comentarios\n\nUn texto sin llaves.\n");
    EXPECT_TRUE(result.refused);
    EXPECT_THAT(result.error, HasSubstr("GIFT"));
    EXPECT_TRUE(result.questions.empty());
}

// Text that reads as GIFT but holds only categories and descriptions is refused with one fixed
// message; the .txt entry receives the same GIFT message as the .gift ones.
TEST(GiftReader, AFileOfCategoriesAndDescriptionsHasNoImportableQuestion) {
    const std::pair<const char*, std::string> files[] = {
        {"t.gift", "$CATEGORY: $course$/Tema 1\n\n::Intro:: Lee el tema antes.\n"},
        {"t.txt", "// tema\n$CATEGORY: Tema 2\n\nSolo una descripción.\n"},
        {"t.gift", "::Aviso:: Este cuestionario aún no tiene preguntas.\n"},
    };
    for (const auto& [name, text] : files) {
        const ImportResult result = ReadQuestionFile(text, name);
        // Streaming the input text labels which of the three files failed.
        EXPECT_TRUE(result.refused) << text;
        EXPECT_EQ(result.error, "El archivo GIFT no tiene ninguna pregunta que se pueda importar: "
                                "solo tiene categorías o descripciones.")
            << text;
    }
}

// ---------------------------------------------------------------------------------------------
// Aiken

TEST(AikenReader, ReadsBothMarksWithOrWithoutBlankAndQuestionsBackToBack) {
    const std::string aiken = "¿Qué río pasa por Sevilla?\n"
                              "A) Ebro\n"
                              "B) Guadalquivir\n"
                              "C)Tajo\n"
                              "D) Duero\n"
                              "ANSWER: B\n"
                              "¿Cuántas patas tiene una araña?\r\n"
                              "A. Seis\r\n"
                              "B. Ocho\r\n"
                              "C.Diez\r\n"
                              "D. Cuatro\r\n"
                              "E. Doce\r\n"
                              "ANSWER:B\r\n";
    ExpectQuestions(
        ReadAiken(aiken),
        {{"¿Qué río pasa por Sevilla?", {"Ebro", "Guadalquivir", "Tajo", "Duero"}, 'B', 1},
         {"¿Cuántas patas tiene una araña?", {"Seis", "Ocho", "Diez", "Cuatro", "Doce"}, 'B', 7}});
}

// Option lines with no ANSWER line make the whole input refused, not a skipped question.
TEST(AikenReader, RefusesTextWithoutAnswerLines) {
    EXPECT_TRUE(ReadAiken("Pregunta\nA) uno\nB) dos\n").refused);
}

// ---------------------------------------------------------------------------------------------
// Moodle XML

TEST(MoodleXmlReader, ReadsCdataAndEscapedTextSkippingCategories) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<quiz>\n"
        "  <question type=\"category\"><category><text>$course$/Tema</text></category></question>\n"
        "  <question type=\"multichoice\">\n"
        "    <name><text>P1</text></name><image></image><image_base64/>\n"
        "    <questiontext format=\"html\"><text><![CDATA[<p>¿Año de la "
        "<b>Constitución</b>?</p>]]></text></questiontext>\n"
        "    <single>true</single>\n"
        "    <answer fraction=\"0\"><text>1812</text></answer>\n"
        "    <answer fraction=\"-25\"><text>1931</text></answer>\n"
        "    <answer fraction=\"100\" "
        "format=\"html\"><text>&lt;b&gt;1978&lt;/b&gt;</text><feedback><text>Bien</text></"
        "feedback></answer>\n"
        "    <answer fraction=\"0\"><text>1876</text></answer>\n"
        "  </question>\n"
        "  <question type=\"multichoice\">\n"
        "    <questiontext format=\"plain_text\"><text>a &lt; b &amp;&amp; "
        "c</text></questiontext>\n"
        "    <answer fraction=\"100.0000000\"><text>uno</text></answer>\n"
        "    <answer fraction=\"0\"><text>dos</text></answer>\n"
        "    <answer fraction=\"0\"><text>tres</text></answer>\n"
        "    <answer fraction=\"0\"><text>cuatro</text></answer>\n"
        "    <answer fraction=\"0\"><text>cinco</text></answer>\n"
        "  </question>\n"
        "</quiz>\n";
    // The html answer "&lt;b&gt;1978&lt;/b&gt;" is first unescaped and then stripped of tags down
    // to "1978". The plain_text question keeps its decoded "<" and "&&" as literal text, and a
    // fraction of 100.0000000 is taken as fully correct.
    ExpectQuestions(ReadMoodleXml(xml),
                    {{"¿Año de la Constitución?", {"1812", "1931", "1978", "1876"}, 'C', 4},
                     {"a < b && c", {"uno", "dos", "tres", "cuatro", "cinco"}, 'A', 13}});
}

// An unclosed element makes the document invalid, while well-formed XML whose root is not <quiz>
// is refused with a message naming <quiz>.
TEST(MoodleXmlReader, RefusesMalformedXmlAndOtherDocuments) {
    const ImportResult broken = ReadMoodleXml("<quiz>\n<question type=\"multichoice\">\n</quiz>\n");
    EXPECT_TRUE(broken.refused);
    EXPECT_THAT(broken.error, HasSubstr("no es válido"));
    const ImportResult other = ReadMoodleXml("<html><body>x</body></html>");
    EXPECT_TRUE(other.refused);
    EXPECT_THAT(other.error, HasSubstr("<quiz>"));
}

// ---------------------------------------------------------------------------------------------
// CSV

struct CsvCase {
    // Used as the generated test name through the lambda passed to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    // Raw file text; the reader itself has to find the delimiter and the header.
    std::string csv;
};

class CsvReaderLayouts : public ::testing::TestWithParam<CsvCase> {};

// The same two questions in every layout the reader accepts; the first always starts on the
// line after the header (or on line 1 without one, shifted below).
TEST_P(CsvReaderLayouts, ReadsTheSameQuestions) {
    const ImportResult result = ReadCsv(GetParam().csv);
    const int first =
        GetParam().csv.rfind("pregunta", 0) == 0 || GetParam().csv.rfind("Question", 0) == 0 ? 2
                                                                                             : 1;
    // Doubled quotes inside a quoted cell become one quote, and the quoted line break in the
    // second question becomes a blank. The first question's cells contain no line break, so the
    // second question starts on the next line. Key C picks the third of four answers, and key E
    // picks the fifth of five.
    ExpectQuestions(result, {{"¿Uno; dos, \"tres\"?", kFour, 'C', first},
                             {"Con salto de línea", {"a", "b", "c", "d", "e"}, 'E', first + 1}});
}

// Covers semicolons with a Spanish header and an empty fifth answer, commas with an English header
// whose Answer column comes second, tabs with no header, and commas with no header followed by
// trailing empty cells.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CsvReaderLayouts,
    ::testing::Values(CsvCase{"SpanishHeaderSemicolon",
                              "pregunta;a;b;c;d;e;correcta\r\n"
                              "\"¿Uno; dos, \"\"tres\"\"?\";uno;dos;tres;cuatro;;C\r\n"
                              "\"Con salto\r\nde línea\";a;b;c;d;e;E\r\n"},
                      CsvCase{"EnglishHeaderCommaReordered",
                              "Question,Answer,A,B,C,D,E\n"
                              "\"¿Uno; dos, \"\"tres\"\"?\",C,uno,dos,tres,cuatro,\n"
                              "\"Con salto\nde línea\",E,a,b,c,d,e\n"},
                      CsvCase{"NoHeaderTab",
                              "\"¿Uno; dos, \"\"tres\"\"?\"\tuno\tdos\ttres\tcuatro\tC\n"
                              "\"Con salto\nde línea\"\ta\tb\tc\td\te\tE\n"},
                      CsvCase{"NoHeaderCommaTrailingEmptyCells",
                              "\"¿Uno; dos, \"\"tres\"\"?\",uno,dos,tres,cuatro,C,,\n"
                              "\"Con salto\nde línea\",a,b,c,d,e,E\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvReader, LineNumbersCountLineBreaksInsideCells) {
    const ImportResult result = ReadCsv("\"a\nb\nc\";1;2;3;4;A\nsin letra;1;2;3;4;X\n");
    ASSERT_EQ(result.questions.size(), 1u);
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].line, 4);
    EXPECT_THAT(result.skipped[0].reason, HasSubstr("\"X\""));
}

// ---------------------------------------------------------------------------------------------
// What is skipped, and why, in every format

struct SkipCase {
    // Doubles as the test name and as the text PrintTo writes.
    const char* name;
    // Picks which reader the test runs.
    QuestionFormat format;
    // One good question and one bad one, built from the constants below.
    std::string text;
    // Line where the bad question starts.
    int line;
    // Fragment that the reported reason must contain, not the full reason.
    const char* reason;
};

// Makes gtest print a failing parameter by its name instead of dumping the bytes of the struct.
void PrintTo(const SkipCase& c, std::ostream* os) {
    *os << c.name;
}

class SkippedWithReason : public ::testing::TestWithParam<SkipCase> {};

// Each fixture must yield exactly one skip on the expected line with the expected reason, and the
// good question must still come through, so one bad question never costs the rest of the file.
TEST_P(SkippedWithReason, IsReportedWithItsLineAndNothingElseIsLost) {
    const SkipCase& c = GetParam();
    ImportResult result;
    // Dispatches on the format enum, so each reader is tested without format detection.
    switch (c.format) {
    case QuestionFormat::Gift:
        result = ReadGift(c.text);
        break;
    case QuestionFormat::Aiken:
        result = ReadAiken(c.text);
        break;
    case QuestionFormat::MoodleXml:
        result = ReadMoodleXml(c.text);
        break;
    case QuestionFormat::Csv:
        result = ReadCsv(c.text);
        break;
    }
    ASSERT_FALSE(result.refused) << result.error;
    std::string reasons;
    for (const SkippedQuestion& s : result.skipped)
        reasons += std::to_string(s.line) + ": " + s.reason + "\n";
    ASSERT_EQ(result.skipped.size(), 1u) << reasons;
    EXPECT_EQ(result.skipped[0].line, c.line);
    EXPECT_THAT(result.skipped[0].reason, HasSubstr(c.reason));
    // Every fixture also holds one good question, which still comes in.
    EXPECT_EQ(result.questions.size(), 1u);
}

const std::string kGoodGift = "Buena {=a ~b ~c ~d}\n\n";
const std::string kGoodAiken = "Buena\nA) a\nB) b\nC) c\nD) d\nANSWER: A\n\n";
const std::string kGoodCsv = "Buena;a;b;c;d;A\n";
std::string Xml(const std::string& questions) {
    return "<quiz><question type=\"multichoice\"><questiontext><text>Buena</text></questiontext>"
           "<answer fraction=\"100\"><text>a</text></answer><answer><text>b</text></answer>"
           "<answer><text>c</text></answer><answer><text>d</text></answer></question>\n" +
           questions + "</quiz>";
}
// Supplies the question text; the caller adds the answers and any extra elements.
std::string XmlChoice(const std::string& inside) {
    return Xml("<question type=\"multichoice\"><questiontext><text>Q</text></questiontext>" +
               inside + "</question>");
}
// Three wrong answers; together with the one answer each case supplies, the question has four.
const std::string kXmlFour = "<answer fraction=\"0\"><text>b</text></answer>"
                             "<answer fraction=\"0\"><text>c</text></answer>"
                             "<answer fraction=\"0\"><text>d</text></answer>";
// Its 1024 characters plus the answer block make the line longer than 1024 characters, the limit
// the reason mentions.
const std::string kLong(1024, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rules, SkippedWithReason,
    ::testing::Values(
        SkipCase{"GiftThreeAnswers", QuestionFormat::Gift, kGoodGift + "Q {=a ~b ~c}\n", 3,
                 "tiene 3 respuestas"},
        SkipCase{"GiftSixAnswers", QuestionFormat::Gift, kGoodGift + "Q {=a ~b ~c ~d ~e ~f}\n", 3,
                 "tiene 6 respuestas"},
        SkipCase{"GiftTrueFalse", QuestionFormat::Gift, kGoodGift + "Q {TRUE#bien}\n", 3,
                 "verdadero o falso"},
        SkipCase{"GiftMatching", QuestionFormat::Gift, kGoodGift + "Q {=a -> 1 =b -> 2 =c -> 3}\n",
                 3, "emparejamiento"},
        SkipCase{"GiftNumerical", QuestionFormat::Gift, kGoodGift + "Q {#1822:5}\n", 3, "numérica"},
        SkipCase{"GiftShortAnswer", QuestionFormat::Gift, kGoodGift + "Q {=uno =1}\n", 3,
                 "respuesta corta"},
        SkipCase{"GiftEssay", QuestionFormat::Gift, kGoodGift + "// nota\nQ {}\n", 4, "ensayo"},
        SkipCase{"GiftSeveralRight", QuestionFormat::Gift, kGoodGift + "Q {=a =b ~c ~d}\n", 3,
                 "varias respuestas correctas"},
        SkipCase{"GiftPartialCredit", QuestionFormat::Gift, kGoodGift + "Q {~%50%a ~%50%b ~c ~d}\n",
                 3, "puntuación parcial (%50%)"},
        SkipCase{"GiftImage", QuestionFormat::Gift,
                 kGoodGift + "[html]Q <img src=\"@@PLUGINFILE@@/a.png\"> {=a ~b ~c ~d}\n", 3,
                 "imagen"},
        SkipCase{"GiftMarkdownImage", QuestionFormat::Gift,
                 kGoodGift + "[markdown]Q ![mapa](mapa.png) {=a ~b ~c ~d}\n", 3, "imagen"},
        SkipCase{"GiftLinkToASound", QuestionFormat::Gift,
                 kGoodGift + "Escucha <a href=\"audio/tema 1.MP3\">esto</a> {=a ~b ~c ~d}\n", 3,
                 "contiene una imagen o un sonido"},
        SkipCase{"GiftHtmlImageInAnAnswer", QuestionFormat::Gift,
                 kGoodGift + "[html]Q {=a ~<img src\\='b.png'> ~c ~d}\n", 3,
                 "contiene una imagen o un sonido"},
        SkipCase{"GiftMarkdownLinkToASound", QuestionFormat::Gift,
                 kGoodGift + "[markdown]Escucha [esto](https://x.es/a.ogg?v=2) {=a ~b ~c ~d}\n", 3,
                 "contiene una imagen o un sonido"},
        SkipCase{"GiftDescription", QuestionFormat::Gift, kGoodGift + "Solo un texto\n", 3,
                 "descripción"},
        SkipCase{"GiftUnclosedBlock", QuestionFormat::Gift, kGoodGift + "Q {=a ~b ~c ~d\n", 3,
                 "falta la llave"},
        SkipCase{"GiftLongLine", QuestionFormat::Gift, kGoodGift + kLong + " {=a ~b ~c ~d}\n", 3,
                 "1024 caracteres"},
        SkipCase{"GiftUnstorableCharacter", QuestionFormat::Gift,
                 kGoodGift + "Q {=a ≠ b ~b ~c ~d}\n", 3, "\"≠\" (U+2260)"},
        SkipCase{"GiftAnswerStartingWithEquals", QuestionFormat::Gift,
                 kGoodGift + "Q {=a ~\\=b ~c ~d}\n", 3, "la respuesta b) empieza por \"=\""},
        SkipCase{"GiftTextEndingLikeAKey", QuestionFormat::Gift,
                 kGoodGift + "Q {=a ~b ~c ~x \\=c}\n", 3, "acaba en \"=\""},
        SkipCase{"AikenMissingAnswerLine", QuestionFormat::Aiken,
                 "Q\nA) a\nB) b\nC) c\nD) d\n\n" + kGoodAiken, 1, "falta la línea ANSWER"},
        SkipCase{"AikenLetterNotAnAnswer", QuestionFormat::Aiken,
                 kGoodAiken + "Q\nA) a\nB) b\nC) c\nD) d\nANSWER: E\n", 8, "(E) no es una"},
        SkipCase{"AikenSixAnswers", QuestionFormat::Aiken,
                 kGoodAiken + "Q\nA) a\nB) b\nC) c\nD) d\nE) e\nF) f\nANSWER: A\n", 8,
                 "tiene 6 respuestas"},
        SkipCase{"AikenTwoLineQuestion", QuestionFormat::Aiken,
                 kGoodAiken + "Q\nsigue\nA) a\nB) b\nC) c\nD) d\nANSWER: A\n", 8,
                 "más de una línea"},
        SkipCase{"AikenEmptyAnswer", QuestionFormat::Aiken,
                 kGoodAiken + "Q\nA) a\nB)\nC) c\nD) d\nANSWER: A\n", 8,
                 "la respuesta b) está vacía"},
        SkipCase{"XmlTrueFalse", QuestionFormat::MoodleXml,
                 Xml("<question type=\"truefalse\"></question>"), 2, "verdadero o falso"},
        SkipCase{"XmlEssay", QuestionFormat::MoodleXml, Xml("<question type=\"essay\"></question>"),
                 2, "ensayo"},
        SkipCase{
            "XmlMultipleAnswers", QuestionFormat::MoodleXml,
            XmlChoice("<single>false</single><answer fraction=\"100\"><text>a</text></answer>" +
                      kXmlFour),
            2, "varias respuestas correctas"},
        SkipCase{"XmlPartialCredit", QuestionFormat::MoodleXml,
                 XmlChoice("<answer fraction=\"50\"><text>a</text></answer>" + kXmlFour), 2,
                 "parcial"},
        SkipCase{"XmlTwoRight", QuestionFormat::MoodleXml,
                 XmlChoice("<answer fraction=\"100\"><text>a</text></answer>"
                           "<answer fraction=\"100\"><text>b</text></answer>" +
                           kXmlFour),
                 2, "varias respuestas correctas"},
        SkipCase{"XmlEmbeddedFile", QuestionFormat::MoodleXml,
                 Xml("<question type=\"multichoice\"><questiontext><text>Q</text>"
                     "<file name=\"a.png\" encoding=\"base64\">AAAA</file></questiontext>"
                     "<answer fraction=\"100\"><text>a</text></answer>" +
                     kXmlFour + "</question>"),
                 2, "imagen"},
        SkipCase{
            "XmlImageElement", QuestionFormat::MoodleXml,
            XmlChoice("<image>mapa.png</image><answer fraction=\"100\"><text>a</text></answer>" +
                      kXmlFour),
            2, "contiene una imagen o un sonido"},
        SkipCase{"XmlImageBase64Element", QuestionFormat::MoodleXml,
                 XmlChoice("<image_base64>iVBORw0KGgo=</image_base64>"
                           "<answer fraction=\"100\"><text>a</text></answer>" +
                           kXmlFour),
                 2, "contiene una imagen o un sonido"},
        SkipCase{"XmlNoRightAnswer", QuestionFormat::MoodleXml,
                 XmlChoice("<answer fraction=\"0\"><text>a</text></answer>" + kXmlFour), 2,
                 "ninguna respuesta correcta"},
        SkipCase{"CsvThreeAnswers", QuestionFormat::Csv, kGoodCsv + "Q;a;b;c;A\n", 2,
                 "tiene 3 respuestas"},
        SkipCase{"CsvLetterBeyondAnswers", QuestionFormat::Csv, kGoodCsv + "Q;a;b;c;d;E\n", 2,
                 "(E) no es una"},
        SkipCase{"CsvUnclosedQuote", QuestionFormat::Csv, kGoodCsv + "\"Q;a;b;c;d;A\n", 2,
                 "comillas"},
        SkipCase{"CsvUnstorableCharacter", QuestionFormat::Csv, kGoodCsv + "Q;a;b;c;d ✓;A\n", 2,
                 "la respuesta d) contiene el carácter \"✓\" (U+2713)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// HTML

TEST(HtmlToText, DropsTagsDecodesEntitiesAndTurnsBreaksIntoBlanks) {
    // The cases show named, decimal and hex entities being decoded, unknown entities kept as
    // written, "&amp;amp;" decoded only once, a "<" that starts no tag kept, comment, script and
    // style contents dropped, and whitespace collapsed and trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"<p>Uno</p><p>dos</p>", "Uno dos"},
        {"a<br>b<br/>c<BR />d", "a b c d"},
        {"<b>neg</b>rita y <span class=\"x\">span</span>", "negrita y span"},
        {"&aacute;&Ntilde;&#241;&#xF1;&euro;&hellip;", "áÑññ€…"},
        {"&desconocida; &amp;amp; & sola", "&desconocida; &amp; & sola"},
        {"x < y y 3<4", "x < y y 3<4"},
        {"<!-- nota -->visible<script>oculto()</script><style>p{}</style>", "visible"},
        {"  muchos \n\t blancos  ", "muchos blancos"},
    };
    for (const auto& [html, text] : cases)
        EXPECT_EQ(HtmlToText(html), text) << html;
}

// Image and audio tags and @@PLUGINFILE@@ references count as media, as do links whose target ends
// in a media extension, in any case or before a "#" fragment. The word "img" in plain text, a link
// to an .html page, and a URL that merely mentions Mp3 in its path do not count.
TEST(HtmlRefersToMedia, FindsImagesAndFileReferencesOnly) {
    EXPECT_TRUE(HtmlRefersToMedia("<p><IMG src=\"a.png\"></p>"));
    EXPECT_TRUE(HtmlRefersToMedia("<audio controls>"));
    EXPECT_TRUE(HtmlRefersToMedia("ver @@PLUGINFILE@@/doc.pdf"));
    EXPECT_FALSE(HtmlRefersToMedia("<p>La etiqueta imagen y el <i>img</i></p>"));
    EXPECT_TRUE(HtmlRefersToMedia("<a href=\"sonidos/la.mp3\">oye</a>"));
    EXPECT_TRUE(HtmlRefersToMedia("<A HREF=foto.JPG>mira</A>"));
    EXPECT_TRUE(HtmlRefersToMedia("<a title=\"x\" href='v.mp4#t=3'>mira</a>"));
    EXPECT_FALSE(HtmlRefersToMedia("<a href=\"https://es.wikipedia.org/wiki/Mp3\">mp3</a>"));
    EXPECT_FALSE(HtmlRefersToMedia("<a href=\"tema.html\">tema</a>"));
}

TEST(MarkdownToText, DropsTheMarksAndKeepsTheWords) {
    // Emphasis, code spans, headings and link syntax are removed, keeping only the link text.
    // Underscores and asterisks inside words or surrounded by blanks stay, including the "_____"
    // gap, backslash escapes yield their literal character, and brackets with no target stay as
    // written.
    const std::pair<const char*, const char*> cases[] = {
        {"**negrita** y __fuerte__", "negrita y fuerte"},
        {"_cursiva_, *también* (**entre paréntesis**)", "cursiva, también (entre paréntesis)"},
        {"`código` y ``más``", "código y más"},
        {"ver [la ley](https://boe.es/ley \"título\") hoy", "ver la ley hoy"},
        {"[**enlace** en negrita](x.html)", "enlace en negrita"},
        {"## Tema 1", "Tema 1"},
        {"snake_case, 2*3*4, a * b y el hueco _____", "snake_case, 2*3*4, a * b y el hueco _____"},
        {"\\*literal\\* y \\[sin enlace\\]", "*literal* y [sin enlace]"},
        {"[corchetes] sin destino", "[corchetes] sin destino"},
    };
    for (const auto& [markdown, text] : cases)
        EXPECT_EQ(MarkdownToText(markdown), text) << markdown;
}

// The markup is stripped from the question and from each answer, including a link answer that
// carries the = mark, while the gap placeholder survives the Markdown pass.
TEST(GiftReader, MarkdownQuestionsLoseTheirMarkupAndKeepTheGap) {
    ExpectQuestions(
        ReadGift("[markdown]La **capital** de `Francia` es {~Roma =[París](p.html) "
                 "~_Berlín_ ~Madrid} hoy\n"),
        {{"La capital de Francia es _____ hoy", {"Roma", "París", "Berlín", "Madrid"}, 'B', 1}});
}

// ---------------------------------------------------------------------------------------------
// Text details every reader shares

TEST(Readers, ComposeCombiningAccentsAndTrimNoBreakSpaces) {
    // "e" + U+0301 and "n" + U+0303 as one character each; no-break spaces at the ends go.
    const std::string gift = "Cafe\u0301 y an\u0303o\u00A0\u00A0 {=e\u0301\u00A0 ~b ~\u00A0c ~d}\n";
    ExpectQuestions(ReadGift(gift), {{"Café y año", {"é", "b", "c", "d"}, 'A', 1}});
    // Aiken gets the same trimming: the no-break spaces after the question, after option a and
    // after the key letter are all removed.
    ExpectQuestions(ReadAiken("Q\u00A0\nA) a\u00A0\nB) b\nC) c\nD) d\nANSWER: B\u00A0\n"),
                    {{"Q", {"a", "b", "c", "d"}, 'B', 1}});
    // Inside the text a no-break space stays (Windows-1252 has it).
    ExpectQuestions(ReadGift("10\u00A0km {=a ~b ~c ~d}\n"),
                    {{"10\u00A0km", {"a", "b", "c", "d"}, 'A', 1}});
}

TEST(Readers, ASkipReasonNamesACombiningMarkWithItsLetter) {
    // "g" + U+0301 has no precomposed form in Windows-1252.
    const ImportResult result = ReadGift("Q {=a ~g\u0301 ~c ~d}\n\nR {=a ~b\u0301\u0327 ~c ~d}\n\n"
                                         "S {=a ~\u0301b ~c ~d}\n");
    // Reasons quote a combining mark together with the letter before it and list every code point
    // of the sequence; a mark with no letter before it gets its own wording, and no reason ever
    // quotes a mark on its own.
    ASSERT_EQ(result.skipped.size(), 3u);
    EXPECT_THAT(result.skipped[0].reason, HasSubstr("\"g\u0301\" (U+0067 U+0301)"));
    EXPECT_THAT(result.skipped[1].reason, HasSubstr("\"b\u0301\u0327\" (U+0062 U+0301 U+0327)"));
    EXPECT_EQ(result.skipped[2].reason,
              "la respuesta b) contiene un acento sin letra delante (U+0301), que Windows-1252 no "
              "puede guardar");
    for (const SkippedQuestion& s : result.skipped)
        for (const char* loneMark : {"\"\u0301", "\"\u0327"})
            EXPECT_THAT(s.reason, ::testing::Not(HasSubstr(loneMark)));
}

// ---------------------------------------------------------------------------------------------
// Text decoding and format detection

TEST(DecodeText, HonoursByteOrderMarksAndFallsBackToWindows1252) {
    // Each of the first three inputs starts with a byte order mark; the fourth has none and falls
    // back to Windows-1252.
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF\xC3\xB1"), "ñ");
    // Built with an explicit length because the bytes contain NUL, which would end a plain C
    // string literal.
    EXPECT_EQ(DecodeText(std::string("\xFF\xFE\xF1\x00\x0A\x00", 6)), "ñ\n");
    EXPECT_EQ(DecodeText(std::string("\xFE\xFF\x00\xF1", 4)), "ñ");
    // Split after \xF1 so that the hex escape cannot take the following "a" as a digit.
    EXPECT_EQ(DecodeText("Espa\xF1"
                         "a \x80"),
              "España €");
    // DecodeText's result compares to a string on success and tests false on failure, writing the
    // reason through its optional second argument.
    std::string why;
    EXPECT_FALSE(DecodeText(std::string("GIF89a\x00\x01", 8), &why));
    EXPECT_THAT(why, HasSubstr("no es un archivo de texto"));
    // Text made only of blanks and line breaks counts as empty.
    EXPECT_FALSE(DecodeText(" \n\n", &why));
    EXPECT_THAT(why, HasSubstr("vacío"));
}

struct DetectCase {
    const char* name;
    std::string text;
    // Given without a dot, and may be empty.
    const char* extension;
    // std::nullopt means no format is recognised.
    std::optional<QuestionFormat> format;
};

class FormatDetection : public ::testing::TestWithParam<DetectCase> {};

TEST_P(FormatDetection, RecognisesTheFormatOrNone) {
    EXPECT_EQ(DetectFormat(GetParam().text, GetParam().extension), GetParam().format);
}

// The extension breaks ties between formats. The same Aiken-like text is detected as Aiken with no
// extension and as GIFT with "gift". A "csv" extension wins over braces in the text. An escaped
// brace is not a block, so even a .gift file with no other cue yields no format.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDetection,
    ::testing::Values(
        DetectCase{"Xml", "  <?xml version=\"1.0\"?><quiz/>", "txt", QuestionFormat::MoodleXml},
        DetectCase{"Gift", "// c\nQ {=a ~b}\n", "txt", QuestionFormat::Gift},
        DetectCase{"GiftEscapedBraceOnly", "Q \\{ no es bloque\n", "gift", std::nullopt},
        DetectCase{"Aiken", "Q\nA) a\nB) b\nANSWER: A\n", "txt", QuestionFormat::Aiken},
        DetectCase{"AikenLowerCaseKey", "Q\nA) a\nB) b\nANSWER: b\n", "txt", QuestionFormat::Aiken},
        DetectCase{"AikenWithBracesInText", "Q {x}\nA) a\nANSWER: A\n", "", QuestionFormat::Aiken},
        DetectCase{"GiftByExtension", "Q {x}\nA) a\nANSWER: A\n", "gift", QuestionFormat::Gift},
        DetectCase{"Csv", "Q;a;b;c;d;A\n", "txt", QuestionFormat::Csv},
        DetectCase{"CsvByExtensionDespiteBraces", "Q {x};a;b;c;d;A\n", "csv", QuestionFormat::Csv},
        DetectCase{"PlainProse", "Una carta.\nSin preguntas.\n", "txt", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Binary content is refused as non-text even when its name claims .gift, and readable prose that
// matches no format is refused as unrecognised.
TEST(ReadQuestionFile, RefusesBinaryAndUnknownFilesWithAMessage) {
    const ImportResult binary =
        ReadQuestionFile(std::string("\x89PNG\r\n\x1A\n\x00\x00", 10), "a.gift");
    EXPECT_TRUE(binary.refused);
    EXPECT_THAT(binary.error, HasSubstr("no es un archivo de texto"));
    const ImportResult unknown = ReadQuestionFile("Querido diario:\nhoy nada.\n", "diario.txt");
    EXPECT_TRUE(unknown.refused);
    EXPECT_THAT(unknown.error, HasSubstr("No se reconoce el formato"));
}

// The bytes have no byte order mark, so they are decoded as Windows-1252. The first cell is not a
// header word, so the single row is question 1, and key d selects the fourth answer, "ñ".
TEST(ReadQuestionFile, ReadsAWindows1252CsvFile) {
    // The key keeps the case it is written in, as our records keep it.
    const ImportResult result = ReadQuestionFile("\xBFQu\xE9?;a;b;c;\xF1;d\r\n", "p.csv");
    ExpectQuestions(result, {{"¿Qué?", {"a", "b", "c", "ñ"}, 'd', 1}});
}

} // namespace
} // namespace vexamo
