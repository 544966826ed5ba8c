// "Exportar respuestas...": the CSV a spreadsheet reads, with awkward text, and its file.

#include "learning/WeakPoints.h"

#include "platform/Cp1252.h"
#include "platform/Files.h"

#include "../../tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {

using testing::TempDir;

// The first row mixes quotes, a comma, accents and the euro sign, all in Windows-1252, to exercise
// quoting and conversion. The second row has a blank choice, no struck letters, no exam type and
// time 0, to exercise empty fields and the epoch.
std::vector<AnswerRow> AwkwardRows() {
    AnswerRow a;
    a.id = "11111111-2222-4333-8444-555555555555";
    a.user = Utf8ToCp1252("José \"Pepe\" Núñez");
    a.questionKey = std::string(64, 'f');
    a.subject = Utf8ToCp1252("Derecho, civil y €");
    a.examType = Utf8ToCp1252("Auxiliar administrativo");
    a.questionNumber = 0;
    a.testId = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
    a.position = 4;
    a.answerCount = 5;
    a.right = 'E';
    a.chosen = 'B';
    a.struckOut = 0b10101; // A, C and E struck out
    a.certainty = 3;
    a.seconds = 12.25;
    a.mode = LearningMode::Failed;
    a.answeredAtMs = 1'772'355'907'123; // 2026-03-01 09:05:07.123 UTC

    AnswerRow b = a;
    b.id = "99999999-2222-4333-8444-555555555555";
    b.user = "Ana";
    b.subject = "Historia";
    b.examType = ""; // a specific test has none
    b.questionNumber = 41;
    b.position = 0;
    b.answerCount = 4;
    b.right = 'A';
    b.chosen = kBlankAnswer;
    b.struckOut = 0;
    b.certainty = 0;
    b.seconds = 3;
    b.mode = LearningMode::Specific;
    b.answeredAtMs = 0;
    return {a, b};
}

// Row a: question number 0 is shown as 1 and position 4 as 5. Row b: 41 is shown as 42 and 0 as 1.
// Its blank choice and empty struck-out set give ",,", 3 seconds prints as "3", and time 0 prints
// as the epoch.
const std::string kExpected =
    "id,usuario,clave_pregunta,materia,examen,numero_pregunta,test,posicion,num_respuestas,"
    "correcta,elegida,tachadas,certeza,segundos,modo,fecha_utc\r\n"
    "11111111-2222-4333-8444-555555555555,\"José \"\"Pepe\"\" Núñez\"," +
    std::string(64, 'f') +
    ",\"Derecho, civil y €\",Auxiliar administrativo,1,aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee,5,5,"
    "E,B,ACE,3,12.25,falladas,2026-03-01 09:05:07\r\n"
    "99999999-2222-4333-8444-555555555555,Ana," +
    std::string(64, 'f') +
    ",Historia,,42,aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee,1,4,A,,,0,3,especifico,"
    "1970-01-01 00:00:00\r\n";

TEST(AnswersCsv, QuotesAccentsAndCommasComeOutAsASpreadsheetReadsThem) {
    EXPECT_EQ(AnswersCsv(AwkwardRows()), kExpected);
}

TEST(AnswersCsv, LineEndsInsideAFieldAreQuoted) {
    AnswerRow row = AwkwardRows()[1];
    // A CR LF inside a field must be quoted, or a spreadsheet would start a new record there.
    row.subject = "uno\r\ndos";
    row.user = "\"";
    const std::string csv = AnswersCsv(std::span(&row, 1));
    // A lone quote is doubled and then wrapped in quotes, giving four quote characters in a row.
    EXPECT_NE(csv.find(",\"\"\"\","), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"uno\r\ndos\","), std::string::npos) << csv;
}

TEST(AnswersCsv, NoRowsGiveTheHeaderAlone) {
    // With no rows, the output is the header line with its CR LF ending.
    EXPECT_EQ(AnswersCsv({}), kExpected.substr(0, kExpected.find("\r\n") + 2));
}

TEST(AnswersCsv, TheExportWritesTheFileWholeOrSaysWhyNot) {
    TempDir dir;
    const std::filesystem::path file = dir.Path() / "respuestas.csv";
    std::string error;
    ASSERT_TRUE(ExportAnswersCsv(file, AwkwardRows(), error)) << error;
    EXPECT_EQ(ReadWholeFile(file), kExpected);

    // The directory does not exist, so the write must fail. The error must name the path, and no
    // file may appear.
    const std::filesystem::path nowhere = dir.Path() / "no existe" / "respuestas.csv";
    EXPECT_FALSE(ExportAnswersCsv(nowhere, AwkwardRows(), error));
    EXPECT_NE(error.find(nowhere.string()), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

} // namespace
} // namespace vexamo
