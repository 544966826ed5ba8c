#pragma once
// The main window: the program's shell. It owns the catalogue, the users file object, the
// role of whoever logged in and the import queue; it hosts the subject lists on the left and
// the test and document options on the right, builds the menu bar and runs the log-in every
// time it is shown.

#include "app/Settings.h"
#include "bank/Catalogue.h"
#include "platform/Session.h"
#include "users/UsersFile.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <map>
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
class QuestionInterchange;
class SubjectListsPanel;
class TFormAcercaDe;
class TFormAyuda;
class TFormCambiarContrasena;
class TFormHistorial;
class TFormInicioSesion;
class TFormNuevaPregunta;
class TFormNuevoAdministrador;
class TFormPerfilUsuario;
class TFormPregunta;
class TestDocumentCommands;
class TestOptionsPanel;

class TForm1 : public QMainWindow, public Session {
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

    // Session.
    Catalogue& GetCatalogue() override { return catalogue_; }
    TArchivoVexamousers& Users() override { return users_; }
    Dialogs& GetDialogs() override { return dialogs_; }
    int CurrentRole() const override { return currentRole_; }
    QString CurrentUserName() const override { return currentUserName_; }
    void RebuildLists() override;

    const std::filesystem::path& DataFolder() const { return dataFolder_; }
    std::filesystem::path UsersFilePath() const { return dataFolder_ / kUsersFileName; }
    // The .mtr files waiting to be imported, and the queue that holds them and imports them
    // after the log-in (its runner, its timer TimerImportarMaterias, the program's own files).
    const QStringList& PendingImports() const;
    ImportQueue& Imports() const { return *imports_; }

    // A menu item by its objectName ("MenuSalir"), or null.
    QAction* MenuItem(const QString& name) const;
    QMenu* MenuUsuario() const { return menuUsuario_; }
    QMenu* MenuArchivo() const { return menuArchivo_; }
    QMenu* MenuExamen() const { return menuExamen_; }
    QMenu* MenuMateria() const { return menuMateria_; }
    QMenu* MenuHerramientas() const { return menuHerramientas_; }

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
    // Subject import and export; ImportFiles is where queued files are imported.
    ExchangeCommands& Exchange() const { return *exchange_; }

    bool OptionsOpen() const { return optionsOpen_; }
    void SetOptionsOpen(bool open);

    // The settings file (TForm1Settings.cpp). LoadSettings applies what it can read of it and
    // returns false, applying nothing, when there is no file; SaveSettings returns false when
    // the file could not be written, the old one kept.
    bool LoadSettings();
    bool SaveSettings();
    std::filesystem::path SettingsPath() const { return dataFolder_ / kSettingsFileName; }

    // Runs before the window appears: the first time, reads the settings and makes sure the
    // users file exists; every time, the log-in and the role. False when the program is
    // ending instead.
    bool FormShow();
    void setVisible(bool visible) override;

    // Handlers of the menus and buttons.
    void BotonOpcionesClick();
    void MenuSalirClick();
    void MenuCerrarSesionClick();
    void MenuGestionarUsuariosClick();
    void MenuHistorialClick();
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
    void BuildMenus();
    void BuildPanels();
    // Binds the import and export items of the menus and the lists' pop-ups (TForm1Exchange.cpp).
    void ConnectExchange();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut = {});
    void ApplyRole();
    // Commands that hang on both the role and the test mode; run after either changes.
    void ApplyRoleAndModeRules();
    QString DefaultTitle() const;
    // Settings file helpers (TForm1Settings.cpp).
    SettingsData CurrentSettings() const;
    void ApplySettings(const SettingsData& settings, bool examTypeRead);
    void ApplyWindowBlocks(const SettingsData& settings);
    void ApplyPanelHeights();
    std::array<QWidget*, kSettingsWindows.size()> SettingsWindows() const;

    std::filesystem::path dataFolder_;
    Dialogs& dialogs_;
    TArchivoVexamousers users_;
    Catalogue catalogue_;
    ImportQueue* imports_ = nullptr;
    int currentRole_ = kRoleGuest; // nobody has logged in yet: the fewest rights
    QString currentUserName_;
    bool firstShowDone_ = false;
    bool inFormShow_ = false;
    bool ending_ = false; // the start-up was declined: the program ends unseen
    bool optionsOpen_ = false;
    // Panel heights waiting for the window's layout (the included list's, the document
    // options'); the defaults until a settings file says otherwise.
    std::optional<std::pair<int, int>> pendingPanelHeights_;
    // Window blocks as last read, written back for windows not shown since.
    std::array<std::optional<WindowGeometry>, kSettingsWindows.size()> storedWindows_{};

    std::map<QString, QAction*> items_;
    QMenu* menuUsuario_ = nullptr;
    QMenu* menuArchivo_ = nullptr;
    QMenu* menuExamen_ = nullptr;
    QMenu* menuMateria_ = nullptr;
    QMenu* menuHerramientas_ = nullptr;
    QMenu* menuInfo_ = nullptr;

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
    ExchangeCommands* exchange_ = nullptr;

    SubjectListsPanel* lists_ = nullptr;
    TestOptionsPanel* testOptions_ = nullptr;
    DocumentOptionsPanel* documentOptions_ = nullptr;
    TestDocumentCommands* documents_ = nullptr;
    QuestionInterchange* questionInterchange_ = nullptr; // import and export of questions
};

} // namespace vexamo
