/*
 * Reads, cleans, checks and duplicate-tests single questions for the editor, working on a
 * subject's question file and its index of little-endian offset words. ReadStoredQuestion reuses
 * the test's reader and cuts the key to one character. CollectInput turns the editor's raw fields
 * into a QuestionRecord in stored form, which ValidateQuestion then runs through the bank's write
 * check, mapping the failure onto the editor field to focus. IsDuplicateQuestion rebuilds the
 * candidate's stored record and compares it, folded to ASCII upper case, with every indexed record
 * of the same byte length.
 */
#include "authoring/QuestionEditing.h"

#include "bank/Catalogue.h"
#include "platform/Cp1252.h"
#include "platform/LittleEndian.h"
#include "platform/RawFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace vexamo {

namespace {

std::string TrimTrailingBlanks(std::string s) {
    // Anything at or below the space byte counts as blank, so tabs and control bytes go too: "x\t
    // " becomes "x", and a string of blanks only becomes empty.
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.pop_back();
    return s;
}

// Every CR LF pair, CR or LF becomes one blank.
std::string BreaksToBlanks(std::string_view text) {
    // The output is never longer than the input, since a break of one or two bytes becomes one
    // blank.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // A CR directly followed by LF is one break: the LF is skipped, so "a\r\nb" gives "a
            // b", not "a  b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::optional<QuestionRecord> ReadStoredQuestion(const SubjectPaths& paths, std::uint32_t n) {
    // The test's reader, so that the editor shows exactly what a test shows (whatever the
    // line ends of the file).
    auto stored = ReadQuestion(paths, n);
    if (!stored)
        return std::nullopt;
    // Keeps only the key's first character; an empty key stays empty.
    stored->key = stored->key.substr(0, 1);
    DropEmptyAnswerE(*stored);
    return stored;
}

QuestionRecord CollectInput(std::string_view question, const std::array<std::string, 5>& answers,
                            std::string_view letter) {
    QuestionRecord record;
    // Trailing CR/LF go before the conversion, so a question typed with a final Enter gets no
    // trailing blank: "mas\r\n\n" ends at "mas", and "\r\n\r\n" gives an empty text.
    while (!question.empty() && (question.back() == '\r' || question.back() == '\n'))
        question.remove_suffix(1);
    record.text = BreaksToBlanks(question);
    for (const std::string& answer : answers)
        record.answers.push_back(TrimTrailingBlanks(BreaksToBlanks(answer)));
    // The letter is not trimmed: ValidateQuestion judges it as typed.
    record.key = BreaksToBlanks(letter);
    DropEmptyAnswerE(record);
    return record;
}

std::optional<ValidationFailure> ValidateQuestion(const QuestionRecord& record,
                                                  bool onlyFourAnswers) {
    const RecordParse check = CheckRecordToWrite(record, onlyFourAnswers);
    // The record's lines are the editor's fields in order: question, answers, letter.
    const auto field = static_cast<EditorField>(check.line - 1);
    if (check.ok())
        return std::nullopt;
    // Any other letter is the letter's fault, whatever line the check names.
    const bool ownField =
        check.broken == RecordRule::EmptyStatement || check.broken == RecordRule::EmptyAnswer ||
        check.broken == RecordRule::EmptyKey || check.broken == RecordRule::KeyBeyondAnswers ||
        check.broken == RecordRule::KeyNamesEmptyAnswer ||
        check.broken == RecordRule::LineTooLong || check.broken == RecordRule::LooksLikeKeyLine;
    return ValidationFailure{RecordToWriteMessage(check.broken),
                             ownField ? field : EditorField::Letter};
}

std::string DuplicateQuestionWarning() {
    return "Esta pregunta ya existe en la base de datos...\n¿Quieres añadirla de todas formas y "
           "tenerla repetida?";
}

bool IsDuplicateQuestion(const SubjectPaths& paths, const QuestionRecord& record) {
    // The comparison is on the whole stored record, key line and CR LF included, so another letter
    // or an extra fifth answer makes it differ.
    const std::string candidate = FoldAsciiUpper(BuildQuestionRecord(record));
    RawFile index(paths.indexFile, O_RDONLY | O_CLOEXEC);
    RawFile file(paths.questionFile, O_RDONLY | O_CLOEXEC);
    // A subject whose question file or index cannot be opened reports no duplicate.
    if (!index.ok() || !file.ok())
        return false;
    const std::int64_t fileSize = file.Size();
    const std::int64_t indexSize = index.Size();
    unsigned char countBytes[4];
    if (fileSize < 0 || indexSize < 4 || !index.ReadAt(0, countBytes, 4))
        return false;
    // The count word is capped by the entries the index really holds: a count of 3 in a 12-byte
    // index gives n = 2.
    const std::uint32_t n = std::min<std::uint32_t>(
        GetLE32(countBytes), static_cast<std::uint32_t>((indexSize - 4) / 4));

    std::vector<unsigned char> entries;
    // Only a span of exactly the candidate's size can match, so one buffer of that size serves
    // every read.
    std::string stored(candidate.size(), '\0');
    const std::uint32_t perChunk = 16384;
    // -1 means no offset seen yet; each offset closes the span begun by the one before it.
    std::int64_t previous = -1;
    // Walks the offsets in chunks; the span of question i ends where question i + 1 begins.
    auto check = [&](std::int64_t begin, std::int64_t end) {
        // The cheap length test comes first, so only spans of the candidate's exact size inside
        // the file are read at all.
        if (end - begin != static_cast<std::int64_t>(candidate.size()) || begin < 0 ||
            end > fileSize)
            return false;
        if (!file.ReadAt(begin, stored.data(), stored.size()))
            return false;
        return FoldAsciiUpper(stored) == candidate;
    };
    // At most 16384 index words (65536 bytes) are held at once, so memory stays bounded whatever
    // the question count.
    for (std::uint32_t i = 0; i < n; i += perChunk) {
        const std::uint32_t take = std::min(perChunk, n - i);
        entries.resize(4 * static_cast<std::size_t>(take));
        if (!index.ReadAt(4 + 4 * static_cast<std::int64_t>(i), entries.data(), entries.size()))
            return false;
        for (std::uint32_t j = 0; j < take; ++j) {
            // The mask drops the flag bits the index word carries beside the byte offset.
            const std::int64_t offset = GetLE32(&entries[4 * j]) & kOffsetMask;
            if (previous >= 0 && check(previous, offset))
                return true;
            previous = offset;
        }
    }
    // The last question ends where the index says the questions end, not at what follows.
    return previous >= 0 && check(previous, IndexedEnd(paths).value_or(fileSize));
}

} // namespace vexamo
