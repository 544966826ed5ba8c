// The little of Markdown that question texts use: emphasis, code and links. Their marks go,
// their words stay.

#include "quizformats/InterchangeParts.h"

#include <cctype>
#include <string>

namespace vexamo {

namespace {

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Letters, digits and every byte of a non-ASCII character are word characters.
bool IsWordChar(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "(target)" right after a link's "]" at `at`: the position after ")", or npos.
std::size_t LinkTargetEnd(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '(')
        return std::string_view::npos;
    const std::size_t close = text.find(')', at + 1);
    if (close == std::string_view::npos ||
        text.substr(at, close - at).find('\n') != std::string_view::npos)
        return std::string_view::npos;
    return close + 1;
}

} // namespace

std::string MarkdownToText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() &&
            std::ispunct(static_cast<unsigned char>(text[i + 1]))) {
            out += text[i + 1];
            i += 2;
            continue;
        }
        if (c == '`') { // code marks, the code itself stays
            ++i;
            continue;
        }
        if (c == '#' && (i == 0 || text[i - 1] == '\n')) { // a heading's marks
            std::size_t k = i;
            while (k < text.size() && text[k] == '#')
                ++k;
            if (k < text.size() && text[k] == ' ') {
                i = k + 1;
                continue;
            }
        }
        if (c == '[' || (c == '!' && i + 1 < text.size() && text[i + 1] == '[')) {
            const std::size_t open = c == '[' ? i : i + 1;
            const std::size_t close = text.find(']', open + 1);
            const std::size_t end =
                close == std::string_view::npos ? close : LinkTargetEnd(text, close + 1);
            if (end != std::string_view::npos) {
                out += MarkdownToText(text.substr(open + 1, close - open - 1));
                i = end;
                continue;
            }
        }
        if (c == '*' || c == '_') {
            std::size_t k = i;
            while (k < text.size() && text[k] == c)
                ++k;
            const std::size_t run = k - i;
            const bool blankBefore = i == 0 || IsBlank(text[i - 1]);
            const bool blankAfter = k == text.size() || IsBlank(text[k]);
            const bool openBefore = blankBefore || !IsWordChar(text[i - 1]);
            const bool openAfter = blankAfter || !IsWordChar(text[k]);
            // One or two marks beside a word's edge emphasise it; "a * b", "snake_case" and a
            // gap "_____" are text.
            const bool emphasis =
                run <= 2 && (openBefore || openAfter) && !(blankBefore && blankAfter);
            if (!emphasis)
                out.append(text.substr(i, run));
            i = k;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

bool MarkdownRefersToMedia(std::string_view text) {
    if (text.find("![") != std::string_view::npos || HtmlRefersToMedia(text))
        return true;
    for (std::size_t close = text.find("]("); close != std::string_view::npos;
         close = text.find("](", close + 1)) {
        const std::size_t end = LinkTargetEnd(text, close + 1);
        if (end == std::string_view::npos)
            continue;
        std::string_view target = text.substr(close + 2, end - close - 3);
        // A title after the address ("url "título"") is not part of it.
        target = target.substr(0, target.find(' '));
        if (RefersToMediaFile(target))
            return true;
    }
    return false;
}

} // namespace vexamo
