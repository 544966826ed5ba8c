#include "learning/FailedQuestions.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace vexamo {

namespace {

struct Progress {
    std::size_t order = 0; // first row's place, for a stable result
    bool failed = false;
    // (day, test) of the right answers since the last failure.
    std::vector<std::pair<std::int64_t, const std::string*>> rights;
    const AnswerRow* last = nullptr;
};

std::int64_t UtcDay(std::int64_t ms) {
    // Floor division: a time before 1970 belongs to the day before, not to day 0.
    return ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
}

} // namespace

std::vector<FailedQuestion> FailedQuestions(std::span<const AnswerRow> rows) {
    std::vector<std::size_t> byTime(rows.size());
    std::iota(byTime.begin(), byTime.end(), 0);
    std::stable_sort(byTime.begin(), byTime.end(), [&](std::size_t a, std::size_t b) {
        return rows[a].answeredAtMs < rows[b].answeredAtMs;
    });

    std::unordered_map<std::string_view, Progress> progress;
    progress.reserve(rows.size());
    for (std::size_t i : byTime) {
        const AnswerRow& row = rows[i];
        auto [it, fresh] = progress.try_emplace(row.questionKey);
        Progress& p = it->second;
        if (fresh)
            p.order = i;
        p.order = std::min(p.order, i);
        p.last = &row;
        if (!row.IsRight()) {
            p.failed = true;
            p.rights.clear();
            continue;
        }
        if (!p.failed)
            continue;
        const std::int64_t day = UtcDay(row.answeredAtMs);
        const bool another = std::any_of(p.rights.begin(), p.rights.end(), [&](const auto& r) {
            return r.first != day && *r.second != row.testId;
        });
        static_assert(kRightDaysToLeave == 2, "the rule looks for one earlier right answer");
        if (another) {
            p.failed = false;
            p.rights.clear();
        } else {
            p.rights.emplace_back(day, &row.testId);
        }
    }

    std::vector<std::pair<std::size_t, FailedQuestion>> found;
    for (const auto& [key, p] : progress)
        if (p.failed)
            found.push_back(
                {p.order, FailedQuestion{std::string(key), p.last->subject, p.last->questionNumber,
                                         p.last->answeredAtMs}});
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FailedQuestion> result;
    result.reserve(found.size());
    for (auto& [order, question] : found)
        result.push_back(std::move(question));
    return result;
}

} // namespace vexamo
