/*
 * Builds one stored answer row from a question just shown and passes rows to the store; rows the
 * store refuses stay queued and go out again with the next write.
 */
#include "learning/AnswerRecording.h"

namespace vexamo {

std::optional<AnswerRow> MakeAnswerRow(const RecordingContext& context,
                                       const ShownQuestion& shown) {
    // A key index of 5 or more is past A to E, and one at or past the answer count names none of
    // the question's answers.
    if (shown.correct >= 5 || shown.correct >= shown.answerCount || shown.questionKey.empty())
        return std::nullopt;
    AnswerRow row;
    row.id = NewUuid();
    row.user = context.user;
    row.questionKey = shown.questionKey;
    row.subject = shown.subject;
    row.examType = context.examType;
    row.questionNumber = shown.questionNumber;
    row.testId = context.testId;
    row.position = shown.position;
    row.answerCount = shown.answerCount;
    row.right = static_cast<char>('A' + shown.correct);
    // A given index of 5 or more, 255 among them, is stored as the blank mark.
    row.chosen = shown.given < 5 ? static_cast<char>('A' + shown.given) : kBlankAnswer;
    row.seconds = shown.seconds;
    row.mode = context.mode;
    row.answeredAtMs = shown.atMs;
    return row;
}

bool AnswerRecorder::Add(AnswerRow row) {
    if (!store_)
        return false;
    pending_.push_back(std::move(row));
    return Flush();
}

bool AnswerRecorder::Flush() {
    if (pending_.empty())
        return true;
    if (!store_)
        return false;
    // On refusal the whole batch stays queued and the store's message is kept for ErrorText.
    if (!store_->Record(pending_)) {
        error_ = store_->ErrorText();
        return false;
    }
    pending_.clear();
    return true;
}

} // namespace vexamo
