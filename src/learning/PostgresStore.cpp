#include "learning/PostgresStore.h"

#include "learning/LearningSchema.h"
#include "platform/Cp1252.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vexamo {

namespace {

// Any number will do as long as every copy of the program uses the same one: the advisory
// lock that lets one copy at a time bring the schema up to date.
constexpr std::int64_t kSchemaLockKey = 0x566578616d6f; // "Vexamo"
constexpr const char* kInsertStatement = "vexamo_insert_answer";

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnectionDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionDeleter>;

bool Succeeded(const Result& result) {
    if (!result)
        return false;
    const ExecStatusType status = PQresultStatus(result.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string LetterText(char letter) {
    return letter == kBlankAnswer ? std::string() : std::string(1, letter);
}

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

std::string Number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr; // shortest exact
    return std::string(text, end);
}

std::int64_t IntegerAt(const PGresult* result, int row, int column) {
    return std::strtoll(PQgetvalue(result, row, column), nullptr, 10);
}

std::string TextAt(const PGresult* result, int row, int column) {
    return Utf8ToCp1252(PQgetvalue(result, row, column));
}

// Parameters of one statement, sent as text.
class Parameters {
  public:
    void Add(std::string value) { values_.push_back(std::move(value)); }
    int Count() const { return static_cast<int>(values_.size()); }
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
    Result exists(PQexec(connection, "SELECT to_regclass('schema_info') IS NOT NULL"));
    if (!Succeeded(exists) || PQntuples(exists.get()) != 1) {
        error = Trimmed(PQerrorMessage(connection));
        return -1;
    }
    if (std::string_view(PQgetvalue(exists.get(), 0, 0)) != "t")
        return 0;
    Result version(PQexec(connection, "SELECT version FROM schema_info"));
    if (!Succeeded(version)) {
        error = Trimmed(PQerrorMessage(connection));
        return -1;
    }
    if (PQntuples(version.get()) != 1) {
        error = "la tabla schema_info no tiene una única versión";
        return -1;
    }
    return static_cast<int>(IntegerAt(version.get(), 0, 0));
}

bool Execute(PGconn* connection, const char* sql) {
    return Succeeded(Result(PQexec(connection, sql)));
}

// Brings the schema from `version` to the current one, a step per transaction, under the
// lock that keeps two copies of the program from doing the same step at once. The lock is the
// session's, taken before each transaction begins: a transaction begun earlier could go on
// seeing the tables as they were when it began.
bool Migrate(PGconn* connection, int version, std::string& error) {
    const std::string lock = "SELECT pg_advisory_lock(" + Number(kSchemaLockKey) + ")";
    const std::string unlock = "SELECT pg_advisory_unlock(" + Number(kSchemaLockKey) + ")";
    while (version < kLearningSchemaVersion) {
        if (!Execute(connection, lock.c_str())) {
            error = Trimmed(PQerrorMessage(connection));
            return false;
        }
        bool ok = Execute(connection, "BEGIN");
        // Another copy may have done the step while this one waited for the lock.
        const int now = ok ? SchemaVersionOf(connection, error) : -1;
        ok = ok && now >= 0;
        if (ok && now == version) {
            for (std::string_view statement : SchemaStep(version))
                if (!Execute(connection, std::string(statement).c_str())) {
                    ok = false;
                    break;
                }
            if (ok && version > 0)
                ok = Execute(
                    connection,
                    ("UPDATE schema_info SET version = " + std::to_string(version + 1)).c_str());
        }
        if (!ok || !Execute(connection, "COMMIT")) {
            if (error.empty() || now >= 0)
                error = Trimmed(PQerrorMessage(connection));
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

class PostgresStore final : public LearningStore {
  public:
    PostgresStore(Connection connection, std::string server)
        : connection_(std::move(connection)), server_(std::move(server)) {}

    bool Prepare() {
        const std::string insert = "INSERT INTO answers (" + std::string(kAnswerColumns) +
                                   ") VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,"
                                   "$16) ON CONFLICT (id) DO NOTHING";
        return Succeeded(Result(PQprepare(Db(), kInsertStatement, insert.c_str(), 0, nullptr))) ||
               Fail();
    }

    bool Record(std::span<const AnswerRow> rows) override {
        // Storing a row twice stores it once, so a connection lost half-way is simply retried.
        return Retried([&] {
            if (!Run("BEGIN"))
                return false;
            for (const AnswerRow& row : rows) {
                Parameters p;
                p.Add(row.id);
                p.Add(Cp1252ToUtf8(row.user));
                p.Add(row.questionKey);
                p.Add(Cp1252ToUtf8(row.subject));
                p.Add(Cp1252ToUtf8(row.examType));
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
                Result done(PQexecPrepared(Db(), kInsertStatement, p.Count(), p.Values(), nullptr,
                                           nullptr, 0));
                if (!Succeeded(done))
                    return Rollback();
            }
            return Run("COMMIT") || Rollback();
        });
    }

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
        return Retried([&] {
            Result result(PQexecParams(Db(), sql.c_str(), p.Count(), nullptr, p.Values(), nullptr,
                                       nullptr, 0));
            if (!Succeeded(result))
                return Fail();
            const PGresult* r = result.get();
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
                row.right = PQgetvalue(r, i, 9)[0] ? PQgetvalue(r, i, 9)[0] : kBlankAnswer;
                row.chosen = PQgetvalue(r, i, 10)[0] ? PQgetvalue(r, i, 10)[0] : kBlankAnswer;
                row.struckOut = static_cast<std::uint8_t>(IntegerAt(r, i, 11));
                row.certainty = static_cast<std::uint8_t>(IntegerAt(r, i, 12));
                row.seconds = std::strtod(PQgetvalue(r, i, 13), nullptr);
                row.mode = ModeOfText(PQgetvalue(r, i, 14)).value_or(LearningMode::General);
                row.answeredAtMs = IntegerAt(r, i, 15);
                out.push_back(std::move(row));
            }
            return true;
        });
    }

    bool DeleteUser(std::string_view user) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(user));
        return Retried([&] { return Command("DELETE FROM answers WHERE user_name = $1", p); });
    }

    bool DeleteAll() override {
        return Retried([&] { return Run("DELETE FROM answers"); });
    }

    bool RenameUser(std::string_view from, std::string_view to) override {
        Parameters p;
        p.Add(Cp1252ToUtf8(to));
        p.Add(Cp1252ToUtf8(from));
        return Retried(
            [&] { return Command("UPDATE answers SET user_name = $1 WHERE user_name = $2", p); });
    }

    bool LoadSubjectKeys(std::string_view subject, SubjectKeys& out, bool& found) override {
        found = false;
        Parameters p;
        p.Add(Cp1252ToUtf8(subject));
        return Retried([&] {
            Result result(PQexecParams(Db(),
                                       "SELECT file_size, file_time, question_keys FROM "
                                       "subject_keys WHERE subject = $1",
                                       p.Count(), nullptr, p.Values(), nullptr, nullptr, 0));
            if (!Succeeded(result))
                return Fail();
            if (PQntuples(result.get()) == 0)
                return true;
            const std::string_view joined(
                PQgetvalue(result.get(), 0, 2),
                static_cast<std::size_t>(PQgetlength(result.get(), 0, 2)));
            if (joined.size() % kKeyLength != 0)
                return true; // not ours: recomputed
            out.fileSize = static_cast<std::uint64_t>(IntegerAt(result.get(), 0, 0));
            out.fileTimeNs = IntegerAt(result.get(), 0, 1);
            out.keys.clear();
            for (std::size_t at = 0; at < joined.size(); at += kKeyLength)
                out.keys.emplace_back(joined.substr(at, kKeyLength));
            found = true;
            return true;
        });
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
        Parameters p;
        p.Add(Cp1252ToUtf8(subject));
        p.Add(Number(static_cast<std::int64_t>(keys.fileSize)));
        p.Add(Number(keys.fileTimeNs));
        p.Add(std::move(joined));
        return Retried([&] {
            return Command("INSERT INTO subject_keys (subject, file_size, file_time, "
                           "question_keys) VALUES ($1,$2,$3,$4) ON CONFLICT (subject) DO UPDATE "
                           "SET file_size = excluded.file_size, file_time = excluded.file_time, "
                           "question_keys = excluded.question_keys",
                           p);
        });
    }

    std::string ErrorText() const override { return error_; }
    std::string Where() const override { return "PostgreSQL: " + server_; }

  private:
    static constexpr std::size_t kKeyLength = 64;

    PGconn* Db() const { return connection_.get(); }

    // Runs `work`; when it failed because the connection was lost (the server restarted, a
    // network cut), connects again once and runs it again. Every operation may run twice:
    // a row stored twice is stored once, the others set what they set.
    template <class Work> bool Retried(Work&& work) {
        if (work())
            return true;
        if (PQstatus(Db()) != CONNECTION_BAD)
            return false;
        PQreset(Db());
        if (PQstatus(Db()) != CONNECTION_OK || !Prepare())
            return false;
        return work();
    }

    bool Run(const char* sql) { return Succeeded(Result(PQexec(Db(), sql))) || Fail(); }
    bool Command(const char* sql, Parameters& p) {
        return Succeeded(Result(
                   PQexecParams(Db(), sql, p.Count(), nullptr, p.Values(), nullptr, nullptr, 0))) ||
               Fail();
    }
    bool Fail() {
        error_ =
            "Error del servidor de aprendizaje (" + server_ + "): " + Trimmed(PQerrorMessage(Db()));
        return false;
    }
    bool Rollback() {
        Fail();
        const std::string kept = error_;
        PQclear(PQexec(Db(), "ROLLBACK"));
        error_ = kept;
        return false;
    }

    Connection connection_;
    std::string server_;
    std::string error_;
};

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
    name += host.empty() ? "localhost" : host;
    if (!port.empty())
        name += ":" + port;
    if (!database.empty())
        name += "/" + database;
    return name;
}

StoreOpenResult OpenPostgresStore(const std::string& uri) {
    StoreOpenResult result;
    const std::string server = PostgresServerName(uri);
    const std::string named = "«" + server + "»";
    // The URI's own settings win over the waiting time; the text always travels as UTF-8.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding",
                              nullptr};
    const char* values[] = {"10", "Vexamo", uri.c_str(), "UTF8", nullptr};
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
    if (version > kLearningSchemaVersion) {
        result.status = StoreOpenStatus::Newer;
        result.message = "La base de datos de aprendizaje del servidor " + named +
                         " es de una versión más nueva de Vexamo; no se registrarán respuestas.";
        return result;
    }
    if (!Migrate(connection.get(), version, error))
        return failed(error);
    auto store = std::make_unique<PostgresStore>(std::move(connection), server);
    if (!store->Prepare())
        return failed(store->ErrorText());
    result.status = StoreOpenStatus::Ok;
    result.store = std::move(store);
    return result;
}

} // namespace vexamo
