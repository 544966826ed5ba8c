#pragma once
// When a guess pays under negative marking. A right answer earns 1, a wrong one loses 1/N
// (N wrong answers cancel one right one), a blank earns 0. Core: no Qt.

#include <cstdint>
#include <string>
#include <vector>

namespace vexamo {

// The expected points of a guess among `answers` answers of which `ruledOut` were ruled out:
// p − (1 − p)/N with p = 1/(answers − ruledOut).
double GuessValue(int answers, int ruledOut, int divisor);
// A guess pays (its expected value is above 0) exactly when p > 1/(N + 1).
bool GuessPays(int answers, int ruledOut, int divisor);

// A row of the table the forecast window shows.
struct GuessTableRow {
    int answers = 4;
    int ruledOut = 0;
    double chance = 0; // p
    double value = 0;  // expected points
    bool pays = false;
};
// k = 4 and 5, e = 0 to k − 2, for the exam type's N.
std::vector<GuessTableRow> GuessTable(int divisor);

// The questions of an exam as the student sees them near the end: the sure answers (taken as
// right), and the doubtful ones by how many answers were ruled out (doubtful[e] questions with
// e ruled out, e = 0 .. answers − 2).
struct AnswerPlan {
    int answers = 4;                  // k
    int divisor = 3;                  // N
    int sure = 0;                     // counted as right
    std::vector<int> doubtful;        // index e: questions with e answers ruled out
    std::int64_t passNumerator = 0;   // the pass mark in net points, as a fraction:
    std::int64_t passDenominator = 1; //   net ≥ passNumerator / passDenominator passes
};

// One choice: answer the sure ones and the doubtful ones with at least `minRuledOut` ruled out
// (minRuledOut = answers − 1 is "only the sure ones").
struct GuessChoice {
    int minRuledOut = 0;
    int answered = 0;       // questions answered
    double passChance = 0;  // exact probability of reaching the pass mark
    double expectedNet = 0; // expected net points
};

// Every choice from "only the sure ones" to "all", in that order (those with the most ruled out
// are added first), with the exact probability of passing (binomial, convolved over the groups).
std::vector<GuessChoice> PassChances(const AnswerPlan& plan);
// The index of the choice with the highest chance of passing (the fewest answers on a tie).
std::size_t BestChoice(const std::vector<GuessChoice>& choices);
// "Solo las seguras", "También las de 2 descartadas", ... "Todas" (UTF-8).
std::string ChoiceText(const AnswerPlan& plan, const GuessChoice& choice);

// After a test: the blanks of kind `ruledOut` (or every blank) guessed at the user's own rate
// for such questions. `rate` is the user's share right when answering such questions.
struct BlankGuessEffect {
    int blanks = 0;
    double rate = 0;
    double expectedPoints = 0; // blanks × (rate − (1 − rate)/N)
};
BlankGuessEffect EffectOfGuessingBlanks(int blanks, double rate, int divisor);

} // namespace vexamo
