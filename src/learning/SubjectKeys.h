#pragma once
// The question keys of a subject's questions, in index order. A question is found again by its
// key wherever the editor, the merge or an index rebuild has moved it; the keys of a subject are
// kept in the learning record and computed again only when its question file changes (its size
// or its modification time). Core: no Qt.

#include "bank/QuestionRecord.h"
#include "learning/LearningStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

} // namespace vexamo
