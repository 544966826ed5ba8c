// RecordResult on a users file of 1,000 users with 50 results each, beside its floor measured
// in the same run on the same file: one decryption plus one encryption of the whole file.
// A second fixture holds 53 results per user, so that each result grows the user's area.

#include "users/UsersFile.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int kUsers = 1000;

fs::path gFolder;

// `kUsers` users, "usuario0" onwards, with `results` entries each.
std::string PlainUsers(int results) {
    std::vector<std::string> names;
    for (int u = 0; u < kUsers; ++u)
        names.push_back("usuario" + std::to_string(u));
    return vexamo::bench::PlainUsersFile(names, results);
}

fs::path WriteUsersFile(const std::string& plain, const char* name) {
    const fs::path file = gFolder / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << vexamo::TripleDESEncrypt(plain, vexamo::UsersFileKey());
    return file;
}

std::map<int, fs::path> gFiles; // by results per user

void RunRecordResult(benchmark::State& state) {
    const int results = static_cast<int>(state.range(0));
    const fs::path file = WriteUsersFile(PlainUsers(results), "Vexamousers.bin");
    vexamo::TArchivoVexamousers users;
    users.OpenUsersFile(file);
    int u = 0;
    for (auto _ : state) {
        // A different user each time, so that with 53 results each call grows an area.
        if (!users.RecordResult("usuario" + std::to_string(u), 40, 30, 5)) {
            state.SkipWithError("RecordResult failed");
            break;
        }
        u = (u + 1) % kUsers;
    }
    state.counters["file_kB"] = static_cast<double>(fs::file_size(file)) / 1024.0;
}

// The floor: decrypting the file once and encrypting it once, in memory.
void RunFloor(benchmark::State& state) {
    const int results = static_cast<int>(state.range(0));
    const std::string encrypted =
        vexamo::TripleDESEncrypt(PlainUsers(results), vexamo::UsersFileKey());
    for (auto _ : state) {
        const std::string plain = vexamo::TripleDESDecrypt(encrypted, vexamo::UsersFileKey());
        benchmark::DoNotOptimize(vexamo::TripleDESEncrypt(plain, vexamo::UsersFileKey()).size());
    }
    state.counters["file_kB"] = static_cast<double>(encrypted.size()) / 1024.0;
}

void BM_RecordResult(benchmark::State& state) {
    RunRecordResult(state);
}
void BM_DecryptPlusEncrypt(benchmark::State& state) {
    RunFloor(state);
}

BENCHMARK(BM_RecordResult)->Arg(50)->Arg(53)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_DecryptPlusEncrypt)->Arg(50)->Arg(53)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const vexamo::bench::ScratchFolder folder("vexamo-bench-users");
    if (!folder.ok())
        return 1;
    gFolder = folder.Path();
    vexamo::bench::FigureCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    for (const char* results : {"50", "53"}) {
        const double ours = collector.Seconds(std::string("BM_RecordResult/") + results);
        const double floor = collector.Seconds(std::string("BM_DecryptPlusEncrypt/") + results);
        if (ours > 0 && floor > 0)
            std::printf(
                "RecordResult, 1000 users with %s results: %.2f ms; decrypt + encrypt floor "
                "%.2f ms; ratio %.2f (goal <= 3)\n",
                results, ours * 1e3, floor * 1e3, ours / floor);
    }
    benchmark::Shutdown();
    return 0;
}
