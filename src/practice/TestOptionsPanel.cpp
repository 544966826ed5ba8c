// The test options of the main window and the start of a test.

#include "practice/TestOptionsPanel.h"

#include "platform/BusyCursor.h"
#include "practice/TestWindowOptionsDialog.h"

#include "bank/Catalogue.h"
#include "bank/SubjectListsPanel.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"
#include "practice/TFormPregunta.h"

#include <QCheckBox>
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
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "learning/FailedTest.h"
#include "practice/TestAssembly.h"

namespace vexamo {

namespace {

// Keys a number field accepts: digits of the main row and of the keypad, Backspace, Delete,
// Home, End and the four arrows, and Tab and Shift+Tab so that the focus can leave the field.
bool IsNumberFieldKey(const QKeyEvent* event) {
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
    NumberFieldFilter(QLineEdit* field, bool digitsOnly, int maxTyped)
        : QObject(field), field_(field), digitsOnly_(digitsOnly), maxTyped_(maxTyped) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != field_)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            FocusIn(static_cast<QFocusEvent*>(event)->reason());
            return false;
        case QEvent::FocusOut:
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
    void FocusIn(Qt::FocusReason reason) {
        // Closing a pop-up (the field's own context menu) keeps the selection it had.
        if (reason == Qt::PopupFocusReason)
            return;
        field_->selectAll();
        // A click into an inactive window may bring the focus back to the field as the
        // window's activation rather than as a click: its release selects all the same.
        selectOnRelease_ = reason == Qt::MouseFocusReason || reason == Qt::ActiveWindowFocusReason;
    }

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

void Step(QLineEdit* field, int minimum, int maximum, int step) {
    bool ok = false;
    int value = field->text().toInt(&ok);
    if (!ok)
        value = step > 0 ? minimum - step : maximum - step;
    value = std::clamp(value + step, minimum, maximum);
    field->setText(QString::number(value));
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, bool checked) {
    auto* check = new QCheckBox(QString::fromUtf8(caption), parent);
    check->setObjectName(QString::fromLatin1(name));
    check->setChecked(checked);
    return check;
}

} // namespace

QWidget* MakeNumberField(QLineEdit* field, int minimum, int maximum, int step, bool digitsOnly,
                         int maxTyped, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    field->setParent(holder);
    field->setMaximumWidth(16 + 9 * maxTyped);
    field->installEventFilter(new NumberFieldFilter(field, digitsOnly, maxTyped));
    // Text pasted with the mouse does not pass the key filter; the validator stops it.
    if (digitsOnly) {
        field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxTyped)), field));
    }
    layout->addWidget(field);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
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
        QObject::connect(button, &QToolButton::clicked, field,
                         [=] { Step(field, minimum, maximum, direction * step); });
        arrows->addWidget(button);
    }
    layout->addLayout(arrows);
    layout->addStretch();
    return holder;
}

TestOptionsPanel::TestOptionsPanel(Session& session, SubjectListsPanel& lists,
                                   TFormPregunta& testWindow, QWidget* parent)
    : QWidget(parent), session_(session), lists_(lists), testWindow_(testWindow),
      seedSource_([] { return static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch()); }) {
    setObjectName(QStringLiteral("PanelOpcionesTest"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);

    checkerNumPreguntas_ =
        MakeCheck(this, "CheckerNumPreguntas", "Forzar número de preguntas:", false);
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
    const int gap =
        style()->pixelMetric(QStyle::PM_IndicatorWidth) +
        style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
        checkerTiempo_->fontMetrics().horizontalAdvance(QStringLiteral("Límite de tiempo: "));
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
    grid->addWidget(checkFalladas_, 5, 0);
    auto* windowOptions = new QPushButton(QStringLiteral("Opciones del test..."), this);
    windowOptions->setObjectName(QStringLiteral("BotonOpcionesTest"));
    windowOptions->setToolTip(
        QStringLiteral("Tus opciones del test: adaptación de tiempo, alto contraste"));
    connect(windowOptions, &QPushButton::clicked, this,
            [this] { TestWindowOptionsDialog::EditForCurrentUser(session_, this); });
    // Beside "Preguntas falladas", so that the panel keeps its height.
    grid->addWidget(windowOptions, 5, 1, Qt::AlignLeft);
    grid->setRowStretch(6, 1);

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
    CheckTemasClick();

    connect(checkTemas_, &QCheckBox::toggled, this, [this] { CheckTemasClick(); });
    connect(editTemas_, &QLineEdit::returnPressed, this, &TestOptionsPanel::StartTest);
    connect(tamanoFuente8_, &QRadioButton::toggled, this,
            [this] { testWindow_.SetFontSize(tamanoFuente8_->isChecked() ? 8 : 12); });
    connect(checkerNoRepetir_, &QCheckBox::toggled, this,
            [this](bool on) { testWindow_.SetNoRepeat(on); });
    testWindow_.SetFontSize(12);
    testWindow_.SetNoRepeat(false);
}

TestOptionsPanel::~TestOptionsPanel() = default;

void TestOptionsPanel::SetSeedSource(std::function<std::uint32_t()> seedSource) {
    seedSource_ = std::move(seedSource);
}

bool TestOptionsPanel::FontSize8() const {
    return tamanoFuente8_->isChecked();
}

void TestOptionsPanel::SetFontSize8(bool eight) {
    (eight ? tamanoFuente8_ : tamanoFuente12_)->setChecked(true);
}

void TestOptionsPanel::SetTopicFilter(bool on) {
    {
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
    if (on)
        editTemas_->setFocus();
}

namespace {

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

bool TestOptionsPanel::AssembleTest() {
    if (checkFalladas_->isChecked())
        return AssembleFailedTest();
    const TestOptions options =
        ReadOptions(lists_, checkerNumPreguntas_, numPreguntas_, checkerAgruparPreguntas_,
                    checkerNoRepetir_, checkTemas_, editTemas_, checkInclResp_, checkMayMin_);
    Dialogs& dialogs = session_.GetDialogs();
    SubjectFilesAccess bank(session_.GetCatalogue());
    Mt19937Random random(seedSource_());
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

bool TestOptionsPanel::AssembleFailedTest() {
    Dialogs& dialogs = session_.GetDialogs();
    LearningStore* store = session_.Learning();
    if (!session_.IsNamedUser()) {
        dialogs.Warning(this, QStringLiteral("\nLas preguntas falladas se guardan para cada "
                                             "usuario: entra con tu nombre para practicarlas."));
        return false;
    }
    if (!store) {
        dialogs.Warning(this, QStringLiteral("\nEl registro de aprendizaje no está disponible: no "
                                             "se pueden elegir las preguntas falladas."));
        return false;
    }
    const Catalogue& catalogue = session_.GetCatalogue();
    FailedTestOptions failed;
    failed.user = ToCp1252(session_.CurrentUserName());
    failed.grouping = checkerAgruparPreguntas_->isChecked();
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
    if (lists_.IsSpecificMode()) {
        const int subject = lists_.CurrentAvailableSubject();
        if (subject < 0) {
            dialogs.Warning(
                this, QStringLiteral(
                          "\nElige en la lista de materias disponibles la materia del test..."));
            return false;
        }
        const std::optional<int> target = ParseWholeNumber(ToCp1252(number));
        if (!target)
            return notANumber();
        failed.target = *target;
        addSubject(subject);
    } else {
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
    case FailedDrawStatus::NoneFailed:
        dialogs.Information(this, QString::fromUtf8(kNoFailedQuestionsMessage));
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

void TestOptionsPanel::StartTest() {
    Dialogs& dialogs = session_.GetDialogs();
    if (!lists_.IsSpecificMode()) {
        const auto rows = lists_.IncludedCounts();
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
    testWindow_.SetTestKind(
        checkFalladas_->isChecked() ? LearningMode::Failed
        : specific                  ? LearningMode::Specific
                                    : LearningMode::General,
        !specific && examType >= 0 && examType < catalogue.ExamTypeCount()
            ? ToQString(catalogue.examTypes[static_cast<std::size_t>(examType)].Name())
            : QString());
    dialogs.Exec(&testWindow_);
}

} // namespace vexamo
