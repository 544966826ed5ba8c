/*
 * Turns one stored test's counts into percentages and a mark, reads the penalty field's text as a
 * divisor, and replays a user's entries oldest first with a running average. Each replay Step gets
 * its figures from ComputeEntryFigures; Start resets the pass and Next advances it one entry.
 */
#include "users/HistoryFigures.h"

#include <algorithm>
#include <cassert>

namespace vexamo {

EntryFigures ComputeEntryFigures(const HistoryEntry& entry, bool penalty, int divisor) {
    const int presented = entry.presented;
    if (presented == 0)
        return {};
    const int right = entry.right;
    const int wrong = entry.wrong;
    EntryFigures f;
    f.correctPercent = right * 100 / presented;
    f.wrongPercent = wrong * 100 / presented;
    // Wrong answers cost whole right ones: 7 right and 3 wrong with divisor 3 give 7 - 1 = 6,
    // while 2 wrong would cost none.
    f.mark = penalty ? right - wrong / std::max(divisor, kMinPenaltyDivisor) : right;
    f.markOver100 = f.mark * 100 / presented;
    return f;
}

std::optional<int> ParsePenaltyDivisor(std::string_view text) {
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < kMinPenaltyDivisor || value > kMaxPenaltyDivisor)
        return std::nullopt;
    return value;
}

void HistoryReplay::Start(std::vector<HistoryEntry> entries) {
    entries_ = std::move(entries);
    next_ = 0;
    sum_ = 0;
}

HistoryReplay::Step HistoryReplay::Next(bool penalty, int divisor) {
    assert(!Finished());
    Step step;
    step.figures = ComputeEntryFigures(entries_[static_cast<std::size_t>(next_)], penalty, divisor);
    sum_ += step.figures.markOver100;
    ++next_;
    step.drawn = next_;
    // sum_ is 64-bit, so adding cannot overflow; the division truncates toward zero.
    step.average = static_cast<int>(sum_ / next_);
    return step;
}

} // namespace vexamo
