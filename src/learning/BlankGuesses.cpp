/*
 * Counts the blanks of one test and prices guessing them at the user's share right on earlier
 * answers with the same number of answers. It then words the result in Spanish. Rows of other
 * tests build each kind's rate, and rows of the test, one per position, supply the blanks.
 */
#include "learning/BlankGuesses.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace vexamo {

std::optional<TestBlankGuesses> GuessTheBlanks(std::span<const AnswerRow> rows,
                                               const std::string& testId, int divisor, bool last) {
    struct Kind {
        int right = 0;
        int answered = 0;
        int blanks = 0;
    };
    std::map<int, Kind> kinds;                     // by number of answers
    std::map<int, const AnswerRow*> testPositions; // the row that counts at each position
    for (const AnswerRow& row : rows) {
        Kind& kind = kinds[row.answerCount];
        if (row.testId == testId) {
            // emplace keeps the first row at a position; with last set, each later row replaces
            // it, so the rows must come in time order.
            const auto [at, first] = testPositions.emplace(row.position, &row);
            if (!first && last)
                at->second = &row;
        } else if (!row.IsBlank()) {
            ++kind.answered;
            kind.right += row.IsRight() ? 1 : 0;
        }
    }
    for (const auto& [position, row] : testPositions) {
        if (row->IsBlank())
            ++kinds[row->answerCount].blanks;
    }
    TestBlankGuesses guesses;
    double rateSum = 0;
    for (const auto& [answers, kind] : kinds) {
        // A kind with no blank, or with fewer than kMinAnswersForOwnRate answers, is dropped whole
        // and its blanks are not counted.
        if (kind.blanks == 0 || kind.answered < kMinAnswersForOwnRate)
            continue;
        const double rate = static_cast<double>(kind.right) / kind.answered;
        guesses.blanks += kind.blanks;
        guesses.answeredBefore += kind.answered;
        // Weighting each rate by its blanks makes rate their average: one blank at 0.5 and one at
        // 0.2 give 0.35.
        rateSum += rate * kind.blanks;
        guesses.expectedPoints += EffectOfGuessingBlanks(kind.blanks, rate, divisor).expectedPoints;
    }
    if (guesses.blanks == 0)
        return std::nullopt;
    guesses.rate = rateSum / guesses.blanks;
    return guesses;
}

std::string BlankGuessesText(const TestBlankGuesses& guesses) {
    // Whole hundredths let the sign, units and decimals print apart with a comma: −2/15 becomes
    // −13 and prints -0,13; 0.375 rounds half away from zero to +0,38; zero prints +0,00.
    const long hundredths = std::lround(guesses.expectedPoints * 100);
    char points[32];
    std::snprintf(points, sizeof points, "%c%ld,%02ld", hundredths < 0 ? '-' : '+',
                  std::labs(hundredths) / 100, std::labs(hundredths) % 100);
    const std::string blanks =
        guesses.blanks == 1 ? "la pregunta en blanco"
                            : "las " + std::to_string(guesses.blanks) + " preguntas en blanco";
    return "Con tu acierto habitual (" + std::to_string(std::lround(guesses.rate * 100)) +
           " %), contestar " + blanks + " te habría dado de media " + points + " puntos.";
}

} // namespace vexamo
