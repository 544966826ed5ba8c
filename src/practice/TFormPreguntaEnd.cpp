// The end of a test: counts, grades, the result in the user's history and the end panel.

#include "practice/TFormPregunta.h"

#include "learning/BlankGuesses.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"
#include "practice/TestAssembly.h"
#include "users/UsersFile.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

#include <exception>
#include <vector>

namespace vexamo {

namespace {

// The end panel's line on the blanks guessed at the user's own rate, from the learning record;
// hidden for anyone without a record, or when nothing can be said.
void ShowBlankGuesses(QFrame* panel, LearningStore* store, const RecordingContext& context,
                      int divisor) {
    auto* line = panel->findChild<QLabel*>(QStringLiteral("LabelAzar"));
    if (!line) {
        line = new QLabel(panel);
        line->setObjectName(QStringLiteral("LabelAzar"));
        line->setGeometry(20, 364, 434, 56);
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignCenter);
    }
    std::vector<AnswerRow> rows;
    std::optional<TestBlankGuesses> guesses;
    if (store && store->Rows(RowQuery{context.user, {}, INT64_MIN}, rows))
        guesses = GuessTheBlanks(rows, context.testId, divisor);
    line->setText(guesses ? QString::fromUtf8(BlankGuessesText(*guesses)) : QString());
    line->setVisible(guesses.has_value());
}

} // namespace

void TFormPregunta::EndTest() {
    timer_->stop();
    if (state_ != State::Running)
        return;
    // The question on screen when the test ends (given up, out of time) was seen: blank.
    RecordShowing(kNoAnswer);
    repeatOnScreen_ = false;
    state_ = State::Ended;
    footKeys_->hide();
    keyboardAnswer_ = -1;
    setWindowTitle(QStringLiteral("Test - Fin del test"));
    const int n = Length();
    counts_ = CountAnswers(sheet_, n, [this](int position) {
        position_ = position;
        return ReadCorrect(position);
    });
    numPreguntas_->setText(QString::number(n));
    numAciertos_->setText(QString::number(counts_.right));
    numFallos_->setText(QString::number(counts_.wrong));
    numBlancos_->setText(QString::number(counts_.blank));
    ComputeGrades();
    if (session_.IsNamedUser()) {
        // The end panel shows whether or not the result could be recorded.
        try {
            session_.Users().RecordResult(ToCp1252(session_.CurrentUserName()), counts_.presented,
                                          counts_.right, counts_.wrong);
        } catch (const std::exception& error) {
            session_.GetDialogs().Error(this, QString::fromUtf8(error.what()));
        }
    }
    FlushRecording();
    const int failures = counts_.Failures();
    labelRevisarSalir_->setText(failures > 0 ? QStringLiteral("revisar los fallos")
                                             : QStringLiteral("volver al menú principal"));
    movingSlider_ = true;
    trackBar_->setRange(0, std::max(0, failures - 1));
    trackBar_->setValue(0);
    movingSlider_ = false;
    failurePlace_ = 0;
    imagenPerfecto_->setVisible(failures == 0);
    ResetAnswerLooks();
    panelProgresar_->hide();
    panelRestar_->show();
    panelFinTest_->show();
    panelFinTest2_->show();
    panelRestar_->raise();
    panelFinTest_->raise();
    panelFinTest2_->raise();
    panelFinTest_->setFocus();
}

bool TFormPregunta::ComputeGrades() {
    const int n = Length();
    if (n == 0 || state_ == State::Running || state_ == State::Closed)
        return false;
    if (restar_->isChecked() && !IsValidDivisor(ToCp1252(numPreguntasRestar_->text()))) {
        session_.GetDialogs().Error(
            this, QString::fromUtf8(InvalidDivisorMessage(ToCp1252(numPreguntasRestar_->text()))));
        return false;
    }
    const auto grades = vexamo::ComputeGrades(n, counts_.right, counts_.wrong, restar_->isChecked(),
                                              ToCp1252(numPreguntasRestar_->text()));
    if (!grades)
        return false;
    const QString net = QString::fromUtf8(grades->net);
    const QString overTen = QString::fromUtf8(grades->overTen);
    nota1_->setText(net);
    nota1b_->setText(net);
    nota2_->setText(overTen);
    nota2b_->setText(overTen);
    ShowBlankGuesses(panelFinTest_, recording_ ? session_.Learning() : nullptr, context_,
                     restar_->isChecked()
                         ? ParseWholeNumber(ToCp1252(numPreguntasRestar_->text())).value_or(0)
                         : 0);
    return true;
}

void TFormPregunta::PanelFinTestClick() {
    if (state_ != State::Ended || !panelFinTest_->isVisibleTo(this))
        return;
    panelFinTest_->hide();
    panelFinTest2_->hide();
    if (counts_.Failures() > 0)
        StartReview();
    else
        CloseWindow(QDialog::Accepted);
}

} // namespace vexamo
