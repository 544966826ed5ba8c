/*
 * Wraps a POSIX descriptor: opened by the constructor, closed by the destructor. Reads and writes
 * use pread/pwrite at explicit offsets, so the descriptor's own file position is never moved.
 * Their loops retry on EINTR and continue after partial transfers.
 */
#include "platform/RawFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexamo {

RawFile::RawFile(const std::filesystem::path& path, int flags, mode_t mode)
    : fd_(path.empty() ? -1 : ::open(path.c_str(), flags, mode)) {}

RawFile::~RawFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::int64_t RawFile::Size() const {
    struct stat st {};
    // On a -1 descriptor fstat fails, so a file that never opened reports -1.
    return ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool RawFile::ReadAt(std::int64_t offset, void* data, std::size_t size) const {
    return ReadSome(offset, data, size) == static_cast<std::int64_t>(size);
}

std::int64_t RawFile::ReadSome(std::int64_t offset, void* data, std::size_t size) const {
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd_, p + done, size - done, offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // Zero bytes means end of file: return the short count.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool RawFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) const {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write is treated as failure, since the loop would otherwise never end.
        if (n <= 0)
            return false;
        p += n;
        offset += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace vexamo
