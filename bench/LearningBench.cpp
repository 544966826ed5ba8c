// Recording one answer (one row, committed) through the learning record's SQLite store, beside
// a bare insert of the same row through SQLite's C API into a file with the same tables and
// journal, with the statement prepared once, measured in the same run. Then the size of the
// database per 100,000 answers of a realistic spread (users, subjects, tests).

#include "learning/LearningSchema.h"
#include "learning/SqliteStore.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Set in main to the scratch folder; every benchmark here and the size measurement create their
// files under it.
fs::path gFolder;

// Each of the 64 characters is one of the 16 lowercase hex digits, picked by random() % 16.
std::string HexKey(std::mt19937_64& random) {
    static const char digits[] = "0123456789abcdef";
    std::string key(64, '0');
    for (char& c : key)
        c = digits[random() % 16];
    return key;
}

// A row as a test writes it: accented names, a 64-digit key, a test id, every field set.
vexamo::AnswerRow SampleRow(std::mt19937_64& random, int i) {
    vexamo::AnswerRow row;
    row.id = vexamo::NewUuid();
    // The bytes \xED and \xE9 are Latin-1 í and é; i % 40 spreads rows over 40 users, so i = 41
    // gives the suffix "1".
    row.user = "Mar\xED"
               "a Jos\xE9 " +
               std::to_string(i % 40);
    row.questionKey = HexKey(random);
    // i % 128 spreads the rows over 128 subject names.
    row.subject = "Derecho administrativo " + std::to_string(i % 128);
    row.examType = "Auxiliar administrativo del Estado";
    row.questionNumber = static_cast<std::int32_t>(random() % 5000);
    row.testId = vexamo::NewUuid();
    row.position = i % 100;
    row.answerCount = 4;
    row.right = static_cast<char>('A' + random() % 4);
    // About one answer in ten, when random() % 10 is 0, is left blank.
    row.chosen = random() % 10 == 0 ? vexamo::kBlankAnswer : static_cast<char>('A' + random() % 4);
    // random() % 6000 / 100 gives 0.00 to 59.99, so the answer times run from 5.00 to 64.99
    // seconds.
    row.seconds = 5.0 + static_cast<double>(random() % 6000) / 100.0;
    row.mode = vexamo::LearningMode::General;
    // Rows are 30 seconds apart from a fixed start, so row 2 is answered 60,000 ms after row 0.
    row.answeredAtMs = 1'760'000'000'000 + static_cast<std::int64_t>(i) * 30'000;
    return row;
}

void BM_RecordOneAnswerThroughTheStore(benchmark::State& state) {
    const fs::path file = gFolder / "store.sqlite";
    // Removed first so every run records into a new, empty database.
    fs::remove(file);
    auto opened = vexamo::OpenSqliteStore(file);
    if (opened.status != vexamo::StoreOpenStatus::Ok) {
        state.SkipWithError(opened.message.c_str());
        return;
    }
    std::mt19937_64 random(1);
    int i = 0;
    for (auto _ : state) {
        // The row is built with timing paused; only Record, given a one-row span, is measured for
        // each answer.
        state.PauseTiming();
        const vexamo::AnswerRow row = SampleRow(random, i++);
        state.ResumeTiming();
        if (!opened.store->Record(std::span(&row, 1))) {
            state.SkipWithError(opened.store->ErrorText().c_str());
            break;
        }
    }
}

// The anchor: the same row into a file with the same tables and the rollback journal, by one
// prepared INSERT in SQLite's own transaction, text already UTF-8.
void BM_BareSqliteInsert(benchmark::State& state) {
    const fs::path file = gFolder / "bare.sqlite";
    fs::remove(file);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        state.SkipWithError("cannot open the anchor's file");
        return;
    }
    // Rollback journal mode, so the anchor writes the same kind of journal as the store's file;
    // the result of this call is not checked.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    // SchemaStep(0) supplies the statements that create the tables; each one is run in turn.
    for (std::string_view statement : vexamo::SchemaStep(0))
        sqlite3_exec(db, std::string(statement).c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // Sixteen placeholders, filled by the binds numbered 1 to 16 below.
    const std::string sql = "INSERT INTO answers (" + std::string(vexamo::kAnswerColumns) +
                            ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
    std::mt19937_64 random(1);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const vexamo::AnswerRow row = SampleRow(random, i++);
        // UTF-8 already, as a bare insert would have it.
        const std::string user = "Mar\xC3\xAD"
                                 "a Jos\xC3\xA9 " +
                                 std::to_string(i % 40);
        const std::string right(1, row.right);
        // A blank answer is bound as an empty string, any other answer as its single letter.
        const std::string chosen = row.IsBlank() ? std::string() : std::string(1, row.chosen);
        state.ResumeTiming();
        // SQLITE_STATIC is enough because these strings live until the end of the iteration, after
        // the step and the reset.
        sqlite3_bind_text(insert, 1, row.id.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, user.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, row.questionKey.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, row.subject.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, row.examType.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 6, row.questionNumber);
        sqlite3_bind_text(insert, 7, row.testId.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 8, row.position);
        sqlite3_bind_int(insert, 9, row.answerCount);
        sqlite3_bind_text(insert, 10, right.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 11, chosen.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 12, row.struckOut);
        sqlite3_bind_int(insert, 13, row.certainty);
        sqlite3_bind_double(insert, 14, row.seconds);
        // Bound as the fixed text "general", the mode SampleRow gives every row.
        sqlite3_bind_text(insert, 15, "general", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 16, row.answeredAtMs);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        // Rearms the one prepared statement, so the next iteration binds new values and steps it
        // again without preparing it anew.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

BENCHMARK(BM_RecordOneAnswerThroughTheStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareSqliteInsert)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The file's size once it holds 100,000 answers, recorded a test (100 rows) per transaction.
double MegabytesPer100000Answers() {
    const fs::path file = gFolder / "size.sqlite";
    // The file is not removed first; it sits in the scratch folder, which starts without it.
    auto opened = vexamo::OpenSqliteStore(file);
    if (opened.status != vexamo::StoreOpenStatus::Ok)
        return 0;
    std::mt19937_64 random(2);
    std::vector<vexamo::AnswerRow> test;
    // Rows are recorded 100 at a time, one call per test; 100,000 is a multiple of 100, so no rows
    // are left in the buffer when the loop ends.
    for (int i = 0; i < 100'000; ++i) {
        test.push_back(SampleRow(random, i));
        if (test.size() == 100) {
            if (!opened.store->Record(test))
                return 0;
            test.clear();
        }
    }
    // The store is destroyed before the file's size is read.
    opened.store.reset();
    // Bytes to mebibytes: a 20,971,520-byte file reports 20.0.
    return static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const vexamo::bench::ScratchFolder folder("vexamo-bench-learning");
    if (!folder.ok())
        return 1;
    gFolder = folder.Path();
    vexamo::bench::FigureCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double store = collector.Seconds("BM_RecordOneAnswerThroughTheStore");
    const double bare = collector.Seconds("BM_BareSqliteInsert");
    if (store > 0 && bare > 0)
        std::printf("Recording one answer (one row, committed) through the learning record: %.3f "
                    "ms; a bare SQLite insert of the same row: %.3f ms; ratio %.2f (goal <= 1.5)\n",
                    store * 1e3, bare * 1e3, store / bare);
    // Measured after the benchmarks and outside them, so the time it takes appears in no figure.
    const double megabytes = MegabytesPer100000Answers();
    if (megabytes > 0)
        std::printf("Learning record size per 100,000 answers: %.1f MB (%.0f bytes per answer, "
                    "with its indexes)\n",
                    megabytes, megabytes * 1024 * 1024 / 100'000);
    benchmark::Shutdown();
    return 0;
}
