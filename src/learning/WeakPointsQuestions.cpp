// Finding the questions of "Puntos débiles" in the bank by their key.

#include "learning/WeakPoints.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "platform/Files.h"
#include "platform/RawFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>

namespace vexamo {

namespace {

// Where the indexed questions end: the index's own answer, else the question file's size.
std::optional<std::int64_t> QuestionsEnd(const SubjectPaths& paths, std::int64_t fileSize) {
    if (const auto end = IndexedEnd(paths))
        return std::min(*end, fileSize);
    return fileSize >= 0 ? std::optional<std::int64_t>(fileSize) : std::nullopt;
}

} // namespace

bool QuestionFileStamp(const SubjectPaths& paths, std::uint64_t& size, std::int64_t& timeNs) {
    struct stat st {};
    if (::stat(paths.questionFile.c_str(), &st) != 0)
        return false;
    size = static_cast<std::uint64_t>(st.st_size);
    timeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
}

std::optional<std::string> QuestionKeyAt(const SubjectPaths& paths, std::uint32_t n) {
    const std::uint32_t count = IndexCount(paths);
    if (n >= count)
        return std::nullopt;
    RawFile file(paths.questionFile, O_RDONLY | O_CLOEXEC);
    if (!file.ok())
        return std::nullopt;
    const auto entry = IndexEntry(paths, n);
    if (!entry)
        return std::nullopt;
    const std::int64_t begin = *entry & kOffsetMask;
    std::optional<std::int64_t> end;
    if (n + 1 < count) {
        if (const auto next = IndexEntry(paths, n + 1))
            end = *next & kOffsetMask;
    } else {
        end = QuestionsEnd(paths, file.Size());
    }
    if (!end || *end < begin || *end > file.Size())
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(*end - begin), '\0');
    if (!file.ReadAt(begin, bytes.data(), bytes.size()))
        return std::nullopt;
    return KeyText(KeyOfQuestion(bytes));
}

std::optional<SubjectKeys> ComputeSubjectKeys(const SubjectPaths& paths) {
    SubjectKeys keys;
    if (!QuestionFileStamp(paths, keys.fileSize, keys.fileTimeNs))
        return std::nullopt;
    const std::optional<std::string> file = ReadWholeFile(paths.questionFile);
    if (!file)
        return std::nullopt;
    std::vector<std::uint32_t> offsets(IndexCount(paths));
    offsets.resize(ReadIndexOffsets(paths, 0, offsets));
    const auto end = QuestionsEnd(paths, static_cast<std::int64_t>(file->size()));
    keys.keys.reserve(offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::int64_t begin = offsets[i];
        const std::int64_t stop = i + 1 < offsets.size() ? offsets[i + 1] : end.value_or(-1);
        // A damaged entry gives no key, so that no row can match it.
        if (stop < begin || stop > static_cast<std::int64_t>(file->size())) {
            keys.keys.emplace_back();
            continue;
        }
        keys.keys.push_back(KeyText(KeyOfQuestion(std::string_view(*file).substr(
            static_cast<std::size_t>(begin), static_cast<std::size_t>(stop - begin)))));
    }
    return keys;
}

std::vector<FoundQuestion> FindFailedQuestions(const Catalogue& catalogue,
                                               std::span<const FailedQuestion> failed,
                                               LearningStore* store) {
    std::vector<FoundQuestion> found(failed.size());
    std::map<int, std::vector<std::string>> subjectKeys; // read once per subject
    auto keysOf = [&](int subject, const SubjectPaths& paths) -> const std::vector<std::string>& {
        auto it = subjectKeys.find(subject);
        if (it != subjectKeys.end())
            return it->second;
        std::vector<std::string>& keys = subjectKeys[subject];
        std::uint64_t size = 0;
        std::int64_t timeNs = 0;
        SubjectKeys stored;
        bool have = false;
        if (store && QuestionFileStamp(paths, size, timeNs) &&
            store->LoadSubjectKeys(catalogue.subjectNames[static_cast<std::size_t>(subject)],
                                   stored, have) &&
            have && stored.fileSize == size && stored.fileTimeNs == timeNs) {
            keys = std::move(stored.keys);
        } else if (auto computed = ComputeSubjectKeys(paths)) {
            keys = std::move(computed->keys);
        }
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
