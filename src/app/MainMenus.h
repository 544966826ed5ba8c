#pragma once
// The main window's menu bar and its rules: which menus and items each role sees and may
// use, and the one command that hangs on the test mode as well. It builds the menus and
// decides their state; the window connects the items to its commands.

#include <QString>
#include <map>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QWidget;

namespace vexamo {

class MainMenus {
  public:
    // Builds the menus into `bar`. The items every role reaches by keyboard are added to
    // `window` as well: a hidden menu's shortcuts do not fire, and "&Examen" is hidden from
    // all but the administrator.
    MainMenus(QMenuBar& bar, QWidget& window);

    // An item by its objectName ("MenuSalir"), or null.
    QAction* Item(const QString& name) const;
    // An item the program builds; asking for one it does not is a programming error.
    QAction& At(const char* name) const;

    QMenu* Usuario() const { return usuario_; }
    QMenu* Archivo() const { return archivo_; }
    QMenu* Examen() const { return examen_; }
    QMenu* Materia() const { return materia_; }
    QMenu* Herramientas() const { return herramientas_; }
    QMenu* Info() const { return info_; }

    // What `role` (kRoleGuest, kRoleAdministrator or a user's number) sees and may use, with
    // the test mode for the commands that hang on both.
    void ApplyRole(int role, bool specificMode);
    // The commands that hang on both the role and the test mode; run after either changes.
    void ApplyRoleAndMode(int role, bool specificMode);
    // The user menu's caption says who logged in: "&Administrador", "&Usuario", "&Invitado".
    void ShowLoggedIn(int role);
    // "&Materia" acts on the selected subject: without one it is disabled.
    void SetSubjectSelected(bool selected);

  private:
    QAction* Add(QMenu* menu, const char* name, const QString& caption,
                 const QKeySequence& shortcut);

    std::map<QString, QAction*> items_;
    QMenu* usuario_ = nullptr;
    QMenu* archivo_ = nullptr;
    QMenu* nuevo_ = nullptr;
    QMenu* examen_ = nullptr;
    QMenu* materia_ = nullptr;
    QMenu* herramientas_ = nullptr;
    QMenu* info_ = nullptr;
};

} // namespace vexamo
