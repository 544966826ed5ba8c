/*
 * Saves one question into a subject's question file and its offset index while the subject's files
 * are locked. SaveQuestion builds the record bytes and either appends them as a new question or
 * replaces an existing one. Append checks that the index agrees with subject.questionCount, cuts
 * any unindexed tail, writes the record at the file's end, then writes the new index entry before
 * the count, and finally reports the new count through a callback. Edit rewrites both files
 * through ReplaceFileAtomically, shifting the offsets of later questions, and keeps a hard-link
 * backup of the old question file so that a failed index write can restore it. Every failure
 * returns a SaveResult carrying a Spanish message for the user.
 */
#include "bank/QuestionSaving.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"
#include "platform/RawFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace vexamo {
namespace fs = std::filesystem;

namespace {

// A multiple of 4, which Edit's index copy relies on so that index words never straddle two
// chunks.
constexpr std::size_t kCopyChunk = 64 * 1024;

// One little-endian index word; nullopt when ReadAt fails.
std::optional<std::uint32_t> ReadWord(const RawFile& fd, std::int64_t offset) {
    unsigned char b[4];
    if (!fd.ReadAt(offset, b, 4))
        return std::nullopt;
    return GetLE32(b);
}

bool WriteWord(const RawFile& fd, std::int64_t offset, std::uint32_t value) {
    unsigned char b[4];
    PutLE32(b, value);
    return fd.WriteAt(offset, b, 4);
}

// Copies `size` bytes from `offset` of `from` into `sink`, a chunk at a time.
bool CopyRange(const RawFile& from, std::int64_t offset, std::int64_t size, FileSink& sink) {
    // The buffer is allocated once and reused. A size of 150000 is copied as 65536, 65536 and
    // 18928 bytes; the first failed read or write returns false with the sink part-written.
    std::vector<char> chunk(kCopyChunk);
    while (size > 0) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(size, kCopyChunk));
        if (!from.ReadAt(offset, chunk.data(), take) || !sink.Write(chunk.data(), take))
            return false;
        offset += static_cast<std::int64_t>(take);
        size -= static_cast<std::int64_t>(take);
    }
    return true;
}

// A replaced file keeps its current permissions; fallback applies when FileMode returns none.
fs::perms ModeOr(const fs::path& path, fs::perms fallback) {
    return FileMode(path).value_or(fallback);
}

constexpr fs::perms kNewFileMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

SaveResult Inconsistent() {
    return {SaveStatus::Inconsistent,
            "\nEl índice de la materia no coincide con su archivo de preguntas. Usa \"Detectar y "
            "reparar errores\" y vuelve a intentarlo."};
}

SaveResult WriteFailed() {
    return {SaveStatus::WriteFailed,
            "\nNo se ha podido guardar la pregunta: los archivos de la materia no se pueden "
            "escribir. La materia queda como estaba."};
}

// For an existing index, word 0 must equal the count and the file must hold every entry: a count
// of 3 needs at least 16 bytes. A missing index is accepted only for a subject with no questions.
SaveResult Append(EditorSubject& subject, const std::string& record,
                  const WriteCatalogueCount& writeCount) {
    const SubjectPaths& paths = subject.paths;
    const std::uint32_t count = subject.questionCount;
    std::uint32_t offset = 0;
    {
        RawFile index(paths.indexFile, O_RDONLY | O_CLOEXEC);
        if (index.ok()) {
            const auto stored = ReadWord(index, 0);
            if (!stored || *stored != count ||
                index.Size() < 4 + 4 * static_cast<std::int64_t>(count))
                return Inconsistent();
        } else if (count != 0) {
            return Inconsistent();
        }
    }
    // Bytes past the last indexed question would sit between it and the new one.
    if (!CutUnindexedTail(paths))
        return WriteFailed();

    // The first question's offset stays 0.
    if (count == 0) {
        // A subject without questions starts its question file anew.
        if (!WriteFileAtomically(paths.questionFile, record,
                                 ModeOr(paths.questionFile, kNewFileMode)))
            return WriteFailed();
    } else {
        RawFile file(paths.questionFile, O_WRONLY | O_CLOEXEC);
        if (!file.ok())
            return WriteFailed();
        const std::int64_t size = file.Size();
        if (size < 0)
            return WriteFailed();
        // The new end must stay within kMaxQuestionOffset, so that every offset, including this
        // one, fits in bits 0-30 beside the asked flag.
        if (size + static_cast<std::int64_t>(record.size()) > kMaxQuestionOffset)
            return WriteFailed();
        offset = static_cast<std::uint32_t>(size);
        // The record starts at the old end of file, so its offset is the old size; a failed write
        // truncates the file back to that size.
        if (!file.WriteAt(size, record.data(), record.size())) {
            if (::ftruncate(file.fd(), size) != 0) { /* the index still ends before it */
            }
            return WriteFailed();
        }
    }

    // The new word first, then the count: a crash in between leaves the old count, which
    // still describes the file.
    RawFile index(paths.indexFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // With a count of 3, the new entry goes into the word at byte 16 and the count 4 into byte 0.
    // The new offset is below 2^31, so its asked flag starts clear.
    if (!index.ok() || !WriteWord(index, 4 + 4 * static_cast<std::int64_t>(count), offset) ||
        !WriteWord(index, 0, count + 1))
        return WriteFailed();

    subject.questionNumber = count + 1;
    subject.questionCount = count + 1;
    // An empty callback skips the catalogue. By this point both files already hold the question,
    // so a failure here reports the question as saved.
    if (writeCount && !writeCount(subject.subjectNumber, count + 1))
        return {SaveStatus::WriteFailed,
                "\nLa pregunta se ha guardado, pero el catálogo no se ha podido actualizar. Usa "
                "\"Detectar y reparar errores\"."};
    return {};
}

SaveResult Edit(EditorSubject& subject, const std::string& record) {
    const SubjectPaths& paths = subject.paths;
    const std::uint32_t count = subject.questionCount;
    // n indexes the entries from 0: entry n is read at byte 4 + 4n, and n + 1 < count tells
    // whether a later question follows.
    const std::uint32_t n = subject.questionNumber;
    {
        // The last question ends where the index says; what follows is cut, not carried
        // along. Only an index that agrees with the count is trusted to say so.
        RawFile index(paths.indexFile, O_RDONLY | O_CLOEXEC);
        // Without an index, or with one whose count disagrees, nothing is cut; the checks below
        // then reject the save.
        const auto stored = index.ok() ? ReadWord(index, 0) : std::nullopt;
        if (stored && *stored == count && !CutUnindexedTail(paths))
            return WriteFailed();
    }

    RawFile index(paths.indexFile, O_RDONLY | O_CLOEXEC);
    RawFile file(paths.questionFile, O_RDONLY | O_CLOEXEC);
    if (!index.ok() || !file.ok())
        return Inconsistent();
    const std::int64_t indexSize = index.Size();
    const std::int64_t size = file.Size();
    const auto stored = ReadWord(index, 0);
    if (!stored || *stored != count || indexSize < 4 + 4 * static_cast<std::int64_t>(count) ||
        size < 0)
        return Inconsistent();
    const auto entryE = ReadWord(index, 4 + 4 * static_cast<std::int64_t>(n));
    if (!entryE)
        return Inconsistent();
    // e is where question n starts, with the asked flag masked off; x is where the next question
    // starts, or the file size for the last question.
    const std::int64_t e = *entryE & kOffsetMask;
    std::int64_t x = size; // end of the edited question
    const bool hasTail = n + 1 < count;
    if (hasTail) {
        const auto entryX = ReadWord(index, 4 + 4 * static_cast<std::int64_t>(n + 1));
        if (!entryX)
            return Inconsistent();
        x = *entryX & kOffsetMask;
    }
    if (e > x || x > size)
        return Inconsistent();
    const std::int64_t tail = hasTail ? size - x : 0;
    const std::int64_t newSize = e + static_cast<std::int64_t>(record.size()) + tail;
    if (newSize > kMaxQuestionOffset)
        return WriteFailed();
    // The difference wraps modulo 2^32 when the record shrinks. With e = 100, x = 180 and a
    // 50-byte record, the shift is 2^32 - 30, so adding it to a later offset of 180 gives 150.
    const auto shift = static_cast<std::uint32_t>(e + static_cast<std::int64_t>(record.size()) - x);

    // Keep the old question file reachable until the index is in place too, so that a failure
    // of the second replacement can put the first one back.
    const fs::path backup = paths.questionFile.string() + ".old";
    std::error_code ec;
    fs::remove(backup, ec);
    const bool haveBackup = ::link(paths.questionFile.c_str(), backup.c_str()) == 0;

    // The new file is bytes 0 to e of the old file, then the record, then the tail from x. They
    // are read through `file`, the descriptor opened before the replacement.
    const bool fileOk = ReplaceFileAtomically(
        paths.questionFile, ModeOr(paths.questionFile, kNewFileMode), [&](FileSink& sink) {
            return CopyRange(file, 0, e, sink) && sink.Write(record) &&
                   CopyRange(file, x, tail, sink);
        });
    if (!fileOk) {
        if (haveBackup)
            fs::remove(backup, ec);
        return WriteFailed();
    }

    const bool indexOk = ReplaceFileAtomically(
        paths.indexFile, ModeOr(paths.indexFile, kNewFileMode), [&](FileSink& sink) {
            std::vector<unsigned char> chunk(kCopyChunk);
            for (std::int64_t at = 0; at < indexSize;) {
                const std::size_t take =
                    static_cast<std::size_t>(std::min<std::int64_t>(indexSize - at, kCopyChunk));
                if (!index.ReadAt(at, chunk.data(), take))
                    return false;
                // Chunks are multiples of 4 bytes, so words never straddle them.
                for (std::size_t k = 0; k + 4 <= take; k += 4) {
                    // Word 0 is rewritten as the count. With count 5 and n 1, only entries 2 to 4
                    // (words 3 to 5) are shifted; entries up to n and any words past the count are
                    // copied unchanged.
                    const std::int64_t word = (at + static_cast<std::int64_t>(k)) / 4; // 0 = count
                    if (word == 0)
                        PutLE32(&chunk[k], count);
                    else if (word - 1 > n && word - 1 < count)
                        PutLE32(&chunk[k], GetLE32(&chunk[k]) + shift); // flag bit rides along
                }
                if (!sink.Write(chunk.data(), take))
                    return false;
                at += static_cast<std::int64_t>(take);
            }
            return true;
        });
    if (!indexOk) {
        if (haveBackup)
            fs::rename(backup, paths.questionFile, ec);
        return WriteFailed();
    }
    if (haveBackup)
        fs::remove(backup, ec);
    return {};
}

} // namespace

SaveResult SaveQuestion(EditorSubject& subject, const QuestionRecord& question,
                        const WriteCatalogueCount& writeCount) {
    // The lock is held in a local for the whole save, so no other writer of these files runs
    // between the checks and the writes.
    const FileLock lock = LockSubjectFiles(subject.paths);
    const std::string record = BuildQuestionRecord(question);
    return subject.IsAppend() ? Append(subject, record, writeCount) : Edit(subject, record);
}

SaveResult SaveQuestion(EditorSubject& subject, const QuestionRecord& question,
                        Catalogue& catalogue) {
    // Adapts a Catalogue to the callback form, writing the new count under the subject's number.
    return SaveQuestion(subject, question, [&catalogue](int s, std::uint32_t count) {
        return catalogue.WriteQuestionCount(s, count);
    });
}

} // namespace vexamo
