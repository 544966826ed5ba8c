/*
 * Tests SubjectMerge, which adds to a subject the incoming questions it does not already hold.
 * StartMerge or Start prepares a merge and checks both sides. Step(n) then handles up to n more
 * incoming questions, and Done, Run, Checked, Added and Total report progress. Cancel, or any
 * failing write, cuts the folder back to how it was before the merge. Questions reads the subject
 * back through its index, so it also checks that the index, the question file and the catalogue
 * agree.
 */
#include "bank/SubjectMerge.h"

#include "ExchangeTestSupport.h"
#include "bank/SubjectFiles.h"
#include "mtr/SubjectExchange.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {
namespace fs = std::filesystem;
using testing::DataFolderFixture;
using testing::FailingFiles;
using testing::IndexFor;
using testing::Join;
using testing::ReadBytes;
using testing::Rec;
using testing::Rec4;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteBytes;

fs::path WriteMtr(const TempDir& dir, const std::vector<std::string>& records) {
    // Every call writes the same in.mtr in its TempDir, replacing any earlier one.
    const fs::path path = dir / "in.mtr";
    WriteBytes(path,
               BuildMtr(SubjectRecord::Make("Historia", static_cast<std::uint32_t>(records.size())),
                        IndexFor(records), Join(records)));
    return path;
}

// The subject's questions as the index says, checking index, file and catalogue agree.
std::vector<std::string> Questions(Catalogue& catalogue, int s) {
    EXPECT_TRUE(catalogue.LoadCatalogue());
    const SubjectPaths paths = PathsOf(catalogue, s);
    const std::string index = ReadBytes(paths.indexFile);
    const std::string file = ReadBytes(paths.questionFile);
    // The index is a little-endian count followed by one offset per question; the top bit of an
    // offset is the asked flag, so it is masked off.
    const std::uint32_t n = testing::GetLE32(index, 0);
    EXPECT_EQ(n, catalogue.subjects[s].QuestionCount());
    EXPECT_EQ(index.size(), 4 + 4 * std::size_t{n});
    std::vector<std::string> out;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t at = testing::GetLE32(index, 4 + 4 * k) & 0x7FFFFFFFu;
        // A question ends where the next one begins; the last one ends at the end of the file. Any
        // bytes after the last question would therefore show up inside it.
        const std::uint32_t end =
            k + 1 < n ? testing::GetLE32(index, 8 + 4 * k) & 0x7FFFFFFFu : file.size();
        out.push_back(file.substr(at, end - at));
        // Each question must also be readable through ReadQuestion.
        EXPECT_TRUE(ReadQuestion(paths, k).has_value());
    }
    return out;
}

// Records past 4096 bytes that differ only after them (lines stay within 1023 characters).
std::string LongRecord(char last) {
    // Five lines of about 1000 bytes each, so the record runs well past 4096 bytes and `last`
    // falls near its end.
    const std::string line(1000, 'x');
    return Rec(line, {line, line, line, line + last});
}
const std::string kLong1 = LongRecord('1');
const std::string kLong2 = LongRecord('2');

struct MergeCase {
    const char* what;
    std::vector<std::string> existing;
    std::vector<std::string> incoming;
    std::vector<std::string> added; // in order
};

const std::vector<MergeCase>& MergeCases() {
    static const std::string a = Rec4("Alfa?"), b = Rec4("Beta?"), c = Rec4("Gamma?");
    // Each case lists the questions the subject holds, the file's questions and the ones expected
    // to be added. Only the existing questions count as held: in the repeats case all three b's
    // are added. Folding covers a-z only, so "ALFA? sí" matches "alfa? sí", but "alfa? SÍ" does
    // not. Likewise "\xe1RBOL" folds to the existing record while "\xc1rbol" stays new.
    static const std::vector<MergeCase> cases = {
        {"nothing new", {a, b, c}, {c, a, b}, {}},
        {"all new", {a}, {b, c}, {b, c}},
        {"into an empty subject", {}, {a, b}, {a, b}},
        {"from an empty file", {a}, {}, {}},
        {"repeats inside the file are all added", {a}, {b, b, a, b}, {b, b, b}},
        {"case of a-z only",
         {Rec4("alfa? sí")},
         {Rec4("ALFA? sí"), Rec4("alfa? SÍ")},
         {Rec4("alfa? SÍ")}},
        {"accented capitals are not folded",
         {Rec4("\xe1rbol")},
         {Rec4("\xc1rbol"), Rec4("\xe1RBOL")},
         {Rec4("\xc1rbol")}},
        {"key letter case is folded too", {Rec4("P", 'b')}, {Rec4("P", 'B')}, {}},
        {"equal in the first 4096 bytes is the same", {kLong1}, {kLong2}, {}},
        {"a different length is another question", {a}, {Rec4("Alfa? ")}, {Rec4("Alfa? ")}},
        {"five answers against four",
         {a},
         {Rec("Alfa?", {"uno", "dos", "tres", "cuatro", "cinco"})},
         {Rec("Alfa?", {"uno", "dos", "tres", "cuatro", "cinco"})}},
    };
    return cases;
}

TEST(SubjectMerge, AddsExactlyTheQuestionsTheSubjectLacks) {
    for (const auto& c : MergeCases()) {
        // Three slice sizes, from one question a step to all of them at once, must give the same
        // result.
        for (std::uint32_t slice : {1u, 2u, 4096u}) {
            SCOPED_TRACE(std::string(c.what) + ", slice " + std::to_string(slice));
            DataFolderFixture data;
            data.AddSubject("Otra", {Rec4("otra")});
            std::vector<bool> asked(c.existing.size());
            // Every other old question is flagged, so that kept flags can be told apart from
            // cleared ones.
            for (std::size_t i = 0; i < asked.size(); i += 2)
                asked[i] = true;
            const int s = data.AddSubject("Historia", c.existing, asked);
            const std::string oldIndex = ReadBytes(data.catalogue.IndexFile(s));
            TempDir in;
            SubjectMerge merge(data.catalogue, s);
            ASSERT_TRUE(StartMerge(merge, WriteMtr(in, c.incoming))) << merge.Error();
            EXPECT_EQ(merge.Total(), c.incoming.size());
            while (!merge.Done())
                ASSERT_TRUE(merge.Step(slice)) << merge.Error();
            EXPECT_EQ(merge.Added(), c.added.size());

            std::vector<std::string> expected = c.existing;
            expected.insert(expected.end(), c.added.begin(), c.added.end());
            EXPECT_EQ(Questions(data.catalogue, s), expected);
            // The old questions and their flags byte for byte; the new ones unflagged.
            const std::string index = ReadBytes(data.catalogue.IndexFile(s));
            // Skips the count word, which grows, and compares the old entries, flags included,
            // byte for byte.
            EXPECT_EQ(index.substr(4, oldIndex.size() - 4), oldIndex.substr(4));
            for (std::size_t k = c.existing.size(); k < expected.size(); ++k)
                EXPECT_FALSE(IsAsked(PathsOf(data.catalogue, s), static_cast<std::uint32_t>(k)));
            EXPECT_EQ(ReadBytes(data.catalogue.QuestionFile(s)).substr(0, Join(c.existing).size()),
                      Join(c.existing));
            EXPECT_EQ(data.catalogue.subjects[0].QuestionCount(), 1u); // the other subject
        }
    }
}

// The question key is the merge's identity: on every case of the merge, two records are the
// same question for it exactly when their keys agree, and the questions it adds are those whose
// keys the subject does not hold.
TEST(SubjectMerge, TheQuestionKeyAgreesWithTheMerge) {
    for (const auto& c : MergeCases()) {
        SCOPED_TRACE(c.what);
        for (const std::string& x : c.existing)
            for (const std::string& y : c.incoming)
                EXPECT_EQ(SameQuestion(x, y), KeyOfQuestion(x) == KeyOfQuestion(y));
        std::vector<std::string> added;
        // Builds the added list from keys alone: an incoming record is added when no existing key
        // equals its own.
        for (const std::string& y : c.incoming) {
            bool held = false;
            for (const std::string& x : c.existing)
                held = held || KeyOfQuestion(x) == KeyOfQuestion(y);
            if (!held)
                added.push_back(y);
        }
        EXPECT_EQ(added, c.added);
    }
}

TEST(SubjectMerge, TheSameFileTwiceAddsNothingTheSecondTime) {
    DataFolderFixture data;
    const int s = data.AddSubject("Historia", {Rec4("A")});
    TempDir in;
    // "a" folds to the existing "A", so only B and C are added.
    const fs::path file = WriteMtr(in, {Rec4("B"), Rec4("a"), Rec4("C")});
    SubjectMerge first(data.catalogue, s);
    ASSERT_TRUE(StartMerge(first, file) && first.Run());
    EXPECT_EQ(first.Added(), 2u);
    const auto after = Snapshot(data.dir.Path());
    SubjectMerge second(data.catalogue, s);
    ASSERT_TRUE(StartMerge(second, file) && second.Run());
    EXPECT_EQ(second.Added(), 0u);
    // The second run adds nothing and rewrites nothing.
    EXPECT_EQ(Snapshot(data.dir.Path()), after);
}

TEST(SubjectMerge, StoppingHalfWayLeavesAConsistentSubject) {
    DataFolderFixture data;
    const int s = data.AddSubject("Historia", {Rec4("A")});
    TempDir in;
    SubjectMerge merge(data.catalogue, s);
    ASSERT_TRUE(StartMerge(merge, WriteMtr(in, {Rec4("B"), Rec4("A"), Rec4("C"), Rec4("D")})));
    // The step checks B, A and C; A is held, so two questions are added and D is still waiting.
    ASSERT_TRUE(merge.Step(3));
    EXPECT_EQ(merge.Checked(), 3u);
    EXPECT_EQ(merge.Added(), 2u);
    EXPECT_FALSE(merge.Done());
    // Abandoned here: what was added is in every file, counted everywhere.
    EXPECT_EQ(Questions(data.catalogue, s),
              (std::vector<std::string>{Rec4("A"), Rec4("B"), Rec4("C")}));
}

TEST(SubjectMerge, CancellingHalfWayCutsEverythingBack) {
    DataFolderFixture data;
    // The old question is flagged, so the snapshot also shows that the cancel restored the flag.
    const int s = data.AddSubject("Historia", {Rec4("A")}, {true});
    TempDir in;
    const auto before = Snapshot(data.dir.Path());
    SubjectMerge merge(data.catalogue, s);
    ASSERT_TRUE(StartMerge(merge, WriteMtr(in, {Rec4("B"), Rec4("A"), Rec4("C"), Rec4("D")})));
    ASSERT_TRUE(merge.Step(3));
    ASSERT_EQ(merge.Added(), 2u);
    merge.Cancel();
    EXPECT_TRUE(merge.Failed());
    EXPECT_EQ(merge.Added(), 0u);
    // A cancelled merge refuses any further step.
    EXPECT_FALSE(merge.Step(1));
    EXPECT_EQ(Snapshot(data.dir.Path()), before);
    EXPECT_EQ(Questions(data.catalogue, s), std::vector<std::string>{Rec4("A")});
}

TEST(SubjectMerge, WhatFollowsTheLastIndexedQuestionIsCutBeforeAppending) {
    // A stopped merge's leftovers: a whole question and half of another, reached by no entry.
    const std::string leftover = Rec4("C") + "D\r\nuno\r\nd";
    DataFolderFixture data;
    const int s = data.AddSubject("Historia", {Rec4("A"), Rec4("B")}, {true, false});
    const SubjectPaths paths = PathsOf(data.catalogue, s);
    WriteBytes(paths.questionFile, Rec4("A") + Rec4("B") + leftover);
    TempDir in;
    SubjectMerge merge(data.catalogue, s);
    ASSERT_TRUE(StartMerge(merge, WriteMtr(in, {Rec4("C"), Rec4("A"), Rec4("E")})))
        << merge.Error();
    ASSERT_TRUE(merge.Run());
    // C lay only in the unindexed leftover, so it counts as new and is written again after B.
    EXPECT_EQ(merge.Added(), 2u); // C was never part of the subject
    EXPECT_EQ(Questions(data.catalogue, s),
              (std::vector<std::string>{Rec4("A"), Rec4("B"), Rec4("C"), Rec4("E")}));
    EXPECT_EQ(ReadBytes(paths.questionFile), Join({Rec4("A"), Rec4("B"), Rec4("C"), Rec4("E")}));
    EXPECT_TRUE(IsAsked(paths, 0));
    // The cut bytes are kept in the subject's unindexed-tail file.
    EXPECT_EQ(ReadBytes(UnindexedTailFile(paths)), leftover);
}

TEST(SubjectMerge, AFailingWriteCutsEverythingBack) {
    DataFolderFixture data;
    const int s = data.AddSubject("Historia", {Rec4("A"), Rec4("B")}, {true, false});
    TempDir in;
    // With slices of two, the file splits as (C, A), (D, E), (F). Every slice holds a new
    // question, and D, E and F are added after C.
    const fs::path file = WriteMtr(in, {Rec4("C"), Rec4("A"), Rec4("D"), Rec4("E"), Rec4("F")});
    const auto before = Snapshot(data.dir.Path());
    int k = 1;
    for (;; ++k) {
        FailingFiles files(k);
        SubjectMerge merge(data.catalogue, s, files);
        ASSERT_TRUE(StartMerge(merge, file));
        bool ok = true;
        while (ok && !merge.Done())
            ok = merge.Step(2); // several slices
        if (!files.Failed()) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(merge.Added(), 4u);
            break;
        }
        EXPECT_FALSE(ok) << k;
        EXPECT_TRUE(merge.Failed());
        EXPECT_EQ(merge.Added(), 0u);
        EXPECT_FALSE(merge.Error().empty());
        EXPECT_EQ(Snapshot(data.dir.Path()), before) << "failing step " << k;
    }
    EXPECT_GE(k, 7 * 3); // three slices with new questions, seven changes each
    // The two old questions plus the four added ones.
    EXPECT_EQ(Questions(data.catalogue, s).size(), 6u);
}

TEST(SubjectMerge, RefusesASubjectWhoseFilesDisagreeWithTheCatalogue) {
    struct Case {
        const char* what;
        std::function<void(Catalogue&, int)> damage;
    };
    const std::vector<Case> cases = {
        {"index count",
         [](Catalogue& c, int s) {
             std::string index = ReadBytes(c.IndexFile(s));
             // The index count says 1 while the catalogue and the entries say 2.
             testing::PutLE32(index, 0, 1);
             WriteBytes(c.IndexFile(s), index);
         }},
        {"index size",
         [](Catalogue& c, int s) {
             WriteBytes(c.IndexFile(s), ReadBytes(c.IndexFile(s)) + std::string(4, '\0'));
         }},
        {"catalogue count", [](Catalogue& c, int s) { c.SetQuestionCount(s, 3); }},
        {"offset past the question file",
         [](Catalogue& c, int s) {
             std::string index = ReadBytes(c.IndexFile(s));
             // Entry 1, the second question's offset, now points past the end of the question
             // file.
             testing::PutLE32(index, 8, 5000);
             WriteBytes(c.IndexFile(s), index);
         }},
        {"question file without its last line break",
         [](Catalogue& c, int s) {
             std::string q = ReadBytes(c.QuestionFile(s));
             // Drops the last four bytes of the question file.
             WriteBytes(c.QuestionFile(s), q.substr(0, q.size() - 4));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolderFixture data;
        const int s = data.AddSubject("Historia", {Rec4("A"), Rec4("B")});
        c.damage(data.catalogue, s);
        const auto before = Snapshot(data.dir.Path());
        TempDir in;
        SubjectMerge merge(data.catalogue, s);
        EXPECT_FALSE(StartMerge(merge, WriteMtr(in, {Rec4("C")})));
        EXPECT_FALSE(merge.Error().empty());
        // A merge whose start was refused also refuses every step.
        EXPECT_FALSE(merge.Step(10));
        EXPECT_EQ(Snapshot(data.dir.Path()), before);
    }
}

TEST(SubjectMerge, QuestionsFromElsewhereAreCheckedToo) {
    DataFolderFixture data;
    const int s = data.AddSubject("Historia", {Rec4("A")});
    const auto before = Snapshot(data.dir.Path());
    SubjectMerge bad(data.catalogue, s);
    // A question set built in memory goes through the same checks as one read from a file; this
    // one is rejected and nothing is written.
    EXPECT_FALSE(bad.Start(QuestionSet{"P\r\nsolo\r\n=A\r\n\r\n", {0}, {}}));
    EXPECT_EQ(Snapshot(data.dir.Path()), before);
    SubjectMerge good(data.catalogue, s);
    const auto second = static_cast<std::uint32_t>(Rec4("a").size());
    // Two records at offsets 0 and the size of the first. "a" folds to the held "A", so only B is
    // added.
    ASSERT_TRUE(good.Start(QuestionSet{Rec4("a") + Rec4("B"), {0, second}, {}})) << good.Error();
    ASSERT_TRUE(good.Run());
    EXPECT_EQ(good.Added(), 1u);
}

} // namespace
} // namespace vexamo
