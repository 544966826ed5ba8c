// The session state the main window's parts share, without a window.

#include "app/SessionState.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "platform/DataFolderFiles.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {
using testing::ScriptedDialogs;
using testing::TempDir;

struct LogInCase {
    const char* label;
    int role;
    const char* givenName;
    const char* keptName;
    bool administrator;
    bool namedUser;
};

const LogInCase kLogIns[] = {
    {"Administrator", kRoleAdministrator, "ana", "", true, false},
    {"Guest", kRoleGuest, "ana", "", false, false},
    {"FirstUser", 0, "ana", "ana", false, true},
    {"LaterUser", 3, "Bruno", "Bruno", false, true},
};

class SessionStateLogIn : public ::testing::TestWithParam<LogInCase> {};

TEST_P(SessionStateLogIn, KeepsTheRoleAndANamedUsersNameOnly) {
    const LogInCase& c = GetParam();
    TempDir dir;
    ScriptedDialogs dialogs;
    SessionState state(dir.Path(), dialogs);
    // Someone else was logged in before.
    state.LogIn(1, QStringLiteral("Carmen"));
    state.LogIn(c.role, QString::fromUtf8(c.givenName));
    EXPECT_EQ(state.CurrentRole(), c.role);
    EXPECT_EQ(state.CurrentUserName(), QString::fromUtf8(c.keptName));
    EXPECT_EQ(state.IsAdministrator(), c.administrator);
    EXPECT_EQ(state.IsNamedUser(), c.namedUser);
}

INSTANTIATE_TEST_SUITE_P(Roles, SessionStateLogIn, ::testing::ValuesIn(kLogIns),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SessionState, StartsAsAGuestWithTheDataFoldersFiles) {
    TempDir dir;
    ScriptedDialogs dialogs;
    SessionState state(dir.Path(), dialogs);
    EXPECT_EQ(state.CurrentRole(), kRoleGuest);
    EXPECT_TRUE(state.CurrentUserName().isEmpty());
    EXPECT_EQ(&state.GetDialogs(), &dialogs);
    EXPECT_EQ(state.DataFolder(), dir.Path());
    EXPECT_EQ(state.UsersFilePath(), dir.Path() / kUsersFileName);
    EXPECT_EQ(state.SettingsPath(), dir.Path() / kSettingsFileName);
    // Named, not created: the first run creates it.
    EXPECT_FALSE(std::filesystem::exists(state.UsersFilePath()));
    // The catalogue is the data folder's.
    ASSERT_TRUE(state.GetCatalogue().LoadOrCreate());
    ASSERT_TRUE(state.GetCatalogue().AddSubject("Historia", 0));
    Catalogue reread(dir.Path());
    ASSERT_TRUE(reread.LoadCatalogue());
    EXPECT_EQ(reread.FindSubject("Historia"), 0);
}

TEST(SessionState, RebuildsTheListsThroughWhoeverShowsThem) {
    TempDir dir;
    ScriptedDialogs dialogs;
    SessionState state(dir.Path(), dialogs);
    state.RebuildLists(); // nobody shows them yet: nothing to do, no crash
    int rebuilds = 0;
    state.SetListRebuilder([&rebuilds] { ++rebuilds; });
    state.RebuildLists();
    state.RebuildLists();
    EXPECT_EQ(rebuilds, 2);
}

} // namespace
} // namespace vexamo
