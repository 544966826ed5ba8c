// The catalogue at start-up: created when missing, and a damaged one rebuilt only when the
// user agrees.

#include "bank/CatalogueStartup.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "bank/Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vexamo::testing {
namespace {

namespace fs = std::filesystem;

// Lists every file and folder under `dir`, relative to it and sorted because the iteration order
// is unspecified. Two listings compare equal only when nothing appeared or went.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A data folder with a damaged catalogue and one subject folder, "Historia", holding one
// question and no index.
class CatalogueStartupTest : public ::testing::Test {
  protected:
    // Leaves the catalogue file present but unreadable, so the start-up finds it damaged rather
    // than missing. The subject folder holds a question file named after it with one question
    // record and no index beside it.
    void SetUp() override {
        WriteBytes(file, kDamaged);
        fs::create_directory(dir / "Historia");
        WriteBytes(dir / "Historia" / "Historia.txt", "P\r\nA\r\nB\r\nC\r\nD\r\n=b\r\n\r\n");
    }

    // Exactly a header's length of one repeated byte, so the file is long enough for a header.
    // Every 32-bit field reads 0x01010101, which the load refuses.
    const std::string kDamaged = std::string(64, '\x01');
    TempDir dir;
    fs::path file = dir / kCatalogueFileName;
    // Constructed only; nothing is read until LoadCatalogueAtStart runs.
    Catalogue catalogue{dir.Path()};
    ScriptedDialogs dialogs;
};

TEST_F(CatalogueStartupTest, DeclinedRebuildEndsTheProgramTouchingNothing) {
    // Taken before the call, so a copy, a lock file or a rebuilt index left behind by the declined
    // path would show as a difference.
    const auto before = Entries(dir.Path());
    dialogs.ExpectMessage(No);
    EXPECT_FALSE(LoadCatalogueAtStart(catalogue, dialogs, nullptr));

    // Only the question is shown; declining brings no further message.
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const ShownMessage& asked = dialogs.Messages().front();
    EXPECT_EQ(asked.kind, MessageKind::Warning);
    EXPECT_EQ(asked.buttons, Yes | No);
    EXPECT_TRUE(
        asked.text.startsWith(QStringLiteral("\nEl catálogo de exámenes y materias está dañado")))
        << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(QString::fromStdString(file.string()))) << "names the file";
    EXPECT_TRUE(asked.text.contains(QStringLiteral("carpetas de las materias")));
    EXPECT_TRUE(asked.text.contains(QStringLiteral("Si respondes No, el programa se cerrará")));

    EXPECT_EQ(ReadBytes(file), kDamaged);
    EXPECT_EQ(Entries(dir.Path()), before);
}

// The rebuild keeps the damaged bytes in a copy named with ".dañado" beside the catalogue, then
// reports where that copy went.
TEST_F(CatalogueStartupTest, AcceptedRebuildBringsTheSubjectsBackAndSaysWhere) {
    dialogs.ExpectMessage(Yes);
    EXPECT_TRUE(LoadCatalogueAtStart(catalogue, dialogs, nullptr));

    ASSERT_EQ(catalogue.SubjectCount(), 1);
    EXPECT_EQ(catalogue.subjectNames[0], "Historia");
    EXPECT_EQ(catalogue.subjects[0].QuestionCount(), 1u);
    EXPECT_EQ(ReadBytes(dir / "Vexamodat.bin.dañado"), kDamaged);
    // The question first, then the report, which is the last message.
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    const ShownMessage& done = dialogs.Messages().back();
    EXPECT_EQ(done.kind, MessageKind::Information);
    EXPECT_TRUE(done.text.startsWith(QStringLiteral(
        "\nSe ha reconstruido el catálogo con 1 materia, en el tipo de examen \"Examen general\"")))
        << done.text.toStdString();
    EXPECT_TRUE(
        done.text.contains(QString::fromStdString((dir / "Vexamodat.bin.dañado").string())));
    EXPECT_TRUE(done.text.contains(QStringLiteral("índices de: Historia")));
}

TEST_F(CatalogueStartupTest, TheReportNamesTheFoldersThatCouldNotComeBack) {
    // One byte past the 62 a name may hold.
    const std::string tooLong(63, 'x');
    for (const std::string& name : {std::string("日本"), std::string("Química 𝛑"), tooLong}) {
        fs::create_directory(dir / name);
        WriteBytes(dir / name / (name + ".txt"), "P\r\nA\r\nB\r\nC\r\nD\r\n=b\r\n\r\n");
    }
    dialogs.ExpectMessage(Yes);
    EXPECT_TRUE(LoadCatalogueAtStart(catalogue, dialogs, nullptr));

    // Only "Historia" comes back; the three new folders are refused and named in the report.
    EXPECT_EQ(catalogue.SubjectCount(), 1);
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    const QString done = dialogs.Messages().back().text;
    // The names are joined with ", " in this order, although the loop above creates "日本" first.
    EXPECT_TRUE(done.contains(QStringLiteral(
        "\nEstas carpetas no han vuelto como materias porque su nombre tiene caracteres que no "
        "se pueden guardar: Química 𝛑, 日本.")))
        << done.toStdString();
    EXPECT_TRUE(done.contains(QStringLiteral("\nEstas carpetas no han vuelto como materias porque "
                                             "su nombre pasa de 62 caracteres: ") +
                              QString::fromStdString(tooLong) + QStringLiteral(".")))
        << done.toStdString();
}

// With no file at all there is nothing to ask: the catalogue is created with its one default exam
// type and no message.
TEST_F(CatalogueStartupTest, AMissingCatalogueIsCreatedWithoutAWord) {
    fs::remove(file);
    EXPECT_TRUE(LoadCatalogueAtStart(catalogue, dialogs, nullptr));
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(catalogue.ExamTypeCount(), 1);
    EXPECT_EQ(catalogue.SubjectCount(), 0);
}

} // namespace
} // namespace vexamo::testing
