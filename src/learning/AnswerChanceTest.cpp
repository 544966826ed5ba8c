// The chance of a right answer from every user's first answers, the user's own subject share and
// the memory of the question, against small cases worked by hand.

#include "learning/AnswerChance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vexamo {
namespace {

constexpr std::int64_t kDay = 86'400'000;

AnswerRow Row(std::string user, std::string key, std::int64_t atMs, bool right,
              std::uint8_t certainty = 0, std::string subject = "Historia") {
    AnswerRow row;
    row.user = std::move(user);
    row.questionKey = std::move(key);
    row.subject = std::move(subject);
    row.right = 'A';
    row.chosen = right ? 'A' : 'B';
    row.certainty = certainty;
    row.answeredAtMs = atMs;
    return row;
}

double Logistic(double x) {
    return 1.0 / (1.0 + std::exp(-x));
}

TEST(QuestionEase, FirstAnswersOfEveryUserAgainstTheSubject) {
    // Historia: q1 right 3 times of 4, q2 never of 4. The subject's share is (3 + 1) / (8 + 2)
    // = 0.4; q1's share (3 + 5·0.4) / (4 + 5) = 5/9, q2's (0 + 2) / 9 = 2/9.
    QuestionEase ease;
    for (int i = 0; i < 4; ++i) {
        ease.Add("q1", "Historia", i != 0);
        ease.Add("q2", "Historia", false);
    }
    const double subject = std::log(0.4 / 0.6);
    struct Case {
        const char* key;
        double ease;
    } const cases[] = {
        {"q1", std::log((5.0 / 9) / (4.0 / 9)) - subject}, // ln(1.875), easier than the subject
        {"q2", std::log((2.0 / 9) / (7.0 / 9)) - subject}, // ln(3/7), harder
        {"q3", 0.0},                                       // nobody has answered it
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ease.EaseOf(c.key, "Historia"), c.ease, 1e-12) << c.key;
    EXPECT_NEAR(ease.EaseOf("q1", "Historia"), std::log(1.875), 1e-12);
    EXPECT_EQ(ease.AnswersOf("q1"), 4);
    EXPECT_EQ(ease.AnswersOf("q3"), 0);
}

TEST(AnswerChance, UnfittedModel) {
    const AnswerChanceModel model;
    EXPECT_FALSE(model.NewFitted());
    EXPECT_FALSE(model.SeenFitted());
    // First seen: subject share 0.625 with four answers is a chance of knowing of
    // (0.625 − 0.25) / 0.75 = 0.5, logit 0; an ease of ln 3 makes it σ(ln 3) = 0.75, so the
    // chance of a right answer is 0.25 + 0.75·0.75 = 0.8125.
    AnswerContext fresh;
    fresh.guess = 0.25;
    fresh.ownChance = 0.625;
    fresh.ease = std::log(3.0);
    EXPECT_NEAR(model.Chance(fresh), 0.8125, 1e-12);
    fresh.ease = 0;
    EXPECT_NEAR(model.Chance(fresh), 0.625, 1e-12); // no ease: the user's share itself
    // Seen before: the memory model's own R + (1 − R)·g, whatever else is known.
    AnswerContext seen;
    seen.seen = true;
    seen.guess = 0.2;
    seen.recall = 0.8;
    seen.ownChance = 0.3;
    seen.ease = -1.0;
    seen.reviews = 4;
    seen.lastRight = false;
    EXPECT_NEAR(model.Chance(seen), 0.8 + 0.2 * 0.2, 1e-9);
}

// Answers drawn from known weights, with features spread as they are in use.
std::vector<AnswerSample> Draw(int newCount, int seenCount, const std::array<double, 3>& wNew,
                               const std::array<double, 6>& wSeen, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<> u(0, 1);
    std::normal_distribution<> normal;
    std::vector<AnswerSample> samples;
    for (int i = 0; i < newCount + seenCount; ++i) {
        AnswerContext c;
        c.seen = i >= newCount;
        c.guess = i % 5 ? 0.25 : 0.2;
        c.ownChance = 0.35 + 0.5 * u(rng);
        c.ease = normal(rng);
        c.recall = 0.05 + 0.9 * u(rng);
        c.reviews = 1 + static_cast<int>(u(rng) * 8);
        c.lastRight = u(rng) < 0.6;
        double z = 0;
        if (c.seen) {
            const auto x = AnswerChanceModel::SeenFeatures(c);
            for (std::size_t k = 0; k < x.size(); ++k)
                z += wSeen[k] * x[k];
        } else {
            const auto x = AnswerChanceModel::NewFeatures(c);
            for (std::size_t k = 0; k < x.size(); ++k)
                z += wNew[k] * x[k];
        }
        samples.push_back({c, u(rng) < c.guess + (1 - c.guess) * Logistic(z)});
    }
    return samples;
}

TEST(AnswerChance, FitRecoversTheWeightsThatMadeTheAnswers) {
    const std::array<double, 3> wNew{-0.3, 0.8, 1.2};
    const std::array<double, 6> wSeen{0.2, 0.9, 0.5, 0.3, 0.4, -0.2};
    const auto samples = Draw(30'000, 30'000, wNew, wSeen, 11);
    const AnswerChanceModel fit = AnswerChanceModel::Fit(samples);
    ASSERT_TRUE(fit.NewFitted());
    ASSERT_TRUE(fit.SeenFitted());
    for (std::size_t k = 0; k < wNew.size(); ++k)
        EXPECT_NEAR(fit.NewWeights()[k], wNew[k], 0.1) << "first seen, weight " << k;
    for (std::size_t k = 0; k < wSeen.size(); ++k)
        EXPECT_NEAR(fit.SeenWeights()[k], wSeen[k], 0.12) << "seen, weight " << k;
    // Starting from the last fit gives the same weights.
    const AnswerChanceModel again = AnswerChanceModel::Fit(samples, &fit);
    for (std::size_t k = 0; k < wSeen.size(); ++k)
        EXPECT_NEAR(again.SeenWeights()[k], fit.SeenWeights()[k], 1e-5);
}

TEST(AnswerChance, EachPartNeedsItsOwnAnswersToBeFitted) {
    const auto samples =
        Draw(2000, kAnswerChanceMinimumAnswers - 1, {0.5, 1.0, 0.5}, {0, 1, 0, 0, 0, 0}, 3);
    const AnswerChanceModel fit = AnswerChanceModel::Fit(samples);
    EXPECT_TRUE(fit.NewFitted());
    EXPECT_FALSE(fit.SeenFitted());
    const AnswerChanceModel unfitted;
    EXPECT_EQ(fit.SeenWeights(), unfitted.SeenWeights());
    EXPECT_FALSE(AnswerChanceModel::Fit({}).NewFitted());
}

TEST(AnswerChance, FittedChanceIsCalibratedOnItsOwnAnswers) {
    // Every answer right 70 % of the time whatever its features: the fitted chances average 0.70
    // (a fit by likelihood with an intercept matches the share right).
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<> u(0, 1);
    std::vector<AnswerSample> samples;
    for (int i = 0; i < 4000; ++i) {
        AnswerContext c;
        c.guess = 0.25;
        c.ownChance = 0.4 + 0.4 * u(rng);
        c.ease = u(rng) - 0.5;
        samples.push_back({c, u(rng) < 0.7});
    }
    const AnswerChanceModel fit = AnswerChanceModel::Fit(samples);
    double mean = 0, right = 0;
    for (const AnswerSample& s : samples) {
        mean += fit.Chance(s.context);
        right += s.right ? 1 : 0;
    }
    EXPECT_NEAR(mean / samples.size(), right / samples.size(), 0.005);
}

TEST(AnswerChance, EveryAnswerRightStillGivesAChanceBelowOne) {
    // Without a single wrong answer the likelihood alone would push the weights to infinity; the
    // prior keeps them finite and the chance a little below 1.
    std::vector<AnswerSample> samples;
    for (int i = 0; i < 500; ++i) {
        AnswerContext c;
        c.seen = i % 2 == 1;
        c.ownChance = 0.9;
        c.recall = 0.5 + 0.001 * i;
        c.reviews = 1 + i % 3;
        samples.push_back({c, true});
    }
    const AnswerChanceModel fit = AnswerChanceModel::Fit(samples);
    ASSERT_TRUE(fit.NewFitted());
    ASSERT_TRUE(fit.SeenFitted());
    for (const AnswerSample& s : {samples[0], samples[1]}) {
        const double p = fit.Chance(s.context);
        EXPECT_TRUE(std::isfinite(p));
        EXPECT_GT(p, AnswerChanceModel().Chance(s.context));
        EXPECT_LT(p, 1.0);
    }
}

TEST(AnswerChanceTracker, ContextsFromEarlierRowsOfEveryUser) {
    const Fsrs fsrs;
    AnswerChanceTracker tracker;
    tracker.Add(Row("Ana", "q1", 0, true));
    // Luis has not seen q1; Ana's first answer makes it easy: subject share (1 + 1) / (1 + 2)
    // = 2/3, question share (1 + 5·2/3) / 6 = 13/18, ease ln(13/5) − ln 2 = ln 1.3. Luis has no
    // answers: his subject share is 1/3.
    const AnswerContext luis = tracker.ContextOf("Luis", "q1", "Historia", 4, 0, kDay);
    EXPECT_FALSE(luis.seen);
    EXPECT_NEAR(luis.ease, std::log(1.3), 1e-12);
    EXPECT_NEAR(luis.ownChance, 1.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(luis.guess, 0.25);
    // Struck-out answers change the chance of a guess: one of five ruled out.
    EXPECT_DOUBLE_EQ(tracker.ContextOf("Luis", "q1", "Historia", 5, 0b100, kDay).guess, 0.25);
    tracker.Add(Row("Luis", "q1", kDay, false));
    // Ana again, three days after her first answer: seen once, right, recall of a first Good
    // (S = w2) after 3 days. Her subject share: (1 + 20·2/4) / (1 + 20) = 11/21.
    const AnswerContext ana = tracker.ContextOf("Ana", "q1", "Historia", 4, 0, 3 * kDay);
    EXPECT_TRUE(ana.seen);
    EXPECT_EQ(ana.reviews, 1);
    EXPECT_TRUE(ana.lastRight);
    EXPECT_NEAR(ana.recall, fsrs.Recall(3, 2.3065), 1e-12);
    EXPECT_NEAR(ana.ownChance, 11.0 / 21, 1e-12);
    // Both first answers now count in the ease (1 of 2), a second answer of Ana's does not.
    tracker.Add(Row("Ana", "q1", 3 * kDay, false));
    EXPECT_EQ(tracker.Ease().AnswersOf("q1"), 2);
    const AnswerContext after = tracker.ContextOf("Ana", "q1", "Historia", 4, 0, 4 * kDay);
    EXPECT_EQ(after.reviews, 2);
    EXPECT_FALSE(after.lastRight);
}

TEST(AnswerChanceTracker, CertaintyGradesTheMemory) {
    // The same right answer told "dudo", not told, and "seguro": Hard, Good and Easy first
    // stabilities (w1, w2, w3), so the recall three days later grows in that order.
    const Fsrs fsrs;
    const struct {
        std::uint8_t certainty;
        double stability;
    } cases[] = {{1, 1.2931}, {0, 2.3065}, {3, 8.2956}};
    for (const auto& c : cases) {
        AnswerChanceTracker tracker;
        tracker.Add(Row("Ana", "q1", 0, true, c.certainty));
        EXPECT_NEAR(tracker.ContextOf("Ana", "q1", "Historia", 4, 0, 3 * kDay).recall,
                    fsrs.Recall(3, c.stability), 1e-12)
            << int(c.certainty);
    }
}

TEST(AnswerChanceTracker, UsersSamplesSeeOnlyWhatCameBefore) {
    const std::vector<AnswerRow> rows{
        Row("Ana", "q1", 0, true),         Row("Luis", "q1", kDay, false),
        Row("Luis", "q2", kDay + 1, true), Row("Ana", "q2", 2 * kDay, true),
        Row("Luis", "q1", 5 * kDay, true),
    };
    const UserAnswerChances luis = FitUserAnswerChances(rows, "Luis");
    ASSERT_EQ(luis.samples.size(), 3u);
    // His first answer to q1 saw Ana's: ease ln 1.3; his answer to q2 came before anybody's.
    EXPECT_NEAR(luis.samples[0].context.ease, std::log(1.3), 1e-12);
    EXPECT_FALSE(luis.samples[0].right);
    EXPECT_FALSE(luis.samples[1].context.seen);
    EXPECT_DOUBLE_EQ(luis.samples[1].context.ease, 0.0);
    // His second answer to q1: seen, wrong last time, four days later.
    EXPECT_TRUE(luis.samples[2].context.seen);
    EXPECT_FALSE(luis.samples[2].context.lastRight);
    EXPECT_TRUE(luis.samples[2].right);
    // Three answers are too few to fit: the chance now is the unfitted model's.
    EXPECT_FALSE(luis.model.NewFitted());
    const AnswerContext now = luis.tracker.ContextOf("Luis", "q2", "Historia", 4, 0, 6 * kDay);
    EXPECT_NEAR(luis.ChanceOf("Luis", "q2", "Historia", 4, 6 * kDay),
                now.recall + (1 - now.recall) * 0.25, 1e-9);
}

} // namespace
} // namespace vexamo
