#pragma once
// The ".mtr" exchange file: one subject's catalogue record, its offset index and its question
// file. Little-endian words:
//   0        length of the whole file
//   4..99    the subject's 96-byte catalogue record (name, questionCount M, index name)
//   100      L1, then the index section: M, then M entries (offset | asked flag)
//   104+L1   L2, then the question section: the question file, byte for byte
// Nothing read from such a file is trusted: ReadMtr checks every length, count and offset
// against the real size, and every question against the question file's format, before any
// of it is used.

#include "bank/Catalogue.h"
#include "bank/QuestionSet.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo {

class SubjectMerge;

inline constexpr std::int64_t kMtrHeaderSize = 4 + kSubjectRecordSize; // 100
inline constexpr std::int64_t kMtrMinimumSize = 112;                   // M = 0, L2 = 0

// A .mtr file that passed every check.
struct MtrContents {
    SubjectRecord record; // as stored in the file
    QuestionSet questions;
    std::string Name() const { return record.Name(); }
};

// Checks `bytes` as a whole .mtr file. False with `why` (one Spanish line, UTF-8, no leading
// line feed) when any check fails.
bool ParseMtr(std::string_view bytes, MtrContents& out, std::string& why);
// Reads and checks the file at `path`.
bool ReadMtr(const std::filesystem::path& path, MtrContents& out, std::string& why);

// Reads and checks the .mtr file, then starts `merge` on its questions; a file that fails a
// check refuses the merge with the reason.
bool StartMerge(SubjectMerge& merge, const std::filesystem::path& mtr);

// The bytes of a .mtr file for `record` (its name and count as given), an index section and a
// question section.
std::string BuildMtr(const SubjectRecord& record, std::string_view index,
                     std::string_view questions);

} // namespace vexamo
