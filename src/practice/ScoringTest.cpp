/*
 * Google Test checks for the scoring functions. A parametrised suite pins the truncation and sign
 * rules of ComputeGrades. Plain tests cover rejected divisors and the error message, FormatGrade,
 * and CountAnswers with a callback that records which positions it was asked to read. The
 * remaining tests cover key letters, certainty marks, and both certainty texts.
 */
#include "practice/Scoring.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexamo {
namespace {

// One row of inputs to ComputeGrades together with the two texts it must produce.
struct GradeCase {
    int n, right, wrong;
    bool penalty;
    std::string divisor;
    std::string net, overTen;
};

class ComputeGradesTest : public ::testing::TestWithParam<GradeCase> {};

// Every row must yield grades; a nullopt fails the case before the texts are compared.
TEST_P(ComputeGradesTest, TruncatedTwoDecimalsWithComma) {
    const GradeCase& c = GetParam();
    const std::optional<Grades> grades = ComputeGrades(c.n, c.right, c.wrong, c.penalty, c.divisor);
    ASSERT_TRUE(grades.has_value());
    EXPECT_EQ(grades->net, c.net);
    EXPECT_EQ(grades->overTen, c.overTen);
}

// As an example, the fourth row has divisor 1, so the net is 2 - 10 = -8 ("-8,00") and over ten is
// -80/12 = -6.66..., truncated toward zero to "-6,66". In the sixth row, -1/3 and -10/150 keep the
// minus sign even though the whole part is 0. In the last row, 700/100 = 7 and 7000/700 = 10.
INSTANTIATE_TEST_SUITE_P(
    Examples, ComputeGradesTest,
    ::testing::Values(GradeCase{50, 44, 6, true, "3", "42,00", "8,40"},
                      GradeCase{50, 28, 22, true, "3", "20,66", "4,13"}, // 20.666..., 4.1333...
                      GradeCase{50, 28, 0, true, "3", "28,00", "5,60"},  // 22 blank
                      GradeCase{12, 2, 10, true, "1", "-8,00", "-6,66"}, // -6.666... truncated
                      GradeCase{8, 1, 7, true, "3", "-1,33", "-1,66"},
                      GradeCase{50, 0, 1, true, "3", "-0,33", "-0,06"}, // sign kept below 1
                      GradeCase{50, 28, 22, false, "", "28,00",
                                "5,60"}, // penalty off: divisor unused
                      GradeCase{3, 2, 1, false, "3", "2,00", "6,66"},
                      GradeCase{7, 7, 0, true, "100", "7,00", "10,00"}));

// n = 0 is refused even with the valid divisor "3". The bad list covers an empty text, zero, a
// letter, a minus sign and a leading space.
TEST(ComputeGrades, NothingForAnEmptyTestOrABadDivisor) {
    EXPECT_EQ(ComputeGrades(0, 0, 0, true, "3"), std::nullopt);
    for (const char* bad : {"", "0", "a", "-1", " 3"}) {
        EXPECT_EQ(ComputeGrades(10, 5, 5, true, bad), std::nullopt) << bad;
        EXPECT_FALSE(IsValidDivisor(bad)) << bad;
    }
    EXPECT_TRUE(IsValidDivisor("3"));
    // The text is plain ASCII, so the CP1252 to UTF-8 conversion leaves it unchanged inside the
    // quotes.
    EXPECT_EQ(InvalidDivisorMessage("a"),
              "\n\"a\" no es un número válido: escribe un número entero mayor que 0.");
}

TEST(FormatGrade, WholePartCommaAndTwoTruncatedDigits) {
    EXPECT_EQ(FormatGrade(62, 3), "20,66");
    EXPECT_EQ(FormatGrade(-4, 3), "-1,33");
    EXPECT_EQ(FormatGrade(1, 20), "0,05");
    EXPECT_EQ(FormatGrade(0, 7), "0,00");
    EXPECT_EQ(FormatGrade(12345, 1), "12345,00");
}

// Only the first five correct answers are known, while n is 20. Positions 5..19 must be read in
// order and count as blank and not presented. Blanks are then 1 (position 4) + 15 = 16, and
// failures are 16 + 2 = 18.
TEST(CountAnswers, GivingUpAtTheFifthOfTwenty) {
    AnswerSheet sheet;
    // Four answered (two right, two wrong), the fifth on screen without an answer.
    const std::uint8_t correct[5] = {0, 1, 2, 3, 4};
    const std::uint8_t given[5] = {0, 1, 0, 0, kNoAnswer};
    for (int p = 0; p < 5; ++p) {
        sheet.correct[static_cast<std::size_t>(p)] = correct[p];
        sheet.given[static_cast<std::size_t>(p)] = given[p];
    }
    std::vector<int> read;
    const TestCounts counts = CountAnswers(sheet, 20, [&](int p) {
        read.push_back(p);
        return static_cast<std::uint8_t>(p % 5);
    });
    EXPECT_EQ(counts.presented, 5);
    EXPECT_EQ(counts.right, 2);
    EXPECT_EQ(counts.wrong, 2);
    EXPECT_EQ(counts.blank, 16);
    EXPECT_EQ(counts.Failures(), 18);
    std::vector<int> expected;
    for (int p = 5; p < 20; ++p)
        expected.push_back(p);
    EXPECT_EQ(read, expected);
    // The lambda returns p % 5, so position 19 is filled with 4.
    EXPECT_EQ(sheet.correct[19], 4); // filled from the question read
    // Positions at or beyond n are never touched.
    EXPECT_EQ(sheet.correct[20], kNoAnswer);
}

// Every correct answer is already known, so the callback must never run; ADD_FAILURE flags it if
// it does.
TEST(CountAnswers, AllRight) {
    AnswerSheet sheet;
    for (std::size_t p = 0; p < 3; ++p)
        sheet.correct[p] = sheet.given[p] = static_cast<std::uint8_t>(p);
    const TestCounts counts = CountAnswers(sheet, 3, [](int) -> std::uint8_t {
        ADD_FAILURE() << "every question was shown";
        return 0;
    });
    EXPECT_EQ(counts.presented, 3);
    EXPECT_EQ(counts.right, 3);
    EXPECT_EQ(counts.Failures(), 0);
}

// Upper and lower case give the same index, and an empty key gives kNoAnswer.
TEST(CorrectAnswerOfKey, FirstLetterFromA) {
    EXPECT_EQ(CorrectAnswerOfKey("b"), 1);
    EXPECT_EQ(CorrectAnswerOfKey("B"), 1);
    EXPECT_EQ(CorrectAnswerOfKey("e"), 4);
    EXPECT_EQ(CorrectAnswerOfKey("A"), 0);
    EXPECT_EQ(CorrectAnswerOfKey(""), kNoAnswer);
}

// The last four cases are certainties outside 1..3 (0, 4 and 255), which score 0 either way.
TEST(CertaintyMark, RightAndWrongAtEachLevel) {
    struct Case {
        bool right;
        std::uint8_t certainty;
        int mark;
    };
    const Case cases[] = {{true, 1, 1},   {true, 2, 2},   {true, 3, 3}, {false, 1, 0},
                          {false, 2, -2}, {false, 3, -6}, {true, 0, 0}, {false, 0, 0},
                          {true, 4, 0},   {false, 255, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CertaintyMark(c.right, c.certainty), c.mark)
            << c.right << " " << int(c.certainty);
}

TEST(CertaintyTexts, ScoreAndSharesPerLevel) {
    // Four questions allow 3 * 4 = 12, and a negative score is printed as it is.
    EXPECT_EQ(CertaintyScoreText(7, 4), "Puntuación por seguridad: 7 de 12 posibles");
    EXPECT_EQ(CertaintyScoreText(-8, 2), "Puntuación por seguridad: -8 de 6 posibles");
    CertaintyLevels levels{};
    // dudo: 2 of 3; creo: none; seguro: 4 of 5; no certainty and out-of-range are not counted.
    for (const bool right : {true, true, false})
        CountCertainty(levels, right, 1);
    for (const bool right : {true, true, true, true, false})
        CountCertainty(levels, right, 3);
    // The certainties 0 and 7 must leave every level unchanged.
    CountCertainty(levels, true, 0);
    CountCertainty(levels, false, 7);
    EXPECT_EQ(levels[0].answered, 3);
    EXPECT_EQ(levels[0].right, 2);
    EXPECT_EQ(levels[1].answered, 0);
    EXPECT_EQ(levels[2].answered, 5);
    EXPECT_EQ(levels[2].right, 4);
    // 2 of 3 rounds to 67 %, 4 of 5 is exactly 80 %, and the empty "creo" level is named without a
    // percentage.
    EXPECT_EQ(CertaintySharesText(levels),
              "Aciertos según tu seguridad: dudo 67 % (2 de 3), creo sin respuestas, seguro 80 % "
              "(4 de 5)");
}

} // namespace
} // namespace vexamo
