// The log-in cycle on its own: the first run's users file, the log-in's answer and the
// question before a log-out, over a session state and the two log-in windows, no main window.

#include "app/LogInCycle.h"

#include "MainWindowTestSupport.h"
#include "app/SessionState.h"
#include "users/TFormInicioSesion.h"
#include "users/TFormNuevoAdministrador.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace vexamo::testing {
namespace {
namespace fs = std::filesystem;

class LogInCycleTest : public ::testing::Test {
  protected:
    // The cycle over `folder`, which holds the data (the temporary folder by default).
    void Open(const fs::path& folder) {
        // The state is built first because both windows are made from its users, and the cycle
        // refers to the state and both windows. Every window shares the scripted dialogs and takes
        // `window` as its parent.
        state = std::make_unique<SessionState>(folder, dialogs);
        firstRun = std::make_unique<TFormNuevoAdministrador>(state->Users(), dialogs, &window);
        logIn = std::make_unique<TFormInicioSesion>(state->Users(), dialogs, &window);
        cycle = std::make_unique<LogInCycle>(*state, *firstRun, *logIn, &window);
    }
    void OpenWithUsers() {
        // Writes the users file before the cycle opens, so EnsureUsersFile finds it and asks
        // nothing. AddUser answers 1 and then 2, yet the log-in list places "ana" at 0 and "Bruno"
        // at 1.
        TArchivoVexamousers users;
        users.CreateUsersFile(dir / kUsersFileName, "jefe");
        ASSERT_EQ(users.AddUser("Bruno", "b2"), 1);
        ASSERT_EQ(users.AddUser("ana", "a1"), 2);
        Open(dir.Path());
    }

    // Members are destroyed in reverse order, so the cycle and the windows go before the `window`
    // and `dialogs` they point at.
    TempDir dir;
    ScriptedDialogs dialogs;
    QWidget window;
    std::unique_ptr<SessionState> state;
    std::unique_ptr<TFormNuevoAdministrador> firstRun;
    std::unique_ptr<TFormInicioSesion> logIn;
    std::unique_ptr<LogInCycle> cycle;
};

TEST_F(LogInCycleTest, TheFirstRunCreatesTheUsersFileWithTheAdministratorsPassword) {
    Open(dir.Path());
    ScriptFirstRun(dialogs, QStringLiteral("Secreta1"));
    ASSERT_TRUE(cycle->EnsureUsersFile());
    ASSERT_TRUE(fs::exists(dir / kUsersFileName));
    TArchivoVexamousers reread;
    reread.OpenUsersFile(dir / kUsersFileName);
    EXPECT_EQ(reread.GetAdminPassword(), "Secreta1");
    // A freshly created file holds the administrator's password and no named users.
    EXPECT_TRUE(reread.ListUsers().empty());
    // The file is there now: no question the next time.
    EXPECT_TRUE(cycle->EnsureUsersFile());
    // And the administrator logs in with the new password.
    ScriptLogIn(dialogs, Choice::Administrator, QStringLiteral("Secreta1"));
    ASSERT_TRUE(cycle->LogIn());
    EXPECT_EQ(state->CurrentRole(), kRoleAdministrator);
}

TEST_F(LogInCycleTest, ADeclinedFirstRunLeavesNoFile) {
    Open(dir.Path());
    ScriptCancel(dialogs);
    EXPECT_FALSE(cycle->EnsureUsersFile());
    EXPECT_FALSE(fs::exists(dir / kUsersFileName));
    // Cancelling the first question is not an error, so no message box is shown; only a failed
    // creation shows one.
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(LogInCycleTest, AUsersFileThatCannotBeCreatedIsSaidAndEndsTheCycle) {
    // A data folder that does not exist makes the file creation throw, which the cycle turns into
    // a single Error message.
    const fs::path missing = dir / "no-existe";
    Open(missing);
    ScriptFirstRun(dialogs, QStringLiteral("Secreta1"));
    EXPECT_FALSE(cycle->EnsureUsersFile());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs.Messages()[0].text.startsWith(
        QStringLiteral("\nNo se ha podido crear el archivo de usuarios ")))
        << dialogs.Messages()[0].text.toStdString();
    // Nothing is left behind in the missing folder after the failure.
    EXPECT_FALSE(fs::exists(missing / kUsersFileName));
}

struct LogInCase {
    const char* label;
    Choice choice;
    const char* userName;
    const char* password;
    int role;
};

// The roles the session should hold afterwards. The administrator and the guest carry an empty
// name. Named users take their place in the log-in list (ana 0, Bruno 1), not the numbers AddUser
// returned (ana 2, Bruno 1).
const LogInCase kLogIns[] = {
    {"Administrator", Choice::Administrator, "", "jefe", kRoleAdministrator},
    {"FirstUser", Choice::User, "ana", "a1", 0},
    {"SecondUser", Choice::User, "Bruno", "b2", 1},
    {"Guest", Choice::Guest, "", "", kRoleGuest},
};

class LogInCycleRoles : public LogInCycleTest, public ::testing::WithParamInterface<LogInCase> {};

TEST_P(LogInCycleRoles, TheAcceptedLogInIsWhoTheSessionHolds) {
    const LogInCase& c = GetParam();
    OpenWithUsers();
    // Someone else was logged in before: every log-in replaces role and name alike.
    state->LogIn(1, QStringLiteral("Bruno"));
    ScriptLogIn(dialogs, c.choice, QString::fromUtf8(c.password), QString::fromUtf8(c.userName));
    ASSERT_TRUE(cycle->LogIn());
    // Both role and name are compared, so a log-in that kept Bruno's earlier name would fail here.
    EXPECT_EQ(state->CurrentRole(), c.role);
    EXPECT_EQ(state->CurrentUserName(), QString::fromUtf8(c.userName));
}

INSTANTIATE_TEST_SUITE_P(EachRole, LogInCycleRoles, ::testing::ValuesIn(kLogIns),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(LogInCycleTest, ACancelledLogInKeepsWhoWasLoggedIn) {
    OpenWithUsers();
    // Role 2 with "ana" is set by hand only so that a cancel can be seen to leave both values
    // unchanged.
    state->LogIn(2, QStringLiteral("ana"));
    ScriptCancel(dialogs);
    EXPECT_FALSE(cycle->LogIn());
    EXPECT_EQ(state->CurrentRole(), 2);
    EXPECT_EQ(state->CurrentUserName(), QStringLiteral("ana"));
}

TEST_F(LogInCycleTest, OnlyYesConfirmsALogOut) {
    OpenWithUsers();
    for (const auto& [answer, confirmed] :
         {std::pair{Yes, true}, std::pair{No, false}, std::pair{Cancel, false}}) {
        // The message log is emptied on each pass so that exactly one confirmation is counted per
        // answer. Only Yes maps to true, and No and Cancel both map to false.
        dialogs.ClearMessages();
        dialogs.ExpectMessage(answer);
        EXPECT_EQ(cycle->ConfirmLogOut(), confirmed) << answer;
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.Messages()[0].kind, MessageKind::Confirmation);
        EXPECT_EQ(dialogs.Messages()[0].text,
                  QStringLiteral("\n¿Cerrar la sesión y cambiar de usuario?"));
        EXPECT_EQ(dialogs.Messages()[0].buttons, Yes | No | Cancel);
    }
}

} // namespace
} // namespace vexamo::testing
