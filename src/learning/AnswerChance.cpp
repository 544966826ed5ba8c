/*
 * Estimates the chance that a user's next answer is right. AnswerChanceTracker replays every
 * user's rows in time order. Per user and question it keeps an Fsrs memory state and the last
 * outcome; per user and subject it keeps tallies of first answers; and in QuestionEase it keeps
 * first-answer tallies by question and subject. FitUserAnswerChances takes the context of each of
 * one user's rows before adding that row, so a sample sees only earlier answers.
 * AnswerChanceModel::Fit then fits separate weights for first-seen and seen samples by penalized
 * Fisher scoring.
 */
#include "learning/AnswerChance.h"

#include <algorithm>
#include <cmath>

namespace vexamo {

namespace {

double Logit(double p) {
    // Clamping keeps the logit finite: p of 0 or 1 becomes ±ln(9999), about ±9.21.
    p = std::clamp(p, 1e-4, 1 - 1e-4);
    return std::log(p / (1 - p));
}

double Logistic(double x) {
    return 1.0 / (1.0 + std::exp(-x));
}

// The user's subject share as a chance of knowing, the lucky guesses taken out.
double OwnKnowing(const AnswerContext& c) {
    // Lucky guesses are taken out: an ownChance of 0.6 with a guess of 0.25 gives (0.6 −
    // 0.25)/0.75 ≈ 0.467. Capping g at 0.99 keeps the divisor above zero.
    const double g = std::clamp(c.guess, 0.0, 0.99);
    return std::clamp((c.ownChance - g) / (1.0 - g), 0.02, 0.98);
}

// How strongly the fitted weights are drawn towards the unfitted ones: a Gaussian prior of
// variance 1 / kPriorWeight on each.
constexpr double kPriorWeight = 1.0;

template <std::size_t N> using Vector = std::array<double, N>;
template <std::size_t N> using Matrix = std::array<std::array<double, N>, N>;

// Solves a·x = b by Gaussian elimination with partial pivoting; false when a is singular.
template <std::size_t N> bool Solve(Matrix<N> a, Vector<N> b, Vector<N>& x) {
    // `a` and `b` are copies, so the caller's information matrix and gradient stay intact.
    // Pivoting on the largest entry keeps every factor f at most 1 in size.
    for (std::size_t col = 0; col < N; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < N; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
                pivot = r;
        // A pivot under 1e-12 counts as singular, and FitWeights then returns false.
        if (std::abs(a[pivot][col]) < 1e-12)
            return false;
        std::swap(a[pivot], a[col]);
        std::swap(b[pivot], b[col]);
        for (std::size_t r = col + 1; r < N; ++r) {
            const double f = a[r][col] / a[col][col];
            for (std::size_t c = col; c < N; ++c)
                a[r][c] -= f * a[col][c];
            b[r] -= f * b[col];
        }
    }
    // Back-substitution runs from the last row up; `i-- > 0` stops the unsigned index after row 0
    // without wrapping.
    for (std::size_t i = N; i-- > 0;) {
        double sum = b[i];
        for (std::size_t c = i + 1; c < N; ++c)
            sum -= a[i][c] * x[c];
        x[i] = sum / a[i][i];
    }
    return true;
}

struct Row {
    double guess;
    bool right;
};

// The penalized log-likelihood of weights `w`.
template <std::size_t N>
double LogLikelihood(const std::vector<Vector<N>>& xs, const std::vector<Row>& ys,
                     const Vector<N>& w, const Vector<N>& prior) {
    double sum = 0;
    for (std::size_t k = 0; k < xs.size(); ++k) {
        double z = 0;
        for (std::size_t i = 0; i < N; ++i)
            z += w[i] * xs[k][i];
        // p is kept off 0 and 1 so both logs stay finite; log1p(-p) computes log(1 − p) with less
        // rounding.
        const double p =
            std::clamp(ys[k].guess + (1 - ys[k].guess) * Logistic(z), 1e-12, 1 - 1e-12);
        sum += ys[k].right ? std::log(p) : std::log1p(-p);
    }
    // This is the prior's log density up to a constant: each weight costs half its squared
    // distance from the unfitted one.
    for (std::size_t i = 0; i < N; ++i)
        sum -= 0.5 * kPriorWeight * (w[i] - prior[i]) * (w[i] - prior[i]);
    return sum;
}

// Fisher scoring of P = g + (1 − g)·σ(w·x) with a Gaussian prior around `prior`, each step
// halved until the penalized likelihood does not fall. False when it does not settle.
template <std::size_t N>
bool FitWeights(const std::vector<Vector<N>>& xs, const std::vector<Row>& ys,
                const Vector<N>& prior, Vector<N>& w) {
    // `w` is both the starting point and the result, and it is overwritten only by an accepted
    // step.
    double current = LogLikelihood(xs, ys, w, prior);
    for (int iteration = 0; iteration < 50; ++iteration) {
        Vector<N> gradient{};
        Matrix<N> information{};
        for (std::size_t k = 0; k < xs.size(); ++k) {
            const Vector<N>& x = xs[k];
            double z = 0;
            for (std::size_t i = 0; i < N; ++i)
                z += w[i] * x[i];
            const double g = ys[k].guess;
            const double sigma = Logistic(z);
            const double p = std::clamp(g + (1 - g) * sigma, 1e-9, 1 - 1e-9);
            // With P = g + (1 − g)σ(z), the derivative is dP/dz = (1 − g)σ(1 − σ).
            const double dp = (1 - g) * sigma * (1 - sigma); // dp/dz
            // The derivative of the log-likelihood by z is dp/p for a right answer and −dp/(1 − p)
            // for a wrong one.
            const double score = (ys[k].right ? 1.0 / p : -1.0 / (1 - p)) * dp;
            // The expected information dp²/(p(1 − p)) stands in for the second derivative, so it
            // is never negative.
            const double weight = dp * dp / (p * (1 - p));
            for (std::size_t i = 0; i < N; ++i) {
                gradient[i] += score * x[i];
                for (std::size_t j = 0; j < N; ++j)
                    information[i][j] += weight * x[i] * x[j];
            }
        }
        // The prior makes the matrix a nonnegative sum plus the identity times kPriorWeight, which
        // is positive definite.
        for (std::size_t i = 0; i < N; ++i) {
            gradient[i] -= kPriorWeight * (w[i] - prior[i]);
            information[i][i] += kPriorWeight;
        }
        Vector<N> step{};
        if (!Solve<N>(information, gradient, step))
            return false;
        double scale = 1.0;
        Vector<N> next{};
        double value = current;
        for (int halving = 0; halving < 30; ++halving, scale *= 0.5) {
            for (std::size_t i = 0; i < N; ++i)
                next[i] = w[i] + scale * step[i];
            value = LogLikelihood(xs, ys, next, prior);
            if (value >= current - 1e-12)
                break;
        }
        if (!std::isfinite(value))
            return false;
        double largest = 0;
        for (std::size_t i = 0; i < N; ++i)
            largest = std::max(largest, std::abs(next[i] - w[i]));
        w = next;
        current = value;
        // The fit converges when no weight moved by 1e-7 or more. Weights reached after 50
        // iterations are kept as well, so false comes only from a singular matrix or a non-finite
        // value.
        if (largest < 1e-7)
            return true;
    }
    return true;
}

// Unfitted, a first-seen z is logit(own knowing) + ease, and a seen z is logit(recall), so σ(z) is
// the recall within Logit's clamp. These weights are also the prior's centre.
constexpr std::array<double, AnswerChanceModel::kNewFeatures> kNewUnfitted{0.0, 1.0, 1.0};
constexpr std::array<double, AnswerChanceModel::kSeenFeatures> kSeenUnfitted{0.0, 1.0, 0.0,
                                                                             0.0, 0.0, 0.0};

} // namespace

// Each call counts in both the question's and the subject's tally; the tracker calls it only on a
// user's first answer to a question.
void QuestionEase::Add(const std::string& key, const std::string& subject, bool right) {
    Tally& q = questions_[key];
    q.answers += 1;
    q.right += right ? 1 : 0;
    Tally& s = subjects_[subject];
    s.answers += 1;
    s.right += right ? 1 : 0;
}

double QuestionEase::EaseOf(const std::string& key, const std::string& subject) const {
    const auto q = questions_.find(key);
    if (q == questions_.end() || q->second.answers == 0)
        return 0;
    Tally s;
    if (const auto it = subjects_.find(subject); it != subjects_.end())
        s = it->second;
    // The subject share starts from one right in two, so an unknown subject gives 0.5. Example: a
    // subject with 6 right of 8 gives 0.7, and a question with 1 right of 3 gives (1 + 5·0.7)/8 =
    // 0.5625, so the ease is logit 0.5625 − logit 0.7 ≈ −0.596.
    const double subjectShare = (s.right + 1.0) / (s.answers + 2.0);
    const double share = (q->second.right + kEasePriorAnswers * subjectShare) /
                         (q->second.answers + kEasePriorAnswers);
    return Logit(share) - Logit(subjectShare);
}

int QuestionEase::AnswersOf(const std::string& key) const {
    const auto q = questions_.find(key);
    return q == questions_.end() ? 0 : q->second.answers;
}

AnswerChanceModel::AnswerChanceModel() : newWeights_(kNewUnfitted), seenWeights_(kSeenUnfitted) {}

std::array<double, AnswerChanceModel::kNewFeatures>
AnswerChanceModel::NewFeatures(const AnswerContext& c) {
    return {1.0, Logit(OwnKnowing(c)), c.ease};
}

std::array<double, AnswerChanceModel::kSeenFeatures>
AnswerChanceModel::SeenFeatures(const AnswerContext& c) {
    // Reviews enter through log1p, so 0 reviews give 0, and a negative count is taken as 0.
    return {1.0,
            Logit(c.recall),
            c.ease,
            Logit(OwnKnowing(c)),
            c.lastRight ? 1.0 : 0.0,
            std::log1p(static_cast<double>(std::max(c.reviews, 0)))};
}

double AnswerChanceModel::Chance(const AnswerContext& c) const {
    double z = 0;
    if (c.seen) {
        const auto x = SeenFeatures(c);
        for (std::size_t i = 0; i < x.size(); ++i)
            z += seenWeights_[i] * x[i];
    } else {
        const auto x = NewFeatures(c);
        for (std::size_t i = 0; i < x.size(); ++i)
            z += newWeights_[i] * x[i];
    }
    // With g = 0.25 and z = 0 the chance is 0.25 + 0.75·0.5 = 0.625.
    const double g = std::clamp(c.guess, 0.0, 1.0);
    return g + (1.0 - g) * Logistic(z);
}

AnswerChanceModel AnswerChanceModel::Fit(std::span<const AnswerSample> samples,
                                         const AnswerChanceModel* start) {
    AnswerChanceModel result;
    std::vector<Vector<kNewFeatures>> newX;
    std::vector<Row> newY;
    std::vector<Vector<kSeenFeatures>> seenX;
    std::vector<Row> seenY;
    for (const AnswerSample& s : samples) {
        const Row y{std::clamp(s.context.guess, 0.0, 0.99), s.right};
        if (s.context.seen) {
            seenX.push_back(SeenFeatures(s.context));
            seenY.push_back(y);
        } else {
            newX.push_back(NewFeatures(s.context));
            newY.push_back(y);
        }
    }
    const auto minimum = static_cast<std::size_t>(kAnswerChanceMinimumAnswers);
    // A part with fewer than kAnswerChanceMinimumAnswers samples keeps its unfitted weights and
    // stays marked unfitted, as does a part whose fit fails.
    if (newX.size() >= minimum) {
        // A previous model is the starting point only for a part it had fitted; the prior stays
        // centred on the unfitted weights either way.
        Vector<kNewFeatures> w = start && start->newFitted_ ? start->newWeights_ : kNewUnfitted;
        if (FitWeights(newX, newY, kNewUnfitted, w)) {
            result.newWeights_ = w;
            result.newFitted_ = true;
        }
    }
    if (seenX.size() >= minimum) {
        Vector<kSeenFeatures> w = start && start->seenFitted_ ? start->seenWeights_ : kSeenUnfitted;
        if (FitWeights(seenX, seenY, kSeenUnfitted, w)) {
            result.seenWeights_ = w;
            result.seenFitted_ = true;
        }
    }
    return result;
}

AnswerChanceTracker::AnswerChanceTracker(const Fsrs& model) : model_(model) {}

AnswerContext AnswerChanceTracker::ContextOf(const std::string& user, const std::string& key,
                                             const std::string& subject, int answerCount,
                                             std::uint8_t struckOut, std::int64_t atMs) const {
    AnswerContext c;
    c.guess = ChanceOfGuess(answerCount, struckOut);
    c.ease = ease_.EaseOf(key, subject);
    // An unknown user gets an empty tally map, so FirstSeenChance still has tallies to read.
    static const std::map<std::string, AnswerTally> kNoTallies;
    const auto u = users_.find(user);
    const auto& tallies = u == users_.end() ? kNoTallies : u->second.firstSeen;
    c.ownChance = FirstSeenChance(tallies, subject);
    if (u != users_.end()) {
        // A question counts as seen only if this user has answered it before; its recall is taken
        // at atMs.
        if (const auto q = u->second.questions.find(key); q != u->second.questions.end()) {
            c.seen = true;
            c.recall = model_.RecallAt(q->second.state, atMs);
            c.reviews = q->second.state.reviews;
            c.lastRight = q->second.lastRight;
        }
    }
    return c;
}

AnswerContext AnswerChanceTracker::ContextOf(const AnswerRow& row) const {
    return ContextOf(row.user, row.questionKey, row.subject, row.answerCount, row.struckOut,
                     row.answeredAtMs);
}

void AnswerChanceTracker::Add(const AnswerRow& row) {
    User& u = users_[row.user];
    // try_emplace reports whether this is the user's first answer to the question; the memory
    // state is reviewed on every answer.
    auto [it, first] = u.questions.try_emplace(row.questionKey);
    Memory& m = it->second;
    m.state = model_.Review(m.state, GradeOfRow(row), row.answeredAtMs);
    m.lastRight = row.IsRight();
    // Only first answers feed the subject tallies, as blank, right or wrong, and the question's
    // ease, where a blank counts as not right.
    if (first) {
        AnswerTally& t = u.firstSeen[row.subject];
        (row.IsBlank() ? t.blank : row.IsRight() ? t.right : t.wrong) += 1;
        ease_.Add(row.questionKey, row.subject, row.IsRight());
    }
}

double UserAnswerChances::ChanceOf(const std::string& user, const std::string& key,
                                   const std::string& subject, int answerCount,
                                   std::int64_t nowMs) const {
    // The coming answer is assumed to have no struck-out choices.
    return model.Chance(tracker.ContextOf(user, key, subject, answerCount, 0, nowMs));
}

UserAnswerChances FitUserAnswerChances(std::span<const AnswerRow> rows, const std::string& user,
                                       const Fsrs& model) {
    UserAnswerChances result{AnswerChanceModel(), AnswerChanceTracker(model), {}};
    // Rows of every user feed the tracker, but only `user`'s rows become samples.
    for (const AnswerRow& row : rows) {
        if (row.user == user)
            result.samples.push_back({result.tracker.ContextOf(row), row.IsRight()});
        result.tracker.Add(row);
    }
    result.model = AnswerChanceModel::Fit(result.samples);
    return result;
}

} // namespace vexamo
