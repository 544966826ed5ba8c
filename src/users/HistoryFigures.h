#pragma once
// The figures the history window draws for each stored test: percentages of correct and wrong
// answers, the mark (penalised or not), the mark over 100 and the running average. Integer
// division throughout, truncating toward zero; sums in 64 bits. Windowless.

#include "users/UsersFile.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vexamo {

inline constexpr int kMinPenaltyDivisor = 1;
inline constexpr int kMaxPenaltyDivisor = 100;

struct EntryFigures {
    int correctPercent = 0;
    int wrongPercent = 0;
    int mark = 0;        // right, less wrong / N when penalised; may be negative
    int markOver100 = 0; // may be negative too: the charts clamp, the average does not
    bool operator==(const EntryFigures&) const = default;
};

// An entry with nothing presented (only a damaged file holds one) gives all zeros: every
// percentage would divide by it. A divisor below 1 is taken as 1, so nothing divides by 0.
EntryFigures ComputeEntryFigures(const HistoryEntry& entry, bool penalty, int divisor);

// The penalty field's text as a divisor: digits only, 1 to 100; nullopt otherwise.
std::optional<int> ParsePenaltyDivisor(std::string_view text);

// One pass over a user's entries, oldest first, as the window's animation draws them.
class HistoryReplay {
  public:
    struct Step {
        EntryFigures figures;
        int average = 0; // of the marks over 100 of the entries drawn so far, this one included
        int drawn = 0;   // entries drawn so far, this one included
    };

    void Start(std::vector<HistoryEntry> entries);
    void Clear() { Start({}); }

    int Count() const { return static_cast<int>(entries_.size()); }
    int Drawn() const { return next_; }
    bool Finished() const { return next_ >= Count(); }
    // Draws the next entry. Call only while !Finished().
    Step Next(bool penalty, int divisor);

  private:
    std::vector<HistoryEntry> entries_;
    int next_ = 0;
    std::int64_t sum_ = 0;
};

} // namespace vexamo
