// The blanks of a test guessed at the user's own rate, with values worked by hand.

#include "learning/BlankGuesses.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexamo {
namespace {

// `count` rows of another test: `right` of them right, the rest wrong, with `answers` answers.
void Past(std::vector<AnswerRow>& rows, int answers, int count, int right) {
    for (int i = 0; i < count; ++i) {
        AnswerRow row;
        row.testId = "antes";
        row.position = i;
        row.answerCount = answers;
        row.right = 'A';
        row.chosen = i < right ? 'A' : 'B';
        rows.push_back(row);
    }
}

// A row of the test "este" at `position`: right, wrong or blank.
void Now(std::vector<AnswerRow>& rows, int position, char chosen, int answers = 4) {
    AnswerRow row;
    row.testId = "este";
    row.position = position;
    row.answerCount = answers;
    row.right = 'A';
    row.chosen = chosen;
    rows.push_back(row);
}

TEST(BlankGuesses, EachKindAtItsOwnRateWorkedByHand) {
    struct Case {
        const char* label;
        int right4, right5; // right of 30 four-answer and of 25 five-answer answers before
        int blanks4, blanks5;
        int divisor;
        int blanks;
        double points;
        const char* text;
    };
    const Case cases[] = {
        // 0.4 - 0.6 / 3 = 0.2 a blank.
        {"rate 0.4, N 3", 12, 0, 3, 0, 3, 3, 0.6,
         "Con tu acierto habitual (40 %), contestar las 3 preguntas en blanco te habría dado de "
         "media +0,60 puntos."},
        // 0.2 - 0.8 / 3 = -0.0667 a blank.
        {"rate 0.2, N 3", 6, 0, 2, 0, 3, 2, -2.0 / 15,
         "Con tu acierto habitual (20 %), contestar las 2 preguntas en blanco te habría dado de "
         "media -0,13 puntos."},
        // No penalty: the rate itself.
        {"rate 0.2, no penalty", 6, 0, 2, 0, 0, 2, 0.4,
         "Con tu acierto habitual (20 %), contestar las 2 preguntas en blanco te habría dado de "
         "media +0,40 puntos."},
        // 0.5 - 0.5 / 4 = 0.375 and 0.2 - 0.8 / 4 = 0; the rates averaged: 35 %.
        {"two kinds, N 4", 15, 5, 1, 1, 4, 2, 0.375,
         "Con tu acierto habitual (35 %), contestar las 2 preguntas en blanco te habría dado de "
         "media +0,38 puntos."},
        {"one blank", 15, 5, 1, 0, 4, 1, 0.375,
         "Con tu acierto habitual (50 %), contestar la pregunta en blanco te habría dado de "
         "media +0,38 puntos."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<AnswerRow> rows;
        Past(rows, 4, 30, c.right4);
        Past(rows, 5, 25, c.right5);
        int position = 0;
        Now(rows, position++, 'A');
        Now(rows, position++, 'C');
        for (int b = 0; b < c.blanks4; ++b)
            Now(rows, position++, kBlankAnswer);
        for (int b = 0; b < c.blanks5; ++b)
            Now(rows, position++, kBlankAnswer, 5);
        Now(rows, 1, kBlankAnswer); // shown again and left blank: not the graded showing
        const auto guesses = GuessTheBlanks(rows, "este", c.divisor);
        ASSERT_TRUE(guesses.has_value());
        EXPECT_EQ(guesses->blanks, c.blanks);
        EXPECT_NEAR(guesses->expectedPoints, c.points, 1e-9);
        EXPECT_EQ(BlankGuessesText(*guesses), c.text);
    }
}

TEST(BlankGuesses, NothingWithoutBlanksOrWithoutEnoughAnswersOfTheirKind) {
    std::vector<AnswerRow> rows;
    Past(rows, 4, 30, 12);
    Past(rows, 5, kMinAnswersForOwnRate - 1, 10);
    Now(rows, 0, 'A');
    EXPECT_FALSE(GuessTheBlanks(rows, "este", 3).has_value()); // no blank
    Now(rows, 1, kBlankAnswer, 5);
    EXPECT_FALSE(GuessTheBlanks(rows, "este", 3).has_value()); // 19 five-answer answers
    // Blanks before do not make a rate; one more answer does.
    rows.push_back(rows.front());
    rows.back().chosen = kBlankAnswer;
    rows.back().answerCount = 5;
    EXPECT_FALSE(GuessTheBlanks(rows, "este", 3).has_value());
    Past(rows, 5, 1, 1);
    const auto guesses = GuessTheBlanks(rows, "este", 3);
    ASSERT_TRUE(guesses.has_value());
    EXPECT_EQ(guesses->blanks, 1);
    EXPECT_EQ(guesses->answeredBefore, kMinAnswersForOwnRate);
    EXPECT_NEAR(guesses->rate, 11.0 / 20, 1e-12);
}

// A position of the test with several rows counts by its first (a failed question shown again)
// or, when answers could be changed until the end, by its last.
TEST(BlankGuesses, APositionCountsByItsFirstOrItsLastRow) {
    std::vector<AnswerRow> rows;
    Past(rows, 4, 30, 15);
    Now(rows, 0, 'A');
    Now(rows, 1, kBlankAnswer);
    Now(rows, 2, kBlankAnswer);
    Now(rows, 3, 'A');
    Now(rows, 0, kBlankAnswer); // taken away
    Now(rows, 1, 'B');          // answered later
    Now(rows, 3, 'C');
    Now(rows, 3, kBlankAnswer); // changed, then taken away
    const struct {
        bool last;
        int blanks; // first: 1 and 2; last: 0, 2 and 3
    } cases[] = {{false, 2}, {true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        const auto guesses = GuessTheBlanks(rows, "este", 3, c.last);
        ASSERT_TRUE(guesses.has_value());
        EXPECT_EQ(guesses->blanks, c.blanks);
        EXPECT_NEAR(guesses->expectedPoints, c.blanks * (0.5 - 0.5 / 3), 1e-9);
        EXPECT_EQ(guesses->answeredBefore, 30);
    }
}

} // namespace
} // namespace vexamo
