// The failed set: which questions a user's answers leave to practise again.

#include "learning/FailedQuestions.h"

#include "learning/FailedTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexamo {
namespace {

using namespace failedtest;

// One answer to question "k". Its time is Noon(day) plus minute*60'000 ms, so a negative minute
// lands before noon of that day.
struct Step {
    char chosen; // 'A' right, 'B' wrong, 0 blank
    int day;     // days after the first
    const char* test;
    int minute = 0; // minutes after noon, for several answers on one day
};

// A rule case: the answers in the order they are written, and whether "k" must still be in the
// failed set after them.
struct RuleCase {
    const char* name;
    std::vector<Step> steps;
    bool failed;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const RuleCase& c) {
    return out << c.name;
}

class FailedRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FailedRule, LastAnswersDecide) {
    const RuleCase& c = GetParam();
    std::vector<AnswerRow> rows;
    for (const Step& s : c.steps)
        rows.push_back(Answer("k", s.chosen, Noon(s.day) + s.minute * 60'000, s.test));
    // Every case uses the one key "k", so the set holds at most one question and its size says
    // whether "k" failed.
    const auto failed = FailedQuestions(rows);
    EXPECT_EQ(failed.size(), c.failed ? 1u : 0u);
    // The answers' order in the input does not matter: their times do.
    std::reverse(rows.begin(), rows.end());
    EXPECT_EQ(FailedQuestions(rows).size(), c.failed ? 1u : 0u);
}

// In the midnight case, the second and third answers fall at 23:59 of day 0 and 00:01 of day 1.
// They share test "t2", so only one right day counts and "k" stays failed. The lambda names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedRule,
    ::testing::Values(
        RuleCase{"only_right", {{'A', 0, "t1"}}, false}, RuleCase{"wrong", {{'B', 0, "t1"}}, true},
        RuleCase{"blank", {{0, 0, "t1"}}, true},
        RuleCase{"right_then_wrong", {{'A', 0, "t1"}, {'B', 1, "t2"}}, true},
        RuleCase{"wrong_then_one_right", {{'B', 0, "t1"}, {'A', 1, "t2"}}, true},
        RuleCase{"wrong_then_two_rights_one_day",
                 {{'B', 0, "t1"}, {'A', 1, "t2"}, {'A', 1, "t3", 30}},
                 true},
        RuleCase{"wrong_then_rights_on_two_days",
                 {{'B', 0, "t1"}, {'A', 1, "t2"}, {'A', 3, "t3"}},
                 false},
        // The relearning inside the failing test counts as that day's right answer.
        RuleCase{"relearnt_in_the_test_then_right_next_day",
                 {{'B', 0, "t1"}, {'A', 0, "t1", 5}, {'A', 1, "t2"}},
                 false},
        RuleCase{"two_days_but_one_test_over_midnight",
                 {{'B', 0, "t1"}, {'A', 0, "t2", 11 * 60 + 59}, {'A', 1, "t2", -11 * 60 + 1}},
                 true},
        RuleCase{"wrong_again_after_one_right_day",
                 {{'B', 0, "t1"}, {'A', 1, "t2"}, {0, 2, "t3"}, {'A', 3, "t4"}},
                 true},
        RuleCase{"wrong_again_after_one_right_day_then_two_days",
                 {{'B', 0, "t1"}, {'A', 1, "t2"}, {'B', 2, "t3"}, {'A', 3, "t4"}, {'A', 5, "t5"}},
                 false},
        RuleCase{"left_the_set_then_wrong_again",
                 {{'B', 0, "t1"}, {'A', 1, "t2"}, {'A', 2, "t3"}, {'B', 4, "t4"}},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// k1 is wrong twice, last at Noon(1) as number 9, so it carries that number and time. k3 is blank,
// while k2 and k4 are only answered right. k1 comes before k3 because its first row does.
TEST(FailedQuestions, EachQuestionOnceWithItsLastSubjectAndNumberInFirstSeenOrder) {
    const std::vector<AnswerRow> rows = {
        Answer("k1", 'B', Noon(0), "t1", "Historia", 4),
        Answer("k2", 'A', Noon(0), "t1", "Historia", 5),
        Answer("k3", 0, Noon(0) + 1, "t1", "Ciencias", 1),
        Answer("k1", 'B', Noon(1), "t2", "Historia", 9), // renumbered since
        Answer("k4", 'A', Noon(1), "t2", "Ciencias", 2),
    };
    const auto failed = FailedQuestions(rows);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].questionKey, "k1");
    EXPECT_EQ(failed[0].subject, "Historia");
    EXPECT_EQ(failed[0].questionNumber, 9);
    EXPECT_EQ(failed[0].lastAnsweredAtMs, Noon(1));
    EXPECT_EQ(failed[1].questionKey, "k3");
    EXPECT_EQ(failed[1].subject, "Ciencias");
}

TEST(FailedQuestions, DaysAreUtcDays) {
    // 23:30 and 00:30 UTC are two days even where the local clock says otherwise.
    const std::int64_t midnight = Noon(1) - kDay / 2;
    // midnight is the start of UTC day 1. The wrong answer is at 22:00, and the right ones are at
    // 23:30 and 00:30, one on each UTC day, in two tests.
    const std::vector<AnswerRow> rows = {
        Answer("k", 'B', midnight - 2 * 3'600'000, "t1"),
        Answer("k", 'A', midnight - 1'800'000, "t2"),
        Answer("k", 'A', midnight + 1'800'000, "t3"),
    };
    // Two right days after the wrong answer take "k" out of the set.
    EXPECT_TRUE(FailedQuestions(rows).empty());
}

} // namespace
} // namespace vexamo
