#include "learning/FailedTest.h"

#include "learning/FailedQuestions.h"
#include "learning/SubjectKeys.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace vexamo {

namespace {

struct Candidate {
    std::string key;
    std::int32_t number = -1; // where it was last
    std::size_t place = 0;    // in options.subjects
};

// The questions of `keys` where the latest row of `user` in the chosen subjects names them.
bool GivenKeys(LearningStore& store, const FailedTestOptions& options, const std::string& user,
               const std::unordered_map<std::string, std::size_t>& placeOf,
               std::vector<Candidate>& candidates) {
    RowQuery query;
    query.user = user;
    for (const auto& [name, place] : placeOf)
        query.subjects.push_back(name);
    std::vector<AnswerRow> rows;
    if (!query.subjects.empty() && !store.Rows(query, rows))
        return false;
    // The latest row of each key says where it was; rows come in time order.
    std::unordered_map<std::string_view, const AnswerRow*> latest;
    for (const AnswerRow& row : rows)
        latest[row.questionKey] = &row;
    std::unordered_set<std::string_view> taken;
    for (const std::string& key : options.keys) {
        const auto it = latest.find(key);
        if (it != latest.end() && taken.insert(key).second)
            candidates.push_back(
                {key, it->second->questionNumber, placeOf.at(it->second->subject)});
    }
    return true;
}

} // namespace

FailedDrawResult DrawFailedTest(LearningStore& store, const FailedTestOptions& options,
                                RandomSource& random, TestPlan& plan) {
    FailedDrawResult result;
    if (options.target <= 0) {
        result.status = FailedDrawStatus::NothingSelected;
        return result;
    }
    const auto storeFailed = [&] {
        result.status = FailedDrawStatus::StoreFailed;
        result.error = store.ErrorText();
        return result;
    };
    std::unordered_map<std::string, std::size_t> placeOf; // name -> place in options.subjects
    std::vector<std::size_t> places;                      // each subject's first place
    for (std::size_t i = 0; i < options.subjects.size(); ++i)
        if (placeOf.try_emplace(options.subjects[i].name, i).second)
            places.push_back(i);

    // The candidates, numbered 0 .. count-1: the given keys found, or the members of the
    // failed set of each chosen subject one after another, each fetched only when drawn.
    ReadingTogether reading(store);
    std::vector<Candidate> given;
    std::vector<std::size_t> firstOf; // failed set: where each subject's members begin
    std::size_t count = 0;
    if (!options.keys.empty()) {
        const std::string& user = options.keysUser.empty() ? options.user : options.keysUser;
        if (!GivenKeys(store, options, user, placeOf, given))
            return storeFailed();
        count = given.size();
    } else {
        std::vector<std::string> names;
        for (std::size_t place : places)
            names.push_back(options.subjects[place].name);
        std::vector<int> members;
        if (!store.FailedCounts(options.user, names, members) || members.size() != names.size())
            return storeFailed();
        for (const int m : members) {
            firstOf.push_back(count);
            count += static_cast<std::size_t>(std::max(m, 0));
        }
    }
    // The candidates numbered `picks`, all fetched together; nullopt for one no longer there.
    const auto candidatesAt = [&](const std::vector<std::size_t>& picks,
                                  std::vector<std::optional<Candidate>>& out) {
        out.clear();
        if (!options.keys.empty()) {
            for (const std::size_t i : picks)
                out.emplace_back(given[i]);
            return true;
        }
        std::vector<FailedSlot> slots;
        std::vector<std::size_t> placeOfPick;
        for (const std::size_t i : picks) {
            const std::size_t k = static_cast<std::size_t>(
                std::upper_bound(firstOf.begin(), firstOf.end(), i) - firstOf.begin() - 1);
            slots.push_back(
                {options.subjects[places[k]].name, static_cast<std::int32_t>(i - firstOf[k])});
            placeOfPick.push_back(places[k]);
        }
        std::vector<std::optional<FailedEntry>> entries;
        if (!store.FailedMembers(options.user, slots, entries) || entries.size() != slots.size())
            return false;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            if (entries[j])
                out.emplace_back(Candidate{std::move(entries[j]->questionKey),
                                           entries[j]->questionNumber, placeOfPick[j]});
            else
                out.emplace_back(std::nullopt);
        }
        return true;
    };

    result.failed = static_cast<int>(count);
    const int wanted = std::min<int>(options.target, result.failed);
    if (wanted > kMaxTestQuestions) {
        result.status = FailedDrawStatus::TooMany;
        return result;
    }

    std::vector<std::optional<QuestionFinder>> finders(options.subjects.size());
    std::vector<PlacedSlot> drawn;
    // Random picks without replacement, the pick taking the place of the last candidate left;
    // a question no longer found gives way to another.
    std::unordered_map<std::size_t, std::size_t> moved; // place in the list -> candidate
    const auto at = [&](std::size_t i) {
        const auto it = moved.find(i);
        return it == moved.end() ? i : it->second;
    };
    // Each pick gives at most one question, so the picks still wanted are made and fetched
    // together, and more only for those that gave none.
    std::vector<std::size_t> picks;
    std::vector<std::optional<Candidate>> candidates;
    for (std::size_t left = count; static_cast<int>(drawn.size()) < wanted && left > 0;) {
        picks.clear();
        for (int more = wanted - static_cast<int>(drawn.size()); more > 0 && left > 0;
             --more, --left) {
            const std::size_t i = random.Below(static_cast<std::uint32_t>(left));
            picks.push_back(at(i));
            moved[i] = at(left - 1);
        }
        if (!candidatesAt(picks, candidates))
            return storeFailed();
        for (const std::optional<Candidate>& c : candidates) {
            if (!c)
                continue;
            std::optional<QuestionFinder>& finder = finders[c->place];
            if (!finder)
                finder.emplace(&store, options.subjects[c->place].name,
                               options.subjects[c->place].paths);
            const std::optional<std::uint32_t> n = finder->Find(c->key, c->number);
            if (!n)
                continue;
            const TestSlot slot{options.subjects[c->place].subject, static_cast<std::int32_t>(*n)};
            const bool twice = std::any_of(drawn.begin(), drawn.end(), [&](const PlacedSlot& d) {
                return d.slot.subjectNumber == slot.subjectNumber &&
                       d.slot.questionNumber == slot.questionNumber;
            });
            if (!twice)
                drawn.push_back({c->place, slot});
        }
    }
    for (const auto& finder : finders)
        result.subjectsKeyed += finder && finder->Keyed() ? 1 : 0;
    reading.Finish();
    KeepComputedKeys(store, finders);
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
