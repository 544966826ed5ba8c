// Program entry: the command line, the application, the data folder, the single-instance
// guard, the first start in a new folder and the main window.
#include "app/BatchCommands.h"
#include "app/FirstStart.h"
#include "app/ImportQueue.h"
#include "app/TForm1.h"
#include "app/VexamoApplication.h"
#include "bank/Catalogue.h"
#include "platform/DataFolder.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QList>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

// Set by the build: where an installation lays its shared files, relative to the program's
// folder, and the source tree's data folder for a program that runs from its build.
const QString kInstalledResources = QStringLiteral(VEXAMO_INSTALLED_RESOURCES);
const QString kBuildResources = QStringLiteral(VEXAMO_BUILD_RESOURCES);

std::filesystem::path Path(const QString& folder) {
    return std::filesystem::path(QFile::encodeName(folder).toStdString());
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// While the toolkit starts, its messages wait here. One that ends the program (no display to
// open windows on) becomes a Spanish line, or nothing after a refused command line, which has
// been told already, and an exit code, instead of the toolkit's English and an abort.
struct ToolkitStart {
    static inline bool commandLineRefused = false;
    static inline QList<std::pair<QtMsgType, QString>> held;

    static void Hold(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtFatalMsg) {
            held.append({type, text});
            return;
        }
        if (!commandLineRefused) {
            Print(stderr, QStringLiteral("No se puede abrir la ventana de Vexamo: no hay ninguna "
                                         "pantalla gráfica (DISPLAY o WAYLAND_DISPLAY).\n"));
        }
        std::fflush(nullptr);
        std::_Exit(commandLineRefused ? 2 : 1);
    }
    // The toolkit started: what it said meanwhile goes where it always goes.
    static void Release(QtMessageHandler toolkitHandler) {
        qInstallMessageHandler(toolkitHandler);
        for (const auto& [type, text] : held)
            toolkitHandler(type, QMessageLogContext(), text);
        held.clear();
    }
};

} // namespace

int main(int argc, char** argv) {
    // Importing and exporting questions from a terminal or a script, without windows.
    if (vexamo::IsBatchCommandLine(argc, argv))
        return vexamo::RunBatchCommand(argc, argv, kInstalledResources);
    // "--help" and "--version" answer without a display.
    {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const vexamo::StartupChoice early = vexamo::ChooseDataFolder(arguments, {});
        // A start from a terminal sees a refused command line even without a display.
        if (!early.error.isEmpty())
            Print(stderr, early.error.trimmed() + '\n');
        ToolkitStart::commandLineRefused = !early.error.isEmpty();
        if (early.error.isEmpty() && (early.help || early.version)) {
            Print(stdout, early.help
                              ? vexamo::HelpText(QStringLiteral("vexamo")) + vexamo::BatchHelpText()
                              : vexamo::VersionText(QStringLiteral(VEXAMO_VERSION)));
            return 0;
        }
    }

    const QtMessageHandler toolkitHandler = qInstallMessageHandler(ToolkitStart::Hold);
    vexamo::VexamoApplication app(argc, argv);
    ToolkitStart::Release(toolkitHandler);
    QCoreApplication::setApplicationName(QStringLiteral("Vexamo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEXAMO_VERSION));
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    vexamo::InstallToolkitTranslation();
    vexamo::QtDialogs dialogs;

    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + '/' + kInstalledResources);
    const vexamo::DataFolderPlaces places =
        vexamo::CurrentDataFolderPlaces(QString::fromLatin1(vexamo::kCatalogueFileName), installed);
    const vexamo::StartupChoice start =
        vexamo::ChooseDataFolder(QCoreApplication::arguments().mid(1), places);
    if (!start.error.isEmpty()) {
        dialogs.Error(nullptr, start.error);
        return 2;
    }
    // A folder the user cannot read or write is refused once, before anything is asked.
    if (const QString unusable = vexamo::PrepareDataFolder(start.dataFolder); !unusable.isEmpty()) {
        Print(stderr, unusable.trimmed() + '\n');
        dialogs.Error(nullptr, unusable);
        return 1;
    }
    const std::filesystem::path dataFolder = Path(start.dataFolder);

    // A second start on the same data folder hands its parameters to the running program and
    // ends; a copy with another data folder runs beside it.
    vexamo::SingleInstance guard(vexamo::SingleInstance::ServerNameFor(start.dataFolder));
    if (guard.Claim(start.parameters) == vexamo::SingleInstance::Start::HandedOver)
        return 0;
    // Told, not asked: the program runs as it would alone.
    if (!guard.Problem().isEmpty())
        Print(stderr, guard.Problem().trimmed() + '\n');
    // Starts handed over while the first questions are open stay with the guard until the
    // main window connects.
    const std::filesystem::path resources =
        Path(places.runsInstalled ? installed : kBuildResources);
    if (vexamo::IsNewDataFolder(dataFolder)) {
        vexamo::OfferDemoBank(dialogs, dataFolder, resources / vexamo::kDemoSourceFolderName);
    }

    app.SetDialogs(&dialogs);
    vexamo::TForm1 form(dataFolder, resources, dialogs);
    form.Imports().SetProgramArguments(start.parameters);
    form.SetLearningServer(start.learningServer);
    QObject::connect(&guard, &vexamo::SingleInstance::ParametersReceived, &form,
                     &vexamo::TForm1::ReceiveParameters);
    // The first show runs the log-in before the event loop is up: its errors are reported too.
    vexamo::DeliverReportingErrors(
        [&] {
            form.show();
            return true;
        },
        &dialogs);
    return app.exec();
}
