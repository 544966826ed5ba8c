/*
 * Runs question import and export from the command line without opening any window.
 * RunBatchCommand parses the arguments with ParseBatchCommand and picks the data folder from the
 * arguments left over. It refuses to work while a running copy answers for that folder, then loads
 * the catalogue (an import may create it) and hands it to ImportQuestions or ExportQuestions.
 * IsBatchCommandLine checks the raw argv beforehand for any of the four options. Every failure
 * goes through Fail, which prints to stderr and returns the exit code: 2 for a command line that
 * cannot be used (including an export file name of no known format), 1 for work that could not be
 * done, and 0 on success.
 */
#include "app/BatchCommands.h"

#include "bank/Catalogue.h"
#include "bank/SubjectMaintenance.h"
#include "platform/DataFolder.h"
#include "platform/QtText.h"
#include "platform/SingleInstance.h"
#include "quizformats/CsvColumns.h"
#include "quizformats/TFormInformeImportacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vexamo {

namespace {

// SplitOption compares these names exactly, so "--into=Física" matches but an abbreviation such as
// "--int" does not and is left in the rest.
const QString kImport = QStringLiteral("--import-questions");
const QString kExport = QStringLiteral("--export-questions");
const QString kInto = QStringLiteral("--into");
const QString kColumns = QStringLiteral("--columns");

// A running copy takes this long at most to answer.
constexpr int kOwnerAnswerMs = 3000;

// The text is converted to the local 8-bit encoding before it is written, so characters that
// encoding lacks may not print as they are.
void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Trims the message and adds exactly one newline. It returns `code` so that callers can end with
// `return Fail(...)`.
int Fail(int code, const QString& message) {
    Print(stderr, message.trimmed() + QLatin1Char('\n'));
    return code;
}

// Goes through QFile::encodeName so that the Qt file name reaches std::filesystem in the
// platform's file name encoding.
std::filesystem::path Path(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The option `argument` names, when it is one of ours, with "=value" split off.
bool SplitOption(const QString& argument, QString& name, QString& value, bool& hasValue) {
    // The split is at the first '=' only: "--into=a=b" gives name "--into" and value "a=b".
    // "--into=" sets hasValue with an empty value, which `next` then treats as missing.
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    name = equals < 0 ? argument : argument.left(equals);
    hasValue = equals >= 0;
    value = hasValue ? argument.mid(equals + 1) : QString();
    // Only the four option names return true; every other argument is passed on to the data folder
    // choice.
    return name == kImport || name == kExport || name == kInto || name == kColumns;
}

int ImportQuestions(Catalogue& catalogue, const BatchCommand& command) {
    const QFileInfo info(command.file);
    const QString fileName = info.fileName();
    // A file that cannot be read is reported by its bare file name, not by its full path.
    const ImportBytes file = ReadImportBytes(Path(command.file));
    if (file.problem != ImportFileProblem::None)
        return Fail(
            1, QString::fromStdString(ImportFileProblemText(file.problem, fileName.toStdString())));
    // A spreadsheet's columns: given, clear from its titles, or remembered from the column
    // window; the command line cannot ask.
    const CsvPlan csv =
        PlanCsvColumns(file.bytes, fileName.toStdString(),
                       catalogue.DataFolder() / kCsvColumnsFileName, command.columns);
    const QString refused = QStringLiteral("No se pueden importar preguntas de ") +
                            Quoted(fileName) + QStringLiteral(":\n");
    // Refused and InDoubt end the import; in doubt, the message shows the guess's reason and an
    // example of --columns.
    if (csv.step == CsvPlan::Step::Refused)
        return Fail(1, refused + QString::fromStdString(csv.error));
    if (csv.step == CsvPlan::Step::InDoubt)
        return Fail(1, refused + QStringLiteral("No está claro qué columna es cada cosa: ") +
                           QString::fromStdString(csv.guess->guess.why) +
                           QStringLiteral("\nDilo con --columns, por ejemplo --columns "
                                          "\"statement=2,a=4,b=5,c=6,d=7,key=8\"."));
    // Any step other than Chosen, including every file that is not a spreadsheet, is read by its
    // file name.
    const ImportResult result = csv.step == CsvPlan::Step::Chosen
                                    ? ReadCsvFile(file.bytes, csv.choice)
                                    : ReadQuestionFile(file.bytes, fileName.toStdString());
    if (result.refused)
        return Fail(1, refused + QString::fromStdString(result.error));

    ImportReport report;
    report.fileName = fileName;
    report.formatName = QString::fromLatin1(FormatName(result.format));
    report.found = static_cast<int>(result.questions.size());
    report.skipped = result.skipped;
    // Prints the summary and then any skipped lines to stdout. It is also called just before the
    // failure for a file with nothing to import, so the reasons for skipping still show.
    const auto printReport = [&report] {
        QString text = ImportReportSummary(report) + QLatin1Char('\n');
        const QStringList skipped = SkippedLines(report.skipped);
        if (!skipped.isEmpty())
            text += QLatin1Char('\n') + skipped.join(QLatin1Char('\n')) + QLatin1Char('\n');
        Print(stdout, text);
    };
    if (result.questions.empty()) {
        printReport();
        return Fail(1, QStringLiteral("El archivo ") + Quoted(fileName) +
                           QStringLiteral(" no tiene ninguna pregunta que se pueda importar."));
    }

    std::string why;
    // Without --into, the subject is named after the file without its last extension:
    // "tema.1.gift" gives "tema.1". SubjectNameProblem also yields the stored form of the name.
    if (command.subject.isEmpty()) {
        // A new subject named after the file, as the menu proposes.
        const QString name = info.completeBaseName();
        std::string stored;
        if (const QString problem = SubjectMaintenance::SubjectNameProblem(name, stored);
            !problem.isEmpty())
            return Fail(1, problem.trimmed() +
                               QStringLiteral("\nUsa \"--into\" para elegir la materia."));
        if (!catalogue.AddSubject(stored, 0)) {
            QString reason = QString::fromStdString(catalogue.ErrorString()).trimmed();
            // When the add failed because a subject with that name already exists, the message
            // adds a hint to use --into with it.
            if (catalogue.FindSubject(stored) >= 0)
                reason += QStringLiteral("\nPara añadirle las preguntas, usa \"--into ") + name +
                          QStringLiteral("\".");
            return Fail(1, QStringLiteral("No se puede crear la materia ") + Quoted(name) +
                               QStringLiteral(":\n") + reason);
        }
        // The subject is looked up again after it is added, to get the index FillNewSubject needs.
        if (!FillNewSubject(catalogue, catalogue.FindSubject(stored), result.questions, why))
            return Fail(1, QStringLiteral("No se han podido importar las preguntas en la "
                                          "materia ") +
                               Quoted(name) + QStringLiteral(":\n") + QString::fromStdString(why));
        report.destination = name;
        // Into a new subject every question found is counted as imported.
        report.imported = report.found;
    } else {
        bool lossless = false;
        // A name that cannot be converted to CP1252 without loss cannot match a stored subject, so
        // it is reported as not existing.
        const int subject = catalogue.FindSubject(ToCp1252(command.subject, &lossless));
        if (!lossless || subject < 0)
            return Fail(1, QStringLiteral("No existe la materia ") + Quoted(command.subject) +
                               QStringLiteral(" en la carpeta de datos."));
        // A negative result is a failure; otherwise the number added becomes the report's imported
        // count.
        const int added = MergeIntoSubject(catalogue, subject, result.questions, why);
        if (added < 0)
            return Fail(1, QStringLiteral("No se han podido añadir las preguntas a la materia ") +
                               Quoted(command.subject) + QStringLiteral(":\n") +
                               QString::fromStdString(why));
        report.destination = command.subject;
        report.imported = added;
    }
    printReport();
    return 0;
}

int ExportQuestions(const Catalogue& catalogue, const BatchCommand& command) {
    bool lossless = false;
    const std::string stored = ToCp1252(command.subject, &lossless);
    // FindSubject is skipped for a lossy name, and -1 stands for it, so it fails as a missing
    // subject.
    const int subject = lossless ? catalogue.FindSubject(stored) : -1;
    if (subject < 0)
        return Fail(1, QStringLiteral("No existe la materia ") + Quoted(command.subject) +
                           QStringLiteral(" en la carpeta de datos."));
    const QString fileName = QFileInfo(command.file).fileName();
    // The format comes only from the file name's extension; an unknown one is a command-line error
    // (2), not a failed export.
    const std::optional<QuestionFormat> format = ExportFormatOf(fileName.toStdString());
    if (!format)
        return Fail(2, QStringLiteral("No se sabe en qué formato escribir ") + Quoted(fileName) +
                           QStringLiteral(": su nombre ha de acabar en .gift (GIFT), .txt "
                                          "(Aiken), .xml (Moodle XML) o .csv (CSV)."));
    const ExportOutcome outcome = ExportSubject(catalogue, subject, *format, Path(command.file));
    if (outcome.problem != ExportProblem::None)
        return Fail(1,
                    QString::fromStdString(ExportProblemText(
                        outcome.problem, command.subject.toStdString(), fileName.toStdString())));
    const QString done =
        QString::fromStdString(ExportDoneText(outcome, command.subject.toStdString(), *format));
    QString skipped;
    // One line per skipped question, "Pregunta <line>: <reason>", which is printed after the
    // result on success and alone before the failure message otherwise.
    for (const SkippedQuestion& question : outcome.skipped)
        skipped += QStringLiteral("Pregunta %1: %2\n")
                       .arg(question.line)
                       .arg(QString::fromStdString(question.reason));
    // Nothing written: none of the questions fits the format.
    if (outcome.count == 0 && !outcome.skipped.empty()) {
        Print(stdout, skipped);
        return Fail(1, done + QLatin1Char('.'));
    }
    // On success the path is shown with native separators, followed by the skipped questions.
    Print(stdout, done + QStringLiteral(": ") + QDir::toNativeSeparators(command.file) +
                      QLatin1Char('\n') + skipped);
    return 0;
}

} // namespace

// Walks the arguments once, moving every argument that is not one of the four options into `rest`.
// It returns at the first error with `error` set and the command only partly filled. File paths
// are made absolute against `workingFolder`.
BatchCommand ParseBatchCommand(const QStringList& arguments, const QString& workingFolder) {
    BatchCommand command;
    bool into = false;
    bool columns = false;
    const auto absolute = [&workingFolder](const QString& name) {
        return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(name));
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // "--" itself and everything after it go to `rest` unread, so the data folder choice still
        // sees the "--".
        if (argument == QStringLiteral("--")) {
            command.rest += arguments.mid(i);
            break;
        }
        QString name, value;
        bool hasValue = false;
        if (!SplitOption(argument, name, value, hasValue)) {
            command.rest.append(argument);
            continue;
        }
        // The value follows as the next argument unless it came after "=".
        const auto next = [&](QString& out) {
            if (hasValue) {
                out = value;
                hasValue = false;
            } else if (i + 1 < arguments.size()) {
                out = arguments[++i];
            } else {
                return false;
            }
            return !out.isEmpty();
        };
        const auto missing = [&](const QString& what) {
            command.error = QStringLiteral("\nFalta ") + what + QStringLiteral(" tras \"") + name +
                            QStringLiteral("\".");
        };
        const bool importing = name == kImport;
        if (importing || name == kExport) {
            // Import and export exclude each other, and each may be given only once.
            if (command.kind != BatchCommand::Kind::None) {
                command.error = QStringLiteral("\nSólo se puede dar una vez \"--import-questions\" "
                                               "o \"--export-questions\".");
                return command;
            }
            if (importing) {
                command.kind = BatchCommand::Kind::ImportQuestions;
                if (!next(command.file)) {
                    missing(QStringLiteral("el archivo de preguntas"));
                    return command;
                }
            } else {
                command.kind = BatchCommand::Kind::ExportQuestions;
                if (!next(command.subject)) {
                    missing(QStringLiteral("la materia"));
                    return command;
                }
                if (!next(command.file)) {
                    missing(QStringLiteral("el archivo que se escribe"));
                    return command;
                }
            }
            // Cleaned and made absolute: "x/../q.gift" with working folder "/w" becomes
            // "/w/q.gift".
            command.file = absolute(command.file);
        } else if (name == kInto || name == kColumns) {
            // `given` refers to the flag of whichever option this is, so --into and --columns are
            // each accepted once.
            bool& given = name == kInto ? into : columns;
            QString text;
            if (given) {
                command.error = QStringLiteral("\n") + Quoted(name) +
                                QStringLiteral(" se ha dado más de una vez.");
                return command;
            }
            if (!next(text)) {
                missing(name == kInto ? QStringLiteral("la materia")
                                      : QStringLiteral("el reparto de columnas"));
                return command;
            }
            given = true;
            if (name == kInto)
                command.subject = text;
            else
                command.columns = text.toStdString();
        }
    }
    // Checked after the loop so that the order of the options does not matter. When both options
    // are given, the message names --into.
    if ((into || columns) && command.kind != BatchCommand::Kind::ImportQuestions) {
        command.error = QStringLiteral("\n\"") + (into ? kInto : kColumns) +
                        QStringLiteral("\" sólo sirve con \"--import-questions\".");
    }
    return command;
}

// Decodes argv with the local 8-bit encoding, skipping the program name. It stops at "--", so
// options after it do not count. It is true at the first of the four names, even when that
// option's value is missing.
bool IsBatchCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("--"))
            return false;
        QString name, value;
        bool hasValue = false;
        if (SplitOption(argument, name, value, hasValue))
            return true;
    }
    return false;
}

QString BatchHelpText() {
    return QStringLiteral(
        "\nTrabajo por lotes, sin ventanas (no con Vexamo abierto en la misma carpeta de "
        "datos):\n"
        "  --import-questions <archivo>\n"
        "                             Importa las preguntas del archivo (GIFT, Aiken, Moodle XML\n"
        "                             o CSV) en una materia nueva con el nombre del archivo.\n"
        "  --into <materia>           Con --import-questions: las añade a esa materia, sin\n"
        "                             repetir las que ya tiene.\n"
        "  --columns <reparto>        Con --import-questions: las columnas de un CSV, por\n"
        "                             ejemplo \"statement=2,a=4,b=5,c=6,d=7,key=8\".\n"
        "  --export-questions <materia> <archivo>\n"
        "                             Escribe las preguntas de la materia en el formato de la\n"
        "                             extensión del archivo: .gift, .txt (Aiken), .xml, .csv.\n"
        "Termina con 0 si lo ha hecho, con 1 si no ha podido (y dice por qué) y con 2 si la\n"
        "línea de órdenes no sirve.\n");
}

int RunBatchCommand(int argc, char** argv, const QString& installedResources) {
    // A QCoreApplication with no windows, so the commands can run without a display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vexamo"));
    const BatchCommand command =
        ParseBatchCommand(QCoreApplication::arguments().mid(1), QDir::currentPath());
    if (!command.error.isEmpty())
        return Fail(2, command.error);

    const DataFolderPlaces places =
        CurrentDataFolderPlaces(QString::fromLatin1(kCatalogueFileName),
                                QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                QLatin1Char('/') + installedResources));
    // Only the arguments that were not ours, such as a data folder option or help, reach
    // ChooseDataFolder.
    const StartupChoice start = ChooseDataFolder(command.rest, places);
    if (!start.error.isEmpty())
        return Fail(2, start.error);
    // Help prints the general text with the batch text appended and exits with 0 without touching
    // any folder.
    if (start.help) {
        Print(stdout, HelpText(QStringLiteral("vexamo")) + BatchHelpText());
        return 0;
    }
    if (!start.parameters.isEmpty())
        return Fail(2, QStringLiteral("Con \"--import-questions\" o \"--export-questions\" no se "
                                      "admiten otros archivos: ") +
                           QDir::toNativeSeparators(start.parameters.first()));

    const QString folder = QDir::toNativeSeparators(start.dataFolder);
    const bool importing = command.kind == BatchCommand::Kind::ImportQuestions;
    // An export reads a bank that is there; an import may start one.
    if (importing ? !CreateDataFolder(start.dataFolder)
                  : !QFileInfo::exists(start.dataFolder + QLatin1Char('/') +
                                       QString::fromLatin1(kCatalogueFileName)))
        return Fail(1, (importing ? QStringLiteral("No se puede crear la carpeta de datos ")
                                  : QStringLiteral("No hay ningún banco de preguntas en la "
                                                   "carpeta de datos ")) +
                           Quoted(folder) + QLatin1Char('.'));
    // If a copy serving this data folder answers within kOwnerAnswerMs, the command refuses to
    // work alongside it.
    if (SingleInstance(SingleInstance::ServerNameFor(start.dataFolder)).Answers(kOwnerAnswerMs))
        return Fail(1, QStringLiteral("Vexamo está abierto con la carpeta de datos ") +
                           Quoted(folder) +
                           QStringLiteral(": ciérralo antes de importar o exportar preguntas "
                                          "desde la línea de órdenes."));

    Catalogue catalogue(Path(start.dataFolder));
    // The import loads or creates the catalogue, the export only loads it. A damaged catalogue
    // adds the hint to open the program to repair it.
    if (!(importing ? catalogue.LoadOrCreate() : catalogue.LoadCatalogue())) {
        QString reason = QString::fromStdString(catalogue.ErrorString()).trimmed();
        if (catalogue.Damaged())
            reason += QStringLiteral("\nAbre Vexamo con esta carpeta de datos para repararlo.");
        return Fail(1, QStringLiteral("No se puede leer el catálogo de la carpeta de datos ") +
                           Quoted(folder) + QStringLiteral(":\n") + reason);
    }
    return importing ? ImportQuestions(catalogue, command) : ExportQuestions(catalogue, command);
}

} // namespace vexamo
