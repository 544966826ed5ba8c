// The running test and its end: answers by mouse, the countdown, giving up, the close box,
// the end panel's figures and grades and the result in the users file.

#include "practice/TFormPreguntaTestFixture.h"
#include "practice/TestWindowOptionsFile.h"

#include <QFrame>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

namespace vexamo::testing {
namespace {

// Drives TFormPregunta from the first question to the end panel, using a fixture that sets up
// Historia with four answers a question and Ciencias with five. Tests pick questions by (subject,
// number) plans and act through the TestWindow helper with clicks, keys and direct calls to slots
// such as TimerTimer. Dialog replies are queued on session.dialogs before the call that raises
// them. Checks read the window's Sheet, Counts and state, the labels by object name, and, for
// results, the users file and the no-repeat flags. WholeTest crosses answer strings with option
// variants to show that the options never change counts or grades.
class TFormPreguntaTest : public ::testing::Test {
  protected:
    // Runs before each test, so every test starts with these two subjects and their ids in
    // historia and ciencias.
    void SetUp() override {
        historia = session.AddSubject("Historia", 20);
        ciencias = session.AddSubject("Ciencias", 3, /*fiveAnswers=*/true);
    }

    // A plan of the first n questions of Historia, in order.
    void PlanHistoria(int n) {
        // Each pair is (subject id, question number).
        std::vector<std::pair<int, int>> questions;
        for (int q = 0; q < n; ++q)
            questions.emplace_back(historia, q);
        test.SetPlan(questions);
    }
    int RightAnswer() const {
        // The key comes from the session's own record of the question on screen; the flag tells it
        // whether that subject has five answers.
        return TestSession::KeyOf(test.QuestionOnScreen(), test.SubjectOnScreen() == ciencias);
    }
    // The next answer modulo four always differs from the key and stays within a) to d): key 3
    // gives 0, and a Ciencias key of 4 gives 1.
    int WrongAnswer() const { return (RightAnswer() + 1) % 4; }
    // The row the question on screen shows its answer `original` at: the same row unless
    // "Barajar respuestas" drew an order for it.
    int ShownRow(int original) const {
        const int count = test.SubjectOnScreen() == ciencias ? 5 : 4;
        // AnswersAt returns the order used at the current position, and PositionOf turns an
        // original answer index into the row that shows it.
        return window.Plan().AnswersAt(window.Position(), count).PositionOf(original);
    }

    // Answers the question on screen: 'R' right, 'W' wrong (left clicks on the rows that show
    // them), 'B' right click on an answer box, 'S' right click on the statement, 'G' right click
    // on the background.
    void Answer(char how) {
        switch (how) {
        case 'R':
            test.ClickAnswer(ShownRow(RightAnswer()));
            break;
        case 'W':
            test.ClickAnswer(ShownRow(WrongAnswer()));
            break;
        case 'B':
            // A right click on a box answers nothing; the WholeTest tables count it as a blank, as
            // they do 'S' and 'G'.
            test.ClickAnswer(0, Qt::RightButton);
            break;
        case 'S':
            QTest::mouseClick(test.Child("MemoPregunta"), Qt::RightButton);
            break;
        // Every letter other than the ones above falls through to a background right click.
        default:
            test.RightClickBackground();
            break;
        }
    }

    TestSession session;
    // Members are built in declaration order: the session before the TestWindow that takes it, and
    // the window reference after the TestWindow that owns it.
    TestWindow test{session};
    TFormPregunta& window = test.window;
    int historia = 0;
    int ciencias = 0;
};

TEST_F(TFormPreguntaTest, OpeningShowsTheFirstQuestionWithItsSubjectAndFourAnswers) {
    PlanHistoria(3);
    window.show();
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Running);
    // The title names the question on screen for screen readers.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Test - Pregunta 1 de 3"));
    EXPECT_EQ(window.Position(), 0);
    EXPECT_EQ(test.Text("LabelPregunta"), QStringLiteral("Pregunta 1 de 3"));
    EXPECT_EQ(test.Text("LabelMateria"), QStringLiteral("Historia"));
    EXPECT_EQ(test.Text("MemoPregunta"), QStringLiteral("Historia 0"));
    EXPECT_EQ(test.Answer(1)->text(), QStringLiteral("Historia 0 b"));
    EXPECT_TRUE(test.Answer(3)->isVisible());
    EXPECT_FALSE(test.Answer(4)->isVisible());
    EXPECT_FALSE(test.Child("Letra5")->isVisible());
    EXPECT_EQ(test.Answer(0)->font().family(), QStringLiteral("Comic Sans MS"));
    for (const char* name : {"MemoPregunta", "Respuesta1", "Respuesta5", "LabelMateria"})
        EXPECT_EQ(test.Child<QLabel>(name)->textFormat(), Qt::PlainText) << name;
    EXPECT_EQ(test.Answer(0)->font().pointSize(), 12);
    // One-line texts at 12 points: 23-pixel lines, the rows one under the other.
    EXPECT_EQ(test.Child("MemoPregunta")->height(), 23 + 8);
    EXPECT_EQ(test.Answer(0)->height(), 23 + 6);
    EXPECT_EQ(test.Answer(1)->y(), test.Answer(0)->y() + test.Answer(0)->height());
    // Nothing is recorded for the question on screen until it is answered.
    EXPECT_EQ(window.Sheet().given[0], kNoAnswer);
    // The key of the question on screen is already written (Historia 0's is a), 0), while question
    // two, not yet shown, has none.
    EXPECT_EQ(window.Sheet().correct[0], 0);
    EXPECT_EQ(window.Sheet().correct[1], kNoAnswer);
}

TEST_F(TFormPreguntaTest, ClickOnAHiddenFifthAnswerOrALeftClickOnTheStatementDoesNothing) {
    PlanHistoria(2);
    window.show();
    test.ClickAnswer(4);
    QTest::mouseClick(test.Child("MemoPregunta"), Qt::LeftButton);
    // A left click on the window background, unlike the right click that Answer('G') sends, does
    // not skip the question.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(8, 300));
    EXPECT_EQ(window.Position(), 0);
    EXPECT_EQ(window.Sheet().given[0], kNoAnswer);
}

TEST_F(TFormPreguntaTest, FiveAnswerQuestionShowsTheFifthRowAndTakesItsAnswer) {
    test.SetPlan({{ciencias, 0}, {ciencias, 1}});
    window.show();
    EXPECT_TRUE(test.Answer(4)->isVisible());
    EXPECT_TRUE(test.Child("Letra5")->isVisible());
    EXPECT_EQ(test.Answer(4)->text(), QStringLiteral("Ciencias 0 e"));
    test.ClickAnswer(4); // question 0's key is e)
    EXPECT_EQ(window.Sheet().given[0], 4);
    EXPECT_EQ(window.Sheet().correct[0], 4);
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(test.Text("LabelMateria"), QStringLiteral("Ciencias"));
}

TEST_F(TFormPreguntaTest, DamagedOrMissingQuestionOffersOnlyTheAnswersItHas) {
    // A record with three answers, written by hand, and a question number the index lacks.
    ASSERT_TRUE(session.catalogue.AddSubject("Rota", 0));
    const int rota = session.catalogue.FindSubject("Rota");
    // The record holds a statement, three answers and a key line, so the rebuilt index sees a
    // question with only three rows.
    WriteBytes(session.catalogue.QuestionFile(rota), "Corta\r\nuno\r\ndos\r\ntres\r\n=b\r\n\r\n");
    ASSERT_TRUE(RebuildIndex(session.catalogue, rota));
    ASSERT_TRUE(session.catalogue.LoadCatalogue());
    // Rota question 5 is not in the rebuilt index, so the second showing has no answers at all.
    test.SetPlan({{rota, 0}, {rota, 5}, {historia, 0}});
    window.show();
    EXPECT_TRUE(test.Answer(2)->isVisible());
    EXPECT_FALSE(test.Answer(3)->isVisible());
    test.ClickAnswer(3); // no such answer: nothing happens
    EXPECT_EQ(window.Position(), 0);
    test.ClickAnswer(1);
    ASSERT_EQ(window.Position(), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(test.Answer(i)->isVisible()) << i;
    test.ClickAnswer(0);
    EXPECT_EQ(window.Position(), 1);
    // With nothing to click, a background right click is the way past the missing question, and it
    // counts as the blank.
    test.RightClickBackground();
    Answer('R');
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    // All three questions count as presented, the missing one included.
    EXPECT_EQ(window.Counts().presented, 3);
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("2"));
    EXPECT_EQ(test.Text("NumBlancos"), QStringLiteral("1"));
}

// Expected end panel texts for one answer string; grades use a decimal comma and two decimals.
struct WholeTestCase {
    const char* answers; // one letter per question, see Answer()
    const char* right;
    const char* wrong;
    const char* blank;
    const char* nota1;
    const char* nota2;
    const char* after; // LabelRevisarSalir
};

void PrintTo(const WholeTestCase& c, std::ostream* os) {
    *os << "answers " << c.answers;
}

// The options of the test window that change how the test is taken but never its counts or
// grades. With an option on, the same answers give the same end panel.
struct WindowVariant {
    const char* name;
    TestWindowOptions options;
    const char* clock; // the clock as the test opens with a 10-minute limit; null: no limit set
};

void PrintTo(const WindowVariant& v, std::ostream* os) {
    *os << v.name;
}

// The clock strings follow the 10-minute limit: +25% gives 12:30, +50% gives 15:00, +100% gives
// 20:00, and NoLimit shows 0:00.
const WindowVariant kWindowVariants[] = {
    {"every_option_off", {}, nullptr},
    {"high_contrast", {.highContrast = true}, nullptr},
    {"time_plus_25", {.timeAdaptation = TimeAdaptation::Plus25}, "12:30"},
    {"time_plus_50", {.timeAdaptation = TimeAdaptation::Plus50}, "15:00"},
    {"time_plus_100", {.timeAdaptation = TimeAdaptation::Plus100}, "20:00"},
    {"time_without_limit", {.timeAdaptation = TimeAdaptation::NoLimit}, "0:00"},
    {"shuffled_answers", {.shuffleAnswers = true}, nullptr},
    {"going_back", {.allowGoingBack = true}, nullptr},
    {"shuffled_and_going_back", {.allowGoingBack = true, .shuffleAnswers = true}, nullptr},
};

class WholeTest : public TFormPreguntaTest,
                  public ::testing::WithParamInterface<std::tuple<WholeTestCase, WindowVariant>> {};

TEST_P(WholeTest, EndPanelShowsTheCountsAndGrades) {
    const auto& [c, variant] = GetParam();
    const TestWindowOptions& options = variant.options;
    // With every option off the window runs without an options file, as it always did.
    if (variant.name != std::string("every_option_off")) {
        std::string error;
        // The options are saved under the key of the current user, and the window reads them when
        // it opens.
        ASSERT_TRUE(SaveTestWindowOptions(
            session.dir.Path(),
            OptionsUserKey(session.CurrentUserName().toStdString(), session.IsAdministrator()),
            options, &error))
            << error;
    }
    if (options.shuffleAnswers)
        window.SetShuffleSeed([] { return std::uint64_t{20261213}; });
    if (variant.clock)
        window.SetTimeLimit(true, QStringLiteral("10"));
    // One question per letter of the answer string.
    const int n = static_cast<int>(std::strlen(c.answers));
    PlanHistoria(n);
    window.show();
    // Each option is in force.
    EXPECT_EQ(window.Colours().high, options.highContrast);
    EXPECT_EQ(window.GoingBack(), options.allowGoingBack);
    EXPECT_EQ(window.Plan().answerOrders.size(),
              options.shuffleAnswers ? static_cast<std::size_t>(n) : 0u);
    if (variant.clock) {
        EXPECT_EQ(test.Text("Reloj"), QString::fromLatin1(variant.clock));
    }
    // From four questions up, at least one drawn order must differ from the plain a) to d) order,
    // which shows that shuffling took place.
    if (options.shuffleAnswers && n >= 4) {
        const auto& orders = window.Plan().answerOrders;
        EXPECT_TRUE(std::any_of(orders.begin(), orders.end(),
                                [](const AnswerOrder& order) { return !order.IsIdentity(); }));
    }
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Running) << i;
        ASSERT_EQ(window.Position(), i);
        Answer(c.answers[i]);
    }
    if (options.allowGoingBack) {
        // The last question stays on screen until Terminar, answered Yes.
        ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Running);
        EXPECT_EQ(window.Position(), n - 1);
        // Queues Yes as the reply to the confirmation that BotonTerminarClick raises.
        session.dialogs.ExpectMessage(Yes);
        window.BotonTerminarClick();
    }
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_TRUE(test.Child("PanelFinTest")->isVisible());
    EXPECT_TRUE(test.Child("PanelRestar")->isVisible());
    EXPECT_FALSE(test.Child("PanelProgresar")->isVisible());
    EXPECT_EQ(test.Text("NumPreguntas"), QString::number(n));
    EXPECT_EQ(test.Text("NumAciertos"), QString::fromLatin1(c.right));
    EXPECT_EQ(test.Text("NumFallos"), QString::fromLatin1(c.wrong));
    EXPECT_EQ(test.Text("NumBlancos"), QString::fromLatin1(c.blank));
    EXPECT_EQ(test.Text("Nota1"), QString::fromUtf8(c.nota1));
    EXPECT_EQ(test.Text("Nota2"), QString::fromUtf8(c.nota2));
    EXPECT_EQ(test.Text("LabelRevisarSalir"), QString::fromUtf8(c.after));
    EXPECT_EQ(test.Child("ImagenPerfecto")->isVisible(),
              std::string(c.wrong) == "0" && std::string(c.blank) == "0");
    EXPECT_EQ(window.Counts().presented, n);
}

// Nota1 is right minus wrong over the divisor 3, and Nota2 scales it to 10 over the question
// count; both are cut, not rounded, to two decimals. For example, RWBGRR gives 3 - 1/3 = 2,66 and
// 2,666 × 10 / 6 = 4,44. Any wrong or blank answer offers a review of the mistakes, while a
// perfect test offers the way back to the menu.
INSTANTIATE_TEST_SUITE_P(
    Tests, WholeTest,
    ::testing::Combine(
        ::testing::Values(
            // Penalty on, divisor 3: 1 right and 7 wrong give -1,33 and -1,66.
            WholeTestCase{"RWWWWWWW", "1", "7", "0", "-1,33", "-1,66", "revisar los fallos"},
            WholeTestCase{"RRRR", "4", "0", "0", "4,00", "10,00", "volver al menú principal"},
            WholeTestCase{"RWBGRR", "3", "1", "2", "2,66", "4,44", "revisar los fallos"},
            WholeTestCase{"SRR", "2", "0", "1", "2,00", "6,66", "revisar los fallos"},
            WholeTestCase{"R", "1", "0", "0", "1,00", "10,00", "volver al menú principal"},
            WholeTestCase{"W", "0", "1", "0", "-0,33", "-3,33", "revisar los fallos"},
            WholeTestCase{"G", "0", "0", "1", "0,00", "0,00", "revisar los fallos"}),
        ::testing::ValuesIn(kWindowVariants)),
    [](const ::testing::TestParamInfo<std::tuple<WholeTestCase, WindowVariant>>& info) {
        // Names join the answer string and the variant, for example RWBGRR_high_contrast; both
        // parts hold only letters and underscores.
        return std::string(std::get<0>(info.param).answers) + "_" + std::get<1>(info.param).name;
    });

TEST_F(TFormPreguntaTest, ClockCountsDownAndEndsTheTestAtTheTickAfterZero) {
    PlanHistoria(5);
    window.SetTimeLimit(true, QStringLiteral("10"));
    window.show();
    auto* reloj = test.Child<QLabel>("Reloj");
    auto* bar = test.Child("ProgresoTiempo");
    EXPECT_TRUE(test.Child("PanelReloj")->isVisible());
    EXPECT_TRUE(window.ClockRunning());
    EXPECT_EQ(reloj->text(), QStringLiteral("10:00"));
    // Each TimerTimer call is one one-second tick, made directly so the test never waits.
    window.TimerTimer();
    EXPECT_EQ(reloj->text(), QStringLiteral("9:59"));
    Answer('R');
    // 598 more ticks make 599 in all, and 600 - 599 leaves 0:01.
    for (int tick = 1; tick < 599; ++tick)
        window.TimerTimer();
    EXPECT_EQ(reloj->text(), QStringLiteral("0:01"));
    window.TimerTimer();
    EXPECT_EQ(reloj->text(), QStringLiteral("0:00"));
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Running);
    // At 0:00 the time bar has reached its full width, give or take one pixel of rounding.
    EXPECT_LE(bar->width(), TFormPregunta::kBarWidth);
    EXPECT_GE(bar->width(), TFormPregunta::kBarWidth - 1);
    // The 601st tick, the one after zero, ends the test.
    window.TimerTimer();
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_FALSE(window.ClockRunning());
    // The question on screen at time-out and those never reached count as blank.
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("1"));
    EXPECT_EQ(test.Text("NumBlancos"), QStringLiteral("4"));
    // Presented counts the answered question and the one on screen at time-out, not the three
    // never reached.
    EXPECT_EQ(window.Counts().presented, 2);
}

struct MinutesCase {
    const char* minutes;
    const char* shown;
    const char* afterTick; // empty: the first tick ends the test
};

void PrintTo(const MinutesCase& c, std::ostream* os) {
    *os << "minutes \"" << c.minutes << '"';
}

class MinutesText : public TFormPreguntaTest, public ::testing::WithParamInterface<MinutesCase> {};

// The display starts from the typed minutes plus ":00" without reformatting, so "05" shows 05:00
// and an empty text shows :00. The first tick normalises it, giving 4:59. A zero or empty limit
// ends the test at that first tick.
TEST_P(MinutesText, DisplayStartsFromTheTextAsTyped) {
    PlanHistoria(3);
    window.SetTimeLimit(true, QString::fromLatin1(GetParam().minutes));
    window.show();
    EXPECT_EQ(test.Text("Reloj"), QString::fromLatin1(GetParam().shown));
    window.TimerTimer();
    const QString after = QString::fromLatin1(GetParam().afterTick);
    if (after.isEmpty()) {
        EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    } else {
        EXPECT_EQ(test.Text("Reloj"), after);
        EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Running);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, MinutesText,
                         ::testing::Values(MinutesCase{"05", "05:00", "4:59"},
                                           MinutesCase{"1", "1:00", "0:59"},
                                           MinutesCase{"0", "0:00", ""},
                                           MinutesCase{"", ":00", ""}));

TEST_F(TFormPreguntaTest, WithoutTimeLimitTheClockPanelIsHiddenAndNothingTicks) {
    PlanHistoria(2);
    window.SetTimeLimit(false, QStringLiteral("10"));
    window.show();
    EXPECT_FALSE(test.Child("PanelReloj")->isVisible());
    EXPECT_FALSE(window.ClockRunning());
}

TEST_F(TFormPreguntaTest, PauseStopsOnlyTheClockAndTerminarThenNoRunsItAgain) {
    PlanHistoria(3);
    window.SetTimeLimit(true, QStringLiteral("5"));
    window.show();
    QTest::mouseClick(test.Child("Pause"), Qt::LeftButton);
    EXPECT_FALSE(window.ClockRunning());
    EXPECT_TRUE(test.Child("Play")->isEnabled());
    EXPECT_FALSE(test.Child("Pause")->isEnabled());
    Answer('R'); // answers are taken while paused
    EXPECT_EQ(window.Position(), 1);
    // The No reply is queued before the click that asks the question.
    session.dialogs.ExpectMessage(No);
    QTest::mouseClick(test.Child("BotonTerminar"), Qt::LeftButton);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\n¿Seguro que quieres dejar el test?"));
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Running);
    // Answering No restarts the clock and swaps Play and Pause back.
    EXPECT_TRUE(window.ClockRunning());
    EXPECT_FALSE(test.Child("Play")->isEnabled());
    EXPECT_TRUE(test.Child("Pause")->isEnabled());
}

TEST_F(TFormPreguntaTest, GivingUpOnQuestionFiveOfTwentyRecordsTheResultOfANamedUser) {
    session.SignInAs(0, QStringLiteral("ana"));
    PlanHistoria(20);
    window.show();
    // Three right and one wrong, then Escape while question five is on screen.
    for (char how : std::string("RWRR"))
        Answer(how);
    ASSERT_EQ(window.Position(), 4);
    session.dialogs.ExpectMessage(Yes);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_EQ(test.Text("NumPreguntas"), QStringLiteral("20"));
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("3"));
    EXPECT_EQ(test.Text("NumFallos"), QStringLiteral("1"));
    // Giving up turns the question on screen and the fifteen never reached into blanks: 20 - 3 - 1
    // = 16.
    EXPECT_EQ(test.Text("NumBlancos"), QStringLiteral("16"));
    // Read back from the file itself, through a second object.
    TArchivoVexamousers reread;
    reread.OpenUsersFile(session.dir / kUsersFileName);
    const std::vector<HistoryEntry> history = reread.ReadHistory("ana");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0], (HistoryEntry{5, 3, 1}));
}

TEST_F(TFormPreguntaTest, EndPanelShowsEvenWhenTheResultCannotBeRecorded) {
    session.SignInAs(0, QStringLiteral("ana"));
    session.users = TArchivoVexamousers(); // no file behind it: recording throws
    PlanHistoria(1);
    window.show();
    Answer('R');
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_TRUE(test.Child("PanelFinTest")->isVisible());
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("1"));
    // Recording fails, yet the end panel is shown, and exactly one error message with some text
    // reports the failure.
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_FALSE(session.dialogs.LastMessage().trimmed().isEmpty());
}

TEST_F(TFormPreguntaTest, OnlyANamedUserGetsAResult) {
    // A guest and an administrator both finish a test, and neither writes a history entry under
    // the name.
    for (int role : {kRoleGuest, kRoleAdministrator}) {
        session.SignInAs(role, QStringLiteral("ana"));
        PlanHistoria(2);
        window.show();
        Answer('R');
        Answer('W');
        EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Ended) << role;
        // Hiding lets the same window be planned and shown again for the next role.
        window.hide();
    }
    EXPECT_TRUE(session.users.ReadHistory("ana").empty());
}

TEST_F(TFormPreguntaTest, AltKeyAsksToGiveUpAndNoKeepsTheTestWithoutAClock) {
    PlanHistoria(3);
    window.show();
    session.dialogs.ExpectMessage(No);
    // Alt raises the same give-up question as Terminar.
    QTest::keyClick(&window, Qt::Key_Alt);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\n¿Seguro que quieres dejar el test?"));
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Running);
    // No time limit was set, so after No the clock stays stopped.
    EXPECT_FALSE(window.ClockRunning());
}

TEST_F(TFormPreguntaTest, NoRepeatFlagsEveryQuestionPutOnScreenAndNothingElse) {
    const SubjectPaths paths = PathsOf(session.catalogue, historia);
    test.SetPlan({{historia, 7}, {historia, 2}, {historia, 9}});
    window.SetNoRepeat(true);
    window.show();
    // Question 7 is flagged as soon as it opens, while 2 is not yet shown.
    EXPECT_TRUE(IsAsked(paths, 7));
    EXPECT_FALSE(IsAsked(paths, 2));
    Answer('B');
    // Shown, then left by giving up without an answer: flagged all the same.
    EXPECT_TRUE(IsAsked(paths, 2));
    session.dialogs.ExpectMessage(Yes);
    window.BotonTerminarClick();
    // Question 9 was never reached, and no question outside the plan is touched.
    EXPECT_FALSE(IsAsked(paths, 9));
    for (std::uint32_t q : {0u, 1u, 3u, 19u})
        EXPECT_FALSE(IsAsked(paths, q)) << q;
}

TEST_F(TFormPreguntaTest, WithoutNoRepeatNothingIsFlagged) {
    PlanHistoria(2);
    window.SetNoRepeat(false);
    window.show();
    Answer('R');
    EXPECT_FALSE(IsAsked(PathsOf(session.catalogue, historia), 0));
    EXPECT_FALSE(IsAsked(PathsOf(session.catalogue, historia), 1));
}

TEST_F(TFormPreguntaTest, CloseBoxAbandonsTheTestAndRecordsNothing) {
    session.SignInAs(0, QStringLiteral("ana"));
    PlanHistoria(4);
    window.SetTimeLimit(true, QStringLiteral("10"));
    window.show();
    Answer('R');
    // Closing the window leaves no end panel and no result: the state is Closed, the clock is
    // stopped, and a late tick changes nothing.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.ClockRunning());
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Closed);
    window.TimerTimer();
    EXPECT_TRUE(session.users.ReadHistory("ana").empty());
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

TEST_F(TFormPreguntaTest, PerfectTestClosesFromTheEndPanelWithoutReview) {
    PlanHistoria(2);
    window.show();
    Answer('R');
    Answer('R');
    EXPECT_TRUE(test.Child("ImagenPerfecto")->isVisible());
    // With no mistakes, the review link closes the window instead of entering review.
    QTest::mouseClick(test.Child("LabelRevisarSalir"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(window.CurrentState(), TFormPregunta::State::Reviewing);
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

TEST_F(TFormPreguntaTest, TerminarAfterAPerfectTestClosesWithoutAQuestion) {
    PlanHistoria(1);
    window.show();
    Answer('R');
    // After a perfect test, Terminar closes without asking.
    QTest::mouseClick(test.Child("BotonTerminar"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

TEST_F(TFormPreguntaTest, PenaltyChangesRecomputeBothGradePairs) {
    PlanHistoria(8);
    window.show();
    for (char how : std::string("RWWWWWWW"))
        Answer(how);
    ASSERT_EQ(test.Text("Nota1"), QStringLiteral("-1,33"));
    QTest::mouseClick(test.Child("Restar"),
                      Qt::LeftButton); // off: the net score is the right count
    // With the penalty off, Nota1 is the right count, 1, and Nota2 is 1 × 10 / 8 = 1,25; the b
    // labels repeat the same pair.
    EXPECT_EQ(test.Text("Nota1"), QStringLiteral("1,00"));
    EXPECT_EQ(test.Text("Nota2"), QStringLiteral("1,25"));
    EXPECT_EQ(test.Text("Nota1b"), QStringLiteral("1,00"));
    EXPECT_EQ(test.Text("Nota2b"), QStringLiteral("1,25"));
    QTest::mouseClick(test.Child("Restar"), Qt::LeftButton);
    auto* divisor = test.Child<QLineEdit>("NumPreguntasRestar");
    divisor->setText(QStringLiteral("1")); // 1 - 7 = -6 over 8 questions
    EXPECT_EQ(test.Text("Nota1"), QStringLiteral("-6,00"));
    // -6 × 10 / 8 = -7,50.
    EXPECT_EQ(test.Text("Nota2"), QStringLiteral("-7,50"));
    EXPECT_EQ(test.Text("Nota2b"), QStringLiteral("-7,50"));
    // A divisor that is no whole number above 0: an error, the grades stay.
    divisor->setText(QStringLiteral("0"));
    // Exactly one error dialog appears, raised by the change of text alone.
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(test.Text("Nota1"), QStringLiteral("-6,00"));
    divisor->setText(QStringLiteral("3"));
}

TEST_F(TFormPreguntaTest, DivisorFieldTakesOneTypedCharacterAndItsArrowsReachHundred) {
    auto* divisor = test.Child<QLineEdit>("NumPreguntasRestar");
    divisor->setText(QStringLiteral("3"));
    divisor->setFocus();
    divisor->end(false);
    // A 7 typed after the 3 is refused, so the field keeps a single typed character.
    QTest::keyClick(divisor, Qt::Key_7);
    EXPECT_EQ(divisor->text(), QStringLiteral("3"));
    divisor->setText(QStringLiteral("99"));
    QTest::mouseClick(test.Child("NumPreguntasRestarUp"), Qt::LeftButton);
    QTest::mouseClick(test.Child("NumPreguntasRestarUp"), Qt::LeftButton);
    // The up arrow stops at 100, and the down arrow below stops at 1.
    EXPECT_EQ(divisor->text(), QStringLiteral("100"));
    divisor->setText(QStringLiteral("1"));
    QTest::mouseClick(test.Child("NumPreguntasRestarDown"), Qt::LeftButton);
    EXPECT_EQ(divisor->text(), QStringLiteral("1"));
}

TEST_F(TFormPreguntaTest, HoverHighlightsOneAnswerAtATime) {
    PlanHistoria(2);
    window.show();
    QLabel* a = test.Answer(0);
    QLabel* b = test.Answer(1);
    const QRect normal = a->geometry();
    // One enter event, reused for both labels, with the pointer 3 pixels inside the top-left
    // corner.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(a, &enter);
    // The hovered answer turns white with navy text, gains a box frame and grows by 2 pixels on
    // the left, top and right.
    EXPECT_EQ(a->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(a->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(a->frameShape(), QFrame::Box);
    EXPECT_EQ(a->geometry().left(), normal.left() - 2);
    EXPECT_EQ(a->geometry().top(), normal.top() - 2);
    EXPECT_EQ(a->geometry().right(), normal.right() + 2);
    QApplication::sendEvent(b, &enter);
    // Entering b) returns a) to its plain frame and geometry, so only one answer is highlighted at
    // a time.
    EXPECT_EQ(a->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(a->geometry(), normal);
    EXPECT_EQ(b->frameShape(), QFrame::Box);
    // Alternating backgrounds: a) button face, b) light 3-D.
    EXPECT_NE(a->palette().color(QPalette::Window), QColor(Qt::white));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_EQ(b->frameShape(), QFrame::NoFrame);
    // After the leave event, both rows show their own alternating colours, which differ.
    EXPECT_NE(a->palette().color(QPalette::Window), b->palette().color(QPalette::Window));
}

// Pointer moves as the windowing system delivers them (the offscreen cursor turns each move
// into enter, leave and move events): moving inside a box keeps it highlighted, moving onto the
// next box moves the highlight there, and the background clears it.
TEST_F(TFormPreguntaTest, PointerMovesKeepExactlyTheAnswerUnderThePointerHighlighted) {
    PlanHistoria(2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lists the indexes of the first four answers drawn with a box frame; exactly one or none is
    // expected.
    const auto highlighted = [this] {
        std::vector<int> boxes;
        for (int i = 0; i < 4; ++i) {
            if (test.Answer(i)->frameShape() == QFrame::Box)
                boxes.push_back(i);
        }
        return boxes;
    };
    for (int answer : {0, 1}) {
        QLabel* box = test.Answer(answer);
        // Points spread across each box, so moves within one box must keep its highlight.
        for (const QPoint point :
             {QPoint(12, 8), QPoint(60, 10), QPoint(200, 12), QPoint(320, 9)}) {
            QTest::mouseMove(box, point);
            EXPECT_EQ(highlighted(), std::vector<int>{answer})
                << "answer " << answer << " at " << point.x() << "," << point.y();
            EXPECT_EQ(box->palette().color(QPalette::Window), QColor(Qt::white));
        }
    }
    QTest::mouseMove(&window, QPoint(8, 300));
    EXPECT_TRUE(highlighted().empty());
}

TEST_F(TFormPreguntaTest, ProgressBarGrowsPerAnswerAndVerProgresoHidesTheStrip) {
    PlanHistoria(4);
    window.show();
    auto* bar = test.Child("ProgresoTest");
    EXPECT_EQ(bar->width(), 0);
    Answer('R');
    EXPECT_EQ(bar->width(), 67); // 270 / 4 = 67.5, truncated
    Answer('G');
    // Two of four questions done gives 270 × 2 / 4 = 135; a blank moves the bar just as an answer
    // does.
    EXPECT_EQ(bar->width(), 135);
    // VerProgreso hides the progress strip with its labels, and a second click shows it again.
    QTest::mouseClick(test.Child("VerProgreso"), Qt::LeftButton);
    EXPECT_FALSE(test.Child("ShapeProgreso")->isVisible());
    EXPECT_FALSE(test.Child("LabelTest")->isVisible());
    EXPECT_FALSE(test.Child("LabelTiempo")->isVisible());
    QTest::mouseClick(test.Child("VerProgreso"), Qt::LeftButton);
    EXPECT_TRUE(test.Child("ShapeProgreso")->isVisible());
}

TEST_F(TFormPreguntaTest, OptionsToggleSwitchesWidthAndCaption) {
    auto* button = test.Child<QPushButton>("BotonOpciones");
    EXPECT_EQ(button->text(), QStringLiteral("Opciones  <<"));
    // The options panel starts open at 672 pixels; closing it narrows the window to 519 and flips
    // the caption's arrows.
    EXPECT_EQ(window.width(), 672);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("Opciones  >>"));
    EXPECT_EQ(window.width(), 519);
    EXPECT_FALSE(window.OptionsDown());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window.width(), 672);
}

TEST_F(TFormPreguntaTest, LongStatementWrapsAndPushesTheAnswersDown) {
    QuestionRecord question;
    // Forty words, too long for one line at 12 points.
    for (int i = 0; i < 40; ++i)
        question.text += "palabra ";
    question.answers = {"uno", "dos", "tres", "cuatro"};
    question.key = "a";
    // The question is saved as Historia question 20 and the catalogue is reloaded, so a plan can
    // name it.
    EditorSubject target{PathsOf(session.catalogue, historia), historia, 20, 20};
    ASSERT_TRUE(SaveQuestion(target, question, session.catalogue).ok());
    ASSERT_TRUE(session.catalogue.LoadCatalogue());
    test.SetPlan({{historia, 20}});
    window.show();
    QWidget* memo = test.Child("MemoPregunta");
    // Inverts height = lines × 23 + 8 to find how many 23-pixel lines the statement wrapped to.
    const int lines = (memo->height() - 8) / 23;
    EXPECT_GE(lines, 2);
    EXPECT_EQ(memo->height(), lines * 23 + 8);
    // The first row begins 18 pixels below the last line, 3 higher at 12 points.
    EXPECT_EQ(test.Answer(0)->y(), memo->y() + lines * 23 + 18 - 3);
}

TEST_F(TFormPreguntaTest, SmallFontLaysTheRowsOutAtFifteenPixelLines) {
    // At 8 points, lines are 15 pixels: the statement is 15 + 8 high, each row is 15 + 6, and the
    // statement is italic.
    window.SetFontSize(8);
    PlanHistoria(2);
    window.show();
    EXPECT_EQ(test.Answer(0)->font().pointSize(), 8);
    EXPECT_EQ(test.Child("MemoPregunta")->font().pointSize(), 8);
    EXPECT_TRUE(test.Child("MemoPregunta")->font().italic());
    EXPECT_EQ(test.Child("MemoPregunta")->height(), 15 + 8);
    EXPECT_EQ(test.Answer(0)->height(), 15 + 6);
    EXPECT_EQ(test.Answer(1)->y(), test.Answer(0)->y() + test.Answer(0)->height());
}

} // namespace
} // namespace vexamo::testing
