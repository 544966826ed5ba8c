// A program killed while it records loses at most the answer being written: a child process
// records rows one per transaction and tells the parent after each commit; the parent kills it
// (SIGKILL) at many points, from before the file has its tables to deep into a run of commits,
// then opens the file as the next start of the program would.

#include "learning/SqliteStore.h"

#include "../../tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace vexamo {
namespace {

namespace fs = std::filesystem;

std::string RowId(int round, int i) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-%04d-4000-8000-%012d", round, i);
    return id;
}

AnswerRow NumberedRow(int round, int i) {
    AnswerRow row;
    row.id = RowId(round, i);
    row.user = "Ronda " + std::to_string(round);
    row.questionKey = std::string(64, 'd');
    row.subject = "Lengua";
    row.testId = RowId(round, 0);
    row.position = i;
    row.chosen = 'C';
    row.seconds = 3.5;
    row.answeredAtMs = 1000 + i;
    return row;
}

// The child: opens the file and records rows 0, 1, 2 ... each in its own transaction,
// writing each number to `reports` once it is committed. Never returns.
[[noreturn]] void RecordUntilKilled(const fs::path& file, int round, int reports) {
    auto opened = OpenSqliteStore(file);
    if (opened.status != StoreOpenStatus::Ok)
        ::_exit(3);
    for (int i = 0;; ++i) {
        if (!opened.store->Record(std::vector{NumberedRow(round, i)}))
            ::_exit(4);
        if (::write(reports, &i, sizeof i) != sizeof i)
            ::_exit(5);
    }
}

std::string IntegrityOf(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

struct KillPoint {
    int commitsFirst;                // reports to wait for before the kill
    std::chrono::microseconds after; // then this long
};

TEST(SqliteStoreKill, AKilledWriterLosesAtMostTheRowBeingWritten) {
    testing::TempDir folder;
    const fs::path file = folder / "aprendizaje.sqlite";
    // Fresh files first, killed while the file and its tables are being made; then one file
    // killed again and again at growing depths and delays inside a transaction.
    std::vector<KillPoint> points;
    for (int us : {0, 50, 200, 500, 1000, 2000, 4000})
        points.push_back({0, std::chrono::microseconds(us)});
    for (int round = 0; round < 36; ++round)
        points.push_back({1 + round % 6 * 3, std::chrono::microseconds(round * 97 % 1500)});
    const std::size_t freshRounds = 7;

    for (std::size_t round = 0; round < points.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const KillPoint& point = points[round];
        if (round < freshRounds) {
            fs::remove(file);
            fs::remove(file.string() + "-journal");
        }
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[0]);
            RecordUntilKilled(file, static_cast<int>(round), reports[1]);
        }
        ::close(reports[1]);
        int reported = 0;
        int number = 0;
        bool childEnded = false;
        while (reported < point.commitsFirst) {
            if (::read(reports[0], &number, sizeof number) != sizeof number) {
                childEnded = true;
                break;
            }
            ASSERT_EQ(number, reported);
            ++reported;
        }
        std::this_thread::sleep_for(point.after);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_FALSE(childEnded) << "the writer ended by itself, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        // Reports written before the kill are still in the pipe.
        while (::read(reports[0], &number, sizeof number) == sizeof number) {
            ASSERT_EQ(number, reported);
            ++reported;
        }
        ::close(reports[0]);

        auto opened = OpenSqliteStore(file);
        ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
        std::vector<AnswerRow> rows;
        RowQuery query;
        query.user = "Ronda " + std::to_string(round);
        ASSERT_TRUE(opened.store->Rows(query, rows)) << opened.store->ErrorText();
        // Every reported row, in order, and at most the one that was being written.
        ASSERT_GE(rows.size(), static_cast<std::size_t>(reported));
        ASSERT_LE(rows.size(), static_cast<std::size_t>(reported) + 1);
        for (std::size_t i = 0; i < rows.size(); ++i)
            ASSERT_EQ(rows[i], NumberedRow(static_cast<int>(round), static_cast<int>(i)));
        opened.store.reset();
        EXPECT_EQ(IntegrityOf(file), "ok");
    }
}

} // namespace
} // namespace vexamo
