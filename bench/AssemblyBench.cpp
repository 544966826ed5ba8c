// Test assembly at scale, each figure beside an anchor measured in the same run on the same
// data, and the ratio of the two.
//
//   bench_assembly [--benchmark_filter=...]
//
// BM_Filter*: topic filter throughput over a generated 50 MB subject, beside grep run on the
// same file with the same topics (the anchor). Counters: ours_MBps, grep_MBps and ratio (ours /
// grep) from the best elapsed time of each; the same from processor time (ours_cpu_MBps,
// grep_cpu_MBps, cpu_ratio), which a machine busy with other work disturbs less; matches (ours)
// and grep_lines.
//
// BM_AssembleGeneralNoRepeat: AssembleTest of a 200-question general test with "Repetir
// preguntas lo menos posible" over a generated bank of 128 subjects of 5,000 questions, half
// of them flagged, beside the time to read every index file of the bank once (the anchor).
// Counters: assemble_ms and read_indexes_ms (best elapsed times), ratio (assemble / read), the
// same from processor time (cpu_ratio), and index_lookups per assembly.

#include "practice/TestAssembly.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vexamo::SubjectPaths;

// The generator appends whole question records until the file reaches this size, so the file ends
// slightly past it; the 4096 extra bytes reserved below absorb that last record.
constexpr std::size_t kTargetBytes = 50u * 1024 * 1024;

// Appends v as four bytes, least significant first, so 0x01020304 becomes 04 03 02 01; both
// benches build index files from these values: the question count, then one value per question.
void PutLE32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A subject of ~50 MB: sentences of common Spanish words (Windows-1252), a few questions with
// the topic words in their statement or answers.
struct Subject {
    // The folder name carries the process id, so two runs at once on the same machine write to
    // different folders.
    Subject() {
        folder = fs::temp_directory_path() / ("vexamo-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        paths = {folder / "Materia.txt", folder / "Off_Materia.bin"};
        const std::vector<std::string> words = {"el",
                                                "la",
                                                "de",
                                                "que",
                                                "y",
                                                "en",
                                                "los",
                                                "del",
                                                "se",
                                                "las",
                                                "por",
                                                "un",
                                                "para",
                                                "con",
                                                "no",
                                                "una",
                                                "su",
                                                "al",
                                                "lo",
                                                "como",
                                                "m\xE1s",
                                                "pero",
                                                "sus",
                                                "le",
                                                "ya",
                                                "o",
                                                "este",
                                                "s\xED",
                                                "porque",
                                                "esta",
                                                "entre",
                                                "cuando",
                                                "muy",
                                                "sin",
                                                "sobre",
                                                "tambi\xE9n",
                                                "me",
                                                "hasta",
                                                "hay",
                                                "donde",
                                                "quien",
                                                "desde",
                                                "todo",
                                                "nos",
                                                "durante",
                                                "todos",
                                                "uno",
                                                "ley",
                                                "art\xED"
                                                "culo",
                                                "derecho",
                                                "Estado",
                                                "Gobierno",
                                                "Cortes",
                                                "tribunal",
                                                "recurso",
                                                "plazo",
                                                "procedimiento",
                                                "administraci\xF3n",
                                                "ciudadanos",
                                                "p\xFA"
                                                "blico",
                                                "norma",
                                                "reglamento",
                                                "competencia",
                                                "municipio"};
        // The fixed seed makes every run generate the same subject, so matches and grep_lines can
        // be compared between runs.
        std::mt19937 rng(12345);
        // Joins n words, each drawn uniformly from the list, with single spaces between them and
        // no trailing space.
        auto sentence = [&](int n) {
            std::string s;
            for (int i = 0; i < n; ++i) {
                if (i)
                    s += ' ';
                s += words[rng() % words.size()];
            }
            return s;
        };
        std::string file, index;
        file.reserve(kTargetBytes + 4096);
        std::vector<std::uint32_t> offsets;
        // Each pass appends one question record, and its start offset is taken before anything is
        // appended, so each offset points at the record's first byte.
        while (file.size() < kTargetBytes) {
            offsets.push_back(static_cast<std::uint32_t>(file.size()));
            std::string q(1, '\xBF');
            // Statements are 14 to 25 words long (14 plus 0 to 11).
            q += sentence(14 + static_cast<int>(rng() % 12));
            // The word list contains none of the topic words, so these two suffixes (each on about
            // 1 statement in 100) and the answer suffix below are the only places the topics
            // appear.
            const unsigned r = rng() % 100;
            if (r == 0)
                q += " de la CONSTITUCI\xD3N";
            if (r == 1)
                q += " de la Corona";
            q += "?";
            file += q;
            file += "\r\n";
            // Three questions in four get 4 answers; the rest (rng() % 4 == 0) get 5.
            const int answers = rng() % 4 ? 4 : 5;
            for (int a = 0; a < answers; ++a) {
                std::string ans = sentence(4 + static_cast<int>(rng() % 6));
                // About 1 answer in 200 carries the topic word; BM_FilterFoldedStatementOnly, with
                // includeAnswers false, should not count these.
                if (rng() % 200 == 0)
                    ans += " Constituci\xF3n";
                file += ans;
                file += "\r\n";
            }
            // The record ends with an answer key line of '=' and a letter from a to d, then an
            // empty line.
            file += '=';
            file += static_cast<char>('a' + rng() % 4);
            file += "\r\n\r\n";
        }
        // The index is the question count followed by the 32-bit start offsets in file order; a 50
        // MB file keeps every offset within 32 bits.
        PutLE32(index, static_cast<std::uint32_t>(offsets.size()));
        for (std::uint32_t o : offsets)
            PutLE32(index, o);
        // Each temporary ofstream is flushed and closed at the end of its statement, so both files
        // are complete before any benchmark opens them.
        std::ofstream(paths.questionFile, std::ios::binary)
            .write(file.data(), static_cast<std::streamsize>(file.size()));
        std::ofstream(paths.indexFile, std::ios::binary)
            .write(index.data(), static_cast<std::streamsize>(index.size()));
        // bytes feeds the MB/s rates, and count is the question count given to SubjectFilesAccess.
        bytes = file.size();
        count = static_cast<std::uint32_t>(offsets.size());
    }
    ~Subject() {
        std::error_code ec;
        // The error_code overload keeps a failed removal at program exit from throwing.
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    SubjectPaths paths;
    std::size_t bytes = 0;
    std::uint32_t count = 0;
};

// Built on the first call, which RunFilter makes before its timed loop, so generating 50 MB never
// enters a timing; destroyed at exit, which removes the folder.
Subject& TheSubject() {
    static Subject subject;
    return subject;
}

// Wraps s in single quotes for the shell, turning each embedded quote into '\'' (close, escaped
// quote, reopen); for example it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Counts only the calling thread's CPU time, so other threads and child processes do not enter our
// own figures.
double ThreadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// User plus system time of children that have been waited for; it rises only once pclose reaps the
// shell, so the difference around one run is that run's cost.
double ChildrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct GrepTiming {
    double bestSeconds = 0;
    double bestCpuSeconds = 0; // user + system time of the shell and grep
    // Stays -1 when grep printed nothing, which marks a missing figure in grep_lines.
    long lines = -1;
};

// Runs grep -c over the file `runs` times; returns the best times and the count it printed.
GrepTiming TimeGrep(const std::vector<std::string>& topics, bool ignoreCase, const fs::path& file,
                    int runs) {
    // LC_ALL=C makes grep compare raw bytes, as the Windows-1252 text needs; -F takes the topics
    // as fixed strings and -c prints the number of matching lines.
    std::string cmd = "LC_ALL=C grep -c -F";
    if (ignoreCase)
        cmd += " -i";
    for (const std::string& t : topics) {
        cmd += " -e ";
        cmd += Quote(t);
    }
    cmd += ' ';
    cmd += Quote(file.string());
    GrepTiming timing;
    // The 1e30 starting value lets the first run set each minimum; rate() in RunFilter treats
    // anything at or above 1e29 as no figure.
    timing.bestSeconds = timing.bestCpuSeconds = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = ChildrenCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        FILE* pipe = ::popen(cmd.c_str(), "r");
        // If popen fails, the default GrepTiming comes back with 0 seconds and lines -1, and
        // rate() turns 0 seconds into a rate of 0.
        if (!pipe)
            return {};
        char out[64] = {};
        // The single count line is read before pclose, and pclose waits for the shell to exit, so
        // the elapsed time covers grep's whole run.
        if (std::fgets(out, sizeof out, pipe))
            timing.lines = std::atol(out);
        ::pclose(pipe);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timing.bestSeconds = std::min(timing.bestSeconds, s);
        timing.bestCpuSeconds = std::min(timing.bestCpuSeconds, ChildrenCpuSeconds() - cpuStart);
    }
    return timing;
}

// Times FilterByTopics over the whole subject on every iteration, then times grep after the loop,
// so the two never run at the same moment.
void RunFilter(benchmark::State& state, const std::string& topicText,
               const std::vector<std::string>& grepTopics, bool includeAnswers, bool matchCase) {
    Subject& subject = TheSubject();
    // A bank of one subject; FilterByTopics below is asked for subject 0, which is this one.
    vexamo::SubjectFilesAccess bank({subject.paths}, {subject.count});
    // topicText is one comma-separated string for our filter, while grep receives the same topics
    // as separate -e patterns.
    const vexamo::TopicOptions options{true, topicText, includeAnswers, matchCase};
    std::size_t matches = 0;
    double best = 1e30, bestCpu = 1e30;
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const vexamo::CandidatePool pool = vexamo::FilterByTopics(bank, 0, options);
        // Keeps the best elapsed and CPU time over the iterations rather than the mean, the same
        // rule TimeGrep applies to grep.
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bestCpu = std::min(bestCpu, ThreadCpuSeconds() - cpuStart);
        // The subject never changes, so every iteration yields the same count and keeping the last
        // one is enough.
        matches = pool.size;
        benchmark::DoNotOptimize(pool.numbers.data());
    }
    // Also sets the library's own bytes_per_second figure, which uses the mean time and not the
    // best.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * subject.bytes));
    // Case folding for grep (-i) is the opposite of matchCase; grep runs 9 times and its best
    // times are kept.
    const GrepTiming grep = TimeGrep(grepTopics, !matchCase, subject.paths.questionFile, 9);
    const double mb = static_cast<double>(subject.bytes) / (1024.0 * 1024.0);
    // Turns seconds into MB/s, e.g. 50 MB in 0.25 s gives 200; a zero time or the 1e30 sentinel
    // gives 0.
    auto rate = [mb](double seconds) { return seconds > 0 && seconds < 1e29 ? mb / seconds : 0.0; };
    state.counters["ours_MBps"] = rate(best);
    state.counters["grep_MBps"] = rate(grep.bestSeconds);
    // A ratio above 1 means our filter beat grep; it is 0 when grep gave no time.
    state.counters["ratio"] = rate(grep.bestSeconds) > 0 ? rate(best) / rate(grep.bestSeconds) : 0;
    state.counters["ours_cpu_MBps"] = rate(bestCpu);
    state.counters["grep_cpu_MBps"] = rate(grep.bestCpuSeconds);
    state.counters["cpu_ratio"] =
        rate(grep.bestCpuSeconds) > 0 ? rate(bestCpu) / rate(grep.bestCpuSeconds) : 0;
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["grep_lines"] = static_cast<double>(grep.lines);
}

void BM_FilterExactCase(benchmark::State& state) {
    RunFilter(state, "Corona, CONSTITUCI\xD3N", {"Corona", "CONSTITUCI\xD3N"}, true, true);
}
void BM_FilterFoldedCase(benchmark::State& state) {
    RunFilter(state, "constituci\xF3n", {"constituci\xF3n"}, true, false);
}
void BM_FilterFoldedStatementOnly(benchmark::State& state) {
    RunFilter(state, "constituci\xF3n, corona", {"constituci\xF3n", "corona"}, false, false);
}

// ---------------------------------------------------------------------------------------------
// AssembleTest over a bank of 128 subjects

constexpr int kBankSubjects = 128;
// 128 subjects of 5,000 questions give 640,000 questions; each index is 4 + 4 × 5,000 = 20,004
// bytes, so the anchor reads 2,560,512 bytes per pass.
constexpr std::uint32_t kBankQuestions = 5000;

// The bank: each subject's question file of short records and its index, every question's
// asked flag set with probability one half.
struct Bank {
    // The fixed seed 777 gives the same flag pattern in every run.
    Bank() {
        folder = fs::temp_directory_path() / ("vexamo-bench-bank-" + std::to_string(::getpid()));
        std::mt19937 rng(777);
        for (int s = 0; s < kBankSubjects; ++s) {
            const std::string name = "Materia " + std::to_string(s);
            const fs::path dir = folder / name;
            fs::create_directories(dir);
            // Each subject has its own folder, so every subject can use the same index file name.
            SubjectPaths p{dir / (name + ".txt"), dir / "Off_Materia.bin"};
            std::string file, index;
            PutLE32(index, kBankQuestions);
            for (std::uint32_t q = 0; q < kBankQuestions; ++q) {
                // Bit 31 of each stored offset is the asked flag, set on about half the questions;
                // at roughly 70 bytes per record the offsets never reach that bit.
                PutLE32(index,
                        static_cast<std::uint32_t>(file.size()) | (rng() % 2 ? 0x80000000u : 0u));
                // Each record has a fixed statement, four answers and key a, so the files stay
                // small and the benchmark weighs flag lookups, not text.
                file += "\xBFPregunta " + std::to_string(q) + " de la materia " +
                        std::to_string(s) + "?\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=a\r\n\r\n";
            }
            std::ofstream(p.questionFile, std::ios::binary)
                .write(file.data(), static_cast<std::streamsize>(file.size()));
            std::ofstream(p.indexFile, std::ios::binary)
                .write(index.data(), static_cast<std::streamsize>(index.size()));
            paths.push_back(p);
            names.push_back(name);
        }
    }
    ~Bank() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::vector<SubjectPaths> paths;
    std::vector<std::string> names;
};

// Built on first use, before BM_AssembleGeneralNoRepeat enters its timed loop, and removed at
// program exit.
Bank& TheBank() {
    static Bank bank;
    return bank;
}

// SubjectFilesAccess that counts the flag lookups.
class CountingAccess : public vexamo::SubjectFilesAccess {
  public:
    using SubjectFilesAccess::SubjectFilesAccess;
    // Counts each flag lookup and passes it to the base class; lookups is never reset, so the
    // benchmark divides it by the number of assemblies.
    bool IsAsked(int subject, std::uint32_t question) override {
        ++lookups;
        return SubjectFilesAccess::IsAsked(subject, question);
    }
    long lookups = 0;
};

// Reads every index file of the bank once, whole; returns the bytes read.
std::size_t ReadEveryIndex(const Bank& bank, std::vector<char>& buffer) {
    std::size_t total = 0;
    for (const SubjectPaths& p : bank.paths) {
        const int fd = ::open(p.indexFile.c_str(), O_RDONLY | O_CLOEXEC);
        // An index that cannot be opened is skipped, and its bytes are simply missing from the
        // total.
        if (fd < 0)
            continue;
        // Reads until end of file or an error; a 20,004-byte index takes one full read and one
        // read of 0.
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<std::size_t>(n);
        ::close(fd);
    }
    return total;
}

void BM_AssembleGeneralNoRepeat(benchmark::State& state) {
    Bank& bank = TheBank();
    // Every subject is declared to hold 5,000 questions, matching the index files written by Bank.
    CountingAccess access(bank.paths, std::vector<std::uint32_t>(kBankSubjects, kBankQuestions),
                          bank.names);
    // An exam type whose counts add up to 200: two questions from each of the first 72
    // subjects, one from each of the other 56.
    vexamo::TestOptions options;
    // Each row pairs a subject number with how many questions to draw from it; 72 × 2 + 56 × 1 =
    // 200, which the check after each assembly relies on.
    for (int s = 0; s < kBankSubjects; ++s)
        options.rows.push_back({s, s < 72 ? 2 : 1});
    // noRepeat is the "Repetir preguntas lo menos posible" choice.
    options.noRepeat = true;
    // Answers no to every request for confirmation; any assembly short of 200 questions then stops
    // the benchmark through the check below.
    const vexamo::ConfirmFewer never = [](const std::string&, int) { return false; };

    // The same plan object is passed to every assembly in the loop.
    vexamo::TestPlan plan;
    double best = 1e30, bestCpu = 1e30;
    // Each iteration gets the next seed, so assemblies differ from one another but the sequence
    // repeats from run to run.
    std::uint32_t seed = 1;
    long assemblies = 0;
    for (auto _ : state) {
        // The random generator is seeded before the clocks start, so its setup is not timed.
        vexamo::Mt19937Random random(seed++);
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const vexamo::AssemblyResult result =
            vexamo::AssembleTest(options, access, random, never, plan);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bestCpu = std::min(bestCpu, ThreadCpuSeconds() - cpuStart);
        if (!result.ok() || result.totalQuestions != 200) {
            // After SkipWithError the benchmark must leave the loop; returning here also leaves
            // every counter unset.
            state.SkipWithError("the assembly did not give 200 questions");
            return;
        }
        ++assemblies;
    }

    // The anchor runs after the assembly loop with a 64 KB buffer, larger than any one index file;
    // the best of 20 passes is kept.
    std::vector<char> buffer(64 * 1024);
    double readBest = 1e30, readBestCpu = 1e30;
    std::size_t bytes = 0;
    for (int i = 0; i < 20; ++i) {
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        bytes = ReadEveryIndex(bank, buffer);
        readBest = std::min(
            readBest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        readBestCpu = std::min(readBestCpu, ThreadCpuSeconds() - cpuStart);
    }
    // Using the byte count keeps the reads from being dropped by the compiler.
    benchmark::DoNotOptimize(bytes);
    state.counters["assemble_ms"] = best * 1e3;
    state.counters["read_indexes_ms"] = readBest * 1e3;
    // Assembly time over index-reading time: 3 ms against 1.5 ms gives 2; 0 when reading was never
    // timed.
    state.counters["ratio"] = readBest > 0 ? best / readBest : 0;
    state.counters["cpu_ratio"] = readBestCpu > 0 ? bestCpu / readBestCpu : 0;
    // Total flag lookups divided by completed assemblies, giving the lookups one 200-question
    // assembly makes.
    state.counters["index_lookups"] =
        assemblies > 0 ? static_cast<double>(access.lookups) / static_cast<double>(assemblies) : 0;
}

// Each benchmark runs for at least one second of measured time and reports in milliseconds.
BENCHMARK(BM_AssembleGeneralNoRepeat)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilterExactCase)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilterFoldedCase)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilterFoldedStatementOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

// Supplies main, which parses flags such as --benchmark_filter and runs the registered benchmarks.
BENCHMARK_MAIN();
