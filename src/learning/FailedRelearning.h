#pragma once
// The order of a "Preguntas falladas" test: every question once, in the plan's order, and each
// question answered wrong or left blank shown again later, with at least kRelearnGap others in
// between (or at the end, when fewer are left), until it is answered right once. Only the first
// showing counts for the grade; the others are practice. Core: no Qt.

#include <cstddef>
#include <optional>
#include <vector>

namespace vexamo {

inline constexpr int kRelearnGap = 3;

struct Turn {
    int position = 0;    // screen position in the plan
    bool repeat = false; // shown again after a wrong or blank answer
    bool operator==(const Turn&) const = default;
};

class RelearningQueue {
  public:
    // Positions 0 .. length-1. Without `requeue` a wrong answer does not come back, so the turns
    // are exactly the positions in order.
    RelearningQueue(int length, bool requeue);

    // The turn on screen; nullopt once every turn has been taken.
    std::optional<Turn> Current() const;
    // The current turn was answered: right, or wrong / blank (it comes back). Moves on.
    void Answer(bool right);
    bool Done() const { return next_ >= turns_.size(); }
    // Every turn, taken and to come, in order.
    const std::vector<Turn>& Turns() const { return turns_; }

  private:
    std::vector<Turn> turns_;
    std::size_t next_ = 0;
    bool requeue_;
};

} // namespace vexamo
