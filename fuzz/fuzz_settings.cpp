// The settings reader on arbitrary bytes. Whatever it reads must be in range, and writing it
// and reading it back must give the same settings.

#include "app/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// True only for 1 to maxLength characters that are all ASCII digits; the empty string fails. With
// maxLength 3, "007" passes and "1234" fails.
bool Digits(const std::string& s, std::size_t maxLength) {
    if (s.empty() || s.size() > maxLength)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void CheckInRange(const vexamo::SettingsData& s) {
    if (s.panelMateriasInHeight <= 0 || s.panelExportarImprimirHeight <= 0)
        std::abort();
    if (s.examType < 0)
        std::abort();
    if (s.windowState < 0 || s.windowState > 2)
        std::abort();
    if (s.questionColour < 0 || s.questionColour > 0xFFFFFF)
        std::abort();
    if (s.answerColour < 0 || s.answerColour > 0xFFFFFF)
        std::abort();
    // Each entry of `numbers` is checked against the length limit of the field description at the
    // same position.
    for (std::size_t i = 0; i < s.numbers.size(); ++i)
        if (!Digits(s.numbers[i], vexamo::kSettingsNumberFields[i].maxLength))
            std::abort();
    for (const auto& w : s.windows)
        if (w && (w->width <= 0 || w->height <= 0))
            std::abort();
    // A font name read from any input must never contain an underscore.
    if (s.fontName.find('_') != std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const vexamo::SettingsData read = vexamo::ParseSettings(bytes);
    CheckInRange(read);
    // Round trip: reading the written text gives equal settings, and writing those again gives the
    // same text, so the written form is stable.
    const std::string written = vexamo::FormatSettings(read);
    if (vexamo::ParseSettings(written) != read)
        std::abort();
    if (vexamo::FormatSettings(vexamo::ParseSettings(written)) != written)
        std::abort();
    // Read over other current values: still in range.
    vexamo::SettingsData other;
    other.examType = 9;
    other.fontName = "Arial";
    // Reading over non-default current values (exam type 9, font "Arial") must also give settings
    // in range.
    CheckInRange(vexamo::ParseSettings(bytes, other));
    return 0;
}
