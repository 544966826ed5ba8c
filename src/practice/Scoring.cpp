/*
 * Scores a finished test and formats the results as text. CountAnswers walks the answer sheet,
 * asks a callback for any correct answer still unknown, and tallies presented, right, wrong and
 * blank positions. ComputeGrades uses the right and wrong counts, plus an optional penalty
 * divisor, to build two grade texts. It keeps each grade as an exact integer fraction, so
 * FormatGrade truncates only once. The certainty helpers work separately: CountCertainty adds to a
 * CertaintyLevels array, which CertaintySharesText later turns into text. ComputeGrades and
 * IsValidDivisor parse the divisor with the same Divisor function, so they accept the same texts.
 */
#include "practice/Scoring.h"

#include "platform/Cp1252.h"

#include <algorithm>
#include <cstdlib>

namespace vexamo {

std::uint8_t CorrectAnswerOfKey(std::string_view key) {
    if (key.empty())
        return kNoAnswer;
    // The first byte is lower-cased in CP1252 and then 'a' is subtracted, so "C" gives 'c' - 'a' =
    // 2. Only the first character matters: "bx" and "b" both give 1.
    return static_cast<std::uint8_t>(LowerCp1252(static_cast<std::uint8_t>(key.front())) - 'a');
}

TestCounts CountAnswers(AnswerSheet& sheet, int n,
                        const std::function<std::uint8_t(int position)>& readCorrect) {
    TestCounts counts;
    // Clamping keeps p inside the 200-entry arrays. A negative n counts nothing, and an n above
    // 200 stops at position 199.
    n = std::clamp(n, 0, kAnswerSheetSize);
    for (int p = 0; p < n; ++p) {
        const auto i = static_cast<std::size_t>(p);
        // Only a position whose correct answer was known before the count is presented. An unknown
        // one is filled through readCorrect, when one is given, before the comparison below. With
        // an empty callback it stays kNoAnswer.
        if (sheet.correct[i] == kNoAnswer) {
            if (readCorrect)
                sheet.correct[i] = readCorrect(p);
        } else {
            ++counts.presented;
        }
        // Classification runs after the fill-in, so a position never shown still counts as blank,
        // right or wrong by its given answer. In practice it is normally blank.
        if (sheet.given[i] == kNoAnswer)
            ++counts.blank;
        else if (sheet.given[i] == sheet.correct[i])
            ++counts.right;
        else
            ++counts.wrong;
    }
    return counts;
}

std::string FormatGrade(std::int64_t numerator, std::int64_t denominator) {
    // The sign is moved onto the numerator so that q is positive below. For example, (4, -3)
    // becomes (-4, 3).
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    std::string text = numerator < 0 ? "-" : "";
    // The magnitude is formatted and the sign is prefixed, so truncation goes toward zero. For
    // -4/3, 400/3 gives 133 hundredths, so the text is "-1,33", not "-1,34".
    const std::uint64_t p = numerator < 0 ? static_cast<std::uint64_t>(-numerator)
                                          : static_cast<std::uint64_t>(numerator);
    const auto q = static_cast<std::uint64_t>(denominator);
    // Unsigned integer division does the truncation. For 62/3, 6200/3 = 2066 hundredths, which
    // becomes "20" and "66".
    const std::uint64_t hundredths = p * 100 / q; // truncated
    text += std::to_string(hundredths / 100);
    text += ',';
    const std::uint64_t cents = hundredths % 100;
    // Hundredths below ten get a leading zero: 1/20 gives 5 hundredths, shown as "0,05".
    if (cents < 10)
        text += '0';
    text += std::to_string(cents);
    return text;
}

namespace {

// Accepts only one to nine ASCII digits, with no sign and no spaces. Nine digits keep the value
// below 10^9, so the accumulation cannot overflow int.
std::optional<int> Divisor(std::string_view text) {
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // An all-zero text such as "0" or "000" parses to 0 and is rejected, just like a non-digit.
    if (value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

bool IsValidDivisor(std::string_view divisorText) {
    return Divisor(divisorText).has_value();
}

std::string InvalidDivisorMessage(std::string_view divisorText) {
    return "\n\"" + Cp1252ToUtf8(divisorText) +
           "\" no es un número válido: escribe un número entero mayor que 0.";
}

std::optional<Grades> ComputeGrades(int n, int right, int wrong, bool penalty,
                                    std::string_view divisorText) {
    // An empty test gives nothing to show. This check comes before the divisor is looked at, so n
    // = 0 returns nullopt even with a valid divisor.
    if (n <= 0)
        return std::nullopt;
    std::int64_t d = 1;
    // Without the penalty, d stays 1 and the net grade is simply the right count.
    std::int64_t netNumerator = right; // net = netNumerator / d, exactly
    if (penalty) {
        const std::optional<int> divisor = Divisor(divisorText);
        if (!divisor)
            return std::nullopt;
        d = *divisor;
        // The net grade right - wrong/d is kept exact as (right*d - wrong)/d in 64 bits. For 28
        // right, 22 wrong and d = 3, this is 62/3, shown as "20,66".
        netNumerator = static_cast<std::int64_t>(right) * d - wrong;
    }
    Grades grades;
    grades.net = FormatGrade(netNumerator, d);
    // The grade over ten is net*10/n, written as netNumerator*10 / (d*n). Continuing the example,
    // 620/150 gives "4,13".
    grades.overTen = FormatGrade(netNumerator * 10, d * n);
    return grades;
}

int CertaintyMark(bool right, std::uint8_t certainty) {
    static constexpr int kRight[] = {1, 2, 3};
    static constexpr int kWrong[] = {0, -2, -6};
    // A certainty of 0 (none given) or any value outside 1..3 earns 0, whether the answer is right
    // or wrong.
    if (certainty < 1 || certainty > 3)
        return 0;
    return right ? kRight[certainty - 1] : kWrong[certainty - 1];
}

void CountCertainty(CertaintyLevels& levels, bool right, std::uint8_t certainty) {
    // Answers without a valid certainty are not counted at any level.
    if (certainty < 1 || certainty > 3)
        return;
    CertaintyLevel& level = levels[certainty - 1];
    ++level.answered;
    if (right)
        ++level.right;
}

std::string CertaintyScoreText(int score, int questions) {
    // The maximum is 3 per question. A negative question count is treated as 0, so the maximum
    // never goes below zero.
    return "Puntuación por seguridad: " + std::to_string(score) + " de " +
           std::to_string(3 * std::max(questions, 0)) + " posibles";
}

std::string CertaintySharesText(const CertaintyLevels& levels) {
    static constexpr const char* kNames[] = {"dudo", "creo", "seguro"};
    std::string text = "Aciertos según tu seguridad:";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const CertaintyLevel& level = levels[i];
        text += i == 0 ? " " : ", ";
        text += kNames[i];
        // A level with no answers is named as such, which also avoids dividing by zero below.
        if (level.answered <= 0) {
            text += " sin respuestas";
            continue;
        }
        // The percentage is rounded half up using integer arithmetic. For 2 right of 3, (200 +
        // 1)/3 = 67.
        const int percent = (level.right * 100 + level.answered / 2) / level.answered;
        text += " " + std::to_string(percent) + " % (" + std::to_string(level.right) + " de " +
                std::to_string(level.answered) + ")";
    }
    return text;
}

} // namespace vexamo
