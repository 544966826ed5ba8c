// The test document of a 200-question test: composing it and writing its RTF (with the
// background picture), beside reading the same 200 questions from their subject files in the
// same run (the anchor), and the ratio of the two.
//
//   bench_document [--benchmark_filter=...]
//
// The questions are drawn from four generated subjects of 2,000 questions each (Spanish
// sentences in Windows-1252, four or five answers), 50 from each, in a shuffled screen order.
// Summary line: compose+write and read times per test (mean per iteration) and their ratio.

#include "BenchSupport.h"

#include "documents/RtfWriter.h"
#include "documents/TestDocument.h"
#include "practice/TestAssembly.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vexamo;

// Four subjects of 2,000 questions each give the bank the test's 200 questions are drawn from, 50
// per subject.
constexpr int kSubjects = 4;
constexpr int kQuestionsPerSubject = 2000;

// Filled by MakeSubjects before any benchmark runs; the question reader and both benchmarks index
// it by subject number.
std::vector<SubjectPaths> gSubjects;
TestPlan gPlan;
std::string gPicture;

void MakeSubjects(const fs::path& folder) {
    // Besides common words, the list holds braces, a backslash and entries with non-ASCII bytes,
    // so the generated text exercises the characters RTF must escape.
    const std::vector<std::string> words = {"el",
                                            "la",
                                            "de",
                                            "que",
                                            "en",
                                            "los",
                                            "del",
                                            "se",
                                            "las",
                                            "por",
                                            "un",
                                            "para",
                                            "con",
                                            "una",
                                            "su",
                                            "al",
                                            "como",
                                            "m\xE1s",
                                            "sus",
                                            "este",
                                            "s\xED",
                                            "entre",
                                            "cuando",
                                            "sin",
                                            "sobre",
                                            "tambi\xE9n",
                                            "hasta",
                                            "donde",
                                            "desde",
                                            "todo",
                                            "durante",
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
                                            "municipio",
                                            "{art. 9}",
                                            "\x80",
                                            "\\"};
    // A fixed seed makes the subject files and the screen order the same on every run, so timings
    // compare across runs.
    std::mt19937 rng(2026);
    auto sentence = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (i)
                s += ' ';
            s += words[rng() % words.size()];
        }
        return s;
    };
    // Each subject gets its own folder with a question text file and a binary index of offsets
    // into it.
    for (int s = 0; s < kSubjects; ++s) {
        const fs::path dir = folder / ("Materia" + std::to_string(s));
        fs::create_directories(dir);
        SubjectPaths paths{dir / "Materia.txt", dir / "Off_Materia.bin"};
        std::string file, index(4, '\0');
        // The index opens with the question count in four bytes; one four-byte offset per question
        // follows.
        PutLE32(index.data(), kQuestionsPerSubject);
        for (int q = 0; q < kQuestionsPerSubject; ++q) {
            char offset[4];
            // The offset is taken before the question is appended, so it points at the question's
            // first byte.
            PutLE32(offset, static_cast<std::uint32_t>(file.size()));
            index.append(offset, 4);
            file += '\xBF';
            file += sentence(16 + static_cast<int>(rng() % 14));
            file += "?\r\n";
            // About one question in three gets five answers, the rest four.
            const int answers = rng() % 3 == 0 ? 5 : 4;
            for (int a = 0; a < answers; ++a) {
                file += sentence(3 + static_cast<int>(rng() % 9));
                file += "\r\n";
            }
            file += '=';
            // The key is a lowercase letter after '=', always within the question's own answer
            // count.
            file += static_cast<char>('a' + rng() % static_cast<unsigned>(answers));
            file += "\r\n\r\n";
        }
        // Both files are written in binary mode, so the "\r\n" line ends and the index bytes land
        // exactly as built.
        std::ofstream(paths.questionFile, std::ios::binary) << file;
        std::ofstream(paths.indexFile, std::ios::binary) << index;
        gSubjects.push_back(paths);
    }
    // 50 different questions of each subject, shown in a shuffled order.
    gPlan.length = kMaxTestQuestions;
    // Slot i takes subject i % 4 and question (i / 4) * 37; with 200 slots i / 4 runs 0 to 49, so
    // the largest number is 1813, below 2,000 with no wrap, and the 50 questions of each subject
    // all differ.
    for (int i = 0; i < kMaxTestQuestions; ++i)
        gPlan.drawn[static_cast<std::size_t>(i)] = {i % kSubjects,
                                                    (i / kSubjects) * 37 % kQuestionsPerSubject};
    std::vector<int> order(kMaxTestQuestions);
    for (int i = 0; i < kMaxTestQuestions; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // The shuffle draws from the same generator after the subject files, so the order depends on
    // how much text was generated before it.
    std::shuffle(order.begin(), order.end(), rng);
    std::copy(order.begin(), order.end(), gPlan.order.begin());
}

// The reader captures nothing and reads through gSubjects, so it works only after MakeSubjects has
// filled that list.
QuestionReader Reader() {
    return [](int subject, std::uint32_t q) {
        return ReadQuestion(gSubjects[static_cast<std::size_t>(subject)], q);
    };
}

// Anchor: every question of the test read through its subject's index.
void BM_ReadTheQuestions(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (int p = 0; p < gPlan.length; ++p) {
            const TestSlot& slot = gPlan.AtPosition(p);
            // Same reads as the document composition, one per screen position, so the anchor
            // measures only the reading it must do.
            auto q = ReadQuestion(gSubjects[static_cast<std::size_t>(slot.subjectNumber)],
                                  static_cast<std::uint32_t>(slot.questionNumber));
            benchmark::DoNotOptimize(q);
            // A question that fails to read is skipped; the byte total exists so the reads have an
            // observable result.
            if (q)
                bytes += q->text.size();
        }
    }
    benchmark::DoNotOptimize(bytes);
}

void BM_ComposeAndWriteRtf(benchmark::State& state) {
    DocumentOptions options;
    options.title = "Test general - Oposiciones";
    BackgroundPicture picture{PictureFormat::Jpeg, gPicture, 488, 634};
    // A fixed clock keeps the composed document identical on every iteration, so its size and time
    // stay steady.
    const Clock clock = [] { return LocalDateTime{2026, 3, 7, 9, 5, 3}; };
    std::size_t size = 0;
    for (auto _ : state) {
        // The reader is built again on each iteration, so the timing covers composing and writing
        // together, as the ratio below needs.
        const std::string rtf =
            WriteRtf(ComposeTestDocument(gPlan, Reader(), options, clock, picture));
        size = rtf.size();
        benchmark::DoNotOptimize(rtf.data());
    }
    // The size is that of the last iteration's RTF, equal to all the others since the input never
    // changes.
    state.counters["rtf_kB"] = static_cast<double>(size) / 1024;
}

BENCHMARK(BM_ReadTheQuestions)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ComposeAndWriteRtf)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const vexamo::bench::ScratchFolder folder("vexamo-bench-document");
    if (!folder.ok())
        return 1;
    // The subjects must exist before the benchmarks run, since both read from these files.
    MakeSubjects(folder.Path());
    std::ifstream picture(VEXAMO_BACKGROUND_PICTURE, std::ios::binary);
    // The picture file is read whole, in binary, into the buffer the RTF benchmark embeds.
    gPicture.assign(std::istreambuf_iterator<char>(picture), {});

    vexamo::bench::FigureCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double read = collector.Seconds("BM_ReadTheQuestions");
    const double compose = collector.Seconds("BM_ComposeAndWriteRtf");
    // A benchmark excluded by the filter reports no time, so the ratio is printed only when both
    // ran.
    if (read > 0 && compose > 0)
        std::printf("200-question test document, compose + RTF: %.2f ms; reading its 200 "
                    "questions: %.2f ms; ratio %.2f (goal <= 3)\n",
                    compose * 1e3, read * 1e3, compose / read);
    benchmark::Shutdown();
    return 0;
}
