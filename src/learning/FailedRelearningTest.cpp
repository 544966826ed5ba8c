// The order of a "Preguntas falladas" test: wrong answers come back later until answered right.

#include "learning/FailedRelearning.h"

#include <gtest/gtest.h>

#include <string>

namespace vexamo {
namespace {

// A turn written as its position, with a "*" when it is a repeat.
std::string Written(const std::vector<Turn>& turns) {
    std::string s;
    for (const Turn& t : turns) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(t.position) + (t.repeat ? "*" : "");
    }
    return s;
}

struct RequeueCase {
    const char* name;
    int length;
    bool requeue;
    std::string answers; // one per turn taken: 'r' right, 'w' wrong or blank
    std::string turns;   // every turn shown, in order
};

class Requeue : public ::testing::TestWithParam<RequeueCase> {};

TEST_P(Requeue, WrongAnswersComeBackAfterThreeOthersOrAtTheEnd) {
    const RequeueCase& c = GetParam();
    RelearningQueue queue(c.length, c.requeue);
    std::size_t taken = 0;
    while (queue.Current()) {
        ASSERT_LT(taken, c.answers.size()) << "more turns than answers: " << Written(queue.Turns());
        queue.Answer(c.answers[taken++] == 'r');
    }
    EXPECT_EQ(taken, c.answers.size());
    EXPECT_TRUE(queue.Done());
    EXPECT_EQ(Written(queue.Turns()), c.turns);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Requeue,
    ::testing::Values(RequeueCase{"all_right", 5, true, "rrrrr", "0 1 2 3 4"},
                      RequeueCase{"first_wrong", 6, true, "wrrrrrr", "0 1 2 3 0* 4 5"},
                      RequeueCase{"wrong_twice", 6, true, "wrrrwrrr", "0 1 2 3 0* 4 5 0*"},
                      // Fewer than three left: at the end.
                      RequeueCase{"near_the_end", 4, true, "rrwrr", "0 1 2 3 2*"},
                      RequeueCase{"last_wrong", 3, true, "rrwr", "0 1 2 2*"},
                      RequeueCase{"one_question_until_right", 1, true, "wwr", "0 0* 0*"},
                      RequeueCase{"two_wrong", 5, true, "wwrrrrr", "0 1 2 3 0* 1* 4"},
                      RequeueCase{"without_requeue", 4, false, "wwww", "0 1 2 3"},
                      RequeueCase{"empty", 0, true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Requeue, FirstShowingsKeepThePlanOrder) {
    // Whatever comes back in between, the plan's positions are first shown in order, so the
    // answer sheet is filled exactly as in any test.
    RelearningQueue queue(10, true);
    int nextFirst = 0;
    int step = 0;
    while (auto turn = queue.Current()) {
        if (!turn->repeat) {
            EXPECT_EQ(turn->position, nextFirst++);
        }
        queue.Answer(step++ % 3 != 0);
    }
    EXPECT_EQ(nextFirst, 10);
}

} // namespace
} // namespace vexamo
