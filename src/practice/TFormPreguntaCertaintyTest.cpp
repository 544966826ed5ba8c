// "Indicar seguridad" in the test window: a chosen answer waits for the student's certainty
// (F1/F2/F3 or three buttons), the learning row keeps it, and the end panel shows the
// certainty-based score and the share right at each certainty over the user's record.

#include "learning/SqliteStore.h"
#include "practice/TFormPreguntaTestFixture.h"
#include "practice/TestWindowOptionsFile.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vexamo::testing {
namespace {

// Each test starts with a session holding six Historia questions, the user ana signed in, and the
// certainty option saved as on. The window is built over that session.
class TFormPreguntaCertaintyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        historia = session.AddSubject("Historia", 6);
        session.SignInAs(0, QStringLiteral("ana"));
        SetCertainty(true);
    }
    // Stores the option through the session. OptionOffAnswersAtOnceAndShowsNoCertainty calls it
    // with false before the window is shown, undoing SetUp.
    void SetCertainty(bool on) {
        TestWindowOptions options;
        options.askCertainty = on;
        SaveWindowOptions(session, options);
    }
    // Takes the first n Historia questions in order, so position q holds question q.
    void Plan(int n) {
        std::vector<std::pair<int, int>> questions;
        for (int q = 0; q < n; ++q)
            questions.emplace_back(historia, q);
        test.SetPlan(questions);
    }
    // Keys go to BotonTerminar, as in the access tests, where the window handles them.
    void Press(int key) { QTest::keyClick(test.Child("BotonTerminar"), static_cast<Qt::Key>(key)); }
    bool PanelShown() const { return test.Child("PanelSeguridad")->isVisible(); }
    // Gives the index of question q's right answer as TestSession builds its keys.
    static int Right(int q) { return TestSession::KeyOf(q, false); }

    std::unique_ptr<LearningStore> store; // outlives the window that writes to it
    TestSession session;
    TestWindow test{session};
    TFormPregunta& window = test.window;
    int historia = 0;
};

// Certainty runs 1 to 3, matching the buttons SeguridadDudo, SeguridadCreo and SeguridadSeguro.
struct GiveCase {
    const char* name;
    bool byKey;         // the answer chosen by its key, else by a click
    int certaintyKey;   // F1..F3, or 0 for the button
    const char* button; // the button's name when certaintyKey is 0
    int certainty;
};

void PrintTo(const GiveCase& c, std::ostream* os) {
    *os << c.name;
}

class CertaintyWays : public TFormPreguntaCertaintyTest,
                      public ::testing::WithParamInterface<GiveCase> {};

// Choosing c) by key or by click only holds it as pending: the position stays, the sheet stays
// blank and the certainty panel appears. The certainty then commits the answer and moves on.
TEST_P(CertaintyWays, TheAnswerWaitsForItsCertaintyThenTheTestMovesOn) {
    const GiveCase& c = GetParam();
    Plan(3);
    window.show();
    if (c.byKey)
        Press(Qt::Key_C);
    else
        test.ClickAnswer(2);
    EXPECT_EQ(window.Position(), 0);
    EXPECT_EQ(window.PendingAnswer(), 2);
    EXPECT_EQ(window.Sheet().given[0], kNoAnswer);
    EXPECT_TRUE(PanelShown());
    if (c.certaintyKey)
        Press(c.certaintyKey);
    else
        QTest::mouseClick(test.Child<QPushButton>(c.button), Qt::LeftButton);
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(window.Sheet().given[0], 2);
    EXPECT_EQ(window.CertaintyAt(0), c.certainty);
    EXPECT_EQ(window.PendingAnswer(), -1);
    EXPECT_FALSE(PanelShown());
    // The keys still reach the window for the next question.
    Press(Qt::Key_1);
    EXPECT_EQ(window.PendingAnswer(), 0);
}

// The last argument turns each case's name into its test name, which is why these names use
// underscores: googletest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Ways, CertaintyWays,
    ::testing::Values(GiveCase{"key_F1", true, Qt::Key_F1, nullptr, 1},
                      GiveCase{"click_F2", false, Qt::Key_F2, nullptr, 2},
                      GiveCase{"key_F3", true, Qt::Key_F3, nullptr, 3},
                      GiveCase{"button_dudo", false, 0, "SeguridadDudo", 1},
                      GiveCase{"button_creo", true, 0, "SeguridadCreo", 2},
                      GiveCase{"button_seguro", false, 0, "SeguridadSeguro", 3}),
    [](const ::testing::TestParamInfo<GiveCase>& info) { return std::string(info.param.name); });

// F2 with nothing pending is ignored. Pressing A and then clicking answer 3 replaces pending 0
// with 3, and F3 commits it. On question 2 the blank 0 replaces pending b) and moves on with
// certainty 0.
TEST_F(TFormPreguntaCertaintyTest, WhileWaitingAnotherAnswerReplacesItAndABlankMovesOn) {
    Plan(3);
    window.show();
    Press(Qt::Key_F2); // nothing chosen: no certainty to give
    EXPECT_EQ(window.Position(), 0);
    Press(Qt::Key_A);
    test.ClickAnswer(3);
    EXPECT_EQ(window.PendingAnswer(), 3);
    Press(Qt::Key_F3);
    EXPECT_EQ(window.Sheet().given[0], 3);
    Press(Qt::Key_B);
    Press(Qt::Key_0); // blank: no certainty asked
    EXPECT_EQ(window.Position(), 2);
    EXPECT_EQ(window.Sheet().given[1], kNoAnswer);
    EXPECT_EQ(window.CertaintyAt(1), 0);
    EXPECT_FALSE(PanelShown());
}

// The first test scores +3 -6 +1 +0 = -2 out of 12, since each of the four questions can earn 3.
// Its shares are dudo 1 of 1 and seguro 1 of 2. The second test scores +2 + 0 = 2 out of 6, but
// its shares count both tests kept in the record: dudo 1 of 2, creo 1 of 1, seguro 1 of 2.
TEST_F(TFormPreguntaCertaintyTest, EndPanelShowsTheScoreAndTheSharesOverTheRecord) {
    UseRecord(session, store);
    Plan(4);
    window.show();
    // Key_1 plus the index chooses the answer, and the certainty key then commits it.
    const auto answer = [&](int choice, int key) {
        Press(Qt::Key_1 + choice);
        Press(key);
    };
    answer(Right(0), Qt::Key_F3);           // right, seguro: +3
    answer((Right(1) + 1) % 4, Qt::Key_F3); // wrong, seguro: -6
    answer(Right(2), Qt::Key_F1);           // right, dudo: +1
    Press(Qt::Key_Space);                   // blank: 0
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_TRUE(test.Child("LabelSeguridad")->isVisible());
    EXPECT_EQ(test.Text("LabelSeguridad"),
              QStringLiteral("Puntuación por seguridad: -2 de 12 posibles\n"
                             "Aciertos según tu seguridad: dudo 100 % (1 de 1), creo sin "
                             "respuestas, seguro 50 % (1 de 2)"));
    std::vector<AnswerRow> rows = RowsOf(*store);
    ASSERT_EQ(rows.size(), 4u);
    // Rows are sorted by position because the store's order is not relied on; a blank answer is
    // stored with certainty 0.
    std::sort(rows.begin(), rows.end(),
              [](const AnswerRow& a, const AnswerRow& b) { return a.position < b.position; });
    const std::uint8_t expected[] = {3, 3, 1, 0};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i].certainty, expected[i]) << i;
    // The review keeps the score in its column.
    window.PanelFinTestClick();
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Reviewing);
    EXPECT_TRUE(test.Child("SeguridadRevision")->isVisible());
    EXPECT_EQ(test.Text("SeguridadRevision"), QStringLiteral("Por seguridad: -2 de 12"));
    // The same window is closed and then reused with a new plan.
    window.close();

    // A second test: its own score, the shares over both tests.
    test.SetPlan({{historia, 4}, {historia, 5}});
    window.show();
    answer(Right(4), Qt::Key_F2);           // right, creo: +2
    answer((Right(5) + 2) % 4, Qt::Key_F1); // wrong, dudo: 0
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_EQ(test.Text("LabelSeguridad"),
              QStringLiteral("Puntuación por seguridad: 2 de 6 posibles\n"
                             "Aciertos según tu seguridad: dudo 50 % (1 de 2), creo 100 % (1 de "
                             "1), seguro 50 % (1 de 2)"));
}

// Without a record the shares come only from this test. A right creo scores +2 and a wrong creo
// -2, giving 0 out of 6, with creo right in 1 of 2.
TEST_F(TFormPreguntaCertaintyTest, WithoutARecordTheSharesAreThoseOfTheTest) {
    Plan(2);
    window.show();
    Press(Qt::Key_1 + Right(0));
    Press(Qt::Key_F2);
    Press(Qt::Key_1 + (Right(1) + 1) % 4);
    Press(Qt::Key_F2);
    EXPECT_EQ(test.Text("LabelSeguridad"),
              QStringLiteral("Puntuación por seguridad: 0 de 6 posibles\n"
                             "Aciertos según tu seguridad: dudo sin respuestas, creo 50 % (1 de "
                             "2), seguro sin respuestas"));
}

// With the option off, F1 does nothing and B answers at once. No certainty appears on the end
// panel or in the review, and both stored rows have certainty 0.
TEST_F(TFormPreguntaCertaintyTest, OptionOffAnswersAtOnceAndShowsNoCertainty) {
    UseRecord(session, store);
    SetCertainty(false);
    Plan(2);
    window.show();
    Press(Qt::Key_F1);
    Press(Qt::Key_B);
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(window.PendingAnswer(), -1);
    EXPECT_FALSE(PanelShown());
    test.ClickAnswer(0);
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_FALSE(test.Child("LabelSeguridad")->isVisible());
    window.PanelFinTestClick();
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Reviewing);
    EXPECT_FALSE(test.Child("SeguridadRevision")->isVisible());
    std::vector<AnswerRow> rows = RowsOf(*store);
    ASSERT_EQ(rows.size(), 2u);
    for (const AnswerRow& row : rows)
        EXPECT_EQ(row.certainty, 0);
}

} // namespace
} // namespace vexamo::testing
