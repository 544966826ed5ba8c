/*
 * Tests the single-instance guard from both sides: SingleInstance objects in this process play the
 * running copy, while the sender executable at VEXAMO_SINGLE_INSTANCE_SENDER plays later starts,
 * first instances or another user's squatter as separate processes. RunSecondStart and SenderRun
 * drive those processes; RunSecondStart spins a local event loop so the in-process server can
 * accept and read while the child waits for its answer. Each test takes its server name from
 * UniqueName, so concurrent runs never meet on one socket. Tests that need a second user run the
 * sender as that user and are skipped when testing::Nobody() gives nothing.
 */
#include "platform/SingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "OtherUser.h"
#include "TempDir.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vexamo {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Decoded with Qt's file-name encoding, the one QFile::encodeName reverses further down, so paths
// with non-ASCII bytes survive the round trip.
QString Text(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// A server name no other test run uses at the same time.
QString UniqueName(const char* what) {
    // The process id separates concurrent test binaries, `what` separates tests within one binary,
    // and the gtest seed is added as a further part; for example pid 4242, "early" and seed 7 give
    // "vexamo-test-4242-early-7".
    return QStringLiteral("vexamo-test-%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(QLatin1String(what))
        .arg(::testing::UnitTest::GetInstance()->random_seed());
}

// Runs the sender executable as a second start, in `workingFolder` when given, and returns
// its exit code (-1 on a crash), letting this process's event loop serve the socket meanwhile.
int RunSecondStart(const QString& serverName, const QStringList& parameters,
                   int timeoutMs = SingleInstance::kDefaultTimeoutMs,
                   const QString& workingFolder = {}) {
    QProcess process;
    // An empty working folder leaves the child in this process's current folder, which is what
    // Seen assumes.
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(VEXAMO_SINGLE_INSTANCE_SENDER),
                  QStringList{serverName, QString::number(timeoutMs)} + parameters);
    // A sender that does not even start is reported like a crash, as -1.
    if (!process.waitForStarted(10000))
        return -1;
    // The child blocks in HandOver waiting for the confirmation; without this loop the server
    // living on this thread would never accept or read, and the child would time out and exit 1.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // The loop is entered only while the child still runs, so a child already reported as ended
    // does not leave exec waiting for a finished signal that came earlier.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // A crash or kill becomes -1 so it is never mistaken for exit code 1, "would run as the
    // first".
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// What the sender makes of a parameter started in this process's current folder.
QString Seen(const QString& parameter) {
    // A relative parameter from a child started without a working folder resolves against this
    // process's folder: "b.mtr" started in /src arrives as "/src/b.mtr".
    return QDir::current().absoluteFilePath(parameter);
}

// The second start runs in its own folder "trabajo", so relative parameters must come back
// resolved against that folder and not against the first instance's.
TEST(SingleInstance, SecondStartHandsEveryParameterWholeAndAbsoluteToTheFirst) {
    TempDir base;
    fs::create_directories(base / "trabajo");
    const QString work = Text(base / "trabajo");
    SingleInstance first(UniqueName("handover"));
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &SingleInstance::ParametersReceived);

    // As many as a file manager opening a folder's worth of files, and one as long as a
    // single argument may be; the message then arrives in many pieces.
    QStringList parameters;
    // Two hundred ordinary names, then slots 1 to 5 are replaced by the edge cases: a non-ASCII
    // absolute path, a 350-character relative name, a 100001-character absolute path, a
    // parent-relative name and an empty string.
    for (int i = 0; i < 200; ++i)
        parameters << QStringLiteral("Tema %1.mtr").arg(i);
    parameters[1] = QStringLiteral("/home/ana/Matemáticas ñ €.MTR");
    parameters[2] = QString(350, QLatin1Char('x'));
    parameters[3] = QStringLiteral("/") + QString(100000, QLatin1Char('y'));
    parameters[4] = QStringLiteral("../arriba.mtr");
    parameters[5] = QString();

    // Exit code 0 means the sender got the confirmation; the count is checked at once, so the
    // signal must already have been emitted before that confirmation went out.
    ASSERT_EQ(RunSecondStart(first.ServerName(), parameters, 10000, work), 0);
    ASSERT_EQ(received.count(), 1);
    const QStringList got = received.at(0).at(0).toStringList();
    ASSERT_EQ(got.size(), parameters.size());
    // The expected prefix is the canonical path of `work`, not its spelling under the temporary
    // folder, since that is the folder the sender resolves against.
    const QString workSeen = QFileInfo(work).canonicalFilePath();
    EXPECT_EQ(got.at(0), workSeen + QStringLiteral("/Tema 0.mtr"));
    EXPECT_EQ(got.at(1), parameters.at(1));
    EXPECT_EQ(got.at(2), workSeen + QLatin1Char('/') + parameters.at(2));
    EXPECT_EQ(got.at(3), parameters.at(3));
    // Resolution only joins the two strings: the ".." is kept rather than cleaned away.
    EXPECT_EQ(got.at(4), workSeen + QStringLiteral("/../arriba.mtr"));
    EXPECT_EQ(got.at(5), QString());
    EXPECT_EQ(got.at(199), workSeen + QStringLiteral("/Tema 199.mtr"));
}

// One row of the table: a parameter and the exact string AbsoluteParameters must turn it into.
struct AbsoluteCase {
    const char* parameter;
    const char* expected; // with the working folder "/w/x"
};

// AbsoluteParameters is a pure function, so no socket or process is involved here.
TEST(SingleInstance, AbsoluteParametersResolveAgainstTheStartingFolder) {
    const AbsoluteCase cases[] = {
        {"a.mtr", "/w/x/a.mtr"},       {"./b.mtr", "/w/x/./b.mtr"},
        {"../c.mtr", "/w/x/../c.mtr"}, {"sub/d e.MTR", "/w/x/sub/d e.MTR"},
        {"/abs/f.mtr", "/abs/f.mtr"},  {"", ""},
    };
    for (const AbsoluteCase& c : cases) {
        EXPECT_EQ(SingleInstance::AbsoluteParameters({QString::fromUtf8(c.parameter)},
                                                     QStringLiteral("/w/x")),
                  QStringList{QString::fromUtf8(c.expected)})
            << c.parameter;
    }
    // Order and duplicates are kept: the same relative name given twice yields the same absolute
    // path twice.
    EXPECT_EQ(SingleInstance::AbsoluteParameters(
                  {QStringLiteral("z.mtr"), QStringLiteral("/y.mtr"), QStringLiteral("z.mtr")},
                  QStringLiteral("/w")),
              (QStringList{"/w/z.mtr", "/y.mtr", "/w/z.mtr"}));
}

// No receiver is connected while the two starts hand over, so their parameters are kept;
// connecting the QSignalSpy is what reaches connectNotify and lets them be delivered.
TEST(SingleInstance, ParametersThatArriveBeforeAnyReceiverWaitForIt) {
    SingleInstance first(UniqueName("early"));
    ASSERT_TRUE(first.Listen());
    // Both starts are answered although nothing listens to the signal yet.
    ASSERT_EQ(RunSecondStart(first.ServerName(), {QStringLiteral("/a/uno.mtr")}), 0);
    ASSERT_EQ(RunSecondStart(first.ServerName(), {QStringLiteral("/a/dos.mtr")}), 0);

    QSignalSpy received(&first, &SingleInstance::ParametersReceived);
    // Delivery may come after the connection returns, so the test waits up to 5 s for both instead
    // of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 2; }, 5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("/a/uno.mtr")});
    EXPECT_EQ(received.at(1).at(0).toStringList(), QStringList{QStringLiteral("/a/dos.mtr")});

    // Once delivered they are not delivered again; later starts come straight through.
    ASSERT_EQ(RunSecondStart(first.ServerName(), {QStringLiteral("/a/tres.mtr")}), 0);
    // Three and not five: the kept pair is not redelivered, and with a receiver connected the
    // third arrives straight away.
    ASSERT_EQ(received.count(), 3);
    EXPECT_EQ(received.at(2).at(0).toStringList(), QStringList{QStringLiteral("/a/tres.mtr")});
}

// An empty parameter list is still a hand-over and must raise the signal, with an empty list.
TEST(SingleInstance, SecondStartWithoutParametersStillReachesTheFirst) {
    SingleInstance first(UniqueName("empty"));
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &SingleInstance::ParametersReceived);

    EXPECT_EQ(RunSecondStart(first.ServerName(), {}), 0);
    ASSERT_EQ(received.count(), 1);
    EXPECT_TRUE(received.at(0).at(0).toStringList().isEmpty());

    // The first instance keeps serving later starts.
    EXPECT_EQ(RunSecondStart(first.ServerName(), {QStringLiteral("b.mtr")}), 0);
    ASSERT_EQ(received.count(), 2);
    EXPECT_EQ(received.at(1).at(0).toStringList(), QStringList{Seen(QStringLiteral("b.mtr"))});
}

// Nobody owns the name, so HandOver fails and the sender exits 1.
TEST(SingleInstance, WithNobodyListeningTheStartRunsAsFirst) {
    EXPECT_EQ(RunSecondStart(UniqueName("nobody"), {QStringLiteral("a.mtr")}), 1);
}

// A bare QLocalServer sits on the guard's socket path; with a 200 ms timeout HandOver must give up
// and return false instead of waiting for a confirmation that never comes.
TEST(SingleInstance, AnInstanceThatNeverAnswersIsGivenUpAfterTheTimeout) {
    SingleInstance second(UniqueName("silent"));
    // Accepts connections (the kernel does) but never reads or answers.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(second.SocketPath()));
    EXPECT_FALSE(second.HandOver({QStringLiteral("a.mtr")}, 200));
}

// A plain file is put where the socket goes, as a program that ended abnormally could leave it;
// Listen has to replace it and then serve a real hand-over.
TEST(SingleInstance, ASocketFileLeftBehindIsReplaced) {
    const QString name = UniqueName("stale");
    SingleInstance first(name);
    QFile leftover(first.SocketPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &SingleInstance::ParametersReceived);
    EXPECT_EQ(RunSecondStart(name, {QStringLiteral("c.mtr")}), 0);
    EXPECT_EQ(received.count(), 1);
}

// Listen looks first: the live answer makes the later guard back off without taking the socket,
// and the first keeps receiving.
TEST(SingleInstance, ALiveInstanceKeepsItsNameAgainstALaterListener) {
    SingleInstance first(UniqueName("live"));
    ASSERT_TRUE(first.Listen());
    SingleInstance later(first.ServerName());
    EXPECT_FALSE(later.Listen());
    EXPECT_FALSE(later.IsListening());

    QSignalSpy received(&first, &SingleInstance::ParametersReceived);
    EXPECT_EQ(RunSecondStart(first.ServerName(), {QStringLiteral("d.mtr")}), 0);
    EXPECT_EQ(received.count(), 1);
}

// The message is built by hand in the format the test assumes for the wire: QDataStream at Qt 6.4,
// a quint32 count, then the strings.
TEST(SingleInstance, AMessageClaimingMoreParametersThanItCouldHoldIsRefused) {
    SingleInstance first(UniqueName("foreign"));
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &SingleInstance::ParametersReceived);

    QLocalSocket peer;
    peer.connectToServer(first.SocketPath());
    ASSERT_TRUE(peer.waitForConnected(5000));
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    // A count of 0xFFFFFFFF with a single string behind it; the first instance is expected to drop
    // the connection within 5 s without emitting the signal or sending any answer byte.
    out << quint32(0xFFFFFFFFu); // more strings than the largest message accepted could hold
    out << QStringLiteral("p");
    peer.write(message);
    peer.flush();
    QSignalSpy closed(&peer, &QLocalSocket::disconnected);
    EXPECT_TRUE(closed.wait(5000));
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(peer.bytesAvailable(), 0);
}

TEST(SingleInstance, TheNameIsTheUserAndTheDataFolderWhateverItsSpelling) {
    TempDir base;
    fs::create_directories(base / "datos");
    fs::create_directories(base / "otros");
    fs::create_directory_symlink(base / "datos", base / "enlace");
    const QString datos = Text(base / "datos");
    const QString name = SingleInstance::ServerNameFor(datos);
    // The name must be the real user id followed by exactly sixteen lowercase hexadecimal digits.
    const QRegularExpression form(QStringLiteral("^vexamo-%1-[0-9a-f]{16}$").arg(::getuid()));
    EXPECT_TRUE(form.match(name).hasMatch()) << name.toStdString();

    // A trailing slash, a detour through "..", a symbolic link and a relative path all spell the
    // same folder and must give the same name.
    const QString sameFolder[] = {
        datos + QLatin1Char('/'),
        Text(base / "otros" / ".." / "datos"),
        Text(base / "enlace"),
        QDir::current().relativeFilePath(datos),
    };
    for (const QString& spelling : sameFolder) {
        EXPECT_EQ(SingleInstance::ServerNameFor(spelling), name) << spelling.toStdString();
    }
    // A sibling, the parent and a child folder must each give a different name.
    const QString otherFolders[] = {Text(base / "otros"), Text(base.Path()),
                                    Text(base / "datos" / "sub")};
    for (const QString& other : otherFolders) {
        EXPECT_NE(SingleInstance::ServerNameFor(other), name) << other.toStdString();
    }
    // A folder that does not exist yet is still named by its clean absolute path.
    EXPECT_EQ(SingleInstance::ServerNameFor(Text(base / "nueva")),
              SingleInstance::ServerNameFor(Text(base / "datos" / ".." / "nueva" / "")));
}

// The sender run as its own process until its input closes: a start of the program that says
// whether it became the first instance and then reports every hand-over, or a squatter.
class SenderRun {
  public:
    // The environment and StartAs are applied before start, since these settings only count for a
    // process that has not started yet.
    SenderRun(const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              const std::optional<testing::OtherUser>& user = std::nullopt) {
        process_.setProcessEnvironment(environment);
        if (user)
            testing::StartAs(process_, *user);
        process_.start(QStringLiteral(VEXAMO_SINGLE_INSTANCE_SENDER), arguments);
    }
    // The common shape: a --claim start with a 10 s timeout and a single parameter.
    SenderRun(const QString& serverName, const QString& parameter)
        : SenderRun({QStringLiteral("--claim"), serverName, QStringLiteral("10000"), parameter}) {}
    // Closing stdin ends the sender's RunUntilInputEnds loop; one still running after 10 s is
    // killed, and the second wait lets the kill finish before the QProcess goes away.
    ~SenderRun() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished();
    }
    // The next line: "first" or "handed" for a start, "listening" for a squatter; empty when
    // nothing came in time.
    QString Outcome() {
        // One 30 s budget shared by every partial read, so a child that writes bytes without a
        // newline still ends the wait in time.
        const QDeadlineTimer deadline(30000);
        while (!process_.canReadLine()) {
            if (deadline.hasExpired() ||
                !process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                return {};
            }
        }
        // trimmed drops the newline, so callers compare against "first", "handed" or "listening"
        // exactly.
        return QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    // Exit code 0 is required besides ending: it is what both a handing sender and a first one
    // leaving its event loop return.
    bool Ended() { return process_.waitForFinished(30000) && process_.exitCode() == 0; }
    // What a first instance received, once told to end.
    QStringList End() {
        // Outcome has already taken the first line, so what remains is only the later output, such
        // as the "got ..." lines of a first instance or a squatter's "connected".
        process_.closeWriteChannel();
        if (!Ended())
            return {QStringLiteral("did not end")};
        // SkipEmptyParts drops the empty piece after the last newline, so silent output gives an
        // empty list.
        return QString::fromLocal8Bit(process_.readAll())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

  private:
    QProcess process_;
};

// Four senders start together with no running instance; the lock must make exactly one print
// "first" and every other hand its parameter to it. Ten rounds, each with a fresh name, make a
// lucky pass less likely.
TEST(SingleInstance, OfSeveralStartsAtOnceExactlyOneBecomesFirst) {
    constexpr int kStarts = 4;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // A fresh name per round keeps a socket or lock file of the previous round out of play.
        const QString name = UniqueName("race") + QLatin1Char('-') + QString::number(round);
        std::vector<std::unique_ptr<SenderRun>> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.push_back(std::make_unique<SenderRun>(name, QStringLiteral("p%1").arg(i)));
        }
        std::vector<int> firsts;
        QStringList handedParameters;
        for (int i = 0; i < kStarts; ++i) {
            // Outcomes are read in start order; each read may block up to 30 s.
            const QString outcome = starts[i]->Outcome();
            if (outcome == QStringLiteral("first")) {
                firsts.push_back(i);
            } else {
                EXPECT_EQ(outcome, QStringLiteral("handed")) << "start " << i;
                EXPECT_TRUE(starts[i]->Ended()) << "start " << i;
                // The senders run in this process's folder, so "p<i>" arrives as its absolute path
                // there.
                handedParameters << QStringLiteral("got ") + Seen(QStringLiteral("p%1").arg(i));
            }
        }
        ASSERT_EQ(firsts.size(), 1u);
        QStringList received = starts[firsts.front()]->End();
        // Arrival order among handed starts is not fixed, so the received lines are sorted;
        // handedParameters is already in order, since it is built for increasing i and the lines
        // differ only in that digit.
        received.sort();
        EXPECT_EQ(received, handedParameters);
    }
}

// Unlike the left-behind file, a socket someone is bound to but silent is not taken over: Claim
// runs as first without listening, and the silent server's socket still exists and still accepts.
TEST(SingleInstance, AClaimNeverTakesTheNameOfAnInstanceThatDoesNotAnswer) {
    SingleInstance later(UniqueName("silent-claim"));
    // Accepts connections (the kernel does) but never reads or answers.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(later.SocketPath()));
    EXPECT_EQ(later.Claim({QStringLiteral("a.mtr")}, 200), SingleInstance::Start::First);
    EXPECT_FALSE(later.IsListening());

    EXPECT_TRUE(QFileInfo::exists(silent.fullServerName()));
    QLocalSocket peer;
    peer.connectToServer(later.SocketPath());
    EXPECT_TRUE(peer.waitForConnected(5000));
}

// A raw POSIX listener plays a copy that is ending: it accepts one connection, then removes its
// socket name and closes both ends without answering. Claim must look again, find nobody and
// listen itself.
TEST(SingleInstance, AStartLooksAgainWhenTheRunningCopyEndsWithoutAnswering) {
    // A running copy on a thread of its own, since Claim blocks this one.
    const QString name = UniqueName("ending");
    // A throwaway guard gives the socket path that the start of the same name will use.
    const QByteArray path = QFile::encodeName(SingleInstance(name).SocketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size; strictly less leaves room for the terminating zero, which the
    // value-initialised address already holds.
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // A thread of its own, since Claim blocks this one; the raw socket calls need no event loop to
    // be served.
    std::thread ending([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        // Ending: the name goes, then the connection it never answered.
        ::unlink(path.constData());
        ::close(listener);
        // accept may fail; only a real connection is closed.
        if (peer >= 0)
            ::close(peer);
    });

    SingleInstance start(name);
    EXPECT_EQ(start.Claim({QStringLiteral("a.mtr")}, 5000), SingleInstance::Start::First);
    // Joined before the checks and before `listener` and `path`, which the thread captures by
    // reference, leave scope.
    ending.join();
    EXPECT_TRUE(start.IsListening());
}

// The held lock is another start between its look and its listen; a claim must not wait past 200
// ms for it, and then runs as first without listening, and Listen refuses as well.
TEST(SingleInstance, AStartThatCannotTakeTheLockNeverListens) {
    SingleInstance start(UniqueName("locked"));
    QLockFile other(start.LockFilePath()); // another start between its look and its listen
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_EQ(start.Claim({}, 200), SingleInstance::Start::First);
    EXPECT_FALSE(start.IsListening());
    EXPECT_FALSE(start.Listen(200));

    // Once released, a claim gets the lock, finds nobody and listens; the lock file is gone once
    // the claim is done.
    other.unlock();
    EXPECT_EQ(start.Claim({}, 200), SingleInstance::Start::First);
    EXPECT_TRUE(start.IsListening());
    EXPECT_FALSE(QFileInfo::exists(start.LockFilePath()));
}

// Claim in this process listens; a real --claim sender must then find it, hand over and print
// "handed".
TEST(SingleInstance, AClaimHandsOverToTheFirstInstance) {
    SingleInstance first(UniqueName("claim"));
    ASSERT_EQ(first.Claim({}), SingleInstance::Start::First);
    ASSERT_TRUE(first.IsListening());
    QSignalSpy received(&first, &SingleInstance::ParametersReceived);

    QProcess second;
    second.start(QStringLiteral(VEXAMO_SINGLE_INSTANCE_SENDER),
                 {QStringLiteral("--claim"), first.ServerName(), QStringLiteral("10000"),
                  QStringLiteral("e.mtr")});
    // Waited through the event loop so this process can serve the child; 20 s covers the sender's
    // 10 s for the lock plus 10 s for the hand-over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 20000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{Seen(QStringLiteral("e.mtr"))});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.readAll().trimmed(), QByteArray("handed"));
}

// Sets environment variables, or removes those given empty, until it goes away.
class ScopedEnvironment {
  public:
    // Each variable's previous state, set or not, and its bytes are saved before it changes, so
    // the destructor restores an unset variable as unset and not as empty. Names are kept as
    // pointers, so callers pass string literals.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, QString>> values) {
        for (const auto& [name, value] : values) {
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            // An empty value means removal, so a test can take XDG_RUNTIME_DIR away entirely.
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value));
        }
    }
    ~ScopedEnvironment() {
        for (const Saved& saved : saved_) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

  private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};

// Owner, mode and kind as lstat sees them.
struct Entry {
    // Owner uid, the permission bits and whether the entry is a folder itself.
    uid_t owner = 0;
    mode_t mode = 0;
    bool folder = false;
};
// lstat reports a symbolic link as the link, not its target; a failed lstat gives owner 0, mode 0
// and no folder, which fails the checks that follow.
Entry Stat(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // 07777 keeps the permission bits together with setuid, setgid and sticky, so an open folder
    // cannot pass as 0700.
    return {info.st_uid, info.st_mode & 07777, S_ISDIR(info.st_mode)};
}

TEST(SingleInstance, TheSocketLivesInAFolderOnlyTheUserCanUse) {
    TempDir base;
    fs::create_directory(base / "tmp");
    const QString tmp = Text(base / "tmp");
    // The fallback form "<tempFolder>/vexamo-<uid>", with this process's effective user id.
    const QString fallback = tmp + QStringLiteral("/vexamo-%1").arg(::geteuid());
    // Creates a folder under `base` with exactly the given permissions and returns its path.
    const auto folder = [&](const char* name, fs::perms perms) {
        fs::create_directory(base / name);
        fs::permissions(base / name, perms);
        return Text(base / name);
    };
    testing::WriteBytes(base / "archivo", "x");
    using fs::perms;
    struct Case {
        const char* label;
        QString runtimeFolder;
        QString expected;
    };
    // Only the folder with owner_all alone is accepted; one that others may enter or write, a file
    // and a missing path all lead to the fallback.
    const Case cases[] = {
        {"a private runtime folder", folder("run", perms::owner_all), Text(base / "run")},
        {"no runtime folder", QString(), fallback},
        {"one others may enter",
         folder("abierta", perms::owner_all | perms::group_read | perms::group_exec |
                               perms::others_read | perms::others_exec),
         fallback},
        {"one others may write", folder("compartida", perms::all), fallback},
        {"a file", Text(base / "archivo"), fallback},
        {"a folder that does not exist", Text(base / "falta"), fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SingleInstance::Folder got = SingleInstance::PrivateFolder(c.runtimeFolder, tmp);
        EXPECT_EQ(got.path, c.expected);
        EXPECT_TRUE(got.problem.isEmpty()) << got.problem.toStdString();
        const Entry entry = Stat(got.path);
        EXPECT_TRUE(entry.folder);
        EXPECT_EQ(entry.owner, ::geteuid());
        // Exactly 0700, both for the accepted runtime folder and for the fallback that was
        // created.
        EXPECT_EQ(entry.mode, 0700u);
    }

    // The fallback folder is ours but was opened up: it is closed again before use.
    fs::permissions(fallback.toStdString(), perms::all);
    // The fallback was reopened to 0777 while still ours; PrivateFolder returns it and brings it
    // back to 0700.
    EXPECT_EQ(SingleInstance::PrivateFolder({}, tmp).path, fallback);
    EXPECT_EQ(Stat(fallback).mode, 0700u);

    // A symbolic link in its place is not followed, even to a folder of ours.
    fs::remove(fallback.toStdString());
    // The link points at our own private runtime folder, yet it is refused with an empty path and
    // a problem text, which is matched by a substring.
    fs::create_directory_symlink(base / "run", fallback.toStdString());
    const SingleInstance::Folder link = SingleInstance::PrivateFolder({}, tmp);
    EXPECT_TRUE(link.path.isEmpty());
    EXPECT_TRUE(link.problem.contains(QStringLiteral("no es una carpeta")))
        << link.problem.toStdString();
    {
        // With XDG_RUNTIME_DIR removed and TMPDIR set to `tmp`, the guard's own choice of folder
        // meets the link; Claim runs as first without listening and reports the same problem.
        ScopedEnvironment environment({{"XDG_RUNTIME_DIR", QString()}, {"TMPDIR", tmp}});
        SingleInstance start(UniqueName("link"));
        EXPECT_EQ(start.Claim({QStringLiteral("a.mtr")}, 200), SingleInstance::Start::First);
        EXPECT_FALSE(start.IsListening());
        EXPECT_EQ(start.Problem(), link.problem);
    }

    // The program's own guard listens there, and a second start finds it there.
    ScopedEnvironment environment({{"XDG_RUNTIME_DIR", Text(base / "run")}});
    // The inner ScopedEnvironment has restored TMPDIR by now; socket and lock file both land in
    // the private runtime folder, and the sender started below inherits this environment and finds
    // them there.
    SingleInstance first(UniqueName("private"));
    ASSERT_TRUE(first.Listen());
    EXPECT_EQ(QFileInfo(first.SocketPath()).absolutePath(), Text(base / "run"));
    EXPECT_EQ(QFileInfo(first.LockFilePath()).absolutePath(), Text(base / "run"));
    QSignalSpy received(&first, &SingleInstance::ParametersReceived);
    EXPECT_EQ(RunSecondStart(first.ServerName(), {QStringLiteral("/a/b.mtr")}), 0);
    EXPECT_EQ(received.count(), 1);
}

// A folder for other users' processes to work in, as /tmp is.
void OpenToEverybody(const fs::path& folder) {
    // All permissions plus the sticky bit, mode 1777: anyone may create entries, but only an
    // entry's owner may remove or rename it.
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
}

// Another user squats the folder this start would pick: first the fallback folder in a shared
// temporary folder, then a runtime folder that belongs to that user. The start must neither listen
// there nor connect to the squatter.
TEST(SingleInstance, AFolderOfAnotherUserIsNeverUsedNorIsAnythingSentThere) {
    const auto nobody = testing::Nobody();
    if (!nobody)
        GTEST_SKIP() << "needs root, able to run the squatter as \"nobody\"";
    TempDir base;
    OpenToEverybody(base.Path());
    fs::create_directory(base / "tmp");
    ASSERT_TRUE(testing::MakeFolderOf(base / "run-nobody", *nobody, fs::perms::owner_all));
    // Named after a data folder; the folder itself need not exist.
    const QString name = SingleInstance::ServerNameFor(Text(base / "datos"));
    struct Case {
        const char* label;
        QString runtimeFolder; // this user's $XDG_RUNTIME_DIR
        QString tempFolder;
        QString squatted; // the folder the other user listens in
        bool listens;     // this start then listens in a folder of its own
    };
    // In the first case the fallback is the only candidate and is refused, so the start does not
    // listen; in the second the runtime folder is refused and the fallback under "tmp" is used, so
    // it listens.
    const Case cases[] = {
        // Made before the user's first start, open to all, with a socket of the right name.
        {"the fallback folder", QString(), Text(base.Path()),
         Text(base.Path()) + QStringLiteral("/vexamo-%1").arg(::geteuid()), false},
        // $XDG_RUNTIME_DIR kept across a change of user names the other user's folder.
        {"another user's runtime folder", Text(base / "run-nobody"), Text(base / "tmp"),
         Text(base / "run-nobody"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SenderRun squatter({QStringLiteral("--squat"), c.squatted + QLatin1Char('/') + name},
                           QProcessEnvironment::systemEnvironment(), nobody);
        ASSERT_EQ(squatter.Outcome(), QStringLiteral("listening"));
        // Confirms the squatted folder really belongs to the other user before the start is tried.
        EXPECT_EQ(Stat(c.squatted).owner, nobody->uid);
        ScopedEnvironment environment(
            {{"XDG_RUNTIME_DIR", c.runtimeFolder}, {"TMPDIR", c.tempFolder}});
        SingleInstance start(name);
        EXPECT_EQ(start.Claim({QStringLiteral("/home/ana/examen.mtr")}, 2000),
                  SingleInstance::Start::First);
        EXPECT_EQ(start.IsListening(), c.listens);
        EXPECT_FALSE(start.SocketPath().startsWith(c.squatted)) << start.SocketPath().toStdString();
        if (!c.listens) {
            EXPECT_TRUE(start.Problem().contains(QStringLiteral("es de otro usuario")))
                << start.Problem().toStdString();
        }
        // An empty remainder means the squatter never printed "connected": no connection was even
        // made.
        EXPECT_EQ(squatter.End(), QStringList{}) << "nobody connected to the squatter";
    }
}

// The server name is an absolute path into the squatter's open folder, so only the peer check
// stands between them: the connection happens, but no "got" line may appear and the other user's
// socket must remain.
TEST(SingleInstance, AStartNeverHandsOverToAnotherUsersProgram) {
    const auto nobody = testing::Nobody();
    if (!nobody)
        GTEST_SKIP() << "needs root, able to run the squatter as \"nobody\"";
    TempDir base;
    OpenToEverybody(base.Path());
    // Another user's socket, met in a folder open to all.
    const QString socket = Text(base / "abierta") + QLatin1Char('/') + UniqueName("squatted");
    SenderRun squatter({QStringLiteral("--squat"), socket},
                       QProcessEnvironment::systemEnvironment(), nobody);
    ASSERT_EQ(squatter.Outcome(), QStringLiteral("listening"));

    SingleInstance start(socket);
    EXPECT_EQ(start.Claim({QStringLiteral("/home/ana/examen.mtr")}, 2000),
              SingleInstance::Start::First);
    EXPECT_FALSE(start.IsListening());
    EXPECT_TRUE(start.Problem().contains(QStringLiteral("es otro usuario")))
        << start.Problem().toStdString();
    // After the refusal, HandOver and Listen refuse as well.
    EXPECT_FALSE(start.HandOver({QStringLiteral("/home/ana/examen.mtr")}, 2000));
    EXPECT_FALSE(start.Listen(2000));
    EXPECT_TRUE(QFileInfo::exists(socket)) << "another user's socket is left alone";

    const QStringList seen = squatter.End();
    EXPECT_TRUE(seen.contains(QStringLiteral("connected"))) << seen.join('\n').toStdString();
    for (const QString& line : seen)
        EXPECT_FALSE(line.startsWith(QStringLiteral("got"))) << line.toStdString();
}

// The reverse direction: the first copy runs as the other user, and this process connects to its
// socket directly and sends a well-formed one-parameter message.
TEST(SingleInstance, ARunningCopyTakesNothingFromAnotherUser) {
    const auto nobody = testing::Nobody();
    if (!nobody)
        GTEST_SKIP() << "needs root, able to run the first copy as \"nobody\"";
    TempDir base;
    OpenToEverybody(base.Path());
    ASSERT_TRUE(testing::MakeFolderOf(base / "run-nobody", *nobody, fs::perms::owner_all));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The first copy gets the other user's own runtime folder, so its socket lands there.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Text(base / "run-nobody"));
    const QString name = UniqueName("others");
    SenderRun first({QStringLiteral("--claim"), name, QStringLiteral("10000")}, environment,
                    nobody);
    ASSERT_EQ(first.Outcome(), QStringLiteral("first"));

    // Root passes the folder's and the socket's permissions; the peer check still stops it.
    QLocalSocket peer;
    // Straight to the socket path, not through SingleInstance, so nothing on this side checks the
    // peer.
    peer.connectToServer(Text(base / "run-nobody") + QLatin1Char('/') + name);
    ASSERT_TRUE(peer.waitForConnected(5000)) << peer.errorString().toStdString();
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(1) << QStringLiteral("/root/intruso.mtr");
    peer.write(message);
    peer.flush();
    // The first copy may have closed the connection already; waiting for disconnected only makes
    // sense while it is still open.
    if (peer.state() != QLocalSocket::UnconnectedState) {
        QSignalSpy closed(&peer, &QLocalSocket::disconnected);
        EXPECT_TRUE(closed.wait(5000));
    }
    // No answer byte came back, so the message was not confirmed.
    EXPECT_EQ(peer.bytesAvailable(), 0) << "no answer";
    // The first copy printed no "got" line: nothing was delivered.
    EXPECT_EQ(first.End(), QStringList{}) << "nothing received";
}

} // namespace
} // namespace vexamo
