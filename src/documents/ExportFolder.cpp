#include "documents/ExportFolder.h"

#include <QDir>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vexamo {

namespace fs = std::filesystem;

fs::path ExportTempRoot() {
    return fs::path(QDir::tempPath().toStdString());
}

int CleanOldExportFolders(const fs::path& root, fs::file_time_type now,
                          std::chrono::seconds lifetime) {
    int removed = 0;
    std::error_code error;
    fs::directory_iterator entries(root, error);
    if (error)
        return 0;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kExportFolderPrefix))
            continue;
        // lstat: a link named like our folders is not followed, and another user's folder
        // in a shared /tmp is not ours to remove.
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0)
            continue;
        if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        std::error_code timeError;
        const fs::file_time_type changed = fs::last_write_time(entry.path(), timeError);
        if (timeError || now - changed <= lifetime)
            continue;
        std::error_code removeError;
        if (fs::remove_all(entry.path(), removeError) != static_cast<std::uintmax_t>(-1) &&
            !removeError)
            ++removed;
    }
    return removed;
}

std::optional<fs::path> CreateExportFolder(const fs::path& root) {
    std::string pattern = (root / (std::string(kExportFolderPrefix) + "XXXXXX")).string();
    // mkdtemp makes the folder owner-only (0700) and never reuses an existing name.
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return fs::path(pattern);
}

} // namespace vexamo
