#pragma once
// Keeps one running copy of the program per user and data folder. The first start listens on
// a local socket named after both; a later start hands its parameters over that socket and
// ends, and the first one receives them through ParametersReceived. Looking for a running
// copy and starting to listen happen under one lock file, so of several starts at once
// exactly one becomes the first. The socket and the lock file live in a folder only the user
// can write to, and both ends check that the other runs as the same user: parameters are
// never handed to, nor taken from, another user's program.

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

    // `serverName` names the socket inside the user's private folder (PrivateFolder); an
    // absolute path is taken as the socket's own path.
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    struct Folder {
        QString path;    // empty when no folder can be trusted
        QString problem; // Spanish: why, when `path` is empty
    };
    // The folder of the socket and its lock file: `runtimeFolder` ($XDG_RUNTIME_DIR) when it
    // is a folder of this user that nobody else may use, else "<tempFolder>/vexamo-<uid>",
    // created for the user alone. A fallback folder owned by someone else, or a symbolic link,
    // is refused: whoever made it could answer in this program's name.
    static Folder PrivateFolder(const QString& runtimeFolder, const QString& tempFolder);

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
    // first instance without listening, and so does one without a private folder or that
    // finds another user's program on the socket (Problem() says why). One that hangs up unanswered
    // (it is ending) is looked for once more. Waits at most `timeoutMs` for the lock and as long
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
    // Whether a running copy of this user's program answers on the name, looked for under the
    // lock so that a start in the middle of its claim finishes it first. Nothing is handed
    // over: the batch commands ask this before they touch the data folder.
    bool Answers(int timeoutMs = kDefaultTimeoutMs);
    const QString& ServerName() const { return serverName_; }
    // Where the socket is; empty when there is no private folder.
    const QString& SocketPath() const { return socketPath_; }
    // The lock file beside the socket.
    QString LockFilePath() const;
    // Spanish: why this start runs without handing over or listening; empty otherwise.
    const QString& Problem() const { return problem_; }

  signals:
    // Parameters that arrive before anything is connected here are kept and delivered, in
    // order, once something is.
    void ParametersReceived(const QStringList& parameters);

  protected:
    void connectNotify(const QMetaMethod& signal) override;

  private:
    // Connects to the socket; false when nobody answers in time, or when another user's
    // program does (the socket is then closed unused and Problem() says so).
    bool Connect(QLocalSocket& socket, int timeoutMs);
    bool Send(QLocalSocket& socket, const QStringList& parameters, int timeoutMs);
    // Listens after a probe failed with `probeError`; the caller holds the lock.
    bool ListenAfterProbe(QLocalSocket::LocalSocketError probeError);
    void AcceptConnections();
    void ReadParameters(QLocalSocket* socket);
    void Deliver(const QStringList& parameters);
    void DeliverKept();

    QString serverName_;
    QString socketPath_;
    QString problem_;
    QLocalServer* server_ = nullptr;
    QList<QStringList> kept_; // received while nothing was connected
};

} // namespace vexamo
