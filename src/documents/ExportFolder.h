#pragma once
// Where an exported test document waits for the word processor. Each export gets a private
// folder of its own (mode 0700) under the temporary location, so a document still open from
// an earlier export is never overwritten and the data folder need not be writable. The file
// inside keeps its usual name. Nothing deletes the file right after handing it over, since the
// word processor may not have read it yet; instead every export first removes the folders of
// earlier exports that are older than a day.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/DataFolderFiles.h"

namespace vexamo {

inline constexpr std::string_view kExportFolderPrefix = "vexamo-documento-";
inline constexpr std::chrono::hours kExportFolderLifetime{24};

// The temporary location (TMPDIR or /tmp).
std::filesystem::path ExportTempRoot();

// Removes, under `root`, the export folders (ours, by name and owner, real folders rather
// than links) last changed more than `lifetime` before `now`. Returns how many went.
int CleanOldExportFolders(const std::filesystem::path& root, std::filesystem::file_time_type now,
                          std::chrono::seconds lifetime = kExportFolderLifetime);

// A new private folder under `root`, mode 0700; nullopt when it cannot be made.
std::optional<std::filesystem::path> CreateExportFolder(const std::filesystem::path& root);

} // namespace vexamo
