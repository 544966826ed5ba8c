#pragma once
// The failed set: the questions a user has to practise again. A question enters it with a wrong
// or blank answer and leaves it once it has been answered right in two tests on two different
// days after that; a wrong or blank answer in between starts it over. Days are UTC days, so the
// rule gives the same answer on every machine that shares the record. Core: no Qt.

#include "learning/LearningStore.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexamo {

inline constexpr std::int64_t kMsPerDay = 86'400'000;
// Right answers needed, each in its own test and on its own day, to leave the set.
inline constexpr int kRightDaysToLeave = 2;

struct FailedQuestion {
    std::string questionKey;
    std::string subject;           // the subject of its last answer
    std::int32_t questionNumber;   // its number then: where to look for it first
    std::int64_t lastAnsweredAtMs; // its last answer
};

// The failed questions among `rows` (a user's rows, in any order), in the order of their first
// row. Rows are taken in time order; rows of the same time keep their order.
std::vector<FailedQuestion> FailedQuestions(std::span<const AnswerRow> rows);

} // namespace vexamo
