#include "learning/LearningStore.h"

#include <array>
#include <cstdio>
#include <random>

namespace vexamo {

namespace {
constexpr std::array<std::string_view, 4> kModeTexts = {"general", "especifico", "falladas",
                                                        "repaso"};
} // namespace

std::string_view ModeText(LearningMode mode) {
    return kModeTexts[static_cast<std::size_t>(mode)];
}

bool LearningStore::FailedCount(std::string_view user, std::string_view subject, int& count) {
    const std::string one(subject);
    std::vector<int> counts;
    if (!FailedCounts(user, {&one, 1}, counts) || counts.size() != 1)
        return false;
    count = counts[0];
    return true;
}

bool LearningStore::FailedAt(std::string_view user, std::string_view subject, int slot,
                             FailedEntry& out, bool& found) {
    const FailedSlot one{std::string(subject), slot};
    std::vector<std::optional<FailedEntry>> members;
    if (!FailedMembers(user, {&one, 1}, members) || members.size() != 1)
        return false;
    found = members[0].has_value();
    if (found)
        out = std::move(*members[0]);
    return true;
}

std::optional<LearningMode> ModeOfText(std::string_view text) {
    for (std::size_t i = 0; i < kModeTexts.size(); ++i)
        if (kModeTexts[i] == text)
            return static_cast<LearningMode>(i);
    return std::nullopt;
}

std::string NewUuid() {
    static thread_local std::mt19937_64 engine{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = engine();
        for (std::size_t j = 0; j < 8; ++j)
            bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

namespace {
constexpr std::size_t kKeyLength = 64;

// The value of each hexadecimal digit, -1 for any other byte.
constexpr std::array<signed char, 256> kHexValue = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (int d = 0; d < 10; ++d)
        values['0' + d] = static_cast<signed char>(d);
    for (int d = 0; d < 6; ++d) {
        values['a' + d] = static_cast<signed char>(10 + d);
        values['A' + d] = static_cast<signed char>(10 + d);
    }
    return values;
}();

int HexDigit(char c) {
    return kHexValue[static_cast<unsigned char>(c)];
}
} // namespace

std::optional<std::vector<std::vector<std::string>>>
ConvertedKeys(std::span<const NamedSubjectKeys> subjects, const KeyConversion& convert) {
    std::vector<std::vector<std::string>> converted(subjects.size());
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        for (const std::string& key : subjects[i].keys.keys) {
            std::optional<std::string> value = convert(key);
            if (!value)
                return std::nullopt;
            converted[i].push_back(std::move(*value));
        }
    }
    return converted;
}

std::optional<std::string> KeyBytes(std::string_view keyText) {
    if (keyText.size() != kKeyLength)
        return std::nullopt;
    std::string bytes(kKeyLength / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(keyText[2 * i]);
        const int low = HexDigit(keyText[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::optional<std::string> KeyTextOfBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (bytes.size() != kKeyLength / 2)
        return std::nullopt;
    std::string text(kKeyLength, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text[2 * i] = kHex[b >> 4];
        text[2 * i + 1] = kHex[b & 0x0F];
    }
    return text;
}

} // namespace vexamo
