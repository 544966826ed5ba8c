#include "platform/DataFolder.h"

#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

namespace vexamo {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

QString Text(const fs::path& path) { return QFile::decodeName(path.c_str()); }

class DataFolderTest : public ::testing::Test {
protected:
    DataFolderTest() {
        fs::create_directories(base_ / "programa");
        fs::create_directories(base_ / "trabajo");
        places_.executableFolder = Text(base_ / "programa");
        places_.executableFolderWritable = true;
        places_.workingFolder = Text(base_ / "trabajo");
        places_.installedFolder = Text(base_ / "usuario" / "vexamo");
        places_.catalogueFileName = QStringLiteral("Vexamodat.bin");
    }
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
    for (const QStringList& arguments :
         {QStringList{"a.mtr", "--data-folder"}, QStringList{"--data-folder="},
          QStringList{"--data-folder", ""}}) {
        const StartupChoice choice = ChooseDataFolder(arguments, places_);
        EXPECT_EQ(choice.error,
                  QStringLiteral("\nFalta la carpeta de datos tras \"--data-folder\"."));
    }
}

TEST_F(DataFolderTest, WithoutTheOptionTheProgramFolderUnlessItIsAReadOnlyInstallation) {
    // a build or an unpacked copy
    EXPECT_EQ(ChooseDataFolder({QStringLiteral("a.mtr")}, places_).dataFolder, In("programa"));

    places_.executableFolderWritable = false; // installed for the whole machine
    EXPECT_EQ(ChooseDataFolder({}, places_).dataFolder, In("usuario/vexamo"));

    QFile catalogue(In("programa/Vexamodat.bin")); // a bank laid beside the program
    ASSERT_TRUE(catalogue.open(QIODevice::WriteOnly));
    catalogue.close();
    EXPECT_EQ(ChooseDataFolder({}, places_).dataFolder, In("programa"));
}

} // namespace
} // namespace vexamo
