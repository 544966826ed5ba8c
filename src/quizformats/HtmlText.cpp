/*
 * Turns HTML fragments into plain UTF-8 text and tells whether a fragment shows media. HtmlToText
 * walks the input once. It drops comments, tags and script or style bodies, writes a blank for
 * each tag that is not inline, and decodes entities through DecodeEntity and AppendUtf8. A second
 * pass then collapses runs of white space. HtmlRefersToMedia scans a lower-cased copy for Moodle's
 * file marker, media tag names and links, passing each link's target to RefersToMediaFile.
 */
#include "platform/Cp1252.h"
#include "quizformats/InterchangeParts.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace vexamo {

namespace {

struct NamedEntity {
    const char* name;
    char32_t codePoint;
};

// The named entities of Latin-1 and the typographic ones Windows-1252 holds.
constexpr NamedEntity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},        {"quot", '"'},
    {"apos", '\''},    {"nbsp", 0xA0},     {"iexcl", 0xA1},    {"cent", 0xA2},
    {"pound", 0xA3},   {"curren", 0xA4},   {"yen", 0xA5},      {"brvbar", 0xA6},
    {"sect", 0xA7},    {"uml", 0xA8},      {"copy", 0xA9},     {"ordf", 0xAA},
    {"laquo", 0xAB},   {"not", 0xAC},      {"shy", 0xAD},      {"reg", 0xAE},
    {"macr", 0xAF},    {"deg", 0xB0},      {"plusmn", 0xB1},   {"sup2", 0xB2},
    {"sup3", 0xB3},    {"acute", 0xB4},    {"micro", 0xB5},    {"para", 0xB6},
    {"middot", 0xB7},  {"cedil", 0xB8},    {"sup1", 0xB9},     {"ordm", 0xBA},
    {"raquo", 0xBB},   {"frac14", 0xBC},   {"frac12", 0xBD},   {"frac34", 0xBE},
    {"iquest", 0xBF},  {"Agrave", 0xC0},   {"Aacute", 0xC1},   {"Acirc", 0xC2},
    {"Atilde", 0xC3},  {"Auml", 0xC4},     {"Aring", 0xC5},    {"AElig", 0xC6},
    {"Ccedil", 0xC7},  {"Egrave", 0xC8},   {"Eacute", 0xC9},   {"Ecirc", 0xCA},
    {"Euml", 0xCB},    {"Igrave", 0xCC},   {"Iacute", 0xCD},   {"Icirc", 0xCE},
    {"Iuml", 0xCF},    {"ETH", 0xD0},      {"Ntilde", 0xD1},   {"Ograve", 0xD2},
    {"Oacute", 0xD3},  {"Ocirc", 0xD4},    {"Otilde", 0xD5},   {"Ouml", 0xD6},
    {"times", 0xD7},   {"Oslash", 0xD8},   {"Ugrave", 0xD9},   {"Uacute", 0xDA},
    {"Ucirc", 0xDB},   {"Uuml", 0xDC},     {"Yacute", 0xDD},   {"THORN", 0xDE},
    {"szlig", 0xDF},   {"agrave", 0xE0},   {"aacute", 0xE1},   {"acirc", 0xE2},
    {"atilde", 0xE3},  {"auml", 0xE4},     {"aring", 0xE5},    {"aelig", 0xE6},
    {"ccedil", 0xE7},  {"egrave", 0xE8},   {"eacute", 0xE9},   {"ecirc", 0xEA},
    {"euml", 0xEB},    {"igrave", 0xEC},   {"iacute", 0xED},   {"icirc", 0xEE},
    {"iuml", 0xEF},    {"eth", 0xF0},      {"ntilde", 0xF1},   {"ograve", 0xF2},
    {"oacute", 0xF3},  {"ocirc", 0xF4},    {"otilde", 0xF5},   {"ouml", 0xF6},
    {"divide", 0xF7},  {"oslash", 0xF8},   {"ugrave", 0xF9},   {"uacute", 0xFA},
    {"ucirc", 0xFB},   {"uuml", 0xFC},     {"yacute", 0xFD},   {"thorn", 0xFE},
    {"yuml", 0xFF},    {"euro", 0x20AC},   {"sbquo", 0x201A},  {"fnof", 0x192},
    {"bdquo", 0x201E}, {"hellip", 0x2026}, {"dagger", 0x2020}, {"Dagger", 0x2021},
    {"circ", 0x2C6},   {"permil", 0x2030}, {"Scaron", 0x160},  {"lsaquo", 0x2039},
    {"OElig", 0x152},  {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"bull", 0x2022},   {"ndash", 0x2013},  {"mdash", 0x2014},
    {"tilde", 0x2DC},  {"trade", 0x2122},  {"scaron", 0x161},  {"rsaquo", 0x203A},
    {"oelig", 0x153},  {"Yuml", 0x178},
};

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Decodes the entity at `i` (text[i] == '&') into `out`; false, leaving both alone, when it
// is not one we know.
bool DecodeEntity(std::string_view text, std::size_t& i, std::string& out) {
    const std::size_t semi = text.find(';', i + 1);
    // The ';' must lie at most 12 characters past the '&', which allows a name of up to 11
    // characters. A longer or unterminated run stays literal text.
    if (semi == std::string_view::npos || semi - i > 12)
        return false;
    const std::string_view body = text.substr(i + 1, semi - i - 1);
    char32_t cp = 0;
    // "&#x41;" and "&#65;" both give 'A'. A value that does not parse completely (as in "&#12a;")
    // is refused, as are 0, values past 0x10FFFF and surrogate values, so only valid code points
    // are appended.
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string digits(body.substr(hex ? 2 : 1));
        if (digits.empty())
            return false;
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        if (*end != '\0' || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        cp = static_cast<char32_t>(value);
    } else {
        bool found = false;
        for (const NamedEntity& e : kEntities)
            if (body == e.name) {
                cp = e.codePoint;
                found = true;
                break;
            }
        // An unknown name returns false; the caller then copies the '&' as an ordinary character.
        if (!found)
            return false;
    }
    // A non-breaking space is a blank like any other in a line of ours.
    AppendUtf8(out, cp == 0xA0 ? ' ' : cp);
    i = semi + 1;
    return true;
}

// The lower-case name of the tag starting at `i` (text[i] == '<'), without a leading "/".
std::string TagName(std::string_view text, std::size_t i) {
    std::size_t k = i + 1;
    if (k < text.size() && text[k] == '/')
        ++k;
    std::string name;
    while (k < text.size() && (IsAsciiLetter(text[k]) || (text[k] >= '0' && text[k] <= '9')))
        name += static_cast<char>(text[k++] | 0x20);
    return name;
}

bool IsTagStart(std::string_view text, std::size_t i) {
    if (i + 1 >= text.size())
        return false;
    const char c = text[i + 1];
    // A '<' followed by a blank or a digit stays text, so "a < b" keeps its sign.
    return IsAsciiLetter(c) || c == '/' || c == '!' || c == '?';
}

} // namespace

std::string HtmlToText(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    for (std::size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<' && IsTagStart(html, i)) {
            if (html.substr(i, 4) == "<!--") {
                const std::size_t end = html.find("-->", i + 4);
                // An unterminated comment drops the rest of the fragment.
                i = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            const std::string name = TagName(html, i);
            const bool closing = html[i + 1] == '/';
            const std::size_t close = html.find('>', i);
            // A tag with no '>' swallows the rest of the fragment.
            i = close == std::string_view::npos ? html.size() : close + 1;
            // What a script or a style holds is not text.
            if (!closing && (name == "script" || name == "style")) {
                // The closing tag is searched case-insensitively in a lower-cased copy. `i` stops
                // at "</script", which the next turn handles as a closing tag and turns into a
                // blank.
                const std::string rest = interchange::AsciiLower(html.substr(i));
                const std::size_t end = rest.find("</" + name);
                i = end == std::string::npos ? html.size() : i + end;
                continue;
            }
            // Tags between words (a line break, a paragraph, a cell) leave a blank; inline
            // ones (bold, italics, spans) join what they wrap.
            static const char* const kInline[] = {"b",   "i",    "u",    "em",   "strong", "span",
                                                  "sub", "sup",  "a",    "font", "small",  "big",
                                                  "s",   "code", "mark", "abbr", "tt"};
            bool isInline = false;
            for (const char* tag : kInline)
                isInline = isInline || name == tag;
            // For example "uno<br>dos" gives "uno dos", while "<b>neg</b>rita" gives "negrita".
            if (!isInline)
                out += ' ';
            continue;
        }
        // A known entity advances `i` past its ';'; otherwise the '&' falls through and is copied.
        if (c == '&' && DecodeEntity(html, i, out))
            continue;
        out += c;
        ++i;
    }
    // Runs of white space as one blank, none at either end.
    std::string text;
    text.reserve(out.size());
    bool blank = false;
    for (const char ch : out) {
        const bool isSpace = static_cast<unsigned char>(ch) <= ' ';
        if (isSpace) {
            // The flag is set only after some text has been written, so leading white space
            // vanishes. A trailing run is never written because a blank is added only before the
            // next character. Control bytes count as white space.
            blank = !text.empty();
            continue;
        }
        if (blank)
            text += ' ';
        blank = false;
        text += ch;
    }
    return text;
}

bool RefersToMediaFile(std::string_view target) {
    const std::string lower = interchange::AsciiLower(interchange::Trim(target));
    // A query or a fragment does not change what the file is.
    const std::string_view path = std::string_view(lower).substr(0, lower.find_first_of("?#"));
    const std::size_t dot = path.rfind('.');
    // A target with no dot names no file type and is not media.
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = path.substr(dot + 1);
    static const char* const kExtensions[] = {
        "mp3",  "wav", "ogg",  "oga",  "opus", "m4a", "aac",  "flac", "wma",  "mid",
        "midi", "mp4", "m4v",  "webm", "ogv",  "avi", "mov",  "mkv",  "wmv",  "flv",
        "png",  "jpg", "jpeg", "gif",  "bmp",  "svg", "webp", "tif",  "tiff", "ico"};
    for (const char* known : kExtensions)
        if (extension == known)
            return true;
    return false;
}

bool HtmlRefersToMedia(std::string_view html) {
    const std::string lower = interchange::AsciiLower(html);
    // Moodle writes this marker in place of the address of a file stored with the question.
    if (lower.find("@@pluginfile@@") != std::string::npos)
        return true;
    static const char* const kMedia[] = {"img",    "image",  "audio", "video",   "embed", "object",
                                         "iframe", "source", "svg",   "picture", "track"};
    for (std::size_t i = lower.find('<'); i != std::string::npos; i = lower.find('<', i + 1)) {
        // Closing tags are passed over; only opening tags name media.
        if (i + 1 < lower.size() && lower[i + 1] == '/')
            continue;
        const std::string name = TagName(lower, i);
        for (const char* tag : kMedia)
            if (name == tag)
                return true;
        // A link to a sound or a picture is the question's media too.
        if (name == "a") {
            const std::size_t close = lower.find('>', i);
            // The href search is limited to this tag's own text.
            const std::string_view tag = std::string_view(lower).substr(i, close - i);
            const std::size_t href = tag.find("href");
            if (href == std::string_view::npos)
                continue;
            std::string_view value = interchange::Trim(tag.substr(href + 4));
            // "href" not followed by '=' is not an attribute assignment and is ignored.
            if (value.empty() || value.front() != '=')
                continue;
            value = interchange::Trim(value.substr(1));
            const char quote = !value.empty() && (value.front() == '"' || value.front() == '\'')
                                   ? value.front()
                                   : '\0';
            if (quote)
                value.remove_prefix(1);
            // A quoted value ends at the matching quote, an unquoted one at the first blank. For
            // example <a href='clip.mp4'> counts as media.
            const std::size_t end = quote ? value.find(quote) : value.find_first_of(" \t\r\n");
            if (RefersToMediaFile(value.substr(0, end)))
                return true;
        }
    }
    return false;
}

} // namespace vexamo
