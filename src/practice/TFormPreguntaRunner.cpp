// The running test: opening, answers, the countdown and giving up.

#include "practice/TFormPregunta.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"
#include "practice/TestAssembly.h"
#include "practice/TestWindowOptionsFile.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace vexamo {

void TFormPregunta::SetTimeLimit(bool armed, const QString& minutesText) {
    clockArmed_ = armed;
    panelReloj_->setVisible(armed);
    if (armed)
        minutesText_ = minutesText;
}

bool TFormPregunta::ClockRunning() const {
    return timer_->isActive();
}

void TFormPregunta::FormShow() {
    options_ = LoadTestWindowOptions(
        session_.GetCatalogue().DataFolder(),
        OptionsUserKey(session_.CurrentUserName().toStdString(), session_.IsAdministrator()));
    palette_ =
        options_.highContrast ? TestPalette::HighContrast() : TestPalette::Normal(systemPalette_);
    goingBack_ = options_.allowGoingBack && mode_ != LearningMode::Failed;
    flagged_.fill(false);
    struckAt_.fill(0);
    answerCountAt_.fill(0);
    unrecordedMs_.fill(0);
    hasRow_.fill(false);
    stripOffset_ = 0;
    panelCeldas_->setVisible(goingBack_);
    botonMarcar_->setVisible(goingBack_);
    ApplyPalette();
    reloj_->setText(minutesText_ + QStringLiteral(":00"));
    reloj_->setAccessibleName(QStringLiteral("Tiempo restante"));
    footEsc_->setText(goingBack_
                          ? QStringLiteral("Tecla Esc para terminar; RePág/AvPág mueven, F marca")
                          : QStringLiteral("Tecla Esc para terminar"));
    footKeys_->show();
    play_->setEnabled(false);
    pause_->setEnabled(true);
    sheet_.Reset();
    certainties_.fill(0);
    pendingAnswer_ = -1;
    givenCertainty_ = 0;
    panelSeguridad_->hide();
    counts_ = TestCounts{};
    const int n = Length();
    questionStep_ = n > 0 ? static_cast<float>(kBarWidth) / static_cast<float>(n) : 0.0f;
    bool minutesOk = false;
    const int minutes = minutesText_.toInt(&minutesOk);
    timeStep_ = minutesOk && minutes > 0
                    ? static_cast<float>(kBarWidth) / static_cast<float>(minutes * 60)
                    : 0.0f;
    // The user's time adaptation applies to a usable limit; the clock shows the adapted time.
    countUp_ = false;
    labelAdaptacion_->clear();
    if (clockArmed_ && minutesOk && minutes > 0 &&
        options_.timeAdaptation != TimeAdaptation::None) {
        if (const std::optional<int> seconds = AdaptedSeconds(minutes, options_.timeAdaptation)) {
            reloj_->setText(QStringLiteral("%1:%2")
                                .arg(*seconds / 60)
                                .arg(*seconds % 60, 2, 10, QLatin1Char('0')));
            timeStep_ = static_cast<float>(kBarWidth) / static_cast<float>(*seconds);
            labelAdaptacion_->setText(
                QStringLiteral("Tiempo +%1 %").arg(*ExtraTimePercent(options_.timeAdaptation)));
        } else {
            countUp_ = true;
            reloj_->setText(QStringLiteral("0:00"));
            reloj_->setAccessibleName(QStringLiteral("Tiempo usado"));
            timeStep_ = 0.0f;
            labelAdaptacion_->setText(QStringLiteral("Sin límite de tiempo"));
        }
    }
    questionBar_ = 0;
    timeBar_ = 0;
    progresoTest_->resize(0, progresoTest_->height());
    progresoTiempo_->resize(0, progresoTiempo_->height());
    ApplyFonts();
    ResetAnswerLooks();
    for (QLabel* box : respuestas_)
        box->setCursor(Qt::PointingHandCursor);
    ApplyOptionsToggle();
    panelRestar_->hide();
    panelFinTest_->hide();
    panelFinTest2_->hide();
    panelRevisar_->hide();
    panelProgresar_->show();
    panelReloj_->setVisible(clockArmed_);
    VerProgresoClick();
    modificarPregunta_->setVisible(session_.IsAdministrator());
    reviewOpened_ = false;
    reviewExpanded_ = false;
    failurePlace_ = 0;
    // The learning record: a new test id, and rows only for a named user with a record.
    LearningStore* store = session_.Learning();
    recording_ = store && session_.IsNamedUser();
    recorder_.SetStore(store);
    context_ = RecordingContext{ToCp1252(session_.CurrentUserName()), examType_, mode_, NewUuid()};
    userRows_.reset();
    turns_.emplace(n, mode_ == LearningMode::Failed);
    repeatOnScreen_ = false;
    showingRecorded_ = true;
    ShuffleAnswersOfTest();
    state_ = State::Running;
    position_ = -1;
    Advance(kNoAnswer);
    if (clockArmed_ && state_ == State::Running)
        timer_->start();
}

void TFormPregunta::Advance(std::uint8_t answer) {
    if (goingBack_ && position_ >= 0) {
        GiveAnswer(answer);
        return;
    }
    if (!turns_)
        turns_.emplace(Length(), false);
    if (position_ >= 0) {
        // Only the first showing of a question counts for the grade; a repeat is practice.
        if (!repeatOnScreen_) {
            sheet_.given[static_cast<std::size_t>(position_)] = answer;
            questionBar_ += questionStep_;
            progresoTest_->resize(static_cast<int>(questionBar_), progresoTest_->height());
        }
        RecordShowing(answer);
        const std::uint8_t correct = sheet_.correct[static_cast<std::size_t>(position_)];
        // A question without a usable key letter cannot be answered right: it does not return.
        turns_->Answer(correct >= 5 || (answer != kNoAnswer && answer == correct));
    }
    const std::optional<Turn> turn = turns_->Current();
    if (!turn) {
        EndTest();
        return;
    }
    repeatOnScreen_ = turn->repeat;
    PutOnScreen(turn->position);
}

void TFormPregunta::PutOnScreen(int position) {
    const auto p = static_cast<std::size_t>(position);
    const bool firstShowing = sheet_.correct[p] == kNoAnswer;
    position_ = position;
    ShowQuestion(position_);
    shownAtMs_ = NowMs();
    showingRecorded_ = false;
    keyboardAnswer_ = -1;
    struckOut_ = goingBack_ ? struckAt_[p] : 0;
    strikeKeyDown_ = false;
    pendingAnswer_ = -1;
    panelSeguridad_->hide();
    ResetAnswerLooks();
    UpdateQuestionLabels();
    // A question shown again (going back) has its asked flag from its first showing.
    if (noRepeat_ && !repeatOnScreen_ && firstShowing) {
        MarkAsked(PathsOf(session_.GetCatalogue(), SubjectAt(position_)),
                  static_cast<std::uint32_t>(QuestionAt(position_)));
    }
    if (goingBack_) {
        answerCountAt_[p] = answerCount_;
        UpdateQuestionStrip();
        ShowStripCell(position_);
    }
    botonTerminar_->setFocus();
}

// Going back: every answer given is a row of the learning record, with the time the question
// was on screen since its last row (over all its showings); a blank is a row when it takes an
// answer away or the question has no row yet. The grade reads only the final answers.
void TFormPregunta::GiveAnswer(std::uint8_t answer) {
    const auto p = static_cast<std::size_t>(position_);
    const bool row = answer != kNoAnswer || sheet_.given[p] != kNoAnswer || !hasRow_[p];
    sheet_.given[p] = answer;
    if (answer == kNoAnswer)
        certainties_[p] = 0;
    if (row) {
        const std::int64_t now = NowMs();
        const std::int64_t ms = unrecordedMs_[p] + std::max<std::int64_t>(now - shownAtMs_, 0);
        WriteRow(position_, answer, answerCount_, struckOut_, static_cast<double>(ms) / 1000.0,
                 now);
        hasRow_[p] = true;
        unrecordedMs_[p] = 0;
        shownAtMs_ = now;
    }
    const int n = std::min(Length(), kAnswerSheetSize);
    const auto answered = std::count_if(sheet_.given.begin(), sheet_.given.begin() + n,
                                        [](std::uint8_t given) { return given != kNoAnswer; });
    questionBar_ = static_cast<float>(answered) * questionStep_;
    progresoTest_->resize(static_cast<int>(questionBar_), progresoTest_->height());
    if (position_ + 1 < Length()) {
        LeaveQuestion();
        PutOnScreen(position_ + 1);
        return;
    }
    // The last question stays on screen, its answer shown; Terminar ends the test.
    pendingAnswer_ = -1;
    keyboardAnswer_ = -1;
    panelSeguridad_->hide();
    ResetAnswerLooks();
    UpdateQuestionStrip();
    botonTerminar_->setFocus();
}

void TFormPregunta::GoToQuestion(int position) {
    if (!goingBack_ || state_ != State::Running || position < 0 || position >= Length() ||
        position == position_)
        return;
    // Moving would drop the chosen answer, or give it without a certainty: it waits.
    if (pendingAnswer_ >= 0) {
        const QString why =
            QStringLiteral("Indica tu seguridad (F1, F2 o F3) antes de cambiar de pregunta");
        preguntaSeguridad_->setText(why);
        panelSeguridad_->setAccessibleDescription(
            QStringLiteral("Respuesta %1: %2")
                .arg(LetterText(static_cast<std::uint8_t>(pendingAnswer_)), why));
        return;
    }
    LeaveQuestion();
    PutOnScreen(position);
}

void TFormPregunta::LeaveQuestion() {
    if (position_ < 0)
        return;
    const auto p = static_cast<std::size_t>(position_);
    const std::int64_t now = NowMs();
    unrecordedMs_[p] += std::max<std::int64_t>(now - shownAtMs_, 0);
    shownAtMs_ = now;
    struckAt_[p] = struckOut_;
}

void TFormPregunta::ToggleFlag() {
    if (!goingBack_ || state_ != State::Running || position_ < 0)
        return;
    const auto p = static_cast<std::size_t>(position_);
    flagged_[p] = !flagged_[p];
    UpdateQuestionStrip();
}

bool TFormPregunta::FlaggedAt(int position) const {
    return position >= 0 && position < kAnswerSheetSize &&
           flagged_[static_cast<std::size_t>(position)];
}

void TFormPregunta::UpdateQuestionLabels() {
    labelPregunta_->setText(
        QStringLiteral("Pregunta %1 de %2").arg(position_ + 1).arg(Length()) +
        (repeatOnScreen_ && state_ == State::Running ? QStringLiteral(" (otra vez)") : QString()));
    labelMateria_->setText(SubjectName(SubjectAt(position_)));
    // What a screen reader announces with the window: the question's number in the title and
    // its statement as the window's description.
    setWindowTitle(QStringLiteral("Test - Pregunta %1 de %2").arg(position_ + 1).arg(Length()));
    setAccessibleDescription(memoPregunta_->text());
}

namespace {

// The right answer of a question as the answer sheet keeps it: a question that could not be
// read, or has no usable letter, still counts as shown.
std::uint8_t SheetLetter(const std::optional<QuestionRecord>& question) {
    const std::uint8_t letter = question ? CorrectAnswerOfKey(question->key) : kNoAnswer;
    return letter == kNoAnswer ? TFormPregunta::kNoKey : letter;
}

} // namespace

std::uint8_t TFormPregunta::ReadCorrect(int position) {
    return SheetLetter(ReadQuestion(PathsOf(session_.GetCatalogue(), SubjectAt(position)),
                                    static_cast<std::uint32_t>(QuestionAt(position))));
}

void TFormPregunta::ShowQuestion(int position) {
    const auto question = ReadQuestion(PathsOf(session_.GetCatalogue(), SubjectAt(position)),
                                       static_cast<std::uint32_t>(QuestionAt(position)));
    sheet_.correct[static_cast<std::size_t>(position)] = SheetLetter(question);
    memoPregunta_->setText(question ? ToQString(question->text) : QString());
    const int count = question ? std::min(question->AnswerCount(), 5) : 0;
    answerCount_ = count;
    shownOrder_ = plan_->AnswersAt(position, count);
    for (int i = 0; i < 5; ++i) {
        const bool present = i < count;
        respuestas_[i]->setText(
            present ? ToQString(question->answers[static_cast<std::size_t>(OriginalAt(i))])
                    : QString());
        // Rows a) to d) always show; e) only for a five-answer question. A damaged record with
        // fewer answers hides the rows it lacks, so no click can choose a missing answer.
        respuestas_[i]->setAccessibleName(present ? LetterText(static_cast<std::uint8_t>(i)) +
                                                        QLatin1Char(' ') + respuestas_[i]->text()
                                                  : QString());
        respuestas_[i]->setVisible(present);
        respuestas_[i]->setEnabled(present);
        letras_[i]->setVisible(present);
    }
    LayOutQuestion();
}

void TFormPregunta::RespuestaMouseDown(int answer, Qt::MouseButton button) {
    if (state_ == State::Running) {
        if (button == Qt::LeftButton) {
            if (answer >= 0 && answer < 5 && respuestas_[answer]->isEnabled())
                ChooseAnswer(answer);
        } else if (button == Qt::RightButton) {
            Advance(kNoAnswer);
        }
        if (state_ == State::Running)
            botonTerminar_->setFocus();
    } else if (state_ == State::Reviewing) {
        listas_[pageControl_->currentIndex()]->setFocus();
    }
}

bool TFormPregunta::AnswerKey(int key, Qt::KeyboardModifiers modifiers) {
    if (state_ != State::Running ||
        (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F3) {
        if (pendingAnswer_ < 0)
            return false;
        CertaintyClick(key - Qt::Key_F1 + 1);
        return true;
    }
    // X then an answer key strikes that answer out (or back); X then any other key is that
    // key alone.
    if (key == Qt::Key_X) {
        strikeKeyDown_ = true;
        return true;
    }
    if (strikeKeyDown_) {
        strikeKeyDown_ = false;
        int answer = -1;
        if (key >= Qt::Key_1 && key <= Qt::Key_5)
            answer = key - Qt::Key_1;
        else if (key >= Qt::Key_A && key <= Qt::Key_E)
            answer = key - Qt::Key_A;
        if (answer >= 0) {
            ToggleStruckOut(answer);
            return true;
        }
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_5) {
        RespuestaMouseDown(key - Qt::Key_1, Qt::LeftButton);
        return true;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_E) {
        RespuestaMouseDown(key - Qt::Key_A, Qt::LeftButton);
        return true;
    }
    switch (key) {
    case Qt::Key_0:
    case Qt::Key_Space:
        FormMouseDown(Qt::RightButton);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
        MoveKeyboardFocus(-1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Right:
        MoveKeyboardFocus(+1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (keyboardAnswer_ < 0)
            return false; // Enter on Terminar keeps its meaning
        RespuestaMouseDown(keyboardAnswer_, Qt::LeftButton);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!goingBack_)
            return false;
        GoToQuestion(position_ + (key == Qt::Key_PageUp ? -1 : 1));
        botonTerminar_->setFocus();
        return true;
    case Qt::Key_F:
        if (!goingBack_)
            return false;
        ToggleFlag();
        return true;
    default:
        return false;
    }
}

void TFormPregunta::ChooseAnswer(int answer) {
    if (!options_.askCertainty) {
        Advance(static_cast<std::uint8_t>(OriginalAt(answer)));
        return;
    }
    // The answer stays chosen (highlighted) until its certainty is given; another answer can
    // still be chosen instead, and a blank moves on at once.
    pendingAnswer_ = -1;
    RespuestaMouseMove(answer);
    pendingAnswer_ = answer;
    preguntaSeguridad_->setText(QStringLiteral("¿Qué seguridad tienes?"));
    panelSeguridad_->setAccessibleDescription(
        QStringLiteral("Respuesta %1: ¿qué seguridad tienes?")
            .arg(LetterText(static_cast<std::uint8_t>(answer))));
    panelSeguridad_->show();
}

void TFormPregunta::CertaintyClick(int certainty) {
    if (state_ != State::Running || pendingAnswer_ < 0 || certainty < 1 || certainty > 3)
        return;
    const auto answer = static_cast<std::uint8_t>(OriginalAt(pendingAnswer_));
    givenCertainty_ = static_cast<std::uint8_t>(certainty);
    if (!repeatOnScreen_)
        certainties_[static_cast<std::size_t>(position_)] = givenCertainty_;
    Advance(answer);
    givenCertainty_ = 0;
    if (state_ == State::Running)
        botonTerminar_->setFocus();
}

std::uint8_t TFormPregunta::CertaintyAt(int position) const {
    return position >= 0 && position < kAnswerSheetSize
               ? certainties_[static_cast<std::size_t>(position)]
               : 0;
}

void TFormPregunta::ToggleStruckOut(int answer) {
    if (state_ != State::Running || answer < 0 || answer >= answerCount_ ||
        !respuestas_[answer]->isEnabled())
        return;
    struckOut_ ^= static_cast<std::uint8_t>(1u << OriginalAt(answer));
    SetAnswerLook(answer, answer == highlighted_);
}

// The arrows go round the answers the question has, passing over the struck ones unless every
// answer is struck; the first press lands on a) going down and on the last answer going up.
void TFormPregunta::MoveKeyboardFocus(int step) {
    const int count = answerCount_;
    if (count <= 0)
        return;
    const std::uint8_t all = static_cast<std::uint8_t>((1u << count) - 1);
    const bool skip = (struckOut_ & all) != all;
    int next = keyboardAnswer_ < 0 ? (step > 0 ? 0 : count - 1) : keyboardAnswer_ + step;
    next = (next % count + count) % count;
    while (skip && (struckOut_ & (1u << OriginalAt(next))))
        next = ((next + step) % count + count) % count;
    keyboardAnswer_ = next;
    respuestas_[next]->setFocus(Qt::OtherFocusReason);
    RespuestaMouseMove(next);
}

void TFormPregunta::FormMouseDown(Qt::MouseButton button) {
    if (state_ == State::Running) {
        if (button == Qt::RightButton)
            Advance(kNoAnswer);
        if (state_ == State::Running)
            botonTerminar_->setFocus();
    } else if (state_ == State::Reviewing) {
        listas_[pageControl_->currentIndex()]->setFocus();
    }
}

void TFormPregunta::RespuestaMouseMove(int answer) {
    // An answer waiting for its certainty keeps the highlight.
    if (state_ != State::Running || answer == highlighted_ || pendingAnswer_ >= 0)
        return;
    if (highlighted_ >= 0)
        SetAnswerLook(highlighted_, false);
    highlighted_ = answer;
    SetAnswerLook(answer, true);
}

void TFormPregunta::FormMouseMove() {
    if (state_ != State::Running || highlighted_ < 0 || pendingAnswer_ >= 0)
        return;
    ResetAnswerLooks();
}

void TFormPregunta::TimerTimer() {
    if (state_ != State::Running) {
        timer_->stop();
        return;
    }
    const QString shown = reloj_->text();
    const int colon = shown.indexOf(QLatin1Char(':'));
    int minutes = shown.left(colon).toInt();
    int seconds = shown.mid(colon + 1).toInt();
    if (countUp_) {
        // No limit: the clock shows the time used and never ends the test.
        if (++seconds == 60) {
            ++minutes;
            seconds = 0;
        }
        reloj_->setText(QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0')));
        return;
    }
    if (seconds > 0) {
        --seconds;
    } else if (minutes <= 0) {
        EndTest();
        return;
    } else {
        --minutes;
        seconds = 59;
    }
    reloj_->setText(QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0')));
    AnnounceTime(minutes, seconds);
    timeBar_ += timeStep_;
    progresoTiempo_->resize(std::min(static_cast<int>(timeBar_), kBarWidth),
                            progresoTiempo_->height());
}

// A screen reader hears the clock only at 10, 5 and 1 minutes left: the clock's accessible name
// changes then and at no other tick.
void TFormPregunta::AnnounceTime(int minutes, int seconds) {
    if (seconds != 0 || (minutes != 10 && minutes != 5 && minutes != 1))
        return;
    reloj_->setAccessibleName(minutes == 1 ? QStringLiteral("Queda 1 minuto")
                                           : QStringLiteral("Quedan %1 minutos").arg(minutes));
}

void TFormPregunta::PauseClick() {
    timer_->stop();
    pause_->setEnabled(false);
    play_->setEnabled(true);
}

void TFormPregunta::PlayClick() {
    if (state_ != State::Running)
        return;
    timer_->start();
    play_->setEnabled(false);
    pause_->setEnabled(true);
}

void TFormPregunta::BotonTerminarClick() {
    if (state_ == State::Running) {
        timer_->stop();
        if (session_.GetDialogs().Confirm(
                this, QStringLiteral("\n¿Seguro que quieres dejar el test?") + LeftToDo())) {
            EndTest();
        } else if (clockArmed_) {
            PlayClick();
        }
        return;
    }
    if (state_ == State::Ended || state_ == State::Reviewing) {
        if (counts_.Failures() > 0 &&
            !session_.GetDialogs().Confirm(
                this, QStringLiteral("\n¿Seguro que quieres dejar la revisión?")))
            return;
        CloseWindow(QDialog::Accepted);
    }
}

// Going back: before the test ends, what is still blank or flagged, so that nothing is left
// by mistake. Empty otherwise.
QString TFormPregunta::LeftToDo() const {
    if (!goingBack_)
        return QString();
    const int n = std::min(Length(), kAnswerSheetSize);
    int blank = 0;
    int flagged = 0;
    for (int p = 0; p < n; ++p) {
        blank += sheet_.given[static_cast<std::size_t>(p)] == kNoAnswer ? 1 : 0;
        flagged += flagged_[static_cast<std::size_t>(p)] ? 1 : 0;
    }
    if (blank == 0 && flagged == 0)
        return QString();
    return QStringLiteral("\nSin contestar: %1. Marcadas: %2.").arg(blank).arg(flagged);
}

void TFormPregunta::FormClose() {
    timer_->stop();
    if (reviewExpanded_) {
        SetOptionsDown(false);
        reviewExpanded_ = false;
    }
}

} // namespace vexamo
