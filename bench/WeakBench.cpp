// "Puntos débiles" at scale, beside an anchor measured in the same run on the same file.
//
//   bench_weak [--benchmark_filter=...]
//
// BM_WeakPoints: the report of a user with 100,000 answers over 128 subjects (LoadWeakPoints:
// the user's rows of the exam type's subjects read through the SQLite store, then every
// subject's figures, the ranking and the 20 questions failed most), from a database that also
// holds another user's 20,000 answers.
// BM_PlainSelect (the anchor): one plain SELECT of the same user's rows from the same file,
// every column of every row read.
// Each reports its mean time per run and, as counters, its best elapsed and best processor
// time (best_ms, best_cpu_ms); processor time is disturbed less by other work on the machine.
// The summary line gives both figures and their ratios.

#include "learning/LearningSchema.h"
#include "learning/SqliteStore.h"
#include "learning/WeakPoints.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSubjects = 128;
constexpr int kAnswers = 100'000;
constexpr int kOtherAnswers = 20'000;
constexpr int kQuestionsPerSubject = 400;
constexpr std::int64_t kNow = 1'790'000'000'000;
constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
const char* const kUser = "Ana";

std::filesystem::path gFile;

double ThreadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The best elapsed and processor time of the runs timed with Time().
class Best {
  public:
    template <class Run> void Time(Run&& run) {
        const double cpu = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        run();
        wall_ = std::min(
            wall_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu_ = std::min(cpu_, ThreadCpuSeconds() - cpu);
    }
    void Report(benchmark::State& state) const {
        state.counters["best_ms"] = wall_ * 1e3;
        state.counters["best_cpu_ms"] = cpu_ * 1e3;
    }

  private:
    double wall_ = 1e30;
    double cpu_ = 1e30;
};
std::vector<vexamo::ExamDraw> gExam;

std::string SubjectName(int s) {
    char name[32];
    std::snprintf(name, sizeof name, "Materia %03d", s);
    return name;
}

std::string KeyOf(int s, int q) {
    char key[65];
    std::snprintf(key, sizeof key, "%032x%032x", static_cast<unsigned>(s),
                  static_cast<unsigned>(q));
    return key;
}

// Tests of 100 questions over 180 days; subject s is answered right with a chance of
// 0.4 + 0.5 · s / 128.
bool Fill(vexamo::LearningStore& store, const std::string& user, int answers, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<vexamo::AnswerRow> batch;
    std::string testId;
    for (int i = 0; i < answers; ++i) {
        if (i % 100 == 0)
            testId = vexamo::NewUuid();
        const int s = static_cast<int>(random() % kSubjects);
        const int q = static_cast<int>(random() % kQuestionsPerSubject);
        vexamo::AnswerRow row;
        row.id = vexamo::NewUuid();
        row.user = user;
        row.questionKey = KeyOf(s, q);
        row.subject = SubjectName(s);
        row.examType = "Auxiliar administrativo";
        row.questionNumber = q;
        row.testId = testId;
        row.position = i % 100;
        row.right = 'A' + static_cast<char>(random() % 4);
        const bool right =
            std::uniform_real_distribution<double>(0, 1)(random) < 0.4 + 0.5 * s / kSubjects;
        row.chosen = right ? row.right : (random() % 5 == 0 ? vexamo::kBlankAnswer : 'E');
        row.seconds = 5 + random() % 60;
        row.mode = i % 1000 < 100 ? vexamo::LearningMode::Failed : vexamo::LearningMode::General;
        row.answeredAtMs =
            kNow - 180 * kDay + static_cast<std::int64_t>(i) * (180 * kDay / answers);
        batch.push_back(std::move(row));
        if (batch.size() == 5000 || i + 1 == answers) {
            if (!store.Record(batch))
                return false;
            batch.clear();
        }
    }
    return true;
}

void BM_WeakPoints(benchmark::State& state) {
    auto opened = vexamo::OpenSqliteStore(gFile);
    if (opened.status != vexamo::StoreOpenStatus::Ok) {
        state.SkipWithError(opened.message.c_str());
        return;
    }
    vexamo::WeakPointsReport report;
    std::string error;
    Best best;
    for (auto _ : state) {
        bool ok = false;
        best.Time(
            [&] { ok = vexamo::LoadWeakPoints(*opened.store, kUser, gExam, kNow, report, error); });
        if (!ok || report.answers == 0) {
            state.SkipWithError("the report could not be made");
            return;
        }
        benchmark::DoNotOptimize(report.subjects.data());
    }
    best.Report(state);
    state.counters["answers"] = report.answers;
    state.counters["subjects"] = static_cast<double>(report.subjects.size());
}

void BM_PlainSelect(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(gFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        sqlite3_close(db);
        return;
    }
    const std::string sql =
        "SELECT " + std::string(vexamo::kAnswerColumns) + " FROM answers WHERE user_name = ?";
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot prepare the SELECT");
        sqlite3_close(db);
        return;
    }
    long rows = 0;
    Best best;
    for (auto _ : state) {
        best.Time([&] {
            sqlite3_reset(select);
            sqlite3_bind_text(select, 1, kUser, -1, SQLITE_STATIC);
            std::size_t bytes = 0;
            rows = 0;
            while (sqlite3_step(select) == SQLITE_ROW) {
                for (int c = 0; c < vexamo::kAnswerColumnCount; ++c) {
                    benchmark::DoNotOptimize(sqlite3_column_text(select, c));
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(select, c));
                }
                ++rows;
            }
            benchmark::DoNotOptimize(bytes);
        });
    }
    best.Report(state);
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_finalize(select);
    sqlite3_close(db);
}

BENCHMARK(BM_WeakPoints)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const vexamo::bench::ScratchFolder folder("vexamo-bench-weak");
    if (!folder.ok())
        return 1;
    gFile = folder.Path() / "Vexamo aprendizaje.sqlite";
    {
        auto opened = vexamo::OpenSqliteStore(gFile);
        if (opened.status != vexamo::StoreOpenStatus::Ok ||
            !Fill(*opened.store, kUser, kAnswers, 1) ||
            !Fill(*opened.store, "Luis", kOtherAnswers, 2)) {
            std::fprintf(stderr, "cannot fill the database: %s\n", opened.message.c_str());
            return 1;
        }
    }
    for (int s = 0; s < kSubjects; ++s)
        gExam.push_back({SubjectName(s), 1 + s % 5});

    vexamo::bench::FigureCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double weak = collector.Seconds("BM_WeakPoints");
    const double select = collector.Seconds("BM_PlainSelect");
    const double weakCpu = collector.Counter("BM_WeakPoints", "best_cpu_ms");
    const double selectCpu = collector.Counter("BM_PlainSelect", "best_cpu_ms");
    if (weak > 0 && select > 0 && selectCpu > 0)
        std::printf("\"Puntos débiles\" of a user with %d answers over %d subjects: %.2f ms (best "
                    "processor time %.2f ms); one plain SELECT of those rows: %.2f ms (%.2f ms); "
                    "ratio %.2f (goal <= 2); processor-time ratio %.2f\n",
                    kAnswers, kSubjects, weak * 1e3, weakCpu, select * 1e3, selectCpu,
                    weak / select, weakCpu / selectCpu);
    benchmark::Shutdown();
    return 0;
}
