/*
 * Tests that a subject's questions survive export and import through each interchange format. The
 * fixture builds a subject "Origen" from a hand-written question file, rebuilds its index and
 * reloads the catalogue. The parameterised tests export with WriteQuestions, read back with
 * ReadQuestionFile and fill a new empty subject. They then expect its question and index files to
 * match the source byte for byte. The last two tests check that FillEmptySubject refuses a subject
 * with questions and moves aside bytes left in an empty subject's file.
 */
#include "quizformats/SubjectQuestions.h"

#include "DemoBank.h"
#include "TempDir.h"
#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace vexamo {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// A question file written by hand the way the editor writes it: accents (Windows-1252), four
// and five answers, every character the formats escape or quote, keys in either case.
const std::string kQuestionFile =
    "\xBFQu\xE9 escapa GIFT? ~ = # { } : \\ y \\n\r\n"
    "tilde ~\r\nigual a = 1\r\nalmohadilla #1\r\nllaves {x} y a:b\r\n=B\r\n\r\n"
    "A\xF1o \xAB"
    "comillas\xBB \"dobles\"; punto y coma, coma\r\n"
    "\x80 5\r\n\xF1"
    "and\xFA\r\n<b>no es html</b> &amp;\r\ndos  espacios\r\n[html] no es marca\r\n=E\r\n\r\n"
    "// no es un comentario\r\n"
    "a\r\nb -> c\r\nANSWER: A\r\nA) opci\xF3n\r\n=C\r\n\r\n"
    "Clave en min\xFAscula\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=b\r\n\r\n"
    "Otra\r\nuno\r\ndos\r\ntres\r\ncuatro\r\ncinco\r\n=e\r\n\r\n";

class SubjectQuestionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The catalogue must exist before subjects can be added, and ErrorString explains a failed
        // load.
        ASSERT_TRUE(catalogue.LoadOrCreate()) << catalogue.ErrorString();
        ASSERT_TRUE(catalogue.AddSubject("Origen", 0));
        origin = catalogue.FindSubject("Origen");
        WriteBytes(catalogue.QuestionFile(origin), kQuestionFile);
        // The hand-written file has no index yet; it is rebuilt first and the catalogue reloaded
        // so that QuestionCount reports the file's five questions.
        ASSERT_TRUE(RebuildIndex(catalogue, origin));
        ASSERT_TRUE(catalogue.LoadCatalogue());
        ASSERT_EQ(catalogue.subjects[origin].QuestionCount(), 5u);
    }

    testing::TempDir dir;
    // Declared after dir so that dir, constructed first by member order, already has its path.
    Catalogue catalogue{dir.Path()};
    // Stays -1 until SetUp finds the subject.
    int origin = -1;
};

class SubjectRoundTrip : public SubjectQuestionsTest,
                         public ::testing::WithParamInterface<QuestionFormat> {};

// ReadSubjectQuestions is called with 5, the count SetUp checked.
TEST_P(SubjectRoundTrip, ExportThenImportIntoAnEmptySubjectGivesIdenticalFiles) {
    const auto stored = ReadSubjectQuestions(PathsOf(catalogue, origin), 5);
    ASSERT_TRUE(stored);
    const std::string file = WriteQuestions(GetParam(), *stored, "Origen");
    const ImportResult read =
        ReadQuestionFile(file, std::string("f.") + FormatExtension(GetParam()));
    ASSERT_FALSE(read.refused) << read.error;
    // The streamed reason is evaluated only when the assertion fails, so skipped[0] exists
    // whenever it is read.
    ASSERT_TRUE(read.skipped.empty()) << read.skipped[0].reason;

    ASSERT_TRUE(catalogue.AddSubject("Copia", 0));
    const int copy = catalogue.FindSubject("Copia");
    std::string why;
    // The imported questions are written into a fresh subject, so FillEmptySubject does not refuse
    // it for having questions.
    ASSERT_TRUE(FillEmptySubject(catalogue, copy, read.questions, why)) << why;
    // The copy must equal the hand-written bytes exactly, line endings and key case included, and
    // its index must equal the index rebuilt for the origin.
    EXPECT_EQ(ReadBytes(catalogue.QuestionFile(copy)), kQuestionFile);
    EXPECT_EQ(ReadBytes(catalogue.IndexFile(copy)), ReadBytes(catalogue.IndexFile(origin)));
    // A second Catalogue reading the same directory shows that the copy's count was written to
    // disk, not only kept in memory.
    Catalogue onDisk(dir.Path());
    ASSERT_TRUE(onDisk.LoadCatalogue());
    EXPECT_EQ(onDisk.subjects[copy].QuestionCount(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Formats, SubjectRoundTrip,
                         ::testing::Values(QuestionFormat::Gift, QuestionFormat::Aiken,
                                           QuestionFormat::MoodleXml, QuestionFormat::Csv),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so spaces in the format name are removed.
                             std::string name = FormatName(info.param);
                             std::erase(name, ' ');
                             return name;
                         });

// Every subject of the demo bank, which keeps its keys in lower case, makes the round trip
// through every format unchanged.
TEST_P(SubjectRoundTrip, EverySubjectOfTheDemoBankComesBackByteForByte) {
    demo::DemoSource source;
    std::string error;
    // A failure here stops the test with the loader's message, before any subject is added.
    ASSERT_TRUE(demo::LoadDemoSource(VEXAMO_DEMO_SOURCE, source, error)) << error;
    ASSERT_FALSE(source.subjects.empty());
    for (const demo::SourceSubject& subject : source.subjects) {
        SCOPED_TRACE(subject.name);
        const std::string bytes = demo::QuestionFileBytes(subject);
        // The catalogue keeps every subject across iterations, so each source subject and its copy
        // need distinct names.
        ASSERT_TRUE(catalogue.AddSubject(subject.name, 0));
        const int from = catalogue.FindSubject(subject.name);
        WriteBytes(catalogue.QuestionFile(from), bytes);
        ASSERT_TRUE(RebuildIndex(catalogue, from));
        ASSERT_TRUE(catalogue.LoadCatalogue());
        // The count comes from the index that RebuildIndex just wrote and LoadCatalogue reloaded.
        const auto stored = ReadSubjectQuestions(PathsOf(catalogue, from),
                                                 catalogue.subjects[from].QuestionCount());
        ASSERT_TRUE(stored);
        const ImportResult read =
            ReadQuestionFile(WriteQuestions(GetParam(), *stored, subject.name),
                             std::string("f.") + FormatExtension(GetParam()));
        ASSERT_FALSE(read.refused) << read.error;
        // The line and reason are read only when the assertion fails, so the first skipped entry
        // then exists.
        ASSERT_TRUE(read.skipped.empty()) << read.skipped[0].line << ": " << read.skipped[0].reason;
        ASSERT_TRUE(catalogue.AddSubject(subject.name + " (copia)", 0));
        const int copy = catalogue.FindSubject(subject.name + " (copia)");
        ASSERT_TRUE(FillEmptySubject(catalogue, copy, read.questions, error)) << error;
        // Each subject's copy must match the bytes generated for that subject, which keep their
        // keys in lower case.
        EXPECT_EQ(ReadBytes(catalogue.QuestionFile(copy)), bytes);
        EXPECT_EQ(ReadBytes(catalogue.IndexFile(copy)), ReadBytes(catalogue.IndexFile(from)));
    }
}

TEST_F(SubjectQuestionsTest, FillEmptySubjectRefusesASubjectThatHasQuestions) {
    const std::string before = ReadBytes(catalogue.QuestionFile(origin));
    const ImportResult read = ReadGift("Q {=a ~b ~c ~d}\n");
    std::string why;
    // Origen already holds five questions, so the fill is refused with the message below.
    EXPECT_FALSE(FillEmptySubject(catalogue, origin, read.questions, why));
    EXPECT_EQ(why, "La materia ya tiene preguntas.");
    // A refused fill leaves the existing question file untouched.
    EXPECT_EQ(ReadBytes(catalogue.QuestionFile(origin)), before);
}

TEST_F(SubjectQuestionsTest, FillEmptySubjectKeepsAsideWhatItsQuestionFileHeld) {
    // An empty subject whose question file still holds what a stopped writer left.
    ASSERT_TRUE(catalogue.AddSubject("Vac\xED"
                                     "a",
                                     0));
    const int empty = catalogue.FindSubject("Vac\xED"
                                            "a");
    const std::string leftover = "Medio\r\nuno\r\ndos";
    // The leftover has no final line ending, like a record cut off partway through writing.
    WriteBytes(catalogue.QuestionFile(empty), leftover);
    const ImportResult read = ReadGift("Q {=a ~b ~c ~d}\n");
    std::string why;
    ASSERT_TRUE(FillEmptySubject(catalogue, empty, read.questions, why)) << why;
    const SubjectPaths paths = PathsOf(catalogue, empty);
    // The single GIFT question becomes one record: the statement, the four answers, the key A for
    // the answer marked "=", and a blank line.
    EXPECT_EQ(ReadBytes(paths.questionFile), "Q\r\na\r\nb\r\nc\r\nd\r\n=A\r\n\r\n");
    // The bytes that were in the file before the fill are kept whole in the unindexed tail file.
    EXPECT_EQ(ReadBytes(UnindexedTailFile(paths)), leftover);
}

} // namespace
} // namespace vexamo
