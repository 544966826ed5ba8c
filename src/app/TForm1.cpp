#include "app/TForm1.h"

#include "app/FirstStart.h"
#include "app/ImportQueue.h"
#include "app/TFormAcercaDe.h"
#include "app/TFormAyuda.h"
#include "authoring/TFormNuevaPregunta.h"
#include "bank/CatalogueStartup.h"
#include "bank/SubjectListsPanel.h"
#include "documents/DocumentOptionsPanel.h"
#include "documents/TestDocumentCommands.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/TFormActualizarMateria.h"
#include "exchange/TFormImportarMateria.h"
#include "interchange/QuestionInterchange.h"
#include "platform/DataFolderFiles.h"
#include "platform/Desktop.h"
#include "platform/Icons.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "practice/TFormPregunta.h"
#include "practice/TestOptionsPanel.h"
#include "users/TFormCambiarContrasena.h"
#include "users/TFormHistorial.h"
#include "users/TFormInicioSesion.h"
#include "users/TFormNuevoAdministrador.h"
#include "users/TFormPerfilUsuario.h"

#include <QApplication>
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

const QString kOpenCaption = QStringLiteral("Opciones  <<");
const QString kClosedCaption = QStringLiteral("Opciones  >>");

// Holds one child at the child's own minimum width at least, from the left edge: a window
// made narrower than the panels clips their right-hand part instead of squeezing them over
// each other (a fixed-width panel keeps its width, so a squeezing layout overlaps them).
class ClippingHost : public QWidget {
public:
    explicit ClippingHost(QWidget* parent) : QWidget(parent) {}

    void SetContent(QWidget* content) {
        content_ = content;
        content_->installEventFilter(this);
        Place();
    }
    QSize sizeHint() const override { return content_ ? content_->sizeHint() : QSize(); }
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
        if (watched == content_ && event->type() == QEvent::LayoutRequest) Place();
        return QWidget::eventFilter(watched, event);
    }

private:
    void Place() {
        if (!content_) return;
        content_->setGeometry(0, 0, std::max(width(), content_->minimumSizeHint().width()),
                              height());
    }

    QWidget* content_ = nullptr;
};

} // namespace

TForm1::TForm1(std::filesystem::path dataFolder, Dialogs& dialogs, QWidget* parent)
    : TForm1(std::move(dataFolder), {}, dialogs, parent) {}

TForm1::TForm1(std::filesystem::path dataFolder, const std::filesystem::path& resources,
               Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dataFolder_(std::move(dataFolder)), dialogs_(dialogs),
      catalogue_(dataFolder_) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vexamo 0.99"));
    setWindowIcon(ProgramPicture(64));

    // The users file is only named here; it is read when someone logs in.
    users_.OpenUsersFile(UsersFilePath());
    // A damaged catalogue the user would not have rebuilt: the window never appears.
    ending_ = !LoadCatalogueAtStart(catalogue_, dialogs_, this);
    // Not before: "No" to a damaged catalogue leaves the folder exactly as it was.
    if (!ending_ && !resources.empty())
        ProvideBackgroundPicture(resources, dataFolder_);

    formAcercaDe_ = new TFormAcercaDe(this);
    formAyuda_ = new TFormAyuda(this);
    formNuevaPregunta_ = new TFormNuevaPregunta(*this, this);
    formPregunta_ = new TFormPregunta(*this, *formNuevaPregunta_, this);
    formNuevoAdministrador_ = new TFormNuevoAdministrador(users_, dialogs_, this);
    formInicioSesion_ = new TFormInicioSesion(users_, dialogs_, this);
    formCambiarContrasena_ = new TFormCambiarContrasena(users_, dialogs_, this);
    formPerfilUsuario_ = new TFormPerfilUsuario(users_, dialogs_, this);
    formHistorial_ = new TFormHistorial(users_, dialogs_, *formPerfilUsuario_, this);
    imports_ = new ImportQueue(*this, this);
    // An import could change or delete a subject any of these windows is using; the help
    // window, which uses none, is left out.
    for (QWidget* window : std::initializer_list<QWidget*>{
             formAcercaDe_, formNuevaPregunta_, formPregunta_, formNuevoAdministrador_,
             formInicioSesion_, formCambiarContrasena_, formPerfilUsuario_, formHistorial_}) {
        imports_->AddBlocker(window);
    }

    BuildMenus();
    BuildPanels();
    exchange_ = new ExchangeCommands(*this, this);
    ConnectExchange();
    imports_->AddBlocker(&exchange_->FormImportarMateria());
    imports_->AddBlocker(&exchange_->FormActualizarMateria());
    imports_->SetOtherImportRunning([this] { return exchange_->Importing(); });
    imports_->SetRunner([this](const QStringList& files) { exchange_->ImportFiles(this, files); });
    lists_->FillExamList();
    lists_->RebuildLists();
    ApplyRole();
    // With no settings file both options panels are open, the panels at their design heights.
    SetOptionsOpen(true);
    resize(kOpenWidth, kInitialHeight);
    pendingPanelHeights_ = std::make_pair(SettingsData{}.panelMateriasInHeight,
                                          SettingsData{}.panelExportarImprimirHeight);
    // Centred, so that the log-in, which comes before the window appears, is centred too.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kOpenWidth / 2, kInitialHeight / 2));
    }
}

TForm1::~TForm1() = default;

void TForm1::RebuildLists() { lists_->RebuildLists(); }

const QStringList& TForm1::PendingImports() const { return imports_->Pending(); }

QAction* TForm1::MenuItem(const QString& name) const {
    const auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

QAction* TForm1::AddItem(QMenu* menu, const char* name, const QString& caption,
                         const QKeySequence& shortcut) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    items_[action->objectName()] = action;
    return action;
}

void TForm1::BuildMenus() {
    QMenuBar* bar = menuBar();
    auto addMenu = [&](const char* name, const QString& caption) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    menuUsuario_ = addMenu("MenuUsuario", QStringLiteral("&Usuario"));
    AddItem(menuUsuario_, "MenuGestionarUsuarios", QStringLiteral("Gestionar usuarios..."));
    AddItem(menuUsuario_, "MenuHistorial", QStringLiteral("Historial..."),
            QKeySequence(Qt::CTRL | Qt::Key_H));
    AddItem(menuUsuario_, "MenuCambiarContrasena", QStringLiteral("Cambiar contraseña..."));
    menuUsuario_->addSeparator();
    AddItem(menuUsuario_, "MenuCerrarSesion", QStringLiteral("Cerrar sesión"),
            QKeySequence(Qt::CTRL | Qt::Key_Z));
    AddItem(menuUsuario_, "MenuSalir", QStringLiteral("Salir del programa"),
            QKeySequence(Qt::CTRL | Qt::Key_X));

    menuArchivo_ = addMenu("MenuArchivo", QStringLiteral("&Archivo"));
    QMenu* nuevo = menuArchivo_->addMenu(QStringLiteral("Nuevo"));
    nuevo->setObjectName(QStringLiteral("MenuNuevo"));
    // Ctrl+E and Ctrl+M belong to "Nuevo examen" and "Nueva materia", which run the same
    // commands; two actions with one shortcut would make Qt ignore the key, so these two
    // only show it.
    AddItem(nuevo, "MenuNuevoExamenArchivo", QStringLiteral("Examen\tCtrl+E"));
    AddItem(nuevo, "MenuNuevaMateriaArchivo", QStringLiteral("Materia\tCtrl+M"));
    menuArchivo_->addSeparator();
    AddItem(menuArchivo_, "MenuImportarMateria", QStringLiteral("Importar materia..."));
    AddItem(menuArchivo_, "MenuExportarMateria", QStringLiteral("Exportar materia..."));
    AddItem(menuArchivo_, "MenuExportarTodas", QStringLiteral("Exportar todas las materias..."));
    menuArchivo_->addSeparator();
    AddItem(menuArchivo_, "MenuImportarPreguntas", QStringLiteral("Importar preguntas..."));
    AddItem(menuArchivo_, "MenuExportarPreguntas", QStringLiteral("Exportar preguntas..."));

    menuExamen_ = addMenu("MenuExamen", QStringLiteral("&Examen"));
    AddItem(menuExamen_, "MenuNuevoExamen", QStringLiteral("Nuevo examen"),
            QKeySequence(Qt::CTRL | Qt::Key_E));
    AddItem(menuExamen_, "MenuEliminarExamen", QStringLiteral("Eliminar examen"));
    menuExamen_->addSeparator();
    // Every role starts tests, but "&Examen" is hidden from all but the administrator, and a
    // hidden menu's shortcuts do not fire: the window itself carries Ctrl+T as well.
    addAction(AddItem(menuExamen_, "MenuEmpezarTest", QStringLiteral("Empezar test..."),
                      QKeySequence(Qt::CTRL | Qt::Key_T)));
    // The test documents are every role's too: the window carries Ctrl+W and Ctrl+P.
    addAction(AddItem(menuExamen_, "MenuTestWord", QStringLiteral("Exportar a Word..."),
                      QKeySequence(Qt::CTRL | Qt::Key_W)));
    addAction(AddItem(menuExamen_, "MenuTestImpresora", QStringLiteral("Imprimir test..."),
                      QKeySequence(Qt::CTRL | Qt::Key_P)));
    AddItem(menuExamen_, "MenuTestPdf", QStringLiteral("Guardar como PDF..."));

    menuMateria_ = addMenu("MenuMateria", QStringLiteral("&Materia"));
    AddItem(menuMateria_, "MenuNuevaMateria", QStringLiteral("Nueva materia"),
            QKeySequence(Qt::CTRL | Qt::Key_M));
    AddItem(menuMateria_, "MenuEliminarMateria", QStringLiteral("Eliminar materia"));
    menuMateria_->addSeparator();
    AddItem(menuMateria_, "MenuBuscarMateria", QStringLiteral("Buscar materia..."),
            QKeySequence(Qt::CTRL | Qt::Key_B));
    AddItem(menuMateria_, "MenuNuevaPregunta", QStringLiteral("Añadir preguntas..."),
            QKeySequence(Qt::CTRL | Qt::Key_A));

    menuHerramientas_ = addMenu("MenuHerramientas", QStringLiteral("&Herramientas"));
    AddItem(menuHerramientas_, "MenuReiniciarTodas", QStringLiteral("Reiniciar todas las materias"));
    AddItem(menuHerramientas_, "MenuDetectarErrores", QStringLiteral("Detectar y reparar errores"));

    menuInfo_ = addMenu("MenuInfo", QStringLiteral("&Info"));
    AddItem(menuInfo_, "MenuAyuda", QStringLiteral("Ayuda..."), QKeySequence(Qt::Key_F1));
    menuInfo_->addSeparator();
    AddItem(menuInfo_, "MenuAcercaDe", QStringLiteral("Acerca de..."));

    auto on = [this](const char* name, auto handler) {
        connect(items_.at(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    on("MenuGestionarUsuarios", [this] { MenuGestionarUsuariosClick(); });
    on("MenuHistorial", [this] { MenuHistorialClick(); });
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
    auto makeTool = [&](const char* name, const QIcon& icon, const QString& hint) {
        auto* button = new QToolButton(left);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(icon);
        button->setToolTip(hint);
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
    botonOpciones_ = new QPushButton(kClosedCaption, left);
    botonOpciones_->setObjectName(QStringLiteral("BotonOpciones"));
    botonOpciones_->setCheckable(true);
    tools->addWidget(botonOpciones_);
    leftColumn->addLayout(tools);

    lists_ = new SubjectListsPanel(*this, left);
    leftColumn->addWidget(lists_, 1);
    row->addWidget(left);

    panelOpciones_ = new QWidget(content);
    panelOpciones_->setObjectName(QStringLiteral("PanelOpciones"));
    panelOpciones_->setFixedWidth(kOpenWidth - kLeftWidth - 3 * 3);
    auto* rightColumn = new QVBoxLayout(panelOpciones_);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    testOptions_ = new TestOptionsPanel(*this, *lists_, *formPregunta_, panelOpciones_);
    documentOptions_ = new DocumentOptionsPanel(dialogs_, panelOpciones_);
    documents_ = new TestDocumentCommands(*this, *documentOptions_, dataFolder_, this);
    documents_->AttachTestWindow(*formPregunta_);
    rightColumn->addWidget(testOptions_);
    rightColumn->addStretch();
    rightColumn->addWidget(documentOptions_);
    row->addWidget(panelOpciones_);
    row->addStretch();
    central->SetContent(content);
    setCentralWidget(central);

    // "Eliminar examen" is not handed over: it follows the role as well as the mode, and
    // ApplyRoleAndModeRules alone decides it.
    lists_->AttachCompanions(testOptions_->CheckerNumPreguntas(), documentOptions_->EditTitulo(),
                             nullptr);
    if (auto* specific = lists_->findChild<QRadioButton*>(QStringLiteral("TestEspecifico")))
        connect(specific, &QRadioButton::toggled, this, [this] { ApplyRoleAndModeRules(); });
    lists_->SetTopicOptions(testOptions_->TopicOptions());
    documentOptions_->SetDefaultTitleSource([this] { return DefaultTitle(); });

    connect(botonOpciones_, &QPushButton::clicked, this, [this] { BotonOpcionesClick(); });
    connect(empezarTest, &QToolButton::clicked, testOptions_, &TestOptionsPanel::StartTest);
    connect(testWord, &QToolButton::clicked, this, [this] { MenuTestWordClick(); });
    connect(testImpresora, &QToolButton::clicked, this, [this] { MenuTestImpresoraClick(); });
    connect(testPdf, &QToolButton::clicked, this, [this] { MenuTestPdfClick(); });
    connect(botonBuscarMateria_, &QToolButton::clicked, lists_, &SubjectListsPanel::BuscarMateria);
    connect(lists_, &SubjectListsPanel::SelectedSubjectChanged, this,
            [this](int subject) { menuMateria_->setEnabled(subject >= 0); });
    // "Añadir preguntas..." of the lists' pop-ups opens the editor the way the menu does.
    connect(lists_, &SubjectListsPanel::AddQuestionsRequested, this,
            [this](int subject) { formNuevaPregunta_->AddQuestions(subject); });

    auto command = [this](const char* name, auto receiver, auto slot) {
        connect(items_.at(QString::fromLatin1(name)), &QAction::triggered, receiver, slot);
    };
    command("MenuEmpezarTest", testOptions_, &TestOptionsPanel::StartTest);
    command("MenuNuevoExamen", lists_, &SubjectListsPanel::NuevoExamen);
    command("MenuNuevoExamenArchivo", lists_, &SubjectListsPanel::NuevoExamen);
    command("MenuEliminarExamen", lists_, &SubjectListsPanel::EliminarExamen);
    command("MenuNuevaMateria", lists_, &SubjectListsPanel::NuevaMateria);
    command("MenuNuevaMateriaArchivo", lists_, &SubjectListsPanel::NuevaMateria);
    command("MenuEliminarMateria", lists_, &SubjectListsPanel::EliminarMateria);
    command("MenuBuscarMateria", lists_, &SubjectListsPanel::BuscarMateria);
    command("MenuReiniciarTodas", lists_, &SubjectListsPanel::ReiniciarTodasLasMaterias);
    command("MenuDetectarErrores", lists_, &SubjectListsPanel::DetectarYRepararErrores);

    questionInterchange_ =
        new QuestionInterchange(*this, this, [this] { return lists_->SelectedExamType(); });
    connect(items_.at(QStringLiteral("MenuImportarPreguntas")), &QAction::triggered, this,
            [this] { questionInterchange_->ImportQuestions(); });
    connect(items_.at(QStringLiteral("MenuExportarPreguntas")), &QAction::triggered, this,
            [this] { questionInterchange_->ExportQuestions(lists_->SelectedSubject()); });
    lists_->AddListCommand(QStringLiteral("Importar preguntas..."),
                           QStringLiteral("ImportarPreguntasPopUp"), false,
                           [this](int, bool included) {
                               questionInterchange_->ImportQuestions(included);
                           });
    lists_->AddListCommand(QStringLiteral("Exportar preguntas..."),
                           QStringLiteral("ExportarPreguntasPopUp"), true,
                           [this](int subject, bool) {
                               questionInterchange_->ExportQuestions(subject);
                           });
}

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

QString TForm1::DefaultTitle() const {
    if (lists_->IsSpecificMode())
        return QStringLiteral("Test específico - ") + lists_->EditMateriaText();
    const int examType = lists_->SelectedExamType();
    const QString name = examType >= 0 && examType < catalogue_.ExamTypeCount()
                             ? ToQString(catalogue_.examTypes[examType].Name())
                             : QString();
    return QStringLiteral("Test general - ") + name;
}

void TForm1::ApplyRole() {
    const bool administrator = currentRole_ == kRoleAdministrator;
    for (QMenu* menu : {menuArchivo_, menuExamen_, menuMateria_, menuHerramientas_}) {
        menu->menuAction()->setVisible(administrator);
        // Disabled as well as hidden, so that no other path (a shortcut the window carries,
        // a tool button) reaches them.
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->menu()) continue;
            action->setEnabled(administrator);
        }
    }
    for (QAction* action : menuArchivo_->findChild<QMenu*>(QStringLiteral("MenuNuevo"))->actions())
        action->setEnabled(administrator);
    // "Empezar test..." and the test documents live in "&Examen" but every role may take a
    // test.
    for (const char* name : {"MenuEmpezarTest", "MenuTestWord", "MenuTestImpresora", "MenuTestPdf"})
        items_.at(QString::fromLatin1(name))->setEnabled(true);
    items_.at(QStringLiteral("MenuGestionarUsuarios"))->setVisible(administrator);
    items_.at(QStringLiteral("MenuGestionarUsuarios"))->setEnabled(administrator);
    items_.at(QStringLiteral("MenuHistorial"))->setVisible(currentRole_ >= 0);
    items_.at(QStringLiteral("MenuHistorial"))->setEnabled(currentRole_ >= 0);
    items_.at(QStringLiteral("MenuCambiarContrasena"))->setVisible(currentRole_ != kRoleGuest);
    items_.at(QStringLiteral("MenuCambiarContrasena"))->setEnabled(currentRole_ != kRoleGuest);
    botonBuscarMateria_->setVisible(administrator);
    lists_->ApplyRole(currentRole_);
    ApplyRoleAndModeRules();
}

void TForm1::ApplyRoleAndModeRules() {
    // Deleting an exam type is the administrator's, and only in general mode, where the
    // exam type is the one on show.
    items_.at(QStringLiteral("MenuEliminarExamen"))
        ->setEnabled(currentRole_ == kRoleAdministrator && !lists_->IsSpecificMode());
}

bool TForm1::FormShow() {
    if (!firstShowDone_) {
        firstShowDone_ = true;
        LoadSettings();
        std::error_code error;
        if (!std::filesystem::exists(UsersFilePath(), error)) {
            if (dialogs_.Exec(formNuevoAdministrador_) != QDialog::Accepted) {
                Terminate();
                return false;
            }
            try {
                users_.CreateUsersFile(UsersFilePath(),
                                       ToCp1252(formNuevoAdministrador_->Password()));
            } catch (const std::exception& e) {
                // Nobody could log in without the file: say why and stop.
                dialogs_.Error(this, QStringLiteral("\nNo se ha podido crear el archivo de usuarios ") +
                                         PathText(UsersFilePath()) + QStringLiteral(":\n") +
                                         QString::fromUtf8(e.what()));
                Terminate();
                return false;
            }
        }
    }

    if (dialogs_.Exec(formInicioSesion_) != QDialog::Accepted) {
        Terminate();
        return false;
    }
    currentUserName_.clear();
    const int role = formInicioSesion_->Role();
    if (role == kRoleGuest) {
        currentRole_ = kRoleGuest;
        menuUsuario_->setTitle(QStringLiteral("&Invitado"));
    } else if (role == kRoleAdministrator) {
        currentRole_ = kRoleAdministrator;
        menuUsuario_->setTitle(QStringLiteral("&Administrador"));
    } else {
        currentRole_ = role;
        currentUserName_ = formInicioSesion_->UserName();
        menuUsuario_->setTitle(QStringLiteral("&Usuario"));
    }
    ApplyRole();
    imports_->LoggedIn();
    if (auto* general = lists_->findChild<QRadioButton*>(QStringLiteral("TestGeneral")))
        general->setFocus();
    return true;
}

void TForm1::setVisible(bool visible) {
    if (visible && ending_) {
        Terminate();
        return;
    }
    if (visible && !isVisible() && !inFormShow_) {
        inFormShow_ = true;
        const bool goOn = FormShow();
        inFormShow_ = false;
        if (!goOn) return; // the program is ending: the window never appears
    }
    QMainWindow::setVisible(visible);
    if (visible) ApplyPanelHeights(); // the layout has given the panels their room by now
}

void TForm1::SetOptionsOpen(bool open) {
    optionsOpen_ = open;
    botonOpciones_->setChecked(open);
    botonOpciones_->setText(open ? kOpenCaption : kClosedCaption);
    panelOpciones_->setVisible(open);
    resize(open ? kOpenWidth : kClosedWidth, height());
}

void TForm1::BotonOpcionesClick() { SetOptionsOpen(botonOpciones_->text() == kClosedCaption); }

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    const int limit = optionsOpen_ ? kOpenWidth : kClosedWidth;
    if (width() > limit) resize(limit, height());
}

void TForm1::MenuSalirClick() {
    if (dialogs_.Message(this, MessageKind::Confirmation,
                         QStringLiteral("\n¿Seguro que quieres dejar Vexamo?"),
                         Yes | No | Cancel) == Yes) {
        ExitProcess(0);
    }
}

void TForm1::MenuCerrarSesionClick() {
    if (dialogs_.Message(this, MessageKind::Confirmation,
                         QStringLiteral("\n¿Cerrar la sesión y cambiar de usuario?"),
                         Yes | No | Cancel) != Yes) {
        return;
    }
    hide();
    LoadSettings();
    show(); // showing runs the log-in again
}

void TForm1::MenuCambiarContrasenaClick() {
    if (currentRole_ == kRoleGuest) return;
    if (!formCambiarContrasena_->Prepare(currentRole_, currentUserName_)) return;
    if (dialogs_.Exec(formCambiarContrasena_) == QDialog::Accepted)
        formCambiarContrasena_->ApplyChange();
}

void TForm1::MenuGestionarUsuariosClick() {
    if (currentRole_ != kRoleAdministrator) return;
    if (formHistorial_->PrepareManagement()) dialogs_.Exec(formHistorial_);
}

void TForm1::MenuHistorialClick() {
    if (currentRole_ < 0) return;
    if (formHistorial_->PrepareOwnHistory(currentUserName_)) dialogs_.Exec(formHistorial_);
}

void TForm1::MenuAyudaClick() {
    // Few desktops can open the compiled help; the program's own help window always works.
    const std::filesystem::path chm = dataFolder_ / kHelpFileName;
    std::error_code error;
    if (std::filesystem::is_regular_file(chm, error) && OpenDocument(chm)) return;
    formAyuda_->ShowHelp();
}

void TForm1::MenuAcercaDeClick() { dialogs_.Exec(formAcercaDe_); }

void TForm1::MenuNuevaPreguntaClick() {
    const int subject = lists_->SelectedSubject();
    if (subject < 0 || subject >= catalogue_.SubjectCount()) {
        dialogs_.Information(this, QStringLiteral("\nNo hay ninguna materia a la que añadir preguntas."));
        return;
    }
    formNuevaPregunta_->AddQuestions(subject);
}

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

void TForm1::ExitProcess(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

void TForm1::Terminate() {
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool TForm1::OpenDocument(const std::filesystem::path& file) { return OpenWithDesktop(file); }

} // namespace vexamo
