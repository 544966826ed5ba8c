#pragma once
// The forecast of a real exam's mark from a user's answers to questions seen for the first time
// (a question seen before measures the memory of that question, and would make the forecast
// too kind). Per subject, the shares of right, wrong and blank answers have a Dirichlet
// posterior; the exam's net mark is the exact convolution over the subjects of the
// Dirichlet-multinomial counts of each. Core: no Qt.

#include "learning/LearningStore.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vexamo {

// What an exam draws from one subject.
struct SubjectDraw {
    std::string subject;
    int questions = 0;
};

struct AnswerTally {
    int right = 0;
    int wrong = 0;
    int blank = 0;
    int Total() const { return right + wrong + blank; }
};

// The first answer to each question (by key) in `rows`, tallied by subject. Rows in time order.
std::map<std::string, AnswerTally> FirstSeenTallies(std::span<const AnswerRow> rows);

// The expected chance of a right answer to a question of `subject` never seen: the posterior
// mean of the subject's share right, drawn towards the share over every subject.
double FirstSeenChance(const std::map<std::string, AnswerTally>& firstSeen,
                       const std::string& subject);

// Below this many first-seen answers the window says "Todavía faltan datos".
inline constexpr int kForecastMinimumAnswers = 100;

class ExamForecast {
  public:
    // `divisor` is N of "one right answer per N wrong"; 0 or less: no penalty.
    ExamForecast(std::vector<SubjectDraw> exam, int divisor,
                 const std::map<std::string, AnswerTally>& firstSeen);

    int Questions() const { return questions_; }
    int FirstSeenAnswers() const { return answers_; }
    bool EnoughData() const { return answers_ >= kForecastMinimumAnswers; }
    int MissingAnswers() const { return EnoughData() ? 0 : kForecastMinimumAnswers - answers_; }

    // The mark over 10 (net × 10 / questions) at the given quantile (0.5: the median).
    double MarkAt(double quantile) const;
    double Median() const { return MarkAt(0.5); }
    double Low() const { return MarkAt(0.1); } // the 80 % interval
    double High() const { return MarkAt(0.9); }
    // The chance of a mark over 10 at or above `passMark`.
    double PassChance(double passMark) const;
    double ExpectedMark() const;

    // The distribution of the net points in units of 1/N (of 1 without a penalty), from
    // Lowest(): pmf[i] is the chance of Lowest() + i units.
    const std::vector<double>& Distribution() const { return pmf_; }
    std::int64_t Lowest() const { return lowest_; }
    double MarkOfUnits(std::int64_t units) const;

  private:
    int questions_ = 0;
    int answers_ = 0;
    std::int64_t unitsPerPoint_ = 1;
    std::int64_t lowest_ = 0;
    std::vector<double> pmf_;
};

// How the forecasts made before each of the user's past general tests of an exam type fared:
// the tests whose forecast had enough data, and those whose mark fell inside its 80 % interval.
struct ForecastCheck {
    int tests = 0;
    int inside = 0;
};
// `rows` are one user's rows in time order. A past test is judged against a forecast for its
// own composition (its questions per subject), made from the first-seen answers before it.
ForecastCheck CheckPastForecasts(std::span<const AnswerRow> rows, std::string_view examType,
                                 int divisor);

// The forecast at the end of each week (7 days from the first row), for the chart.
struct ForecastPoint {
    std::int64_t atMs = 0;
    double low = 0;
    double median = 0;
    double high = 0;
    bool enoughData = false;
};
std::vector<ForecastPoint> ForecastOverWeeks(std::span<const AnswerRow> rows,
                                             const std::vector<SubjectDraw>& exam, int divisor,
                                             std::int64_t nowMs);

} // namespace vexamo
