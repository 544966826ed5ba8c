/*
 * Tests the export of a subject to a .mtr file and its import back into a data folder. Each test
 * builds its subjects in a DataFolderFixture and writes its files into a TempDir. Failures are
 * forced with FailingFiles(k), which makes the k-th write step fail. The loops raise k until a run
 * meets no failure, so every step is tried once. Snapshot compares the whole data folder before
 * and after, which shows that a refused or failed call wrote nothing.
 */
#include "mtr/SubjectExchange.h"

#include "ExchangeTestSupport.h"
#include "bank/SubjectFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vexamo {
namespace {
namespace fs = std::filesystem;
using testing::DataFolderFixture;
using testing::FailingFiles;
using testing::Hex;
using testing::IndexFor;
using testing::Join;
using testing::ReadBytes;
using testing::Rec4;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteBytes;

// Shared questions for the export tests; their texts hold non-ASCII characters, so byte counts
// differ from character counts.
const std::vector<std::string> kRecords = {Rec4("¿Capital de Francia?", 'B'),
                                           Rec4("Año de la Revolución", 'c')};

TEST(ExportSubject, WritesTheFileByteForByte) {
    DataFolderFixture data;
    const int s = data.AddSubject("Historia", kRecords, {false, true});
    TempDir out;
    ASSERT_EQ(ExportSubject(data.catalogue, s, out / "h.mtr"), 1);

    const std::string q = Join(kRecords);
    std::string expected;
    auto word = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            expected += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The leading word equals the length of the whole expected string. That is 100 header bytes
    // (this word, the 64-byte name field, the count and the 28-byte file name field), then L1 and
    // L2 (8 bytes), the 12 index bytes and the questions.
    word(108 + 12 + static_cast<std::uint32_t>(q.size()));
    // The name field is a length byte (8 for "Historia") followed by the text, padded with zeros
    // to 64 bytes in all.
    expected += '\x08';
    expected += "Historia";
    expected += std::string(63 - 8, '\0');
    word(2); // questionCount
    // The file name field works the same way: a length byte of 15, the text, then zeros up to 28
    // bytes.
    expected += '\x0f';
    expected += "Off_Materia.bin";
    expected += std::string(27 - 15, '\0');
    word(12); // L1
    word(2);  // M
    // The first entry is offset 0, unflagged because the first flag is false.
    word(0);
    // The second question starts right after the first record; its flag is true, so the top bit of
    // the entry is set.
    word(static_cast<std::uint32_t>(kRecords[0].size()) | 0x80000000u);
    word(static_cast<std::uint32_t>(q.size())); // L2
    expected += q;
    EXPECT_EQ(Hex(ReadBytes(out / "h.mtr")), Hex(expected));
}

TEST(ExportSubject, ExportThenImportGivesTheSameSubject) {
    DataFolderFixture source;
    // The literal is split so the hex escape stops at \xed; "\xeda" would be read as one longer
    // escape.
    source.AddSubject("Vac\xed"
                      "a",
                      {}); // Windows-1252
    const int s = source.AddSubject("Geograf\xed"
                                    "a",
                                    kRecords, {true, false});
    TempDir out;
    // Exports both the empty subject 0 and the one with questions, and imports each into a fresh
    // folder.
    for (int subject : {0, s}) {
        const fs::path file = out / (std::to_string(subject) + ".mtr");
        ASSERT_EQ(ExportSubject(source.catalogue, subject, file), 1);
        if (subject == 0) {
            // An empty subject gives 108 fixed bytes plus the 4-byte index count with no entries:
            // 112.
            EXPECT_EQ(fs::file_size(file), 112u);
        }
        DataFolderFixture target;
        ASSERT_EQ(ImportSubjectFile(target.catalogue, file).result, 0);
        ASSERT_EQ(target.catalogue.SubjectCount(), 1);
        EXPECT_EQ(target.catalogue.subjects[0].bytes, source.catalogue.subjects[subject].bytes);
        EXPECT_EQ(ReadBytes(target.catalogue.IndexFile(0)),
                  ReadBytes(source.catalogue.IndexFile(subject)));
        EXPECT_EQ(ReadBytes(target.catalogue.QuestionFile(0)),
                  ReadBytes(source.catalogue.QuestionFile(subject)));
        // The new subject is a member of no exam type; nothing else lies in the folder.
        EXPECT_FALSE(target.catalogue.examTypes[0].IsIncluded(0));
        // The folder is made as AddSubject makes one, not owner-only like a scratch folder.
        EXPECT_EQ(fs::status(target.catalogue.SubjectFolder(0)).permissions(),
                  fs::status(source.catalogue.SubjectFolder(subject)).permissions());
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(target.dir.Path()))
            names.insert(e.path().filename().string());
        // The catalogue's lock file is expected in the folder, so it is left out of the
        // comparison.
        names.erase("Vexamodat.bin.lock");
        // The subject folders carry the UTF-8 form of the names, although the test gave them as
        // Windows-1252 bytes.
        EXPECT_EQ(names,
                  (std::set<std::string>{"Vexamodat.bin", subject == 0 ? "Vacía" : "Geografía"}));
    }
}

TEST(ExportSubject, FailsWithoutTouchingTheOldFile) {
    DataFolderFixture data;
    const int s = data.AddSubject("Historia", kRecords);
    TempDir out;
    // Every failing step of the write leaves the old file and no temporary file.
    for (int k = 1;; ++k) {
        WriteBytes(out / "h.mtr", "antiguo");
        FailingFiles files(k);
        const int result = ExportSubject(data.catalogue, s, out / "h.mtr", files);
        if (!files.Failed()) {
            EXPECT_EQ(result, 1);
            EXPECT_GT(k, 1);
            break;
        }
        EXPECT_EQ(result, -2) << k;
        EXPECT_EQ(ReadBytes(out / "h.mtr"), "antiguo") << k;
        // The folder holds only the old target file, so no temporary file outlived the failed
        // write.
        EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 1);
    }
    // A read-only file is not replaced; a subject whose question file is gone is not exported.
    WriteBytes(out / "ro.mtr", "antiguo");
    fs::permissions(out / "ro.mtr", fs::perms::owner_read);
    // Where the process can still write the file despite its permissions, the read-only check is
    // skipped.
    if (::access((out / "ro.mtr").c_str(), W_OK) != 0) {
        EXPECT_EQ(ExportSubject(data.catalogue, s, out / "ro.mtr"), -2);
        EXPECT_EQ(ReadBytes(out / "ro.mtr"), "antiguo");
    }
    fs::remove(data.catalogue.QuestionFile(s));
    EXPECT_EQ(ExportSubject(data.catalogue, s, out / "x.mtr"), -2);
    EXPECT_FALSE(fs::exists(out / "x.mtr"));
}

TEST(ExportSubject, WritesWhatTheCatalogueAndTheIndexCountAndNothingElse) {
    // The tail is one whole record plus part of another, appended after the indexed questions.
    const std::string tail = Rec4("Sin índice") + "Media pre";
    struct Case {
        const char* what;
        std::string index;       // written over the subject's index
        std::uint32_t catalogue; // its count in the catalogue
        bool exported;
    };
    const std::string index = IndexFor(kRecords, {false, true});
    const std::vector<Case> cases = {
        {"questions past the last indexed one stay out", index, 2, true},
        {"entries past the count stay out", index + std::string(4, '\0'), 2, true},
        {"an index that counts more than the catalogue", IndexFor({kRecords[0], kRecords[1], tail}),
         2, false},
        {"a catalogue that counts more than the index", index, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolderFixture data;
        const int s = data.AddSubject("Historia", kRecords, {false, true});
        WriteBytes(data.catalogue.QuestionFile(s), Join(kRecords) + tail);
        WriteBytes(data.catalogue.IndexFile(s), c.index);
        data.catalogue.SetQuestionCount(s, c.catalogue);
        // The catalogue must still load with these mismatches, so any refusal comes from the
        // export itself.
        ASSERT_TRUE(data.catalogue.LoadCatalogue());
        const auto before = Snapshot(data.dir.Path());
        TempDir out;
        ASSERT_EQ(ExportSubject(data.catalogue, s, out / "h.mtr"), c.exported ? 1 : -2);
        EXPECT_EQ(Snapshot(data.dir.Path()), before) << "an export changes nothing";
        if (!c.exported) {
            EXPECT_FALSE(fs::exists(out / "h.mtr"));
            continue;
        }
        // The same bytes as the export of the subject without them.
        DataFolderFixture clean;
        clean.AddSubject("Historia", kRecords, {false, true});
        ASSERT_EQ(ExportSubject(clean.catalogue, 0, out / "clean.mtr"), 1);
        EXPECT_EQ(Hex(ReadBytes(out / "h.mtr")), Hex(ReadBytes(out / "clean.mtr")));
        MtrContents contents;
        std::string why;
        EXPECT_TRUE(ReadMtr(out / "h.mtr", contents, why)) << why;
    }
}

// Three subjects, all in exam type 0, and a .mtr file named Historia holding three incoming
// questions with only the first one flagged.
class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data.AddSubject("Física", {Rec4("F1")}, {true});
        data.AddSubject("Historia", {Rec4("H1"), Rec4("H2")}, {false, true});
        data.AddSubject("Química", {Rec4("Q1")});
        // Física and Química in exam type 0 with 1 question each; Historia with 2.
        for (int s = 0; s < 3; ++s)
            data.catalogue.SetSubjectInExam(s == 1 ? 2 : 1, s, 0);
        mtr = out / "Historia.mtr";
        WriteBytes(mtr, BuildMtr(SubjectRecord::Make("Historia", 3),
                                 IndexFor(incoming, {true, false, false}), Join(incoming)));
    }

    DataFolderFixture data;
    TempDir out;
    fs::path mtr;
    // SetUp uses this member, and SetUp runs only after every member has been constructed.
    const std::vector<std::string> incoming = {Rec4("N1"), Rec4("N2"), Rec4("N3")};
};

TEST_F(ImportTest, ASubjectOfThatNameIsReportedAndNothingIsWritten) {
    const auto before = Snapshot(data.dir.Path());
    // Historia sits at position 1, so the conflict is reported as 1 + 1 = 2.
    EXPECT_EQ(ImportSubjectFile(data.catalogue, mtr).result, 2);
    EXPECT_EQ(Snapshot(data.dir.Path()), before);
    // Letter case counts: "historia" is a new subject.
    const ImportOutcome lower = ImportSubjectFile(data.catalogue, mtr, {"historia", -1});
    ASSERT_EQ(lower.result, 0) << lower.why;
    EXPECT_EQ(data.catalogue.subjectNames.back(), "historia");
}

TEST_F(ImportTest, UnderANewNameTheFileIsNeverWritten) {
    const std::string fileBefore = ReadBytes(mtr);
    // Making the source file read-only shows that importing under another name never writes to it.
    fs::permissions(mtr, fs::perms::owner_read);
    const ImportOutcome outcome = ImportSubjectFile(data.catalogue, mtr, {"Historia moderna", -1});
    ASSERT_EQ(outcome.result, 0) << outcome.why;
    EXPECT_EQ(ReadBytes(mtr), fileBefore);
    const int s = data.catalogue.FindSubject("Historia moderna");
    // Appended after the three fixture subjects.
    ASSERT_EQ(s, 3);
    EXPECT_EQ(data.catalogue.subjects[3].QuestionCount(), 3u);
    EXPECT_EQ(ReadBytes(data.catalogue.QuestionFile(s)), Join(incoming));
    EXPECT_EQ(ReadBytes(data.catalogue.IndexFile(s)), IndexFor(incoming, {true, false, false}));
    // A new name that is taken is a conflict again; a bad one is refused.
    EXPECT_EQ(ImportSubjectFile(data.catalogue, mtr, {"Física", -1}).result, 1);
    // A name with a path separator is refused with -1 rather than reported as a conflict.
    EXPECT_EQ(ImportSubjectFile(data.catalogue, mtr, {"a/b", -1}).result, -1);
}

TEST_F(ImportTest, ReplacingPutsTheNewSubjectLastAndOutOfEveryExamType) {
    // An empty name takes "Historia" from the file, which matches subject 1, the one being
    // replaced.
    const ImportOutcome outcome = ImportSubjectFile(data.catalogue, mtr, {"", 1});
    ASSERT_EQ(outcome.result, 0) << outcome.why;
    EXPECT_EQ(data.catalogue.subjectNames,
              (std::vector<std::string>{"Física", "Química", "Historia"}));
    const ExamTypeRecord& exam = data.catalogue.examTypes[0];
    EXPECT_TRUE(exam.IsIncluded(0));
    EXPECT_TRUE(exam.IsIncluded(1)); // Química moved down from 2, keeping its inclusion
    EXPECT_EQ(exam.QuestionsFor(1), 1);
    EXPECT_FALSE(exam.IsIncluded(2));
    EXPECT_EQ(data.catalogue.subjects[2].QuestionCount(), 3u);
    EXPECT_EQ(ReadBytes(data.catalogue.QuestionFile(2)), Join(incoming));
    EXPECT_EQ(ReadBytes(data.catalogue.IndexFile(2)), IndexFor(incoming, {true, false, false}));
    // No folder is left aside.
    for (const auto& e : fs::directory_iterator(data.dir.Path()))
        EXPECT_NE(e.path().filename().string().rfind(".vexamo-", 0), 0u) << e.path();
}

TEST_F(ImportTest, EveryFailingStepLeavesTheOldStateOrTheNew) {
    struct Case {
        const char* what;
        ImportOptions options;
        std::string newName;
    };
    const std::vector<Case> cases = {{"new subject", {"Nueva", -1}, "Nueva"},
                                     {"replace", {"", 1}, "Historia"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For the replace case, this snapshot already holds Nueva from the first case's final,
        // successful run.
        const auto before = Snapshot(data.dir.Path());
        int k = 1;
        for (;; ++k) {
            FailingFiles files(k);
            const ImportOutcome outcome = ImportSubjectFile(data.catalogue, mtr, c.options, files);
            if (!files.Failed()) {
                ASSERT_EQ(outcome.result, 0) << outcome.why;
                break;
            }
            EXPECT_EQ(outcome.result, -1) << k;
            EXPECT_FALSE(outcome.why.empty());
            EXPECT_EQ(Snapshot(data.dir.Path()), before) << "failing step " << k;
            // Reloads from disk so that each next attempt starts from the stored state.
            ASSERT_TRUE(data.catalogue.LoadCatalogue());
        }
        EXPECT_GE(k, 5); // two files written and flushed, a rename, the catalogue
        const int s = data.catalogue.FindSubject(c.newName);
        ASSERT_GE(s, 0);
        EXPECT_EQ(ReadBytes(data.catalogue.QuestionFile(s)), Join(incoming));
    }
}

TEST_F(ImportTest, RefusedBeforeAnythingIsWritten) {
    // A folder of that name that the catalogue does not know.
    fs::create_directory(data.dir / "Nueva");
    WriteBytes(data.dir / "Nueva" / "mío.txt", "no tocar");
    auto before = Snapshot(data.dir.Path());
    ImportOutcome outcome = ImportSubjectFile(data.catalogue, mtr, {"Nueva", -1});
    EXPECT_EQ(outcome.result, -1);
    // The reason must mention the folder ("carpeta") that is in the way.
    EXPECT_NE(outcome.why.find("carpeta"), std::string::npos) << outcome.why;
    EXPECT_EQ(Snapshot(data.dir.Path()), before);

    // 128 subjects already.
    for (int i = 3; i < kMaxSubjects; ++i)
        ASSERT_TRUE(data.catalogue.AddSubject("M" + std::to_string(i), 0));
    before = Snapshot(data.dir.Path());
    outcome = ImportSubjectFile(data.catalogue, mtr, {"Otra", -1});
    EXPECT_EQ(outcome.result, -1);
    // The reason names the limit.
    EXPECT_NE(outcome.why.find("128"), std::string::npos) << outcome.why;
    EXPECT_EQ(Snapshot(data.dir.Path()), before);
    // Replacing needs no room of its own.
    EXPECT_EQ(ImportSubjectFile(data.catalogue, mtr, {"", 1}).result, 0);

    // A file that cannot be opened.
    EXPECT_EQ(ImportSubjectFile(data.catalogue, out / "no.mtr").result, -1);
}

} // namespace
} // namespace vexamo
