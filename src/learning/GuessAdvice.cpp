/*
 * Works out guessing under negative marking: the expected value of one guess, whether it pays, a
 * table for 4 and 5 answers, and the exact chance of passing under each answering plan.
 * PassChances adds groups of doubtful questions from most ruled out to none. For each group it
 * convolves a binomial into the running distribution of right guesses and checks every count
 * against the pass mark in integer units. BestChoice picks a plan and ChoiceText names it.
 */
#include "learning/GuessAdvice.h"

#include <algorithm>
#include <cmath>

namespace vexamo {

namespace {

// A divisor of 0 or less means no penalty: a wrong answer costs nothing.
double Penalty(int divisor) {
    // A divisor of 3 means a wrong answer costs 1/3.
    return divisor > 0 ? 1.0 / divisor : 0.0;
}

double Chance(int answers, int ruledOut) {
    const int left = answers - ruledOut;
    // When no answer is left, the chance is 0.
    return left > 0 ? 1.0 / left : 0.0;
}

// The distribution of the number of right answers among `n` guesses right with chance `p`.
std::vector<double> Binomial(int n, double p) {
    // Working in logs with lgamma keeps factorials from overflowing for large n. For n = 2 and p =
    // 0.5 the result is 0.25, 0.5, 0.25.
    std::vector<double> pmf(static_cast<std::size_t>(n) + 1);
    for (int x = 0; x <= n; ++x) {
        const double logChoose =
            std::lgamma(n + 1.0) - std::lgamma(x + 1.0) - std::lgamma(n - x + 1.0);
        const double logP =
            (x > 0 ? x * std::log(p) : 0.0) + (n - x > 0 ? (n - x) * std::log1p(-p) : 0.0);
        pmf[static_cast<std::size_t>(x)] =
            p >= 1.0 ? (x == n ? 1.0 : 0.0) : std::exp(logChoose + logP);
    }
    return pmf;
}

std::vector<double> Convolve(const std::vector<double>& a, const std::vector<double>& b) {
    // Counts add, so the result covers 0 to (a.size() − 1) + (b.size() − 1) right answers.
    std::vector<double> out(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            out[i + j] += a[i] * b[j];
    return out;
}

} // namespace

double GuessValue(int answers, int ruledOut, int divisor) {
    const double p = Chance(answers, ruledOut);
    // With 4 answers, none ruled out and N = 3: p = 0.25, and the value is 0.25 − 0.75/3 = 0.
    return p - (1.0 - p) * Penalty(divisor);
}

bool GuessPays(int answers, int ruledOut, int divisor) {
    // p > 1/(N + 1)  ⇔  N + 1 > answers − ruledOut, in whole numbers.
    const int left = answers - ruledOut;
    if (left <= 0)
        return false;
    // With 4 answers, none ruled out and N = 3, the test 4 > 4 fails, because an expected value of
    // exactly 0 does not pay. With one answer ruled out, 4 > 3 holds. Without a penalty, any guess
    // with answers left pays.
    return divisor <= 0 ? true : divisor + 1 > left;
}

std::vector<GuessTableRow> GuessTable(int divisor) {
    std::vector<GuessTableRow> rows;
    // e goes up to k − 2, so at least two answers are always left.
    for (int k : {4, 5})
        for (int e = 0; e <= k - 2; ++e)
            rows.push_back(
                {k, e, Chance(k, e), GuessValue(k, e, divisor), GuessPays(k, e, divisor)});
    return rows;
}

std::vector<GuessChoice> PassChances(const AnswerPlan& plan) {
    const int k = plan.answers;
    const bool penalty = plan.divisor > 0;
    // Without a penalty n is 1, so the same integer pass test still works.
    const std::int64_t n = penalty ? plan.divisor : 1;
    std::vector<GuessChoice> choices;
    // Zero guesses means zero right with certainty.
    std::vector<double> rightAmongGuesses{1.0};
    int guessed = 0;
    double expectedRight = 0;
    for (int minRuledOut = k - 1; minRuledOut >= 0; --minRuledOut) {
        // A group with no entry in doubtful, or with no questions, adds nothing and produces no
        // choice. So there can be fewer than k choices.
        if (minRuledOut < k - 1 && static_cast<std::size_t>(minRuledOut) < plan.doubtful.size()) {
            const int count = plan.doubtful[static_cast<std::size_t>(minRuledOut)];
            const double p = Chance(k, minRuledOut);
            if (count <= 0)
                continue; // nothing to add: the same choice as the one before
            rightAmongGuesses = Convolve(rightAmongGuesses, Binomial(count, p));
            guessed += count;
            expectedRight += count * p;
        } else if (minRuledOut < k - 1) {
            continue;
        }
        GuessChoice choice;
        choice.minRuledOut = minRuledOut;
        choice.answered = plan.sure + guessed;
        // Net points in units of 1/N: sure·N + right·(N + 1) − guessed (without a penalty,
        // sure + right); passing is units·passDenominator ≥ passNumerator·N.
        for (std::size_t right = 0; right < rightAmongGuesses.size(); ++right) {
            const auto r = static_cast<std::int64_t>(right);
            const std::int64_t units =
                penalty ? plan.sure * n + r * (n + 1) - guessed : plan.sure + r;
            // Cross-multiplying keeps the comparison units/N ≥ passNumerator/passDenominator in
            // integers.
            if (units * plan.passDenominator >= plan.passNumerator * n)
                choice.passChance += rightAmongGuesses[right];
        }
        // Rounding in the summed probabilities could go slightly past 1.
        choice.passChance = std::min(choice.passChance, 1.0);
        choice.expectedNet =
            plan.sure + expectedRight - (guessed - expectedRight) * Penalty(plan.divisor);
        choices.push_back(choice);
    }
    return choices;
}

std::size_t BestChoice(const std::vector<GuessChoice>& choices) {
    std::size_t best = 0;
    // A choice must beat the best by more than 1e-12 to replace it. On a tie the earlier choice
    // stays, and earlier choices answer fewer questions.
    for (std::size_t i = 1; i < choices.size(); ++i)
        if (choices[i].passChance > choices[best].passChance + 1e-12)
            best = i;
    return best;
}

std::string ChoiceText(const AnswerPlan& plan, const GuessChoice& choice) {
    if (choice.minRuledOut >= plan.answers - 1)
        return "Solo las seguras";
    if (choice.minRuledOut == 0)
        return "Todas";
    return "También las de " + std::to_string(choice.minRuledOut) +
           (choice.minRuledOut == 1 ? " descartada" : " descartadas");
}

BlankGuessEffect EffectOfGuessingBlanks(int blanks, double rate, int divisor) {
    BlankGuessEffect effect;
    effect.blanks = blanks;
    effect.rate = rate;
    // For example, 6 blanks at a rate of 0.5 with N = 3 give 6 × (0.5 − 0.5/3) = 2 points.
    effect.expectedPoints = blanks * (rate - (1.0 - rate) * Penalty(divisor));
    return effect;
}

} // namespace vexamo
