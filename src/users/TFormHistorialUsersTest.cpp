// The user management operations of the history window: each answer to its confirmations,
// on a users file that can be written and on one that cannot, with the exact messages and the
// list afterwards.

#include "TFormHistorialTestFixture.h"

#include "platform/QtText.h"

#include <QLineEdit>
#include <QTest>

#include <csignal>
#include <ostream>
#include <sys/resource.h>

namespace vexamo {
namespace {

using testing::Child;
using testing::HistoryWindowTest;

// While this lives, writing to any regular file fails (as on a full disk or over quota), for
// every user, root included; reading goes on working.
class WritesFail {
  public:
    // Holds the current file-size limit and the previous SIGXFSZ handler so both can be restored
    // exactly.
    WritesFail() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default, going over RLIMIT_FSIZE raises SIGXFSZ and ends the process. Ignoring the
        // signal first turns each such write into a failing call with EFBIG, so the code under
        // test sees an ordinary write error.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops to zero. The hard limit is kept, so the destructor can raise
        // the limit back without privileges.
        rlimit none = saved_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    // The limit is restored before the handler. Restoring the default signal action while the
    // limit is still zero would let a stray write end the test process.
    ~WritesFail() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // A copy would restore the limit and handler a second time, so copying is forbidden.
    WritesFail(const WritesFail&) = delete;
    WritesFail& operator=(const WritesFail&) = delete;

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// The texts are compared exactly, including the leading newline; the quoted name is the user at
// row 1.
const QString kAskClear =
    QStringLiteral("\n¿Seguro que quieres borrar el historial del usuario \"Ana\"?");
const QString kCleared = QStringLiteral("\nSe ha borrado el historial del usuario \"Ana\"");
const QString kClearFailed =
    QStringLiteral("\nHa ocurrido un error al intentar borrar el historial del usuario \"Ana\"");
const QString kAskDelete = QStringLiteral("\n¿Seguro que quieres eliminar al usuario \"Ana\"?");
const QString kDeleted = QStringLiteral("\nSe ha eliminado el usuario \"Ana\"");
const QString kDeleteFailed =
    QStringLiteral("\nHa ocurrido un error al intentar eliminar el usuario \"Ana\"");
const QString kAskAll = QStringLiteral("\n¿Seguro que quieres eliminar a todos los usuarios?");
const QString kAskAllAgain =
    QStringLiteral("¡¿Estás seguro?!\n¡Se perderán todos los datos de todos los usuarios!");
const QString kAllDeleted = QStringLiteral("\nSe han eliminado todos los usuarios");
const QString kAllFailed =
    QStringLiteral("\nHa ocurrido un error al intentar eliminar todos los usuarios");

enum class Operation { BorrarHistorial, Eliminar, EliminarTodos };
// Refilled: nothing changed, and the list was read again from the file, which restarts.
enum class Outcome { Unchanged, Refilled, Cleared, Deleted, AllDeleted };

// answers queues one button per confirmation box. writable false wraps the click in WritesFail.
// messages lists every box expected: the confirmations, then one result box only when every answer
// was Yes.
struct OperationCase {
    const char* label;
    Operation operation;
    std::vector<DialogButton> answers;
    bool writable;
    std::vector<QString> messages; // every box, in order
    Outcome outcome;
};

// Failures name the case, not its bytes.
void PrintTo(const OperationCase& c, std::ostream* os) {
    *os << c.label;
}

// No and Cancel are expected to behave the same: the operation stops at that box, with no result
// message and nothing changed.
const OperationCase kOperations[] = {
    {"ClearYes", Operation::BorrarHistorial, {Yes}, true, {kAskClear, kCleared}, Outcome::Cleared},
    {"ClearYesFails",
     Operation::BorrarHistorial,
     {Yes},
     false,
     {kAskClear, kClearFailed},
     Outcome::Unchanged},
    {"ClearNo", Operation::BorrarHistorial, {No}, true, {kAskClear}, Outcome::Unchanged},
    {"ClearCancel", Operation::BorrarHistorial, {Cancel}, true, {kAskClear}, Outcome::Unchanged},
    {"DeleteYes", Operation::Eliminar, {Yes}, true, {kAskDelete, kDeleted}, Outcome::Deleted},
    {"DeleteYesFails",
     Operation::Eliminar,
     {Yes},
     false,
     {kAskDelete, kDeleteFailed},
     Outcome::Unchanged},
    {"DeleteNo", Operation::Eliminar, {No}, true, {kAskDelete}, Outcome::Unchanged},
    {"DeleteCancel", Operation::Eliminar, {Cancel}, true, {kAskDelete}, Outcome::Unchanged},
    {"AllYesYes",
     Operation::EliminarTodos,
     {Yes, Yes},
     true,
     {kAskAll, kAskAllAgain, kAllDeleted},
     Outcome::AllDeleted},
    {"AllYesYesFails",
     Operation::EliminarTodos,
     {Yes, Yes},
     false,
     {kAskAll, kAskAllAgain, kAllFailed},
     Outcome::Refilled},
    {"AllYesNo",
     Operation::EliminarTodos,
     {Yes, No},
     true,
     {kAskAll, kAskAllAgain},
     Outcome::Unchanged},
    {"AllYesCancel",
     Operation::EliminarTodos,
     {Yes, Cancel},
     true,
     {kAskAll, kAskAllAgain},
     Outcome::Unchanged},
    {"AllNo", Operation::EliminarTodos, {No}, true, {kAskAll}, Outcome::Unchanged},
    {"AllCancel", Operation::EliminarTodos, {Cancel}, true, {kAskAll}, Outcome::Unchanged},
};

// Runs each OperationCase against a users file holding "ana", "Ana" and "Bruno", each with history
// and learning answers.
class UserOperationTest : public HistoryWindowTest,
                          public ::testing::WithParamInterface<OperationCase> {
  protected:
    void SetUp() override {
        HistoryWindowTest::SetUp();
        // "Bruno" joins the users the base fixture already has; the test requires AddUser to
        // return 3 for him.
        ASSERT_EQ(users.AddUser("Bruno", "b"), 3);
        // Ana gets two history entries and ana one, so LabelNumTests later shows a total of 2 for
        // Ana.
        Record("Ana", {{10, 10, 0}, {10, 5, 5}});
        Record("ana", {{10, 7, 3}});
        Record("Bruno", {{10, 1, 0}});
        UseLearning();
        RecordAnswers("Ana", 2);
        RecordAnswers("ana", 1);
        RecordAnswers("Bruno", 1);
    }

    // Clicks the real button by its object name, so the whole path from the mouse event to the
    // handler is exercised.
    void Run(Operation operation) {
        const char* button = operation == Operation::BorrarHistorial ? "BotonBorrarHistorial"
                             : operation == Operation::Eliminar      ? "BotonEliminarUsuario"
                                                                     : "BotonEliminarTodos";
        QTest::mouseClick(Button(button), Qt::LeftButton);
    }
};

// Selects "Ana", queues the answers, and clicks with writes failing or not. It then checks the
// boxes shown, the file read back fresh, the learning answers and the window.
TEST_P(UserOperationTest, AnswersAndOutcomes) {
    const OperationCase& c = GetParam();
    ShowManagement();
    // The lower-case "ana" and "Ana" are separate users, listed in this order.
    ASSERT_EQ(Names(), (QStringList{"ana", "Ana", "Bruno"}));
    List()->setCurrentRow(1);
    // After this Tick, an Unchanged case still shows "1/2" for Ana's two entries, while Refilled,
    // whose list was read again, shows "0/2".
    Tick();
    // All answers are queued before the click, because the boxes are modal and are answered in the
    // order they appear.
    for (DialogButton answer : c.answers)
        dialogs.ExpectMessage(answer);
    {
        // WritesFail lives only for the click; its destructor at the closing brace allows writes
        // again before the file is read back below.
        std::unique_ptr<WritesFail> failing;
        if (!c.writable)
            failing = std::make_unique<WritesFail>();
        Run(c.operation);
    }

    std::vector<QString> texts;
    for (const auto& m : dialogs.Messages())
        texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages);
    // Boxes at indices below the number of answers are confirmations; the one after is the result.
    // In AllYesYesFails, for example, boxes 0 and 1 must be warnings and box 2 an error.
    for (std::size_t i = 0; i < dialogs.Messages().size(); ++i) {
        const auto& m = dialogs.Messages()[i];
        if (i < c.answers.size()) {
            EXPECT_EQ(m.kind, MessageKind::Warning) << i;
            EXPECT_EQ(m.buttons, Yes | No | Cancel) << i;
            // No is the default button of every confirmation.
            EXPECT_EQ(m.defaultButton, No) << i << ": Enter must not destroy anything";
        } else {
            // A result box is Information when the file could be written and Error when it could
            // not.
            EXPECT_EQ(m.kind, c.writable ? MessageKind::Information : MessageKind::Error);
        }
    }

    // A separate handle reads what actually reached the disk, independent of the window's own
    // state.
    TArchivoVexamousers onDisk;
    onDisk.OpenUsersFile(path);
    // The administrator password survives every case, including deleting all users.
    EXPECT_EQ(onDisk.GetAdminPassword(), "jefe");
    // The learning record follows the users file: "Ana"'s answers go with her history or with
    // her, everybody's with "Eliminar todos"; nothing changes when the file did not.
    const std::size_t ana = c.outcome == Outcome::Cleared || c.outcome == Outcome::Deleted ||
                                    c.outcome == Outcome::AllDeleted
                                ? 0
                                : 2;
    // E.g. for ClearYes, Ana's count drops to 0 while ana and Bruno keep 1 each; for
    // AllYesYesFails, Ana keeps 2 and the others 1.
    const std::size_t others = c.outcome == Outcome::AllDeleted ? 0 : 1;
    EXPECT_EQ(AnswersOf("Ana"), ana);
    EXPECT_EQ(AnswersOf("ana"), others);
    EXPECT_EQ(AnswersOf("Bruno"), others);
    switch (c.outcome) {
    case Outcome::Unchanged:
    case Outcome::Refilled:
        EXPECT_EQ(Names(), (QStringList{"ana", "Ana", "Bruno"}));
        // A failed or refused operation leaves "Ana" selected at row 1.
        EXPECT_EQ(List()->currentRow(), 1);
        EXPECT_EQ(onDisk.CountHistory("Ana"), 2);
        EXPECT_EQ(onDisk.ListUsers().size(), 3u);
        EXPECT_EQ(Text("LabelNumTests"),
                  c.outcome == Outcome::Unchanged ? QStringLiteral("1/2") : QStringLiteral("0/2"));
        break;
    case Outcome::Cleared:
        EXPECT_EQ(Names(), (QStringList{"ana", "Ana", "Bruno"}));
        EXPECT_EQ(onDisk.CountHistory("Ana"), 0);
        EXPECT_EQ(onDisk.CountHistory("ana"), 1) << "the other Ana keeps hers";
        EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/0"));
        // With no history left to replay, the timer must be stopped.
        EXPECT_FALSE(form->Timer()->isActive());
        break;
    case Outcome::Deleted:
        EXPECT_EQ(Names(), (QStringList{"ana", "Bruno"}));
        // After "Ana" is removed, row 1 holds "Bruno", and his single entry gives "0/1".
        EXPECT_EQ(List()->currentRow(), 1) << "the same position";
        EXPECT_EQ(onDisk.ListUsers(), (std::vector<std::string>{"ana", "Bruno"}));
        EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/1")) << "Bruno's history restarted";
        break;
    case Outcome::AllDeleted:
        EXPECT_TRUE(Names().isEmpty());
        // The user operations panel is hidden when no user remains to select.
        EXPECT_FALSE(Child(form.get(), "PanelOperacionesUsuario")->isVisible());
        EXPECT_TRUE(onDisk.ListUsers().empty());
        EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/0"));
        EXPECT_FALSE(form->Timer()->isActive());
        break;
    }
}

// Each generated test is named by its case label.
INSTANTIATE_TEST_SUITE_P(EachAnswer, UserOperationTest, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.label); });

// A learning record that refuses every change, as a server that went away would.
class RefusingStore : public LearningStore {
  public:
    // Every change or query fails; ErrorText supplies the text that ends each error message below.
    bool Record(std::span<const AnswerRow>) override { return false; }
    bool Rows(const RowQuery&, std::vector<AnswerRow>&) override { return false; }
    bool DeleteUser(std::string_view) override { return false; }
    bool DeleteAll() override { return false; }
    bool RenameUser(std::string_view, std::string_view) override { return false; }
    bool LoadSubjectKeys(std::string_view, SubjectKeys&, bool&) override { return false; }
    bool SaveSubjectKeys(std::string_view, const SubjectKeys&) override { return false; }
    std::string ErrorText() const override { return "servidor caído"; }
    std::string Where() const override { return "PostgreSQL: aula"; }
};

// The users file changed, so the operation is done and said; that its answers could not
// follow is said after, as an error.
TEST_F(HistoryWindowTest, ALearningRecordThatCannotFollowIsToldAfterTheOperation) {
    // The store is a local of the test body, so it lasts through all three clicks below.
    RefusingStore refusing;
    session.learning = &refusing;
    form->SetSession(&session);
    ShowManagement();
    List()->setCurrentRow(1); // "Ana"
    dialogs.ExpectMessage(Yes);
    // The handlers are called directly. Each one needs its own queued answers: one Yes for each
    // single-user operation and two for deleting everyone.
    form->BotonBorrarHistorialClick();
    dialogs.ExpectMessage(Yes);
    form->BotonEliminarUsuarioClick();
    dialogs.ExpectMessage(Yes);
    dialogs.ExpectMessage(Yes);
    form->BotonEliminarTodosClick();
    const QString where = QStringLiteral(" en el registro de aprendizaje: servidor caído");
    std::vector<QString> texts;
    for (const auto& m : dialogs.Messages())
        texts.push_back(m.text);
    // For each operation, the users-file success message comes first and the learning-record error
    // follows it.
    EXPECT_EQ(texts, (std::vector<QString>{
                         kAskClear, kCleared,
                         "\nNo se han podido borrar las respuestas del usuario \"Ana\"" + where,
                         kAskDelete, kDeleted,
                         "\nNo se han podido borrar las respuestas del usuario \"Ana\"" + where,
                         kAskAll, kAskAllAgain, kAllDeleted,
                         "\nNo se han podido borrar las respuestas de los usuarios" + where}));
    EXPECT_EQ(dialogs.Messages().back().kind, MessageKind::Error);
    // The users file emptied even though the learning record refused.
    EXPECT_TRUE(Names().isEmpty());
}

// Uses the base fixture, where the list holds only "ana" and "Ana".
TEST_F(HistoryWindowTest, DeletingTheLastNameSelectsTheNewLastAndTheOnlyOneLeavesNothing) {
    ShowManagement();
    List()->setCurrentRow(1); // "Ana", the last
    dialogs.ExpectMessage(Yes);
    QTest::mouseClick(Button("BotonEliminarUsuario"), Qt::LeftButton);
    EXPECT_EQ(Names(), QStringList{"ana"});
    // Deleting the last row selects the row that is now last, row 0.
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_TRUE(Child(form.get(), "PanelOperacionesUsuario")->isVisible());

    // Old boxes are dropped, so LastMessage refers only to the second deletion.
    dialogs.ClearMessages();
    dialogs.ExpectMessage(Yes);
    QTest::mouseClick(Button("BotonEliminarUsuario"), Qt::LeftButton);
    EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("\nSe ha eliminado el usuario \"ana\""));
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_FALSE(Child(form.get(), "PanelOperacionesUsuario")->isVisible());
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/0"));
    // With no user selected, the average label falls back to "0".
    EXPECT_EQ(Text("LabelMedia"), QStringLiteral("0"));
    EXPECT_FALSE(form->Timer()->isActive());
}

TEST_F(HistoryWindowTest, FailedDeleteAllShowsWhatTheFileHolds) {
    ShowManagement();
    List()->setCurrentRow(1);
    // Another copy of the program added a user meanwhile.
    TArchivoVexamousers other;
    other.OpenUsersFile(path);
    ASSERT_EQ(other.AddUser("Zoe", "z"), 3);
    dialogs.ExpectMessage(Yes);
    dialogs.ExpectMessage(Yes);
    {
        // Both confirmations are answered Yes, so only the write fails.
        WritesFail failing;
        form->BotonEliminarTodosClick();
    }
    EXPECT_EQ(dialogs.LastMessage(), kAllFailed);
    // After the failure the window shows the file as it now is, including "Zoe", whom it had never
    // listed.
    EXPECT_EQ(Names(), (QStringList{"ana", "Ana", "Zoe"}));
    // The selection is kept by name, not by row.
    EXPECT_EQ(List()->currentItem()->text(), QStringLiteral("Ana"))
        << "the selection stays on its name";
}

// newName is typed into EditNombre, and the password is always changed to "nueva". nameAfter and
// passwordAfter are what the file must hold afterwards: the new values on success, and "Ana" and
// "A1" when cancelled or failed.
struct ProfileCase {
    const char* label;
    const char* newName;
    bool accept;
    bool writable;
    const char* message;   // empty: none
    const char* nameAfter; // the user's name on disk afterwards
    const char* passwordAfter;
    QStringList listAfter; // the window's list afterwards, the user selected in it
};

// Failures name the case, not its bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) {
    *os << c.label;
}

class ProfileTest : public HistoryWindowTest, public ::testing::WithParamInterface<ProfileCase> {};

// Edits "Ana"'s profile through the perfil dialog and checks that the file, the learning answers
// and the list follow the new name.
TEST_P(ProfileTest, AppliesTheNameAndPasswordOfTheSelectedUserWithItsHistory) {
    const ProfileCase& c = GetParam();
    Record("Ana", {{10, 6, 2}, {20, 15, 5}});
    Record("ana", {{4, 1, 3}});
    UseLearning();
    RecordAnswers("Ana", 2);
    RecordAnswers("ana", 1);
    ShowManagement();
    List()->setCurrentRow(1); // "Ana", not "ana"
    // Checks that the dialog opened is the fixture's perfil, prefilled with Ana's current name and
    // password. It then types the new values and closes with the case's answer.
    dialogs.ExpectExec([&](QDialog* dialog) {
        EXPECT_EQ(dialog, &perfil);
        EXPECT_EQ(Child<QLineEdit>(dialog, "EditNombre")->text(), QStringLiteral("Ana"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "EditContrasena")->text(), QStringLiteral("A1"));
        Child<QLineEdit>(dialog, "EditNombre")->setText(QString::fromUtf8(c.newName));
        Child<QLineEdit>(dialog, "EditContrasena")->setText(QStringLiteral("nueva"));
        return c.accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    {
        std::unique_ptr<WritesFail> failing;
        if (!c.writable)
            failing = std::make_unique<WritesFail>();
        QTest::mouseClick(Button("BotonCambiarPerfilUsuario"), Qt::LeftButton);
    }
    // A non-empty message means exactly one box; a cancelled dialog shows none.
    if (*c.message) {
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.Messages().front().text, QString::fromUtf8(c.message));
        EXPECT_EQ(dialogs.Messages().front().kind,
                  c.writable ? MessageKind::Information : MessageKind::Error);
    } else {
        EXPECT_TRUE(dialogs.Messages().empty());
    }
    TArchivoVexamousers onDisk;
    onDisk.OpenUsersFile(path);
    // nameAfter is UTF-8; the file is looked up by its CP1252 form, the encoding the window uses
    // for stored names.
    const std::string stored = ToCp1252(QString::fromUtf8(c.nameAfter));
    EXPECT_EQ(onDisk.GetUserPassword(stored), c.passwordAfter);
    // The history moves with the user whether or not the name changed.
    EXPECT_EQ(onDisk.ReadHistory(stored), (std::vector<HistoryEntry>{{10, 6, 2}, {20, 15, 5}}));
    // Only a real rename must leave no user called "Ana"; UserExists returns -1 for a missing
    // name.
    if (std::string(c.nameAfter) != "Ana") {
        EXPECT_EQ(onDisk.UserExists("Ana"), -1);
    }
    // The other user, ana, keeps her password and history in every case.
    EXPECT_EQ(onDisk.GetUserPassword("ana"), "a1");
    EXPECT_EQ(onDisk.ReadHistory("ana"), (std::vector<HistoryEntry>{{4, 1, 3}}));
    // The answers go with the name the users file holds.
    EXPECT_EQ(AnswersOf(stored), 2u);
    if (stored != "Ana") {
        EXPECT_EQ(AnswersOf("Ana"), 0u);
    }
    EXPECT_EQ(AnswersOf("ana"), 1u);
    // The list is read again in its own order, so in RenamedToTheFront "Aarón" moves to the first
    // row.
    EXPECT_EQ(Names(), c.listAfter);
    ASSERT_NE(List()->currentItem(), nullptr);
    // The edited user stays selected under the name the file now holds.
    EXPECT_EQ(List()->currentItem()->text(), QString::fromUtf8(c.nameAfter));
    // The charts replay the history of the user still selected.
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/2"));
}

INSTANTIATE_TEST_SUITE_P(
    EachAnswer, ProfileTest,
    ::testing::Values(
        ProfileCase{"Renamed",
                    "Otra",
                    true,
                    true,
                    "\nEl usuario \"Ana\" se llama ahora \"Otra\" y su contraseña es \"nueva\"",
                    "Otra",
                    "nueva",
                    {"ana", "Otra"}},
        ProfileCase{"RenamedToTheFront",
                    "Aarón",
                    true,
                    true,
                    "\nEl usuario \"Ana\" se llama ahora \"Aarón\" y su contraseña es \"nueva\"",
                    "Aar\xC3\xB3n",
                    "nueva",
                    {"Aarón", "ana"}},
        ProfileCase{"PasswordOnly",
                    "Ana",
                    true,
                    true,
                    "\nLa nueva contraseña del usuario \"Ana\" es \"nueva\"",
                    "Ana",
                    "nueva",
                    {"ana", "Ana"}},
        ProfileCase{"AcceptedFails",
                    "Otra",
                    true,
                    false,
                    "\nNo se ha podido cambiar el perfil del usuario \"Ana\"",
                    "Ana",
                    "A1",
                    {"ana", "Ana"}},
        ProfileCase{"PasswordOnlyFails",
                    "Ana",
                    true,
                    false,
                    "\nNo se ha podido cambiar la contraseña del usuario \"Ana\"",
                    "Ana",
                    "A1",
                    {"ana", "Ana"}},
        ProfileCase{"Cancelled", "Otra", false, true, "", "Ana", "A1", {"ana", "Ana"}}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace vexamo
