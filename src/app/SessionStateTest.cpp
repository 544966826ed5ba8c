// The session state the main window's parts share, without a window.

#include "app/SessionState.h"

#include "PostgresCluster.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "learning/LearningSchema.h"
#include "platform/DataFolderFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

namespace vexamo {
namespace {
using testing::ScriptedDialogs;
using testing::TempDir;

// One log-in case: the role and name given to LogIn, the name CurrentUserName must then return,
// and the expected IsAdministrator and IsNamedUser answers.
struct LogInCase {
    const char* label;
    int role;
    const char* givenName;
    const char* keptName;
    bool administrator;
    bool namedUser;
};

// Non-negative roles are users' numbers and keep the name given. The administrator and the guest
// turn the same "ana" into an empty name.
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
    // Logging in over Carmen shows that a log-in without a kept name clears the previous name
    // instead of leaving it.
    state.LogIn(c.role, QString::fromUtf8(c.givenName));
    EXPECT_EQ(state.CurrentRole(), c.role);
    EXPECT_EQ(state.CurrentUserName(), QString::fromUtf8(c.keptName));
    EXPECT_EQ(state.IsAdministrator(), c.administrator);
    EXPECT_EQ(state.IsNamedUser(), c.namedUser);
}

// The label becomes the test's name suffix, so each case is reported under its own name.
INSTANTIATE_TEST_SUITE_P(Roles, SessionStateLogIn, ::testing::ValuesIn(kLogIns),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SessionState, StartsAsAGuestWithTheDataFoldersFiles) {
    TempDir dir;
    ScriptedDialogs dialogs;
    SessionState state(dir.Path(), dialogs);
    EXPECT_EQ(state.CurrentRole(), kRoleGuest);
    EXPECT_TRUE(state.CurrentUserName().isEmpty());
    // The dialogs are held by reference, so the very same object comes back.
    EXPECT_EQ(&state.GetDialogs(), &dialogs);
    EXPECT_EQ(state.DataFolder(), dir.Path());
    EXPECT_EQ(state.UsersFilePath(), dir.Path() / kUsersFileName);
    EXPECT_EQ(state.SettingsPath(), dir.Path() / kSettingsFileName);
    // Named, not created: the first run creates it.
    EXPECT_FALSE(std::filesystem::exists(state.UsersFilePath()));
    // The catalogue is the data folder's.
    ASSERT_TRUE(state.GetCatalogue().LoadOrCreate());
    ASSERT_TRUE(state.GetCatalogue().AddSubject("Historia", 0));
    // A second catalogue over the same folder finds the subject, which shows the session's
    // catalogue wrote into the data folder.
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
    // The lambda captures rebuilds by reference. That is only sound because state does not outlive
    // this test.
    state.SetListRebuilder([&rebuilds] { ++rebuilds; });
    state.RebuildLists();
    state.RebuildLists();
    EXPECT_EQ(rebuilds, 2);
}

// ---------------------------------------------------------------------------------------------
// The learning record at start-up. The data folder's users file holds a user with a history:
// whatever happens to the learning record, it is left exactly as it was.

class SessionStateLearning : public ::testing::Test {
  protected:
    // Each learning test starts with a users file holding the owner and Ana with one recorded
    // result, and keeps its bytes to compare at the end.
    void SetUp() override {
        TArchivoVexamousers users;
        users.CreateUsersFile(dir / kUsersFileName, "jefe");
        ASSERT_EQ(users.AddUser("Ana", "a1"), 1);
        ASSERT_TRUE(users.RecordResult("Ana", 20, 15, 5));
        usersBytes = testing::ReadBytes(dir / kUsersFileName);
    }
    // Whatever happened to the learning record, the users file must come out byte for byte the
    // same.
    void TearDown() override { EXPECT_EQ(testing::ReadBytes(dir / kUsersFileName), usersBytes); }

    std::filesystem::path File() const { return dir / kLearningFileName; }

    TempDir dir;
    std::string usersBytes;
    ScriptedDialogs dialogs;
    // Members are built in declaration order, so dir and dialogs exist before state is constructed
    // from them; state is also destroyed first.
    SessionState state{dir.Path(), dialogs};
};

TEST_F(SessionStateLearning, ANewDataFolderGetsAnOwnerOnlyRecordWithoutAWord) {
    EXPECT_EQ(state.Learning(), nullptr) << "nothing before the start-up opens it";
    // With no server URI the server is skipped and the store goes straight to the file.
    state.OpenLearning(nullptr);
    ASSERT_NE(state.Learning(), nullptr);
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(state.LearningPath(), File());
    EXPECT_EQ(state.Learning()->Where(), "SQLite: " + File().string());
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // Only the owner may read and write the new record file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

struct DamagedCase {
    const char* label;
    DialogButton answer;
    bool earlierCopyAside; // "(dañado 1)" is taken already
};

class SessionStateDamagedLearning : public SessionStateLearning,
                                    public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(SessionStateDamagedLearning, IsSetAsideOnlyWhenTheUserSaysSo) {
    const DamagedCase& c = GetParam();
    // Three thousand 'x' bytes cannot be read as a SQLite database, so the store reports the file
    // as damaged and a question is asked.
    const std::string garbage(3000, 'x');
    testing::WriteBytes(File(), garbage);
    const auto first = dir / "Vexamo aprendizaje (dañado 1).sqlite";
    if (c.earlierCopyAside)
        testing::WriteBytes(first, "anterior");
    // With copy 1 already present the next free name is copy 2. Both the question's text and the
    // move must use it.
    const auto aside = c.earlierCopyAside ? dir / "Vexamo aprendizaje (dañado 2).sqlite" : first;

    // The scripted dialogs answer the single question with this case's button.
    dialogs.ExpectMessage(c.answer);
    state.OpenLearning(nullptr);

    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const testing::ShownMessage& asked = dialogs.Messages()[0];
    EXPECT_EQ(asked.kind, MessageKind::Warning);
    EXPECT_EQ(asked.buttons, Yes | No);
    // No as the default means pressing Enter keeps the file.
    EXPECT_EQ(asked.defaultButton, No);
    EXPECT_TRUE(asked.text.contains(QString::fromStdString(File().string())))
        << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(
        QString::fromStdString("\"" + aside.filename().string() + "\" y empezar una vacía")))
        << asked.text.toStdString();
    // A copy set aside earlier must never be overwritten by a later one.
    if (c.earlierCopyAside) {
        EXPECT_EQ(testing::ReadBytes(first), "anterior");
    }
    if (c.answer == Yes) {
        ASSERT_NE(state.Learning(), nullptr);
        EXPECT_EQ(testing::ReadBytes(aside), garbage);
        std::vector<AnswerRow> rows;
        // A query for Ana succeeds and returns no rows, so the open store is a fresh one, not the
        // garbage.
        EXPECT_TRUE(state.Learning()->Rows({"Ana", {}, INT64_MIN}, rows));
        EXPECT_TRUE(rows.empty());
    } else {
        EXPECT_EQ(state.Learning(), nullptr);
        EXPECT_EQ(testing::ReadBytes(File()), garbage);
        // On No nothing is moved and nothing is created under the aside name.
        EXPECT_FALSE(std::filesystem::exists(aside));
    }
}

const DamagedCase kDamagedCases[] = {
    {"Yes", Yes, false},
    {"No", No, false},
    {"YesWithAnEarlierCopyAside", Yes, true},
};

INSTANTIATE_TEST_SUITE_P(Answers, SessionStateDamagedLearning, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SessionStateLearning, ANewerRecordIsLeftAloneAndTheProgramGoesOn) {
    {
        // A store opened and closed by an earlier session leaves a valid record file to work on.
        SessionState earlier(dir.Path(), dialogs);
        earlier.OpenLearning(nullptr);
        ASSERT_NE(earlier.Learning(), nullptr);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    // Raising the stored schema version above what the program knows makes the file look newer.
    sqlite3_exec(db, "UPDATE schema_info SET version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const std::string before = testing::ReadBytes(File());

    state.OpenLearning(nullptr);
    EXPECT_EQ(state.Learning(), nullptr);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].kind, MessageKind::Warning);
    EXPECT_TRUE(dialogs.LastMessage().contains(QStringLiteral("más nueva")))
        << dialogs.LastMessage().toStdString();
    // The newer file is not rewritten in any way.
    EXPECT_EQ(testing::ReadBytes(File()), before);
}

TEST_F(SessionStateLearning, AServerItCannotReachIsNamedAndTheFileTakesTheRecord) {
    // A host path that does not exist makes the connection fail at once, through a socket
    // directory rather than the network.
    const std::string nowhere = (dir / "sin-servidor").string();
    state.OpenLearning(
        nullptr, QString::fromStdString("postgresql://ana:secreto@/academia?host=" + nowhere));
    ASSERT_NE(state.Learning(), nullptr);
    EXPECT_EQ(state.Learning()->Where(), "SQLite: " + File().string());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const QString text = dialogs.LastMessage();
    EXPECT_EQ(dialogs.Messages()[0].kind, MessageKind::Warning);
    EXPECT_TRUE(text.contains(QString::fromStdString(
        "No se puede conectar con el servidor de aprendizaje «ana@" + nowhere + "/academia»")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("\"Vexamo aprendizaje.sqlite\" de la carpeta de datos")))
        << text.toStdString();
    // The password in the URI must not appear in the warning text.
    EXPECT_FALSE(text.contains(QStringLiteral("secreto")));
}

// Needs the throwaway PostgreSQL cluster.
TEST_F(SessionStateLearning, OnTheServerTheDataFolderGetsNoRecordFile) {
    const testing::PostgresCluster& cluster = testing::PostgresCluster::Shared();
    // Without the throwaway cluster the test is skipped and the reason is reported, rather than
    // failing.
    if (!cluster.Running())
        GTEST_SKIP() << "PostgreSQL cluster: " << cluster.Problem();
    state.OpenLearning(nullptr, QString::fromStdString(cluster.Uri("postgres")));
    ASSERT_NE(state.Learning(), nullptr) << dialogs.LastMessage().toStdString();
    EXPECT_EQ(state.Learning()->Where().rfind("PostgreSQL: ", 0), 0u);
    EXPECT_TRUE(dialogs.Messages().empty());
    // A store on the server leaves no record file in the data folder.
    EXPECT_FALSE(std::filesystem::exists(File()));
}

} // namespace
} // namespace vexamo
