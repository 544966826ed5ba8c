#pragma once
// Where the program keeps everything it stores, chosen once at start from its command line
// and where it is installed.

#include <QString>
#include <QStringList>

namespace vexamo {

struct DataFolderPlaces {
    QString executableFolder;  // the folder of the running program
    bool executableFolderWritable = false;
    QString workingFolder;     // the folder the program was started in
    QString installedFolder;   // the user's own folder for an installed program
    QString catalogueFileName; // a folder holding it is a data folder
};

struct StartupChoice {
    QString dataFolder;     // absolute and clean
    QStringList parameters; // the other arguments, relative names made absolute
    QString error;          // Spanish text when the command line cannot be used
};

// `arguments` without the program's name. "--data-folder DIR" (or "--data-folder=DIR")
// chooses the folder. Otherwise it is the program's folder when that holds the catalogue
// or can be written (a build or an unpacked copy), else the installed folder.
StartupChoice ChooseDataFolder(const QStringList& arguments, const DataFolderPlaces& places);

// The places of the running program: its own folder, the current folder and
// "<user data folder>/vexamo".
DataFolderPlaces CurrentDataFolderPlaces(const QString& catalogueFileName);

} // namespace vexamo
