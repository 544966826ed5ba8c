// Program entry: the application, the data folder, the single-instance guard and the main
// window.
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
#include <filesystem>

int main(int argc, char** argv) {
    vexamo::VexamoApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vexamo"));
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    vexamo::InstallToolkitTranslation();
    vexamo::QtDialogs dialogs;

    const vexamo::StartupChoice start = vexamo::ChooseDataFolder(
        QCoreApplication::arguments().mid(1),
        vexamo::CurrentDataFolderPlaces(QString::fromLatin1(vexamo::kCatalogueFileName)));
    if (!start.error.isEmpty()) {
        dialogs.Error(nullptr, start.error);
        return 1;
    }
    if (!QDir().mkpath(start.dataFolder)) {
        dialogs.Error(nullptr, QStringLiteral("\nNo se puede crear la carpeta de datos \"") +
                                   QDir::toNativeSeparators(start.dataFolder) +
                                   QStringLiteral("\"."));
        return 1;
    }

    // A second start on the same data folder hands its parameters to the running program and
    // ends; a copy with another data folder runs beside it.
    vexamo::SingleInstance guard(vexamo::SingleInstance::ServerNameFor(start.dataFolder));
    if (guard.Claim(start.parameters) == vexamo::SingleInstance::Start::HandedOver) return 0;

    app.SetDialogs(&dialogs);
    vexamo::TForm1 form(std::filesystem::path(QFile::encodeName(start.dataFolder).toStdString()),
                        dialogs);
    QObject::connect(&guard, &vexamo::SingleInstance::ParametersReceived, &form,
                     &vexamo::TForm1::ReceiveParameters);
    form.Imports().SetProgramArguments(start.parameters);
    // The first show runs the log-in before the event loop is up: its errors are reported too.
    vexamo::DeliverReportingErrors([&] {
        form.show();
        return true;
    }, &dialogs);
    return app.exec();
}
