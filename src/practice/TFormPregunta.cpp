// The test window's controls, their layout and looks, and the event routing.

#include "practice/TFormPregunta.h"

#include "authoring/TFormNuevaPregunta.h"
#include "bank/Catalogue.h"
#include "platform/Icons.h"
#include "platform/QtText.h"
#include "platform/Session.h"
#include "practice/TestOptionsPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "practice/TestAssembly.h"

namespace vexamo {

namespace {

// Creates a plain-text QLabel owned by parent. The object name is set only when non-empty, so
// caption labels stay unnamed.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect) {
    auto* label = new QLabel(parent);
    // Question texts and subject names are shown as typed, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setGeometry(rect);
    return label;
}

// Changes the widget's own palette. An invalid (default) text colour leaves WindowText as it was.
// autoFillBackground is what makes labels and frames actually paint the Window colour.
void Paint(QWidget* widget, const QColor& background, const QColor& text = QColor()) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A coloured box holding a grade (its colours come with the palette).
QLabel* MakeGradeBox(QWidget* parent, const QString& name, const QRect& rect) {
    QLabel* box = MakeLabel(parent, name, QString(), rect);
    box->setAlignment(Qt::AlignCenter);
    QFont font = box->font();
    font.setBold(true);
    font.setPointSize(14);
    box->setFont(font);
    return box;
}

// Draws a 120×120 face on a transparent pixmap. drawArc takes sixteenths of a degree, so the mouth
// starts at 200° and spans 140° along the lower part of its ellipse.
QPixmap PerfectPicture() {
    QPixmap picture(120, 120);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 215, 0));
    painter.setPen(QPen(QColor(160, 120, 0), 3));
    painter.drawEllipse(10, 10, 100, 100);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawArc(35, 40, 50, 45, 200 * 16, 140 * 16);
    painter.setBrush(Qt::black);
    painter.drawEllipse(40, 38, 10, 12);
    painter.drawEllipse(70, 38, 10, 12);
    return picture;
}

// The hint serves as both the tooltip and the accessible name. The icon comes from the parent's
// style, and some callers replace it afterwards.
QToolButton* MakeToolButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon,
                            const QString& hint, const QRect& rect) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setGeometry(rect);
    // Reached with Tab; a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// An answer box as assistive technology sees it: a button named "a) " plus the answer's text,
// whose press action chooses the answer as a left click does.
const char kAnswerProperty[] = "vexamoAnswer";

// The Button role makes screen readers announce an answer label as something that can be pressed.
class AnswerAccessible : public QAccessibleWidget {
  public:
    explicit AnswerAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::Button) {}
    QStringList actionNames() const override {
        // The press action is listed ahead of whatever the base widget interface offers.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    // Any other action goes to the base class. Press looks up the top-level window and, if it is a
    // TFormPregunta, chooses the stored answer index exactly like a left click. Otherwise it does
    // nothing.
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (auto* window = qobject_cast<TFormPregunta*>(widget()->window()))
            window->RespuestaMouseDown(widget()->property(kAnswerProperty).toInt(), Qt::LeftButton);
    }
};

// Qt asks installed factories for an accessible interface per object. Only QLabels carrying
// kAnswerProperty get AnswerAccessible; returning nullptr lets Qt use its default interface for
// everything else.
QAccessibleInterface* AnswerAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QLabel") && object && object->isWidgetType() &&
        object->property(kAnswerProperty).isValid())
        return new AnswerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

// The order matters. The Build functions create every widget that ApplyOptionsToggle, ApplyPalette
// and ApplyFonts then touch, and the palettes must exist before ApplyPalette reads them.
TFormPregunta::TFormPregunta(Session& session, TFormNuevaPregunta& editor, QWidget* parent)
    : QDialog(parent), session_(session), editor_(editor), plan_(std::make_unique<TestPlan>()) {
    setObjectName(QStringLiteral("FormPregunta"));
    setWindowTitle(QStringLiteral("Test"));
    setMouseTracking(true);
    // The window's starting palette is kept so that ApplyPalette can return to it whenever high
    // contrast is off.
    systemPalette_ = palette();
    palette_ = TestPalette::Normal(systemPalette_);
    // A function-local static runs its initialiser once per process, so the factory is installed
    // only once however many windows are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AnswerAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    // Ticks once a second into TimerTimer while the timer runs.
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TFormPregunta::TimerTimer);
    BuildControls();
    BuildQuestionStrip();
    BuildEndPanels();
    BuildReviewPanel();
    // The options button starts checked, so this sets the expanded width. The height is the client
    // height without the question strip.
    ApplyOptionsToggle();
    ApplyPalette();
    ApplyFonts();
    // The end, penalty and review panels start hidden, leaving only the question layout visible.
    for (QWidget* panel :
         {static_cast<QWidget*>(panelFinTest_), static_cast<QWidget*>(panelFinTest2_),
          static_cast<QWidget*>(panelRestar_), static_cast<QWidget*>(panelRevisar_)})
        panel->hide();
}

TFormPregunta::~TFormPregunta() = default;

int TFormPregunta::Length() const {
    return plan_->length;
}

void TFormPregunta::BuildControls() {
    // Progress strip.
    shapeProgreso_ = new QFrame(this);
    shapeProgreso_->setObjectName(QStringLiteral("ShapeProgreso"));
    shapeProgreso_->setGeometry(24, 10, kBarWidth + 10, 26);
    // Both bars start with zero width inside the 4-pixel slots of the progress frame.
    progresoTiempo_ = new QFrame(shapeProgreso_);
    progresoTiempo_->setObjectName(QStringLiteral("ProgresoTiempo"));
    progresoTiempo_->setGeometry(5, 6, 0, 4);
    progresoTest_ = new QFrame(shapeProgreso_);
    progresoTest_->setObjectName(QStringLiteral("ProgresoTest"));
    progresoTest_->setGeometry(5, 16, 0, 4);
    QFont small = font();
    small.setPointSize(7);
    labelTiempo_ = MakeLabel(this, QStringLiteral("LabelTiempo"), QStringLiteral("tiempo"),
                             QRect(24 + kBarWidth + 14, 8, 50, 12));
    labelTest_ = MakeLabel(this, QStringLiteral("LabelTest"), QStringLiteral("preguntas"),
                           QRect(24 + kBarWidth + 14, 22, 50, 12));
    labelTiempo_->setFont(small);
    labelTest_->setFont(small);

    // The three ways out for the running test share the room between the progress labels
    // and the options toggle.
    testWord_ =
        MakeToolButton(this, QStringLiteral("TestWord"), QStyle::SP_FileDialogDetailedView,
                       QStringLiteral("Exportar este test a Word (Ctrl+W)"), QRect(358, 8, 23, 28));
    // The three export buttons only emit signals; whatever connects to them does the work.
    testWord_->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    connect(testWord_, &QToolButton::clicked, this, [this] { emit ExportRunningTestRequested(); });
    testImpresora_ =
        MakeToolButton(this, QStringLiteral("TestImpresora"), QStyle::SP_DialogSaveButton,
                       QStringLiteral("Imprimir este test (Ctrl+P)"), QRect(381, 8, 23, 28));
    // The style icon given to MakeToolButton is replaced by the platform's printer icon.
    testImpresora_->setIcon(PrinterIcon());
    testImpresora_->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    connect(testImpresora_, &QToolButton::clicked, this,
            [this] { emit PrintRunningTestRequested(); });
    testPdf_ = MakeToolButton(this, QStringLiteral("TestPdf"), QStyle::SP_FileIcon,
                              QStringLiteral("Guardar este test como PDF"), QRect(404, 8, 23, 28));
    testPdf_->setIcon(PdfIcon());
    connect(testPdf_, &QToolButton::clicked, this,
            [this] { emit SavePdfOfRunningTestRequested(); });
    // Checked means expanded. A click flips the checked state before clicked is emitted, so
    // ApplyOptionsToggle reads the new state.
    botonOpciones_ = new QPushButton(this);
    botonOpciones_->setObjectName(QStringLiteral("BotonOpciones"));
    botonOpciones_->setCheckable(true);
    botonOpciones_->setChecked(true);
    // Without autoDefault, QDialog never makes this button the default that Enter would press.
    botonOpciones_->setAutoDefault(false);
    botonOpciones_->setFocusPolicy(Qt::TabFocus);
    botonOpciones_->setGeometry(428, 8, 88, 28);
    connect(botonOpciones_, &QPushButton::clicked, this, [this] { ApplyOptionsToggle(); });

    // Question area.
    labelPregunta_ =
        MakeLabel(this, QStringLiteral("LabelPregunta"), QString(), QRect(24, 44, 220, 20));
    labelMateria_ =
        MakeLabel(this, QStringLiteral("LabelMateria"), QString(), QRect(250, 44, 240, 20));
    labelMateria_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    memoPregunta_ =
        MakeLabel(this, QStringLiteral("MemoPregunta"), QString(), QRect(24, 68, 466, 31));
    memoPregunta_->setWordWrap(true);
    memoPregunta_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    memoPregunta_->setMargin(4);
    // Five answer rows are placed at 40-pixel steps as a starting layout. LayOutQuestion later
    // moves them to fit their wrapped text.
    for (int i = 0; i < 5; ++i) {
        letras_[i] =
            MakeLabel(this, QStringLiteral("Letra%1").arg(i + 1),
                      QString(QChar('a' + i)) + QLatin1Char(')'), QRect(24, 110 + 40 * i, 24, 23));
        respuestas_[i] = MakeLabel(this, QStringLiteral("Respuesta%1").arg(i + 1), QString(),
                                   QRect(50, 110 + 40 * i, 440, 29));
        respuestas_[i]->setWordWrap(true);
        respuestas_[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        respuestas_[i]->setMargin(3);
        respuestas_[i]->setCursor(Qt::PointingHandCursor);
        respuestas_[i]->setMouseTracking(true);
        // Mouse, focus, enter and leave events of each answer reach eventFilter, which maps them
        // to the row index.
        respuestas_[i]->installEventFilter(this);
        // Each answer is a control of its own for the keyboard and for screen readers.
        respuestas_[i]->setProperty(kAnswerProperty, i);
        // StrongFocus lets Tab and clicks give an answer focus; eventFilter then highlights it as
        // the keyboard's current answer.
        respuestas_[i]->setFocusPolicy(Qt::StrongFocus);
        // The name starts as just the letter. While running, SetAnswerLook rewrites it with the
        // text and state.
        respuestas_[i]->setAccessibleName(letras_[i]->text());
        letras_[i]->setAccessibleName(letras_[i]->text());
    }
    footEsc_ = MakeLabel(this, QStringLiteral("LabelTeclaEsc"),
                         QStringLiteral("Tecla Esc para terminar"), QRect(24, 520, 516, 16));
    footRight_ =
        MakeLabel(this, QString(),
                  QStringLiteral("Botón derecho del ratón para dejar la pregunta sin contestar"),
                  QRect(24, 538, 466, 16));
    footKeys_ = MakeLabel(this, QStringLiteral("LabelTeclas"),
                          QStringLiteral("Teclas: 1-5/A-E responde, 0/espacio sin contestar, "
                                         "X+letra tacha, flechas+Intro"),
                          QRect(24, 502, 600, 16));
    footKeys_->setToolTip(QStringLiteral("X y después 1-5 o A-E tacha una respuesta o la recupera; "
                                         "también Mayúsculas y clic"));

    // Right pane.
    imagenDecorativa_ =
        MakeLabel(this, QStringLiteral("Imagen"), QString(), QRect(534, 10, 120, 120));
    imagenDecorativa_->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(96, 96));
    imagenDecorativa_->setAlignment(Qt::AlignCenter);
    panelProgresar_ = new QFrame(this);
    panelProgresar_->setObjectName(QStringLiteral("PanelProgresar"));
    panelProgresar_->setGeometry(524, 140, 144, 170);
    panelReloj_ = new QFrame(panelProgresar_);
    panelReloj_->setObjectName(QStringLiteral("PanelReloj"));
    panelReloj_->setGeometry(0, 0, 144, 110);
    // The clock label starts as "60:00" and is drawn large, bold and centred.
    reloj_ = MakeLabel(panelReloj_, QStringLiteral("Reloj"), QStringLiteral("60:00"),
                       QRect(2, 4, 140, 50));
    QFont big = reloj_->font();
    big.setPointSize(26);
    big.setBold(true);
    reloj_->setFont(big);
    reloj_->setAlignment(Qt::AlignCenter);
    reloj_->setAccessibleName(QStringLiteral("Tiempo restante"));
    labelAdaptacion_ =
        MakeLabel(panelReloj_, QStringLiteral("LabelAdaptacion"), QString(), QRect(2, 48, 140, 14));
    labelAdaptacion_->setAlignment(Qt::AlignCenter);
    play_ = MakeToolButton(panelReloj_, QStringLiteral("Play"), QStyle::SP_MediaPlay,
                           QStringLiteral("Play"), QRect(32, 62, 36, 36));
    pause_ = MakeToolButton(panelReloj_, QStringLiteral("Pause"), QStyle::SP_MediaPause,
                            QStringLiteral("Pausa"), QRect(76, 62, 36, 36));
    // Play and pause go to their own handlers; both buttons sit on the clock panel.
    connect(play_, &QToolButton::clicked, this, &TFormPregunta::PlayClick);
    connect(pause_, &QToolButton::clicked, this, &TFormPregunta::PauseClick);
    verProgreso_ = new QCheckBox(QStringLiteral("Ver progreso"), panelProgresar_);
    verProgreso_->setObjectName(QStringLiteral("VerProgreso"));
    verProgreso_->setChecked(true);
    verProgreso_->setFocusPolicy(Qt::TabFocus);
    verProgreso_->setGeometry(8, 120, 130, 24);
    // clicked, unlike toggled, fires only on user action, so programmatic changes to the checkbox
    // do not show or hide the progress widgets.
    connect(verProgreso_, &QCheckBox::clicked, this, &TFormPregunta::VerProgresoClick);

    botonTerminar_ = new QPushButton(QStringLiteral("Terminar"), this);
    botonTerminar_->setObjectName(QStringLiteral("BotonTerminar"));
    botonTerminar_->setAutoDefault(false);
    // autoDefault is off so QDialog's Enter handling does not press Terminar on its own;
    // keyPressEvent decides when Enter ends the test.
    botonTerminar_->setGeometry(544, 520, 104, 30);
    // "Indicar seguridad": how sure the student is of the answer just chosen.
    panelSeguridad_ = new QFrame(this);
    panelSeguridad_->setObjectName(QStringLiteral("PanelSeguridad"));
    panelSeguridad_->setGeometry(24, 446, 466, 52);
    panelSeguridad_->setAccessibleName(QStringLiteral("Seguridad"));
    preguntaSeguridad_ = MakeLabel(panelSeguridad_, QStringLiteral("LabelSeguridadPregunta"),
                                   QStringLiteral("¿Qué seguridad tienes?"), QRect(0, 0, 466, 18));
    const char* certaintyNames[] = {"SeguridadDudo", "SeguridadCreo", "SeguridadSeguro"};
    const char* certaintyCaptions[] = {"F1  Dudo", "F2  Creo", "F3  Seguro"};
    // The captions name F1..F3, and the buttons sit 152 pixels apart. Each lambda captures its own
    // level by value, so it calls CertaintyClick with 1, 2 or 3.
    for (int level = 1; level <= 3; ++level) {
        auto* button =
            new QPushButton(QString::fromUtf8(certaintyCaptions[level - 1]), panelSeguridad_);
        button->setObjectName(QString::fromLatin1(certaintyNames[level - 1]));
        button->setGeometry(8 + (level - 1) * 152, 20, 144, 30);
        button->setFocusPolicy(Qt::NoFocus); // the keys keep reaching Terminar
        connect(button, &QPushButton::clicked, this, [this, level] { CertaintyClick(level); });
    }
    // The certainty panel is built hidden and shown only when needed.
    panelSeguridad_->hide();
    // Terminar holds the focus between answers; the answer keys must reach the window first
    // (the space bar would press the button).
    botonTerminar_->installEventFilter(this);
    connect(botonTerminar_, &QPushButton::clicked, this, &TFormPregunta::BotonTerminarClick);
}

namespace {

// The strip sits in this extra band, which ClientHeight adds only while going back is allowed.
constexpr int kStripHeight = 40; // the strip of questions under the window's classic area
constexpr int kCellWidth = 32;   // a cell and the gap after it
constexpr int kCellsInView = 12; // cells the strip shows at once

} // namespace

// "Permitir volver atrás": the strip of numbered cells (made for each test by
// UpdateQuestionStrip) and the flag button, below the foot texts.
void TFormPregunta::BuildQuestionStrip() {
    // The panel lies just below the classic client area. Its width is twelve cells minus the last
    // gap (382 pixels), so the twelfth cell ends exactly at its right edge.
    panelCeldas_ = new QFrame(this);
    panelCeldas_->setObjectName(QStringLiteral("PanelCeldas"));
    panelCeldas_->setGeometry(24, kClientHeight + 6, kCellsInView * kCellWidth - 2, 28);
    panelCeldas_->setAccessibleName(QStringLiteral("Preguntas del test"));
    panelCeldas_->setToolTip(
        QStringLiteral("Re Pág y Av Pág: pregunta anterior y siguiente; clic en una casilla: "
                       "ir a esa pregunta"));
    // The filter swallows clicks on the strip background and turns the wheel into scrolling.
    panelCeldas_->installEventFilter(this);
    botonMarcar_ = new QPushButton(QStringLiteral("F  Marcar"), this);
    botonMarcar_->setObjectName(QStringLiteral("BotonMarcar"));
    botonMarcar_->setCheckable(true);
    botonMarcar_->setAutoDefault(false);
    botonMarcar_->setFocusPolicy(Qt::TabFocus);
    botonMarcar_->setGeometry(24 + kCellsInView * kCellWidth + 4, kClientHeight + 5, 82, 30);
    botonMarcar_->setToolTip(QStringLiteral("Marcar esta pregunta para volver a ella (F)"));
    botonMarcar_->setAccessibleName(QStringLiteral("Marcar pregunta"));
    // After a flag toggle during the test, focus goes back to Terminar so that its key filter
    // keeps catching the answer keys.
    connect(botonMarcar_, &QPushButton::clicked, this, [this] {
        ToggleFlag();
        if (state_ == State::Running)
            botonTerminar_->setFocus();
    });
    panelCeldas_->hide();
    botonMarcar_->hide();
}

// The window grows by the strip's 40-pixel band only while goingBack_ is set.
int TFormPregunta::ClientHeight() const {
    return kClientHeight + (goingBack_ ? kStripHeight : 0);
}

// One cell per question of the test: its number, its state in colour (and a star when
// flagged), the one on screen in bold and underlined; the name says it all to a screen reader.
void TFormPregunta::UpdateQuestionStrip() {
    // When going back is off, n is 0 and every cell is hidden. Otherwise n is capped at 200
    // because flagged_ and the sheet are indexed per position.
    const int n = goingBack_ ? std::min(Length(), kAnswerSheetSize) : 0;
    // Cells are created lazily and kept. A shorter test later just hides the surplus, so the
    // vector only ever grows.
    while (static_cast<int>(celdas_.size()) < n) {
        const int cell = static_cast<int>(celdas_.size());
        auto* button = new QPushButton(panelCeldas_);
        button->setObjectName(QStringLiteral("Celda%1").arg(cell + 1));
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        // Each button captures its own index, so a click goes to that question and then returns
        // focus to Terminar while running.
        connect(button, &QPushButton::clicked, this, [this, cell] {
            GoToQuestion(cell);
            if (state_ == State::Running)
                botonTerminar_->setFocus();
        });
        celdas_.push_back(button);
    }
    for (int i = 0; i < static_cast<int>(celdas_.size()); ++i) {
        QPushButton* cell = celdas_[static_cast<std::size_t>(i)];
        if (i >= n) {
            cell->hide();
            continue;
        }
        const auto p = static_cast<std::size_t>(i);
        const bool answered = sheet_.given[p] != kNoAnswer;
        const bool onScreen = i == position_;
        cell->setText(QString::number(i + 1) + (flagged_[p] ? QStringLiteral("*") : QString()));
        QPalette colours = cell->palette();
        // A flag wins over an answer, which wins over blank, for both the background and the text
        // colour.
        colours.setColor(QPalette::Button, flagged_[p] ? palette_.cellFlaggedBack
                                           : answered  ? palette_.cellAnsweredBack
                                                       : palette_.cellBlankBack);
        colours.setColor(QPalette::ButtonText, flagged_[p] ? palette_.cellFlaggedText
                                               : answered  ? palette_.cellAnsweredText
                                                           : palette_.cellBlankText);
        cell->setPalette(colours);
        QFont font = cell->font();
        font.setBold(onScreen);
        font.setUnderline(onScreen);
        cell->setFont(font);
        cell->setAccessibleName(
            QStringLiteral("Pregunta %1: %2%3%4")
                .arg(i + 1)
                .arg(answered ? QStringLiteral("contestada") : QStringLiteral("en blanco"))
                .arg(flagged_[p] ? QStringLiteral(", marcada") : QString())
                .arg(onScreen ? QStringLiteral(", en pantalla") : QString()));
        // The x position subtracts stripOffset_, so a rebuilt strip keeps the same scroll position
        // that ShowStripCell set.
        cell->setGeometry(i * kCellWidth - stripOffset_, 0, kCellWidth - 2, 28);
        cell->show();
    }
    // The flag button mirrors the flag of the question on screen.
    if (goingBack_ && position_ >= 0 && position_ < n)
        botonMarcar_->setChecked(flagged_[static_cast<std::size_t>(position_)]);
}

// Scrolls by the least amount that brings the cell into view. If the cell is left of the view, its
// left edge is aligned; if its right edge is past the view, that edge is aligned; otherwise
// nothing moves. For example, with width 382 and position 12: left is 384, 384 + 30 > 382, so the
// offset becomes 32.
void TFormPregunta::ShowStripCell(int position) {
    const int width = panelCeldas_->width();
    const int left = position * kCellWidth;
    if (left < stripOffset_)
        stripOffset_ = left;
    else if (left + kCellWidth - 2 > stripOffset_ + width)
        stripOffset_ = left + kCellWidth - 2 - width;
    else
        return;
    // Only positions change here; colours and texts stay as UpdateQuestionStrip set them.
    for (int i = 0; i < static_cast<int>(celdas_.size()); ++i)
        celdas_[static_cast<std::size_t>(i)]->move(i * kCellWidth - stripOffset_, 0);
}

void TFormPregunta::BuildEndPanels() {
    panelFinTest_ = new QFrame(this);
    panelFinTest_->setObjectName(QStringLiteral("PanelFinTest"));
    panelFinTest_->setGeometry(20, 40, 474, 428);
    panelFinTest_->setFrameShape(QFrame::Box);
    // The filter turns Enter, Space and left clicks on the panel into PanelFinTestClick.
    panelFinTest_->installEventFilter(this);
    // The end panel takes the focus when the test ends, so a keyboard user opens the review
    // (or leaves) with Enter or Space, as a click does.
    panelFinTest_->setFocusPolicy(Qt::StrongFocus);
    panelFinTest_->setAccessibleName(QStringLiteral("Fin del Test"));
    QLabel* title = MakeLabel(panelFinTest_, QStringLiteral("LabelFinTest"),
                              QStringLiteral("Fin del Test"), QRect(0, 16, 474, 40));
    QFont titleFont = title->font();
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    // Each row's value label is stored through its member pointer, so the counts can later be
    // written into numPreguntas_ and the others.
    const struct {
        const char* caption;
        const char* name;
        QLabel** target;
    } rows[] = {
        {"Número de preguntas:", "NumPreguntas", &numPreguntas_},
        {"Aciertos:", "NumAciertos", &numAciertos_},
        {"Fallos:", "NumFallos", &numFallos_},
        {"Preguntas sin contestar:", "NumBlancos", &numBlancos_},
    };
    // The rows go at y = 80, 110, 140 and 170, above the grade captions at 220.
    int y = 80;
    for (const auto& row : rows) {
        MakeLabel(panelFinTest_, QString(), QString::fromUtf8(row.caption), QRect(60, y, 220, 24));
        QLabel* value = MakeLabel(panelFinTest_, QString::fromLatin1(row.name), QString(),
                                  QRect(290, y, 100, 24));
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        *row.target = value;
        y += 30;
    }
    MakeLabel(panelFinTest_, QString(), QStringLiteral("Nota final"), QRect(60, 220, 150, 20));
    MakeLabel(panelFinTest_, QString(), QStringLiteral("Nota sobre 10"), QRect(260, 220, 150, 20));
    nota1_ = MakeGradeBox(panelFinTest_, QStringLiteral("Nota1"), QRect(60, 244, 150, 40));
    nota2_ = MakeGradeBox(panelFinTest_, QStringLiteral("Nota2"), QRect(260, 244, 150, 40));
    labelSeguridad_ = MakeLabel(panelFinTest_, QStringLiteral("LabelSeguridad"), QString(),
                                QRect(20, 288, 434, 40));
    labelSeguridad_->setWordWrap(true);
    labelSeguridad_->setAlignment(Qt::AlignCenter);
    // The certainty summary stays hidden unless shown explicitly.
    labelSeguridad_->hide();
    MakeLabel(panelFinTest_, QString(), QStringLiteral("Clic con el ratón para"),
              QRect(60, 330, 180, 24));
    labelRevisarSalir_ = MakeLabel(panelFinTest_, QStringLiteral("LabelRevisarSalir"), QString(),
                                   QRect(240, 330, 220, 24));
    // The panel answers the keyboard as it answers the click.
    MakeLabel(panelFinTest_, QStringLiteral("LabelTeclaFin"),
              QStringLiteral("o con la tecla Intro o la barra espaciadora"),
              QRect(60, 354, 400, 18));

    panelFinTest2_ = new QFrame(this);
    panelFinTest2_->setObjectName(QStringLiteral("PanelFinTest2"));
    panelFinTest2_->setGeometry(524, 140, 144, 300);
    panelFinTest2_->setAutoFillBackground(true);
    // A click anywhere on the side panel acts like a click on the main end panel.
    panelFinTest2_->installEventFilter(this);
    imagenPerfecto_ = MakeLabel(panelFinTest2_, QStringLiteral("ImagenPerfecto"), QString(),
                                QRect(12, 20, 120, 120));
    imagenPerfecto_->setPixmap(PerfectPicture());

    panelRestar_ = new QFrame(this);
    panelRestar_->setObjectName(QStringLiteral("PanelRestar"));
    panelRestar_->setGeometry(20, 474, 474, 36);
    // The blank run in the caption leaves room for the number field, which is placed over it at x
    // = 130.
    restar_ = new QCheckBox(QStringLiteral("Restar 1 por cada               pregunta(s) mal"),
                            panelRestar_);
    restar_->setObjectName(QStringLiteral("Restar"));
    restar_->setChecked(true);
    restar_->setGeometry(4, 6, 300, 24);
    // Ticking the box or editing the divisor recomputes the grades at once.
    connect(restar_, &QCheckBox::clicked, this, [this] { ComputeGrades(); });
    numPreguntasRestar_ = new QLineEdit(QStringLiteral("3"));
    numPreguntasRestar_->setObjectName(QStringLiteral("NumPreguntasRestar"));
    numPreguntasRestar_->setAccessibleName(QStringLiteral("Preguntas mal por cada punto restado"));
    // MakeNumberField places the line edit inside a widget on panelRestar_. That returned widget,
    // not the edit, gets the geometry.
    QWidget* divisor = MakeNumberField(numPreguntasRestar_, 1, 100, 1, false, 1, panelRestar_);
    divisor->setGeometry(130, 6, 54, 24);
    connect(numPreguntasRestar_, &QLineEdit::textChanged, this, [this] { ComputeGrades(); });
}

void TFormPregunta::BuildReviewPanel() {
    panelRevisar_ = new QFrame(this);
    panelRevisar_->setObjectName(QStringLiteral("PanelRevisar"));
    panelRevisar_->setGeometry(522, 4, 148, 508);
    panelRevisar_->setAutoFillBackground(true);
    MakeLabel(panelRevisar_, QString(), QStringLiteral("Nota final"), QRect(4, 0, 140, 16));
    nota1b_ = MakeGradeBox(panelRevisar_, QStringLiteral("Nota1b"), QRect(4, 16, 140, 30));
    MakeLabel(panelRevisar_, QString(), QStringLiteral("Nota sobre 10"), QRect(4, 48, 140, 16));
    nota2b_ = MakeGradeBox(panelRevisar_, QStringLiteral("Nota2b"), QRect(4, 64, 140, 30));

    pageControl_ = new QTabWidget(panelRevisar_);
    pageControl_->setObjectName(QStringLiteral("PageControl"));
    pageControl_->setGeometry(0, 100, 148, 190);
    // With no scroll buttons and narrow padding, all three tabs fit in the 148-pixel panel.
    pageControl_->setUsesScrollButtons(false);
    pageControl_->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 3px 6px; min-width: 0px; }"));
    const char* tabNames[] = {"Bien", "Mal", "Nada"};
    const char* listNames[] = {"ListaAciertos", "ListaFallos", "ListaBlancos"};
    for (int tab = 0; tab < 3; ++tab) {
        // The list is created without a parent; addTab reparents it into the tab widget.
        auto* list = new QListWidget;
        list->setObjectName(QString::fromLatin1(listNames[tab]));
        // The column is narrow: long subject names end in an ellipsis (the tooltip has them
        // whole) instead of pushing in a horizontal scroll bar.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setTextElideMode(Qt::ElideRight);
        list->installEventFilter(this);
        // currentRowChanged covers keyboard moves. itemClicked covers a click on the row that is
        // already current, which does not change the row.
        connect(list, &QListWidget::currentRowChanged, this, [this, tab] { ListClick(tab); });
        connect(list, &QListWidget::itemClicked, this, [this, tab] { ListClick(tab); });
        pageControl_->addTab(list, QString::fromLatin1(tabNames[tab]));
        listas_[tab] = list;
    }
    // selectingTab_ keeps tab changes made by the code itself from running SelectReviewTab again.
    // The handler acts only while reviewing.
    connect(pageControl_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (!selectingTab_ && state_ == State::Reviewing)
            SelectReviewTab(tab);
    });

    MakeLabel(panelRevisar_, QString(), QStringLiteral("Fallo número..."), QRect(4, 294, 140, 16));
    textoNumFallo_ =
        MakeGradeBox(panelRevisar_, QStringLiteral("TextoNumFallo"), QRect(4, 310, 140, 24));
    trackBar_ = new QSlider(Qt::Horizontal, panelRevisar_);
    trackBar_->setObjectName(QStringLiteral("TrackBar"));
    trackBar_->setGeometry(4, 336, 140, 22);
    // movingSlider_ keeps moves made by the code itself from running MoveToFailure again.
    connect(trackBar_, &QSlider::valueChanged, this, [this](int place) {
        if (!movingSlider_)
            MoveToFailure(place);
    });
    primerFallo_ =
        MakeToolButton(panelRevisar_, QStringLiteral("PrimerFallo"), QStyle::SP_MediaSkipBackward,
                       QStringLiteral("Ver fallo anterior"), QRect(4, 360, 34, 24));
    falloAnterior_ =
        MakeToolButton(panelRevisar_, QStringLiteral("FalloAnterior"), QStyle::SP_MediaSeekBackward,
                       QStringLiteral("Ver fallo anterior"), QRect(39, 360, 34, 24));
    siguienteFallo_ =
        MakeToolButton(panelRevisar_, QStringLiteral("SiguienteFallo"), QStyle::SP_MediaSeekForward,
                       QStringLiteral("Ver siguiente fallo"), QRect(75, 360, 34, 24));
    ultimoFallo_ =
        MakeToolButton(panelRevisar_, QStringLiteral("UltimoFallo"), QStyle::SP_MediaSkipForward,
                       QStringLiteral("Ver siguiente fallo"), QRect(110, 360, 34, 24));
    connect(primerFallo_, &QToolButton::clicked, this, &TFormPregunta::PrimerFalloClick);
    connect(falloAnterior_, &QToolButton::clicked, this, &TFormPregunta::FalloAnteriorClick);
    connect(siguienteFallo_, &QToolButton::clicked, this, &TFormPregunta::SiguienteFalloClick);
    connect(ultimoFallo_, &QToolButton::clicked, this, &TFormPregunta::UltimoFalloClick);

    MakeLabel(panelRevisar_, QString(), QStringLiteral("Respondiste..."), QRect(4, 392, 110, 18));
    respuestaMal_ = MakeLabel(panelRevisar_, QStringLiteral("RespuestaMal"), QString(),
                              QRect(114, 392, 34, 18));
    MakeLabel(panelRevisar_, QString(), QStringLiteral("y la correcta es..."),
              QRect(4, 414, 110, 18));
    respuestaBien_ = MakeLabel(panelRevisar_, QStringLiteral("RespuestaBien"), QString(),
                               QRect(114, 414, 34, 18));
    QFont bold = respuestaMal_->font();
    bold.setBold(true);
    respuestaMal_->setFont(bold);
    respuestaBien_->setFont(bold);
    modificarPregunta_ = new QPushButton(QStringLiteral("Modificar..."), panelRevisar_);
    modificarPregunta_->setObjectName(QStringLiteral("ModificarPregunta"));
    modificarPregunta_->setToolTip(QStringLiteral("Editar el contenido de esta pregunta"));
    modificarPregunta_->setAutoDefault(false);
    modificarPregunta_->setGeometry(24, 442, 100, 28);
    seguridadRevision_ = MakeLabel(panelRevisar_, QStringLiteral("SeguridadRevision"), QString(),
                                   QRect(4, 474, 140, 32));
    seguridadRevision_->setWordWrap(true);
    seguridadRevision_->hide();
    connect(modificarPregunta_, &QPushButton::clicked, this,
            &TFormPregunta::ModificarPreguntaClick);
}

// ---------------------------------------------------------------------------------------------
// Looks.

bool TFormPregunta::OptionsDown() const {
    return botonOpciones_->isChecked();
}

// setChecked does not emit clicked, so the toggle is applied explicitly here.
void TFormPregunta::SetOptionsDown(bool down) {
    botonOpciones_->setChecked(down);
    ApplyOptionsToggle();
}

void TFormPregunta::BotonOpcionesClick() {
    SetOptionsDown(!botonOpciones_->isChecked());
}

void TFormPregunta::ApplyOptionsToggle() {
    const bool down = botonOpciones_->isChecked();
    botonOpciones_->setText(down ? QStringLiteral("Opciones  <<") : QStringLiteral("Opciones  >>"));
    // The height comes from ClientHeight, so the strip band is included whenever going back is
    // allowed.
    setFixedSize(down ? kExpandedWidth : kCollapsedWidth, ClientHeight());
}

void TFormPregunta::VerProgresoClick() {
    const bool visible = verProgreso_->isChecked();
    // The checkbox shows or hides all five progress widgets together.
    for (QWidget* w : {static_cast<QWidget*>(shapeProgreso_),
                       static_cast<QWidget*>(progresoTiempo_), static_cast<QWidget*>(labelTiempo_),
                       static_cast<QWidget*>(progresoTest_), static_cast<QWidget*>(labelTest_)})
        w->setVisible(visible);
}

void TFormPregunta::SetFontSize(int points) {
    // Only 8 and 12 points are supported. Any other value becomes 12; for example, SetFontSize(10)
    // gives 12.
    fontSize_ = points == 8 ? 8 : 12;
    ApplyFonts();
}

// Each font here is rebuilt without bold or strike-out. SetAnswerLook compares against the current
// font and adds them back where they apply.
void TFormPregunta::ApplyFonts() {
    QFont face(QStringLiteral("Comic Sans MS"));
    face.setPointSize(fontSize_);
    QFont statement = face;
    statement.setItalic(true);
    memoPregunta_->setFont(statement);
    QFont letter = face;
    letter.setBold(true);
    for (int i = 0; i < 5; ++i) {
        respuestas_[i]->setFont(face);
        letras_[i]->setFont(letter);
    }
}

void TFormPregunta::StyleAnswer(int answer, const QColor& background, const QColor& text,
                                bool border) {
    QLabel* box = respuestas_[answer];
    Paint(box, background, text);
    // The frame shape is the only border: Box when highlighted or chosen, none otherwise.
    box->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
}

// The normal look: no border, alternating backgrounds, window text colour, at its own row.
void TFormPregunta::SetAnswerLook(int answer, bool highlighted) {
    QLabel* box = respuestas_[answer];
    // struckOut_ has one bit per original answer, taken through OriginalAt, and strike-out shows
    // only while running.
    const bool struck = state_ == State::Running && (struckOut_ & (1u << OriginalAt(answer)));
    // The font is replaced only when the strike-out state changes, which avoids needless relayouts
    // on every hover.
    if (box->font().strikeOut() != struck) {
        QFont font = box->font();
        font.setStrikeOut(struck);
        box->setFont(font);
    }
    // Going back: the answer given to a question shown again is bold and framed.
    const bool chosen = goingBack_ && state_ == State::Running && position_ >= 0 &&
                        sheet_.given[static_cast<std::size_t>(position_)] == OriginalAt(answer);
    if (box->font().bold() != chosen) {
        QFont font = box->font();
        font.setBold(chosen);
        box->setFont(font);
    }
    // The accessible name is rewritten only while running and only for rows in use. It combines
    // letter, text and markers, for example "b) texto (tachada)".
    if (state_ == State::Running && answer < answerCount_) {
        box->setAccessibleName(LetterText(static_cast<std::uint8_t>(answer)) + QLatin1Char(' ') +
                               box->text() + (struck ? QStringLiteral(" (tachada)") : QString()) +
                               (chosen ? QStringLiteral(" (elegida)") : QString()));
    }
    // These values match the width LayOutQuestion measures with: at 12 points the box starts 5
    // pixels further right and is 5 pixels narrower.
    const int x = fontSize_ == 12 ? 55 : 50;
    const int width = fontSize_ == 12 ? 435 : 440;
    if (highlighted) {
        StyleAnswer(answer, palette_.highlightBack, palette_.highlightText, true);
        // The highlighted box grows by 2 pixels to the left, right and top around its row.
        box->setGeometry(x - 2, rowTop_[answer] - 2, width + 4, rowHeight_[answer] + 2);
    } else {
        StyleAnswer(answer, answer % 2 == 0 ? palette_.answerFace : palette_.answerLight,
                    palette_.answerText, chosen);
        box->setGeometry(x, rowTop_[answer], width, rowHeight_[answer]);
    }
}

void TFormPregunta::ApplyPalette() {
    // High contrast replaces the whole window palette; otherwise the palette saved at construction
    // is restored.
    const QPalette windowPalette =
        palette_.high ? TestPalette::HighContrastWindow() : systemPalette_;
    setPalette(windowPalette);
    // The tab widget has a style sheet, which fixes its palette and its pages': they get the
    // window's colours explicitly.
    pageControl_->setPalette(windowPalette);
    Paint(shapeProgreso_, palette_.progressStrip);
    Paint(progresoTiempo_, palette_.timeBar);
    Paint(progresoTest_, palette_.questionBar);
    Paint(memoPregunta_, palette_.statementBack, palette_.statementText);
    Paint(panelFinTest_, palette_.endPanelBack, palette_.endPanelText);
    // Sets one colour role only, without turning on background filling.
    const auto textColour = [](QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
        QPalette palette = widget->palette();
        palette.setColor(role, colour);
        widget->setPalette(palette);
    };
    textColour(numPreguntas_, QPalette::WindowText, palette_.endPanelText);
    textColour(numAciertos_, QPalette::WindowText, palette_.rightText);
    textColour(numFallos_, QPalette::WindowText, palette_.wrongText);
    textColour(numBlancos_, QPalette::WindowText, palette_.blankText);
    const QColor listColours[] = {palette_.rightText, palette_.wrongText, palette_.blankText};
    for (int tab = 0; tab < 3; ++tab) {
        // Each list starts from the window palette with its own text colour: right, wrong or
        // blank.
        QPalette list = windowPalette;
        list.setColor(QPalette::Text, listColours[tab]);
        listas_[tab]->setPalette(list);
    }
    for (QLabel* box : {nota1_, nota1b_})
        Paint(box, palette_.netGradeBack, palette_.gradeText);
    for (QLabel* box : {nota2_, nota2b_})
        Paint(box, palette_.gradeBack, palette_.gradeText);
    Paint(textoNumFallo_, palette_.failureBoxBack, palette_.gradeText);
    // The answer rows and strip cells set their own palettes from palette_, so they are repainted
    // last. This also drops any highlight.
    ResetAnswerLooks();
    UpdateQuestionStrip();
}

// Every row returns to the normal look, and highlighted_ records that none is highlighted.
void TFormPregunta::ResetAnswerLooks() {
    for (int i = 0; i < 5; ++i)
        SetAnswerLook(i, false);
    highlighted_ = -1;
}

// Measures wrapped lines to size the statement and each answer row, then restyles the rows. For
// example, with a line height of 16 and a two-line statement at 8 points, the memo is 40 high and
// the first row starts at 68 + 32 + 18 = 118.
void TFormPregunta::LayOutQuestion() {
    const int lineHeight = LineHeight();
    // Wrapped lines of a text at a width, as the label breaks it.
    const auto linesOf = [](const QLabel* label, int width, const QString& text) {
        QTextLayout layout(text, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        // createLine returns an invalid line once the text is used up. Each line gets the label's
        // width before the next one is created.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        // Empty text still counts as one line, so an empty row keeps its height.
        return std::max(1, lines);
    };
    const int memoTop = 68;
    // Subtracting 8 allows for the 4-pixel margin on both sides of the statement.
    const int memoLines = linesOf(memoPregunta_, memoPregunta_->width() - 8, memoPregunta_->text());
    memoPregunta_->setGeometry(24, memoTop, 466, memoLines * lineHeight + 8);
    int y = memoTop + memoLines * lineHeight + 18 - (fontSize_ == 12 ? 3 : 0);
    const int width = fontSize_ == 12 ? 435 : 440;
    for (int i = 0; i < 5; ++i) {
        // Subtracting 6 allows for each answer's 3-pixel margin on both sides.
        const int lines = linesOf(respuestas_[i], width - 6, respuestas_[i]->text());
        rowTop_[i] = y;
        rowHeight_[i] = lines * lineHeight + 6;
        letras_[i]->setGeometry(24, fontSize_ == 8 ? y - 2 : y, 26, lineHeight);
        // The first four rows always push y down; the fifth does so only if it is visible.
        if (respuestas_[i]->isVisibleTo(this) || i < 4)
            y += rowHeight_[i];
    }
    // The looks are reapplied at the new row tops and heights, keeping the current highlight.
    for (int i = 0; i < 5; ++i)
        SetAnswerLook(i, i == highlighted_);
}

// ---------------------------------------------------------------------------------------------
// Event routing.

void TFormPregunta::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only non-spontaneous shows (from show or exec) run FormShow. A window-system show, such as
    // restoring from minimised, does not.
    if (!event->spontaneous())
        FormShow();
}

void TFormPregunta::closeEvent(QCloseEvent* event) {
    // The close box: the test is abandoned, nothing is recorded.
    timer_->stop();
    state_ = State::Closed;
    FormClose();
    QDialog::closeEvent(event);
}

void TFormPregunta::CloseWindow(int result) {
    FormClose();
    state_ = State::Closed;
    // done ends a running exec with this result code.
    done(result);
}

void TFormPregunta::keyPressEvent(QKeyEvent* event) {
    // Answer keys take precedence over everything else.
    if (AnswerKey(event->key(), event->modifiers()))
        return;
    switch (event->key()) {
    // Handling Escape here keeps QDialog from rejecting the window; Escape and Alt both act as
    // Terminar.
    case Qt::Key_Escape:
    case Qt::Key_Alt:
        BotonTerminarClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter ends the test only when Terminar has focus. Either way it is consumed, so
        // QDialog's default-button handling never sees it.
        if (botonTerminar_->hasFocus())
            BotonTerminarClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TFormPregunta::mousePressEvent(QMouseEvent* event) {
    FormMouseDown(event->button());
}

void TFormPregunta::mouseMoveEvent(QMouseEvent* event) {
    FormMouseMove();
    QDialog::mouseMoveEvent(event);
}

bool TFormPregunta::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panelCeldas_) {
        // The strip is no background: a click on it leaves the question as it is, and the
        // wheel scrolls the cells.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::Wheel && !celdas_.empty()) {
            // Wheel up moves three cells back and wheel down three forward, starting from the
            // first or last cell in view. For example, with offset 0 and width 382, down gives
            // 381/32 + 3 = 14, and ShowStripCell(14) scrolls the offset to 96.
            const int step = static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? -3 : 3;
            const int last = std::min(Length(), static_cast<int>(celdas_.size())) - 1;
            ShowStripCell(std::clamp(
                (step < 0 ? stripOffset_ : stripOffset_ + panelCeldas_->width() - 1) / kCellWidth +
                    step,
                0, std::max(last, 0)));
            return true;
        }
    }
    // Tabbing onto a cell scrolls it into view. The event is not consumed, so the cell still gets
    // focus.
    if (event->type() == QEvent::FocusIn) {
        for (std::size_t i = 0; i < celdas_.size(); ++i) {
            if (watched == celdas_[i])
                ShowStripCell(static_cast<int>(i));
        }
    }
    if (watched == botonTerminar_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Answer keys sent to Terminar are taken by the window. Any other key returns false and
        // reaches the button, so Space could still press it.
        return AnswerKey(key->key(), key->modifiers());
    }
    for (int i = 0; i < 5; ++i) {
        if (watched != respuestas_[i])
            continue;
        // Focusing an answer while running makes it the keyboard's current answer and highlights
        // it.
        if (event->type() == QEvent::FocusIn && state_ == State::Running) {
            keyboardAnswer_ = i;
            RespuestaMouseMove(i);
            return false;
        }
        if (event->type() == QEvent::FocusOut && keyboardAnswer_ == i) {
            keyboardAnswer_ = -1;
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Shift with a left click strikes the answer out, or back in, instead of choosing it.
            if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ShiftModifier) &&
                state_ == State::Running) {
                ToggleStruckOut(i);
                return true;
            }
            // Every other press, right button included, is passed to RespuestaMouseDown with its
            // button and consumed.
            RespuestaMouseDown(i, mouse->button());
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            // A label ignores moves, so an unconsumed move would reach the window's handler,
            // which clears every highlight, the one under the pointer included.
            RespuestaMouseMove(i);
            return true;
        }
        if (event->type() == QEvent::Enter) {
            RespuestaMouseMove(i);
        } else if (event->type() == QEvent::Leave) {
            // Leaving an answer runs the window's move handler, which clears the highlight.
            FormMouseMove();
        }
        return false;
    }
    if (watched == panelFinTest_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            PanelFinTestClick();
            return true;
        }
    }
    // Any press on either end panel is consumed, but only a left press acts.
    if ((watched == panelFinTest_ || watched == panelFinTest2_) &&
        event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            PanelFinTestClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        for (int tab = 0; tab < 3; ++tab) {
            // A review list consumes a key only if ReviewListKey handles it; other keys keep their
            // usual list behaviour.
            if (watched == listas_[tab] &&
                ReviewListKey(tab, static_cast<QKeyEvent*>(event)->key()))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TFormPregunta::SubjectName(int subject) const {
    const Catalogue& catalogue = session_.GetCatalogue();
    // A negative or out-of-range subject index gives an empty name.
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return QString();
    return ToQString(catalogue.subjects[static_cast<std::size_t>(subject)].Name());
}

int TFormPregunta::SubjectAt(int position) const {
    return plan_->AtPosition(position).subjectNumber;
}
int TFormPregunta::QuestionAt(int position) const {
    return plan_->AtPosition(position).questionNumber;
}

QString TFormPregunta::LetterText(std::uint8_t answer) const {
    // Any value above 4, including kNoAnswer, is shown as "?".
    if (answer > 4)
        return QStringLiteral("?");
    return QString(QChar('a' + answer)) + QLatin1Char(')');
}

} // namespace vexamo
