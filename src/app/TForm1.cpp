/*
 * Builds the main window: the constructor loads the catalogue, creates the child dialogs with this
 * window as their parent, and wires menu actions and tool buttons to the subject lists, the test
 * and document option panels and the import and exchange commands. Showing the window is
 * intercepted in setVisible, which runs FormShow: settings, the users file and the log-in come
 * first, and any refusal ends the application through a queued exit instead of showing it. Whether
 * the options panel is open decides the caption of its button and the widest the window may be.
 * Closing saves the settings.
 */
#include "app/TForm1.h"

#include "app/FirstStart.h"
#include "app/ImportQueue.h"
#include "app/LogInCycle.h"
#include "app/TFormAcercaDe.h"
#include "app/TFormAyuda.h"
#include "authoring/TFormNuevaPregunta.h"
#include "bank/CatalogueStartup.h"
#include "bank/SubjectListsPanel.h"
#include "documents/DocumentOptionsPanel.h"
#include "documents/TestDocumentCommands.h"
#include "learning/TFormComoVoy.h"
#include "learning/TFormPuntosDebiles.h"
#include "mtr/ExchangeCommands.h"
#include "mtr/TFormActualizarMateria.h"
#include "mtr/TFormImportarMateria.h"
#include "platform/DataFolderFiles.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Icons.h"
#include "platform/QtText.h"
#include "practice/TFormPregunta.h"
#include "practice/TestOptionsPanel.h"
#include "practice/TestWindowOptionsDialog.h"
#include "quizformats/QuestionInterchange.h"
#include "users/TFormCambiarContrasena.h"
#include "users/TFormHistorial.h"
#include "users/TFormInicioSesion.h"
#include "users/TFormNuevoAdministrador.h"
#include "users/TFormNuevoUsuario.h"
#include "users/TFormPerfilUsuario.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>

namespace vexamo {

namespace {

// BotonOpcionesClick compares the button text with kClosedCaption to decide the new state, so
// these captions also act as the open/closed flag.
const QString kOpenCaption = QStringLiteral("Opciones  <<");
const QString kClosedCaption = QStringLiteral("Opciones  >>");

// Holds one child at the child's own minimum width at least, from the left edge: a window
// made narrower than the panels clips their right-hand part instead of squeezing them over
// each other (a fixed-width panel keeps its width, so a squeezing layout overlaps them).
class ClippingHost : public QWidget {
  public:
    explicit ClippingHost(QWidget* parent) : QWidget(parent) {}

    // content must not be null. The filter lets the content's layout requests re-place it.
    void SetContent(QWidget* content) {
        content_ = content;
        content_->installEventFilter(this);
        Place();
    }
    QSize sizeHint() const override { return content_ ? content_->sizeHint() : QSize(); }
    // A minimum width of 1 lets the main window shrink below the content's width, while the height
    // still follows the content's minimum.
    QSize minimumSizeHint() const override {
        return QSize(1, content_ ? content_->minimumSizeHint().height() : 0);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A panel shown or hidden changes the width the content needs.
        if (watched == content_ && event->type() == QEvent::LayoutRequest)
            Place();
        // The filter only watches the event and never consumes it.
        return QWidget::eventFilter(watched, event);
    }

  private:
    // The content gets the larger of the host width and its own minimum width. For example, a host
    // 300 wide and a content needing 500 gives a content 500 wide, whose right 200 pixels are
    // clipped.
    void Place() {
        if (!content_)
            return;
        content_->setGeometry(0, 0, std::max(width(), content_->minimumSizeHint().width()),
                              height());
    }

    QWidget* content_ = nullptr;
};

} // namespace

// Delegates with an empty resources path, so no background picture is provided.
TForm1::TForm1(std::filesystem::path dataFolder, Dialogs& dialogs, QWidget* parent)
    : TForm1(std::move(dataFolder), {}, dialogs, parent) {}

// Even when the catalogue fails to load, every member is still built, so later calls find valid
// objects. Only setVisible acts on ending_.
TForm1::TForm1(std::filesystem::path dataFolder, const std::filesystem::path& resources,
               Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs),
      state_(std::make_unique<SessionState>(std::move(dataFolder), dialogs)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vexamo 0.99"));
    setWindowIcon(ProgramPicture(64));

    // A damaged catalogue the user would not have rebuilt: the window never appears.
    ending_ = !LoadCatalogueAtStart(state_->GetCatalogue(), dialogs_, this);
    // Not before: "No" to a damaged catalogue leaves the folder exactly as it was.
    if (!ending_ && !resources.empty())
        ProvideBackgroundPicture(resources, state_->DataFolder());

    formAcercaDe_ = new TFormAcercaDe(this);
    formAyuda_ = new TFormAyuda(this);
    formNuevaPregunta_ = new TFormNuevaPregunta(*state_, this);
    // formPregunta_ takes formNuevaPregunta_ by reference, so the editor must be created first.
    formPregunta_ = new TFormPregunta(*state_, *formNuevaPregunta_, this);
    formNuevoAdministrador_ = new TFormNuevoAdministrador(state_->Users(), dialogs_, this);
    formInicioSesion_ = new TFormInicioSesion(state_->Users(), dialogs_, this);
    formCambiarContrasena_ = new TFormCambiarContrasena(state_->Users(), dialogs_, this);
    formPerfilUsuario_ = new TFormPerfilUsuario(state_->Users(), dialogs_, this);
    formHistorial_ = new TFormHistorial(state_->Users(), dialogs_, *formPerfilUsuario_, this);
    formComoVoy_ = new TFormComoVoy(*state_, this);
    formPuntosDebiles_ = new TFormPuntosDebiles(*state_, this);
    formHistorial_->SetPuntosDebiles(formPuntosDebiles_);
    formHistorial_->SetSession(state_.get());
    // The log-in cycle borrows the two log-in dialogs and the session, so it comes after both.
    logInCycle_ =
        std::make_unique<LogInCycle>(*state_, *formNuevoAdministrador_, *formInicioSesion_, this);
    imports_ = new ImportQueue(*state_, this);
    // An import could change or delete a subject any of these windows is using; the help
    // window, which uses none, is left out.
    for (QWidget* window : std::initializer_list<QWidget*>{
             formAcercaDe_, formNuevaPregunta_, formPregunta_, formNuevoAdministrador_,
             formInicioSesion_, formCambiarContrasena_, formPerfilUsuario_, formHistorial_,
             formComoVoy_, formPuntosDebiles_}) {
        imports_->AddBlocker(window);
    }

    // menus_ must exist before ConnectMenus and BuildPanels, which look actions up by name.
    menus_ = std::make_unique<MainMenus>(*menuBar(), *this);
    ConnectMenus();
    // BuildPanels creates lists_, testOptions_ and documentOptions_, which the connection below,
    // BindSettings and the list filling depend on.
    BuildPanels();
    // The test of the questions failed most starts once "Puntos débiles" has closed.
    connect(
        formPuntosDebiles_, &TFormPuntosDebiles::TestOfMostFailedRequested, this,
        [this](const QStringList& keys) {
            testOptions_->StartTestOfQuestions(keys, formPuntosDebiles_->User());
        },
        Qt::QueuedConnection);
    // exchange_ is created after the panels. The import queue reaches it only through lambdas, to
    // ask whether it is importing and to run queued files.
    exchange_ = new ExchangeCommands(*state_, this);
    ConnectExchange();
    imports_->AddBlocker(&exchange_->FormImportarMateria());
    imports_->AddBlocker(&exchange_->FormActualizarMateria());
    imports_->SetOtherImportRunning([this] { return exchange_->Importing(); });
    imports_->SetRunner([this](const QStringList& files) { exchange_->ImportFiles(this, files); });
    state_->SetListRebuilder([this] { lists_->RebuildLists(); });
    // BindSettings needs the exchange forms and the panels, so it runs after both exist.
    BindSettings();
    lists_->FillExamList();
    lists_->RebuildLists();
    ApplyRole();
    // With no settings file both options panels are open, the panels at their design heights.
    SetOptionsOpen(true);
    // SetOptionsOpen already set the open width with the current height; this call only gives the
    // initial height.
    resize(kOpenWidth, kInitialHeight);
    // Centred, so that the log-in, which comes before the window appears, is centred too.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Moving the top-left corner back by half the intended size puts the window's centre on
        // the screen's available centre.
        move(area.center() - QPoint(kOpenWidth / 2, kInitialHeight / 2));
    }
}

TForm1::~TForm1() = default;

// The reference points into the import queue and stays valid while the window exists.
const QStringList& TForm1::PendingImports() const {
    return imports_->Pending();
}

void TForm1::ConnectMenus() {
    // Each handler is connected with this window as the context, so Qt drops the connection when
    // the window is destroyed.
    auto on = [this](const char* name, auto handler) {
        connect(&menus_->At(name), &QAction::triggered, this, handler);
    };
    on("MenuGestionarUsuarios", [this] { MenuGestionarUsuariosClick(); });
    on("MenuHistorial", [this] { MenuHistorialClick(); });
    on("MenuComoVoy", [this] { MenuComoVoyClick(); });
    // The test window options need no method of their own: the dialog edits the current user's
    // options directly.
    on("MenuOpcionesTest", [this] { TestWindowOptionsDialog::EditForCurrentUser(*state_, this); });
    on("MenuCambiarContrasena", [this] { MenuCambiarContrasenaClick(); });
    on("MenuCerrarSesion", [this] { MenuCerrarSesionClick(); });
    on("MenuSalir", [this] { MenuSalirClick(); });
    on("MenuAyuda", [this] { MenuAyudaClick(); });
    on("MenuAcercaDe", [this] { MenuAcercaDeClick(); });
    on("MenuNuevaPregunta", [this] { MenuNuevaPreguntaClick(); });
    on("MenuTestWord", [this] { MenuTestWordClick(); });
    on("MenuTestImpresora", [this] { MenuTestImpresoraClick(); });
    on("MenuTestPdf", [this] { MenuTestPdfClick(); });
}

// The layout is ClippingHost, then content, then a row holding the fixed-width left column, the
// fixed-width options panel and a trailing stretch.
void TForm1::BuildPanels() {
    // The window may be made narrower than its panels: the host clips them.
    auto* central = new ClippingHost(this);
    central->setObjectName(QStringLiteral("PanelPrincipal"));
    auto* content = new QWidget(central);
    content->setObjectName(QStringLiteral("PanelContenido"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);

    auto* left = new QWidget(content);
    left->setObjectName(QStringLiteral("PanelIzquierdo"));
    left->setFixedWidth(kLeftWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);

    auto* tools = new QHBoxLayout;
    // The tool buttons are parented to the left column and added to the tool row in call order.
    // The tooltip doubles as the accessible name.
    auto makeTool = [&](const char* name, const QIcon& icon, const QString& hint) {
        auto* button = new QToolButton(left);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(icon);
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        button->setAutoRaise(true);
        tools->addWidget(button);
        return button;
    };
    auto standard = [this](QStyle::StandardPixmap icon) { return style()->standardIcon(icon); };
    QToolButton* empezarTest = makeTool("EmpezarTest", standard(QStyle::SP_MediaPlay),
                                        QStringLiteral("Empezar test (Ctrl+T)"));
    QToolButton* testWord = makeTool("TestWord", standard(QStyle::SP_FileIcon),
                                     QStringLiteral("Exportar test a Word (Ctrl+W)"));
    QToolButton* testImpresora =
        makeTool("TestImpresora", PrinterIcon(), QStringLiteral("Imprimir test (Ctrl+P)"));
    QToolButton* testPdf = makeTool("TestPdf", PdfIcon(), QStringLiteral("Guardar test como PDF"));
    botonBuscarMateria_ = makeTool("BuscarMateria", standard(QStyle::SP_FileDialogContentsView),
                                   QStringLiteral("Buscar materia (Ctrl+B)"));
    tools->addStretch();
    // The button starts closed. The constructor's SetOptionsOpen(true) then opens it.
    botonOpciones_ = new QPushButton(kClosedCaption, left);
    botonOpciones_->setObjectName(QStringLiteral("BotonOpciones"));
    botonOpciones_->setCheckable(true);
    tools->addWidget(botonOpciones_);
    leftColumn->addLayout(tools);

    lists_ = new SubjectListsPanel(*state_, left);
    // Stretch factor 1 gives the lists all the height the tool row leaves.
    leftColumn->addWidget(lists_, 1);
    row->addWidget(left);

    panelOpciones_ = new QWidget(content);
    panelOpciones_->setObjectName(QStringLiteral("PanelOpciones"));
    // The 3 * 3 covers the left margin, the spacing and the right margin of the row. With
    // kOpenWidth 700 and kLeftWidth 300, for example, the panel is 391 wide, and 3 + 300 + 3 + 391
    // + 3 = 700.
    panelOpciones_->setFixedWidth(kOpenWidth - kLeftWidth - 3 * 3);
    auto* rightColumn = new QVBoxLayout(panelOpciones_);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    // The test options take the lists and the test window, so both must exist already.
    testOptions_ = new TestOptionsPanel(*state_, *lists_, *formPregunta_, panelOpciones_);
    documentOptions_ = new DocumentOptionsPanel(dialogs_, panelOpciones_);
    documents_ = new TestDocumentCommands(*state_, *documentOptions_, state_->DataFolder(), this);
    documents_->AttachTestWindow(*formPregunta_);
    rightColumn->addWidget(testOptions_);
    // The stretch pushes the document options to the bottom of the options column.
    rightColumn->addStretch();
    rightColumn->addWidget(documentOptions_);
    row->addWidget(panelOpciones_);
    // The trailing stretch takes up any width the host has beyond the two fixed panels.
    row->addStretch();
    central->SetContent(content);
    setCentralWidget(central);

    // "Eliminar examen" is not handed over: it follows the role as well as the mode, and
    // ApplyRoleAndModeRules alone decides it.
    lists_->AttachCompanions(testOptions_->CheckerNumPreguntas(), documentOptions_->EditTitulo(),
                             nullptr);
    // Switching between general and specific mode reapplies the menus for the current role and the
    // new mode.
    connect(lists_->TestEspecifico(), &QRadioButton::toggled, this,
            [this] { menus_->ApplyRoleAndMode(state_->CurrentRole(), lists_->IsSpecificMode()); });
    lists_->SetTopicOptions(testOptions_->TopicOptions());
    documentOptions_->SetDefaultTitleSource([this] { return DefaultTitle(); });

    connect(botonOpciones_, &QPushButton::clicked, this, [this] { BotonOpcionesClick(); });
    connect(empezarTest, &QToolButton::clicked, testOptions_, &TestOptionsPanel::StartTest);
    connect(testWord, &QToolButton::clicked, this, [this] { MenuTestWordClick(); });
    connect(testImpresora, &QToolButton::clicked, this, [this] { MenuTestImpresoraClick(); });
    connect(testPdf, &QToolButton::clicked, this, [this] { MenuTestPdfClick(); });
    connect(botonBuscarMateria_, &QToolButton::clicked, lists_, &SubjectListsPanel::BuscarMateria);
    // A negative subject means none is selected, which the menus are told as false.
    connect(lists_, &SubjectListsPanel::SelectedSubjectChanged, this,
            [this](int subject) { menus_->SetSubjectSelected(subject >= 0); });
    // "Añadir preguntas..." of the lists' pop-ups opens the editor the way the menu does.
    connect(lists_, &SubjectListsPanel::AddQuestionsRequested, this,
            [this](int subject) { formNuevaPregunta_->AddQuestions(subject); });

    // Unlike ConnectMenus, the slot lives on the given receiver, which is also the connection's
    // context.
    auto command = [this](const char* name, auto receiver, auto slot) {
        connect(&menus_->At(name), &QAction::triggered, receiver, slot);
    };
    command("MenuEmpezarTest", testOptions_, &TestOptionsPanel::StartTest);
    command("MenuNuevoExamen", lists_, &SubjectListsPanel::NuevoExamen);
    // The menu and file variants of the new-exam and new-subject commands share one slot.
    command("MenuNuevoExamenArchivo", lists_, &SubjectListsPanel::NuevoExamen);
    command("MenuEliminarExamen", lists_, &SubjectListsPanel::EliminarExamen);
    command("MenuNuevaMateria", lists_, &SubjectListsPanel::NuevaMateria);
    command("MenuNuevaMateriaArchivo", lists_, &SubjectListsPanel::NuevaMateria);
    command("MenuEliminarMateria", lists_, &SubjectListsPanel::EliminarMateria);
    command("MenuBuscarMateria", lists_, &SubjectListsPanel::BuscarMateria);
    command("MenuReiniciarTodas", lists_, &SubjectListsPanel::ReiniciarTodasLasMaterias);
    command("MenuDetectarErrores", lists_, &SubjectListsPanel::DetectarYRepararErrores);

    // The exam type is read through the lambda each time it is needed, so it always follows the
    // lists' current selection.
    questionInterchange_ =
        new QuestionInterchange(*state_, this, [this] { return lists_->SelectedExamType(); });
    connect(&menus_->At("MenuImportarPreguntas"), &QAction::triggered, this,
            [this] { questionInterchange_->ImportQuestions(); });
    connect(&menus_->At("MenuExportarPreguntas"), &QAction::triggered, this,
            [this] { questionInterchange_->ExportQuestions(lists_->SelectedSubject()); });
    lists_->AddListCommand(
        QStringLiteral("Importar preguntas..."), QStringLiteral("ImportarPreguntasPopUp"), false,
        [this](int, bool included) { questionInterchange_->ImportQuestions(included); });
    lists_->AddListCommand(
        QStringLiteral("Exportar preguntas..."), QStringLiteral("ExportarPreguntasPopUp"), true,
        [this](int subject, bool) { questionInterchange_->ExportQuestions(subject); });
}

// The three document commands assemble the test first. Only when that succeeds is the test
// window's plan handed to the chosen output.
void TForm1::MenuTestWordClick() {
    if (testOptions_->AssembleTest())
        documents_->Run(TestDocumentCommands::Output::WordProcessor, formPregunta_->Plan(), this);
}

void TForm1::MenuTestImpresoraClick() {
    if (testOptions_->AssembleTest())
        documents_->Run(TestDocumentCommands::Output::Printer, formPregunta_->Plan(), this);
}

void TForm1::MenuTestPdfClick() {
    if (testOptions_->AssembleTest())
        documents_->Run(TestDocumentCommands::Output::Pdf, formPregunta_->Plan(), this);
}

// A selected exam type outside the catalogue yields an empty name. A selection of -1, for
// instance, gives "Test general - ".
QString TForm1::DefaultTitle() const {
    if (lists_->IsSpecificMode())
        return QStringLiteral("Test específico - ") + lists_->EditMateriaText();
    const int examType = lists_->SelectedExamType();
    const Catalogue& catalogue = state_->GetCatalogue();
    const QString name = examType >= 0 && examType < catalogue.ExamTypeCount()
                             ? ToQString(catalogue.examTypes[examType].Name())
                             : QString();
    return QStringLiteral("Test general - ") + name;
}

void TForm1::ApplyRole() {
    const int role = state_->CurrentRole();
    menus_->ApplyRole(role, lists_->IsSpecificMode());
    // The subject search button is shown only to the administrator role.
    botonBuscarMateria_->setVisible(role == kRoleAdministrator);
    lists_->ApplyRole(role);
}

// The block inside runs only on the first show: settings, users file, learning data. Every show
// runs the log-in. A false result means Terminate has already queued the exit.
bool TForm1::FormShow() {
    if (!firstShowDone_) {
        firstShowDone_ = true;
        LoadSettings();
        if (!logInCycle_->EnsureUsersFile()) {
            Terminate();
            return false;
        }
        state_->OpenLearning(this, learningServer_);
    }
    if (!logInCycle_->LogIn()) {
        Terminate();
        return false;
    }
    // The menus, role rules and review are refreshed on each call because the log-in may have
    // switched users.
    menus_->ShowLoggedIn(state_->CurrentRole());
    ApplyRole();
    testOptions_->RefreshReview();
    imports_->LoggedIn();
    lists_->TestGeneral()->setFocus();
    return true;
}

void TForm1::setVisible(bool visible) {
    // Set in the constructor when the catalogue was refused: any attempt to show the window ends
    // the program.
    if (visible && ending_) {
        Terminate();
        return;
    }
    // Runs FormShow only on a hidden-to-visible change. inFormShow_ stops a nested show, made
    // while FormShow runs, from starting a second log-in.
    if (visible && !isVisible() && !inFormShow_) {
        inFormShow_ = true;
        const bool goOn = FormShow();
        inFormShow_ = false;
        if (!goOn)
            return; // the program is ending: the window never appears
    }
    QMainWindow::setVisible(visible);
    if (visible)
        settings_->ApplyPanelHeights(); // the layout has given the panels their room by now
}

// Hands the settings binding the windows and panels it covers, plus callbacks to read and set the
// options state and to ask whether window positions apply.
void TForm1::BindSettings() {
    SettingsBinding::Parts parts;
    parts.windows = {this,
                     formAcercaDe_,
                     &exchange_->FormImportarMateria(),
                     formNuevaPregunta_,
                     formPregunta_,
                     &exchange_->FormActualizarMateria(),
                     formNuevoAdministrador_,
                     formInicioSesion_,
                     &formInicioSesion_->FormNuevoUsuario(),
                     formHistorial_,
                     formCambiarContrasena_,
                     formPerfilUsuario_};
    parts.lists = lists_;
    parts.testOptions = testOptions_;
    parts.documentOptions = documentOptions_;
    parts.formPregunta = formPregunta_;
    parts.catalogue = &state_->GetCatalogue();
    parts.optionsOpen = [this] { return optionsOpen_; };
    parts.setOptionsOpen = [this](bool open) { SetOptionsOpen(open); };
    parts.positionsApply = [this] { return WindowPositionsApply(); };
    settings_ = std::make_unique<SettingsBinding>(state_->SettingsPath(), std::move(parts));
}

// When ending_ is set, the settings are not saved.
void TForm1::closeEvent(QCloseEvent* event) {
    // Only a window that was shown has settings of its own to keep.
    if (firstShowDone_ && !ending_ && !SaveSettings())
        // The window closes all the same; the next start will not have these settings.
        dialogs_.Error(this,
                       QStringLiteral("\nNo se han podido guardar las opciones en el archivo ") +
                           Quoted(PathText(SettingsPath())) +
                           QStringLiteral(": la próxima vez se empezará con las anteriores."));
    QMainWindow::closeEvent(event);
}

bool TForm1::WindowPositionsApply() const {
    // Platform names that begin with "wayland" turn off applying saved window positions.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Keeps the current height. The width jumps to the open or closed width, and resizeEvent then
// holds it as the maximum.
void TForm1::SetOptionsOpen(bool open) {
    optionsOpen_ = open;
    botonOpciones_->setChecked(open);
    botonOpciones_->setText(open ? kOpenCaption : kClosedCaption);
    panelOpciones_->setVisible(open);
    resize(open ? kOpenWidth : kClosedWidth, height());
}

// The caption is the state: a closed caption means the click opens the panel.
void TForm1::BotonOpcionesClick() {
    SetOptionsOpen(botonOpciones_->text() == kClosedCaption);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The window may become narrower, because ClippingHost clips the panels, but never wider than
    // the limit. Dragging a closed window wider snaps it back to kClosedWidth.
    const int limit = optionsOpen_ ? kOpenWidth : kClosedWidth;
    if (width() > limit)
        resize(limit, height());
}

void TForm1::MenuSalirClick() {
    // Only Yes exits; No and Cancel both leave the program running. ExitProcess ends the process
    // at once, so closeEvent does not run on this path.
    if (dialogs_.Message(this, MessageKind::Confirmation,
                         QStringLiteral("\n¿Seguro que quieres dejar Vexamo?"),
                         Yes | No | Cancel) == Yes) {
        ExitProcess(0);
    }
}

// After logging out, the window is hidden and the settings are reloaded. show() then reaches
// setVisible, where firstShowDone_ is already set, so only the log-in part of FormShow runs.
void TForm1::MenuCerrarSesionClick() {
    if (!logInCycle_->ConfirmLogOut())
        return;
    hide();
    LoadSettings();
    show(); // showing runs the log-in again
}

// A guest has no password to change. The change is applied only when the dialog is accepted after
// a successful Prepare.
void TForm1::MenuCambiarContrasenaClick() {
    if (state_->CurrentRole() == kRoleGuest)
        return;
    if (!formCambiarContrasena_->Prepare(state_->CurrentRole(), state_->CurrentUserName()))
        return;
    if (dialogs_.Exec(formCambiarContrasena_) == QDialog::Accepted)
        formCambiarContrasena_->ApplyChange();
}

// Only an administrator may manage users. The dialog opens only when preparation succeeds.
void TForm1::MenuGestionarUsuariosClick() {
    if (!state_->IsAdministrator())
        return;
    if (formHistorial_->PrepareManagement())
        dialogs_.Exec(formHistorial_);
}

void TForm1::MenuHistorialClick() {
    if (!state_->IsNamedUser())
        return;
    if (formHistorial_->PrepareOwnHistory(state_->CurrentUserName()))
        dialogs_.Exec(formHistorial_);
}

// Guests have no progress to show. The report uses the selected exam type and the current time in
// milliseconds.
void TForm1::MenuComoVoyClick() {
    if (!state_->IsNamedUser())
        return;
    formComoVoy_->Prepare(state_->CurrentUserName(), lists_->SelectedExamType(),
                          QDateTime::currentMSecsSinceEpoch());
    dialogs_.Exec(formComoVoy_);
}

// The error_code overload reports failure instead of throwing. A missing file or a failed open
// falls back to the built-in help window.
void TForm1::MenuAyudaClick() {
    // Few desktops can open the compiled help; the program's own help window always works.
    const std::filesystem::path chm = state_->DataFolder() / kHelpFileName;
    std::error_code error;
    if (std::filesystem::is_regular_file(chm, error) && OpenDocument(chm))
        return;
    formAyuda_->ShowHelp();
}

void TForm1::MenuAcercaDeClick() {
    dialogs_.Exec(formAcercaDe_);
}

// Guards both a missing selection (negative) and an index past the catalogue's subjects before
// opening the editor.
void TForm1::MenuNuevaPreguntaClick() {
    const int subject = lists_->SelectedSubject();
    if (subject < 0 || subject >= state_->GetCatalogue().SubjectCount()) {
        dialogs_.Information(this,
                             QStringLiteral("\nNo hay ninguna materia a la que añadir preguntas."));
        return;
    }
    formNuevaPregunta_->AddQuestions(subject);
}

// Brings the right window forward, then passes the parameters to the import queue.
void TForm1::ReceiveParameters(const QStringList& parameters) {
    // A hidden window is in the middle of a log-in: showing it now would start another.
    if (isVisible() && isMinimized())
        showNormal();
    // An open modal window (the log-in too) comes to the front, and the main window stays
    // behind it: raised above it, the main window would hide what blocks its input.
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr && isVisible())
        front = this;
    if (front != nullptr) {
        front->raise();
        front->activateWindow();
    }
    imports_->Receive(parameters);
}

// std::_Exit runs no destructors and no atexit handlers and may not flush C streams, so
// fflush(nullptr) flushes every open output stream first.
void TForm1::ExitProcess(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

// Queued, the exit takes effect only when the event loop runs it. That lets this be called from
// inside the constructor path or setVisible, even before the loop has started.
void TForm1::Terminate() {
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// A failed desktop open returns false; MenuAyudaClick then uses the help window.
bool TForm1::OpenDocument(const std::filesystem::path& file) {
    return OpenWithDesktop(file);
}

} // namespace vexamo
