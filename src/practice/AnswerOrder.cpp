/*
 * Decides whether any answer of a question points at other answers, and builds the order in which
 * the answers are shown. Folded lowers ASCII capitals and maps each byte listed in its switch to a
 * plain letter. RefersToOtherAnswers then runs that folded text through a fixed list of Spanish
 * and English regular expressions, which are compiled once on first use. MustKeepOrder asks this
 * of each answer, and ShuffledOrder returns the identity order when it holds and a Fisher-Yates
 * shuffle otherwise. AnswerOrder maps positions to original indices, and back by linear search.
 */
#include "practice/AnswerOrder.h"

#include <algorithm>
#include <array>
#include <regex>

namespace vexamo {

namespace {

// Lower case without accents, so that one pattern covers "Ninguna", "NINGUNA" and "ningúna".
std::string Folded(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    // Each input byte gives exactly one output byte, so the folded text has the same length as the
    // input.
    for (const char ch : cp1252) {
        const auto c = static_cast<unsigned char>(ch);
        char f;
        switch (c) {
        case 0xE1:
        case 0xC1:
        case 0xE0:
        case 0xC0:
        case 0xE4:
        case 0xC4:
        case 0xE2:
        case 0xC2:
            f = 'a';
            break;
        case 0xE9:
        case 0xC9:
        case 0xE8:
        case 0xC8:
        case 0xEB:
        case 0xCB:
        case 0xEA:
        case 0xCA:
            f = 'e';
            break;
        case 0xED:
        case 0xCD:
        case 0xEC:
        case 0xCC:
        case 0xEF:
        case 0xCF:
        case 0xEE:
        case 0xCE:
            f = 'i';
            break;
        case 0xF3:
        case 0xD3:
        case 0xF2:
        case 0xD2:
        case 0xF6:
        case 0xD6:
        case 0xF4:
        case 0xD4:
            f = 'o';
            break;
        case 0xFA:
        case 0xDA:
        case 0xF9:
        case 0xD9:
        case 0xFC:
        case 0xDC:
        case 0xFB:
        case 0xDB:
            f = 'u';
            break;
        case 0xF1:
        case 0xD1:
            f = 'n';
            break;
        default:
            // Only ASCII capitals are lowered here. Digits, spaces and punctuation such as ( ) . ,
            // pass through unchanged, which lets the patterns rely on them.
            f = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
        }
        out.push_back(f);
    }
    return out;
}

// The function-local static is built once, on the first call, and shared by every later call.
// Every pattern is written in lower case without accents because it only ever sees Folded text, so
// no case-insensitive flag is needed.
const std::vector<std::regex>& Patterns() {
    // A letter that names an answer: "a", "a)", "(a)", "a." — written as L below.
    static const std::string L = R"((?:\(?[a-e]\)|[a-e]\.?))";
    static const std::vector<std::regex> patterns = [] {
        // Worked case for the letter-list pattern: "Las respuestas a), b) y c) son correctas."
        // folds to "las respuestas a), b) y c) son correctas.". There "respuestas " is followed by
        // L matching "a)", the repeated group matching ", b)", and " y " with L matching "c)".
        const std::vector<std::string> texts = {
            // The others as a whole.
            R"(\b(todas|ninguna|ambas|las dos|las tres|cualquiera) (de )?(las )?(respuestas |opciones |afirmaciones |alternativas )?(anteriores|precedentes)\b)",
            R"(\b(todo|nada) (lo )?(de lo )?anterior\b)",
            R"(\bninguna de (ellas|las (respuestas|opciones|afirmaciones) (anteriores|propuestas))\b)",
            R"(\b(todas|ambas) (ellas |las respuestas |las opciones )?son (correctas|ciertas|verdaderas|falsas|incorrectas)\b)",
            R"(\bninguna (respuesta |opcion |afirmacion )?es (correcta|cierta|verdadera|falsa)\b)",
            R"(^\s*ambas\b)",
            R"(^\s*(todas|ninguna)( ellas)?\s*\.?\s*$)",
            R"(\bambas (respuestas|opciones|afirmaciones)\b)",
            R"(\bson correctas (las )?(respuestas |opciones )?[a-e]\b)",
            // Answers named by letter: "a) y b)", "las respuestas A y C", "la a y la c".
            R"re(\b(respuestas?|opciones?|apartados?|letras?) )re" + L + R"re(( ?, ?)re" + L +
                R"re()*( ?(y|e|o|u) ))re" + L,
            R"((^|[^a-z])\(?[a-e]\)( ?, ?\(?[a-e]\))* ?(y|e|o|u) \(?[a-e]\))",
            R"(\bla [a-e] y la [a-e]\b)",
            R"(\b[a-e] y [a-e] son (correctas|ciertas|verdaderas|falsas|incorrectas)\b)",
            R"(\b(solo|solamente|unicamente) (la )?(respuesta |opcion )?[a-e]\)? (es|son) (correcta|cierta|verdadera))",
            // English.
            R"(\b(all|none|both|neither|any) of the (above|previous|preceding)\b)",
            R"(\ball (of )?the above\b)",
            R"(\b(answers?|options?|choices?) [a-e]\)? (and|or) [a-e]\b)",
            R"(\bboth [a-e]\)? and [a-e]\b)",
            R"(\b[a-e]\)? and [a-e]\)? (are|is) (correct|true|right)\b)",
        };
        // Each pattern uses ECMAScript grammar with optimize, which makes construction slower in
        // exchange for faster matching on every later search.
        std::vector<std::regex> compiled;
        for (const std::string& t : texts)
            compiled.emplace_back(t, std::regex::ECMAScript | std::regex::optimize);
        return compiled;
    }();
    return patterns;
}

} // namespace

// Returns at the first pattern that matches anywhere in the folded text. Every pattern needs at
// least one word or letter, so an empty answer gives false.
bool RefersToOtherAnswers(std::string_view answer) {
    const std::string text = Folded(answer);
    for (const std::regex& pattern : Patterns())
        if (std::regex_search(text, pattern))
            return true;
    return false;
}

// True as soon as one answer matches, and false for an empty list.
bool MustKeepOrder(const std::vector<std::string>& answers) {
    return std::any_of(answers.begin(), answers.end(),
                       [](const std::string& a) { return RefersToOtherAnswers(a); });
}

// Identity(3) gives shown = {0, 1, 2}; a count of zero or below gives an empty order.
AnswerOrder AnswerOrder::Identity(int count) {
    AnswerOrder order;
    for (int i = 0; i < count; ++i)
        order.shown.push_back(i);
    return order;
}

// An empty order counts as the identity.
bool AnswerOrder::IsIdentity() const {
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != static_cast<int>(i))
            return false;
    return true;
}

// Positions before 0 or at shown.size() and beyond give -1 instead of indexing out of range.
int AnswerOrder::OriginalOf(int position) const {
    if (position < 0 || position >= static_cast<int>(shown.size()))
        return -1;
    return shown[static_cast<std::size_t>(position)];
}

// Returns the index of the first match, or -1 when the value is absent.
int AnswerOrder::PositionOf(int original) const {
    const auto it = std::find(shown.begin(), shown.end(), original);
    return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
}

// Worked case with shown {2, 0, 3, 1}: original 2 is shown at 0, while original 4 is absent and so
// reads as 4.
int AnswerOrder::ShownLetterOf(int original) const {
    const int position = PositionOf(original);
    return position >= 0 ? position : original;
}

// Starts from the identity, so a pinned question, or one with zero or one answer, comes back
// unchanged without touching rng. Otherwise i runs from the size down to 2, j is drawn in [0, i),
// and slot i - 1 is swapped with slot j. For example, three answers use two draws, rng() % 3 and
// then rng() % 2.
AnswerOrder ShuffledOrder(const std::vector<std::string>& answers, std::mt19937_64& rng) {
    AnswerOrder order = AnswerOrder::Identity(static_cast<int>(answers.size()));
    if (MustKeepOrder(answers))
        return order;
    // Fisher-Yates with our own draws, so the same seed gives the same order everywhere.
    for (std::size_t i = order.shown.size(); i > 1; --i) {
        const std::size_t j = static_cast<std::size_t>(rng() % i);
        std::swap(order.shown[i - 1], order.shown[j]);
    }
    return order;
}

} // namespace vexamo
