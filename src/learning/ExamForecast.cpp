/*
 * Forecasts an exam's mark from the first answer a user gave to each question, and checks and
 * charts those forecasts. FirstSeenTallies turns answer rows into right, wrong and blank counts
 * per subject. ExamForecast takes those counts and the exam's questions per subject, builds each
 * subject's Dirichlet-multinomial distribution of net units, and convolves them into one
 * distribution. MarkAt, PassChance and ExpectedMark read that distribution through MarkOfUnits.
 * CheckPastForecasts and ForecastOverWeeks build each forecast from a prefix of the same rows, so
 * only answers given before a test or before a week's end feed it.
 */
#include "learning/ExamForecast.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vexamo {

namespace {

// How many answers the prior of a subject is worth. A subject without answers of its own is
// forecast from the user's answers to every subject; one with few is drawn towards them.
constexpr double kPriorStrength = 20.0;

// Full discrete convolution over consecutive integer values: out[k] sums a[i]·b[k−i], so out's
// first entry belongs to the sum of both lowest values; e.g. {0.5, 0.5} with {0.5, 0.5} gives
// {0.25, 0.5, 0.25}. Zero entries of a are skipped, which saves work on unit values a penalised
// subject cannot reach.
std::vector<double> Convolve(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == 0.0)
            continue;
        for (std::size_t j = 0; j < b.size(); ++j)
            out[i + j] += a[i] * b[j];
    }
    return out;
}

} // namespace

std::map<std::string, AnswerTally> FirstSeenTallies(std::span<const AnswerRow> rows) {
    std::map<std::string, AnswerTally> tallies;
    std::set<std::string> seen;
    for (const AnswerRow& row : rows) {
        // The insert fails for a key already seen, so each question counts once, by its earliest
        // row when rows are in time order.
        if (!seen.insert(row.questionKey).second)
            continue;
        AnswerTally& t = tallies[row.subject];
        if (row.IsBlank())
            ++t.blank;
        else if (row.IsRight())
            ++t.right;
        else
            ++t.wrong;
    }
    return tallies;
}

double FirstSeenChance(const std::map<std::string, AnswerTally>& firstSeen,
                       const std::string& subject) {
    AnswerTally all;
    for (const auto& [name, t] : firstSeen) {
        all.right += t.right;
        all.wrong += t.wrong;
        all.blank += t.blank;
    }
    // The pooled share right, with one pseudo-answer added to each of the three outcomes, scaled
    // to kPriorStrength answers: with 60 right of 100 overall, prior = 20·61/103 ≈ 11.84.
    const double prior = kPriorStrength * (all.right + 1.0) / (all.Total() + 3.0);
    AnswerTally own;
    if (const auto it = firstSeen.find(subject); it != firstSeen.end())
        own = it->second;
    // A subject with 3 right of 5 then gets (3 + 11.84)/25 ≈ 0.59, and a subject with no answers
    // gets prior/20 = 61/103, the smoothed pooled share.
    return (own.right + prior) / (own.Total() + kPriorStrength);
}

ExamForecast::ExamForecast(std::vector<SubjectDraw> exam, int divisor,
                           const std::map<std::string, AnswerTally>& firstSeen) {
    // A divisor of 0 or less gives one unit per point, so the units count right answers alone.
    unitsPerPoint_ = divisor > 0 ? divisor : 1;
    AnswerTally all;
    // Draws with a negative count add nothing to questions_. Unlike FirstSeenChance, the pooled
    // counts here cover only the subjects the exam draws on, and a subject's tally is added once
    // for every draw that names it.
    for (const SubjectDraw& draw : exam) {
        questions_ += std::max(draw.questions, 0);
        const auto it = firstSeen.find(draw.subject);
        if (it != firstSeen.end()) {
            all.right += it->second.right;
            all.wrong += it->second.wrong;
            all.blank += it->second.blank;
        }
    }
    // Several draws from one subject share its answers: count each subject's answers once.
    std::set<std::string> counted;
    for (const SubjectDraw& draw : exam) {
        const auto it = firstSeen.find(draw.subject);
        if (it != firstSeen.end() && counted.insert(draw.subject).second)
            answers_ += it->second.Total();
    }
    // The three pseudo-counts add up to exactly kPriorStrength. For example, 60 right, 30 wrong
    // and 10 blank give 20·61/103, 20·31/103 and 20·11/103.
    const double total = all.Total() + 3.0;
    const double priorRight = kPriorStrength * (all.right + 1.0) / total;
    const double priorWrong = kPriorStrength * (all.wrong + 1.0) / total;
    const double priorBlank = kPriorStrength * (all.blank + 1.0) / total;

    const bool penalty = divisor > 0;
    const std::int64_t n = unitsPerPoint_;
    // The running distribution starts as certainty of 0 units, so an exam with no positive draw
    // keeps {1.0} at 0.
    std::vector<double> pmf{1.0};
    std::int64_t lowest = 0;
    for (const SubjectDraw& draw : exam) {
        const int q = draw.questions;
        if (q <= 0)
            continue;
        AnswerTally own;
        if (const auto it = firstSeen.find(draw.subject); it != firstSeen.end())
            own = it->second;
        const double a1 = priorRight + own.right;
        const double a2 = priorWrong + own.wrong;
        const double a3 = priorBlank + own.blank;
        // The posterior pseudo-counts are the prior plus the subject's own answers, so a is at
        // least kPriorStrength and every lgamma argument stays positive.
        const double a = a1 + a2 + a3;
        // Units of this subject: right·N − wrong, from −q to q·N (right alone without a penalty).
        const std::int64_t low = penalty ? -q : 0;
        const std::int64_t high = penalty ? static_cast<std::int64_t>(q) * n : q;
        // For q = 2 and N = 3: low −2, high 6, nine entries. One right and one wrong land at 3 − 1
        // = 2, which is index 4; the values 1, 4 and 5 cannot be reached and stay 0.
        std::vector<double> part(static_cast<std::size_t>(high - low + 1), 0.0);
        // The terms of the Dirichlet-multinomial log probability that do not depend on r, w and b.
        // Working in logs keeps the large gamma values within double range.
        const double common = std::lgamma(q + 1.0) + std::lgamma(a) - std::lgamma(q + a) -
                              std::lgamma(a1) - std::lgamma(a2) - std::lgamma(a3);
        for (int r = 0; r <= q; ++r) {
            for (int w = 0; r + w <= q; ++w) {
                const int b = q - r - w;
                // Summing exp(logP) over every (r, w) with r + w ≤ q gives 1, up to rounding.
                const double logP = common - std::lgamma(r + 1.0) - std::lgamma(w + 1.0) -
                                    std::lgamma(b + 1.0) + std::lgamma(r + a1) +
                                    std::lgamma(w + a2) + std::lgamma(b + a3);
                const std::int64_t units = penalty ? r * n - w : r;
                part[static_cast<std::size_t>(units - low)] += std::exp(logP);
            }
        }
        // Adding each part's low to lowest keeps pmf[i] as the chance of lowest + i units after
        // every convolution.
        pmf = Convolve(pmf, part);
        lowest += low;
    }
    pmf_ = std::move(pmf);
    lowest_ = lowest;
}

// Units are divided by N to give points, then scaled to 10: with N = 3 and 40 questions, 60 units
// are 20 points, a mark of 5.0. Zero questions gives 0 instead of a division by zero.
double ExamForecast::MarkOfUnits(std::int64_t units) const {
    if (questions_ <= 0)
        return 0;
    return static_cast<double>(units) / static_cast<double>(unitsPerPoint_) * 10.0 / questions_;
}

double ExamForecast::MarkAt(double quantile) const {
    double cumulative = 0;
    for (std::size_t i = 0; i < pmf_.size(); ++i) {
        cumulative += pmf_[i];
        // The tolerance stops rounding in the running sum from pushing a quantile one value too
        // high.
        if (cumulative >= quantile - 1e-12)
            return MarkOfUnits(lowest_ + static_cast<std::int64_t>(i));
    }
    // Reached only when rounding leaves the total just below the quantile; the highest value is
    // used.
    return MarkOfUnits(lowest_ + static_cast<std::int64_t>(pmf_.size()) - 1);
}

double ExamForecast::PassChance(double passMark) const {
    double chance = 0;
    for (std::size_t i = 0; i < pmf_.size(); ++i)
        if (MarkOfUnits(lowest_ + static_cast<std::int64_t>(i)) >= passMark - 1e-9)
            chance += pmf_[i];
    // Capped because the sum of rounded chances can slightly exceed 1.
    return std::min(chance, 1.0);
}

double ExamForecast::ExpectedMark() const {
    double mean = 0;
    for (std::size_t i = 0; i < pmf_.size(); ++i)
        mean += pmf_[i] * MarkOfUnits(lowest_ + static_cast<std::int64_t>(i));
    return mean;
}

ForecastCheck CheckPastForecasts(std::span<const AnswerRow> rows, std::string_view examType,
                                 int divisor) {
    // The rows of each general test of the exam type, in the order the tests began.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::size_t>> tests;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AnswerRow& row = rows[i];
        // Only general-mode rows of this exam type count.
        if (row.mode != LearningMode::General || row.examType != examType)
            continue;
        auto& members = tests[row.testId];
        // A test's id is recorded at its first row, so the tests are taken in the order they
        // began.
        if (members.empty())
            order.push_back(row.testId);
        members.push_back(i);
    }
    ForecastCheck check;
    for (const std::string& id : order) {
        const auto& members = tests[id];
        // Indices in members rise, so this is the test's earliest row.
        const std::size_t first = members.front();
        // The test's composition and its mark, from the last answer at each position: a
        // general test has one row a position unless its answers were changed going back, and
        // then the last is the one graded.
        std::map<std::int32_t, std::size_t> lastAt;
        for (std::size_t i : members)
            lastAt[rows[i].position] = i;
        std::map<std::string, int> perSubject;
        int right = 0, wrong = 0;
        for (const auto& [position, i] : lastAt) {
            const AnswerRow& row = rows[i];
            ++perSubject[row.subject];
            if (row.IsRight())
                ++right;
            else if (!row.IsBlank())
                ++wrong;
        }
        std::vector<SubjectDraw> exam;
        for (const auto& [subject, count] : perSubject)
            exam.push_back({subject, count});
        // Only rows before the test's first row feed the forecast, so the test's own answers never
        // count toward it.
        const ExamForecast forecast(exam, divisor, FirstSeenTallies(rows.first(first)));
        if (!forecast.EnoughData() || forecast.Questions() == 0)
            continue;
        // For example, 30 right and 9 wrong with divisor 3 give a net of 27; over 40 questions
        // that is a mark of 6.75.
        const double net = divisor > 0 ? right - static_cast<double>(wrong) / divisor : right;
        const double mark = net * 10.0 / forecast.Questions();
        ++check.tests;
        if (mark >= forecast.Low() - 1e-9 && mark <= forecast.High() + 1e-9)
            ++check.inside;
    }
    return check;
}

std::vector<ForecastPoint> ForecastOverWeeks(std::span<const AnswerRow> rows,
                                             const std::vector<SubjectDraw>& exam, int divisor,
                                             std::int64_t nowMs) {
    std::vector<ForecastPoint> points;
    if (rows.empty())
        return points;
    constexpr std::int64_t kWeekMs = 7LL * 86'400'000;
    constexpr std::int64_t kMostWeeks = 52;
    // The first point falls one week after the first row.
    std::int64_t start = rows.front().answeredAtMs + kWeekMs;
    // The start moves forward by whole weeks until it lies between 51 and 52 weeks before now,
    // staying on the same weekly grid; for example, 100.5 weeks becomes 51.5 weeks after a move of
    // 49 weeks.
    if (nowMs - start > kMostWeeks * kWeekMs) // only the last year
        start += ((nowMs - start) / kWeekMs - (kMostWeeks - 1)) * kWeekMs;
    std::size_t end = 0;
    // The loop stops at the first week end at or after nowMs, and that point is clamped to nowMs,
    // so the last point is at now.
    for (std::int64_t at = start;; at += kWeekMs) {
        const std::int64_t until = std::min(at, nowMs);
        // end only moves forward, so rows must be in time order; each point uses the rows strictly
        // before until, including those before start.
        while (end < rows.size() && rows[end].answeredAtMs < until)
            ++end;
        const ExamForecast forecast(exam, divisor, FirstSeenTallies(rows.first(end)));
        points.push_back(
            {until, forecast.Low(), forecast.Median(), forecast.High(), forecast.EnoughData()});
        if (at >= nowMs)
            break;
    }
    return points;
}

} // namespace vexamo
