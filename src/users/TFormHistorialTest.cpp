// The history window's animation, keys and printing, on a users file built in the test.

#include "TFormHistorialTestFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace vexamo {
namespace {

using testing::Child;
using testing::HistoryWindowTest;
using testing::Tail;

// Two users differ only in case, and "Ana" has two entries while "ana" has one, so the "0/1" below
// shows that the exact name was read. The interval is still kFirstInterval because Restart starts
// the timer with tickInterval_, which only the speed bar changes.
TEST_F(HistoryWindowTest, OwnHistoryShowsTheExactUserWithTheListHidden) {
    Record("Ana", {{10, 10, 0}, {10, 10, 0}});
    Record("ana", {{10, 7, 3}});
    ShowOwn("ana");

    EXPECT_EQ(form->windowTitle(), QStringLiteral("Historial de ana"));
    EXPECT_EQ(form->width(), TFormHistorial::kOwnHistoryWidth);
    // In the own history the user list and its panel are hidden and disabled, so nothing can
    // change which user is replayed.
    auto* left = Child(form.get(), "PanelIzquierda");
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(left->isEnabled());
    EXPECT_FALSE(List()->isVisible());
    EXPECT_TRUE(form->Timer()->isActive());
    EXPECT_EQ(form->Timer()->interval(), TFormHistorial::kFirstInterval);
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/1"));

    // One tick draws the single entry: Add takes the correct percent (7 of 10 is 70) and AddBase
    // the wrong percent (3 of 10 is 30).
    Tick();
    // 7 right, 3 wrong of 10, one lost per 3 wrong: 60 over 100.
    EXPECT_EQ(Tail(form->Respuestas().Model().Shown(), 1), std::vector<int>{70});
    EXPECT_EQ(Tail(form->Respuestas().Model().ShownBase(), 1), std::vector<int>{30});
    EXPECT_EQ(Tail(form->Notas().Model().Shown(), 1), std::vector<int>{60});
    EXPECT_EQ(Text("LabelMedia"), QStringLiteral("60"));
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("1/1"));
    EXPECT_EQ(form->Media().Position(), 60);
    // TimerHistorialTimer checks Finished again after drawing, so the tick that draws the last
    // entry is also the one that stops the timer.
    EXPECT_FALSE(form->Timer()->isActive()) << "the last entry drawn stops the timer";
}

TEST_F(HistoryWindowTest, EachTickDrawsTheNextEntryWithTheRunningAverage) {
    // The third is a test with nothing presented, as only a damaged file holds.
    Record("ana", {{10, 7, 3}, {10, 1, 9}, {0, 0, 0}, {100, 7, 0}});
    ShowOwn("ana");
    // The drawn mark and the average are kept apart because the chart draws a negative mark as 0,
    // while the average and the gradient bar take the raw mark.
    struct After {
        int correct, wrong, markDrawn, average, gradient;
        const char* tests;
    };
    // The third entry: (60 - 20 + 0) / 3 = 13.3, shown as 13. A test with nothing presented gives
    // 0 everywhere and still counts in the average's divisor.
    const After expected[] = {
        {70, 30, 60, 60, 60, "1/4"},
        // -2 of 10 is -20: drawn as 0, averaged as -20.
        {10, 90, 0, 20, 20, "2/4"},
        {0, 0, 0, 13, 13, "3/4"},
        // (60 - 20 + 0 + 7) / 4 = 11.75
        {7, 0, 7, 11, 11, "4/4"},
    };
    for (const After& e : expected) {
        Tick();
        SCOPED_TRACE(e.tests);
        EXPECT_EQ(form->Respuestas().Model().Shown().back(), e.correct);
        EXPECT_EQ(form->Respuestas().Model().ShownBase().back(), e.wrong);
        EXPECT_EQ(form->Notas().Model().Shown().back(), e.markDrawn);
        EXPECT_EQ(Text("LabelMedia"), QString::number(e.average));
        EXPECT_EQ(form->Media().Position(), e.gradient);
        EXPECT_EQ(Text("LabelNumTests"), QString::fromLatin1(e.tests));
    }
    // The count in the file matches the replay's count, which feeds the "n/4" label.
    EXPECT_EQ(users.CountHistory("ana"), 4) << "\"Tests realizados:\" agrees with the file";
    EXPECT_FALSE(form->Timer()->isActive());
    // Further ticks change nothing.
    Tick();
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("4/4"));
    // The description lists the drawn marks, so the second entry's -20 appears as 0.
    EXPECT_EQ(form->Notas().accessibleDescription(), QStringLiteral("Notas: 60, 0, 0, 7"));
}

// Entries of -20 and 7 over 100: integer division truncates the negative sum toward zero instead
// of rounding down to -7.
TEST_F(HistoryWindowTest, NegativeAverageTruncatesTowardZero) {
    Record("ana", {{10, 1, 9}, {100, 7, 0}});
    ShowOwn("ana");
    Tick(2);
    EXPECT_EQ(Text("LabelMedia"), QStringLiteral("-6")); // (-20 + 7) / 2 = -6.5
    // SetPosition receives step.average unchanged, negative as well; only the drawn position stops
    // at 0.
    EXPECT_EQ(form->Media().Position(), -6);
    EXPECT_EQ(form->Media().DrawnPosition(), 0);
}

// TimerHistorialTimer passes restar_->isChecked() to each Next, so with the box unticked the mark
// is the right-answer percentage: 7 of 10 gives 70 instead of 60.
TEST_F(HistoryWindowTest, PenaltyOffRestartsAndGivesTheRightAnswersMark) {
    Record("ana", {{10, 7, 3}});
    ShowOwn("ana");
    Tick();
    Child<QCheckBox>(form.get(), "Restar")->setChecked(false);
    EXPECT_EQ(form->Replay().Drawn(), 0) << "unticking restarts";
    EXPECT_TRUE(form->Timer()->isActive());
    Tick();
    EXPECT_EQ(form->Notas().Model().Shown().back(), 70);
    EXPECT_EQ(Text("LabelMedia"), QStringLiteral("70"));
}

// Each entry has i right of 100 and none wrong, so its correct percent and its mark are both i.
// With 20 divisions only the last 20 bars stay, which are 21 to 40.
TEST_F(HistoryWindowTest, FortyTestsWithTwentyDivisionsShowTheLastTwenty) {
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(users.RecordResult("ana", 100, i, 0));
    ShowOwn("ana");
    ASSERT_EQ(Bar("ScrollBarDivisiones")->value(), 20);
    Tick(40);
    std::vector<int> last20;
    for (int i = 21; i <= 40; ++i)
        last20.push_back(i);
    EXPECT_EQ(form->Respuestas().Model().Shown(), last20);
    EXPECT_EQ(form->Notas().Model().Shown(), last20);
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("40/40"));
    EXPECT_FALSE(form->Timer()->isActive());

    // ScrollBarDivisionesChange sets both charts together. With 7 divisions they keep 34 to 40, so
    // the first bar shown is 34.
    Bar("ScrollBarDivisiones")->setValue(7);
    EXPECT_EQ(form->Respuestas().Divisions(), 7);
    EXPECT_EQ(form->Notas().Divisions(), 7);
    EXPECT_EQ(form->Notas().Model().Shown().front(), 34);
}

// Every bar of the marks chart prints its value, a 100 as well as a 7, at every number of
// divisions and in both widths of the window.
struct PrintedValuesCase {
    // True opens the wider management window, kManagementWidth (767) against kOwnHistoryWidth
    // (582).
    bool management;
    // The divisions set before ticking. Every tested count is at most the 40 entries, so the chart
    // ends up full.
    int divisions;
};

class PrintedValues : public HistoryWindowTest,
                      public ::testing::WithParamInterface<PrintedValuesCase> {};

TEST_P(PrintedValues, EveryBarPrintsItsValue) {
    const PrintedValuesCase c = GetParam();
    // Marks over 100 of 100, 55, 7 and 0, again and again.
    const HistoryEntry cycle[] = {{10, 10, 0}, {20, 11, 0}, {100, 7, 0}, {10, 0, 0}};
    for (int i = 0; i < 40; ++i) {
        const HistoryEntry& e = cycle[i % 4];
        ASSERT_TRUE(users.RecordResult("ana", e.presented, e.right, e.wrong));
    }
    // In management the replayed user is the list's current row; selecting the row of "ana"
    // restarts for that user, as the arrow-key test shows with another row.
    if (c.management) {
        ShowManagement();
        List()->setCurrentRow(static_cast<int>(Names().indexOf(QStringLiteral("ana"))));
    } else {
        ShowOwn("ana");
    }
    Bar("ScrollBarDivisiones")->setValue(c.divisions);
    Tick(40);
    TrendChart& chart = form->Notas();
    // Exactly one bar per division after the 40 entries, so every cell scanned below holds a
    // value.
    ASSERT_EQ(chart.Model().ShownAdded(), c.divisions);
    const QImage image = chart.grab().toImage();
    const int width = image.width();
    // Cell i starts at CellLeft and is GridStep pixels wide. Pixels whose red is over 80 are
    // counted column by column across the cell's full height.
    const int step = chart.GridStep();
    for (int i = 0; i < c.divisions; ++i) {
        // Only the white text has red in it, whatever its smoothing: the background is black,
        // the grid navy and the bars teal.
        int text = 0;
        for (int x = chart_geometry::CellLeft(i, width, c.divisions) + 1;
             x < chart_geometry::CellLeft(i, width, c.divisions) + step; ++x)
            for (int y = 0; y < image.height(); ++y)
                text += image.pixelColor(x, y).red() > 80;
        // At least one such pixel per cell means that the bar's value was printed inside its own
        // cell, including 100 on a narrow cell and 0 where no bar is drawn.
        EXPECT_GT(text, 0) << "bar " << i << " of value " << chart.Model().Shown()[i]
                           << ", cells of " << step << " pixels";
    }
}

// Four cases: the own window at 5, 20 and 40 divisions, and the management window at 40. The name
// lambda turns them into names such as "Own5" and "Management40".
INSTANTIATE_TEST_SUITE_P(Widths, PrintedValues,
                         ::testing::Values(PrintedValuesCase{false, 5},
                                           PrintedValuesCase{false, 20},
                                           PrintedValuesCase{false, 40},
                                           PrintedValuesCase{true, 40}),
                         [](const auto& info) {
                             return std::string(info.param.management ? "Management" : "Own") +
                                    std::to_string(info.param.divisions);
                         });

// ScrollBarVelocidadChange sets tickInterval_ = 501 - 10 * position, so 5 gives 451, 30 gives 201,
// 50 gives 1 and 6 gives 441. Position kMinSpeed (5) also presses the pause button and stops the
// timer.
TEST_F(HistoryWindowTest, SpeedFivePausesAndThirtyResumesAtTheNextEntry) {
    Record("ana", {{10, 1, 0}, {10, 2, 0}, {10, 3, 0}});
    ShowOwn("ana");
    auto* pausa = Button("BotonReproductorPausa");
    Tick();
    // A tick only copies tickInterval_ into the timer, and that is still kFirstInterval because
    // the speed bar has not moved yet.
    EXPECT_EQ(form->Timer()->interval(), TFormHistorial::kFirstInterval);

    Bar("ScrollBarVelocidad")->setValue(5);
    EXPECT_TRUE(pausa->isChecked());
    EXPECT_FALSE(form->Timer()->isActive());
    // The interval is stored even while paused, so moving back to a higher speed starts from it.
    EXPECT_EQ(form->TickInterval(), 451);

    Bar("ScrollBarVelocidad")->setValue(30);
    EXPECT_FALSE(pausa->isChecked());
    // timer_->start() without an argument keeps the old interval of 200; the 201 only takes hold
    // when the next tick calls setInterval.
    EXPECT_TRUE(form->Timer()->isActive());
    EXPECT_EQ(form->TickInterval(), 201);
    Tick();
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("2/3"));
    // The second entry is 2 right of 10, so 20: resuming goes on from where the replay stood,
    // without restarting.
    EXPECT_EQ(form->Respuestas().Model().Shown().back(), 20);
    EXPECT_EQ(form->Timer()->interval(), 201) << "the new interval from the next tick";

    Bar("ScrollBarVelocidad")->setValue(50);
    EXPECT_EQ(form->TickInterval(), 1);
    Bar("ScrollBarVelocidad")->setValue(6);
    EXPECT_EQ(form->TickInterval(), 441);
}

// Restart calls timer_->start(tickInterval_), so a restart applies a new speed at once, while a
// plain speed change waits for a tick.
TEST_F(HistoryWindowTest, RestartRightAfterASpeedChangeTakesTheNewSpeed) {
    Record("ana", {{10, 1, 0}, {10, 2, 0}});
    ShowOwn("ana");
    Bar("ScrollBarVelocidad")->setValue(50);
    // 501 - 10 * 50 = 1 is already stored, but the timer keeps 200 until a tick or a restart sets
    // the new value.
    ASSERT_EQ(form->Timer()->interval(), TFormHistorial::kFirstInterval) << "not yet ticked";
    QTest::keyClick(form.get(), Qt::Key_R);
    EXPECT_EQ(form->Timer()->interval(), 1);
    Tick();
    EXPECT_EQ(form->Timer()->interval(), 1);
}

// Pausing only stops the timer and releasing only starts it; replay_ is left as it was, so the
// next tick draws the second entry, "2/2".
TEST_F(HistoryWindowTest, PauseButtonStopsAndResumesAtTheSameEntry) {
    Record("ana", {{10, 1, 0}, {10, 2, 0}});
    ShowOwn("ana");
    Tick();
    auto* pausa = Button("BotonReproductorPausa");
    QTest::mouseClick(pausa, Qt::LeftButton);
    EXPECT_TRUE(pausa->isChecked());
    EXPECT_FALSE(form->Timer()->isActive());
    QTest::mouseClick(pausa, Qt::LeftButton);
    EXPECT_TRUE(form->Timer()->isActive());
    Tick();
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("2/2"));
}

// P and R reach the window whichever control has the focus.
class HistoryKeysTest : public HistoryWindowTest,
                        public ::testing::WithParamInterface<const char*> {};

// Each case puts the focus in a different control; for the spin box the key goes to its inner line
// edit, where typing lands. Two ticks first, so the restart visibly goes back to "0/3".
TEST_P(HistoryKeysTest, PAndRActAnywhereInTheWindow) {
    Record("ana", {{10, 1, 0}, {10, 2, 0}, {10, 3, 0}});
    ShowManagement();
    QWidget* target = Child(form.get(), GetParam());
    if (auto* spin = qobject_cast<QSpinBox*>(target))
        target = spin->findChild<QLineEdit*>();
    ASSERT_NE(target, nullptr);
    Tick(2);
    auto* pausa = Button("BotonReproductorPausa");

    QTest::keyClick(target, Qt::Key_P);
    EXPECT_TRUE(pausa->isChecked());
    EXPECT_FALSE(form->Timer()->isActive());
    // P with Shift toggles as well, here releasing the pause.
    QTest::keyClick(target, Qt::Key_P, Qt::ShiftModifier);
    EXPECT_FALSE(pausa->isChecked());
    EXPECT_TRUE(form->Timer()->isActive());

    QTest::keyClick(target, Qt::Key_R);
    EXPECT_EQ(form->Replay().Drawn(), 0);
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/3"));
    // The field's text and the list's row are unchanged, so neither control used the letter as
    // input or as a search.
    EXPECT_EQ(Child<QSpinBox>(form.get(), "NumPreguntasRestar")->text(), QStringLiteral("3"))
        << "the field kept neither key";
    EXPECT_EQ(List()->currentRow(), 0) << "the list did not search for the letter";
}

// The focused controls are the penalty field, the user list, the penalty check box, the Repetir
// button and the speed bar.
INSTANTIATE_TEST_SUITE_P(FocusedControls, HistoryKeysTest,
                         ::testing::Values("NumPreguntasRestar", "ListaUsuarios", "Restar",
                                           "BotonRepetir", "ScrollBarVelocidad"));

// label names the case in failure output and in the test name; close is the way the window is
// closed.
struct CloseCase {
    const char* label;
    std::function<void(TFormHistorial&)> close;
};

// Failures name the case, not its bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.label;
}

class HistoryCloseTest : public HistoryWindowTest,
                         public ::testing::WithParamInterface<CloseCase> {};

// However the window is closed, it ends hidden with the timer stopped.
TEST_P(HistoryCloseTest, ClosingStopsTheTimerHoweverItCloses) {
    Record("ana", {{10, 1, 0}, {10, 2, 0}});
    ShowManagement();
    ASSERT_TRUE(form->Timer()->isActive());
    GetParam().close(*form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Timer()->isActive());
    // Moving the speed bar of a hidden window does not start it either.
    Bar("ScrollBarVelocidad")->setValue(40);
    // ScrollBarVelocidadChange only starts the timer when isVisible(), so 40, which does not
    // pause, leaves a hidden window's timer off.
    EXPECT_FALSE(form->Timer()->isActive());
}

// Esc on the window, Esc while the list has the focus, the Ok button, and close().
INSTANTIATE_TEST_SUITE_P(
    Ways, HistoryCloseTest,
    ::testing::Values(
        CloseCase{"Esc", [](TFormHistorial& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        CloseCase{"EscInTheList",
                  [](TFormHistorial& f) {
                      QTest::keyClick(Child<QListWidget>(&f, "ListaUsuarios"), Qt::Key_Escape);
                  }},
        CloseCase{"Ok",
                  [](TFormHistorial& f) {
                      QTest::mouseClick(Child<QPushButton>(&f, "BotonOk"), Qt::LeftButton);
                  }},
        CloseCase{"CloseButton", [](TFormHistorial& f) { f.close(); }}),
    [](const auto& info) { return std::string(info.param.label); });

// The field's minimum is 1. A new value goes through PenaltyValueChanged, which stores it and
// restarts; a repeated value is ignored there without a restart.
TEST_F(HistoryWindowTest, PenaltyFieldKeepsTheLastValidDivisor) {
    Record("ana", {{10, 1, 9}});
    ShowOwn("ana");
    auto* spin = Child<QSpinBox>(form.get(), "NumPreguntasRestar");
    EXPECT_EQ(spin->text(), QStringLiteral("3"));
    EXPECT_EQ(spin->minimum(), 1);
    spin->setValue(5);
    EXPECT_EQ(form->PenaltyDivisor(), 5);
    EXPECT_EQ(form->Replay().Drawn(), 0) << "a new divisor restarts";
    Tick();
    // One right and nine wrong with divisor 5: 9 / 5 is 1 in integer division, and 1 - 1 = 0.
    EXPECT_EQ(Text("LabelMedia"), QStringLiteral("0")); // 1 - 9/5 = 0

    auto* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // None of these texts is a valid divisor (empty, zero, a letter, negative, above the field's
    // range), so penaltyDivisor_ keeps 5 and the replay still gives 0.
    for (const char* text : {"", "0", "x", "-2", "101"}) {
        edit->setText(QString::fromLatin1(text));
        EXPECT_EQ(form->PenaltyDivisor(), 5) << '"' << text << '"';
        form->Restart();
        Tick();
        EXPECT_EQ(Text("LabelMedia"), QStringLiteral("0")) << '"' << text << '"';
    }
    // Setting 1 restarts by itself through PenaltyValueChanged, so a tick right after draws 1 - 9
    // = -8 of 10, that is -80.
    spin->setValue(1);
    Tick();
    EXPECT_EQ(Text("LabelMedia"), QStringLiteral("-80")); // 1 - 9 = -8 of 10
}

// Typed into the field: what it shows is the divisor the marks use, while typing and once left.
TEST_F(HistoryWindowTest, PenaltyFieldTakesDigitsOnlyAndShowsTheDivisorInUse) {
    // Integer division sets the marks: 40 / 3 = 13 gives 37, 40 / 7 = 5 gives 45, 40 / 12 = 3
    // gives 47 and 40 / 100 = 0 gives 50.
    Record("ana", {{100, 50, 40}}); // the mark is 50 - 40 / N
    ShowOwn("ana");
    auto* spin = Child<QSpinBox>(form.get(), "NumPreguntasRestar");
    auto* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    struct Case {
        const char* typed;
        const char* shown; // while the field has the focus
        int divisor;
    };
    const Case cases[] = {
        {"+5", "5", 5},
        {"-1", "1", 1},
        {" 7", "7", 7},
        {"x1e2", "12", 12},
        {"10", "10", 10},
        {"101", "10", 10},
        {"007", "007", 7},
        {"100", "100", 100},
        // Nothing valid yet: the last valid divisor stays, and the field shows it once left.
        {"0", "0", 3},
        {"+", "", 3},
        {"-0", "0", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from divisor 3 and an empty field; emptying it does not change the
        // divisor, as the previous test shows.
        spin->setValue(3);
        edit->clear();
        // Signs, spaces and letters are dropped as typed. "101" stops at "10", since a third digit
        // would go past the range, while "100" is taken.
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(form->PenaltyDivisor(), c.divisor);
        // The FocusOut is sent to the spin box directly, which counts as leaving the field.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(spin, &leave);
        // Leaving rewrites the text with the divisor in use, so "007" becomes "7" and "0", "+" or
        // "-0" bring back "3".
        EXPECT_EQ(spin->text(), QString::number(c.divisor));
        EXPECT_EQ(form->PenaltyDivisor(), c.divisor);
        form->Restart();
        Tick();
        EXPECT_EQ(form->Notas().Model().Shown().back(), 50 - 40 / c.divisor);
    }
}

// However the field is left, it shows the divisor in use: also after a click on something that
// takes no focus (a chart, a scroll bar), and when the window closes with a number half typed.
struct LeaveCase {
    const char* how;
    std::function<void()> leave;
};

TEST_F(HistoryWindowTest, PenaltyFieldShowsTheDivisorInUseOnceLeft) {
    Record("ana", {{100, 50, 40}});
    ShowOwn("ana");
    // Focus changes need an active window, so each round activates it and waits before moving the
    // focus.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* spin = Child<QSpinBox>(form.get(), "NumPreguntasRestar");
    auto* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    const LeaveCase cases[] = {
        {"Tab", [this] { QTest::keyClick(form.get(), Qt::Key_Tab); }},
        {"click on Repetir", [this] { QTest::mouseClick(Button("BotonRepetir"), Qt::LeftButton); }},
        {"click on the marks chart",
         [this] { QTest::mouseClick(&form->Notas(), Qt::LeftButton, {}, QPoint(20, 20)); }},
        {"click on the speed bar",
         [this] {
             QScrollBar* bar = Bar("ScrollBarVelocidad");
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
         }},
        {"closed and shown again",
         [this] {
             // reject() hides the window, so "closed" here means hidden and shown again with the
             // typed "0" still in the field.
             form->reject();
             form->show();
         }},
    };
    for (const LeaveCase& c : cases) {
        // Each way of leaving is tried with the starting divisor 3 and with 1.
        for (const int inUse : {1, 3}) {
            SCOPED_TRACE(std::string(c.how) + ", divisor " + std::to_string(inUse));
            spin->setValue(inUse);
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            spin->setFocus();
            ASSERT_TRUE(spin->hasFocus());
            edit->selectAll();
            // With all the text selected, typing 0 leaves "0", which is no valid divisor, so the
            // divisor in use stays the same.
            QTest::keyClick(edit, Qt::Key_0);
            ASSERT_EQ(edit->text(), QStringLiteral("0"));
            c.leave();
            EXPECT_EQ(edit->text(), QString::number(inUse));
            EXPECT_EQ(form->PenaltyDivisor(), inUse);
        }
    }
}

// Minimising hides the window spontaneously; the animation goes on where it was.
TEST_F(HistoryWindowTest, MinimisingAndRestoringKeepsTheAnimationGoing) {
    Record("ana", {{10, 1, 0}, {10, 2, 0}, {10, 3, 0}});
    ShowOwn("ana");
    Tick();
    // Minimising and restoring only produce spontaneous hide and show events: the replay stays at
    // one entry drawn and the timer keeps running.
    form->setWindowState(Qt::WindowMinimized);
    form->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(Button("BotonReproductorPausa")->isChecked());
    EXPECT_TRUE(form->Timer()->isActive());
    EXPECT_EQ(form->Replay().Drawn(), 1) << "restoring does not restart";
    Tick();
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("2/3"));

    // Paused before minimising, it stays paused.
    QTest::keyClick(form.get(), Qt::Key_P);
    // After P the pause holds: restoring the window neither releases the button nor starts the
    // timer.
    form->setWindowState(Qt::WindowMinimized);
    form->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(Button("BotonReproductorPausa")->isChecked());
    EXPECT_FALSE(form->Timer()->isActive());
}

// PrepareManagement has already read the names; showing the window restarts. Restart goes idle
// first, the read fails inside Guarded, which shows the error, and Restart returns before starting
// the timer.
TEST_F(HistoryWindowTest, UsersFileErrorAtRestartShowsOnceAndLeavesTheWindowIdle) {
    Record("ana", {{10, 7, 3}});
    ASSERT_TRUE(form->PrepareManagement());
    // Damaged on disk after the names were read; the next read finds it.
    testing::WriteBytes(path, "1234567");
    users.OpenUsersFile(path);
    form->show();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages().front().kind, MessageKind::Error);
    EXPECT_EQ(dialogs.Messages().front().text, QString::fromUtf8(EUsersFileDamaged(path).what()));
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/0"));
    EXPECT_EQ(Text("LabelMedia"), QStringLiteral("0"));
    EXPECT_FALSE(form->Timer()->isActive());
    // Ticks only draw from the cleared replay, so they read nothing and add no second message.
    Tick(3);
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/0"));
}

// The restart read both entries before the file was removed; the ticks draw them from replay_: 60
// and 5 of 10 = 50, average (60 + 50) / 2 = 55.
TEST_F(HistoryWindowTest, TicksNeverReadTheFile) {
    Record("ana", {{10, 7, 3}, {10, 5, 0}});
    ShowOwn("ana");
    std::filesystem::remove(path);
    users.OpenUsersFile(path);
    Tick(2);
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("2/2"));
    EXPECT_EQ(Text("LabelMedia"), QStringLiteral("55"));
    EXPECT_TRUE(dialogs.Messages().empty());
}

// The name is matched exactly, so "ANA" finds nothing. The title still uses the given name, the
// window stays idle, and a missing user shows no error.
TEST_F(HistoryWindowTest, OwnHistoryOfANameNoLongerThereIsIdle) {
    Record("ana", {{10, 7, 3}});
    ShowOwn("ANA");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Historial de ANA"));
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/0"));
    EXPECT_FALSE(form->Timer()->isActive());
    Tick();
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/0"));
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(HistoryWindowTest, ManagementListsEveryUserAndSelectsTheFirst) {
    Record("Ana", {{10, 10, 0}});
    Record("ana", {{10, 7, 3}, {10, 7, 3}});
    // The list order is the order the names are read in, "ana" before "Ana", not the order of
    // recording; the first row's two entries give "0/2".
    ShowManagement();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Gestionar usuarios"));
    EXPECT_EQ(form->width(), TFormHistorial::kManagementWidth);
    auto* left = Child(form.get(), "PanelIzquierda");
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(left->isEnabled());
    EXPECT_EQ(left->width(), TFormHistorial::kLeftPanelWidth);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("ana"), QStringLiteral("Ana")}));
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_TRUE(Child(form.get(), "PanelOperacionesUsuario")->isVisible());
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/2"));
    Tick();
    EXPECT_EQ(Text("LabelMedia"), QStringLiteral("60"));
}

// "Pausa " and "Repetir " keep their trailing space, and the run of spaces in the check box
// caption is part of the expected text.
TEST_F(HistoryWindowTest, ControlsCarryTheirCaptionsHintsAndRanges) {
    ShowManagement();
    struct Control {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Control buttons[] = {
        {"BotonCambiarPerfilUsuario", "Cambiar perfil...",
         "Cambia el nombre y la contraseña del usuario seleccionado"},
        {"BotonBorrarHistorial", "Borrar historial",
         "Borra todos los datos del usuario seleccionado"},
        {"BotonEliminarUsuario", "Eliminar", "Quita al usuario seleccionado de la base de datos"},
        {"BotonEliminarTodos", "Eliminar todos", ""},
        {"BotonReproductorPausa", "Pausa ", "Pausa (P)"},
        {"BotonRepetir", "Repetir ", "Repetir animación (R)"},
        {"BotonOk", "Ok", ""},
    };
    for (const Control& c : buttons) {
        auto* b = Button(c.name);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint)) << c.name;
    }
    EXPECT_EQ(Child<QToolButton>(form.get(), "BotonImprimir")->toolTip(),
              QStringLiteral("Imprimir historial (Ctrl+P)"));
    auto* speed = Bar("ScrollBarVelocidad");
    EXPECT_EQ(speed->toolTip(), QStringLiteral("Velocidad de la animación"));
    // The bar ranges are kMinSpeed to kMaxSpeed and kMinDivisions to kMaxDivisions.
    EXPECT_EQ(speed->minimum(), 5);
    EXPECT_EQ(speed->maximum(), 50);
    auto* divisions = Bar("ScrollBarDivisiones");
    EXPECT_EQ(divisions->toolTip(), QStringLiteral("Nº de divisiones del gráfico"));
    EXPECT_EQ(divisions->minimum(), 5);
    EXPECT_EQ(divisions->maximum(), 40);
    EXPECT_EQ(Child<QCheckBox>(form.get(), "Restar")->text(),
              QStringLiteral("Restar 1 por cada               pregunta(s) mal"));
    EXPECT_EQ(form->Respuestas().accessibleName(), QStringLiteral("Respuestas"));
    EXPECT_EQ(form->Notas().accessibleName(), QStringLiteral("Notas (sobre 100)"));
    EXPECT_EQ(form->Media().accessibleName(), QStringLiteral("Media"));
    QStringList labels;
    for (const QLabel* label : form->findChildren<QLabel*>())
        labels << label->text();
    for (const char* text : {"Usuario:", "Respuestas:", "Aciertos", "Fallos", "Velocidad:",
                             "Divisiones:", "Notas (sobre 100):", "Media:", "Tests realizados:"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
}

// The settings are changed in the own history and read back in management. Speed 45 gives 501 -
// 450 = 51, and the restart on showing starts the timer with it at once.
TEST_F(HistoryWindowTest, SettingsOutliveTheWindowAndItsReopening) {
    Record("ana", {{10, 7, 3}});
    ShowOwn("ana");
    Bar("ScrollBarVelocidad")->setValue(45);
    Bar("ScrollBarDivisiones")->setValue(9);
    Child<QCheckBox>(form.get(), "Restar")->setChecked(false);
    form->hide();
    ShowManagement();
    EXPECT_EQ(Bar("ScrollBarVelocidad")->value(), 45);
    EXPECT_EQ(form->Timer()->interval(), 51);
    EXPECT_EQ(form->Respuestas().Divisions(), 9);
    EXPECT_FALSE(Child<QCheckBox>(form.get(), "Restar")->isChecked());
    EXPECT_EQ(form->Replay().Drawn(), 0) << "showing again restarts";
}

TEST_F(HistoryWindowTest, ArrowKeysRestartForTheUserTheyReach) {
    Record("ana", {{10, 7, 3}});
    Record("Ana", {{10, 10, 0}, {10, 10, 0}});
    ShowManagement();
    Tick();
    ASSERT_EQ(Text("LabelMedia"), QStringLiteral("60"));
    // Moving the current row restarts for the user it reaches: row 1 is "Ana", whose two entries
    // of 10 right out of 10 give 100.
    QTest::keyClick(List(), Qt::Key_Down);
    ASSERT_EQ(List()->currentRow(), 1);
    EXPECT_EQ(form->Replay().Count(), 2);
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/2"));
    Tick();
    EXPECT_EQ(Text("LabelMedia"), QStringLiteral("100"));

    // No current row: nothing to act on.
    List()->setCurrentRow(-1);
    EXPECT_EQ(Text("LabelNumTests"), QStringLiteral("0/0"));
    EXPECT_FALSE(form->Timer()->isActive());
    for (const char* name :
         {"BotonCambiarPerfilUsuario", "BotonBorrarHistorial", "BotonEliminarUsuario"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    List()->setCurrentRow(0);
    for (const char* name :
         {"BotonCambiarPerfilUsuario", "BotonBorrarHistorial", "BotonEliminarUsuario"})
        EXPECT_TRUE(Button(name)->isEnabled()) << name;
}

// --- Printing ------------------------------------------------------------------------------

std::string Head(const std::filesystem::path& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string head(n, '\0');
    in.read(head.data(), static_cast<std::streamsize>(n));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

TEST_F(HistoryWindowTest, PrintsAnImageOfTheWindowAsPdf) {
    Record("ana", {{10, 7, 3}});
    ShowOwn("ana");
    Tick();
    const auto pdf = dir / "historial.pdf";
    // Each callback does what the print dialog would: it sends the output to a PDF file, and
    // returning true means printing goes ahead.
    auto toPdf = [](const std::filesystem::path& file) {
        return [file](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(file.string()));
            return true;
        };
    };
    dialogs.ExpectPrint(toPdf(pdf));
    QTest::mouseClick(Child<QToolButton>(form.get(), "BotonImprimir"), Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // "%PDF-" is the opening of every PDF file; the size check shows that a page with an image was
    // written.
    EXPECT_EQ(Head(pdf, 5), "%PDF-");
    EXPECT_GT(std::filesystem::file_size(pdf), 2000u) << "the page holds an image";
    EXPECT_TRUE(dialogs.Messages().empty());

    // Ctrl+P from a control with the focus.
    const auto second = dir / "otra.pdf";
    dialogs.ExpectPrint(toPdf(second));
    QTest::keyClick(Child<QCheckBox>(form.get(), "Restar"), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(std::filesystem::exists(second));
    // Ctrl+P prints and does not also toggle the pause, since the pause toggle only takes P
    // without Ctrl.
    EXPECT_FALSE(Button("BotonReproductorPausa")->isChecked()) << "Ctrl+P is not P";

    // Cancelled: nothing printed.
    const auto third = dir / "cancelado.pdf";
    // Returning false acts as a cancelled dialog, so no file is written.
    dialogs.ExpectPrint([third](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(third.string()));
        return false;
    });
    form->Imprimir();
    EXPECT_FALSE(std::filesystem::exists(third));
}

// The folder does not exist, so the printer cannot start. The single error is reported, and no
// override cursor is left behind.
TEST_F(HistoryWindowTest, PrinterThatCannotStartReportsIt) {
    ShowManagement();
    dialogs.ExpectPrint([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(
            QString::fromStdString((dir / "no-such-folder" / "h.pdf").string()));
        return true;
    });
    form->Imprimir();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages().front().text,
              QStringLiteral("\nNo se ha podido imprimir el historial"));
    EXPECT_EQ(dialogs.Messages().front().kind, MessageKind::Error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(HistoryPrintLayout, FitsThePageKeepingProportions) {
    struct Case {
        QSize image;
        QRect page;
        QRect expected;
    };
    // 767x520 on 4000x6000: the height is 520 * 4000 / 767 = 2711.8, truncated to 2711. 100x400 on
    // 1000x1000: scale 2.5 gives 250x1000 at x = (1000 - 250) / 2 = 375. 50x50 on 300x200 at (10,
    // 20): scale 4 gives 200x200 at x = 10 + 50 = 60. A zero side in either the image or the page
    // gives an empty rectangle.
    const Case cases[] = {
        // Wider than the page's shape: full width, at the top.
        {{767, 520}, {0, 0, 4000, 6000}, {0, 0, 4000, 2711}},
        // Taller than the page's shape: full height, centred across.
        {{100, 400}, {0, 0, 1000, 1000}, {375, 0, 250, 1000}},
        // Scaled up as well as down, from the page's own origin.
        {{50, 50}, {10, 20, 300, 200}, {60, 20, 200, 200}},
        {{0, 10}, {0, 0, 100, 100}, {}},
        {{10, 10}, {0, 0, 0, 100}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFormHistorial::FitToPage(c.image, c.page), c.expected)
            << c.image.width() << "x" << c.image.height();
}

} // namespace
} // namespace vexamo
