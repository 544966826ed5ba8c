#include "app/MainMenus.h"

#include "platform/Session.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <stdexcept>

namespace vexamo {

MainMenus::MainMenus(QMenuBar& bar, QWidget& window) {
    auto addMenu = [&](const char* name, const QString& caption) {
        QMenu* menu = bar.addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    const QKeySequence none;

    usuario_ = addMenu("MenuUsuario", QStringLiteral("&Usuario"));
    Add(usuario_, "MenuGestionarUsuarios", QStringLiteral("Gestionar usuarios..."), none);
    Add(usuario_, "MenuHistorial", QStringLiteral("Historial..."),
        QKeySequence(Qt::CTRL | Qt::Key_H));
    Add(usuario_, "MenuComoVoy", QStringLiteral("¿Cómo voy?..."), none);
    Add(usuario_, "MenuOpcionesTest", QStringLiteral("Opciones del test..."), none);
    Add(usuario_, "MenuCambiarContrasena", QStringLiteral("Cambiar contraseña..."), none);
    usuario_->addSeparator();
    Add(usuario_, "MenuCerrarSesion", QStringLiteral("Cerrar sesión"),
        QKeySequence(Qt::CTRL | Qt::Key_Z));
    Add(usuario_, "MenuSalir", QStringLiteral("Salir del programa"),
        QKeySequence(Qt::CTRL | Qt::Key_X));

    archivo_ = addMenu("MenuArchivo", QStringLiteral("&Archivo"));
    nuevo_ = archivo_->addMenu(QStringLiteral("Nuevo"));
    nuevo_->setObjectName(QStringLiteral("MenuNuevo"));
    // Ctrl+E and Ctrl+M belong to "Nuevo examen" and "Nueva materia", which run the same
    // commands; two actions with one shortcut would make Qt ignore the key, so these two
    // only show it.
    Add(nuevo_, "MenuNuevoExamenArchivo", QStringLiteral("Examen\tCtrl+E"), none);
    Add(nuevo_, "MenuNuevaMateriaArchivo", QStringLiteral("Materia\tCtrl+M"), none);
    archivo_->addSeparator();
    Add(archivo_, "MenuImportarMateria", QStringLiteral("Importar materia..."), none);
    Add(archivo_, "MenuExportarMateria", QStringLiteral("Exportar materia..."), none);
    Add(archivo_, "MenuExportarTodas", QStringLiteral("Exportar todas las materias..."), none);
    archivo_->addSeparator();
    Add(archivo_, "MenuImportarPreguntas", QStringLiteral("Importar preguntas..."), none);
    Add(archivo_, "MenuExportarPreguntas", QStringLiteral("Exportar preguntas..."), none);

    examen_ = addMenu("MenuExamen", QStringLiteral("&Examen"));
    Add(examen_, "MenuNuevoExamen", QStringLiteral("Nuevo examen"),
        QKeySequence(Qt::CTRL | Qt::Key_E));
    Add(examen_, "MenuEliminarExamen", QStringLiteral("Eliminar examen"), none);
    examen_->addSeparator();
    // Every role starts tests, but "&Examen" is hidden from all but the administrator, and a
    // hidden menu's shortcuts do not fire: the window itself carries Ctrl+T as well.
    window.addAction(Add(examen_, "MenuEmpezarTest", QStringLiteral("Empezar test..."),
                         QKeySequence(Qt::CTRL | Qt::Key_T)));
    // The test documents are every role's too: the window carries Ctrl+W and Ctrl+P.
    window.addAction(Add(examen_, "MenuTestWord", QStringLiteral("Exportar a Word..."),
                         QKeySequence(Qt::CTRL | Qt::Key_W)));
    window.addAction(Add(examen_, "MenuTestImpresora", QStringLiteral("Imprimir test..."),
                         QKeySequence(Qt::CTRL | Qt::Key_P)));
    Add(examen_, "MenuTestPdf", QStringLiteral("Guardar como PDF..."), none);

    materia_ = addMenu("MenuMateria", QStringLiteral("&Materia"));
    Add(materia_, "MenuNuevaMateria", QStringLiteral("Nueva materia"),
        QKeySequence(Qt::CTRL | Qt::Key_M));
    Add(materia_, "MenuEliminarMateria", QStringLiteral("Eliminar materia"), none);
    materia_->addSeparator();
    Add(materia_, "MenuBuscarMateria", QStringLiteral("Buscar materia..."),
        QKeySequence(Qt::CTRL | Qt::Key_B));
    Add(materia_, "MenuNuevaPregunta", QStringLiteral("Añadir preguntas..."),
        QKeySequence(Qt::CTRL | Qt::Key_A));

    herramientas_ = addMenu("MenuHerramientas", QStringLiteral("&Herramientas"));
    Add(herramientas_, "MenuReiniciarTodas", QStringLiteral("Reiniciar todas las materias"), none);
    Add(herramientas_, "MenuDetectarErrores", QStringLiteral("Detectar y reparar errores"), none);

    info_ = addMenu("MenuInfo", QStringLiteral("&Info"));
    Add(info_, "MenuAyuda", QStringLiteral("Ayuda..."), QKeySequence(Qt::Key_F1));
    info_->addSeparator();
    Add(info_, "MenuAcercaDe", QStringLiteral("Acerca de..."), none);
}

QAction* MainMenus::Add(QMenu* menu, const char* name, const QString& caption,
                        const QKeySequence& shortcut) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    items_[action->objectName()] = action;
    return action;
}

QAction* MainMenus::Item(const QString& name) const {
    const auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

QAction& MainMenus::At(const char* name) const {
    QAction* action = Item(QString::fromLatin1(name));
    if (action == nullptr)
        throw std::logic_error(std::string("no menu item ") + name);
    return *action;
}

void MainMenus::ApplyRole(int role, bool specificMode) {
    const bool administrator = role == kRoleAdministrator;
    for (QMenu* menu : {archivo_, examen_, materia_, herramientas_}) {
        menu->menuAction()->setVisible(administrator);
        // Disabled as well as hidden, so that no other path (a shortcut the window carries,
        // a tool button) reaches them.
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->menu())
                continue;
            action->setEnabled(administrator);
        }
    }
    for (QAction* action : nuevo_->actions())
        action->setEnabled(administrator);
    // "Empezar test..." and the test documents live in "&Examen" but every role may take a
    // test.
    for (const char* name : {"MenuEmpezarTest", "MenuTestWord", "MenuTestImpresora", "MenuTestPdf"})
        At(name).setEnabled(true);
    auto allow = [this](const char* name, bool allowed) {
        At(name).setVisible(allowed);
        At(name).setEnabled(allowed);
    };
    allow("MenuGestionarUsuarios", administrator);
    allow("MenuHistorial", role >= 0);
    allow("MenuComoVoy", role >= 0);
    allow("MenuCambiarContrasena", role != kRoleGuest);
    ApplyRoleAndMode(role, specificMode);
}

void MainMenus::ApplyRoleAndMode(int role, bool specificMode) {
    // Deleting an exam type is the administrator's, and only in general mode, where the
    // exam type is the one on show.
    At("MenuEliminarExamen").setEnabled(role == kRoleAdministrator && !specificMode);
}

void MainMenus::ShowLoggedIn(int role) {
    usuario_->setTitle(role == kRoleGuest           ? QStringLiteral("&Invitado")
                       : role == kRoleAdministrator ? QStringLiteral("&Administrador")
                                                    : QStringLiteral("&Usuario"));
}

void MainMenus::SetSubjectSelected(bool selected) {
    materia_->setEnabled(selected);
}

} // namespace vexamo
