/*
 * Tests the editor's file helpers and the bank's SaveQuestion against hand-built subject files in
 * temporary folders. Most fixtures write a question file of three CR LF records and an index whose
 * first word is the count and whose later words are byte offsets, some carrying the top-bit flag.
 * Each test then compares the bytes left on disk, often as hex, with what the save or read must
 * produce. Parameterised suites cover the duplicate check's case folding and every validation
 * message together with the field it focuses.
 */
#include "authoring/QuestionEditing.h"

#include "bank/Catalogue.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace vexamo {
namespace {

namespace fs = std::filesystem;
using vexamo::testing::Hex;
using vexamo::testing::PutLE32;
using vexamo::testing::ReadBytes;
using vexamo::testing::TempDir;
using vexamo::testing::WriteBytes;

// Three stored questions, written out by hand. Offsets 0, 22 and 52; the file is 74 bytes.
const std::string kR0 = "P1\r\nA\r\nB\r\nC\r\nD\r\n=a\r\n\r\n";           // 22 bytes
// Five answers: 8 lines of 4 bytes less the final 2-byte blank line give 30, so kR2 starts at 22 +
// 30 = 52.
const std::string kR1 = "P2\r\nA2\r\nB2\r\nC2\r\nD2\r\nE2\r\n=e\r\n\r\n"; // 30 bytes
const std::string kR2 = "P3\r\nA\r\nB\r\nC\r\nD\r\n=B\r\n\r\n";           // 22 bytes

// Packs each word as four little-endian bytes in order; callers pass the count first, then one
// offset per question.
std::string Index(std::initializer_list<std::uint32_t> words) {
    std::string bytes(4 * words.size(), '\0');
    std::size_t at = 0;
    for (std::uint32_t w : words) {
        PutLE32(bytes, at, w);
        at += 4;
    }
    return bytes;
}

// The top bit of an index word, set beside the offset to mark a question as asked.
constexpr std::uint32_t kFlag = 0x80000000u;

// The question as the editor's five answer fields give it: e) only when it is not empty.
QuestionRecord Texts(std::string question, std::array<std::string, 5> answers, std::string letter) {
    QuestionRecord record{std::move(question), {answers.begin(), answers.end()}, std::move(letter)};
    DropEmptyAnswerE(record);
    return record;
}

class SaveQuestionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SetUp rewrites both files from scratch, so a test may call it again to start over, as
        // the leftover test does on each case.
        paths_ = {dir_ / "Materia.txt", dir_ / "Off_Materia.bin", {}};
        WriteBytes(paths_.questionFile, kR0 + kR1 + kR2);
        // Questions 1 and 2 carry the asked flag.
        WriteBytes(paths_.indexFile, Index({3, 0, 22 | kFlag, 52 | kFlag}));
    }
    EditorSubject Subject(std::uint32_t questionNumber, std::uint32_t count = 3) {
        // Subject number 5 is what an append reports to the catalogue callback; a question number
        // equal to the count means append, a smaller one means edit.
        return {paths_, 5, questionNumber, count};
    }
    // Edit mode must not touch the catalogue.
    WriteCatalogueCount NoCatalogueWrite() {
        // If the save calls this, the test fails and the save is also told the write failed.
        return [](int, std::uint32_t) {
            ADD_FAILURE() << "the catalogue was written";
            return false;
        };
    }
    // Hex strings make a mismatch show which byte differs.
    void ExpectFiles(const std::string& file, const std::string& index) {
        EXPECT_EQ(Hex(ReadBytes(paths_.questionFile)), Hex(file));
        EXPECT_EQ(Hex(ReadBytes(paths_.indexFile)), Hex(index));
        // Nothing left beside them.
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.Path()))
            ++entries;
        // Exactly the two subject files: a save must leave no temporary or backup file behind.
        EXPECT_EQ(entries, 2);
    }
    TempDir dir_;
    SubjectPaths paths_;
};

TEST_F(SaveQuestionTest, AppendWritesRecordIndexWordAndCounts) {
    EditorSubject subject = Subject(3);
    std::vector<std::pair<int, std::uint32_t>> written;
    const SaveResult result = SaveQuestion(subject, Texts("Nueva", {"w", "x", "y", "z", ""}, "c"),
                                           [&](int s, std::uint32_t n) {
                                               written.emplace_back(s, n);
                                               return true;
                                           });
    ASSERT_TRUE(result.ok()) << result.message;
    // The new 21-byte record starts at 74, the old file size; the count word goes from 3 to 4 and
    // the older words keep their flags.
    ExpectFiles(kR0 + kR1 + kR2 + "Nueva\r\nw\r\nx\r\ny\r\nz\r\n=c\r\n\r\n",
                Index({4, 0, 22 | kFlag, 52 | kFlag, 74}));
    ASSERT_EQ(written.size(), 1u);
    // The callback receives the subject number and the new count.
    EXPECT_EQ(written[0], std::make_pair(5, 4u));
    EXPECT_EQ(subject.questionNumber, 4u); // a further save appends again
    EXPECT_EQ(subject.questionCount, 4u);
}

TEST_F(SaveQuestionTest, EditShorterLowersLaterWordsAndKeepsFlags) {
    EditorSubject subject = Subject(1);
    ASSERT_TRUE(
        SaveQuestion(subject, Texts("P", {"a", "b", "c", "d", ""}, "A"), NoCatalogueWrite()).ok());
    // 30 bytes become 21: question 2 moves from 52 to 43, its flag kept.
    ExpectFiles(kR0 + "P\r\na\r\nb\r\nc\r\nd\r\n=A\r\n\r\n" + kR2,
                Index({3, 0, 22 | kFlag, 43 | kFlag}));
    // An edit leaves both the question number and the count as they were.
    EXPECT_EQ(subject.questionNumber, 1u);
    EXPECT_EQ(subject.questionCount, 3u);
}

TEST_F(SaveQuestionTest, EditLongerRaisesLaterWords) {
    // Every later word shifts by the size change, +15 here: 22 becomes 37 and 52 becomes 67, flags
    // kept.
    EditorSubject subject = Subject(0);
    ASSERT_TRUE(SaveQuestion(subject, Texts("Pregunta larga", {"A", "B", "C", "D", "E"}, "e"),
                             NoCatalogueWrite())
                    .ok());
    // 22 bytes become 37.
    ExpectFiles("Pregunta larga\r\nA\r\nB\r\nC\r\nD\r\nE\r\n=e\r\n\r\n" + kR1 + kR2,
                Index({3, 0, 37 | kFlag, 67 | kFlag}));
}

TEST_F(SaveQuestionTest, EditOfTheLastQuestionHasNoTail) {
    // No word follows the last question, so the index stays byte for byte the same.
    EditorSubject subject = Subject(2);
    ASSERT_TRUE(SaveQuestion(subject, Texts("P3 cambiada", {"A", "B", "C", "D", ""}, "c"),
                             NoCatalogueWrite())
                    .ok());
    ExpectFiles(kR0 + kR1 + "P3 cambiada\r\nA\r\nB\r\nC\r\nD\r\n=c\r\n\r\n",
                Index({3, 0, 22 | kFlag, 52 | kFlag}));
}

TEST_F(SaveQuestionTest, EditReplacesTheFileInsteadOfRewritingItInPlace) {
    // A second name for the old file: an in-place truncate-and-write would change it too.
    const fs::path oldCopy = dir_ / "old-link";
    ASSERT_EQ(::link(paths_.questionFile.c_str(), oldCopy.c_str()), 0);
    EditorSubject subject = Subject(1);
    ASSERT_TRUE(
        SaveQuestion(subject, Texts("P", {"a", "b", "c", "d", ""}, "A"), NoCatalogueWrite()).ok());
    // The second name still reads the original bytes, so the save put a new file under the old
    // name instead of writing through the old one.
    EXPECT_EQ(ReadBytes(oldCopy), kR0 + kR1 + kR2);
    EXPECT_EQ(ReadBytes(paths_.questionFile), kR0 + "P\r\na\r\nb\r\nc\r\nd\r\n=A\r\n\r\n" + kR2);
}

TEST_F(SaveQuestionTest, EditOfALargeSubjectStreamsHeadAndTail) {
    // Head and tail larger than the copy chunk.
    std::string file, index(4, '\0');
    std::vector<std::uint32_t> offsets;
    const std::string record = "Pregunta de relleno algo larga\r\nA\r\nB\r\nC\r\nD\r\n=a\r\n\r\n";
    // Each filler record is 50 bytes, so question 3000 starts at 150000 and the file holds 300050
    // bytes; odd entries carry the flag.
    for (int i = 0; i < 6001; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(file.size()));
        file += record;
    }
    PutLE32(index, 0, 6001);
    index.resize(4 + 4 * 6001);
    for (std::size_t i = 0; i < offsets.size(); ++i)
        PutLE32(index, 4 + 4 * i, offsets[i] | (i % 2 ? kFlag : 0));
    WriteBytes(paths_.questionFile, file);
    WriteBytes(paths_.indexFile, index);

    EditorSubject subject = Subject(3000, 6001);
    ASSERT_TRUE(
        SaveQuestion(subject, Texts("Corta", {"A", "B", "C", "D", ""}, "b"), NoCatalogueWrite())
            .ok());
    const std::string shorter = "Corta\r\nA\r\nB\r\nC\r\nD\r\n=b\r\n\r\n";
    const std::string expected =
        file.substr(0, offsets[3000]) + shorter + file.substr(offsets[3001]);
    EXPECT_EQ(ReadBytes(paths_.questionFile), expected);
    const std::string after = ReadBytes(paths_.indexFile);
    // The edit shortens the record from 50 to 25 bytes, so k = 25: entries up to 3000 stay, every
    // later one drops by 25 and keeps its flag.
    const std::uint32_t k = static_cast<std::uint32_t>(record.size() - shorter.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::uint32_t want = (i <= 3000 ? offsets[i] : offsets[i] - k) | (i % 2 ? kFlag : 0);
        ASSERT_EQ(vexamo::testing::GetLE32(after, 4 + 4 * i), want) << i;
    }
}

TEST_F(SaveQuestionTest, IndexThatDisagreesWithTheCountChangesNothing) {
    const std::string index = Index({2, 0, 22 | kFlag});
    WriteBytes(paths_.indexFile, index);
    // Count 2 against a subject that claims 3 questions: both an edit (0) and an append (3) must
    // refuse and leave both files untouched.
    for (std::uint32_t number : {0u, 3u}) {
        EditorSubject subject = Subject(number);
        const SaveResult result =
            SaveQuestion(subject, Texts("X", {"a", "b", "c", "d", ""}, "a"), NoCatalogueWrite());
        EXPECT_EQ(result.status, SaveStatus::Inconsistent);
        EXPECT_FALSE(result.message.empty());
        EXPECT_EQ(ReadBytes(paths_.questionFile), kR0 + kR1 + kR2);
        EXPECT_EQ(ReadBytes(paths_.indexFile), index);
    }
}

TEST(SaveQuestion, FirstQuestionOfAnEmptySubjectCreatesTheFile) {
    TempDir dir;
    const SubjectPaths paths{dir / "Vacia.txt", dir / "Off_Materia.bin", {}};
    // An index holding only a zero count, with no question file at all.
    WriteBytes(paths.indexFile, std::string(4, '\0'));
    EditorSubject subject{paths, 0, 0, 0};
    std::uint32_t written = 0;
    ASSERT_TRUE(
        SaveQuestion(subject, Texts("Q", {"1", "2", "3", "4", ""}, "b"), [&](int, std::uint32_t n) {
            written = n;
            return true;
        }).ok());
    EXPECT_EQ(ReadBytes(paths.questionFile), "Q\r\n1\r\n2\r\n3\r\n4\r\n=b\r\n\r\n");
    // The count word becomes 1, followed by the first offset, 0.
    EXPECT_EQ(Hex(ReadBytes(paths.indexFile)), "01 00 00 00 00 00 00 00");
    EXPECT_EQ(written, 1u);
}

TEST(SaveQuestion, FirstQuestionStartsAtZeroEvenAfterStrayBytes) {
    // Bytes no index entry refers to (a save that failed halfway): the new file holds only the
    // record, and its offset is 0, not the old file's size.
    TempDir dir;
    const SubjectPaths paths{dir / "Vacia.txt", dir / "Off_Materia.bin", {}};
    WriteBytes(paths.indexFile, std::string(4, '\0'));
    WriteBytes(paths.questionFile, "resto\r\n");
    EditorSubject subject{paths, 0, 0, 0};
    // No catalogue callback is given, and the save still succeeds.
    ASSERT_TRUE(SaveQuestion(subject, Texts("Q", {"1", "2", "3", "4", ""}, "a"), nullptr).ok());
    EXPECT_EQ(ReadBytes(paths.questionFile), "Q\r\n1\r\n2\r\n3\r\n4\r\n=a\r\n\r\n");
    EXPECT_EQ(Hex(ReadBytes(paths.indexFile)), "01 00 00 00 00 00 00 00");
}

TEST(SaveQuestion, AppendWritesTheCountIntoTheCatalogueFile) {
    TempDir dir;
    Catalogue catalogue(dir.Path());
    ASSERT_TRUE(catalogue.LoadOrCreate()) << catalogue.ErrorString();
    ASSERT_TRUE(catalogue.AddSubject("Historia", 0)) << catalogue.ErrorString();
    // The Catalogue itself serves as the callback, so the count is written into its file.
    EditorSubject subject{PathsOf(catalogue, 0), 0, 0, 0};
    for (const char* question : {"Primera", "Segunda"})
        ASSERT_TRUE(
            SaveQuestion(subject, Texts(question, {"a", "b", "c", "d", ""}, "a"), catalogue).ok());
    Catalogue reloaded(dir.Path());
    ASSERT_TRUE(reloaded.LoadCatalogue());
    // A fresh load from disk proves the count reached the catalogue file, not just memory.
    EXPECT_EQ(reloaded.subjects[0].QuestionCount(), 2u);
    EXPECT_EQ(IndexCount(subject.paths), 2u);
    const auto second = ReadQuestion(subject.paths, 1);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->text, "Segunda");
}

// ---------------------------------------------------------------------------------------------

TEST_F(SaveQuestionTest, ReadStoredQuestionFillsTheSevenSlots) {
    const auto five = ReadStoredQuestion(paths_, 1);
    ASSERT_TRUE(five.has_value());
    EXPECT_EQ(five->text, "P2");
    EXPECT_EQ(five->answers, (std::vector<std::string>{"A2", "B2", "C2", "D2", "E2"}));
    EXPECT_EQ(five->key, "e");
    // Four answers: the key line takes the place of answer e), which is not held.
    const auto four = ReadStoredQuestion(paths_, 2);
    ASSERT_TRUE(four.has_value());
    EXPECT_EQ(four->answers.size(), 4u);
    EXPECT_EQ(four->key, "B");
    // Number 3 is past the last of three questions, so no record is returned.
    EXPECT_FALSE(ReadStoredQuestion(paths_, 3).has_value());
}

TEST(ReadStoredQuestion, ReadsWhatTheTestReadsWhateverTheLineEnds) {
    // Records as other writers leave them (the repair accepts LF-only files), each between
    // two ordinary ones; the editor must show what a test shows.
    const struct {
        const char* what;
        std::string record;
        std::string question;
        std::vector<std::string> answers;
        std::string letter;
    } cases[] = {
        {"LF only",
         "Qu\xE9?\nuno\ndos\ntres\ncuatro\n=B\n\n",
         "Qu\xE9?",
         {"uno", "dos", "tres", "cuatro"},
         "B"},
        {"LF only, five answers", "Q\n1\n2\n3\n4\n5\n=e\n\n", "Q", {"1", "2", "3", "4", "5"}, "e"},
        {"CR only", "Q\r1\r2\r3\r4\r=c\r\r", "Q", {"1", "2", "3", "4"}, "c"},
        {"mixed line ends", "Q\r\n1\n2\r\n3\n4\r\n=d\n\r\n", "Q", {"1", "2", "3", "4"}, "d"},
        {"an answer that begins with =",
         "Q\r\n=SUMA(A1)\r\n2\r\n3\r\n4\r\n=A\r\n\r\n",
         "Q",
         {"=SUMA(A1)", "2", "3", "4"},
         "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const SubjectPaths paths{dir / "Materia.txt", dir / "Off_Materia.bin", {}};
        WriteBytes(paths.questionFile, kR0 + c.record + kR2);
        // The third offset follows the record's own length, so each case's record is bounded by
        // indexed offsets on both sides.
        WriteBytes(paths.indexFile,
                   Index({3, 0, 22 | kFlag, static_cast<std::uint32_t>(22 + c.record.size())}));
        const auto editor = ReadStoredQuestion(paths, 1);
        const auto test = ReadQuestion(paths, 1);
        ASSERT_TRUE(editor.has_value());
        ASSERT_TRUE(test.has_value());
        EXPECT_EQ(editor->text, c.question);
        EXPECT_EQ(editor->answers, c.answers);
        EXPECT_EQ(editor->key, c.letter);
        // The same texts as the test's reader.
        EXPECT_EQ(editor->text, test->text);
        EXPECT_EQ(editor->answers, test->answers);
        EXPECT_EQ(editor->key, test->key);
        // The record after it is read as before.
        const auto next = ReadStoredQuestion(paths, 2);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->text, "P3");
    }
}

TEST_F(SaveQuestionTest, WhatFollowsTheLastIndexedQuestionIsNeverPartOfAnEdit) {
    // Two whole questions and half of a third that a stopped writer left after the last
    // indexed question: every save cuts them first (and keeps them aside), the duplicate check
    // does not see them as part of the last question.
    const std::string leftover = kR0 + kR1 + "P9\r\nA";
    const std::string kept = dir_ / "Materia (sin índice).txt";
    const std::string edited = "P\r\na\r\nb\r\nc\r\nd\r\n=A\r\n\r\n";
    const struct {
        const char* what;
        std::uint32_t number;
        std::string file;
        std::string index;
    } cases[] = {
        {"append", 3, kR0 + kR1 + kR2 + edited, Index({4, 0, 22 | kFlag, 52 | kFlag, 74})},
        {"edit of the last question", 2, kR0 + kR1 + edited, Index({3, 0, 22 | kFlag, 52 | kFlag})},
        {"edit of another question", 0, edited + kR1 + kR2, Index({3, 0, 21 | kFlag, 51 | kFlag})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The kept file is removed before each case so the check sees what this save wrote.
        fs::remove(kept);
        WriteBytes(paths_.questionFile, kR0 + kR1 + kR2 + leftover);
        // P3 is still found: its span ends at the indexed end, 74, so the leftover does not
        // lengthen it.
        EXPECT_TRUE(IsDuplicateQuestion(paths_, Texts("P3", {"A", "B", "C", "D", ""}, "B")));
        EditorSubject subject = Subject(c.number);
        ASSERT_TRUE(SaveQuestion(subject, Texts("P", {"a", "b", "c", "d", ""}, "A"),
                                 [](int, std::uint32_t) { return true; })
                        .ok());
        EXPECT_EQ(ReadBytes(paths_.questionFile), c.file);
        EXPECT_EQ(ReadBytes(paths_.indexFile), c.index);
        EXPECT_EQ(ReadBytes(kept), leftover);
    }
}

struct DuplicateCase {
    std::string name;
    QuestionRecord question;
    bool duplicate;
};

class DuplicateTest : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(DuplicateTest, BlindOnlyToAsciiCase) {
    TempDir dir;
    const SubjectPaths paths{dir / "m.txt", dir / "Off_Materia.bin", {}};
    // The string is split after the hex escape because a following "a" would be read as a further
    // hex digit of it.
    const std::string spanish = "Capital de Espa\xF1"
                                "a\r\nMadrid\r\nParis\r\nRoma\r\nLisboa\r\n=a\r\n\r\n";
    WriteBytes(paths.questionFile, kR0 + spanish + kR1);
    WriteBytes(paths.indexFile,
               Index({3, 0, 22 | kFlag, static_cast<std::uint32_t>(22 + spanish.size())}));
    EXPECT_EQ(IsDuplicateQuestion(paths, GetParam().question), GetParam().duplicate);
}

// Case differences of "a" to "z" match, as does the last indexed record; a non-ASCII byte in
// another form (0xD1 against 0xF1) is not folded, and a different letter, an extra answer or a
// trailing blank each break the match.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateTest,
    ::testing::Values(
        DuplicateCase{"Same", Texts("P1", {"A", "B", "C", "D", ""}, "a"), true},
        DuplicateCase{"AsciiCase", Texts("p1", {"a", "b", "c", "d", ""}, "A"), true},
        DuplicateCase{"LastQuestion", Texts("p2", {"a2", "b2", "c2", "d2", "e2"}, "E"), true},
        DuplicateCase{"AccentedCaseCounts",
                      Texts("CAPITAL DE ESPA\xD1"
                            "A",
                            {"MADRID", "PARIS", "ROMA", "LISBOA", ""}, "a"),
                      false},
        DuplicateCase{"AccentedSameByte",
                      Texts("CAPITAL DE ESPA\xF1"
                            "A",
                            {"MADRID", "PARIS", "ROMA", "LISBOA", ""}, "a"),
                      true},
        DuplicateCase{"OtherLetter", Texts("P1", {"A", "B", "C", "D", ""}, "b"), false},
        DuplicateCase{"FifthAnswer", Texts("P1", {"A", "B", "C", "D", "E"}, "a"), false},
        DuplicateCase{"Blank", Texts("P1 ", {"A", "B", "C", "D", ""}, "a"), false}),
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return info.param.name; });

// With no question file the open fails, so the result is false before the count is read.
TEST(IsDuplicateQuestion, EmptySubjectHasNoDuplicate) {
    TempDir dir;
    const SubjectPaths paths{dir / "m.txt", dir / "Off_Materia.bin", {}};
    WriteBytes(paths.indexFile, std::string(4, '\0'));
    EXPECT_FALSE(IsDuplicateQuestion(paths, Texts("P", {"a", "b", "c", "d", ""}, "a")));
}

// ---------------------------------------------------------------------------------------------

struct ValidationCase {
    std::string name;
    QuestionRecord question;
    bool onlyFour;
    std::string message; // empty: valid
    EditorField focus;
};

class ValidateQuestionTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ValidateQuestionTest, MessageAndFocus) {
    const ValidationCase& c = GetParam();
    const auto failure = ValidateQuestion(c.question, c.onlyFour);
    if (c.message.empty()) {
        // The message is streamed only when the expectation fails, that is when failure holds a
        // value, so the dereference happens only then.
        EXPECT_FALSE(failure.has_value()) << failure->message;
        return;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, c.message);
    EXPECT_EQ(failure->focus, c.focus);
}

// Expected messages, each starting with a line break as ValidateQuestion returns them.
const std::string kFill = "\nRellena todos los campos...";
const std::string kRevisa = "\nRevisa la solución proporcionada...";
const std::string kBlank = "\n¡La solución proporcionada está en blanco!";
const std::string kComprueba = "\nComprueba la respuesta correcta...";
const std::string kTooLong = "\nUn campo no puede tener más de 1023 caracteres...";
const std::string kKeyLike =
    "\nUna respuesta no puede empezar por \"=\", ni un texto acabar en \"=\" seguido de una letra "
    "de la A a la E...";

// 1023 characters pass and 1024 fail; "=" inside a text or answer is allowed, but not at the start
// of an answer or before a final letter; an E that names an empty fifth answer focuses Answer5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateQuestionTest,
    ::testing::Values(
        ValidationCase{"Valid", Texts("Q", {"a", "b", "c", "d", ""}, "b"), false, "",
                       EditorField::Letter},
        ValidationCase{"LowerE", Texts("Q", {"a", "b", "c", "d", "e"}, "e"), false, "",
                       EditorField::Letter},
        ValidationCase{"HiddenFifthKept", Texts("Q", {"a", "b", "c", "d", "e"}, "a"), true, "",
                       EditorField::Letter},
        ValidationCase{"NoQuestion", Texts("", {"a", "b", "c", "d", ""}, "a"), false, kFill,
                       EditorField::Question},
        ValidationCase{"NoThirdAnswer", Texts("Q", {"a", "b", "", "d", ""}, "a"), false, kFill,
                       EditorField::Answer3},
        ValidationCase{"NoLetter", Texts("Q", {"a", "b", "c", "d", ""}, ""), false, kFill,
                       EditorField::Letter},
        ValidationCase{"LetterF", Texts("Q", {"a", "b", "c", "d", "e"}, "F"), false, kRevisa,
                       EditorField::Letter},
        ValidationCase{"LetterZ", Texts("Q", {"a", "b", "c", "d", "e"}, "z"), false, kRevisa,
                       EditorField::Letter},
        ValidationCase{"EWithFour", Texts("Q", {"a", "b", "c", "d", "e"}, "E"), true, kRevisa,
                       EditorField::Letter},
        ValidationCase{"EEmpty", Texts("Q", {"a", "b", "c", "d", ""}, "E"), false, kBlank,
                       EditorField::Answer5},
        ValidationCase{"Digit", Texts("Q", {"a", "b", "c", "d", ""}, "1"), false, kComprueba,
                       EditorField::Letter},
        ValidationCase{"Accented", Texts("Q", {"a", "b", "c", "d", ""}, "\xE1"), false, kComprueba,
                       EditorField::Letter},
        ValidationCase{"Punctuation", Texts("Q", {"a", "b", "c", "d", ""}, "["), false, kComprueba,
                       EditorField::Letter},
        ValidationCase{"Longest", Texts(std::string(1023, 'q'), {"a", "b", "c", "d", ""}, "a"),
                       false, "", EditorField::Letter},
        ValidationCase{"TooLong", Texts("Q", {"a", std::string(1024, 'b'), "c", "d", ""}, "a"),
                       false, kTooLong, EditorField::Answer2},
        ValidationCase{"AnswerLikeKey", Texts("Q", {"a", "b", "=5", "d", ""}, "a"), false, kKeyLike,
                       EditorField::Answer3},
        ValidationCase{"QuestionEndsLikeKey", Texts("Si x=a", {"a", "b", "c", "d", ""}, "a"), false,
                       kKeyLike, EditorField::Question},
        ValidationCase{"EqualsInside", Texts("2+2=4?", {"x=1", "b", "c", "d", ""}, "a"), false, "",
                       EditorField::Letter}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

TEST(CollectInput, BreaksAndTrailingBlanks) {
    // Trailing "\r\n\n" is dropped and each inner break becomes one blank; leading blanks of an
    // answer stay, trailing ones go, and the empty fifth answer is dropped.
    const QuestionRecord input = CollectInput("Hola\r\nmundo\ny\rmas\r\n\n",
                                              {"  uno  ", "dos\r\ntres", "   ", "x\t ", ""}, "b");
    EXPECT_EQ(input.text, "Hola mundo y mas");
    EXPECT_EQ(input.answers, (std::vector<std::string>{"  uno", "dos tres", "", "x"}));
    EXPECT_EQ(input.key, "b");
    // Nothing but breaks gives an empty question; {} gives five empty answers.
    EXPECT_EQ(CollectInput("\r\n\r\n", {}, "").text, "");
    // A fifth answer of blanks only is no answer e).
    EXPECT_EQ(CollectInput("Q", {"a", "b", "c", "d", " \r\n "}, "a").answers.size(), 4u);
    EXPECT_EQ(CollectInput("Q", {"a", "b", "c", "d", "e "}, "a").answers.back(), "e");
}

TEST(BuildQuestionRecord, FourOrFiveAnswersAndTheLetterAsTyped) {
    // Each line ends in CR LF, the key line is "=" plus the letter as typed, and a blank line
    // closes the record.
    EXPECT_EQ(BuildQuestionRecord(Texts("Q", {"a", "b", "c", "d", ""}, "b")),
              "Q\r\na\r\nb\r\nc\r\nd\r\n=b\r\n\r\n");
    EXPECT_EQ(BuildQuestionRecord(Texts("Q", {"a", "b", "c", "d", "e"}, "E")),
              "Q\r\na\r\nb\r\nc\r\nd\r\ne\r\n=E\r\n\r\n");
}

} // namespace
} // namespace vexamo
