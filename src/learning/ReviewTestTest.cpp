// Drawing a "Repaso del día" test from the learning record and the bank, and the review settings
// file.

#include "learning/ReviewTest.h"

#include "learning/FailedTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace vexamo {
namespace {

using namespace failedtest;
using vexamo::testing::TempDir;

class ReviewTestDraw : public TwoSubjects {
  protected:
    void SetUp() override {
        SetUpSubjects(12);
        for (std::size_t s = 0; s < names.size(); ++s)
            subjects.push_back({static_cast<int>(s), names[s], paths[s], 0});
        subjects[0].examQuestions = 30;
        subjects[1].examQuestions = 10;
        options.user = "ana";
        options.subjects = subjects;
        options.nowMs = Noon(20);
    }
    // An answer of `user` to question q of subject s on day `day` (at noon plus `ms`).
    void Answer(int s, int q, bool right, int day, std::int64_t ms = 0,
                const std::string& user = "ana") {
        rows.push_back(failedtest::Answer(Key(s, q), right ? 'A' : 'B', Noon(day) + ms,
                                          "t" + std::to_string(day), subjects[s].name, q, user));
    }
    ReviewDrawResult Draw() {
        EXPECT_TRUE(store->Record(rows)) << store->ErrorText();
        rows.clear();
        Mt19937Random random(7);
        return DrawReviewTest(*store, options, random, plan);
    }
    std::vector<std::pair<int, int>> Shown() const { return TwoSubjects::Shown(plan); }
    std::set<std::string> SeenKeys() {
        std::vector<AnswerRow> all;
        EXPECT_TRUE(store->Rows({"ana", {}, INT64_MIN}, all));
        std::set<std::string> keys;
        for (const AnswerRow& r : all)
            keys.insert(r.questionKey);
        return keys;
    }

    std::vector<ReviewSubject> subjects;
    ReviewTestOptions options;
    TestPlan plan;
};

TEST_F(ReviewTestDraw, DueQuestionsComeFirstLowestRecallFirstThenNoneNew) {
    // Day 0: Historia 0 wrong, Historia 1 right, Ciencias 2 right and again right two hours ago
    // on day 20 (fresh in memory: not due); another user's wrong answer is not ana's.
    Answer(0, 0, false, 0);
    Answer(0, 1, true, 0);
    Answer(1, 2, true, 0);
    Answer(1, 2, true, 20, -2 * 3'600'000);
    Answer(1, 3, false, 5);
    Answer(0, 5, false, 0, 0, "otro");
    options.newPerDay = 0;
    const ReviewDrawResult result = Draw();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.due, 3);
    EXPECT_EQ(result.dueDrawn, 3);
    EXPECT_EQ(result.newDrawn, 0);
    // Wrong 20 days ago, wrong 15 days ago, right 20 days ago: recall rising in that order.
    EXPECT_EQ(Shown(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 3}, {0, 1}}));

    // Right yesterday: its recall (about 0.95) is due only for a retention above it; the one
    // answered two hours ago stays above even the highest.
    Answer(0, 6, true, 19);
    struct Case {
        double retention;
        std::vector<std::pair<int, int>> shown;
    };
    for (const Case& c :
         {Case{0.90, {{0, 0}, {1, 3}, {0, 1}}}, Case{0.97, {{0, 0}, {1, 3}, {0, 1}, {0, 6}}},
          Case{0.99, {{0, 0}, {1, 3}, {0, 1}, {0, 6}}}}) { // taken as 0.97
        SCOPED_TRACE(c.retention);
        options.retention = c.retention;
        ASSERT_TRUE(Draw().ok());
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(ReviewTestDraw, NewQuestionsAreSharedOutAsTheExamDrawsLessThoseFirstSeenToday) {
    // Three questions first seen today already: 8 - 3 = 5 new ones left, 30:10 gives 4 and 1.
    Answer(0, 0, true, 20, -3'600'000);
    Answer(0, 1, true, 20, -3'600'000);
    Answer(1, 0, true, 20, -3'600'000);
    Answer(0, 2, true, 19); // seen yesterday: not new today, and not due yet
    options.newPerDay = 8;
    const std::set<std::string> seen = [&] {
        EXPECT_TRUE(store->Record(rows));
        rows.clear();
        return SeenKeys();
    }();
    const ReviewDrawResult result = Draw();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.newLeft, 5);
    EXPECT_EQ(result.newDrawn, 5);
    std::map<int, int> perSubject;
    std::set<std::pair<int, int>> distinct;
    for (const auto& [s, q] : Shown()) {
        ++perSubject[s];
        distinct.insert({s, q});
        EXPECT_FALSE(seen.contains(Key(s, q))) << s << " " << q;
    }
    EXPECT_EQ(perSubject, (std::map<int, int>{{0, 4}, {1, 1}}));
    EXPECT_EQ(distinct.size(), 5u);

    // A subject with too few unseen questions gives the rest to the others, as far as they
    // have unseen ones: of 20 left, Historia would take 15 and Ciencias 5, but they have 9
    // and 1.
    for (int q = 1; q < 11; ++q)
        Answer(1, q, true, 19);
    options.newPerDay = 23; // 20 left today
    ASSERT_TRUE(Draw().ok());
    perSubject.clear();
    for (const auto& [s, q] : Shown())
        ++perSubject[s];
    EXPECT_EQ(perSubject, (std::map<int, int>{{0, 9}, {1, 1}})); // Historia has only 9 unseen
}

TEST_F(ReviewTestDraw, TheLimitKeepsTheLowestRecallFirstThenNewOnes) {
    Answer(0, 0, false, 0);
    Answer(0, 1, false, 10);
    Answer(1, 0, false, 15);
    options.newPerDay = 10;
    struct Case {
        int limit;
        int dueDrawn, newDrawn;
    };
    for (const Case& c : {Case{1, 1, 0}, Case{3, 3, 0}, Case{5, 3, 2}, Case{0, 3, 10}}) {
        SCOPED_TRACE(c.limit);
        options.limit = c.limit;
        const ReviewDrawResult result = Draw();
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.due, 3);
        EXPECT_EQ(result.dueDrawn, c.dueDrawn);
        EXPECT_EQ(result.newDrawn, c.newDrawn);
        EXPECT_EQ(plan.length, c.dueDrawn + c.newDrawn);
        EXPECT_EQ(Shown().front(), (std::pair<int, int>{0, 0}));
    }
}

TEST_F(ReviewTestDraw, OnlyTheChosenSubjectAndGroupedOnRequest) {
    Answer(0, 0, false, 0);
    Answer(1, 0, false, 0);
    Answer(1, 1, false, 0);
    options.newPerDay = 2;
    // A specific test of Ciencias: its due questions and all the new ones from it.
    options.subjects = {subjects[1]};
    options.subjects[0].examQuestions = 1;
    ASSERT_TRUE(Draw().ok());
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 4u);
    for (const auto& slot : shown)
        EXPECT_EQ(slot.first, 1);

    // Grouped: Historia's (due and new) before Ciencias'.
    options.subjects = subjects;
    options.grouping = true;
    options.newPerDay = 4;
    ASSERT_TRUE(Draw().ok());
    const auto grouped = Shown();
    ASSERT_EQ(grouped.size(), 7u);
    for (std::size_t p = 1; p < grouped.size(); ++p)
        EXPECT_LE(grouped[p - 1].first, grouped[p].first);
}

TEST_F(ReviewTestDraw, AMovedQuestionIsFoundByKeyAndNothingLeftGivesTheMessage) {
    Answer(0, 3, false, 0);
    Answer(0, 4, false, 0);
    ASSERT_TRUE(store->Record(rows));
    rows.clear();
    // Questions 0 and 4 removed: 3 is now 2 and 4 is gone.
    std::vector<QuestionRecord> now = records[0];
    now.erase(now.begin() + 4);
    now.erase(now.begin());
    WriteSubject(subjects[0].paths, now);
    options.newPerDay = 0;
    ReviewDrawResult result = Draw();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.due, 2);
    EXPECT_EQ(Shown(), (std::vector<std::pair<int, int>>{{0, 2}}));

    // Nothing due and no new ones left: the message, the plan as it was.
    options.nowMs = Noon(0) + 60'000;
    result = Draw();
    EXPECT_EQ(result.status, ReviewDrawStatus::NothingToReview);
    EXPECT_EQ(plan.length, 1);
    EXPECT_STREQ(kNothingToReviewMessage, "\nNo hay preguntas que repasar hoy.");
    // No subjects at all.
    options.subjects.clear();
    options.newPerDay = 20;
    EXPECT_EQ(Draw().status, ReviewDrawStatus::NothingToReview);
}

TEST_F(ReviewTestDraw, CountsTheDueQuestionsOfTheSubjects) {
    Answer(0, 0, false, 0);
    Answer(1, 0, false, 0);
    Answer(1, 1, true, 20, -60'000);
    ASSERT_TRUE(store->Record(rows));
    EXPECT_EQ(CountDueQuestions(*store, "ana", {}, Noon(20), 0.9), 2);
    EXPECT_EQ(CountDueQuestions(*store, "ana", {"Ciencias"}, Noon(20), 0.9), 1);
    EXPECT_EQ(CountDueQuestions(*store, "luis", {}, Noon(20), 0.9), 0);
}

TEST(ReviewSettingsFile, KeepsEachUsersSettingsAndReadsWhatItCan) {
    TempDir dir;
    const auto file = dir / kReviewSettingsFileName;
    EXPECT_TRUE(ReadReviewSettings(file).empty()); // no file yet
    std::map<std::string, ReviewSettings> settings = {
        {"ana", {0.85, 12}}, {"Jos\xE9", {0.97, 0}}, {"mal\tnombre", {0.9, 20}}};
    std::string error;
    ASSERT_TRUE(WriteReviewSettings(file, settings, error)) << error;
    settings.erase("mal\tnombre"); // a name the file cannot hold
    EXPECT_EQ(ReadReviewSettings(file), settings);

    std::ofstream(file, std::ios::binary) << "ana\t85\t12\r\n"
                                             "bea\t50\t999\n" // brought into range
                                             "carl\tx\t5\n"   // not a number
                                             "sin tabuladores\n"
                                             "\t90\t20\n"   // no name
                                             "dani\t92\t7"; // no final line end
    const auto read = ReadReviewSettings(file);
    EXPECT_EQ(read, (std::map<std::string, ReviewSettings>{
                        {"ana", {0.85, 12}}, {"bea", {0.80, 200}}, {"dani", {0.92, 7}}}));

    // A folder that cannot be written: an error naming the file, and nothing lost.
    EXPECT_FALSE(WriteReviewSettings(dir / "no existe" / kReviewSettingsFileName, read, error));
    EXPECT_NE(error.find("Vexamo repaso.txt"), std::string::npos);
}

} // namespace
} // namespace vexamo
