/*
 * Stores learning data (answers, the failed-question sets and per-subject question keys) on a
 * PostgreSQL server through libpq. OpenPostgresStore connects with a URI, reads the schema
 * version, brings the schema up to date with Migrate under a session advisory lock, then hands the
 * connection to a PostgresStore and prepares its insert statement. PostgresStore answers each
 * LearningStore call with parameterized text-format statements, converting names and subjects
 * between CP1252 and UTF-8 at the boundary. It also serves the FailedSetTable hooks inside its own
 * transactions. Public operations run through Retried, which reconnects once after a lost
 * connection; failures are kept as text in error_ for ErrorText.
 */
#include "learning/PostgresStore.h"

#include "learning/FailedQuestions.h"
#include "learning/LearningSchema.h"
#include "platform/Cp1252.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vexamo {

namespace {

// Any number will do as long as every copy of the program uses the same one: the advisory
// lock that lets one copy at a time bring the schema up to date.
constexpr std::int64_t kSchemaLockKey = 0x566578616d6f; // "Vexamo"
// Name of the prepared INSERT that Prepare creates and Record executes; prepared statements belong
// to a session, so a reset connection loses it and Prepare must run again.
constexpr const char* kInsertStatement = "vexamo_insert_answer";

// Lets Result free a PGresult with PQclear on every path out of a function, early returns
// included.
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Closes an owned connection with PQfinish; a borrowed connection is never wrapped in this.
struct ConnectionDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionDeleter>;

// A null result (out of memory or a lost connection) is a failure, and so is every status other
// than command-done or rows-returned, such as PGRES_FATAL_ERROR or PGRES_EMPTY_QUERY.
bool Succeeded(const Result& result) {
    if (!result)
        return false;
    const ExecStatusType status = PQresultStatus(result.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// libpq error messages end in a newline; stripping trailing newlines and spaces lets the text sit
// inside a sentence, e.g. "connection refused\n" becomes "connection refused". A null pointer
// gives an empty string.
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The blank answer is stored as an empty string, and ReadRows turns an empty value back into
// kBlankAnswer, so the two round-trip.
std::string LetterText(char letter) {
    return letter == kBlankAnswer ? std::string() : std::string(1, letter);
}

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

// to_chars with no format gives the shortest text that parses back to the same double, so the
// seconds value reaches the server exactly; 32 characters hold any double in that form.
std::string Number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr; // shortest exact
    return std::string(text, end);
}

// Parses an integer column's text form; libpq gives an empty string for NULL, which strtoll turns
// into 0.
std::int64_t IntegerAt(const PGresult* result, int row, int column) {
    return std::strtoll(PQgetvalue(result, row, column), nullptr, 10);
}

// Text arrives as UTF-8 because the connection sets client_encoding, and is turned back into the
// CP1252 the rest of the program uses.
std::string TextAt(const PGresult* result, int row, int column) {
    return Utf8ToCp1252(PQgetvalue(result, row, column));
}

// Parameters of one statement, sent as text.
class Parameters {
  public:
    // Values are positional: the first Add is $1, the second $2, and so on.
    void Add(std::string value) { values_.push_back(std::move(value)); }
    int Count() const { return static_cast<int>(values_.size()); }
    // The pointer array is rebuilt on each call because Add may reallocate values_ and move the
    // strings; the returned array is valid only until the next Add or Values call.
    const char* const* Values() {
        pointers_.clear();
        for (const std::string& value : values_)
            pointers_.push_back(value.c_str());
        return pointers_.data();
    }

  private:
    std::vector<std::string> values_;
    std::vector<const char*> pointers_;
};

// The schema version of the connected database: 0 when it has no `schema_info` yet, -1 when
// it cannot be read (`error` says why).
int SchemaVersionOf(PGconn* connection, std::string& error) {
    // to_regclass yields NULL instead of an error when the table is missing, so this works on an
    // empty database; the boolean comes back as the text "t" or "f".
    Result exists(PQexec(connection, "SELECT to_regclass('schema_info') IS NOT NULL"));
    if (!Succeeded(exists) || PQntuples(exists.get()) != 1) {
        error = Trimmed(PQerrorMessage(connection));
        return -1;
    }
    // Anything but "t" means the table is absent: a fresh database, version 0.
    if (std::string_view(PQgetvalue(exists.get(), 0, 0)) != "t")
        return 0;
    Result version(PQexec(connection, "SELECT version FROM schema_info"));
    if (!Succeeded(version)) {
        error = Trimmed(PQerrorMessage(connection));
        return -1;
    }
    // No row or several rows leave the version undecidable, so it is reported as unreadable.
    if (PQntuples(version.get()) != 1) {
        error = "la tabla schema_info no tiene una única versión";
        return -1;
    }
    return static_cast<int>(IntegerAt(version.get(), 0, 0));
}

// For statements without parameters; on failure the reason stays in the connection's error message
// for the caller to read.
bool Execute(PGconn* connection, const char* sql) {
    return Succeeded(Result(PQexec(connection, sql)));
}

// Column positions must match the order of kAnswerColumns as used in every SELECT here. Always
// returns true so callers can chain it after Succeeded.
bool ReadRows(const PGresult* r, std::vector<AnswerRow>& out) {
    out.clear();
    out.reserve(static_cast<std::size_t>(PQntuples(r)));
    for (int i = 0; i < PQntuples(r); ++i) {
        AnswerRow row;
        row.id = PQgetvalue(r, i, 0);
        row.user = TextAt(r, i, 1);
        row.questionKey = PQgetvalue(r, i, 2);
        row.subject = TextAt(r, i, 3);
        row.examType = TextAt(r, i, 4);
        row.questionNumber = static_cast<std::int32_t>(IntegerAt(r, i, 5));
        row.testId = PQgetvalue(r, i, 6);
        row.position = static_cast<std::int32_t>(IntegerAt(r, i, 7));
        row.answerCount = static_cast<std::int32_t>(IntegerAt(r, i, 8));
        // An empty value becomes kBlankAnswer; otherwise the first character is the letter.
        row.right = PQgetvalue(r, i, 9)[0] ? PQgetvalue(r, i, 9)[0] : kBlankAnswer;
        row.chosen = PQgetvalue(r, i, 10)[0] ? PQgetvalue(r, i, 10)[0] : kBlankAnswer;
        row.struckOut = static_cast<std::uint8_t>(IntegerAt(r, i, 11));
        row.certainty = static_cast<std::uint8_t>(IntegerAt(r, i, 12));
        row.seconds = std::strtod(PQgetvalue(r, i, 13), nullptr);
        // Mode text that ModeOfText does not recognize falls back to General instead of failing
        // the whole read.
        row.mode = ModeOfText(PQgetvalue(r, i, 14)).value_or(LearningMode::General);
        row.answeredAtMs = IntegerAt(r, i, 15);
        out.push_back(std::move(row));
    }
    return true;
}

// An array's text form for a parameter: every element quoted, its quotes and backslashes
// escaped, so that any text (commas, braces, "NULL") comes back as it was.
std::string ArrayLiteral(const std::vector<std::string>& elements) {
    // Example: the elements a,b and say "hi" give {"a,b","say \"hi\""}; no elements give {}, an
    // empty array, for which unnest yields no rows.
    std::string text = "{";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // A comma goes only before the second and later elements.
        text += i ? ",\"" : "\"";
        for (const char c : elements[i]) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    text += "}";
    return text;
}

// A key's bytes as bytea's text form, "\x" and the hexadecimal digits; nullopt for a key that
// is not 64 hexadecimal digits.
std::optional<std::string> ByteaOfKey(std::string_view key) {
    // A key that KeyBytes rejects never reaches the server; the hexadecimal after "\x" is produced
    // from the accepted bytes by KeyTextOfBytes.
    const std::optional<std::string> bytes = KeyBytes(key);
    if (!bytes)
        return std::nullopt;
    return "\\x" + *KeyTextOfBytes(*bytes);
}

// Implements LearningStore for the program and FailedSetTable privately, so the shared failed-set
// routines (UpdateFailedEntries, RebuildFailedSet) drive SQL through the hooks below while outside
// code cannot call them. It either owns its connection or borrows one.
class PostgresStore final : public LearningStore, private FailedSetTable {
  public:
    // The owning form keeps connection_, which is what allows Retried to reset the connection; db_
    // points at the same connection in both forms.
    PostgresStore(Connection connection, std::string server)
        : connection_(std::move(connection)), db_(connection_.get()), server_(std::move(server)) {}
    // On a connection that stays its owner's.
    PostgresStore(PGconn* connection, std::string server)
        : db_(connection), server_(std::move(server)) {}

    // Must run after every (re)connection before Record. ON CONFLICT (id) DO NOTHING makes sending
    // a row again harmless, which is what lets Retried rerun Record after a lost connection.
    bool Prepare() {
        const std::string insert = "INSERT INTO answers (" + std::string(kAnswerColumns) +
                                   ") VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,"
                                   "$16) ON CONFLICT (id) DO NOTHING";
        return Succeeded(Result(PQprepare(Db(), kInsertStatement, insert.c_str(), 0, nullptr))) ||
               Fail();
    }

    // Answers and failed-set changes go into one transaction, so both tables change together or
    // neither does.
    bool Record(std::span<const AnswerRow> rows) override {
        // Storing a row twice stores it once, so a connection lost half-way is simply retried.
        return Retried([&] {
            // One writer at a time keeps each subject's slots 0 .. count-1; readers go on.
            if (!Run("BEGIN") || !Run("LOCK TABLE failed_questions IN SHARE ROW EXCLUSIVE MODE"))
                return Rollback();
            // The parameter order follows $1..$16 of the prepared statement and thus
            // kAnswerColumns; adding a column means changing all three.
            for (const AnswerRow& row : rows) {
                Parameters p;
                p.Add(row.id);
                p.Add(Cp1252ToUtf8(row.user));
                p.Add(row.questionKey);
                p.Add(Cp1252ToUtf8(row.subject));
                p.Add(Cp1252ToUtf8(row.examType));
                // Integers travel as decimal text because every parameter is sent in text format.
                p.Add(Number(std::int64_t{row.questionNumber}));
                p.Add(row.testId);
                p.Add(Number(std::int64_t{row.position}));
                p.Add(Number(std::int64_t{row.answerCount}));
                p.Add(LetterText(row.right));
                p.Add(LetterText(row.chosen));
                p.Add(Number(std::int64_t{row.struckOut}));
                p.Add(Number(std::int64_t{row.certainty}));
                p.Add(Number(row.seconds));
                p.Add(std::string(ModeText(row.mode)));
                p.Add(Number(row.answeredAtMs));
                // No types, lengths or formats are given: all parameters are text and the server
                // infers each type from the column.
                Result done(PQexecPrepared(Db(), kInsertStatement, p.Count(), p.Values(), nullptr,
                                           nullptr, 0));
                if (!Succeeded(done))
                    return Rollback();
            }
            // The failed-set changes run through this object's hooks while the lock and
            // transaction are still held.
            if (!UpdateFailedEntries(*this, rows))
                return Rollback();
            // If COMMIT fails, Rollback records the error and sends ROLLBACK so the session leaves
            // the aborted transaction.
            return Run("COMMIT") || Rollback();
        });
    }

    // sinceMs is compared with answered_at; subjects are numbered from $3, e.g. two subjects give
    // AND subject IN ($3,$4); an empty list means all subjects. The ORDER BY gives chronological
    // order and, within a test, order of position.
    bool Rows(const RowQuery& query, std::vector<AnswerRow>& out) override {
        std::string sql = "SELECT " + std::string(kAnswerColumns) +
                          " FROM answers WHERE user_name = $1 AND answered_at >= $2";
        Parameters p;
        p.Add(Cp1252ToUtf8(query.user));
        p.Add(Number(query.sinceMs));
        if (!query.subjects.empty()) {
            sql += " AND subject IN (";
            for (std::size_t i = 0; i < query.subjects.size(); ++i) {
                sql += (i ? ",$" : "$") + Number(static_cast<std::int64_t>(3 + i));
                p.Add(Cp1252ToUtf8(query.subjects[i]));
            }
            sql += ")";
        }
        sql += " ORDER BY answered_at, test_id, position";
        // The SQL and parameters are built once outside the lambda and reused by a retry; ReadRows
        // clears out first, so a retry never duplicates rows.
        return Retried([&] {
            Result result = Query(sql.c_str(), p);
            return Succeeded(result) ? ReadRows(result.get(), out) : Fail();
        });
    }

    // The user's answers and failed set are removed in one transaction; the name is copied because
    // the hooks take const std::string&.
    bool DeleteUser(std::string_view user) override {
        const std::string name(user);
        return Retried([&] {
            Parameters p;
            p.Add(Cp1252ToUtf8(name));
            if (!Run("BEGIN") || !Command("DELETE FROM answers WHERE user_name = $1", p) ||
                !RemoveUser(name))
                return Rollback();
            return Run("COMMIT") || Rollback();
        });
    }

    // Empties both tables in one transaction; there are no parameters.
    bool DeleteAll() override {
        return Retried([&] {
            if (!Run("BEGIN") || !Run("DELETE FROM answers") ||
                !Run("DELETE FROM failed_questions"))
                return Rollback();
            return Run("COMMIT") || Rollback();
        });
    }

    // $1 is the new name and $2 the old. The old name's failed entries are dropped and the new
    // name's set is rebuilt from all rows it now has, which also covers a new name that already
    // had answers. The table lock is taken as in Record.
    bool RenameUser(std::string_view from, std::string_view to) override {
        const std::string before(from);
        const std::string after(to);
        return Retried([&] {
            Parameters p;
            p.Add(Cp1252ToUtf8(after));
            p.Add(Cp1252ToUtf8(before));
            // The failed set of the name the rows go to is made again from all of them.
            if (!Run("BEGIN") || !Run("LOCK TABLE failed_questions IN SHARE ROW EXCLUSIVE MODE") ||
                !Command("UPDATE answers SET user_name = $1 WHERE user_name = $2", p) ||
                !RemoveUser(before) || !RebuildFailedSet(*this, after))
                return Rollback();
            return Run("COMMIT") || Rollback();
        });
    }

    // One query for all subjects: unnest WITH ORDINALITY numbers them from 1, so s.i - 1 is the
    // index into counts. Example: subjects A and B, A with slots 0..4 and B with none, give rows
    // (0,4) and (1,NULL), hence counts {5,0}.
    bool FailedCounts(std::string_view user, std::span<const std::string> subjects,
                      std::vector<int>& counts) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        std::vector<std::string> names;
        for (const std::string& subject : subjects)
            names.push_back(Cp1252ToUtf8(subject));
        p.Add(ArrayLiteral(names));
        return Retried([&] {
            // Reset inside the lambda so a retried run starts again from zeros.
            counts.assign(subjects.size(), 0);
            // The slots are 0 .. count-1: each subject's highest tells, read from the end of
            // its part of the index.
            Result result = Query("SELECT s.i - 1, (SELECT max(f.slot) FROM failed_questions f "
                                  "WHERE f.user_name = $1 AND f.subject = s.subject) "
                                  "FROM unnest($2::text[]) WITH ORDINALITY AS s(subject, i)",
                                  p);
            if (!Succeeded(result))
                return Fail();
            // Rows whose index falls outside counts are skipped, and a NULL maximum leaves the
            // subject's count at 0.
            for (int r = 0; r < PQntuples(result.get()); ++r) {
                const std::int64_t i = IntegerAt(result.get(), r, 0);
                if (i >= 0 && static_cast<std::size_t>(i) < counts.size() &&
                    !PQgetisnull(result.get(), r, 1))
                    counts[static_cast<std::size_t>(i)] =
                        static_cast<int>(IntegerAt(result.get(), r, 1)) + 1;
            }
            return true;
        });
    }

    // Subjects and slots go as two parallel arrays, which unnest zips into one row per requested
    // place; a place with no entry produces no joined row and stays nullopt. The question key
    // comes from the server, the subject and slot from the request.
    bool FailedMembers(std::string_view user, std::span<const FailedSlot> slots,
                       std::vector<std::optional<FailedEntry>>& out) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        std::vector<std::string> names, numbers;
        for (const FailedSlot& slot : slots) {
            names.push_back(Cp1252ToUtf8(slot.subject));
            // Slot numbers go as text elements of an array literal; the query casts it to
            // integer[].
            numbers.push_back(Number(std::int64_t{slot.slot}));
        }
        p.Add(ArrayLiteral(names));
        p.Add(ArrayLiteral(numbers));
        return Retried([&] {
            out.assign(slots.size(), std::nullopt);
            // The places asked for, each found in the index by subject and slot.
            Result result =
                Query("SELECT w.i - 1, f.question_key, f.question_number FROM "
                      "unnest($2::text[], $3::integer[]) WITH ORDINALITY AS w(subject, slot, i) "
                      "JOIN failed_questions f ON f.user_name = $1 AND f.subject = w.subject "
                      "AND f.slot = w.slot",
                      p);
            if (!Succeeded(result))
                return Fail();
            for (int r = 0; r < PQntuples(result.get()); ++r) {
                const std::int64_t i = IntegerAt(result.get(), r, 0);
                if (i < 0 || static_cast<std::size_t>(i) >= slots.size())
                    continue;
                const FailedSlot& slot = slots[static_cast<std::size_t>(i)];
                out[static_cast<std::size_t>(i)] = FailedEntry{
                    PQgetvalue(result.get(), r, 1), slot.subject,
                    static_cast<std::int32_t>(IntegerAt(result.get(), r, 2)), slot.slot};
            }
            return true;
        });
    }

    // out is cleared only after the query succeeded, so a failure leaves it as it was.
    bool FailedSet(std::string_view user, std::vector<FailedEntry>& out) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        return Retried([&] {
            // Subjects in byte order, as SQLite sorts them.
            Result result = Query("SELECT question_key, subject, question_number, slot FROM "
                                  "failed_questions WHERE user_name = $1 "
                                  "ORDER BY subject COLLATE \"C\", slot",
                                  p);
            if (!Succeeded(result))
                return Fail();
            out.clear();
            for (int i = 0; i < PQntuples(result.get()); ++i)
                out.push_back({PQgetvalue(result.get(), i, 0), TextAt(result.get(), i, 1),
                               static_cast<std::int32_t>(IntegerAt(result.get(), i, 2)),
                               static_cast<std::int32_t>(IntegerAt(result.get(), i, 3))});
            return true;
        });
    }

    // found becomes true only when a stamp exists, the stored numbers run 0..n-1 without a gap,
    // each value has the bytea form, and n equals the stamp's count; otherwise it returns true
    // with found false. It returns false only on a server error.
    bool LoadSubjectKeys(std::string_view subject, SubjectKeys& out, bool& found) override {
        found = false;
        SubjectStamp stamp;
        bool stamped = false;
        if (!LoadSubjectStamp(subject, stamp, stamped))
            return false;
        if (!stamped)
            return true;
        Parameters p;
        p.Add(Cp1252ToUtf8(subject));
        return Retried([&] {
            Result result = Query("SELECT question_number, question_key FROM question_numbers "
                                  "WHERE subject = $1 ORDER BY question_number",
                                  p);
            if (!Succeeded(result))
                return Fail();
            std::vector<std::string> keys;
            const int n = PQntuples(result.get());
            for (int i = 0; i < n; ++i) {
                const std::string_view bytea = PQgetvalue(result.get(), i, 1);
                // A bytea's text form is "\x" plus 64 hexadecimal digits, 66 characters; numbers
                // 0,1,3 stop at i = 2 because 3 != 2.
                if (IntegerAt(result.get(), i, 0) != i || bytea.size() != 66 ||
                    bytea.substr(0, 2) != "\\x")
                    return true; // not whole: computed again
                // Keys are kept without the "\x" prefix.
                keys.emplace_back(bytea.substr(2));
            }
            // A count differing from the stamp's key_count means the set is incomplete.
            if (keys.size() != stamp.count)
                return true;
            out.fileSize = stamp.fileSize;
            out.fileTimeNs = stamp.fileTimeNs;
            out.keys = std::move(keys);
            found = true;
            return true;
        });
    }

    // The stamp holds the file size, file time and key count saved by SaveKeysOfSubjects; no row
    // leaves found false and still returns true.
    bool LoadSubjectStamp(std::string_view subject, SubjectStamp& out, bool& found) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(subject));
        return Retried([&] {
            found = false;
            Result result = Query(
                "SELECT file_size, file_time, key_count FROM subject_keys WHERE subject = $1", p);
            if (!Succeeded(result))
                return Fail();
            if (PQntuples(result.get()) == 0)
                return true;
            out.fileSize = static_cast<std::uint64_t>(IntegerAt(result.get(), 0, 0));
            out.fileTimeNs = IntegerAt(result.get(), 0, 1);
            out.count = static_cast<std::size_t>(IntegerAt(result.get(), 0, 2));
            found = true;
            return true;
        });
    }

    // A key that ByteaOfKey rejects cannot match, since every stored key went through ByteaOfKey
    // when saved. min picks the lowest number when a key appears more than once in a subject; no
    // match leaves number empty.
    bool FindQuestionNumber(std::string_view subject, std::string_view key,
                            std::optional<std::uint32_t>& number) override {
        number.reset();
        std::optional<std::string> bytea = ByteaOfKey(key);
        if (!bytea)
            return true; // no stored key looks like it
        Parameters p;
        p.Add(Cp1252ToUtf8(subject));
        p.Add(std::move(*bytea));
        return Retried([&] {
            Result result = Query("SELECT min(question_number) FROM question_numbers "
                                  "WHERE subject = $1 AND question_key = $2::bytea",
                                  p);
            if (!Succeeded(result))
                return Fail();
            if (PQntuples(result.get()) == 1 && !PQgetisnull(result.get(), 0, 0))
                number = static_cast<std::uint32_t>(IntegerAt(result.get(), 0, 0));
            return true;
        });
    }

    bool SaveKeysOfSubjects(std::span<const NamedSubjectKeys> subjects) override {
        // Checked first, so that nothing is written for a key that is not one.
        const auto converted = ConvertedKeys(subjects, ByteaOfKey);
        if (!converted) {
            error_ = "Clave de pregunta no válida.";
            return false;
        }
        const std::vector<std::vector<std::string>>& byteas = *converted;
        // All subjects are written in one transaction: per subject the stamp is upserted with
        // question_keys emptied, its old numbers are deleted and the new ones inserted, so a
        // reader sees either the old complete set or the new one.
        return Retried([&] {
            if (!Run("BEGIN"))
                return Rollback();
            for (std::size_t i = 0; i < subjects.size(); ++i) {
                const SubjectKeys& keys = subjects[i].keys;
                Parameters stamp;
                stamp.Add(Cp1252ToUtf8(subjects[i].subject));
                stamp.Add(Number(static_cast<std::int64_t>(keys.fileSize)));
                stamp.Add(Number(keys.fileTimeNs));
                stamp.Add(Number(static_cast<std::int64_t>(keys.keys.size())));
                Parameters subject;
                subject.Add(Cp1252ToUtf8(subjects[i].subject));
                if (!Command("INSERT INTO subject_keys (subject, file_size, file_time, "
                             "question_keys, key_count) VALUES ($1,$2,$3,'',$4) ON CONFLICT "
                             "(subject) DO UPDATE SET file_size = excluded.file_size, file_time "
                             "= excluded.file_time, question_keys = '', key_count = "
                             "excluded.key_count",
                             stamp) ||
                    !Command("DELETE FROM question_numbers WHERE subject = $1", subject))
                    return Rollback();
                // Every key of the subject in one statement: the numbers are the places in
                // the array.
                std::string array = "{";
                // Each element is written as "\\x…": inside a quoted array element a backslash
                // escapes the next character, so the element's text is \x… , which bytea reads as
                // hexadecimal.
                for (std::size_t n = 0; n < byteas[i].size(); ++n)
                    array += (n ? ",\"\\" : "\"\\") + byteas[i][n] + "\"";
                array += "}";
                // The same list serves the DELETE with $1 only and, with the array added as $2,
                // the INSERT below; k.n - 1 makes the numbers start at 0.
                subject.Add(std::move(array));
                // A subject with no keys skips the insert, leaving its numbers deleted and its
                // stamp count 0.
                if (!byteas[i].empty() &&
                    !Command("INSERT INTO question_numbers (subject, question_number, "
                             "question_key) SELECT $1, k.n - 1, k.key FROM "
                             "unnest($2::bytea[]) WITH ORDINALITY AS k(key, n)",
                             subject))
                    return Rollback();
            }
            return Run("COMMIT") || Rollback();
        });
    }

    std::string ErrorText() const override { return error_; }
    // server_ is the name from PostgresServerName, which never includes a password.
    std::string Where() const override { return "PostgreSQL: " + server_; }

    // The failed set of every user from the rows already there, inside the caller's
    // transaction: the step to the schema that holds it.
    bool FillFailedSets() {
        // Not wrapped in Retried: it runs on Migrate's borrowed connection inside its transaction,
        // and a reconnect would lose that transaction. Names come back as CP1252 through TextAt
        // and are converted again by the hooks.
        Parameters none;
        Result users = Query("SELECT DISTINCT user_name FROM answers", none);
        if (!Succeeded(users))
            return Fail();
        for (int i = 0; i < PQntuples(users.get()); ++i)
            if (!RebuildFailedSet(*this, TextAt(users.get(), i, 0)))
                return false;
        return true;
    }

  private:
    // Every statement goes through db_, whether the connection is owned or borrowed.
    PGconn* Db() const { return db_; }

    // ---- FailedSetTable, inside the transaction of the caller ----
    bool KeyRows(const std::string& user, const std::string& key,
                 std::vector<AnswerRow>& out) override {
        // The hooks use Query and Command directly, with no BEGIN or Retried, because the caller's
        // transaction owns them; a failure sets error_ and the caller rolls back. Keys are sent
        // unchanged while names and subjects are converted.
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        p.Add(key);
        Result result = Query(("SELECT " + std::string(kAnswerColumns) +
                               " FROM answers WHERE user_name = $1 AND question_key = $2")
                                  .c_str(),
                              p);
        return Succeeded(result) ? ReadRows(result.get(), out) : Fail();
    }
    bool UserRows(const std::string& user, std::vector<AnswerRow>& out) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        Result result = Query(("SELECT " + std::string(kAnswerColumns) +
                               " FROM answers WHERE user_name = $1 "
                               "ORDER BY answered_at, test_id, position")
                                  .c_str(),
                              p);
        return Succeeded(result) ? ReadRows(result.get(), out) : Fail();
    }
    bool Member(const std::string& user, const std::string& key,
                std::optional<FailedEntry>& out) override {
        // out stays empty unless exactly one row is found.
        out.reset();
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        p.Add(key);
        Result result = Query("SELECT subject, question_number, slot FROM failed_questions "
                              "WHERE user_name = $1 AND question_key = $2",
                              p);
        if (!Succeeded(result))
            return Fail();
        if (PQntuples(result.get()) == 1)
            out = FailedEntry{key, TextAt(result.get(), 0, 0),
                              static_cast<std::int32_t>(IntegerAt(result.get(), 0, 1)),
                              static_cast<std::int32_t>(IntegerAt(result.get(), 0, 2))};
        return true;
    }
    // coalesce turns the NULL maximum of a subject with no entries into 0; slots 0..2 give 3.
    bool MemberCount(const std::string& user, const std::string& subject, int& count) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        p.Add(Cp1252ToUtf8(subject));
        // The slots are 0 .. count-1: the highest tells, read from the index's end.
        Result result = Query("SELECT coalesce(max(slot) + 1, 0) FROM failed_questions "
                              "WHERE user_name = $1 AND subject = $2",
                              p);
        // An aggregate always returns one row, so any other count is treated as an error.
        if (!Succeeded(result) || PQntuples(result.get()) != 1)
            return Fail();
        count = static_cast<int>(IntegerAt(result.get(), 0, 0));
        return true;
    }
    // The caller chooses the slot; this only writes the row.
    bool Insert(const std::string& user, const FailedEntry& entry) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        p.Add(entry.questionKey);
        p.Add(Cp1252ToUtf8(entry.subject));
        p.Add(Number(std::int64_t{entry.questionNumber}));
        p.Add(Number(std::int64_t{entry.slot}));
        return Command("INSERT INTO failed_questions (user_name, question_key, subject, "
                       "question_number, slot) VALUES ($1,$2,$3,$4,$5)",
                       p);
    }
    bool Remove(const std::string& user, const std::string& key) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        p.Add(key);
        return Command("DELETE FROM failed_questions WHERE user_name = $1 AND question_key = $2",
                       p);
    }
    bool RemoveUser(const std::string& user) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        return Command("DELETE FROM failed_questions WHERE user_name = $1", p);
    }
    // Moves the entry at slot from to slot to; an UPDATE matching no row still counts as success.
    bool MoveSlot(const std::string& user, const std::string& subject, int from, int to) override {
        Parameters p;
        p.Add(Number(std::int64_t{to}));
        p.Add(Cp1252ToUtf8(user));
        p.Add(Cp1252ToUtf8(subject));
        p.Add(Number(std::int64_t{from}));
        return Command("UPDATE failed_questions SET slot = $1 WHERE user_name = $2 AND "
                       "subject = $3 AND slot = $4",
                       p);
    }
    bool SetNumber(const std::string& user, const std::string& key, std::int32_t number) override {
        Parameters p;
        p.Add(Number(std::int64_t{number}));
        p.Add(Cp1252ToUtf8(user));
        p.Add(key);
        return Command("UPDATE failed_questions SET question_number = $1 WHERE user_name = $2 "
                       "AND question_key = $3",
                       p);
    }

    // Runs `work`; when it failed because the connection was lost (the server restarted, a
    // network cut), connects again once and runs it again. Every operation may run twice:
    // a row stored twice is stored once, the others set what they set.
    template <class Work> bool Retried(Work&& work) {
        // First attempt on the current connection.
        if (work())
            return true;
        // Only an owned connection is reset; a borrowed one belongs to Migrate's transaction. A
        // failure with the connection still usable, such as an SQL error, is not retried.
        if (!connection_ || PQstatus(Db()) != CONNECTION_BAD)
            return false;
        // PQreset reconnects with the same parameters; the new session has no prepared statement,
        // hence Prepare before the second attempt.
        PQreset(Db());
        if (PQstatus(Db()) != CONNECTION_OK || !Prepare())
            return false;
        // A second failure is returned as is, with error_ from that attempt.
        return work();
    }

    // Passing no parameter types lets the server infer them from context, e.g. $2::bytea or a
    // column compared with $1.
    Result Query(const char* sql, Parameters& p) {
        return Result(PQexecParams(Db(), sql, p.Count(), nullptr, p.Values(), nullptr, nullptr, 0));
    }
    bool Run(const char* sql) { return Succeeded(Result(PQexec(Db(), sql))) || Fail(); }
    bool Command(const char* sql, Parameters& p) { return Succeeded(Query(sql, p)) || Fail(); }
    // Reads the connection's latest error message and prefixes it with the server name.
    bool Fail() {
        error_ =
            "Error del servidor de aprendizaje (" + server_ + "): " + Trimmed(PQerrorMessage(Db()));
        return false;
    }
    // The error is captured before ROLLBACK, which replaces the connection's error message;
    // ROLLBACK's own result is discarded, and on a lost connection it simply fails.
    bool Rollback() {
        Fail();
        const std::string kept = error_;
        PQclear(PQexec(Db(), "ROLLBACK"));
        error_ = kept;
        return false;
    }

    Connection connection_; // empty when the connection is borrowed
    PGconn* db_;
    // A display name; empty for the store Migrate creates to fill failed sets.
    std::string server_;
    // Text of the latest failure; each failure overwrites it.
    std::string error_;
};

// Brings the schema from `version` to the current one, a step per transaction, under the
// lock that keeps two copies of the program from doing the same step at once. The lock is the
// session's, taken before each transaction begins: a transaction begun earlier could go on
// seeing the tables as they were when it began.
bool Migrate(PGconn* connection, int version, std::string& error) {
    // The key goes into the SQL as decimal text; pg_advisory_lock waits until no other session
    // holds it.
    const std::string lock = "SELECT pg_advisory_lock(" + Number(kSchemaLockKey) + ")";
    const std::string unlock = "SELECT pg_advisory_unlock(" + Number(kSchemaLockKey) + ")";
    // One step per pass: the version is read again after each step and the loop stops at
    // kLearningSchemaVersion.
    while (version < kLearningSchemaVersion) {
        if (!Execute(connection, lock.c_str())) {
            error = Trimmed(PQerrorMessage(connection));
            return false;
        }
        bool ok = Execute(connection, "BEGIN");
        // Another copy may have done the step while this one waited for the lock.
        const int now = ok ? SchemaVersionOf(connection, error) : -1;
        ok = ok && now >= 0;
        // If another copy has already moved past version, nothing is changed here; the empty
        // transaction commits and the version is read again after the unlock.
        if (ok && now == version) {
            for (std::string_view statement : SchemaStep(version))
                if (!Execute(connection, std::string(statement).c_str())) {
                    ok = false;
                    break;
                }
            // A step that adds the failed-set table fills it from existing answers in the same
            // transaction, through a store that borrows this connection.
            if (ok && FillsFailedSet(version)) {
                PostgresStore filler(connection, "");
                ok = filler.FillFailedSets();
                if (!ok)
                    error = filler.ErrorText();
            }
            // The step from 0 does not run this UPDATE, so whatever version its own statements
            // leave is what the next SchemaVersionOf reads.
            if (ok && version > 0)
                ok = Execute(
                    connection,
                    ("UPDATE schema_info SET version = " + std::to_string(version + 1)).c_str());
        }
        // When the version could not be read (now < 0) and error already says why, that text is
        // kept; otherwise the connection's message is used.
        if (!ok || !Execute(connection, "COMMIT")) {
            if (error.empty() || now >= 0)
                error = Trimmed(PQerrorMessage(connection));
            // The advisory lock belongs to the session, not the transaction, so it must be
            // released explicitly even after ROLLBACK.
            Execute(connection, "ROLLBACK");
            Execute(connection, unlock.c_str());
            return false;
        }
        Execute(connection, unlock.c_str());
        version = SchemaVersionOf(connection, error);
        if (version < 0)
            return false;
    }
    return true;
}

// The URI's text with any password left out, for a string libpq cannot read.
std::string WithoutPassword(const std::string& uri) {
    const std::size_t scheme = uri.find("://");
    if (scheme == std::string::npos)
        return uri;
    const std::size_t start = scheme + 3;
    const std::size_t at = uri.find('@', start);
    const std::size_t slash = uri.find('/', start);
    if (at == std::string::npos || (slash != std::string::npos && slash < at))
        return uri;
    const std::size_t colon = uri.find(':', start);
    // A colon after the '@' belongs to the host and port, not to a password.
    if (colon == std::string::npos || colon > at)
        return uri;
    return uri.substr(0, colon) + uri.substr(at);
}

} // namespace

std::string PostgresServerName(const std::string& uri) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
    PQfreemem(error);
    if (!options)
        return WithoutPassword(uri);
    std::string user, host, port, database;
    // The option array ends with an entry whose keyword is null; entries without a value are
    // skipped.
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const std::string_view keyword = o->keyword;
        if (keyword == "user")
            user = o->val;
        else if (keyword == "host")
            host = o->val;
        else if (keyword == "hostaddr" && host.empty())
            host = o->val;
        else if (keyword == "port")
            port = o->val;
        else if (keyword == "dbname")
            database = o->val;
    }
    PQconninfoFree(options);
    std::string name = user.empty() ? std::string() : user + "@";
    // With no host set, the name shows localhost.
    name += host.empty() ? "localhost" : host;
    if (!port.empty())
        name += ":" + port;
    if (!database.empty())
        name += "/" + database;
    return name;
}

// Connects, reads and migrates the schema, then prepares the store; each failure returns a result
// whose message names the server.
StoreOpenResult OpenPostgresStore(const std::string& uri) {
    StoreOpenResult result;
    const std::string server = PostgresServerName(uri);
    const std::string named = "«" + server + "»";
    // The URI's own settings win over the waiting time; the text always travels as UTF-8.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding",
                              nullptr};
    const char* values[] = {"10", "Vexamo", uri.c_str(), "UTF8", nullptr};
    // expand_dbname = 1 makes libpq read the dbname value as a full connection string or URI.
    Connection connection(PQconnectdbParams(keywords, values, 1));
    if (!connection || PQstatus(connection.get()) != CONNECTION_OK) {
        std::string why = connection ? Trimmed(PQerrorMessage(connection.get())) : "sin memoria";
        // libpq quotes a string it cannot read whole, password and all.
        for (std::size_t at; (at = why.find(uri)) != std::string::npos;)
            why.replace(at, uri.size(), WithoutPassword(uri));
        result.message =
            "No se puede conectar con el servidor de aprendizaje " + named + ": " + why;
        return result;
    }
    // Marks the result Failed with a message and moves it out; used for every failure after the
    // connection was made.
    const auto failed = [&](const std::string& why) {
        result.status = StoreOpenStatus::Failed;
        result.message =
            "No se puede usar la base de datos de aprendizaje del servidor " + named + ": " + why;
        return std::move(result);
    };
    // Messages about the session's own statements are of no use to the user.
    Execute(connection.get(), "SET client_min_messages = warning");
    std::string error;
    const int version = SchemaVersionOf(connection.get(), error);
    if (version < 0)
        return failed(error);
    // A newer schema is not touched: the result carries no store, so no answers are recorded.
    if (version > kLearningSchemaVersion) {
        result.status = StoreOpenStatus::Newer;
        result.message = "La base de datos de aprendizaje del servidor " + named +
                         " es de una versión más nueva de Vexamo; no se registrarán respuestas.";
        return result;
    }
    // Migrate leaves the session outside any transaction and without the advisory lock, whether it
    // succeeds or fails.
    if (!Migrate(connection.get(), version, error))
        return failed(error);
    auto store = std::make_unique<PostgresStore>(std::move(connection), server);
    // Prepared before the store is handed out so the first Record finds the statement.
    if (!store->Prepare())
        return failed(store->ErrorText());
    result.status = StoreOpenStatus::Ok;
    result.store = std::move(store);
    return result;
}

} // namespace vexamo
