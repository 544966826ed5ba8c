#pragma once
// What every interchange reader must guarantee on arbitrary bytes: it ends, it reports
// progress within the file, and each question it accepts is one our files hold and read back
// as it was: the editor's validation passes, its record has exactly one key line and no line
// over 1023 characters, and writing it in the same format and reading that again gives the
// same question.

#include "authoring/QuestionEditing.h"
#include "quizformats/Interchange.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo::fuzz {

using Reader = ImportResult (*)(std::string_view, const ImportProgress&);

// The record as the index rebuild scans it: one "=" + letter + line break, at its key line.
inline void CheckRecord(const QuestionRecord& question) {
    const std::string record = BuildQuestionRecord(question);
    int keys = 0;
    KeyLineScanner scanner;
    for (const char c : record)
        if (scanner.Feed(static_cast<unsigned char>(c)))
            ++keys;
    if (keys != 1)
        std::abort();
    std::size_t line = 0;
    for (const char c : record) {
        if (c == '\r' || c == '\n')
            line = 0;
        else if (++line > kMaxLineLength)
            std::abort();
    }
}

inline bool Same(const QuestionRecord& a, const QuestionRecord& b) {
    return a.text == b.text && a.answers == b.answers && a.key == b.key;
}

inline int CheckReader(const std::uint8_t* data, std::size_t size, Reader reader,
                       QuestionFormat format) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto text = DecodeText(bytes);
    if (!text)
        return 0;
    std::size_t last = 0;
    const ImportResult result = reader(*text, [&](std::size_t done, std::size_t total) {
        if (total != text->size() || done > total || done < last)
            std::abort();
        last = done;
    });
    if (result.refused) {
        if (result.error.empty() || !result.questions.empty() || !result.skipped.empty())
            std::abort();
        return 0;
    }
    std::vector<QuestionRecord> accepted;
    for (const ImportedQuestion& q : result.questions) {
        const bool four = q.record.answers.size() == 4;
        if (ValidateQuestion(q.record, four))
            std::abort();
        if (q.record.key.size() != 1 || q.record.key[0] < 'A' || q.record.key[0] > 'E')
            std::abort();
        if (q.line < 1)
            std::abort();
        CheckRecord(q.record);
        accepted.push_back(q.record);
    }
    for (const SkippedQuestion& s : result.skipped)
        if (s.line < 1 || s.reason.empty())
            std::abort();
    if (accepted.empty())
        return 0;

    const std::string written = WriteQuestions(format, accepted, "Materia");
    const auto again = DecodeText(written);
    if (!again)
        std::abort();
    const ImportResult reread = reader(*again, {});
    if (reread.refused || !reread.skipped.empty() || reread.questions.size() != accepted.size())
        std::abort();
    for (std::size_t k = 0; k < accepted.size(); ++k)
        if (!Same(reread.questions[k].record, accepted[k]))
            std::abort();
    return 0;
}

} // namespace vexamo::fuzz
