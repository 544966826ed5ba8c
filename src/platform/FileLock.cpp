#include "platform/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vexamo {
namespace {

// The locks this thread holds: the lock file (by device and inode, so that any path to it
// agrees), how it is held and how many FileLock objects hold it.
struct HeldLock {
    std::uint64_t device;
    std::uint64_t inode;
    FileLock::Kind kind;
    int holders;
};
thread_local std::vector<HeldLock> heldLocks;

// A child of fork(2) starts with a copy of its parent's list but takes its locks anew: the
// locks the parent's descriptors hold shut it out like any other process.
void ForgetHeldLocks() {
    heldLocks.clear();
}
void ForgetHeldLocksInChildren() {
    static const bool registered = ::pthread_atfork(nullptr, nullptr, ForgetHeldLocks) == 0;
    (void)registered;
}

std::vector<HeldLock>::iterator FindHeld(std::uint64_t device, std::uint64_t inode) {
    return std::find_if(heldLocks.begin(), heldLocks.end(),
                        [&](const HeldLock& h) { return h.device == device && h.inode == inode; });
}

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
    ForgetHeldLocksInChildren();
    const std::filesystem::path lockFile = LockFileFor(dataFile);
    // A lock this thread already holds on the file: held again, or refused at once where a
    // second descriptor would wait for this thread itself.
    struct stat st {};
    if (!heldLocks.empty() && ::stat(lockFile.c_str(), &st) == 0) {
        if (const auto held = FindHeld(st.st_dev, st.st_ino); held != heldLocks.end()) {
            if (held->kind == Kind::Exclusive || kind == Kind::Shared) {
                ++held->holders;
                held_ = true;
                nested_ = true;
                device_ = st.st_dev;
                inode_ = st.st_ino;
            }
            return;
        }
    }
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
    if (held_ && ::fstat(fd_, &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
        heldLocks.push_back({device_, inode_, kind, 1});
    }
}

FileLock::~FileLock() {
    if (held_) {
        if (const auto held = FindHeld(device_, inode_); held != heldLocks.end()) {
            // The object that took the lock ends it for every holder left.
            if (!nested_ || --held->holders == 0)
                heldLocks.erase(held);
        }
    }
    // Closing the descriptor releases the lock.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vexamo
