#pragma once
// Every change the subject's writers (the merge, the .mtr import) make to the disk goes
// through FileWrites, so that a test can make the k-th of them fail and check that nothing is
// left half done.

#include "platform/RawFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace vexamo {

class FileWrites {
  public:
    virtual ~FileWrites() = default;

    // Writes all `size` bytes at `offset`.
    virtual bool WriteAt(const RawFile& file, std::int64_t offset, const void* data,
                         std::size_t size);
    // Cuts (or extends) the file to `size` bytes.
    virtual bool Truncate(const RawFile& file, std::int64_t size);
    // Flushes the file to disk.
    virtual bool Sync(const RawFile& file);
    // Renames a file or folder; with noReplace it fails when `to` exists (even an empty folder).
    virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                        bool noReplace);
    // One change of the catalogue file (an append, a whole rewrite, a count written in place).
    virtual bool CatalogueChange(const std::function<bool()>& change) { return change(); }
};

// The real disk.
FileWrites& DiskFiles();

} // namespace vexamo
