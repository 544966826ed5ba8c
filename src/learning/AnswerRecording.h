#pragma once
// The rows a test leaves in the learning record: one for every question a named user saw, each
// written as soon as it is answered, so a crash loses at most the answer being written. A row
// the store refuses stays pending and goes with the next write. Core: no Qt.

#include "learning/LearningStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexamo {

// What every row of one test shares.
struct RecordingContext {
    std::string user;     // exact name (Windows-1252)
    std::string examType; // name; empty for a specific test
    LearningMode mode = LearningMode::General;
    std::string testId; // NewUuid, one per test
};

// One showing of a question.
struct ShownQuestion {
    std::string subject; // name (Windows-1252)
    std::int32_t questionNumber = 0;
    std::int32_t position = 0;
    std::string questionKey;
    int answerCount = 4;
    std::uint8_t correct = 0; // 0..4
    std::uint8_t given = 255; // 0..4, or 255 for no answer
    double seconds = 0;
    std::int64_t atMs = 0; // UTC
};

// The row of a showing, with a new id; nullopt when the question has no usable key letter (one
// of its answers) or no key, since such a row could only mislead.
std::optional<AnswerRow> MakeAnswerRow(const RecordingContext& context, const ShownQuestion& shown);

class AnswerRecorder {
  public:
    explicit AnswerRecorder(LearningStore* store = nullptr) : store_(store) {}
    void SetStore(LearningStore* store) { store_ = store; }

    // Writes the row with whatever is pending, in one transaction. False when the store refused
    // them: they stay pending. Without a store nothing is kept.
    bool Add(AnswerRow row);
    // Writes what is pending; true when nothing is left.
    bool Flush();
    std::size_t Pending() const { return pending_.size(); }
    // Why the last write failed (Spanish, UTF-8).
    const std::string& ErrorText() const { return error_; }

  private:
    LearningStore* store_;
    std::vector<AnswerRow> pending_;
    std::string error_;
};

} // namespace vexamo
