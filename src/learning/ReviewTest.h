#pragma once
// Drawing a "Repaso del día" test: the user's questions due today (recall below the desired
// retention), lowest recall first, then questions the user has never seen, up to what is left of
// the day's number of new questions, shared out over the subjects in proportion to what the exam
// draws from each. Questions are found in the bank by their keys. Core: no Qt.

#include "bank/QuestionRecord.h"
#include "learning/LearningStore.h"
#include "learning/ReviewPlan.h"
#include "platform/DataFolderFiles.h"
#include "practice/TestAssembly.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexamo {

inline constexpr const char* kNothingToReviewMessage = "\nNo hay preguntas que repasar hoy.";

struct ReviewSubject {
    int subject = 0;  // subject number
    std::string name; // Windows-1252, as the rows name it
    SubjectPaths paths;
    int examQuestions = 0; // what the exam draws from it: its share of the new questions
};

struct ReviewTestOptions {
    std::string user;
    std::vector<ReviewSubject> subjects; // in the exam list's order
    double retention = kDefaultRetention;
    int newPerDay = kDefaultNewPerDay;
    int limit = 0; // most questions in the test; 0 or less: only the 200 of any test
    std::int64_t nowMs = 0;
    bool grouping = false; // subject after subject, in the list's order
};

enum class ReviewDrawStatus {
    Ok,
    NothingToReview, // kNothingToReviewMessage
    StoreFailed,     // the rows could not be read: `error`
};

struct ReviewDrawResult {
    ReviewDrawStatus status = ReviewDrawStatus::Ok;
    int due = 0;       // questions due in the chosen subjects (before looking for them)
    int newLeft = 0;   // new questions still allowed today
    int dueDrawn = 0;  // in the plan
    int newDrawn = 0;  // in the plan
    std::string error; // StoreFailed: the store's text
    bool ok() const { return status == ReviewDrawStatus::Ok; }
};

// Fills `plan` with the due questions found in the bank, lowest recall first, then the new ones
// in random order, at most `limit` in all (the due ones first); with grouping, the same subject
// after subject. On failure `plan` keeps its content.
ReviewDrawResult DrawReviewTest(LearningStore& store, const ReviewTestOptions& options,
                                RandomSource& random, TestPlan& plan);

// How many questions of `subjects` (every subject when empty) are due at `nowMs`; nullopt when
// the rows cannot be read.
std::optional<int> CountDueQuestions(LearningStore& store, const std::string& user,
                                     const std::set<std::string>& subjects, std::int64_t nowMs,
                                     double retention);

// ---- The review settings of each user: "Vexamo repaso.txt" in the data folder ----

inline constexpr int kMaxNewPerDay = 200;

struct ReviewSettings {
    double retention = kDefaultRetention; // 0.80 .. 0.97
    int newPerDay = kDefaultNewPerDay;    // 0 .. kMaxNewPerDay
    bool operator==(const ReviewSettings&) const = default;
};

// The file holds a line per user: the name (Windows-1252), a tab, the retention in hundredths
// (80 .. 97), a tab, the new questions a day. Lines it cannot read are passed over and values out
// of range are brought into it; a missing file is no settings at all.
std::map<std::string, ReviewSettings> ReadReviewSettings(const std::filesystem::path& file);
// Replaces the file whole (written beside it, then renamed); false with `error` (Spanish, UTF-8)
// when it cannot be written, the old file kept. Names holding a tab or a line end are left out.
bool WriteReviewSettings(const std::filesystem::path& file,
                         const std::map<std::string, ReviewSettings>& settings, std::string& error);

} // namespace vexamo
