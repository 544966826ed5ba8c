#pragma once
// Drawing a "Preguntas falladas" test: the user's failed questions within the chosen subjects,
// found in the bank by their keys. The store keeps the failed set with the rows, each subject's
// members numbered, so the draw counts them (every subject in one query) and fetches only the
// ones it picks (together, in one query), never the user's rows. A failed question is looked
// for first at the number it had when last answered (one record read and hashed), then at the
// numbers around it (see QuestionFinder); only when it is not near are the subject's keys
// needed, and those are looked up in the learning record while the question file is unchanged.
// So drawing never reads the whole bank. Core: no Qt.

#include "bank/QuestionRecord.h"
#include "learning/LearningStore.h"
#include "practice/TestAssembly.h"

#include <string>
#include <vector>

namespace vexamo {

inline constexpr const char* kNoFailedQuestionsMessage =
    "\nNo hay preguntas falladas en las materias elegidas.";

struct FailedSubject {
    int subject = 0;  // subject number
    std::string name; // Windows-1252, as the rows name it
    SubjectPaths paths;
};

struct FailedTestOptions {
    std::string user;
    std::vector<FailedSubject> subjects; // in the exam list's order
    int target = 20;                     // questions wanted
    bool grouping = false;               // subject after subject, in the list's order
    // When not empty, the test is of exactly these questions (up to `target`), failed now or
    // not, found where the latest row of `keysUser` names them; rows of other subjects than
    // `subjects` are passed over. These are read from the user's rows.
    std::vector<std::string> keys;
    std::string keysUser; // empty: `user`
};

enum class FailedDrawStatus {
    Ok,
    NoneFailed,      // kNoFailedQuestionsMessage; with `keys`: none of them was found
    TooMany,         // more than 200 would be drawn
    StoreFailed,     // the rows could not be read: `error`
    NothingSelected, // a target of 0
};

struct FailedDrawResult {
    FailedDrawStatus status = FailedDrawStatus::Ok;
    int failed = 0;        // failed questions in the chosen subjects (before looking for them)
    int drawn = 0;         // questions in the plan
    int subjectsKeyed = 0; // subjects whose keys had to be looked at
    std::string error;     // StoreFailed: the store's text
    bool ok() const { return status == FailedDrawStatus::Ok; }
};

// Draws min(target, failed found) questions at random into `plan` (slots and order); on
// failure `plan` keeps its content. Questions that are no longer in their subject are skipped.
FailedDrawResult DrawFailedTest(LearningStore& store, const FailedTestOptions& options,
                                RandomSource& random, TestPlan& plan);

} // namespace vexamo
