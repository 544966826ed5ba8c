#pragma once
// The day's review: the questions whose recall has fallen below the desired retention, lowest
// recall first, and new questions up to a daily number, shared out over the exam type's subjects
// in proportion to what the exam draws from each. Core: no Qt.

#include "learning/ExamForecast.h"
#include "learning/Fsrs.h"
#include "learning/LearningStore.h"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vexamo {

inline constexpr double kDefaultRetention = 0.90;
inline constexpr double kLowestRetention = 0.80;
inline constexpr double kHighestRetention = 0.97;
inline constexpr int kDefaultNewPerDay = 20;

// A desired retention inside 0.80 .. 0.97 (the default for anything that is not a number).
double ClampRetention(double retention);

struct DueQuestion {
    std::string key;
    std::string subject; // of its last answer
    double recall = 0;   // at the time asked
    int answerCount = 4;
};

// The questions of `subjects` (every subject when empty) seen before whose recall at `nowMs` is
// below `retention`, lowest recall first (then by key, so the order is always the same).
std::vector<DueQuestion> DueQuestions(std::span<const AnswerRow> rows,
                                      const std::set<std::string>& subjects, std::int64_t nowMs,
                                      double retention, const Fsrs& model = Fsrs());

// How many new questions may still be shown today: `perDay` less the questions first seen on
// the UTC day of `nowMs`, never below 0.
int NewQuestionsLeftToday(std::span<const AnswerRow> rows, std::int64_t nowMs, int perDay);

// `count` shared out over the draws in proportion to their questions, by largest remainder
// (ties to the earlier draw); the shares add up to `count` when any draw has questions.
std::vector<int> ShareOut(int count, std::span<const SubjectDraw> exam);

} // namespace vexamo
