// Window tests of the subject commands: new, search, delete, reset and repair, with their
// confirmations and messages, checked against the files they change.

#include "bank/SubjectMaintenance.h"

#include "ListsTestFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vexamo::testing {
namespace {

namespace fs = std::filesystem;

// Fixture over the lists panel that drives the name panel and pop-up actions, and reads the asked
// flags straight from the subject files.
class MaintenanceTest : public ListsTest {
  protected:
    // Setting the text and pressing Return submits the name panel. The ASSERT only ends this
    // helper, so tests check the panel's visibility themselves afterwards.
    void TypeName(const QString& name) {
        auto* edit = Find<QLineEdit>("NuevoExamenEdit");
        ASSERT_TRUE(Find<QWidget>("PanelNuevoExamen")->isVisible());
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Looks the action up by object name under the panel and triggers it as a menu would; a
    // missing action fails with its name.
    void Trigger(const char* action) {
        QAction* found = panel->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }
    // Texts of every recorded message in the order shown, so a test can compare the whole dialog
    // sequence at once.
    std::vector<QString> Texts() {
        std::vector<QString> texts;
        for (const ShownMessage& m : session.dialogs.Messages())
            texts.push_back(m.text);
        return texts;
    }
    // True when any entry from 0 up to the index count is flagged; a subject with no index entries
    // gives false.
    bool AnyAsked(int subject) {
        const SubjectPaths paths = PathsOf(session.catalogue, subject);
        for (std::uint32_t n = 0; n < IndexCount(paths); ++n)
            if (IsAsked(paths, n))
                return true;
        return false;
    }
    // Flags every indexed question. The assertion makes a subject without questions fail here
    // rather than later.
    void MarkAll(int subject) {
        const SubjectPaths paths = PathsOf(session.catalogue, subject);
        for (std::uint32_t n = 0; n < IndexCount(paths); ++n)
            MarkAsked(paths, n);
        ASSERT_TRUE(AnyAsked(subject));
    }
};

// ---------------------------------------------------------------------------------------
// New subject

TEST_F(MaintenanceTest, NewSubjectFromTheMenuIsCreatedExcluded) {
    session.AddSubjectWithCount("Arte", 4);
    Open();
    // The included list is empty here, so row 0 is the empty row.
    Click(In(), 0); // a click in the included list does not matter for the menu command
    panel->NuevaMateria();
    EXPECT_EQ(Find<QLabel>("LabelNuevoNombre")->text(), "Nueva materia");
    TypeName(QString::fromUtf8("Química"));

    EXPECT_FALSE(Find<QWidget>("PanelNuevoExamen")->isVisible());
    // Read back from disk rather than from the session's catalogue, so the test sees what was
    // actually written.
    const Catalogue disk = session.FromDisk();
    ASSERT_EQ(disk.SubjectCount(), 2);
    // The stored name is the single-byte form, not the UTF-8 bytes that were typed.
    EXPECT_EQ(disk.subjectNames[1], "Qu\xedmica");
    EXPECT_EQ(disk.subjects[1].QuestionCount(), 0u);
    EXPECT_FALSE(disk.examTypes[0].IsIncluded(1));
    // The new subject's folder is named in UTF-8 and holds its files from the start, even with no
    // questions.
    EXPECT_EQ(ReadBytes(session.dir / "Química" / "Off_Materia.bin"), std::string(4, '\0'));
    EXPECT_TRUE(fs::exists(session.dir / "Química" / "Química.txt"));
    EXPECT_EQ(Names(Out()), (std::vector<QString>{"Arte", QString::fromUtf8("Química")}));
    // Creation selects the new subject, and no message box is shown on success.
    EXPECT_EQ(panel->SelectedSubject(), 1);
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// A subject created from the included list's pop-up right after a click there is included with a
// count of 0.
TEST_F(MaintenanceTest, NewSubjectFromTheIncludedListPopupIsIncludedWithZero) {
    const int arte = session.AddSubjectWithCount("Arte", 4);
    session.Include(arte, 3);
    Open();
    Click(In(), 0);
    Trigger("PopupMateriasInNuevaMateria");
    TypeName("Latín");

    const Catalogue disk = session.FromDisk();
    ASSERT_EQ(disk.SubjectCount(), 2);
    EXPECT_TRUE(disk.examTypes[0].IsIncluded(1));
    EXPECT_EQ(disk.examTypes[0].QuestionsFor(1), 0);
    EXPECT_EQ(Names(In()), (std::vector<QString>{"Arte", QString::fromUtf8("Latín")}));
    EXPECT_EQ(Cell(In(), 1, 1), "0");

    // The next one, after no new click, goes to the excluded list.
    Trigger("PopupMateriasInNuevaMateria");
    TypeName("Griego");
    // Only the clicked-list context makes it included; without a fresh click it falls back to the
    // excluded list.
    EXPECT_FALSE(session.FromDisk().examTypes[0].IsIncluded(2));
}

TEST_F(MaintenanceTest, NewSubjectFromTheExcludedListPopupIsExcluded) {
    session.AddSubjectWithCount("Arte", 4);
    Open();
    // A right click on the excluded list sets the context its pop-up acts on.
    Click(Out(), 0, Qt::RightButton);
    Trigger("PopupMateriasOutNuevaMateria");
    TypeName("Griego");
    const Catalogue disk = session.FromDisk();
    ASSERT_EQ(disk.SubjectCount(), 2);
    EXPECT_FALSE(disk.examTypes[0].IsIncluded(1));
}

class RefusedSubjectTest : public MaintenanceTest,
                           public ::testing::WithParamInterface<RefusedNameCase> {};

// Each refused name must show exactly one error, leave the catalogue file byte for byte and the
// data folder's entry count unchanged, and create nothing beside the data folder (the "../fuera"
// case).
TEST_P(RefusedSubjectTest, RefusedNewSubjectWritesNothing) {
    session.AddSubjectWithCount("Arte", 4);
    Open();
    const std::string before = ReadBytes(session.catalogue.FilePath());
    const auto entriesBefore = std::distance(fs::directory_iterator(session.dir.Path()), {});
    panel->NuevaMateria();
    TypeName(GetParam().Name());
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.LastMessage(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(session.dialogs.Messages().back().kind, MessageKind::Error);
    EXPECT_EQ(ReadBytes(session.catalogue.FilePath()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(session.dir.Path()), {}), entriesBefore);
    EXPECT_FALSE(fs::exists(session.dir.Path().parent_path() / "fuera"));
    // The duplicate-name case leaves keepsPanel at its default, while every rule violation sets it
    // to true and so keeps the panel open.
    EXPECT_EQ(Find<QWidget>("PanelNuevoExamen")->isVisible(), GetParam().keepsPanel);
    if (GetParam().keepsPanel) {
        // The name stays, selected, for the user to correct.
        auto* edit = Find<QLineEdit>("NuevoExamenEdit");
        EXPECT_EQ(edit->text(), GetParam().Name());
        EXPECT_EQ(edit->selectedText(), GetParam().Name());
        EXPECT_EQ(Find<QLabel>("LabelNuevoNombre")->text(), "Nueva materia");
    }
}

// Messages shared by several cases below; the slash message covers both "a/b" and "../fuera".
constexpr const char* kSlashRefused = "\nEl nombre de una materia no puede contener el carácter "
                                      "\"/\": es también el nombre de su carpeta.";
constexpr const char* kControlRefused =
    "\nEl nombre no puede contener caracteres de control (tabuladores, saltos de línea...).";
constexpr const char* kDotsRefused =
    "\nUna materia no puede llamarse \".\" ni \"..\": son nombres reservados de carpeta.";

// The 63-character name is one past the limit; SixtyTwoCharactersAreAccepted checks the other side
// of it.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedSubjectTest,
    ::testing::Values(
        RefusedNameCase{"Arte", "\nEsa materia ya existe!"},
        RefusedNameCase{"a/b", kSlashRefused, true},
        RefusedNameCase{"../fuera", kSlashRefused, true}, RefusedNameCase{"/", kSlashRefused, true},
        RefusedNameCase{"..", kDotsRefused, true}, RefusedNameCase{".", kDotsRefused, true},
        RefusedNameCase{std::string_view("Arte\0moderno", 12),
                        "\nEl nombre no puede contener el carácter nulo.", true},
        RefusedNameCase{"123456789012345678901234567890123456789012345678901234567890123",
                        "\nEl nombre es demasiado largo: admite como máximo 62 caracteres.", true},
        RefusedNameCase{"Matemáticas ∑",
                        "\nEl nombre lleva el carácter \"∑\" (U+2211), que no se puede guardar.\n"
                        "Usa solo letras, cifras y signos corrientes.",
                        true},
        RefusedNameCase{"Ωmega",
                        "\nEl nombre lleva el carácter \"Ω\" (U+03A9), que no se puede guardar.\n"
                        "Usa solo letras, cifras y signos corrientes.",
                        true},
        // The program's own files in the data folder: settings.txt would never be saved again.
        RefusedNameCase{
            "settings.txt",
            "\nUna materia no puede llamarse \"settings.txt\": es el nombre de un archivo "
            "del propio programa en la carpeta de datos.",
            true},
        RefusedNameCase{
            "Vexamo.chm",
            "\nUna materia no puede llamarse \"Vexamo.chm\": es el nombre de un archivo "
            "del propio programa en la carpeta de datos.",
            true},
        RefusedNameCase{
            "Vexamo fondo.jpg",
            "\nUna materia no puede llamarse \"Vexamo fondo.jpg\": es el nombre de un archivo "
            "del propio programa en la carpeta de datos.",
            true},
        RefusedNameCase{"Vexamodat.bin.lock",
                        "\nUna materia no puede llamarse \"Vexamodat.bin.lock\": los nombres que "
                        "empiezan por \"Vexamodat.bin.\" son de archivos del propio programa en la "
                        "carpeta de datos.",
                        true},
        RefusedNameCase{"Arte\tmoderno", kControlRefused, true},
        RefusedNameCase{"Arte\x1B", kControlRefused, true}));

// A refused name followed by a corrected one in the same panel creates only the corrected subject
// and leaves just the one error from the first try.
TEST_F(MaintenanceTest, CorrectedNameIsCreatedFromTheSamePanel) {
    Open();
    panel->NuevaMateria();
    TypeName("Física/Química");
    ASSERT_TRUE(Find<QWidget>("PanelNuevoExamen")->isVisible());
    TypeName("Física y Química");
    EXPECT_FALSE(Find<QWidget>("PanelNuevoExamen")->isVisible());
    EXPECT_EQ(session.FromDisk().subjectNames,
              (std::vector<std::string>{"F\xedsica y Qu\xedmica"}));
    EXPECT_EQ(session.dialogs.Messages().size(), 1u);
}

// A bare folder with no catalogue entry makes CreateSubject report the name as existing, and the
// catalogue stays empty.
TEST_F(MaintenanceTest, AFolderOfThatNameIsAnExistingSubject) {
    fs::create_directory(session.dir / "Arte");
    Open();
    panel->NuevaMateria();
    TypeName("Arte");
    EXPECT_EQ(session.dialogs.LastMessage(), QString::fromUtf8("\nEsa materia ya existe!"));
    EXPECT_EQ(session.FromDisk().SubjectCount(), 0);
}

TEST_F(MaintenanceTest, SixtyTwoCharactersAreAccepted) {
    Open();
    panel->NuevaMateria();
    // Exactly 62 characters pass with no message and create one subject.
    TypeName(QString(62, QLatin1Char('m')));
    EXPECT_TRUE(session.dialogs.Messages().empty());
    EXPECT_EQ(session.FromDisk().SubjectCount(), 1);
}

TEST_F(MaintenanceTest, The129thSubjectIsRefused) {
    // The catalogue is filled to the limit directly, bypassing the panel, so only the panel's
    // 129th attempt is under test.
    for (int i = 0; i < kMaxSubjects; ++i)
        ASSERT_TRUE(session.catalogue.AddSubject("M" + std::to_string(i), 0));
    Open();
    panel->NuevaMateria();
    TypeName("Una de más");
    EXPECT_EQ(session.dialogs.LastMessage(),
              QString::fromUtf8("\nNo se pueden crear más materias: el máximo es de 128."));
    EXPECT_EQ(session.FromDisk().SubjectCount(), kMaxSubjects);
    // Refused before AddSubject, so not even the folder appears.
    EXPECT_FALSE(fs::exists(session.dir / "Una de más"));
}

// ---------------------------------------------------------------------------------------
// Search

TEST_F(MaintenanceTest, SearchFindsPartOfANameInAnyCaseIncludedListFirst) {
    session.AddSubjectWithCount("Arte moderno", 1);
    const int historia = session.AddSubjectWithCount("Historia del arte", 2);
    // The stored name carries a capital accented letter while the search text below is lowercase.
    session.AddSubjectWithCount("Qu\xcdmica", 3); // "QuÍmica"
    session.Include(historia, 1);
    Open();

    panel->BuscarMateria();
    EXPECT_EQ(Find<QLabel>("LabelNuevoNombre")->text(), "Buscar materia");
    TypeName("ARTE");
    EXPECT_EQ(panel->SelectedSubject(), historia) << "the included list is searched first";
    EXPECT_EQ(In()->currentRow(), 0);
    EXPECT_FALSE(Find<QWidget>("PanelNuevoExamen")->isVisible());

    panel->BuscarMateria();
    // Per the test, the lowercase accented search still matches the stored capital, since the
    // comparison is case-insensitive in the Spanish locale.
    TypeName(QString::fromUtf8("químic"));
    EXPECT_EQ(panel->SelectedSubject(), 2);
    EXPECT_EQ(Out()->currentRow(), 1);

    panel->BuscarMateria();
    TypeName("moDERN");
    EXPECT_EQ(panel->SelectedSubject(), 0);
    EXPECT_EQ(Out()->currentRow(), 0);
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// A failed search shows one error and keeps the panel open with the text selected for retyping.
TEST_F(MaintenanceTest, FailedSearchSaysSoAndKeepsThePanelOpen) {
    session.AddSubjectWithCount("Arte", 1);
    Open();
    panel->BuscarMateria();
    TypeName("Biología");
    EXPECT_EQ(session.dialogs.LastMessage(),
              QString::fromUtf8("\nNo se ha encontrado ninguna materia con ese nombre..."));
    EXPECT_EQ(session.dialogs.Messages().back().kind, MessageKind::Error);
    auto* edit = Find<QLineEdit>("NuevoExamenEdit");
    EXPECT_TRUE(Find<QWidget>("PanelNuevoExamen")->isVisible());
    EXPECT_EQ(edit->selectedText(), QString::fromUtf8("Biología"));

    // "ar" matches Arte, the only row of the excluded list.
    edit->setText("ar"); // a second try from the same panel
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(Find<QWidget>("PanelNuevoExamen")->isVisible());
    EXPECT_EQ(Out()->currentRow(), 0);
}

// ---------------------------------------------------------------------------------------
// Delete

TEST_F(MaintenanceTest, DeleteFromTheMenuAsksTwiceThenDeletesAndRenumbers) {
    // Arte, Biología and Cine are subjects 0, 1 and 2, all included with counts 1, 2 and 4.
    const int a = session.AddSubjectWithQuestions("Arte", 2);
    const int b = session.AddSubjectWithQuestions("Biolog\xed"
                                                  "a",
                                                  3);
    const int c = session.AddSubjectWithCount("Cine", 5);
    session.Include(a, 1);
    session.Include(b, 2);
    session.Include(c, 4);
    Open();
    Click(In(), 1);
    ASSERT_EQ(panel->SelectedSubject(), b);

    // Two Yes answers are queued, one for each warning.
    session.dialogs.ExpectMessage(Yes);
    session.dialogs.ExpectMessage(Yes);
    panel->EliminarMateria();

    EXPECT_EQ(
        Texts(),
        (std::vector<QString>{
            QString::fromUtf8("\n¿Eliminar completamente la materia \"Biología\"?"),
            QString::fromUtf8("\n¡¿SEGURO?! Se borrará la materia y todas sus preguntas..."),
            QString::fromUtf8("\nLa materia \"Biología\" ha sido eliminada de la base de datos")}));
    const auto& shown = session.dialogs.Messages();
    // Both warnings must offer Yes, No and Cancel and default to No.
    for (const int warning : {0, 1}) {
        EXPECT_EQ(shown[warning].kind, MessageKind::Warning);
        EXPECT_EQ(shown[warning].buttons, Yes | No | Cancel);
        EXPECT_EQ(shown[warning].defaultButton, No) << "Enter must not delete";
    }
    EXPECT_EQ(shown[2].kind, MessageKind::Information);

    const Catalogue disk = session.FromDisk();
    // Deleting subject 1 renumbers Cine from 2 to 1 in the catalogue, in the exam type's inclusion
    // and in the count list.
    EXPECT_EQ(disk.subjectNames, (std::vector<std::string>{"Arte", "Cine"}));
    EXPECT_TRUE(disk.examTypes[0].IsIncluded(1));
    EXPECT_EQ(disk.examTypes[0].QuestionsFor(1), 4) << "Cine keeps its count under its new number";
    EXPECT_FALSE(fs::exists(session.dir / "Biología"));
    EXPECT_EQ(Names(In()), (std::vector<QString>{"Arte", "Cine"}));
    EXPECT_EQ(Cell(In(), 1, 1), "4");
    EXPECT_EQ(panel->IncludedCounts(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 4}}));
}

// The answers queued for the delete warnings, ending with the one that declines.
struct DeclineCase {
    std::vector<DialogButton> answers;
};

// Lets gtest print each case by its answers instead of raw bytes.
void PrintTo(const DeclineCase& c, std::ostream* os) {
    *os << "answers";
    for (const DialogButton b : c.answers)
        *os << ' ' << (b == Yes ? "Yes" : b == No ? "No" : "Cancel");
}

class DeclineDeleteTest : public MaintenanceTest,
                          public ::testing::WithParamInterface<DeclineCase> {};

// A decline at either warning stops the deletion, so the number of boxes shown equals the number
// of queued answers: no information box follows. The catalogue file and the subject's question
// file are untouched.
TEST_P(DeclineDeleteTest, DecliningEitherWarningKeepsEverything) {
    session.AddSubjectWithQuestions("Arte", 2);
    Open();
    Click(Out(), 0);
    for (const DialogButton answer : GetParam().answers)
        session.dialogs.ExpectMessage(answer);
    const std::string before = ReadBytes(session.catalogue.FilePath());
    Trigger("PopupMateriasOutEliminarMateria");
    EXPECT_EQ(session.dialogs.Messages().size(), GetParam().answers.size());
    EXPECT_EQ(ReadBytes(session.catalogue.FilePath()), before);
    EXPECT_TRUE(fs::exists(session.dir / "Arte" / "Arte.txt"));
}

// Declining the first warning covers one-answer cases; declining the second covers Yes followed by
// No or Cancel.
INSTANTIATE_TEST_SUITE_P(Answers, DeclineDeleteTest,
                         ::testing::Values(DeclineCase{{No}}, DeclineCase{{Cancel}},
                                           DeclineCase{{Yes, No}}, DeclineCase{{Yes, Cancel}}));

// Each pop-up acts on its own list's current row, not on the subject selected last in the other
// list.
TEST_F(MaintenanceTest, DeleteFromThePopupUsesTheRowOfThatList) {
    const int a = session.AddSubjectWithCount("Arte", 2);
    session.AddSubjectWithCount("Cine", 5);
    session.Include(a, 1);
    Open();
    Click(Out(), 0); // Cine; then the included list's pop-up acts on Arte
    Click(In(), 0, Qt::RightButton);
    session.dialogs.ExpectMessage(Yes);
    session.dialogs.ExpectMessage(Yes);
    Trigger("PopupMateriasInEliminarMateria");
    EXPECT_EQ(session.dialogs.LastMessage(),
              QString::fromUtf8("\nLa materia \"Arte\" ha sido eliminada de la base de datos"));
    EXPECT_EQ(session.FromDisk().subjectNames, (std::vector<std::string>{"Cine"}));
}

// All subjects are included, so the excluded list shows only its empty row; its subject actions
// are disabled, and triggering a disabled QAction does nothing.
TEST_F(MaintenanceTest, SubjectCommandsOnAnEmptyListDoNothing) {
    const int a = session.AddSubjectWithCount("Arte", 2);
    session.Include(a, 1);
    Open();
    Click(Out(), 0); // the empty row
    for (const char* action : {"PopupMateriasOutEliminarMateria",
                               "PopupMateriasOutReiniciarPreguntas", "PopupMateriasOutReparar"})
        Trigger(action);
    EXPECT_FALSE(panel->findChild<QAction*>("PopupMateriasOutEliminarMateria")->isEnabled());
    EXPECT_TRUE(session.dialogs.Messages().empty());
    EXPECT_EQ(session.FromDisk().SubjectCount(), 1);
}

// With no subjects there is nothing selected, and no box is shown.
TEST_F(MaintenanceTest, MenuDeleteWithoutSubjectsDoesNothing) {
    Open();
    panel->EliminarMateria();
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// ---------------------------------------------------------------------------------------
// Reset

TEST_F(MaintenanceTest, ResetOneSubjectClearsOnlyItsFlagsAfterAWarning) {
    const int arte = session.AddSubjectWithQuestions("Arte", 3);
    const int cine = session.AddSubjectWithQuestions("Cine", 2);
    MarkAll(arte);
    MarkAll(cine);
    Open();
    // The question file is saved to show that reset changes only the flags.
    const std::string questionsBefore = ReadBytes(session.catalogue.QuestionFile(arte));

    Click(Out(), 0);
    // Answering No leaves every flag set; the second attempt answers Yes.
    session.dialogs.ExpectMessage(No);
    Trigger("PopupMateriasOutReiniciarPreguntas");
    EXPECT_TRUE(AnyAsked(arte));

    session.dialogs.ExpectMessage(Yes);
    Trigger("PopupMateriasOutReiniciarPreguntas");
    EXPECT_FALSE(AnyAsked(arte));
    EXPECT_TRUE(AnyAsked(cine));
    // Resetting keeps all three index entries and the question bytes; only the asked flags go.
    EXPECT_EQ(IndexCount(PathsOf(session.catalogue, arte)), 3u);
    EXPECT_EQ(ReadBytes(session.catalogue.QuestionFile(arte)), questionsBefore);
    EXPECT_EQ(session.FromDisk().subjects[0].QuestionCount(), 3u);
    EXPECT_EQ(Texts(),
              (std::vector<QString>{
                  QString::fromUtf8(
                      "\n¿Seguro que quieres reiniciar las preguntas de la materia \"Arte\"?"),
                  QString::fromUtf8(
                      "\n¿Seguro que quieres reiniciar las preguntas de la materia \"Arte\"?"),
                  QString::fromUtf8("\nSe han reiniciado las preguntas de la materia \"Arte\"")}));
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(session.dialogs.Messages()[0].buttons, Yes | No | Cancel);
}

// The first confirmation is cancelled, so three boxes are shown in all: two confirmations and the
// final information.
TEST_F(MaintenanceTest, ResetAllSubjectsAfterAConfirmation) {
    const int arte = session.AddSubjectWithQuestions("Arte", 3);
    const int cine = session.AddSubjectWithQuestions("Cine", 2);
    MarkAll(arte);
    MarkAll(cine);
    Open();

    session.dialogs.ExpectMessage(Cancel);
    panel->ReiniciarTodasLasMaterias();
    EXPECT_TRUE(AnyAsked(arte));
    EXPECT_TRUE(AnyAsked(cine));

    session.dialogs.ExpectMessage(Yes);
    panel->ReiniciarTodasLasMaterias();
    EXPECT_FALSE(AnyAsked(arte));
    EXPECT_FALSE(AnyAsked(cine));
    const auto& shown = session.dialogs.Messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].kind, MessageKind::Confirmation);
    EXPECT_EQ(
        shown[1].text,
        QString::fromUtf8("\n¿Seguro que quieres reiniciar el historial de preguntas realizadas?"));
    EXPECT_EQ(shown[2].text, QString::fromUtf8("\nSe han reiniciado todas las materias"));
    EXPECT_EQ(shown[2].kind, MessageKind::Information);
}

// ---------------------------------------------------------------------------------------
// Repair

TEST_F(MaintenanceTest, RepairOneSubjectRecreatesALostIndexAndCorrectsTheCount) {
    // Arte states 7 questions and Cine 2, before Cine's file grows to 4 questions.
    session.AddSubjectWithCount("Arte", 7);
    const int cine = session.AddSubjectWithQuestions("Cine", 2);
    MarkAll(cine);
    session.WriteQuestions(cine, 4); // the file grew behind the index's back
    // With the index file gone, the list still shows the catalogue's old count of 2 until the
    // repair.
    fs::remove(session.catalogue.IndexFile(cine));
    Open();
    EXPECT_EQ(Cell(Out(), 1, 1), "2");

    Click(Out(), 1);
    Trigger("PopupMateriasOutReparar");

    EXPECT_EQ(session.dialogs.LastMessage(),
              QString::fromUtf8("\nLa materia \"Cine\" ha sido revisada"));
    EXPECT_EQ(session.dialogs.Messages().back().kind, MessageKind::Information);
    EXPECT_EQ(session.FromDisk().subjects[static_cast<std::size_t>(cine)].QuestionCount(), 4u);
    EXPECT_EQ(IndexCount(PathsOf(session.catalogue, cine)), 4u);
    EXPECT_FALSE(AnyAsked(cine));
    EXPECT_EQ(Cell(Out(), 1, 1), "4");
    // The total is 7 for Arte plus 4 for Cine, and the rebuilt index carries no asked flags.
    EXPECT_EQ(Find<QLabel>("LabelPreguntasBD")->text(), "11");
    EXPECT_EQ(session.FromDisk().subjects[0].QuestionCount(), 7u) << "other subjects untouched";
}

TEST_F(MaintenanceTest, RepairOneSubjectCutsWhatFollowsItsLastIndexedQuestionAndSaysSo) {
    const int cine = session.AddSubjectWithQuestions("Cine", 2);
    const SubjectPaths paths = PathsOf(session.catalogue, cine);
    const std::string indexed = ReadBytes(paths.questionFile);
    // What a merge killed half-way leaves: one whole question and a piece of the next.
    const std::string leftover = "Otra\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=a\r\n\r\nY otra\r\nu";
    WriteBytes(paths.questionFile, indexed + leftover);
    Open();

    Click(Out(), 0);
    Trigger("PopupMateriasOutReparar");

    EXPECT_EQ(
        session.dialogs.LastMessage(),
        QString::fromUtf8("\nLa materia \"Cine\" ha sido revisada\n\nDespués de su última "
                          "pregunta había texto que no formaba parte de la materia: 45 bytes "
                          "(1 pregunta). Se ha quitado y se guarda en \"Cine (sin índice).txt\", "
                          "en la carpeta de la materia."));
    EXPECT_EQ(session.dialogs.Messages().back().kind, MessageKind::Information);
    // The question file is cut back to exactly what the index reached, and the cut bytes are saved
    // unchanged in the subject's folder.
    EXPECT_EQ(ReadBytes(paths.questionFile), indexed);
    EXPECT_EQ(ReadBytes(session.catalogue.SubjectFolder(cine) / "Cine (sin índice).txt"), leftover);
    EXPECT_EQ(session.FromDisk().subjects[static_cast<std::size_t>(cine)].QuestionCount(), 2u);
    EXPECT_EQ(Cell(Out(), 0, 1), "2");

    // A second repair finds nothing more to cut and says only what it always said.
    Trigger("PopupMateriasOutReparar");
    EXPECT_EQ(session.dialogs.LastMessage(),
              QString::fromUtf8("\nLa materia \"Cine\" ha sido revisada"));
}

// Arte has flags to clear, Cine has three unindexed questions at its end, and Lengua states 50
// questions but has none.
TEST_F(MaintenanceTest, RepairAllSubjectsCorrectsEveryCountAndClearsEveryFlag) {
    const int arte = session.AddSubjectWithQuestions("Arte", 3);
    const int cine = session.AddSubjectWithQuestions("Cine", 2);
    const int lengua = session.AddSubjectWithCount("Lengua", 50); // no questions at all
    MarkAll(arte);
    // Three questions (42 bytes each) that no index entry reaches are no part of the subject.
    session.WriteQuestions(cine, 5);
    session.Include(arte, 3);
    Open();

    // One box reports the whole run; only Cine appears in the cut list, since nothing followed the
    // other subjects' indexed questions.
    panel->DetectarYRepararErrores();

    EXPECT_EQ(Texts(),
              (std::vector<QString>{QString::fromUtf8(
                  "\nTodas las materias han sido revisadas\n\nSe ha quitado el texto que seguía a "
                  "la última pregunta de estas materias, que no formaba parte de ellas; se guarda "
                  "en la carpeta de cada una:\n- \"Cine\": 126 bytes (3 preguntas), guardado en "
                  "\"Cine (sin índice).txt\"")}));
    const Catalogue disk = session.FromDisk();
    EXPECT_EQ(disk.subjects[static_cast<std::size_t>(arte)].QuestionCount(), 3u);
    EXPECT_EQ(disk.subjects[static_cast<std::size_t>(cine)].QuestionCount(), 2u);
    EXPECT_EQ(disk.subjects[static_cast<std::size_t>(lengua)].QuestionCount(), 0u);
    EXPECT_FALSE(AnyAsked(arte));
    EXPECT_EQ(Names(In()), (std::vector<QString>{"Arte"}));
    EXPECT_EQ(Cell(Out(), 0, 1), "2");
    // The total is 3 + 2 + 0 once Lengua's stated 50 is corrected to 0.
    EXPECT_EQ(Find<QLabel>("LabelPreguntasBD")->text(), "5");
    // Once the run ends, both the progress bar and the busy cursor are gone.
    EXPECT_FALSE(Find<QProgressBar>("BarraReparacion")->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
}

} // namespace
} // namespace vexamo::testing
