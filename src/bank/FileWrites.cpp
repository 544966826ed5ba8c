/*
 * Real-disk versions of the FileWrites operations, each returning false when the RawFile is not
 * open or the system call fails. DiskFiles hands every caller one function-local static instance.
 */
#include "bank/FileWrites.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexamo {

bool FileWrites::WriteAt(const RawFile& file, std::int64_t offset, const void* data,
                         std::size_t size) {
    return file.ok() && file.WriteAt(offset, data, size);
}

bool FileWrites::Truncate(const RawFile& file, std::int64_t size) {
    return file.ok() && ::ftruncate(file.fd(), static_cast<off_t>(size)) == 0;
}

bool FileWrites::Sync(const RawFile& file) {
    return file.ok() && ::fsync(file.fd()) == 0;
}

bool FileWrites::Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                        bool noReplace) {
    if (noReplace) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        // EINVAL or ENOSYS mean the flag or the call is unsupported here, so the code falls back;
        // any other error is a real failure.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without RENAME_NOREPLACE: rename(2) would replace an empty folder.
        struct stat st {};
        // Any existing entry at `to`, or an lstat error other than ENOENT, refuses the rename
        // rather than risking a replace.
        if (::lstat(to.c_str(), &st) == 0 || errno != ENOENT)
            return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

FileWrites& DiskFiles() {
    static FileWrites disk;
    return disk;
}

} // namespace vexamo
