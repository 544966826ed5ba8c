#pragma once
// Keeps one running copy of the program per user and data folder. The first start listens on
// a local socket named after both; a later start hands its parameters over that socket and
// ends, and the first one receives them through ParametersReceived. Looking for a running
// copy and starting to listen happen under one lock file, so of several starts at once
// exactly one becomes the first.

#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace vexamo {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 10000;

    enum class Start { HandedOver, First };

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "vexamo-<user id>-<hash of the folder's canonical path>": every spelling of one folder
    // (relative, with "..", through a symbolic link) gives the same name.
    static QString ServerNameFor(const QString& dataFolder);
    // Each parameter as a path resolved against `workingFolder`: the running copy that gets
    // them works in another folder. Absolute ones and empty ones stay as they are.
    static QStringList AbsoluteParameters(const QStringList& parameters,
                                          const QString& workingFolder);

    // The start of the program, in one step under the lock: hands `parameters` to the running
    // instance (HandedOver: the caller ends without a window), or listens as the first one.
    // A running instance that does not answer keeps its name: this start then runs as a
    // first instance without listening. One that hangs up unanswered (it is ending) is
    // looked for once more. Waits at most `timeoutMs` for the lock and as long
    // again for the hand-over.
    Start Claim(const QStringList& parameters, int timeoutMs = kDefaultTimeoutMs);

    // Hands the parameters, whole and made absolute against the current folder, to a running
    // instance. True when that instance confirmed it got them; false when none answers within
    // `timeoutMs`.
    bool HandOver(const QStringList& parameters, int timeoutMs = kDefaultTimeoutMs);

    // Listens when nobody answers on the name, under the same lock as Claim. A socket file
    // left behind by a program that ended abnormally is replaced; a live instance is left
    // alone and this one does not listen (false).
    bool Listen(int timeoutMs = kDefaultTimeoutMs);
    bool IsListening() const;
    const QString& ServerName() const { return serverName_; }
    // The lock file beside the other per-user runtime files.
    QString LockFilePath() const;

signals:
    // Parameters that arrive before anything is connected here are kept and delivered, in
    // order, once something is.
    void ParametersReceived(const QStringList& parameters);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    bool Send(QLocalSocket& socket, const QStringList& parameters, int timeoutMs);
    // Listens after a probe failed with `probeError`; the caller holds the lock.
    bool ListenAfterProbe(QLocalSocket::LocalSocketError probeError);
    void AcceptConnections();
    void ReadParameters(QLocalSocket* socket);
    void Deliver(const QStringList& parameters);
    void DeliverKept();

    QString serverName_;
    QLocalServer* server_ = nullptr;
    QList<QStringList> kept_; // received while nothing was connected
};

} // namespace vexamo
