// The program itself, started as its own process.
#include "platform/SingleInstance.h"

#include "OtherUser.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace vexamo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Converts a path with Qt's file-name decoding, so it can be passed as a program argument or an
// environment value.
QString Text(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

struct Finished {
    int exitCode = -1; // -1 when it did not end normally within the time
    QString output;
    QString errors;
};

// The environment of a start from a terminal without any display.
QProcessEnvironment WithoutDisplay() {
    // Starts from the test's own environment and removes only the three variables that choose or
    // reach a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

Finished RunToEnd(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment) {
    // RunProgram waits for the end. Only the exit code and the two output streams are kept.
    const testing::ProgramRun run = testing::RunProgram(program, arguments, environment);
    return {run.exitCode, run.out, run.err};
}

TEST(ProgramStart, HelpAndVersionAnswerInSpanishWithoutADisplay) {
    // Help and version are answered before any display is needed, so each ends with code 0 with no
    // display at all.
    const QProcessEnvironment environment = WithoutDisplay();
    struct Case {
        const char* argument;
        QStringList parts;
    };
    // Each case lists fragments that must appear somewhere in standard output. Only the version
    // fragment includes its trailing newline.
    const Case cases[] = {
        {"--help", {"Uso: vexamo", "Opciones:", "--data-folder <carpeta>", "materia.mtr"}},
        {"-h", {"Uso: vexamo"}},
        {"--version", {"Vexamo 0.99\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const Finished run = RunToEnd(QStringLiteral(VEXAMO_PROGRAM),
                                      {QString::fromLatin1(c.argument)}, environment);
        EXPECT_EQ(run.exitCode, 0);
        for (const QString& part : c.parts) {
            EXPECT_TRUE(run.output.contains(part)) << run.output.toStdString();
        }
    }
}

TEST(ProgramStart, WithoutADisplayItSaysWhyInSpanishAndEnds) {
    TempDir base;
    QProcessEnvironment environment = WithoutDisplay();
    // HOME points into a temporary folder so nothing lands in the real home. After every run, the
    // data folder named on the command line must not exist.
    environment.insert(QStringLiteral("HOME"), Text(base.Path()));
    struct Case {
        QStringList arguments;
        int exitCode;
        QString errors; // all of them
    };
    // A bad option ends with code 2 even after a valid --data-folder, and it is reported before
    // the display check. A good command line without a display ends with code 1. The error text is
    // compared whole, and standard output must stay empty.
    const Case cases[] = {
        {{"--bogus"},
         2,
         "Opción desconocida: \"--bogus\".\nLas opciones válidas se ven con \"--help\".\n"},
        {{"--data-folder", Text(base / "datos"), "--bogus"},
         2,
         "Opción desconocida: \"--bogus\".\nLas opciones válidas se ven con \"--help\".\n"},
        {{"--data-folder"}, 2, "Falta la carpeta de datos tras \"--data-folder\".\n"},
        {{"--data-folder", Text(base / "datos")},
         1,
         "No se puede abrir la ventana de Vexamo: no hay ninguna pantalla gráfica "
         "(DISPLAY o WAYLAND_DISPLAY).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Finished run = RunToEnd(QStringLiteral(VEXAMO_PROGRAM), c.arguments, environment);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
        EXPECT_FALSE(fs::exists(base / "datos"));
    }
}

// Runs until the test ends, then is killed.
class RunningProgram {
  public:
    // The process starts when the object is constructed and is killed in the destructor. A failing
    // assertion therefore never leaves a program running after the test.
    RunningProgram(const QStringList& arguments, const QProcessEnvironment& environment,
                   const std::optional<testing::OtherUser>& user = std::nullopt,
                   const QString& program = QStringLiteral(VEXAMO_PROGRAM)) {
        process_.setProcessEnvironment(environment);
        // When a user is given, the process is prepared to start as that user before start is
        // called.
        if (user)
            testing::StartAs(process_, *user);
        process_.start(program, arguments);
        // Until this returns the process may still read as "Starting" though it already runs.
        EXPECT_TRUE(process_.waitForStarted(30000)) << process_.errorString().toStdString();
    }
    ~RunningProgram() {
        process_.kill();
        process_.waitForFinished();
    }
    bool Running() const { return process_.state() == QProcess::Running; }
    // What became of the program, for a failure message.
    std::string Describe() {
        return "state " + std::to_string(int(process_.state())) + ", exit " +
               std::to_string(process_.exitCode()) + ", status " +
               std::to_string(int(process_.exitStatus())) + ", error " +
               process_.errorString().toStdString() + ", stderr: " + Errors().toStdString();
    }
    QString Errors() {
        // Each read drains what has arrived since the last one, so the text is accumulated and
        // returned whole. Repeated calls inside a wait loop still see everything.
        errors_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return errors_;
    }
    QString Output() {
        output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
        return output_;
    }

  private:
    QProcess process_;
    QString errors_;
    QString output_;
};

TEST(ProgramStart, AnUnknownOptionIsNamedAndNothingIsCreated) {
    TempDir base;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the offscreen platform the program gets far enough to show its error box and does not
    // end. The test waits for a complete line on stderr instead of an exit code.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), Text(base.Path()));
    // The error box stays up; its text also goes to the terminal.
    RunningProgram program({QStringLiteral("--data-folder"), Text(base / "datos"),
                            QStringLiteral("--importar"), QStringLiteral("a.mtr")},
                           environment);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return program.Errors().contains(QLatin1Char('\n')); }, 30000))
        << program.Describe();
    EXPECT_TRUE(program.Errors().startsWith(QStringLiteral("Opción desconocida: \"--importar\".")))
        << program.Errors().toStdString();
    // Rejecting the option leaves no data folder behind.
    EXPECT_FALSE(fs::exists(base / "datos"));
}

// True when a program that owns `dataFolder` takes a hand-over.
bool Answers(const QString& dataFolder, const QProcessEnvironment& environment) {
    // Runs the single-instance sender against the socket name derived from the folder, with the
    // arguments shown. Exit code 0 is taken to mean a program owning that folder accepted the
    // message.
    return RunToEnd(QStringLiteral(VEXAMO_SINGLE_INSTANCE_SENDER),
                    {SingleInstance::ServerNameFor(dataFolder), QStringLiteral("2000")},
                    environment)
               .exitCode == 0;
}

TEST(ProgramStart, TwoProgramsWithTwoDataFoldersRunAtOnce) {
    TempDir base;
    fs::create_directories(base / "casa");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), Text(base / "casa"));
    const QString first = Text(base / "primera");
    // The second folder lies two levels below base, so the program must also create its parent.
    const QString second = Text(base / "segunda" / "banco");

    // Both stay at their first question (the demo bank) in folders nobody used.
    RunningProgram one({QStringLiteral("--data-folder"), first}, environment);
    RunningProgram two({QStringLiteral("--data-folder"), second}, environment);
    // Both programs answering shows that each owns its own folder's socket while the other is
    // running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Answers(first, environment); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Answers(second, environment); }, 30000));
    EXPECT_TRUE(one.Running()) << one.Describe();
    EXPECT_TRUE(two.Running()) << two.Describe();
    for (const fs::path& folder : {base / "primera", base / "segunda" / "banco"}) {
        // Masking with perms::all drops the special bits. Each data folder must be created with
        // read, write and search for its owner only.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }

    // A third start on the first folder hands over to its owner and ends.
    const Finished third =
        RunToEnd(QStringLiteral(VEXAMO_PROGRAM),
                 {QStringLiteral("--data-folder"), first, QStringLiteral("tema.mtr")}, environment);
    // Exit code 0 with both programs still running means the third start passed tema.mtr to the
    // first program instead of opening a window of its own.
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_TRUE(one.Running());
    EXPECT_TRUE(two.Running());
}

// The offscreen platform lets the program start without a real display, and HOME is kept inside
// the test's folder.
QProcessEnvironment Offscreen(const fs::path& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), Text(home));
    return environment;
}

TEST(ProgramStart, ADataFolderThatCannotBeUsedIsRefusedOnceBeforeAnythingElse) {
    TempDir base;
    // base is opened to others for reading and searching so that "nobody" can reach the entries
    // inside it.
    fs::permissions(base.Path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    testing::WriteBytes(base / "archivo", "x");
    fs::create_directory(base / "ajena"); // root's alone
    // Owner-only permissions on a folder created by root leave it unreadable to "nobody".
    fs::permissions(base / "ajena", fs::perms::owner_all);
    const auto nobody = testing::Nobody();
    struct Case {
        const char* folder;
        const char* because;
        bool asNobody; // root may use any folder
    };
    const Case cases[] = {
        {"archivo", "es un archivo, no una carpeta", false},
        {"ajena", "no tienes permiso para leerla", true}, // last: skipped without root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // GTEST_SKIP ends the whole test, not just this case, which is why the case that needs
        // root comes last.
        if (c.asNobody && !nobody)
            GTEST_SKIP() << "needs root, able to run the program as \"nobody\"";
        const QString folder = Text(base / c.folder);
        // The error box stays up; its text also goes to the terminal.
        RunningProgram program({QStringLiteral("--data-folder"), folder}, Offscreen(base.Path()),
                               c.asNobody ? nobody : std::nullopt);
        // The wait ends on the hint that closes the refusal, so the whole message has arrived
        // before it is checked.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return program.Errors().contains(QStringLiteral("--data-folder <")); }, 30000))
            << program.Describe();
        // Once, whatever the toolkit may have said besides.
        const QString refusal = QStringLiteral("No se puede usar la carpeta de datos \"") + folder +
                                QStringLiteral("\": ") + QString::fromUtf8(c.because) +
                                QStringLiteral(".\nElige otra con \"--data-folder <carpeta>\".\n");
        EXPECT_TRUE(program.Errors().contains(refusal)) << program.Errors().toStdString();
        // Counting "No se puede" shows that the refusal is printed exactly once, with no second
        // refusal after it.
        EXPECT_EQ(program.Errors().count(QStringLiteral("No se puede")), 1)
            << program.Errors().toStdString();
    }
    // The unreadable folder received nothing, and the file's content is unchanged.
    EXPECT_TRUE(fs::is_empty(base / "ajena"));
    EXPECT_EQ(testing::ReadBytes(base / "archivo"), "x");
}

TEST(ProgramStart, ASocketFolderTakenByAnotherUserNeitherStopsTheProgramNorGetsItsFiles) {
    const auto nobody = testing::Nobody();
    if (!nobody)
        GTEST_SKIP() << "needs root, able to run the squatter as \"nobody\"";
    TempDir base;
    // World-writable with the sticky bit, so another user can create a folder in base that only
    // that user can remove.
    fs::permissions(base.Path(), fs::perms::all | fs::perms::sticky_bit); // as /tmp is
    QProcessEnvironment environment = Offscreen(base.Path());
    // Without XDG_RUNTIME_DIR, the socket folder used is the one under TMPDIR. It is named
    // "vexamo-" plus the effective user id, and the squatter creates it first.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), Text(base.Path()));
    const QString data = Text(base / "datos");
    // Another user made the fallback folder first and listens in it under the program's name.
    RunningProgram squatter(
        {QStringLiteral("--squat"), Text(base / ("vexamo-" + std::to_string(::geteuid()))) +
                                        QLatin1Char('/') + SingleInstance::ServerNameFor(data)},
        environment, nobody, QStringLiteral(VEXAMO_SINGLE_INSTANCE_SENDER));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return squatter.Output() == QStringLiteral("listening\n"); }, 30000))
        << squatter.Output().toStdString();

    // The file argument would normally be handed over to a running owner. Here the foreign owner
    // of the socket folder must stop that hand-over.
    RunningProgram program({QStringLiteral("--data-folder"), data, QStringLiteral("tema.mtr")},
                           environment);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.Errors().contains(QStringLiteral("es de otro usuario")); }, 30000))
        << program.Describe();
    // Said once it runs on alone, at its first question instead of ending.
    EXPECT_TRUE(program.Running()) << program.Describe();
    // The squatter's output is unchanged, so the program never connected to it or sent it the file
    // name.
    EXPECT_EQ(squatter.Output(), QStringLiteral("listening\n")) << "nothing reached it";
}

} // namespace
} // namespace vexamo
