// "Permitir volver atrás" in the test window: the strip of question cells, flags with F and
// "Marcar", moving between questions with Page Up / Page Down or a click on a cell, answers
// changed until Terminar, the grade from the final answers and a learning row for every answer
// given.

#include "learning/SqliteStore.h"
#include "practice/TFormPreguntaTestFixture.h"
#include "practice/TestWindowOptionsFile.h"

#include <QAccessible>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vexamo::testing {
namespace {

class TFormPreguntaGoBackTest : public KeyboardTestWindow {
  protected:
    void SetUp() override {
        KeyboardTestWindow::SetUp();
        session.SignInAs(0, QStringLiteral("ana"));
        SetGoingBack(true);
        window.SetClock([this] { return nowMs; });
    }
    // A test of the first n questions of Historia, going back with "Indicar seguridad".
    void ShowWithCertainty(int n) {
        TestWindowOptions options;
        options.allowGoingBack = true;
        options.askCertainty = true;
        SaveWindowOptions(session, options);
        Plan(historia, n);
        window.show();
    }
    void SetGoingBack(bool on) {
        TestWindowOptions options;
        options.allowGoingBack = on;
        SaveWindowOptions(session, options);
    }
    QPushButton* Cell(int position) const {
        return test.Child<QPushButton>(("Celda" + std::to_string(position + 1)).c_str());
    }
    static QString NameOf(QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(QAccessible::Name) : QString();
    }
    // Terminar, and Yes to "¿Seguro que quieres dejar el test?".
    void Finish() {
        session.dialogs.ExpectMessage(Yes);
        window.BotonTerminarClick();
        ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    }
    // The focus moves only in the active window.
    void Activate() {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static int Right(int q) { return TestSession::KeyOf(q, false); }
    static int Wrong(int q) { return (Right(q) + 1) % 4; }

    std::int64_t nowMs = 1'000'000;
};

TEST_F(TFormPreguntaGoBackTest, OptionOffShowsNoStripAndThePageKeysAndFDoNothing) {
    SetGoingBack(false);
    Plan(historia, 3);
    window.show();
    EXPECT_FALSE(window.GoingBack());
    EXPECT_FALSE(test.Child("PanelCeldas")->isVisible());
    EXPECT_FALSE(test.Child("BotonMarcar")->isVisible());
    EXPECT_EQ(window.height(), TFormPregunta::kClientHeight);
    Press(Qt::Key_1);
    Press(Qt::Key_PageUp);
    Press(Qt::Key_F);
    EXPECT_EQ(window.Position(), 1);
    EXPECT_FALSE(window.FlaggedAt(1));
    Press(Qt::Key_1);
    Press(Qt::Key_1); // the last answer ends the test as always
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
}

TEST_F(TFormPreguntaGoBackTest, NotOfferedInAFailedQuestionsTest) {
    window.SetTestKind(LearningMode::Failed, QString());
    Plan(historia, 2);
    window.show();
    EXPECT_FALSE(window.GoingBack());
    EXPECT_FALSE(test.Child("PanelCeldas")->isVisible());
}

class GoBackWays;

struct BackCase {
    const char* name;
    std::function<void(GoBackWays&)> toFirst; // from the third question
};

void PrintTo(const BackCase& c, std::ostream* os) {
    *os << c.name;
}

class GoBackWays : public TFormPreguntaGoBackTest, public ::testing::WithParamInterface<BackCase> {
  public:
    using TFormPreguntaGoBackTest::Cell;
    using TFormPreguntaGoBackTest::Press;
};

TEST_P(GoBackWays, AChangedAnswerIsTheOneTheGradeUses) {
    Plan(historia, 3);
    window.show();
    ASSERT_TRUE(window.GoingBack());
    EXPECT_EQ(window.height(), TFormPregunta::kClientHeight + 40);
    Press(Qt::Key_1 + Wrong(0));
    Press(Qt::Key_1 + Right(1));
    ASSERT_EQ(window.Position(), 2);
    GetParam().toFirst(*this);
    ASSERT_EQ(window.Position(), 0);
    EXPECT_EQ(test.Text("LabelPregunta"), QStringLiteral("Pregunta 1 de 3"));
    EXPECT_EQ(test.Text("MemoPregunta"), QStringLiteral("Historia 0"));
    // What a screen reader hears with the window follows the question on screen.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Test - Pregunta 1 de 3"));
    EXPECT_EQ(window.accessibleDescription(), QStringLiteral("Historia 0"));
    // The answer given before is shown as chosen.
    EXPECT_TRUE(test.Answer(Wrong(0))->font().bold());
    EXPECT_TRUE(NameOf(test.Answer(Wrong(0))).endsWith(QStringLiteral(" (elegida)")));
    EXPECT_FALSE(test.Answer(Right(0))->font().bold());
    Press(Qt::Key_1 + Right(0)); // changed; the test moves on to the next question
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(window.Sheet().given[0], Right(0));
    Press(Qt::Key_PageDown);
    Press(Qt::Key_1 + Wrong(2)); // the last question stays on screen
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Running);
    EXPECT_EQ(window.Position(), 2);
    EXPECT_TRUE(test.Answer(Wrong(2))->font().bold());
    Press(Qt::Key_1 + Right(2)); // and can still be changed
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Running);
    Finish();
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("3"));
    EXPECT_EQ(test.Text("NumFallos"), QStringLiteral("0"));
    EXPECT_EQ(test.Text("NumBlancos"), QStringLiteral("0"));
    EXPECT_EQ(test.Text("Nota2"), QStringLiteral("10,00"));
    EXPECT_FALSE(test.Child("PanelCeldas")->isVisible());
    const std::vector<HistoryEntry> history = session.users.ReadHistory("ana");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0], (HistoryEntry{3, 3, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GoBackWays,
    ::testing::Values(BackCase{"page_up",
                               [](GoBackWays& t) {
                                   t.Press(Qt::Key_PageUp);
                                   t.Press(Qt::Key_PageUp);
                               }},
                      BackCase{"click_on_the_cell",
                               [](GoBackWays& t) { QTest::mouseClick(t.Cell(0), Qt::LeftButton); }},
                      BackCase{"space_on_the_cell_reached_with_tab",
                               [](GoBackWays& t) {
                                   QPushButton* cell = t.Cell(0);
                                   cell->setFocus(Qt::TabFocusReason);
                                   QTest::keyClick(cell, Qt::Key_Space);
                               }}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

TEST_F(TFormPreguntaGoBackTest, PageKeysStopAtTheEndsAndABlankTakesAnAnswerAway) {
    Plan(historia, 3);
    window.show();
    Press(Qt::Key_PageUp);
    EXPECT_EQ(window.Position(), 0);
    Press(Qt::Key_1 + Right(0));
    Press(Qt::Key_PageDown);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(window.Position(), 2);
    Press(Qt::Key_PageUp);
    Press(Qt::Key_PageUp);
    EXPECT_EQ(window.Sheet().given[0], Right(0));
    Press(Qt::Key_Space); // blank: the answer is gone, the test moves on
    EXPECT_EQ(window.Sheet().given[0], kNoAnswer);
    EXPECT_EQ(window.Position(), 1);
    // A right click on the strip is no background: it leaves the question as it is.
    QTest::mouseClick(test.Child("PanelCeldas"), Qt::RightButton, {}, QPoint(200, 5));
    QTest::mouseClick(Cell(1), Qt::RightButton);
    EXPECT_EQ(window.Position(), 1);
    Finish();
    EXPECT_EQ(test.Text("NumBlancos"), QStringLiteral("3"));
}

TEST_F(TFormPreguntaGoBackTest, FlagsWithTheKeyAndTheButtonAndTheStripTellsEachState) {
    Plan(historia, 5);
    window.show();
    Activate();
    auto* marcar = test.Child<QPushButton>("BotonMarcar");
    Press(Qt::Key_1 + Right(0));               // 1 answered
    QTest::mouseClick(marcar, Qt::LeftButton); // 2 flagged
    EXPECT_TRUE(window.FlaggedAt(1));
    EXPECT_TRUE(marcar->isChecked());
    Press(Qt::Key_Space);        // 2 left blank
    Press(Qt::Key_F);            // 3 flagged
    Press(Qt::Key_1 + Wrong(2)); // 3 answered
    Press(Qt::Key_F);            // 4 flagged
    Press(Qt::Key_F);            // and not any more
    EXPECT_FALSE(window.FlaggedAt(3));
    EXPECT_FALSE(marcar->isChecked());
    Press(Qt::Key_PageDown); // 5 on screen
    EXPECT_EQ(window.Position(), 4);
    EXPECT_FALSE(marcar->isChecked());
    const struct {
        const char* text;
        const char* name;
    } expected[] = {
        {"1", "Pregunta 1: contestada"},
        {"2*", "Pregunta 2: en blanco, marcada"},
        {"3*", "Pregunta 3: contestada, marcada"},
        {"4", "Pregunta 4: en blanco"},
        {"5", "Pregunta 5: en blanco, en pantalla"},
    };
    const TestPalette& colours = window.Colours();
    for (int i = 0; i < 5; ++i) {
        QPushButton* cell = Cell(i);
        EXPECT_EQ(cell->text(), QString::fromUtf8(expected[i].text)) << i;
        EXPECT_EQ(NameOf(cell), QString::fromUtf8(expected[i].name)) << i;
        EXPECT_EQ(cell->font().bold(), i == 4) << i;
        const QColor back = cell->palette().color(QPalette::Button);
        EXPECT_EQ(back, i == 1 || i == 2 ? colours.cellFlaggedBack
                        : i == 0         ? colours.cellAnsweredBack
                                         : colours.cellBlankBack)
            << i;
    }
    // Going back with the marker on shows it on the button.
    QTest::mouseClick(Cell(2), Qt::LeftButton);
    EXPECT_TRUE(marcar->isChecked());
    EXPECT_EQ(NameOf(Cell(2)), QStringLiteral("Pregunta 3: contestada, marcada, en pantalla"));
    // The focus is back on Terminar, so the keys go on working.
    EXPECT_TRUE(test.Child("BotonTerminar")->hasFocus());
    Finish();
    EXPECT_FALSE(marcar->isVisible());
}

TEST_F(TFormPreguntaGoBackTest, EveryCellIsAFocusableNamedControlReachedWithTab) {
    Plan(historia, 5);
    window.show();
    std::set<QWidget*> chain;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
        chain.insert(w);
    std::vector<QWidget*> controls{test.Child("BotonMarcar")};
    for (int i = 0; i < 5; ++i)
        controls.push_back(Cell(i));
    for (QWidget* control : controls) {
        const std::string name = control->objectName().toStdString();
        EXPECT_TRUE(control->isVisible()) << name;
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << name;
        EXPECT_TRUE(chain.count(control)) << name;
        EXPECT_FALSE(NameOf(control).trimmed().isEmpty()) << name;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr) << name;
        // The flag button is a toggle: its state tells whether the question is flagged.
        EXPECT_EQ(face->role(),
                  control == controls[0] ? QAccessible::CheckBox : QAccessible::Button)
            << name;
    }
    EXPECT_EQ(NameOf(Cell(0)), QStringLiteral("Pregunta 1: en blanco, en pantalla"));
}

TEST_F(TFormPreguntaGoBackTest, ALongTestScrollsTheStripToTheCellOnScreenOrInFocus) {
    std::vector<std::pair<int, int>> questions;
    for (int i = 0; i < 40; ++i)
        questions.emplace_back(historia, i % 5);
    test.SetPlan(questions);
    window.show();
    Activate();
    QWidget* strip = test.Child("PanelCeldas");
    const auto seen = [&](int position) {
        const QRect cell = Cell(position)->geometry();
        return cell.left() >= 0 && cell.right() < strip->width();
    };
    EXPECT_TRUE(seen(0));
    EXPECT_FALSE(seen(39));
    QTest::mouseClick(Cell(39), Qt::LeftButton);
    EXPECT_EQ(window.Position(), 39);
    EXPECT_TRUE(seen(39));
    EXPECT_FALSE(seen(0));
    Cell(0)->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(seen(0));
    EXPECT_EQ(window.Position(), 39);
    Press(Qt::Key_PageUp);
    EXPECT_EQ(window.Position(), 38);
    EXPECT_TRUE(seen(38));
}

TEST_F(TFormPreguntaGoBackTest, EveryAnswerGivenIsARowWithItsOwnSeconds) {
    UseRecord(session, store);
    Plan(historia, 4);
    window.show();
    const auto at = [&](int seconds) { nowMs = 1'000'000 + seconds * 1000; };
    at(5);
    Press(Qt::Key_1 + Wrong(0)); // row: 0, wrong, 5 s
    at(7);
    Press(Qt::Key_PageUp); // 2 s on question 2, no row
    at(10);
    Press(Qt::Key_1 + Right(0)); // row: 0, right, 3 s
    at(14);
    Press(Qt::Key_1 + Right(1)); // row: 1, right, 2 + 4 s
    at(15);
    Press(Qt::Key_0); // row: 2, blank, 1 s
    at(16);
    Press(Qt::Key_PageUp);
    at(17);
    Press(Qt::Key_0); // blank again: nothing changed, no row
    at(18);
    Press(Qt::Key_PageUp);
    Press(Qt::Key_PageUp);
    at(19);
    Press(Qt::Key_Space); // the answer of question 2 taken away: row 1, blank, 1 s
    at(20);
    Finish(); // question 4 was seen for 1 + 1 s and has no row: a blank one
    std::vector<AnswerRow> rows = RowsOf(*store);
    const auto letter = [](int answer) { return static_cast<char>('A' + answer); };
    const struct {
        int position;
        char chosen;
        double seconds;
        int atSeconds;
    } expected[] = {
        {0, letter(Wrong(0)), 5, 5}, {0, letter(Right(0)), 3, 10}, {1, letter(Right(1)), 6, 14},
        {2, kBlankAnswer, 1, 15},    {1, kBlankAnswer, 1, 19},     {3, kBlankAnswer, 2, 20},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].position, expected[i].position) << i;
        EXPECT_EQ(rows[i].chosen, expected[i].chosen) << i;
        EXPECT_DOUBLE_EQ(rows[i].seconds, expected[i].seconds) << i;
        EXPECT_EQ(rows[i].answeredAtMs, 1'000'000 + expected[i].atSeconds * 1000) << i;
        EXPECT_EQ(rows[i].testId, rows[0].testId) << i;
    }
    EXPECT_EQ(window.Counts().right, 1);
    EXPECT_EQ(window.Counts().blank, 3);
    EXPECT_EQ(window.Counts().presented, 4);
}

TEST_F(TFormPreguntaGoBackTest, StruckAnswersAndCertaintyStayWithTheirQuestion) {
    ShowWithCertainty(3);
    Press(Qt::Key_X);
    Press(Qt::Key_C);
    EXPECT_EQ(window.StruckOut(), 0b100);
    Press(Qt::Key_1 + Wrong(0));
    Press(Qt::Key_F3);
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(window.StruckOut(), 0);
    Press(Qt::Key_PageUp);
    EXPECT_EQ(window.StruckOut(), 0b100);
    EXPECT_TRUE(NameOf(test.Answer(2)).endsWith(QStringLiteral(" (tachada)")));
    EXPECT_EQ(window.CertaintyAt(0), 3);
    Press(Qt::Key_1 + Right(0));
    Press(Qt::Key_F1);
    EXPECT_EQ(window.Sheet().given[0], Right(0));
    EXPECT_EQ(window.CertaintyAt(0), 1);
    Press(Qt::Key_PageUp);
    Press(Qt::Key_Space); // a blank has no certainty
    EXPECT_EQ(window.CertaintyAt(0), 0);
}

// An answer waiting for its certainty is neither dropped nor given without one when the student
// tries to move: the question stays on screen, the answer still waits and the certainty panel
// says why; the certainty then gives it and the test moves on as always.
struct PendingMoveCase {
    const char* name;
    int key; // Page Up or Page Down; 0: a click on the first cell
};

void PrintTo(const PendingMoveCase& c, std::ostream* os) {
    *os << c.name;
}

class PendingMove : public TFormPreguntaGoBackTest,
                    public ::testing::WithParamInterface<PendingMoveCase> {};

TEST_P(PendingMove, AnAnswerWaitingForItsCertaintyKeepsTheQuestionOnScreen) {
    ShowWithCertainty(3);
    Press(Qt::Key_1 + Right(0));
    Press(Qt::Key_F2);
    ASSERT_EQ(window.Position(), 1);
    Press(Qt::Key_1 + Wrong(1));
    ASSERT_EQ(window.PendingAnswer(), Wrong(1));
    if (GetParam().key)
        Press(GetParam().key);
    else
        QTest::mouseClick(Cell(0), Qt::LeftButton);
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Test - Pregunta 2 de 3"));
    EXPECT_EQ(window.PendingAnswer(), Wrong(1));
    EXPECT_TRUE(test.Child("PanelSeguridad")->isVisible());
    EXPECT_EQ(test.Text("LabelSeguridadPregunta"),
              QStringLiteral("Indica tu seguridad (F1, F2 o F3) antes de cambiar de pregunta"));
    EXPECT_TRUE(test.Child("PanelSeguridad")
                    ->accessibleDescription()
                    .contains(QStringLiteral("antes de cambiar de pregunta")));
    Press(Qt::Key_F3);
    EXPECT_EQ(window.Sheet().given[1], Wrong(1));
    EXPECT_EQ(window.CertaintyAt(1), 3);
    EXPECT_EQ(window.Position(), 2);
    // The next answer asks again in the panel's own words.
    Press(Qt::Key_1 + Right(2));
    EXPECT_EQ(test.Text("LabelSeguridadPregunta"), QStringLiteral("¿Qué seguridad tienes?"));
    Press(Qt::Key_F1);
    Finish();
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("2"));
    EXPECT_EQ(test.Text("NumFallos"), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Ways, PendingMove,
                         ::testing::Values(PendingMoveCase{"page_up", Qt::Key_PageUp},
                                           PendingMoveCase{"page_down", Qt::Key_PageDown},
                                           PendingMoveCase{"click_on_a_cell", 0}),
                         [](const ::testing::TestParamInfo<PendingMoveCase>& info) {
                             return std::string(info.param.name);
                         });

// The clock runs out while an earlier question is on screen with a changed answer waiting for
// its certainty, answers shuffled and one struck out: the answer waiting is not given, the one
// given before stands, and every row keeps the question's own letters.
TEST_F(TFormPreguntaGoBackTest, TimeRunsOutOnAnEarlierQuestionWithAnAnswerWaiting) {
    UseRecord(session, store);
    TestWindowOptions options;
    options.allowGoingBack = true;
    options.askCertainty = true;
    options.shuffleAnswers = true;
    SaveWindowOptions(session, options);
    window.SetShuffleSeed([] { return std::uint64_t{7}; });
    window.SetTimeLimit(true, QStringLiteral("1"));
    Plan(historia, 3);
    window.show();
    // The row that shows the question's answer `original` at `position`.
    const auto row = [&](int position, int original) {
        return window.Plan().AnswersAt(position, 4).PositionOf(original);
    };
    for (int p = 0; p < 2; ++p)
        ASSERT_FALSE(window.Plan().AnswersAt(p, 4).IsIdentity()) << p;
    const int struck = (Right(0) + 2) % 4;
    ASSERT_NE(row(0, struck), struck); // shown on another row than its own letter's
    Press(Qt::Key_X);
    Press(Qt::Key_A + row(0, struck));
    Press(Qt::Key_1 + row(0, Right(0)));
    Press(Qt::Key_F3);
    Press(Qt::Key_1 + row(1, Wrong(1)));
    Press(Qt::Key_F1);
    ASSERT_EQ(window.Position(), 2);
    Press(Qt::Key_PageUp);
    Press(Qt::Key_1 + row(1, Right(1))); // waits for its certainty when the time runs out
    ASSERT_EQ(window.PendingAnswer(), row(1, Right(1)));
    for (int tick = 0; tick <= 60; ++tick)
        window.TimerTimer();
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_EQ(window.Sheet().given[0], Right(0));
    EXPECT_EQ(window.Sheet().given[1], Wrong(1));
    EXPECT_EQ(window.CertaintyAt(1), 1);
    EXPECT_EQ(window.Counts().right, 1);
    EXPECT_EQ(window.Counts().wrong, 1);
    EXPECT_EQ(window.Counts().blank, 1);
    EXPECT_EQ(window.Counts().presented, 3);
    std::vector<AnswerRow> rows = RowsOf(*store);
    const auto letter = [](int answer) { return static_cast<char>('A' + answer); };
    const struct {
        int position;
        char chosen;
        std::uint8_t struckOut;
        std::uint8_t certainty;
    } expected[] = {
        {0, letter(Right(0)), static_cast<std::uint8_t>(1u << struck), 3},
        {1, letter(Wrong(1)), 0, 1},
        {2, kBlankAnswer, 0, 0},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].position, expected[i].position) << i;
        EXPECT_EQ(rows[i].chosen, expected[i].chosen) << i;
        EXPECT_EQ(rows[i].right, letter(Right(expected[i].position))) << i;
        EXPECT_EQ(rows[i].struckOut, expected[i].struckOut) << i;
        EXPECT_EQ(rows[i].certainty, expected[i].certainty) << i;
    }
}

// The end panel's line on the blanks guessed at the user's own rate counts the test's final
// blanks, as the grade does: a blank answered later is no blank, an answer taken away is one.
TEST_F(TFormPreguntaGoBackTest, TheBlanksGuessedAreTheFinalBlanks) {
    UseRecord(session, store);
    // Before: 20 four-answer questions answered, 10 right.
    const std::vector<AnswerRow> before = EarlierAnswers(20, 20, nowMs);
    ASSERT_TRUE(store->Record(before)) << store->ErrorText();
    Plan(historia, 4);
    window.show();
    const auto press = [&](int key) {
        nowMs += 1000;
        Press(key);
    };
    press(Qt::Key_1 + Wrong(0)); // 1 wrong, right later
    press(Qt::Key_1 + Wrong(1)); // 2 wrong, taken away later
    press(Qt::Key_Space);        // 3 blank
    press(Qt::Key_Space);        // 4 blank
    press(Qt::Key_PageUp);
    press(Qt::Key_PageUp);
    press(Qt::Key_Space); // 2 blank now; 3 on screen
    press(Qt::Key_PageUp);
    press(Qt::Key_PageUp);
    press(Qt::Key_1 + Right(0)); // 1 right now
    nowMs += 1000;
    Finish();
    EXPECT_EQ(test.Text("NumBlancos"), QStringLiteral("3"));
    auto* line = test.Child<QLabel>("LabelAzar");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(),
              QStringLiteral("Con tu acierto habitual (50 %), contestar las 3 preguntas en blanco "
                             "te habría dado de media +1,00 puntos."));
}

// Terminar names what is still blank or flagged before the test ends; the keys line names the
// keys that move and flag.
TEST_F(TFormPreguntaGoBackTest, TerminarTellsWhatIsBlankOrFlagged) {
    const struct {
        const char* name;
        std::vector<int> keys; // pressed from the first question
        const char* tail;      // after "¿Seguro que quieres dejar el test?"
    } cases[] = {
        {"nothing answered", {}, "\nSin contestar: 3. Marcadas: 0."},
        {"one flagged, two blank", {Qt::Key_F, Qt::Key_1}, "\nSin contestar: 2. Marcadas: 1."},
        {"all answered", {Qt::Key_1, Qt::Key_2, Qt::Key_3}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSession caseSession;
        caseSession.AddSubject("Historia", 5);
        caseSession.SignInAs(0, QStringLiteral("ana"));
        TestWindowOptions options;
        options.allowGoingBack = true;
        SaveWindowOptions(caseSession, options);
        TestWindow caseTest{caseSession};
        caseTest.SetPlan({{0, 0}, {0, 1}, {0, 2}});
        caseTest.window.show();
        EXPECT_EQ(caseTest.Text("LabelTeclaEsc"),
                  QStringLiteral("Tecla Esc para terminar; RePág/AvPág mueven, F marca"));
        for (int key : c.keys)
            QTest::keyClick(caseTest.Child("BotonTerminar"), static_cast<Qt::Key>(key));
        caseSession.dialogs.ExpectMessage(No);
        caseTest.window.BotonTerminarClick();
        EXPECT_EQ(caseSession.dialogs.LastMessage(),
                  QStringLiteral("\n¿Seguro que quieres dejar el test?") +
                      QString::fromUtf8(c.tail));
        EXPECT_EQ(caseTest.window.CurrentState(), TFormPregunta::State::Running);
    }
}

} // namespace
} // namespace vexamo::testing
