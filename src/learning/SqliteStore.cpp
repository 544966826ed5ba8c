#include "learning/SqliteStore.h"

#include "learning/LearningSchema.h"
#include "platform/Cp1252.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace vexamo {

namespace {

namespace fs = std::filesystem;

std::string ToUtf8(std::string_view cp1252) {
    return Cp1252ToUtf8(cp1252);
}
std::string FromUtf8(const unsigned char* utf8) {
    return utf8 ? Utf8ToCp1252(reinterpret_cast<const char*>(utf8)) : std::string();
}

// A prepared statement, finalized when it goes.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql) {
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
            SQLITE_OK)
            stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void Text(int i, const std::string& text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Int(int i, std::int64_t value) { sqlite3_bind_int64(stmt_, i, value); }
    void Real(int i, double value) { sqlite3_bind_double(stmt_, i, value); }
    int Step() { return sqlite3_step(stmt_); }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::string LetterText(char letter) {
    return letter == kBlankAnswer ? std::string() : std::string(1, letter);
}
char LetterOf(const unsigned char* text) {
    return text && text[0] ? static_cast<char>(text[0]) : kBlankAnswer;
}

class SqliteStore final : public LearningStore {
  public:
    SqliteStore(sqlite3* db, fs::path file) : db_(db), file_(std::move(file)) {}
    ~SqliteStore() override { sqlite3_close(db_); }

    bool Record(std::span<const AnswerRow> rows) override {
        if (!Execute("BEGIN IMMEDIATE"))
            return false;
        Statement insert(db_, "INSERT INTO answers (" + std::string(kAnswerColumns) +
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
            if (insert.Step() != SQLITE_DONE)
                return Rollback();
            insert.Reset();
        }
        return Execute("COMMIT") || Rollback();
    }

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
        out.clear();
        int status;
        while ((status = select.Step()) == SQLITE_ROW) {
            sqlite3_stmt* s = select.get();
            AnswerRow row;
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
            row.mode = ModeOfText(mode ? reinterpret_cast<const char*>(mode) : "")
                           .value_or(LearningMode::General);
            row.answeredAtMs = sqlite3_column_int64(s, 15);
            out.push_back(std::move(row));
        }
        return status == SQLITE_DONE || Fail();
    }

    bool DeleteUser(std::string_view user) override {
        Statement del(db_, "DELETE FROM answers WHERE user_name = ?");
        if (!del.ok())
            return Fail();
        del.Text(1, ToUtf8(user));
        return del.Step() == SQLITE_DONE || Fail();
    }

    bool DeleteAll() override { return Execute("DELETE FROM answers"); }

    bool RenameUser(std::string_view from, std::string_view to) override {
        Statement update(db_, "UPDATE answers SET user_name = ? WHERE user_name = ?");
        if (!update.ok())
            return Fail();
        update.Text(1, ToUtf8(to));
        update.Text(2, ToUtf8(from));
        return update.Step() == SQLITE_DONE || Fail();
    }

    bool LoadSubjectKeys(std::string_view subject, SubjectKeys& out, bool& found) override {
        found = false;
        Statement select(
            db_, "SELECT file_size, file_time, question_keys FROM subject_keys WHERE subject = ?");
        if (!select.ok())
            return Fail();
        select.Text(1, ToUtf8(subject));
        const int status = select.Step();
        if (status == SQLITE_DONE)
            return true;
        if (status != SQLITE_ROW)
            return Fail();
        out.fileSize = static_cast<std::uint64_t>(sqlite3_column_int64(select.get(), 0));
        out.fileTimeNs = sqlite3_column_int64(select.get(), 1);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 2));
        const std::size_t length = static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 2));
        if (length % kKeyLength != 0)
            return true; // not ours: recomputed
        out.keys.clear();
        for (std::size_t at = 0; at < length; at += kKeyLength)
            out.keys.emplace_back(text + at, kKeyLength);
        found = true;
        return true;
    }

    bool SaveSubjectKeys(std::string_view subject, const SubjectKeys& keys) override {
        std::string joined;
        joined.reserve(keys.keys.size() * kKeyLength);
        for (const std::string& key : keys.keys) {
            if (key.size() != kKeyLength) {
                error_ = "Clave de pregunta no válida.";
                return false;
            }
            joined += key;
        }
        Statement upsert(db_, "INSERT INTO subject_keys (subject, file_size, file_time, "
                              "question_keys) VALUES (?,?,?,?) ON CONFLICT (subject) DO UPDATE "
                              "SET file_size = excluded.file_size, file_time = "
                              "excluded.file_time, question_keys = excluded.question_keys");
        if (!upsert.ok())
            return Fail();
        upsert.Text(1, ToUtf8(subject));
        upsert.Int(2, static_cast<std::int64_t>(keys.fileSize));
        upsert.Int(3, keys.fileTimeNs);
        upsert.Text(4, joined);
        return upsert.Step() == SQLITE_DONE || Fail();
    }

    std::string ErrorText() const override { return error_; }
    std::string Where() const override { return "SQLite: " + file_.string(); }

  private:
    static constexpr std::size_t kKeyLength = 64;

    bool Execute(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail();
    }
    bool Fail() {
        error_ = std::string("Error de la base de datos de aprendizaje (") + file_.string() +
                 "): " + sqlite3_errmsg(db_);
        return false;
    }
    bool Rollback() {
        Fail();
        const std::string kept = error_;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        error_ = kept;
        return false;
    }

    sqlite3* db_;
    fs::path file_;
    std::string error_;
};

bool IsDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Named(const fs::path& file) {
    return "«" + file.string() + "»";
}

// The schema version of an open database: 0 when it holds no table yet, -1 on error.
int SchemaVersionOf(sqlite3* db, int& code) {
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
    code = sqlite3_prepare_v2(db, "SELECT version FROM schema_info", -1, &stmt, nullptr);
    if (code != SQLITE_OK) {
        code = SQLITE_NOTADB; // tables, but not ours
        return -1;
    }
    code = sqlite3_step(stmt);
    const int version = code == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    if (code != SQLITE_ROW) {
        code = (code == SQLITE_DONE) ? SQLITE_NOTADB : code;
        return -1;
    }
    code = SQLITE_OK;
    return version;
}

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
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result.message = "No se puede abrir la base de datos de aprendizaje " + Named(file) + ": " +
                         (db ? sqlite3_errmsg(db) : "sin memoria");
        sqlite3_close(db);
        return result;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kLearningBusyTimeoutMs);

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
    if (version < 0)
        return IsDamage(code) ? damaged() : failed();
    if (version > kLearningSchemaVersion) {
        result.status = StoreOpenStatus::Newer;
        result.message = "La base de datos de aprendizaje " + Named(file) +
                         " es de una versión más nueva de Vexamo; no se registrarán respuestas.";
        sqlite3_close(db);
        return result;
    }
    if (version > 0 && !QuickCheckPasses(db))
        return damaged();
    if (sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    // A user's rows are read in time order through an index, each from its own table page:
    // with the default 2 MiB of cache every read of a large record goes back to the file.
    sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr); // 32 MiB

    // Each step in its own transaction, so a step interrupted half-way leaves the version before.
    while (version < kLearningSchemaVersion) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return failed();
        // Another copy may have done the step while we waited for the lock.
        const int now = SchemaVersionOf(db, code);
        bool ok = now >= 0;
        if (ok && now == version)
            for (std::string_view statement : SchemaStep(version))
                if (sqlite3_exec(db, std::string(statement).c_str(), nullptr, nullptr, nullptr) !=
                    SQLITE_OK) {
                    ok = false;
                    break;
                }
        if (ok && now == version && version > 0) {
            const std::string bump =
                "UPDATE schema_info SET version = " + std::to_string(version + 1);
            ok = sqlite3_exec(db, bump.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return failed();
        }
        version = SchemaVersionOf(db, code);
        if (version < 0)
            return failed();
    }
    result.status = StoreOpenStatus::Ok;
    result.store = std::make_unique<SqliteStore>(db, file);
    return result;
}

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
    if (fs::exists(journal, ec))
        fs::rename(journal, fs::path(aside.string() + "-journal"), ec);
    return aside;
}

} // namespace vexamo
