#pragma once
// Questions on their way into a subject from elsewhere (a .mtr file, an import), whatever
// format they came in, and the strict check they pass before a subject's writers take them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo {

// Questions to bring into a subject: whole records back to back and where each one starts.
struct QuestionSet {
    std::string bytes;                 // Windows-1252, CR LF lines, as a question file holds them
    std::vector<std::uint32_t> starts; // start of each question in `bytes`, strictly increasing
    // Index entries with their asked flags as they came (empty: every flag clear).
    std::vector<std::uint32_t> entries;

    std::uint32_t Count() const { return static_cast<std::uint32_t>(starts.size()); }
    std::string_view Question(std::uint32_t j) const;
};

// Checks a question section: the questions start where `starts` says (a first start after 0
// may only be preceded by empty lines), and each is a question line, four or five answer
// lines, a key line ("=" and a letter a-e or A-E naming one of the answers) and empty lines,
// every line ending in CR LF and no longer than 1023 characters.
bool CheckQuestionSection(std::string_view bytes, const std::vector<std::uint32_t>& starts,
                          std::string& why);

} // namespace vexamo
