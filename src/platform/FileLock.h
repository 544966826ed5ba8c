#pragma once
// An advisory lock that several processes working on one data folder (on this machine or over
// a network file system) take around each read-modify-write of a data file.
//
// The lock is an fcntl record lock on a lock file beside the data file ("<name>.lock"), not
// on the data file itself: that file is replaced by a rename on every rewrite, which would
// leave a lock held on the old one. The lock file is created on first use and left in place,
// since removing it could let two processes lock two different files of the same name.
//
// Open-file-description locks are used where the kernel has them: they belong to the open
// lock file, so two locks taken in one process exclude each other too, and closing some
// other descriptor of the file does not drop them. Elsewhere, classic process-owned locks.
//
// Within one thread the lock is re-entrant: while a thread holds the exclusive lock of a file,
// any further lock it takes on the same file (exclusive or shared) is held at once, without a
// second lock file descriptor (which would wait for the first forever), and releasing it leaves
// the outer lock in place. So a writer may hold the lock around a whole write and call others
// that take it too. The same goes for a shared lock inside a shared one. A thread that holds only
// the shared lock cannot take the exclusive one as well: that lock is left !Held() at once.
// Other threads of the process take their own lock and are shut out as another process would be.

#include <cstdint>
#include <filesystem>

namespace vexamo {

class FileLock {
  public:
    enum class Kind { Shared, Exclusive };

    // Takes the lock for `dataFile`, waiting for other holders (or, with wait false, giving
    // up at once). A lock that cannot be taken at all (a read-only folder, a file system
    // without locks, a shared lock before any writer made the lock file) leaves the object
    // !Held(); the callers go on without it, as the data file is still only ever replaced
    // whole.
    FileLock(const std::filesystem::path& dataFile, Kind kind, bool wait = true);
    ~FileLock(); // releases the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return held_; }

    static std::filesystem::path LockFileFor(const std::filesystem::path& dataFile);

  private:
    int fd_ = -1; // the lock file, when this object took the lock itself
    bool held_ = false;
    bool nested_ = false; // held through an outer lock of this thread
    // The lock file's identity while held.
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

} // namespace vexamo
