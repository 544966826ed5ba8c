#pragma once
// The main window: the program's shell. It composes the session state (the catalogue, the
// users file, who is logged in), the menu bar and its rules, the import queue, the windows
// and the panels: the subject lists on the left, the test and document options on the
// right; it runs the log-in every time it is shown.

#include "app/MainMenus.h"
#include "app/SessionState.h"
#include "app/SettingsBinding.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;

namespace vexamo {

class DocumentOptionsPanel;
class ExchangeCommands;
class ImportQueue;
class LogInCycle;
class QuestionInterchange;
class SubjectListsPanel;
class TFormAcercaDe;
class TFormAyuda;
class TFormCambiarContrasena;
class TFormComoVoy;
class TFormHistorial;
class TFormInicioSesion;
class TFormNuevaPregunta;
class TFormNuevoAdministrador;
class TFormPerfilUsuario;
class TFormPregunta;
class TFormPuntosDebiles;
class TestDocumentCommands;
class TestOptionsPanel;

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int kLeftWidth = 401;
    static constexpr int kOpenWidth = 663;   // options panel shown
    static constexpr int kClosedWidth = 407; // options panel hidden
    static constexpr int kInitialHeight = 640;

    TForm1(std::filesystem::path dataFolder, Dialogs& dialogs, QWidget* parent = nullptr);
    // As above, and once the catalogue has been read, the shared files the data folder lacks
    // are copied in from `resources` (FirstStart.h); a start that ends at the catalogue's
    // question copies nothing.
    TForm1(std::filesystem::path dataFolder, const std::filesystem::path& resources,
           Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // The catalogue, the users file and who is logged in: the panels' and windows' Session.
    SessionState& State() const { return *state_; }
    // The .mtr files waiting to be imported, and the queue that holds them and imports them
    // after the log-in (its runner, its timer TimerImportarMaterias, the program's own files).
    const QStringList& PendingImports() const;
    ImportQueue& Imports() const { return *imports_; }

    // The menu bar and its role and mode rules.
    MainMenus& Menus() const { return *menus_; }
    // A menu item by its objectName ("MenuSalir"), or null.
    QAction* MenuItem(const QString& name) const { return menus_->Item(name); }
    QMenu* MenuUsuario() const { return menus_->Usuario(); }
    QMenu* MenuArchivo() const { return menus_->Archivo(); }
    QMenu* MenuExamen() const { return menus_->Examen(); }
    QMenu* MenuMateria() const { return menus_->Materia(); }
    QMenu* MenuHerramientas() const { return menus_->Herramientas(); }

    SubjectListsPanel& Lists() const { return *lists_; }
    TestOptionsPanel& TestOptions() const { return *testOptions_; }
    DocumentOptionsPanel& DocumentOptions() const { return *documentOptions_; }
    TestDocumentCommands& Documents() const { return *documents_; }
    QuestionInterchange& Interchange() const { return *questionInterchange_; }
    TFormAcercaDe& FormAcercaDe() const { return *formAcercaDe_; }
    TFormAyuda& FormAyuda() const { return *formAyuda_; }
    TFormNuevoAdministrador& FormNuevoAdministrador() const { return *formNuevoAdministrador_; }
    TFormInicioSesion& FormInicioSesion() const { return *formInicioSesion_; }
    TFormCambiarContrasena& FormCambiarContrasena() const { return *formCambiarContrasena_; }
    TFormNuevaPregunta& FormNuevaPregunta() const { return *formNuevaPregunta_; }
    TFormPregunta& FormPregunta() const { return *formPregunta_; }
    TFormPerfilUsuario& FormPerfilUsuario() const { return *formPerfilUsuario_; }
    TFormHistorial& FormHistorial() const { return *formHistorial_; }
    TFormComoVoy& FormComoVoy() const { return *formComoVoy_; }
    TFormPuntosDebiles& FormPuntosDebiles() const { return *formPuntosDebiles_; }
    // Subject import and export; ImportFiles is where queued files are imported.
    ExchangeCommands& Exchange() const { return *exchange_; }

    // "--learning-server": the first show opens the learning record on that server.
    void SetLearningServer(const QString& uri) { learningServer_ = uri; }

    bool OptionsOpen() const { return optionsOpen_; }
    void SetOptionsOpen(bool open);

    // The settings file bound to the panels and windows. LoadSettings applies what it can
    // read of it and returns false, applying nothing, when there is no file; SaveSettings
    // returns false when the file could not be written, the old one kept.
    SettingsBinding& Settings() const { return *settings_; }
    bool LoadSettings() { return settings_->Load(); }
    bool SaveSettings() { return settings_->Save(); }
    const std::filesystem::path& SettingsPath() const { return settings_->File(); }

    // Runs before the window appears: the first time, reads the settings, makes sure the
    // users file exists and opens the learning record; every time, the log-in (LogInCycle) and the
    // role's menus. False when the program is ending instead.
    bool FormShow();
    void setVisible(bool visible) override;

    // Handlers of the menus and buttons.
    void BotonOpcionesClick();
    void MenuSalirClick();
    void MenuCerrarSesionClick();
    void MenuGestionarUsuariosClick();
    void MenuHistorialClick();
    void MenuComoVoyClick();
    void MenuCambiarContrasenaClick();
    void MenuAyudaClick();
    void MenuAcercaDeClick();
    void MenuNuevaPreguntaClick();
    // "Exportar a Word...", "Imprimir test..." and "Guardar como PDF...": a new test, drawn
    // with the current options, as a document; nothing happens when the drawing fails.
    void MenuTestWordClick();
    void MenuTestImpresoraClick();
    void MenuTestPdfClick();

  public slots:
    // Parameters handed over by a second start of the program.
    void ReceiveParameters(const QStringList& parameters);

  protected:
    // Ends the process at once, closing nothing ("Salir del programa").
    virtual void ExitProcess(int code);
    // Ends the application once control is back in its event loop (a cancelled first-run
    // or log-in dialog); nothing more is shown.
    virtual void Terminate();
    // Opens a file with the desktop's handler; false when that failed.
    virtual bool OpenDocument(const std::filesystem::path& file);

    void resizeEvent(QResizeEvent* event) override;
    // Closing the window writes the settings file.
    void closeEvent(QCloseEvent* event) override;
    // False where the desktop places the windows itself and ignores positions (Wayland).
    virtual bool WindowPositionsApply() const;

  private:
    // Connects the menu items to the window's commands.
    void ConnectMenus();
    void BuildPanels();
    // Binds the import and export items of the menus and the lists' pop-ups (TForm1Exchange.cpp).
    void ConnectExchange();
    void ApplyRole();
    QString DefaultTitle() const;
    // Binds the settings file to the windows in the file's order and to the panels.
    void BindSettings();

    Dialogs& dialogs_;
    std::unique_ptr<SessionState> state_;
    std::unique_ptr<LogInCycle> logInCycle_;
    std::unique_ptr<SettingsBinding> settings_;
    ImportQueue* imports_ = nullptr;
    bool firstShowDone_ = false;
    bool inFormShow_ = false;
    bool ending_ = false; // the start-up was declined: the program ends unseen
    bool optionsOpen_ = false;
    QString learningServer_;

    std::unique_ptr<MainMenus> menus_;

    QWidget* panelOpciones_ = nullptr;
    QPushButton* botonOpciones_ = nullptr;
    QToolButton* botonBuscarMateria_ = nullptr;

    // Windows, created once and reused; all are children of the main window.
    TFormAcercaDe* formAcercaDe_ = nullptr;
    TFormAyuda* formAyuda_ = nullptr;
    TFormNuevaPregunta* formNuevaPregunta_ = nullptr;
    TFormPregunta* formPregunta_ = nullptr;
    TFormNuevoAdministrador* formNuevoAdministrador_ = nullptr;
    TFormInicioSesion* formInicioSesion_ = nullptr; // owns the new-user window
    TFormCambiarContrasena* formCambiarContrasena_ = nullptr;
    TFormPerfilUsuario* formPerfilUsuario_ = nullptr;
    TFormHistorial* formHistorial_ = nullptr;
    TFormComoVoy* formComoVoy_ = nullptr;
    TFormPuntosDebiles* formPuntosDebiles_ = nullptr; // opened from the history window
    ExchangeCommands* exchange_ = nullptr;

    SubjectListsPanel* lists_ = nullptr;
    TestOptionsPanel* testOptions_ = nullptr;
    DocumentOptionsPanel* documentOptions_ = nullptr;
    TestDocumentCommands* documents_ = nullptr;
    QuestionInterchange* questionInterchange_ = nullptr; // import and export of questions
};

} // namespace vexamo
