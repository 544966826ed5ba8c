/*
 * Reads the program's command line into a StartupChoice and picks the data folder, either from
 * "--data-folder" or from where the program runs and whether a catalogue lies beside it. The same
 * Options list feeds both the parser and HelpText, so the help lists exactly the options the
 * parser accepts. PrepareDataFolder creates a folder through CreateDataFolder and then probes it
 * with stat, access and an unnamed file. It turns each failure into one Spanish message built by
 * Unusable; WhyNotCreated climbs the path to say why creation failed.
 */
#include "platform/DataFolder.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexamo {

namespace {

// Option names carry no dashes, as QCommandLineOption takes them. The missing-value checks compare
// the last argument with these names prefixed by "--".
const QString kFolderOption = QStringLiteral("data-folder");
const QString kMissingFolder =
    QStringLiteral("\nFalta la carpeta de datos tras \"--data-folder\".");
const QString kServerOption = QStringLiteral("learning-server");
const QString kMissingServer = QStringLiteral(
    "\nFalta la dirección del servidor tras \"--learning-server\" (postgresql://...).");

// Resolves `name` against workingFolder unless it is already absolute, then drops "." and ".."
// parts and extra slashes: "/x/../datos/" gives "/datos".
QString Absolute(const QString& workingFolder, const QString& name) {
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(name));
}

// The options are members so that ChooseDataFolder can ask the parser about these very objects
// with isSet and value.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Muestra esta ayuda y termina.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Muestra la versión del programa y termina.")};
    QCommandLineOption folder{kFolderOption,
                              QStringLiteral("Guarda todo (banco de preguntas, usuarios y "
                                             "ajustes) en <carpeta>."),
                              QStringLiteral("carpeta")};
    QCommandLineOption server{kServerOption,
                              QStringLiteral("Guarda el registro de aprendizaje en el servidor "
                                             "PostgreSQL <uri> (postgresql://usuario@servidor/"
                                             "base) en vez de en la carpeta de datos."),
                              QStringLiteral("uri")};
    // This order is the order of the lines in HelpText.
    QList<QCommandLineOption> All() const { return {help, version, folder, server}; }
};

QString Shown(const QString& path) {
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

// Every refusal has this shape: the quoted folder, the reason, then the advice to choose another
// folder. The tests match its start and end.
QString Unusable(const QString& folder, const QString& why) {
    return QStringLiteral("\nNo se puede usar la carpeta de datos ") + Shown(folder) +
           QStringLiteral(": ") + why +
           QStringLiteral(".\nElige otra con \"--data-folder <carpeta>\".");
}

// A path holding a file gives false with `exists` set to true, which tells a file apart from
// nothing at all. stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const QString& path, bool* exists = nullptr) {
    struct stat info {};
    const bool found = ::stat(QFile::encodeName(path).constData(), &info) == 0;
    if (exists != nullptr)
        *exists = found;
    return found && S_ISDIR(info.st_mode);
}

// Why `folder`, which the user could not create, cannot be made: the nearest part of its path
// that exists is a file, or the user may not write there.
QString WhyNotCreated(const QString& folder) {
    // Starts at the parent and climbs while nothing exists there, stopping at "/". For
    // "archivo/a/b" with "archivo" a file, the missing "archivo/a" is passed and the climb stops
    // at "archivo", which is reported as a file.
    QString existing = QFileInfo(folder).absolutePath();
    bool exists = false;
    while (!IsFolder(existing, &exists) && !exists && existing != QStringLiteral("/"))
        existing = QFileInfo(existing).absolutePath();
    if (!IsFolder(existing))
        return Unusable(folder, Shown(existing) + QStringLiteral(" es un archivo, no una carpeta"));
    // Creating an entry needs write and search permission on the nearest folder. errno is read
    // right after access, before any other call can change it.
    if (::access(QFile::encodeName(existing).constData(), W_OK | X_OK) != 0) {
        if (errno == EROFS)
            return Unusable(folder,
                            Shown(existing) + QStringLiteral(" está en un disco de sólo lectura"));
        return Unusable(folder, QStringLiteral("no tienes permiso para crear carpetas en ") +
                                    Shown(existing));
    }
    // The nearest folder is writable yet creation failed, so no particular cause can be named.
    return Unusable(folder, QStringLiteral("no se ha podido crear"));
}

// Single-letter names take one dash and others take two: "h" gives "-h" and "help" gives "--help".
QString Dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

StartupChoice ChooseDataFolder(const QStringList& arguments, const DataFolderPlaces& places) {
    StartupChoice choice;
    const Options options;
    QCommandLineParser parser;
    parser.addOptions(options.All());
    // The parser expects the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("vexamo")} + arguments)) {
        // For "--verbose=2" the name is "verbose", so the message shows "--verbose" without the
        // value.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            choice.error = QStringLiteral("\nOpción desconocida: \"") + Dashed(unknown.first()) +
                           QStringLiteral("\".\nLas opciones válidas se ven con \"--help\".");
        } else if (!arguments.isEmpty() &&
                   arguments.last() == QStringLiteral("--") + kFolderOption) {
            choice.error = kMissingFolder;
        } else if (!arguments.isEmpty() &&
                   arguments.last() == QStringLiteral("--") + kServerOption) {
            choice.error = kMissingServer;
        } else {
            choice.error = QStringLiteral("\nNo se entiende la línea de órdenes: \"") +
                           arguments.join(QLatin1Char(' ')) + QStringLiteral("\".");
        }
        return choice;
    }
    // Setting help or version does not stop the parsing; the data folder is still chosen below.
    choice.help = parser.isSet(options.help);
    choice.version = parser.isSet(options.version);
    // The running copy that gets them has another current folder.
    for (const QString& argument : parser.positionalArguments()) {
        // An empty argument stays empty instead of turning into the working folder. Absolute names
        // pass through absoluteFilePath unchanged.
        choice.parameters.append(
            argument.isEmpty() ? argument : QDir(places.workingFolder).absoluteFilePath(argument));
    }
    if (parser.isSet(options.server)) {
        // Trimmed, so a value of only spaces counts as missing.
        choice.learningServer = parser.value(options.server).trimmed();
        if (choice.learningServer.isEmpty()) {
            choice.error = kMissingServer;
            return choice;
        }
    }
    if (parser.isSet(options.folder)) {
        // For "--data-folder a --data-folder b" the folder is "b".
        const QString folder = parser.value(options.folder); // the last one given
        if (folder.isEmpty()) {
            choice.error = kMissingFolder;
            return choice;
        }
        choice.dataFolder = Absolute(places.workingFolder, folder);
        // The option skips the rule below entirely, even when a catalogue lies beside the program.
        return choice;
    }
    const QString own = QDir::cleanPath(places.executableFolder);
    const bool holdsData = QFileInfo::exists(own + QLatin1Char('/') + places.catalogueFileName);
    // With a catalogue beside the program, the program's folder wins even when installed. Without
    // one, an installed program uses installedFolder, cleaned and made absolute, and any other
    // copy uses its own folder.
    choice.dataFolder = !holdsData && places.runsInstalled
                            ? Absolute(places.workingFolder, places.installedFolder)
                            : own;
    return choice;
}

QString HelpText(const QString& programName) {
    QString text = QStringLiteral("Uso: ") + programName +
                   QStringLiteral(" [opciones] [materia.mtr...]\n"
                                  "Entrenador de exámenes tipo test.\n\n"
                                  "Opciones:\n");
    // Each option line joins the dashed names, adds the value name in angle brackets, and pads to
    // 26 columns so that the descriptions line up.
    for (const QCommandLineOption& option : Options().All()) {
        QStringList names;
        for (const QString& name : option.names())
            names << Dashed(name);
        QString left = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            left += QStringLiteral(" <") + option.valueName() + '>';
        text += QStringLiteral("  ") + left.leftJustified(26) + ' ' + option.description() + '\n';
    }
    text += QStringLiteral("\nArgumentos:\n  ") + QStringLiteral("materia.mtr").leftJustified(26) +
            QStringLiteral(" Materias que se importan tras iniciar sesión.\n\n"
                           "Sin --data-folder, los datos se guardan junto al programa si allí "
                           "hay un banco\n(Vexamodat.bin); en un programa instalado, en "
                           "~/.local/share/vexamo\n($XDG_DATA_HOME/vexamo).\n");
    return text;
}

QString VersionText(const QString& version) {
    return QStringLiteral("Vexamo ") + version + QLatin1Char('\n');
}

DataFolderPlaces CurrentDataFolderPlaces(const QString& catalogueFileName,
                                         const QString& installedResources) {
    DataFolderPlaces places;
    places.executableFolder = QCoreApplication::applicationDirPath();
    // Counts as installed only when "demo" exists as a folder under installedResources.
    places.runsInstalled = QFileInfo(installedResources + QStringLiteral("/demo")).isDir();
    places.workingFolder = QDir::currentPath();
    places.installedFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/vexamo");
    places.catalogueFileName = catalogueFileName;
    return places;
}

bool CreateDataFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    // Parents get the default permissions; only the last part gets owner-only permissions below.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // The check after mkdir accepts a folder that appeared between the isDir test and mkdir, so
    // two starts racing both succeed.
    return QDir().mkdir(info.absoluteFilePath(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
           QFileInfo(folder).isDir(); // another start made it meanwhile
}

QString PrepareDataFolder(const QString& folder) {
    bool exists = false;
    // A file at the path is refused before any attempt to create.
    if (!IsFolder(folder, &exists) && exists)
        return Unusable(folder, QStringLiteral("es un archivo, no una carpeta"));
    if (!CreateDataFolder(folder))
        return WhyNotCreated(folder);
    const QByteArray path = QFile::encodeName(folder);
    // Read and search permission let the program list the folder and open the files in it.
    if (::access(path.constData(), R_OK | X_OK) != 0)
        return Unusable(folder, QStringLiteral("no tienes permiso para leerla"));
    // Holds 0 when access allows writing; otherwise it holds the errno that access set.
    int written = ::access(path.constData(), W_OK) == 0 ? 0 : errno;
    if (written == 0) {
        // The permission bits are not all: a nameless file is what a write meets there.
        const int probe = ::open(path.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (probe >= 0)
            ::close(probe);
        else if (errno == EACCES || errno == EPERM || errno == EROFS)
            written = errno;
    }
    // EROFS may come from either access or the probe.
    if (written == EROFS)
        return Unusable(folder, QStringLiteral("está en un disco de sólo lectura"));
    if (written != 0)
        return Unusable(folder, QStringLiteral("no tienes permiso para escribir en ella"));
    // An empty string means the folder is usable.
    return {};
}

} // namespace vexamo
