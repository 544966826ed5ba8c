/*
 * Converts between Windows-1252 bytes and UTF-8, case-maps 8-bit text, and joins an ASCII letter
 * plus a combining accent into one precomposed letter. Decoding maps each byte to a code point
 * through Cp1252ToUnicode and encodes it with AppendUtf8. Encoding decodes UTF-8 by hand and maps
 * each code point back through UnicodeToCp1252, writing '?' where that fails. The two case tables
 * are built at compile time, and the lower table is derived from the upper one, so each stays the
 * inverse of the other.
 */
#include "platform/Cp1252.h"

#include <array>

namespace vexamo {
namespace {

// 0x80..0x9F, the only range where Windows-1252 differs from Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::array<std::uint8_t, 256> MakeUpperTable() {
    // Starts as the identity, so bytes that are not listed below map to themselves.
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<std::uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = static_cast<std::uint8_t>(c - 32);
    // Latin-1 lowercase letters from 0xE0 to 0xFE sit 32 above their capitals, as ASCII letters
    // do.
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7)
            t[c] = static_cast<std::uint8_t>(c - 32); // ÷ has no capital
    t[0x9A] = 0x8A;                                   // š Š
    t[0x9C] = 0x8C;                                   // œ Œ
    t[0x9E] = 0x8E;                                   // ž Ž
    t[0xFF] = 0x9F;                                   // ÿ Ÿ
    return t;
}

constexpr std::array<std::uint8_t, 256> MakeLowerTable() {
    // Inverts the upper table: for each i that it changes, the capital up[i] maps back to i, e.g.
    // 'A' maps to 'a' because up['a'] is 'A'.
    std::array<std::uint8_t, 256> up = MakeUpperTable();
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 256; ++i)
        if (up[i] != i)
            t[up[i]] = static_cast<std::uint8_t>(i);
    return t;
}

constexpr auto kUpper = MakeUpperTable();
constexpr auto kLower = MakeLowerTable();

} // namespace

// The number of bytes follows the code point's size. For example 0xE9 is below 0x800, so it gives
// 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t Cp1252ToUnicode(std::uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

// ASCII and 0xA0–0xFF are the same in both; other points are searched among the 32 table entries,
// giving 0x80 plus their index.
int UnicodeToCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    // Only a starting capacity: each byte of 0x80 or above grows to two or three UTF-8 bytes.
    out.reserve(text.size() + text.size() / 4);
    for (char ch : text)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<std::uint8_t>(ch)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text, bool* lossless) {
    std::string out;
    out.reserve(text.size());
    bool ok = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<std::uint8_t>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            cp = b0 & 0x07;
        } else {
            // A stray continuation byte or an invalid lead byte gives one '?' and moves on by a
            // single byte.
            out += '?';
            ok = false;
            ++i;
            continue;
        }
        // The last continuation byte must lie inside the text, so a sequence cut off at the end
        // counts as invalid.
        bool valid = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto b = static_cast<std::uint8_t>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        if (!valid) {
            out += '?';
            ok = false;
            // Only the lead byte is skipped, so each continuation byte that follows it then yields
            // its own '?'.
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        const int byte = UnicodeToCp1252(cp);
        if (byte < 0) {
            out += '?';
            ok = false;
        } else {
            out += static_cast<char>(byte);
        }
    }
    if (lossless)
        *lossless = ok;
    return out;
}

std::uint8_t UpperCp1252(std::uint8_t byte) {
    return kUpper[byte];
}
std::uint8_t LowerCp1252(std::uint8_t byte) {
    return kLower[byte];
}

std::string UpperCp1252(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(kUpper[static_cast<std::uint8_t>(c)]);
    return out;
}

std::string LowerCp1252(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(kLower[static_cast<std::uint8_t>(c)]);
    return out;
}

std::string FoldAsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(FoldAsciiUpper(static_cast<std::uint8_t>(c)));
    return out;
}

// Decodes one UTF-8 sequence at `i` (the text is known to be valid UTF-8); moves `i` past it.
char32_t NextUtf8CodePoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The byte ranges decide the length, and no byte is validated; the loop also stops at the end
    // of the string, so a cut-off sequence yields a partial value.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    ++i;
    for (; extra > 0 && i < s.size(); --extra, ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

namespace {

// Precomposed letters Windows-1252 holds, by combining mark: the bases and what each becomes.
struct Composition {
    char32_t mark;
    const char* bases;
    std::u32string_view composed;
};
constexpr Composition kCompositions[] = {
    {0x300, "AEIOUaeiou", U"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9"},
    {0x301, "AEIOUYaeiouy",
     U"\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD"},
    {0x302, "AEIOUaeiou", U"\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2\u00EA\u00EE\u00F4\u00FB"},
    {0x303, "ANOano", U"\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5"},
    {0x308, "AEIOUYaeiouy",
     U"\u00C4\u00CB\u00CF\u00D6\u00DC\u0178\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF"},
    {0x30A, "Aa", U"\u00C5\u00E5"},
    {0x30C, "SZsz", U"\u0160\u017D\u0161\u017E"},
    {0x327, "Cc", U"\u00C7\u00E7"},
};

// Zero means no composition. Only ASCII bases compose, and each mark has one row, so the first
// matching mark decides the result.
char32_t Compose(char32_t base, char32_t mark) {
    if (base > 0x7F)
        return 0;
    for (const Composition& c : kCompositions) {
        if (c.mark != mark)
            continue;
        const std::string_view bases(c.bases);
        const std::size_t at = bases.find(static_cast<char>(base));
        return at == std::string_view::npos ? 0 : c.composed[at];
    }
    return 0;
}

} // namespace

bool IsCombiningMark(char32_t cp) {
    return cp >= 0x300 && cp <= 0x36F;
}

std::string ComposeAccents(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // npos unless the last code point written was ASCII, so a mark composes only onto a
    // single-byte letter.
    std::size_t lastStart = std::string::npos; // of the last code point written, when ASCII
    char32_t last = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t cp = NextUtf8CodePoint(utf8, i);
        if (IsCombiningMark(cp) && lastStart != std::string::npos) {
            if (const char32_t composed = Compose(last, cp)) {
                // The ASCII base is cut off the output and replaced by the composed letter's UTF-8
                // bytes.
                out.resize(lastStart);
                AppendUtf8(out, composed);
                // After a composition, a further mark has no base and is copied as it stands.
                lastStart = std::string::npos;
                continue;
            }
        }
        // Any other code point, including a mark that does not compose, is copied byte for byte
        // and becomes the new candidate base.
        lastStart = cp <= 0x7F ? out.size() : std::string::npos;
        last = cp;
        out.append(utf8.substr(start, i - start));
    }
    return out;
}

} // namespace vexamo
