// Starts of the program as processes of their own, handing .mtr files to the copy that runs:
// what that copy would import, and when.
#include "TempDir.h"
#include "app/ImportQueue.h"
#include "bank/Catalogue.h"
#include "users/UsersFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace vexamo {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Converts a std::filesystem path with Qt's file-name decoding, the inverse of QFile::encodeName,
// so folder names reach the started processes as Qt would read them from disk.
QString Text(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// The whole line a running copy prints for the administrator-only message: the "message " prefix,
// then the text with its leading line feed written as the two characters \n, as ImportQueueStart
// prints every message.
const QString kAdministratorOnly =
    QStringLiteral("message \\nSólo el Administrador puede importar (y exportar) materias");

// One start, as its own process: see ImportQueueStart.cpp for what it says and hears.
class Start {
  public:
    // The process starts at once. The working folder matters because relative file arguments are
    // resolved against it, which is why the tests expect names prefixed with here or there.
    Start(const QString& program, const QStringList& arguments, const QString& workingFolder) {
        process_.setWorkingDirectory(workingFolder);
        process_.start(program, arguments);
    }
    // A start that logs in by itself as `mode` ("admin", "guest") or waits ("wait").
    static std::unique_ptr<Start> Queue(const QString& mode, const QString& dataFolder,
                                        const QStringList& files, const QString& workingFolder) {
        // The mode must come first because ImportQueueStart takes the first argument as its mode.
        // The data folder follows as a program argument, and the files come last.
        return std::make_unique<Start>(
            QStringLiteral(VEXAMO_IMPORT_QUEUE_START),
            QStringList{mode, QStringLiteral("--data-folder"), dataFolder} + files, workingFolder);
    }
    // Closing the input is what ends a copy still running, since the start quits at the end of its
    // input. After 10 s the process is killed, and the second wait keeps the QProcess from being
    // destroyed while its process still runs.
    ~Start() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished();
    }

    // Reads lines until one satisfies `want` (returned) or 30 s pass (empty). Every line
    // read is kept.
    QString WaitFor(const std::function<bool(const QString&)>& want) {
        // One deadline covers the whole call, not each line, so a chatty process that never prints
        // the wanted line still returns after 30 s.
        const QDeadlineTimer deadline(30000);
        for (;;) {
            // Lines already buffered are used before waiting, because waitForReadyRead only
            // reports new data and would sit on lines that have already arrived.
            while (process_.canReadLine()) {
                // chopped(1) drops the line feed that canReadLine found at the end of the line.
                const QString line = QString::fromUtf8(process_.readLine()).chopped(1);
                lines_ << line;
                if (want(line))
                    return line;
            }
            // An empty result on timeout, or when no more output comes, makes the callers'
            // EXPECT_EQ fail instead of hanging the test.
            if (deadline.hasExpired() ||
                !process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                return {};
            }
        }
    }
    // This is a prefix match, so "import" also matches "import a|b". Callers compare the returned
    // full line.
    QString WaitFor(const QString& prefix) {
        return WaitFor([&](const QString& line) { return line.startsWith(prefix); });
    }
    // The trailing line feed is needed because the start splits its input into commands at line
    // feeds.
    void Send(const char* command) {
        process_.write(command);
        process_.write("\n");
        process_.waitForBytesWritten(5000);
    }
    // Only a normal exit with code 0 counts as ended well, which a start that printed "handed"
    // returns.
    bool EndedWell() {
        return process_.waitForFinished(30000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }
    // Every file of every "import" line read so far.
    QStringList Imported() const {
        QStringList files;
        for (const QString& line : lines_) {
            if (line.startsWith(QStringLiteral("import ")))
                files << line.mid(7).split(QLatin1Char('|'));
        }
        return files;
    }
    const QStringList& Lines() const { return lines_; }

  private:
    QProcess process_;
    QStringList lines_;
};

// A data folder with an administrator ("jefe"), and working folders to start from.
class ImportQueueProcesses : public ::testing::Test {
  protected:
    // datos is the shared data folder, whose path names the single-instance server. aqui and alli
    // are two working folders. here and there are canonical paths because the expected names are
    // compared as text with the absolute names the copies print.
    void SetUp() override {
        fs::create_directories(base / "datos");
        fs::create_directories(base / "aqui");
        fs::create_directories(base / "alli");
        TArchivoVexamousers users;
        // Writes the users file with the administrator, so that "admin" log-ins in the started
        // copies succeed.
        users.CreateUsersFile(base / "datos" / kUsersFileName, "jefe");
        data = Text(base / "datos");
        here = QFileInfo(Text(base / "aqui")).canonicalFilePath();
        there = QFileInfo(Text(base / "alli")).canonicalFilePath();
    }

    TempDir base;
    QString data, here, there;
};

TEST_F(ImportQueueProcesses, ThreeStartsAtOnceAreAllImportedInTheCopyThatStays) {
    // "dos.MTR" checks that an upper-case extension is accepted. All three processes start before
    // any output is read, so they race for the single-instance claim.
    const char* names[] = {"uno.mtr", "dos.MTR", "tres.mtr"};
    std::vector<std::unique_ptr<Start>> starts;
    for (const char* name : names) {
        starts.push_back(
            Start::Queue(QStringLiteral("admin"), data, {QString::fromUtf8(name)}, here));
    }
    Start* first = nullptr;
    // Whichever start prints "first" may be any of the three. Every other start must print
    // "handed" and end with code 0.
    for (auto& start : starts) {
        const QString outcome =
            start->WaitFor([](const QString& l) { return l == "first" || l == "handed"; });
        if (outcome == QStringLiteral("first")) {
            EXPECT_EQ(first, nullptr) << "two copies run";
            first = start.get();
        } else {
            ASSERT_EQ(outcome, QStringLiteral("handed"));
            EXPECT_TRUE(start->EndedWell());
        }
    }
    ASSERT_NE(first, nullptr);
    QStringList expected;
    for (const char* name : names)
        expected << here + QLatin1Char('/') + QString::fromUtf8(name);
    expected.sort();
    // The predicate ignores the line it is given and rechecks every import line read so far. The
    // handed-over files may arrive in one import line or in several.
    first->WaitFor([&](const QString&) {
        QStringList got = first->Imported();
        got.sort();
        return got == expected;
    });
    QStringList got = first->Imported();
    got.sort();
    // On failure, every line the running copy printed is shown.
    EXPECT_EQ(got, expected) << first->Lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ImportQueueProcesses, ASecondStartDuringTheLogInWaitsForIt) {
    // In "wait" mode the running copy keeps its log-in open until it is sent a "login" command.
    auto running = Start::Queue(QStringLiteral("wait"), data, {}, here);
    ASSERT_EQ(running->WaitFor(QStringLiteral("first")), QStringLiteral("first"));
    ASSERT_EQ(running->WaitFor(QStringLiteral("login")), QStringLiteral("login"));

    auto second = Start::Queue(QStringLiteral("admin"), data, {QStringLiteral("nuevo.mtr")}, there);
    EXPECT_EQ(second->WaitFor(QStringLiteral("handed")), QStringLiteral("handed"));
    EXPECT_TRUE(second->EndedWell());
    const QString file = there + QStringLiteral("/nuevo.mtr");
    // The received parameters carry the file already made absolute against the second start's
    // working folder.
    EXPECT_EQ(running->WaitFor(QStringLiteral("received")), QStringLiteral("received ") + file);
    // The hand-over started the timer; it ticks while the log-in is open, and waits.
    ASSERT_EQ(running->WaitFor(QStringLiteral("tick")), QStringLiteral("tick"));
    ASSERT_EQ(running->WaitFor(QStringLiteral("tick")), QStringLiteral("tick"));
    EXPECT_TRUE(running->Imported().isEmpty());

    running->Send("login admin");
    // Once the log-in is answered, the queued file is imported at a later tick.
    EXPECT_EQ(running->WaitFor(QStringLiteral("import")), QStringLiteral("import ") + file);
    // WaitFor stopped at the import line, so finding "ready" among the lines read shows the log-in
    // finished before the import.
    EXPECT_TRUE(running->Lines().indexOf(QStringLiteral("ready")) >= 0)
        << "imported before the log-in";
}

TEST_F(ImportQueueProcesses, ASecondStartWhileAModalWindowIsOpenWaitsForItToClose) {
    auto running = Start::Queue(QStringLiteral("admin"), data, {}, here);
    ASSERT_EQ(running->WaitFor(QStringLiteral("ready")), QStringLiteral("ready"));
    // "modal" shows an application-modal dialog without a loop of its own, and the start prints
    // "modal" once it is shown.
    running->Send("modal");
    ASSERT_EQ(running->WaitFor(QStringLiteral("modal")), QStringLiteral("modal"));

    auto second = Start::Queue(QStringLiteral("admin"), data, {QStringLiteral("b.mtr")}, there);
    EXPECT_TRUE(second->EndedWell());
    ASSERT_EQ(running->WaitFor(QStringLiteral("received")),
              QStringLiteral("received ") + there + "/b.mtr");
    ASSERT_EQ(running->WaitFor(QStringLiteral("tick")), QStringLiteral("tick"));
    ASSERT_EQ(running->WaitFor(QStringLiteral("tick")), QStringLiteral("tick"));
    EXPECT_TRUE(running->Imported().isEmpty());

    running->Send("close");
    EXPECT_EQ(running->WaitFor(QStringLiteral("import")),
              QStringLiteral("import ") + there + "/b.mtr");
    // A position above 0 means "closed" was read before the import line; position 0 is "first".
    EXPECT_GT(running->Lines().indexOf(QStringLiteral("closed")), 0);
}

// The program itself as the second start, from another working folder, with twelve relative
// names, as a file manager opening twelve files does.
struct ProgramCase {
    // Used as the instance's test name.
    const char* label;
    // The mode the running copy logs in with.
    const char* logIn;
    // Whether the twelve files are imported, or only the administrator-only message is expected.
    bool imports;
};

class ImportQueueFromTheProgram : public ImportQueueProcesses,
                                  public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ImportQueueFromTheProgram, TwelveRelativeFilesReachTheRunningCopyWhole) {
    // The running copy is a test start. The second start is the real program, given by the build
    // through VEXAMO_PROGRAM.
    auto running = Start::Queue(QString::fromLatin1(GetParam().logIn), data, {}, here);
    ASSERT_EQ(running->WaitFor(QStringLiteral("ready")), QStringLiteral("ready"));

    QStringList files;
    for (int i = 1; i <= 12; ++i)
        files << QStringLiteral("tema %1.mtr").arg(i);
    // Adds a relative name with a subfolder and non-ASCII letters, and a 200-letter name. None of
    // the files is created; only their names travel.
    files[5] = QStringLiteral("sub/Álgebra ñ.MTR");
    files[6] = QString(200, QLatin1Char('t')) + QStringLiteral(".mtr");
    Start program(QStringLiteral(VEXAMO_PROGRAM),
                  QStringList{QStringLiteral("--data-folder"), data} + files, there);
    // The program must hand over and end with 0, because a copy already runs on the same data
    // folder.
    EXPECT_TRUE(program.EndedWell());

    QStringList expected;
    for (const QString& file : files)
        expected << there + QLatin1Char('/') + file;
    if (GetParam().imports) {
        // All twelve files arrive together, in the order given, as a single import line.
        EXPECT_EQ(running->WaitFor(QStringLiteral("import")),
                  QStringLiteral("import ") + expected.join(QLatin1Char('|')));
    } else {
        // A guest gets the administrator-only message and nothing is imported.
        EXPECT_EQ(running->WaitFor(QStringLiteral("message")), kAdministratorOnly);
        EXPECT_TRUE(running->Imported().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Roles, ImportQueueFromTheProgram,
                         ::testing::Values(ProgramCase{"Administrator", "admin", true},
                                           ProgramCase{"Guest", "guest", false}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace vexamo
