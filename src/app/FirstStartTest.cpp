/*
 * Tests the first-start helpers in temporary folders, with scripted dialogs standing in for
 * message boxes: the demo offer answered Yes and No, broken and absent sources, what makes a
 * folder new, and where the background picture gets copied.
 */
#include "app/FirstStart.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "bank/Catalogue.h"
#include "users/UsersFile.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::WriteBytes;

const QString kOffer =
    QStringLiteral("¿Quieres empezar con el banco de preguntas de demostración?");

// Two subjects, one exam type taking one question of each.
void WriteSources(const fs::path& folder, std::string_view secondKey = "=a\n") {
    fs::create_directories(folder);
    WriteBytes(folder / "examenes.lst", "[Prueba]\nUno = 1\nDos = 1\n");
    WriteBytes(folder / "Uno.txt", "¿Uno?\nsí\nno\nquizá\nnunca\n=a\n");
    WriteBytes(folder / "Dos.txt", "¿Dos?\nuno\ndos\ntres\ncuatro\n" + std::string(secondKey));
}

TEST(FirstStart, TheDemoBankIsOfferedAndBuiltOnlyOnYes) {
    // Each answer gets its own temporary folder, so the No run cannot see what the Yes run built.
    for (const DialogButton answer : {Yes, No}) {
        SCOPED_TRACE(answer == Yes ? "yes" : "no");
        TempDir base;
        WriteSources(base / "demo");
        const fs::path data = base / "datos";
        fs::create_directories(data);
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(answer);

        const DemoBankOffer result = OfferDemoBank(dialogs, data, base / "demo");

        // Exactly one message either way: the confirmation, with Yes as its default button.
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        const auto& shown = dialogs.Messages().front();
        EXPECT_EQ(shown.kind, MessageKind::Confirmation);
        EXPECT_EQ(shown.text, kOffer);
        EXPECT_EQ(shown.buttons, Yes | No);
        EXPECT_EQ(shown.defaultButton, Yes);
        if (answer == Yes) {
            EXPECT_EQ(result, DemoBankOffer::Built);
            Catalogue catalogue(data);
            ASSERT_TRUE(catalogue.LoadCatalogue()) << catalogue.ErrorString();
            ASSERT_EQ(catalogue.SubjectCount(), 2);
            EXPECT_GE(catalogue.FindSubject("Uno"), 0);
            EXPECT_GE(catalogue.FindSubject("Dos"), 0);
            // A built bank leaves a catalogue behind, so the folder no longer counts as new.
            EXPECT_FALSE(IsNewDataFolder(data));
        } else {
            EXPECT_EQ(result, DemoBankOffer::Declined);
            // On No, nothing at all is written into the data folder.
            EXPECT_TRUE(fs::is_empty(data));
        }
    }
}

TEST(FirstStart, BrokenSourcesAreReportedAndLeaveNoCatalogue) {
    TempDir base;
    WriteSources(base / "demo", "=e\n"); // a key without its answer
    const fs::path data = base / "datos";
    fs::create_directories(data);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage(Yes);

    EXPECT_EQ(OfferDemoBank(dialogs, data, base / "demo"), DemoBankOffer::Failed);

    // Two messages: the confirmation, answered Yes, then the error box; its text names Dos.txt,
    // the file with the bad key.
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages().back().kind, MessageKind::Error);
    EXPECT_TRUE(dialogs.Messages().back().text.startsWith(
        QStringLiteral("\nNo se ha podido crear el banco de demostración.\n")));
    EXPECT_TRUE(dialogs.Messages().back().text.contains(QStringLiteral("Dos.txt")))
        << dialogs.Messages().back().text.toStdString();
    // The failed build leaves no catalogue, so the next start still sees a new folder and can
    // offer again.
    EXPECT_FALSE(fs::exists(data / kCatalogueFileName));
    EXPECT_TRUE(IsNewDataFolder(data));
}

TEST(FirstStart, WithoutSourcesNothingIsAsked) {
    TempDir base;
    fs::create_directories(base / "demo"); // present but empty
    ScriptedDialogs dialogs;               // any prompt would fail the test
    // An empty folder and one that does not exist both give NoSources, since only the exam types
    // file decides.
    EXPECT_EQ(OfferDemoBank(dialogs, base.Path(), base / "demo"), DemoBankOffer::NoSources);
    EXPECT_EQ(OfferDemoBank(dialogs, base.Path(), base / "falta"), DemoBankOffer::NoSources);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(FirstStart, AFolderIsNewUntilItHoldsACatalogueOrAUsersFile) {
    struct Case {
        const char* file; // nullptr: nothing
        bool isNew;
    };
    // Only the catalogue or the users file makes a folder not new; any other file, such as
    // settings.txt, leaves it new.
    const Case cases[] = {
        {nullptr, true},
        {"settings.txt", true},
        {kCatalogueFileName, false},
        {kUsersFileName, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "empty");
        TempDir data;
        if (c.file)
            WriteBytes(data / c.file, "x");
        EXPECT_EQ(IsNewDataFolder(data.Path()), c.isNew);
    }
}

TEST(FirstStart, TheBackgroundPictureIsCopiedOnlyWhereItIsMissing) {
    TempDir resources;
    WriteBytes(resources / kBackgroundPictureFileName, "imagen instalada");
    TempDir data;
    // Three folders: the picture is copied where missing, a picture already there is kept byte for
    // byte, and a resources folder without one gives false and creates nothing in the target.
    EXPECT_TRUE(ProvideBackgroundPicture(resources.Path(), data.Path()));
    EXPECT_EQ(ReadBytes(data / kBackgroundPictureFileName), "imagen instalada");

    TempDir own;
    WriteBytes(own / kBackgroundPictureFileName, "la del usuario");
    EXPECT_TRUE(ProvideBackgroundPicture(resources.Path(), own.Path()));
    EXPECT_EQ(ReadBytes(own / kBackgroundPictureFileName), "la del usuario");

    TempDir empty;
    TempDir other;
    EXPECT_FALSE(ProvideBackgroundPicture(empty.Path(), other.Path()));
    EXPECT_FALSE(fs::exists(other / kBackgroundPictureFileName));
}

} // namespace
} // namespace vexamo
