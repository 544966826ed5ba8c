#pragma once
// Where the program keeps everything it stores, chosen once at start from its command line
// and where it is installed; and the program's command line itself.

#include <QString>
#include <QStringList>

namespace vexamo {

struct DataFolderPlaces {
    QString executableFolder;   // the folder of the running program
    bool runsInstalled = false; // the program runs from its installed place
    QString workingFolder;      // the folder the program was started in
    QString installedFolder;    // the user's own folder for an installed program
    QString catalogueFileName;  // a folder holding it is a data folder
};

struct StartupChoice {
    QString dataFolder;     // absolute and clean
    QStringList parameters; // the other arguments, relative names made absolute
    QString learningServer; // "--learning-server URI": the learning record on that server
    QString error;          // Spanish text when the command line cannot be used
    bool help = false;      // "--help": print HelpText() and end
    bool version = false;   // "--version": print VersionText() and end
};

// `arguments` without the program's name. "--data-folder DIR" (or "--data-folder=DIR")
// chooses the folder. Otherwise it is the program's folder when that holds the catalogue (an
// installation copied as it is), the installed folder when the program runs from its
// installed place, and the program's folder again for a build or an unpacked copy.
// "--learning-server URI" puts the learning record on a PostgreSQL server.
// An unknown option is an error naming it; "--" ends the options.
StartupChoice ChooseDataFolder(const QStringList& arguments, const DataFolderPlaces& places);

// The texts of "--help" and "--version", in Spanish, each ending with a line feed.
QString HelpText(const QString& programName);
QString VersionText(const QString& version);

// The places of the running program: its own folder, the current folder and
// "<user data folder>/vexamo". It runs installed when `installedResources`, the absolute
// folder an installation lays its shared files in, holds the demo bank sources ("demo").
DataFolderPlaces CurrentDataFolderPlaces(const QString& catalogueFileName,
                                         const QString& installedResources);

// Creates `folder` when missing, its last part readable by its owner only (it will hold the
// users file); its parents are made as usual. An existing folder is left as it is. False
// when it cannot be made.
bool CreateDataFolder(const QString& folder);

// Creates `folder` as CreateDataFolder does and makes sure the program can use it: a folder
// the user may list, enter and write in. Empty when it can; otherwise one Spanish message
// naming the folder and why it cannot be used.
QString PrepareDataFolder(const QString& folder);

} // namespace vexamo
