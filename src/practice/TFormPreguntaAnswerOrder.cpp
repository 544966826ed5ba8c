// "Barajar respuestas": the order in which the answers of each question are shown. The orders
// are drawn when the window opens and kept in the plan, so that the running test, its review
// and its documents show the same order; the answer sheet keeps the question's own letters.

#include "practice/TFormPregunta.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "platform/Session.h"
#include "practice/TestAssembly.h"

#include <random>

namespace vexamo {

void TFormPregunta::SetShuffleSeed(std::function<std::uint64_t()> seed) {
    shuffleSeed_ = std::move(seed);
}

void TFormPregunta::ShuffleAnswersOfTest() {
    if (!options_.shuffleAnswers) {
        plan_->answerOrders.clear();
        return;
    }
    std::uint64_t seed = 0;
    if (shuffleSeed_) {
        seed = shuffleSeed_();
    } else {
        std::random_device device;
        seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    std::mt19937_64 rng(seed);
    const Catalogue& catalogue = session_.GetCatalogue();
    DrawAnswerOrders(
        *plan_,
        [&catalogue](const TestSlot& slot) -> std::optional<std::vector<std::string>> {
            if (slot.subjectNumber < 0 || slot.subjectNumber >= catalogue.SubjectCount() ||
                slot.questionNumber < 0)
                return std::nullopt;
            std::optional<QuestionRecord> question =
                ReadQuestion(PathsOf(catalogue, slot.subjectNumber),
                             static_cast<std::uint32_t>(slot.questionNumber));
            if (!question)
                return std::nullopt;
            return std::move(question->answers);
        },
        rng);
}

// An edit from the review may give the question an answer that refers to the others: from then
// on the question is shown, and printed, in its own order. Any other edit keeps the order drawn
// (one that changes the number of answers loses it by itself, see TestPlan::AnswersAt).
void TFormPregunta::KeepOrderIfPinned(int position) {
    if (position < 0 || position >= static_cast<int>(plan_->answerOrders.size()))
        return;
    const std::optional<QuestionRecord> question =
        ReadQuestion(PathsOf(session_.GetCatalogue(), SubjectAt(position)),
                     static_cast<std::uint32_t>(QuestionAt(position)));
    if (!question || MustKeepOrder(question->answers))
        plan_->answerOrders[static_cast<std::size_t>(position)] = AnswerOrder{};
}

int TFormPregunta::OriginalAt(int shown) const {
    const int original = shownOrder_.OriginalOf(shown);
    return original >= 0 ? original : shown;
}

QString TFormPregunta::ShownLetterText(std::uint8_t original) const {
    return original > 4
               ? LetterText(original)
               : LetterText(static_cast<std::uint8_t>(shownOrder_.ShownLetterOf(original)));
}

} // namespace vexamo
