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
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <exception>
#include <vector>

namespace vexamo {

namespace {

// The end panel's line on the blanks guessed at the user's own rate, from the learning record;
// hidden for anyone without a record, or when nothing can be said.
void ShowBlankGuesses(QFrame* panel, const std::vector<AnswerRow>* rows,
                      const RecordingContext& context, int divisor, bool finalRows) {
    auto* line = panel->findChild<QLabel*>(QStringLiteral("LabelAzar"));
    if (!line) {
        line = new QLabel(panel);
        line->setObjectName(QStringLiteral("LabelAzar"));
        line->setGeometry(20, 374, 434, 50);
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignCenter);
    }
    std::optional<TestBlankGuesses> guesses;
    if (rows)
        guesses = GuessTheBlanks(*rows, context.testId, divisor, finalRows);
    line->setText(guesses ? QString::fromUtf8(BlankGuessesText(*guesses)) : QString());
    line->setVisible(guesses.has_value());
}

} // namespace

const std::vector<AnswerRow>* TFormPregunta::RowsOfTheUser() {
    LearningStore* store = recording_ ? session_.Learning() : nullptr;
    if (!store)
        return nullptr;
    if (!userRows_) {
        std::vector<AnswerRow> rows;
        if (!store->Rows(RowQuery{context_.user, {}, INT64_MIN}, rows))
            return nullptr; // tried again on the next recomputation
        userRows_ = std::move(rows);
    }
    return &*userRows_;
}

void TFormPregunta::EndTest() {
    timer_->stop();
    if (state_ != State::Running)
        return;
    // The question on screen when the test ends (given up, out of time) was seen: blank.
    if (goingBack_)
        RecordUnansweredShowings();
    RecordShowing(kNoAnswer);
    repeatOnScreen_ = false;
    state_ = State::Ended;
    footKeys_->hide();
    footEsc_->setText(QStringLiteral("Tecla Esc para terminar")); // the moving keys are done
    keyboardAnswer_ = -1;
    pendingAnswer_ = -1; // an answer still without its certainty is not given
    panelSeguridad_->hide();
    panelCeldas_->hide();
    botonMarcar_->hide();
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
    ShowCertaintyResults();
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
    panelFinTest_->setAccessibleDescription(QStringLiteral("Intro o espacio para ") +
                                            labelRevisarSalir_->text());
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
    ShowBlankGuesses(panelFinTest_, RowsOfTheUser(), context_,
                     restar_->isChecked()
                         ? ParseWholeNumber(ToCp1252(numPreguntasRestar_->text())).value_or(0)
                         : 0,
                     goingBack_); // going back, a question's last row holds its final answer
    return true;
}

// "Indicar seguridad": the test's certainty-based score, and the share right at each certainty
// over the user's whole record (this test alone without a record).
void TFormPregunta::ShowCertaintyResults() {
    labelSeguridad_->setVisible(options_.askCertainty);
    seguridadRevision_->setVisible(options_.askCertainty);
    if (!options_.askCertainty)
        return;
    const int n = std::min(Length(), kAnswerSheetSize);
    int score = 0;
    CertaintyLevels levels{};
    for (int p = 0; p < n; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (sheet_.given[i] == kNoAnswer)
            continue;
        const bool right = sheet_.given[i] == sheet_.correct[i];
        score += CertaintyMark(right, certainties_[i]);
        CountCertainty(levels, right, certainties_[i]);
    }
    if (const std::vector<AnswerRow>* rows = RowsOfTheUser()) {
        levels = CertaintyLevels{};
        for (const AnswerRow& row : *rows) {
            if (!row.IsBlank())
                CountCertainty(levels, row.IsRight(), row.certainty);
        }
    }
    labelSeguridad_->setText(QString::fromUtf8(CertaintyScoreText(score, counts_.presented)) +
                             QLatin1Char('\n') + QString::fromUtf8(CertaintySharesText(levels)));
    // The review's narrow column has the score alone; the whole text is its tooltip.
    seguridadRevision_->setText(QStringLiteral("Por seguridad: %1 de %2")
                                    .arg(score)
                                    .arg(3 * std::max(counts_.presented, 0)));
    seguridadRevision_->setToolTip(labelSeguridad_->text());
    seguridadRevision_->setAccessibleDescription(labelSeguridad_->text());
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
