#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vexamo {
namespace {

// One fcntl request, carried on when a signal interrupts the wait.
int Request(int fd, int command, struct flock& request) {
    int r;
    while ((r = ::fcntl(fd, command, &request)) != 0 && errno == EINTR) {
    }
    return r;
}

// A lock over the whole file.
int Lock(int fd, short type, bool wait) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0; // to the end of the file, however long it grows
#ifdef F_OFD_SETLKW
    request.l_pid = 0;
    const int r = Request(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, request);
    // EINVAL: a kernel without open-file-description locks.
    if (r == 0 || errno != EINVAL)
        return r;
#endif
    return Request(fd, wait ? F_SETLKW : F_SETLK, request);
}

} // namespace

std::filesystem::path FileLock::LockFileFor(const std::filesystem::path& dataFile) {
    std::filesystem::path lockFile = dataFile;
    lockFile += ".lock";
    return lockFile;
}

FileLock::FileLock(const std::filesystem::path& dataFile, Kind kind, bool wait) {
    if (dataFile.empty())
        return;
    const std::filesystem::path lockFile = LockFileFor(dataFile);
    if (kind == Kind::Shared) {
        // A reader never creates the lock file: reading leaves the folder as it was. Without
        // one, no writer has locked yet, and a writer replaces the data file whole anyway.
        fd_ = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    } else {
        // Writable by every user the umask allows, so that another account sharing the
        // folder can take the lock too.
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd_ < 0)
        return;
    held_ = Lock(fd_, kind == Kind::Shared ? F_RDLCK : F_WRLCK, wait) == 0;
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vexamo
