#pragma once
// The test window's options of every user, in "Vexamo opciones de test.txt" in the data folder:
// plain UTF-8 text, one line per user, the user's name and then key=value fields separated by
// tabs ("ana\ttiempo=50\tcontraste=1"). Unknown fields and lines are kept when a user's line is
// rewritten; a missing file or user gives the defaults (every option off).

#include "practice/TestWindowOptions.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexamo {

// The extra time in percent (0, 25, 50, 100); nullopt for "no limit".
std::optional<int> ExtraTimePercent(TimeAdaptation adaptation);

// The seconds of a limit of `minutes` under an adaptation, rounded up to whole seconds;
// nullopt when the limit is lifted.
std::optional<int> AdaptedSeconds(int minutes, TimeAdaptation adaptation);

// The key of the user's line: a named user's name, "*administrador*" for the administrator
// and "*invitado*" for a guest.
std::string OptionsUserKey(std::string_view userName, bool administrator);

// One user's line without its end of line; and its fields read back (nullopt when the line is
// not one of ours: no name). Fields this version does not know are ignored when reading.
std::string FormatOptionsLine(std::string_view user, const TestWindowOptions& options);
std::optional<std::pair<std::string, TestWindowOptions>> ParseOptionsLine(std::string_view line);

TestWindowOptions LoadTestWindowOptions(const std::filesystem::path& dataFolder,
                                        std::string_view user);
// Replaces the user's line (or adds it) and keeps every other line; false with a Spanish
// message in `error` when the file cannot be written.
bool SaveTestWindowOptions(const std::filesystem::path& dataFolder, std::string_view user,
                           const TestWindowOptions& options, std::string* error);

} // namespace vexamo
