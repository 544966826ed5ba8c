// Window tests of the highlighted subject: the row the lists highlight is the subject that
// the commands act on (SelectedSubject, the pop-ups, "Añadir preguntas..."), also after the
// lists are rebuilt.

#include "bank/SubjectListsPanel.h"

#include "ListsTestFixture.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vexamo::testing {
namespace {

// Arte is included; Biología and Cine are excluded.
class HighlightTest : public ListsTest {
  protected:
    // Only Arte is included, so the excluded list shows Biología at row 0 and Cine at row 1, the
    // rows the tests click. The literal is split after \xed so the following a is not read into
    // the hex escape. Open runs last, so the lists show this state.
    void SetUp() override {
        arte = session.AddSubjectWithQuestions("Arte", 2);
        biologia = session.AddSubjectWithQuestions("Biolog\xed"
                                                   "a",
                                                   3);
        cine = session.AddSubjectWithQuestions("Cine", 4);
        session.Include(arte, 1);
        Open();
    }
    // The action is looked up by object name; a miss is recorded as a failure, but null is still
    // returned.
    QAction* Action(const char* name) {
        auto* action = panel->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    // Exactly one row is highlighted, and it shows SelectedSubject.
    void ExpectHighlightIsSelectedSubject(const QString& name) {
        // Names go through fromLatin1 because the catalogue keeps single-byte names. The range
        // checks come first, so a bad SelectedSubject fails instead of indexing outside
        // subjectNames.
        EXPECT_EQ(Highlighted(), std::vector<QString>{name});
        const int selected = panel->SelectedSubject();
        ASSERT_GE(selected, 0);
        ASSERT_LT(selected, session.catalogue.SubjectCount());
        EXPECT_EQ(QString::fromLatin1(
                      session.catalogue.subjectNames[static_cast<std::size_t>(selected)].c_str()),
                  name);
    }
    // The first warning of "Eliminar materia" from the menu, declined.
    QString MenuDeleteNames() {
        // The queued No answers the warning, so nothing is deleted; an empty string means no
        // warning appeared.
        session.dialogs.ClearMessages();
        session.dialogs.ExpectMessage(No);
        panel->EliminarMateria();
        return session.dialogs.Messages().empty() ? QString()
                                                  : session.dialogs.Messages().front().text;
    }

    // These are the catalogue indexes of the three subjects, set in SetUp.
    int arte = -1;
    int biologia = -1;
    int cine = -1;
};

struct PopupCase {
    const char* list;   // "In" or "Out"
    int row;            // row clicked in that list
    const char* action; // the pop-up's "Añadir preguntas..."
    const char* menu;
    const char* subject;
};

// This lets gtest print a case by its action name when it reports it.
void PrintTo(const PopupCase& c, std::ostream* os) {
    *os << c.action;
}

class AddQuestionsPopupTest : public HighlightTest,
                              public ::testing::WithParamInterface<PopupCase> {};

// The right-click highlights the row before the action fires. The emitted subject must be the
// clicked one and must equal SelectedSubject.
TEST_P(AddQuestionsPopupTest, OpensTheEditorOnTheClickedSubject) {
    QTableWidget* list = std::string(GetParam().list) == "In" ? In() : Out();
    QAction* action = Action(GetParam().action);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8("Añadir preguntas..."));
    EXPECT_TRUE(Find<QMenu>(GetParam().menu)->actions().contains(action));

    QSignalSpy spy(panel.get(), &SubjectListsPanel::AddQuestionsRequested);
    Click(list, GetParam().row, Qt::RightButton);
    action->trigger();
    ASSERT_EQ(spy.count(), 1);
    const int subject = spy.front().at(0).toInt();
    EXPECT_EQ(session.catalogue.subjectNames[static_cast<std::size_t>(subject)],
              GetParam().subject);
    EXPECT_EQ(subject, panel->SelectedSubject()) << "Ctrl+A would open the same subject";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AddQuestionsPopupTest,
    ::testing::Values(PopupCase{"In", 0, "NuevaPreguntaIn", "PopupMateriasIn", "Arte"},
                      PopupCase{"Out", 1, "NuevaPreguntaOut", "PopupMateriasOut", "Cine"}));

// Clicking in the other list moves the single highlight there. Arrow keys move the highlight and
// SelectedSubject together: Up from Cine gives Biología, which the delete warning then names.
TEST_F(HighlightTest, OnlyOneListHighlightsARowAndKeysMoveSelectedSubject) {
    Click(In(), 0);
    ExpectHighlightIsSelectedSubject("Arte");
    Click(Out(), 1);
    ExpectHighlightIsSelectedSubject("Cine");
    Out()->setFocus();
    QTest::keyClick(Out(), Qt::Key_Up);
    ExpectHighlightIsSelectedSubject(QString::fromUtf8("Biología"));
    EXPECT_EQ(MenuDeleteNames(),
              QString::fromUtf8("\n¿Eliminar completamente la materia \"Biología\"?"));
}

// The name becomes the test-name suffix through the generator passed to the instantiation, so
// gtest requires it to hold only letters, digits and underscores.
struct RebuildCase {
    const char* name;
    std::function<void(SubjectListsPanel&, ListsSession&)> rebuild;
};

void PrintTo(const RebuildCase& c, std::ostream* os) {
    *os << c.name;
}

class RebuildKeepsHighlightTest : public HighlightTest,
                                  public ::testing::WithParamInterface<RebuildCase> {};

// After each rebuild the Cine row must still be highlighted. Both the menu's delete warning and
// the excluded list's "Añadir preguntas..." must then act on Cine.
TEST_P(RebuildKeepsHighlightTest, HighlightedSubjectStaysSelected) {
    Click(Out(), 1); // Cine
    GetParam().rebuild(*panel, session);
    ExpectHighlightIsSelectedSubject("Cine");
    EXPECT_EQ(MenuDeleteNames(),
              QString::fromUtf8("\n¿Eliminar completamente la materia \"Cine\"?"));

    QSignalSpy spy(panel.get(), &SubjectListsPanel::AddQuestionsRequested);
    Action("NuevaPreguntaOut")->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.front().at(0).toInt(), cine);
}

INSTANTIATE_TEST_SUITE_P(
    Rebuilds, RebuildKeepsHighlightTest,
    ::testing::Values(
        // What a save in the question editor does.
        RebuildCase{"Session", [](SubjectListsPanel&, ListsSession& s) { s.RebuildLists(); }},
        RebuildCase{"RepairAll",
                    [](SubjectListsPanel& p, ListsSession&) { p.DetectarYRepararErrores(); }},
        RebuildCase{"SpecificAndBack",
                    [](SubjectListsPanel& p, ListsSession&) {
                        p.findChild<QRadioButton*>("TestEspecifico")->setChecked(true);
                        // In the specific-test mode the highlighted Cine, subject 2, stays
                        // selected.
                        EXPECT_EQ(p.SelectedSubject(), 2);
                        EXPECT_EQ(p.CurrentAvailableSubject(), 2) << "the specific test's subject";
                        p.findChild<QRadioButton*>("TestGeneral")->setChecked(true);
                    }}),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return info.param.name; });

// When the double-click moves Cine into the included list, the highlight follows it to row 1,
// below Arte.
TEST_F(HighlightTest, ANewlyIncludedSubjectIsHighlightedWhereItNowIs) {
    DoubleClick(Out(), 1); // Cine comes into the included list
    ExpectHighlightIsSelectedSubject("Cine");
    EXPECT_EQ(In()->currentRow(), 1);
}

// Two Yes answers get past both warnings. After the deletion, exactly one remaining row is
// highlighted, and it must be the selected subject.
TEST_F(HighlightTest, AfterDeletingTheHighlightedSubjectAnotherIsHighlightedAndSelected) {
    Click(Out(), 0); // Biología
    session.dialogs.ExpectMessage(Yes);
    session.dialogs.ExpectMessage(Yes);
    panel->EliminarMateria();
    ASSERT_EQ(session.FromDisk().subjectNames, (std::vector<std::string>{"Arte", "Cine"}));
    ASSERT_EQ(Highlighted().size(), 1u);
    ExpectHighlightIsSelectedSubject(Highlighted().front());
}

// A right-click below the last row of a list that highlights nothing opens its menu with every
// subject command disabled and only the new-subject action enabled. Triggering them anyway emits
// nothing, shows no message, and Cine stays selected.
TEST_F(HighlightTest, PopupOfTheListWithoutHighlightActsOnNothing) {
    Click(Out(), 1); // Cine; the included list now highlights nothing
    const QRect last = In()->visualItemRect(In()->item(In()->rowCount() - 1, 0));
    emit In()->customContextMenuRequested(QPoint(5, last.bottom() + 20)); // below the rows
    auto* menu = Find<QMenu>("PopupMateriasIn");
    menu->hide();
    for (const char* name : {"NuevaPreguntaIn", "PopupMateriasInEliminarMateria",
                             "PopupMateriasInReiniciarPreguntas", "PopupMateriasInReparar"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    EXPECT_TRUE(Action("PopupMateriasInNuevaMateria")->isEnabled());

    QSignalSpy spy(panel.get(), &SubjectListsPanel::AddQuestionsRequested);
    Action("NuevaPreguntaIn")->trigger();
    Action("PopupMateriasInEliminarMateria")->trigger();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(session.dialogs.Messages().empty());
    ExpectHighlightIsSelectedSubject("Cine");
}

// With all three subjects included, the excluded list holds one empty row. Clicking it keeps Cine,
// clicked at row 2 of the included list, highlighted.
TEST_F(HighlightTest, EmptyRowsAreNeverHighlighted) {
    session.Include(biologia, 1);
    session.Include(cine, 1);
    panel->RebuildLists();
    ASSERT_EQ(Names(Out()), (std::vector<QString>{""}));
    Click(In(), 2);
    Click(Out(), 0); // the empty row
    ExpectHighlightIsSelectedSubject("Cine");
}

// A guest's click only highlights. Switching to the administrator role turns the highlighted row
// into SelectedSubject.
TEST_F(HighlightTest, AnAdministratorLoggingInActsOnTheHighlightedSubject) {
    panel->ApplyRole(kRoleGuest);
    Click(Out(), 1);
    EXPECT_EQ(Highlighted(), std::vector<QString>{"Cine"});
    EXPECT_NE(panel->SelectedSubject(), cine) << "a guest's click selects nothing";
    panel->ApplyRole(kRoleAdministrator);
    ExpectHighlightIsSelectedSubject("Cine");
}

} // namespace
} // namespace vexamo::testing
