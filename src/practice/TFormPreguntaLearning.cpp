// The learning record of a test: one row for every showing of a question to a named user,
// written as the answer is given, so that a crash loses at most the answer being written.

#include "practice/TFormPregunta.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "learning/SubjectKeys.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"
#include "practice/TestAssembly.h"

#include <QDateTime>

#include <algorithm>

namespace vexamo {

void TFormPregunta::SetTestKind(LearningMode mode, const QString& examType) {
    mode_ = mode;
    examType_ = ToCp1252(examType);
}

void TFormPregunta::SetClock(std::function<std::int64_t()> nowMs) {
    clock_ = std::move(nowMs);
}

std::int64_t TFormPregunta::NowMs() const {
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

void TFormPregunta::RecordShowing(std::uint8_t answer) {
    if (showingRecorded_ || position_ < 0)
        return;
    showingRecorded_ = true;
    const std::int64_t now = NowMs();
    WriteRow(position_, answer, answerCount_, struckOut_,
             static_cast<double>(std::max<std::int64_t>(now - shownAtMs_, 0)) / 1000.0, now);
}

// The row of the question at `position` given `answer`, for a named user with a record.
void TFormPregunta::WriteRow(int position, std::uint8_t answer, int answerCount,
                             std::uint8_t struck, double seconds, std::int64_t atMs) {
    if (!recording_)
        return;
    const Catalogue& catalogue = session_.GetCatalogue();
    const int subject = SubjectAt(position);
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return;
    const auto number = static_cast<std::uint32_t>(QuestionAt(position));
    ShownQuestion shown;
    shown.subject = catalogue.subjects[static_cast<std::size_t>(subject)].Name();
    shown.questionNumber = static_cast<std::int32_t>(number);
    shown.position = position;
    shown.questionKey = QuestionKeyAt(PathsOf(catalogue, subject), number).value_or(std::string());
    shown.answerCount = answerCount;
    shown.correct = sheet_.correct[static_cast<std::size_t>(position)];
    shown.given = answer;
    shown.atMs = atMs;
    shown.seconds = seconds;
    if (std::optional<AnswerRow> row = MakeAnswerRow(context_, shown)) {
        row->struckOut = struck; // only answers the question has can be struck
        row->certainty = answer == kNoAnswer ? 0 : givenCertainty_;
        recorder_.Add(std::move(*row)); // refused: kept, and tried again with the next one
    }
}

// Going back, at the end of the test: each question shown that has no row yet gets a blank
// one with its time on screen.
void TFormPregunta::RecordUnansweredShowings() {
    LeaveQuestion();
    showingRecorded_ = true;
    const std::int64_t now = NowMs();
    const int n = std::min(Length(), kAnswerSheetSize);
    for (int p = 0; p < n; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (sheet_.correct[i] == kNoAnswer || hasRow_[i])
            continue;
        WriteRow(p, kNoAnswer, answerCountAt_[i], struckAt_[i],
                 static_cast<double>(unrecordedMs_[i]) / 1000.0, now);
        hasRow_[i] = true;
    }
}

void TFormPregunta::FlushRecording() {
    if (!recording_ || recorder_.Flush())
        return;
    LearningStore* store = session_.Learning();
    session_.GetDialogs().Error(
        this, QStringLiteral("\nNo se han podido guardar %1 respuestas en el registro de "
                             "aprendizaje (%2):\n%3\nSe intentará de nuevo en el próximo test.")
                  .arg(recorder_.Pending())
                  .arg(store ? QString::fromUtf8(store->Where()) : QString())
                  .arg(QString::fromUtf8(recorder_.ErrorText())));
}

} // namespace vexamo
