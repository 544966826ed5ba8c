// The question editor's window. Reading, validating, the duplicate check and saving are the
// question-editing operations of the authoring core; the window collects the fields, shows the
// messages and moves the focus.

#include "authoring/TFormNuevaPregunta.h"

#include "authoring/QuestionEditing.h"
#include "bank/Catalogue.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vexamo {

// Builds every widget once, and each opening through Open reuses them. So the per-opening state is
// reset in Open and FormShow, not here: the title, the caption, whether the next button shows and
// the field contents.
TFormNuevaPregunta::TFormNuevaPregunta(Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("FormNuevaPregunta"));
    setWindowTitle(QStringLiteral("Nueva pregunta"));

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    label1_ = new QLabel(QStringLiteral("Introducir nueva pregunta para la materia"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    nombreMateria_ = new QLabel(this);
    nombreMateria_->setObjectName(QStringLiteral("NombreMateria"));
    nombreMateria_->setTextFormat(Qt::PlainText);
    QFont bold = nombreMateria_->font();
    bold.setBold(true);
    nombreMateria_->setFont(bold);
    totalPreguntasMateria_ = new QLabel(this);
    totalPreguntasMateria_->setObjectName(QStringLiteral("TotalPreguntasMateria"));
    totalPreguntasMateria_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(label1_);
    header->addWidget(nombreMateria_);
    header->addStretch();
    header->addWidget(totalPreguntasMateria_);
    layout->addLayout(header);

    pregunta_ = new QTextEdit(this);
    pregunta_->setObjectName(QStringLiteral("Pregunta"));
    pregunta_->setAccessibleName(QStringLiteral("Pregunta"));
    // Pasted formatting is dropped, so the question is always read back as plain text.
    pregunta_->setAcceptRichText(false);
    // Tab leaves the question instead of inserting a tab character. Enter is handled in
    // eventFilter, which is why each typing field installs this dialog as its filter.
    pregunta_->setTabChangesFocus(true);
    pregunta_->setFixedHeight(90);
    pregunta_->installEventFilter(this);
    // QTextEdit has no maximum length of its own, so each change goes through LimitQuestionLength
    // to cut the text to kFieldLimit.
    connect(pregunta_, &QTextEdit::textChanged, this, &TFormNuevaPregunta::LimitQuestionLength);
    layout->addWidget(pregunta_);

    auto* grid = new QGridLayout;
    // There are five answer rows, a) to e). Index i of respuestas_ and respuestaLabels_ is the
    // same answer, while the object names count from 1, so respuestas_[0] is "Respuesta1".
    for (int i = 0; i < 5; ++i) {
        respuestaLabels_[i] = new QLabel(QStringLiteral("Respuesta %1)").arg(QChar('a' + i)), this);
        respuestaLabels_[i]->setObjectName(QStringLiteral("LabelRespuesta%1").arg(i + 1));
        respuestas_[i] = new QLineEdit(this);
        respuestas_[i]->setObjectName(QStringLiteral("Respuesta%1").arg(i + 1));
        respuestas_[i]->setAccessibleName(respuestaLabels_[i]->text());
        respuestas_[i]->setMaxLength(kFieldLimit);
        respuestas_[i]->installEventFilter(this);
        grid->addWidget(respuestaLabels_[i], i, 0);
        grid->addWidget(respuestas_[i], i, 1);
    }
    layout->addLayout(grid);

    auto* letterRow = new QHBoxLayout;
    letterRow->addWidget(new QLabel(QStringLiteral("Respuesta correcta:"), this));
    respuestaCorrecta_ = new QLineEdit(this);
    respuestaCorrecta_->setObjectName(QStringLiteral("RespuestaCorrecta"));
    respuestaCorrecta_->setAccessibleName(QStringLiteral("Respuesta correcta"));
    // The correct answer is one character; ValidateQuestion decides which characters pass.
    respuestaCorrecta_->setMaxLength(1);
    respuestaCorrecta_->setFixedWidth(30);
    respuestaCorrecta_->installEventFilter(this);
    letterRow->addWidget(respuestaCorrecta_);
    letterRow->addStretch();
    ocultarQuinta_ = new QCheckBox(QStringLiteral("Sólo 4 respuestas"), this);
    ocultarQuinta_->setObjectName(QStringLiteral("OcultarQuintaAlternativa"));
    // Both checkboxes take focus only by click, so neither Tab nor the Enter chain in eventFilter
    // ever stops on them.
    ocultarQuinta_->setFocusPolicy(Qt::ClickFocus);
    ocultarQuinta_->setProperty("vexamoNoTabStop", true); // kept out of the typing order
    comprobarRepetida_ = new QCheckBox(QStringLiteral("Comprobar que no esté repetida"), this);
    comprobarRepetida_->setObjectName(QStringLiteral("ComprobarRepetida"));
    comprobarRepetida_->setFocusPolicy(Qt::ClickFocus);
    comprobarRepetida_->setProperty("vexamoNoTabStop", true);
    // The duplicate check starts on. Neither Open nor FormShow touches either checkbox, so their
    // states carry over from one opening to the next.
    comprobarRepetida_->setChecked(true);
    letterRow->addWidget(ocultarQuinta_);
    letterRow->addWidget(comprobarRepetida_);
    layout->addLayout(letterRow);
    connect(ocultarQuinta_, &QCheckBox::clicked, this,
            &TFormNuevaPregunta::OcultarQuintaAlternativaClick);
    connect(comprobarRepetida_, &QCheckBox::clicked, this,
            &TFormNuevaPregunta::OcultarQuintaAlternativaClick);

    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    siguientePregunta_ =
        new QPushButton(QStringLiteral("Introducir pregunta y pasar a la siguiente"), this);
    siguientePregunta_->setObjectName(QStringLiteral("SiguientePregunta"));
    ok_ = new QPushButton(QStringLiteral("Introducir pregunta y cerrar"), this);
    ok_->setObjectName(QStringLiteral("Ok"));
    cancel_ = new QPushButton(QStringLiteral("Cerrar"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));
    buttons->addStretch();
    buttons->addWidget(siguientePregunta_);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(siguientePregunta_, &QPushButton::clicked, this,
            &TFormNuevaPregunta::SiguientePreguntaClick);
    connect(ok_, &QPushButton::clicked, this, &TFormNuevaPregunta::OkClick);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(620, 400);
}

TFormNuevaPregunta::~TFormNuevaPregunta() = default;

// Reads the count from the catalogue as last loaded, not from the files. A subject index outside
// the catalogue gives 0.
int TFormNuevaPregunta::StoredQuestionCount(int subject) const {
    const Catalogue& catalogue = session_.GetCatalogue();
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return 0;
    return static_cast<int>(catalogue.subjects[static_cast<std::size_t>(subject)].QuestionCount());
}

// Passing the stored count as both number and count makes questionNumber_ equal questionCount_,
// which IsEditMode reads as append mode. For a subject with 2 questions, the new one gets number
// 2.
int TFormNuevaPregunta::AddQuestions(int subject) {
    const int count = StoredQuestionCount(subject);
    return Open(subject, count, count, true);
}

// Edit mode holds only while the number is below the stored count. EditQuestion(s, 1) on a subject
// of 2 edits its second question; EditQuestion(s, 2) opens in append mode.
int TFormNuevaPregunta::EditQuestion(int subject, int questionNumber) {
    return Open(subject, questionNumber, StoredQuestionCount(subject), false);
}

int TFormNuevaPregunta::Open(int subject, int questionNumber, int questionCount, bool showNext) {
    Catalogue& catalogue = session_.GetCatalogue();
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return QDialog::Rejected;
    subject_ = subject;
    subjectName_ = ToQString(catalogue.subjects[static_cast<std::size_t>(subject)].Name());
    // The number is clamped to [0, count], so a number past the end becomes the append position: 7
    // with count 2 becomes 2. A negative count is treated as 0.
    questionNumber_ = std::clamp(questionNumber, 0, std::max(0, questionCount));
    questionCount_ = std::max(0, questionCount);
    nombreMateria_->setText(subjectName_);
    // The window is reused: the title and the caption follow the mode of each opening.
    setWindowTitle(IsEditMode() ? QStringLiteral("Modificar pregunta")
                                : QStringLiteral("Nueva pregunta"));
    label1_->setText(IsEditMode() ? QStringLiteral("Modificar pregunta de la materia")
                                  : QStringLiteral("Introducir nueva pregunta para la materia"));
    // The OK caption is set on every opening, so it reads the same in both modes.
    ok_->setText(QStringLiteral("Introducir pregunta y cerrar"));
    siguientePregunta_->setVisible(showNext);
    // Cleared before Exec so a save made during an earlier opening cannot trigger the reload
    // below.
    saved_ = false;
    const int result = session_.GetDialogs().Exec(this);
    // The reload and the list rebuild happen once, after the window closes, however many questions
    // were saved during this run.
    if (saved_) {
        catalogue.LoadCatalogue();
        session_.RebuildLists();
    }
    return result;
}

// Only a show requested by the program fills the fields. A show sent by the window system
// (spontaneous), such as restoring a minimized window, leaves what was typed.
void TFormNuevaPregunta::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Runs on each opening. It applies the current checkbox state to the fifth row, then loads the
// stored question in edit mode or clears every field in append mode. A failed read in edit mode
// also ends with empty fields.
void TFormNuevaPregunta::FormShow() {
    saved_ = false;
    OcultarQuintaAlternativaClick();
    std::optional<QuestionRecord> stored;
    if (IsEditMode()) {
        stored = ReadStoredQuestion(PathsOf(session_.GetCatalogue(), subject_),
                                    static_cast<std::uint32_t>(questionNumber_));
    }
    if (!stored) {
        ClearFields();
        return;
    }
    pregunta_->setPlainText(ToQString(stored->text));
    // A stored record with fewer than five answers leaves the remaining fields empty; a
    // four-answer record shows a blank e).
    for (int i = 0; i < 5; ++i) {
        const auto a = static_cast<std::size_t>(i);
        respuestas_[i]->setText(a < stored->answers.size() ? ToQString(stored->answers[a])
                                                           : QString());
    }
    // Only the first character of the stored key is shown, matching the one-character limit of the
    // field.
    respuestaCorrecta_->setText(ToQString(stored->key).left(1));
    ShowTotal();
    // In edit mode the question text starts selected, so typing replaces it.
    pregunta_->setFocus();
    pregunta_->selectAll();
}

// Clears the inputs but not the checkboxes. It then refreshes the total, which after a save
// already holds the new count.
void TFormNuevaPregunta::ClearFields() {
    pregunta_->clear();
    for (QLineEdit* field : respuestas_)
        field->clear();
    respuestaCorrecta_->clear();
    ShowTotal();
    pregunta_->setFocus();
}

void TFormNuevaPregunta::ShowTotal() {
    totalPreguntasMateria_->setText(QStringLiteral("Total: %1").arg(questionCount_));
}

// Hiding e) only hides the row and keeps its text. ValidateAndSave still reads all five fields and
// passes the checkbox state to ValidateQuestion.
void TFormNuevaPregunta::OcultarQuintaAlternativaClick() {
    const bool five = !ocultarQuinta_->isChecked();
    respuestaLabels_[4]->setVisible(five);
    respuestas_[4]->setVisible(five);
}

// The question field has no length limit of its own: text beyond the limit is cut.
void TFormNuevaPregunta::LimitQuestionLength() {
    const QString text = pregunta_->toPlainText();
    if (text.size() <= kFieldLimit)
        return;
    // Blocks textChanged while the text is replaced, so setPlainText does not call this handler
    // again.
    const QSignalBlocker blocker(pregunta_);
    pregunta_->setPlainText(text.left(kFieldLimit));
    // The replaced text is not left with the cursor where typing was going on, so it is put back
    // at the end. Pasting 1500 characters keeps the first 1023.
    pregunta_->moveCursor(QTextCursor::End);
}

// Maps a field index to its widget: 0 is the question, 1 to 5 are answers a) to e), and any other
// value is the letter field.
QWidget* TFormNuevaPregunta::FieldWidget(int field) const {
    if (field == 0)
        return pregunta_;
    if (field >= 1 && field <= 5)
        return respuestas_[field - 1];
    return respuestaCorrecta_;
}

// The steps run in order: collect and validate, then the optional duplicate check, then save. A
// refusal at any step keeps the fields as they are, except a No to the duplicate warning in append
// mode.
TFormNuevaPregunta::SaveOutcome TFormNuevaPregunta::ValidateAndSave() {
    std::array<std::string, 5> answers;
    // Every field goes through ToCp1252 before the core sees it, so validation, the duplicate
    // comparison and storage all work on that form.
    for (int i = 0; i < 5; ++i)
        answers[static_cast<std::size_t>(i)] = ToCp1252(respuestas_[i]->text());
    const QuestionRecord question = CollectInput(ToCp1252(pregunta_->toPlainText()), answers,
                                                 ToCp1252(respuestaCorrecta_->text()));
    Dialogs& dialogs = session_.GetDialogs();
    if (const auto failure = ValidateQuestion(question, ocultarQuinta_->isChecked())) {
        dialogs.Error(this, QString::fromUtf8(failure->message));
        // The failure's focus value indexes FieldWidget, so after the message the cursor sits on
        // the field to correct.
        FieldWidget(static_cast<int>(failure->focus))->setFocus();
        return SaveOutcome::Refused;
    }
    Catalogue& catalogue = session_.GetCatalogue();
    EditorSubject subject{PathsOf(catalogue, subject_), subject_,
                          static_cast<std::uint32_t>(questionNumber_),
                          static_cast<std::uint32_t>(questionCount_)};
    // A subject with no questions has nothing to compare against, so its first question never
    // raises the warning.
    if (comprobarRepetida_->isChecked() && questionCount_ >= 1 &&
        IsDuplicateQuestion(subject.paths, question)) {
        const DialogButton answer =
            dialogs.Message(this, MessageKind::Warning,
                            QString::fromUtf8(DuplicateQuestionWarning()), Yes | No | Cancel);
        // No drops this question. In append mode, where the next button is visible, the fields
        // clear for the next one; in edit mode they stay. Cancel, or any answer other than Yes,
        // keeps the fields and saves nothing.
        if (answer == No) {
            if (siguientePregunta_->isVisibleTo(this))
                ClearFields();
            return SaveOutcome::DuplicateNo;
        }
        if (answer != Yes)
            return SaveOutcome::DuplicateCancel;
    }
    // The editor's number and count are read back from subject after the save. After appending to
    // a subject of 2, the total shown next is 3.
    const SaveResult result = SaveQuestion(subject, question, catalogue);
    if (!result.ok()) {
        dialogs.Error(this, QString::fromUtf8(result.message));
        return SaveOutcome::Refused;
    }
    questionNumber_ = static_cast<int>(subject.questionNumber);
    questionCount_ = static_cast<int>(subject.questionCount);
    // Tells Open to reload the catalogue and rebuild the lists once the window closes.
    saved_ = true;
    return SaveOutcome::Saved;
}

// After a save the fields clear and the window stays open for the next question; any other outcome
// keeps the input.
void TFormNuevaPregunta::SiguientePreguntaClick() {
    if (ValidateAndSave() == SaveOutcome::Saved)
        ClearFields();
}

void TFormNuevaPregunta::OkClick() {
    if (ValidateAndSave() == SaveOutcome::Saved)
        accept();
}

// Escape closes with Rejected from any focused widget. The typing fields are also caught earlier,
// in eventFilter.
void TFormNuevaPregunta::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Runs for the question, answer and letter fields. Escape rejects the window. Enter or Return
// moves the focus along question, a) to e), letter, then the next button or OK, and is consumed,
// so the field never receives the key.
bool TFormNuevaPregunta::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    QWidget* next = nullptr;
    if (watched == pregunta_) {
        // The key is consumed below, so Enter never puts a line break into the question.
        pregunta_->moveCursor(QTextCursor::End);
        next = respuestas_[0];
    } else if (watched == respuestas_[0] || watched == respuestas_[1] ||
               watched == respuestas_[2]) {
        for (int i = 0; i < 3; ++i)
            if (watched == respuestas_[i])
                next = respuestas_[i + 1];
    } else if (watched == respuestas_[3]) {
        // When e) is hidden, Enter in d) goes straight to the letter.
        next = respuestas_[4]->isVisibleTo(this) ? static_cast<QWidget*>(respuestas_[4])
                                                 : static_cast<QWidget*>(respuestaCorrecta_);
    } else if (watched == respuestas_[4]) {
        next = respuestaCorrecta_;
    } else if (watched == respuestaCorrecta_) {
        // From the letter, the focus goes to the next-question button when it is shown, and
        // otherwise to OK.
        next = siguientePregunta_->isVisibleTo(this) ? static_cast<QWidget*>(siguientePregunta_)
                                                     : static_cast<QWidget*>(ok_);
    }
    // A watched object outside the chain passes the key on unchanged.
    if (!next)
        return QDialog::eventFilter(watched, event);
    next->setFocus();
    return true;
}

} // namespace vexamo
