// "--import-questions" and "--export-questions", run as the program itself without a display.
#include "app/BatchCommands.h"

#include "ProgramRun.h"
#include "TempDir.h"
#include "bank/Catalogue.h"
#include "platform/SingleInstance.h"

#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vexamo {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// QFile::decodeName decodes a file name in the platform's local 8-bit encoding, so the folder
// names passed to the program are the same ones it encodes back to reach the disk.
QString Text(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

using Outcome = testing::ProgramRun;

// The program in `folder`, with no display at all and its own home.
Outcome Vexamo(const QStringList& arguments, const fs::path& folder) {
    // Starts from the test's own environment and strips every variable that could select or reach
    // a display, so the program has to do its batch work without one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    // The working folder is `folder` as well, so relative names such as "banco.gift" resolve
    // inside the temporary folder; the run is given 60000 ms.
    environment.insert(QStringLiteral("HOME"), Text(folder));
    return testing::RunProgram(QStringLiteral(VEXAMO_PROGRAM), arguments, environment, Text(folder),
                               60000);
}

// Appended to assertions, so a failure shows the exit code and everything the program printed on
// both streams.
std::string Describe(const Outcome& run) {
    return "exit " + std::to_string(run.exitCode) + "\nstdout:\n" + run.out.toStdString() +
           "\nstderr:\n" + run.err.toStdString();
}

// Two questions and, on line 5, one the records cannot hold.
const char* const kBank = "::1:: Capital de Francia {=París ~Roma ~Lima ~Oslo}\n\n"
                          "::2:: Dos y dos {=cuatro ~tres ~cinco ~seis}\n\n"
                          "::3:: La Tierra es plana {F}\n";
// One question the bank holds already and a new one.
const char* const kMore = "::2:: Dos y dos {=cuatro ~tres ~cinco ~seis}\n\n"
                          "::4:: Tres por tres {=nueve ~seis ~doce ~tres}\n";

// Each test gets a fresh temporary folder holding both GIFT files; the data folder "datos" inside
// it is not created here, so the first import has to create it.
class BatchCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(dir / "banco.gift", kBank);
        WriteBytes(dir / "mas.gift", kMore);
    }

    // The questions of subject `name`, or -1 when there is no such subject.
    int Count(const std::string& name) {
        // Reads the catalogue again from disk on every call, so it sees what the last run left
        // there. -1 stands both for a catalogue that does not load and for a missing subject, so
        // the -1 checks below cannot tell those two cases apart.
        Catalogue catalogue(data);
        if (!catalogue.LoadCatalogue())
            return -1;
        const int subject = catalogue.FindSubject(name);
        return subject < 0 ? -1 : static_cast<int>(catalogue.subjects[subject].QuestionCount());
    }

    TempDir dir;
    // Declared after `dir`, so both paths are built from a temporary folder that already exists.
    fs::path data = dir / "datos";
    QString folder = Text(data);
};

TEST_F(BatchCommandsTest, ImportsIntoANewSubjectMergesIntoItAndExportsIt) {
    const QStringList inFolder = {QStringLiteral("--data-folder"), folder};
    // Without "--into" the subject takes its name from the file, "banco"; two questions go in and
    // the true/false one is left out.
    Outcome run = Vexamo(inFolder + QStringList{"--import-questions", "banco.gift"}, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    for (const char* part :
         {"Archivo: \"banco.gift\" (GIFT)", "Materia: \"banco\"", "Preguntas importadas: 2",
          "Preguntas omitidas: 1", "Línea 5: es de verdadero o falso"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(part))) << part << '\n' << Describe(run);
    EXPECT_EQ(Count("banco"), 2);
    // The data folder the import creates is open to its owner only: masked with perms::all, no
    // group or other bits remain.
    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);

    // The same file again would make a second subject of the same name.
    run = Vexamo(inFolder + QStringList{"--import-questions", "banco.gift"}, dir.Path());
    // Exit 1 with nothing changed: the message names the existing subject and points at "--into
    // banco".
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Esa materia ya existe!"))) << Describe(run);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--into banco"))) << Describe(run);
    EXPECT_EQ(Count("banco"), 2);

    // "--into" merges: the question it has already is not added twice.
    run = Vexamo(inFolder + QStringList{"--import-questions=mas.gift", "--into", "banco"},
                 dir.Path());
    // The "--option=value" form works too: of mas.gift's two questions, ::2:: is already in the
    // subject, so 1 is imported, 1 is counted as repeated, and the subject grows from 2 to 3.
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Preguntas importadas: 1\n"))) << Describe(run);
    EXPECT_TRUE(run.out.contains(QStringLiteral("repetidas que la materia ya tenía: 1")))
        << Describe(run);
    EXPECT_EQ(Count("banco"), 3);

    // The format comes from the file's extension, in any letter case, as SALIDA.CSV shows;
    // `begins` is the expected start of the written file, and CSV's empty prefix matches any
    // content.
    const struct {
        const char* file;
        const char* format;
        const char* begins;
    } exports[] = {{"salida.gift", "GIFT", "Capital de Francia {"},
                   {"salida.txt", "Aiken", "Capital de Francia"},
                   {"salida.xml", "Moodle XML", "<?xml"},
                   {"SALIDA.CSV", "CSV", ""}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.file);
        run = Vexamo(inFolder + QStringList{"--export-questions", "banco", e.file}, dir.Path());
        ASSERT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Se han exportado 3 preguntas de la materia "
                                                      "\"banco\" en formato ") +
                                       QString::fromLatin1(e.format)))
            << Describe(run);
        const std::string written = ReadBytes(dir / e.file);
        // rfind with position 0 can only match at the very start, so this is 0 exactly when the
        // file begins with `begins`.
        EXPECT_EQ(written.rfind(e.begins, 0), 0u) << written;
        EXPECT_NE(written.find("Tres por tres"), std::string::npos) << written;
    }
    // What was exported comes back as the same three questions.
    run = Vexamo(inFolder + QStringList{"--import-questions", "salida.gift", "--into", "banco"},
                 dir.Path());
    // Reimporting the GIFT export adds nothing and counts all 3 as repeated, which shows that
    // export and import round-trip the questions.
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Preguntas importadas: 0\n"))) << Describe(run);
    EXPECT_TRUE(run.out.contains(QStringLiteral("ya tenía: 3"))) << Describe(run);
    EXPECT_EQ(Count("banco"), 3);
}

TEST_F(BatchCommandsTest, RefusalsSayWhyAndChangeNothing) {
    ASSERT_EQ(
        Vexamo({"--data-folder", folder, "--import-questions", "banco.gift"}, dir.Path()).exitCode,
        0);
    WriteBytes(dir / "nada.gift",
               "::1:: La Tierra es plana {F}\n\n::2:: El Sol es una estrella {T}\n");
    WriteBytes(dir / "libro.csv", "enunciado;a;b;c;d;correcta\nUno;x;y;z;w;A\n");
    // Byte snapshots taken after the first import; every refused case below must leave both files
    // identical to them.
    const std::string catalogue = ReadBytes(data / kCatalogueFileName);
    const std::string questions = ReadBytes(data / "banco" / "banco.txt");
    // `exitCode` follows the header: 2 when the command line itself cannot be used, 1 when it
    // parses but the work is refused. "--columns" with a GIFT file is only found out at import
    // time, so it gives 1.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--import-questions", "nada.gift"}, 1, "no tiene ninguna pregunta que se pueda importar"},
        {{"--import-questions", "no-existe.gift"},
         1,
         "No se ha podido leer el archivo \"no-existe.gift\""},
        {{"--import-questions", "banco.gift", "--into", "Otra"},
         1,
         "No existe la materia \"Otra\""},
        {{"--import-questions", "banco.gift", "--columns", "statement=1,key=2"},
         1,
         "sólo sirven para un archivo CSV"},
        {{"--import-questions", "banco.gift", "tema.mtr"}, 2, "no se admiten otros archivos"},
        {{"--import-questions"}, 2, "Falta el archivo de preguntas tras \"--import-questions\""},
        {{"--import-questions", "banco.gift", "--export-questions", "banco", "b.gift"},
         2,
         "Sólo se puede dar una vez"},
        {{"--into", "banco"}, 2, "\"--into\" sólo sirve con \"--import-questions\""},
        {{"--columns=a=2", "--export-questions", "banco", "b.gift"},
         2,
         "\"--columns\" sólo sirve con \"--import-questions\""},
        {{"--export-questions", "banco"}, 2, "Falta el archivo que se escribe"},
        {{"--export-questions", "banco", "b.rtf"}, 2, "su nombre ha de acabar en .gift"},
        {{"--export-questions", "Otra", "b.gift"}, 1, "No existe la materia \"Otra\""},
        {{"--export-questions", "banco", "no/hay/carpeta.gift"},
         1,
         "No se ha podido escribir el archivo \"carpeta.gift\""},
        {{"--import-questions", "banco.gift", "--bogus"}, 2, "Opción desconocida: \"--bogus\""},
    };
    // Every case runs against the same data folder, so one case that wrote anything would also
    // show up in all the later comparisons.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome run = Vexamo(QStringList{"--data-folder", folder} + c.arguments, dir.Path());
        EXPECT_EQ(run.exitCode, c.exitCode) << Describe(run);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << Describe(run);
        EXPECT_EQ(ReadBytes(data / kCatalogueFileName), catalogue);
        EXPECT_EQ(ReadBytes(data / "banco" / "banco.txt"), questions);
    }
    // A file with nothing to import still reports what it left out and why.
    const Outcome nothing =
        Vexamo({"--data-folder", folder, "--import-questions", "nada.gift"}, dir.Path());
    EXPECT_TRUE(nothing.out.contains(QStringLiteral("Preguntas importadas: 0\n")))
        << Describe(nothing);
    EXPECT_TRUE(nothing.out.contains(QStringLiteral("Línea 3: es de verdadero o falso")))
        << Describe(nothing);

    // Exporting needs a bank; it does not make one.
    const Outcome none =
        Vexamo({"--data-folder", Text(dir / "vacia"), "--export-questions", "banco", "b.gift"},
               dir.Path());
    // A data folder that does not exist is not created by an export: the run exits 1 and "vacia"
    // never appears.
    EXPECT_EQ(none.exitCode, 1) << Describe(none);
    EXPECT_TRUE(none.err.contains(QStringLiteral("No hay ningún banco de preguntas")))
        << Describe(none);
    EXPECT_FALSE(fs::exists(dir / "vacia"));
}

// Inside the block, `running` listens under the name derived from `folder`, as a running copy
// would; leaving the block destroys it, which is what frees the folder for the import at the end.
TEST_F(BatchCommandsTest, AFolderOwnedByARunningCopyIsLeftAlone) {
    {
        // What a running copy of the program does with its data folder.
        SingleInstance running(SingleInstance::ServerNameFor(folder));
        fs::create_directories(data);
        ASSERT_TRUE(running.Listen(2000));
        for (const QStringList& arguments :
             {QStringList{"--import-questions", "banco.gift"},
              QStringList{"--export-questions", "banco", "b.gift"}}) {
            // The export finds no bank before it asks; give it one.
            if (arguments.first() == QStringLiteral("--export-questions")) {
                ASSERT_TRUE(Catalogue(data).LoadOrCreate());
            }
            const Outcome run =
                Vexamo(QStringList{"--data-folder", folder} + arguments, dir.Path());
            // Both commands stop with exit 1 and a message naming the folder, before any change is
            // made.
            EXPECT_EQ(run.exitCode, 1) << Describe(run);
            EXPECT_TRUE(run.err.contains(QStringLiteral("Vexamo está abierto con la carpeta de "
                                                        "datos \"") +
                                         folder + QStringLiteral("\": ciérralo")))
                << Describe(run);
        }
        // Here -1 means the catalogue created at the export step loads but has no "banco", so the
        // import wrote nothing; no exported file exists either.
        EXPECT_EQ(Count("banco"), -1);
        EXPECT_FALSE(fs::exists(dir / "b.gift"));
    }
    // Once it has ended, the folder is free.
    const Outcome run =
        Vexamo({"--data-folder", folder, "--import-questions", "banco.gift"}, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(Count("banco"), 2);
}

// Without a header row the columns cannot be decided, so the import stops with exit 1 and asks for
// "--columns"; no subject "hoja" is made.
TEST_F(BatchCommandsTest, ASpreadsheetWhoseColumnsAreInDoubtNeedsThemGiven) {
    // No titles, an id and a topic beside the answers.
    WriteBytes(dir / "hoja.csv", "7;Capital de Francia;geo;París;Roma;Lima;Oslo;A\n"
                                 "8;Dos y dos;mates;tres;cuatro;cinco;seis;B\n");
    const QStringList import = {"--data-folder", folder, "--import-questions", "hoja.csv"};
    Outcome run = Vexamo(import, dir.Path());
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Dilo con --columns"))) << Describe(run);
    EXPECT_EQ(Count("hoja"), -1);

    run =
        Vexamo(import + QStringList{"--columns", "statement=2,a=4,b=5,c=6,d=7,key=8"}, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Preguntas importadas: 2\n"))) << Describe(run);
    run = Vexamo({"--data-folder", folder, "--export-questions", "hoja", "hoja.gift"}, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const std::string gift = ReadBytes(dir / "hoja.gift");
    EXPECT_NE(gift.find("Capital de Francia {\n\t=París"), std::string::npos) << gift;
    // The GIFT export keeps the answers in column order and marks the keyed one with "=", so
    // "cuatro" follows "~tres".
    EXPECT_NE(gift.find("Dos y dos {\n\t~tres\n\t=cuatro"), std::string::npos) << gift;
}

// Only parsing, with no program run. The batch options may sit on either side of "--data-folder";
// "--into=Tema 1" keeps its space; "libro.csv" becomes "/home/ana/libro.csv"; every other argument
// stays in `rest`, in its order.
TEST(BatchCommandLine, OptionsAreTakenOutAndTheRestIsLeftForTheDataFolder) {
    const BatchCommand import =
        ParseBatchCommand({"--data-folder", "/d", "--columns", "statement=2,a=4,b=5,c=6,d=7,key=8",
                           "--import-questions", "libro.csv", "--into=Tema 1"},
                          "/home/ana");
    EXPECT_TRUE(import.error.isEmpty()) << import.error.toStdString();
    EXPECT_EQ(import.kind, BatchCommand::Kind::ImportQuestions);
    EXPECT_EQ(import.file, QStringLiteral("/home/ana/libro.csv"));
    EXPECT_EQ(import.subject, QStringLiteral("Tema 1"));
    EXPECT_EQ(import.columns, "statement=2,a=4,b=5,c=6,d=7,key=8");
    EXPECT_EQ(import.rest, (QStringList{"--data-folder", "/d"}));

    const BatchCommand exported =
        ParseBatchCommand({"--export-questions=Tema", "../b.xml", "--", "--into"}, "/home/ana");
    EXPECT_TRUE(exported.error.isEmpty()) << exported.error.toStdString();
    EXPECT_EQ(exported.kind, BatchCommand::Kind::ExportQuestions);
    EXPECT_EQ(exported.subject, QStringLiteral("Tema"));
    EXPECT_EQ(exported.file, QStringLiteral("/home/b.xml"));
    EXPECT_EQ(exported.rest, (QStringList{"--", "--into"}));
}

} // namespace
} // namespace vexamo
