// The test options of the main window and the start of a test.

#include "practice/TestOptionsPanel.h"

#include "platform/BusyCursor.h"

#include "bank/Catalogue.h"
#include "bank/SubjectListsPanel.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"
#include "practice/TFormPregunta.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <set>

#include "learning/FailedTest.h"
#include "learning/ReviewTest.h"
#include "practice/TestAssembly.h"

namespace vexamo {

namespace {

// Keys a number field accepts: digits of the main row and of the keypad, Backspace, Delete,
// Home, End and the four arrows, and Tab and Shift+Tab so that the focus can leave the field.
bool IsNumberFieldKey(const QKeyEvent* event) {
    // A digit key is accepted only when no modifier other than Shift or the keypad flag is held,
    // so Ctrl or Alt with a digit is rejected; every other accepted key is in the switch below.
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const Qt::KeyboardModifiers other =
            event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        return other == Qt::NoModifier;
    }
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

// Key filter and whole-number selection of one number field.
class NumberFieldFilter : public QObject {
  public:
    // The filter is a child of the field, so it is deleted with the field. With digitsOnly set it
    // drops keys outside IsNumberFieldKey, and maxTyped caps how many characters the text may
    // hold.
    NumberFieldFilter(QLineEdit* field, bool digitsOnly, int maxTyped)
        : QObject(field), field_(field), digitsOnly_(digitsOnly), maxTyped_(maxTyped) {}

    // Returning true consumes the event so the field never sees it. Returning false lets the field
    // handle it after the filter has done its own work.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != field_)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            FocusIn(static_cast<QFocusEvent*>(event)->reason());
            return false;
        case QEvent::FocusOut:
            // A focus loss cancels the pending select-all, so a later release that did not bring
            // the focus leaves the caret alone.
            selectOnRelease_ = false;
            return false;
        case QEvent::MouseButtonRelease:
            // The press that brought the focus put the caret where it landed; a number is
            // retyped whole, so the click ends with all of it selected, unless it dragged a
            // selection of its own.
            if (selectOnRelease_ && !field_->hasSelectedText())
                field_->selectAll();
            selectOnRelease_ = false;
            return false;
        case QEvent::ShortcutOverride:
            // Ctrl+A selects the number even where a window's command has that shortcut.
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
                // Accepting the override turns Ctrl+A into an ordinary key press to the field,
                // which KeyPress then handles by selecting all.
                event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            return KeyPress(static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

  private:
    // Keyboard focus (Tab) selects all and ends there. A mouse or window-activation focus also
    // sets selectOnRelease_, because the click's own press places the caret after this select-all.
    void FocusIn(Qt::FocusReason reason) {
        // Closing a pop-up (the field's own context menu) keeps the selection it had.
        if (reason == Qt::PopupFocusReason)
            return;
        field_->selectAll();
        // A click into an inactive window may bring the focus back to the field as the
        // window's activation rather than as a click: its release selects all the same.
        selectOnRelease_ = reason == Qt::MouseFocusReason || reason == Qt::ActiveWindowFocusReason;
    }

    // Any key cancels a pending select-on-release. A return of true means the key is dropped.
    bool KeyPress(const QKeyEvent* key) {
        selectOnRelease_ = false;
        if (key->matches(QKeySequence::SelectAll)) {
            field_->selectAll();
            return true;
        }
        if (digitsOnly_ && !IsNumberFieldKey(key))
            return true; // discarded
        // A typed character that would make the text longer than allowed is discarded.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            // The number of characters kept is the text minus what the key would replace. With
            // maxTyped 3, a selected "140" keeps 0 and the digit is typed; "140" with no selection
            // keeps 3 and the digit is dropped.
            const int kept =
                static_cast<int>(field_->text().size() - field_->selectedText().size());
            if (kept >= maxTyped_)
                return true;
        }
        return false;
    }

    QLineEdit* field_;
    bool digitsOnly_;
    int maxTyped_;
    bool selectOnRelease_ = false;
};

// Moves the field's value by one step and keeps it in [minimum, maximum]. With 5..140 and step 5,
// "135" Up gives 140 and a second Up stays at 140.
void Step(QLineEdit* field, int minimum, int maximum, int step) {
    bool ok = false;
    int value = field->text().toInt(&ok);
    // Text that does not parse is placed one step outside the range, so this step lands on the
    // near edge. With an empty field and 5..140 step 5, Up gives 0+5=5, and Down gives 145-5=140.
    if (!ok)
        value = step > 0 ? minimum - step : maximum - step;
    value = std::clamp(value + step, minimum, maximum);
    field->setText(QString::number(value));
}

QString ReviewTip() {
    return QStringLiteral(
        "Un test de las preguntas que toca repasar hoy porque ya podrías olvidarlas, las más "
        "olvidadas primero, y de algunas preguntas nuevas, de las materias del examen o de la "
        "materia elegida.");
}

// The object name identifies the check box, and the caption is read as UTF-8 so accented captions
// keep their letters.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, bool checked) {
    auto* check = new QCheckBox(QString::fromUtf8(caption), parent);
    check->setObjectName(QString::fromLatin1(name));
    check->setChecked(checked);
    return check;
}

} // namespace

// Builds a holder widget with the field and a column of up and down arrow buttons to its right.
// The filter and, for digit-only fields, a validator limit what can be typed or pasted. The holder
// is returned for the caller to lay out.
QWidget* MakeNumberField(QLineEdit* field, int minimum, int maximum, int step, bool digitsOnly,
                         int maxTyped, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    field->setParent(holder);
    // The width grows with the allowed length: 3 characters give 16 + 27 = 43 pixels.
    field->setMaximumWidth(16 + 9 * maxTyped);
    field->installEventFilter(new NumberFieldFilter(field, digitsOnly, maxTyped));
    // Text pasted with the mouse does not pass the key filter; the validator stops it.
    if (digitsOnly) {
        // The pattern allows from none up to maxTyped digits, so an empty field stays valid while
        // it is being retyped.
        field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxTyped)), field));
    }
    layout->addWidget(field);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    // The buttons take their names from the field's object name, so it must be set before this
    // call: "NumPreguntas" gives "NumPreguntasUp" and "NumPreguntasDown".
    const QString base = field->objectName();
    for (int direction : {+1, -1}) {
        auto* button = new QToolButton(holder);
        button->setObjectName(base +
                              (direction > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
        button->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setFixedSize(16, 11);
        button->setFocusPolicy(Qt::NoFocus);
        // A part of the field: the keyboard types the number instead.
        button->setAccessibleName(direction > 0 ? QStringLiteral("Aumentar")
                                                : QStringLiteral("Disminuir"));
        button->setProperty("vexamoPartOf", field->objectName());
        // The lambda captures the bounds and the signed step by value, because the parameters are
        // gone once this function returns. Up steps by +step and Down by -step.
        QObject::connect(button, &QToolButton::clicked, field,
                         [=] { Step(field, minimum, maximum, direction * step); });
        arrows->addWidget(button);
    }
    layout->addLayout(arrows);
    layout->addStretch();
    return holder;
}

// The default seed source is the current time in milliseconds cut to 32 bits; SetSeedSource can
// replace it.
TestOptionsPanel::TestOptionsPanel(Session& session, SubjectListsPanel& lists,
                                   TFormPregunta& testWindow, QWidget* parent)
    : QWidget(parent), session_(session), lists_(lists), testWindow_(testWindow),
      seedSource_([] { return static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch()); }) {
    setObjectName(QStringLiteral("PanelOpcionesTest"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);

    checkerNumPreguntas_ =
        MakeCheck(this, "CheckerNumPreguntas", "Forzar número de preguntas:", false);
    // The question count starts at 20. Its arrows run from 5 to 140 in steps of 5, and at most 3
    // digits can be typed.
    numPreguntas_ = new QLineEdit(QStringLiteral("20"));
    numPreguntas_->setObjectName(QStringLiteral("NumPreguntas"));
    numPreguntas_->setAccessibleName(QStringLiteral("Número de preguntas"));
    grid->addWidget(checkerNumPreguntas_, 0, 0);
    grid->addWidget(MakeNumberField(numPreguntas_, 5, 140, 5, true, 3, this), 0, 1);

    checkerTiempo_ =
        MakeCheck(this, "CheckerTiempo", "Límite de tiempo:                 minutos", false);
    numTiempo_ = new QLineEdit(QStringLiteral("10"));
    numTiempo_->setObjectName(QStringLiteral("NumTiempo"));
    numTiempo_->setAccessibleName(QStringLiteral("Minutos del límite de tiempo"));
    // The minutes field sits in the blank between "Límite de tiempo:" and "minutos".
    QWidget* minutes = MakeNumberField(numTiempo_, 5, 90, 5, true, 2, checkerTiempo_);
    // The field is moved right past the box's indicator, the spacing after it and the width of
    // "Límite de tiempo: ", so it covers the run of spaces in the caption.
    const int gap =
        style()->pixelMetric(QStyle::PM_IndicatorWidth) +
        style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
        checkerTiempo_->fontMetrics().horizontalAdvance(QStringLiteral("Límite de tiempo: "));
    // The holder sits in no layout, so it is sized by hand. The check box is made at least as tall
    // as it so that the field is not cut off.
    minutes->resize(minutes->sizeHint());
    minutes->move(gap, 0);
    checkerTiempo_->setMinimumHeight(minutes->height());
    grid->addWidget(checkerTiempo_, 1, 0, 1, 2);

    checkerAgruparPreguntas_ =
        MakeCheck(this, "CheckerAgruparPreguntas", "Agrupar las preguntas por materias", false);
    checkerNoRepetir_ =
        MakeCheck(this, "CheckerNoRepetir", "Repetir preguntas lo menos posible", false);
    grid->addWidget(checkerAgruparPreguntas_, 2, 0, 1, 2);
    grid->addWidget(checkerNoRepetir_, 3, 0, 1, 2);
    checkFalladas_ = MakeCheck(this, "CheckFalladas", "Preguntas falladas", false);
    checkFalladas_->setToolTip(QStringLiteral(
        "Un test de las preguntas que has fallado, de las materias del examen o de la materia "
        "elegida. Una pregunta fallada vuelve a salir hasta que la aciertas."));

    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(new QLabel(QStringLiteral("Tamaño de letra:"), this));
    tamanoFuente8_ = new QRadioButton(QStringLiteral("8"), this);
    tamanoFuente8_->setObjectName(QStringLiteral("TamanoFuente8"));
    tamanoFuente12_ = new QRadioButton(QStringLiteral("12"), this);
    tamanoFuente12_->setObjectName(QStringLiteral("TamanoFuente12"));
    tamanoFuente12_->setChecked(true);
    fontRow->addWidget(tamanoFuente8_);
    fontRow->addWidget(tamanoFuente12_);
    fontRow->addStretch();
    grid->addLayout(fontRow, 4, 0, 1, 2);
    checkRepaso_ = MakeCheck(this, "CheckRepaso", "Repaso del día", false);
    checkRepaso_->setToolTip(ReviewTip());
    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(0); // both captions whole in the narrow panel
    kindRow->addWidget(checkFalladas_);
    kindRow->addWidget(checkRepaso_);
    kindRow->addStretch();
    grid->addLayout(kindRow, 5, 0, 1, 2);
    reviewFields_ = new QWidget(this);
    reviewFields_->setObjectName(QStringLiteral("OpcionesRepaso"));
    auto* reviewGrid = new QGridLayout(reviewFields_);
    reviewGrid->setContentsMargins(0, 0, 0, 0);
    // The retention field shows a whole percentage, so the default fraction is multiplied by 100
    // and rounded.
    numRetencion_ = new QLineEdit(QString::number(std::lround(kDefaultRetention * 100)));
    numRetencion_->setObjectName(QStringLiteral("NumRetencion"));
    numRetencion_->setToolTip(QStringLiteral(
        "Una pregunta toca repasarla cuando la probabilidad de recordarla baja de este "
        "porcentaje (de 80 a 97)."));
    numNuevasDia_ = new QLineEdit(QString::number(kDefaultNewPerDay));
    numNuevasDia_->setObjectName(QStringLiteral("NumNuevasDia"));
    numNuevasDia_->setToolTip(
        QStringLiteral("Preguntas que no has visto nunca que entran cada día en el repaso."));
    auto* retentionLabel = new QLabel(QStringLiteral("Retención deseada:"), reviewFields_);
    retentionLabel->setBuddy(numRetencion_);
    // One field a row: the panel is narrow.
    auto* percent = new QHBoxLayout;
    // Retention runs from 80 to 97 in steps of 1 and takes at most 2 digits. New questions run
    // from 0 to kMaxNewPerDay in steps of 5 and take at most 3 digits.
    percent->addWidget(MakeNumberField(numRetencion_, 80, 97, 1, true, 2, reviewFields_));
    percent->addWidget(new QLabel(QStringLiteral("%"), reviewFields_));
    percent->addStretch();
    reviewGrid->addWidget(retentionLabel, 0, 0);
    reviewGrid->addLayout(percent, 0, 1);
    auto* newLabel = new QLabel(QStringLiteral("Nuevas al día:"), reviewFields_);
    newLabel->setBuddy(numNuevasDia_);
    reviewGrid->addWidget(newLabel, 1, 0);
    reviewGrid->addWidget(
        MakeNumberField(numNuevasDia_, 0, kMaxNewPerDay, 5, true, 3, reviewFields_), 1, 1);
    reviewGrid->setColumnStretch(1, 1);
    // Shown only while the review is chosen, so that the panel keeps its height otherwise; the
    // count is in the check box's tip as well.
    reviewFields_->hide();
    // The due count label is hidden until the review is chosen and UpdateDueCount has written a
    // text into it.
    labelRepaso_ = new QLabel(this);
    labelRepaso_->setObjectName(QStringLiteral("LabelRepaso"));
    labelRepaso_->hide();
    grid->addWidget(labelRepaso_, 6, 0, 1, 2);
    grid->addWidget(reviewFields_, 7, 0, 1, 2);
    // The stretch in the empty row below keeps the rows packed at the top when the panel is taller
    // than they need.
    grid->setRowStretch(8, 1);

    // The topic options live in the lists panel's PanelTestEspecifico.
    topicOptions_ = new QWidget(this);
    topicOptions_->setObjectName(QStringLiteral("OpcionesTemas"));
    auto* topics = new QVBoxLayout(topicOptions_);
    topics->setContentsMargins(0, 0, 0, 0);
    checkTemas_ = MakeCheck(topicOptions_, "CheckTemas", "Sólo preguntas que traten de:", false);
    editTemas_ = new QLineEdit(topicOptions_);
    editTemas_->setObjectName(QStringLiteral("EditTemas"));
    checkInclResp_ = MakeCheck(topicOptions_, "CheckInclResp", "Incluir respuestas", true);
    checkMayMin_ =
        MakeCheck(topicOptions_, "CheckMayMin", "Coincidir mayúsculas y minúsculas", false);
    topics->addWidget(checkTemas_);
    topics->addWidget(editTemas_);
    topics->addWidget(checkInclResp_);
    topics->addWidget(checkMayMin_);
    topicOptions_->hide();
    // Called once with the box unchecked, so the topic field and its two options start disabled.
    CheckTemasClick();

    connect(checkTemas_, &QCheckBox::toggled, this, [this] { CheckTemasClick(); });
    connect(editTemas_, &QLineEdit::returnPressed, this, &TestOptionsPanel::StartTest);
    // The two radio buttons are exclusive, so any change of size also toggles the 8 button; that
    // one connection covers both choices.
    connect(tamanoFuente8_, &QRadioButton::toggled, this,
            [this] { testWindow_.SetFontSize(tamanoFuente8_->isChecked() ? 8 : 12); });
    connect(checkerNoRepetir_, &QCheckBox::toggled, this,
            [this](bool on) { testWindow_.SetNoRepeat(on); });
    // The defaults are set before the connections, so no toggled signal fires for them. These
    // calls bring the test window into line with them.
    testWindow_.SetFontSize(12);
    testWindow_.SetNoRepeat(false);

    // The two kinds of test from the learning record exclude each other.
    connect(checkFalladas_, &QCheckBox::toggled, this, [this](bool on) {
        // Only the box being turned on clears the other; turning one off leaves both off.
        if (on)
            checkRepaso_->setChecked(false);
    });
    connect(checkRepaso_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            checkFalladas_->setChecked(false);
        // The label is shown only if it has text. UpdateDueCount leaves it empty when no named
        // user or no record is available.
        reviewFields_->setVisible(on);
        labelRepaso_->setVisible(on && !labelRepaso_->text().isEmpty());
    });
    for (QLineEdit* field : {numRetencion_, numNuevasDia_}) {
        connect(field, &QLineEdit::editingFinished, this, [this] { ReviewFieldsEdited(); });
        // The arrow buttons change the text without finishing an edit.
        connect(field, &QLineEdit::textChanged, this, [this, field] {
            // While the field has focus, the normalizing waits for editingFinished, so that typing
            // "90" is not clamped at its first digit: "9" alone would become 80.
            if (!field->hasFocus())
                ReviewFieldsEdited();
        });
    }
    // What is due follows the exam type, the mode and the chosen subject.
    connect(lists_.TestGeneral(), &QRadioButton::toggled, this, [this] { UpdateDueCount(); });
    // The first combo box found in the lists panel is taken as the exam type choice. If there is
    // none, no connection is made.
    if (auto* examTypes = lists_.findChild<QComboBox*>())
        connect(examTypes, &QComboBox::currentIndexChanged, this, [this] { UpdateDueCount(); });
    if (auto* available = lists_.findChild<QTableWidget*>(QStringLiteral("ListaMateriasOut")))
        connect(available, &QTableWidget::currentCellChanged, this, [this] {
            // Moving the current cell changes the due count only in specific mode, where the
            // current subject is the one reviewed.
            if (lists_.IsSpecificMode())
                UpdateDueCount();
        });
}

TestOptionsPanel::~TestOptionsPanel() = default;

// Replaces the seed for every later random draw. Each draw builds a new generator from one call to
// this source.
void TestOptionsPanel::SetSeedSource(std::function<std::uint32_t()> seedSource) {
    seedSource_ = std::move(seedSource);
}

bool TestOptionsPanel::FontSize8() const {
    return tamanoFuente8_->isChecked();
}

// Checking either radio button unchecks the other, and the toggled connection passes the size to
// the test window.
void TestOptionsPanel::SetFontSize8(bool eight) {
    (eight ? tamanoFuente8_ : tamanoFuente12_)->setChecked(true);
}

void TestOptionsPanel::SetTopicFilter(bool on) {
    {
        // The blocker stops the toggled connection, whose CheckTemasClick would take the focus.
        // The explicit call below then updates the enabled states.
        const QSignalBlocker blocker(checkTemas_);
        checkTemas_->setChecked(on);
    }
    CheckTemasClick();
}

void TestOptionsPanel::CheckTemasClick() {
    const bool on = checkTemas_->isChecked();
    editTemas_->setEnabled(on);
    checkInclResp_->setEnabled(on);
    checkMayMin_->setEnabled(on);
    // Turning the filter on moves the focus to the topic text, ready for typing.
    if (on)
        editTemas_->setFocus();
}

namespace {

// Collects the lists panel's choices and the panel's controls into one TestOptions for assembly.
// Negative subject counts become 0, and the question number and topic text pass through ToCp1252
// as raw text, without parsing.
TestOptions ReadOptions(const SubjectListsPanel& lists, const QCheckBox* force,
                        const QLineEdit* number, const QCheckBox* grouping,
                        const QCheckBox* noRepeat, const QCheckBox* temas,
                        const QLineEdit* editTemas, const QCheckBox* inclResp,
                        const QCheckBox* mayMin) {
    TestOptions options;
    options.specific = lists.IsSpecificMode();
    for (const auto& [subject, count] : lists.IncludedCounts())
        options.rows.push_back(ExamRow{subject, count < 0 ? 0 : count});
    options.specificSubject = lists.CurrentAvailableSubject();
    options.forceNumber = force->isChecked();
    options.numPreguntas = ToCp1252(number->text());
    options.grouping = grouping->isChecked();
    options.noRepeat = noRepeat->isChecked();
    options.topics.enabled = temas->isChecked();
    options.topics.text = ToCp1252(editTemas->text());
    options.topics.includeAnswers = inclResp->isChecked();
    options.topics.matchCase = mayMin->isChecked();
    return options;
}

} // namespace

// When set, this clock replaces the system time for due counts and review draws.
void TestOptionsPanel::SetClock(std::function<std::int64_t()> nowMs) {
    nowMs_ = std::move(nowMs);
}

// A field that does not parse gives the default retention; "85" gives 0.85. Either value then goes
// through ClampRetention.
double TestOptionsPanel::Retention() const {
    bool ok = false;
    const int hundredths = numRetencion_->text().toInt(&ok);
    return ClampRetention(ok ? hundredths / 100.0 : kDefaultRetention);
}

int TestOptionsPanel::NewPerDay() const {
    bool ok = false;
    const int perDay = numNuevasDia_->text().toInt(&ok);
    // A parsed count is clamped to 0..kMaxNewPerDay, and text that does not parse gives
    // kDefaultNewPerDay.
    return ok ? std::clamp(perDay, 0, kMaxNewPerDay) : kDefaultNewPerDay;
}

// Rereads the review settings only when the named user differs from the one last loaded. With no
// named user the user is empty and the defaults are shown. The due count is refreshed every time.
void TestOptionsPanel::RefreshReview() {
    const QString user = session_.IsNamedUser() ? session_.CurrentUserName() : QString();
    if (user != reviewUser_) {
        reviewUser_ = user;
        ReviewSettings settings;
        // An empty user or a user missing from the settings file keeps the default-constructed
        // ReviewSettings.
        if (!user.isEmpty()) {
            const auto all =
                ReadReviewSettings(session_.GetCatalogue().DataFolder() / kReviewSettingsFileName);
            if (const auto it = all.find(ToCp1252(user)); it != all.end())
                settings = it->second;
        }
        // Blocking the signals keeps the textChanged connection from calling ReviewFieldsEdited,
        // which would write these loaded values straight back to the file.
        const QSignalBlocker blockRetention(numRetencion_);
        const QSignalBlocker blockNew(numNuevasDia_);
        numRetencion_->setText(QString::number(std::lround(settings.retention * 100)));
        numNuevasDia_->setText(QString::number(settings.newPerDay));
    }
    UpdateDueCount();
}

// Clamps both fields and writes the clamped values back. It then stores them under the user and
// refreshes the due count.
void TestOptionsPanel::ReviewFieldsEdited() {
    const double retention = Retention();
    const int perDay = NewPerDay();
    {
        // The blockers stop the rewrite from calling this method again through textChanged. The
        // text is replaced only when it differs, which leaves the caret alone in a field that
        // already shows its value.
        const QSignalBlocker blockRetention(numRetencion_);
        const QSignalBlocker blockNew(numNuevasDia_);
        const QString hundredths = QString::number(std::lround(retention * 100));
        if (numRetencion_->text() != hundredths)
            numRetencion_->setText(hundredths);
        if (numNuevasDia_->text() != QString::number(perDay))
            numNuevasDia_->setText(QString::number(perDay));
    }
    // Settings are saved only once RefreshReview has loaded them for the current named user, so
    // one user's values are never saved under another's name.
    if (session_.IsNamedUser() && reviewUser_ == session_.CurrentUserName()) {
        const auto file = session_.GetCatalogue().DataFolder() / kReviewSettingsFileName;
        // The whole file is read again and only this user's entry is replaced, so the entries of
        // other users are written back unchanged.
        auto all = ReadReviewSettings(file);
        const ReviewSettings now{retention, perDay};
        ReviewSettings& mine = all[ToCp1252(reviewUser_)];
        // An unchanged entry causes no write. A failed write shows the error text and the panel
        // keeps the values.
        if (mine != now) {
            mine = now;
            std::string error;
            if (!WriteReviewSettings(file, all, error))
                session_.GetDialogs().Error(this, QString::fromUtf8(error));
        }
    }
    UpdateDueCount();
}

// Returns pairs of subject index and question count for the review. In specific mode this is only
// the current subject, with count 1. Otherwise it is each included subject, with negative counts
// read as 0. Indices outside the catalogue are left out in both cases.
std::vector<std::pair<int, int>> TestOptionsPanel::ReviewSubjects() const {
    std::vector<std::pair<int, int>> subjects;
    const int count = session_.GetCatalogue().SubjectCount();
    if (lists_.IsSpecificMode()) {
        const int subject = lists_.CurrentAvailableSubject();
        if (subject >= 0 && subject < count)
            subjects.push_back({subject, 1});
        return subjects;
    }
    for (const auto& [subject, questions] : lists_.IncludedCounts())
        if (subject >= 0 && subject < count)
            subjects.push_back({subject, std::max(questions, 0)});
    return subjects;
}

void TestOptionsPanel::UpdateDueCount() {
    LearningStore* store = session_.Learning();
    // Without a record or a named user, the label is cleared and hidden and the tip shows only the
    // description.
    if (!store || !session_.IsNamedUser()) {
        labelRepaso_->clear();
        labelRepaso_->hide();
        checkRepaso_->setToolTip(ReviewTip());
        return;
    }
    const Catalogue& catalogue = session_.GetCatalogue();
    // The set holds each subject name once, in sorted order, however many rows name it.
    std::set<std::string> names;
    for (const auto& [subject, questions] : ReviewSubjects())
        names.insert(catalogue.subjects[static_cast<std::size_t>(subject)].Name());
    // With no subjects the count stays 0 and the record is not read. If CountDueQuestions returns
    // no value, the label reports that the record cannot be read.
    std::optional<int> due = 0;
    if (!names.empty()) {
        // The injected clock, if any, replaces the system time so the count can be computed for a
        // chosen moment.
        const std::int64_t now = nowMs_ ? nowMs_() : QDateTime::currentMSecsSinceEpoch();
        due = CountDueQuestions(*store, ToCp1252(session_.CurrentUserName()), names, now,
                                Retention());
    }
    labelRepaso_->setText(due ? QStringLiteral("Para repasar hoy: %1").arg(*due)
                              : QStringLiteral("Para repasar hoy: no se puede leer el registro"));
    // The label is refreshed even while hidden, so that it is current when the review box is
    // checked.
    labelRepaso_->setVisible(checkRepaso_->isChecked());
    checkRepaso_->setToolTip(ReviewTip() + QStringLiteral("\n") + labelRepaso_->text());
}

// Returns the learning record for the current named user. If the user is not named it shows
// notNamed and returns null. If the record is missing it shows a warning that ends with
// whatCannotBeDone and returns null.
LearningStore* TestOptionsPanel::RecordOfTheUser(const QString& notNamed,
                                                 const QString& whatCannotBeDone) {
    Dialogs& dialogs = session_.GetDialogs();
    if (!session_.IsNamedUser()) {
        dialogs.Warning(this, notNamed);
        return nullptr;
    }
    LearningStore* store = session_.Learning();
    if (!store)
        dialogs.Warning(this, QStringLiteral("\nEl registro de aprendizaje no está disponible: ") +
                                  whatCannotBeDone);
    return store;
}

// Builds the daily review into the test window's plan. It returns true only when the draw
// succeeds, and then totalQuestions_ is the due questions plus the new ones drawn.
bool TestOptionsPanel::AssembleReviewTest() {
    Dialogs& dialogs = session_.GetDialogs();
    LearningStore* store = RecordOfTheUser(
        QStringLiteral("\nEl repaso del día se prepara para cada usuario: entra con tu nombre "
                       "para hacerlo."),
        QStringLiteral("no se puede preparar el repaso del día."));
    if (!store)
        return false;
    const Catalogue& catalogue = session_.GetCatalogue();
    ReviewTestOptions review;
    review.user = ToCp1252(session_.CurrentUserName());
    review.grouping = checkerAgruparPreguntas_->isChecked();
    review.retention = Retention();
    review.newPerDay = NewPerDay();
    review.nowMs = nowMs_ ? nowMs_() : QDateTime::currentMSecsSinceEpoch();
    // In specific mode a subject must be current in the available list, or ReviewSubjects would
    // return an empty list.
    if (lists_.IsSpecificMode() && lists_.CurrentAvailableSubject() < 0) {
        dialogs.Warning(
            this,
            QStringLiteral("\nElige en la lista de materias disponibles la materia del test..."));
        return false;
    }
    for (const auto& [subject, questions] : ReviewSubjects())
        review.subjects.push_back({subject,
                                   catalogue.subjects[static_cast<std::size_t>(subject)].Name(),
                                   PathsOf(catalogue, subject), questions});
    // The question limit is set only when the force box is checked. It must parse as a whole
    // number and be above 0.
    if (checkerNumPreguntas_->isChecked()) {
        const QString number = numPreguntas_->text();
        const std::optional<int> limit = ParseWholeNumber(ToCp1252(number));
        if (!limit) {
            dialogs.Error(this, QStringLiteral("\n\"%1\" no es un número válido de preguntas. "
                                               "Escribe un número entero.")
                                    .arg(number));
            return false;
        }
        if (*limit <= 0) {
            dialogs.Warning(
                this, QStringLiteral("\nNo has seleccionado preguntas de ninguna materia..."));
            return false;
        }
        review.limit = *limit;
    }
    // A new generator is seeded for each draw. A fixed seed source therefore repeats the same
    // test.
    Mt19937Random random(seedSource_());
    ReviewDrawResult result;
    {
        const BusyCursor busy;
        result = DrawReviewTest(*store, review, random, testWindow_.Plan());
    }
    // Each status in the switch returns. The final return false is reached only by a value outside
    // them.
    switch (result.status) {
    case ReviewDrawStatus::Ok:
        totalQuestions_ = result.dueDrawn + result.newDrawn;
        return true;
    case ReviewDrawStatus::NothingToReview:
        dialogs.Information(this, QString::fromUtf8(kNothingToReviewMessage));
        return false;
    case ReviewDrawStatus::StoreFailed:
        dialogs.Error(this,
                      QStringLiteral("\nNo se pueden leer las respuestas del registro de "
                                     "aprendizaje (%1):\n%2")
                          .arg(QString::fromUtf8(store->Where()), QString::fromUtf8(result.error)));
        return false;
    }
    return false;
}

// Routes to the review or the failed test when one is checked, review first. Otherwise it
// assembles a normal test from the panel and lists options, and returns true with totalQuestions_
// set only on success.
bool TestOptionsPanel::AssembleTest() {
    if (checkRepaso_->isChecked())
        return AssembleReviewTest();
    if (checkFalladas_->isChecked())
        return AssembleFailedTest();
    const TestOptions options =
        ReadOptions(lists_, checkerNumPreguntas_, numPreguntas_, checkerAgruparPreguntas_,
                    checkerNoRepetir_, checkTemas_, editTemas_, checkInclResp_, checkMayMin_);
    Dialogs& dialogs = session_.GetDialogs();
    SubjectFilesAccess bank(session_.GetCatalogue());
    Mt19937Random random(seedSource_());
    // If assembly finds fewer questions than asked, it asks the user whether to go on. The wait
    // cursor is removed so the question shows a normal pointer, then pushed again so the busy
    // cursor's stack is the same after the question.
    const ConfirmFewer confirmFewer = [&](const std::string& text, int) {
        QGuiApplication::restoreOverrideCursor();
        const bool yes = dialogs.Message(this, vexamo::MessageKind::Information,
                                         QString::fromUtf8(text), Yes | No | Cancel) == Yes;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        return yes;
    };
    AssemblyResult result;
    {
        const BusyCursor busy;
        result = vexamo::AssembleTest(options, bank, random, confirmFewer, testWindow_.Plan());
    }
    // A notice is shown even when assembly succeeded. On failure, a message kind of Error gives an
    // error box and any other kind a warning. An empty message shows nothing.
    if (!result.notice.empty())
        dialogs.Message(this, vexamo::MessageKind::Warning, QString::fromUtf8(result.notice), Ok);
    if (!result.ok()) {
        if (!result.message.empty()) {
            const bool error = result.kind == AssemblyMessageKind::Error;
            dialogs.Message(this, error ? vexamo::MessageKind::Error : vexamo::MessageKind::Warning,
                            QString::fromUtf8(result.message), Ok);
        }
        return false;
    }
    totalQuestions_ = result.totalQuestions;
    return true;
}

// Draws a test of failed questions. keys, when given, names the exact questions, and owner is
// passed with them. Without keys the test follows the specific subject or the included subjects.
bool TestOptionsPanel::AssembleFailedTest(const std::vector<std::string>* keys,
                                          const std::string& owner) {
    Dialogs& dialogs = session_.GetDialogs();
    LearningStore* store = RecordOfTheUser(
        QStringLiteral("\nLas preguntas falladas se guardan para cada usuario: entra con tu "
                       "nombre para practicarlas."),
        QStringLiteral("no se pueden elegir las preguntas falladas."));
    if (!store)
        return false;
    const Catalogue& catalogue = session_.GetCatalogue();
    FailedTestOptions failed;
    failed.user = ToCp1252(session_.CurrentUserName());
    failed.grouping = checkerAgruparPreguntas_->isChecked();
    // Skips indices outside the catalogue and subjects already added, so each subject appears once
    // in the options.
    const auto addSubject = [&](int subject) {
        if (subject < 0 || subject >= catalogue.SubjectCount())
            return;
        for (const FailedSubject& s : failed.subjects)
            if (s.subject == subject)
                return;
        failed.subjects.push_back({subject,
                                   catalogue.subjects[static_cast<std::size_t>(subject)].Name(),
                                   PathsOf(catalogue, subject)});
    };
    const QString number = numPreguntas_->text();
    const auto notANumber = [&] {
        dialogs.Error(this, QStringLiteral("\n\"%1\" no es un número válido de preguntas. Escribe "
                                           "un número entero.")
                                .arg(number));
        return false;
    };
    // With keys, every catalogue subject is added and the target is the number of keys, whatever
    // the number field says.
    if (keys) {
        failed.keys = *keys;
        failed.keysUser = owner;
        failed.target = static_cast<int>(keys->size());
        for (int subject = 0; subject < catalogue.SubjectCount(); ++subject)
            addSubject(subject);
    } else if (lists_.IsSpecificMode()) {
        const int subject = lists_.CurrentAvailableSubject();
        if (subject < 0) {
            dialogs.Warning(
                this, QStringLiteral(
                          "\nElige en la lista de materias disponibles la materia del test..."));
            return false;
        }
        // In specific mode the number field is parsed even when the force box is unchecked,
        // because it is the only source of a target.
        const std::optional<int> target = ParseWholeNumber(ToCp1252(number));
        if (!target)
            return notANumber();
        failed.target = *target;
        addSubject(subject);
    } else {
        // In general mode the target is the sum of the included counts, with negative counts read
        // as 0. Rows (3, 10) and (5, 4) give 14, unless the force box supplies a number.
        int sum = 0;
        for (const auto& [subject, count] : lists_.IncludedCounts()) {
            addSubject(subject);
            sum += std::max(count, 0);
        }
        failed.target = sum;
        if (checkerNumPreguntas_->isChecked()) {
            const std::optional<int> target = ParseWholeNumber(ToCp1252(number));
            if (!target)
                return notANumber();
            failed.target = *target;
        }
    }
    Mt19937Random random(seedSource_());
    FailedDrawResult result;
    {
        const BusyCursor busy;
        result = DrawFailedTest(*store, failed, random, testWindow_.Plan());
    }
    switch (result.status) {
    case FailedDrawStatus::Ok:
        totalQuestions_ = result.drawn;
        return true;
    // When the keys were given, the message says those questions are no longer in their subjects,
    // instead of the general one.
    case FailedDrawStatus::NoneFailed:
        dialogs.Information(this, keys ? QStringLiteral("\nEsas preguntas ya no están en sus "
                                                        "materias.")
                                       : QString::fromUtf8(kNoFailedQuestionsMessage));
        return false;
    case FailedDrawStatus::NothingSelected:
        dialogs.Warning(this,
                        QStringLiteral("\nNo has seleccionado preguntas de ninguna materia..."));
        return false;
    case FailedDrawStatus::TooMany:
        dialogs.Warning(this, QStringLiteral("\nUn test no puede tener más de 200 preguntas..."));
        return false;
    case FailedDrawStatus::StoreFailed:
        dialogs.Error(this,
                      QStringLiteral("\nNo se pueden leer las respuestas del registro de "
                                     "aprendizaje (%1):\n%2")
                          .arg(QString::fromUtf8(store->Where()), QString::fromUtf8(result.error)));
        return false;
    }
    return false;
}

// Runs a test of exactly the listed questions, as a failed-questions test. An empty list, or a
// draw that fails, returns false before the window opens.
bool TestOptionsPanel::StartTestOfQuestions(const QStringList& keys, const std::string& owner) {
    std::vector<std::string> wanted;
    // Each key becomes a UTF-8 std::string.
    for (const QString& key : keys)
        wanted.push_back(key.toStdString());
    if (wanted.empty())
        return false;
    // The time limit is read before the draw, as StartTest also does.
    testWindow_.SetTimeLimit(checkerTiempo_->isChecked(), numTiempo_->text());
    if (!AssembleFailedTest(&wanted, owner))
        return false;
    testWindow_.SetTestKind(LearningMode::Failed, QString());
    session_.GetDialogs().Exec(&testWindow_);
    AfterTest();
    return true;
}

// Checks that something is selected, builds the test, labels its kind and runs the test window
// modally. Afterwards it refreshes the panel.
void TestOptionsPanel::StartTest() {
    Dialogs& dialogs = session_.GetDialogs();
    if (!lists_.IsSpecificMode()) {
        const auto rows = lists_.IncludedCounts();
        // In general mode, an empty list or a first row with a negative count is refused before
        // any assembly is tried.
        if (rows.empty() || rows.front().second < 0) {
            dialogs.Warning(this, QStringLiteral("\nNo has seleccionado ninguna materia..."));
            return;
        }
    }
    testWindow_.SetTimeLimit(checkerTiempo_->isChecked(), numTiempo_->text());
    if (!AssembleTest())
        return;
    const bool specific = lists_.IsSpecificMode();
    const Catalogue& catalogue = session_.GetCatalogue();
    const int examType = lists_.SelectedExamType();
    // The kind follows the same order as AssembleTest: review, then failed, then the list mode.
    // The exam type name is given only in general mode and only for an index inside the
    // catalogue's exam types.
    testWindow_.SetTestKind(
        checkRepaso_->isChecked()     ? LearningMode::Review
        : checkFalladas_->isChecked() ? LearningMode::Failed
        : specific                    ? LearningMode::Specific
                                      : LearningMode::General,
        !specific && examType >= 0 && examType < catalogue.ExamTypeCount()
            ? ToQString(catalogue.examTypes[static_cast<std::size_t>(examType)].Name())
            : QString());
    dialogs.Exec(&testWindow_);
    AfterTest();
}

// Runs after the test window closes, for both StartTest and StartTestOfQuestions.
void TestOptionsPanel::AfterTest() {
    UpdateDueCount(); // the answers just given
    // The window manager may leave no window active when the test window closes; the keyboard
    // then goes nowhere until a click, so the main window takes it back.
    QWidget* main = window();
    // A hidden main window is not raised, so closing a test while the main window is hidden does
    // not show it.
    if (main->isVisible()) {
        main->raise();
        main->activateWindow();
    }
}

} // namespace vexamo
