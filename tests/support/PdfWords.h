/*
 * Turns a PDF into pages of positioned words by running poppler's pdftotext -bbox into an HTML
 * file and scanning its tags. Each page tag opens a PdfPage with its width and height, and each
 * word tag after it adds a PdfWord to the last page opened. A word's text is whatever lies between
 * its tag and the next closing word tag, with the common XML entities replaced. A test calls
 * HavePdfToText first so it can skip, then ReadPdfWords, then looks words up with Find or Has on a
 * page.
 */
#pragma once
// The words of a PDF file with their boxes, as poppler's "pdftotext -bbox" reads them: what a
// test of a laid-out document checks instead of pixels. Standard C++ only.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo::testing {

struct PdfWord {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points, from the page's top-left corner
    std::string text;                              // UTF-8
};

struct PdfPage {
    double width = 0, height = 0; // points
    std::vector<PdfWord> words;   // in reading order

    // The first word equal to `text`, or null.
    const PdfWord* Find(std::string_view text) const {
        // A linear scan with exact byte equality, so a word that appears twice gives its first
        // appearance in reading order.
        for (const PdfWord& word : words)
            if (word.text == text)
                return &word;
        return nullptr;
    }
    bool Has(std::string_view text) const { return Find(text) != nullptr; }
};

inline bool HavePdfToText() {
    // The shell's command -v succeeds only when pdftotext is on the PATH; its output is discarded
    // so only the exit status counts.
    return std::system("command -v pdftotext >/dev/null 2>&1") == 0;
}

namespace detail {

// Finds name=" anywhere in the tag and parses the number after it; strtod stops at the closing
// quote. For `<word xMin="12.5" ...>` and "xMin" the text after the key starts 12.5", giving 12.5.
// A missing attribute gives 0.
inline double Attribute(std::string_view tag, std::string_view name) {
    const std::string key = std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos)
        return 0;
    return std::strtod(std::string(tag.substr(at + key.size())).c_str(), nullptr);
}

// Replaces the five named XML entities and &#39; with their characters; any other ampersand
// sequence is copied through as it stands, and an ampersand with no later semicolon is copied as a
// single character.
inline std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        const std::string_view entity =
            text.substr(i, end == std::string_view::npos ? 1 : end - i + 1);
        if (entity == "&amp;")
            out += '&';
        else if (entity == "&lt;")
            out += '<';
        else if (entity == "&gt;")
            out += '>';
        else if (entity == "&quot;")
            out += '"';
        else if (entity == "&apos;" || entity == "&#39;")
            out += '\'';
        else
            out += entity;
        // Skips the rest of the entity; the loop's own ++i covers its last character, so "&amp;"
        // (5 characters) advances i by 4 here plus 1 there.
        i += entity.size() - 1;
    }
    return out;
}

} // namespace detail

// The pages of `pdf`; nullopt when pdftotext is missing or cannot read the file.
inline std::optional<std::vector<PdfPage>> ReadPdfWords(const std::filesystem::path& pdf) {
    // The HTML is written next to the PDF under the PDF's name with ".bbox.html" added.
    const std::filesystem::path html = pdf.string() + ".bbox.html";
    const std::string command =
        "pdftotext -bbox '" + pdf.string() + "' '" + html.string() + "' 2>/dev/null";
    // A nonzero status from the shell covers both a missing pdftotext and a file it cannot read.
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    std::ifstream in(html);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<PdfPage> pages;
    std::size_t at = 0;
    // Every stretch from a '<' to the next '>' is treated as one tag; text outside tags is
    // skipped, except that a word's body is read below when its opening tag is seen.
    while ((at = all.find('<', at)) != std::string::npos) {
        const std::size_t close = all.find('>', at);
        if (close == std::string::npos)
            break;
        const std::string_view tag(all.data() + at, close - at + 1);
        if (tag.starts_with("<page ")) {
            pages.push_back(
                {detail::Attribute(tag, "width"), detail::Attribute(tag, "height"), {}});
        } else if (tag.starts_with("<word ") && !pages.empty()) {
            const std::size_t end = all.find("</word>", close);
            PdfWord word{
                detail::Attribute(tag, "xMin"), detail::Attribute(tag, "yMin"),
                detail::Attribute(tag, "xMax"), detail::Attribute(tag, "yMax"),
                detail::Unescape(std::string_view(all).substr(close + 1, end - close - 1))};
            pages.back().words.push_back(std::move(word));
        }
        // Scanning resumes after this tag, so the word's text and its closing tag are passed over
        // as non-matching tags or plain text.
        at = close + 1;
    }
    return pages;
}

} // namespace vexamo::testing
