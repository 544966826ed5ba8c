/*
 * Helpers of the test document model: joining a paragraph's runs into plain text, finding the
 * first marker block of a kind, reading the local clock, formatting the heading's date line, and
 * binding a question reader to a catalogue's subject files.
 */
#include "documents/TestDocument.h"

#include "bank/Catalogue.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vexamo {

std::string Paragraph::Text() const {
    std::string text;
    for (const TextRun& run : runs)
        text += run.text;
    return text;
}

std::size_t TestDocument::Find(BlockKind kind) const {
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].kind == kind)
            return i;
    return blocks.size();
}

LocalDateTime LocalNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    // std::tm counts years from 1900 and months from 0, so tm_year 126 and tm_mon 2 become year
    // 2026, month 3.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string FormatDocumentDate(const LocalDateTime& when) {
    char text[64];
    // Day, month, minute and second are zero-padded but the hour is not, so 9:05:04 on day 7 of
    // month 3 gives "07/03/2026 9:05:04".
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %d:%02d:%02d", when.day, when.month, when.year,
                  when.hour, when.minute, when.second);
    return text;
}

QuestionReader CatalogueQuestionReader(const Catalogue& catalogue) {
    return [&catalogue](int subject, std::uint32_t question) {
        return ReadQuestion(PathsOf(catalogue, subject), question);
    };
}

} // namespace vexamo
