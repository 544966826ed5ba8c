#pragma once
// "Puntos débiles": from a user's answer rows, how each subject of an exam type goes (answers
// given, share right with its 95 % Wilson interval, the last 30 days against the time before)
// ranked by the points the exam is expected to cost, and the questions failed most often.
// Core: no Qt.

#include "bank/QuestionRecord.h"
#include "learning/LearningStore.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexamo {

class Catalogue;

inline constexpr std::int64_t kRecentSpanMs = 30LL * 24 * 60 * 60 * 1000; // 30 days
inline constexpr std::size_t kMostFailedCount = 20;
inline constexpr double kWilsonZ95 = 1.96;

// A share of right answers and its 95 % Wilson score interval, all in 0..1.
struct Share {
    int answers = 0;
    int right = 0;
    double share = 0; // right / answers; 0 with no answers
    double low = 0;
    double high = 0;
    bool Known() const { return answers > 0; }
};

// The Wilson score interval for `right` out of `answers` (z = 1.96). With no answers nothing
// is known: share, low and high are 0 and Known() is false.
Share WilsonShare(int right, int answers, double z = kWilsonZ95);

// A subject of the exam type and the number of questions the exam draws from it.
struct ExamDraw {
    std::string subject; // Windows-1252
    int drawn = 0;
};

// The subjects the exam type includes, in catalogue order, each with its count byte.
// Empty for an exam type that does not exist.
std::vector<ExamDraw> ExamDrawsOf(const Catalogue& catalogue, int examType);

struct SubjectWeakness {
    std::string subject;
    int drawn = 0;
    Share overall;
    Share recent;  // answered in the last 30 days
    Share earlier; // answered before that
    // (1 − share right) × questions drawn: the points the exam is expected to cost in this
    // subject. Unknown (and ranked last) while the subject has no answers.
    std::optional<double> expectedLoss;
};

struct FailedQuestion {
    std::string key;         // question key
    std::string subject;     // of its latest row
    std::int32_t number = 0; // its number in the subject at its latest row
    int failures = 0;        // answers wrong or blank
    int answers = 0;         // answers given in all
    std::int64_t lastFailedMs = 0;
};

struct WeakPointsReport {
    std::vector<SubjectWeakness> subjects;  // ranked: expected loss, largest first
    std::vector<FailedQuestion> mostFailed; // at most kMostFailedCount, failed most first
    int answers = 0;                        // answers counted over the exam type's subjects
};

// The report of `rows` (one user's) over the exam type's subjects; rows of other subjects are
// left out. A question a test of failed questions asks again after a wrong answer counts once,
// by its first answer in that test, as it does for the test's grade. Every subject of `exam`
// gets a row; ties in the ranking go to the subject drawn more, then to catalogue order. The
// most failed questions are ranked by failures, then by the latest failure, then by key.
WeakPointsReport ComputeWeakPoints(std::span<const ExamDraw> exam, std::span<const AnswerRow> rows,
                                   std::int64_t nowMs);

// Reads the user's rows of the exam type's subjects from `store` and computes the report.
// False, with the store's error in `error`, when the rows cannot be read.
bool LoadWeakPoints(LearningStore& store, std::string_view user, std::span<const ExamDraw> exam,
                    std::int64_t nowMs, WeakPointsReport& report, std::string& error);

// The questions of a report's list, found in the bank by key.
struct FoundQuestion {
    bool found = false;
    int subject = -1;         // catalogue number
    std::uint32_t number = 0; // question number in the subject now
    std::string text;         // the statement, Windows-1252
};

// Finds each failed question by its key: first at the number its latest row names, else among
// every question of its subject (KeysOfSubject: the store's keys while the question file is as
// they were computed from, else computed by reading the file once). `store` may be null.
std::vector<FoundQuestion> FindFailedQuestions(const Catalogue& catalogue,
                                               std::span<const FailedQuestion> failed,
                                               LearningStore* store);

// ---- "Exportar respuestas..." ----

// The rows as CSV for a spreadsheet: UTF-8, a header line, fields separated by commas and
// quoted (quotes doubled) when they hold a comma, a quote or a line end; CR LF line ends.
std::string AnswersCsv(std::span<const AnswerRow> rows);
// Writes AnswersCsv to `file` (a new file, or replaced whole). False with `error` (Spanish,
// UTF-8, naming the file) when it cannot be written; nothing is left half-written.
bool ExportAnswersCsv(const std::filesystem::path& file, std::span<const AnswerRow> rows,
                      std::string& error);

} // namespace vexamo
