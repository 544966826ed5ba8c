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
    if (!recording_)
        return;
    const Catalogue& catalogue = session_.GetCatalogue();
    const int subject = SubjectAt(position_);
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return;
    const auto number = static_cast<std::uint32_t>(QuestionAt(position_));
    ShownQuestion shown;
    shown.subject = catalogue.subjects[static_cast<std::size_t>(subject)].Name();
    shown.questionNumber = static_cast<std::int32_t>(number);
    shown.position = position_;
    shown.questionKey = QuestionKeyAt(PathsOf(catalogue, subject), number).value_or(std::string());
    shown.answerCount = answerCount_;
    shown.correct = sheet_.correct[static_cast<std::size_t>(position_)];
    shown.given = answer;
    shown.atMs = NowMs();
    shown.seconds =
        static_cast<double>(std::max<std::int64_t>(shown.atMs - shownAtMs_, 0)) / 1000.0;
    if (std::optional<AnswerRow> row = MakeAnswerRow(context_, shown)) {
        row->struckOut = struckOut_; // only answers the question has can be struck
        row->certainty = answer == kNoAnswer ? 0 : givenCertainty_;
        recorder_.Add(std::move(*row)); // refused: kept, and tried again with the next one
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
