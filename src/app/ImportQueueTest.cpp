/*
 * Tests the import queue inside the main window, in the test process. Form() builds an
 * ObservedForm1 lazily, and its runner records each call instead of importing. Tick() calls the
 * timer's slot directly, so every test decides when a tick happens; only the last test waits for
 * the real timer. The tests follow the queue through program arguments, files handed over by later
 * starts, the role of whoever is logged in, and windows or other imports that make it wait. They
 * also check that a running import is never re-entered and survives an exception, and that a
 * hand-over shows the busy cursor until the next tick.
 */
#include "app/ImportQueue.h"

#include "app/MainWindowTestSupport.h"
#include "app/TFormAcercaDe.h"
#include "app/TFormAyuda.h"
#include "authoring/TFormNuevaPregunta.h"
#include "practice/TFormPregunta.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace vexamo {
namespace {

using testing::Choice;
using testing::ObservedForm1;
using testing::ScriptLogIn;
using testing::ShownMessage;

// The error shown when no program argument is a subject file. It begins with a line feed, as the
// text of the message does.
const QString kNotRecognised = QStringLiteral("\nArchivo no reconocido");
const QString kAdministratorOnly =
    QStringLiteral("\nSólo el Administrador puede importar (y exportar) materias");

// Relative arguments are expected back resolved against the test's current folder.
QString Absolute(const char* name) {
    return QDir::current().absoluteFilePath(QString::fromUtf8(name));
}

// The main window over a data folder with users, its import runner recording every call.
class ImportQueueTest : public testing::MainWindowTest {
  protected:
    ObservedForm1& Form() {
        // The window is created on first use, and the recording runner is installed before any
        // tick can reach the queue. After recording, the runner calls duringImport, so a test can
        // act while an import is still running.
        if (!form_) {
            form_ = std::make_unique<ObservedForm1>(dir.Path(), dialogs);
            form_->Imports().SetRunner([this](const QStringList& files) {
                imported.push_back(files);
                if (duringImport)
                    duringImport();
            });
        }
        return *form_;
    }
    ImportQueue& Queue() { return Form().Imports(); }

    // Logs in (the first time by showing the window, later by "Cerrar sesión").
    void LogIn(Choice choice) {
        // The administrator password matches the users file the fixture writes. Other choices use
        // the named user's password.
        const QString password =
            choice == Choice::Administrator ? QStringLiteral("jefe") : QStringLiteral("a1");
        ScriptLogIn(dialogs, choice, password, QStringLiteral("ana"));
        // The first log-in comes from showing the window. Later ones first answer Yes to the
        // log-out question and then log in again.
        if (!Form().isVisible()) {
            Form().show();
        } else {
            dialogs.ExpectMessage(Yes);
            Form().MenuCerrarSesionClick();
        }
        ASSERT_TRUE(Form().isVisible());
    }
    // Skips the real 250 ms interval, so each tick happens exactly where the test calls it.
    void Tick() { Queue().TimerImportarMateriasTimer(); }
    // The errors shown (the log-out's own question left out).
    QStringList MessageTexts() const {
        // Filters by kind, so only Error messages are counted.
        QStringList texts;
        for (const ShownMessage& message : dialogs.Messages()) {
            if (message.kind == MessageKind::Error)
                texts << message.text;
        }
        return texts;
    }

    // One entry per runner call, in call order.
    std::vector<QStringList> imported;
    // Run once by the runner after recording, if set.
    std::function<void()> duringImport;

  private:
    std::unique_ptr<ObservedForm1> form_;
};

// Checks the timer at each step: off before any log-in, on at 250 ms after every log-in, and off
// again once a tick finds nothing queued.
TEST_F(ImportQueueTest, EveryLogInStartsTheTimerAndAnEmptyQueueStopsIt) {
    EXPECT_FALSE(Queue().Timer().isActive());
    LogIn(Choice::User);
    EXPECT_TRUE(Queue().Timer().isActive());
    EXPECT_EQ(Queue().Timer().interval(), 250);
    Tick();
    EXPECT_FALSE(Queue().Timer().isActive());
    LogIn(Choice::Guest);
    EXPECT_TRUE(Queue().Timer().isActive());
    Tick();
    EXPECT_TRUE(imported.empty());
    EXPECT_TRUE(MessageTexts().isEmpty());
}

// The program's own arguments, over two log-ins: what is imported and what is said.
struct ArgumentsCase {
    const char* label;
    // Handed to SetProgramArguments before the first log-in, as the program does at start.
    QStringList arguments;
    // The role of the first log-in; second is the role of the one after it.
    Choice first;
    Choice second;
    // The runner calls expected over all three log-ins.
    std::vector<QStringList> imported;
    // The Error texts expected, in order.
    QStringList messages;
};

class ImportQueueArguments : public ImportQueueTest,
                             public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(ImportQueueArguments, AreQueuedOnceForTheFirstLogInThatMayImport) {
    const ArgumentsCase& c = GetParam();
    Queue().SetProgramArguments(c.arguments);
    LogIn(c.first);
    Tick();
    LogIn(c.second);
    Tick();
    // A third log-in never brings them back.
    LogIn(Choice::Administrator);
    Tick();
    EXPECT_EQ(imported, c.imported);
    EXPECT_EQ(MessageTexts(), c.messages);
    // After three log-ins nothing is left pending, so the arguments were used up.
    EXPECT_TRUE(Form().PendingImports().isEmpty());
}

// Worked cases. Only "c.Mtr" survives from {"notas.txt", "c.Mtr", "mtr"}, because the extension
// match ignores case and a bare "mtr" is not a subject file. A guest is told once, and the
// arguments wait until an administrator logs in, even past a named user. With no subject file, one
// "not recognised" message is shown across all log-ins, even to a guest.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportQueueArguments,
    ::testing::Values(
        ArgumentsCase{"AdministratorImportsBothOnce",
                      {"a.MTR", "/datos/b.mtr"},
                      Choice::Administrator,
                      Choice::Administrator,
                      {{Absolute("a.MTR"), "/datos/b.mtr"}},
                      {}},
        ArgumentsCase{"OtherFilesAreLeftOut",
                      {"notas.txt", "c.Mtr", "mtr"},
                      Choice::Administrator,
                      Choice::Guest,
                      {{Absolute("c.Mtr")}},
                      {}},
        ArgumentsCase{"GuestIsToldOnceAndTheAdministratorGetsThemLater",
                      {"a.mtr"},
                      Choice::Guest,
                      Choice::User,
                      {{Absolute("a.mtr")}},
                      {kAdministratorOnly}},
        ArgumentsCase{"NoSubjectFileIsReportedOnce",
                      {"x.txt"},
                      Choice::Administrator,
                      Choice::Administrator,
                      {},
                      {kNotRecognised}},
        ArgumentsCase{"NoSubjectFileIsReportedToAGuestToo",
                      {"x.txt", "y"},
                      Choice::Guest,
                      Choice::Guest,
                      {},
                      {kNotRecognised}},
        ArgumentsCase{
            "NoArgumentsNothingHappens", {}, Choice::Administrator, Choice::Guest, {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// The unrecognised argument is reported once. Files handed over later are still imported, with
// "d.txt" dropped and no second message.
TEST_F(ImportQueueTest, AnUnrecognisedCommandLineDoesNotDropFilesHandedOverLater) {
    Queue().SetProgramArguments({QStringLiteral("x.txt")});
    LogIn(Choice::Administrator);
    Form().ReceiveParameters({QStringLiteral("/otra/c.mtr"), QStringLiteral("/otra/d.txt")});
    Tick();
    EXPECT_EQ(MessageTexts(), QStringList{kNotRecognised});
    EXPECT_EQ(imported, (std::vector<QStringList>{{"/otra/c.mtr"}}));
}

struct RoleCase {
    const char* label;
    Choice role;
};

class ImportQueueOtherRoles : public ImportQueueTest,
                              public ::testing::WithParamInterface<RoleCase> {};

// Unlike program arguments, which survive a guest for a later administrator, files handed over to
// another role are dropped once that role has been told.
TEST_P(ImportQueueOtherRoles, AreToldThatOnlyTheAdministratorImportsAndTheQueueEmpties) {
    LogIn(GetParam().role);
    Form().ReceiveParameters({QStringLiteral("/a/uno.mtr"), QStringLiteral("/a/dos.mtr")});
    Tick();
    EXPECT_TRUE(imported.empty());
    EXPECT_EQ(MessageTexts(), QStringList{kAdministratorOnly});
    EXPECT_TRUE(Form().PendingImports().isEmpty());
    // Nothing is left to say at the next tick, nor to import for the next administrator.
    Tick();
    LogIn(Choice::Administrator);
    Tick();
    EXPECT_TRUE(imported.empty());
    // Still one message: neither the extra tick nor the administrator's log-in repeats it.
    EXPECT_EQ(MessageTexts().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Roles, ImportQueueOtherRoles,
                         ::testing::Values(RoleCase{"Guest", Choice::Guest},
                                           RoleCase{"NamedUser", Choice::User}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ImportQueueTest, ASecondStartDuringTheLogInWaitsForIt) {
    LogIn(Choice::Administrator);
    // Log out; while the log-in is up, a second start hands a file over and the timer ticks.
    dialogs.ExpectMessage(Yes);
    // Replaces the log-in dialog's run, so the hand-over and the tick happen while nobody is
    // logged in.
    dialogs.ExpectExec([this](QDialog* dialog) {
        Form().ReceiveParameters({QStringLiteral("/a/durante.mtr")});
        EXPECT_TRUE(Queue().Timer().isActive());
        Tick();
        EXPECT_TRUE(imported.empty()) << "imported while nobody was logged in";
        // A tick that waits for the log-in keeps the timer running, unlike a tick that finds the
        // queue empty.
        EXPECT_TRUE(Queue().Timer().isActive()) << "the waiting tick must come again";
        auto* form = qobject_cast<TFormInicioSesion*>(dialog);
        form->FormShow();
        testing::Child<QRadioButton>(form, "CheckerAdministrador")->setChecked(true);
        form->CheckerAdministradorClick();
        testing::Child<QLineEdit>(form, "EditContrasena")->setText(QStringLiteral("jefe"));
        form->BotonOkClick();
        return form->result();
    });
    Form().MenuCerrarSesionClick();
    // The administrator must be logged in before the final tick imports the file.
    ASSERT_EQ(Form().State().CurrentRole(), kRoleAdministrator);
    Tick();
    EXPECT_EQ(imported, (std::vector<QStringList>{{"/a/durante.mtr"}}));
}

// Windows during whose showing the queue must wait, and one it need not wait for.
enum class Open { ModalDialog, QuestionEditor, TestWindow, AboutBox, HelpWindow };

struct OpenCase {
    // Used as the instance's test name.
    const char* label;
    // The window to open.
    Open window;
    // Whether the queue must wait while the window is shown.
    bool waits;
};

class ImportQueueWindows : public ImportQueueTest,
                           public ::testing::WithParamInterface<OpenCase> {};

// While a waiting window is shown, a tick leaves the file pending with the timer on, and the tick
// after hiding it imports the file. For the help window, the first tick imports at once.
TEST_P(ImportQueueWindows, TheQueueWaitsWhileAWindowThatMayUseASubjectIsOpen) {
    LogIn(Choice::Administrator);
    QDialog modal(&Form());
    QWidget* window = nullptr;
    switch (GetParam().window) {
    case Open::ModalDialog:
        window = &modal;
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show(); // modal, without a loop of its own
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        break;
    case Open::QuestionEditor:
        window = &Form().FormNuevaPregunta();
        break;
    case Open::TestWindow:
        window = &Form().FormPregunta();
        break;
    case Open::AboutBox:
        window = &Form().FormAcercaDe();
        break;
    case Open::HelpWindow:
        window = &Form().FormAyuda();
        break;
    }
    // The modal dialog is already shown; the other windows are shown here.
    if (!window->isVisible())
        window->show();
    Form().ReceiveParameters({QStringLiteral("/a/uno.mtr")});
    Tick();
    if (GetParam().waits) {
        EXPECT_TRUE(imported.empty());
        EXPECT_TRUE(Queue().Timer().isActive());
        EXPECT_EQ(Form().PendingImports(), QStringList{"/a/uno.mtr"});
        window->hide();
        Tick();
    }
    // Hides the help window too, which the waiting branch never hid.
    window->hide();
    EXPECT_EQ(imported, (std::vector<QStringList>{{"/a/uno.mtr"}}));
    // After the import the queue is empty, so the timer has stopped.
    EXPECT_FALSE(Queue().Timer().isActive());
}

INSTANTIATE_TEST_SUITE_P(Windows, ImportQueueWindows,
                         ::testing::Values(OpenCase{"ModalDialog", Open::ModalDialog, true},
                                           OpenCase{"QuestionEditor", Open::QuestionEditor, true},
                                           OpenCase{"TestWindow", Open::TestWindow, true},
                                           OpenCase{"AboutBox", Open::AboutBox, true},
                                           OpenCase{"HelpWindow", Open::HelpWindow, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ImportQueueTest, AnAddedBlockerHoldsTheQueueToo) {
    LogIn(Choice::Administrator);
    QWidget merge; // stands for a window added later, such as the merge's
    // The blocker holds the queue only while it is shown: once it is hidden, the next tick
    // imports.
    Queue().AddBlocker(&merge);
    merge.show();
    Form().ReceiveParameters({QStringLiteral("/a/uno.mtr")});
    Tick();
    EXPECT_TRUE(imported.empty());
    merge.hide();
    Tick();
    EXPECT_EQ(imported.size(), 1u);
}

TEST_F(ImportQueueTest, TheImportWorksOnACopyAndNeverRunsTwiceAtOnce) {
    LogIn(Choice::Administrator);
    Form().ReceiveParameters({QStringLiteral("/a/uno.mtr"), QStringLiteral("/a/dos.mtr")});
    // While the first import shows its messages, a second start hands more over and the
    // timer ticks.
    duringImport = [this] {
        // Cleared first, so a runner call from the nested tick would not run this lambda again.
        duringImport = nullptr;
        EXPECT_TRUE(Queue().Importing());
        // The running import's files are taken out of the pending list before the runner runs.
        EXPECT_TRUE(Form().PendingImports().isEmpty()) << "the running import's files left in";
        Form().ReceiveParameters({QStringLiteral("/b/tres.mtr")});
        Tick();
        // The tick inside the import finds an import running and does not start a second one.
        EXPECT_EQ(imported.size(), 1u) << "a second import started inside the first";
        EXPECT_EQ(Form().PendingImports(), QStringList{"/b/tres.mtr"});
    };
    Tick();
    EXPECT_FALSE(Queue().Importing());
    EXPECT_EQ(Form().PendingImports(), QStringList{"/b/tres.mtr"});
    // The timer stays on after the import because a file was handed over during it.
    EXPECT_TRUE(Queue().Timer().isActive()) << "files handed over meanwhile wait for a tick";
    Tick();
    EXPECT_EQ(imported, (std::vector<QStringList>{{"/a/uno.mtr", "/a/dos.mtr"}, {"/b/tres.mtr"}}));
    EXPECT_TRUE(Form().PendingImports().isEmpty());
}

TEST_F(ImportQueueTest, AnImportStartedFromTheMenuMakesTheQueueWait) {
    LogIn(Choice::Administrator);
    bool menuImportRunning = true;
    // The predicate is asked at each tick. While it returns true, the queue keeps its files and
    // its timer.
    Queue().SetOtherImportRunning([&] { return menuImportRunning; });
    Form().ReceiveParameters({QStringLiteral("/a/uno.mtr")});
    Tick();
    EXPECT_TRUE(imported.empty());
    EXPECT_EQ(Form().PendingImports(), QStringList{"/a/uno.mtr"});
    EXPECT_TRUE(Queue().Timer().isActive());
    menuImportRunning = false;
    Tick();
    EXPECT_EQ(imported, (std::vector<QStringList>{{"/a/uno.mtr"}}));
}

TEST_F(ImportQueueTest, AFailingImportLeavesTheQueueUsable) {
    LogIn(Choice::Administrator);
    Queue().SetRunner([](const QStringList&) { throw std::runtime_error("roto"); });
    Form().ReceiveParameters({QStringLiteral("/a/uno.mtr")});
    // The runner's exception leaves the tick, yet the importing flag is reset, so later ticks can
    // import again.
    EXPECT_THROW(Tick(), std::runtime_error);
    EXPECT_FALSE(Queue().Importing());
    Queue().SetRunner([this](const QStringList& files) { imported.push_back(files); });
    Form().ReceiveParameters({QStringLiteral("/a/dos.mtr")});
    Tick();
    EXPECT_EQ(imported, (std::vector<QStringList>{{"/a/dos.mtr"}}));
}

TEST_F(ImportQueueTest, AHandOverShowsTheBusyCursorUntilTheNextTick) {
    LogIn(Choice::Administrator);
    Tick(); // nothing queued: the timer stops
    ASSERT_FALSE(Queue().Timer().isActive());
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Form().ReceiveParameters({QStringLiteral("/a/uno.mtr")});
    // A hand-over while the timer is stopped sets the busy cursor.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // A second hand-over with the timer running restarts it without a second cursor.
    Form().ReceiveParameters({QStringLiteral("/a/dos.mtr")});
    Tick();
    // Override cursors stack, so a null cursor after one tick shows that only one was set for the
    // two hand-overs.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(imported, (std::vector<QStringList>{{"/a/uno.mtr", "/a/dos.mtr"}}));
}

TEST_F(ImportQueueTest, TheRealTimerWorksTheQueueOff) {
    LogIn(Choice::Administrator);
    Form().ReceiveParameters({QStringLiteral("/a/uno.mtr")});
    // qWaitFor processes events for up to 5 s, letting the real 250 ms timer fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !imported.empty(); }, 5000));
    EXPECT_EQ(imported, (std::vector<QStringList>{{"/a/uno.mtr"}}));
}

} // namespace
} // namespace vexamo
