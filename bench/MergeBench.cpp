// The core merge of a .mtr file into a subject, N existing questions and M = N incoming ones,
// 0 %, 50 % or 100 % of them repeats that differ only in letter case. The anchor, measured in
// the same run on the same question files: LC_ALL=C awk folding every question of both files
// into one key and printing the keys of the incoming file that the subject lacks; its line
// count must equal the number the merge added.

#include "bank/Catalogue.h"
#include "bank/SubjectMerge.h"
#include "mtr/MtrFile.h"
#include "platform/Files.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Three sizes times three repeat shares make nine cases; each one is built once and run by both
// benchmarks.
const std::vector<int> kSizes = {1000, 10000, 100000};
const std::vector<int> kRepeats = {0, 50, 100};

fs::path gRoot;

// Each record is the question, four answer lines, "=B" for the right one, then an empty line, all
// ended with CRLF; the empty line is what the awk record separator splits on.
std::string Record(const std::string& question) {
    return question + "\r\nLa primera respuesta posible\r\nLa segunda respuesta posible\r\n"
                      "Una tercera respuesta\r\nY la cuarta respuesta\r\n=B\r\n\r\n";
}

// Swaps only ASCII letters, so "Pregunta 5" becomes "pREGUNTA 5"; other bytes are left as they
// are.
std::string SwapCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return text;
}

struct Case {
    fs::path folder;                             // the data folder as it starts
    fs::path mtr;                                // the incoming file
    fs::path incoming;                           // its question section alone, for awk
    // Filled at the end of Make, after the setup, and used by Restore to put every file back
    // before each iteration.
    std::map<std::string, std::string> original; // relative path -> bytes
};

// Keyed by (N, repeat percent), the same pair the benchmarks receive as range(0) and range(1).
std::map<std::pair<int, int>, Case> gCases;

// Gives "1000/50" for N 1000 at 50 %, the suffix that names the benchmark run in the collector, as
// in "BM_Merge/1000/50".
std::string Key(int n, int repeats) {
    return std::to_string(n) + "/" + std::to_string(repeats);
}

Case Make(int n, int repeats) {
    Case c;
    c.folder = gRoot / ("data-" + std::to_string(n) + "-" + std::to_string(repeats));
    fs::create_directories(c.folder);
    vexamo::Catalogue catalogue(c.folder);
    catalogue.LoadOrCreate();
    catalogue.AddSubject("Materia", 0);
    // Both indexes start with four zero bytes kept for the question count, which is written in
    // once the records are known.
    std::string existing, index(4, '\0'), incoming, incomingIndex(4, '\0');
    std::vector<std::string> questions;
    for (int i = 0; i < n; ++i) {
        const std::string q = "Pregunta " + std::to_string(i) +
                              " del banco: cual de estas "
                              "afirmaciones sobre el tema " +
                              std::to_string(i % 97) + " es cierta?";
        questions.push_back(q);
        char word[4];
        // Each index entry is the record's byte offset in the file, little-endian, taken before
        // the record is appended.
        vexamo::PutLE32(word, static_cast<std::uint32_t>(existing.size()));
        index.append(word, 4);
        existing += Record(q);
    }
    vexamo::PutLE32(index.data(), static_cast<std::uint32_t>(n));
    // With N 1000 at 50 %, repeated is 500, so incoming questions 0 to 499 are repeats and 500 to
    // 999 are new.
    const int repeated = n * repeats / 100;
    for (int j = 0; j < n; ++j) {
        // 7919 shares no factor with 1000, 10000 or 100000, so j * 7919 % n never repeats for j <
        // n and the repeats are distinct and scattered; j * 7919 stays below 2^31 for every size
        // here.
        const std::string q = j < repeated
                                  ? SwapCase(questions[static_cast<std::size_t>(j * 7919 % n)])
                                  : "Nueva pregunta " + std::to_string(j) +
                                        ": que afirmacion sobre el asunto " +
                                        std::to_string(j % 89) + " es la correcta?";
        char word[4];
        vexamo::PutLE32(word, static_cast<std::uint32_t>(incoming.size()));
        incomingIndex.append(word, 4);
        incoming += Record(q);
    }
    vexamo::PutLE32(incomingIndex.data(), static_cast<std::uint32_t>(n));
    vexamo::WriteFileAtomically(catalogue.QuestionFile(0), existing, fs::perms(0644));
    vexamo::WriteFileAtomically(catalogue.IndexFile(0), index, fs::perms(0644));
    catalogue.SetQuestionCount(0, static_cast<std::uint32_t>(n));
    c.mtr = gRoot / ("in-" + std::to_string(n) + "-" + std::to_string(repeats) + ".mtr");
    // The .txt beside the .mtr holds the incoming question section alone, for awk to read as its
    // second file.
    c.incoming = c.mtr;
    c.incoming.replace_extension(".txt");
    vexamo::WriteFileAtomically(
        c.mtr,
        vexamo::BuildMtr(vexamo::SubjectRecord::Make("Materia", static_cast<std::uint32_t>(n)),
                         incomingIndex, incoming),
        fs::perms(0644));
    vexamo::WriteFileAtomically(c.incoming, incoming, fs::perms(0644));
    // Every regular file under the data folder, including those the catalogue wrote, is
    // snapshotted by its relative path.
    for (const auto& e : fs::recursive_directory_iterator(c.folder))
        if (e.is_regular_file())
            c.original[fs::relative(e.path(), c.folder).string()] =
                *vexamo::ReadWholeFile(e.path());
    return c;
}

void Restore(const Case& c) {
    for (const auto& [rel, bytes] : c.original) {
        // Each snapshotted file is truncated and rewritten with its original bytes; files not in
        // the snapshot are left as they are.
        std::ofstream out(c.folder / rel, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

void BM_Merge(benchmark::State& state) {
    const Case& c = gCases.at({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    std::uint32_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Restoring and reloading the catalogue are untimed, so every iteration merges into the
        // same starting subject.
        Restore(c);
        vexamo::Catalogue catalogue(c.folder);
        catalogue.LoadCatalogue();
        state.ResumeTiming();
        vexamo::SubjectMerge merge(catalogue, 0);
        if (!StartMerge(merge, c.mtr) || !merge.Run()) {
            state.SkipWithError(merge.Error().c_str());
            break;
        }
        // Kept from the last iteration and reported as a counter; main compares it with the
        // anchor's line count.
        added = merge.Added();
    }
    state.counters["added"] = added;
}

// Folds a-z (LC_ALL=C toupper), one line per key; the keys of the second file not in the first.
const char* kAwk = "LC_ALL=C awk 'BEGIN { RS = \"\\r\\n\\r\\n\" } "
                   "NR == FNR { k = toupper($0); gsub(/\\r\\n/, \"|\", k); seen[k] = 1; next } "
                   "{ k = toupper($0); gsub(/\\r\\n/, \"|\", k); if (!(k in seen)) print k }' ";

void BM_AwkAnchor(benchmark::State& state) {
    const Case& c = gCases.at({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    // The subject's question file, at the path this merge setup writes for the subject "Materia".
    const fs::path subject = c.folder / "Materia" / "Materia.txt";
    const std::string command =
        std::string(kAwk) + "'" + subject.string() + "' '" + c.incoming.string() + "'";
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Restored as well, so awk reads the subject file as it was before any merge.
        Restore(c);
        state.ResumeTiming();
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("cannot run awk");
            break;
        }
        lines = 0;
        char buffer[1 << 16];
        std::size_t n;
        // Each key printed ends with a newline, so counting newlines counts the keys the subject
        // lacks.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            for (std::size_t i = 0; i < n; ++i)
                lines += buffer[i] == '\n';
        // A nonzero status from pclose, such as awk failing, ends the run with an error.
        if (::pclose(pipe) != 0) {
            state.SkipWithError("awk failed");
            break;
        }
    }
    state.counters["added"] = static_cast<double>(lines);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes)
        for (int r : kRepeats)
            b->Args({n, r});
    // A fixed five iterations per case, across all nine (N, repeat) pairs.
    b->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK(BM_Merge)->Apply(Sizes);
BENCHMARK(BM_AwkAnchor)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const vexamo::bench::ScratchFolder folder("vexamo-bench-merge");
    if (!folder.ok())
        return 1;
    gRoot = folder.Path();
    // All nine cases, up to 100,000 questions each, are written before anything is timed.
    for (int n : kSizes)
        for (int r : kRepeats)
            gCases.emplace(std::make_pair(n, r), Make(n, r));

    vexamo::bench::FigureCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\n%8s %8s %12s %12s %7s %10s %12s\n", "N=M", "repeats", "merge ms", "awk ms",
                "ratio", "added", "merge ns/q");
    int status = 0;
    for (int n : kSizes) {
        for (int r : kRepeats) {
            const std::string key = Key(n, r);
            const double merge = collector.Seconds("BM_Merge/" + key);
            const double awk = collector.Seconds("BM_AwkAnchor/" + key);
            // A case missing from either benchmark, for example when a filter left it out, prints
            // no row.
            if (merge <= 0 || awk <= 0)
                continue;
            const double added = collector.Counter("BM_Merge/" + key, "added");
            const double expected = collector.Counter("BM_AwkAnchor/" + key, "added");
            // ns per question divides by 2N because N existing plus M = N incoming are merged: 50
            // ms at N 10000 prints 2500.0.
            std::printf("%8d %7d%% %12.2f %12.2f %7.2f %10.0f %12.1f%s\n", n, r, merge * 1e3,
                        awk * 1e3, merge / awk, added, merge * 1e9 / (2.0 * n),
                        added == expected ? "" : "  (awk found a different number!)");
            // Any mismatch makes the program exit with status 1 once the table is printed.
            if (added != expected)
                status = 1;
        }
    }
    std::printf("goal: ratio <= 2 at every size; ns per question (N + M) about constant\n");
    benchmark::Shutdown();
    return status;
}
