// The menu bar's role and mode rules, on a bare menu bar: no main window, no data folder.

#include "app/MainMenus.h"
#include "platform/Session.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vexamo {
namespace {

// The fixture is built fresh for each test. The bar lives on `window`, and MainMenus also adds the
// every-role shortcuts to that same window, which the shortcut test reads back.
class MainMenusTest : public ::testing::Test {
  protected:
    QWidget window;
    QMenuBar bar{&window};
    MainMenus menus{bar, window};

    // Looks items up through At, so a misspelt name throws logic_error and fails the test instead
    // of dereferencing null.
    QAction& Item(const char* name) { return menus.At(name); }
};

// What one role sees and may use.
struct RoleCase {
    const char* label;
    int role;
    const char* caption;
    bool administrator; // the four administrator's menus, "Gestionar usuarios..."
    bool historial;     // and "¿Cómo voy?..."
    bool cambiarContrasena;
};

// LaterUser checks that any number above 0 is treated like user 0. The administrator gets no
// history or forecast because ApplyRole allows those only for role >= 0.
const RoleCase kRoles[] = {
    {"Administrator", kRoleAdministrator, "&Administrador", true, false, true},
    {"FirstUser", 0, "&Usuario", false, true, true},
    {"LaterUser", 7, "&Usuario", false, true, true},
    {"Guest", kRoleGuest, "&Invitado", false, false, false},
};

class MainMenusRoles : public MainMenusTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(MainMenusRoles, EachRoleSeesAndUsesItsOwnItems) {
    const RoleCase& c = GetParam();
    // From the opposite role first, so that every rule has to change something.
    menus.ApplyRole(c.administrator ? kRoleGuest : kRoleAdministrator, false);
    menus.ApplyRole(c.role, false);
    menus.ShowLoggedIn(c.role);

    EXPECT_EQ(menus.Usuario()->title(), QString::fromUtf8(c.caption));
    // Visibility is read from each menu's menuAction, its entry on the bar, because that is what
    // ApplyRole hides. The QMenu widget is never shown here.
    for (QMenu* menu : {menus.Archivo(), menus.Examen(), menus.Materia(), menus.Herramientas()})
        EXPECT_EQ(menu->menuAction()->isVisible(), c.administrator)
            << menu->objectName().toStdString();
    EXPECT_TRUE(menus.Usuario()->menuAction()->isVisible());
    EXPECT_TRUE(menus.Info()->menuAction()->isVisible());
    // Hidden menus' items are disabled too, the "Nuevo" submenu's included, so that no
    // shortcut reaches them.
    for (const char* name :
         {"MenuNuevoExamenArchivo", "MenuNuevaMateriaArchivo", "MenuImportarMateria",
          "MenuExportarMateria", "MenuExportarTodas", "MenuImportarPreguntas",
          "MenuExportarPreguntas", "MenuNuevoExamen", "MenuEliminarExamen", "MenuNuevaMateria",
          "MenuEliminarMateria", "MenuBuscarMateria", "MenuNuevaPregunta", "MenuReiniciarTodas",
          "MenuDetectarErrores", "MenuGestionarUsuarios"})
        EXPECT_EQ(Item(name).isEnabled(), c.administrator) << name;
    // Tests and test documents are every role's.
    for (const char* name :
         {"MenuEmpezarTest", "MenuTestWord", "MenuTestImpresora", "MenuTestPdf", "MenuOpcionesTest",
          "MenuCerrarSesion", "MenuSalir", "MenuAyuda", "MenuAcercaDe"})
        EXPECT_TRUE(Item(name).isEnabled()) << name;
    // This item is hidden as well as disabled, unlike the items of the four hidden menus, which
    // are only disabled.
    EXPECT_EQ(Item("MenuGestionarUsuarios").isVisible(), c.administrator);
    // A named user's own record: the history and the forecast.
    for (const char* name : {"MenuHistorial", "MenuComoVoy"}) {
        EXPECT_EQ(Item(name).isVisible(), c.historial) << name;
        EXPECT_EQ(Item(name).isEnabled(), c.historial) << name;
    }
    // Only the guest loses the password change; the administrator and every numbered user keep it.
    EXPECT_EQ(Item("MenuCambiarContrasena").isVisible(), c.cambiarContrasena);
    EXPECT_EQ(Item("MenuCambiarContrasena").isEnabled(), c.cambiarContrasena);
}

INSTANTIATE_TEST_SUITE_P(EachRole, MainMenusRoles, ::testing::ValuesIn(kRoles),
                         [](const auto& info) { return std::string(info.param.label); });

struct ModeCase {
    int role;
    bool specific;
    bool eliminarExamen;
};

TEST_F(MainMenusTest, EliminarExamenIsTheAdministratorsInGeneralModeOnly) {
    // All six pairs of role and mode. Only the administrator in general mode (specific false) may
    // delete an exam type.
    const ModeCase cases[] = {
        {kRoleAdministrator, false, true},
        {kRoleAdministrator, true, false},
        {0, false, false},
        {0, true, false},
        {kRoleGuest, false, false},
        {kRoleGuest, true, false},
    };
    for (const ModeCase& c : cases) {
        // Both ways in: a log-in applies the role, a switch of mode only the mixed rule.
        menus.ApplyRole(c.role, c.specific);
        EXPECT_EQ(Item("MenuEliminarExamen").isEnabled(), c.eliminarExamen)
            << "role " << c.role << (c.specific ? " specific" : " general");
        // Sets the opposite mode first and then the case's own, so the check sees ApplyRoleAndMode
        // actually set the state rather than inherit ApplyRole's result.
        menus.ApplyRoleAndMode(c.role, !c.specific);
        menus.ApplyRoleAndMode(c.role, c.specific);
        EXPECT_EQ(Item("MenuEliminarExamen").isEnabled(), c.eliminarExamen)
            << "role " << c.role << (c.specific ? " specific" : " general") << " after a switch";
    }
}

TEST_F(MainMenusTest, TheWindowCarriesTheShortcutsOfEveryRole) {
    std::vector<std::string> carried;
    for (QAction* action : window.actions())
        carried.push_back(action->objectName().toStdString());
    // Only the three items with every-role shortcuts are on the window, in the order they were
    // added. MenuTestPdf has no shortcut, so it stays off the window.
    EXPECT_EQ(carried,
              (std::vector<std::string>{"MenuEmpezarTest", "MenuTestWord", "MenuTestImpresora"}));
    EXPECT_EQ(Item("MenuEmpezarTest").shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(Item("MenuTestWord").shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(Item("MenuTestImpresora").shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
}

TEST_F(MainMenusTest, MateriaFollowsTheSelectedSubject) {
    // SetSubjectSelected toggles the "&Materia" menu widget itself, separately from the bar entry
    // and the items that ApplyRole sets.
    menus.ApplyRole(kRoleAdministrator, false);
    menus.SetSubjectSelected(false);
    EXPECT_FALSE(menus.Materia()->isEnabled());
    menus.SetSubjectSelected(true);
    EXPECT_TRUE(menus.Materia()->isEnabled());
}

TEST_F(MainMenusTest, ItemsAreFoundByTheirNamesOnly) {
    EXPECT_EQ(menus.Item(QStringLiteral("MenuSalir"))->text(),
              QStringLiteral("Salir del programa"));
    // Item answers null for an unknown name, while At throws logic_error for the same name.
    EXPECT_EQ(menus.Item(QStringLiteral("MenuNoExiste")), nullptr);
    EXPECT_THROW(menus.At("MenuNoExiste"), std::logic_error);
}

} // namespace
} // namespace vexamo
