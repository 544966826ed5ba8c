/*
 * Plans the day's review from answer rows. DueQuestions replays each question's rows through the
 * memory model and keeps those whose recall has fallen below the retention. NewQuestionsLeftToday
 * counts questions first met on the current UTC day against the daily allowance. ShareOut splits a
 * count over the exam's subjects by largest remainder.
 */
#include "learning/ReviewPlan.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vexamo {

double ClampRetention(double retention) {
    if (!std::isfinite(retention))
        return kDefaultRetention;
    return std::clamp(retention, kLowestRetention, kHighestRetention);
}

std::vector<DueQuestion> DueQuestions(std::span<const AnswerRow> rows,
                                      const std::set<std::string>& subjects, std::int64_t nowMs,
                                      double retention, const Fsrs& model) {
    struct Known {
        MemoryState state;
        const AnswerRow* last = nullptr;
    };
    std::map<std::string, Known> known;
    for (const AnswerRow& row : rows) {
        // Each row folds into its question's state in the order the rows come; a question's first
        // row starts from a default MemoryState.
        Known& k = known[row.questionKey];
        k.state = model.Review(k.state, GradeOfRow(row), row.answeredAtMs);
        // Points into `rows`, which outlives `known`, so the subject and answer count of the
        // latest row stay readable below.
        k.last = &row;
    }
    std::vector<DueQuestion> due;
    for (const auto& [key, k] : known) {
        if (!subjects.empty() && !subjects.contains(k.last->subject))
            continue;
        const double recall = model.RecallAt(k.state, nowMs);
        if (recall < retention)
            due.push_back({key, k.last->subject, recall, k.last->answerCount});
    }
    std::sort(due.begin(), due.end(), [](const DueQuestion& a, const DueQuestion& b) {
        return a.recall != b.recall ? a.recall < b.recall : a.key < b.key;
    });
    return due;
}

int NewQuestionsLeftToday(std::span<const AnswerRow> rows, std::int64_t nowMs, int perDay) {
    const std::int64_t today = UtcDayOf(nowMs);
    std::set<std::string> seenBefore;
    std::set<std::string> firstToday;
    // A question counts for today only if its first row in the span falls on today; later rows of
    // an already recorded question are skipped.
    for (const AnswerRow& row : rows) {
        if (seenBefore.contains(row.questionKey) || firstToday.contains(row.questionKey))
            continue;
        if (UtcDayOf(row.answeredAtMs) == today)
            firstToday.insert(row.questionKey);
        else
            seenBefore.insert(row.questionKey);
    }
    return std::max(perDay - static_cast<int>(firstToday.size()), 0);
}

std::vector<int> ShareOut(int count, std::span<const SubjectDraw> exam) {
    std::vector<int> shares(exam.size(), 0);
    long long total = 0;
    for (const SubjectDraw& d : exam)
        total += std::max(d.questions, 0);
    if (total == 0 || count <= 0)
        return shares;
    std::vector<std::pair<long long, std::size_t>> remainders; // (remainder, index)
    int given = 0;
    for (std::size_t i = 0; i < exam.size(); ++i) {
        // Example: count 5 over questions 3, 3, 1 (total 7) gives exact 15, 15, 5, floors 2, 2, 0
        // and remainders 1, 1, 5.
        const long long exact = static_cast<long long>(count) * std::max(exam[i].questions, 0);
        shares[i] = static_cast<int>(exact / total);
        given += shares[i];
        remainders.push_back({exact % total, i});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Continuing the example, index 2 has the largest remainder and gets the one missing unit,
    // giving 2, 2, 1.
    for (std::size_t j = 0; given < count && j < remainders.size(); ++j, ++given)
        ++shares[remainders[j].second];
    return shares;
}

} // namespace vexamo
