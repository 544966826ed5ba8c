/*
 * Computes, from answer rows, each exam subject's right share with a Wilson interval and the
 * points it is expected to cost, and the questions failed most. ExamDrawsOf lists the subjects an
 * exam type includes with how many questions it draws from each. LoadWeakPoints asks the store for
 * one user's rows in those subjects and hands them to ComputeWeakPoints, which tallies every row
 * in one pass, then builds and ranks the subject rows and the failed list.
 */
#include "learning/WeakPoints.h"

#include "bank/Catalogue.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vexamo {

Share WilsonShare(int right, int answers, double z) {
    Share s;
    s.answers = answers;
    s.right = right;
    // With no answers, the share and interval keep their defaults.
    if (answers <= 0)
        return s;
    const double n = answers;
    const double p = right / n;
    const double z2 = z * z;
    // The Wilson score interval: the centre moves the plain share towards one half, more when
    // answers are few.
    const double centre = p + z2 / (2 * n);
    const double half = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    const double scale = 1 + z2 / n;
    s.share = p;
    // Clamped to 0–1 so rounding cannot push a bound outside a share.
    s.low = std::clamp((centre - half) / scale, 0.0, 1.0);
    s.high = std::clamp((centre + half) / scale, 0.0, 1.0);
    return s;
}

std::vector<ExamDraw> ExamDrawsOf(const Catalogue& catalogue, int examType) {
    std::vector<ExamDraw> draws;
    if (examType < 0 || examType >= catalogue.ExamTypeCount())
        return draws;
    const ExamTypeRecord& exam = catalogue.examTypes[static_cast<std::size_t>(examType)];
    for (int i = 0; i < catalogue.SubjectCount(); ++i)
        if (exam.IsIncluded(i))
            draws.push_back(
                {catalogue.subjectNames[static_cast<std::size_t>(i)], exam.QuestionsFor(i)});
    return draws;
}

namespace {

struct Tally {
    int answers = 0;
    int right = 0;
    void Add(bool isRight) {
        ++answers;
        right += isRight ? 1 : 0;
    }
};

struct SubjectTally {
    Tally overall, recent, earlier;
};

// A test of failed questions asks a question again after a wrong answer: (test, key) pairs
// already counted.
struct TestQuestion {
    std::string_view test;
    std::string_view key;
    bool operator==(const TestQuestion&) const = default;
};
struct TestQuestionHash {
    std::size_t operator()(const TestQuestion& q) const {
        const std::hash<std::string_view> h;
        return h(q.test) * 31 + h(q.key);
    }
};

} // namespace

WeakPointsReport ComputeWeakPoints(std::span<const ExamDraw> exam, std::span<const AnswerRow> rows,
                                   std::int64_t nowMs) {
    std::unordered_map<std::string_view, std::size_t> subjectOf;
    for (std::size_t i = 0; i < exam.size(); ++i)
        subjectOf.emplace(exam[i].subject, i); // a repeated name keeps its first row
    std::vector<SubjectTally> tallies(exam.size());

    struct Seen {
        FailedQuestion question;
        std::int64_t latestMs = INT64_MIN;
    };
    std::unordered_map<std::string_view, Seen> questions;
    std::unordered_set<TestQuestion, TestQuestionHash> asked;
    const std::int64_t recentFrom = nowMs - kRecentSpanMs;
    WeakPointsReport report;

    for (const AnswerRow& row : rows) {
        const auto subject = subjectOf.find(row.subject);
        if (subject == subjectOf.end())
            continue;
        // In a test of failed questions, only the first answer to each question in each test
        // counts. The views point into `rows`, which outlives these sets.
        if (row.mode == LearningMode::Failed && !asked.insert({row.testId, row.questionKey}).second)
            continue;
        const bool right = row.IsRight();
        SubjectTally& t = tallies[subject->second];
        t.overall.Add(right);
        (row.answeredAtMs >= recentFrom ? t.recent : t.earlier).Add(right);
        ++report.answers;

        Seen& seen = questions[row.questionKey];
        FailedQuestion& q = seen.question;
        ++q.answers;
        // With >=, a later row with the same time replaces the subject and number taken from an
        // earlier one.
        if (row.answeredAtMs >= seen.latestMs) {
            // The latest row says where the question is now.
            seen.latestMs = row.answeredAtMs;
            q.subject = row.subject;
            q.number = row.questionNumber;
        }
        if (!right) {
            ++q.failures;
            // The latest failure breaks ties between questions with as many failures.
            q.lastFailedMs = std::max(q.lastFailedMs, row.answeredAtMs);
        }
    }

    for (std::size_t i = 0; i < exam.size(); ++i) {
        SubjectWeakness w;
        w.subject = exam[i].subject;
        w.drawn = exam[i].drawn;
        const SubjectTally& t = tallies[i];
        w.overall = WilsonShare(t.overall.right, t.overall.answers);
        w.recent = WilsonShare(t.recent.right, t.recent.answers);
        w.earlier = WilsonShare(t.earlier.right, t.earlier.answers);
        if (w.overall.Known())
            w.expectedLoss = (1 - w.overall.share) * w.drawn;
        report.subjects.push_back(std::move(w));
    }
    // Subjects with a loss come first, larger loss first, then more questions drawn; stable_sort
    // keeps catalogue order among full ties.
    std::stable_sort(report.subjects.begin(), report.subjects.end(),
                     [](const SubjectWeakness& a, const SubjectWeakness& b) {
                         if (a.expectedLoss.has_value() != b.expectedLoss.has_value())
                             return a.expectedLoss.has_value();
                         if (a.expectedLoss && *a.expectedLoss != *b.expectedLoss)
                             return *a.expectedLoss > *b.expectedLoss;
                         return a.drawn > b.drawn;
                     });

    std::vector<FailedQuestion> failed;
    for (auto& [key, seen] : questions)
        if (seen.question.failures > 0) {
            // The key is copied out, because the map's views point into the rows.
            seen.question.key = std::string(key);
            failed.push_back(std::move(seen.question));
        }
    const auto before = [](const FailedQuestion& a, const FailedQuestion& b) {
        if (a.failures != b.failures)
            return a.failures > b.failures;
        if (a.lastFailedMs != b.lastFailedMs)
            return a.lastFailedMs > b.lastFailedMs;
        return a.key < b.key;
    };
    const std::size_t keep = std::min(failed.size(), kMostFailedCount);
    // Only the first kMostFailedCount places are sorted; the rest are cut off below.
    std::partial_sort(failed.begin(), failed.begin() + static_cast<std::ptrdiff_t>(keep),
                      failed.end(), before);
    failed.resize(keep);
    report.mostFailed = std::move(failed);
    return report;
}

bool LoadWeakPoints(LearningStore& store, std::string_view user, std::span<const ExamDraw> exam,
                    std::int64_t nowMs, WeakPointsReport& report, std::string& error) {
    RowQuery query;
    query.user = std::string(user);
    for (const ExamDraw& d : exam)
        query.subjects.push_back(d.subject);
    std::vector<AnswerRow> rows;
    // An empty exam queries nothing and yields an empty report; on a failed read the report is
    // left untouched.
    if (!exam.empty() && !store.Rows(query, rows)) {
        error = store.ErrorText();
        return false;
    }
    report = ComputeWeakPoints(exam, rows, nowMs);
    return true;
}

} // namespace vexamo
