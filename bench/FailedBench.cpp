// Drawing a "Preguntas falladas" test of 200 questions for a user with 20,000 failed questions
// over a bank of 128 subjects of 5,000 questions, each figure beside an anchor measured in the
// same run on the same files.
//
//   bench_failed [--benchmark_filter=...]
//
// BM_DrawFailedFoundInPlace: the failed questions are where they were answered; the draw counts
// the failed set of every subject (one query), fetches the members it picks (one query) and
// checks each one's record.
// BM_DrawFailedKeysStored: every failed question has moved by one since (its number is stale),
// its subject's keys stored: each one drawn is found beside its old number, among the records
// read with it; the few beyond the reach (the last question, moved to 0) are looked up among
// the stored keys.
// BM_DrawFailedFirstTime: moved by one, and no keys stored: found the same way; a subject would
// be read and hashed whole, and its keys stored, only for a question beyond the reach.
// Anchors: BM_ReadEveryIndex (each index file read once, whole) for the first two,
// BM_ReadEveryQuestionFile (each question file read once, whole) for the third.
// BM_ReadUserRows is not an anchor: the user's rows of the 128 subjects read through the store,
// which the draw used to compute the failed set from and no longer reads.

#include "BenchSupport.h"
#include "learning/FailedTest.h"
#include "learning/SqliteStore.h"
#include "learning/SubjectKeys.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace vexamo;

constexpr int kSubjects = 128;
constexpr std::uint32_t kQuestions = 5000;
constexpr int kFailed = 20'000;
constexpr const char* kUser = "ana";

void PutLE32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Bank {
    fs::path folder;
    std::vector<FailedSubject> subjects;
    std::unique_ptr<LearningStore> store;
    std::vector<AnswerRow> rows; // the failed answers, as recorded
};
Bank* gBank = nullptr;

// The assembly benchmark's bank: short records, each question file with its index.
bool BuildBank(Bank& bank) {
    for (int s = 0; s < kSubjects; ++s) {
        const std::string name = "Materia " + std::to_string(s);
        const fs::path dir = bank.folder / name;
        fs::create_directories(dir);
        SubjectPaths p{dir / (name + ".txt"), dir / "Off_Materia.bin", {}};
        std::string file, index;
        PutLE32(index, kQuestions);
        for (std::uint32_t q = 0; q < kQuestions; ++q) {
            PutLE32(index, static_cast<std::uint32_t>(file.size()));
            file += "\xBFPregunta " + std::to_string(q) + " de la materia " + std::to_string(s) +
                    "?\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=a\r\n\r\n";
        }
        std::ofstream(p.questionFile, std::ios::binary)
            .write(file.data(), static_cast<std::streamsize>(file.size()));
        std::ofstream(p.indexFile, std::ios::binary)
            .write(index.data(), static_cast<std::streamsize>(index.size()));
        bank.subjects.push_back({s, name, p});
    }
    auto opened = OpenSqliteStore(bank.folder / "Vexamo aprendizaje.sqlite");
    if (opened.status != StoreOpenStatus::Ok) {
        std::fprintf(stderr, "%s\n", opened.message.c_str());
        return false;
    }
    bank.store = std::move(opened.store);

    // 20,000 distinct questions answered wrong, spread over every subject.
    std::mt19937 rng(2024);
    std::vector<std::uint32_t> picks(static_cast<std::size_t>(kSubjects) * kQuestions);
    for (std::uint32_t i = 0; i < picks.size(); ++i)
        picks[i] = i;
    std::shuffle(picks.begin(), picks.end(), rng);
    picks.resize(kFailed);
    std::vector<std::optional<SubjectKeys>> keys(kSubjects);
    const std::int64_t start = 1'767'268'800'000;
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const int s = static_cast<int>(picks[i] / kQuestions);
        const std::uint32_t q = picks[i] % kQuestions;
        if (!keys[static_cast<std::size_t>(s)])
            keys[static_cast<std::size_t>(s)] = ComputeSubjectKeys(bank.subjects[s].paths);
        AnswerRow row;
        row.id = NewUuid();
        row.user = kUser;
        row.questionKey = keys[static_cast<std::size_t>(s)]->keys[q];
        row.subject = bank.subjects[static_cast<std::size_t>(s)].name;
        row.examType = "Examen general";
        row.questionNumber = static_cast<std::int32_t>(q);
        row.testId = "test " + std::to_string(i / 200);
        row.position = static_cast<std::int32_t>(i % 200);
        row.right = 'A';
        row.chosen = 'B';
        row.seconds = 10;
        row.answeredAtMs = start + static_cast<std::int64_t>(i) * 1000;
        bank.rows.push_back(std::move(row));
    }
    return bank.store->Record(bank.rows);
}

// Moves every recorded answer's number on by one (as if a question had been put in front) or
// back, with the same ids replaced.
void SetHints(Bank& bank, bool stale) {
    bank.store->DeleteUser(kUser);
    std::vector<AnswerRow> rows = bank.rows;
    for (AnswerRow& row : rows) {
        row.id = NewUuid();
        if (stale)
            row.questionNumber = static_cast<std::int32_t>((row.questionNumber + 1) % kQuestions);
    }
    bank.store->Record(rows);
}

// Keys stored for every subject (fresh), or none usable (stamps that match no file).
void SetStoredKeys(Bank& bank, bool fresh) {
    for (const FailedSubject& s : bank.subjects) {
        if (fresh) {
            KeysOfSubject(bank.store.get(), s.name, s.paths);
        } else {
            SubjectKeys none;
            bank.store->SaveSubjectKeys(s.name, none);
        }
    }
}

void Draw(benchmark::State& state, bool stale, bool keysStored) {
    Bank& bank = *gBank;
    SetHints(bank, stale);
    SetStoredKeys(bank, keysStored);
    FailedTestOptions options;
    options.user = kUser;
    options.subjects = bank.subjects;
    options.target = 200;
    TestPlan plan;
    std::uint32_t seed = 1;
    double keyed = 0;
    for (auto _ : state) {
        if (!keysStored) {
            state.PauseTiming();
            SetStoredKeys(bank, false);
            state.ResumeTiming();
        }
        Mt19937Random random(seed++);
        const FailedDrawResult result = DrawFailedTest(*bank.store, options, random, plan);
        if (!result.ok() || result.drawn != 200 || result.failed != kFailed) {
            state.SkipWithError("the draw did not give 200 of 20,000 failed questions");
            return;
        }
        keyed += result.subjectsKeyed;
    }
    state.counters["subjects_keyed"] = keyed / static_cast<double>(state.iterations());
}

void BM_DrawFailedFoundInPlace(benchmark::State& state) {
    Draw(state, false, true);
}
void BM_DrawFailedKeysStored(benchmark::State& state) {
    Draw(state, true, true);
}
void BM_DrawFailedFirstTime(benchmark::State& state) {
    Draw(state, true, false);
}

std::size_t ReadWhole(const fs::path& path, std::vector<char>& buffer) {
    std::size_t total = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += static_cast<std::size_t>(n);
    ::close(fd);
    return total;
}

void BM_ReadEveryIndex(benchmark::State& state) {
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const FailedSubject& s : gBank->subjects)
            bytes += ReadWhole(s.paths.indexFile, buffer);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_ReadEveryQuestionFile(benchmark::State& state) {
    std::vector<char> buffer(1024 * 1024);
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const FailedSubject& s : gBank->subjects)
            bytes += ReadWhole(s.paths.questionFile, buffer);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_ReadUserRows(benchmark::State& state) {
    SetHints(*gBank, false);
    RowQuery query;
    query.user = kUser;
    for (const FailedSubject& s : gBank->subjects)
        query.subjects.push_back(s.name);
    std::vector<AnswerRow> rows;
    for (auto _ : state) {
        if (!gBank->store->Rows(query, rows) || rows.size() != kFailed) {
            state.SkipWithError("the rows could not be read");
            return;
        }
    }
}

BENCHMARK(BM_ReadEveryIndex)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReadUserRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawFailedFoundInPlace)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawFailedKeysStored)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadEveryQuestionFile)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DrawFailedFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const bench::ScratchFolder folder("vexamo-bench-failed");
    if (!folder.ok())
        return 1;
    Bank bank;
    bank.folder = folder.Path();
    if (!BuildBank(bank))
        return 1;
    gBank = &bank;

    bench::FigureCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double indexes = collector.Seconds("BM_ReadEveryIndex");
    const double files = collector.Seconds("BM_ReadEveryQuestionFile");
    const auto report = [&](const char* what, const char* key, const char* anchorName,
                            double anchor) {
        const double figure = collector.Seconds(key);
        if (figure > 0 && anchor > 0)
            std::printf("%s: %.3f ms; %s: %.3f ms; ratio %.2f (goal <= 2)\n", what, figure * 1e3,
                        anchorName, anchor * 1e3, figure / anchor);
    };
    report("Preguntas falladas, 200 of 20,000 failed, found where answered",
           "BM_DrawFailedFoundInPlace", "every index file read once", indexes);
    report("Preguntas falladas, 200 of 20,000 failed, moved, keys stored",
           "BM_DrawFailedKeysStored", "every index file read once", indexes);
    report("Preguntas falladas, 200 of 20,000 failed, moved, keys computed the first time",
           "BM_DrawFailedFirstTime", "every question file read once", files);
    const double rows = collector.Seconds("BM_ReadUserRows");
    if (rows > 0 && indexes > 0)
        std::printf("For comparison, the user's 20,000 rows read through the store (which the "
                    "draw no longer reads): %.3f ms (%.1f x the index files)\n",
                    rows * 1e3, rows / indexes);
    benchmark::Shutdown();
    gBank = nullptr;
    return 0;
}
