// The learning record's store. Every case runs on each engine the machine can run; the
// SQLite-only cases (the file's mode, damaged files) follow.

#include "learning/LearningStore.h"
#include "learning/LearningSchema.h"
#include "learning/SqliteStore.h"

#include "../../tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <functional>
#include <set>

namespace vexamo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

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

// One engine under test: how to open a fresh store, or why it cannot run here.
struct Engine {
    std::string name;
    std::function<std::unique_ptr<LearningStore>(const fs::path& folder, std::string& skip)> open;
};

std::vector<Engine> Engines() {
    return {{"SQLite", [](const fs::path& folder, std::string& skip) {
                 auto opened = OpenSqliteStore(folder / "aprendizaje.sqlite");
                 if (opened.status != StoreOpenStatus::Ok)
                     skip = opened.message;
                 return std::move(opened.store);
             }}};
}

class StoreCases : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        std::string skip;
        store_ = GetParam().open(folder_.Path(), skip);
        if (!store_)
            GTEST_SKIP() << GetParam().name << ": " << skip;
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
    ASSERT_TRUE(store_->Record(std::vector{Row("Ana", "Lengua", 1000), Row("Ana", "Lengua", 2000),
                                           Row("Luis", "Lengua", 3000)}));
    ASSERT_TRUE(store_->RenameUser("Ana", "Ana Mar\xED"
                                          "a"));
    EXPECT_TRUE(RowsOf("Ana").empty());
    EXPECT_EQ(RowsOf("Ana Mar\xED"
                     "a")
                  .size(),
              2u);
    ASSERT_TRUE(store_->DeleteUser("Ana Mar\xED"
                                   "a"));
    EXPECT_TRUE(RowsOf("Ana Mar\xED"
                       "a")
                    .empty());
    EXPECT_EQ(RowsOf("Luis").size(), 1u);
    ASSERT_TRUE(store_->DeleteAll());
    EXPECT_TRUE(RowsOf("Luis").empty());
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
