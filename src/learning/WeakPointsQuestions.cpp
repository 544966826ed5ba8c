// Finding the questions of "Puntos débiles" in the bank by their key.

#include "learning/WeakPoints.h"

#include "learning/SubjectKeys.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"

#include <map>

namespace vexamo {

std::vector<FoundQuestion> FindFailedQuestions(const Catalogue& catalogue,
                                               std::span<const FailedQuestion> failed,
                                               LearningStore* store) {
    std::vector<FoundQuestion> found(failed.size());
    // Each subject's key list is fetched at most once, however many failed questions belong to it.
    std::map<int, std::vector<std::string>> subjectKeys; // read once per subject
    auto keysOf = [&](int subject, const SubjectPaths& paths) -> const std::vector<std::string>& {
        auto it = subjectKeys.find(subject);
        if (it != subjectKeys.end())
            return it->second;
        // The entry is created before the lookup, so a subject whose keys cannot be read caches an
        // empty list and is not tried again.
        std::vector<std::string>& keys = subjectKeys[subject];
        if (auto all = KeysOfSubject(
                store, catalogue.subjectNames[static_cast<std::size_t>(subject)], paths))
            keys = std::move(all->keys);
        return keys;
    };

    for (std::size_t i = 0; i < failed.size(); ++i) {
        const FailedQuestion& q = failed[i];
        FoundQuestion& f = found[i];
        const int subject = catalogue.FindSubject(q.subject);
        if (subject < 0)
            continue;
        const SubjectPaths paths = PathsOf(catalogue, subject);
        std::optional<std::uint32_t> number;
        // The number from the latest row is tried first, and it is kept only if the key there
        // still matches. Otherwise the key is searched among all the subject's keys. In the bank
        // test, "¿Quién?" is listed at 0 but is found at 2. A negative number goes straight to the
        // search.
        if (q.number >= 0 && QuestionKeyAt(paths, static_cast<std::uint32_t>(q.number)) == q.key)
            number = static_cast<std::uint32_t>(q.number);
        else {
            const std::vector<std::string>& keys = keysOf(subject, paths);
            for (std::size_t k = 0; k < keys.size(); ++k)
                if (keys[k] == q.key) {
                    number = static_cast<std::uint32_t>(k);
                    break;
                }
        }
        if (!number)
            continue;
        // A question found by key but whose record cannot be read stays not found, like a missing
        // subject or key.
        const std::optional<QuestionRecord> record = ReadQuestion(paths, *number);
        if (!record)
            continue;
        f.found = true;
        f.subject = subject;
        f.number = *number;
        f.text = record->text;
    }
    return found;
}

} // namespace vexamo
