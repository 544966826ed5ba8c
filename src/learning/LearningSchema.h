#pragma once
// The learning record's tables, in SQL that SQLite and PostgreSQL both take, and the steps
// that bring an older database up to date. The version is kept in the table `schema_info`.

#include <span>
#include <string_view>

namespace vexamo {

inline constexpr int kLearningSchemaVersion = 3;

// Whether the step from `from` to `from + 1` ends by filling the failed set of every user from
// the rows (RebuildFailedSet), which the engine does after the statements.
constexpr bool FillsFailedSet(int from) {
    return from == 2;
}

// The statements that bring a database at version `from` to `from + 1` (from 0: an empty
// database). Empty when `from` is the current version or beyond.
std::span<const std::string_view> SchemaStep(int from);

// The columns of `answers` in the order the engines bind and read them.
inline constexpr std::string_view kAnswerColumns =
    "id, user_name, question_key, subject, exam_type, question_number, test_id, position, "
    "answer_count, right_letter, chosen, struck_out, certainty, seconds, mode, answered_at";
inline constexpr int kAnswerColumnCount = 16;

} // namespace vexamo
