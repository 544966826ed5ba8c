#pragma once
// The question keys of a subject's questions, in index order. A question is found again by its
// key wherever the editor, the merge or an index rebuild has moved it; the keys of a subject are
// kept in the learning record and computed again only when its question file changes (its size
// or its modification time). Core: no Qt.

#include "bank/QuestionRecord.h"
#include "learning/LearningStore.h"
#include "platform/RawFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexamo {

// Size and modification time of the subject's question file; nullopt when it cannot be told
// (a missing file).
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t timeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> QuestionFileStamp(const SubjectPaths& paths);

// The key text (KeyText of KeyOfQuestion) of question n: its record is the bytes from its index
// offset to the next question's, the last one up to where the indexed questions end. nullopt
// when the index has no question n or the bytes cannot be read.
std::optional<std::string> QuestionKeyAt(const SubjectPaths& paths, std::uint32_t n);

// A subject's index and question file held open to read single records' keys: what
// QuestionKeyAt does, without opening them for each record.
class SubjectFilesOpen {
  public:
    explicit SubjectFilesOpen(const SubjectPaths& paths);
    std::optional<std::string> KeyAt(std::uint32_t n) const;
    // The question with `key` nearest to number n, looking at n, n+1, n-1, n+2, n-2, ... up
    // to `reach` on either side: one read of the index, one of n and its neighbours, and one
    // of each record looked at further out. nullopt when none of them has it.
    std::optional<std::uint32_t> FindNear(std::string_view key, std::uint32_t n,
                                          std::uint32_t reach) const;
    // The questions the index counts, and the question file's stamp (nullopt when missing).
    std::uint32_t Count() const;
    std::optional<FileStamp> Stamp() const;

  private:
    // The key of the record between these offsets of the question file.
    std::optional<std::string> KeyBetween(std::uint64_t begin, std::uint64_t end) const;
    std::optional<std::uint64_t> QuestionsEnd() const;
    // The question file's size, -1 when it cannot be told; asked once, when first needed.
    std::int64_t Size() const;

    SubjectPaths paths_;
    RawFile index_;
    RawFile questions_;
    // The count the index's first entry gives. Reading a record looks at no more: a read past
    // the end of a short index or question file fails, so neither size is needed for it.
    std::uint32_t named_ = 0;
    mutable std::optional<std::uint32_t> count_;
    mutable std::optional<std::int64_t> size_;
};

// Every key of the subject, reading its index and its question file once each; the stamp is the
// question file's before the read. nullopt when they cannot be read, or the index does not
// describe the file (offsets that do not climb inside it).
std::optional<SubjectKeys> ComputeSubjectKeys(const SubjectPaths& paths);

enum class KeysOrigin { Stored, Computed };

// The subject's keys: the stored ones while the question file keeps the size and time they were
// computed from and they number the questions its index counts; otherwise computed and, when
// the file did not change meanwhile, stored for the next time. A store that cannot be read or
// written only costs the computation. `store` may be null. nullopt when the files cannot be read.
std::optional<SubjectKeys> KeysOfSubject(LearningStore* store, std::string_view subject,
                                         const SubjectPaths& paths, KeysOrigin* origin = nullptr);

// How far from the number a question last had it is looked for, record by record, before its
// subject's keys are needed: questions put in or taken out in front of it move it by a few.
inline constexpr std::uint32_t kNearbyReach = 64;

// Where a subject's questions are now, by key: at the number a question last had while its
// key is still there (one record read); otherwise at the nearest number within kNearbyReach
// that has it (a few records read: the editor and the merge move questions by a few places);
// otherwise among the subject's stored keys, one lookup each, while they were computed from
// the question file as it is; otherwise the keys are computed once, and kept for
// KeepComputedKeys to store. Once a subject's keys are in memory the nearby search reads them
// instead of the files. Of two equal questions in a subject, the one nearest the old number
// is taken when one is near; otherwise the first.
class QuestionFinder {
  public:
    QuestionFinder(LearningStore* store, std::string subject, SubjectPaths paths)
        : store_(store), subject_(std::move(subject)), paths_(std::move(paths)) {}

    std::optional<std::uint32_t> Find(const std::string& key, std::int32_t lastNumber);
    // The numbers of the questions whose key is not in `seen`, a repeated question once.
    std::vector<std::uint32_t> Unseen(const std::unordered_set<std::string>& seen);
    // Whether the subject's keys had to be looked at.
    bool Keyed() const { return keyed_; }
    // Keys computed here that the store does not hold yet (once: they are handed over).
    std::optional<NamedSubjectKeys> TakeComputedKeys();

  private:
    const std::unordered_map<std::string_view, std::uint32_t>& Numbers();
    bool StoredKeysFresh();
    void Compute();

    LearningStore* store_;
    std::string subject_;
    SubjectPaths paths_;
    bool keyed_ = false;
    std::optional<bool> storedFresh_;
    bool computed_ = false;
    bool toStore_ = false;
    std::optional<SubjectKeys> keys_;
    std::unordered_map<std::string_view, std::uint32_t> numbers_;
    std::unique_ptr<SubjectFilesOpen> files_;
};

// Stores, in one transaction, the keys the finders computed; a store that cannot write them
// only costs computing them again next time.
void KeepComputedKeys(LearningStore& store, std::span<std::optional<QuestionFinder>> finders);

} // namespace vexamo
