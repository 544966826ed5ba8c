// Window tests of the subject lists: what the administrator does in them reaches the
// catalogue file, and what the other roles do does not.

#include "bank/SubjectListsPanel.h"

#include "ListsTestFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace vexamo::testing {
namespace {

// Three subjects are made and only the first and third are included, so the lists and totals below
// can be checked against each other. The test total is 25 + 7 = 32, the included counts only. The
// bank total is 120 + 40 + 300 = 460, every subject's questions whether it is included or not.
TEST_F(ListsTest, ListsShowIncludedCountsAndExcludedQuestionCounts) {
    const int historia = session.AddSubjectWithCount("Historia", 120);
    session.AddSubjectWithCount("F\xedsica", 40);
    const int lengua = session.AddSubjectWithCount("Lengua", 300);
    session.Include(historia, 25);
    session.Include(lengua, 7);
    Open();

    EXPECT_EQ(Names(In()), (std::vector<QString>{"Historia", "Lengua"}));
    EXPECT_EQ(Cell(In(), 0, 1), "25");
    EXPECT_EQ(Cell(In(), 1, 1), "7");
    EXPECT_EQ(Names(Out()), (std::vector<QString>{"Física"}));
    EXPECT_EQ(Cell(Out(), 0, 1), "40");
    // Each pair holds a subject's index (Historia 0, Lengua 2, in the order they were added) and
    // its count, in the included list's row order.
    EXPECT_EQ(panel->IncludedCounts(), (std::vector<std::pair<int, int>>{{0, 25}, {2, 7}}));
    // The excluded list's current row holds the subject added second, index 1, the only one left
    // out.
    EXPECT_EQ(panel->CurrentAvailableSubject(), 1);
    EXPECT_EQ(panel->LargestSubject(), 300u);
    EXPECT_EQ(Find<QLabel>("LabelPreguntasTest")->text(), "32");
    EXPECT_EQ(Find<QLabel>("LabelPreguntasBD")->text(), "460");
    EXPECT_EQ(In()->horizontalHeaderItem(0)->text(), "Materias incluídas en este examen");
    EXPECT_EQ(In()->horizontalHeaderItem(1)->text(), "Num. preguntas");
    EXPECT_EQ(Out()->horizontalHeaderItem(0)->text(), "Materias excluídas");
    EXPECT_EQ(Out()->horizontalHeaderItem(1)->text(), "Preguntas disp.");
}

// Tab leaves a list for the next control instead of walking its cells, which would hold a
// keyboard user inside it; the arrows still move between the rows.
TEST_F(ListsTest, TabDoesNotWalkTheCellsOfAList) {
    // Each list gets two rows, so that Down has a second row to move to after Tab has been
    // checked.
    session.Include(session.AddSubjectWithCount("Historia", 120), 25);
    session.Include(session.AddSubjectWithCount("Lengua", 300), 7);
    session.AddSubjectWithCount("Arte", 10);
    session.AddSubjectWithCount("Ciencias", 20);
    Open();
    for (QTableWidget* list : {In(), Out()}) {
        SCOPED_TRACE(list->objectName().toStdString());
        // With tab key navigation off, Tab moves the focus away and leaves the current cell at (0,
        // 0), where walking the cells would put it at (0, 1).
        EXPECT_FALSE(list->tabKeyNavigation());
        list->setCurrentCell(0, 0);
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(list->currentColumn(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentRow(), 1);
    }
}

// With no subjects, each list still shows one blank row rather than none. That row maps to no
// subject, so CurrentAvailableSubject gives -1.
TEST_F(ListsTest, EmptyListsShowOneEmptyRowAndZeroTotals) {
    Open();
    ASSERT_EQ(In()->rowCount(), 1);
    ASSERT_EQ(Out()->rowCount(), 1);
    EXPECT_EQ(Cell(In(), 0, 0), "");
    EXPECT_EQ(Cell(Out(), 0, 1), "");
    EXPECT_TRUE(panel->IncludedCounts().empty());
    EXPECT_EQ(panel->CurrentAvailableSubject(), -1);
    EXPECT_EQ(Find<QLabel>("LabelPreguntasTest")->text(), "0");
    EXPECT_EQ(Find<QLabel>("LabelPreguntasBD")->text(), "0");
}

// One bank-total case: the question counts of the subjects to add, and the text the bank total
// label must show.
struct BankTotalCase {
    std::vector<std::uint32_t> counts;
    const char* shown;
};

// gtest calls this to name a failing case, for example "counts 12000 345 -> 12.345".
void PrintTo(const BankTotalCase& c, std::ostream* os) {
    *os << "counts";
    for (const std::uint32_t n : c.counts)
        *os << ' ' << n;
    *os << " -> " << c.shown;
}

class BankTotalTest : public ListsTest, public ::testing::WithParamInterface<BankTotalCase> {};

// Each count becomes a subject named M0, M1 and so on. None is included, so only the bank total
// label changes.
TEST_P(BankTotalTest, BankTotalUsesSpanishThousandsSeparators) {
    int n = 0;
    for (const std::uint32_t count : GetParam().counts)
        session.AddSubjectWithCount("M" + std::to_string(n++), count);
    Open();
    EXPECT_EQ(Find<QLabel>("LabelPreguntasBD")->text(), GetParam().shown);
}

// A dot separates thousands, so 12000 + 345 shows as "12.345". 500000 + 499998 = 999998 is still
// shown, but 999999 shows "0". Two counts of 4000000000 add up to 8000000000, which is beyond the
// 32-bit range of the counts, and that also shows "0".
INSTANTIATE_TEST_SUITE_P(Totals, BankTotalTest,
                         ::testing::Values(BankTotalCase{{999}, "999"},
                                           BankTotalCase{{1000}, "1.000"},
                                           BankTotalCase{{12000, 345}, "12.345"},
                                           BankTotalCase{{500000, 499998}, "999.998"},
                                           BankTotalCase{{500000, 499999}, "0"}, // above 999998
                                           BankTotalCase{{4000000000u, 4000000000u}, "0"}));

// Both subjects are included with 250 each, so the test total starts at 250 + 250 = 500.
TEST_F(ListsTest, TestTotalIsAPlainSumAndZeroWhenACellIsNotANumber) {
    const int a = session.AddSubjectWithCount("A", 1000);
    const int b = session.AddSubjectWithCount("B", 1000);
    session.Include(a, 250);
    session.Include(b, 250);
    Open();
    auto* label = Find<QLabel>("LabelPreguntasTest");
    EXPECT_EQ(label->text(), "500");
    In()->item(1, 1)->setText("x");
    EXPECT_EQ(label->text(), "500") << "text in a count cell leaves the totals as they were";
    In()->setCurrentCell(0, 1);
    // After this numeric edit the recount gives 100 + 999999 = 1000099, and the label shows "0"
    // for it.
    In()->item(0, 1)->setText("100"); // the total is recounted with 999999 for "x"
    EXPECT_EQ(label->text(), "0");
}

// One typed-count case for a subject that has 120 questions and a stored count of 10.
struct CountEditCase {
    const char* typed;
    const char* cellAfter;
    int stored;        // count byte in the file afterwards
    const char* total; // "Total preguntas test:" afterwards
};

void PrintTo(const CountEditCase& c, std::ostream* os) {
    *os << "typed \"" << c.typed << "\"";
}

class CountEditTest : public ListsTest, public ::testing::WithParamInterface<CountEditCase> {};

// Making the count cell current and then setting its text stands for the user typing into it.
// After the edit the subject must still be included.
TEST_P(CountEditTest, TypedCountIsCappedAndStored) {
    const int historia = session.AddSubjectWithCount("Historia", 120);
    session.Include(historia, 10);
    Open();
    In()->setCurrentCell(0, 1);
    In()->item(0, 1)->setText(QString::fromUtf8(GetParam().typed));

    EXPECT_EQ(Cell(In(), 0, 1), GetParam().cellAfter);
    EXPECT_EQ(StoredCount(historia), GetParam().stored);
    EXPECT_TRUE(StoredIncluded(historia));
    EXPECT_EQ(Find<QLabel>("LabelPreguntasTest")->text(), GetParam().total);
}

// Counts above the subject's 120 questions and any negative count, even -1, become 120. 0 is kept.
// Text that is not an integer stays in the cell, but the stored count and the total keep their
// earlier 10.
INSTANTIATE_TEST_SUITE_P(
    Counts, CountEditTest,
    ::testing::Values(CountEditCase{"30", "30", 30, "30"}, CountEditCase{"120", "120", 120, "120"},
                      CountEditCase{"500", "120", 120, "120"},
                      CountEditCase{"-5", "120", 120, "120"},
                      CountEditCase{"-1", "120", 120, "120"}, CountEditCase{"0", "0", 0, "0"},
                      // text is ignored: nothing stored, total as it was
                      CountEditCase{"abc", "abc", 10, "10"}, CountEditCase{"12a", "12a", 10, "10"},
                      CountEditCase{"", "", 10, "10"}));

// With 400 questions, the cap allows 300, but the stored count is a single byte. 255 is stored,
// and the cell is rewritten to show that stored value.
TEST_F(ListsTest, CountAboveOneByteIsShownAsStored) {
    const int big = session.AddSubjectWithCount("Grande", 400);
    session.Include(big, 10);
    Open();
    In()->setCurrentCell(0, 1);
    In()->item(0, 1)->setText("300");
    EXPECT_EQ(StoredCount(big), 255);
    EXPECT_EQ(Cell(In(), 0, 1), "255");
}

// The count panel's spin box runs from 0 to 100 in steps of 5.
TEST_F(ListsTest, EllipsisOpensCountPanelWhoseOkStoresAndCancelDoesNot) {
    const int historia = session.AddSubjectWithCount("Historia", 120);
    session.Include(historia, 10);
    Open();
    auto* countPanel = Find<QWidget>("PanelNumPreguntasTest");
    auto* spin = Find<QSpinBox>("EditNumPreguntasTest");
    EXPECT_FALSE(countPanel->isVisible());
    EXPECT_EQ(spin->minimum(), 0);
    EXPECT_EQ(spin->maximum(), 100);
    EXPECT_EQ(spin->singleStep(), 5);

    // A point 5 px inside the cell's right edge falls in EllipsisDelegate::ButtonRect, the
    // rightmost kEllipsisWidth - 1 pixels of the cell. Because the cell carries kEllipsisRole, the
    // click is reported for row 0.
    const QRect cell = In()->visualItemRect(In()->item(0, 1));
    const QPoint button(cell.right() - 5, cell.center().y());
    QTest::mouseClick(In()->viewport(), Qt::LeftButton, {}, button);
    ASSERT_TRUE(countPanel->isVisible());
    // The spin box opens with the cell's current count.
    EXPECT_EQ(spin->value(), 10);

    spin->setValue(35);
    // Cancel hides the panel and leaves both the file and the cell at 10.
    QTest::mouseClick(Find<QPushButton>("BotonNumPreguntasCancel"), Qt::LeftButton);
    EXPECT_FALSE(countPanel->isVisible());
    EXPECT_EQ(StoredCount(historia), 10);
    EXPECT_EQ(Cell(In(), 0, 1), "10");

    QTest::mouseClick(In()->viewport(), Qt::LeftButton, {}, button);
    ASSERT_TRUE(countPanel->isVisible());
    spin->setValue(35);
    // Ok stores the spin value, then updates the cell and the test total from it.
    QTest::mouseClick(Find<QPushButton>("BotonNumPreguntasOk"), Qt::LeftButton);
    EXPECT_FALSE(countPanel->isVisible());
    EXPECT_EQ(StoredCount(historia), 35);
    EXPECT_EQ(Cell(In(), 0, 1), "35");
    EXPECT_EQ(Find<QLabel>("LabelPreguntasTest")->text(), "35");
}

// A point 5 px from the left edge is outside ButtonRect, so the delegate passes the release on to
// the base class and the count panel stays hidden.
TEST_F(ListsTest, ClickOnTheCountTextDoesNotOpenThePanel) {
    const int historia = session.AddSubjectWithCount("Historia", 120);
    session.Include(historia, 10);
    Open();
    const QRect cell = In()->visualItemRect(In()->item(0, 1));
    QTest::mouseClick(In()->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + 5, cell.center().y()));
    EXPECT_FALSE(Find<QWidget>("PanelNumPreguntasTest")->isVisible());
}

// Arte is added first, so its index is 0. Historia is index 1 and starts included with 33.
TEST_F(ListsTest, ExcludeAndIncludeByDoubleClickKeepTheFormerCount) {
    session.AddSubjectWithCount("Arte", 50);
    const int historia = session.AddSubjectWithCount("Historia", 120);
    session.Include(historia, 33);
    Open();

    // A double click on an included row excludes that subject. It becomes the current row of the
    // excluded list, and the included list falls back to its blank row.
    DoubleClick(In(), 0);
    EXPECT_FALSE(StoredIncluded(historia));
    EXPECT_EQ(StoredCount(historia), 33) << "exclusion only clears the bit";
    EXPECT_EQ(Names(Out()), (std::vector<QString>{"Arte", "Historia"}));
    EXPECT_EQ(Out()->currentRow(), 1);
    EXPECT_EQ(Cell(In(), 0, 0), "");

    // Including Historia again brings back the 33 that exclusion left in the file.
    DoubleClick(Out(), 1);
    EXPECT_TRUE(StoredIncluded(historia));
    EXPECT_EQ(StoredCount(historia), 33);
    EXPECT_EQ(Names(In()), (std::vector<QString>{"Historia"}));
    EXPECT_EQ(Cell(In(), 0, 1), "33");
    EXPECT_EQ(In()->currentRow(), 0);

    // StoredIncluded(0) and StoredCount(0) refer to Arte by its index.
    DoubleClick(Out(), 0); // never included: comes in with 0
    EXPECT_TRUE(StoredIncluded(0));
    EXPECT_EQ(StoredCount(0), 0);
    EXPECT_EQ(Names(In()), (std::vector<QString>{"Arte", "Historia"}));
}

// Neither a double click on the included list's blank row nor one on the excluded list in specific
// mode may include Arte.
TEST_F(ListsTest, DoubleClickOnEmptyRowOrInSpecificModeChangesNothing) {
    const int arte = session.AddSubjectWithCount("Arte", 50);
    Open();
    DoubleClick(In(), 0); // the empty row
    Find<QRadioButton>("TestEspecifico")->setChecked(true);
    DoubleClick(Out(), 0);
    EXPECT_FALSE(StoredIncluded(arte));
}

// A right button click selects a row as a left one does. SelectedSubjectChanged carries the
// subject index as its first argument.
TEST_F(ListsTest, RowClicksWithAnyButtonSetSelectedSubject) {
    const int historia = session.AddSubjectWithCount("Historia", 120);
    const int arte = session.AddSubjectWithCount("Arte", 50);
    session.Include(historia, 5);
    Open();
    QSignalSpy spy(panel.get(), &SubjectListsPanel::SelectedSubjectChanged);
    Click(Out(), 0, Qt::RightButton);
    EXPECT_EQ(panel->SelectedSubject(), arte);
    Click(In(), 0);
    EXPECT_EQ(panel->SelectedSubject(), historia);
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last().at(0).toInt(), historia);
}

// AddSubjectWithQuestions gives Historia a folder on disk. A rename must move it to a folder named
// after the new name, holding a text file of that name, with the old folder gone.
TEST_F(ListsTest, RenameByEditingTheNameCell) {
    const int historia = session.AddSubjectWithQuestions("Historia", 2);
    session.AddSubjectWithCount("Arte", 0);
    session.Include(historia, 1);
    Open();
    EditName(0, "Historia de España");
    EXPECT_EQ(Cell(In(), 0, 0), "Historia de España");
    // The literal is split after the escape because a hex escape takes in every following hex
    // digit, and "a" is one.
    EXPECT_EQ(session.FromDisk().subjectNames[0], "Historia de Espa\xf1"
                                                  "a");
    EXPECT_TRUE(
        std::filesystem::exists(session.dir / "Historia de España" / "Historia de España.txt"));
    EXPECT_FALSE(std::filesystem::exists(session.dir / "Historia"));
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// Cases come from the fixture's RefusedNameCase, whose Name() is typed into the name cell.
class RefusedRenameTest : public ListsTest,
                          public ::testing::WithParamInterface<RefusedNameCase> {};

// A refused rename leaves the cell, the file's subject names and the old folder as they were, and
// shows exactly one error message.
TEST_P(RefusedRenameTest, RefusedRenameKeepsNameAndSaysWhy) {
    const int historia = session.AddSubjectWithCount("Historia", 3);
    session.AddSubjectWithCount("Arte", 0);
    session.Include(historia, 1);
    Open();
    EditName(0, GetParam().Name());
    EXPECT_EQ(Cell(In(), 0, 0), "Historia");
    EXPECT_EQ(session.FromDisk().subjectNames, (std::vector<std::string>{"Historia", "Arte"}));
    EXPECT_TRUE(std::filesystem::exists(session.dir / "Historia"));
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(session.dialogs.LastMessage(), QString::fromUtf8(GetParam().message));
}

// The refusals cover a name already in use, an empty name, a "/", the name "..", 63 characters
// (one over the limit of 62), the program's own file name, and a character that cannot be saved.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedRenameTest,
    ::testing::Values(
        RefusedNameCase{"Arte", "\nYa existe una materia llamada \"Arte\": elige otro nombre."},
        RefusedNameCase{"", "\nEl nombre de la materia no puede quedar vacío."},
        RefusedNameCase{"Arte/Historia", "\nEl nombre de una materia no puede contener el "
                                         "carácter \"/\": es también el nombre de su carpeta."},
        RefusedNameCase{"..", "\nUna materia no puede llamarse \".\" ni \"..\": son nombres "
                              "reservados de carpeta."},
        RefusedNameCase{"123456789012345678901234567890123456789012345678901234567890123",
                        "\nEl nombre es demasiado largo: admite como máximo 62 caracteres."},
        RefusedNameCase{"settings.txt", "\nUna materia no puede llamarse \"settings.txt\": es el "
                                        "nombre de un archivo del propio programa en la carpeta "
                                        "de datos."},
        RefusedNameCase{"Ωmega", "\nEl nombre lleva el carácter \"Ω\" (U+03A9), que no se puede "
                                 "guardar.\nUsa solo letras, cifras y signos corrientes."}));

// Exam type names go through the character checks that subject names do. After a refusal the name
// panel stays open with the typed name selected, ready to be corrected.
TEST_F(ListsTest, ExamTypeNamesAreRefusedWithTheirReason) {
    Open();
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {QStringLiteral("Ωmega"),
         QStringLiteral("\nEl nombre lleva el carácter \"Ω\" (U+03A9), que no se puede guardar.\n"
                        "Usa solo letras, cifras y signos corrientes.")},
        {QStringLiteral("Oposici\u00F3n\tA"),
         QStringLiteral("\nEl nombre no puede contener caracteres de control (tabuladores, "
                        "saltos de línea...).")},
    };
    auto* edit = Find<QLineEdit>("NuevoExamenEdit");
    for (const auto& c : cases) {
        // NuevoExamen opens the panel again for each case, and the name typed before it is
        // replaced by setText.
        panel->NuevoExamen();
        edit->setText(c.name);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(session.dialogs.LastMessage(), c.message);
        EXPECT_TRUE(Find<QWidget>("PanelNuevoExamen")->isVisible());
        EXPECT_EQ(edit->selectedText(), c.name);
    }
    // One message per refused name, and the file still holds only the one exam type the session
    // started with.
    EXPECT_EQ(session.dialogs.Messages().size(), 2u);
    EXPECT_EQ(session.FromDisk().ExamTypeCount(), 1);
    // An exam type is no folder: the names of the program's files are fine for it.
    edit->setText(QStringLiteral("settings.txt"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(session.FromDisk().ExamTypeCount(), 2);
}

// A rename counts only when Enter ended the edit. NameDelegate raises its flag only on Return or
// Enter, and createEditor clears the flag when an edit starts.
TEST_F(ListsTest, NameChangeNotEndedByEnterIsUndone) {
    const int historia = session.AddSubjectWithCount("Historia", 3);
    session.Include(historia, 1);
    Open();
    // Setting the text with no editor open stands for an edit that ended without Enter, so the
    // cell goes back to "Historia".
    In()->item(0, 0)->setText("Otra"); // as when the editor loses the focus
    EXPECT_EQ(Cell(In(), 0, 0), "Historia");
    EditName(0, "Otra", Qt::Key_Escape);
    EXPECT_EQ(Cell(In(), 0, 0), "Historia");
    EXPECT_EQ(session.FromDisk().subjectNames, (std::vector<std::string>{"Historia"}));
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// Only Arte exists and it is excluded, so the included list shows just its blank row, and neither
// of that row's cells may be edited.
TEST_F(ListsTest, EmptyRowCannotBeEdited) {
    session.AddSubjectWithCount("Arte", 0);
    Open();
    EXPECT_FALSE(In()->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(In()->item(0, 1)->flags() & Qt::ItemIsEditable);
}

// The session starts with one exam type, and deleting it is refused with an error instead of a
// question.
TEST_F(ListsTest, DeletingTheLastExamTypeIsRefused) {
    Open();
    panel->EliminarExamen();
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QString::fromUtf8("\nNo se puede eliminar... Sólo queda este tipo de exámen!"));
    EXPECT_EQ(session.FromDisk().ExamTypeCount(), 1);
}

// With three exam types, the second one ("Oposición B") is chosen as the one to delete.
TEST_F(ListsTest, DeletingAnExamTypeAsksAndSelectsTheLast) {
    ASSERT_TRUE(session.catalogue.AddExamType("Oposici\xf3n B"));
    ASSERT_TRUE(session.catalogue.AddExamType("Oposici\xf3n C"));
    Open();
    auto* combo = Find<QComboBox>("ComboExamenes");
    combo->setCurrentIndex(1);

    // Answering No or Cancel to the question must leave all three exam types in the file.
    for (const DialogButton answer : {No, Cancel}) {
        session.dialogs.ExpectMessage(answer);
        panel->EliminarExamen();
        EXPECT_EQ(session.FromDisk().ExamTypeCount(), 3);
    }
    session.dialogs.ExpectMessage(Yes);
    panel->EliminarExamen();
    const ShownMessage& asked = session.dialogs.Messages().back();
    EXPECT_EQ(asked.kind, MessageKind::Warning);
    EXPECT_EQ(asked.buttons, Yes | No | Cancel);
    // The question is a warning offering Yes, No and Cancel.
    EXPECT_EQ(asked.defaultButton, No) << "Enter must not delete";
    EXPECT_EQ(asked.text, QString::fromUtf8(
                              "\n¿Seguro que quieres eliminar el tipo de exámen \"Oposición B\"?"));

    const Catalogue disk = session.FromDisk();
    ASSERT_EQ(disk.ExamTypeCount(), 2);
    EXPECT_EQ(disk.examTypes[1].Name(), "Oposici\xf3n C");
    // After the deletion index 1 holds the former third type, so the combo shows "Oposición C" and
    // the title follows it.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("Oposición C"));
    EXPECT_EQ(titulo.text(), QString::fromUtf8("Test general - Oposición C"));
}

// Arte is not included in the default exam type, and the new type starts with nothing included
// either.
TEST_F(ListsTest, NewExamTypeThroughTheNamePanel) {
    const int arte = session.AddSubjectWithCount("Arte", 9);
    Open();
    Find<QRadioButton>("TestEspecifico")->setChecked(true);
    // NuevoExamen switches specific mode back to general before it shows the name panel.
    panel->NuevoExamen();
    EXPECT_TRUE(Find<QRadioButton>("TestGeneral")->isChecked())
        << "new exam type works in general mode";
    auto* namePanel = Find<QWidget>("PanelNuevoExamen");
    ASSERT_TRUE(namePanel->isVisible());
    EXPECT_EQ(Find<QLabel>("LabelNuevoNombre")->text(), QString::fromUtf8("Nuevo tipo de exámen"));
    auto* edit = Find<QLineEdit>("NuevoExamenEdit");
    EXPECT_TRUE(edit->text().isEmpty());
    QTest::keyClicks(edit, QString::fromUtf8("Auxiliar"));
    QTest::keyClick(edit, Qt::Key_Return);

    EXPECT_FALSE(namePanel->isVisible());
    // The new exam type is added after the existing one, at index 1, becomes the combo's current
    // entry, and leaves Arte in the excluded list.
    const Catalogue disk = session.FromDisk();
    ASSERT_EQ(disk.ExamTypeCount(), 2);
    EXPECT_EQ(disk.examTypes[1].Name(), "Auxiliar");
    EXPECT_FALSE(disk.examTypes[1].IsIncluded(arte));
    auto* combo = Find<QComboBox>("ComboExamenes");
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->currentText(), "Auxiliar");
    EXPECT_EQ(Names(Out()), (std::vector<QString>{"Arte"}));
}

// Four ways of closing the name panel are tried: Ok on an empty field, Escape, Cancel, and a click
// on the panel's background. None of them may add an exam type or show a message.
TEST_F(ListsTest, NamePanelEmptyOkEscapeAndCancelAddNothing) {
    Open();
    auto* namePanel = Find<QWidget>("PanelNuevoExamen");
    auto* edit = Find<QLineEdit>("NuevoExamenEdit");

    panel->NuevoExamen();
    QTest::mouseClick(Find<QPushButton>("BotonNuevoExamenOk"), Qt::LeftButton);
    EXPECT_FALSE(namePanel->isVisible());

    panel->NuevoExamen();
    QTest::keyClicks(edit, "Uno");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(namePanel->isVisible());

    panel->NuevoExamen();
    EXPECT_TRUE(edit->text().isEmpty()) << "the field is cleared at each opening";
    QTest::keyClicks(edit, "Dos");
    QTest::mouseClick(Find<QPushButton>("BotonNuevoExamenCancel"), Qt::LeftButton);
    EXPECT_FALSE(namePanel->isVisible());

    panel->NuevoExamen();
    // The point (2, 2) is taken as lying on the panel's background, outside the name panel.
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, QPoint(2, 2)); // the background
    EXPECT_FALSE(namePanel->isVisible());

    EXPECT_EQ(session.FromDisk().ExamTypeCount(), 1);
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// The count and name panels answer in Spanish like every other window, as each opening shows
// them, and no button of the lists is left with the toolkit's English captions.
TEST_F(ListsTest, CountAndNamePanelsSayAceptarAndCancelar) {
    const int historia = session.AddSubjectWithCount("Historia", 120);
    session.Include(historia, 10);
    Open();
    struct Case {
        const char* panel;
        const char* button;
        const char* caption;
        std::function<void()> open;
    };
    const QRect cell = In()->visualItemRect(In()->item(0, 1));
    // The order of the cases matters. The second case opens nothing and relies on the count panel
    // that the first case left open. The last two each call NuevoExamen.
    const Case cases[] = {
        {"PanelNumPreguntasTest", "BotonNumPreguntasOk", "Aceptar",
         [&] {
             QTest::mouseClick(In()->viewport(), Qt::LeftButton, {},
                               QPoint(cell.right() - 5, cell.center().y()));
         }},
        {"PanelNumPreguntasTest", "BotonNumPreguntasCancel", "Cancelar", [] {}},
        {"PanelNuevoExamen", "BotonNuevoExamenOk", "Aceptar", [&] { panel->NuevoExamen(); }},
        {"PanelNuevoExamen", "BotonNuevoExamenCancel", "Cancelar", [&] { panel->NuevoExamen(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        c.open();
        ASSERT_TRUE(Find<QWidget>(c.panel)->isVisible());
        auto* button = Find<QPushButton>(c.button);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->text(), QString::fromLatin1(c.caption));
        // The whole caption fits.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
    }
    // Every push button inside the panel is checked, including those not opened above.
    for (QPushButton* button : panel->findChildren<QPushButton*>()) {
        EXPECT_NE(button->text(), QStringLiteral("OK")) << button->objectName().toStdString();
        EXPECT_NE(button->text(), QStringLiteral("Cancel")) << button->objectName().toStdString();
    }
}

// 60 "x" characters plus "abc" make 63, one over the limit of 62.
TEST_F(ListsTest, OverlongExamTypeNameKeepsThePanelOpenForCorrection) {
    Open();
    panel->NuevoExamen();
    auto* edit = Find<QLineEdit>("NuevoExamenEdit");
    const QString overlong = QString(60, QLatin1Char('x')) + QStringLiteral("abc");
    edit->setText(overlong);
    QTest::mouseClick(Find<QPushButton>("BotonNuevoExamenOk"), Qt::LeftButton);
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(
        session.dialogs.LastMessage(),
        QString::fromUtf8("\nEl nombre es demasiado largo: admite como máximo 62 caracteres."));
    EXPECT_EQ(session.FromDisk().ExamTypeCount(), 1);
    // After the error the panel stays open with the whole name and the heading unchanged, so it
    // can be corrected in place.
    EXPECT_TRUE(Find<QWidget>("PanelNuevoExamen")->isVisible());
    EXPECT_EQ(edit->text(), overlong);
    EXPECT_EQ(Find<QLabel>("LabelNuevoNombre")->text(), QString::fromUtf8("Nuevo tipo de exámen"));

    // Shortened in place, the same panel adds it.
    edit->setText(overlong.left(62));
    // left(62) keeps the 60 "x" characters and "ab", exactly the limit, so the same panel accepts
    // it.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(Find<QWidget>("PanelNuevoExamen")->isVisible());
    const Catalogue disk = session.FromDisk();
    ASSERT_EQ(disk.ExamTypeCount(), 2);
    EXPECT_EQ(disk.examTypes[1].Name(), overlong.left(62).toStdString());
}

// No message may be shown, and the name must be stored with its "/".
TEST_F(ListsTest, ExamTypeNameMayHoldASlash) {
    // Exam types are no folders: only subject names are kept from "/".
    Open();
    panel->NuevoExamen();
    auto* edit = Find<QLineEdit>("NuevoExamenEdit");
    edit->setText("Grupo A/B");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(session.dialogs.Messages().empty());
    EXPECT_EQ(session.FromDisk().examTypes.back().Name(), "Grupo A/B");
}

// The parameter is the checker's state before specific mode is entered, so that its return on
// leaving that mode is checked for both states.
class ModeTest : public ListsTest, public ::testing::WithParamInterface<bool> {};

// Specific mode checks and disables the checker and disables the exam-type delete action. It hides
// the included list and shows every subject as available, so IncludedCounts is empty. The title is
// rebuilt from the current available subject, which replaces "Mi test".
TEST_P(ModeTest, SpecificModeForcesTheNumberAndGeneralModeRestoresIt) {
    const bool forcedBefore = GetParam();
    session.AddSubjectWithCount("Arte", 9);
    const int historia = session.AddSubjectWithCount("Historia", 120);
    session.Include(historia, 20);
    Open();
    checker.setChecked(forcedBefore);
    titulo.setText("Mi test");

    Find<QRadioButton>("TestEspecifico")->setChecked(true);
    EXPECT_TRUE(panel->IsSpecificMode());
    EXPECT_TRUE(checker.isChecked());
    EXPECT_FALSE(checker.isEnabled());
    EXPECT_FALSE(menuEliminarExamen.isEnabled());
    EXPECT_EQ(Out()->horizontalHeaderItem(0)->text(), "Materias disponibles");
    EXPECT_TRUE(Find<QWidget>("PanelTestEspecifico")->isVisible());
    EXPECT_FALSE(In()->isVisible());
    EXPECT_EQ(Names(Out()), (std::vector<QString>{"Arte", "Historia"}));
    EXPECT_TRUE(panel->IncludedCounts().empty());
    EXPECT_EQ(panel->EditMateriaText(), "Arte");
    EXPECT_EQ(titulo.text(), QString::fromUtf8("Test específico - Arte"));

    // Changing the current row of the excluded list changes the chosen subject, its name field and
    // the title.
    Out()->setCurrentCell(1, 0); // choosing the subject of the test
    EXPECT_EQ(panel->EditMateriaText(), "Historia");
    EXPECT_EQ(panel->CurrentAvailableSubject(), historia);
    EXPECT_EQ(titulo.text(), QString::fromUtf8("Test específico - Historia"));

    // General mode restores the checker to its earlier state and rebuilds the lists from the file.
    // The title is set from the exam type's name.
    Find<QRadioButton>("TestGeneral")->setChecked(true);
    EXPECT_EQ(checker.isChecked(), forcedBefore);
    EXPECT_TRUE(checker.isEnabled());
    EXPECT_TRUE(menuEliminarExamen.isEnabled());
    EXPECT_EQ(Out()->horizontalHeaderItem(0)->text(), "Materias excluídas");
    EXPECT_TRUE(In()->isVisible());
    EXPECT_EQ(Names(In()), (std::vector<QString>{"Historia"}));
    EXPECT_EQ(titulo.text(),
              QString::fromUtf8("Test general - ") + QString::fromUtf8(kDefaultExamTypeName));
}

INSTANTIATE_TEST_SUITE_P(Forced, ModeTest, ::testing::Bool());

// An empty title stays empty across a mode change, where a non-empty one would be rewritten as in
// ModeTest.
TEST_F(ListsTest, ModeChangeLeavesAnEmptyTitleEmpty) {
    session.AddSubjectWithCount("Arte", 9);
    Open();
    Find<QRadioButton>("TestEspecifico")->setChecked(true);
    titulo.clear();
    Find<QRadioButton>("TestGeneral")->setChecked(true);
    EXPECT_TRUE(titulo.text().isEmpty());
}

TEST_F(ListsTest, ExamTypeChangeRebuildsTheListsAndSetsTheTitle) {
    const int arte = session.AddSubjectWithCount("Arte", 9);
    ASSERT_TRUE(session.catalogue.AddExamType("Segundo"));
    // The third argument is the exam type index, so Arte is included with 4 only in "Segundo". The
    // default type keeps its blank row.
    session.Include(arte, 4, 1);
    Open();
    EXPECT_EQ(Cell(In(), 0, 0), "");
    // Choosing the second exam type in the combo rebuilds both lists from that type and sets the
    // title from its name.
    Find<QComboBox>("ComboExamenes")->setCurrentIndex(1);
    EXPECT_EQ(panel->SelectedExamType(), 1);
    EXPECT_EQ(Names(In()), (std::vector<QString>{"Arte"}));
    EXPECT_EQ(Cell(In(), 0, 1), "4");
    EXPECT_EQ(titulo.text(), "Test general - Segundo");
}

// The role is set in the session before opening and applied to the panel afterwards. Every edit,
// include, select and menu action tried below must then leave the file unchanged and show no
// message.
TEST_F(ListsTest, GuestCanNeitherEditNorIncludeNorSelect) {
    const int arte = session.AddSubjectWithCount("Arte", 9);
    const int historia = session.AddSubjectWithCount("Historia", 120);
    session.Include(historia, 20);
    session.role = kRoleGuest;
    Open();
    panel->ApplyRole(kRoleGuest);

    EXPECT_EQ(In()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(In()->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(In()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(Out()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(Find<QComboBox>("ComboExamenes")->contextMenuPolicy(), Qt::NoContextMenu);

    // Even a simulated typed edit of 50 stores nothing for a guest, so the count stays 20.
    In()->setCurrentCell(0, 1);
    In()->item(0, 1)->setText("50"); // as if typed: nothing is stored
    EXPECT_EQ(StoredCount(historia), 20);

    const QRect cell = In()->visualItemRect(In()->item(0, 1));
    // For a guest, a click on the ellipsis button does not open the count panel.
    QTest::mouseClick(In()->viewport(), Qt::LeftButton, {},
                      QPoint(cell.right() - 5, cell.center().y()));
    EXPECT_FALSE(Find<QWidget>("PanelNumPreguntasTest")->isVisible());

    DoubleClick(In(), 0);
    DoubleClick(Out(), 0);
    EXPECT_TRUE(StoredIncluded(historia));
    EXPECT_FALSE(StoredIncluded(arte));

    Click(In(), 0);
    // SelectedSubject stays at 0 for a guest, whatever row is clicked.
    EXPECT_EQ(panel->SelectedSubject(), 0);
    Click(Out(), 0);
    Click(In(), 0);
    EXPECT_EQ(panel->SelectedSubject(), 0) << "clicks keep SelectedSubject for other roles";

    panel->NuevoExamen();
    panel->NuevaMateria();
    panel->BuscarMateria();
    EXPECT_FALSE(Find<QWidget>("PanelNuevoExamen")->isVisible());
    panel->EliminarExamen();
    panel->EliminarMateria();
    panel->ReiniciarTodasLasMaterias();
    panel->DetectarYRepararErrores();
    EXPECT_TRUE(session.dialogs.Messages().empty());
    // The file still holds both subjects after the guest's delete, reset and repair calls.
    EXPECT_EQ(session.FromDisk().SubjectCount(), 2);
}

// Applying the administrator role after the guest role makes the count cells editable again, and a
// typed 50 is stored once more.
TEST_F(ListsTest, AdministratorAfterGuestEditsAgain) {
    const int historia = session.AddSubjectWithCount("Historia", 120);
    session.Include(historia, 20);
    Open();
    panel->ApplyRole(kRoleGuest);
    panel->ApplyRole(kRoleAdministrator);
    EXPECT_TRUE(In()->item(0, 1)->flags() & Qt::ItemIsEditable);
    In()->setCurrentCell(0, 1);
    In()->item(0, 1)->setText("50");
    EXPECT_EQ(StoredCount(historia), 50);
}

// The included list's height is read back exactly as it was set.
TEST_F(ListsTest, SplitterHeightRoundTrips) {
    session.AddSubjectWithCount("Arte", 9);
    Open();
    panel->SetIncludedPanelHeight(150);
    EXPECT_EQ(panel->IncludedPanelHeight(), 150);
}

} // namespace
} // namespace vexamo::testing
