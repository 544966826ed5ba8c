/*
 * Keeps the state the window's parts share: the data folder and the fixed file paths derived from
 * it, the users file object, the catalogue, who is logged in, the list rebuilder and the learning
 * store. The constructor gives the users file its path and the catalogue its folder. LogIn sets
 * the role and the name together. OpenLearning runs at start-up and replaces any earlier store: it
 * tries the server first and the folder's SQLite file after. It reports failures through the
 * dialogs and lets the program go on rather than stopping it.
 */
#include "app/SessionState.h"

#include "learning/PostgresStore.h"
#include "learning/SqliteStore.h"
#include "platform/DataFolderFiles.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"

#include <QFile>

namespace vexamo {

SessionState::SessionState(std::filesystem::path dataFolder, Dialogs& dialogs)
    : dataFolder_(std::move(dataFolder)), dialogs_(dialogs), catalogue_(dataFolder_) {
    users_.OpenUsersFile(UsersFilePath());
}

void SessionState::RebuildLists() {
    // Calling an empty std::function throws std::bad_function_call, so nothing is run until
    // SetListRebuilder has given a target.
    if (rebuildLists_)
        rebuildLists_();
}

void SessionState::LogIn(int role, const QString& userName) {
    role_ = role;
    // A negative role drops the name. Per the tests this covers both the guest and the
    // administrator, so a name from an earlier log-in never survives a log-in without one.
    userName_ = role >= 0 ? userName : QString();
}

namespace {

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

QString FileName(const std::filesystem::path& path) {
    // decodeName turns the file system's local 8-bit encoding into a QString, so accented file
    // names show as written.
    return QFile::decodeName(QByteArray::fromStdString(path.filename().string()));
}

} // namespace

void SessionState::OpenLearning(QWidget* parent, const QString& serverUri) {
    // The old store is released first, so every path below that returns without opening a new one
    // leaves Learning() null.
    learning_.reset();
    const std::filesystem::path file = LearningPath();
    if (!serverUri.isEmpty()) {
        StoreOpenResult onServer = OpenPostgresStore(serverUri.toStdString());
        if (onServer.status == StoreOpenStatus::Ok) {
            learning_ = std::move(onServer.store);
            return;
        }
        // The server's message comes first, then where answers go instead. Execution then falls
        // through to the file.
        dialogs_.Warning(parent, QLatin1Char('\n') + Utf8(onServer.message) +
                                     QStringLiteral("\n\nLas respuestas se guardarán en el "
                                                    "archivo ") +
                                     Quoted(FileName(file)) +
                                     QStringLiteral(" de la carpeta de datos."));
    }
    StoreOpenResult local = OpenSqliteStore(file);
    if (local.status == StoreOpenStatus::Damaged) {
        // The set-aside name is only worked out here to be shown. The move itself happens in
        // SetDamagedStoreAside, and only after a Yes.
        const QString aside = FileName(DamagedStoreAsideName(file));
        // Any answer but Yes, including closing the dialog, leaves the damaged file where it is
        // and Learning() null. No is the default button.
        if (dialogs_.Message(parent, MessageKind::Warning,
                             QLatin1Char('\n') + Utf8(local.message) +
                                 QStringLiteral("\n\n¿Quieres apartarla con el nombre ") +
                                 Quoted(aside) +
                                 QStringLiteral(" y empezar una vacía? Si no, se dejará como "
                                                "está y no se registrarán respuestas."),
                             Yes | No, No) != Yes)
            return;
        std::string error;
        // An empty path back means the move failed, with the reason left in error.
        if (SetDamagedStoreAside(file, error).empty()) {
            dialogs_.Error(parent, QLatin1Char('\n') + Utf8(error) +
                                       QStringLiteral("\nNo se registrarán respuestas."));
            return;
        }
        // The file's name is free now, so this opens a new, empty store. If that fails too, the
        // code below reports it.
        local = OpenSqliteStore(file);
    }
    if (local.status == StoreOpenStatus::Ok) {
        learning_ = std::move(local.store);
        return;
    }
    // Newer, or a file that cannot be opened: the program goes on without recording.
    dialogs_.Warning(parent, QLatin1Char('\n') + Utf8(local.message) +
                                 (local.status == StoreOpenStatus::Newer
                                      ? QString()
                                      : QStringLiteral("\nNo se registrarán respuestas.")));
}

std::filesystem::path SessionState::LearningPath() const {
    // Each path is the data folder joined with a fixed name, worked out anew on every call.
    return dataFolder_ / kLearningFileName;
}

std::filesystem::path SessionState::UsersFilePath() const {
    return dataFolder_ / kUsersFileName;
}

std::filesystem::path SessionState::SettingsPath() const {
    return dataFolder_ / kSettingsFileName;
}

} // namespace vexamo
