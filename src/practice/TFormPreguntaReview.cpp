// The review of a finished test: the three lists, the reviewed question with its colours, the
// failure navigation and the editing of a question from the review.

#include "practice/TFormPregunta.h"

#include "authoring/TFormNuevaPregunta.h"
#include "bank/SubjectFiles.h"
#include "platform/Dialogs.h"
#include "platform/Session.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

namespace vexamo {

namespace {
// Tab indices shared by `listas_` and `pageControl_`: 0 holds right answers ("Bien"), 1 wrong ones
// ("Mal") and 2 blanks ("Nada"). `SelectReviewTab` ignores any index outside 0..2.
constexpr int kTabBien = 0;
constexpr int kTabMal = 1;
constexpr int kTabNada = 2;
} // namespace

void TFormPregunta::StartReview() {
    // The state is set before the lists are filled and a tab is chosen, because `ListClick` does
    // nothing outside `Reviewing`. This method also runs again after an edit changes a key letter,
    // which rebuilds every list from the sheet.
    state_ = State::Reviewing;
    panelRevisar_->show();
    panelRevisar_->raise();
    panelFinTest2_->hide();
    panelProgresar_->hide();
    ResetAnswerLooks();
    for (QLabel* box : respuestas_)
        box->setCursor(Qt::ArrowCursor);
    FillReviewLists();
    EnableFailureNavigation();
    // `counts_.wrong` is not recomputed after an edit. If an edit empties "Mal", the review still
    // reopens on "Mal", finds no row there, and shows nothing (see `ListClick`).
    SelectReviewTab(counts_.wrong > 0 ? kTabMal : kTabNada);
    // Only the first review may expand a collapsed window. `reviewExpanded_` marks that the
    // review, not the user, put the options down, so a window already expanded by the user is left
    // as it was.
    if (!reviewOpened_ && !OptionsDown()) {
        SetOptionsDown(true);
        reviewExpanded_ = true;
    }
    reviewOpened_ = true;
}

void TFormPregunta::FillReviewLists() {
    // Signals are blocked while clearing so that losing the selection does not reach `ListClick`
    // halfway through the rebuild.
    for (QListWidget* list : listas_) {
        const QSignalBlocker blocker(list);
        list->clear();
    }
    // Each position goes into exactly one list, in screen order, so row r of a list is the r-th
    // position matching that list's rule. `ListClick` relies on this through `NthCorrect`,
    // `NthWrong` and `NthBlank`. For example, answers "RWBWRB" give Bien 1, 5; Mal 2, 4; Nada 3,
    // 6.
    for (int p = 0; p < Length(); ++p) {
        const auto i = static_cast<std::size_t>(p);
        const int tab = sheet_.given[i] == kNoAnswer           ? kTabNada
                        : sheet_.given[i] == sheet_.correct[i] ? kTabBien
                                                               : kTabMal;
        const QSignalBlocker blocker(listas_[tab]);
        const QString text = QStringLiteral("%1. %2").arg(p + 1).arg(SubjectName(SubjectAt(p)));
        listas_[tab]->addItem(text);
        listas_[tab]->item(listas_[tab]->count() - 1)->setToolTip(text);
    }
}

// The slider and its arrows step through the failures, wrong and blank alike, in screen order.
void TFormPregunta::EnableFailureNavigation() {
    // The failures are counted by probing `NthFailure` until it returns -1. With no failures the
    // range collapses to 0..0 and every navigation control is disabled.
    int failures = 0;
    while (NthFailure(failures) >= 0)
        ++failures;
    const bool any = failures > 0;
    movingSlider_ = true;
    trackBar_->setRange(0, std::max(0, failures - 1));
    // The clamp keeps `failurePlace_` on an existing failure after an edit shrinks the count. For
    // example, place 3 with two failures left becomes 1.
    failurePlace_ = std::clamp(failurePlace_, 0, std::max(0, failures - 1));
    trackBar_->setValue(failurePlace_);
    movingSlider_ = false;
    for (QWidget* control :
         {static_cast<QWidget*>(trackBar_), static_cast<QWidget*>(primerFallo_),
          static_cast<QWidget*>(falloAnterior_), static_cast<QWidget*>(siguienteFallo_),
          static_cast<QWidget*>(ultimoFallo_)})
        control->setEnabled(any);
}

void TFormPregunta::SelectReviewTab(int tab) {
    // Switching the page raises `selectingTab_`, so the `ListClick` the change may trigger returns
    // at once. `ListClick` then runs exactly once, after the row is settled.
    if (tab < 0 || tab > 2)
        return;
    selectingTab_ = true;
    pageControl_->setCurrentIndex(tab);
    selectingTab_ = false;
    QListWidget* list = listas_[tab];
    // A row is chosen only when the list has none yet, so a tab keeps the selection it had. An
    // empty list stays at row -1, and `ListClick` then clears the reviewed question.
    if (list->count() > 0 && list->currentRow() < 0) {
        const QSignalBlocker blocker(list);
        list->setCurrentRow(0);
    }
    ListClick(tab);
    list->setFocus();
}

void TFormPregunta::ListClick(int tab) {
    if (state_ != State::Reviewing || selectingTab_)
        return;
    QListWidget* list = listas_[tab];
    const int row = list->currentRow();
    // The row is mapped to a position with the list's own lookup. For example, in "RWBWRB" row 1
    // of "Mal" is `NthWrong(1)`, which is position 3.
    const int position = row < 0           ? -1
                         : tab == kTabBien ? NthCorrect(row)
                         : tab == kTabMal  ? NthWrong(row)
                                           : NthBlank(row);
    if (position < 0) {
        // An empty tab (or one emptied by an edit) reviews nothing: what was shown before
        // belongs to another tab and must not stay on screen.
        ClearReviewedQuestion();
        return;
    }
    position_ = position;
    // Only failures move the slider. A right answer leaves `failurePlace_` at the failure seen
    // last.
    const int place = FailurePlaceOf(position);
    if (place >= 0) {
        failurePlace_ = place;
        movingSlider_ = true;
        trackBar_->setValue(place);
        movingSlider_ = false;
    }
    ShowReviewedQuestion(position);
}

bool TFormPregunta::ReviewListKey(int tab, int key) {
    // Returns true only when it switched to the neighbouring tab. Other keys, Left on "Bien",
    // Right on "Nada" and any state but `Reviewing` give false.
    if (state_ != State::Reviewing)
        return false;
    if (key == Qt::Key_Right && tab < kTabNada) {
        SelectReviewTab(tab + 1);
        return true;
    }
    if (key == Qt::Key_Left && tab > kTabBien) {
        SelectReviewTab(tab - 1);
        return true;
    }
    return false;
}

void TFormPregunta::ShowReviewedQuestion(int position) {
    const auto i = static_cast<std::size_t>(position);
    const std::uint8_t given = sheet_.given[i];
    const std::uint8_t correct = sheet_.correct[i];
    // `given` and `correct` are the question's own answer numbers. `OriginalAt(s)` maps screen box
    // s back to one, so the colours land on the boxes as shown on screen.
    ShowQuestion(position);
    // The letters and colours of the order shown; the sheet holds the question's own letters.
    respuestaMal_->setText(given == kNoAnswer ? QStringLiteral("Nada") : ShownLetterText(given));
    respuestaBien_->setText(ShownLetterText(correct));
    highlighted_ = -1;
    // All five boxes are reset before styling, so no colour of the question reviewed before stays
    // behind. Only the correct box is framed; the tests expect a `Box` frame on it and none on the
    // given one.
    for (int s = 0; s < 5; ++s) {
        const int n = OriginalAt(s);
        SetAnswerLook(s, false);
        if (n == correct) {
            const QColor text = given == correct     ? palette_.rightText
                                : given == kNoAnswer ? palette_.blankText
                                                     : palette_.wrongText;
            StyleAnswer(s, palette_.reviewedBack, text, true);
        } else if (n == given) {
            StyleAnswer(s, palette_.givenWrongBack, palette_.givenWrongText, false);
        }
    }
    // `position_` is set here too, because `MoveToFailure` reaches this method without setting it.
    position_ = position;
    UpdateQuestionLabels();
    // The counter numbers the question on screen among the failures; a right answer has no
    // number, and the last failure's number must not stay beside it.
    const int place = FailurePlaceOf(position);
    // This uses the same count as the slider. For example, "RWBWRB" at position 3 has place 2 of
    // four failures, shown as "3/4".
    if (place >= 0) {
        int failures = 0;
        while (NthFailure(failures) >= 0)
            ++failures;
        textoNumFallo_->setText(QStringLiteral("%1/%2").arg(place + 1).arg(failures));
    } else {
        textoNumFallo_->clear();
    }
    // The slider has a place for failures only; beside a right answer it would point at the
    // failure seen last.
    trackBar_->setVisible(place >= 0);
    // `ClearReviewedQuestion` disables this again, and `ModificarPreguntaClick` refuses to run
    // while it is disabled.
    modificarPregunta_->setEnabled(true);
}

void TFormPregunta::ClearReviewedQuestion() {
    respuestaMal_->clear();
    respuestaBien_->clear();
    textoNumFallo_->clear();
    trackBar_->hide();
    labelPregunta_->clear();
    labelMateria_->clear();
    memoPregunta_->clear();
    // Boxes and letters are hidden, not only emptied. `ShowQuestion` is what brings them back when
    // a question is reviewed again.
    for (int i = 0; i < 5; ++i) {
        respuestas_[i]->clear();
        respuestas_[i]->hide();
        letras_[i]->hide();
    }
    ResetAnswerLooks();
    // Nothing on screen to edit; the runner's position still names the question seen last.
    modificarPregunta_->setEnabled(false);
}

void TFormPregunta::ModificarPreguntaClick() {
    // The `isEnabled` check stops an edit of the question seen last after the screen has been
    // cleared, since `position_` still names that question.
    if (state_ != State::Reviewing || !session_.IsAdministrator() ||
        !modificarPregunta_->isEnabled())
        return;
    const int position = position_;
    if (position < 0 || position >= Length())
        return;
    if (editor_.EditQuestion(SubjectAt(position), QuestionAt(position)) != QDialog::Accepted)
        return;
    KeepOrderIfPinned(position);
    // The key letter is read again after the editor closes. If it is unchanged, only the new texts
    // are redrawn. If it changed, it is stored in the sheet and the whole review is rebuilt. For
    // example, key b answered c, edited to c: `correct[1]` becomes 2 and the question moves from
    // "Mal" to "Bien". The counts and grades are left as they were.
    const std::uint8_t letter = ReadCorrect(position);
    if (letter == sheet_.correct[static_cast<std::size_t>(position)]) {
        ShowReviewedQuestion(position);
        return;
    }
    sheet_.correct[static_cast<std::size_t>(position)] = letter;
    StartReview();
}

// ---------------------------------------------------------------------------------------------
// Failure navigation.

int TFormPregunta::FailurePlaceOf(int position) const {
    // Returns the 0-based index of `position` among the failures, or -1 for a right answer or an
    // out-of-range position. The failure rule matches `NthFailure`, so
    // `NthFailure(FailurePlaceOf(p)) == p` for any failure p. For example, in "RWBWRB" position 5
    // has failures 1, 2 and 3 before it, so its place is 3.
    if (position < 0 || position >= Length())
        return -1;
    const auto failed = [this](int p) {
        const auto i = static_cast<std::size_t>(p);
        return sheet_.given[i] == kNoAnswer || sheet_.given[i] != sheet_.correct[i];
    };
    if (!failed(position))
        return -1;
    int place = 0;
    for (int p = 0; p < position; ++p)
        place += failed(p) ? 1 : 0;
    return place;
}

void TFormPregunta::MoveToFailure(int place) {
    if (state_ != State::Reviewing)
        return;
    const int position = NthFailure(place);
    if (position < 0)
        return;
    failurePlace_ = place;
    movingSlider_ = true;
    trackBar_->setValue(place);
    movingSlider_ = false;
    // Select the failure in its list: "Mal" for a wrong answer, "Nada" for a blank.
    const bool blank = sheet_.given[static_cast<std::size_t>(position)] == kNoAnswer;
    const int tab = blank ? kTabNada : kTabMal;
    int row = 0;
    while ((blank ? NthBlank(row) : NthWrong(row)) != position)
        ++row;
    // The tab and row are set with `ListClick` muted, so the question is shown once, directly,
    // below.
    selectingTab_ = true;
    pageControl_->setCurrentIndex(tab);
    {
        const QSignalBlocker blocker(listas_[tab]);
        listas_[tab]->setCurrentRow(row);
    }
    selectingTab_ = false;
    ShowReviewedQuestion(position);
}

void TFormPregunta::PrimerFalloClick() {
    if (failurePlace_ == 0)
        session_.GetDialogs().Information(
            this, QStringLiteral("\nEs la primera pregunta que fallaste..."));
    else
        MoveToFailure(0);
}

void TFormPregunta::FalloAnteriorClick() {
    if (failurePlace_ == 0)
        session_.GetDialogs().Information(
            this, QStringLiteral("\nEs la primera pregunta que fallaste..."));
    else
        MoveToFailure(failurePlace_ - 1);
}

void TFormPregunta::SiguienteFalloClick() {
    // Past the last failure `NthFailure` returns -1. For example, with four failures at place 3,
    // `NthFailure(4)` is -1 and only the message appears.
    if (NthFailure(failurePlace_ + 1) < 0)
        session_.GetDialogs().Information(
            this, QStringLiteral("\nEs la última pregunta que fallaste..."));
    else
        MoveToFailure(failurePlace_ + 1);
}

void TFormPregunta::UltimoFalloClick() {
    // `last` ends at the failure count minus one, or at 0 when there are no failures. In that case
    // `failurePlace_` (clamped to 0) gives the message.
    int last = 0;
    while (NthFailure(last + 1) >= 0)
        ++last;
    if (failurePlace_ >= last)
        session_.GetDialogs().Information(
            this, QStringLiteral("\nEs la última pregunta que fallaste..."));
    else
        MoveToFailure(last);
}

// ---------------------------------------------------------------------------------------------
// Position lookups.

namespace {
// Returns the position of the k-th (0-based) match in screen order, or -1 for a negative k or too
// few matches. Because of the `&&`, k is decremented only on matches. For example, with k=1 and
// matches at 1 and 3, the first match brings k to 0 and the second returns 3.
template <typename Predicate> int NthMatching(int k, int length, Predicate matches) {
    if (k < 0)
        return -1;
    for (int p = 0; p < length; ++p) {
        if (matches(static_cast<std::size_t>(p)) && k-- == 0)
            return p;
    }
    return -1;
}
} // namespace

int TFormPregunta::NthCorrect(int k) const {
    return NthMatching(k, Length(), [this](std::size_t i) {
        return sheet_.given[i] != kNoAnswer && sheet_.given[i] == sheet_.correct[i];
    });
}

int TFormPregunta::NthWrong(int k) const {
    return NthMatching(k, Length(), [this](std::size_t i) {
        return sheet_.given[i] != kNoAnswer && sheet_.given[i] != sheet_.correct[i];
    });
}

int TFormPregunta::NthBlank(int k) const {
    return NthMatching(k, Length(), [this](std::size_t i) { return sheet_.given[i] == kNoAnswer; });
}

// Matches exactly the union of `NthWrong` and `NthBlank`, in screen order.
int TFormPregunta::NthFailure(int k) const {
    return NthMatching(k, Length(), [this](std::size_t i) {
        return sheet_.given[i] == kNoAnswer || sheet_.given[i] != sheet_.correct[i];
    });
}

} // namespace vexamo
