/*
 * Reads and writes the file of per-user test-window options, and turns a time adaptation into a
 * percentage or a number of seconds. Text is split on '\n' into lines and on tabs into fields.
 * ParseOptionsLine reads a line into a user key and options, and FormatOptionsLine writes one back
 * with every field in a fixed order. LoadTestWindowOptions returns the first line whose key
 * matches. SaveTestWindowOptions rebuilds the whole text, rewriting the first matching line in
 * place, dropping later lines of the same user and appending a line when none matched, then writes
 * it in one atomic step.
 */
#include "practice/TestWindowOptionsFile.h"

#include "platform/DataFolderFiles.h"
#include "platform/Files.h"

#include <cmath>
#include <vector>

namespace vexamo {

namespace {

// Empty pieces are kept: "a\t\tb" gives "a", "", "b", and a text ending in the separator gives a
// trailing empty piece. The result therefore always has at least one element, and an empty text
// gives one empty piece.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // substr with npos as the count takes the rest of the text, so the last piece runs to the
        // end.
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// The tiempo field: the extra percentage, or "sinlimite".
std::string_view TimeField(TimeAdaptation adaptation) {
    switch (adaptation) {
    case TimeAdaptation::Plus25:
        return "25";
    case TimeAdaptation::Plus50:
        return "50";
    case TimeAdaptation::Plus100:
        return "100";
    case TimeAdaptation::NoLimit:
        return "sinlimite";
    // None, like any value not named in the switch, falls through to "0".
    case TimeAdaptation::None:
        break;
    }
    return "0";
}

// Inverse of TimeField, found by trying each adaptation in turn so that the text forms are spelled
// in one place only. An unknown value such as "37" gives nullopt, and the caller keeps its
// default.
std::optional<TimeAdaptation> TimeFromField(std::string_view value) {
    for (TimeAdaptation adaptation :
         {TimeAdaptation::None, TimeAdaptation::Plus25, TimeAdaptation::Plus50,
          TimeAdaptation::Plus100, TimeAdaptation::NoLimit}) {
        if (value == TimeField(adaptation))
            return adaptation;
    }
    return std::nullopt;
}

std::filesystem::path FileIn(const std::filesystem::path& dataFolder) {
    return dataFolder / kTestOptionsFileName;
}

// The file's text; nothing when it is missing or is not a plain file.
std::optional<std::string> ReadOptionsFile(const std::filesystem::path& path) {
    // The error_code overload keeps a missing or unreadable path from throwing; such a path simply
    // counts as not a regular file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    return ReadWholeFile(path);
}

} // namespace

// NoLimit leaves the switch and gives nullopt, which AdaptedSeconds passes on as "no limit".
std::optional<int> ExtraTimePercent(TimeAdaptation adaptation) {
    switch (adaptation) {
    case TimeAdaptation::None:
        return 0;
    case TimeAdaptation::Plus25:
        return 25;
    case TimeAdaptation::Plus50:
        return 50;
    case TimeAdaptation::Plus100:
        return 100;
    case TimeAdaptation::NoLimit:
        break;
    }
    return std::nullopt;
}

// Rounds up by adding 99 before dividing by 100. For example, 1 minute at +25 gives 60 * 125 =
// 7500, and (7500 + 99) / 100 = 75 seconds. The product is formed in long long so that it does not
// overflow before the division.
std::optional<int> AdaptedSeconds(int minutes, TimeAdaptation adaptation) {
    const std::optional<int> extra = ExtraTimePercent(adaptation);
    if (!extra)
        return std::nullopt;
    const long long base = static_cast<long long>(minutes) * 60;
    return static_cast<int>((base * (100 + *extra) + 99) / 100);
}

// The administrator flag wins over any name, and an empty name means a guest.
std::string OptionsUserKey(std::string_view userName, bool administrator) {
    if (administrator)
        return "*administrador*";
    return userName.empty() ? std::string("*invitado*") : std::string(userName);
}

// Every field is always written, with booleans as "1" or "0", so a saved line never relies on the
// reader's defaults.
std::string FormatOptionsLine(std::string_view user, const TestWindowOptions& options) {
    std::string line(user);
    line += "\ttiempo=";
    line += TimeField(options.timeAdaptation);
    line += "\tcontraste=";
    line += options.highContrast ? "1" : "0";
    line += "\tatras=";
    line += options.allowGoingBack ? "1" : "0";
    line += "\tbarajar=";
    line += options.shuffleAnswers ? "1" : "0";
    line += "\tseguridad=";
    line += options.askCertainty ? "1" : "0";
    return line;
}

// One trailing '\r' is removed so that CRLF files read the same. An empty first field rejects the
// line. Fields without '=' and unknown keys are skipped, a flag is on only for exactly "1", and
// when a key repeats, the later field wins.
std::optional<std::pair<std::string, TestWindowOptions>> ParseOptionsLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::vector<std::string_view> fields = Split(line, '\t');
    if (fields.empty() || fields[0].empty())
        return std::nullopt;
    TestWindowOptions options;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::size_t equals = fields[i].find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = fields[i].substr(0, equals);
        const std::string_view value = fields[i].substr(equals + 1);
        const bool on = value == "1";
        if (key == "tiempo") {
            if (const auto adaptation = TimeFromField(value))
                options.timeAdaptation = *adaptation;
        } else if (key == "contraste") {
            options.highContrast = on;
        } else if (key == "atras") {
            options.allowGoingBack = on;
        } else if (key == "barajar") {
            options.shuffleAnswers = on;
        } else if (key == "seguridad") {
            options.askCertainty = on;
        }
    }
    return std::make_pair(std::string(fields[0]), options);
}

// A missing file or a user without a line gives default options. Blank lines never match, because
// they parse to nullopt.
TestWindowOptions LoadTestWindowOptions(const std::filesystem::path& dataFolder,
                                        std::string_view user) {
    const std::optional<std::string> content = ReadOptionsFile(FileIn(dataFolder));
    if (!content)
        return {};
    for (std::string_view line : Split(*content, '\n')) {
        const auto parsed = ParseOptionsLine(line);
        if (parsed && parsed->first == user)
            return parsed->second;
    }
    return {};
}

bool SaveTestWindowOptions(const std::filesystem::path& dataFolder, std::string_view user,
                           const TestWindowOptions& options, std::string* error) {
    const std::filesystem::path path = FileIn(dataFolder);
    std::string out;
    bool written = false;
    if (const std::optional<std::string> content = ReadOptionsFile(path)) {
        for (std::string_view line : Split(*content, '\n')) {
            // Blank lines, including the empty piece after the final '\n', are dropped, so
            // repeated saves do not pile up empty lines.
            if (line.empty())
                continue;
            const auto parsed = ParseOptionsLine(line);
            if (parsed && parsed->first == user) {
                if (written)
                    continue; // a repeated line of the same user goes
                // Fields of a later version stay after ours.
                std::string kept;
                // Pieces without '=' are dropped, among them the name field; known keys are
                // replaced by the new fields. For example, "ana\ttiempo=25\tfuturo=7" keeps
                // "\tfuturo=7".
                for (std::string_view field : Split(line, '\t')) {
                    // With no '=', find gives npos and the whole piece becomes the key; the check
                    // below then drops it.
                    const std::string_view key = field.substr(0, field.find('='));
                    if (key != "tiempo" && key != "contraste" && key != "atras" &&
                        key != "barajar" && key != "seguridad" &&
                        field.find('=') != std::string_view::npos) {
                        kept += '\t';
                        kept += field;
                    }
                }
                out += FormatOptionsLine(user, options) + kept + '\n';
                written = true;
            } else {
                // Lines of other users and lines that do not parse are copied as read, including
                // any trailing '\r'.
                out += std::string(line) + '\n';
            }
        }
    }
    // A user without a line is appended at the end.
    if (!written)
        out += FormatOptionsLine(user, options) + '\n';
    // The owner may read and write the file; group and others may only read it.
    if (!WriteFileAtomically(
            path, out,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read)) {
        // `error` may be null, and then only the return value reports the failure.
        if (error)
            *error = "No se pudieron guardar las opciones del test en \"" +
                     std::string(kTestOptionsFileName) + "\".";
        return false;
    }
    return true;
}

} // namespace vexamo
