// Drawing a "Preguntas falladas" test from the learning record and the bank.

#include "learning/FailedTest.h"

#include "learning/FailedTestSupport.h"
#include "learning/SubjectKeys.h"

#include "../../tests/support/LearningStores.h"

#include <gtest/gtest.h>

#include <set>

namespace vexamo {
namespace {

using namespace failedtest;

class FailedTestDraw : public TwoSubjects {
  protected:
    void SetUp() override {
        SetUpSubjects(10);
        for (std::size_t s = 0; s < names.size(); ++s)
            subjects.push_back({static_cast<int>(s), names[s], paths[s]});
        options.user = "ana";
        options.subjects = subjects;
    }
    // A wrong answer of ana to question q of subject s, given when it was number `number`.
    void Fail(int s, int q, int number = -1, const std::string& user = "ana") {
        rows.push_back(Answer(Key(s, q), 'B', Noon(0) + static_cast<std::int64_t>(rows.size()),
                              "t1", names[static_cast<std::size_t>(s)], number < 0 ? q : number,
                              user));
    }
    FailedDrawResult Draw() {
        EXPECT_TRUE(store->Record(rows)) << store->ErrorText();
        rows.clear();
        Mt19937Random random(42);
        return DrawFailedTest(*store, options, random, plan);
    }
    std::set<std::pair<int, int>> Drawn() const {
        const auto shown = Shown(plan);
        return {shown.begin(), shown.end()};
    }

    std::vector<FailedSubject> subjects;
    FailedTestOptions options;
    TestPlan plan;
};

TEST_F(FailedTestDraw, DrawsEveryFailedQuestionOfTheChosenSubjectsAndNoOther) {
    Fail(0, 2);
    Fail(0, 7);
    Fail(1, 4);
    Fail(1, 5, -1, "otro"); // another user's
    rows.push_back(Answer(KeyOf(records[0][3]), 'A', Noon(0), "t1", "Historia", 3)); // right
    const auto result = Draw();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.failed, 3);
    EXPECT_EQ(Drawn(), (std::set<std::pair<int, int>>{{0, 2}, {0, 7}, {1, 4}}));
    // Found where they were answered: no subject's keys were needed.
    EXPECT_EQ(result.subjectsKeyed, 0);

    options.subjects = {subjects[1]}; // a specific test of "Ciencias"
    ASSERT_TRUE(Draw().ok());
    EXPECT_EQ(Drawn(), (std::set<std::pair<int, int>>{{1, 4}}));
}

TEST_F(FailedTestDraw, TakesAsManyAsAskedForAtRandomAndGroupsOnRequest) {
    for (int q = 0; q < 10; ++q) {
        Fail(0, q);
        Fail(1, q);
    }
    options.target = 6;
    auto result = Draw();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.drawn, 6);
    EXPECT_EQ(Drawn().size(), 6u);
    const auto firstDraw = Drawn();
    Mt19937Random other(7);
    ASSERT_TRUE(DrawFailedTest(*store, options, other, plan).ok());
    EXPECT_NE(Drawn(), firstDraw); // a different seed, a different test

    options.target = 12;
    options.grouping = true;
    ASSERT_TRUE(Draw().ok());
    ASSERT_EQ(plan.length, 12);
    for (int p = 1; p < plan.length; ++p)
        EXPECT_LE(plan.AtPosition(p - 1).subjectNumber, plan.AtPosition(p).subjectNumber);

    options.target = 201;
    options.grouping = false;
    EXPECT_TRUE(Draw().ok()); // only 20 failed: a test of 20
    EXPECT_EQ(plan.length, 20);
}

TEST_F(FailedTestDraw, AMovedQuestionIsFoundByItsKeyAndARemovedOneIsLeftOut) {
    Fail(0, 2);
    Fail(0, 5);
    ASSERT_TRUE(store->Record(rows));
    rows.clear();
    // Questions 0 and 2 removed: 2 is gone and 5 is now 3.
    std::vector<QuestionRecord> now;
    for (int q = 0; q < 10; ++q)
        if (q != 0 && q != 2)
            now.push_back(records[0][static_cast<std::size_t>(q)]);
    WriteSubject(subjects[0].paths, now);
    const auto result = Draw();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(Drawn(), (std::set<std::pair<int, int>>{{0, 3}})); // old 5, now 3
    EXPECT_EQ(result.subjectsKeyed, 1);
    // The keys it computed are kept for the next draw.
    SubjectKeys stored;
    bool found = false;
    ASSERT_TRUE(store->LoadSubjectKeys("Historia", stored, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(stored.keys.size(), 8u);
}

TEST_F(FailedTestDraw, AQuestionMovedByAFewIsFoundNearItsNumberWithoutTheSubjectsKeys) {
    // Historia's 100 questions; question q answered when it was number `answeredAt`, then
    // questions put in front of it (+) or taken out (-).
    struct Case {
        const char* what;
        int q, answeredAt, shift;
        std::optional<int> found; // its number now
        int keyed;                // subjects whose keys were needed
    };
    for (const Case& c : {
             Case{"3 put in front", 40, 40, +3, 43, 0},
             Case{"2 taken out in front", 40, 40, -2, 38, 0},
             Case{"the last one, 3 put in front", 99, 99, +3, 102, 0},
             Case{"the first one, answered as number 2", 0, 2, 0, 0, 0},
             Case{"64 put in front: at the edge", 10, 10, +64, 74, 0},
             Case{"70 put in front: found by its key", 10, 10, +70, 80, 1},
             Case{"taken out itself: not found", 40, 40, 0, std::nullopt, 1},
         }) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store->DeleteUser("ana"));
        std::vector<QuestionRecord> before = Questions("Historia", 100);
        WriteSubject(paths[0], before);
        records[0] = before;
        Fail(0, c.q, c.answeredAt);
        Fail(1, 1); // and one of Ciencias, in place
        ASSERT_TRUE(store->Record(rows));
        rows.clear();
        std::vector<QuestionRecord> now = before;
        if (!c.found)
            now.erase(now.begin() + c.q);
        for (int k = 0; k < c.shift; ++k)
            now.insert(now.begin(), Question("Nueva", k));
        now.erase(now.begin(), now.begin() + std::max(0, -c.shift));
        WriteSubject(paths[0], now);
        // No keys stored: a draw that needs them computes them.
        ASSERT_TRUE(store->SaveSubjectKeys("Historia", SubjectKeys{}));

        const auto result = Draw();
        std::set<std::pair<int, int>> expected{{1, 1}};
        if (c.found)
            expected.insert({0, *c.found});
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.failed, 2);
        EXPECT_EQ(Drawn(), expected);
        EXPECT_EQ(result.subjectsKeyed, c.keyed);
        SubjectStamp stamp;
        bool stored = false;
        ASSERT_TRUE(store->LoadSubjectStamp("Historia", stamp, stored));
        EXPECT_EQ(stamp.count, c.keyed ? now.size() : 0u) << "keys stored only when needed";
    }
}

TEST_F(FailedTestDraw, MovedQuestionsAreLookedUpInTheStoredKeysWhileTheFileIsUnchanged) {
    // Answered when they were numbers 200 and 90: now neither there nor near (beyond
    // kNearbyReach of every question of the subject).
    Fail(0, 2, 200);
    Fail(1, 4, 90);
    // Keys stored for the files as they are, which say Historia's question 2 is number 8 and
    // Ciencias' 4 is number 9: a draw that looks them up finds them there, not by hashing.
    for (int s = 0; s < 2; ++s) {
        auto keys = ComputeSubjectKeys(paths[static_cast<std::size_t>(s)]);
        ASSERT_TRUE(keys);
        const int q = s == 0 ? 2 : 4;
        std::swap(keys->keys[static_cast<std::size_t>(q)], keys->keys[s == 0 ? 8 : 9]);
        ASSERT_TRUE(store->SaveSubjectKeys(names[static_cast<std::size_t>(s)], *keys));
    }
    auto result = Draw();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.subjectsKeyed, 2);
    EXPECT_EQ(Drawn(), (std::set<std::pair<int, int>>{{0, 8}, {1, 9}}));

    // Once Historia's file changes, its keys are computed again (the question is found where
    // it really is) and stored; Ciencias' stay as they were.
    std::vector<QuestionRecord> now = records[0];
    now.push_back(Question("Historia", 10));
    WriteSubject(paths[0], now);
    result = Draw();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(Drawn(), (std::set<std::pair<int, int>>{{0, 2}, {1, 9}}));
    SubjectKeys stored;
    bool found = false;
    ASSERT_TRUE(store->LoadSubjectKeys("Historia", stored, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(stored.keys.size(), 11u);
    EXPECT_EQ(stored.keys[2], Key(0, 2));
}

TEST_F(FailedTestDraw, AStoreThatCannotBeReadIsSaidAndLeavesThePlan) {
    testing::DeadStore dead("disco no disponible", "SQLite: /datos/aprendizaje.sqlite");
    plan.length = 3;
    Mt19937Random random(1);
    for (const bool keys : {false, true}) {
        SCOPED_TRACE(keys);
        if (keys)
            options.keys = {Key(0, 1)};
        const FailedDrawResult result = DrawFailedTest(dead, options, random, plan);
        EXPECT_EQ(result.status, FailedDrawStatus::StoreFailed);
        EXPECT_EQ(result.error, "disco no disponible");
        EXPECT_EQ(plan.length, 3);
    }
}

TEST_F(FailedTestDraw, NothingFailedGivesItsMessageAndLeavesThePlan) {
    plan.length = 3;
    plan.order[0] = 0;
    rows.push_back(Answer(KeyOf(records[0][1]), 'A', Noon(0), "t1"));
    auto result = Draw();
    EXPECT_EQ(result.status, FailedDrawStatus::NoneFailed);
    EXPECT_EQ(plan.length, 3);
    EXPECT_STREQ(kNoFailedQuestionsMessage,
                 "\nNo hay preguntas falladas en las materias elegidas.");

    // Failed only in a subject the test does not take.
    Fail(1, 1);
    options.subjects = {subjects[0]};
    EXPECT_EQ(Draw().status, FailedDrawStatus::NoneFailed);

    // Failed, but the question is gone from its subject.
    Fail(0, 9);
    WriteSubject(subjects[0].paths, Questions("Historia", 9));
    result = Draw();
    EXPECT_EQ(result.status, FailedDrawStatus::NoneFailed);
    EXPECT_EQ(result.failed, 1);

    options.target = 0;
    EXPECT_EQ(Draw().status, FailedDrawStatus::NothingSelected);
}

TEST_F(FailedTestDraw, MoreThanTwoHundredIsRefused) {
    std::vector<QuestionRecord> many = Questions("Historia", 210);
    WriteSubject(subjects[0].paths, many);
    records[0] = many;
    for (int q = 0; q < 210; ++q)
        Fail(0, q);
    options.target = 205;
    EXPECT_EQ(Draw().status, FailedDrawStatus::TooMany);
    options.target = 200;
    const auto result = Draw();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(plan.length, 200);
}

TEST_F(FailedTestDraw, GivenKeysMakeATestOfExactlyThoseQuestionsFailedNowOrNot) {
    Fail(0, 2, -1, "otro");
    Fail(0, 5, -1, "otro");
    Fail(1, 4, -1, "otro");
    Fail(0, 8, -1, "otro"); // not asked for
    // Question 5 answered right since: out of the failed set, still asked for.
    rows.push_back(Answer(KeyOf(records[0][5]), 'A', Noon(1), "t2", "Historia", 5, "otro"));
    ASSERT_TRUE(store->Record(rows));
    rows.clear();
    // Question 0 of Historia removed: 2 is now 1 and 5 is now 4.
    std::vector<QuestionRecord> now(records[0].begin() + 1, records[0].end());
    WriteSubject(subjects[0].paths, now);
    options.user = "ana"; // who takes the test
    options.keysUser = "otro";
    options.keys = {KeyOf(records[0][5]), KeyOf(records[0][2]), KeyOf(records[1][4]),
                    KeyOf(records[0][2]),  // twice: once
                    KeyOf(records[1][9]),  // never answered: not located
                    std::string(64, '0')}; // no such question
    options.target = 20;
    const auto result = Draw();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.failed, 3);
    EXPECT_EQ(Drawn(), (std::set<std::pair<int, int>>{{0, 1}, {0, 4}, {1, 4}}));

    // Only the chosen subjects.
    options.subjects = {subjects[1]};
    ASSERT_TRUE(Draw().ok());
    EXPECT_EQ(Drawn(), (std::set<std::pair<int, int>>{{1, 4}}));

    // None of them found any more.
    options.keys = {KeyOf(records[0][0])};
    options.subjects = subjects;
    EXPECT_EQ(Draw().status, FailedDrawStatus::NoneFailed);
}

} // namespace
} // namespace vexamo
