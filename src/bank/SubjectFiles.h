#pragma once
// A subject's question file (Windows-1252 text, CR LF lines) and its offset index
// "Off_Materia.bin" (count, then one 32-bit entry per question: offset in bits 0-30,
// asked flag in bit 31). A missing file is an empty subject; a damaged one never leads to
// a read outside the file. Every operation here that writes either file holds
// LockSubjectFiles for the whole of its write.

#include "bank/QuestionRecord.h"
#include "platform/FileLock.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexamo {

class Catalogue;

inline constexpr std::size_t kQuestionBlockCapacity = 4096;

SubjectPaths PathsOf(const Catalogue& catalogue, int subject);

// The catalogue's exclusive lock (Catalogue::WriteLock), which every writer of a subject's
// question file or index holds around the whole of its write, so that no other process reads
// or writes the subject half written. Re-entrant in this thread: a writer calls others that
// take it too. Not held for paths without a catalogue file.
inline FileLock LockSubjectFiles(const SubjectPaths& paths) {
    return FileLock(paths.catalogueFile, FileLock::Kind::Exclusive);
}

// Number of entries the index holds (its count, bounded by the entries really present);
// 0 when the index is missing.
std::uint32_t IndexCount(const SubjectPaths& paths);
// Entry n (offset and flag), or nullopt when it does not exist.
std::optional<std::uint32_t> IndexEntry(const SubjectPaths& paths, std::uint32_t n);
// The offsets (asked flag cleared) of questions first, first+1, ... into `out`, as many as fit
// and as the index holds; returns how many were read (0 when the index is missing).
std::size_t ReadIndexOffsets(const SubjectPaths& paths, std::uint32_t first,
                             std::span<std::uint32_t> out);

// True when a subject cannot be read as it stands: its index is missing, or its question file
// is missing while the index lists questions. RebuildIndex mends both (a subject whose
// question file is gone becomes empty).
bool SubjectFilesMissing(const SubjectPaths& paths);

// Question n through its index entry, read by the tolerant reader (ParseQuestionRecord);
// nullopt when it does not exist or cannot be read. Lines longer than 1023 characters are cut.
std::optional<QuestionRecord> ReadQuestion(const SubjectPaths& paths, std::uint32_t n);

// Where the subject's questions end in its question file: past the key line of the last
// question the index counts and the empty lines after it. The index is the truth: bytes after
// that point belong to no question (a writer stopped between writing questions and indexing
// them leaves them behind). 0 for an index that counts no question; the file's size when the
// last question has no key line, since nothing then tells it from what follows. nullopt when
// the index is missing or damaged (a count beyond its entries, offsets that do not climb
// inside the question file) or the question file cannot be read: only the rebuild can tell.
std::optional<std::int64_t> IndexedEnd(const SubjectPaths& paths);

struct UnindexedTail {
    std::int64_t bytes = 0;       // bytes cut from the question file
    std::uint32_t questions = 0;  // key lines among them, as the rebuild would count questions
    std::filesystem::path keptIn; // where they were kept (empty when nothing was cut)
};

// The file beside the question file that keeps the bytes CutUnindexedTail cuts.
std::filesystem::path UnindexedTailFile(const SubjectPaths& paths);

// Cuts the question file at IndexedEnd, first appending the bytes cut to UnindexedTailFile.
// Every writer of a subject's question file calls it before it writes, and the repair reports
// what it cut. Nothing to cut (or an index that cannot tell) gives bytes 0; nullopt when a
// file could not be written (the question file is then as it was).
std::optional<UnindexedTail> CutUnindexedTail(const SubjectPaths& paths);

bool IsAsked(const SubjectPaths& paths, std::uint32_t n); // true for n beyond the count
void MarkAsked(const SubjectPaths& paths, std::uint32_t n);
void ClearAsked(const SubjectPaths& paths);

// Rebuilds the index from the question file (every asked flag is lost) and returns the
// number of questions found, or nullopt when the index cannot be written.
std::optional<std::uint32_t> RebuildIndexFile(const SubjectPaths& paths);
// RebuildIndexFile, then writes the count into the catalogue (the caller reloads it).
bool RebuildIndex(Catalogue& catalogue, int subject);

// "Detectar y reparar errores" for one subject: CutUnindexedTail while the index can still
// tell where the questions end, then RebuildIndex. nullopt when a file could not be written.
std::optional<UnindexedTail> RepairSubjectFiles(Catalogue& catalogue, int subject);

struct QuestionBlock {
    std::size_t bytes = 0;       // bytes read into the buffer
    std::uint32_t questions = 0; // questions starting inside them, from the first
};

// Reads at most buffer.size() bytes of the question file from question `first` on.
// `questionCount` is the subject's count in the catalogue. While first < questionCount the
// block always covers at least one question, so a scan that moves on by `questions` ends:
// when nothing can be read (missing files, an entry past the end of the file, an empty
// buffer) it covers every remaining question with no bytes.
QuestionBlock ReadQuestionBlock(const SubjectPaths& paths, std::uint32_t first,
                                std::uint32_t questionCount, std::span<char> buffer);

} // namespace vexamo
