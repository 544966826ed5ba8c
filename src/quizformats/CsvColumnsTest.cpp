/*
 * Tests the CSV import with GoogleTest, covering each step from text to questions. GuessCsvColumns
 * names the columns from a title row or from data rows. ReadCsv turns rows into accepted questions
 * or skipped lines with Spanish reasons. ParseCsvColumnsSpec and CsvColumnsSpec turn a column
 * mapping into text and back, and the file-level steps cover format detection, decoding and
 * remembering choices. Column indices in CsvColumns count from zero, while the text mapping counts
 * from 1. Expected reasons are checked as substrings, so the wording around them can change.
 */
#include "quizformats/CsvColumns.h"

#include "TempDir.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vexamo {
namespace {

using ::testing::HasSubstr;
using Column = std::optional<std::size_t>;

// ---------------------------------------------------------------------------------------------
// Titles

struct TitlesCase {
    const char* name;
    std::vector<std::string> titles;
    // Zero-based index of the statement column, or empty when the guess names none.
    Column statement;
    // Columns for answers A to E in order; an empty entry means no column was found for that
    // letter, as for E when the titles list four answers.
    std::array<Column, 5> answers;
    // Zero-based index of the key column; it is empty in NoKeyColumn, where the guess must stay
    // uncertain.
    Column key;
    bool certain;
    // Only checked as a substring of why, so the full message may add words around it.
    const char* doubt; // part of `why` when not certain
};

// Lets GoogleTest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TitlesCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvTitles : public ::testing::TestWithParam<TitlesCase> {};

TEST_P(CsvTitles, NameTheColumnsOrSayWhatIsInDoubt) {
    const TitlesCase& c = GetParam();
    // Only the title row is passed, so every case here expects header to be true.
    const CsvGuess guess = GuessCsvColumns(c.titles);
    EXPECT_EQ(guess.certain, c.certain) << guess.why;
    EXPECT_EQ(guess.columns.header, true);
    EXPECT_EQ(guess.columns.statement, c.statement);
    EXPECT_EQ(guess.columns.answers, c.answers);
    EXPECT_EQ(guess.columns.key, c.key);
    // A certain guess must explain nothing, and an uncertain one must name what is in doubt.
    if (c.certain)
        EXPECT_EQ(guess.why, "");
    else
        EXPECT_THAT(guess.why, HasSubstr(c.doubt));
}

// The lambda makes each case's name the test name, so names must stay unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, CsvTitles,
    ::testing::Values(
        TitlesCase{"SpanishOpcion",
                   {"Enunciado", "Opción A", "Opción B", "Opción C", "Opción D", "Correcta"},
                   0,
                   {1, 2, 3, 4, {}},
                   5,
                   true,
                   ""},
        TitlesCase{"UpperCaseUnderscoresAndSolucionWithAccent",
                   {"PREGUNTA", "RESPUESTA_A", "RESPUESTA_B", "RESPUESTA_C", "RESPUESTA_D",
                    "RESPUESTA_E", "SOLUCIÓN"},
                   0,
                   {1, 2, 3, 4, 5},
                   6,
                   true,
                   ""},
        TitlesCase{"NumberedAlternativesWithoutAccent",
                   {"pregunta", "alternativa 1", "Alternativa-2", "alternativa_3", "alternativa4",
                    "solucion"},
                   0,
                   {1, 2, 3, 4, {}},
                   5,
                   true,
                   ""},
        TitlesCase{"EnglishOption",
                   {"Question", "Option A", "Option B", "Option C", "Option D", "Answer"},
                   0,
                   {1, 2, 3, 4, {}},
                   5,
                   true,
                   ""},
        TitlesCase{"BareLettersAndKey",
                   {"question", "a", "B", "c", "D", "e", "KEY"},
                   0,
                   {1, 2, 3, 4, 5},
                   6,
                   true,
                   ""},
        TitlesCase{"MixedCaseAndSeparators",
                   {"enunciado", "opción_a", "OPCIÓN b", "Opcion-C", "opción D", "Clave"},
                   0,
                   {1, 2, 3, 4, {}},
                   5,
                   true,
                   ""},
        TitlesCase{"RespuestaCorrectaWithMoreWords",
                   {"Texto de la pregunta", "A)", "B)", "C)", "D)", "Respuesta correcta (letra)"},
                   0,
                   {1, 2, 3, 4, {}},
                   5,
                   true,
                   ""},
        TitlesCase{"EnglishChoicesAndCorrectAnswer",
                   {"Statement", "Choice 1", "Choice 2", "Choice 3", "Choice 4", "Choice 5",
                    "Correct answer"},
                   0,
                   {1, 2, 3, 4, 5},
                   6,
                   true,
                   ""},
        TitlesCase{"ExtraColumnsBeforeBetweenAndAfter",
                   {"Id", "Tema", "Pregunta", "Respuesta A", "Respuesta B", "Fecha", "Respuesta C",
                    "Respuesta D", "Respuesta correcta", "Explicación", "Fuente"},
                   2,
                   {3, 4, 6, 7, {}},
                   8,
                   true,
                   ""},
        TitlesCase{"TwoStatementCandidates",
                   {"Pregunta", "Enunciado", "A", "B", "C", "D", "Correcta"},
                   0,
                   {2, 3, 4, 5, {}},
                   6,
                   false,
                   "\"Pregunta\" y \"Enunciado\""},
        TitlesCase{"NoKeyColumn",
                   {"Pregunta", "A", "B", "C", "D", "Notas"},
                   0,
                   {1, 2, 3, 4, {}},
                   {},
                   false,
                   "respuesta correcta"},
        TitlesCase{"AnAnswerMissing",
                   {"Pregunta", "A", "B", "D", "Correcta"},
                   0,
                   {1, 2, {}, 3, {}},
                   4,
                   false,
                   "respuesta C"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cells such as a question and its answers match no known title, so the row is taken as data:
// header is false and why says it has no titles.
TEST(CsvTitles, AFirstRowWithoutKnownTitlesIsData) {
    const CsvGuess guess = GuessCsvColumns(
        std::vector<std::string>{"¿Capital de Francia?", "París", "Roma", "Lima", "Oslo", "A"});
    EXPECT_FALSE(guess.certain);
    EXPECT_EQ(guess.columns.header, false);
    EXPECT_THAT(guess.why, HasSubstr("no tiene títulos"));
}

// ---------------------------------------------------------------------------------------------
// Reading

std::string Utf8(const std::string& cp1252) {
    // Records keep their text in Windows-1252, so converting it back lets the checks compare
    // against UTF-8 literals.
    return Cp1252ToUtf8(cp1252);
}

TEST(CsvReader, ExtraColumnsAnywhereAreLeftOut) {
    const std::string csv =
        "Id;Tema;Pregunta;Respuesta A;Respuesta B;Fecha;Respuesta C;Respuesta D;Respuesta "
        "correcta;Explicación;Fuente\r\n"
        "17;Geografía;¿Capital de Perú?;Quito;Lima;2024-01-02;Bogotá;Caracas;B;Es Lima;Atlas\r\n"
        "18;Aritmética;¿2+2?;3;4;2024-01-03;5;6;2;Suma;Libro\r\n";
    // With no separator or columns given, ReadCsv finds the separator from the first 50 rows and
    // guesses the columns from the first 100.
    const ImportResult result = ReadCsv(csv);
    ASSERT_FALSE(result.refused) << result.error;
    ASSERT_EQ(result.questions.size(), 2u);
    EXPECT_TRUE(result.skipped.empty());
    const QuestionRecord& first = result.questions[0].record;
    EXPECT_EQ(Utf8(first.text), "¿Capital de Perú?");
    EXPECT_EQ(Utf8(first.answers[2]), "Bogotá");
    // Id, Tema, Fecha, Explicación and Fuente are ignored, and with no E column the record keeps
    // only four answers.
    EXPECT_EQ(first.answers.size(), 4u); // no answer e)
    EXPECT_EQ(first.key, "B");
    EXPECT_EQ(result.questions[0].line, 2);
    EXPECT_EQ(result.questions[1].record.answers[1], "4");
    // Key "2" matches no answer's text (3, 4, 5, 6), so it is read as a position: the second
    // answer, stored as letter B.
    EXPECT_EQ(result.questions[1].record.key, "B");
}

struct KeyCase {
    const char* name;
    const char* key;
    std::optional<char> letter; // nullopt: skipped
    const char* reason;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvKeys : public ::testing::TestWithParam<KeyCase> {};

// The answers Quito, Lima, Bogotá, Caracas and an empty fifth, under five answer columns.
TEST_P(CsvKeys, AreALetterANumberOrTheRightAnswersText) {
    const KeyCase& c = GetParam();
    const std::string csv = "Pregunta,A,B,C,D,E,Solución\n"
                            "Buena,a,b,c,d,,A\n"
                            "¿Capital de Perú?,Quito,Lima,Bogotá,Caracas,," +
                            std::string(c.key) + "\n";
    const ImportResult result = ReadCsv(csv);
    ASSERT_FALSE(result.refused) << result.error;
    // A resolved key is stored as an upper-case letter unless it was written as a single
    // lower-case letter.
    if (c.letter) {
        ASSERT_EQ(result.questions.size(), 2u)
            << (result.skipped.empty() ? "" : result.skipped[0].reason);
        EXPECT_EQ(result.questions[1].record.key, std::string(1, *c.letter));
    } else {
        // The valid row still comes in, and only the row under test is skipped, with its reason.
        EXPECT_EQ(result.questions.size(), 1u);
        ASSERT_EQ(result.skipped.size(), 1u);
        EXPECT_EQ(result.skipped[0].line, 3);
        EXPECT_THAT(result.skipped[0].reason, HasSubstr(c.reason));
    }
}

// Traced through ResolveKey, "  lima " is trimmed and matches answer B's text regardless of case.
// "5" names position E, whose column exists but is empty, so ReadRow skips the row as an empty
// answer.
INSTANTIATE_TEST_SUITE_P(
    Forms, CsvKeys,
    ::testing::Values(KeyCase{"Letter", "C", 'C', ""}, KeyCase{"LowerCaseLetter", "c", 'c', ""},
                      KeyCase{"LetterWithParenthesis", "C)", 'C', ""},
                      KeyCase{"Number", "3", 'C', ""}, KeyCase{"Text", "Bogotá", 'C', ""},
                      KeyCase{"TextInOtherCaseAndBlanks", "  lima ", 'B', ""},
                      KeyCase{"NamesTheEmptyFifthAnswer", "E", std::nullopt, "(E) está vacía"},
                      KeyCase{"NumberOfTheEmptyFifthAnswer", "5", std::nullopt, "(E) está vacía"},
                      KeyCase{"TextOfNoAnswer", "Madrid", std::nullopt, "\"Madrid\""},
                      KeyCase{"Empty", "", std::nullopt, "no tiene respuesta correcta"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvReader, ANumberThatIsAlsoAnotherAnswersTextIsSkippedAsAmbiguous) {
    const ImportResult result = ReadCsv("Pregunta;A;B;C;D;Correcta\n¿El doble de 2?;2;4;6;8;4\n"
                                        "¿El doble de 1?;2;4;6;8;A\n");
    // Row two's key "4" names D by position while answer B says 4, so ResolveKey refuses to choose
    // and the row is skipped; row three, keyed by a letter, comes in.
    ASSERT_EQ(result.questions.size(), 1u);
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_THAT(result.skipped[0].reason, HasSubstr("puede ser la respuesta D o la B"));
}

TEST(CsvReader, WithoutTitlesTheRowsShowWhereStatementAnswersAndKeyAre) {
    const std::string csv =
        "101;Tema 1;¿Capital de Perú?;Quito;Lima;Bogotá;Caracas;B;Es Lima\n"
        "102;Tema 1;¿Capital de Chile?;Santiago;Lima;Quito;Caracas;A;Es Santiago\n"
        "103;Tema 2;¿Río de Egipto?;Nilo;Ebro;Sena;Volga;1;\n";
    // ParseCsvRows needs the separator given. With no title row, the columns are guessed from the
    // cells alone, and the guess stays uncertain.
    const auto rows = ParseCsvRows(csv, ';');
    const CsvGuess guess = GuessCsvColumns(rows);
    EXPECT_FALSE(guess.certain);
    EXPECT_EQ(guess.columns.header, false);
    EXPECT_EQ(guess.columns.statement, 2u);
    EXPECT_EQ(guess.columns.answers, (std::array<Column, 5>{3, 4, 5, 6, {}}));
    EXPECT_EQ(guess.columns.key, 7u);
    const ImportResult result = ReadCsv(csv);
    ASSERT_EQ(result.questions.size(), 3u);
    EXPECT_EQ(Utf8(result.questions[1].record.text), "¿Capital de Chile?");
    // Row three's key "1" resolves by position to the first answer, stored as A.
    EXPECT_EQ(result.questions[2].record.key, "A");
}

TEST(CsvReader, TitlesInDoubtAreSettledByTheRows) {
    // "Pregunta" holds a number, "Enunciado" the statement; no column is titled as the key.
    const std::string csv = "Pregunta;Enunciado;A;B;C;D;Letra\n"
                            "1;¿Capital de Perú?;Quito;Lima;Bogotá;Caracas;B\n"
                            "2;¿Capital de Chile?;Santiago;Lima;Quito;Caracas;A\n";
    // The titles alone are ambiguous between Pregunta and Enunciado and name no key column; the
    // rows settle that column 1 holds statements and column 6 holds letters.
    const CsvGuess guess = GuessCsvColumns(ParseCsvRows(csv, ';'));
    EXPECT_FALSE(guess.certain);
    EXPECT_EQ(guess.columns.statement, 1u);
    EXPECT_EQ(guess.columns.key, 6u);
    EXPECT_EQ(guess.columns.header, true);
}

TEST(CsvReader, AnExplicitMappingIsFollowedAndTheTitleRowRecognisedByItsKeyCell) {
    const std::string csv = "x,y,z,w,v,u,t,s\n"
                            "7,Tema,¿Uno?,n,a,b,c,d\n";
    // Mapping numbers count from 1, so the statement lands at index 2 and the key at index 3.
    const auto columns = ParseCsvColumnsSpec("statement=3,a=5,b=6,c=7,d=8,key=4");
    ASSERT_TRUE(columns);
    // The key column says "n", which is no key: the row is read and skipped, not taken as titles.
    const ImportResult result = ReadCsv(csv, ',', *columns);
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].line, 2);
    // This row's key cell "d" resolves as a key, so with no header setting in the mapping the row
    // is read as data rather than titles.
    const ImportResult keyed = ReadCsv("7,Tema,¿Uno?,d,a,b,c,d\n", ',', *columns);
    ASSERT_EQ(keyed.questions.size(), 1u);
    EXPECT_EQ(keyed.questions[0].record.key, "d"); // kept as written, as older banks store it
}

// ---------------------------------------------------------------------------------------------
// A mapping as text

TEST(CsvColumnsSpec, ReadsNumbersFromOneInEitherLanguage) {
    // Each pair holds a spec and the canonical text CsvColumnsSpec writes back: English names in
    // the fixed order statement, a to e, key, then header only when given.
    const std::pair<const char*, std::string> cases[] = {
        {"statement=2,a=4,b=5,c=6,d=7,key=8", "statement=2,a=4,b=5,c=6,d=7,key=8"},
        {" Enunciado = 1 , A=2, B=3, C=4, D=5, E=6, Correcta=7, titulos=no",
         "statement=1,a=2,b=3,c=4,d=5,e=6,key=7,header=no"},
        {"key=1,d=2,c=3,b=4,a=5,statement=6,header=yes",
         "statement=6,a=5,b=4,c=3,d=2,key=1,header=yes"},
    };
    for (const auto& [spec, canonical] : cases) {
        std::string error;
        const auto columns = ParseCsvColumnsSpec(spec, &error);
        ASSERT_TRUE(columns) << spec << ": " << error;
        EXPECT_EQ(CsvColumnsSpec(*columns), canonical);
        // Parsing the canonical text must give back the same mapping, so the two functions stay
        // inverse.
        EXPECT_EQ(ParseCsvColumnsSpec(CsvColumnsSpec(*columns)), columns);
    }
    // a=4 counts from 1, so the stored zero-based index is 3.
    EXPECT_EQ(ParseCsvColumnsSpec("statement=2,a=4,b=5,c=6,d=7,key=8")->answers[0], 3u);
}

TEST(CsvColumnsSpec, RefusesWhatCannotBeUsedSayingWhy) {
    // Each pair holds a faulty spec and a substring of its error. The faults are bad pairs,
    // unknown names, column 0, non-numbers, a repeated name or column, missing required columns
    // and a header value other than yes or no.
    const std::pair<const char*, const char*> cases[] = {
        {"", "ninguna columna"},
        {"statement=1,a=2,b=3,c=4,d,key=6", "\"d\" no tiene la forma nombre=número"},
        {"statement=1,a=2,b=3,c=4,d=5,key=6,tema=7", "No se conoce la columna \"tema\""},
        {"statement=0,a=2,b=3,c=4,d=5,key=6", "se cuentan desde 1"},
        {"statement=1,a=2,b=3,c=4,d=x,key=6", "(\"x\") no vale"},
        {"statement=1,a=2,a=3,c=4,d=5,key=6", "\"a\" se ha indicado dos veces"},
        {"statement=1,a=2,b=2,c=4,d=5,key=6",
         "La columna 2 se ha indicado para \"a\" y para \"b\""},
        {"a=2,b=3,c=4,d=5,key=6", "Falta la columna del enunciado"},
        {"statement=1,a=2,b=3,c=4,d=5", "Falta la columna de la respuesta correcta"},
        {"statement=1,a=2,b=3,d=5,key=6", "Falta la columna de la respuesta c"},
        {"statement=1,a=2,b=3,c=4,d=5,key=6,header=quizá", "admite yes o no"},
    };
    for (const auto& [spec, message] : cases) {
        std::string error;
        EXPECT_FALSE(ParseCsvColumnsSpec(spec, &error)) << spec;
        EXPECT_THAT(error, HasSubstr(message)) << spec;
    }
}

// ---------------------------------------------------------------------------------------------
// Files, encodings and the memory of choices

TEST(CsvFiles, ASpreadsheetsFileIsReadAsCsvOrRefusedAsCsvNeverAsAnotherFormat) {
    // Neither text has a comma, semicolon or tab, so no separator is found and the CSV reader
    // refuses with its "columnas separadas por comas" message.
    const std::string gift = "¿Capital de Perú? {=Lima ~Quito ~Bogotá ~Caracas}\n";
    const std::string aiken = "¿Capital?\nA) Lima\nB) Quito\nC) Bogotá\nD) Caracas\nANSWER: A\n";
    // A .csv or .tsv name, in either letter case, fixes the format as CSV even when the content
    // looks like GIFT or Aiken.
    for (const char* name : {"banco.csv", "banco.TSV"})
        for (const std::string& text : {gift, aiken}) {
            const ImportResult result = ReadQuestionFile(text, name);
            EXPECT_EQ(result.format, QuestionFormat::Csv) << name;
            EXPECT_TRUE(result.refused) << name;
            EXPECT_THAT(result.error, HasSubstr("columnas separadas por comas")) << name;
        }
    // Rows that read as no question still come in as CSV, with their reasons.
    const ImportResult rows =
        ReadQuestionFile("Pregunta;A;B;C;D;Correcta\n¿x? {=a};b;c;d;e;Z\n", "b.csv");
    EXPECT_EQ(rows.format, QuestionFormat::Csv);
    ASSERT_EQ(rows.skipped.size(), 1u);
    EXPECT_THAT(rows.skipped[0].reason, HasSubstr("\"Z\""));
    // A .txt with separators and no GIFT or Aiken in it is CSV too.
    EXPECT_EQ(DetectFormat("Pregunta;A;B;C;D;Correcta\nx;a;b;c;d;Z\n", "txt"), QuestionFormat::Csv);
    EXPECT_EQ(DetectFormat(gift, "txt"), QuestionFormat::Gift);
}

TEST(CsvFiles, TheGuessOfAFileComesWithItsSeparatorAndTitles) {
    // The result carries the chosen separator in choice, the column guess, and the first row's
    // cells as titles; it is empty for a file not read as CSV.
    const auto file = GuessCsvFile("Pregunta\tA\tB\tC\tD\tCorrecta\nx\ta\tb\tc\td\tA\n", "b.tsv");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->choice.separator, '\t');
    EXPECT_TRUE(file->guess.certain);
    EXPECT_EQ(file->titles.front(), "Pregunta");
    EXPECT_FALSE(GuessCsvFile("Q {=a ~b}\n", "b.gift"));
    const ImportResult result =
        ReadCsvFile("Pregunta\tA\tB\tC\tD\tCorrecta\nx\ta\tb\tc\td\tA\n", file->choice);
    EXPECT_EQ(result.questions.size(), 1u);
}

TEST(CsvFiles, TheChosenEncodingDecidesHowBytesAreRead) {
    const std::string utf8 = "Espa\xC3\xB1"
                             "a";
    const std::string cp1252 = "Espa\xF1"
                               "a";
    // Automatic decodes both the two-byte UTF-8 form and the one-byte Windows-1252 form of ñ to
    // the same text.
    EXPECT_EQ(DecodeCsvText(utf8, CsvEncoding::Automatic), "España");
    EXPECT_EQ(DecodeCsvText(cp1252, CsvEncoding::Automatic), "España");
    // A forced encoding is obeyed even when wrong. UTF-8 bytes read as Windows-1252 become two
    // characters, and a lone Windows-1252 byte read as UTF-8 becomes a replacement character.
    EXPECT_EQ(DecodeCsvText(utf8, CsvEncoding::Windows1252), "EspaÃ±a");
    EXPECT_EQ(DecodeCsvText(cp1252, CsvEncoding::Utf8), "Espa\xEF\xBF\xBD"
                                                        "a");
    // A leading UTF-8 byte order mark is dropped; WriteCsv puts one at the start of its output.
    EXPECT_EQ(DecodeCsvText("\xEF\xBB\xBF" + utf8, CsvEncoding::Utf8), "España");
    // Bytes that UTF-8 does not allow are replaced one by one, so three bytes give three
    // replacement characters.
    EXPECT_EQ(DecodeCsvText("\xED\xA0\x80", CsvEncoding::Utf8),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    std::string why;
    // Text of only blanks and line breaks yields no result, and why mentions vacío.
    EXPECT_FALSE(DecodeCsvText(" \r\n", CsvEncoding::Utf8, &why));
    EXPECT_THAT(why, HasSubstr("vacío"));
}

TEST(CsvColumnMemory, RemembersTheChoiceForTheSameTitlesOnly) {
    testing::TempDir dir;
    // The memory file lives in a temporary directory, so each run starts with nothing remembered.
    const CsvColumnMemory memory(dir.Path() / kCsvColumnsFileName);
    // The two title lists differ only in their last title, so a match must take every title into
    // account.
    const std::vector<std::string> titles{"Nº", "Texto", "Op 1", "Op 2", "Op 3", "Op 4", "Sol"};
    const std::vector<std::string> others{"Nº", "Texto", "Op 1", "Op 2", "Op 3", "Op 4", "Bien"};
    EXPECT_FALSE(memory.Find(titles));
    CsvChoice choice;
    choice.separator = '\t';
    choice.encoding = CsvEncoding::Windows1252;
    choice.columns = *ParseCsvColumnsSpec("statement=2,a=3,b=4,c=5,d=6,key=7,header=yes");
    ASSERT_TRUE(memory.Remember(titles, choice));
    CsvChoice second = choice;
    second.separator = ',';
    second.columns = *ParseCsvColumnsSpec("statement=2,a=3,b=4,c=5,d=6,key=1,header=yes");
    ASSERT_TRUE(memory.Remember(others, second));

    const auto found = memory.Find(titles);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->separator, '\t');
    EXPECT_EQ(found->encoding, CsvEncoding::Windows1252);
    EXPECT_EQ(found->columns, choice.columns);
    // key=1 in the spec is stored as index 0, which shows that each title list keeps its own
    // choice.
    EXPECT_EQ(memory.Find(others)->columns.key, 0u);
    // A prefix of a remembered title list does not match.
    EXPECT_FALSE(memory.Find({"Nº", "Texto"}));

    // A new choice for the same titles replaces the old one.
    choice.encoding = CsvEncoding::Utf8;
    ASSERT_TRUE(memory.Remember(titles, choice));
    EXPECT_EQ(memory.Find(titles)->encoding, CsvEncoding::Utf8);
    const auto content = ReadWholeFile(dir.Path() / kCsvColumnsFileName);
    ASSERT_TRUE(content);
    // Replacing a choice keeps one line per title list in the file, two here, rather than adding a
    // third.
    EXPECT_EQ(std::count(content->begin(), content->end(), '\n'), 2);
}

} // namespace
} // namespace vexamo
