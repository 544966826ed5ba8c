#pragma once
// The stored question record, its rules and where it lives. A subject's question file holds
// records back to back, Windows-1252 text with CR LF lines:
//   the question line, four or five answer lines (a to e), the key line "=" and a letter A-E
//   (either case), then empty lines.
// Its offset index "Off_Materia.bin" holds one 32-bit entry per record: the record's offset in
// bits 0-30, the asked flag in bit 31.
//
// The readers are of two kinds. The strict one (a file from elsewhere: a .mtr import) applies
// every rule and names the first rule broken and its line. The tolerant one (the test, the
// editor) reads what a test shows from whatever a file holds, never failing on a damaged
// record. Writers build records with BuildQuestionRecord only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo {

// ---- The index and the question file's limits ----

inline constexpr std::uint32_t kAskedFlag = 0x80000000u;
inline constexpr std::uint32_t kOffsetMask = 0x7FFFFFFFu;
// Offsets share their word with the asked flag: a question file stays below 2^31 bytes.
inline constexpr std::int64_t kMaxQuestionOffset = 0x7FFFFFFF;
// The rule every index keeps with its question file: each entry's offset (asked flag cleared)
// comes after the offset of the entry before it (`previous`, -1 for the first entry) and lies
// inside the question file of `fileSize` bytes.
constexpr bool IndexOffsetFits(std::int64_t offset, std::int64_t previous, std::int64_t fileSize) {
    return offset > previous && offset < fileSize;
}
// The readers read a line into 1024 bytes: longer lines cannot be read back.
inline constexpr std::size_t kMaxLineLength = 1023;
// Two records are the same question when their lengths agree and so do their first
// kQuestionCompareBytes bytes, folded by FoldAsciiUpper.
inline constexpr std::size_t kQuestionCompareBytes = 4096;

// The letter of a key line: "A" to "E" or "a" to "e".
constexpr bool IsKeyLetter(int c) {
    return (c >= 'A' && c <= 'E') || (c >= 'a' && c <= 'e');
}
// The answer a key letter names, 0 for "a" or "A" to 4 for "e" or "E"; -1 for any other byte.
constexpr int KeyLetterAnswer(int c) {
    return (c >= 'A' && c <= 'E') ? c - 'A' : (c >= 'a' && c <= 'e') ? c - 'a' : -1;
}

// ---- Where a subject's files live ----

inline constexpr const char* kQuestionFileExtension = ".txt";

struct SubjectPaths {
    std::filesystem::path questionFile;
    std::filesystem::path indexFile;
    // The catalogue whose exclusive lock every writer of the two files holds for the whole of
    // its write (LockSubjectFiles); empty: a subject outside a data folder, written unlocked.
    std::filesystem::path catalogueFile;
};

// The question file inside a subject's folder: the subject's name (Windows-1252) with ".txt",
// as a UTF-8 file name.
std::filesystem::path QuestionFileIn(const std::filesystem::path& folder, std::string_view name);
// The subject's folder in the data folder, its two files and the catalogue.
SubjectPaths SubjectPathsIn(const std::filesystem::path& dataFolder, std::string_view name);

// ---- The record ----

// One question: its statement, its answers a) to e) and its key. The editor, the question
// formats and the readers of stored files all hold it; answer e), when empty, is not held
// (DropEmptyAnswerE), so a question of four answers has four.
struct QuestionRecord {
    std::string text;                 // Windows-1252
    std::vector<std::string> answers; // 4 or 5 (fewer in a damaged file)
    std::string key;                  // the text after "=", as typed ("b", "C")
    int AnswerCount() const { return static_cast<int>(answers.size()); }
};

// The rules of a stored record, in the order the strict reader tests them on each line.
enum class RecordRule {
    None,
    LineEnd,        // a line does not end in CR LF
    StrayLineFeed,  // a LF inside a line
    LineTooLong,    // a line longer than kMaxLineLength
    TextAfterKey,   // a non-empty line after the key line
    EmptyStatement, // the question line is empty
    KeyNotLetter,   // a line beginning with "=" is not "=" and a letter A-E
    TooFewAnswers,  // the key line comes after fewer than four answers
    KeyNotAnAnswer, // the letter names no answer of the record
    TooManyAnswers, // a sixth answer line
    NoKeyLine,      // the record ends without a key line
    // Rules of a record about to be written (CheckRecordToWrite), beyond those above.
    EmptyAnswer,         // one of the answers a) to d) is empty
    EmptyKey,            // no letter
    KeyBeyondAnswers,    // a letter after "E" (to "Z"), or "E" where only four answers are allowed
    KeyNamesEmptyAnswer, // the letter names an answer that is empty or missing
    KeyNotUsable,        // any other letter that is not A-D (or E with five answers allowed)
    LooksLikeKeyLine,    // an answer beginning with "=", or a line ending in "=" and a key letter
};

enum class RecordMode { Strict, Tolerant };

struct RecordParse {
    QuestionRecord record;
    RecordRule broken = RecordRule::None; // Strict: the first rule broken
    int line = 0; // Strict: the line (from 1) that broke it; Tolerant: the key line, 0 if none
    std::size_t keyEnd = 0; // Tolerant: bytes up to the end of the key line's line end
    bool ok() const { return broken == RecordRule::None; }
};

// One line as the tolerant reader reads it from `in` (anything with Get() and Peek() giving the
// next byte, or -1 at the end): the bytes up to CR (a LF right after it goes with it) or up to
// a lone LF, of which only the first kMaxLineLength are kept. False at the end of the bytes
// when nothing was left to read. The readers of stored files stream through it, so a record of
// any length is read in constant memory.
template <class Bytes> bool ReadTolerantLine(Bytes& in, std::string& line) {
    line.clear();
    int c = in.Get();
    if (c < 0)
        return false;
    while (c >= 0 && c != '\r' && c != '\n') {
        if (line.size() < kMaxLineLength)
            line.push_back(static_cast<char>(c));
        c = in.Get();
    }
    if (c == '\r' && in.Peek() == '\n')
        in.Get();
    return true;
}

// Strict: `bytes` is exactly one record (up to the next record's start); every rule applies.
// Tolerant: `bytes` starts at a record. Lines end at CR (a LF after it belongs to it) or at a
// lone LF, and keep their first kMaxLineLength bytes. At most seven lines are read: the
// question, then the key line is the first line that is exactly "=" and a key letter before an
// empty line, otherwise the first line beginning with "="; the lines before it are the answers
// (at most five). Tolerant parsing never breaks a rule; an empty `bytes` gives an empty record.
RecordParse ParseQuestionRecord(std::string_view bytes, RecordMode mode);

// The checks before a record is written, in order: an empty question, answer a) to d) or letter;
// the letter (its first character, upper-cased as Windows-1252) after "E" or "E" with
// `fourAnswersOnly`; a letter naming an empty answer; a letter that is not A-D (or E); then a
// line longer than kMaxLineLength; and a line the readers would take for a key line. The line
// of the result counts the question as 1, the answers a) to e) as 2 to 6 and the letter as 7.
RecordParse CheckRecordToWrite(const QuestionRecord& record, bool fourAnswersOnly);

// The message (UTF-8, with a leading line feed) for a rule CheckRecordToWrite found broken, as
// the editor shows it and an import gives it for a question it leaves out.
std::string RecordToWriteMessage(RecordRule rule);

// The record as every writer writes it: the question and each answer with CR LF, then "=", the
// key's first character, CR LF, CR LF.
std::string BuildQuestionRecord(const QuestionRecord& record);

// The record as the editor and the question formats hold it: answer e) only when it is not
// empty, so that a question of four answers holds four. Drops an empty fifth answer.
void DropEmptyAnswerE(QuestionRecord& record);

// Whether a stored line would be taken for a key line by the index rebuild: it ends in "=" and a
// key letter.
bool EndsLikeKeyLine(std::string_view line);

// ---- The key pattern the index rebuild looks for ----

// "=", a key letter, then CR or LF, found anywhere (not only at a line's start). Fed byte by
// byte; a mismatch starts over at the byte after the one that failed.
class KeyLineScanner {
  public:
    // True when `c` completes a key pattern.
    bool Feed(unsigned char c) {
        switch (state_) {
        case 0:
            state_ = c == '=' ? 1 : 0;
            return false;
        case 1:
            state_ = IsKeyLetter(c) ? 2 : 0;
            return false;
        default:
            state_ = 0;
            return c == '\r' || c == '\n';
        }
    }
    // Nothing is under way: only a "=" can start a pattern.
    bool Idle() const { return state_ == 0; }

  private:
    int state_ = 0;
};

// ---- Parts of a record the topic filter searches ----

// Where the statement of a record ends: its first CR or LF, or the end of `record`.
std::size_t StatementEnd(std::string_view record);
// Where the searchable text of a whole record ends: at the line end before its key line, which
// is its last line and begins with "=". An answer that begins with "=" ("=SUMA(A1:A3)") is not
// the last line, so it is searched. Without a key line, the end of `record`.
std::size_t AnswersEnd(std::string_view record);

// ---- The question's identity ----

// The same question: equal lengths, and equal first kQuestionCompareBytes bytes once folded by
// FoldAsciiUpper ("a" to "z" become capitals; accented letters stay as they are).
bool SameQuestion(std::string_view a, std::string_view b);

using QuestionKey = std::array<std::uint8_t, 32>;

// SHA-256 of the record as SameQuestion sees it: its length (8 bytes, little-endian), then its
// first kQuestionCompareBytes bytes folded. Two records have the same key exactly when they are
// the same question, whatever their position, index entry or the case of "a" to "z".
QuestionKey KeyOfQuestion(std::string_view record);
// The key in lower-case hexadecimal (64 characters).
std::string KeyText(const QuestionKey& key);

} // namespace vexamo
