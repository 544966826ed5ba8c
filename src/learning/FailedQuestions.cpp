/*
 * Keeps each user's set of failed questions. A question joins the set when it is answered wrong or
 * left blank. It leaves after two right answers since the last failure, given on different UTC
 * days and in different tests. FailedQuestions replays rows in time order to find the set.
 * UpdateFailedEntry, UpdateFailedEntries and RebuildFailedSet write that set into a
 * FailedSetTable, where each subject's members hold numbered slots that TakeOut and PutIn keep
 * filled from 0.
 */
#include "learning/FailedQuestions.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>

namespace vexamo {

namespace {

struct Progress {
    std::size_t order = 0; // first row's place, for a stable result
    bool failed = false;
    // (day, test) of the right answers since the last failure.
    std::vector<std::pair<std::int64_t, const std::string*>> rights;
    // last and the test pointers in rights point into the rows span, so they are valid only while
    // its storage lives.
    const AnswerRow* last = nullptr;
};

// For example, ms = −1 gives day −1, not day 0.
std::int64_t UtcDay(std::int64_t ms) {
    // Floor division: a time before 1970 belongs to the day before, not to day 0.
    return ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
}

} // namespace

std::vector<FailedQuestion> FailedQuestions(std::span<const AnswerRow> rows) {
    std::vector<std::size_t> byTime(rows.size());
    std::iota(byTime.begin(), byTime.end(), 0);
    // The stable sort keeps rows with equal times in their input order.
    std::stable_sort(byTime.begin(), byTime.end(), [&](std::size_t a, std::size_t b) {
        return rows[a].answeredAtMs < rows[b].answeredAtMs;
    });

    // Keys are views into the rows' questionKey strings.
    std::unordered_map<std::string_view, Progress> progress;
    progress.reserve(rows.size());
    for (std::size_t i : byTime) {
        const AnswerRow& row = rows[i];
        auto [it, fresh] = progress.try_emplace(row.questionKey);
        Progress& p = it->second;
        if (fresh)
            p.order = i;
        // byTime follows time, not index, so the minimum keeps the smallest input index among the
        // key's rows.
        p.order = std::min(p.order, i);
        p.last = &row;
        // A blank counts as a failure, just as a wrong answer does, and discards the right answers
        // gathered so far.
        if (!row.IsRight()) {
            p.failed = true;
            p.rights.clear();
            continue;
        }
        if (!p.failed)
            continue;
        const std::int64_t day = UtcDay(row.answeredAtMs);
        // Right answers on day 5 in test A, then on day 5 in test B, are both recorded. A right
        // answer on day 6 in test B then pairs with the day-5 answer from test A, so the question
        // leaves the set.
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
    // Sorting by order lists the results by each question's first row in the input.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FailedQuestion> result;
    result.reserve(found.size());
    for (auto& [order, question] : found)
        result.push_back(std::move(question));
    return result;
}

namespace {

bool TakeOut(FailedSetTable& table, const std::string& user, const std::string& key,
             const FailedEntry& member) {
    int count = 0; // one past the highest slot left
    if (!table.Remove(user, key) || !table.MemberCount(user, member.subject, count))
        return false;
    // The last member fills the gap, unless the one taken out was the last.
    const int last = count - 1;
    // For example, after slot 1 is removed and count is 5, slot 4 moves into slot 1. If slot 4
    // itself was removed, count is 4 and last is 3, below 4, so nothing moves. The function
    // returns false at the first table call that fails.
    return last < member.slot || table.MoveSlot(user, member.subject, last, member.slot);
}

bool PutIn(FailedSetTable& table, const std::string& user, const FailedQuestion& question) {
    FailedEntry entry{question.questionKey, question.subject, question.questionNumber, 0};
    // The new member takes the subject's current count as its slot, so it is appended after the
    // others.
    return table.MemberCount(user, question.subject, entry.slot) && table.Insert(user, entry);
}

} // namespace

bool UpdateFailedEntry(FailedSetTable& table, const std::string& user, const std::string& key) {
    std::vector<AnswerRow> rows;
    std::optional<FailedEntry> member;
    if (!table.KeyRows(user, key, rows) || !table.Member(user, key, member))
        return false;
    // In the order every reader of the record takes the rows in.
    std::sort(rows.begin(), rows.end(), [](const AnswerRow& a, const AnswerRow& b) {
        return std::tie(a.answeredAtMs, a.testId, a.position) <
               std::tie(b.answeredAtMs, b.testId, b.position);
    });
    const std::vector<FailedQuestion> failed = FailedQuestions(rows);
    // A question that is no longer failed is removed if it was a member.
    if (failed.empty())
        return !member || TakeOut(table, user, key, *member);
    const FailedQuestion& now = failed.front();
    if (!member)
        return PutIn(table, user, now);
    // A change of subject moves the member into the other subject's slots.
    if (member->subject != now.subject)
        return TakeOut(table, user, key, *member) && PutIn(table, user, now);
    // With the same subject the slot is kept, and the number is written only if it changed.
    return member->questionNumber == now.questionNumber ||
           table.SetNumber(user, key, now.questionNumber);
}

bool UpdateFailedEntries(FailedSetTable& table, std::span<const AnswerRow> rows) {
    std::set<std::pair<std::string, std::string>> questions; // (user, key), once each
    for (const AnswerRow& row : rows)
        questions.insert({row.user, row.questionKey});
    for (const auto& [user, key] : questions)
        if (!UpdateFailedEntry(table, user, key))
            return false;
    return true;
}

bool RebuildFailedSet(FailedSetTable& table, const std::string& user) {
    std::vector<AnswerRow> rows;
    if (!table.RemoveUser(user) || !table.UserRows(user, rows))
        return false;
    std::unordered_map<std::string, std::int32_t> counts; // members so far, per subject
    for (const FailedQuestion& q : FailedQuestions(rows)) {
        // Slots start at 0 in each subject and follow the order FailedQuestions returns.
        FailedEntry entry{q.questionKey, q.subject, q.questionNumber, counts[q.subject]++};
        if (!table.Insert(user, entry))
            return false;
    }
    return true;
}

} // namespace vexamo
