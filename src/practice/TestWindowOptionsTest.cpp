// The user's own test-window options: the dialog "Opciones del test" (from the user menu) and
// the time adaptation as the test window applies it.

#include "bank/SubjectListsPanel.h"
#include "platform/DataFolderFiles.h"
#include "platform/Files.h"
#include "practice/TFormPreguntaTestFixture.h"
#include "practice/TestOptionsPanel.h"
#include "practice/TestWindowOptionsDialog.h"
#include "practice/TestWindowOptionsFile.h"

#include "practice/Contrast.h"

#include <QComboBox>

namespace vexamo::testing {
namespace {

// Fixture with one subject, Historia, and a test window tied to the session. SaveFor writes a
// user's options into the session's data folder, and the window reads them when it is shown.
class TestWindowOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override { historia = session.AddSubject("Historia", 4); }
    // Plans questions 0 to n-1 of Historia.
    void Plan(int n) {
        std::vector<std::pair<int, int>> questions;
        for (int q = 0; q < n; ++q)
            questions.emplace_back(historia, q);
        test.SetPlan(questions);
    }
    // Shuffling and the certainty question always stay off here.
    void SaveFor(const char* user, TimeAdaptation adaptation, bool contrast = false,
                 bool goingBack = false) {
        TestWindowOptions options;
        options.timeAdaptation = adaptation;
        options.highContrast = contrast;
        options.allowGoingBack = goingBack;
        std::string error;
        ASSERT_TRUE(SaveTestWindowOptions(session.dir.Path(), user, options, &error)) << error;
    }
    std::filesystem::path OptionsFile() const { return session.dir.Path() / kTestOptionsFileName; }

    TestSession session;
    // Members are built in declaration order, so `session` exists before the test window and the
    // panels that take it by reference.
    TestWindow test{session};
    TFormPregunta& window = test.window;
    SubjectListsPanel lists{session};
    TestOptionsPanel panel{session, lists, test.window};
    int historia = 0;
};

// One run of the timed test: `minutes` is the limit as typed, `shown` and `label` are texts on
// screen, and `ticksToEnd` is the timer tick that ends the test.
struct AdaptationCase {
    const char* name;
    TimeAdaptation adaptation;
    const char* minutes;
    const char* shown; // at the start
    const char* label; // under the clock
    // One past the adapted seconds: 10 minutes at +25 is 750 seconds, so the test is still running
    // after 750 ticks and ends on tick 751.
    int ticksToEnd;    // -1: never ends
};

// Makes gtest print the case's name instead of its bytes.
void PrintTo(const AdaptationCase& c, std::ostream* os) {
    *os << c.name;
}

class Adaptation : public TestWindowOptionsTest,
                   public ::testing::WithParamInterface<AdaptationCase> {};

// luis gets a different adaptation, so the clock shows ana's time only if the window reads the
// signed-in user's line. One right and one wrong answer come before the time runs out, and the
// expected marks are the same for every case.
TEST_P(Adaptation, ClockStartsFromTheAdaptedTimeAndTheGradeIsUnchanged) {
    const AdaptationCase& c = GetParam();
    session.SignInAs(0, QStringLiteral("ana"));
    SaveFor("ana", c.adaptation);
    SaveFor("luis", TimeAdaptation::Plus100); // another user's options do not apply
    Plan(4);
    window.SetTimeLimit(true, QString::fromLatin1(c.minutes));
    window.show();
    EXPECT_EQ(window.WindowOptions().timeAdaptation, c.adaptation);
    EXPECT_EQ(test.Text("Reloj"), QString::fromLatin1(c.shown));
    EXPECT_EQ(test.Text("LabelAdaptacion"), QString::fromUtf8(c.label));
    test.ClickAnswer(0); // right (question 0's key is a)
    test.ClickAnswer(0); // wrong
    // With no limit, 10800 ticks are planned. After the loop's 10799 ticks the clock reads 179:59,
    // which shows it counts elapsed time from 0:00.
    const int ticks = c.ticksToEnd < 0 ? 3 * 3600 : c.ticksToEnd;
    for (int tick = 1; tick < ticks; ++tick)
        window.TimerTimer();
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Running);
    if (c.ticksToEnd < 0) {
        EXPECT_EQ(test.Text("Reloj"), QStringLiteral("179:59"));
        // A test without a limit cannot end on time, so it is ended from the keyboard.
        QTest::keyClick(&window, Qt::Key_0);
        QTest::keyClick(&window, Qt::Key_0);
    } else {
        // The tick one past the adapted time ends the test.
        window.TimerTimer();
    }
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("1"));
    EXPECT_EQ(test.Text("NumFallos"), QStringLiteral("1"));
    // Four questions with two answered leave two blank.
    EXPECT_EQ(test.Text("NumBlancos"), QStringLiteral("2"));
    EXPECT_EQ(test.Text("Nota1"), QStringLiteral("0,66"));
    EXPECT_EQ(test.Text("Nota2"), QStringLiteral("1,66"));
}

// 5 minutes at +50 is 450 seconds: the clock shows 7:30 and the test ends on tick 451. With no
// limit the clock starts at 0:00 and shows the no-limit label.
INSTANTIATE_TEST_SUITE_P(
    Times, Adaptation,
    ::testing::Values(
        AdaptationCase{"none", TimeAdaptation::None, "10", "10:00", "", 601},
        AdaptationCase{"plus 25", TimeAdaptation::Plus25, "10", "12:30", "Tiempo +25 %", 751},
        AdaptationCase{"plus 50", TimeAdaptation::Plus50, "5", "7:30", "Tiempo +50 %", 451},
        AdaptationCase{"plus 100", TimeAdaptation::Plus100, "10", "20:00", "Tiempo +100 %", 1201},
        AdaptationCase{"no limit", TimeAdaptation::NoLimit, "10", "0:00", "Sin límite de tiempo",
                       -1}));

// A limit of "0" stays 0:00 under +50, since 0 * 150 = 0, and it ends on the first tick. When the
// limit is switched off, the clock panel is hidden and no clock runs, even though ana has +50
// saved.
TEST_F(TestWindowOptionsTest, AdaptationLeavesATestWithoutLimitOrAnUnusableLimitAlone) {
    session.SignInAs(0, QStringLiteral("ana"));
    SaveFor("ana", TimeAdaptation::Plus50);
    Plan(2);
    window.SetTimeLimit(true, QStringLiteral("0"));
    window.show();
    EXPECT_EQ(test.Text("Reloj"), QStringLiteral("0:00"));
    window.TimerTimer();
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    window.close();

    // The same window is shown again, now with no limit.
    test.window.SetTimeLimit(false, QString());
    window.show();
    EXPECT_FALSE(test.Child("PanelReloj")->isVisible());
    EXPECT_FALSE(window.ClockRunning());
}

// Nobody signed in means the "*invitado*" line applies: 4 minutes at +25 is 300 seconds, shown as
// 5:00. As administrator, the "*administrador*" line applies: +100 gives 480 seconds, shown as
// 8:00.
TEST_F(TestWindowOptionsTest, GuestAndAdministratorHaveOptionsOfTheirOwn) {
    SaveFor("*invitado*", TimeAdaptation::Plus25);
    SaveFor("*administrador*", TimeAdaptation::Plus100);
    Plan(2);
    window.SetTimeLimit(true, QStringLiteral("4"));
    window.show(); // the fixture's session is a guest
    EXPECT_EQ(test.Text("Reloj"), QStringLiteral("5:00"));
    window.close();
    session.SignInAs(kRoleAdministrator);
    window.show();
    EXPECT_EQ(test.Text("Reloj"), QStringLiteral("8:00"));
}

// Options() reads the widgets each time it is called, so a later change, like unchecking shuffle
// at the end, shows at once. Combo index 4 gives NoLimit.
TEST_F(TestWindowOptionsTest, DialogShowsTheOptionsAndGivesTheChoiceBack) {
    TestWindowOptions options;
    options.timeAdaptation = TimeAdaptation::Plus100;
    options.shuffleAnswers = true;
    TestWindowOptionsDialog dialog(options);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Opciones del test"));
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("AdaptacionTiempo"));
    auto* contrast = dialog.findChild<QCheckBox*>(QStringLiteral("AltoContraste"));
    ASSERT_TRUE(combo && contrast);
    EXPECT_EQ(combo->currentText(), QStringLiteral("+100 %"));
    EXPECT_FALSE(contrast->isChecked());
    auto* shuffle = dialog.findChild<QCheckBox*>(QStringLiteral("BarajarRespuestas"));
    ASSERT_TRUE(shuffle);
    EXPECT_TRUE(shuffle->isEnabled());
    EXPECT_TRUE(shuffle->isChecked());
    auto* goingBack = dialog.findChild<QCheckBox*>(QStringLiteral("PermitirVolver"));
    ASSERT_TRUE(goingBack);
    EXPECT_TRUE(goingBack->isEnabled());
    EXPECT_FALSE(goingBack->isChecked());
    auto* certainty = dialog.findChild<QCheckBox*>(QStringLiteral("IndicarSeguridad"));
    ASSERT_TRUE(certainty);
    EXPECT_TRUE(certainty->isEnabled());
    EXPECT_FALSE(certainty->isChecked());
    combo->setCurrentIndex(4);
    contrast->setChecked(true);
    certainty->setChecked(true);
    goingBack->setChecked(true);
    const TestWindowOptions chosen = dialog.Options();
    EXPECT_EQ(chosen.timeAdaptation, TimeAdaptation::NoLimit);
    EXPECT_TRUE(chosen.highContrast);
    EXPECT_TRUE(chosen.askCertainty);
    EXPECT_TRUE(chosen.allowGoingBack);
    EXPECT_TRUE(chosen.shuffleAnswers);
    shuffle->setChecked(false);
    EXPECT_FALSE(dialog.Options().shuffleAnswers);
}

// The rejected dialog writes nothing, so no file appears. The accepted one saves under ana's key
// only; combo index 2 gives Plus50, and luis still reads the defaults.
TEST_F(TestWindowOptionsTest, EditingSavesOnAcceptOnlyForTheSignedInUser) {
    session.SignInAs(0, QStringLiteral("ana"));
    const auto edit = [&] { TestWindowOptionsDialog::EditForCurrentUser(session, &panel); };
    session.dialogs.ExpectExec([](QDialog* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("AdaptacionTiempo"))->setCurrentIndex(2);
        return int(QDialog::Rejected);
    });
    edit();
    EXPECT_FALSE(std::filesystem::exists(OptionsFile()));
    session.dialogs.ExpectExec([](QDialog* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("AdaptacionTiempo"))->setCurrentIndex(2);
        dialog->findChild<QCheckBox*>(QStringLiteral("AltoContraste"))->setChecked(true);
        return int(QDialog::Accepted);
    });
    edit();
    const TestWindowOptions saved = LoadTestWindowOptions(session.dir.Path(), "ana");
    EXPECT_EQ(saved.timeAdaptation, TimeAdaptation::Plus50);
    EXPECT_TRUE(saved.highContrast);
    EXPECT_EQ(LoadTestWindowOptions(session.dir.Path(), "luis").timeAdaptation,
              TimeAdaptation::None);
}

TEST_F(TestWindowOptionsTest, AnOptionsFileThatCannotBeWrittenGivesAMessage) {
    session.SignInAs(0, QStringLiteral("ana"));
    // A folder of that name stands where the new file would be renamed to.
    std::filesystem::create_directory(OptionsFile());
    std::filesystem::create_directory(OptionsFile() / "dentro");
    session.dialogs.ExpectExec([](QDialog*) { return int(QDialog::Accepted); });
    TestWindowOptionsDialog::EditForCurrentUser(session, &panel);
    EXPECT_TRUE(session.dialogs.LastMessage().contains(
        QStringLiteral("No se pudieron guardar las opciones del test")));
    EXPECT_TRUE(std::filesystem::is_directory(OptionsFile() / "dentro"));
}

// The background a widget's text is drawn on: its own, or that of the nearest parent that
// fills its background, or the window's.
QColor BackgroundOf(const QWidget* widget) {
    // A widget that does not fill its background shows its parent's through. Every parent chain
    // ends at a window, so an invalid colour comes back only for a null widget.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(QPalette::Window);
    }
    return QColor();
}

Rgb ToRgb(const QColor& colour) {
    return Rgb{colour.red(), colour.green(), colour.blue()};
}

// Every visible, enabled text of the window whose contrast is below `minimum`, described.
std::vector<std::string> LowContrastTexts(const QWidget& window, double minimum, int* checked) {
    std::vector<std::string> low;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // Visibility is judged relative to the window, so a widget hidden by any parent within the
        // window is skipped, whether or not the window itself is shown.
        if (!w->isVisibleTo(&window) || !w->isEnabled())
            continue;
        QColor text;
        QColor back;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->text().isEmpty())
                continue;
            text = label->palette().color(QPalette::WindowText);
            back = BackgroundOf(label);
        } else if (qobject_cast<const QCheckBox*>(w)) {
            text = w->palette().color(QPalette::WindowText);
            back = BackgroundOf(w);
        } else if (qobject_cast<const QPushButton*>(w)) {
            text = w->palette().color(QPalette::ButtonText);
            back = w->palette().color(QPalette::Button);
        } else if (qobject_cast<const QListWidget*>(w) || qobject_cast<const QLineEdit*>(w)) {
            text = w->palette().color(QPalette::Text);
            back = w->palette().color(QPalette::Base);
        } else {
            continue;
        }
        ++*checked;
        const double ratio = ContrastRatio(ToRgb(text), ToRgb(back));
        if (ratio < minimum)
            low.push_back(w->objectName().toStdString() + " (" + w->metaObject()->className() +
                          ") " + text.name().toStdString() + " on " + back.name().toStdString() +
                          ": " + std::to_string(ratio));
    }
    return low;
}

struct LookCase {
    bool high;
    bool goingBack; // the strip of question cells shows
};

void PrintTo(const LookCase& c, std::ostream* os) {
    *os << (c.high ? "high contrast" : "normal") << (c.goingBack ? ", going back" : "");
}

class Contrast : public TestWindowOptionsTest, public ::testing::WithParamInterface<LookCase> {};

// Four looks are covered: normal or high contrast, each with or without going back. High contrast
// demands the stricter minimum. Each check must measure more than 8 texts, so a state whose texts
// were not found cannot pass.
TEST_P(Contrast, EveryTextOfTheTestAndItsReviewStandsOutFromItsBackground) {
    const bool high = GetParam().high;
    const double minimum = high ? kHighContrast : kMinimumContrast;
    session.SignInAs(0, QStringLiteral("ana"));
    SaveFor("ana", TimeAdaptation::None, high, GetParam().goingBack);
    Plan(4);
    window.SetTimeLimit(true, QStringLiteral("10"));
    window.show();
    ASSERT_EQ(window.Colours().high, high);
    const auto check = [&](const char* state) {
        int checked = 0;
        const std::vector<std::string> low = LowContrastTexts(window, minimum, &checked);
        EXPECT_TRUE(low.empty()) << state << ": " << ::testing::PrintToString(low);
        EXPECT_GT(checked, 8) << state;
    };
    window.RespuestaMouseMove(1); // one answer highlighted
    check("running");
    if (GetParam().goingBack) {
        // Every look of a cell: answered, flagged, blank, on screen; and a chosen answer.
        test.ClickAnswer(0); // right
        window.ToggleFlag();
        QTest::keyClick(&window, Qt::Key_PageUp);
        ASSERT_EQ(window.Position(), 0);
        check("running, going back");
        // Ending from the button asks for confirmation, and the test answers Yes.
        session.dialogs.ExpectMessage(Yes);
        window.BotonTerminarClick();
    } else {
        // One click on each of the four questions, the third with the right button, ends the test
        // with no confirmation asked.
        test.ClickAnswer(0); // right
        test.ClickAnswer(0); // wrong
        test.ClickAnswer(0, Qt::RightButton);
        test.ClickAnswer(3); // right
    }
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    check("end panel");
    window.PanelFinTestClick();
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Reviewing);
    // The three review tabs are 0, 1 and 2, named Bien, Mal and Nada in the check messages.
    for (int tab : {0, 1, 2}) {
        window.SelectReviewTab(tab);
        check(tab == 0 ? "review, Bien" : tab == 1 ? "review, Mal" : "review, Nada");
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, Contrast,
                         ::testing::Values(LookCase{false, false}, LookCase{true, false},
                                           LookCase{false, true}, LookCase{true, true}),
                         [](const auto& info) {
                             // Test names come out as "Normal", "High", "NormalGoingBack" and
                             // "HighGoingBack".
                             return std::string(info.param.high ? "High" : "Normal") +
                                    (info.param.goingBack ? "GoingBack" : "");
                         });

// With high contrast on, the window is black and the question text white. Once it is saved off and
// the window is shown again, the normal colours return, so the setting is read on every show.
TEST_F(TestWindowOptionsTest, HighContrastLastsOnlyWhileTheUserHasItOn) {
    session.SignInAs(0, QStringLiteral("ana"));
    SaveFor("ana", TimeAdaptation::None, true);
    Plan(2);
    window.show();
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(test.Child<QLabel>("MemoPregunta")->palette().color(QPalette::WindowText),
              QColor(Qt::white));
    window.close();
    SaveFor("ana", TimeAdaptation::None, false);
    window.show();
    EXPECT_FALSE(window.Colours().high);
    EXPECT_NE(window.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(test.Child<QLabel>("MemoPregunta")->palette().color(QPalette::WindowText),
              QColor(128, 0, 0));
}

} // namespace
} // namespace vexamo::testing
