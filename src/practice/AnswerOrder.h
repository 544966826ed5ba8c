#pragma once
// The order in which a question's answers are shown. With "Barajar respuestas" the answers come
// in a random order, and the key, the review and the documents follow the order shown; the
// stored question and the learning record keep the original letters. A question with an answer
// that refers to others ("Todas las anteriores", "a) y b) son correctas", "None of the above")
// keeps its order: shuffled, the reference would point elsewhere. Core: no Qt.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo {

// Whether an answer (Windows-1252) refers to other answers by position, letter or as a whole.
bool RefersToOtherAnswers(std::string_view answer);
// Whether any answer of a question refers to others, so that its order must be kept.
bool MustKeepOrder(const std::vector<std::string>& answers);

struct AnswerOrder {
    // shown[i]: the original answer (0 for "a") shown at position i.
    std::vector<int> shown;

    static AnswerOrder Identity(int count);
    bool IsIdentity() const;
    int OriginalOf(int position) const; // -1 outside
    int PositionOf(int original) const; // -1 when not shown
    // The letter shown for `original` (a key, a chosen answer): its position, or `original`
    // itself when the order does not hold it (no key, a key past the answers), which then
    // reads as it always did.
    int ShownLetterOf(int original) const;
};

// A random order of the answers, or their own order when MustKeepOrder.
AnswerOrder ShuffledOrder(const std::vector<std::string>& answers, std::mt19937_64& rng);

} // namespace vexamo
