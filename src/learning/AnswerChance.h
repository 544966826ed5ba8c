#pragma once
// The chance that the next answer of a user to a question is right, from everything answered
// before it: how easy the question was for every user who met it for the first time, the user's
// own share right on first-seen questions of its subject, and, for a question seen before, the
// memory model's recall, how often it was reviewed and whether the last answer was right.
//
// The chance is g + (1 − g)·σ(w·x), with g the chance of a lucky guess and x the features of the
// answer; the weights w are fitted on the user's own earlier answers, one set for first-seen
// questions and one for questions seen before. Unfitted, a first-seen question gets the user's
// subject share moved by the question's ease, a question seen before the model's own
// R + (1 − R)·g. Core: no Qt.

#include "learning/ExamForecast.h"
#include "learning/Fsrs.h"
#include "learning/LearningStore.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexamo {

// How easy each question was for everybody who met it for the first time, against its subject.
class QuestionEase {
  public:
    // The first answer of some user to `key`.
    void Add(const std::string& key, const std::string& subject, bool right);
    // logit(question's share) − logit(subject's share), the question's share drawn towards the
    // subject's by kEasePriorAnswers answers' worth; 0 for a question nobody has answered.
    double EaseOf(const std::string& key, const std::string& subject) const;
    int AnswersOf(const std::string& key) const;

  private:
    struct Tally {
        int right = 0;
        int answers = 0;
    };
    std::unordered_map<std::string, Tally> questions_;
    std::unordered_map<std::string, Tally> subjects_;
};

inline constexpr double kEasePriorAnswers = 5.0;

// What is known of an answer before it is given.
struct AnswerContext {
    bool seen = false;     // the user has answered the question before
    double guess = 0.25;   // the chance of a lucky guess
    double ownChance = 0;  // the user's FirstSeenChance in the question's subject
    double ease = 0;       // QuestionEase::EaseOf
    double recall = 0;     // seen: the memory model's recall now
    int reviews = 0;       // seen: the answers given to it so far
    bool lastRight = true; // seen: whether the last of them was right
};

struct AnswerSample {
    AnswerContext context;
    bool right = false;
};

class AnswerChanceModel {
  public:
    static constexpr std::size_t kNewFeatures = 3;  // 1, logit(own knowing), ease
    static constexpr std::size_t kSeenFeatures = 6; // 1, logit R, ease, logit(own), last, reviews

    // Unfitted weights: see the header's comment.
    AnswerChanceModel();
    // The weights that make the samples most likely, drawn a little towards the unfitted ones
    // (a Gaussian prior worth about one answer per weight); each part keeps its unfitted weights
    // with fewer than kAnswerChanceMinimumAnswers samples of its kind. `start`: where the search
    // begins (the last fit, say), so refitting every day takes a few steps.
    static AnswerChanceModel Fit(std::span<const AnswerSample> samples,
                                 const AnswerChanceModel* start = nullptr);

    double Chance(const AnswerContext& context) const;

    const std::array<double, kNewFeatures>& NewWeights() const { return newWeights_; }
    const std::array<double, kSeenFeatures>& SeenWeights() const { return seenWeights_; }
    bool NewFitted() const { return newFitted_; }
    bool SeenFitted() const { return seenFitted_; }

    static std::array<double, kNewFeatures> NewFeatures(const AnswerContext& c);
    static std::array<double, kSeenFeatures> SeenFeatures(const AnswerContext& c);

  private:
    std::array<double, kNewFeatures> newWeights_;
    std::array<double, kSeenFeatures> seenWeights_;
    bool newFitted_ = false;
    bool seenFitted_ = false;
};

inline constexpr int kAnswerChanceMinimumAnswers = 100;

// Follows every user's rows in time order and gives the context of an answer at any moment:
// each user's memory states and first-seen tallies, and every question's ease.
class AnswerChanceTracker {
  public:
    explicit AnswerChanceTracker(const Fsrs& model = Fsrs());

    // The context of an answer of `user` to `key` at `atMs`, from the rows added so far.
    AnswerContext ContextOf(const std::string& user, const std::string& key,
                            const std::string& subject, int answerCount, std::uint8_t struckOut,
                            std::int64_t atMs) const;
    AnswerContext ContextOf(const AnswerRow& row) const;
    // Adds a row; rows come in time order, those of every user mixed.
    void Add(const AnswerRow& row);

    const QuestionEase& Ease() const { return ease_; }

  private:
    struct Memory {
        MemoryState state;
        bool lastRight = false;
    };
    struct User {
        std::unordered_map<std::string, Memory> questions;
        std::map<std::string, AnswerTally> firstSeen; // by subject
    };
    Fsrs model_;
    QuestionEase ease_;
    std::unordered_map<std::string, User> users_;
};

// The program's use: from every row the program can read (those of every user, in time order),
// `user`'s earlier answers as samples, each with the context it had when it was given, the model
// fitted on them, and the tracker at the end of the rows.
struct UserAnswerChances {
    AnswerChanceModel model;
    AnswerChanceTracker tracker;
    std::vector<AnswerSample> samples;
    // The chance of a right answer of the user to `key` at `nowMs`.
    double ChanceOf(const std::string& user, const std::string& key, const std::string& subject,
                    int answerCount, std::int64_t nowMs) const;
};
UserAnswerChances FitUserAnswerChances(std::span<const AnswerRow> rows, const std::string& user,
                                       const Fsrs& model = Fsrs());

} // namespace vexamo
