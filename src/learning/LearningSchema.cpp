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

// Version 3. The failed set of each user, kept with the rows (FailedQuestions' rule), numbered
// within each subject so that a draw takes members by number; and a subject's keys one row
// each, 32 bytes, found by key. The keys of version 2 are dropped: the program computes them
// again the next time it needs them (`subject_keys` keeps the stamp and the count; its
// `question_keys` text stays empty). The engine fills the failed set from the rows already
// there in the same transaction (see FillsFailedSet).
constexpr std::array<std::string_view, 6> kVersion3 = {
    "CREATE TABLE failed_questions ("
    " user_name TEXT NOT NULL,"
    " question_key TEXT NOT NULL,"
    " subject TEXT NOT NULL,"
    " question_number INTEGER NOT NULL,"
    " slot INTEGER NOT NULL,"
    " PRIMARY KEY (user_name, question_key))",
    "CREATE UNIQUE INDEX failed_by_slot ON failed_questions (user_name, subject, slot)",
    // Written a subject at a time, whole, and read by key: one index only, so that storing
    // the keys of a large bank costs one tree more, not two.
    "CREATE TABLE question_numbers ("
    " subject TEXT NOT NULL,"
    " question_number INTEGER NOT NULL,"
    " question_key BYTEA NOT NULL)",
    "CREATE INDEX question_numbers_by_key ON question_numbers (subject, question_key, "
    "question_number)",
    "DELETE FROM subject_keys",
    "ALTER TABLE subject_keys ADD COLUMN key_count INTEGER NOT NULL DEFAULT 0",
};

} // namespace

std::span<const std::string_view> SchemaStep(int from) {
    switch (from) {
    case 0:
        return kVersion1;
    case 1:
        return kVersion2;
    case 2:
        return kVersion3;
    default:
        return {};
    }
}

} // namespace vexamo
