// Subject files at scale: the index rebuild against a plain read of the same question file,
// and the peak memory of the rebuild and of a block-by-block scan for a 5 MB and a 50 MB
// subject, which must not grow with the subject.

#include "bank/SubjectFiles.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
namespace fs = std::filesystem;
using vexamo::SubjectPaths;

// Set in main from the scratch folder before any subject is made.
fs::path gFolder;
std::map<int, SubjectPaths> gSubjects; // by size in MB

// A question file of about `megabytes` MB of records of varied lengths.
SubjectPaths MakeSubject(int megabytes) {
    const fs::path dir = gFolder / ("Materia" + std::to_string(megabytes));
    fs::create_directories(dir);
    SubjectPaths paths{dir / "Materia.txt", dir / "Off_Materia.bin"};
    std::ofstream out(paths.questionFile, std::ios::binary);
    // The size in bytes is megabytes × 2^20; 5 gives 5,242,880, and the last record makes the file
    // slightly longer.
    const std::size_t target = static_cast<std::size_t>(megabytes) << 20;
    std::uint32_t seed = 12345;
    // A linear congruential step; dropping the low 8 bits before the modulo avoids their short
    // cycles, and the fixed seed makes the files the same in every run.
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    const std::string words[] = {"ley ",
                                 "art\xED"
                                 "culo ",
                                 "plazo ",
                                 "recurso ",
                                 "\xF3rgano ",
                                 "procedimiento ",
                                 "de ",
                                 "la ",
                                 "el ",
                                 "administraci\xF3n "};
    std::string record;
    std::size_t written = 0;
    while (written < target) {
        record.clear();
        // Writes minWords plus 0 to spread − 1 words, then CRLF: statements get 8 to 37 words and
        // answers 2 to 13.
        auto line = [&](std::uint32_t minWords, std::uint32_t spread) {
            for (std::uint32_t w = minWords + next(spread); w > 0; --w)
                record += words[next(10)];
            record += "\r\n";
        };
        line(8, 30);
        // One question in four (next(4) == 0) gets five answers.
        const int answers = next(4) == 0 ? 5 : 4;
        for (int a = 0; a < answers; ++a)
            line(2, 12);
        record += '=';
        // The key letter always names one of the answers written, A to D or A to E.
        record += static_cast<char>('A' + next(static_cast<std::uint32_t>(answers)));
        record += "\r\n\r\n";
        out << record;
        written += record.size();
    }
    // The file is closed first so that the index is built from the complete, flushed question
    // file.
    out.close();
    vexamo::RebuildIndexFile(paths);
    return paths;
}

// Returns the number after "field:" in /proc/self/status (kB for VmRSS and VmHWM), with atol
// skipping the padding, or -1 when the field is not there.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

// Peak resident memory added by `work`: the high-water mark is reset to the current size
// first (clear_refs "5"), so earlier peaks of the process do not hide the figure.
template <typename Work> long PeakGrowthKb(Work&& work) {
    {
        // The inner scope closes the stream, so the reset is written before VmRSS is read.
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const long before = StatusKb("VmRSS");
    work();
    // The peak reached during work minus the resident size just before it, e.g. 9,000 kB − 8,200
    // kB gives 800 kB.
    return StatusKb("VmHWM") - before;
}

std::uint64_t FileSize(const SubjectPaths& p) {
    return fs::file_size(p.questionFile);
}

// The subject whose size in MB is the benchmark's argument.
const SubjectPaths& SubjectOf(const benchmark::State& state) {
    // at() throws for a size other than the 5 and 50 MB subjects made in main.
    return gSubjects.at(static_cast<int>(state.range(0)));
}

void BM_PlainRead(benchmark::State& state) {
    const SubjectPaths& p = SubjectOf(state);
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        const int fd = ::open(p.questionFile.c_str(), O_RDONLY);
        std::uint64_t sum = 0;
        ssize_t n;
        // Adding the last byte of each chunk gives the reads a result the compiler must keep.
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            sum += buffer[n - 1];
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize(p)));
}

void BM_RebuildIndex(benchmark::State& state) {
    const SubjectPaths& p = SubjectOf(state);
    std::uint32_t count = 0;
    for (auto _ : state)
        count = vexamo::RebuildIndexFile(p).value_or(0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize(p)));
    state.counters["questions"] = count;
}

// Walks the subject one block at a time through a single buffer of kQuestionBlockCapacity bytes,
// advancing by the questions each block held, so memory is bounded by the buffer and not by the
// file; returns how many questions it passed.
std::uint32_t ScanBlocks(const SubjectPaths& p) {
    const std::uint32_t count = vexamo::IndexCount(p);
    std::vector<char> buffer(vexamo::kQuestionBlockCapacity);
    std::uint32_t first = 0;
    while (first < count) {
        const auto block = vexamo::ReadQuestionBlock(p, first, count, std::span<char>(buffer));
        benchmark::DoNotOptimize(buffer.data());
        first += block.questions;
    }
    return first;
}

void BM_RebuildIndexPeakMemory(benchmark::State& state) {
    const SubjectPaths& p = SubjectOf(state);
    long peak = 0;
    for (auto _ : state)
        peak = std::max(peak, PeakGrowthKb([&] { vexamo::RebuildIndexFile(p); }));
    state.counters["peak_kB"] = static_cast<double>(peak);
    // MB reports the real file size in whole MB, for checking that peak_kB stays flat between the
    // 5 and 50 MB subjects.
    state.counters["MB"] = static_cast<double>(FileSize(p) >> 20);
}

void BM_ScanBlocksPeakMemory(benchmark::State& state) {
    const SubjectPaths& p = SubjectOf(state);
    long peak = 0;
    std::uint32_t questions = 0;
    for (auto _ : state)
        peak = std::max(peak, PeakGrowthKb([&] { questions = ScanBlocks(p); }));
    state.counters["peak_kB"] = static_cast<double>(peak);
    state.counters["questions"] = questions;
}

// Anchor for the memory figures: loading the whole file, which the subject files never do,
// shows that the meter sees memory that grows with the subject.
void BM_WholeFilePeakMemory(benchmark::State& state) {
    const SubjectPaths& p = SubjectOf(state);
    long peak = 0;
    for (auto _ : state) {
        // Reading the whole file into one string must grow by about the file's size, which shows
        // that the meter catches growth.
        peak = std::max(peak, PeakGrowthKb([&] {
                            std::ifstream in(p.questionFile, std::ios::binary);
                            std::string all((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
                            benchmark::DoNotOptimize(all.data());
                        }));
    }
    state.counters["peak_kB"] = static_cast<double>(peak);
}

BENCHMARK(BM_PlainRead)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildIndex)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);
// A fixed 3 iterations, because each iteration rebuilds the whole index file.
BENCHMARK(BM_RebuildIndexPeakMemory)->Arg(5)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBlocksPeakMemory)->Arg(5)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFilePeakMemory)->Arg(5)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The folder lives until main returns, after Shutdown, so every benchmark can read the
    // subjects.
    const vexamo::bench::ScratchFolder folder("vexamo-bench-bank");
    if (!folder.ok())
        return 1;
    gFolder = folder.Path();
    // Both subjects and their indexes are built before any benchmark runs, so generation is never
    // timed.
    gSubjects[5] = MakeSubject(5);
    gSubjects[50] = MakeSubject(50);

    vexamo::bench::FigureCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // Figures are looked up under "function/argument" keys; a benchmark that was filtered out
    // gives 0 and skips its summary line.
    const double plain = collector.Counter("BM_PlainRead/50", "bytes_per_second");
    const double rebuild = collector.Counter("BM_RebuildIndex/50", "bytes_per_second");
    // The ratio is rebuild speed over plain read speed; 0.30 means the rebuild reaches 30% of the
    // speed of a plain read.
    if (plain > 0 && rebuild > 0)
        std::printf(
            "RebuildIndex 50 MB: %.0f MB/s; plain read: %.0f MB/s; ratio %.2f (goal >= 0.30)\n",
            rebuild / 1e6, plain / 1e6, rebuild / plain);
    // Fetches peak_kB for one benchmark and subject size, or 0 if that run is missing.
    auto peak = [&](const char* bench, int mb) {
        return collector.Counter(std::string(bench) + "/" + std::to_string(mb), "peak_kB");
    };
    const std::pair<const char*, const char*> memoryLines[] = {
        {"Peak memory growth, RebuildIndex", "BM_RebuildIndexPeakMemory"},
        {"Peak memory growth, ReadQuestionBlock scan", "BM_ScanBlocksPeakMemory"},
        {"Anchor, whole file loaded", "BM_WholeFilePeakMemory"},
    };
    for (const auto& [label, bench] : memoryLines)
        std::printf("%s: 5 MB subject %.0f kB, 50 MB subject %.0f kB\n", label, peak(bench, 5),
                    peak(bench, 50));
    benchmark::Shutdown();
    return 0;
}
