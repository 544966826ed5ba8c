/*
 * Tests the command-line parsing and the data folder rules on a temporary base. There "programa"
 * is the program's folder, "trabajo" the working folder and "usuario/vexamo" the installed folder.
 * The parsing tests check the chosen folder, the parameters made absolute and the exact Spanish
 * error texts. The folder tests call CreateDataFolder and PrepareDataFolder on real paths. The
 * permission and read-only disk cases run in child processes, as another user or in a private
 * mount namespace, and skip themselves when the process lacks the rights.
 */
#include "platform/DataFolder.h"

#include "OtherUser.h"
#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

#include <sched.h>
#include <sys/mount.h>

namespace vexamo {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// decodeName reads the path in the local 8-bit encoding, the same one DataFolder uses when it
// calls encodeName.
QString Text(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

class DataFolderTest : public ::testing::Test {
  protected:
    // "usuario" is not created: choosing the installed folder does not need it to exist.
    DataFolderTest() {
        fs::create_directories(base_ / "programa");
        fs::create_directories(base_ / "trabajo");
        places_.executableFolder = Text(base_ / "programa");
        places_.workingFolder = Text(base_ / "trabajo");
        places_.installedFolder = Text(base_ / "usuario" / "vexamo");
        places_.catalogueFileName = QStringLiteral("Vexamodat.bin");
    }
    // Expected folders are built with this, as absolute clean paths under the base, to compare
    // with dataFolder.
    QString In(const char* relative) const { return Text(base_.Path() / relative); }

    TempDir base_;
    DataFolderPlaces places_;
};

TEST_F(DataFolderTest, TheOptionChoosesTheFolderAndTheOtherArgumentsBecomeAbsolute) {
    struct Case {
        QStringList arguments;
        const char* folder; // under the temporary base
        QStringList parameters;
    };
    const QString work = Text(base_ / "trabajo");
    // In the first case "/x/../datos/" cleans to "/datos", outside the base, hence the null
    // folder. In the last case, with no option and no catalogue, the program's folder is chosen
    // because runsInstalled defaults to false.
    const Case cases[] = {
        {{"--data-folder", "/x/../datos/", "a.mtr"}, nullptr, {work + "/a.mtr"}},
        {{"uno.mtr", "--data-folder", "../otra", "sub/dos.MTR", "/abs/tres.mtr"},
         "otra",
         {work + "/uno.mtr", work + "/sub/dos.MTR", "/abs/tres.mtr"}},
        {{"--data-folder=datos"}, "trabajo/datos", {}},
        {{"--data-folder", "a", "--data-folder", "b"}, "trabajo/b", {}},
        {{"", "x"}, "programa", {"", work + "/x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const StartupChoice choice = ChooseDataFolder(c.arguments, places_);
        EXPECT_TRUE(choice.error.isEmpty());
        EXPECT_EQ(choice.dataFolder, c.folder ? In(c.folder) : QStringLiteral("/datos"));
        EXPECT_EQ(choice.parameters, c.parameters);
    }
}

TEST_F(DataFolderTest, TheOptionWithoutAFolderIsRefused) {
    // These are three ways of giving no value: the option last (parsing fails), "=" with nothing
    // after it, and an empty next argument (parsing succeeds with an empty value).
    for (const QStringList& arguments :
         {QStringList{"a.mtr", "--data-folder"}, QStringList{"--data-folder="},
          QStringList{"--data-folder", ""}}) {
        const StartupChoice choice = ChooseDataFolder(arguments, places_);
        EXPECT_EQ(choice.error,
                  QStringLiteral("\nFalta la carpeta de datos tras \"--data-folder\"."));
    }
}

TEST_F(DataFolderTest, TheLearningServerOptionNamesTheServerAndNeedsOne) {
    struct Case {
        QStringList arguments;
        const char* server; // nullptr: refused for want of one
    };
    // With no option, the server is empty and there is no error. A value holding spaces and '=' is
    // kept whole.
    const Case cases[] = {
        {{}, ""},
        {{"--learning-server", "postgresql://ana@aula/vexamo", "a.mtr"},
         "postgresql://ana@aula/vexamo"},
        {{"--learning-server=host=/tmp dbname=v", "--data-folder", "d"}, "host=/tmp dbname=v"},
        {{"a.mtr", "--learning-server"}, nullptr},
        {{"--learning-server="}, nullptr},
        {{"--learning-server", "  "}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const StartupChoice choice = ChooseDataFolder(c.arguments, places_);
        if (!c.server) {
            EXPECT_EQ(choice.error, QStringLiteral("\nFalta la dirección del servidor tras "
                                                   "\"--learning-server\" (postgresql://...)."));
            continue;
        }
        EXPECT_TRUE(choice.error.isEmpty()) << choice.error.toStdString();
        EXPECT_EQ(choice.learningServer, QString::fromUtf8(c.server));
        // The server value must not also appear among the positional parameters.
        EXPECT_FALSE(choice.parameters.contains(QString::fromUtf8(c.server)));
    }
    // The help shows the option with its value name.
    EXPECT_TRUE(
        HelpText(QStringLiteral("vexamo")).contains(QStringLiteral("--learning-server <uri>")));
}

TEST_F(DataFolderTest, TheRuleChoosesTheFolderFromWhereTheProgramRuns) {
    struct Case {
        const char* label;
        bool catalogueBesideTheProgram;
        bool runsInstalled;
        QStringList arguments;
        const char* folder; // under the temporary base
    };
    // The cases show that a catalogue beside the program outweighs runsInstalled, and that the
    // option outweighs both.
    const Case cases[] = {
        {"installation copied as it is", true, false, {}, "programa"},
        {"catalogue beside an installed program", true, true, {"a.mtr"}, "programa"},
        {"installed place", false, true, {"a.mtr"}, "usuario/vexamo"},
        {"build or unpacked copy", false, false, {"a.mtr"}, "programa"},
        {"option over the installed place", false, true, {"--data-folder", "d"}, "trabajo/d"},
        {"option over a catalogue beside", true, false, {"--data-folder=../e"}, "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path catalogue = base_ / "programa" / "Vexamodat.bin";
        // Each case sets the catalogue's presence itself, since the cases share one base.
        if (c.catalogueBesideTheProgram) {
            QFile file(Text(catalogue));
            // Opening for writing creates an empty file; only its existence matters to the rule.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            fs::remove(catalogue);
        }
        places_.runsInstalled = c.runsInstalled;
        const StartupChoice choice = ChooseDataFolder(c.arguments, places_);
        EXPECT_TRUE(choice.error.isEmpty());
        EXPECT_EQ(choice.dataFolder, In(c.folder));
    }
}

TEST_F(DataFolderTest, AnUnknownOptionIsNamedAndStopsTheStart) {
    struct Case {
        QStringList arguments;
        const char* named;
    };
    // The third case shows that the value after '=' is not part of the named option.
    const Case cases[] = {
        {{"a.mtr", "--datafolder", "x"}, "\"--datafolder\""},
        {{"--data-folder", "d", "-q"}, "\"-q\""},
        {{"--verbose=2"}, "\"--verbose\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const StartupChoice choice = ChooseDataFolder(c.arguments, places_);
        EXPECT_TRUE(choice.error.startsWith(QStringLiteral("\nOpción desconocida: ") + c.named))
            << choice.error.toStdString();
        // After an error no folder is chosen.
        EXPECT_TRUE(choice.dataFolder.isEmpty());
    }
}

TEST_F(DataFolderTest, HelpVersionAndTheEndOfOptions) {
    const StartupChoice help = ChooseDataFolder({QStringLiteral("--help")}, places_);
    EXPECT_TRUE(help.help);
    EXPECT_FALSE(help.version);
    EXPECT_TRUE(ChooseDataFolder({QStringLiteral("-h")}, places_).help);
    const StartupChoice version = ChooseDataFolder({QStringLiteral("--version")}, places_);
    EXPECT_TRUE(version.version);
    EXPECT_FALSE(version.help);
    EXPECT_FALSE(ChooseDataFolder({QStringLiteral("a.mtr")}, places_).help);

    // After "--" a name that starts with a dash is a file.
    const StartupChoice file =
        ChooseDataFolder({QStringLiteral("--"), QStringLiteral("-raro.mtr")}, places_);
    EXPECT_TRUE(file.error.isEmpty());
    EXPECT_EQ(file.parameters, QStringList{Text(base_ / "trabajo" / "-raro.mtr")});

    const QString text = HelpText(QStringLiteral("vexamo"));
    for (const char* part : {"Uso: vexamo", "--help", "--version", "--data-folder <carpeta>",
                             "materia.mtr", "~/.local/share/vexamo"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
    EXPECT_EQ(VersionText(QStringLiteral("0.99")), QStringLiteral("Vexamo 0.99\n"));
}

TEST_F(DataFolderTest, ANewDataFolderIsTheOwnersAloneAnExistingOneIsLeftAsItIs) {
    const QString fresh = In("usuario/nuevo/vexamo");
    ASSERT_TRUE(CreateDataFolder(fresh));
    // The mask drops special bits, so the check is that only the owner's read, write and search
    // bits are set.
    EXPECT_EQ(fs::status(base_ / "usuario" / "nuevo" / "vexamo").permissions() & fs::perms::all,
              fs::perms::owner_all);

    const fs::path shared = base_ / "compartida";
    fs::create_directories(shared);
    // The folder exists before the call, so its group bits must survive unchanged.
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_TRUE(CreateDataFolder(Text(shared)));
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    QFile blocker(In("archivo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent is a file, so the folder cannot be made.
    EXPECT_FALSE(CreateDataFolder(In("archivo/vexamo")));
}

// The start of the message that refuses `folder`.
QString Refusal(const QString& folder) {
    return QStringLiteral("\nNo se puede usar la carpeta de datos \"") + folder +
           QStringLiteral("\": ");
}

struct UnusableCase {
    const char* folder;  // under the temporary base
    const char* because; // empty: usable
};

// Whether PrepareDataFolder's answer for `folder` is the refusal `because`, or none.
bool Answers(const QString& got, const QString& folder, const QString& because) {
    if (because.isEmpty())
        return got.isEmpty();
    return got.startsWith(Refusal(folder) + because) &&
           got.endsWith(QStringLiteral(".\nElige otra con \"--data-folder <carpeta>\"."));
}

TEST_F(DataFolderTest, AFolderThatCannotBeMadeIsRefusedSayingWhy) {
    testing::WriteBytes(base_ / "archivo", "x");
    const QString file = QLatin1Char('"') + In("archivo") + QLatin1Char('"');
    // The "%1" is replaced by the file's quoted path below. "archivo/a/b" shows that the climb
    // passes the missing "archivo/a" and names the file. A usable folder must end up created.
    const UnusableCase cases[] = {
        {"archivo", "es un archivo, no una carpeta"},
        {"archivo/datos", "\"%1\" es un archivo, no una carpeta"},
        {"archivo/a/b", "\"%1\" es un archivo, no una carpeta"},
        {"nueva/datos", ""},
        {"trabajo", ""},
    };
    for (const UnusableCase& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString because =
            QString::fromUtf8(c.because).replace(QStringLiteral("%1"), In("archivo"));
        const QString got = PrepareDataFolder(In(c.folder));
        EXPECT_TRUE(Answers(got, In(c.folder), because)) << got.toStdString();
        // The folder exists after the call exactly when the answer is that it is usable.
        EXPECT_EQ(fs::is_directory(base_ / c.folder), because.isEmpty());
    }
    // The file in the way is left with its content.
    EXPECT_EQ(testing::ReadBytes(base_ / "archivo"), "x");
}

TEST_F(DataFolderTest, AFolderTheUserMayNotReadOrWriteIsRefusedSayingWhy) {
    // There is no other user to become without root.
    const auto nobody = testing::Nobody();
    if (!nobody)
        GTEST_SKIP() << "needs root, able to check the folders as \"nobody\"";
    // The base is opened to others so that "nobody" can reach the folders below it.
    fs::permissions(base_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    const testing::OtherUser tester{::geteuid(), ::getegid()}; // who runs the tests
    using fs::perms;
    // "ajena" is the tester's alone, so "nobody" cannot read it. "lectura" belongs to "nobody"
    // without write permission. "cerrada" lets others enter but not write, so "datos" cannot be
    // made inside it. "propia" is fully "nobody"'s.
    ASSERT_TRUE(testing::MakeFolderOf(base_ / "ajena", tester, perms::owner_all));
    ASSERT_TRUE(
        testing::MakeFolderOf(base_ / "lectura", *nobody, perms::owner_read | perms::owner_exec));
    ASSERT_TRUE(testing::MakeFolderOf(base_ / "cerrada", tester,
                                      perms::owner_all | perms::others_read | perms::others_exec));
    ASSERT_TRUE(testing::MakeFolderOf(base_ / "propia", *nobody, perms::owner_all));
    const std::string closed =
        "no tienes permiso para crear carpetas en \"" + In("cerrada").toStdString() + "\"";
    const UnusableCase cases[] = {
        {"ajena", "no tienes permiso para leerla"},
        {"lectura", "no tienes permiso para escribir en ella"},
        {"cerrada/datos", closed.c_str()},
        {"propia", ""},
        {"propia/nueva", ""},
    };
    for (const UnusableCase& c : cases) {
        SCOPED_TRACE(c.folder);
        // A child process so that switching users leaves the test process as it was. Exit 0 means
        // the expected answer, 1 another answer, and 2 that the switch failed.
        const int result = testing::RunInChild([&] {
            if (!testing::BecomeUser(*nobody))
                return 2;
            return Answers(PrepareDataFolder(In(c.folder)), In(c.folder),
                           QString::fromUtf8(c.because))
                       ? 0
                       : 1;
        });
        EXPECT_EQ(result, 0) << "1: another answer, 2: could not become nobody";
    }
}

TEST_F(DataFolderTest, AFolderOnAReadOnlyDiskIsRefusedSayingWhy) {
    fs::create_directory(base_ / "disco");
    // A read-only file system of its own, in a mount namespace of the child alone.
    const int result = testing::RunInChild([&] {
        const std::string disk = (base_ / "disco").string();
        // The child gets its own mount namespace, and "/" is made recursively private so that the
        // new mount does not reach the rest of the system. A read-only tmpfs then covers "disco".
        // Code 3 means this setup failed and the test is skipped.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("vexamo-test", disk.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) {
            return 3;
        }
        const QString because = QStringLiteral("está en un disco de sólo lectura");
        // An existing read-only folder gives the bare reason. A new folder inside it fails to be
        // made, so the reason names the nearest folder through WhyNotCreated.
        const bool existing = Answers(PrepareDataFolder(In("disco")), In("disco"), because);
        const bool created =
            Answers(PrepareDataFolder(In("disco/datos")), In("disco/datos"),
                    QLatin1Char('"') + In("disco") + QStringLiteral("\" ") + because);
        return existing && created ? 0 : 1;
    });
    if (result == 3)
        GTEST_SKIP() << "needs to mount a read-only file system (root, mount namespaces)";
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace vexamo
