/*
 * Builds a collapsible panel of options for the test document: a header button shows or hides a
 * body of title, date, column, font, colour and size controls, and getters hand their values to
 * the export. A header click toggles open_ through SetPanelHeight, which hides the body and fixes
 * the panel's height. The title check enables its field and size box, and may refresh a written
 * title from a source the caller sets. The colour rows have no buttons: the panel filters mouse
 * releases on each swatch and its label, opens the colour box through Dialogs, and keeps each
 * row's dialog colour beside the colour the export reads.
 */
#include "documents/DocumentOptionsPanel.h"

#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace vexamo {

namespace {

// A number that only the arrow buttons change: the text itself is read-only.
class ArrowSpinBox : public QSpinBox {
  public:
    // Arrows move the value in steps of 2: from the default 10, one up-arrow gives 12, and 100
    // steps up in an 8..18 box stop at 18. The line edit is read-only, so typed digits never reach
    // the value.
    ArrowSpinBox(const char* name, int minimum, int maximum, int value, QWidget* parent)
        : QSpinBox(parent) {
        setObjectName(QString::fromLatin1(name));
        setRange(minimum, maximum);
        setSingleStep(2);
        setValue(value);
        lineEdit()->setReadOnly(true);
    }
};

const QColor kMaroon(128, 0, 0);

} // namespace

// Each colour pair starts equal, so the first colour box opens on the colour its swatch shows.
// open_ starts true, which matches the kOpenHeight fixed at the end of the constructor.
DocumentOptionsPanel::DocumentOptionsPanel(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), dialogColorPreguntas_(kMaroon),
      dialogColorRespuestas_(Qt::black), questionColor_(kMaroon), answerColor_(Qt::black) {
    // Tests find these children with findChild by their object names, so renaming one breaks those
    // lookups.
    setObjectName(QStringLiteral("PanelExportarImprimir"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    encabezado_ = new QPushButton(QStringLiteral("Exportar / Imprimir"), this);
    encabezado_->setObjectName(QStringLiteral("PanelExportarImprimirEncabezado"));
    encabezado_->setToolTip(QStringLiteral("Opciones para exportar a Word e imprimir"));
    encabezado_->setFixedHeight(kClosedHeight + 2);
    outer->addWidget(encabezado_);
    connect(encabezado_, &QPushButton::clicked, this,
            &DocumentOptionsPanel::PanelExportarImprimirEncabezadoClick);

    body_ = new QWidget(this);
    auto* rows = new QVBoxLayout(body_);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setSpacing(4);
    // Each call appends a new horizontal row to the body, so rows appear top to bottom in the
    // order they are built.
    auto newRow = [rows] {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        rows->addLayout(row);
        return row;
    };

    checkTitulo_ = new QCheckBox(QStringLiteral("Título:"), body_);
    checkTitulo_->setObjectName(QStringLiteral("CheckTitulo"));
    editTitulo_ = new QLineEdit(body_);
    editTitulo_->setObjectName(QStringLiteral("EditTitulo"));
    editTitulo_->setAccessibleName(QStringLiteral("Título"));
    // The field and its size box start disabled to match the unticked CheckTitulo; ApplyTitleCheck
    // keeps them in step from then on.
    editTitulo_->setEnabled(false);
    numTamanoTitulo_ = new ArrowSpinBox("NumTamanoTitulo", 8, 36, 16, body_);
    numTamanoTitulo_->setEnabled(false);
    numTamanoTitulo_->setAccessibleName(QStringLiteral("Tamaño del título"));
    QHBoxLayout* row = newRow();
    row->addWidget(checkTitulo_);
    row->addWidget(editTitulo_, 1);
    row->addWidget(numTamanoTitulo_);
    // clicked, not toggled: setChecked in SetTitleChecked does not emit it, so only user clicks
    // reach CheckTituloClick and its focus change.
    connect(checkTitulo_, &QCheckBox::clicked, this, &DocumentOptionsPanel::CheckTituloClick);

    checkFechaHora_ = new QCheckBox(QStringLiteral("Fecha y hora"), body_);
    checkFechaHora_->setObjectName(QStringLiteral("CheckFechaHora"));
    checkFechaHora_->setChecked(true);
    checkColumnas_ = new QCheckBox(QStringLiteral("Texto en columnas"), body_);
    checkColumnas_->setObjectName(QStringLiteral("CheckColumnas"));
    checkColumnas_->setChecked(true);
    checkMarcaAgua_ = new QCheckBox(QStringLiteral("Marca de agua"), body_);
    checkMarcaAgua_->setObjectName(QStringLiteral("CheckMarcaAgua"));
    // Still checked while hidden, so Watermark() returns true.
    checkMarcaAgua_->setChecked(true);
    checkMarcaAgua_->hide(); // an option of the export, not offered in the panel
    rows->addWidget(checkFechaHora_);
    rows->addWidget(checkColumnas_);

    auto* labelFuente = new QLabel(QStringLiteral("Fuente:"), body_);
    comboFuentes_ = new QFontComboBox(body_);
    comboFuentes_->setObjectName(QStringLiteral("ComboFuentes"));
    comboFuentes_->setMaxVisibleItems(12);
    comboFuentes_->setMinimumContentsLength(8);
    comboFuentes_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    row = newRow();
    row->addWidget(labelFuente);
    row->addWidget(comboFuentes_, 1);

    // Captures by reference and assigns through the pointer references, so after each call the
    // member pointers name that row's swatch, label and size box.
    auto makeColourRow = [&](QLabel*& swatch, const char* swatchName, QLabel*& label,
                             const char* labelName, const QString& text, const QString& hint,
                             const QString& sizeCaption, QSpinBox*& size, const char* sizeName,
                             const QColor& color) {
        swatch = new QLabel(body_);
        swatch->setObjectName(QString::fromLatin1(swatchName));
        swatch->setFixedSize(20, 20);
        swatch->setFrameShape(QFrame::Box);
        swatch->setAutoFillBackground(true);
        SetSwatch(swatch, color);
        // The swatch is what a user clicks first: it opens the colour dialog like its label.
        swatch->setToolTip(hint);
        swatch->setCursor(Qt::PointingHandCursor);
        // QLabel has no click signal, so the panel watches both swatch and label, and eventFilter
        // sends their clicks to Label10Click or Label11Click.
        swatch->installEventFilter(this);
        label = new QLabel(text, body_);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setToolTip(hint);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        size = new ArrowSpinBox(sizeName, 8, 18, 10, body_);
        QHBoxLayout* colourRow = newRow();
        colourRow->addWidget(swatch);
        colourRow->addWidget(label);
        colourRow->addStretch();
        // Only the questions row passes a caption; the answers row gets its size box alone.
        if (!sizeCaption.isEmpty())
            colourRow->addWidget(new QLabel(sizeCaption, body_));
        colourRow->addWidget(size);
    };
    makeColourRow(shapeColorPreguntas_, "ShapeColorPreguntas", label10_, "Label10",
                  QStringLiteral("color de preguntas"),
                  QStringLiteral("Elegir el color de las preguntas"), QStringLiteral("Tamaño:"),
                  numTamanoPreguntas_, "NumTamanoPreguntas", questionColor_);
    makeColourRow(shapeColorRespuestas_, "ShapeColorRespuestas", label11_, "Label11",
                  QStringLiteral("color de respuestas"),
                  QStringLiteral("Elegir el color de las respuestas"), QString(),
                  numTamanoRespuestas_, "NumTamanoRespuestas", answerColor_);
    numTamanoPreguntas_->setAccessibleName(QStringLiteral("Tamaño de las preguntas"));
    numTamanoRespuestas_->setAccessibleName(QStringLiteral("Tamaño de las respuestas"));
    rows->addStretch();
    outer->addWidget(body_);

    setFixedHeight(kOpenHeight);
}

void DocumentOptionsPanel::SetDefaultTitleSource(std::function<QString()> source) {
    defaultTitle_ = std::move(source);
}

QString DocumentOptionsPanel::TitleText() const {
    // Once CheckTitulo is cleared, the title reads as empty even though the field may still hold
    // text.
    return checkTitulo_->isChecked() ? editTitulo_->text() : QString();
}
int DocumentOptionsPanel::TitleSize() const {
    return numTamanoTitulo_->value();
}
bool DocumentOptionsPanel::DateFlag() const {
    return checkFechaHora_->isChecked();
}
bool DocumentOptionsPanel::Columns() const {
    return checkColumnas_->isChecked();
}
bool DocumentOptionsPanel::Watermark() const {
    return checkMarcaAgua_->isChecked();
}
// The family the chosen font resolves to, the one the list shows: the combo's own font may
// still be the toolkit's alias ("Sans Serif"), a name no word processor elsewhere knows.
QString DocumentOptionsPanel::FontName() const {
    return QFontInfo(comboFuentes_->currentFont()).family();
}
int DocumentOptionsPanel::QuestionSize() const {
    return numTamanoPreguntas_->value();
}
int DocumentOptionsPanel::AnswerSize() const {
    return numTamanoRespuestas_->value();
}

int DocumentOptionsPanel::PanelHeight() const {
    return open_ ? kOpenHeight : kClosedHeight;
}

void DocumentOptionsPanel::SetPanelHeight(int height) {
    // Any height above kClosedHeight opens the panel: a stored 100 or 247 both give open_ true and
    // a fixed height of 247, while 33 or less closes it to 33.
    open_ = height > kClosedHeight;
    body_->setVisible(open_);
    setFixedHeight(PanelHeight());
}

void DocumentOptionsPanel::PanelExportarImprimirEncabezadoClick() {
    SetPanelHeight(open_ ? kClosedHeight : kOpenHeight);
}

void DocumentOptionsPanel::CheckTituloClick() {
    ApplyTitleCheck();
    // Focus moves only on a user click; SetTitleChecked skips this step.
    if (checkTitulo_->isChecked())
        editTitulo_->setFocus();
}

void DocumentOptionsPanel::SetTitleChecked(bool on) {
    checkTitulo_->setChecked(on);
    ApplyTitleCheck();
}

void DocumentOptionsPanel::ApplyTitleCheck() {
    const bool on = checkTitulo_->isChecked();
    editTitulo_->setEnabled(on);
    numTamanoTitulo_->setEnabled(on);
    // A title already written follows the current test kind; an empty one stays empty.
    if (defaultTitle_ && !editTitulo_->text().isEmpty())
        editTitulo_->setText(defaultTitle_());
}

QString DocumentOptionsPanel::SelectedFontName() const {
    return comboFuentes_->currentText();
}

bool DocumentOptionsPanel::SelectFont(const QString& name) {
    // The match is exact and case-sensitive. With no match, index is -1 and max selects entry 0;
    // an empty list is left as it is and the call still returns false.
    const int index = comboFuentes_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (comboFuentes_->count() > 0)
        comboFuentes_->setCurrentIndex(std::max(index, 0));
    return index >= 0;
}

void DocumentOptionsPanel::SetQuestionColor(const QColor& color) {
    // The dialog colour is set too, so the next colour box opens on the colour given here.
    questionColor_ = dialogColorPreguntas_ = color;
    SetSwatch(shapeColorPreguntas_, color);
}

void DocumentOptionsPanel::SetAnswerColor(const QColor& color) {
    answerColor_ = dialogColorRespuestas_ = color;
    SetSwatch(shapeColorRespuestas_, color);
}

void DocumentOptionsPanel::Label10Click() {
    ChooseColour(dialogColorPreguntas_, questionColor_, shapeColorPreguntas_);
}

void DocumentOptionsPanel::Label11Click() {
    ChooseColour(dialogColorRespuestas_, answerColor_, shapeColorRespuestas_);
}

void DocumentOptionsPanel::ChooseColour(QColor& dialogColour, QColor& colour, QLabel* swatch) {
    // An invalid colour means the box was cancelled: dialogColour keeps its last value and is
    // still copied into colour and the swatch.
    const QColor chosen = dialogs_.Color(this, dialogColour);
    if (chosen.isValid())
        dialogColour = chosen;
    colour = dialogColour;
    SetSwatch(swatch, colour);
}

bool DocumentOptionsPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release counts, so presses and right clicks open nothing. Returning true
    // consumes the release.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == label10_ || watched == shapeColorPreguntas_) {
            Label10Click();
            return true;
        }
        if (watched == label11_ || watched == shapeColorRespuestas_) {
            Label11Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentOptionsPanel::SetSwatch(QLabel* swatch, const QColor& color) {
    // Setting the Window role is enough to repaint the swatch, because the row builder turned on
    // setAutoFillBackground.
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
}

} // namespace vexamo
