#pragma once
// Pieces the readers and writers share; not part of the interchange's interface.

#include "quizformats/Interchange.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo::interchange {

// One question as a reader found it, texts already plain (UTF-8).
struct Candidate {
    int line = 0;
    std::string text;
    std::vector<std::string> answers;
    int right = -1;        // the one right answer
    bool lowerKey = false; // the file keeps the key in lower case, as our records may
};

// Checks a candidate against what our records can hold and adds it to `result.questions`,
// or to `result.skipped` with the reason.
void Accept(ImportResult& result, const Candidate& candidate);
void Skip(ImportResult& result, int line, std::string reason);

// Every control character (line breaks, tabs...) as a blank; no blanks at either end, and a
// letter followed by combining accents as the one character they make.
std::string CleanText(std::string_view text);
// Blanks, controls and no-break spaces off both ends of UTF-8 text.
std::string_view Trim(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
// ASCII letters folded to lower case.
std::string AsciiLower(std::string_view text);

// Splits text into lines at LF, CR LF or CR.
struct TextLine {
    std::string_view text;
    std::size_t offset; // of the line's first byte
};
std::vector<TextLine> SplitLines(std::string_view text);

// Reports progress every so many lines without calling out on each.
class ProgressTicker {
  public:
    ProgressTicker(const ImportProgress& progress, std::size_t total)
        : progress_(progress), total_(total) {}
    void At(std::size_t done) {
        if (progress_ && ++calls_ % 256 == 0)
            progress_(done, total_);
    }
    void Finish() {
        if (progress_)
            progress_(total_, total_);
    }

  private:
    const ImportProgress& progress_;
    std::size_t total_;
    std::size_t calls_ = 0;
};

// UTF-8 of stored text for the writers.
std::string StoredToUtf8(std::string_view cp1252);
// Index 0..4 of a stored key letter ("a".."e", "A".."E"); -1 when it is none.
int KeyIndex(const QuestionRecord& question);
// The stored answers: a) to d) (empty where missing), then e) when it is not empty.
std::vector<std::string_view> StoredAnswers(const QuestionRecord& question);

} // namespace vexamo::interchange
