// The test window without a mouse: answer keys, the arrows and Enter, and what a screen reader
// is given (answer controls, title, statement, the clock's announcements).

#include "practice/TFormPreguntaTestFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

namespace vexamo::testing {
namespace {

using TFormPreguntaAccessTest = KeyboardTestWindow;

// One row of the answer-key table: the key and modifiers pressed on the first question, which
// subject the plan uses, and the answer the sheet should then hold.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // When true the plan is built from ciencias, whose questions have a fifth answer e); otherwise
    // from historia, which has four.
    bool fiveAnswers;
    int given; // the answer taken for the first question; -1 none taken (question stays)
};

// Lets googletest print a failing case by its name rather than as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class AnswerKeys : public TFormPreguntaAccessTest, public ::testing::WithParamInterface<KeyCase> {};

// The expected answer for keys that leave the question blank and move on. It is written apart from
// -1, which marks a key the window must ignore.
constexpr int kBlank = kNoAnswer;

// Each case presses one key on the first question of a two-question plan. The question is then
// either answered with the expected index, which moves the window to "Pregunta 2 de 2", or left as
// it was.
TEST_P(AnswerKeys, KeyActsAsTheMatchingClick) {
    const KeyCase& c = GetParam();
    Plan(c.fiveAnswers ? ciencias : historia, 2);
    window.show();
    Press(c.key, c.modifiers);
    // A negative expectation means the key did nothing: same position, no answer on the sheet, and
    // the test still running.
    if (c.given < 0) {
        EXPECT_EQ(window.Position(), 0);
        EXPECT_EQ(window.Sheet().given[0], kNoAnswer);
        EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Running);
    } else {
        EXPECT_EQ(window.Position(), 1);
        EXPECT_EQ(window.Sheet().given[0], c.given);
        EXPECT_EQ(test.Text("LabelPregunta"), QStringLiteral("Pregunta 2 de 2"));
    }
}

// Digits 1 to 5 and letters a to e choose answers 0 to 4, and the keypad or Shift does not change
// this, so "digit 4" gives 3. The keys 5 and e count only when the question has a fifth answer. 0
// and Space leave the question blank. 6, f and Ctrl chords are ignored.
INSTANTIATE_TEST_SUITE_P(
    Keys, AnswerKeys,
    ::testing::Values(KeyCase{"digit 1", Qt::Key_1, Qt::NoModifier, false, 0},
                      KeyCase{"digit 4", Qt::Key_4, Qt::NoModifier, false, 3},
                      KeyCase{"keypad 2", Qt::Key_2, Qt::KeypadModifier, false, 1},
                      KeyCase{"digit 5 with five answers", Qt::Key_5, Qt::NoModifier, true, 4},
                      KeyCase{"digit 5 with four answers", Qt::Key_5, Qt::NoModifier, false, -1},
                      KeyCase{"letter a", Qt::Key_A, Qt::NoModifier, false, 0},
                      KeyCase{"capital C", Qt::Key_C, Qt::ShiftModifier, false, 2},
                      KeyCase{"letter e with five answers", Qt::Key_E, Qt::NoModifier, true, 4},
                      KeyCase{"letter e with four answers", Qt::Key_E, Qt::NoModifier, false, -1},
                      KeyCase{"digit 0 leaves it blank", Qt::Key_0, Qt::NoModifier, false, kBlank},
                      KeyCase{"space leaves it blank", Qt::Key_Space, Qt::NoModifier, false,
                              kBlank},
                      KeyCase{"digit 6", Qt::Key_6, Qt::NoModifier, false, -1},
                      KeyCase{"letter f", Qt::Key_F, Qt::NoModifier, false, -1},
                      KeyCase{"Ctrl+A", Qt::Key_A, Qt::ControlModifier, false, -1},
                      KeyCase{"Ctrl+2", Qt::Key_2, Qt::ControlModifier, false, -1}));

// The first key goes to the window itself and the second to an answer control. Both are handled:
// b) gives question 0 the answer 1, 0 leaves question 1 blank, and the position ends at 2.
TEST_F(TFormPreguntaAccessTest, KeysReachTheWindowWhereverTheFocusIs) {
    Plan(historia, 3);
    window.show();
    QTest::keyClick(&window, Qt::Key_B);
    QTest::keyClick(test.Answer(2), Qt::Key_0);
    EXPECT_EQ(window.Sheet().given[0], 1);
    EXPECT_EQ(window.Sheet().given[1], kNoAnswer);
    EXPECT_EQ(window.Position(), 2);
}

// With a single question the answer key ends the test at once. The key hints are hidden, and the
// later 2 and Space change neither the sheet nor the count of right answers.
TEST_F(TFormPreguntaAccessTest, TheLastAnswerByKeyEndsTheTestAndLaterKeysDoNothing) {
    Plan(historia, 1);
    window.show();
    Press(Qt::Key_1); // question 0's key is a)
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("1"));
    EXPECT_FALSE(test.Child("LabelTeclas")->isVisible());
    QTest::keyClick(&window, Qt::Key_2);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(window.Sheet().given[0], 0);
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("1"));
}

// The end panel is the window's focus once the test ends: Enter or Space on it does what a
// click does, the review when something failed and the way out when nothing did.
TEST_F(TFormPreguntaAccessTest, EnterOrSpaceOnTheEndPanelActsAsItsClick) {
    // Each row pairs the key that answers question 0 with the key then pressed on the end panel.
    // After lists the state that key should leave.
    const struct {
        const char* name;
        int answerKey; // question 0's right answer is a)
        int key;
        TFormPregunta::State after;
    } cases[] = {
        {"a failure, Enter", Qt::Key_2, Qt::Key_Return, TFormPregunta::State::Reviewing},
        {"a failure, keypad Enter", Qt::Key_2, Qt::Key_Enter, TFormPregunta::State::Reviewing},
        {"a blank, Space", Qt::Key_0, Qt::Key_Space, TFormPregunta::State::Reviewing},
        {"all right, Enter", Qt::Key_1, Qt::Key_Return, TFormPregunta::State::Closed},
        {"a failure, another key", Qt::Key_2, Qt::Key_X, TFormPregunta::State::Ended},
    };
    // Every case builds its own session and window, so the Reviewing or Closed state left by one
    // case never carries into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSession caseSession;
        caseSession.AddSubject("Historia", 5);
        TestWindow caseTest{caseSession};
        caseTest.SetPlan({{0, 0}});
        caseTest.window.show();
        // The answer key is sent to BotonTerminar, the control another test finds focused when the
        // window opens.
        QTest::keyClick(caseTest.Child("BotonTerminar"), static_cast<Qt::Key>(c.answerKey));
        ASSERT_EQ(caseTest.window.CurrentState(), TFormPregunta::State::Ended);
        QWidget* panel = caseTest.Child("PanelFinTest");
        ASSERT_EQ(caseTest.window.focusWidget(), panel);
        EXPECT_EQ(panel->accessibleName(), QStringLiteral("Fin del Test"));
        EXPECT_TRUE(caseTest.Child("LabelTeclaFin")->isVisible());
        // The description is built from the label's text, so it follows whether that label offers
        // the review or the way out.
        EXPECT_EQ(panel->accessibleDescription(),
                  QStringLiteral("Intro o espacio para ") + caseTest.Text("LabelRevisarSalir"));
        QTest::keyClick(panel, static_cast<Qt::Key>(c.key));
        EXPECT_EQ(caseTest.window.CurrentState(), c.after);
    }
}

// Down and Right step forward and Up and Left step back, wrapping at both ends. From no focused
// answer the first Down lands on 0. The table then runs 1, 2 and 3, wraps Down to 0, wraps Up to
// 3, and Left ends on 2.
TEST_F(TFormPreguntaAccessTest, ArrowsMoveAVisibleFocusRoundTheAnswersAndEnterChooses) {
    Plan(historia, 2);
    window.show();
    EXPECT_TRUE(test.Child("LabelTeclas")->isVisible());
    // An answer counts as highlighted when it has a white background and a boxed frame. The inner
    // loop then requires exactly one answer to be highlighted.
    const auto highlighted = [&](int answer) {
        return test.Answer(answer)->palette().color(QPalette::Window) == QColor(Qt::white) &&
               test.Answer(answer)->frameShape() == QFrame::Box;
    };
    const struct {
        int key;
        int focused;
    } steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Right, 2}, {Qt::Key_Down, 3},
                 {Qt::Key_Down, 0}, {Qt::Key_Up, 3},   {Qt::Key_Left, 2}};
    for (const auto& step : steps) {
        // The key goes to whatever widget holds application focus, as a real keystroke would,
        // falling back to the window when nothing is focused.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget*>(&window),
                        static_cast<Qt::Key>(step.key));
        EXPECT_EQ(window.KeyboardAnswer(), step.focused) << step.key;
        for (int answer = 0; answer < 4; ++answer)
            EXPECT_EQ(highlighted(answer), answer == step.focused) << step.focused << answer;
    }
    // Arrows only move the focus; none of them answers the question.
    EXPECT_EQ(window.Position(), 0);
    // Return chooses the focused answer c), which is index 2, and moves to the next question.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(window.Sheet().given[0], 2);
    EXPECT_EQ(window.Position(), 1);
    // The next question starts without a focused answer; Up lands on its last one.
    EXPECT_EQ(window.KeyboardAnswer(), -1);
    QTest::keyClick(&window, Qt::Key_Up);
    EXPECT_EQ(window.KeyboardAnswer(), 3);
}

// With BotonTerminar focused and no answer focused, Enter acts on that button and asks whether to
// leave. The scripted reply No is set before the press, so the test stays on question 0.
TEST_F(TFormPreguntaAccessTest, EnterWithoutAFocusedAnswerStillAsksToGiveUp) {
    Plan(historia, 2);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(test.Child("BotonTerminar")->hasFocus());
    session.dialogs.ExpectMessage(No);
    Press(Qt::Key_Return);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\n¿Seguro que quieres dejar el test?"));
    EXPECT_EQ(window.Position(), 0);
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Running);
}

// Each of ciencias's five answers is a focusable button whose name is its letter followed by its
// text; answer 2 reads "c) Ciencias 0 c". The press action works like a click, and the names then
// follow question 1.
TEST_F(TFormPreguntaAccessTest, EachAnswerIsANamedButtonWhosePressChoosesIt) {
    Plan(ciencias, 2);
    window.show();
    for (int answer = 0; answer < 5; ++answer) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(test.Answer(answer));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button);
        EXPECT_EQ(face->text(QAccessible::Name), QString(QChar('a' + answer)) +
                                                     QStringLiteral(") Ciencias 0 ") +
                                                     QChar('a' + answer));
        EXPECT_TRUE(face->state().focusable);
    }
    QAccessibleInterface* third = QAccessible::queryAccessibleInterface(test.Answer(2));
    ASSERT_NE(third->actionInterface(), nullptr);
    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window.Sheet().given[0], 2);
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(test.Answer(0))->text(QAccessible::Name),
              QStringLiteral("a) Ciencias 1 a"));
}

// Space leaves question 1 blank and moves on. The title and the accessible description then both
// follow question 2.
TEST_F(TFormPreguntaAccessTest, TitleAndDescriptionFollowTheQuestionOnScreen) {
    Plan(historia, 3);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Test - Pregunta 1 de 3"));
    EXPECT_EQ(window.accessibleDescription(), QStringLiteral("Historia 0"));
    Press(Qt::Key_Space);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Test - Pregunta 2 de 3"));
    EXPECT_EQ(window.accessibleDescription(), QStringLiteral("Historia 1"));
}

// With a 12-minute limit the clock is ticked by calling TimerTimer directly. A name is recorded
// only when it changes, so each announcement counts once. Only three are expected, at 10, 5 and 1
// minutes, the last in the singular.
TEST_F(TFormPreguntaAccessTest, ClockIsAnnouncedOnlyAtTenFiveAndOneMinutesLeft) {
    Plan(historia, 2);
    window.SetTimeLimit(true, QStringLiteral("12"));
    window.show();
    auto* reloj = test.Child<QLabel>("Reloj");
    std::vector<std::pair<QString, QString>> announced; // (clock, name) at each change
    QString name = reloj->accessibleName();
    EXPECT_EQ(name, QStringLiteral("Tiempo restante"));
    // The loop ends only when time runs out and the window leaves Running.
    while (window.CurrentState() == TFormPregunta::State::Running) {
        window.TimerTimer();
        if (reloj->accessibleName() != name) {
            name = reloj->accessibleName();
            announced.emplace_back(reloj->text(), name);
        }
    }
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("10:00"), QStringLiteral("Quedan 10 minutos")},
        {QStringLiteral("5:00"), QStringLiteral("Quedan 5 minutos")},
        {QStringLiteral("1:00"), QStringLiteral("Queda 1 minuto")}};
    EXPECT_EQ(announced, expected);
}

} // namespace
} // namespace vexamo::testing
