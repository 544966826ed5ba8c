#include "learning/FailedTest.h"

#include "learning/FailedQuestions.h"
#include "learning/SubjectKeys.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace vexamo {

FailedDrawResult DrawFailedTest(LearningStore& store, const FailedTestOptions& options,
                                RandomSource& random, TestPlan& plan) {
    FailedDrawResult result;
    if (options.target <= 0) {
        result.status = FailedDrawStatus::NothingSelected;
        return result;
    }
    RowQuery query;
    query.user = options.keys.empty() || options.keysUser.empty() ? options.user : options.keysUser;
    std::unordered_map<std::string, std::size_t> subjectOf; // name -> place in options.subjects
    for (std::size_t i = 0; i < options.subjects.size(); ++i)
        if (subjectOf.try_emplace(options.subjects[i].name, i).second)
            query.subjects.push_back(options.subjects[i].name);
    std::vector<AnswerRow> rows;
    if (!query.subjects.empty() && !store.Rows(query, rows)) {
        result.status = FailedDrawStatus::StoreFailed;
        result.error = store.ErrorText();
        return result;
    }

    struct Candidate {
        FailedQuestion question;
        std::size_t place; // in options.subjects
    };
    std::vector<Candidate> candidates;
    const auto add = [&](FailedQuestion q) {
        const auto it = subjectOf.find(q.subject);
        if (it != subjectOf.end())
            candidates.push_back({std::move(q), it->second});
    };
    if (options.keys.empty()) {
        for (FailedQuestion& q : FailedQuestions(rows))
            add(std::move(q));
    } else {
        // The latest row of each key says where it was; rows come in time order.
        std::unordered_map<std::string_view, const AnswerRow*> latest;
        for (const AnswerRow& row : rows)
            latest[row.questionKey] = &row;
        std::unordered_set<std::string_view> taken;
        for (const std::string& key : options.keys) {
            const auto it = latest.find(key);
            if (it != latest.end() && taken.insert(key).second)
                add({key, it->second->subject, it->second->questionNumber,
                     it->second->answeredAtMs});
        }
    }
    result.failed = static_cast<int>(candidates.size());
    const int wanted = std::min<int>(options.target, result.failed);
    if (wanted > kMaxTestQuestions) {
        result.status = FailedDrawStatus::TooMany;
        return result;
    }

    std::vector<std::optional<QuestionFinder>> finders(options.subjects.size());
    std::vector<PlacedSlot> drawn;
    // Random picks without replacement; a question no longer found gives way to another.
    while (static_cast<int>(drawn.size()) < wanted && !candidates.empty()) {
        const std::size_t i = random.Below(static_cast<std::uint32_t>(candidates.size()));
        std::swap(candidates[i], candidates.back());
        const Candidate c = std::move(candidates.back());
        candidates.pop_back();
        std::optional<QuestionFinder>& finder = finders[c.place];
        if (!finder)
            finder.emplace(&store, options.subjects[c.place].name, options.subjects[c.place].paths);
        const std::optional<std::uint32_t> n =
            finder->Find(c.question.questionKey, c.question.questionNumber);
        if (!n)
            continue;
        const TestSlot slot{options.subjects[c.place].subject, static_cast<std::int32_t>(*n)};
        const bool twice = std::any_of(drawn.begin(), drawn.end(), [&](const PlacedSlot& d) {
            return d.slot.subjectNumber == slot.subjectNumber &&
                   d.slot.questionNumber == slot.questionNumber;
        });
        if (!twice)
            drawn.push_back({c.place, slot});
    }
    for (const auto& finder : finders)
        result.subjectsKeyed += finder && finder->Keyed() ? 1 : 0;
    if (drawn.empty()) {
        result.status = FailedDrawStatus::NoneFailed;
        return result;
    }
    // Grouped, shown subject after subject; otherwise in a random order.
    plan = PlanOfDrawn(std::move(drawn), options.grouping, options.grouping, random);
    result.drawn = plan.length;
    return result;
}

} // namespace vexamo
