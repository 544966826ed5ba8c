#include "bank/SubjectFiles.h"

#include "bank/Catalogue.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vexamo {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The number of entries an open index really holds: its count, bounded by its size.
std::uint32_t CountOf(const RawFile& index) {
    const std::int64_t size = index.Size();
    unsigned char b[4];
    if (size < 4 || !index.ReadAt(0, b, 4))
        return 0;
    const auto present = static_cast<std::uint64_t>((size - 4) / 4);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(GetLE32(b), present));
}

std::optional<std::uint32_t> EntryOf(const RawFile& index, std::uint32_t count, std::uint32_t n) {
    if (n >= count)
        return std::nullopt;
    unsigned char b[4];
    if (!index.ReadAt(4 + 4 * static_cast<std::int64_t>(n), b, 4))
        return std::nullopt;
    return GetLE32(b);
}

// Reads a file forwards through a fixed buffer.
class ChunkReader {
  public:
    ChunkReader(const RawFile& file, std::int64_t offset) : file_(file), next_(offset) {}
    // The next byte, or -1 at the end of the file (or on a read error).
    int Get() {
        if (pos_ == len_ && !Fill())
            return -1;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    // Looks at the next byte without taking it.
    int Peek() {
        if (pos_ == len_ && !Fill())
            return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    // The file offset of the next byte Get would return.
    std::int64_t Position() const { return next_ - static_cast<std::int64_t>(len_ - pos_); }

  private:
    bool Fill() {
        const std::int64_t n = file_.ReadSome(next_, buffer_.data(), buffer_.size());
        if (n <= 0)
            return false;
        next_ += n;
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        return true;
    }

    const RawFile& file_;
    std::int64_t next_;
    std::array<char, 4096> buffer_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

} // namespace

SubjectPaths PathsOf(const Catalogue& catalogue, int subject) {
    return {catalogue.QuestionFile(subject), catalogue.IndexFile(subject), catalogue.FilePath()};
}

std::uint32_t IndexCount(const SubjectPaths& paths) {
    RawFile index(paths.indexFile, O_RDONLY | O_CLOEXEC);
    return index.ok() ? CountOf(index) : 0;
}

std::optional<std::uint32_t> IndexEntry(const SubjectPaths& paths, std::uint32_t n) {
    RawFile index(paths.indexFile, O_RDONLY | O_CLOEXEC);
    if (!index.ok())
        return std::nullopt;
    return EntryOf(index, CountOf(index), n);
}

std::size_t ReadIndexOffsets(const SubjectPaths& paths, std::uint32_t first,
                             std::span<std::uint32_t> out) {
    RawFile index(paths.indexFile, O_RDONLY | O_CLOEXEC);
    if (!index.ok())
        return 0;
    const std::uint32_t count = CountOf(index);
    if (first >= count)
        return 0;
    const std::size_t take = std::min<std::size_t>(out.size(), count - first);
    std::array<unsigned char, 4096> bytes;
    for (std::size_t done = 0; done < take;) {
        const std::size_t part = std::min(take - done, bytes.size() / 4);
        if (!index.ReadAt(
                4 + 4 * (static_cast<std::int64_t>(first) + static_cast<std::int64_t>(done)),
                bytes.data(), 4 * part))
            return done;
        for (std::size_t i = 0; i < part; ++i)
            out[done + i] = GetLE32(&bytes[4 * i]) & kOffsetMask;
        done += part;
    }
    return take;
}

bool SubjectFilesMissing(const SubjectPaths& paths) {
    RawFile index(paths.indexFile, O_RDONLY | O_CLOEXEC);
    if (!index.ok())
        return true;
    if (CountOf(index) == 0)
        return false; // an empty subject needs no question file
    struct stat st {};
    return ::stat(paths.questionFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
}

namespace {

// A stored record read from its first byte: the question, its answers and key, and where the
// key line (with its line end) ends; keyEnd is -1 when the record has no key line.
struct RecordRead {
    QuestionRecord question;
    std::int64_t keyEnd = -1;
};

std::optional<RecordRead> ReadRecordAt(const RawFile& file, std::int64_t offset) {
    // The record's first seven lines, each cut to its kept bytes and ended with CR LF, go to
    // the tolerant parser; where each ends in the file maps its key line back.
    ChunkReader in(file, offset);
    std::string lines;
    std::vector<std::int64_t> ends;
    for (std::string line; ends.size() < 7 && ReadTolerantLine(in, line);) {
        lines += line;
        lines += "\r\n";
        ends.push_back(in.Position());
    }
    if (ends.empty())
        return std::nullopt;
    RecordParse parse = ParseQuestionRecord(lines, RecordMode::Tolerant);
    RecordRead read;
    read.question = std::move(parse.record);
    if (parse.line > 0)
        read.keyEnd = ends[static_cast<std::size_t>(parse.line - 1)];
    return read;
}

} // namespace

std::optional<QuestionRecord> ReadQuestion(const SubjectPaths& paths, std::uint32_t n) {
    const auto entry = IndexEntry(paths, n);
    if (!entry)
        return std::nullopt;
    const std::int64_t offset = *entry & kOffsetMask;
    RawFile file(paths.questionFile, O_RDONLY | O_CLOEXEC);
    if (!file.ok() || offset >= file.Size())
        return std::nullopt;
    auto read = ReadRecordAt(file, offset);
    if (!read)
        return std::nullopt;
    return std::move(read->question);
}

std::optional<std::int64_t> IndexedEnd(const SubjectPaths& paths) {
    RawFile index(paths.indexFile, O_RDONLY | O_CLOEXEC);
    if (!index.ok())
        return std::nullopt;
    const std::int64_t indexSize = index.Size();
    unsigned char b[4];
    if (indexSize < 4 || !index.ReadAt(0, b, 4))
        return std::nullopt;
    const std::uint32_t count = GetLE32(b);
    // An index that names more entries than it holds is damaged: the rebuild mends it.
    if (static_cast<std::uint64_t>(count) > static_cast<std::uint64_t>((indexSize - 4) / 4))
        return std::nullopt;
    if (count == 0)
        return 0;

    RawFile file(paths.questionFile, O_RDONLY | O_CLOEXEC);
    const std::int64_t size = file.ok() ? file.Size() : -1;
    if (size < 0)
        return std::nullopt;
    // Only an index whose offsets climb inside the file tells where the questions end.
    std::int64_t last = -1;
    std::array<unsigned char, 4096> entries;
    for (std::uint32_t n = 0; n < count;) {
        const std::uint32_t take =
            std::min<std::uint32_t>(count - n, static_cast<std::uint32_t>(entries.size() / 4));
        if (!index.ReadAt(4 + 4 * static_cast<std::int64_t>(n), entries.data(), 4 * take))
            return std::nullopt;
        for (std::uint32_t i = 0; i < take; ++i) {
            const std::int64_t offset = GetLE32(&entries[4 * i]) & kOffsetMask;
            if (!IndexOffsetFits(offset, last, size))
                return std::nullopt;
            last = offset;
        }
        n += take;
    }

    const auto read = ReadRecordAt(file, last);
    if (!read)
        return std::nullopt;
    // Without a key line nothing tells the last question from what follows it.
    if (read->keyEnd < 0)
        return size;
    // The empty lines after the key line close the record.
    ChunkReader in(file, read->keyEnd);
    for (int c = in.Peek(); c == '\r' || c == '\n'; c = in.Peek())
        in.Get();
    return in.Position();
}

std::filesystem::path UnindexedTailFile(const SubjectPaths& paths) {
    return paths.questionFile.parent_path() /
           (paths.questionFile.stem().string() + " (sin índice).txt");
}

std::optional<UnindexedTail> CutUnindexedTail(const SubjectPaths& paths) {
    const FileLock lock = LockSubjectFiles(paths);
    UnindexedTail tail;
    const auto end = IndexedEnd(paths);
    if (!end)
        return tail;
    RawFile file(paths.questionFile, O_RDWR | O_CLOEXEC);
    const std::int64_t size = file.ok() ? file.Size() : -1;
    if (size <= *end)
        return tail;

    // The bytes go to a file beside the questions before they are cut: whatever they were
    // (a stopped writer's questions, or text added by hand), nothing is lost.
    RawFile kept(UnindexedTailFile(paths), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (!kept.ok())
        return std::nullopt;
    const std::int64_t keptAt = kept.Size();
    if (keptAt < 0)
        return std::nullopt;
    auto giveUp = [&] {
        if (::ftruncate(kept.fd(), static_cast<off_t>(keptAt)) !=
            0) { /* a longer copy harms nothing */
        }
        return std::nullopt;
    };
    std::array<char, kChunk> chunk;
    KeyLineScanner keys; // the key pattern, as the rebuild finds it
    for (std::int64_t at = *end; at < size;) {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::int64_t>(size - at, kChunk));
        if (!file.ReadAt(at, chunk.data(), take) ||
            !kept.WriteAt(keptAt + (at - *end), chunk.data(), take))
            return giveUp();
        for (std::size_t i = 0; i < take; ++i)
            if (keys.Feed(static_cast<unsigned char>(chunk[i])))
                ++tail.questions;
        at += static_cast<std::int64_t>(take);
    }
    if (::fsync(kept.fd()) != 0)
        return giveUp();
    if (::ftruncate(file.fd(), static_cast<off_t>(*end)) != 0 || ::fsync(file.fd()) != 0)
        return std::nullopt;
    tail.bytes = size - *end;
    tail.keptIn = UnindexedTailFile(paths);
    return tail;
}

bool IsAsked(const SubjectPaths& paths, std::uint32_t n) {
    const auto entry = IndexEntry(paths, n);
    return !entry || (*entry & kAskedFlag) != 0;
}

void MarkAsked(const SubjectPaths& paths, std::uint32_t n) {
    // Under the lock: an editor replacing the index meanwhile would leave the flag in the old one.
    const FileLock lock = LockSubjectFiles(paths);
    RawFile index(paths.indexFile, O_RDWR | O_CLOEXEC);
    if (!index.ok())
        return;
    const auto entry = EntryOf(index, CountOf(index), n);
    if (!entry || (*entry & kAskedFlag))
        return;
    unsigned char b[4];
    PutLE32(b, *entry | kAskedFlag);
    index.WriteAt(4 + 4 * static_cast<std::int64_t>(n), b, 4);
}

void ClearAsked(const SubjectPaths& paths) {
    const FileLock lock = LockSubjectFiles(paths);
    RawFile index(paths.indexFile, O_RDWR | O_CLOEXEC);
    if (!index.ok())
        return;
    const std::uint32_t count = CountOf(index);
    std::array<unsigned char, kChunk> buffer;
    for (std::uint32_t n = 0; n < count;) {
        const std::uint32_t take =
            std::min<std::uint32_t>(count - n, static_cast<std::uint32_t>(buffer.size() / 4));
        const std::int64_t at = 4 + 4 * static_cast<std::int64_t>(n);
        const std::size_t bytes = 4 * static_cast<std::size_t>(take);
        if (!index.ReadAt(at, buffer.data(), bytes))
            return;
        bool changed = false;
        for (std::size_t i = 3; i < bytes; i += 4) {
            if (buffer[i] & 0x80) {
                buffer[i] &= 0x7F;
                changed = true;
            }
        }
        if (changed && !index.WriteAt(at, buffer.data(), bytes))
            return;
        n += take;
    }
}

std::optional<std::uint32_t> RebuildIndexFile(const SubjectPaths& paths) {
    if (paths.indexFile.empty())
        return std::nullopt;
    const FileLock lock = LockSubjectFiles(paths);
    // A missing question file is an empty subject: its index holds the count 0.
    RawFile questions(paths.questionFile, O_RDONLY | O_CLOEXEC);

    // The new index goes to a temporary file beside the old one and replaces it only when
    // complete; the count at offset 0 is written last, once known.
    std::string tmpl = paths.indexFile.string() + ".tmpXXXXXX";
    const int tmpFd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (tmpFd < 0)
        return std::nullopt;
    ::close(tmpFd);
    const fs::path tmp(tmpl);
    bool ok = false;
    std::uint32_t count = 0;
    {
        RawFile out(tmp, O_RDWR | O_CLOEXEC);
        // The new index keeps the permissions of the one it replaces.
        const auto mode = FileMode(paths.indexFile).value_or(fs::perms(0644));
        ok = out.ok() && ::fchmod(out.fd(), static_cast<mode_t>(mode)) == 0;
        std::array<unsigned char, kChunk> pending{};
        std::size_t used = 0;
        std::int64_t written = 4;
        auto flush = [&] {
            ok = ok && out.WriteAt(written, pending.data(), used);
            written += static_cast<std::int64_t>(used);
            used = 0;
        };

        if (ok && questions.ok()) {
            std::array<unsigned char, kChunk> in{};
            std::int64_t base = 0;  // file offset of in[0]
            std::int64_t start = 0; // the pending start: where the next question begins
            bool skipping = true;   // in a run of CR/LF whose end is the pending start
            KeyLineScanner keys;
            for (;;) {
                const std::int64_t n = questions.ReadSome(base, in.data(), in.size());
                if (n < 0)
                    ok = false;
                if (n <= 0)
                    break;
                const unsigned char* data = in.data();
                for (std::int64_t i = 0; i < n && ok;) {
                    const unsigned char c = data[i];
                    const bool eol = c == '\r' || c == '\n';
                    if (skipping) {
                        if (eol) {
                            ++i;
                            continue;
                        }
                        skipping = false;
                        start = base + i;
                    }
                    if (keys.Idle()) {
                        // Nothing matters until the next "=".
                        const void* eq =
                            std::memchr(data + i, '=', static_cast<std::size_t>(n - i));
                        if (!eq)
                            break;
                        i = static_cast<const unsigned char*>(eq) - data + 1;
                        keys.Feed('=');
                        continue;
                    }
                    ++i;
                    if (!keys.Feed(c))
                        continue;
                    if (start > kMaxQuestionOffset) {
                        ok = false; // offsets past 2 GiB do not fit an entry
                        break;
                    }
                    PutLE32(&pending[used], static_cast<std::uint32_t>(start));
                    used += 4;
                    if (used == pending.size())
                        flush();
                    ++count;
                    skipping = true;
                }
                if (!ok)
                    break;
                base += n;
            }
        }
        flush();
        unsigned char b[4];
        PutLE32(b, count);
        ok = ok && out.WriteAt(0, b, 4) && ::fsync(out.fd()) == 0;
    }
    std::error_code ec;
    if (ok)
        fs::rename(tmp, paths.indexFile, ec);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        return std::nullopt;
    }
    return count;
}

bool RebuildIndex(Catalogue& catalogue, int subject) {
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return false;
    // The index and the count the catalogue keeps of it change under one lock.
    const FileLock lock = catalogue.WriteLock();
    const auto count = RebuildIndexFile(PathsOf(catalogue, subject));
    return count && catalogue.SetQuestionCount(subject, *count);
}

std::optional<UnindexedTail> RepairSubjectFiles(Catalogue& catalogue, int subject) {
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return std::nullopt;
    const FileLock lock = catalogue.WriteLock();
    const auto tail = CutUnindexedTail(PathsOf(catalogue, subject));
    if (!tail || !RebuildIndex(catalogue, subject))
        return std::nullopt;
    return tail;
}

QuestionBlock ReadQuestionBlock(const SubjectPaths& paths, std::uint32_t first,
                                std::uint32_t questionCount, std::span<char> buffer) {
    QuestionBlock block;
    if (first >= questionCount)
        return block;
    // Until an offset past the bytes read is found, the block covers every remaining
    // question: with nothing readable, a caller that moves on by `questions` still reaches
    // the end.
    block.questions = questionCount - first;

    RawFile index(paths.indexFile, O_RDONLY | O_CLOEXEC);
    const std::uint32_t indexed = index.ok() ? CountOf(index) : 0;
    const auto entry = index.ok() ? EntryOf(index, indexed, first) : std::nullopt;
    RawFile file(paths.questionFile, O_RDONLY | O_CLOEXEC);
    const std::int64_t size = file.ok() ? file.Size() : -1;
    const std::int64_t offset = entry ? (*entry & kOffsetMask) : 0;
    if (!entry || size < 0 || offset >= size || buffer.empty())
        return block;
    const std::int64_t got = file.ReadSome(offset, buffer.data(), buffer.size());
    if (got < 0)
        return block;
    block.bytes = static_cast<std::size_t>(got);
    const std::int64_t end = offset + got;
    if (end >= size)
        return block;
    // Questions from `first` on whose offsets lie before the end of the bytes read.
    // The first of them is `first` itself, so a caller always moves on. When the index ends
    // before an offset past the block is found, every remaining question counts.
    std::array<unsigned char, 4096> entries;
    for (std::uint32_t n = first; n < questionCount && n < indexed;) {
        const std::uint32_t take = std::min<std::uint32_t>(
            {indexed - n, questionCount - n, static_cast<std::uint32_t>(entries.size() / 4)});
        const std::size_t bytes = 4 * static_cast<std::size_t>(take);
        if (!index.ReadAt(4 + 4 * static_cast<std::int64_t>(n), entries.data(), bytes))
            break;
        for (std::uint32_t i = 0; i < take; ++i) {
            if ((GetLE32(&entries[4 * i]) & kOffsetMask) >= end) {
                block.questions = n + i - first;
                return block;
            }
        }
        n += take;
    }
    return block;
}

} // namespace vexamo
