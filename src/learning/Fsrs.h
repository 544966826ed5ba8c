#pragma once
// The memory of one question for one user, after the FSRS-6 model with its published default
// parameters: stability S (days until recall falls to 90 %), difficulty D (1 to 10) and the
// time of the last review. Recall after t days is R = (1 + f·t/S)^(−w20), f = 0.9^(−1/w20) − 1.
//
// A multiple-choice answer can be right by luck, so what the model predicts for the next answer
// is R + (1 − R)·g with g the chance of a lucky guess (ChanceOfGuess). Core: no Qt.

#include "learning/LearningStore.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace vexamo {

using FsrsParameters = std::array<double, 21>;
// The 21 default parameters w0 .. w20 published with the scheduler.
const FsrsParameters& DefaultFsrsParameters();

enum class FsrsGrade : int { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// Wrong or blank: Again. Right: Good; with a certainty given, "dudo" Hard, "seguro" Easy.
FsrsGrade GradeOfRow(const AnswerRow& row);

inline constexpr double kMinStability = 0.001;
// The UTC day of a time in milliseconds since 1970 (days before 1970 are negative).
std::int64_t UtcDayOf(std::int64_t ms);
inline constexpr double kMillisecondsPerDay = 86'400'000.0;

struct MemoryState {
    double stability = 0;  // days; 0 until the first review
    double difficulty = 0; // 1 .. 10
    std::int64_t lastReviewMs = 0;
    int reviews = 0;
    bool Seen() const { return reviews > 0; }
};

class Fsrs {
  public:
    explicit Fsrs(const FsrsParameters& w = DefaultFsrsParameters());

    // R(t, S): the chance of recalling after `days` days with stability `stability`.
    double Recall(double days, double stability) const;
    // The recall of `state` at `nowMs`; 0 for a question never seen.
    double RecallAt(const MemoryState& state, std::int64_t nowMs) const;
    // The days after which recall falls to `retention`.
    double IntervalFor(double stability, double retention) const;

    double InitialStability(FsrsGrade grade) const;
    double InitialDifficulty(FsrsGrade grade) const; // clamped to 1 .. 10
    double NextDifficulty(double difficulty, FsrsGrade grade) const;
    // After a review on a later day, with recall `recall` at that moment.
    double StabilityAfterRecall(double difficulty, double stability, double recall,
                                FsrsGrade grade) const;
    double StabilityAfterLapse(double difficulty, double stability, double recall) const;
    // After a review on the same day as the previous one.
    double StabilityAfterSameDay(double stability, FsrsGrade grade) const;

    // The state after a review graded `grade` at `atMs`. Reviews on the same UTC day as the
    // previous one use the same-day rule.
    MemoryState Review(const MemoryState& state, FsrsGrade grade, std::int64_t atMs) const;

    const FsrsParameters& Parameters() const { return w_; }

  private:
    FsrsParameters w_;
    double factor_;
};

// The chance of a lucky guess with `answerCount` answers of which `struckOut` (a bit for each
// answer) were ruled out: 1 / (answers left), 1 when a single answer is left.
double ChanceOfGuess(int answerCount, std::uint8_t struckOut);
// The chance of a right answer given the recall and the chance of a lucky guess.
inline double ChanceOfRightAnswer(double recall, double guess) {
    return recall + (1.0 - recall) * guess;
}

// Every question's state from a user's rows, applied in time order (the order Rows gives).
// Rebuilding from the same rows always gives the same states.
std::map<std::string, MemoryState> RebuildMemory(std::span<const AnswerRow> rows,
                                                 const Fsrs& model = Fsrs());

} // namespace vexamo
