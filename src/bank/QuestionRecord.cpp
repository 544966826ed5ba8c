/*
 * Parses, checks and writes question records: a statement line, up to five answers and a key line
 * of "=" plus a letter, each ended by CRLF, with an empty line closing the record.
 * ParseQuestionRecord chooses a strict parser that reports the first broken rule with its 1-based
 * line, or a tolerant one that reads through ReadTolerantLine and locates the key line
 * heuristically. CheckRecordToWrite rejects records those parsers could not read back before
 * BuildQuestionRecord turns them into bytes, and RecordToWriteMessage maps each rule to its
 * message. SameQuestion compares records by length and case-folded leading bytes, and
 * KeyOfQuestion hashes exactly that data, so records SameQuestion matches get equal keys.
 */
#include "bank/QuestionRecord.h"

#include "bank/Catalogue.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace vexamo {

// The file name is the subject name plus kQuestionFileExtension, converted from CP1252 into a path
// under `folder`.
std::filesystem::path QuestionFileIn(const std::filesystem::path& folder, std::string_view name) {
    return PathFromCp1252(folder, std::string(name) + kQuestionFileExtension);
}

// The subject folder and its question file share the subject's name, the index sits inside that
// folder, and the catalogue sits directly in dataFolder.
SubjectPaths SubjectPathsIn(const std::filesystem::path& dataFolder, std::string_view name) {
    const std::filesystem::path folder = PathFromCp1252(dataFolder, std::string(name));
    return {QuestionFileIn(folder, name), folder / kIndexFileName, dataFolder / kCatalogueFileName};
}

namespace {

RecordParse Broken(RecordRule rule, int line) {
    RecordParse parse;
    parse.broken = rule;
    parse.line = line;
    return parse;
}

RecordParse ParseStrict(std::string_view rec) {
    RecordParse parse;
    QuestionRecord& out = parse.record;
    std::size_t pos = 0;
    int lineNo = 0;
    bool keySeen = false;
    while (pos < rec.size()) {
        const int line = lineNo + 1;
        const char* start = rec.data() + pos;
        const void* cr = std::memchr(start, '\r', rec.size() - pos);
        if (!cr)
            return Broken(RecordRule::LineEnd, line);
        const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        // When the CR is the last byte, or the byte after it is not LF, the line is not properly
        // ended.
        if (pos + len + 1 >= rec.size() || rec[pos + len + 1] != '\n')
            return Broken(RecordRule::LineEnd, line);
        const std::string_view text = rec.substr(pos, len);
        // memchr looked only for CR, so a bare LF before it stays inside the line's text.
        if (text.find('\n') != std::string_view::npos)
            return Broken(RecordRule::StrayLineFeed, line);
        if (text.size() > kMaxLineLength)
            return Broken(RecordRule::LineTooLong, line);
        if (keySeen) {
            if (!text.empty())
                return Broken(RecordRule::TextAfterKey, line);
        } else if (lineNo == 0) {
            if (text.empty())
                return Broken(RecordRule::EmptyStatement, line);
            out.text = text;
        } else if (!text.empty() && text[0] == '=') {
            if (text.size() != 2 || !IsKeyLetter(static_cast<unsigned char>(text[1])))
                return Broken(RecordRule::KeyNotLetter, line);
            if (out.answers.size() < 4)
                return Broken(RecordRule::TooFewAnswers, line);
            const auto letter =
                static_cast<std::size_t>(KeyLetterAnswer(static_cast<unsigned char>(text[1])));
            // The key letter must name an answer that was already read.
            if (letter >= out.answers.size())
                return Broken(RecordRule::KeyNotAnAnswer, line);
            out.key = text.substr(1);
            keySeen = true;
        } else {
            if (out.answers.size() == 5)
                return Broken(RecordRule::TooManyAnswers, line);
            out.answers.emplace_back(text);
        }
        ++lineNo;
        // Skips the line's text plus its CR LF.
        pos += len + 2;
    }
    // The missing key is reported on the line after the last one read.
    if (!keySeen)
        return Broken(RecordRule::NoKeyLine, lineNo + 1);
    return parse;
}

// The bytes of a string as ReadTolerantLine reads them.
class StringBytes {
  public:
    explicit StringBytes(std::string_view bytes) : bytes_(bytes) {}
    // Returns -1 at the end, as a byte stream would, so ReadTolerantLine can detect the end of the
    // bytes.
    int Get() { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }
    int Peek() const {
        return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1;
    }
    std::size_t Position() const { return pos_; }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// This parser never sets a broken rule. If the statement cannot be read, it returns an empty
// record.
RecordParse ParseTolerant(std::string_view bytes) {
    RecordParse parse;
    StringBytes in(bytes);
    auto readLine = [&in](std::string& line) { return ReadTolerantLine(in, line); };
    QuestionRecord& q = parse.record;
    if (!readLine(q.text))
        return parse;
    // Up to five answers, then the key line: seven lines at most.
    std::vector<std::string> lines;
    std::vector<std::size_t> ends;
    // The size test comes before readLine, so no seventh line is consumed.
    for (std::string line; lines.size() < 6 && readLine(line);) {
        lines.push_back(line);
        // The byte offset after each line lets keyEnd point just past the key line.
        ends.push_back(in.Position());
    }

    // Files from other writers can hold an answer that begins with "=" (a spreadsheet
    // formula, say), so a line that is exactly "=" and a letter A to E is the key line when
    // the record has one; the empty line that closes a record ends that search.
    auto isStrictKey = [](const std::string& l) {
        return l.size() == 2 && l[0] == '=' && IsKeyLetter(static_cast<unsigned char>(l[1]));
    };
    // key == lines.size() means no key line has been found yet.
    std::size_t key = lines.size();
    for (std::size_t i = 0; i < lines.size() && !lines[i].empty(); ++i)
        if (isStrictKey(lines[i])) {
            key = i;
            break;
        }
    if (key == lines.size()) // otherwise the first line that begins with "="
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].empty() && lines[i][0] == '=') {
                key = i;
                break;
            }
    if (key < lines.size()) {
        q.key = lines[key].substr(1);
        parse.line = static_cast<int>(key) + 2;
        parse.keyEnd = ends[key];
    }
    // Without a key line within the record's seven lines there are at most five answers.
    const std::size_t answers = std::min<std::size_t>(key, 5);
    q.answers.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(answers));
    return parse;
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

RecordParse ParseQuestionRecord(std::string_view bytes, RecordMode mode) {
    return mode == RecordMode::Strict ? ParseStrict(bytes) : ParseTolerant(bytes);
}

// Checks run in this order, and the first failure is returned with the line it would occupy in the
// written record: statement 1, answers 2 to 6, key 7. A default RecordParse means every check
// passed.
RecordParse CheckRecordToWrite(const QuestionRecord& record, bool fourAnswersOnly) {
    constexpr int kLetterLine = 7;
    auto answer = [&](std::size_t i) -> std::string_view {
        return i < record.answers.size() ? std::string_view(record.answers[i]) : std::string_view();
    };
    auto answerLine = [](std::size_t i) { return static_cast<int>(i) + 2; };
    // Every field but answer e) must hold something.
    if (record.text.empty())
        return Broken(RecordRule::EmptyStatement, 1);
    for (std::size_t a = 0; a < 4; ++a)
        if (answer(a).empty())
            return Broken(RecordRule::EmptyAnswer, answerLine(a));
    if (record.key.empty())
        return Broken(RecordRule::EmptyKey, kLetterLine);

    // Only the key's first byte counts, upper-cased by CP1252 rules.
    const char u = static_cast<char>(UpperCp1252(static_cast<std::uint8_t>(record.key.front())));
    if ((u > 'E' && u <= 'Z') || (u == 'E' && fourAnswersOnly))
        return Broken(RecordRule::KeyBeyondAnswers, kLetterLine);
    if (u >= 'A' && u <= 'E' && answer(static_cast<std::size_t>(u - 'A')).empty())
        return Broken(RecordRule::KeyNamesEmptyAnswer,
                      answerLine(static_cast<std::size_t>(u - 'A')));
    // Anything else, such as a digit or punctuation, is not a usable key.
    if (!((u >= 'A' && u <= 'D') || (u == 'E' && !fourAnswersOnly)))
        return Broken(RecordRule::KeyNotUsable, kLetterLine);

    // Lines the readers could not read back.
    if (record.text.size() > kMaxLineLength)
        return Broken(RecordRule::LineTooLong, 1);
    // answer() yields an empty view for missing answers, so checking all five is harmless.
    for (std::size_t a = 0; a < 5; ++a)
        if (answer(a).size() > kMaxLineLength)
            return Broken(RecordRule::LineTooLong, answerLine(a));

    // Lines the readers would take for the key line.
    if (EndsLikeKeyLine(record.text))
        return Broken(RecordRule::LooksLikeKeyLine, 1);
    // ParseTolerant's fallback takes the first line starting with "=" as the key, so no answer may
    // start that way.
    for (std::size_t a = 0; a < 5; ++a) {
        const std::string_view text = answer(a);
        if ((!text.empty() && text.front() == '=') || EndsLikeKeyLine(text))
            return Broken(RecordRule::LooksLikeKeyLine, answerLine(a));
    }
    return {};
}

// The record is not validated here, and an empty key writes a lone "=" line.
std::string BuildQuestionRecord(const QuestionRecord& record) {
    std::string bytes;
    bytes += record.text;
    bytes += "\r\n";
    for (const std::string& answer : record.answers) {
        bytes += answer;
        bytes += "\r\n";
    }
    bytes += '=';
    if (!record.key.empty())
        bytes += record.key.front();
    bytes += "\r\n\r\n";
    return bytes;
}

// The default case covers KeyNotUsable and the rules only the parsers report.
std::string RecordToWriteMessage(RecordRule rule) {
    switch (rule) {
    case RecordRule::EmptyStatement:
    case RecordRule::EmptyAnswer:
    case RecordRule::EmptyKey:
        return "\nRellena todos los campos...";
    case RecordRule::KeyBeyondAnswers:
        return "\nRevisa la solución proporcionada...";
    case RecordRule::KeyNamesEmptyAnswer:
        return "\n¡La solución proporcionada está en blanco!";
    case RecordRule::LineTooLong:
        return "\nUn campo no puede tener más de 1023 caracteres...";
    case RecordRule::LooksLikeKeyLine:
        return "\nUna respuesta no puede empezar por \"=\", ni un texto acabar en \"=\" seguido de "
               "una letra de la A a la E...";
    default:
        return "\nComprueba la respuesta correcta...";
    }
}

// Answer e) is optional, and removing an empty one keeps BuildQuestionRecord from writing an empty
// fifth answer line.
void DropEmptyAnswerE(QuestionRecord& record) {
    if (record.answers.size() == 5 && record.answers[4].empty())
        record.answers.pop_back();
}

// For example "precio =A" ends like a key line.
bool EndsLikeKeyLine(std::string_view line) {
    return line.size() >= 2 && line[line.size() - 2] == '=' &&
           IsKeyLetter(static_cast<unsigned char>(line.back()));
}

std::size_t StatementEnd(std::string_view record) {
    const std::size_t end = record.find_first_of("\r\n");
    return end == std::string_view::npos ? record.size() : end;
}

// Skips trailing line ends to find the last non-empty line. If that line starts with "=" and is
// not the only line, the result is where the line before it ends. For "Q\r\na\r\n=b\r\n\r\n" the
// result is 4, just after "a".
std::size_t AnswersEnd(std::string_view record) {
    const std::size_t end = record.size();
    std::size_t textEnd = end;
    while (textEnd > 0 && IsLineEnd(record[textEnd - 1]))
        --textEnd;
    std::size_t lineStart = textEnd;
    while (lineStart > 0 && !IsLineEnd(record[lineStart - 1]))
        --lineStart;
    // lineStart 0 means a single line, and lineStart == textEnd means nothing but line ends.
    if (lineStart == 0 || lineStart == textEnd || record[lineStart] != '=')
        return end;
    while (lineStart > 0 && IsLineEnd(record[lineStart - 1]))
        --lineStart;
    return lineStart;
}

// Lengths must match exactly, but only the first kQuestionCompareBytes bytes are compared, with
// ASCII case folded. Bytes past that point are ignored.
bool SameQuestion(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    const std::size_t n = std::min(a.size(), kQuestionCompareBytes);
    for (std::size_t i = 0; i < n; ++i) {
        const auto p = static_cast<unsigned char>(a[i]);
        const auto r = static_cast<unsigned char>(b[i]);
        if (p != r && FoldAsciiUpper(p) != FoldAsciiUpper(r))
            return false;
    }
    return true;
}

QuestionKey KeyOfQuestion(std::string_view record) {
    // Exactly what SameQuestion compares: the length, and the folded leading bytes.
    const std::size_t n = std::min(record.size(), kQuestionCompareBytes);
    // An 8-byte little-endian length goes first, so the length is part of the hash as SameQuestion
    // requires.
    std::string folded(8 + n, '\0');
    std::uint64_t size = record.size();
    for (int i = 0; i < 8; ++i, size >>= 8)
        folded[static_cast<std::size_t>(i)] = static_cast<char>(size & 0xFF);
    for (std::size_t i = 0; i < n; ++i)
        folded[8 + i] = static_cast<char>(FoldAsciiUpper(static_cast<unsigned char>(record[i])));
    QuestionKey key{};
    unsigned int length = 0;
    if (EVP_Digest(folded.data(), folded.size(), key.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != key.size())
        key.fill(0); // not reached: SHA-256 over memory cannot fail
    return key;
}

// Writes two lowercase hex characters per byte, high nibble first.
std::string KeyText(const QuestionKey& key) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * key.size());
    for (std::uint8_t b : key) {
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}

} // namespace vexamo
