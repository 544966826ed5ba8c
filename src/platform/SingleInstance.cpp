#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaMethod>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexamo {

namespace {

// Message: quint32 count, then `count` QStrings; the answer is one byte.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;
constexpr char kAcknowledge = 'A';
// Far more than any command line can hold (a few megabytes, twice that in UTF-16); only a
// guard against a peer that never stops sending.
constexpr qint64 kMaxMessageBytes = 64 * 1024 * 1024;
// Every QString takes at least its 4-byte length.
constexpr quint32 kMaxParameters = kMaxMessageBytes / 4;

const QString kUnchecked =
    QStringLiteral("\nNo se puede comprobar si Vexamo ya está abierto con esta carpeta de datos: ");

QString Unchecked(const QString& reason, const QString& path) {
    return kUnchecked + reason.arg(QLatin1Char('"') + path + QLatin1Char('"'));
}

// A folder the user owns and nobody else may enter or write to.
bool IsPrivate(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The user the program at the other end runs as, taken from the kernel.
bool PeerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return descriptor >= 0 &&
           ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
    if (QDir::isAbsolutePath(serverName_)) {
        socketPath_ = serverName_;
        return;
    }
    const Folder folder = PrivateFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath());
    problem_ = folder.problem;
    if (!folder.path.isEmpty()) {
        QString name = serverName_;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        socketPath_ = folder.path + QLatin1Char('/') + name;
    }
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerNameFor(const QString& dataFolder) {
    const QFileInfo folder(dataFolder);
    QString path = folder.canonicalFilePath(); // empty while the folder does not exist
    if (path.isEmpty())
        path = QDir::cleanPath(folder.absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256);
    return QStringLiteral("vexamo-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLatin1(hash.left(8).toHex()));
}

QStringList SingleInstance::AbsoluteParameters(const QStringList& parameters,
                                               const QString& workingFolder) {
    const QDir folder(workingFolder);
    QStringList absolute;
    absolute.reserve(parameters.size());
    for (const QString& parameter : parameters) {
        absolute.append(parameter.isEmpty() ? parameter : folder.absoluteFilePath(parameter));
    }
    return absolute;
}

SingleInstance::Folder SingleInstance::PrivateFolder(const QString& runtimeFolder,
                                                     const QString& tempFolder) {
    struct stat info {};
    if (!runtimeFolder.isEmpty() &&
        ::stat(QFile::encodeName(runtimeFolder).constData(), &info) == 0 && IsPrivate(info)) {
        return {QDir::cleanPath(runtimeFolder), {}};
    }
    // Any user may make a folder of this name first: what counts is who owns it.
    const QString own = QDir::cleanPath(tempFolder) + QStringLiteral("/vexamo-%1").arg(::geteuid());
    const QByteArray path = QFile::encodeName(own);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return {{}, Unchecked(QStringLiteral("no se puede crear la carpeta %1."), own)};
    }
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return {{}, Unchecked(QStringLiteral("%1 no es una carpeta."), own)};
    }
    if (info.st_uid != ::geteuid()) {
        return {{}, Unchecked(QStringLiteral("la carpeta %1 es de otro usuario."), own)};
    }
    // Ours, but opened up by hand: close it again.
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        return {{},
                Unchecked(QStringLiteral("otros usuarios pueden escribir en la carpeta %1."), own)};
    }
    return {own, {}};
}

QString SingleInstance::LockFilePath() const {
    return socketPath_.isEmpty() ? QString() : socketPath_ + QStringLiteral(".lock");
}

bool SingleInstance::Connect(QLocalSocket& socket, int timeoutMs) {
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (PeerIsThisUser(socket.socketDescriptor()))
        return true;
    socket.abort();
    problem_ = Unchecked(QStringLiteral("quien contesta en %1 es otro usuario."), socketPath_);
    return false;
}

SingleInstance::Start SingleInstance::Claim(const QStringList& parameters, int timeoutMs) {
    if (server_ != nullptr || socketPath_.isEmpty())
        return Start::First;
    for (int attempt = 0;; ++attempt) {
        QLockFile lock(LockFilePath());
        const bool locked = lock.tryLock(timeoutMs);
        QLocalSocket socket;
        if (Connect(socket, timeoutMs)) {
            // Whoever listens got the name under the lock; the hand-over needs it no longer.
            if (locked)
                lock.unlock();
            if (Send(socket, parameters, timeoutMs))
                return Start::HandedOver;
            // A copy that was ending hangs up without an answer and gives the name free:
            // look once more. One that stays silent keeps it.
            if (attempt == 0 && socket.error() == QLocalSocket::PeerClosedError)
                continue;
            return Start::First;
        }
        // Another user's program keeps the name: this start neither joins nor replaces it.
        if (!problem_.isEmpty())
            return Start::First;
        // Without the lock another start may be between its own look and its listen.
        if (locked)
            ListenAfterProbe(socket.error());
        return Start::First;
    }
}

bool SingleInstance::HandOver(const QStringList& parameters, int timeoutMs) {
    if (socketPath_.isEmpty())
        return false;
    QLocalSocket socket;
    return Connect(socket, timeoutMs) && Send(socket, parameters, timeoutMs);
}

bool SingleInstance::Send(QLocalSocket& socket, const QStringList& parameters, int timeoutMs) {
    const QStringList absolute = AbsoluteParameters(parameters, QDir::currentPath());
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        out << static_cast<quint32>(absolute.size());
        for (const QString& parameter : absolute)
            out << parameter;
    }
    socket.write(message);

    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kAcknowledge;
}

bool SingleInstance::Answers(int timeoutMs) {
    if (server_ != nullptr)
        return true;
    if (socketPath_.isEmpty())
        return false;
    QLockFile lock(LockFilePath());
    lock.tryLock(timeoutMs);
    QLocalSocket socket;
    const bool answers = Connect(socket, timeoutMs);
    socket.abort();
    return answers;
}

bool SingleInstance::Listen(int timeoutMs) {
    if (server_ != nullptr)
        return server_->isListening();
    if (socketPath_.isEmpty())
        return false;
    QLockFile lock(LockFilePath());
    if (!lock.tryLock(timeoutMs))
        return false;
    QLocalSocket probe;
    if (Connect(probe, timeoutMs)) {
        probe.abort();
        return false;
    }
    return problem_.isEmpty() && ListenAfterProbe(probe.error());
}

bool SingleInstance::ListenAfterProbe(QLocalSocket::LocalSocketError probeError) {
    switch (probeError) {
    case QLocalSocket::ConnectionRefusedError:
        // A socket file nobody listens on: left behind by a program that ended abnormally.
        // Every listener listens under the lock we hold, so nobody is about to take it.
        QLocalServer::removeServer(socketPath_);
        break;
    case QLocalSocket::ServerNotFoundError:
        break;
    default:
        return false; // something holds the name and may still answer: leave it alone
    }
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::AcceptConnections);
    return true;
}

bool SingleInstance::IsListening() const {
    return server_ != nullptr && server_->isListening();
}

void SingleInstance::AcceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort(); // unread and unanswered
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadParameters(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            ReadParameters(socket);
    }
}

void SingleInstance::ReadParameters(QLocalSocket* socket) {
    if (socket->property("done").toBool())
        return;
    if (socket->bytesAvailable() > kMaxMessageBytes) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.setVersion(kStreamVersion);
    in.startTransaction();
    quint32 count = 0;
    in >> count;
    if (in.status() == QDataStream::Ok && count > kMaxParameters) {
        socket->abort(); // not one of ours
        return;
    }
    QStringList parameters;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString parameter;
        in >> parameter;
        parameters.append(parameter);
    }
    if (!in.commitTransaction()) {
        if (in.status() != QDataStream::ReadPastEnd)
            socket->abort(); // malformed
        return;              // else: wait for the rest
    }
    socket->setProperty("done", true);
    socket->putChar(kAcknowledge);
    socket->flush();
    Deliver(parameters);
}

void SingleInstance::Deliver(const QStringList& parameters) {
    // The program listens before its main window exists, and that window's creation may ask
    // something: a start handed over meanwhile waits here instead of being lost.
    const bool connected =
        isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::ParametersReceived));
    if (connected && kept_.isEmpty()) {
        emit ParametersReceived(parameters);
        return;
    }
    kept_.append(parameters); // after the ones still kept, in order
    if (connected)
        QMetaObject::invokeMethod(this, &SingleInstance::DeliverKept, Qt::QueuedConnection);
}

void SingleInstance::connectNotify(const QMetaMethod& signal) {
    if (signal != QMetaMethod::fromSignal(&SingleInstance::ParametersReceived) || kept_.isEmpty())
        return;
    // After the connection is complete, and in the receiver's own event handling.
    QMetaObject::invokeMethod(this, &SingleInstance::DeliverKept, Qt::QueuedConnection);
}

void SingleInstance::DeliverKept() {
    while (!kept_.isEmpty()) {
        if (!isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::ParametersReceived)))
            return;
        emit ParametersReceived(kept_.takeFirst());
    }
}

} // namespace vexamo
