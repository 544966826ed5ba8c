#pragma once
// After a test: what the blanks of this test would have been worth guessed at the user's own
// rate, from the learning record. Core: no Qt.

#include "learning/GuessAdvice.h"
#include "learning/LearningStore.h"

#include <optional>
#include <span>
#include <string>

namespace vexamo {

// Answers of a kind (the same number of answers) the user must have given, outside the test,
// before their share right is taken as their rate for that kind.
inline constexpr int kMinAnswersForOwnRate = 20;

struct TestBlankGuesses {
    int blanks = 0;            // blanks of the test (one answer a position) with a known rate
    int answeredBefore = 0;    // the answers the rates come from
    double rate = 0;           // the rates of those blanks, averaged over them
    double expectedPoints = 0; // sum of EffectOfGuessingBlanks over the kinds
};

// The blanks of test `testId` among `rows` (one user's rows), each kind guessed at the user's
// share right over the answered (not blank) rows of that kind outside the test; `divisor` is N
// of "one right per N wrong", 0 or less for no penalty. nullopt when the test has no blank of a
// kind with at least kMinAnswersForOwnRate answers.
// `last`: each position of the test counts by its last row (a test whose answers can be
// changed until it ends: the last row holds the final answer; rows in time order, as the store
// gives them), else by its first (a failed question shown again is practice).
std::optional<TestBlankGuesses> GuessTheBlanks(std::span<const AnswerRow> rows,
                                               const std::string& testId, int divisor,
                                               bool last = false);

// "Con tu acierto habitual (45 %), contestar las 3 preguntas en blanco te habría dado de
// media +0,80 puntos." (UTF-8); the points with two decimals and their sign.
std::string BlankGuessesText(const TestBlankGuesses& guesses);

} // namespace vexamo
