#pragma once
// The learning record: one row for every question a named user saw in a test, kept in a
// database of our own beside the classic files, which stay exactly as they were. Core: no Qt.
//
// Text fields are Windows-1252 bytes like every persistent text of the core; the engines store
// them as UTF-8 and give them back as Windows-1252.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo {

// The kind of test a row comes from, stored as its short text.
enum class LearningMode : std::uint8_t { General, Specific, Failed, Review };
std::string_view ModeText(LearningMode mode); // "general", "especifico", "falladas", "repaso"
std::optional<LearningMode> ModeOfText(std::string_view text);

inline constexpr char kBlankAnswer = 0; // `chosen` of a question left blank

struct AnswerRow {
    std::string id;                  // UUID text (36 characters): a row sent twice is stored once
    std::string user;                // exact name, as the users file holds it
    std::string questionKey;         // KeyOfQuestion: 64 hexadecimal digits
    std::string subject;             // subject name
    std::string examType;            // exam type name; empty for a specific test
    std::int32_t questionNumber = 0; // 0-based number inside the subject at that moment
    std::string testId;              // UUID of the test the row belongs to
    std::int32_t position = 0;       // 0-based position in the test
    std::int32_t answerCount = 4;    // 4 or 5
    char right = 'A';                // 'A'..'E'
    char chosen = kBlankAnswer;      // 'A'..'E', or kBlankAnswer
    std::uint8_t struckOut = 0;      // bit i: answer i (original letter) struck out
    std::uint8_t certainty = 0;      // 0 not asked, 1 dudo, 2 creo, 3 seguro
    double seconds = 0;              // time spent on the question
    LearningMode mode = LearningMode::General;
    std::int64_t answeredAtMs = 0; // UTC, milliseconds since 1970-01-01

    bool IsRight() const { return chosen != kBlankAnswer && chosen == right; }
    bool IsBlank() const { return chosen == kBlankAnswer; }
    bool operator==(const AnswerRow&) const = default;
};

// Which rows to read. Rows come back in time order (then test, then position).
struct RowQuery {
    std::string user;
    std::vector<std::string> subjects; // empty: every subject
    std::int64_t sinceMs = INT64_MIN;  // rows answered at or after
};

// The keys of a subject's questions in index order, valid while the question file keeps the
// size and modification time they were computed from.
struct SubjectKeys {
    std::uint64_t fileSize = 0;
    std::int64_t fileTimeNs = 0;
    std::vector<std::string> keys;
};

// A question of a user's failed set as the store keeps it (see FailedQuestions for the rule).
// Within a subject the members are numbered 0 .. count-1 (`slot`), so that a draw can take any
// of them without reading the others.
struct FailedEntry {
    std::string questionKey;
    std::string subject;             // the subject of its last answer
    std::int32_t questionNumber = 0; // its number then
    std::int32_t slot = 0;
    bool operator==(const FailedEntry&) const = default;
};

// A place in a user's failed set: a subject's slot.
struct FailedSlot {
    std::string subject;
    std::int32_t slot = 0;
};

// What the stored keys of a subject were computed from, and how many there are.
struct SubjectStamp {
    std::uint64_t fileSize = 0;
    std::int64_t fileTimeNs = 0;
    std::size_t count = 0;
};

struct NamedSubjectKeys {
    std::string subject;
    SubjectKeys keys;
};

class LearningStore {
  public:
    virtual ~LearningStore() = default;

    // Stores the rows in one transaction; a row whose id is already stored is left as it is.
    virtual bool Record(std::span<const AnswerRow> rows) = 0;
    virtual bool Rows(const RowQuery& query, std::vector<AnswerRow>& out) = 0;
    // The user's life cycle: "Borrar historial" and "Eliminar" delete the user's rows,
    // "Eliminar todos" every row; a renamed user keeps them.
    virtual bool DeleteUser(std::string_view user) = 0;
    virtual bool DeleteAll() = 0;
    virtual bool RenameUser(std::string_view from, std::string_view to) = 0;

    // The failed set, kept by Record in the same transaction as the rows (and cleared, kept or
    // rebuilt with the user's life cycle): how many members each of several subjects has
    // (`counts[i]` for `subjects[i]`, in one query), the members at several slots (`out[i]`
    // for `slots[i]`, nullopt where the subject has no such slot; in one query), and every
    // member of the user by subject and slot.
    virtual bool FailedCounts(std::string_view user, std::span<const std::string> subjects,
                              std::vector<int>& counts) = 0;
    virtual bool FailedMembers(std::string_view user, std::span<const FailedSlot> slots,
                               std::vector<std::optional<FailedEntry>>& out) = 0;
    virtual bool FailedSet(std::string_view user, std::vector<FailedEntry>& out) = 0;
    // One subject's count, and one slot's member (`found` false past the end).
    bool FailedCount(std::string_view user, std::string_view subject, int& count);
    bool FailedAt(std::string_view user, std::string_view subject, int slot, FailedEntry& out,
                  bool& found);

    // A subject's keys, each stored with its number. `found` is false when none are stored.
    virtual bool LoadSubjectKeys(std::string_view subject, SubjectKeys& out, bool& found) = 0;
    virtual bool LoadSubjectStamp(std::string_view subject, SubjectStamp& out, bool& found) = 0;
    // The first number of the question with `key` (64 hexadecimal digits) among the stored
    // keys of `subject`; nullopt when it is not there.
    virtual bool FindQuestionNumber(std::string_view subject, std::string_view key,
                                    std::optional<std::uint32_t>& number) = 0;
    // Replaces the stored keys of every subject given, all in one transaction.
    virtual bool SaveKeysOfSubjects(std::span<const NamedSubjectKeys> subjects) = 0;
    bool SaveSubjectKeys(std::string_view subject, const SubjectKeys& keys) {
        const NamedSubjectKeys one{std::string(subject), keys};
        return SaveKeysOfSubjects({&one, 1});
    }

    // Reads between these two see the record as it was at the first of them and cost one
    // lock of the file instead of one each (SQLite); nothing may be written in between.
    // Without them every call reads on its own.
    virtual void BeginReading() {}
    virtual void EndReading() {}

    // Why the last call failed (Spanish, UTF-8).
    virtual std::string ErrorText() const = 0;
    // "SQLite: <file>" or "PostgreSQL: <server>", for messages.
    virtual std::string Where() const = 0;
};

// BeginReading for the life of the object, EndReading at its end (or at Finish).
class ReadingTogether {
  public:
    explicit ReadingTogether(LearningStore& store) : store_(&store) { store.BeginReading(); }
    ~ReadingTogether() { Finish(); }
    ReadingTogether(const ReadingTogether&) = delete;
    ReadingTogether& operator=(const ReadingTogether&) = delete;
    void Finish() {
        if (store_)
            store_->EndReading();
        store_ = nullptr;
    }

  private:
    LearningStore* store_;
};

// A key's 64 hexadecimal digits as the 32 bytes the engines store; nullopt when it is not 64
// hexadecimal digits.
std::optional<std::string> KeyBytes(std::string_view keyText);
// Every subject's keys as an engine stores them (`convert`), checked before anything is written;
// nullopt when one of them is not a key.
using KeyConversion = std::function<std::optional<std::string>(std::string_view)>;
std::optional<std::vector<std::vector<std::string>>>
ConvertedKeys(std::span<const NamedSubjectKeys> subjects, const KeyConversion& convert);
// The 32 bytes back as 64 lower-case hexadecimal digits; nullopt when not 32 bytes.
std::optional<std::string> KeyTextOfBytes(std::string_view bytes);

// A new random UUID (version 4) as 36 lower-case characters.
std::string NewUuid();

} // namespace vexamo
