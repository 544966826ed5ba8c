// Opening the history window on a user with 10,000 results, up to its first tick (the names
// read, the history read, the window shown and the first entry drawn), beside one decryption
// of the same users file read from disk, measured in the same run.

#include "platform/Files.h"
#include "users/TFormHistorial.h"
#include "users/TFormPerfilUsuario.h"
#include "users/UsersFile.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPrinter>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {
namespace fs = std::filesystem;

// The one user is given this many results, and the loop checks that the first tick's label reads
// "1/10000" against this same constant.
constexpr int kResults = 10000;
const char* const kUser = "usuario";

// Every box is answered OK and nothing modal runs: the benchmark only opens the window.
class QuietDialogs : public vexamo::Dialogs {
  public:
    // Any message box during the opening is unexpected here, so its text goes to stderr for the
    // run's output, and it is answered Ok so the opening can go on.
    vexamo::DialogButton Message(QWidget*, vexamo::MessageKind, const QString& text, int,
                                 int) override {
        std::fprintf(stderr, "unexpected message: %s\n", text.toUtf8().constData());
        return vexamo::Ok;
    }
    // Returning Rejected at once means no modal dialog opens a nested event loop inside the timed
    // region.
    int Exec(QDialog*) override { return QDialog::Rejected; }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QStringList OpenFileNames(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString ExistingFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QColor Color(QWidget*, const QColor&) override { return {}; }
    bool Print(QWidget*, QPrinter&) override { return false; }
};

// Written once in main before any benchmark runs; both benchmarks read this same encrypted file.
fs::path gFile;

void BM_OpenHistoryToFirstTick(benchmark::State& state) {
    QuietDialogs dialogs;
    // The users object and both forms are built once, outside the loop; each iteration reopens the
    // file instead, so every timed opening starts with nothing read.
    vexamo::TArchivoVexamousers users;
    vexamo::TFormPerfilUsuario perfil(users, dialogs);
    vexamo::TFormHistorial form(users, dialogs, perfil);
    auto* tests = form.findChild<QLabel*>(QStringLiteral("LabelNumTests"));
    for (auto _ : state) {
        users.OpenUsersFile(gFile); // as the program starts: nothing read yet
        if (!form.PrepareOwnHistory(QString::fromLatin1(kUser))) {
            state.SkipWithError("could not read the users file");
            break;
        }
        form.show();
        // Calling the timer slot directly draws the first entry now, without waiting for a real
        // timer to fire.
        form.TimerHistorialTimer();
        // The label check and the hide are left out of the timing; hiding the form lets the next
        // iteration's show repeat the full opening.
        state.PauseTiming();
        if (tests->text() != QStringLiteral("1/%1").arg(kResults)) {
            state.SkipWithError("the first tick did not draw the first of 10,000 results");
            break;
        }
        form.hide();
        state.ResumeTiming();
    }
    state.counters["file_kB"] = static_cast<double>(fs::file_size(gFile)) / 1024.0;
}

// The anchor: reading the same file and decrypting it once.
void BM_ReadAndDecryptOnce(benchmark::State& state) {
    for (auto _ : state) {
        const std::optional<std::string> encrypted = vexamo::ReadWholeFile(gFile);
        // Only the read and one Triple DES decryption are timed, with no parsing of users or
        // results, so the printed ratio is what the history opening costs beyond them.
        benchmark::DoNotOptimize(
            vexamo::TripleDESDecrypt(*encrypted, vexamo::UsersFileKey()).size());
    }
}

BENCHMARK(BM_OpenHistoryToFirstTick)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadAndDecryptOnce)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so the widgets work without a display; a value already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const vexamo::bench::ScratchFolder folder("vexamo-bench-history");
    if (!folder.ok())
        return 1;
    gFile = folder.Path() / vexamo::kUsersFileName;
    // The plain file for one user with kResults results is encrypted with the users file key, the
    // same key the anchor decrypts with.
    std::ofstream(gFile, std::ios::binary | std::ios::trunc) << vexamo::TripleDESEncrypt(
        vexamo::bench::PlainUsersFile({kUser}, kResults), vexamo::UsersFileKey());

    vexamo::bench::FigureCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double open = collector.Seconds("BM_OpenHistoryToFirstTick");
    const double anchor = collector.Seconds("BM_ReadAndDecryptOnce");
    // Both figures must be present, because a benchmark filter can leave either one unrun.
    if (open > 0 && anchor > 0)
        std::printf("History of a user with %d results, opened to its first tick: %.3f ms; one "
                    "read and decryption of the file: %.3f ms; ratio %.2f (goal <= 2)\n",
                    kResults, open * 1e3, anchor * 1e3, open / anchor);
    benchmark::Shutdown();
    return 0;
}
