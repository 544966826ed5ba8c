/*
 * Keeps the learning record in one SQLite file: answer rows, each user's failed set, and
 * per-subject question keys with the file stamp they were computed for. OpenSqliteStore creates
 * the file owner-only, tells damage from other failures, refuses a newer schema and runs each
 * schema step in its own transaction, then hands the connection to SqliteStore, which owns it.
 * SqliteStore converts names between Windows-1252 in memory and UTF-8 in the columns, keeps
 * prepared statements in a cache keyed by their SQL text, and wraps each write in BEGIN IMMEDIATE
 * … COMMIT, rolling back on the first failed step. It also serves as the FailedSetTable that the
 * failed-set helpers use inside the caller's transaction.
 */
#include "learning/SqliteStore.h"

#include "learning/FailedQuestions.h"
#include "learning/LearningSchema.h"
#include "platform/Cp1252.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <system_error>
#include <tuple>
#include <unordered_map>

namespace vexamo {

namespace {

namespace fs = std::filesystem;

// User, subject and exam-type names are converted both ways at this boundary; question keys, row
// ids and test ids are bound as they are.
std::string ToUtf8(std::string_view cp1252) {
    return Cp1252ToUtf8(cp1252);
}
// A NULL column comes back as a null pointer and is read as empty text.
std::string FromUtf8(const unsigned char* utf8) {
    return utf8 ? Utf8ToCp1252(reinterpret_cast<const char*>(utf8)) : std::string();
}

// A prepared statement, finalized when it goes.
class Statement {
  public:
    // A failed prepare leaves the pointer null, so ok() must be checked before binding or
    // stepping; every caller here does.
    Statement(sqlite3* db, std::string_view sql) {
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
            SQLITE_OK)
            stmt_ = nullptr;
    }
    // sqlite3_finalize accepts a null pointer, so a statement that failed to prepare needs no
    // special case here.
    ~Statement() { sqlite3_finalize(stmt_); }
    // Not copyable: two copies would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may pass temporaries such as ToUtf8
    // results that die right after the bind.
    void Text(int i, const std::string& text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Int(int i, std::int64_t value) { sqlite3_bind_int64(stmt_, i, value); }
    void Real(int i, double value) { sqlite3_bind_double(stmt_, i, value); }
    void Blob(int i, const std::string& bytes) {
        sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    int Step() { return sqlite3_step(stmt_); }
    // Clearing the bindings as well as resetting means a cached statement never carries a
    // parameter from its last use; unbound parameters are NULL, which the padded list queries rely
    // on.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The blank answer is stored as empty text; LetterOf maps empty or NULL text back to kBlankAnswer,
// so the two round-trip.
std::string LetterText(char letter) {
    return letter == kBlankAnswer ? std::string() : std::string(1, letter);
}
char LetterOf(const unsigned char* text) {
    return text && text[0] ? static_cast<char>(text[0]) : kBlankAnswer;
}

// Column indexes must follow the order of kAnswerColumns, which every row SELECT here uses; mode
// text that ModeOfText cannot read is taken as General rather than failing the read.
void ReadRow(sqlite3_stmt* s, AnswerRow& row) {
    row.id = FromUtf8(sqlite3_column_text(s, 0));
    row.user = FromUtf8(sqlite3_column_text(s, 1));
    row.questionKey = FromUtf8(sqlite3_column_text(s, 2));
    row.subject = FromUtf8(sqlite3_column_text(s, 3));
    row.examType = FromUtf8(sqlite3_column_text(s, 4));
    row.questionNumber = sqlite3_column_int(s, 5);
    row.testId = FromUtf8(sqlite3_column_text(s, 6));
    row.position = sqlite3_column_int(s, 7);
    row.answerCount = sqlite3_column_int(s, 8);
    row.right = LetterOf(sqlite3_column_text(s, 9));
    row.chosen = LetterOf(sqlite3_column_text(s, 10));
    row.struckOut = static_cast<std::uint8_t>(sqlite3_column_int(s, 11));
    row.certainty = static_cast<std::uint8_t>(sqlite3_column_int(s, 12));
    row.seconds = sqlite3_column_double(s, 13);
    const unsigned char* mode = sqlite3_column_text(s, 14);
    row.mode =
        ModeOfText(mode ? reinterpret_cast<const char*>(mode) : "").value_or(LearningMode::General);
    row.answeredAtMs = sqlite3_column_int64(s, 15);
}

// Lists of subjects or slots go into one statement up to this many at a time (far below the
// engine's limit on parameters), padded to a power of two with rows that match nothing, so
// that a few statement texts, kept prepared, serve every length.
constexpr std::size_t kListChunk = 256;

// The smallest power of two not below n, and 1 for n of 0 or 1: 5 gives 8, 200 gives 256. Chunks
// of 1 to 256 items thus need at most 9 distinct statement texts.
std::size_t PaddedLength(std::size_t n) {
    std::size_t padded = 1;
    while (padded < n)
        padded *= 2;
    return padded;
}

// "VALUES (?,?),(?,?)…" for `rows` rows of `width` parameters, as a list of n items padded to
// PaddedLength(n) rows, so that few statements are prepared and cached.
std::string ValuesOfParameters(std::size_t rows, int width) {
    // One row of placeholders, repeated: rows 2 and width 3 give "VALUES (?,?,?),(?,?,?)".
    std::string row = "(?";
    for (int c = 1; c < width; ++c)
        row += ",?";
    row += ")";
    std::string values = "VALUES ";
    for (std::size_t i = 0; i < rows; ++i)
        values += (i ? "," : "") + row;
    return values;
}

// sqlite3_column_blob gives a null pointer for an empty blob or NULL; the empty literal keeps the
// view's pointer valid for its zero bytes.
std::string_view BytesAt(sqlite3_stmt* s, int column) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(s, column));
    return {data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(s, column))};
}

// Owns the connection unless built with owned false, as the schema step does on a connection
// OpenSqliteStore still owns; error_ holds the text of the latest failure for ErrorText.
class SqliteStore final : public LearningStore, private FailedSetTable {
  public:
    SqliteStore(sqlite3* db, fs::path file, bool owned = true)
        : db_(db), file_(std::move(file)), owned_(owned) {}
    ~SqliteStore() override {
        // Members are destroyed after this body, so the cached statements are cleared by hand
        // first; sqlite3_close does not close a connection while prepared statements remain.
        cache_.clear(); // finalized before the connection closes
        if (owned_)
            sqlite3_close(db_);
    }

    // The whole batch and the failed-set update run in one transaction, so after a commit the
    // answers and the failed set agree. A row whose id is already stored is skipped by ON
    // CONFLICT, so recording the same rows twice adds nothing. An empty batch still begins,
    // updates and commits.
    bool Record(std::span<const AnswerRow> rows) override {
        if (!Execute("BEGIN IMMEDIATE"))
            return false;
        Statement& insert = Cached("INSERT INTO answers (" + std::string(kAnswerColumns) +
                                   ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
                                   "ON CONFLICT (id) DO NOTHING");
        if (!insert.ok())
            return Rollback();
        for (const AnswerRow& row : rows) {
            insert.Text(1, row.id);
            insert.Text(2, ToUtf8(row.user));
            insert.Text(3, row.questionKey);
            insert.Text(4, ToUtf8(row.subject));
            insert.Text(5, ToUtf8(row.examType));
            insert.Int(6, row.questionNumber);
            insert.Text(7, row.testId);
            insert.Int(8, row.position);
            insert.Int(9, row.answerCount);
            insert.Text(10, LetterText(row.right));
            insert.Text(11, LetterText(row.chosen));
            insert.Int(12, row.struckOut);
            insert.Int(13, row.certainty);
            insert.Real(14, row.seconds);
            insert.Text(15, std::string(ModeText(row.mode)));
            insert.Int(16, row.answeredAtMs);
            const bool done = insert.Step() == SQLITE_DONE;
            insert.Reset();
            if (!done)
                return Rollback();
        }
        if (!UpdateFailedEntries(*this, rows))
            return Rollback();
        // A failed COMMIT goes through Rollback, which records the engine's message and returns
        // false.
        return Execute("COMMIT") || Rollback();
    }

    // Built fresh on each call rather than cached, since the count of IN placeholders follows the
    // subjects; an empty subject list reads every subject. Parameters 1 and 2 are the user and the
    // earliest time; subjects start at 3. Ties in time keep a test's answers in position order.
    bool Rows(const RowQuery& query, std::vector<AnswerRow>& out) override {
        std::string sql = "SELECT " + std::string(kAnswerColumns) +
                          " FROM answers WHERE user_name = ? AND answered_at >= ?";
        if (!query.subjects.empty()) {
            sql += " AND subject IN (";
            for (std::size_t i = 0; i < query.subjects.size(); ++i)
                sql += i ? ",?" : "?";
            sql += ")";
        }
        sql += " ORDER BY answered_at, test_id, position";
        Statement select(db_, sql);
        if (!select.ok())
            return Fail();
        select.Text(1, ToUtf8(query.user));
        select.Int(2, query.sinceMs);
        for (std::size_t i = 0; i < query.subjects.size(); ++i)
            select.Text(static_cast<int>(3 + i), ToUtf8(query.subjects[i]));
        return ReadRows(select, out);
    }

    // The answers and the failed set of the user go together or not at all.
    bool DeleteUser(std::string_view user) override {
        if (!Execute("BEGIN IMMEDIATE"))
            return false;
        const std::string name(user);
        if (!Change("DELETE FROM answers WHERE user_name = ?", {ToUtf8(name)}) || !RemoveUser(name))
            return Rollback();
        return Execute("COMMIT") || Rollback();
    }

    bool DeleteAll() override {
        if (!Execute("BEGIN IMMEDIATE"))
            return false;
        if (!Execute("DELETE FROM answers") || !Execute("DELETE FROM failed_questions"))
            return Rollback();
        return Execute("COMMIT") || Rollback();
    }

    // Rows of `from` join any rows `to` already had; `from`'s failed set is dropped and `to`'s is
    // rebuilt from the merged rows, since adding rows can change which questions are failed.
    bool RenameUser(std::string_view from, std::string_view to) override {
        if (!Execute("BEGIN IMMEDIATE"))
            return false;
        const std::string before(from);
        const std::string after(to);
        // The failed set of the name the rows go to is made again from all of them.
        if (!Change("UPDATE answers SET user_name = ? WHERE user_name = ?",
                    {ToUtf8(after), ToUtf8(before)}) ||
            !RemoveUser(before) || !RebuildFailedSet(*this, after))
            return Rollback();
        return Execute("COMMIT") || Rollback();
    }

    // Works in chunks of up to 256 subjects. Each chunk is a VALUES table s(i, subject) padded to
    // a power of two with rows whose parameters stay unbound (NULL), so they match no failed row.
    // With 3 subjects there are 4 rows, parameters 1 to 8 form the list and 9 is the user; the
    // fourth row's NULL i is skipped. A subject with no failed rows keeps 0.
    bool FailedCounts(std::string_view user, std::span<const std::string> subjects,
                      std::vector<int>& counts) override {
        counts.assign(subjects.size(), 0);
        const std::string name = ToUtf8(user);
        for (std::size_t from = 0; from < subjects.size(); from += kListChunk) {
            const std::size_t n = std::min(kListChunk, subjects.size() - from);
            const std::size_t rows = PaddedLength(n); // past n: NULL subjects
            // The slots are 0 .. count-1: each subject's highest tells, read from the end of
            // its part of the index.
            std::string sql = "WITH s(i, subject) AS (" + ValuesOfParameters(rows, 2);
            sql += ") SELECT s.i, (SELECT max(f.slot) FROM failed_questions f WHERE "
                   "f.user_name = ? AND f.subject = s.subject) FROM s";
            Statement& select = Cached(sql);
            if (!select.ok())
                return Fail();
            for (std::size_t i = 0; i < n; ++i) {
                select.Int(static_cast<int>(2 * i + 1), static_cast<std::int64_t>(i));
                select.Text(static_cast<int>(2 * i + 2), ToUtf8(subjects[from + i]));
            }
            // The user's parameter comes after the whole padded list, 2*rows+1, not after the n
            // subjects bound.
            select.Text(static_cast<int>(2 * rows + 1), name);
            int status;
            while ((status = select.Step()) == SQLITE_ROW) {
                if (sqlite3_column_type(select.get(), 0) == SQLITE_NULL)
                    continue; // padding
                const auto i = static_cast<std::size_t>(sqlite3_column_int64(select.get(), 0));
                if (i < n && sqlite3_column_type(select.get(), 1) != SQLITE_NULL)
                    counts[from + i] = sqlite3_column_int(select.get(), 1) + 1;
            }
            select.Reset();
            if (status != SQLITE_DONE)
                return Fail();
        }
        return true;
    }

    // Same chunking as FailedCounts, with (i, subject, slot) triples joined to the failed entries;
    // a slot with no entry stays nullopt in `out`, and entries carry the subject and slot as
    // asked.
    bool FailedMembers(std::string_view user, std::span<const FailedSlot> slots,
                       std::vector<std::optional<FailedEntry>>& out) override {
        out.assign(slots.size(), std::nullopt);
        const std::string name = ToUtf8(user);
        for (std::size_t from = 0; from < slots.size(); from += kListChunk) {
            const std::size_t n = std::min(kListChunk, slots.size() - from);
            const std::size_t rows = PaddedLength(n); // past n: NULL subjects
            // The places asked for first, each then found in the index by subject and slot.
            std::string sql = "WITH w(i, subject, slot) AS (" + ValuesOfParameters(rows, 3);
            sql += ") SELECT w.i, f.question_key, f.question_number FROM w CROSS JOIN "
                   "failed_questions f WHERE f.user_name = ? AND f.subject = w.subject AND "
                   "f.slot = w.slot";
            Statement& select = Cached(sql);
            if (!select.ok())
                return Fail();
            for (std::size_t i = 0; i < n; ++i) {
                const FailedSlot& slot = slots[from + i];
                select.Int(static_cast<int>(3 * i + 1), static_cast<std::int64_t>(i));
                select.Text(static_cast<int>(3 * i + 2), ToUtf8(slot.subject));
                select.Int(static_cast<int>(3 * i + 3), slot.slot);
            }
            select.Text(static_cast<int>(3 * rows + 1), name);
            int status;
            while ((status = select.Step()) == SQLITE_ROW) {
                sqlite3_stmt* s = select.get();
                const auto i = static_cast<std::size_t>(sqlite3_column_int64(s, 0));
                // The index is read before the NULL check but only used after it; padding rows
                // have NULL subjects and so never match in the join anyway.
                if (sqlite3_column_type(s, 0) == SQLITE_NULL || i >= n)
                    continue; // padding
                const FailedSlot& slot = slots[from + i];
                out[from + i] = FailedEntry{FromUtf8(sqlite3_column_text(s, 1)), slot.subject,
                                            sqlite3_column_int(s, 2), slot.slot};
            }
            select.Reset();
            if (status != SQLITE_DONE)
                return Fail();
        }
        return true;
    }

    // Every entry of the user, by subject then slot; `out` is cleared first, so on failure it
    // holds what was read so far.
    bool FailedSet(std::string_view user, std::vector<FailedEntry>& out) override {
        Statement& select = Cached("SELECT question_key, subject, question_number, slot FROM "
                                   "failed_questions WHERE user_name = ? ORDER BY subject, slot");
        if (!select.ok())
            return Fail();
        select.Text(1, ToUtf8(user));
        out.clear();
        int status;
        while ((status = select.Step()) == SQLITE_ROW) {
            sqlite3_stmt* s = select.get();
            out.push_back({FromUtf8(sqlite3_column_text(s, 0)), FromUtf8(sqlite3_column_text(s, 1)),
                           sqlite3_column_int(s, 2), sqlite3_column_int(s, 3)});
        }
        select.Reset();
        return status == SQLITE_DONE || Fail();
    }

    // Uses the stored keys only when the stamp exists and the numbered rows run 0 .. count-1 with
    // every blob turned back into key text; with a stamp of count 3 and rows 0, 1, 3 `whole` turns
    // false at the third row. Anything short of that returns true with found false, so the caller
    // computes the keys again; false means an engine error.
    bool LoadSubjectKeys(std::string_view subject, SubjectKeys& out, bool& found) override {
        found = false;
        SubjectStamp stamp;
        bool stamped = false;
        if (!LoadSubjectStamp(subject, stamp, stamped))
            return false;
        if (!stamped)
            return true;
        Statement& select = Cached("SELECT question_number, question_key FROM question_numbers "
                                   "WHERE subject = ? ORDER BY question_number");
        if (!select.ok())
            return Fail();
        select.Text(1, ToUtf8(subject));
        std::vector<std::string> keys;
        keys.reserve(stamp.count);
        int status;
        bool whole = true;
        while ((status = select.Step()) == SQLITE_ROW) {
            // A blob that does not convert marks the set as not whole, but the loop goes on so the
            // statement still runs to SQLITE_DONE.
            auto text = KeyTextOfBytes(BytesAt(select.get(), 1));
            whole = whole && text &&
                    sqlite3_column_int64(select.get(), 0) == static_cast<std::int64_t>(keys.size());
            if (text)
                keys.push_back(std::move(*text));
        }
        select.Reset();
        if (status != SQLITE_DONE)
            return Fail();
        if (!whole || keys.size() != stamp.count)
            return true; // not whole: computed again
        out.fileSize = stamp.fileSize;
        out.fileTimeNs = stamp.fileTimeNs;
        out.keys = std::move(keys);
        found = true;
        return true;
    }

    // No row (SQLITE_DONE) is success with found false; only other step results count as failure.
    bool LoadSubjectStamp(std::string_view subject, SubjectStamp& out, bool& found) override {
        found = false;
        Statement& select =
            Cached("SELECT file_size, file_time, key_count FROM subject_keys WHERE subject = ?");
        if (!select.ok())
            return Fail();
        select.Text(1, ToUtf8(subject));
        const int status = select.Step();
        if (status == SQLITE_ROW) {
            out.fileSize = static_cast<std::uint64_t>(sqlite3_column_int64(select.get(), 0));
            out.fileTimeNs = sqlite3_column_int64(select.get(), 1);
            out.count = static_cast<std::size_t>(sqlite3_column_int64(select.get(), 2));
            found = true;
        }
        select.Reset();
        return status == SQLITE_ROW || status == SQLITE_DONE || Fail();
    }

    // The key is turned into its stored bytes; one that cannot be turned has no stored match, so
    // not found is reported without a query. min() always yields one row, NULL when nothing
    // matches, and picks the lowest number when the key appears more than once in the subject.
    bool FindQuestionNumber(std::string_view subject, std::string_view key,
                            std::optional<std::uint32_t>& number) override {
        number.reset();
        const std::optional<std::string> bytes = KeyBytes(key);
        if (!bytes)
            return true; // no stored key looks like it
        Statement& select = Cached("SELECT min(question_number) FROM question_numbers "
                                   "WHERE subject = ? AND question_key = ?");
        if (!select.ok())
            return Fail();
        select.Text(1, ToUtf8(subject));
        select.Blob(2, *bytes);
        const int status = select.Step();
        if (status == SQLITE_ROW && sqlite3_column_type(select.get(), 0) != SQLITE_NULL)
            number = static_cast<std::uint32_t>(sqlite3_column_int64(select.get(), 0));
        select.Reset();
        return status == SQLITE_ROW || status == SQLITE_DONE || Fail();
    }

    // All subjects go in one transaction: for each, the stamp is upserted with its key count (and
    // question_keys emptied), the old numbers deleted, and the new ones inserted, so a reader
    // never sees one subject's stamp with another run's numbers.
    bool SaveKeysOfSubjects(std::span<const NamedSubjectKeys> subjects) override {
        // Checked first, so that nothing is written for a key that is not one.
        const auto converted = ConvertedKeys(subjects, KeyBytes);
        if (!converted) {
            error_ = "Clave de pregunta no válida.";
            return false;
        }
        const std::vector<std::vector<std::string>>& bytes = *converted;
        if (!Execute("BEGIN IMMEDIATE"))
            return false;
        Statement& stamp = Cached("INSERT INTO subject_keys (subject, file_size, file_time, "
                                  "question_keys, key_count) VALUES (?,?,?,'',?) "
                                  "ON CONFLICT (subject) DO UPDATE SET file_size = "
                                  "excluded.file_size, file_time = excluded.file_time, "
                                  "question_keys = '', key_count = excluded.key_count");
        Statement& insert = Cached(
            "INSERT INTO question_numbers (subject, question_number, question_key) VALUES (?,?,?)");
        if (!stamp.ok() || !insert.ok())
            return Rollback();
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            const std::string subject = ToUtf8(subjects[i].subject);
            const SubjectKeys& keys = subjects[i].keys;
            stamp.Text(1, subject);
            stamp.Int(2, static_cast<std::int64_t>(keys.fileSize));
            stamp.Int(3, keys.fileTimeNs);
            stamp.Int(4, static_cast<std::int64_t>(keys.keys.size()));
            const bool stamped = stamp.Step() == SQLITE_DONE;
            stamp.Reset();
            if (!stamped || !Change("DELETE FROM question_numbers WHERE subject = ?", {subject}))
                return Rollback();
            // In key order, so that each goes in beside the one before in the key index.
            std::vector<std::uint32_t> order(bytes[i].size());
            for (std::uint32_t n = 0; n < order.size(); ++n)
                order[n] = n;
            // Ties on equal key bytes fall back to the number, making the order total: keys b, a,
            // b at numbers 0, 1, 2 go in as 1, 0, 2.
            std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                return std::tie(bytes[i][a], a) < std::tie(bytes[i][b], b);
            });
            for (const std::uint32_t n : order) {
                insert.Text(1, subject);
                insert.Int(2, static_cast<std::int64_t>(n));
                insert.Blob(3, bytes[i][n]);
                const bool done = insert.Step() == SQLITE_DONE;
                insert.Reset();
                if (!done)
                    return Rollback();
            }
        }
        return Execute("COMMIT") || Rollback();
    }

    // Opens a read transaction only when none is open, so a series of reads sees one snapshot;
    // reading_ records whether this call opened it, so EndReading commits only a transaction it
    // began.
    void BeginReading() override {
        reading_ = sqlite3_get_autocommit(db_) &&
                   sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void EndReading() override {
        if (reading_)
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        reading_ = false;
    }

    std::string ErrorText() const override { return error_; }
    std::string Where() const override { return "SQLite: " + file_.string(); }

    // The failed set of every user from the rows already there, inside the caller's
    // transaction: the step to the schema that holds it.
    bool FillFailedSets() {
        // Uncached, as it runs once per schema step. All names are read before any rebuild starts,
        // so this select has finished before the failed table is written.
        Statement users(db_, "SELECT DISTINCT user_name FROM answers");
        if (!users.ok())
            return Fail();
        std::vector<std::string> names;
        int status;
        while ((status = users.Step()) == SQLITE_ROW)
            names.push_back(FromUtf8(sqlite3_column_text(users.get(), 0)));
        if (status != SQLITE_DONE)
            return Fail();
        for (const std::string& name : names)
            if (!RebuildFailedSet(*this, name))
                return false;
        return true;
    }

  private:
    // ---- FailedSetTable, inside the transaction of the caller ----
    bool KeyRows(const std::string& user, const std::string& key,
                 std::vector<AnswerRow>& out) override {
        // The key is bound as stored, without conversion; the statement is reset after reading so
        // the cache holds it ready.
        Statement& select = Cached("SELECT " + std::string(kAnswerColumns) +
                                   " FROM answers WHERE user_name = ? AND question_key = ?");
        if (!select.ok())
            return Fail();
        select.Text(1, ToUtf8(user));
        select.Text(2, key);
        const bool ok = ReadRows(select, out);
        select.Reset();
        return ok;
    }
    bool UserRows(const std::string& user, std::vector<AnswerRow>& out) override {
        // Every subject, from the earliest possible time.
        return Rows(RowQuery{user, {}, INT64_MIN}, out);
    }
    bool Member(const std::string& user, const std::string& key,
                std::optional<FailedEntry>& out) override {
        out.reset();
        Statement& select = Cached("SELECT subject, question_number, slot FROM failed_questions "
                                   "WHERE user_name = ? AND question_key = ?");
        if (!select.ok())
            return Fail();
        select.Text(1, ToUtf8(user));
        select.Text(2, key);
        // Only the first matching row is read.
        const int status = select.Step();
        if (status == SQLITE_ROW)
            out = FailedEntry{key, FromUtf8(sqlite3_column_text(select.get(), 0)),
                              sqlite3_column_int(select.get(), 1),
                              sqlite3_column_int(select.get(), 2)};
        select.Reset();
        return status == SQLITE_ROW || status == SQLITE_DONE || Fail();
    }
    bool MemberCount(const std::string& user, const std::string& subject, int& count) override {
        // The slots are 0 .. count-1: the highest tells, read from the index's end.
        Statement& select = Cached("SELECT max(slot) FROM failed_questions "
                                   "WHERE user_name = ? AND subject = ?");
        if (!select.ok())
            return Fail();
        select.Text(1, ToUtf8(user));
        select.Text(2, ToUtf8(subject));
        const int status = select.Step();
        if (status == SQLITE_ROW)
            count = sqlite3_column_type(select.get(), 0) == SQLITE_NULL
                        ? 0
                        : sqlite3_column_int(select.get(), 0) + 1;
        select.Reset();
        // max() always yields a row, so SQLITE_DONE without one counts as failure here, unlike the
        // lookups above.
        return status == SQLITE_ROW || Fail();
    }
    bool Insert(const std::string& user, const FailedEntry& entry) override {
        Statement& insert =
            Cached("INSERT INTO failed_questions (user_name, question_key, subject, "
                   "question_number, slot) VALUES (?,?,?,?,?)");
        if (!insert.ok())
            return Fail();
        insert.Text(1, ToUtf8(user));
        insert.Text(2, entry.questionKey);
        insert.Text(3, ToUtf8(entry.subject));
        insert.Int(4, entry.questionNumber);
        insert.Int(5, entry.slot);
        const bool done = insert.Step() == SQLITE_DONE;
        insert.Reset();
        return done || Fail();
    }
    bool Remove(const std::string& user, const std::string& key) override {
        return Change("DELETE FROM failed_questions WHERE user_name = ? AND question_key = ?",
                      {ToUtf8(user), key});
    }
    bool RemoveUser(const std::string& user) override {
        return Change("DELETE FROM failed_questions WHERE user_name = ?", {ToUtf8(user)});
    }
    // Reports success even when no entry sits at slot `from`, since an UPDATE matching nothing
    // still ends in SQLITE_DONE.
    bool MoveSlot(const std::string& user, const std::string& subject, int from, int to) override {
        Statement& update = Cached("UPDATE failed_questions SET slot = ? WHERE user_name = ? AND "
                                   "subject = ? AND slot = ?");
        if (!update.ok())
            return Fail();
        update.Int(1, to);
        update.Text(2, ToUtf8(user));
        update.Text(3, ToUtf8(subject));
        update.Int(4, from);
        const bool done = update.Step() == SQLITE_DONE;
        update.Reset();
        return done || Fail();
    }
    bool SetNumber(const std::string& user, const std::string& key, std::int32_t number) override {
        Statement& update = Cached("UPDATE failed_questions SET question_number = ? WHERE "
                                   "user_name = ? AND question_key = ?");
        if (!update.ok())
            return Fail();
        update.Int(1, number);
        update.Text(2, ToUtf8(user));
        update.Text(3, key);
        const bool done = update.Step() == SQLITE_DONE;
        update.Reset();
        return done || Fail();
    }

    // A statement prepared once for the life of the store; reset after each use.
    Statement& Cached(const std::string& sql) {
        // operator[] makes an empty slot on first use. A statement that failed to prepare is kept
        // too, so later calls with the same text report ok() false without preparing again. The
        // returned reference stays valid across rehashing because the Statement lives behind its
        // unique_ptr; the reset clears anything an earlier caller left mid-step.
        auto& slot = cache_[sql];
        if (!slot)
            slot = std::make_unique<Statement>(db_, sql);
        slot->Reset();
        return *slot;
    }
    // Runs a statement that changes rows, its text parameters bound in order.
    bool Change(const std::string& sql, std::initializer_list<std::string> values) {
        // Binds text only; callers pass names already converted to UTF-8.
        Statement& change = Cached(sql);
        if (!change.ok())
            return Fail();
        int i = 1;
        for (const std::string& value : values)
            change.Text(i++, value);
        const bool done = change.Step() == SQLITE_DONE;
        change.Reset();
        return done || Fail();
    }
    // Does not reset the statement: Rows uses a local one and KeyRows resets its cached one after.
    bool ReadRows(Statement& select, std::vector<AnswerRow>& out) {
        out.clear();
        int status;
        while ((status = select.Step()) == SQLITE_ROW) {
            AnswerRow row;
            ReadRow(select.get(), row);
            out.push_back(std::move(row));
        }
        return status == SQLITE_DONE || Fail();
    }
    bool Execute(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail();
    }
    // Always returns false, so it ends expressions such as `done || Fail()`; the text names the
    // database file and takes the connection's latest message.
    bool Fail() {
        error_ = std::string("Error de la base de datos de aprendizaje (") + file_.string() +
                 "): " + sqlite3_errmsg(db_);
        return false;
    }
    // The message of the failed step is taken before ROLLBACK runs and put back after it, so
    // error_ names what failed rather than the rollback.
    bool Rollback() {
        Fail();
        const std::string kept = error_;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        error_ = kept;
        return false;
    }

    sqlite3* db_;
    fs::path file_;
    // False for the temporary store of a schema step: its destructor then leaves the connection
    // open.
    bool owned_;
    bool reading_ = false;
    std::string error_;
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

// Extended result codes are turned on at open, so the primary code is the low byte:
// SQLITE_CORRUPT_VTAB reduces to SQLITE_CORRUPT.
bool IsDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Named(const fs::path& file) {
    return "«" + file.string() + "»";
}

// The schema version of an open database: 0 when it holds no table yet, -1 on error.
int SchemaVersionOf(sqlite3* db, int& code) {
    // sqlite_master counts every schema object; a count of 0 is a new, empty file.
    sqlite3_stmt* stmt = nullptr;
    code = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    if (code != SQLITE_OK)
        return -1;
    code = sqlite3_step(stmt);
    const int tables = code == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    if (code != SQLITE_ROW)
        return -1;
    code = SQLITE_OK;
    if (tables == 0)
        return 0;
    // Objects present but no schema_info is reported as SQLITE_NOTADB, so the caller calls it
    // damaged rather than a plain failure.
    code = sqlite3_prepare_v2(db, "SELECT version FROM schema_info", -1, &stmt, nullptr);
    if (code != SQLITE_OK) {
        code = SQLITE_NOTADB; // tables, but not ours
        return -1;
    }
    code = sqlite3_step(stmt);
    const int version = code == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    if (code != SQLITE_ROW) {
        // A schema_info table without a row is treated the same way.
        code = (code == SQLITE_DONE) ? SQLITE_NOTADB : code;
        return -1;
    }
    code = SQLITE_OK;
    return version;
}

// quick_check returns the single row "ok" when sound; a list of problems or a failed prepare or
// step counts as not passing.
bool QuickCheckPasses(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    bool ok = sqlite3_step(stmt) == SQLITE_ROW &&
              std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace

// Status stays at its default and the message says why when the file cannot be opened or created;
// every other return sets the status, and only Ok carries a store.
SqliteOpenResult OpenSqliteStore(const fs::path& file) {
    SqliteOpenResult result;
    // Created owner-only before SQLite opens it; SQLite gives its journal the same mode.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.message = "No se puede abrir ni crear la base de datos de aprendizaje " +
                         Named(file) + ": " +
                         std::error_code(errno, std::generic_category()).message();
        return result;
    }
    ::close(fd);

    sqlite3* db = nullptr;
    // READWRITE without CREATE: the open above has made the file. A failed open may still hand
    // back a handle, which must be closed; a null one means no memory.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result.message = "No se puede abrir la base de datos de aprendizaje " + Named(file) + ": " +
                         (db ? sqlite3_errmsg(db) : "sin memoria");
        sqlite3_close(db);
        return result;
    }
    // Full codes let IsDamage see them; the busy timeout makes a lock held by another process be
    // waited for instead of failing at once.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kLearningBusyTimeoutMs);

    // Both close the connection and move the result out; each is called at most once, as a return.
    const auto damaged = [&] {
        result.status = StoreOpenStatus::Damaged;
        result.message = "La base de datos de aprendizaje " + Named(file) +
                         " está dañada o no es una base de datos de Vexamo.";
        sqlite3_close(db);
        return std::move(result);
    };
    const auto failed = [&] {
        result.status = StoreOpenStatus::Failed;
        result.message = "No se puede usar la base de datos de aprendizaje " + Named(file) + ": " +
                         sqlite3_errmsg(db);
        sqlite3_close(db);
        return std::move(result);
    };

    int code = SQLITE_OK;
    int version = SchemaVersionOf(db, code);
    // NOTADB or CORRUPT means damaged; any other error, such as a lock not obtained, is a plain
    // failure.
    if (version < 0)
        return IsDamage(code) ? damaged() : failed();
    // A newer schema is left untouched and no store is returned.
    if (version > kLearningSchemaVersion) {
        result.status = StoreOpenStatus::Newer;
        result.message = "La base de datos de aprendizaje " + Named(file) +
                         " es de una versión más nueva de Vexamo; no se registrarán respuestas.";
        sqlite3_close(db);
        return result;
    }
    // Only a database that already has tables is checked; a new empty file has nothing to check.
    if (version > 0 && !QuickCheckPasses(db))
        return damaged();
    // The rollback journal is the file's name plus "-journal" and is deleted at each commit, which
    // SetDamagedStoreAside relies on.
    if (sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    // A user's rows are read in time order through an index, each from its own table page:
    // with the default 2 MiB of cache every read of a large record goes back to the file.
    sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr); // 32 MiB

    // Each step in its own transaction, so a step interrupted half-way leaves the version before.
    while (version < kLearningSchemaVersion) {
        // The write lock is taken before the version is read again, so two processes cannot both
        // run the same step.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return failed();
        // Another copy may have done the step while we waited for the lock.
        const int now = SchemaVersionOf(db, code);
        // When another process has already advanced the version, now differs from version: nothing
        // runs, the empty transaction commits and the version is read afresh; from 2 to a database
        // at 3, the loop simply goes on at 3.
        bool ok = now >= 0;
        if (ok && now == version)
            for (std::string_view statement : SchemaStep(version))
                if (sqlite3_exec(db, std::string(statement).c_str(), nullptr, nullptr, nullptr) !=
                    SQLITE_OK) {
                    ok = false;
                    break;
                }
        // The temporary store does not own the connection, and its cached statements are finalized
        // when it goes at the end of this statement, before COMMIT.
        if (ok && now == version && FillsFailedSet(version))
            ok = SqliteStore(db, file, false).FillFailedSets();
        // From version 0 no UPDATE is run here; the version read back after the commit is whatever
        // the step left in schema_info.
        if (ok && now == version && version > 0) {
            const std::string bump =
                "UPDATE schema_info SET version = " + std::to_string(version + 1);
            ok = sqlite3_exec(db, bump.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return failed();
        }
        // Read back rather than incremented, so the stored value alone decides the next step.
        version = SchemaVersionOf(db, code);
        if (version < 0)
            return failed();
    }
    result.status = StoreOpenStatus::Ok;
    // The store now owns the connection and closes it when destroyed.
    result.store = std::make_unique<SqliteStore>(db, file);
    return result;
}

// Tries "name (dañado 1).ext", "name (dañado 2).ext" and on, up to 9999, taking the first that
// does not exist; an n whose existence cannot be checked is passed over. An empty path means every
// name is taken.
fs::path DamagedStoreAsideName(const fs::path& file) {
    const fs::path folder = file.parent_path();
    const std::string stem = file.stem().string();
    const std::string extension = file.extension().string();
    for (int n = 1; n < 10000; ++n) {
        const fs::path aside = folder / (stem + " (dañado " + std::to_string(n) + ")" + extension);
        std::error_code ec;
        if (!fs::exists(aside, ec) && !ec)
            return aside;
    }
    return {};
}

// On any failure the file stays where it was and an empty path comes back with `error` set.
fs::path SetDamagedStoreAside(const fs::path& file, std::string& error) {
    const fs::path aside = DamagedStoreAsideName(file);
    if (aside.empty()) {
        error = "No se puede apartar " + Named(file) + ": demasiadas copias dañadas.";
        return {};
    }
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        error = "No se puede apartar " + Named(file) + ": " + ec.message();
        return {};
    }
    // A journal left beside the damaged file belongs to it, not to the new database.
    const fs::path journal = fs::path(file.string() + "-journal");
    // A journal left at the old name would be taken by SQLite for the new database's journal;
    // moving it keeps it with the damaged copy. A failure to move it is not reported.
    if (fs::exists(journal, ec))
        fs::rename(journal, fs::path(aside.string() + "-journal"), ec);
    return aside;
}

} // namespace vexamo
