#include "platform/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vexamo {

namespace {

const QString kOption = QStringLiteral("--data-folder");
const QString kMissingFolder = QStringLiteral("\nFalta la carpeta de datos tras \"--data-folder\".");

QString Absolute(const QString& workingFolder, const QString& name) {
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(name));
}

} // namespace

StartupChoice ChooseDataFolder(const QStringList& arguments, const DataFolderPlaces& places) {
    StartupChoice choice;
    QString chosen;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        QString folder;
        if (argument == kOption) {
            if (i + 1 == arguments.size() || arguments.at(i + 1).isEmpty()) {
                choice.error = kMissingFolder;
                return choice;
            }
            folder = arguments.at(++i);
        } else if (argument.startsWith(kOption + QLatin1Char('='))) {
            folder = argument.mid(kOption.size() + 1);
            if (folder.isEmpty()) {
                choice.error = kMissingFolder;
                return choice;
            }
        } else {
            // The running copy that gets them has another current folder.
            choice.parameters.append(argument.isEmpty()
                                         ? argument
                                         : QDir(places.workingFolder).absoluteFilePath(argument));
            continue;
        }
        chosen = Absolute(places.workingFolder, folder);
    }
    if (!chosen.isEmpty()) {
        choice.dataFolder = chosen;
        return choice;
    }
    const QString own = QDir::cleanPath(places.executableFolder);
    const bool holdsData = QFileInfo::exists(own + QLatin1Char('/') + places.catalogueFileName);
    choice.dataFolder = holdsData || places.executableFolderWritable
                            ? own
                            : Absolute(places.workingFolder, places.installedFolder);
    return choice;
}

DataFolderPlaces CurrentDataFolderPlaces(const QString& catalogueFileName) {
    DataFolderPlaces places;
    places.executableFolder = QCoreApplication::applicationDirPath();
    places.executableFolderWritable = QFileInfo(places.executableFolder).isWritable();
    places.workingFolder = QDir::currentPath();
    places.installedFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/vexamo");
    places.catalogueFileName = catalogueFileName;
    return places;
}

} // namespace vexamo
