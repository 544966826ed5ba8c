/*
 * Derives a key for each question of a subject from its question file and its index file, whose
 * first four bytes hold a little-endian question count followed by one 4-byte little-endian offset
 * per question. SubjectFilesOpen keeps both files open and reads only the index entries and
 * question bytes it needs, for one question or for a search outward from an expected number.
 * ComputeSubjectKeys instead reads the whole question file and keys every question. KeysOfSubject
 * and QuestionFinder use keys saved in a LearningStore only while the file's size and nanosecond
 * modification time still match. They save newly computed keys only when that stamp did not change
 * during the read.
 */
#include "learning/SubjectKeys.h"

#include "bank/SubjectFiles.h"
#include "platform/LittleEndian.h"
#include "platform/RawFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

namespace vexamo {

namespace {

// Where the indexed questions end; the file's end when the index cannot tell (a last question
// without its key line).
std::optional<std::uint64_t> QuestionsEnd(const SubjectPaths& paths, std::uint64_t fileSize) {
    // A missing or negative end gives no answer; otherwise the end is clamped to the file, so an
    // index end of 5000 in a 4800-byte file gives 4800.
    const std::optional<std::int64_t> end = IndexedEnd(paths);
    if (!end || *end < 0)
        return std::nullopt;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(*end), fileSize);
}

std::string KeyOfBytes(std::string_view record) {
    return KeyText(KeyOfQuestion(record));
}

// The first of n, n + 1, n - 1, n + 2, n - 2 … within `reach` for which `has` holds.
template <typename Has>
std::optional<std::uint32_t> Outward(std::uint32_t n, std::uint64_t reach, const Has& has) {
    // Candidates come in the order n, n+1, n-1, n+2, n-2 and so on; for n = 5 and reach 2 that is
    // 5, 6, 4, 7, 3. The check d <= n stops the downward side at zero instead of wrapping.
    if (has(n))
        return n;
    for (std::uint64_t d = 1; d <= reach; ++d) {
        if (has(std::uint64_t{n} + d))
            return static_cast<std::uint32_t>(n + d);
        if (d <= n && has(n - d))
            return static_cast<std::uint32_t>(n - d);
    }
    return std::nullopt;
}

// FindNear over keys in memory, n itself first.
std::optional<std::uint32_t> NearIn(const std::vector<std::string>& keys, const std::string& key,
                                    std::uint32_t n) {
    // Numbers past the end of the vector count as absent, so a window running beyond the last key
    // is harmless.
    const auto has = [&](std::uint64_t m) { return m < keys.size() && keys[m] == key; };
    return Outward(n, kNearbyReach, has);
}

} // namespace

std::optional<FileStamp> QuestionFileStamp(const SubjectPaths& paths) {
    // The stamp is the size plus the modification time in nanoseconds; tv_sec 2 with tv_nsec 5
    // gives 2000000005.
    struct stat info {};
    if (::stat(paths.questionFile.c_str(), &info) != 0)
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                         info.st_mtim.tv_nsec};
}

// named_ is the count stored in the index's first four bytes. It is read only when both files
// opened and those bytes could be read.
SubjectFilesOpen::SubjectFilesOpen(const SubjectPaths& paths)
    : paths_(paths), index_(paths.indexFile, O_RDONLY | O_CLOEXEC),
      questions_(paths.questionFile, O_RDONLY | O_CLOEXEC) {
    unsigned char b[4];
    if (index_.ok() && questions_.ok() && index_.ReadAt(0, b, 4))
        named_ = GetLE32(b);
}

std::uint32_t SubjectFilesOpen::Count() const {
    // Caps the claimed count by the entries the index really holds. With named_ 10 and a 28-byte
    // index, (28 - 4) / 4 = 6 gives 6. An unopened index or one under 4 bytes gives 0. The result
    // is cached after the first call.
    if (!count_) {
        const std::int64_t indexSize = index_.ok() ? index_.Size() : -1;
        count_ = indexSize >= 4 ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                      named_, static_cast<std::uint64_t>((indexSize - 4) / 4)))
                                : 0;
    }
    return *count_;
}

std::int64_t SubjectFilesOpen::Size() const {
    // Cached after the first call; -1 marks a question file that did not open.
    if (!size_)
        size_ = questions_.ok() ? questions_.Size() : -1;
    return *size_;
}

std::optional<std::uint64_t> SubjectFilesOpen::QuestionsEnd() const {
    if (Size() < 0)
        return std::nullopt;
    return vexamo::QuestionsEnd(paths_, static_cast<std::uint64_t>(Size()));
}

std::optional<std::string> SubjectFilesOpen::KeyBetween(std::uint64_t begin,
                                                        std::uint64_t end) const {
    // An empty or reversed range has no record, so no key.
    if (end <= begin)
        return std::nullopt;
    // The key reads the record's length and its first bytes only; a record read whole needs
    // no size (a read past the file's end fails), a longer one is checked against it.
    const std::uint64_t length = end - begin;
    if (length > kQuestionCompareBytes && (Size() < 0 || end > static_cast<std::uint64_t>(Size())))
        return std::nullopt;
    std::string head(
        static_cast<std::size_t>(std::min<std::uint64_t>(length, kQuestionCompareBytes)), '\0');
    if (!questions_.ReadAt(static_cast<std::int64_t>(begin), head.data(), head.size()))
        return std::nullopt;
    // Past the compared bytes only the length counts: pad the rest.
    head.resize(static_cast<std::size_t>(length), '\0');
    return KeyOfBytes(head);
}

std::optional<std::string> SubjectFilesOpen::KeyAt(std::uint32_t n) const {
    // Bounded by the count the index claims, not by Count(). An entry that is missing from a short
    // index makes the read below fail instead.
    if (n >= named_)
        return std::nullopt;
    // This question's offset and the next one's, when there is a next one.
    unsigned char b[8];
    const bool last = n + 1 == named_;
    // Entry n sits at byte 4 + 4n. Reading 8 bytes also fetches the next entry, whose offset is
    // where question n ends.
    if (!index_.ReadAt(4 + 4 * static_cast<std::int64_t>(n), b, last ? 4 : 8))
        return std::nullopt;
    // Only the bits in kOffsetMask are taken as the offset.
    const std::uint64_t begin = GetLE32(b) & kOffsetMask;
    std::uint64_t end = 0;
    if (!last) {
        end = GetLE32(b + 4) & kOffsetMask;
    } else {
        // The last question has no following entry, so its end comes from QuestionsEnd.
        const auto questionsEnd = QuestionsEnd();
        if (!questionsEnd)
            return std::nullopt;
        end = *questionsEnd;
    }
    return KeyBetween(begin, end);
}

std::optional<std::uint32_t> SubjectFilesOpen::FindNear(std::string_view key, std::uint32_t n,
                                                        std::uint32_t reach) const {
    if (named_ == 0)
        return std::nullopt;
    // The window is n ± reach, clipped to 0 and to the last question. lo exceeds hi only when n
    // lies more than reach past the last question.
    const std::uint64_t lo = n > reach ? std::uint64_t{n} - reach : 0;
    const std::uint64_t hi = std::min<std::uint64_t>(std::uint64_t{n} + reach, named_ - 1);
    if (lo > hi)
        return std::nullopt;
    // The offsets of questions lo .. hi and where the last of them ends, in one read; the
    // questions of entries a short index lacks are not read.
    const bool toLast = hi + 1 == named_;
    // One extra entry is read, the beginning of question hi + 1, to serve as question hi's end.
    // The last question needs QuestionsEnd instead.
    const std::size_t entries = static_cast<std::size_t>(hi - lo + 1) + (toLast ? 0 : 1);
    std::vector<unsigned char> raw(4 * entries);
    // A short index returns fewer entries. Slots past got / 4 stay 0, so their ranges are empty or
    // reversed and KeyBetween rejects them without reading.
    const std::int64_t got =
        index_.ReadSome(static_cast<std::int64_t>(4 + 4 * lo), raw.data(), raw.size());
    if (got < 4)
        return std::nullopt;
    // The vector holds hi - lo + 2 slots: each question's beginning plus the end of question hi.
    std::vector<std::uint64_t> offsets(static_cast<std::size_t>(hi - lo + 2), 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(got / 4); ++i)
        offsets[i] = GetLE32(raw.data() + 4 * i) & kOffsetMask;
    // A zero end makes the last question's range empty, so an unknown end means it is never
    // matched.
    if (toLast && static_cast<std::size_t>(got / 4) == entries)
        offsets.back() = QuestionsEnd().value_or(0); // unknown: the last one is not read

    // Question n and its two neighbours are read together when they lie one after another
    // and are short: most questions are found there.
    std::string near;
    std::uint64_t nearBegin = 0;
    if (n >= lo && n <= hi) {
        // The block covers n - 1 through n + 1, clipped to the window. With lo = 2, n = 5 and hi =
        // 8, first = 2 (question 4) and last = 4 (question 6). With n = lo, first = 0.
        const auto first = static_cast<std::size_t>(std::max<std::uint64_t>(n, lo + 1) - 1 - lo);
        const auto last = static_cast<std::size_t>(std::min<std::uint64_t>(n + 1, hi) - lo);
        bool climbing = true;
        for (std::size_t i = first; i <= last; ++i)
            climbing = climbing && offsets[i] < offsets[i + 1];
        // The block is read only if the offsets strictly increase across it and it spans at most
        // three compare lengths; otherwise each question is read on its own.
        if (climbing && offsets[last + 1] - offsets[first] <= 3 * kQuestionCompareBytes) {
            near.resize(static_cast<std::size_t>(offsets[last + 1] - offsets[first]));
            nearBegin = offsets[first];
            // A failed read empties the buffer, and has() falls back to reading each question
            // separately.
            if (!questions_.ReadAt(static_cast<std::int64_t>(nearBegin), near.data(), near.size()))
                near.clear();
        }
    }
    const auto has = [&](std::uint64_t m) {
        if (m < lo || m > hi)
            return false;
        const auto i = static_cast<std::size_t>(m - lo);
        const std::uint64_t begin = offsets[i], end = offsets[i + 1];
        // A question lying wholly inside the buffered block is keyed from it without another read.
        if (!near.empty() && begin >= nearBegin && end > begin && end <= nearBegin + near.size())
            return KeyOfBytes(
                       std::string_view(near).substr(static_cast<std::size_t>(begin - nearBegin),
                                                     static_cast<std::size_t>(end - begin))) == key;
        const std::optional<std::string> at = KeyBetween(begin, end);
        return at && *at == key;
    };
    return Outward(n, reach, has);
}

std::optional<FileStamp> SubjectFilesOpen::Stamp() const {
    struct stat info {};
    // fstat on the open descriptor stamps the same file these reads use, even if the path has
    // since been replaced.
    if (!questions_.ok() || ::fstat(questions_.fd(), &info) != 0)
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                         info.st_mtim.tv_nsec};
}

std::optional<std::string> QuestionKeyAt(const SubjectPaths& paths, std::uint32_t n) {
    // Opens both files afresh on every call; for many lookups, keep one SubjectFilesOpen.
    return SubjectFilesOpen(paths).KeyAt(n);
}

std::optional<SubjectKeys> ComputeSubjectKeys(const SubjectPaths& paths) {
    // The stamp is taken before the read, so a file that changes during it shows a stamp older
    // than its bytes.
    const std::optional<FileStamp> stamp = QuestionFileStamp(paths);
    const std::uint32_t count = IndexCount(paths);
    SubjectKeys result;
    if (stamp) {
        result.fileSize = stamp->size;
        result.fileTimeNs = stamp->timeNs;
    }
    // With no questions the result has no keys, even when the question file could not be stamped.
    if (count == 0)
        return result;
    if (!stamp)
        return std::nullopt;
    std::vector<std::uint32_t> offsets(count);
    if (ReadIndexOffsets(paths, 0, offsets) != count)
        return std::nullopt;
    RawFile file(paths.questionFile, O_RDONLY | O_CLOEXEC);
    const std::int64_t size = file.ok() ? file.Size() : -1;
    if (size < 0)
        return std::nullopt;
    // The whole question file is loaded into memory at once.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!file.ReadAt(0, bytes.data(), bytes.size()))
        return std::nullopt;
    const auto last = QuestionsEnd(paths, bytes.size());
    if (!last)
        return std::nullopt;
    result.keys.reserve(count);
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint64_t begin = offsets[n];
        const std::uint64_t end = n + 1 < count ? offsets[n + 1] : *last;
        // A single out-of-order or out-of-range offset fails the whole computation, not just that
        // question.
        if (end <= begin || end > bytes.size())
            return std::nullopt;
        result.keys.push_back(KeyOfBytes(std::string_view(bytes).substr(
            static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin))));
    }
    return result;
}

std::optional<SubjectKeys> KeysOfSubject(LearningStore* store, std::string_view subject,
                                         const SubjectPaths& paths, KeysOrigin* origin) {
    const std::optional<FileStamp> stamp = QuestionFileStamp(paths);
    if (store && stamp) {
        SubjectKeys stored;
        bool found = false;
        // Stored keys are used only if their stamp matches the file's current stamp and their
        // count equals the index count.
        if (store->LoadSubjectKeys(subject, stored, found) && found &&
            FileStamp{stored.fileSize, stored.fileTimeNs} == *stamp &&
            stored.keys.size() == IndexCount(paths)) {
            if (origin)
                *origin = KeysOrigin::Stored;
            return stored;
        }
    }
    std::optional<SubjectKeys> computed = ComputeSubjectKeys(paths);
    if (!computed)
        return std::nullopt;
    if (origin)
        *origin = KeysOrigin::Computed;
    // Keys read while the file was being written belong to no version of it: not kept.
    if (store && stamp && QuestionFileStamp(paths) == stamp &&
        FileStamp{computed->fileSize, computed->fileTimeNs} == *stamp)
        store->SaveSubjectKeys(subject, *computed);
    return computed;
}

std::optional<std::uint32_t> QuestionFinder::Find(const std::string& key, std::int32_t lastNumber) {
    // A negative lastNumber skips the nearby search and goes straight to a full lookup.
    if (lastNumber >= 0) {
        const auto n = static_cast<std::uint32_t>(lastNumber);
        if (keys_) {
            // The keys are in memory: the nearby search reads them.
            if (const auto near = NearIn(keys_->keys, key, n))
                return near;
        } else {
            // The files are opened only on the first call that needs them, then kept open for
            // later calls.
            if (!files_)
                files_ = std::make_unique<SubjectFilesOpen>(paths_);
            if (const auto near = files_->FindNear(key, n, kNearbyReach))
                return near;
        }
    }
    keyed_ = true;
    // The store's own lookup is used only while the keys are not in memory and its stamp is still
    // current.
    if (!keys_ && StoredKeysFresh()) {
        std::optional<std::uint32_t> number;
        if (store_->FindQuestionNumber(subject_, key, number))
            return number;
        // Once set false, the cached answer stays false, so later calls build the map instead of
        // asking the store again.
        storedFresh_ = false; // the store failed: the keys are computed instead
    }
    const auto& numbers = Numbers();
    const auto it = numbers.find(key);
    if (it == numbers.end())
        return std::nullopt;
    return it->second;
}

bool QuestionFinder::StoredKeysFresh() {
    // Decided once per finder and cached. Freshness needs an equal stamp and a stored count equal
    // to Count().
    if (!storedFresh_) {
        storedFresh_ = false;
        if (!files_)
            files_ = std::make_unique<SubjectFilesOpen>(paths_);
        const std::optional<FileStamp> stamp = files_->Stamp();
        SubjectStamp stored;
        bool found = false;
        if (store_ && stamp && store_->LoadSubjectStamp(subject_, stored, found) && found)
            storedFresh_ = FileStamp{stored.fileSize, stored.fileTimeNs} == *stamp &&
                           stored.count == files_->Count();
    }
    return *storedFresh_;
}

// Lists numbers whose key is not in seen, with only the first number of a duplicated key. The
// result is empty if no keys could be obtained.
std::vector<std::uint32_t> QuestionFinder::Unseen(const std::unordered_set<std::string>& seen) {
    std::vector<std::uint32_t> unseen;
    Numbers();
    if (!keys_)
        return unseen;
    for (std::uint32_t n = 0; n < keys_->keys.size(); ++n) {
        const std::string& key = keys_->keys[n];
        if (!seen.contains(key) && numbers_.at(key) == n)
            unseen.push_back(n);
    }
    return unseen;
}

void QuestionFinder::Compute() {
    // Stored keys are taken when fresh and their count still matches the index. They are never
    // marked for saving.
    if (StoredKeysFresh()) {
        SubjectKeys stored;
        bool found = false;
        if (store_->LoadSubjectKeys(subject_, stored, found) && found &&
            stored.keys.size() == IndexCount(paths_)) {
            keys_ = std::move(stored);
            return;
        }
    }
    const std::optional<FileStamp> stamp = QuestionFileStamp(paths_);
    keys_ = ComputeSubjectKeys(paths_);
    // Keys read while the file was being written belong to no version of it: not kept.
    toStore_ = keys_ && store_ && stamp && QuestionFileStamp(paths_) == stamp &&
               FileStamp{keys_->fileSize, keys_->fileTimeNs} == *stamp;
}

// The map's string_views point into keys_'s strings. Running Compute only once keeps keys_
// unchanged while the map is in use.
const std::unordered_map<std::string_view, std::uint32_t>& QuestionFinder::Numbers() {
    if (!computed_) {
        computed_ = true;
        keyed_ = true;
        Compute();
        if (keys_)
            for (std::uint32_t n = 0; n < keys_->keys.size(); ++n)
                numbers_.try_emplace(keys_->keys[n], n); // a duplicate: its first place
    }
    return numbers_;
}

// Gives the keys out at most once; clearing toStore_ makes later calls return nothing.
std::optional<NamedSubjectKeys> QuestionFinder::TakeComputedKeys() {
    if (!toStore_ || !keys_)
        return std::nullopt;
    toStore_ = false;
    return NamedSubjectKeys{subject_, *keys_};
}

// Gathers the pending keys of every present finder into one SaveKeysOfSubjects call, and makes no
// call when none are pending.
void KeepComputedKeys(LearningStore& store, std::span<std::optional<QuestionFinder>> finders) {
    std::vector<NamedSubjectKeys> computed;
    for (std::optional<QuestionFinder>& finder : finders)
        if (finder)
            if (auto keys = finder->TakeComputedKeys())
                computed.push_back(std::move(*keys));
    if (!computed.empty())
        store.SaveKeysOfSubjects(computed);
}

} // namespace vexamo
