#include "learning/FailedRelearning.h"

#include <algorithm>

namespace vexamo {

RelearningQueue::RelearningQueue(int length, bool requeue) : requeue_(requeue) {
    for (int p = 0; p < length; ++p)
        turns_.push_back(Turn{p, false});
}

std::optional<Turn> RelearningQueue::Current() const {
    if (Done())
        return std::nullopt;
    return turns_[next_];
}

void RelearningQueue::Answer(bool right) {
    if (Done())
        return;
    const Turn turn = turns_[next_];
    ++next_;
    if (right || !requeue_)
        return;
    // kRelearnGap other turns in between when there are that many left; otherwise at the end.
    const std::size_t at = std::min(next_ + kRelearnGap, turns_.size());
    turns_.insert(turns_.begin() + static_cast<std::ptrdiff_t>(at), Turn{turn.position, true});
}

} // namespace vexamo
