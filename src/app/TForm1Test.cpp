/*
 * Drives the main window TForm1 through ObservedForm1, with ScriptedDialogs standing in for every
 * message box, log-in, file name and dialog exec in the order they were scripted; a box that was
 * not scripted fails the test. Each test works on a temporary data folder, either its own TempDir
 * or the MainWindowTest fixture's dir and dialogs, whose AdministratorWindow() hands back a window
 * already shown and logged in as the administrator. The checks cover start-up (first run, damaged
 * catalogue, learning record), roles and their menus, the log-out and exit confirmations, the
 * options panel, help, test documents, subject imports and exports, and the hand-over from a
 * second start. Results are read back from widget state, from the ObservedForm1 counters and from
 * the files on disk.
 */
#include "app/TForm1.h"

#include "PdfWords.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "app/FirstStart.h"
#include "app/ImportQueue.h"
#include "app/MainWindowTestSupport.h"
#include "app/TFormAcercaDe.h"
#include "app/TFormAyuda.h"
#include "authoring/TFormNuevaPregunta.h"
#include "bank/SubjectFiles.h"
#include "bank/SubjectListsPanel.h"
#include "documents/TestDocumentCommands.h"
#include "learning/LearningStore.h"
#include "learning/TFormComoVoy.h"
#include "learning/TFormPuntosDebiles.h"
#include "mtr/SubjectExchange.h"
#include "platform/Icons.h"
#include "platform/SingleInstance.h"
#include "practice/TFormPregunta.h"
#include "practice/TestWindowOptionsDialog.h"
#include "users/TFormCambiarContrasena.h"
#include "users/TFormHistorial.h"
#include "users/TFormInicioSesion.h"
#include "users/TFormNuevoAdministrador.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace vexamo {
namespace {

using testing::Child;
using testing::Choice;
using testing::MainWindowTest;
using testing::ObservedForm1;
using testing::RunProcess;
using testing::ScriptCancel;
using testing::ScriptedDialogs;
using testing::ScriptFirstRun;
using testing::ScriptLogIn;
using testing::TempDir;
namespace fs = std::filesystem;

// With an empty data folder, constructing the window already writes a new catalogue, but the users
// file only appears once the first-run dialog has set the administrator password.
TEST(MainWindowFirstRun, AsksForTheAdministratorPasswordCreatesTheFileAndLogsIn) {
    TempDir dir;
    ScriptedDialogs dialogs;
    ObservedForm1 form(dir.Path(), dialogs);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vexamo 0.99"));
    EXPECT_TRUE(fs::exists(dir / kCatalogueFileName)) << "a new catalogue is written";
    ASSERT_FALSE(fs::exists(dir / kUsersFileName));

    // Both scripts are queued before show(): show() runs the first-run dialog and then the log-in,
    // in that order.
    ScriptFirstRun(dialogs, QStringLiteral("Secreta1"));
    ScriptLogIn(dialogs, Choice::Administrator, QStringLiteral("Secreta1"));
    form.show();

    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.terminations, 0);
    EXPECT_EQ(form.State().CurrentRole(), kRoleAdministrator);
    ASSERT_TRUE(fs::exists(dir / kUsersFileName));
    // Reading the users file back from disk checks what was really saved: the password given and
    // no users yet.
    TArchivoVexamousers reread;
    reread.OpenUsersFile(dir / kUsersFileName);
    EXPECT_EQ(reread.GetAdminPassword(), "Secreta1");
    EXPECT_TRUE(reread.ListUsers().empty());
}

// Cancelling the first-run dialog counts one termination, never shows the window and never writes
// a users file.
TEST(MainWindowFirstRun, CancellingTheFirstRunDialogEndsWithoutAWindowOrAFile) {
    TempDir dir;
    ScriptedDialogs dialogs;
    ObservedForm1 form(dir.Path(), dialogs);
    ScriptCancel(dialogs); // no log-in may follow: ScriptedDialogs fails on an unscripted one
    form.show();
    EXPECT_EQ(form.terminations, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(fs::exists(dir / kUsersFileName));
}

// A damaged catalogue the user would not have rebuilt: the program ends before any log-in,
// the main window never appears, and the data folder keeps its files as they were.
TEST(MainWindowStart, DeclinedRebuildOfADamagedCatalogueEndsWithoutAWindow) {
    TempDir dir;
    // Bytes that are not a catalogue, so the constructor finds the catalogue damaged.
    testing::WriteBytes(dir / kCatalogueFileName, "damaged");
    TArchivoVexamousers users;
    users.CreateUsersFile(dir / kUsersFileName, "jefe");
    const std::string usersBytes = testing::ReadBytes(dir / kUsersFileName);
    ScriptedDialogs dialogs;
    // The rebuild question comes during construction, before any show(); No declines the rebuild.
    dialogs.ExpectMessage(No);
    ObservedForm1 form(dir.Path(), dialogs);
    // Exactly one box was shown, already by the constructor.
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_TRUE(dialogs.LastMessage().contains(QStringLiteral("está dañado")));
    form.show(); // no log-in may follow: ScriptedDialogs fails on an unscripted one
    EXPECT_EQ(form.terminations, 1);
    EXPECT_FALSE(form.isVisible());
    // Declining leaves both files byte for byte as they were.
    EXPECT_EQ(testing::ReadBytes(dir / kCatalogueFileName), "damaged");
    EXPECT_EQ(testing::ReadBytes(dir / kUsersFileName), usersBytes);
    // And no side copy of the damaged catalogue is left under that name.
    EXPECT_FALSE(fs::exists(dir / "Vexamodat.bin.dañado"));
}

// The learning record is opened once, at the first show, before the log-in: a damaged one is
// asked about then, and the window comes up all the same when the user keeps it as it is.
TEST_F(MainWindowTest, ADamagedLearningRecordIsAskedAboutOnceBeforeTheLogIn) {
    // Text that is not a database, so opening the learning record fails.
    testing::WriteBytes(dir / kLearningFileName, "no es una base de datos");
    const std::string usersBytes = testing::ReadBytes(dir / kUsersFileName);
    ObservedForm1 form(dir.Path(), dialogs);
    // The constructor alone does not open the learning record.
    EXPECT_TRUE(dialogs.Messages().empty()) << "nothing is asked before the window is shown";
    // No keeps the damaged record as it is; the log-in comes after that box.
    dialogs.ExpectMessage(No);
    ScriptLogIn(dialogs, Choice::User, QStringLiteral("a1"), QStringLiteral("ana"));
    form.show();
    ASSERT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_TRUE(dialogs.LastMessage().contains(QStringLiteral("dañado 1")));
    // Once the record has been kept as it is, the window runs with no learning store at all.
    EXPECT_EQ(form.State().Learning(), nullptr);
    EXPECT_EQ(form.State().CurrentUserName(), QStringLiteral("ana"));

    // Another log-in does not ask again (an unscripted box would fail the test).
    dialogs.ExpectMessage(Yes);
    // Yes answers the log-out confirmation, and the administrator's log-in follows it.
    ScriptLogIn(dialogs, Choice::Administrator, QStringLiteral("jefe"));
    form.MenuCerrarSesionClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.State().CurrentRole(), kRoleAdministrator);
    // Neither the kept record nor the users file is touched by the second log-in.
    EXPECT_EQ(testing::ReadBytes(dir / kLearningFileName), "no es una base de datos");
    EXPECT_EQ(testing::ReadBytes(dir / kUsersFileName), usersBytes);
}

// "--learning-server" with nobody there: the first show says so, naming the server, and the
// record goes to the data folder's file.
TEST_F(MainWindowTest, ALearningServerThatCannotBeReachedGivesWayToTheFile) {
    // A folder inside the temporary one that does not exist, so no server can be listening there.
    const std::string nowhere = (dir / "sin-servidor").string();
    ObservedForm1 form(dir.Path(), dialogs);
    // A PostgreSQL connection URI whose host parameter names that folder as the place of the
    // server's socket.
    form.SetLearningServer(QString::fromStdString("postgresql://profe@/academia?host=" + nowhere));
    ScriptLogIn(dialogs, Choice::Administrator, QStringLiteral("jefe"));
    form.show();
    ASSERT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    // The failed connection is reported as a warning, and the start carries on.
    EXPECT_EQ(dialogs.Messages()[0].kind, MessageKind::Warning);
    // The text names the server as user@host/database, with the socket folder as the host.
    EXPECT_TRUE(dialogs.LastMessage().contains(
        QString::fromStdString("servidor de aprendizaje «profe@" + nowhere + "/academia»")))
        << dialogs.LastMessage().toStdString();
    ASSERT_NE(form.State().Learning(), nullptr);
    // The record then falls back to the SQLite file in the data folder, as Where() reports.
    EXPECT_EQ(form.State().Learning()->Where(), "SQLite: " + (dir / kLearningFileName).string());
}

// "Gestionar usuarios" reaches the learning record the start opened: deleting a user there
// deletes that user's answers and nobody else's.
TEST_F(MainWindowTest, DeletingAUserInTheManagementDeletesTheirAnswers) {
    auto form = AdministratorWindow();
    // The store the window opened at start-up; the rows below are written straight into it.
    LearningStore* learning = form->State().Learning();
    ASSERT_NE(learning, nullptr);
    // One answer for each of two users, the same in everything but the user, id and test id.
    std::vector<AnswerRow> rows(2);
    rows[0].user = "ana";
    rows[1].user = "Bruno";
    for (AnswerRow& row : rows) {
        row.id = NewUuid();
        // A key of 64 characters; only its length and sameness matter to this test.
        row.questionKey = std::string(64, 'e');
        row.subject = "Lengua";
        row.testId = NewUuid();
    }
    ASSERT_TRUE(learning->Record(rows)) << learning->ErrorText();
    // The callback plays the dialog in place of exec(): it fills the list, picks "ana", deletes
    // and closes.
    dialogs.ExpectExec([&](QDialog* dialog) {
        auto* history = qobject_cast<TFormHistorial*>(dialog);
        EXPECT_NE(history, nullptr);
        if (history == nullptr)
            return int(QDialog::Rejected);
        history->FormShow(); // as showing it would
        auto* list = Child<QListWidget>(dialog, "ListaUsuarios");
        // Exactly one row must match "ana", or the deletion below has nobody selected.
        const auto found = list->findItems(QStringLiteral("ana"), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        if (!found.isEmpty())
            list->setCurrentItem(found.front());
        // The deletion asks for confirmation, so the Yes is queued before the click that asks.
        dialogs.ExpectMessage(Yes);
        history->BotonEliminarUsuarioClick();
        return int(QDialog::Rejected);
    });
    form->MenuGestionarUsuariosClick();
    // Counts what Rows returns for one user name; a failing query fails the test too.
    const auto answersOf = [&](const char* user) {
        std::vector<AnswerRow> back;
        EXPECT_TRUE(learning->Rows({user, {}, INT64_MIN}, back));
        return back.size();
    };
    // Only ana's answer is gone; Bruno's one answer is untouched.
    EXPECT_EQ(answersOf("ana"), 0u);
    EXPECT_EQ(answersOf("Bruno"), 1u);
}

// Every file and folder under `folder` with its bytes (empty for a folder).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? testing::ReadBytes(entry.path()) : std::string();
    }
    return entries;
}

// One start-up of the background picture test: whether the catalogue is damaged, how the rebuild
// question is answered, and whether the program ends during construction.
struct PictureCase {
    const char* label;
    bool damaged;        // else no catalogue yet
    DialogButton answer; // to the damaged catalogue's question
    // True only when the damaged catalogue is not rebuilt.
    bool ends;
};

class MainWindowBackgroundPicture : public ::testing::TestWithParam<PictureCase> {};

// The background picture is copied from the resources folder into the data folder only when the
// start gets as far as a usable catalogue.
TEST_P(MainWindowBackgroundPicture, ComesOnlyOnceTheCatalogueIsRead) {
    const PictureCase& c = GetParam();
    TempDir dir;
    TempDir resources; // as an installation lays its shared files
    testing::WriteBytes(resources / kBackgroundPictureFileName, "picture");
    if (c.damaged)
        testing::WriteBytes(dir / kCatalogueFileName, "damaged");
    // A users file with administrator password "jefe", so the start never asks for a first run.
    TArchivoVexamousers users;
    users.CreateUsersFile(dir / kUsersFileName, "jefe");
    // Taken after every file is laid down, so an ending start must leave exactly this.
    const auto before = Snapshot(dir.Path());
    ScriptedDialogs dialogs;
    if (c.damaged)
        dialogs.ExpectMessage(c.answer);

    // This constructor also takes the folder of shared resources the picture is copied from.
    ObservedForm1 form(dir.Path(), resources.Path(), dialogs);
    if (c.ends) {
        // An ending start writes nothing at all: no picture and no catalogue.
        EXPECT_EQ(Snapshot(dir.Path()), before);
    } else {
        // A start that goes on has copied the picture's bytes and has a catalogue, either new or
        // rebuilt.
        EXPECT_EQ(testing::ReadBytes(dir / kBackgroundPictureFileName), "picture");
        EXPECT_TRUE(fs::exists(dir / kCatalogueFileName));
    }
}

// No catalogue yet goes on; a damaged one ends on No and goes on once rebuilt on Yes.
INSTANTIATE_TEST_SUITE_P(Catalogues, MainWindowBackgroundPicture,
                         ::testing::Values(PictureCase{"NoCatalogueYet", false, No, false},
                                           PictureCase{"DamagedAndRebuildDeclined", true, No, true},
                                           PictureCase{"DamagedAndRebuilt", true, Yes, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// What one log-in is expected to leave: role, user name, the user menu's caption and which items
// are shown.
struct RoleCase {
    const char* label;
    Choice choice;
    const char* userName;
    const char* password;
    // The number CurrentRole reports: -1 for the administrator, -2 for a guest, and for a user
    // that user's number, 0 for ana and 1 for Bruno.
    int role;
    const char* caption;
    bool administrator;
    // Whether "Historial" is shown: only for named users.
    bool historial;
    // Whether "Cambiar contraseña" is shown: for everyone but the guest.
    bool cambiarContrasena;
};

// The fixture's users file holds administrator "jefe" and the users ana with "a1" and Bruno with
// "b2".
const RoleCase kRoles[] = {
    {"Administrator", Choice::Administrator, "", "jefe", -1, "&Administrador", true, false, true},
    {"FirstUser", Choice::User, "ana", "a1", 0, "&Usuario", false, true, true},
    {"SecondUser", Choice::User, "Bruno", "b2", 1, "&Usuario", false, true, true},
    {"Guest", Choice::Guest, "", "", -2, "&Invitado", false, false, false},
};

class MainWindowRoles : public MainWindowTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(MainWindowRoles, LogInSetsRoleCaptionAndMenus) {
    const RoleCase& c = GetParam();
    ObservedForm1 form(dir.Path(), dialogs);
    // The password comes before the user name, which is empty for the administrator and the guest.
    ScriptLogIn(dialogs, c.choice, QString::fromUtf8(c.password), QString::fromUtf8(c.userName));
    form.show();

    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.State().CurrentRole(), c.role);
    EXPECT_EQ(form.State().CurrentUserName(), QString::fromUtf8(c.userName));
    EXPECT_EQ(form.MenuUsuario()->title(), QString::fromUtf8(c.caption));
    // The four administrator menus are shown for the administrator and hidden for every other
    // role.
    for (QMenu* menu :
         {form.MenuArchivo(), form.MenuExamen(), form.MenuMateria(), form.MenuHerramientas()}) {
        EXPECT_EQ(MenuShown(menu), c.administrator) << menu->title().toStdString();
    }
    // A hidden menu's shortcut must not work either.
    for (const char* name : {"MenuNuevaMateria", "MenuNuevoExamen", "MenuBuscarMateria",
                             "MenuNuevaPregunta", "MenuEliminarMateria", "MenuReiniciarTodas",
                             "MenuImportarMateria", "MenuExportarMateria", "MenuExportarTodas"}) {
        // Each of these must be disabled too, not only hidden, so that its shortcut does nothing.
        EXPECT_EQ(form.MenuItem(QString::fromLatin1(name))->isEnabled(), c.administrator) << name;
    }
    // Starting a test is open to every role.
    EXPECT_TRUE(form.MenuItem(QStringLiteral("MenuEmpezarTest"))->isEnabled());
    EXPECT_EQ(form.MenuItem(QStringLiteral("MenuGestionarUsuarios"))->isVisible(), c.administrator);
    EXPECT_EQ(form.MenuItem(QStringLiteral("MenuHistorial"))->isVisible(), c.historial);
    EXPECT_EQ(form.MenuItem(QStringLiteral("MenuGestionarUsuarios"))->isEnabled(), c.administrator);
    EXPECT_EQ(form.MenuItem(QStringLiteral("MenuHistorial"))->isEnabled(), c.historial);
    EXPECT_EQ(form.MenuItem(QStringLiteral("MenuCambiarContrasena"))->isVisible(),
              c.cambiarContrasena);
    // The subject search button follows the administrator menus.
    EXPECT_EQ(Child<QToolButton>(&form, "BuscarMateria")->isVisibleTo(&form), c.administrator);
    EXPECT_TRUE(form.MenuItem(QStringLiteral("MenuCerrarSesion"))->isVisible());
    EXPECT_TRUE(form.MenuItem(QStringLiteral("MenuSalir"))->isVisible());
    // A successful log-in never ends the program.
    EXPECT_EQ(form.terminations, 0);

    // Every role starts a test with Ctrl+T, even where "&Examen" is hidden. The bank is
    // empty, so the start ends in its message.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Cleared so that the counts below hold only the boxes these keys and buttons bring up.
    dialogs.ClearMessages();
    QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
    // With an empty bank the start answers with one box, which shows the shortcut reached it.
    ASSERT_EQ(dialogs.Messages().size(), 1u) << "Ctrl+T did not start a test";
    // So do the test documents: Ctrl+W, Ctrl+P and the buttons draw a test first.
    for (const char* name : {"MenuTestWord", "MenuTestImpresora", "MenuTestPdf"})
        EXPECT_TRUE(form.MenuItem(QString::fromLatin1(name))->isEnabled()) << name;
    QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier);
    // Each further shortcut adds one box to the count, since nothing was cleared in between.
    ASSERT_EQ(dialogs.Messages().size(), 2u) << "Ctrl+W did not draw a test";
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(dialogs.Messages().size(), 3u) << "Ctrl+P did not draw a test";
    for (const char* name : {"TestWord", "TestImpresora", "TestPdf"}) {
        dialogs.ClearMessages();
        // The main window's own button; the test window has buttons of the same names.
        QToolButton* button = nullptr;
        // The main window's own button is the one whose top-level window is the form.
        for (auto* candidate : form.findChildren<QToolButton*>(QString::fromLatin1(name)))
            if (candidate->window() == &form)
                button = candidate;
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        // Each button draws a test, and on the empty bank that ends in exactly one box.
        EXPECT_EQ(dialogs.Messages().size(), 1u) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(EachRole, MainWindowRoles, ::testing::ValuesIn(kRoles),
                         [](const auto& info) { return std::string(info.param.label); });

// A log-out followed by a guest's log-in takes away everything the administrator had.
TEST_F(MainWindowTest, LogOutAndGuestLogInHideTheAdministratorsMenus) {
    auto form = AdministratorWindow();
    ASSERT_TRUE(MenuShown(form->MenuMateria()));
    ASSERT_TRUE(form->MenuItem(QStringLiteral("MenuCambiarContrasena"))->isVisible());

    dialogs.ExpectMessage(Yes);
    ScriptLogIn(dialogs, Choice::Guest);
    // Triggering the action, not calling the slot, checks that the menu item is wired to the
    // log-out.
    form->MenuItem(QStringLiteral("MenuCerrarSesion"))->trigger();

    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->State().CurrentRole(), kRoleGuest);
    // A guest has no user name.
    EXPECT_TRUE(form->State().CurrentUserName().isEmpty());
    EXPECT_EQ(form->MenuUsuario()->title(), QStringLiteral("&Invitado"));
    EXPECT_FALSE(MenuShown(form->MenuArchivo()));
    EXPECT_FALSE(MenuShown(form->MenuMateria()));
    EXPECT_FALSE(form->MenuItem(QStringLiteral("MenuGestionarUsuarios"))->isVisible());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("MenuCambiarContrasena"))->isVisible());
    EXPECT_FALSE(form->MenuItem(QStringLiteral("MenuNuevaMateria"))->isEnabled());
}

// A named user after the administrator gets that user's number and keeps the name.
TEST_F(MainWindowTest, LogOutThenNamedUserKeepsTheUsersName) {
    auto form = AdministratorWindow();
    dialogs.ExpectMessage(Yes);
    ScriptLogIn(dialogs, Choice::User, QStringLiteral("b2"), QStringLiteral("Bruno"));
    form->MenuCerrarSesionClick();
    EXPECT_EQ(form->State().CurrentRole(), 1);
    EXPECT_EQ(form->State().CurrentUserName(), QStringLiteral("Bruno"));
    EXPECT_EQ(form->MenuUsuario()->title(), QStringLiteral("&Usuario"));
    EXPECT_TRUE(form->MenuItem(QStringLiteral("MenuHistorial"))->isVisible());
}

// The focus is on "TestGeneral" after the first log-in and after every later one.
TEST_F(MainWindowTest, EveryLogInLeavesTheFocusOnGeneral) {
    auto form = AdministratorWindow();
    QRadioButton* general = form->Lists().TestGeneral();
    QRadioButton* specific = form->Lists().TestEspecifico();
    ASSERT_EQ(general->objectName(), QStringLiteral("TestGeneral"));
    ASSERT_EQ(specific->objectName(), QStringLiteral("TestEspecifico"));
    EXPECT_EQ(form->focusWidget(), general);

    // Elsewhere before the log-out: the new log-in brings the focus back.
    specific->click();
    specific->setFocus();
    ASSERT_EQ(form->focusWidget(), specific);
    dialogs.ExpectMessage(Yes);
    ScriptLogIn(dialogs, Choice::User, QStringLiteral("a1"), QStringLiteral("ana"));
    form->MenuCerrarSesionClick();
    // The new log-in puts the focus back on "TestGeneral", wherever it was before.
    EXPECT_EQ(form->focusWidget(), general);
}

// Cancelling the first log-in ends the program with the window never shown.
TEST_F(MainWindowTest, CancelledLogInEndsTheProgramWithoutShowingTheWindow) {
    ObservedForm1 form(dir.Path(), dialogs);
    ScriptCancel(dialogs);
    form.show();
    EXPECT_EQ(form.terminations, 1);
    EXPECT_FALSE(form.isVisible());
}

// Cancelling the log-in that follows a log-out also ends the program and hides the window.
TEST_F(MainWindowTest, CancelledLogInAfterLogOutEndsTheProgram) {
    auto form = AdministratorWindow();
    dialogs.ExpectMessage(Yes);
    ScriptCancel(dialogs);
    form->MenuCerrarSesionClick();
    EXPECT_EQ(form->terminations, 1);
    EXPECT_FALSE(form->isVisible());
}

// One answer to the log-out confirmation and whether it should log out.
struct LogOutCase {
    DialogButton answer;
    bool loggedOut;
};

class MainWindowLogOut : public MainWindowTest, public ::testing::WithParamInterface<LogOutCase> {};

// Only Yes logs out; No and Cancel leave the administrator logged in and the menus as they were.
TEST_P(MainWindowLogOut, CerrarSesionAsksAndLogsOutOnlyOnYes) {
    auto form = AdministratorWindow();
    dialogs.ClearMessages();
    dialogs.ExpectMessage(GetParam().answer);
    // Only a log-out shows the log-in; ScriptedDialogs fails on one that was not scripted.
    if (GetParam().loggedOut)
        ScriptLogIn(dialogs, Choice::Guest);
    form->MenuItem(QStringLiteral("MenuCerrarSesion"))->trigger();

    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const auto& box = dialogs.Messages().front();
    // The box's text begins with a line break.
    EXPECT_EQ(box.text, QStringLiteral("\n¿Cerrar la sesión y cambiar de usuario?"));
    EXPECT_EQ(box.kind, MessageKind::Confirmation);
    EXPECT_EQ(box.buttons, Yes | No | Cancel);
    EXPECT_TRUE(form->isVisible());
    // After Yes the scripted guest log-in has run; otherwise the role is still the
    // administrator's.
    EXPECT_EQ(form->State().CurrentRole(), GetParam().loggedOut ? kRoleGuest : kRoleAdministrator);
    EXPECT_EQ(MenuShown(form->MenuMateria()), !GetParam().loggedOut);
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowLogOut,
                         ::testing::Values(LogOutCase{Yes, true}, LogOutCase{No, false},
                                           LogOutCase{Cancel, false}));

// Ctrl+Z reaches the same log-out confirmation; Cancel keeps the administrator logged in.
TEST_F(MainWindowTest, CerrarSesionShortcutReachesTheConfirmation) {
    auto form = AdministratorWindow();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    dialogs.ExpectMessage(Cancel);
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("\n¿Cerrar la sesión y cambiar de usuario?"));
    EXPECT_EQ(form->State().CurrentRole(), kRoleAdministrator);
}

// What happens to the window, one step at a time: a log-in (the first shows the window,
// later ones log out first) or a switch of the test mode.
enum class Step { Administrator, User, Guest, Specific, General };

// One case of the test: a name and the steps it runs in order.
struct RoleModeCase {
    const char* label;
    std::vector<Step> steps;
};

class MainWindowRoleAndMode : public MainWindowTest,
                              public ::testing::WithParamInterface<RoleModeCase> {};

// "Eliminar examen" is enabled only while the administrator is logged in and the lists are in
// general mode, after every step of each case.
TEST_P(MainWindowRoleAndMode, EliminarExamenOnlyForTheAdministratorInGeneralMode) {
    {
        Catalogue catalogue(dir.Path());
        ASSERT_TRUE(catalogue.LoadOrCreate());
        // Added beside the exam type the new catalogue already holds, so there are two; the check
        // at the end relies on that.
        ASSERT_TRUE(catalogue.AddExamType("Segundo"));
        // One subject, in exam type 0.
        ASSERT_TRUE(catalogue.AddSubject("Historia", 0));
    }
    ObservedForm1 form(dir.Path(), dialogs);
    // The mode buttons live in the lists panel, and clicking them switches its mode.
    auto* specific = Child<QRadioButton>(&form.Lists(), "TestEspecifico");
    auto* general = Child<QRadioButton>(&form.Lists(), "TestGeneral");
    QAction* eliminar = form.MenuItem(QStringLiteral("MenuEliminarExamen"));
    // False until the first log-in: that one comes through show(), every later one through a
    // log-out.
    bool shown = false;
    int index = 0;
    for (Step step : GetParam().steps) {
        if (step == Step::Specific || step == Step::General) {
            (step == Step::Specific ? specific : general)->click();
        } else {
            // A log-out asks first, so a Yes is queued ahead of its log-in.
            if (shown)
                dialogs.ExpectMessage(Yes); // "Cerrar sesión" asks first
            if (step == Step::Administrator)
                ScriptLogIn(dialogs, Choice::Administrator, QStringLiteral("jefe"));
            else if (step == Step::User)
                ScriptLogIn(dialogs, Choice::User, QStringLiteral("a1"), QStringLiteral("ana"));
            else
                ScriptLogIn(dialogs, Choice::Guest);
            if (shown)
                form.MenuCerrarSesionClick();
            else
                form.show();
            shown = true;
        }
        // The rule the menu item must keep after every step, read from the window's own state.
        const bool expected =
            form.State().CurrentRole() == kRoleAdministrator && !form.Lists().IsSpecificMode();
        EXPECT_EQ(eliminar->isEnabled(), expected) << "after step " << index;
        ++index;
    }

    // In specific mode the command does nothing, whoever is logged in, even when reached
    // around the disabled menu item: no box, and both exam types are still there.
    if (form.Lists().IsSpecificMode()) {
        dialogs.ClearMessages();
        // Both the disabled action and the panel's method are tried directly; neither may ask or
        // delete.
        eliminar->trigger();
        form.Lists().EliminarExamen();
        EXPECT_TRUE(dialogs.Messages().empty());
        Catalogue reread(dir.Path());
        ASSERT_TRUE(reread.LoadOrCreate());
        // Both exam types are still in the catalogue on disk.
        EXPECT_EQ(reread.ExamTypeCount(), 2);
    }
}

// Orders mixing log-ins and mode switches, so that each kind of step comes both before and after
// the other.
INSTANTIATE_TEST_SUITE_P(
    Orders, MainWindowRoleAndMode,
    ::testing::Values(
        RoleModeCase{"AdministratorThenSpecificThenGeneral",
                     {Step::Administrator, Step::Specific, Step::General}},
        RoleModeCase{"SpecificByAGuestThenAdministratorLogsIn",
                     {Step::Guest, Step::Specific, Step::Administrator}},
        RoleModeCase{"AdministratorInSpecificLogsInAgain",
                     {Step::Administrator, Step::Specific, Step::Administrator}},
        RoleModeCase{"SpecificThenUserThenGeneral",
                     {Step::Administrator, Step::Specific, Step::User, Step::General}},
        RoleModeCase{"GuestInGeneralThenAdministratorThenSpecific",
                     {Step::Guest, Step::General, Step::Administrator, Step::Specific}},
        RoleModeCase{"UserSwitchesBackAndForthThenAdministrator",
                     {Step::User, Step::Specific, Step::General, Step::Specific,
                      Step::Administrator, Step::General}}),
    [](const auto& info) { return std::string(info.param.label); });

// One answer to the exit confirmation and how many exit requests it should cause.
struct ExitCase {
    DialogButton answer;
    int exits;
};

class MainWindowExit : public MainWindowTest, public ::testing::WithParamInterface<ExitCase> {};

// "Salir" asks first and asks the program to end with code 0 only on Yes; the answer does not
// close or terminate the window.
TEST_P(MainWindowExit, SalirAsksAndEndsOnlyOnYes) {
    auto form = AdministratorWindow();
    dialogs.ClearMessages();
    dialogs.ExpectMessage(GetParam().answer);
    form->MenuItem(QStringLiteral("MenuSalir"))->trigger();

    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const auto& box = dialogs.Messages().front();
    EXPECT_EQ(box.text, QStringLiteral("\n¿Seguro que quieres dejar Vexamo?"));
    EXPECT_EQ(box.kind, MessageKind::Confirmation);
    EXPECT_EQ(box.buttons, Yes | No | Cancel);
    // exits counts the requests to end the program; exitCode is the code the last one carried.
    EXPECT_EQ(form->exits, GetParam().exits);
    if (GetParam().exits > 0) {
        EXPECT_EQ(form->exitCode, 0);
    }
    // Leaving through Salir is an exit, not a termination.
    EXPECT_EQ(form->terminations, 0);
    EXPECT_TRUE(form->isVisible()) << "no window is closed on the way out";
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowExit,
                         ::testing::Values(ExitCase{Yes, 1}, ExitCase{No, 0}, ExitCase{Cancel, 0}));

// Ctrl+X reaches the same exit confirmation; No leaves no exit request.
TEST_F(MainWindowTest, SalirShortcutReachesTheConfirmation) {
    auto form = AdministratorWindow();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    dialogs.ExpectMessage(No);
    QTest::keyClick(form.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("\n¿Seguro que quieres dejar Vexamo?"));
    EXPECT_EQ(form->exits, 0);
}

// The options button toggles between an open state, 663 pixels wide with the panel shown, and a
// closed one, 407 pixels wide with the panel hidden.
TEST_F(MainWindowTest, OptionsButtonTogglesCaptionWidthAndPanel) {
    auto form = AdministratorWindow();
    // The test window has a button of the same name: take the main window's own.
    auto* button =
        Child<QPushButton>(Child<QWidget>(form.get(), "PanelIzquierdo"), "BotonOpciones");
    auto* panel = Child<QWidget>(form.get(), "PanelOpciones");
    // With no settings file the options start open.
    EXPECT_EQ(button->text(), QStringLiteral("Opciones  <<"));
    EXPECT_EQ(form->width(), 663);
    EXPECT_TRUE(panel->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("Opciones  >>"));
    EXPECT_FALSE(form->OptionsOpen());
    EXPECT_EQ(form->width(), 407);
    EXPECT_FALSE(panel->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("Opciones  <<"));
    EXPECT_TRUE(form->OptionsOpen());
    EXPECT_EQ(form->width(), 663);
    EXPECT_TRUE(panel->isVisible());
    // The open panel holds the test's title edit and the question count control.
    EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("EditTitulo")), nullptr);
    EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("CheckerNumPreguntas")), nullptr);
}

// The options state, the width asked for and the width the window must end up with.
struct ResizeCase {
    bool open;
    int requested;
    int expected;
};

class MainWindowResize : public MainWindowTest, public ::testing::WithParamInterface<ResizeCase> {};

// A width above the state's width, 663 open or 407 closed, goes back to it; a smaller one is kept,
// and no panel moves or shrinks.
TEST_P(MainWindowResize, WiderThanTheStateAllowsSnapsBackNarrowerClipsThePanels) {
    auto form = AdministratorWindow();
    auto* left = Child<QWidget>(form.get(), "PanelIzquierdo");
    auto* options = Child<QWidget>(form.get(), "PanelOpciones");
    form->SetOptionsOpen(GetParam().open);
    // Lets the change of state reach the layout before the geometry is read.
    QApplication::processEvents();
    const QRect leftBefore = left->geometry();
    const QRect optionsBefore = options->geometry();

    // Only the width changes; the height stays as it was.
    form->resize(GetParam().requested, form->height());
    QApplication::processEvents();
    EXPECT_EQ(form->width(), GetParam().expected);

    // Narrower, nothing moves or shrinks: the lists keep their place and the options stay
    // beside them, their right-hand part cut off by the window's edge.
    EXPECT_EQ(left->geometry(), leftBefore);
    if (GetParam().open) {
        EXPECT_EQ(options->geometry(), optionsBefore);
        // The options panel starts to the right of the lists panel's last column of pixels.
        EXPECT_GT(options->mapTo(form.get(), QPoint(0, 0)).x(),
                  left->mapTo(form.get(), QPoint(left->width() - 1, 0)).x())
            << "the options panel lies over the lists";
        // The visible part of the panel is what lies left of the window's edge; at 500 pixels with
        // the panel at x, that is 500 - x, clamped between 0 and the panel's width.
        EXPECT_EQ(options->visibleRegion().boundingRect().width(),
                  std::clamp(form->width() - options->mapTo(form.get(), QPoint(0, 0)).x(), 0,
                             options->width()));
    }
}

// Open: 900 and 664 go back to 663, 500 and 300 are kept; closed: 663 and 408 go back to 407, 350
// is kept.
INSTANTIATE_TEST_SUITE_P(Widths, MainWindowResize,
                         ::testing::Values(ResizeCase{true, 900, 663}, ResizeCase{true, 664, 663},
                                           ResizeCase{true, 500, 500}, ResizeCase{true, 300, 300},
                                           ResizeCase{false, 663, 407}, ResizeCase{false, 408, 407},
                                           ResizeCase{false, 350, 350}));

// What stands in the data folder under the help file's name: nothing, a file or a folder.
enum class Chm { Absent, File, Folder };

struct HelpCase {
    const char* label;
    Chm chm;
    // What the desktop reports when asked to open the file.
    bool openSucceeds;
    // Whether the window hands the file to the desktop at all.
    bool desktopAsked;
    // Whether the built-in help window must be visible afterwards.
    bool ownWindow;
};

class MainWindowHelp : public MainWindowTest, public ::testing::WithParamInterface<HelpCase> {};

// The help file in the data folder is handed to the desktop when it is a file; the built-in help
// is shown when there is no such file or the desktop fails to open it.
TEST_P(MainWindowHelp, OpensTheChmWithTheDesktopOrElseShowsItsOwnHelp) {
    const HelpCase& c = GetParam();
    // The four bytes only make it a file; this test does not check them.
    if (c.chm == Chm::File)
        testing::WriteBytes(dir / "Vexamo.chm", "ITSF");
    if (c.chm == Chm::Folder)
        fs::create_directory(dir / "Vexamo.chm");
    auto form = AdministratorWindow();
    // Set before the menu is triggered, so the form's desktop hook returns this.
    form->openSucceeds = c.openSucceeds;
    dialogs.ClearMessages();
    form->MenuItem(QStringLiteral("MenuAyuda"))->trigger();

    // opened records each path handed to the desktop; a folder under that name is never handed
    // over.
    EXPECT_EQ(form->opened,
              c.desktopAsked ? std::vector<fs::path>{dir / "Vexamo.chm"} : std::vector<fs::path>{});
    EXPECT_EQ(form->FormAyuda().isVisible(), c.ownWindow);
    // None of the four ways ends in a message box.
    EXPECT_TRUE(dialogs.Messages().empty()) << dialogs.LastMessage().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, MainWindowHelp,
    ::testing::Values(HelpCase{"ChmOpens", Chm::File, true, true, false},
                      HelpCase{"ChmCannotBeOpened", Chm::File, false, true, true},
                      HelpCase{"NoChm", Chm::Absent, true, false, true},
                      HelpCase{"ChmIsAFolder", Chm::Folder, true, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

// F1 shows the built-in help even for a guest, and its text never sends the guest to a menu they
// cannot see.
TEST_F(MainWindowTest, F1ShowsTheBuiltInHelpWhichSendsNobodyToAHiddenMenu) {
    ObservedForm1 form(dir.Path(), dialogs);
    ScriptLogIn(dialogs, Choice::Guest);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F1);

    TFormAyuda& help = form.FormAyuda();
    ASSERT_TRUE(help.isVisible());
    EXPECT_EQ(help.objectName(), QStringLiteral("FormAyuda"));
    // Not modal, so the main window still works while the help is open.
    EXPECT_FALSE(help.isModal()) << "the help stays open beside the main window";
    auto* browser = Child<QTextBrowser>(&help, "TextoAyuda");
    const QString text = browser->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Hacer un test"))) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Cerrar sesión")));
    // The guest starts a test with Ctrl+T or the button; "Examen" is the administrator's.
    EXPECT_FALSE(text.contains(QStringLiteral("menú Examen > Empezar test")));
    EXPECT_TRUE(text.contains(QStringLiteral("El menú Examen es del administrador")));

    // Asked again, the one window comes back.
    help.close();
    form.MenuAyudaClick();
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(form.findChildren<TFormAyuda*>().size(), 1);
}

// The help names every shortcut of the menus, tells where the data really lives (the data
// folder rule and --data-folder, not the program's folder) and speaks to the user as "tú"
// like the rest of the program.
TEST_F(MainWindowTest, HelpNamesEveryShortcutTheDataFolderRuleAndSaysTu) {
    auto form = AdministratorWindow();
    form->MenuAyudaClick();
    TFormAyuda& help = form->FormAyuda();
    ASSERT_TRUE(help.isVisible());
    const QString text = Child<QTextBrowser>(&help, "TextoAyuda")->toPlainText();

    int shortcuts = 0;
    // Every action under the menu bar that has a shortcut; its portable text, such as "Ctrl+T",
    // must be written in the help.
    for (QAction* action : form->menuBar()->findChildren<QAction*>()) {
        if (action->shortcut().isEmpty())
            continue;
        ++shortcuts;
        const QString keys = action->shortcut().toString(QKeySequence::PortableText);
        EXPECT_TRUE(text.contains(keys))
            << keys.toStdString() << " " << action->text().toStdString();
    }
    // At least the eleven shortcuts kMenus lists: Ctrl+H, Z, X, E, T, W, P, M, B, A and F1.
    EXPECT_GE(shortcuts, 11) << "the menus were found";

    for (const char* told : {"--data-folder", "~/.local/share/vexamo", "settings.txt"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(told))) << told;
    // The help must not say that the data lives in the program's folder.
    EXPECT_FALSE(text.contains(QStringLiteral("en la carpeta del programa")));

    // Formal words are matched as whole words, with any case, and with Unicode rules so that \b
    // works around the accented "á".
    for (const char* formal : {"usted", "Elija", "Pulse", "verá", "podrá"}) {
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QString::fromUtf8(formal)),
                                      QRegularExpression::CaseInsensitiveOption |
                                          QRegularExpression::UseUnicodePropertiesOption);
        EXPECT_FALSE(word.match(text).hasMatch()) << formal;
    }
}

// Renders an icon at 16 by 16 pixels, so that two icons compare by their pixels.
QImage IconPicture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

// The printing buttons show the printer icon, which differs in pixels from the style's save icon.
TEST_F(MainWindowTest, PrintButtonsShowAPrinterNotAFloppyDisk) {
    auto form = AdministratorWindow();
    const QImage floppy =
        IconPicture(QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton));
    const QImage printer = IconPicture(PrinterIcon());
    // Without this the two checks below could pass with the wrong icon.
    ASSERT_NE(printer, floppy);
    // The main window's button and the running test's.
    for (QWidget* window :
         {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(&form->FormPregunta())}) {
        QToolButton* button = nullptr;
        for (auto* candidate :
             window->findChildren<QToolButton*>(QStringLiteral("TestImpresora"))) {
            if (candidate->window() == window)
                button = candidate;
        }
        ASSERT_NE(button, nullptr) << window->objectName().toStdString();
        EXPECT_EQ(IconPicture(button->icon()), printer) << window->objectName().toStdString();
    }
}

// A guest, who sees no Examen menu, can still draw a test and save it as a PDF with the button and
// send it to the word processor with Ctrl+W, all without any box.
TEST_F(MainWindowTest, AGuestTakesANewlyDrawnTestAsPdfAndToTheWordProcessor) {
    {
        Catalogue catalogue(dir.Path());
        ASSERT_TRUE(catalogue.LoadOrCreate());
        ASSERT_TRUE(catalogue.AddSubject("Historia", 0));
        const int subject = catalogue.FindSubject("Historia");
        std::string text;
        // Four questions, each a question line, four answers, a line "=" with the right answer's
        // letter, and a blank line, with CRLF line ends.
        for (int q = 0; q < 4; ++q)
            text +=
                "Pregunta " + std::to_string(q) + "\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=c\r\n\r\n";
        testing::WriteBytes(catalogue.QuestionFile(subject), text);
        // The index is rebuilt from the written file and the catalogue reread, so the subject
        // knows its four questions.
        ASSERT_TRUE(RebuildIndex(catalogue, subject));
        ASSERT_TRUE(catalogue.LoadCatalogue());
        // Puts the subject in exam type 0 with 3 as the first argument; the PDF check below
        // expects three questions.
        ASSERT_TRUE(catalogue.SetSubjectInExam(3, subject, 0));
    }
    ObservedForm1 form(dir.Path(), dialogs);
    ScriptLogIn(dialogs, Choice::Guest);
    form.show();
    ASSERT_EQ(form.State().CurrentRole(), kRoleGuest);
    TempDir temp;
    std::vector<fs::path> opened;
    // Documents go to a temporary root of their own, not to the system's.
    form.Documents().SetTempRoot(temp.Path());
    // The desktop hooks: the first accepts every path; the second records every file handed over
    // to be opened and reports success.
    form.Documents().SetDesktop({[](const fs::path&) { return true; },
                                 [&](const fs::path& file) {
                                     opened.push_back(file);
                                     return true;
                                 }});

    const fs::path pdf = dir / "examen.pdf";
    // The PDF's file name is scripted as the answer to the save dialog.
    dialogs.ExpectFileName(QString::fromStdString(pdf.string()));
    QToolButton* button = nullptr;
    for (auto* candidate : form.findChildren<QToolButton*>(QStringLiteral("TestPdf")))
        if (candidate->window() == &form)
            button = candidate;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(fs::exists(pdf));
    // The text of the PDF is only checked where a PDF-to-text tool is present.
    if (testing::HavePdfToText()) {
        const auto pages = testing::ReadPdfWords(pdf);
        // Two pages: the first with the questions, the last with the solutions.
        ASSERT_TRUE(pages && pages->size() == 2u);
        int questions = 0;
        for (const auto& word : pages->front().words)
            questions += word.text == "Pregunta";
        // Three of the four questions were drawn, so "Pregunta" appears three times on the first
        // page.
        EXPECT_EQ(questions, 3);
        EXPECT_TRUE(pages->back().Has("(solución)"));
        EXPECT_TRUE(pages->back().Has("3."));
    }

    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 1u);
    // Ctrl+W writes "test_tmp.rtf" under the temporary root and hands it to the desktop, once.
    EXPECT_EQ(opened[0].filename(), "test_tmp.rtf");
    EXPECT_NE(testing::ReadBytes(opened[0]).find("Pregunta"), std::string::npos);
    EXPECT_TRUE(dialogs.Messages().empty()) << dialogs.LastMessage().toStdString();
}

TEST_F(MainWindowTest, AboutBoxShowsVersionPictureAndClosesWithOk) {
    auto form = AdministratorWindow();
    // The About box's version, picture and Ok button are checked from inside exec.
    dialogs.ExpectExec([](QDialog* dialog) {
        EXPECT_NE(qobject_cast<TFormAcercaDe*>(dialog), nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Acerca de..."));
        bool version = false;
        bool picture = false;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            version = version || label->text() == QStringLiteral("Versión 0.99");
            picture = picture || !label->pixmap().isNull();
        }
        EXPECT_TRUE(version);
        EXPECT_TRUE(picture);
        auto* ok = Child<QPushButton>(dialog, "BotonOk");
        EXPECT_EQ(ok->text(), QStringLiteral("Ok"));
        // Clicking Ok accepts the dialog, so its result is what exec would have returned.
        ok->click();
        return dialog->result();
    });
    form->MenuItem(QStringLiteral("MenuAcercaDe"))->trigger();
    // The window's own About box keeps that result afterwards.
    EXPECT_EQ(form->FormAcercaDe().result(), QDialog::Accepted);
}

// The user menu's windows of our own: "¿Cómo voy?" for the user logged in, "Opciones del
// test" for whoever is.
TEST_F(MainWindowTest, UserMenuOpensComoVoyAndTheTestOptions) {
    // For a user, "¿Cómo voy?" and "Opciones del test" each open their own dialog, checked by type
    // and title.
    ObservedForm1 form(dir.Path(), dialogs);
    ScriptLogIn(dialogs, Choice::User, QStringLiteral("a1"), QStringLiteral("ana"));
    form.show();
    QString opened;
    dialogs.ExpectExec([&](QDialog* dialog) {
        opened = dialog->windowTitle();
        EXPECT_NE(qobject_cast<TFormComoVoy*>(dialog), nullptr);
        // Rejecting closes each dialog without changing anything.
        return int(QDialog::Rejected);
    });
    form.MenuItem(QStringLiteral("MenuComoVoy"))->trigger();
    EXPECT_EQ(opened, QStringLiteral("¿Cómo voy?"));
    dialogs.ExpectExec([&](QDialog* dialog) {
        opened = dialog->windowTitle();
        EXPECT_NE(qobject_cast<TestWindowOptionsDialog*>(dialog), nullptr);
        return int(QDialog::Rejected);
    });
    form.MenuItem(QStringLiteral("MenuOpcionesTest"))->trigger();
    EXPECT_EQ(opened, QStringLiteral("Opciones del test"));
}

// Changing the password rewrites only the logged-in user's entry in the users file.
TEST_F(MainWindowTest, CambiarContrasenaChangesTheLoggedInUsersPassword) {
    ObservedForm1 form(dir.Path(), dialogs);
    ScriptLogIn(dialogs, Choice::User, QStringLiteral("a1"), QStringLiteral("ana"));
    form.show();
    dialogs.ExpectExec([](QDialog* dialog) {
        auto* change = qobject_cast<TFormCambiarContrasena*>(dialog);
        EXPECT_NE(change, nullptr);
        if (change == nullptr)
            return int(QDialog::Rejected);
        // Run as showing the dialog would, before the fields are filled.
        change->FormShow();
        Child<QLineEdit>(change, "EditContrasenaActual")->setText(QStringLiteral("a1"));
        Child<QLineEdit>(change, "EditContrasena1")->setText(QStringLiteral("nueva"));
        Child<QLineEdit>(change, "EditContrasena2")->setText(QStringLiteral("nueva"));
        // The current password and the new one typed twice, then Ok.
        change->BotonOkClick();
        return change->result();
    });
    form.MenuItem(QStringLiteral("MenuCambiarContrasena"))->trigger();

    // The change is confirmed with one box.
    EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("\nSe ha cambiado la contraseña"));
    TArchivoVexamousers reread;
    reread.OpenUsersFile(dir / kUsersFileName);
    // Read back from disk: ana has the new password, Bruno and the administrator keep theirs.
    EXPECT_EQ(reread.GetUserPassword("ana"), "nueva");
    EXPECT_EQ(reread.GetUserPassword("Bruno"), "b2");
    EXPECT_EQ(reread.GetAdminPassword(), "jefe");
}

// With one subject the editor opens on subject 0, for adding new questions, not for editing.
TEST_F(MainWindowTest, AnadirPreguntasOpensTheEditorOnTheSelectedSubject) {
    // The subject is written before the window is made, so the window reads it at start-up.
    Catalogue catalogue(dir.Path());
    ASSERT_TRUE(catalogue.LoadOrCreate());
    ASSERT_TRUE(catalogue.AddSubject("Historia", 0));
    auto form = AdministratorWindow();
    dialogs.ExpectExec([](QDialog* dialog) {
        auto* editor = qobject_cast<TFormNuevaPregunta*>(dialog);
        EXPECT_NE(editor, nullptr);
        if (editor != nullptr) {
            EXPECT_EQ(editor->SubjectNumber(), 0);
            EXPECT_FALSE(editor->IsEditMode());
        }
        return int(QDialog::Rejected);
    });
    form->MenuItem(QStringLiteral("MenuNuevaPregunta"))->trigger();
}

// Right-clicking the second row of the list of subjects left out of the exam both opens its pop-up
// and selects that row, so the pop-up and the menu item open the editor on subject 1.
TEST_F(MainWindowTest, AnadirPreguntasFromTheListPopupOpensTheEditorOnTheClickedSubject) {
    Catalogue catalogue(dir.Path());
    ASSERT_TRUE(catalogue.LoadOrCreate());
    ASSERT_TRUE(catalogue.AddSubject("Arte", 0));
    ASSERT_TRUE(catalogue.AddSubject("Cine", 0));
    auto form = AdministratorWindow();
    auto* out = Child<QTableWidget>(form.get(), "ListaMateriasOut");
    ASSERT_EQ(out->rowCount(), 2);
    // The centre of the first cell of row 1, which holds "Cine".
    QTest::mouseClick(out->viewport(), Qt::RightButton, {},
                      out->visualItemRect(out->item(1, 0)).center());
    // Two execs are queued, one for each opening below, in the order they happen.
    for (int open = 0; open < 2; ++open) // the pop-up, then Ctrl+A's menu item
        dialogs.ExpectExec([](QDialog* dialog) {
            auto* editor = qobject_cast<TFormNuevaPregunta*>(dialog);
            EXPECT_NE(editor, nullptr);
            if (editor != nullptr) {
                EXPECT_EQ(editor->SubjectNumber(), 1) << "Cine";
            }
            return int(QDialog::Rejected);
        });
    Child<QAction>(form.get(), "NuevaPreguntaOut")->trigger();
    form->MenuItem(QStringLiteral("MenuNuevaPregunta"))->trigger();
}

// Importing puts the new subject in the list of subjects left out, unless the import starts from
// the pop-up of the included list, where it joins the exam type shown.
TEST_F(MainWindowTest, SubjectsAreImportedFromTheMenuAndTheIncludedListPopup) {
    Catalogue catalogue(dir.Path());
    ASSERT_TRUE(catalogue.LoadOrCreate());
    ASSERT_TRUE(catalogue.AddSubject("Arte", 0));
    TempDir files;
    // One question with four answers and A as the right one, in the bank's text form.
    const std::string record = "Uno?\r\na\r\nb\r\nc\r\nd\r\n=A\r\n\r\n";
    auto mtr = [&](const std::string& name) {
        const fs::path path = files / (name + ".mtr");
        // A file built from a subject record, eight fixed bytes and the question text; only the
        // name changes between files.
        testing::WriteBytes(path, BuildMtr(SubjectRecord::Make(name, 1),
                                           std::string("\1\0\0\0\0\0\0\0", 8), record));
        return QString::fromStdString(path.string());
    };
    auto form = AdministratorWindow();
    dialogs.ClearMessages();
    // The texts of the first column of the named table, skipping empty rows.
    auto names = [&](const char* list) {
        auto* table = Child<QTableWidget>(form.get(), list);
        QStringList out;
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0))
                out << table->item(row, 0)->text();
        return out;
    };

    // The file name dialog is answered with the new file's path.
    dialogs.ExpectFileName(mtr("Cine"));
    form->MenuItem(QStringLiteral("MenuImportarMateria"))->trigger();
    EXPECT_EQ(dialogs.LastMessage(),
              QStringLiteral("\nLa materia \"Cine\" se ha importado correctamente"));
    EXPECT_TRUE(names("ListaMateriasOut").contains(QStringLiteral("Cine")));
    EXPECT_FALSE(names("ListaMateriasIn").contains(QStringLiteral("Cine")));

    // The included list's pop-up: the new subject joins the exam type on show.
    auto* in = Child<QTableWidget>(form.get(), "ListaMateriasIn");
    // A right click near the top-left corner of the included list, where there may be no row,
    // still opens its pop-up.
    QTest::mouseClick(in->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    dialogs.ExpectFileName(mtr("Danza"));
    Child<QAction>(form.get(), "ImportarMateriaPopUpIn")->trigger();
    EXPECT_TRUE(names("ListaMateriasIn").contains(QStringLiteral("Danza")));
    // Arte is 0 and Cine 1, so Danza is subject 2.
    EXPECT_EQ(form->State().GetCatalogue().FindSubject("Danza"), 2);
    // And exam type 0 now includes it.
    EXPECT_TRUE(form->State().GetCatalogue().examTypes[0].IsIncluded(2));
}

// A file handed over by a second start goes through the real import, not only the queue.
TEST_F(MainWindowTest, AHandedOverSubjectFileIsImportedAtTheNextTick) {
    // The queued file really goes through the import, with the same result as the menu item.
    TempDir files;
    const fs::path path = files / "Cine.mtr";
    testing::WriteBytes(path,
                        BuildMtr(SubjectRecord::Make("Cine", 1), std::string("\1\0\0\0\0\0\0\0", 8),
                                 "Uno?\r\na\r\nb\r\nc\r\nd\r\n=A\r\n\r\n"));
    auto form = AdministratorWindow();
    dialogs.ClearMessages();
    form->ReceiveParameters({QString::fromStdString(path.string())});
    // Receiving only queues the file; the catalogue is unchanged until the timer fires.
    EXPECT_EQ(form->State().GetCatalogue().FindSubject("Cine"), -1); // nothing before the tick
    // The timer's slot is called directly, not waited for.
    form->Imports().TimerImportarMateriasTimer();
    EXPECT_EQ(dialogs.LastMessage(),
              QStringLiteral("\nLa materia \"Cine\" se ha importado correctamente"));
    const int subject = form->State().GetCatalogue().FindSubject("Cine");
    ASSERT_GE(subject, 0);
    EXPECT_EQ(form->State().GetCatalogue().subjects[subject].QuestionCount(), 1u);
    // The queue is emptied once it has been handed to the import.
    EXPECT_TRUE(form->PendingImports().isEmpty());
}

// Right-clicking row 1 makes the export from the pop-up take Cine, not the first subject.
TEST_F(MainWindowTest, TheListPopupExportsTheSubjectOfItsRow) {
    Catalogue catalogue(dir.Path());
    ASSERT_TRUE(catalogue.LoadOrCreate());
    ASSERT_TRUE(catalogue.AddSubject("Arte", 0));
    ASSERT_TRUE(catalogue.AddSubject("Cine", 0));
    auto form = AdministratorWindow();
    dialogs.ClearMessages();
    auto* out = Child<QTableWidget>(form.get(), "ListaMateriasOut");
    QTest::mouseClick(out->viewport(), Qt::RightButton, {},
                      out->visualItemRect(out->item(1, 0)).center());
    TempDir files;
    // The path answers the save dialog; the file is read back below.
    dialogs.ExpectFileName(QString::fromStdString((files / "c.mtr").string()));
    Child<QAction>(form.get(), "ExportarMateriaPopUpOut")->trigger();
    EXPECT_EQ(dialogs.LastMessage(),
              QStringLiteral("\nLa materia \"Cine\" se ha exportado correctamente"));
    MtrContents contents;
    std::string why;
    // The written file reads back as a subject file named Cine.
    ASSERT_TRUE(ReadMtr(files / "c.mtr", contents, why)) << why;
    EXPECT_EQ(contents.Name(), "Cine");
}

// Exporting questions from the pop-up writes the clicked subject in Aiken format when that filter
// is chosen.
TEST_F(MainWindowTest, ExportarPreguntasFromTheListPopupExportsTheClickedSubject) {
    Catalogue catalogue(dir.Path());
    ASSERT_TRUE(catalogue.LoadOrCreate());
    ASSERT_TRUE(catalogue.AddSubject("Arte", 0));
    ASSERT_TRUE(catalogue.AddSubject("Cine", 0));
    // One question, four answers, B right; only subject 1 has questions, so the output shows which
    // subject was taken.
    testing::WriteBytes(catalogue.QuestionFile(1), "Q\r\na\r\nb\r\nc\r\nd\r\n=B\r\n\r\n");
    ASSERT_TRUE(RebuildIndex(catalogue, 1));
    auto form = AdministratorWindow();
    auto* out = Child<QTableWidget>(form.get(), "ListaMateriasOut");
    ASSERT_EQ(out->rowCount(), 2);
    QTest::mouseClick(out->viewport(), Qt::RightButton, {},
                      out->visualItemRect(out->item(1, 0)).center());
    const auto target = dir.Path() / "cine.txt";
    dialogs.ExpectFileName(QString::fromStdString(target.string()));
    // The filter picked in the save dialog chooses the format.
    dialogs.ExpectSelectedFilter(QStringLiteral("Aiken (*.txt)"));
    Child<QAction>(form.get(), "ExportarPreguntasPopUpOut")->trigger();
    // CRLF lines become LF, the answers get letters A) to D), and "=B" becomes "ANSWER: B", with a
    // blank line after the question.
    EXPECT_EQ(testing::ReadBytes(target), "Q\nA) a\nB) b\nC) c\nD) d\nANSWER: B\n\n");
}

// With no subjects the command explains in one box instead of opening the editor.
TEST_F(MainWindowTest, AnadirPreguntasWithoutSubjectsExplainsInsteadOfOpening) {
    auto form = AdministratorWindow();
    dialogs.ClearMessages();
    form->MenuItem(QStringLiteral("MenuNuevaPregunta"))->trigger();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages().front().text,
              QStringLiteral("\nNo hay ninguna materia a la que añadir preguntas."));
}

// What each menu item must look like for the administrator, and the title of the menu that holds
// it.
struct MenuCase {
    const char* name;
    const char* menu;
    const char* caption;
    // The two items of the "Nuevo" submenu carry their keys only in the caption, after a tab, so
    // Ctrl+E and Ctrl+M belong solely to the Examen and Materia items.
    const char* shortcut; // portable text, "" for none
    // False only for "Historial", which the administrator does not have.
    bool enabledForAdministrator;
};

// Twenty-six items, in the order of their menus.
const MenuCase kMenus[] = {
    {"MenuGestionarUsuarios", "&Administrador", "Gestionar usuarios...", "", true},
    {"MenuHistorial", "&Administrador", "Historial...", "Ctrl+H", false},
    {"MenuCambiarContrasena", "&Administrador", "Cambiar contraseña...", "", true},
    {"MenuCerrarSesion", "&Administrador", "Cerrar sesión", "Ctrl+Z", true},
    {"MenuSalir", "&Administrador", "Salir del programa", "Ctrl+X", true},
    {"MenuNuevoExamenArchivo", "Nuevo", "Examen\tCtrl+E", "", true},
    {"MenuNuevaMateriaArchivo", "Nuevo", "Materia\tCtrl+M", "", true},
    {"MenuImportarMateria", "&Archivo", "Importar materia...", "", true},
    {"MenuExportarMateria", "&Archivo", "Exportar materia...", "", true},
    {"MenuExportarTodas", "&Archivo", "Exportar todas las materias...", "", true},
    {"MenuImportarPreguntas", "&Archivo", "Importar preguntas...", "", true},
    {"MenuExportarPreguntas", "&Archivo", "Exportar preguntas...", "", true},
    {"MenuNuevoExamen", "&Examen", "Nuevo examen", "Ctrl+E", true},
    {"MenuEliminarExamen", "&Examen", "Eliminar examen", "", true},
    {"MenuEmpezarTest", "&Examen", "Empezar test...", "Ctrl+T", true},
    {"MenuTestWord", "&Examen", "Exportar a Word...", "Ctrl+W", true},
    {"MenuTestImpresora", "&Examen", "Imprimir test...", "Ctrl+P", true},
    {"MenuTestPdf", "&Examen", "Guardar como PDF...", "", true},
    {"MenuNuevaMateria", "&Materia", "Nueva materia", "Ctrl+M", true},
    {"MenuEliminarMateria", "&Materia", "Eliminar materia", "", true},
    {"MenuBuscarMateria", "&Materia", "Buscar materia...", "Ctrl+B", true},
    {"MenuNuevaPregunta", "&Materia", "Añadir preguntas...", "Ctrl+A", true},
    {"MenuReiniciarTodas", "&Herramientas", "Reiniciar todas las materias", "", true},
    {"MenuDetectarErrores", "&Herramientas", "Detectar y reparar errores", "", true},
    {"MenuAyuda", "&Info", "Ayuda...", "F1", true},
    {"MenuAcercaDe", "&Info", "Acerca de...", "", true},
};

class MainWindowMenus : public MainWindowTest, public ::testing::WithParamInterface<MenuCase> {};

// Each item has its object name, caption, shortcut and state, and sits in the menu of the given
// title.
TEST_P(MainWindowMenus, ItemHasItsCaptionShortcutAndPlace) {
    const MenuCase& c = GetParam();
    auto form = AdministratorWindow();
    QAction* item = form->MenuItem(QString::fromLatin1(c.name));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->objectName(), QString::fromLatin1(c.name));
    EXPECT_EQ(item->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText),
              QString::fromLatin1(c.shortcut));
    EXPECT_EQ(item->isEnabled(), c.enabledForAdministrator);
    // The menu that holds it.
    bool placed = false;
    // Any menu of the window with the title and the item counts, the "Nuevo" submenu included.
    for (QMenu* menu : form->findChildren<QMenu*>()) {
        if (menu->title() == QString::fromUtf8(c.menu) && menu->actions().contains(item))
            placed = true;
    }
    EXPECT_TRUE(placed) << c.menu;
}

INSTANTIATE_TEST_SUITE_P(Items, MainWindowMenus, ::testing::ValuesIn(kMenus),
                         [](const auto& info) { return std::string(info.param.name); });

// The menu bar's titles and the order of three menus' items, separators written as "-".
TEST_F(MainWindowTest, MenuBarOrderAndSeparators) {
    auto form = AdministratorWindow();
    QStringList titles;
    for (QAction* action : form->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&Administrador", "&Archivo", "&Examen", "&Materia",
                                   "&Herramientas", "&Info"}));
    // One string for each action of a menu, "-" standing for a separator.
    auto layout = [](QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    };
    EXPECT_EQ(layout(form->MenuUsuario()),
              (QStringList{"Gestionar usuarios...", "Historial...", "¿Cómo voy?...",
                           "Opciones del test...", "Cambiar contraseña...", "-", "Cerrar sesión",
                           "Salir del programa"}));
    EXPECT_EQ(layout(form->MenuArchivo()),
              (QStringList{"Nuevo", "-", "Importar materia...", "Exportar materia...",
                           "Exportar todas las materias...", "-", "Importar preguntas...",
                           "Exportar preguntas..."}));
    EXPECT_EQ(layout(form->MenuExamen()),
              (QStringList{"Nuevo examen", "Eliminar examen", "-", "Empezar test...",
                           "Exportar a Word...", "Imprimir test...", "Guardar como PDF..."}));
}

// Only names ending in ".mtr", in any case, are queued; a bare "mtr" and a ".txt" file are left
// out. A later call adds to the end of the queue.
TEST_F(MainWindowTest, ParametersFromASecondStartQueueTheSubjectFiles) {
    auto form = AdministratorWindow();
    form->ReceiveParameters({QStringLiteral("/tmp/a.mtr"), QStringLiteral("notas.txt"),
                             QStringLiteral("B.MTR"), QStringLiteral("mtr"),
                             QStringLiteral("c.Mtr")});
    form->ReceiveParameters({QStringLiteral("d.mtr")});
    // Five names from the first call keep three, in their order, and the second call adds "d.mtr".
    EXPECT_EQ(form->PendingImports(), (QStringList{"/tmp/a.mtr", "B.MTR", "c.Mtr", "d.mtr"}));
    EXPECT_TRUE(form->isVisible());
}

// Records the windows raised, in order.
class RaisedWindows : public QObject {
  public:
    std::vector<QObject*> raised;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange)
            raised.push_back(watched);
        return false;
    }
};

// Which modal window, if any, is open when the hand-over arrives, and whether the main window is
// minimized under it.
enum class Front { None, Dialog, AboutBox, AboutBoxOverMinimized };

struct FrontCase {
    const char* label;
    Front open;
};

class MainWindowHandOver : public MainWindowTest,
                           public ::testing::WithParamInterface<FrontCase> {};

// A hand-over raises the window that can take input: the modal one if there is one, else the main
// window, exactly once, with the main window no longer minimized and the file queued.
TEST_P(MainWindowHandOver, BringsTheModalWindowToTheFrontNeverTheMainWindowOverIt) {
    auto form = AdministratorWindow();
    QDialog dialog(form.get());
    QWidget* modal = nullptr;
    switch (GetParam().open) {
    case Front::None:
        break;
    case Front::Dialog:
        modal = &dialog;
        break;
    case Front::AboutBoxOverMinimized:
        form->showMinimized();
        // Minimized first, then the About box as in the next case.
        [[fallthrough]];
    case Front::AboutBox:
        modal = &form->FormAcercaDe();
        break;
    }
    if (modal != nullptr) {
        // Shown as exec() shows it, without a loop of its own.
        modal->setWindowModality(Qt::ApplicationModal);
        modal->show();
        // The modal window must be the active modal one before the hand-over.
        ASSERT_EQ(QApplication::activeModalWidget(), modal);
    }
    RaisedWindows windows;
    // Installed after the modal window is shown, so only raises caused by the hand-over are
    // recorded.
    form->installEventFilter(&windows);
    if (modal != nullptr)
        modal->installEventFilter(&windows);

    form->ReceiveParameters({QStringLiteral("/a/uno.mtr")});
    // Lets the raise and activation run before they are checked.
    QApplication::processEvents();
    QWidget* front = modal != nullptr ? modal : form.get();
    // One raise, of the front window alone, so the main window never comes up over the modal one.
    EXPECT_EQ(windows.raised, std::vector<QObject*>{front});
    EXPECT_EQ(QApplication::activeWindow(), front);
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(form->PendingImports(), QStringList{"/a/uno.mtr"});
    if (modal != nullptr)
        modal->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, MainWindowHandOver,
    ::testing::Values(FrontCase{"NoModalWindow", Front::None}, FrontCase{"Dialog", Front::Dialog},
                      FrontCase{"AboutBox", Front::AboutBox},
                      FrontCase{"AboutBoxOverMinimizedMainWindow", Front::AboutBoxOverMinimized}),
    [](const auto& info) { return std::string(info.param.label); });

// A separate process sends twelve names to a listener in this process; the window must receive the
// whole list in one run, in its order.
TEST_F(MainWindowTest, SecondStartInAnotherProcessReachesTheImportQueueWhole) {
    auto form = AdministratorWindow();
    std::vector<QStringList> imported;
    // The runner replaces the real import and records each list it is handed.
    form->Imports().SetRunner([&](const QStringList& files) { imported.push_back(files); });
    // The process id makes the server name unique to this run of the tests.
    SingleInstance guard(
        QStringLiteral("vexamo-mainwindow-test-%1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(guard.Listen());
    // The listener's received parameters go straight to the window, as in the program.
    QObject::connect(&guard, &SingleInstance::ParametersReceived, form.get(),
                     &TForm1::ReceiveParameters);

    QStringList parameters;
    for (int i = 0; i < 12; ++i)
        parameters << QStringLiteral("/datos/tema%1.mtr").arg(i);
    // Two much longer names, of 301 and 1005 characters, among the ten short ones.
    parameters[2] = QStringLiteral("/") + QString(296, QLatin1Char('a')) + QStringLiteral(".mtr");
    parameters[3] = QStringLiteral("/") + QString(1000, QLatin1Char('b')) + QStringLiteral(".mtr");
    // The sender takes the server name, "10000" and the names; its exit code must be 0.
    EXPECT_EQ(RunProcess(QStringLiteral(VEXAMO_SINGLE_INSTANCE_SENDER),
                         QStringList{guard.ServerName(), QStringLiteral("10000")} + parameters),
              0);
    // The timer may have ticked while the second start ran; if not, tick it now.
    if (imported.empty())
        form->Imports().TimerImportarMateriasTimer();
    ASSERT_EQ(imported.size(), 1u);
    // One list, equal to the one sent, name for name.
    EXPECT_EQ(imported.front(), parameters);
    EXPECT_TRUE(form->PendingImports().isEmpty());
}

struct HistoryMenuCase {
    const char* label;
    Choice choice;
    const char* userName;
    const char* password;
    const char* item;
    const char* caption;
    int width;
};

class MainWindowHistory : public MainWindowTest,
                          public ::testing::WithParamInterface<HistoryMenuCase> {};

TEST_P(MainWindowHistory, MenuItemOpensTheHistoryWindowForTheRole) {
    const HistoryMenuCase& c = GetParam();
    ObservedForm1 form(dir.Path(), dialogs);
    ScriptLogIn(dialogs, c.choice, QString::fromUtf8(c.password), QString::fromUtf8(c.userName));
    form.show();
    QString caption;
    int width = 0;
    dialogs.ExpectExec([&](QDialog* dialog) {
        EXPECT_EQ(dialog, &form.FormHistorial());
        caption = dialog->windowTitle();
        width = dialog->width();
        return int(QDialog::Accepted);
    });
    form.MenuItem(QString::fromLatin1(c.item))->trigger();
    EXPECT_EQ(caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(width, c.width);
}

INSTANTIATE_TEST_SUITE_P(
    Roles, MainWindowHistory,
    ::testing::Values(HistoryMenuCase{"OwnHistory", Choice::User, "ana", "a1", "MenuHistorial",
                                      "Historial de ana", TFormHistorial::kOwnHistoryWidth},
                      HistoryMenuCase{"Management", Choice::Administrator, "", "jefe",
                                      "MenuGestionarUsuarios", "Gestionar usuarios",
                                      TFormHistorial::kManagementWidth}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MainWindowTest, PuntosDebilesOpensFromTheHistoryAndItsTestStartsInTheOptionsPanel) {
    ObservedForm1 form(dir.Path(), dialogs);
    ScriptLogIn(dialogs, Choice::User, QStringLiteral("a1"), QStringLiteral("ana"));
    form.show();
    // The history window's button opens the window for the user whose history it shows.
    std::string shownFor;
    dialogs.ExpectExec([&](QDialog* dialog) {
        EXPECT_EQ(dialog, &form.FormHistorial());
        dialog->show(); // fills the list with the user
        auto* button = Child<QPushButton>(dialog, "BotonPuntosDebiles");
        EXPECT_FALSE(button->isHidden());
        dialogs.ExpectExec([&](QDialog* inner) {
            EXPECT_EQ(inner, &form.FormPuntosDebiles());
            shownFor = form.FormPuntosDebiles().User();
            return int(QDialog::Rejected);
        });
        button->click();
        dialog->close();
        return int(QDialog::Accepted);
    });
    form.MenuItem(QStringLiteral("MenuHistorial"))->trigger();
    EXPECT_EQ(shownFor, "ana");

    // Its test request reaches the test options once control is back in the event loop: the
    // questions are looked for in the learning record (here, a key no answer names).
    dialogs.ClearMessages();
    ASSERT_NE(form.State().Learning(), nullptr);
    Q_EMIT form.FormPuntosDebiles().TestOfMostFailedRequested({QString(64, QLatin1Char('a'))});
    EXPECT_TRUE(dialogs.Messages().empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.LastMessage(),
              QStringLiteral("\nEsas preguntas ya no están en sus materias."));
}

// The real program started in a working folder with --data-folder hands its files to the copy that
// owns that data folder, and ends with code 0.
TEST(MainWindowSecondStart, TheProgramHandsOverToTheCopyOwningItsDataFolderAndEnds) {
    TempDir base;
    for (const char* folder : {"datos", "otra instalacion", "trabajo"}) {
        fs::create_directories(base / folder);
    }
    // Turns a filesystem path into the QString form the server names are made from.
    const auto text = [](const fs::path& path) { return QFile::decodeName(path.c_str()); };
    // Two installations side by side, each owning its data folder.
    SingleInstance owner(SingleInstance::ServerNameFor(text(base / "datos")));
    ASSERT_TRUE(owner.Listen());
    SingleInstance beside(SingleInstance::ServerNameFor(text(base / "otra instalacion")));
    ASSERT_TRUE(beside.Listen());
    QSignalSpy received(&owner, &SingleInstance::ParametersReceived);
    QSignalSpy receivedBeside(&beside, &SingleInstance::ParametersReceived);

    // The second start runs here, so "../datos/" names the owner's folder.
    const QString work = text(base / "trabajo");
    // The file names come before and after the option; the option and its value are not handed
    // over.
    EXPECT_EQ(RunProcess(QStringLiteral(VEXAMO_PROGRAM),
                         {QStringLiteral("uno.mtr"), QStringLiteral("--data-folder"),
                          QStringLiteral("../datos/"), QStringLiteral("/abs/dos")},
                         work),
              0);
    // The owner receives exactly one list.
    ASSERT_EQ(received.count(), 1);
    // Relative names mean the second start's folder, which the running copy does not share.
    const QString workSeen = QFileInfo(work).canonicalFilePath();
    // The relative "uno.mtr" arrives completed with the canonical working folder, and the absolute
    // "/abs/dos" as given.
    EXPECT_EQ(received.at(0).at(0).toStringList(),
              (QStringList{workSeen + QStringLiteral("/uno.mtr"), QStringLiteral("/abs/dos")}));
    // The copy owning the other folder receives nothing.
    EXPECT_EQ(receivedBeside.count(), 0);
}

} // namespace
} // namespace vexamo
