// The learning record's store. Every case runs on both engines: SQLite in a temporary folder,
// PostgreSQL in a throwaway cluster the test program starts (skipped, with the reason, where
// it cannot start). The cases of each engine alone follow: the SQLite file (its mode, damaged,
// older and newer files), the server (its schema version, a lost connection, one it cannot
// reach).

#include "learning/LearningStore.h"
#include "learning/FailedQuestions.h"
#include "learning/LearningSchema.h"
#include "learning/PostgresStore.h"
#include "learning/SqliteStore.h"

#include "../../tests/support/PostgresCluster.h"
#include "../../tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace vexamo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::int64_t kDayMs = 86'400'000;

AnswerRow Row(std::string user, std::string subject, std::int64_t atMs, char chosen = 'B',
              std::string key = std::string(64, 'a')) {
    AnswerRow row;
    row.id = NewUuid();
    row.user = std::move(user);
    row.questionKey = std::move(key);
    row.subject = std::move(subject);
    row.examType = "Auxiliar administrativo";
    row.questionNumber = 7;
    row.testId = "00000000-0000-4000-8000-000000000001";
    row.position = 3;
    row.answerCount = 5;
    row.right = 'B';
    row.chosen = chosen;
    row.struckOut = 0b00101;
    row.certainty = 2;
    row.seconds = 12.25;
    row.mode = LearningMode::Failed;
    row.answeredAtMs = atMs;
    return row;
}

// Runs `sql` on the throwaway cluster's database `database` as its superuser; the first
// value of the first row, or "" (after a test failure) when it failed.
std::string ServerSql(const std::string& database, const std::string& sql) {
    PGconn* connection = PQconnectdb(testing::PostgresCluster::Shared().Uri(database).c_str());
    std::string value;
    if (PQstatus(connection) != CONNECTION_OK) {
        ADD_FAILURE() << PQerrorMessage(connection);
    } else {
        PGresult* result = PQexec(connection, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = PQgetvalue(result, 0, 0);
        else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            ADD_FAILURE() << sql << ": " << PQerrorMessage(connection);
        PQclear(result);
    }
    PQfinish(connection);
    return value;
}

// A new empty database on the throwaway cluster; empty with `skip` set when the cluster
// cannot run here.
std::string FreshDatabase(std::string& skip) {
    static int count = 0;
    const testing::PostgresCluster& cluster = testing::PostgresCluster::Shared();
    if (!cluster.Running()) {
        skip = "PostgreSQL cluster: " + cluster.Problem();
        return {};
    }
    const std::string name = "aprendizaje_" + std::to_string(++count);
    ServerSql("postgres", "CREATE DATABASE " + name);
    return name;
}

// One engine under test: how to open a fresh store, or why it cannot run here (`skip`). A
// store that should open and does not is a failure.
struct Engine {
    std::string name;
    std::function<std::unique_ptr<LearningStore>(const fs::path& folder, std::string& skip)> open;
};

std::unique_ptr<LearningStore> Opened(StoreOpenResult opened) {
    EXPECT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
    return std::move(opened.store);
}

std::vector<Engine> Engines() {
    return {{"SQLite",
             [](const fs::path& folder, std::string&) {
                 return Opened(OpenSqliteStore(folder / "aprendizaje.sqlite"));
             }},
            {"PostgreSQL", [](const fs::path&, std::string& skip) {
                 const std::string database = FreshDatabase(skip);
                 if (database.empty())
                     return std::unique_ptr<LearningStore>();
                 return Opened(OpenPostgresStore(testing::PostgresCluster::Shared().Uri(database)));
             }}};
}

class StoreCases : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        std::string skip;
        store_ = GetParam().open(folder_.Path(), skip);
        if (!skip.empty())
            GTEST_SKIP() << GetParam().name << ": " << skip;
        ASSERT_NE(store_, nullptr);
    }
    std::vector<std::string> FailedKeys(const std::string& user) {
        std::vector<FailedEntry> set;
        EXPECT_TRUE(store_->FailedSet(user, set)) << store_->ErrorText();
        std::vector<std::string> keys;
        for (const FailedEntry& e : set)
            keys.push_back(e.questionKey);
        return keys;
    }
    std::vector<AnswerRow> RowsOf(const std::string& user, std::vector<std::string> subjects = {},
                                  std::int64_t since = INT64_MIN) {
        std::vector<AnswerRow> rows;
        EXPECT_TRUE(store_->Rows({user, std::move(subjects), since}, rows)) << store_->ErrorText();
        return rows;
    }
    TempDir folder_;
    std::unique_ptr<LearningStore> store_;
};

TEST_P(StoreCases, RowsComeBackAsWrittenInTimeOrderWithAccentedNames) {
    // Windows-1252 text in, the same bytes out: "Matemáticas", "José".
    std::vector<AnswerRow> rows = {Row("Jos\xE9", "Matem\xE1ticas", 3000),
                                   Row("Jos\xE9", "Lengua", 1000, kBlankAnswer),
                                   Row("Jos\xE9", "Lengua", 2000, 'E')};
    rows[1].examType = "";
    rows[2].mode = LearningMode::Review;
    ASSERT_TRUE(store_->Record(rows)) << store_->ErrorText();
    const std::vector<AnswerRow> back = RowsOf("Jos\xE9");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], rows[1]);
    EXPECT_EQ(back[1], rows[2]);
    EXPECT_EQ(back[2], rows[0]);
    EXPECT_TRUE(back[0].IsBlank());
    EXPECT_FALSE(back[1].IsRight());
    EXPECT_TRUE(back[2].IsRight());
}

TEST_P(StoreCases, ARowSentTwiceIsStoredOnce) {
    const AnswerRow row = Row("Ana", "Lengua", 1000);
    ASSERT_TRUE(store_->Record(std::vector{row}));
    AnswerRow changed = row;
    changed.chosen = 'C';
    ASSERT_TRUE(store_->Record(std::vector{changed, Row("Ana", "Lengua", 2000)}));
    const auto back = RowsOf("Ana");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], row);
}

TEST_P(StoreCases, QueriesByUserSubjectsAndTime) {
    ASSERT_TRUE(store_->Record(std::vector{
        Row("Ana", "Lengua", 1000), Row("Ana", "Historia", 2000), Row("Ana", "Ingl\xE9s", 3000),
        Row("Luis", "Lengua", 4000), Row("ana", "Lengua", 5000)}));
    EXPECT_EQ(RowsOf("Ana").size(), 3u);
    EXPECT_EQ(RowsOf("ana").size(), 1u); // names are exact
    const auto two = RowsOf("Ana", {"Lengua", "Ingl\xE9s"});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].subject, "Lengua");
    EXPECT_EQ(two[1].subject, "Ingl\xE9s");
    const auto late = RowsOf("Ana", {}, 2000);
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0].answeredAtMs, 2000);
    EXPECT_TRUE(RowsOf("Nadie").empty());
}

TEST_P(StoreCases, AUsersRowsFollowTheUsersLifeCycle) {
    // Each has one question failed (chosen C, right B) besides the right answers.
    const std::string failed(64, 'f');
    ASSERT_TRUE(store_->Record(std::vector{Row("Ana", "Lengua", 1000), Row("Ana", "Lengua", 2000),
                                           Row("Ana", "Lengua", 2500, 'C', failed),
                                           Row("Luis", "Lengua", 3000),
                                           Row("Luis", "Lengua", 3500, 'C', failed)}));
    const std::string renamed = "Ana Mar\xED"
                                "a";
    EXPECT_EQ(FailedKeys("Ana"), std::vector{failed});
    ASSERT_TRUE(store_->RenameUser("Ana", renamed));
    EXPECT_TRUE(RowsOf("Ana").empty());
    EXPECT_TRUE(FailedKeys("Ana").empty());
    EXPECT_EQ(RowsOf(renamed).size(), 3u);
    EXPECT_EQ(FailedKeys(renamed), std::vector{failed}); // kept with the new name
    ASSERT_TRUE(store_->DeleteUser(renamed));            // "Borrar historial", "Eliminar"
    EXPECT_TRUE(RowsOf(renamed).empty());
    EXPECT_TRUE(FailedKeys(renamed).empty());
    EXPECT_EQ(RowsOf("Luis").size(), 2u);
    EXPECT_EQ(FailedKeys("Luis"), std::vector{failed});
    ASSERT_TRUE(store_->DeleteAll()); // "Eliminar todos"
    EXPECT_TRUE(RowsOf("Luis").empty());
    EXPECT_TRUE(FailedKeys("Luis").empty());
}

// The failed set the store keeps with every Record is the one FailedQuestions finds in all the
// user's rows, whatever order the rows arrive in, with each subject's members numbered
// 0 .. count-1: random histories of wrong, blank and right answers to a few questions, over
// days and tests, moving between subjects, recorded in shuffled batches.
TEST_P(StoreCases, TheFailedSetKeptWithTheRowsIsTheRulesOverAllTheRows) {
    std::mt19937 random(19);
    const std::vector<std::string> users = {"Ana", "Jos\xE9"};
    const std::vector<std::string> subjects = {"Lengua", "Historia", "Matem\xE1ticas"};
    std::vector<AnswerRow> all;
    for (int i = 0; i < 240; ++i) {
        const int q = static_cast<int>(random() % 12);
        AnswerRow row = Row(users[random() % 2], subjects[(q + random() % 5 / 4) % 3],
                            kDayMs * static_cast<std::int64_t>(random() % 6) +
                                static_cast<std::int64_t>(random() % 4) * 1000,
                            "ABC\0"[random() % 4], std::string(63, 'a') + "0123456789ab"[q]);
        row.right = 'A';
        row.testId = "t" + std::to_string(random() % 3);
        row.questionNumber = static_cast<std::int32_t>(random() % 50);
        all.push_back(row);
    }
    std::shuffle(all.begin(), all.end(), random);
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t batch = std::min<std::size_t>(1 + random() % 20, all.size() - at);
        ASSERT_TRUE(store_->Record(std::span(all).subspan(at, batch))) << store_->ErrorText();
        at += batch;
        for (const std::string& user : users) {
            SCOPED_TRACE(user + " after " + std::to_string(at) + " rows");
            const auto rows = RowsOf(user);
            std::map<std::pair<std::string, std::string>, std::int32_t> expected, kept;
            for (const FailedQuestion& q : FailedQuestions(rows))
                expected[{q.subject, q.questionKey}] = q.questionNumber;
            std::vector<FailedEntry> set;
            ASSERT_TRUE(store_->FailedSet(user, set)) << store_->ErrorText();
            std::map<std::string, std::vector<int>> slots;
            for (const FailedEntry& e : set) {
                kept[{e.subject, e.questionKey}] = e.questionNumber;
                slots[e.subject].push_back(e.slot);
            }
            EXPECT_EQ(kept, expected);
            for (const auto& [subject, numbers] : slots) {
                int count = -1;
                ASSERT_TRUE(store_->FailedCount(user, subject, count));
                EXPECT_EQ(count, static_cast<int>(numbers.size())) << subject;
                for (int k = 0; k < count; ++k) {
                    EXPECT_EQ(numbers[static_cast<std::size_t>(k)], k) << subject;
                    FailedEntry entry;
                    bool found = false;
                    ASSERT_TRUE(store_->FailedAt(user, subject, k, entry, found));
                    EXPECT_TRUE(found);
                    EXPECT_EQ(entry.slot, k);
                    EXPECT_NE(std::find(set.begin(), set.end(), entry), set.end()) << subject;
                }
                FailedEntry past;
                bool found = true;
                ASSERT_TRUE(store_->FailedAt(user, subject, count, past, found));
                EXPECT_FALSE(found);
            }
        }
    }
    int none = -1;
    ASSERT_TRUE(store_->FailedCount("Nadie", "Lengua", none));
    EXPECT_EQ(none, 0);
}

TEST_P(StoreCases, FailedCountsAndMembersOfManySubjectsAndSlotsComeInOneCall) {
    // Names the engines must pass through untouched, and more members than one statement takes.
    const std::vector<std::string> subjects = {"Matem\xE1ticas", "a,b {c} \"d\" \\e", "NULL",
                                               "Lengua"};
    const std::vector<int> sizes = {300, 3, 1, 0};
    std::vector<AnswerRow> rows;
    for (std::size_t s = 0; s < subjects.size(); ++s)
        for (int q = 0; q < sizes[s]; ++q) {
            char key[65];
            std::snprintf(key, sizeof key, "%062x%02zx", q, s);
            AnswerRow row = Row("Ana", subjects[s], 1000 + q, 'C', key);
            row.questionNumber = q * 10 + static_cast<int>(s);
            rows.push_back(row);
        }
    rows.push_back(Row("Otra", "Lengua", 5)); // another user's
    ASSERT_TRUE(store_->Record(rows)) << store_->ErrorText();
    std::vector<FailedEntry> set;
    ASSERT_TRUE(store_->FailedSet("Ana", set));
    ASSERT_EQ(set.size(), 304u);

    const std::vector<std::string> asked = {"Lengua",    subjects[1], "Nada",
                                            subjects[0], subjects[2], subjects[1]};
    std::vector<int> counts;
    ASSERT_TRUE(store_->FailedCounts("Ana", asked, counts)) << store_->ErrorText();
    EXPECT_EQ(counts, (std::vector<int>{0, 3, 0, 300, 1, 3}));
    ASSERT_TRUE(store_->FailedCounts("Nadie", asked, counts));
    EXPECT_EQ(counts, std::vector<int>(asked.size(), 0));
    ASSERT_TRUE(store_->FailedCounts("Ana", {}, counts));
    EXPECT_TRUE(counts.empty());

    // Every member of each subject, then slots that hold none, in a mixed order.
    std::vector<FailedSlot> slots;
    std::vector<std::optional<FailedEntry>> expected;
    for (const FailedEntry& e : set) {
        slots.push_back({e.subject, e.slot});
        expected.push_back(e);
    }
    for (const FailedSlot& none : {FailedSlot{subjects[0], 300}, FailedSlot{subjects[2], -1},
                                   FailedSlot{"Lengua", 0}, FailedSlot{"Nada", 0}}) {
        slots.push_back(none);
        expected.push_back(std::nullopt);
    }
    std::mt19937 random(5);
    std::vector<std::size_t> order(slots.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<FailedSlot> mixed;
    std::vector<std::optional<FailedEntry>> mixedExpected;
    for (const std::size_t i : order) {
        mixed.push_back(slots[i]);
        mixedExpected.push_back(expected[i]);
    }
    mixed.push_back(mixed.front()); // asked twice: given twice
    mixedExpected.push_back(mixedExpected.front());
    std::vector<std::optional<FailedEntry>> members;
    ASSERT_TRUE(store_->FailedMembers("Ana", mixed, members)) << store_->ErrorText();
    EXPECT_EQ(members, mixedExpected);
    ASSERT_TRUE(store_->FailedMembers("Otra", mixed, members));
    EXPECT_EQ(std::count(members.begin(), members.end(), std::nullopt),
              static_cast<std::ptrdiff_t>(mixed.size()));
    // Each length (the statements go by powers of two) gives back what it was asked.
    for (const std::size_t n : {1u, 2u, 3u, 5u, 17u}) {
        ASSERT_TRUE(store_->FailedMembers("Ana", std::span(mixed).first(n), members));
        EXPECT_EQ(members, std::vector(mixedExpected.begin(),
                                       mixedExpected.begin() + static_cast<std::ptrdiff_t>(n)))
            << n;
    }
}

TEST_P(StoreCases, ASubjectsKeysAreFoundByKeyAndSavedTogether) {
    const std::string a(64, 'a'), b = std::string(63, 'b') + "c", c = std::string(64, '0');
    ASSERT_TRUE(store_->SaveKeysOfSubjects(std::vector<NamedSubjectKeys>{
        {"Matem\xE1ticas", {10, 20, {a, b, a}}}, {"Lengua", {30, 40, {c}}}}))
        << store_->ErrorText();
    struct Case {
        std::string subject, key;
        std::optional<std::uint32_t> number;
    };
    for (const Case& k : {Case{"Matem\xE1ticas", a, 0}, // twice: its first place
                          Case{"Matem\xE1ticas", b, 1}, Case{"Matem\xE1ticas", c, std::nullopt},
                          Case{"Lengua", c, 0}, Case{"Lengua", "corta", std::nullopt},
                          Case{"Nada", a, std::nullopt}}) {
        SCOPED_TRACE(k.subject + " " + k.key);
        std::optional<std::uint32_t> number = 99;
        ASSERT_TRUE(store_->FindQuestionNumber(k.subject, k.key, number)) << store_->ErrorText();
        EXPECT_EQ(number, k.number);
    }
    SubjectStamp stamp;
    bool found = false;
    ASSERT_TRUE(store_->LoadSubjectStamp("Lengua", stamp, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(stamp.fileSize, 30u);
    EXPECT_EQ(stamp.fileTimeNs, 40);
    EXPECT_EQ(stamp.count, 1u);
    ASSERT_TRUE(store_->LoadSubjectStamp("Nada", stamp, found));
    EXPECT_FALSE(found);
    // A batch holding a key that is not one writes nothing.
    EXPECT_FALSE(store_->SaveKeysOfSubjects(
        std::vector<NamedSubjectKeys>{{"Lengua", {1, 1, {}}}, {"Nada", {1, 1, {"corta"}}}}));
    ASSERT_TRUE(store_->LoadSubjectStamp("Lengua", stamp, found));
    EXPECT_EQ(stamp.count, 1u);
}

TEST_P(StoreCases, SubjectKeysAreKeptWithTheFileTheyCameFrom) {
    SubjectKeys keys{1234, 987654321, {std::string(64, '0'), std::string(64, 'f')}};
    bool found = true;
    SubjectKeys back;
    ASSERT_TRUE(store_->LoadSubjectKeys("Matem\xE1ticas", back, found));
    EXPECT_FALSE(found);
    ASSERT_TRUE(store_->SaveSubjectKeys("Matem\xE1ticas", keys)) << store_->ErrorText();
    ASSERT_TRUE(store_->LoadSubjectKeys("Matem\xE1ticas", back, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(back.fileSize, 1234u);
    EXPECT_EQ(back.fileTimeNs, 987654321);
    EXPECT_EQ(back.keys, keys.keys);
    keys.fileSize = 99;
    keys.keys.pop_back();
    ASSERT_TRUE(store_->SaveSubjectKeys("Matem\xE1ticas", keys));
    ASSERT_TRUE(store_->LoadSubjectKeys("Matem\xE1ticas", back, found));
    EXPECT_EQ(back.fileSize, 99u);
    EXPECT_EQ(back.keys.size(), 1u);
    EXPECT_FALSE(store_->SaveSubjectKeys("Lengua", {1, 1, {"corta"}}));
}

TEST_P(StoreCases, ValuesAtTheirLimitsAndQuotedTextComeBackExactly) {
    AnswerRow row = Row("O'Brien \\ \"Ana\"", "Lengua; DROP TABLE answers", 4102444800123);
    row.questionNumber = INT32_MAX;
    row.position = 0;
    row.struckOut = 0x1F;
    row.certainty = 3;
    row.seconds = 0.1;
    row.right = 'E';
    row.chosen = 'A';
    row.mode = LearningMode::Specific;
    AnswerRow early = Row(row.user, row.subject, -5);
    early.seconds = 1.0 / 3.0;
    early.answerCount = 4;
    ASSERT_TRUE(store_->Record(std::vector{row, early})) << store_->ErrorText();
    const auto back = RowsOf(row.user, {row.subject});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], early);
    EXPECT_EQ(back[1], row);
    EXPECT_TRUE(store_->Record(std::vector<AnswerRow>{})) << "nothing to record is no failure";
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreCases, ::testing::ValuesIn(Engines()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The SQLite file itself.

std::string Sql(const fs::path& file, const std::string& query) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string result;
    sqlite3_exec(
        db, query.c_str(),
        [](void* out, int n, char** values, char**) {
            for (int i = 0; i < n; ++i)
                *static_cast<std::string*>(out) +=
                    (values[i] ? values[i] : "NULL") + std::string("|");
            return 0;
        },
        &result, nullptr);
    sqlite3_close(db);
    return result;
}

TEST(SqliteStoreFile, IsOwnerOnlyUsesTheRollbackJournalAndKeepsItsVersion) {
    TempDir folder;
    const fs::path file = folder / "aprendizaje.sqlite";
    {
        auto opened = OpenSqliteStore(file);
        ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
        ASSERT_TRUE(opened.store->Record(std::vector{Row("Ana", "Lengua", 1)}));
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Sql(file, "PRAGMA journal_mode"), "delete|");
    EXPECT_EQ(Sql(file, "SELECT version FROM schema_info"),
              std::to_string(kLearningSchemaVersion) + "|");
    // Reopening keeps the rows and the version.
    auto again = OpenSqliteStore(file);
    ASSERT_EQ(again.status, StoreOpenStatus::Ok);
    std::vector<AnswerRow> rows;
    RowQuery query;
    query.user = "Ana";
    ASSERT_TRUE(again.store->Rows(query, rows));
    EXPECT_EQ(rows.size(), 1u);
}

TEST(SqliteStoreFile, ADamagedFileIsLeftUntouchedAndNamed) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
    };
    const std::vector<Case> cases = {
        {"garbage", [](const fs::path& f) { testing::WriteBytes(f, std::string(5000, 'x')); }},
        {"text", [](const fs::path& f) { testing::WriteBytes(f, "nombre;nota\nAna;7\n"); }},
        {"cut",
         [](const fs::path& f) {
             {
                 auto opened = OpenSqliteStore(f);
                 std::vector<AnswerRow> rows;
                 for (int i = 0; i < 2000; ++i)
                     rows.push_back(Row("Ana", "Lengua", i));
                 ASSERT_TRUE(opened.store->Record(rows));
             }
             fs::resize_file(f, fs::file_size(f) / 2);
         }},
        {"another database",
         [](const fs::path& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notas (x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const fs::path file = folder / "aprendizaje.sqlite";
        c.spoil(file);
        const std::string before = testing::ReadBytes(file);
        auto opened = OpenSqliteStore(file);
        EXPECT_EQ(opened.status, StoreOpenStatus::Damaged);
        EXPECT_EQ(opened.store, nullptr);
        EXPECT_NE(opened.message.find(file.string()), std::string::npos) << opened.message;
        EXPECT_EQ(testing::ReadBytes(file), before);

        std::string error;
        const fs::path aside = SetDamagedStoreAside(file, error);
        ASSERT_FALSE(aside.empty()) << error;
        EXPECT_EQ(aside.filename(), "aprendizaje (dañado 1).sqlite");
        EXPECT_EQ(testing::ReadBytes(aside), before);
        EXPECT_FALSE(fs::exists(file));
        auto fresh = OpenSqliteStore(file);
        EXPECT_EQ(fresh.status, StoreOpenStatus::Ok) << fresh.message;
    }
}

TEST(SqliteStoreFile, ANewerVersionIsLeftAlone) {
    TempDir folder;
    const fs::path file = folder / "aprendizaje.sqlite";
    { ASSERT_EQ(OpenSqliteStore(file).status, StoreOpenStatus::Ok); }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "UPDATE schema_info SET version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto opened = OpenSqliteStore(file);
    EXPECT_EQ(opened.status, StoreOpenStatus::Newer);
    EXPECT_NE(opened.message.find("más nueva"), std::string::npos);
    EXPECT_EQ(Sql(file, "SELECT version FROM schema_info"), "99|");
}

// A file as the first version of the program wrote it, laid out here by hand with the SQL of
// that version (not the program's own schema text, so that a change to it that older files
// would not survive fails here), holding one row written by that version.
TEST(SqliteStoreFile, AFileOfAnOlderVersionOpensWithItsRows) {
    TempDir folder;
    const fs::path file = folder / "aprendizaje.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string version1 =
        "CREATE TABLE schema_info (version INTEGER NOT NULL);"
        "CREATE TABLE answers (id TEXT PRIMARY KEY, user_name TEXT NOT NULL, question_key TEXT "
        "NOT NULL, subject TEXT NOT NULL, exam_type TEXT NOT NULL, question_number INTEGER NOT "
        "NULL, test_id TEXT NOT NULL, position INTEGER NOT NULL, answer_count INTEGER NOT NULL, "
        "right_letter TEXT NOT NULL, chosen TEXT NOT NULL, struck_out INTEGER NOT NULL, "
        "certainty INTEGER NOT NULL, seconds DOUBLE PRECISION NOT NULL, mode TEXT NOT NULL, "
        "answered_at BIGINT NOT NULL);"
        "CREATE TABLE subject_keys (subject TEXT PRIMARY KEY, file_size BIGINT NOT NULL, "
        "file_time BIGINT NOT NULL, question_keys TEXT NOT NULL);"
        "INSERT INTO schema_info VALUES (1);"
        "INSERT INTO answers VALUES ('6f1c1d2e-0000-4000-8000-00000000000a', 'José', "
        "'" +
        std::string(64, 'c') +
        "', 'Matemáticas', '', 12, "
        "'6f1c1d2e-0000-4000-8000-00000000000b', 4, 4, 'C', '', 2, 0, 7.5, 'especifico', "
        "1700000000000);"
        // Another question, failed and then answered right on two days, and the keys of a
        // subject as that version kept them (one text).
        "INSERT INTO answers VALUES ('6f1c1d2e-0000-4000-8000-00000000000c', 'José', '" +
        std::string(64, 'd') +
        "', 'Matemáticas', '', 3, 't1', 0, 4, 'A', 'B', 0, 0, 1, 'general', 1700000000000),"
        "('6f1c1d2e-0000-4000-8000-00000000000d', 'José', '" +
        std::string(64, 'd') +
        "', 'Matemáticas', '', 3, 't2', 0, 4, 'A', 'A', 0, 0, 1, 'general', 1700100000000),"
        "('6f1c1d2e-0000-4000-8000-00000000000e', 'José', '" +
        std::string(64, 'd') +
        "', 'Matemáticas', '', 3, 't3', 0, 4, 'A', 'A', 0, 0, 1, 'general', 1700200000000);"
        "INSERT INTO subject_keys VALUES ('Matemáticas', 1, 2, '" +
        std::string(64, 'c') + "');";
    ASSERT_EQ(sqlite3_exec(db, version1.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    auto opened = OpenSqliteStore(file);
    ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
    std::vector<AnswerRow> rows;
    ASSERT_TRUE(opened.store->Rows({"Jos\xE9", {"Matem\xE1ticas"}, INT64_MIN}, rows));
    ASSERT_EQ(rows.size(), 4u);
    const AnswerRow& row = rows[0];
    EXPECT_EQ(row.id, "6f1c1d2e-0000-4000-8000-00000000000a");
    EXPECT_EQ(row.questionKey, std::string(64, 'c'));
    EXPECT_EQ(row.examType, "");
    EXPECT_EQ(row.questionNumber, 12);
    EXPECT_EQ(row.position, 4);
    EXPECT_EQ(row.answerCount, 4);
    EXPECT_EQ(row.right, 'C');
    EXPECT_TRUE(row.IsBlank());
    EXPECT_EQ(row.struckOut, 2);
    EXPECT_EQ(row.seconds, 7.5);
    EXPECT_EQ(row.mode, LearningMode::Specific);
    EXPECT_EQ(row.answeredAtMs, 1700000000000);
    // Brought up to date: version 2 reads a user's rows in time order along an index; version
    // 3 keeps the failed set, filled from the rows already there (the blank answer; the
    // other question left it with its two right answers), and drops the keys kept as text.
    std::vector<FailedEntry> set;
    ASSERT_TRUE(opened.store->FailedSet("Jos\xE9", set));
    EXPECT_EQ(set, (std::vector<FailedEntry>{{std::string(64, 'c'), "Matem\xE1ticas", 12, 0}}));
    SubjectKeys keys;
    bool found = true;
    ASSERT_TRUE(opened.store->LoadSubjectKeys("Matem\xE1ticas", keys, found));
    EXPECT_FALSE(found);
    opened.store.reset();
    EXPECT_EQ(Sql(file, "SELECT version FROM schema_info"), "3|");
    EXPECT_EQ(Sql(file, "SELECT name FROM sqlite_master WHERE name = 'answers_by_time'"),
              "answers_by_time|");
}

// Version 0: a database with no table of ours yet (made by hand, as an empty SQLite file
// made by another tool would be) is laid out as the current version.
TEST(SqliteStoreFile, AnEmptyDatabaseIsBroughtToTheCurrentVersion) {
    TempDir folder;
    const fs::path file = folder / "aprendizaje.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size = 1024; CREATE TABLE scratch (x); "
                           "INSERT INTO scratch VALUES (1); DROP TABLE scratch; VACUUM;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_GT(fs::file_size(file), 0u);

    auto opened = OpenSqliteStore(file);
    ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
    ASSERT_TRUE(opened.store->Record(std::vector{Row("Ana", "Lengua", 1)}));
    opened.store.reset();
    EXPECT_EQ(Sql(file, "SELECT version FROM schema_info"),
              std::to_string(kLearningSchemaVersion) + "|");
    EXPECT_EQ(Sql(file, "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"),
              "answers_by_question|answers_by_subject|answers_by_time|failed_by_slot|"
              "question_numbers_by_key|sqlite_autoindex_answers_1|"
              "sqlite_autoindex_failed_questions_1|"
              "sqlite_autoindex_subject_keys_1|");
    EXPECT_EQ(Sql(file, "SELECT count(*) FROM answers"), "1|");
}

// ---------------------------------------------------------------------------------------------
// The server.

class PostgresServer : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string skip;
        database_ = FreshDatabase(skip);
        if (database_.empty())
            GTEST_SKIP() << skip;
    }
    std::string Uri() const { return testing::PostgresCluster::Shared().Uri(database_); }
    std::string database_;
};

TEST_F(PostgresServer, KeepsItsSchemaVersionAndRefusesANewerOneUntouched) {
    {
        auto first = OpenPostgresStore(Uri());
        ASSERT_EQ(first.status, StoreOpenStatus::Ok) << first.message;
        ASSERT_TRUE(first.store->Record(std::vector{Row("Ana", "Lengua", 1)}));
    }
    EXPECT_EQ(ServerSql(database_, "SELECT version FROM schema_info"),
              std::to_string(kLearningSchemaVersion));
    auto again = OpenPostgresStore(Uri()); // at the current version: nothing to do
    ASSERT_EQ(again.status, StoreOpenStatus::Ok) << again.message;
    again.store.reset();
    EXPECT_EQ(ServerSql(database_, "SELECT count(*) FROM schema_info"), "1");

    ServerSql(database_, "UPDATE schema_info SET version = 99");
    auto newer = OpenPostgresStore(Uri());
    EXPECT_EQ(newer.status, StoreOpenStatus::Newer);
    EXPECT_EQ(newer.store, nullptr);
    EXPECT_NE(newer.message.find("más nueva"), std::string::npos) << newer.message;
    EXPECT_NE(newer.message.find(testing::PostgresCluster::Shared().SocketFolder()),
              std::string::npos)
        << newer.message;
    EXPECT_EQ(ServerSql(database_, "SELECT version FROM schema_info"), "99");
    EXPECT_EQ(ServerSql(database_, "SELECT count(*) FROM answers"), "1");
}

// A database of version 2 laid out by hand with that version's SQL, holding a user's failed
// question and one answered right since on two days: the step to version 3 fills the failed
// set from those rows and drops the keys kept as text.
TEST_F(PostgresServer, AnOlderDatabaseGetsItsFailedSetFromItsRows) {
    const auto row = [](const char* id, const std::string& key, const char* test, char chosen,
                        std::int64_t at) {
        return std::string("('") + id + "', 'Jos\xC3\xA9', '" + key + "', 'Lengua', '', 5, '" +
               test + "', 0, 4, 'A', '" + (chosen ? std::string(1, chosen) : "") +
               "', 0, 0, 1, 'general', " + std::to_string(at) + ")";
    };
    const std::string failed(64, 'c'), relearnt(64, 'd');
    ServerSql(database_,
              "CREATE TABLE schema_info (version INTEGER NOT NULL);"
              "CREATE TABLE answers (id TEXT PRIMARY KEY, user_name TEXT NOT NULL, question_key "
              "TEXT NOT NULL, subject TEXT NOT NULL, exam_type TEXT NOT NULL, question_number "
              "INTEGER NOT NULL, test_id TEXT NOT NULL, position INTEGER NOT NULL, answer_count "
              "INTEGER NOT NULL, right_letter TEXT NOT NULL, chosen TEXT NOT NULL, struck_out "
              "INTEGER NOT NULL, certainty INTEGER NOT NULL, seconds DOUBLE PRECISION NOT NULL, "
              "mode TEXT NOT NULL, answered_at BIGINT NOT NULL);"
              "CREATE INDEX answers_by_question ON answers (user_name, question_key, "
              "answered_at);"
              "CREATE INDEX answers_by_subject ON answers (user_name, subject, answered_at);"
              "CREATE TABLE subject_keys (subject TEXT PRIMARY KEY, file_size BIGINT NOT NULL, "
              "file_time BIGINT NOT NULL, question_keys TEXT NOT NULL);"
              "CREATE INDEX answers_by_time ON answers (user_name, answered_at, test_id, "
              "position);"
              "INSERT INTO schema_info VALUES (2);"
              "INSERT INTO subject_keys VALUES ('Lengua', 1, 2, '" +
                  failed +
                  "');"
                  "INSERT INTO answers VALUES " +
                  row("r1", failed, "t1", 0, 1000) + "," + row("r2", relearnt, "t1", 'B', 1000) +
                  "," + row("r3", relearnt, "t2", 'A', kDayMs) + "," +
                  row("r4", relearnt, "t3", 'A', 2 * kDayMs) + ";");
    auto opened = OpenPostgresStore(Uri());
    ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
    std::vector<FailedEntry> set;
    ASSERT_TRUE(opened.store->FailedSet("Jos\xE9", set)) << opened.store->ErrorText();
    EXPECT_EQ(set, (std::vector<FailedEntry>{{failed, "Lengua", 5, 0}}));
    SubjectKeys keys;
    bool found = true;
    ASSERT_TRUE(opened.store->LoadSubjectKeys("Lengua", keys, found));
    EXPECT_FALSE(found);
    opened.store.reset();
    EXPECT_EQ(ServerSql(database_, "SELECT version FROM schema_info"), "3");
}

TEST_F(PostgresServer, CopiesOpeningAnEmptyDatabaseAtOnceLayItOutOnce) {
    std::vector<StoreOpenResult> opened(4);
    {
        std::vector<std::thread> copies;
        for (auto& result : opened)
            copies.emplace_back([&result, uri = Uri()] { result = OpenPostgresStore(uri); });
        for (auto& copy : copies)
            copy.join();
    }
    for (const auto& result : opened)
        EXPECT_EQ(result.status, StoreOpenStatus::Ok) << result.message;
    EXPECT_EQ(ServerSql(database_, "SELECT count(*) FROM schema_info"), "1");
    const AnswerRow row = Row("Ana", "Lengua", 1);
    for (auto& result : opened) {
        if (result.store) {
            EXPECT_TRUE(result.store->Record(std::vector{row}));
        }
    }
    EXPECT_EQ(ServerSql(database_, "SELECT count(*) FROM answers"), "1");
}

TEST_F(PostgresServer, AConnectionTheServerDroppedIsMadeAgain) {
    auto opened = OpenPostgresStore(Uri());
    ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
    ASSERT_TRUE(opened.store->Record(std::vector{Row("Ana", "Lengua", 1)}));
    EXPECT_EQ(
        ServerSql("postgres", "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                              "datname = '" +
                                  database_ + "'"),
        "1");
    EXPECT_TRUE(opened.store->Record(std::vector{Row("Ana", "Lengua", 2)}))
        << opened.store->ErrorText();
    std::vector<AnswerRow> rows;
    EXPECT_TRUE(opened.store->Rows({"Ana", {}, INT64_MIN}, rows)) << opened.store->ErrorText();
    EXPECT_EQ(rows.size(), 2u);
}

// Needs no server: nothing listens where these point.
TEST(PostgresStoreConnection, AServerItCannotReachIsNamedWithoutItsPassword) {
    TempDir empty;
    struct Case {
        std::string uri;
        std::string named;
    };
    const std::vector<Case> cases = {
        {"postgresql://ana:secreto@/academia?host=" + empty.Path().string(),
         "ana@" + empty.Path().string() + "/academia"},
        {"postgresql://ana:secreto@127.0.0.1:1/academia", "ana@127.0.0.1:1/academia"},
        {"host=" + empty.Path().string() + " dbname=academia password=secreto",
         empty.Path().string() + "/academia"},
        {"postgresql://ana:secreto@[::1/academia", "postgresql://ana@[::1/academia"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(PostgresServerName(c.uri), c.named);
        const StoreOpenResult opened = OpenPostgresStore(c.uri);
        EXPECT_EQ(opened.status, StoreOpenStatus::Failed);
        EXPECT_EQ(opened.store, nullptr);
        EXPECT_NE(opened.message.find("No se puede conectar con el servidor de aprendizaje «" +
                                      c.named + "»"),
                  std::string::npos)
            << opened.message;
        EXPECT_EQ(opened.message.find("secreto"), std::string::npos) << opened.message;
    }
}

TEST(Uuid, IsVersion4AndDiffers) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = NewUuid();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
        EXPECT_EQ(id[8], '-');
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
} // namespace vexamo
