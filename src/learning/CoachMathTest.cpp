// The study coach's mathematics against values worked by hand from the published definitions:
// the forgetting curve, the first review and one review of each grade, the chance of a lucky
// guess, when a guess pays, the exact chance of passing, and the exam forecast.

#include "learning/ExamForecast.h"
#include "learning/Fsrs.h"
#include "learning/GuessAdvice.h"
#include "learning/ReviewPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

namespace vexamo {
namespace {

// Milliseconds in a day, 24·60·60·1000, the unit of every Ms time in these tests.
constexpr std::int64_t kDay = 86'400'000;

// --- The forgetting curve ------------------------------------------------------------------

struct CurveCase {
    double days;
    double stability;
    double recall;
};

// Recall is 1 right after a review and 0.9 once the elapsed days equal the stability, whatever the
// stability; the other cases pin the curve's values in between and long after.
TEST(Fsrs, ForgettingCurveAtSeveralElapsedTimes) {
    const CurveCase cases[] = {
        {0, 1, 1.0},                      // just reviewed
        {1, 1, 0.9},                      // at t = S recall is 90 % by definition
        {10, 10, 0.9},                    //
        {5, 2.3065, 0.8388614268145294},  //
        {30, 8.2956, 0.7917787593364196}, //
        {100, 1, 0.4923224255829389},     // long after
    };
    const Fsrs model;
    for (const CurveCase& c : cases)
        EXPECT_NEAR(model.Recall(c.days, c.stability), c.recall, 1e-9)
            << c.days << " days, S " << c.stability;
}

// IntervalFor gives the days after which recall falls to the target. At 0.9 that is the stability
// itself, and a lower target of 0.8 stretches 10 days of stability to about 33.
TEST(Fsrs, IntervalIsTheInverseOfTheCurve) {
    const Fsrs model;
    EXPECT_NEAR(model.IntervalFor(10, 0.9), 10.0, 1e-9);
    EXPECT_NEAR(model.IntervalFor(10, 0.8), 33.159597862309816, 1e-6);
    EXPECT_NEAR(model.Recall(model.IntervalFor(4.2, 0.85), 4.2), 0.85, 1e-12);
}

struct FirstCase {
    FsrsGrade grade;
    double stability;
    double difficulty;
};

TEST(Fsrs, FirstReviewOfEachGrade) {
    const FirstCase cases[] = {
        {FsrsGrade::Again, 0.212, 6.4133},
        {FsrsGrade::Hard, 1.2931, 5.112170705601055},
        {FsrsGrade::Good, 2.3065, 2.118103970459015},
        {FsrsGrade::Easy, 8.2956, 1.0}, // 6.4133 − e^2.5 + 1 is below 1: clamped
    };
    const Fsrs model;
    for (const FirstCase& c : cases) {
        // An empty state counts as never reviewed, so each grade's first stability applies and the
        // review time becomes lastReviewMs.
        const MemoryState s = model.Review({}, c.grade, 5 * kDay);
        EXPECT_NEAR(s.stability, c.stability, 1e-9) << static_cast<int>(c.grade);
        EXPECT_NEAR(s.difficulty, c.difficulty, 1e-9) << static_cast<int>(c.grade);
        EXPECT_EQ(s.reviews, 1);
        EXPECT_EQ(s.lastReviewMs, 5 * kDay);
    }
}

// A question first answered right (Good), then reviewed three days later with each grade:
// recall then is 0.8809479557659419.
TEST(Fsrs, OneReviewOfEachGradeThreeDaysLater) {
    const FirstCase cases[] = {
        {FsrsGrade::Again, 0.6368506992409603, 7.394502741279718},
        {FsrsGrade::Hard, 9.234870781784839, 4.752858488532556},
        {FsrsGrade::Good, 13.826903694354572, 2.1112142357853942},
        {FsrsGrade::Easy, 23.883064079156675, 1.0},
    };
    const Fsrs model;
    // First Good on day 10, reviewed on day 13: three days have passed and recall is 0.88 at that
    // review. The grade then sets how far stability moves, with Again shrinking it below the first
    // 2.3065.
    const MemoryState first = model.Review({}, FsrsGrade::Good, 10 * kDay);
    EXPECT_NEAR(model.RecallAt(first, 13 * kDay), 0.8809479557659419, 1e-12);
    for (const FirstCase& c : cases) {
        const MemoryState s = model.Review(first, c.grade, 13 * kDay);
        EXPECT_NEAR(s.stability, c.stability, 1e-9) << static_cast<int>(c.grade);
        EXPECT_NEAR(s.difficulty, c.difficulty, 1e-9) << static_cast<int>(c.grade);
    }
}

TEST(Fsrs, ReviewOnTheSameDayUsesTheShortTermRule) {
    const FirstCase cases[] = {
        {FsrsGrade::Again, 0.7750839828558983, 0},
        {FsrsGrade::Hard, 1.3333787168039835, 0},
        {FsrsGrade::Good, 2.3065, 0}, // never below the stability it had
        {FsrsGrade::Easy, 3.9460540679694778, 0},
    };
    const Fsrs model;
    // The second review comes one hour after the first, on the same day; only stabilities are
    // compared, so the zero difficulties in the cases are never checked.
    const MemoryState first = model.Review({}, FsrsGrade::Good, 10 * kDay + 1000);
    for (const FirstCase& c : cases)
        EXPECT_NEAR(model.Review(first, c.grade, 10 * kDay + 3'600'000).stability, c.stability,
                    1e-9)
            << static_cast<int>(c.grade);
}

// The right answer is always A, so chosen A is right, any other letter is wrong and kBlankAnswer
// is blank; the other row fields keep their defaults.
AnswerRow Answer(std::string key, std::int64_t atMs, char chosen, std::uint8_t certainty = 0,
                 std::string subject = "Historia") {
    AnswerRow row;
    row.questionKey = std::move(key);
    row.subject = std::move(subject);
    row.right = 'A';
    row.chosen = chosen;
    row.certainty = certainty;
    row.answeredAtMs = atMs;
    return row;
}

TEST(Fsrs, GradesOfAnswers) {
    struct Case {
        char chosen;
        std::uint8_t certainty;
        FsrsGrade grade;
    } const cases[] = {
        {'B', 0, FsrsGrade::Again}, {kBlankAnswer, 0, FsrsGrade::Again},
        {'B', 3, FsrsGrade::Again}, // sure and wrong is still wrong
        {'A', 0, FsrsGrade::Good},  {'A', 2, FsrsGrade::Good},
        {'A', 1, FsrsGrade::Hard},  {'A', 3, FsrsGrade::Easy},
    };
    // Certainty grades only right answers (1 Hard, 0 or 2 Good, 3 Easy); any wrong or blank answer
    // is Again.
    for (const Case& c : cases)
        EXPECT_EQ(GradeOfRow(Answer("k", 0, c.chosen, c.certainty)), c.grade)
            << c.chosen << " " << int(c.certainty);
}

TEST(Fsrs, RebuildingFromTheRowsGivesTheSameStates) {
    std::vector<AnswerRow> rows;
    const Fsrs model;
    MemoryState q1;
    const char answers[] = {'A', 'B', 'A', kBlankAnswer, 'A', 'A'};
    for (int i = 0; i < 6; ++i) {
        // Uneven gaps: i = 1 answers at 4 days plus an hour and i = 2 at 6 days plus two hours, so
        // the replay covers varied elapsed times.
        const std::int64_t at = (i * 3 + (i % 2)) * kDay + i * 3'600'000;
        rows.push_back(Answer("q1", at, answers[i]));
        q1 = model.Review(q1, GradeOfRow(rows.back()), at);
        // q2 follows each q1 answer by a minute, always right and sure (Easy), giving the map a
        // second key.
        rows.push_back(Answer("q2", at + 60'000, 'A', 3));
    }
    // RebuildMemory must match the hand fold of Review over q1's rows, and two runs over the same
    // rows must agree field for field.
    const auto once = RebuildMemory(rows);
    const auto again = RebuildMemory(rows);
    ASSERT_EQ(once.size(), 2u);
    EXPECT_DOUBLE_EQ(once.at("q1").stability, q1.stability);
    EXPECT_DOUBLE_EQ(once.at("q1").difficulty, q1.difficulty);
    EXPECT_EQ(once.at("q1").reviews, 6);
    for (const auto& [key, state] : once) {
        EXPECT_EQ(state.stability, again.at(key).stability);
        EXPECT_EQ(state.difficulty, again.at(key).difficulty);
        EXPECT_EQ(state.lastReviewMs, again.at(key).lastReviewMs);
    }
}

// --- Luck ------------------------------------------------------------------------------------

TEST(Luck, ChanceOfAGuessAndOfARightAnswer) {
    struct Case {
        int answers;
        std::uint8_t struck;
        double chance;
    } const cases[] = {
        {4, 0, 0.25},       {5, 0, 0.2},           {4, 0b0001, 1.0 / 3},
        {4, 0b0101, 0.5},   {5, 0b00110, 1.0 / 3}, {4, 0b0111, 1.0}, // one answer left
        {4, 0b1111, 0.25},  // all struck out: nothing ruled out
        {4, 0b10000, 0.25}, // a fifth answer the question does not have
    };
    // struck is a bit mask over the answers, and the chance is one over the answers left: 0b0101
    // of four leaves two, giving 1/2. Striking every answer falls back to 1/answers, and bits past
    // the question's answers are ignored.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ChanceOfGuess(c.answers, c.struck), c.chance)
            << c.answers << " " << int(c.struck);
    // With four answers an observed 90 % right means about 86.7 % true recall.
    EXPECT_NEAR(ChanceOfRightAnswer(0.8666666666666667, 0.25), 0.9, 1e-12);
}

// --- When a guess pays ------------------------------------------------------------------------

TEST(Guessing, ValueOfAGuess) {
    struct Case {
        int answers, ruledOut, divisor;
        double value;
        bool pays;
    } const cases[] = {
        {4, 0, 3, 0.0, false},       // exactly fair
        {4, 1, 3, 1.0 / 9, true},    // +0.111
        {4, 2, 3, 1.0 / 3, true},    // +0.333
        {5, 0, 4, 0.0, false},       //
        {5, 0, 3, -1.0 / 15, false}, // 0.2 − 0.8/3
        {4, 0, 2, -0.125, false},    //
        {4, 0, 0, 0.25, true},       // no penalty: a guess always pays
    };
    // With k answers, e ruled out and divisor N, the value is p − (1 − p)/N where p = 1/(k − e).
    // Four answers, one ruled out and N 3 give 1/3 − 2/9 = 1/9. A guess pays only when the value
    // is above zero, so the exactly fair case does not.
    for (const auto& c : cases) {
        EXPECT_NEAR(GuessValue(c.answers, c.ruledOut, c.divisor), c.value, 1e-12)
            << c.answers << " " << c.ruledOut << " " << c.divisor;
        EXPECT_EQ(GuessPays(c.answers, c.ruledOut, c.divisor), c.pays)
            << c.answers << " " << c.ruledOut << " " << c.divisor;
    }
}

TEST(Guessing, TableCoversFourAndFiveAnswers) {
    const auto table = GuessTable(3);
    // Rows run k = 4 and then k = 5, ruling out up to k − 2 answers. Index 2 is four answers with
    // two ruled out, and index 3 starts the five-answer rows.
    ASSERT_EQ(table.size(), 3u + 4u); // k = 4: e = 0..2; k = 5: e = 0..3
    EXPECT_EQ(table[0].answers, 4);
    EXPECT_EQ(table[2].ruledOut, 2);
    EXPECT_NEAR(table[2].value, 1.0 / 3, 1e-12);
    EXPECT_EQ(table[3].answers, 5);
    EXPECT_FALSE(table[3].pays); // 5 answers, N = 3: p = 0.2 < 0.25
    EXPECT_FALSE(table[4].pays); // one ruled out: p = 1/4, not above 1/4
    EXPECT_TRUE(table[5].pays);  // two ruled out: p = 1/3
}

// doubtful[e] counts doubtful questions with e answers ruled out, and passNumerator is the pass
// mark. chances lists each choice's pass chance, from answering only the sure ones to answering
// all.
struct PassCase {
    const char* name;
    int sure;
    std::vector<int> doubtful; // by answers ruled out
    std::int64_t pass;
    std::vector<double> chances; // from "only the sure ones" to "all"
    std::size_t best;
};

TEST(Guessing, ExactChanceOfPassing) {
    // 100 questions, four answers, one right answer per three wrong.
    const PassCase cases[] = {
        {"from the notes", 52, {28, 20, 0}, 50, {1.0, 0.9395535393758359, 0.845814969324447}, 0},
        {"near the cut, a blind guess of value 0", 48, {4, 0, 0}, 50, {0.0, 0.05078125}, 1},
        {"on the cut, a guess of value +1/3", 50, {0, 0, 3}, 50, {1.0, 0.875}, 0},
        {"nothing doubtful", 60, {0, 0, 0}, 50, {1.0}, 0},
    };
    // Second case: 48 sure plus r right of 4 blind guesses passes when 48 + r − (4 − r)/3 ≥ 50, so
    // r ≥ 3, giving 4·(1/4)³·(3/4) + (1/4)⁴ = 13/256. Third case: three guesses at 1/2 need one
    // right, 1 − 1/8 = 0.875. A choice appears only for a non-empty doubtful group, most ruled out
    // first.
    for (const PassCase& c : cases) {
        AnswerPlan plan;
        plan.answers = 4;
        plan.divisor = 3;
        plan.sure = c.sure;
        plan.doubtful = c.doubtful;
        plan.passNumerator = c.pass;
        const auto choices = PassChances(plan);
        ASSERT_EQ(choices.size(), c.chances.size()) << c.name;
        for (std::size_t i = 0; i < choices.size(); ++i)
            EXPECT_NEAR(choices[i].passChance, c.chances[i], 1e-9) << c.name << " choice " << i;
        // BestChoice is the index of the highest pass chance: blind guessing wins just below the
        // cut, and answering only the sure ones wins on it.
        EXPECT_EQ(BestChoice(choices), c.best) << c.name;
    }
}

TEST(Guessing, ChoicesAreNamedAndCounted) {
    AnswerPlan plan;
    plan.sure = 52;
    plan.doubtful = {28, 20, 5};
    plan.passNumerator = 50;
    // answers and divisor keep their defaults, which the expected net below reads as four answers
    // and N 3.
    const auto choices = PassChances(plan);
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(ChoiceText(plan, choices[0]), "Solo las seguras");
    EXPECT_EQ(ChoiceText(plan, choices[1]), "También las de 2 descartadas");
    EXPECT_EQ(ChoiceText(plan, choices[2]), "También las de 1 descartada");
    EXPECT_EQ(ChoiceText(plan, choices[3]), "Todas");
    // Answered counts the sure ones plus every doubtful group taken: 52 + 5 = 57, and 52 + 5 + 20
    // + 28 = 105.
    EXPECT_EQ(choices[1].answered, 57);
    EXPECT_EQ(choices[3].answered, 105);
    // Expected net: 52 + 5·(1/2 − 1/6) + 20·(1/3 − 2/9) + 28·0.
    EXPECT_NEAR(choices[3].expectedNet, 52 + 5.0 / 3 + 20.0 / 9, 1e-9);
}

TEST(Guessing, BlanksGuessedAtTheUsersOwnRate) {
    // For n blanks at rate r the expected points are n·(r − (1 − r)/N); a rate of 0.25 with N 3 is
    // exactly fair, giving 0.
    EXPECT_NEAR(EffectOfGuessingBlanks(6, 0.5, 3).expectedPoints, 6 * (0.5 - 0.5 / 3), 1e-12);
    EXPECT_NEAR(EffectOfGuessingBlanks(9, 0.2, 3).expectedPoints, 9 * (0.2 - 0.8 / 3), 1e-12);
    EXPECT_NEAR(EffectOfGuessingBlanks(4, 0.25, 3).expectedPoints, 0.0, 1e-12);
}

// --- The forecast ----------------------------------------------------------------------------

TEST(Forecast, FirstSeenAnswersOnly) {
    const std::vector<AnswerRow> rows{
        Answer("q1", 1, 'B'), Answer("q1", 2, 'A'),
        Answer("q2", 3, 'A'), Answer("q3", 4, kBlankAnswer, 0, "Derecho"),
        Answer("q2", 5, 'B'),
    };
    // Only each key's first row counts: q1's first answer is wrong, q2's right, and their later
    // rows are ignored; q3's blank goes to Derecho.
    const auto tallies = FirstSeenTallies(rows);
    EXPECT_EQ(tallies.at("Historia").right, 1);
    EXPECT_EQ(tallies.at("Historia").wrong, 1);
    EXPECT_EQ(tallies.at("Historia").blank, 0);
    EXPECT_EQ(tallies.at("Derecho").blank, 1);
}

TEST(Forecast, ChanceOfANewQuestionLeansOnTheSubject) {
    // Prior: 20 answers' worth of the share over every subject, (30 + 1) / (60 + 3).
    const std::map<std::string, AnswerTally> tallies{{"Historia", {20, 20, 0}},
                                                     {"Derecho", {10, 10, 0}}};
    // Prior of 20 answers at the all-subject share 31/63: Historia gets (20 + prior)/(40 + 20), an
    // unseen subject gets prior/20 = 31/63, and no tallies at all give 1/3.
    const double prior = 20.0 * 31 / 63;
    EXPECT_NEAR(FirstSeenChance(tallies, "Historia"), (20 + prior) / 60, 1e-12);
    EXPECT_NEAR(FirstSeenChance(tallies, "Arte"), prior / 20, 1e-12);
    EXPECT_NEAR(FirstSeenChance({}, "Arte"), 1.0 / 3, 1e-12);
}

TEST(Forecast, OneQuestionWithoutAnswersIsEvenOdds) {
    // No answers: right, wrong and blank each 1/3.
    const ExamForecast penalty({{"Historia", 1}}, 3, {});
    EXPECT_FALSE(penalty.EnoughData());
    EXPECT_EQ(penalty.MissingAnswers(), 100);
    EXPECT_NEAR(penalty.PassChance(10), 1.0 / 3, 1e-12);
    EXPECT_NEAR(penalty.PassChance(0), 2.0 / 3, 1e-12);
    EXPECT_NEAR(penalty.Low(), -10.0 / 3, 1e-12);
    EXPECT_NEAR(penalty.Median(), 0.0, 1e-12);
    EXPECT_NEAR(penalty.High(), 10.0, 1e-12);

    // With no penalty a wrong answer scores 0, so the lowest mark is 0.
    const ExamForecast none({{"Historia", 1}}, 0, {});
    EXPECT_NEAR(none.PassChance(5), 1.0 / 3, 1e-12);
    EXPECT_NEAR(none.Low(), 0.0, 1e-12);
}

TEST(Forecast, TwoQuestionsFollowTheDirichletMultinomial) {
    // 96 right of 96 first seen: prior (20·97/99, 20/99, 20/99), posterior right 96 + 1940/99.
    const ExamForecast f({{"Historia", 2}}, 3, {{"Historia", {96, 0, 0}}});
    // 96 right of 96 makes the right share (96 + 1)/(96 + 3) = 97/99, a pseudo-count of 20·97/99 =
    // 1940/99, and a total of 96 + 20 = 116. A 10 needs both questions right: a1(a1 + 1)/(a(a +
    // 1)).
    const double a1 = 96 + 1940.0 / 99;
    const double a = 116;
    EXPECT_NEAR(f.PassChance(10), a1 * (a1 + 1) / (a * (a + 1)), 1e-12);
    EXPECT_NEAR(std::accumulate(f.Distribution().begin(), f.Distribution().end(), 0.0), 1.0, 1e-12);
}

TEST(Forecast, ManyAnswersGiveANarrowIntervalAroundTheShares) {
    // 60 % right, 30 % wrong, 10 % blank: net 0.6 − 0.3/3 = 0.5 per question, a 5 over 10.
    const ExamForecast f({{"Historia", 60}, {"Derecho", 40}}, 3,
                         {{"Historia", {144, 72, 24}}, {"Derecho", {96, 48, 16}}});
    EXPECT_TRUE(f.EnoughData());
    EXPECT_EQ(f.FirstSeenAnswers(), 400);
    EXPECT_EQ(f.Questions(), 100);
    EXPECT_NEAR(f.ExpectedMark(), 5.0, 0.05);
    EXPECT_NEAR(f.Median(), 5.0, 0.15);
    EXPECT_LT(f.Low(), f.Median());
    EXPECT_GT(f.High(), f.Median());
    // About ±0.7 around 5 for 100 questions: the binomial spread and the posterior's.
    EXPECT_GT(f.High() - f.Low(), 1.0);
    EXPECT_LT(f.High() - f.Low(), 2.5);
    EXPECT_NEAR(f.PassChance(f.Median()), 0.5, 0.06);
}

std::vector<AnswerRow> GeneralTest(const std::string& id, int first, int count, bool right,
                                   std::int64_t atMs) {
    std::vector<AnswerRow> rows;
    for (int i = 0; i < count; ++i) {
        AnswerRow row = Answer("k" + std::to_string(first + i), atMs + i, right ? 'A' : 'B');
        row.testId = id;
        row.position = i;
        row.examType = "Auxiliar";
        row.mode = LearningMode::General;
        rows.push_back(row);
    }
    return rows;
}

TEST(Forecast, PastTestsAreJudgedByTheirOwnForecast) {
    // 120 questions, all right; then a test all right (inside) and one all wrong (outside).
    std::vector<AnswerRow> rows = GeneralTest("t1", 0, 120, true, 0);
    for (const auto& r : GeneralTest("t2", 1000, 10, true, kDay))
        rows.push_back(r);
    for (const auto& r : GeneralTest("t3", 2000, 10, false, 2 * kDay))
        rows.push_back(r);
    const ForecastCheck check = CheckPastForecasts(rows, "Auxiliar", 3);
    EXPECT_EQ(check.tests, 2); // the first test had no answers before it
    EXPECT_EQ(check.inside, 1);
    // Only tests of the given exam type are judged.
    EXPECT_EQ(CheckPastForecasts(rows, "Otro", 3).tests, 0);
}

TEST(Forecast, APastTestWhoseAnswersChangedIsJudgedByItsFinalAnswers) {
    // Going back, a test's answers can change until it ends: at each position the last row is
    // the answer graded. All wrong first, then all changed to right: inside.
    std::vector<AnswerRow> rows = GeneralTest("t1", 0, 120, true, 0);
    for (const auto& r : GeneralTest("t2", 1000, 10, false, kDay))
        rows.push_back(r);
    // Same ten keys and positions as the wrong rows, 100 ms later, so the later row is the final
    // answer at each position.
    for (const auto& r : GeneralTest("t2", 1000, 10, true, kDay + 100))
        rows.push_back(r);
    const ForecastCheck check = CheckPastForecasts(rows, "Auxiliar", 3);
    EXPECT_EQ(check.tests, 1);
    EXPECT_EQ(check.inside, 1);
}

TEST(Forecast, OverTheWeeks) {
    std::vector<AnswerRow> rows = GeneralTest("t1", 0, 60, true, 0);
    for (const auto& r : GeneralTest("t2", 100, 60, false, 8 * kDay))
        rows.push_back(r);
    // Points run from 7 days up to now, 15 days. The first sees only t1's 60 answers, too few, and
    // the last sees all 120.
    const auto points = ForecastOverWeeks(rows, {{"Historia", 10}}, 3, 15 * kDay);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].atMs, 7 * kDay);
    EXPECT_FALSE(points[0].enoughData);
    EXPECT_TRUE(points[2].enoughData);
    EXPECT_GT(points[0].median, points[2].median); // all right, then half wrong
    EXPECT_EQ(points[2].atMs, 15 * kDay);
}

// --- The day's review ------------------------------------------------------------------------

TEST(Review, DueQuestionsLowestRecallFirst) {
    // q1 right on day 0 (S 2.3065), q2 wrong on day 0 (S 0.212), q3 right on day 9 (fresh),
    // q4 of another subject, wrong.
    const std::vector<AnswerRow> rows{
        Answer("q1", 0, 'A'),
        Answer("q2", 1000, 'B'),
        Answer("q3", 9 * kDay, 'A'),
        Answer("q4", 2000, 'B', 0, "Derecho"),
    };
    const std::int64_t now = 10 * kDay;
    // A question is due when its recall is below the retention 0.9, and the list runs from lowest
    // recall up. q3, answered a day earlier, is still above it, and the subject filter leaves q4
    // out; an empty filter takes every subject.
    const auto due = DueQuestions(rows, {"Historia"}, now, 0.9);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].key, "q2");
    EXPECT_EQ(due[1].key, "q1");
    EXPECT_NEAR(due[1].recall, Fsrs().Recall(10.0, 2.3065), 1e-9);
    EXPECT_EQ(DueQuestions(rows, {}, now, 0.9).size(), 3u);
    // A lower retention asks for fewer: q1's recall 0.73 is above 0.7.
    EXPECT_EQ(DueQuestions(rows, {"Historia"}, now, 0.7).size(), 1u);
}

TEST(Review, RetentionStaysInItsRange) {
    // Retention is held within 0.80 to 0.97, and NaN falls back to 0.90.
    EXPECT_DOUBLE_EQ(ClampRetention(0.5), 0.80);
    EXPECT_DOUBLE_EQ(ClampRetention(0.99), 0.97);
    EXPECT_DOUBLE_EQ(ClampRetention(0.85), 0.85);
    EXPECT_DOUBLE_EQ(ClampRetention(std::nan("")), 0.90);
}

TEST(Review, NewQuestionsLeftToday) {
    const std::vector<AnswerRow> rows{
        Answer("old", 0, 'A'),
        Answer("old", 3 * kDay + 5, 'A'), // seen before today
        Answer("n1", 3 * kDay + 10, 'B'),
        Answer("n2", 3 * kDay + 20, 'A'),
        Answer("n1", 3 * kDay + 30, 'A'), // twice today, one new question
    };
    // n1 and n2 were first answered on day 3, so 20 − 2 = 18 remain; old was first seen on day 0,
    // and n1's second answer does not count again. On day 4 nothing is used yet, and a limit below
    // the count used stops at 0.
    EXPECT_EQ(NewQuestionsLeftToday(rows, 3 * kDay + 40, 20), 18);
    EXPECT_EQ(NewQuestionsLeftToday(rows, 4 * kDay, 20), 20);
    EXPECT_EQ(NewQuestionsLeftToday(rows, 3 * kDay + 40, 1), 0);
}

TEST(Review, NewQuestionsSharedOutLikeTheExam) {
    struct Case {
        int count;
        std::vector<SubjectDraw> exam;
        std::vector<int> shares;
    } const cases[] = {
        {20, {{"A", 20}, {"B", 2}, {"C", 18}}, {10, 1, 9}},
        {20, {{"A", 1}, {"B", 1}, {"C", 1}}, {7, 7, 6}},
        {3, {{"A", 50}, {"B", 30}, {"C", 20}}, {1, 1, 1}}, // 1.5, 0.9, 0.6
        {5, {{"A", 0}, {"B", 0}}, {0, 0}},
        {0, {{"A", 3}}, {0}},
    };
    // The cases follow a largest-remainder split: 3 over 50/30/20 gives 1.5, 0.9 and 0.6, floors
    // 1, 0 and 0, and the two left over go to 0.9 and 0.6. Ties favour earlier subjects, as in 7,
    // 7, 6, and zero counts give zeros.
    for (const Case& c : cases)
        EXPECT_EQ(ShareOut(c.count, c.exam), c.shares) << c.count;
}

} // namespace
} // namespace vexamo
