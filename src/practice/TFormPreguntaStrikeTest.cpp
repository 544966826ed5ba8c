// Struck-out answers in the test window: Shift+click and X then the answer's key strike an
// answer out or back, the arrows pass over struck answers, a struck answer can still be
// chosen, and the learning row keeps the struck letters.

#include "learning/SqliteStore.h"
#include "practice/TFormPreguntaTestFixture.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace vexamo::testing {
namespace {

// Exercises striking answers out in the test window through the keyboard test fixture, which
// supplies the window, the plans and Press. Each check reads the strike state twice. It reads the
// bit mask StruckOut returns, where bit a stands for answer a counting a) as 0, and it reads the
// strike-out flag of the answer's font. StrikeKeys and StrikeArrows replay key lists from tables,
// and the last test reads the stored learning rows back.
class TFormPreguntaStrikeTest : public KeyboardTestWindow {
  protected:
    // Reads what is drawn rather than the mask, so a mask that changed without the label's font
    // following would fail here.
    bool DrawnStruck(int answer) const { return test.Answer(answer)->font().strikeOut(); }
};

// One key sequence pressed on the first of two questions; fiveAnswers picks Ciencias over
// Historia.
struct StrikeCase {
    const char* name;
    std::vector<int> keys;
    bool fiveAnswers;
    std::uint8_t struck; // the answers struck out afterwards; the question is still on screen
};

void PrintTo(const StrikeCase& c, std::ostream* os) {
    *os << c.name;
}

class StrikeKeys : public TFormPreguntaStrikeTest,
                   public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(StrikeKeys, XThenTheAnswerKeyStrikesWithoutAnswering) {
    const StrikeCase& c = GetParam();
    // Two questions, so a key that answered by mistake would move Position to 1 and be caught
    // below.
    Plan(c.fiveAnswers ? ciencias : historia, 2);
    window.show();
    for (int key : c.keys)
        Press(key);
    EXPECT_EQ(window.Position(), 0);
    EXPECT_EQ(window.Sheet().given[0], kNoAnswer);
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Running);
    EXPECT_EQ(window.StruckOut(), c.struck);
    // Bit by bit: for 0b01001, answers a) and d) must be drawn struck and b) and c) not.
    for (int a = 0; a < (c.fiveAnswers ? 5 : 4); ++a)
        EXPECT_EQ(DrawnStruck(a), (c.struck >> a & 1) != 0) << a;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StrikeKeys,
    ::testing::Values(
        StrikeCase{"X 2", {Qt::Key_X, Qt::Key_2}, false, 0b00010},
        StrikeCase{"X b", {Qt::Key_X, Qt::Key_B}, false, 0b00010},
        StrikeCase{"X 1 X d", {Qt::Key_X, Qt::Key_1, Qt::Key_X, Qt::Key_D}, false, 0b01001},
        StrikeCase{"again brings it back", {Qt::Key_X, Qt::Key_3, Qt::Key_X, Qt::Key_C}, false, 0},
        StrikeCase{"X 5 with five answers", {Qt::Key_X, Qt::Key_5}, true, 0b10000},
        StrikeCase{"X e with four answers", {Qt::Key_X, Qt::Key_E}, false, 0},
        StrikeCase{"X X 1 is still X 1", {Qt::Key_X, Qt::Key_X, Qt::Key_1}, false, 0b00001},
        StrikeCase{"X alone", {Qt::Key_X}, false, 0}),
    [](const ::testing::TestParamInfo<StrikeCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_': "X 1 X d" gives X_1_X_d.
        std::string name;
        for (const char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// X followed by a key that names no answer does not wait for another key: the arrow moves the
// keyboard focus to a), and the very next answer key answers.
TEST_F(TFormPreguntaStrikeTest, XThenAnotherKeyIsThatKeyAndTheNextAnswerKeyAnswers) {
    Plan(historia, 3);
    window.show();
    Press(Qt::Key_X);
    Press(Qt::Key_Down); // the arrow acts and ends the striking
    EXPECT_EQ(window.KeyboardAnswer(), 0);
    Press(Qt::Key_3);
    EXPECT_EQ(window.Sheet().given[0], 2);
    EXPECT_EQ(window.Position(), 1);
    // The next question starts with nothing struck and no X pending.
    EXPECT_EQ(window.StruckOut(), 0);
    Press(Qt::Key_2);
    EXPECT_EQ(window.Sheet().given[1], 1);
}

TEST_F(TFormPreguntaStrikeTest, ShiftClickStrikesAndBringsBackAndAStruckAnswerCanBeChosen) {
    Plan(historia, 3);
    window.show();
    // Shift+click toggles the strike without answering, and the accessible name gains "(tachada)"
    // so screen readers hear it.
    QTest::mouseClick(test.Answer(1), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(window.StruckOut(), 0b0010);
    EXPECT_TRUE(DrawnStruck(1));
    EXPECT_EQ(window.Position(), 0);
    EXPECT_TRUE(test.Answer(1)->accessibleName().endsWith(QStringLiteral("(tachada)")));
    QTest::mouseClick(test.Answer(1), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(window.StruckOut(), 0);
    EXPECT_FALSE(DrawnStruck(1));
    EXPECT_FALSE(test.Answer(1)->accessibleName().contains(QStringLiteral("tachada")));
    // Struck, then chosen by a plain click.
    QTest::mouseClick(test.Answer(2), Qt::LeftButton, Qt::ShiftModifier);
    test.ClickAnswer(2);
    EXPECT_EQ(window.Sheet().given[0], 2);
    EXPECT_EQ(window.Position(), 1);
    // The strike on c) of the first question is not carried over to the second, whose c) is drawn
    // plain.
    EXPECT_FALSE(DrawnStruck(2));
    // Struck, then chosen by its key.
    Press(Qt::Key_X);
    // The first A strikes a) after the X; the second A, with no X pending, answers a) even though
    // it is struck.
    Press(Qt::Key_A);
    Press(Qt::Key_A);
    EXPECT_EQ(window.Sheet().given[1], 0);
}

struct ArrowCase {
    const char* name;
    std::uint8_t struck;
    std::vector<int> keys;
    int focused;
};

void PrintTo(const ArrowCase& c, std::ostream* os) {
    *os << c.name;
}

class StrikeArrows : public TFormPreguntaStrikeTest,
                     public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(StrikeArrows, ArrowsPassOverStruckAnswers) {
    const ArrowCase& c = GetParam();
    Plan(historia, 2);
    window.show();
    // Strikes are set by ToggleStruckOut directly, so these cases test the arrows apart from the X
    // key.
    for (int a = 0; a < 4; ++a)
        if (c.struck >> a & 1)
            window.ToggleStruckOut(a);
    for (int key : c.keys)
        Press(key);
    EXPECT_EQ(window.KeyboardAnswer(), c.focused);
    // Return answers the focused row, so given[0] confirms the focus through the answer it
    // records.
    Press(Qt::Key_Return);
    EXPECT_EQ(window.Sheet().given[0], c.focused);
}

INSTANTIATE_TEST_SUITE_P(
    Arrows, StrikeArrows,
    ::testing::Values(ArrowCase{"first down skips a", 0b0001, {Qt::Key_Down}, 1},
                      ArrowCase{"down over b and c", 0b0110, {Qt::Key_Down, Qt::Key_Down}, 3},
                      ArrowCase{"first up skips d", 0b1000, {Qt::Key_Up}, 2},
                      ArrowCase{"round the end", 0b0001, {Qt::Key_Up, Qt::Key_Right}, 1},
                      ArrowCase{"only c left", 0b1011, {Qt::Key_Down, Qt::Key_Down}, 2},
                      ArrowCase{
                          "all struck: plain moves", 0b1111, {Qt::Key_Down, Qt::Key_Down}, 1}),
    [](const ::testing::TestParamInfo<ArrowCase>& info) {
        std::string name;
        for (const char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// Three showings in one recorded session: Ciencias question 0, then Historia questions 1 and 2.
TEST_F(TFormPreguntaStrikeTest, TheRowKeepsTheStruckLettersOfEachShowing) {
    UseRecord(session, store);
    session.SignInAs(0, QStringLiteral("ana"));
    test.SetPlan({{ciencias, 0}, {historia, 1}, {historia, 2}});
    window.show();
    // Five answers: a and e struck, then d chosen.
    Press(Qt::Key_X);
    Press(Qt::Key_1);
    // Mixing both ways of striking: X 1 set bit 0 and this Shift+click on the fifth row sets bit
    // 4, giving 0b10001.
    QTest::mouseClick(test.Answer(4), Qt::LeftButton, Qt::ShiftModifier);
    Press(Qt::Key_D);
    // Struck and brought back: nothing kept; then left blank.
    Press(Qt::Key_X);
    Press(Qt::Key_B);
    // The two X B pairs cancel, so the row's mask is 0 even though b) was struck for a while.
    Press(Qt::Key_X);
    Press(Qt::Key_B);
    Press(Qt::Key_0);
    // The chosen answer itself struck.
    Press(Qt::Key_X);
    Press(Qt::Key_C);
    Press(Qt::Key_C);
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    std::vector<AnswerRow> rows = RowsOf(*store);
    ASSERT_EQ(rows.size(), 3u);
    // RowsOf promises no order, so the rows are sorted by position before they are indexed.
    std::sort(rows.begin(), rows.end(),
              [](const AnswerRow& a, const AnswerRow& b) { return a.position < b.position; });
    EXPECT_EQ(rows[0].struckOut, 0b10001);
    EXPECT_EQ(rows[1].struckOut, 0);
    EXPECT_EQ(rows[2].struckOut, 0b00100);
    // No certainty was given for any showing, so each row stores 0.
    for (const AnswerRow& row : rows)
        EXPECT_EQ(row.certainty, 0) << row.position;
}

} // namespace
} // namespace vexamo::testing
