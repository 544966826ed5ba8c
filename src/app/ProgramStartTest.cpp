// The program itself, started as its own process.
#include "platform/SingleInstance.h"

#include "TempDir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace vexamo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

QString Text(const fs::path& path) { return QFile::decodeName(path.c_str()); }

struct Finished {
    int exitCode = -1; // -1 when it did not end normally within the time
    QString output;
};

Finished RunToEnd(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Finished finished;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return finished;
    }
    finished.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (process.exitStatus() == QProcess::NormalExit) finished.exitCode = process.exitCode();
    return finished;
}

TEST(ProgramStart, HelpAndVersionAnswerInSpanishWithoutADisplay) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    struct Case {
        const char* argument;
        QStringList parts;
    };
    const Case cases[] = {
        {"--help", {"Uso: vexamo", "Opciones:", "--data-folder <carpeta>", "materia.mtr"}},
        {"-h", {"Uso: vexamo"}},
        {"--version", {"Vexamo 0.99\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const Finished run =
            RunToEnd(QStringLiteral(VEXAMO_PROGRAM), {QString::fromLatin1(c.argument)}, environment);
        EXPECT_EQ(run.exitCode, 0);
        for (const QString& part : c.parts) {
            EXPECT_TRUE(run.output.contains(part)) << run.output.toStdString();
        }
    }
}

// Runs until the test ends, then is killed.
class RunningProgram {
public:
    RunningProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(VEXAMO_PROGRAM), arguments);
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
        errors_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return errors_;
    }

private:
    QProcess process_;
    QString errors_;
};

TEST(ProgramStart, AnUnknownOptionIsNamedAndNothingIsCreated) {
    TempDir base;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), Text(base.Path()));
    // The error box stays up; its text also goes to the terminal.
    RunningProgram program({QStringLiteral("--data-folder"), Text(base / "datos"),
                            QStringLiteral("--importar"), QStringLiteral("a.mtr")},
                           environment);
    QTRY_VERIFY_WITH_TIMEOUT(program.Errors().contains(QStringLiteral("\n")), 30000);
    EXPECT_TRUE(program.Errors().startsWith(QStringLiteral("Opción desconocida: \"--importar\".")))
        << program.Errors().toStdString();
    EXPECT_FALSE(fs::exists(base / "datos"));
}

// True when a program that owns `dataFolder` takes a hand-over.
bool Answers(const QString& dataFolder, const QProcessEnvironment& environment) {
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
    const QString second = Text(base / "segunda" / "banco");

    // Both stay at their first question (the demo bank) in folders nobody used.
    RunningProgram one({QStringLiteral("--data-folder"), first}, environment);
    RunningProgram two({QStringLiteral("--data-folder"), second}, environment);
    QTRY_VERIFY_WITH_TIMEOUT(Answers(first, environment), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(Answers(second, environment), 30000);
    EXPECT_TRUE(one.Running()) << one.Describe();
    EXPECT_TRUE(two.Running()) << two.Describe();
    for (const fs::path& folder : {base / "primera", base / "segunda" / "banco"}) {
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }

    // A third start on the first folder hands over to its owner and ends.
    const Finished third = RunToEnd(QStringLiteral(VEXAMO_PROGRAM),
                                    {QStringLiteral("--data-folder"), first,
                                     QStringLiteral("tema.mtr")},
                                    environment);
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_TRUE(one.Running());
    EXPECT_TRUE(two.Running());
}

} // namespace
} // namespace vexamo
