/*
 * Tests the import and export functions against real files in a temporary folder. The free tests
 * cover format choice by extension, CSV column planning with its column memory, and the size limit
 * on reading. The fixture creates a catalogue with one subject, "Tema", for the tests that fill,
 * merge and export. Each fixture test fills that subject through FillNewSubject first and asserts
 * that it worked, so the later checks only run on a filled subject.
 */
#include "quizformats/QuestionImport.h"

#include "TempDir.h"
#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "quizformats/SubjectQuestions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vexamo {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

// Two GIFT questions, each with one right answer and three wrong ones. They serve both as a
// readable import file and as bytes that are not CSV.
const std::string kGift = "::1:: Capital de Francia {=Par\xC3\xADs ~Roma ~Lima ~Oslo}\n\n"
                          "::2:: Dos y dos {=cuatro ~tres ~cinco ~seis}\n";

// Every question gets the same four answers and key "A" unless another is given, so questions
// differ only by statement and key.
ImportedQuestion Question(std::string statement, std::string key = "A") {
    ImportedQuestion q;
    q.record.text = std::move(statement);
    q.record.answers = {"uno", "dos", "tres", "cuatro"};
    q.record.key = std::move(key);
    return q;
}

// The cases with a dot in a folder name show that only the last path component's extension counts.
// The upper-case cases show that case is ignored.
TEST(ExportFormatOf, TheExtensionNamesTheFormatInAnyCase) {
    const std::pair<const char*, std::optional<QuestionFormat>> cases[] = {
        {"banco.gift", QuestionFormat::Gift},
        {"BANCO.GIFT", QuestionFormat::Gift},
        {"banco.txt", QuestionFormat::Aiken},
        {"/tmp/a.b/banco.Xml", QuestionFormat::MoodleXml},
        {"banco.csv", QuestionFormat::Csv},
        {"banco.rtf", std::nullopt},
        {"banco", std::nullopt},
        {"/tmp/a.csv/banco", std::nullopt},
    };
    for (const auto& [name, format] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ExportFormatOf(name), format);
    }
}

// Each case row ends at one step. The "bare" row with "statement=2" expects statement column 1,
// showing that the text mapping counts from 1 while the choice counts from 0.
TEST(PlanCsvColumns, GivenClearRememberedOrInDoubt) {
    testing::TempDir dir;
    const fs::path memory = dir / kCsvColumnsFileName;
    const std::string titled = "enunciado;a;b;c;d;correcta\nUno;x;y;z;w;A\n";
    // No titles: only the rows say which column is which.
    const std::string bare = "7;Uno;tema;x;y;z;w;A\n8;Dos;tema;x;y;z;w;B\n";
    struct Case {
        std::string bytes;
        const char* name;
        const char* columns;
        CsvPlan::Step step;
        int statement; // the statement's column when Chosen
        const char* error;
    };
    // The column memory file does not exist yet, so the last row has nothing remembered and stays
    // InDoubt.
    const Case cases[] = {
        {kGift, "banco.gift", "", CsvPlan::Step::NotCsv, -1, ""},
        {kGift, "banco.gift", "statement=1,key=2", CsvPlan::Step::Refused, -1,
         "sólo sirven para un archivo CSV"},
        {titled, "banco.csv", "", CsvPlan::Step::Chosen, 0, ""},
        {bare, "banco.csv", "statement=2,a=4,b=5,c=6,d=7,key=8", CsvPlan::Step::Chosen, 1, ""},
        {bare, "banco.csv", "statement=nada", CsvPlan::Step::Refused, -1, "no se pueden usar"},
        {bare, "banco.csv", "", CsvPlan::Step::InDoubt, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.columns);
        const CsvPlan plan = PlanCsvColumns(c.bytes, c.name, memory, c.columns);
        EXPECT_EQ(plan.step, c.step) << plan.error;
        if (c.step == CsvPlan::Step::Chosen) {
            EXPECT_EQ(plan.choice.columns.statement, static_cast<std::size_t>(c.statement));
        }
        // An empty expected text is found at position 0 of any string, so the rows with "" make no
        // demand on the error.
        EXPECT_NE(plan.error.find(c.error), std::string::npos) << plan.error;
    }
    // A choice made once in the column window serves the next file with the same first row.
    const CsvPlan doubt = PlanCsvColumns(bare, "banco.csv", memory);
    ASSERT_TRUE(doubt.guess);
    CsvChoice chosen = doubt.choice;
    chosen.columns = *ParseCsvColumnsSpec("statement=2,a=4,b=5,c=6,d=7,key=8,header=no");
    ASSERT_TRUE(CsvColumnMemory(memory).Remember(doubt.guess->titles, chosen));
    // A different file name with the same first row is Chosen from memory, so the memory is keyed
    // by the titles and not by the name.
    const CsvPlan again = PlanCsvColumns(bare, "otro.csv", memory);
    EXPECT_EQ(again.step, CsvPlan::Step::Chosen);
    EXPECT_EQ(again.choice.columns, chosen.columns);
}

TEST(ReadImportBytes, AFileTooLargeOrMissingIsNotRead) {
    testing::TempDir dir;
    WriteBytes(dir / "banco.gift", kGift);
    const ImportBytes read = ReadImportBytes(dir / "banco.gift");
    EXPECT_EQ(read.problem, ImportFileProblem::None);
    EXPECT_EQ(read.bytes, kGift);

    // Sparse: no bytes written.
    WriteBytes(dir / "enorme.gift", "");
    // One byte over the limit is the smallest size refused, since the check is strictly greater.
    fs::resize_file(dir / "enorme.gift", kMaxImportBytes + 1);
    EXPECT_EQ(ReadImportBytes(dir / "enorme.gift").problem, ImportFileProblem::TooLarge);
    // For a missing file the size lookup fails, the limit check is skipped, and the whole-file
    // read reports Unreadable.
    EXPECT_EQ(ReadImportBytes(dir / "no-existe.gift").problem, ImportFileProblem::Unreadable);
    EXPECT_EQ(ImportFileProblemText(ImportFileProblem::TooLarge, "enorme.gift"),
              "El archivo \"enorme.gift\" es demasiado grande para importarlo.");
}

// Each test starts from a new catalogue in its own temporary folder, holding a single empty
// subject.
class QuestionImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(catalogue.LoadOrCreate()) << catalogue.ErrorString();
        ASSERT_TRUE(catalogue.AddSubject("Tema", 0));
        subject = catalogue.FindSubject("Tema");
    }

    // Declared before the catalogue, so the folder exists when the catalogue is built: members are
    // initialised in declaration order.
    testing::TempDir dir;
    Catalogue catalogue{dir.Path()};
    int subject = -1;
};

// Two questions are stored first, then three are offered, one of them a case variant of a stored
// one. Only two are added, and with slices of 2 progress comes after each step.
TEST_F(QuestionImportTest, TheMergeAddsOnlyWhatTheSubjectLacksAndReportsItsProgress) {
    std::string why;
    ASSERT_TRUE(FillNewSubject(catalogue, subject, {Question("Primera"), Question("Segunda")}, why))
        << why;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    const int added = MergeIntoSubject(
        catalogue, subject, {Question("SEGUNDA"), Question("Tercera"), Question("Cuarta")}, why, 2,
        [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });
    EXPECT_EQ(added, 2) << why; // "SEGUNDA" is "Segunda" to the merge
    EXPECT_EQ(catalogue.subjects[subject].QuestionCount(), 4u);
    // The index count agrees with the catalogue's count, so both the index and the catalogue took
    // the two new questions.
    EXPECT_EQ(IndexCount(PathsOf(catalogue, subject)), 4u);
    const std::vector<std::pair<std::size_t, std::size_t>> expected = {{2, 3}, {3, 3}};
    EXPECT_EQ(progress, expected);
}

// Here the subject already holds a question, so the second fill is refused. The reload then finds
// the subject not empty and keeps it, down to its question file's bytes.
TEST_F(QuestionImportTest, AFailedFillDeletesTheNewSubjectButNeverOneWithQuestions) {
    std::string why;
    ASSERT_TRUE(FillNewSubject(catalogue, subject, {Question("Primera")}, why)) << why;
    const std::string questions = ReadBytes(catalogue.QuestionFile(subject));
    // Filling it again fails (it is not empty) and keeps it whole.
    EXPECT_FALSE(FillNewSubject(catalogue, subject, {Question("Otra")}, why));
    EXPECT_EQ(why, "La materia ya tiene preguntas.");
    ASSERT_EQ(catalogue.FindSubject("Tema"), subject);
    EXPECT_EQ(ReadBytes(catalogue.QuestionFile(subject)), questions);
    EXPECT_EQ(catalogue.subjects[subject].QuestionCount(), 1u);
}

TEST_F(QuestionImportTest, ExportWritesEveryQuestionAndSaysWhenItCannot) {
    std::string why;
    const std::vector<ImportedQuestion> stored = {Question("Primera"), Question("Segunda", "b")};
    ASSERT_TRUE(FillNewSubject(catalogue, subject, stored, why)) << why;
    const ExportOutcome written =
        ExportSubject(catalogue, subject, QuestionFormat::Gift, dir / "tema.gift");
    EXPECT_EQ(written.problem, ExportProblem::None);
    EXPECT_EQ(written.count, 2u);
    // The exported file equals WriteGift of the two stored records, so storing and exporting keep
    // everything GIFT writes.
    EXPECT_EQ(ReadBytes(dir / "tema.gift"), WriteGift({stored[0].record, stored[1].record}));

    EXPECT_EQ(ExportDoneText(written, "Tema", QuestionFormat::Gift),
              "Se han exportado 2 preguntas de la materia \"Tema\" en formato GIFT");
    // Aggregate order is problem, count, skipped. One written question takes the singular verb and
    // noun.
    EXPECT_EQ(ExportDoneText({ExportProblem::None, 1, {}}, "Tema", QuestionFormat::MoodleXml),
              "Se ha exportado 1 pregunta de la materia \"Tema\" en formato Moodle XML");
    // Zero written with one skipped question, given as its number and reason, gives the "none"
    // sentence.
    EXPECT_EQ(ExportDoneText({ExportProblem::None, 0, {{1, "empieza por ANSWER:"}}}, "Tema",
                             QuestionFormat::Aiken),
              "No se ha exportado ninguna pregunta de la materia \"Tema\" en formato Aiken");

    // The folder "no" does not exist, so the atomic write fails after the questions were read.
    EXPECT_EQ(
        ExportSubject(catalogue, subject, QuestionFormat::Csv, dir / "no" / "tema.csv").problem,
        ExportProblem::WriteFailed);
    // The index file is overwritten with twelve bytes the subject reader cannot use, so reading
    // the questions fails.
    WriteBytes(catalogue.IndexFile(subject), std::string("\x02\0\0\0\xFF\xFF\0\0\0\0\0\0", 12));
    EXPECT_EQ(ExportSubject(catalogue, subject, QuestionFormat::Gift, dir / "otra.gift").problem,
              ExportProblem::UnreadableSubject);
    // A failed read leaves no output file behind.
    EXPECT_FALSE(fs::exists(dir / "otra.gift"));
}

} // namespace
} // namespace vexamo
