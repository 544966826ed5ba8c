// Program entry: the command line, the application, the data folder, the single-instance
// guard, the first start in a new folder and the main window.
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
#include <QLocale>
#include <cstdio>
#include <filesystem>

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

} // namespace

int main(int argc, char** argv) {
    // "--help" and "--version" answer without a display.
    {
        QStringList arguments;
        for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        const vexamo::StartupChoice early = vexamo::ChooseDataFolder(arguments, {});
        // A start from a terminal sees a refused command line even without a display.
        if (!early.error.isEmpty()) Print(stderr, early.error.trimmed() + '\n');
        if (early.error.isEmpty() && (early.help || early.version)) {
            Print(stdout, early.help ? vexamo::HelpText(QStringLiteral("vexamo"))
                                     : vexamo::VersionText(QStringLiteral(VEXAMO_VERSION)));
            return 0;
        }
    }

    vexamo::VexamoApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vexamo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEXAMO_VERSION));
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    vexamo::InstallToolkitTranslation();
    vexamo::QtDialogs dialogs;

    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + '/' + kInstalledResources);
    const vexamo::DataFolderPlaces places = vexamo::CurrentDataFolderPlaces(
        QString::fromLatin1(vexamo::kCatalogueFileName), installed);
    const vexamo::StartupChoice start =
        vexamo::ChooseDataFolder(QCoreApplication::arguments().mid(1), places);
    if (!start.error.isEmpty()) {
        dialogs.Error(nullptr, start.error);
        return 2;
    }
    if (!vexamo::CreateDataFolder(start.dataFolder)) {
        dialogs.Error(nullptr, QStringLiteral("\nNo se puede crear la carpeta de datos \"") +
                                   QDir::toNativeSeparators(start.dataFolder) +
                                   QStringLiteral("\"."));
        return 1;
    }
    const std::filesystem::path dataFolder = Path(start.dataFolder);

    // A second start on the same data folder hands its parameters to the running program and
    // ends; a copy with another data folder runs beside it.
    vexamo::SingleInstance guard(vexamo::SingleInstance::ServerNameFor(start.dataFolder));
    if (guard.Claim(start.parameters) == vexamo::SingleInstance::Start::HandedOver) return 0;
    // Starts handed over while the first questions are open stay with the guard until the
    // main window connects.
    const std::filesystem::path resources = Path(places.runsInstalled ? installed : kBuildResources);
    vexamo::ProvideBackgroundPicture(resources, dataFolder);
    if (vexamo::IsNewDataFolder(dataFolder)) {
        vexamo::OfferDemoBank(dialogs, dataFolder, resources / vexamo::kDemoSourceFolderName);
    }

    app.SetDialogs(&dialogs);
    vexamo::TForm1 form(dataFolder, dialogs);
    form.Imports().SetProgramArguments(start.parameters);
    QObject::connect(&guard, &vexamo::SingleInstance::ParametersReceived, &form,
                     &vexamo::TForm1::ReceiveParameters);
    // The first show runs the log-in before the event loop is up: its errors are reported too.
    vexamo::DeliverReportingErrors([&] {
        form.show();
        return true;
    }, &dialogs);
    return app.exec();
}
