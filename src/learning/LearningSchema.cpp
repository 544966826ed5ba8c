#include "learning/LearningSchema.h"

#include <array>

namespace vexamo {

namespace {

// Version 1. Text columns hold UTF-8; `chosen` is "" for a blank; times are UTC milliseconds.
constexpr std::array<std::string_view, 6> kVersion1 = {
    "CREATE TABLE schema_info (version INTEGER NOT NULL)",
    "CREATE TABLE answers ("
    " id TEXT PRIMARY KEY,"
    " user_name TEXT NOT NULL,"
    " question_key TEXT NOT NULL,"
    " subject TEXT NOT NULL,"
    " exam_type TEXT NOT NULL,"
    " question_number INTEGER NOT NULL,"
    " test_id TEXT NOT NULL,"
    " position INTEGER NOT NULL,"
    " answer_count INTEGER NOT NULL,"
    " right_letter TEXT NOT NULL,"
    " chosen TEXT NOT NULL,"
    " struck_out INTEGER NOT NULL,"
    " certainty INTEGER NOT NULL,"
    " seconds DOUBLE PRECISION NOT NULL,"
    " mode TEXT NOT NULL,"
    " answered_at BIGINT NOT NULL)",
    // A user's answers to a question, last first; and a user's answers per subject.
    "CREATE INDEX answers_by_question ON answers (user_name, question_key, answered_at)",
    "CREATE INDEX answers_by_subject ON answers (user_name, subject, answered_at)",
    "CREATE TABLE subject_keys ("
    " subject TEXT PRIMARY KEY,"
    " file_size BIGINT NOT NULL,"
    " file_time BIGINT NOT NULL,"
    " question_keys TEXT NOT NULL)",
    "INSERT INTO schema_info (version) VALUES (1)",
};

// Version 2. A user's answers in time order, as every reader of the record takes them: read
// along this index they need no sorting.
constexpr std::array<std::string_view, 1> kVersion2 = {
    "CREATE INDEX answers_by_time ON answers (user_name, answered_at, test_id, position)",
};

} // namespace

std::span<const std::string_view> SchemaStep(int from) {
    switch (from) {
    case 0:
        return kVersion1;
    case 1:
        return kVersion2;
    default:
        return {};
    }
}

} // namespace vexamo
