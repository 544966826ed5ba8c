// Importing a generated 10,000-question GIFT file into a new subject (read, decode, parse,
// check, create the subject and write its files), beside a plain read of the same file in
// the same run; the ratio of the two is printed at the end.

#include "bank/Catalogue.h"
#include "platform/Files.h"
#include "quizformats/Interchange.h"
#include "quizformats/SubjectQuestions.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {
namespace fs = std::filesystem;

// 10,000 questions make 100 comment blocks, since a comment goes in every hundredth.
constexpr int kQuestions = 10000;
// The scratch folder holds both the GIFT file and the catalogue that the import writes into.
fs::path gFolder;
fs::path gGift;

// Questions of varied lengths with accents, four or five answers, escapes, feedback, a
// title now and then and a comment every hundred.
std::string MakeGift() {
    // A fixed seed with this linear congruential step gives the same file on every run; next drops
    // the low 8 bits before taking the remainder.
    std::uint32_t seed = 2024;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    const char* words[] = {"ley ",    "artículo ",       "plazo ",   "recurso ",
                           "órgano ", "procedimiento ",  "de ",      "la ",
                           "el ",     "administración ", "sanción ", "año "};
    std::string gift;
    for (int q = 0; q < kQuestions; ++q) {
        // A GIFT line comment before questions 0, 100, 200 and so on.
        if (q % 100 == 0)
            gift += "// Bloque " + std::to_string(q / 100) + "\n";
        // Every seventh question, starting with question 0, gets a ::title::.
        if (q % 7 == 0)
            gift += "::P" + std::to_string(q) + ":: ";
        // 8 + next(30) gives 8 to 37 words of question text.
        for (std::uint32_t w = 8 + next(30); w > 0; --w)
            gift += words[next(12)];
        // "\\:" writes an escaped colon into the question text; the answer block opens on the same
        // line.
        gift += "\\: ¿cuál es correcta? {\n";
        // Five answers when next(4) is 0, so about a quarter of the questions; four otherwise.
        const std::uint32_t answers = next(4) == 0 ? 5 : 4;
        const std::uint32_t right = next(answers);
        for (std::uint32_t a = 0; a < answers; ++a) {
            // "=" marks the one right answer and "~" each wrong one.
            gift += a == right ? "\t=" : "\t~";
            for (std::uint32_t w = 2 + next(10); w > 0; --w)
                gift += words[next(12)];
            // About one answer in five carries an escaped equals sign in its text.
            if (next(5) == 0)
                gift += "\\= 3 ";
            // About one answer in three carries "#" feedback.
            if (next(3) == 0)
                gift += "#comentario";
            gift += "\n";
        }
        gift += "}\n\n";
    }
    return gift;
}

void BM_PlainRead(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto content = vexamo::ReadWholeFile(gGift);
        bytes = content ? content->size() : 0;
        benchmark::DoNotOptimize(content);
    }
    // The size from the last read, times the iterations, gives the bytes-per-second figure.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ImportGiftIntoNewSubject(benchmark::State& state) {
    // The catalogue is loaded once; each iteration adds and then removes the same subject.
    vexamo::Catalogue catalogue(gFolder);
    if (!catalogue.LoadOrCreate()) {
        state.SkipWithError("no catalogue");
        return;
    }
    std::size_t imported = 0;
    for (auto _ : state) {
        const auto content = vexamo::ReadWholeFile(gGift);
        const vexamo::ImportResult result = vexamo::ReadQuestionFile(*content, "preguntas.gift");
        // The subject is added and then looked up by name to get the index FillEmptySubject needs.
        catalogue.AddSubject("preguntas", 0);
        const int subject = catalogue.FindSubject("preguntas");
        std::string why;
        if (!vexamo::FillEmptySubject(catalogue, subject, result.questions, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        imported = catalogue.subjects[static_cast<std::size_t>(subject)].QuestionCount();
        // Deleting the subject and reloading the catalogue are untimed, so the next iteration
        // creates the same subject afresh.
        state.PauseTiming();
        catalogue.DeleteSubject(subject);
        catalogue.LoadCatalogue();
        state.ResumeTiming();
    }
    state.counters["questions"] = static_cast<double>(imported);
}

// Real time, not CPU time, so time spent waiting on the disk counts in both figures.
BENCHMARK(BM_PlainRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportGiftIntoNewSubject)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const vexamo::bench::ScratchFolder folder("vexamo-bench-interchange");
    if (!folder.ok())
        return 1;
    gFolder = folder.Path();
    gGift = gFolder / "preguntas.gift";
    {
        std::ofstream out(gGift, std::ios::binary);
        out << MakeGift();
    }
    vexamo::bench::FigureCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double plain = collector.Seconds("BM_PlainRead");
    const double import = collector.Seconds("BM_ImportGiftIntoNewSubject");
    const double questions = collector.Counter("BM_ImportGiftIntoNewSubject", "questions");
    // Both figures must be present; the ratio is printed rounded to a whole number.
    if (plain > 0 && import > 0)
        std::printf(
            "GIFT import of %.0f questions (%.1f MB) into a new subject: %.1f ms; plain read "
            "of the file: %.3f ms; ratio %.0f\n",
            questions, static_cast<double>(fs::file_size(gGift)) / 1e6, import * 1e3, plain * 1e3,
            import / plain);
    benchmark::Shutdown();
    return 0;
}
