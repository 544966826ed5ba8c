// The keys of a subject's questions: computed from its files, kept in the learning record, and
// computed again only when the question file changes.

#include "learning/SubjectKeys.h"

#include "learning/FailedTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <functional>

namespace vexamo {
namespace {

using namespace failedtest;
using vexamo::testing::TempDir;

class SubjectKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store = OpenStore(dir.Path());
        ASSERT_NE(store, nullptr);
    }
    TempDir dir;
    SubjectPaths paths{dir / "Historia" / "Historia.txt", dir / "Historia" / "Off_Materia.bin", {}};
    std::unique_ptr<LearningStore> store;
};

TEST_F(SubjectKeysTest, EveryKeyIsTheKeyOfItsStoredRecord) {
    std::vector<QuestionRecord> records = Questions("Historia", 4);
    records[2].answers.push_back("una quinta respuesta");
    const std::vector<std::string> bytes = WriteSubject(paths, records);
    const auto keys = ComputeSubjectKeys(paths);
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->keys.size(), 4u);
    for (std::uint32_t n = 0; n < 4; ++n) {
        const std::string expected = KeyText(KeyOfQuestion(bytes[n]));
        EXPECT_EQ(keys->keys[n], expected) << n;
        EXPECT_EQ(QuestionKeyAt(paths, n), expected) << n;
    }
    EXPECT_EQ(QuestionKeyAt(paths, 4), std::nullopt);
    // The same question whatever the case of "a" to "z": the merge's rule.
    QuestionRecord shouted = records[1];
    shouted.text = "HISTORIA 1";
    EXPECT_EQ(KeyOf(shouted), keys->keys[1]);
}

TEST_F(SubjectKeysTest, TextLeftAfterTheLastIndexedQuestionIsNoPartOfItsKey) {
    const std::vector<std::string> bytes = WriteSubject(paths, Questions("Historia", 2));
    const std::string expected = KeyText(KeyOfQuestion(bytes[1]));
    // A writer stopped between the question file and the index leaves a record behind.
    testing::WriteBytes(paths.questionFile, testing::ReadBytes(paths.questionFile) +
                                                BuildQuestionRecord(Question("X", 9)));
    EXPECT_EQ(QuestionKeyAt(paths, 1), expected);
    const auto keys = ComputeSubjectKeys(paths);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->keys.back(), expected);
}

TEST_F(SubjectKeysTest, ANearbyQuestionIsFoundWithinTheReachNearestFirst) {
    // Twelve questions, the third one again at 8: two equal records.
    std::vector<QuestionRecord> records = Questions("Historia", 12);
    records[8] = records[2];
    WriteSubject(paths, records);
    const SubjectFilesOpen files(paths);
    ASSERT_EQ(files.Count(), 12u);
    struct Case {
        int question; // whose key is looked for
        std::uint32_t from, reach;
        std::optional<std::uint32_t> found;
    };
    for (const Case& c : {
             Case{5, 2, 3, 5},              // 3 ahead, at the edge of the reach
             Case{5, 1, 3, std::nullopt},   // 4 ahead: beyond it
             Case{3, 5, 2, 3},              // 2 back
             Case{0, 2, 2, 0},              // back to the first question
             Case{11, 9, 2, 11},            // up to the last one, read to where questions end
             Case{11, 14, 3, 11},           // from past the end
             Case{11, 20, 3, std::nullopt}, // too far past the end
             Case{4, 4, 5, 4},              // at its own number
             Case{2, 8, 6, 8},              // at its own number, an equal one near
             Case{2, 7, 6, 8},              // of two equal questions, the nearer
             Case{2, 4, 6, 2},              // the nearer one the other way
             Case{7, 7, 0, 7},              // no reach: its own number only
             Case{6, 7, 0, std::nullopt},
         }) {
        SCOPED_TRACE(std::to_string(c.question) + " from " + std::to_string(c.from) + " within " +
                     std::to_string(c.reach));
        EXPECT_EQ(
            files.FindNear(KeyOf(records[static_cast<std::size_t>(c.question)]), c.from, c.reach),
            c.found);
    }
    // Records too long to read three together are read one by one.
    std::vector<QuestionRecord> longer = Questions("Historia", 6);
    for (QuestionRecord& r : longer)
        r.text += std::string(13000, 'x');
    WriteSubject(paths, longer);
    const SubjectFilesOpen longFiles(paths);
    EXPECT_EQ(longFiles.FindNear(KeyOf(longer[3]), 3, 2), 3u);
    EXPECT_EQ(longFiles.FindNear(KeyOf(longer[3]), 5, 2), 3u);
    EXPECT_EQ(longFiles.FindNear(KeyOf(longer[4]), 5, 2), 4u);
    // Text left after the last indexed question is no part of it.
    WriteSubject(paths, records);
    testing::WriteBytes(paths.questionFile, testing::ReadBytes(paths.questionFile) +
                                                BuildQuestionRecord(Question("X", 9)));
    EXPECT_EQ(SubjectFilesOpen(paths).FindNear(KeyOf(records[11]), 10, 2), 11u);
}

TEST_F(SubjectKeysTest, FreshKeysAreReusedAndStaleOnesComputedAgain) {
    WriteSubject(paths, Questions("Historia", 3));
    KeysOrigin origin{};
    const auto first = KeysOfSubject(store.get(), "Historia", paths, &origin);
    ASSERT_TRUE(first);
    EXPECT_EQ(origin, KeysOrigin::Computed);

    // Stored: the record answers, even with keys it could not compute from this file.
    SubjectKeys planted = *first;
    planted.keys[0] = std::string(64, 'f');
    ASSERT_TRUE(store->SaveSubjectKeys("Historia", planted));
    const auto again = KeysOfSubject(store.get(), "Historia", paths, &origin);
    ASSERT_TRUE(again);
    EXPECT_EQ(origin, KeysOrigin::Stored);
    EXPECT_EQ(again->keys[0], std::string(64, 'f'));

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"same size, newer time",
         [&] {
             std::string bytes = testing::ReadBytes(paths.questionFile);
             bytes[0] = 'h'; // "historia 0": the same length
             testing::WriteBytes(paths.questionFile, bytes);
             struct utimbuf times {
                 1'900'000'000, 1'900'000'000
             };
             ASSERT_EQ(::utime(paths.questionFile.c_str(), &times), 0);
         }},
        {"same time, other size",
         [&] {
             struct stat before {};
             ASSERT_EQ(::stat(paths.questionFile.c_str(), &before), 0);
             WriteSubject(paths, Questions("Historia", 4));
             struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, paths.questionFile.c_str(), times, 0), 0);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const auto current = KeysOfSubject(store.get(), "Historia", paths);
        ASSERT_TRUE(current);
        planted = *current;
        planted.keys[0] = std::string(64, 'f');
        ASSERT_TRUE(store->SaveSubjectKeys("Historia", planted));
        change.apply();
        const auto rebuilt = KeysOfSubject(store.get(), "Historia", paths, &origin);
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(origin, KeysOrigin::Computed);
        EXPECT_EQ(rebuilt->keys, ComputeSubjectKeys(paths)->keys);
        EXPECT_NE(rebuilt->keys[0], std::string(64, 'f'));
        // And kept: the next call reads them back.
        KeysOfSubject(store.get(), "Historia", paths, &origin);
        EXPECT_EQ(origin, KeysOrigin::Stored);
    }
}

TEST_F(SubjectKeysTest, WithoutAStoreOrWithoutFilesNothingBreaks) {
    // No files: an empty subject, as everywhere in the bank.
    const auto none = KeysOfSubject(store.get(), "Historia", paths);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->keys.empty());
    WriteSubject(paths, Questions("Historia", 2));
    KeysOrigin origin{};
    const auto keys = KeysOfSubject(nullptr, "Historia", paths, &origin);
    ASSERT_TRUE(keys);
    EXPECT_EQ(origin, KeysOrigin::Computed);
    EXPECT_EQ(keys->keys.size(), 2u);
    // An index that names a question past the end of the file cannot give keys.
    std::string index = testing::ReadBytes(paths.indexFile);
    testing::PutLE32(index, 8, 1'000'000);
    testing::WriteBytes(paths.indexFile, index);
    EXPECT_EQ(ComputeSubjectKeys(paths), std::nullopt);
    EXPECT_EQ(QuestionKeyAt(paths, 1), std::nullopt);
}

} // namespace
} // namespace vexamo
