/*
 * Models the memory of a question with 21 weights. Recall is the forgetting curve and IntervalFor
 * is its inverse. Review sends each answer to the first-review, same-day, recall or lapse rule and
 * then updates difficulty. RebuildMemory replays rows through Review for each question key.
 * factor_ is fixed in the constructor from w[20], and same-day reviews are detected by UTC day.
 */
#include "learning/Fsrs.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vexamo {

namespace {

// Every difficulty result passes through here, which keeps it between 1 and 10.
double ClampDifficulty(double d) {
    return std::clamp(d, 1.0, 10.0);
}

} // namespace

std::int64_t UtcDayOf(std::int64_t ms) {
    // Floor division, so times before 1970 fall on the right day too.
    const std::int64_t day = 86'400'000;
    // Plain division would put -1 ms on day 0. Here -((1 + 86399999) / 86400000) gives -1.
    return ms >= 0 ? ms / day : -((-ms + day - 1) / day);
}

// A function-local static is built once, on the first call. Every method reads the weights by
// position, so their order matters.
const FsrsParameters& DefaultFsrsParameters() {
    static const FsrsParameters w{0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                                  0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                                  1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
    return w;
}

// Certainty values other than 1 or 3, such as 0 or 2, give Good.
FsrsGrade GradeOfRow(const AnswerRow& row) {
    if (!row.IsRight())
        return FsrsGrade::Again;
    switch (row.certainty) {
    case 1:
        return FsrsGrade::Hard;
    case 3:
        return FsrsGrade::Easy;
    default:
        return FsrsGrade::Good;
    }
}

// This choice of factor makes Recall(S, S) = (1 + f)^(-w20) = 0.9, since 1 + f = 0.9^(-1/w20).
Fsrs::Fsrs(const FsrsParameters& w) : w_(w), factor_(std::pow(0.9, -1.0 / w[20]) - 1.0) {}

// A stability of 0 or less marks an unseen question and gives 0. Negative days are treated as 0,
// so a time before the last review gives recall 1.
double Fsrs::Recall(double days, double stability) const {
    if (stability <= 0)
        return 0;
    return std::pow(1.0 + factor_ * std::max(days, 0.0) / stability, -w_[20]);
}

double Fsrs::RecallAt(const MemoryState& state, std::int64_t nowMs) const {
    if (!state.Seen())
        return 0;
    // The millisecond difference becomes fractional days.
    return Recall(static_cast<double>(nowMs - state.lastReviewMs) / kMillisecondsPerDay,
                  state.stability);
}

double Fsrs::IntervalFor(double stability, double retention) const {
    // This solves Recall(t, S) = retention for t. A retention of 0.9 gives back exactly S, because
    // the bracket then equals factor_.
    return stability / factor_ * (std::pow(retention, -1.0 / w_[20]) - 1.0);
}

double Fsrs::InitialStability(FsrsGrade grade) const {
    // Grades 1 to 4 pick weights w0 to w3, with a floor of kMinStability.
    return std::max(w_[static_cast<int>(grade) - 1], kMinStability);
}

double Fsrs::InitialDifficulty(FsrsGrade grade) const {
    const int g = static_cast<int>(grade);
    // For Again (g = 1) the exponent is 0, so the result is w4. Better grades subtract a larger
    // term and start easier.
    return ClampDifficulty(w_[4] - std::exp(w_[5] * (g - 1)) + 1.0);
}

double Fsrs::NextDifficulty(double difficulty, FsrsGrade grade) const {
    const int g = static_cast<int>(grade);
    // Good leaves difficulty unchanged, Again raises it by 2·w6 and Easy lowers it by w6. The (10
    // − D)/9 factor shrinks the step as D nears 10, down to no step at all at 10.
    const double delta = -w_[6] * (g - 3);
    const double damped = difficulty + delta * (10.0 - difficulty) / 9.0;
    // Mean reversion towards the first difficulty of an easy answer.
    const double easy = w_[4] - std::exp(w_[5] * 3) + 1.0;
    return ClampDifficulty(w_[7] * easy + (1.0 - w_[7]) * damped);
}

double Fsrs::StabilityAfterRecall(double difficulty, double stability, double recall,
                                  FsrsGrade grade) const {
    const double hard = grade == FsrsGrade::Hard ? w_[15] : 1.0;
    const double easy = grade == FsrsGrade::Easy ? w_[16] : 1.0;
    // Growth is larger for easier cards (11 − D) and smaller for stable ones. It is zero when
    // recall is 1, since exp(0) − 1 = 0, so a review right after the last one adds nothing.
    const double growth = std::exp(w_[8]) * (11.0 - difficulty) * std::pow(stability, -w_[9]) *
                          (std::exp(w_[10] * (1.0 - recall)) - 1.0) * hard * easy;
    return std::max(stability * (1.0 + growth), kMinStability);
}

double Fsrs::StabilityAfterLapse(double difficulty, double stability, double recall) const {
    const double longTerm = w_[11] * std::pow(difficulty, -w_[12]) *
                            (std::pow(stability + 1.0, w_[13]) - 1.0) *
                            std::exp(w_[14] * (1.0 - recall));
    const double shortTerm = stability / std::exp(w_[17] * w_[18]);
    // The lapse result is the smaller of the long-term and short-term values, with a floor of
    // kMinStability.
    return std::max(std::min(longTerm, shortTerm), kMinStability);
}

double Fsrs::StabilityAfterSameDay(double stability, FsrsGrade grade) const {
    const int g = static_cast<int>(grade);
    double increase = std::exp(w_[17] * (g - 3 + w_[18])) * std::pow(stability, -w_[19]);
    // For Good and Easy the factor is at least 1, so stability cannot fall. Again and Hard may
    // lower it.
    if (g >= 3)
        increase = std::max(increase, 1.0);
    return std::max(stability * increase, kMinStability);
}

MemoryState Fsrs::Review(const MemoryState& state, FsrsGrade grade, std::int64_t atMs) const {
    MemoryState next = state;
    next.reviews = state.reviews + 1;
    next.lastReviewMs = atMs;
    // A first review ignores whatever stability or difficulty the state held.
    if (!state.Seen()) {
        next.stability = InitialStability(grade);
        next.difficulty = InitialDifficulty(grade);
        return next;
    }
    if (UtcDayOf(atMs) == UtcDayOf(state.lastReviewMs)) {
        next.stability = StabilityAfterSameDay(state.stability, grade);
    } else {
        const double recall = RecallAt(state, atMs);
        next.stability =
            grade == FsrsGrade::Again
                ? StabilityAfterLapse(state.difficulty, state.stability, recall)
                : StabilityAfterRecall(state.difficulty, state.stability, recall, grade);
    }
    // Difficulty is updated after stability, so the stability rules above use the previous
    // difficulty.
    next.difficulty = NextDifficulty(state.difficulty, grade);
    return next;
}

double ChanceOfGuess(int answerCount, std::uint8_t struckOut) {
    // The mask keeps only the bits of real answers: 4 answers give 0b1111. Eight or more use all 8
    // bits, and a negative count gives 0. For example, 4 answers with 0b0101 struck out leave 2,
    // so the chance is 0.5.
    const unsigned mask = answerCount >= 8 ? 0xFFu : ((1u << std::max(answerCount, 0)) - 1u);
    const int left = answerCount - std::popcount(static_cast<unsigned>(struckOut) & mask);
    if (left <= 0) // every answer struck out: nothing was really ruled out
        return answerCount > 0 ? 1.0 / answerCount : 0.0;
    return 1.0 / left;
}

std::map<std::string, MemoryState> RebuildMemory(std::span<const AnswerRow> rows,
                                                 const Fsrs& model) {
    std::map<std::string, MemoryState> states;
    for (const AnswerRow& row : rows) {
        // operator[] creates an unseen state for a new key, so its first row goes through the
        // first-review rule. Rows must come in time order, because each review reads lastReviewMs.
        MemoryState& state = states[row.questionKey];
        state = model.Review(state, GradeOfRow(row), row.answeredAtMs);
    }
    return states;
}

} // namespace vexamo
