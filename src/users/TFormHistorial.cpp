/*
 * Builds and runs the user history window: a user list on the left when managing, an answers line
 * chart with a fixed percent scale, a marks bar chart beside a gradient bar for the average, and
 * controls for pause, speed, divisions, repeat, printing and the penalty. Prepare,
 * PrepareManagement or PrepareOwnHistory set the names, initial row, width and title; each real
 * show then places the penalty field, and FormShow fills the list and calls Restart. Timer ticks
 * go to TimerHistorialTimer. An event filter on the children routes the window's keys and makes
 * the penalty field show its divisor when left.
 */
#include "users/TFormHistorial.h"

#include "platform/Dialogs.h"
#include "platform/Icons.h"
#include "platform/QtText.h"
#include "users/DialogParts.h"
#include "users/GradientBar.h"
#include "users/TrendChart.h"
#include "users/UsersFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexamo {

namespace {

// The charts, the scale and the average bar share this height, so the scale's labels line up with
// the answers chart's grid.
constexpr int kChartHeight = 195;
constexpr int kGradientWidth = 26;
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kTeal(0, 128, 128);
// The gap in the check box's caption where the penalty field sits.
const QString kRestarCaption = QStringLiteral("Restar 1 por cada               pregunta(s) mal");
// PlacePenaltyField puts the field after this text's width and sizes it from 15 spaces, so it must
// match the caption up to its gap.
const QString kRestarLead = QStringLiteral("Restar 1 por cada ");

// The fixed scale left of the answers chart: "100% -" down to "0% -", each label level with
// its grid line in a chart of the same height.
// The scale reaches half a line above and below the chart, so that the end labels show whole.
class PercentScale : public QWidget {
  public:
    // As wide as the widest label, "100% -", plus 4 pixels; as tall as the chart plus an overhang
    // at each end.
    PercentScale(QWidget* parent, int chartHeight) : QWidget(parent), chartHeight_(chartHeight) {
        setObjectName(QStringLiteral("EscalaRespuestas"));
        setFixedSize(fontMetrics().horizontalAdvance(QStringLiteral("100% -")) + 4,
                     chartHeight + 2 * Overhang());
    }
    // Half a line plus a pixel, so labels centred on the chart's first and last plot rows are not
    // cut.
    int Overhang() const { return fontMetrics().height() / 2 + 1; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        for (int v = 0; v <= 100; v += 10) {
            // ValueY gives the row in a chart of the same height; adding Overhang matches the top
            // margin the chart gets in its layout.
            const int y = Overhang() + chart_geometry::ValueY(v, chartHeight_);
            // A one-line box centred on the row, its text right-aligned one pixel short of the
            // edge.
            const QRect box(0, y - metrics.height() / 2, width() - 1, metrics.height());
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(v) + QStringLiteral("% -"));
        }
    }

  private:
    int chartHeight_;
};

// A 12-pixel square in the colour, painted through its palette's window role, which only an
// auto-filled label paints.
QLabel* Swatch(QWidget* parent, const QColor& color) {
    auto* swatch = new QLabel(parent);
    swatch->setFixedSize(12, 12);
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
    return swatch;
}

QLabel* Title(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Sets the object name, and a tooltip only when one is given, and returns the button so that
// making and naming it is one expression.
template <class Button>
Button* Named(Button* button, const char* objectName, const QString& hint = {}) {
    button->setObjectName(QString::fromLatin1(objectName));
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QScrollBar* SpeedOrDivisions(QWidget* parent, const char* objectName, const QString& hint,
                             int minimum, int maximum, int start) {
    auto* bar = Named(new QScrollBar(Qt::Horizontal, parent), objectName, hint);
    bar->setRange(minimum, maximum);
    // The range is set first, so a start value outside the default range is not clamped; no
    // handler is connected yet, so this calls none.
    bar->setValue(start);
    bar->setPageStep(5);
    bar->setMinimumWidth(70);
    return bar;
}

// The penalty field takes ASCII digits only, so that what it shows is the divisor in use: a
// plain spin box would take "+5" or " 7", show it as typed and rewrite it on losing the focus.
// Empty or zeros are allowed while typing ("0" may become "05"); a number above 100 is refused.
class PenaltyField : public QSpinBox {
  public:
    using QSpinBox::QSpinBox;

  protected:
    QValidator::State validate(QString& text, int&) const override {
        // Four or more characters can never be a divisor of at most 100.
        if (text.size() > 3)
            return QValidator::Invalid;
        for (const QChar c : text)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QValidator::Invalid;
        // 1 to 100 in digits, leading zeros allowed, as in "007".
        if (ParsePenaltyDivisor(text.toStdString()))
            return QValidator::Acceptable;
        // Empty or all zeros (a count of 0 equals a size of 0) may still become a number, so stays
        // Intermediate; other digit strings are above 100 and refused.
        return text.count(QLatin1Char('0')) == text.size() ? QValidator::Intermediate
                                                           : QValidator::Invalid;
    }
};

} // namespace

// The two charts and the bar are children of the dialog, which deletes them; the members are
// references to them.
TFormHistorial::TFormHistorial(TArchivoVexamousers& users, Dialogs& dialogs,
                               TFormPerfilUsuario& perfil, QWidget* parent)
    : QDialog(parent), users_(users), dialogs_(dialogs), perfil_(perfil),
      respuestas_(*new TrendChart(this)), notas_(*new TrendChart(this)),
      media_(*new GradientBar(this)) {
    setObjectName(QStringLiteral("FormHistorial"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("TimerHistorial"));
    timer_->setInterval(kFirstInterval);
    connect(timer_, &QTimer::timeout, this, &TFormHistorial::TimerHistorialTimer);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(8);
    row->addWidget(BuildLeftPanel());
    // Both parts are built before the filter loop below, which reaches only the children that
    // exist at that point.
    row->addLayout(BuildRightPart(), 1);

    // P, R, Esc and Ctrl+P act anywhere in the window: a focused field must not take them.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // An empty start, no names and no left panel, gives the window a size and no selected row
    // before any real Prepare.
    Prepare({}, -1, 0, QString());
}

TFormHistorial::~TFormHistorial() = default;

// The user list, the per-user operations and Ok; the operations panel is shown only with names,
// and UpdateOperations enables its buttons.
QWidget* TFormHistorial::BuildLeftPanel() {
    panelIzquierda_ = new QWidget(this);
    panelIzquierda_->setObjectName(QStringLiteral("PanelIzquierda"));
    auto* column = new QVBoxLayout(panelIzquierda_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Usuario:"), panelIzquierda_));
    listaUsuarios_ = new QListWidget(panelIzquierda_);
    listaUsuarios_->setObjectName(QStringLiteral("ListaUsuarios"));
    listaUsuarios_->setAccessibleName(QStringLiteral("Usuario"));
    column->addWidget(listaUsuarios_, 1);

    panelOperacionesUsuario_ = new QWidget(panelIzquierda_);
    panelOperacionesUsuario_->setObjectName(QStringLiteral("PanelOperacionesUsuario"));
    auto* operations = new QVBoxLayout(panelOperacionesUsuario_);
    operations->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const QString& caption, const char* name, const QString& hint) {
        auto* b = Named(new QPushButton(caption, panelOperacionesUsuario_), name, hint);
        operations->addWidget(b);
        return b;
    };
    botonCambiarPerfilUsuario_ =
        button(QStringLiteral("Cambiar perfil..."), "BotonCambiarPerfilUsuario",
               QStringLiteral("Cambia el nombre y la contraseña del usuario seleccionado"));
    botonBorrarHistorial_ =
        button(QStringLiteral("Borrar historial"), "BotonBorrarHistorial",
               QStringLiteral("Borra todos los datos del usuario seleccionado"));
    botonEliminarUsuario_ =
        button(QStringLiteral("Eliminar"), "BotonEliminarUsuario",
               QStringLiteral("Quita al usuario seleccionado de la base de datos"));
    botonEliminarTodos_ = button(QStringLiteral("Eliminar todos"), "BotonEliminarTodos", {});
    column->addWidget(panelOperacionesUsuario_);

    botonOk_ = Named(new QPushButton(QStringLiteral("Ok"), panelIzquierda_), "BotonOk");
    botonOk_->setAutoDefault(false);
    column->addWidget(botonOk_);

    // With every push button not auto-default, the dialog has no default button, so Enter in the
    // list or a field presses none.
    for (QPushButton* b : {botonCambiarPerfilUsuario_, botonBorrarHistorial_, botonEliminarUsuario_,
                           botonEliminarTodos_})
        b->setAutoDefault(false);
    // FillList sets the row under a QSignalBlocker, so its own selection does not call Restart;
    // FormShow calls it instead.
    connect(listaUsuarios_, &QListWidget::currentRowChanged, this, [this] { Restart(); });
    connect(botonCambiarPerfilUsuario_, &QPushButton::clicked, this,
            &TFormHistorial::BotonCambiarPerfilUsuarioClick);
    connect(botonBorrarHistorial_, &QPushButton::clicked, this,
            &TFormHistorial::BotonBorrarHistorialClick);
    connect(botonEliminarUsuario_, &QPushButton::clicked, this,
            &TFormHistorial::BotonEliminarUsuarioClick);
    connect(botonEliminarTodos_, &QPushButton::clicked, this,
            &TFormHistorial::BotonEliminarTodosClick);
    connect(botonOk_, &QPushButton::clicked, this, &QDialog::accept);
    return panelIzquierda_;
}

// Lays out the answers legend and chart, the controls, the marks title with its chart and average
// bar, then the average, count and penalty row. The signals are connected last, after the start
// values are set, so setting them calls no handler.
QLayout* TFormHistorial::BuildRightPart() {
    auto* column = new QVBoxLayout;
    column->setSpacing(4);

    // Answers chart with its legend and fixed scale.
    auto* title = new QHBoxLayout;
    title->addWidget(Title(this, QStringLiteral("Respuestas:")));
    title->addStretch();
    title->addWidget(Swatch(this, kLime));
    title->addWidget(new QLabel(QStringLiteral("Aciertos"), this));
    title->addSpacing(10);
    title->addWidget(Swatch(this, kRed));
    title->addWidget(new QLabel(QStringLiteral("Fallos"), this));
    column->addLayout(title);

    respuestas_.setObjectName(QStringLiteral("GraficoRespuestas"));
    respuestas_.setAccessibleName(QStringLiteral("Respuestas"));
    respuestas_.SetStyle(TrendChart::Style::Line);
    respuestas_.SetBaseStyle(TrendChart::BaseStyle::Line);
    respuestas_.SetColors(Qt::black, kNavy, kLime, kRed, Qt::white);
    respuestas_.SetSeriesNames(QStringLiteral("Aciertos"), QStringLiteral("Fallos"));
    respuestas_.setFixedHeight(kChartHeight);
    auto* scale = new PercentScale(this, kChartHeight);
    auto* chartColumn = new QVBoxLayout;
    // The chart gets the scale's overhang as top and bottom margins, so its row 0 is the scale's
    // row Overhang().
    chartColumn->setContentsMargins(0, scale->Overhang(), 0, scale->Overhang());
    chartColumn->addWidget(&respuestas_);
    auto* answers = new QHBoxLayout;
    answers->setSpacing(2);
    answers->addWidget(scale);
    answers->addLayout(chartColumn, 1);
    column->addLayout(answers);

    // Controls.
    auto* controls = new QHBoxLayout;
    botonImprimir_ = Named(new QToolButton(this), "BotonImprimir",
                           QStringLiteral("Imprimir historial (Ctrl+P)"));
    botonImprimir_->setIcon(PrinterIcon());
    botonImprimir_->setAccessibleName(QStringLiteral("Imprimir historial"));
    botonReproductorPausa_ = Named(new QPushButton(QStringLiteral("Pausa "), this),
                                   "BotonReproductorPausa", QStringLiteral("Pausa (P)"));
    // Checkable, so toggled carries the paused state; the P key toggles it too.
    botonReproductorPausa_->setCheckable(true);
    botonReproductorPausa_->setAutoDefault(false);
    scrollBarVelocidad_ =
        SpeedOrDivisions(this, "ScrollBarVelocidad", QStringLiteral("Velocidad de la animación"),
                         kMinSpeed, kMaxSpeed, kStartSpeed);
    scrollBarDivisiones_ = SpeedOrDivisions(this, "ScrollBarDivisiones",
                                            QStringLiteral("Nº de divisiones del gráfico"),
                                            kMinDivisions, kMaxDivisions, kStartDivisions);
    botonRepetir_ = Named(new QPushButton(QStringLiteral("Repetir "), this), "BotonRepetir",
                          QStringLiteral("Repetir animación (R)"));
    botonRepetir_->setAutoDefault(false);
    botonPuntosDebiles_ =
        Named(new QPushButton(QStringLiteral("Puntos débiles..."), this), "BotonPuntosDebiles",
              QStringLiteral("Materias y preguntas que más fallas"));
    botonPuntosDebiles_->setAutoDefault(false);
    botonPuntosDebiles_->setVisible(false);
    auto* labelVelocidad = new QLabel(QStringLiteral("Velocidad:"), this);
    labelVelocidad->setBuddy(scrollBarVelocidad_);
    auto* labelDivisiones = new QLabel(QStringLiteral("Divisiones:"), this);
    labelDivisiones->setBuddy(scrollBarDivisiones_);
    controls->addWidget(botonImprimir_);
    controls->addWidget(botonReproductorPausa_);
    controls->addSpacing(6);
    controls->addWidget(labelVelocidad);
    controls->addWidget(scrollBarVelocidad_, 1);
    controls->addSpacing(6);
    controls->addWidget(labelDivisiones);
    controls->addWidget(scrollBarDivisiones_, 1);
    controls->addSpacing(6);
    controls->addWidget(botonRepetir_);
    column->addLayout(controls);

    // Marks chart beside the average's gradient bar.
    // The weak points open from beside the marks' title, where the row has room.
    auto* marksTitle = new QHBoxLayout;
    marksTitle->addWidget(Title(this, QStringLiteral("Notas (sobre 100):")));
    marksTitle->addStretch();
    marksTitle->addWidget(botonPuntosDebiles_);
    column->addLayout(marksTitle);
    notas_.setObjectName(QStringLiteral("GraficoNotas"));
    notas_.setAccessibleName(QStringLiteral("Notas (sobre 100)"));
    notas_.SetStyle(TrendChart::Style::Bar);
    notas_.SetBaseStyle(TrendChart::BaseStyle::None);
    notas_.SetPrintValues(true);
    notas_.SetColors(Qt::black, kNavy, kTeal, kTeal, Qt::white);
    notas_.SetSeriesNames(QStringLiteral("Notas"), QString());
    notas_.setFixedHeight(kChartHeight);
    media_.setObjectName(QStringLiteral("BarraMedia"));
    media_.setAccessibleName(QStringLiteral("Media"));
    // The average shares the 0..100 scale of the marks over 100; the bar draws a negative average
    // as 0.
    media_.SetMaximum(100);
    media_.setFixedSize(kGradientWidth, kChartHeight);
    auto* marks = new QHBoxLayout;
    marks->setSpacing(4);
    marks->addWidget(&media_);
    marks->addWidget(&notas_, 1);
    column->addLayout(marks);

    // Average, tests drawn and the penalty.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Media:"), this));
    labelMedia_ = Named(new QLabel(QStringLiteral("0"), this), "LabelMedia");
    // Room for a minus sign and four digits, as the average may be negative.
    labelMedia_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0000")));
    bottom->addWidget(labelMedia_);
    bottom->addSpacing(10);
    bottom->addWidget(new QLabel(QStringLiteral("Tests realizados:"), this));
    labelNumTests_ = Named(new QLabel(QStringLiteral("0/0"), this), "LabelNumTests");
    labelNumTests_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000/00000")));
    bottom->addWidget(labelNumTests_);
    bottom->addStretch();
    bottom->addWidget(BuildPenaltyRow());
    column->addLayout(bottom);
    column->addStretch();

    // Both charts start at the divisions bar's start value, set before its valueChanged is
    // connected.
    respuestas_.SetDivisions(kStartDivisions);
    notas_.SetDivisions(kStartDivisions);
    connect(botonImprimir_, &QToolButton::clicked, this, &TFormHistorial::Imprimir);
    connect(botonReproductorPausa_, &QPushButton::toggled, this,
            &TFormHistorial::BotonReproductorPausaToggle);
    connect(scrollBarVelocidad_, &QScrollBar::valueChanged, this,
            &TFormHistorial::ScrollBarVelocidadChange);
    connect(scrollBarDivisiones_, &QScrollBar::valueChanged, this,
            &TFormHistorial::ScrollBarDivisionesChange);
    connect(botonRepetir_, &QPushButton::clicked, this, &TFormHistorial::Restart);
    connect(botonPuntosDebiles_, &QPushButton::clicked, this,
            &TFormHistorial::BotonPuntosDebilesClick);
    return column;
}

QWidget* TFormHistorial::BuildPenaltyRow() {
    restar_ = Named(new QCheckBox(kRestarCaption, this), "Restar");
    restar_->setChecked(true);
    // The field lies over the gap in the caption, as a child so that it moves with it.
    numPreguntasRestar_ = Named(new PenaltyField(restar_), "NumPreguntasRestar");
    // The same range ParsePenaltyDivisor accepts, so any value the box holds is a divisor the
    // figures take.
    numPreguntasRestar_->setRange(kMinPenaltyDivisor, kMaxPenaltyDivisor);
    numPreguntasRestar_->setValue(kStartPenaltyDivisor);
    numPreguntasRestar_->setAccessibleName(
        QStringLiteral("Preguntas mal por cada pregunta restada"));
    // At least as tall as the field lying over it, so the field is not clipped.
    restar_->setMinimumHeight(numPreguntasRestar_->sizeHint().height());
    connect(restar_, &QCheckBox::toggled, this, &TFormHistorial::Restart);
    // The field's value is always a valid divisor; once the field is left it shows that value.
    connect(numPreguntasRestar_, &QSpinBox::valueChanged, this,
            &TFormHistorial::PenaltyValueChanged);
    return restar_;
}

// Puts the field over the caption's gap: the style gives where the caption text starts, the lead's
// width moves to the gap, and the field is 15 spaces wide less 4, at least 30, centred vertically.
// It reads the check box's height, so it runs on each real show, once the window is laid out.
void TFormHistorial::PlacePenaltyField() {
    QStyleOptionButton option;
    option.initFrom(restar_);
    option.text = restar_->text();
    const QRect contents =
        restar_->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, restar_);
    const QFontMetrics metrics = restar_->fontMetrics();
    const int gap = metrics.horizontalAdvance(QString(15, QLatin1Char(' ')));
    const int height = numPreguntasRestar_->sizeHint().height();
    numPreguntasRestar_->setGeometry(contents.left() + metrics.horizontalAdvance(kRestarLead),
                                     (restar_->height() - height) / 2, std::max(gap - 4, 30),
                                     height);
}

// Stores what FormShow uses and sizes the window: a positive leftWidth shows the list at that
// width with the management size, while 0 or less hides it and uses the own-history size.
void TFormHistorial::Prepare(std::vector<std::string> names, int initialRow, int leftWidth,
                             const QString& caption) {
    names_ = std::move(names);
    initialRow_ = initialRow;
    leftWidth_ = leftWidth;
    panelIzquierda_->setFixedWidth(std::max(leftWidth, 0));
    panelIzquierda_->setVisible(leftWidth > 0);
    setFixedSize(leftWidth > 0 ? kManagementWidth : kOwnHistoryWidth, kClientHeight);
    setWindowTitle(caption);
}

bool TFormHistorial::PrepareManagement() {
    std::vector<std::string> names;
    if (!accounts::Guarded(dialogs_, parentWidget(), [&] { names = users_.ListUsers(); }))
        return false;
    // -1 for an empty list: no row selected.
    const int first = names.empty() ? -1 : 0;
    Prepare(std::move(names), first, kLeftPanelWidth, QStringLiteral("Gestionar usuarios"));
    return true;
}

bool TFormHistorial::PrepareOwnHistory(const QString& userName) {
    std::vector<std::string> names;
    if (!accounts::Guarded(dialogs_, parentWidget(), [&] { names = users_.ListUsers(); }))
        return false;
    // Names differing only in case are different users: the match is exact.
    const std::string wanted = ToCp1252(userName);
    // Stays -1 when the name is not listed; with duplicates the last match wins.
    int row = -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted)
            row = static_cast<int>(i);
    // Width 0: only this user's history, without the list.
    Prepare(std::move(names), row, 0, QStringLiteral("Historial de ") + userName);
    return true;
}

// Stops the timer, refills the list with the prepared row selected without signals, then calls
// Restart itself since that selection emitted nothing.
void TFormHistorial::FormShow() {
    timer_->stop();
    FillList(initialRow_);
    Restart();
    panelIzquierda_->setEnabled(leftWidth_ > 0);
}

void TFormHistorial::FillList(int row) {
    {
        // The blocker keeps clear and setCurrentRow from emitting currentRowChanged, which would
        // call Restart.
        const QSignalBlocker blocker(listaUsuarios_);
        listaUsuarios_->clear();
        for (const std::string& name : names_)
            listaUsuarios_->addItem(ToQString(name));
        if (names_.empty())
            row = -1;
        else
            row = std::min(row, static_cast<int>(names_.size()) - 1);
        listaUsuarios_->setCurrentRow(row);
    }
    // The operations show only when there is someone to act on.
    panelOperacionesUsuario_->setVisible(!names_.empty());
    UpdateOperations();
}

int TFormHistorial::CurrentRow() const {
    const int row = listaUsuarios_->currentRow();
    // Checked against names_, so a row outside it, such as -1, reads as no selection.
    return row >= 0 && row < static_cast<int>(names_.size()) ? row : -1;
}

void TFormHistorial::UpdateOperations() {
    // The per-user buttons need a selected row; removing everyone needs only a non-empty list.
    const bool selected = CurrentRow() >= 0;
    botonCambiarPerfilUsuario_->setEnabled(selected);
    botonBorrarHistorial_->setEnabled(selected);
    botonEliminarUsuario_->setEnabled(selected);
    botonEliminarTodos_->setEnabled(!names_.empty());
}

void TFormHistorial::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // the window coming back from minimised
    // Placed before FormShow on each non-spontaneous show.
    PlacePenaltyField();
    FormShow();
}

void TFormHistorial::hideEvent(QHideEvent* event) {
    // Esc and Ok close the window without a close event: the animation stops however it goes.
    // Minimising hides it spontaneously and the restore returns early from showEvent: there
    // the animation goes on.
    if (!event->spontaneous()) {
        timer_->stop();
        ShowDivisorInUse(); // closed while a number was half typed
    }
    QDialog::hideEvent(event);
}

bool TFormHistorial::HandleKey(QKeyEvent* event) {
    // Keypad keys count as plain ones, as the keypad flag is masked out.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        reject();
        return true;
    }
    if (key == Qt::Key_P && modifiers == Qt::ControlModifier) {
        Imprimir();
        return true;
    }
    // P and R take no modifier or Shift only, so a capital letter works while Ctrl+R or Alt+P go
    // on to the focused widget.
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return false;
    if (key == Qt::Key_P) {
        // toggle() emits toggled, which reaches BotonReproductorPausaToggle just as a click would.
        botonReproductorPausa_->toggle();
        return true;
    }
    if (key == Qt::Key_R) {
        Restart();
        return true;
    }
    return false;
}

void TFormHistorial::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the dialog itself get the same handling as those filtered from its children.
    if (!HandleKey(event))
        QDialog::keyPressEvent(event);
}

bool TFormHistorial::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The spin box's line edit is its child, so focus and clicks there count as the field too.
    const bool inPenaltyField =
        widget == numPreguntasRestar_ || numPreguntasRestar_->isAncestorOf(widget);
    switch (event->type()) {
    case QEvent::KeyPress:
        // Only the window's own controls: a message box over it keeps its keys.
        if (widget && widget->window() == this && HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::FocusOut:
        // A pop-up over the field (its context menu) does not leave it.
        if (inPenaltyField && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            ShowDivisorInUse();
        break;
    case QEvent::MouseButtonPress:
        // A click on a chart, a label or a scroll bar takes no focus, yet leaves the field as
        // far as the user can tell.
        if (widget && widget->window() == this && !inPenaltyField)
            ShowDivisorInUse();
        break;
    default:
        break;
    }
    // Unless a key was handled above, the event goes on to its target.
    return QDialog::eventFilter(watched, event);
}

// Scales the image to the page keeping its aspect ratio, centred across and at the top. 800x600 on
// a 4000x6000 page gives 4000x3000 at the page's left; 600x800 on 4000x4000 gives 3000x4000, 500
// pixels in. An empty image or page gives an empty rectangle.
QRect TFormHistorial::FitToPage(QSize image, const QRect& page) {
    if (image.isEmpty() || page.isEmpty())
        return {};
    const QSize fitted = image.scaled(page.size(), Qt::KeepAspectRatio);
    return {page.left() + (page.width() - fitted.width()) / 2, page.top(), fitted.width(),
            fitted.height()};
}

void TFormHistorial::Imprimir() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    // Nothing is printed when Print returns false.
    if (!dialogs_.Print(this, printer))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window is grabbed as it stands, after the print dialog has closed.
    const QPixmap image = grab();
    QPainter painter;
    bool printed = painter.begin(&printer);
    if (printed) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(FitToPage(image.size(), painter.viewport()), image);
        // printed covers both begin and end, so a failure in either shows the error.
        printed = painter.end();
    }
    // The cursor is restored before any error box appears.
    QApplication::restoreOverrideCursor();
    if (!printed)
        dialogs_.Error(this, QStringLiteral("\nNo se ha podido imprimir el historial"));
}

} // namespace vexamo
