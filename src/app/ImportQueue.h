#pragma once
// The main window's queue of .mtr files waiting to be imported: the program's own arguments
// and the files a second start hands over. A timer works it off once someone has logged in
// and nothing else is on screen, the administrator importing and anyone else being told why
// not.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QTimer;
class QWidget;

namespace vexamo {

class Session;

class ImportQueue : public QObject {
    Q_OBJECT
  public:
    static constexpr int kIntervalMs = 250;

    // Imports the given files, in order, with the general origin. They are out of the queue
    // already: files handed over meanwhile wait in it for the next tick.
    using Runner = std::function<void(const QStringList& files)>;
    // The runner until the subject import is connected: it imports nothing.
    static void RunnerNotConnected(const QStringList& files);

    static const QString kUnrecognisedMessage;
    static const QString kAdministratorOnlyMessage;

    // `window`: the main window, parent of the messages; the queue waits while it is hidden.
    ImportQueue(Session& session, QWidget* window);
    ~ImportQueue() override;

    // The files whose name ends in ".mtr", in any letter case.
    static bool IsSubjectFile(const QString& name);

    const QStringList& Pending() const { return pending_; }
    QTimer& Timer() const { return *timer_; }
    bool Importing() const { return importing_; }

    void SetRunner(Runner runner);
    // A window during whose showing no import may start (it may be using a subject).
    void AddBlocker(QWidget* window);
    // Another import, started elsewhere (the menu), that ticks must wait for.
    void SetOtherImportRunning(std::function<bool()> running);

    // The program's own arguments (relative ones mean the current folder). Their .mtr files
    // wait for the first administrator's log-in, and are queued that once; arguments none of
    // which is an .mtr file are reported once, after the first log-in.
    void SetProgramArguments(const QStringList& arguments);
    // After every log-in: queues the program's own files for the administrator and starts
    // the timer.
    void LoggedIn();
    // Parameters of a second start: its .mtr files join the queue; the others are dropped.
    void Receive(const QStringList& parameters);

    // The timer's tick.
    void TimerImportarMateriasTimer();

  private:
    // True while the tick must wait: nobody logged in, a modal window or a blocker on screen,
    // or an import already running, here or elsewhere.
    bool MustWait() const;
    void RestoreCursor();

    Session& session_;
    QWidget* window_;
    QTimer* timer_;
    Runner runner_ = &RunnerNotConnected;
    std::vector<QPointer<QWidget>> blockers_;
    std::function<bool()> otherImportRunning_;

    QStringList pending_;
    QStringList programFiles_;         // the program's own files, until an administrator logs in
    bool unrecognised_ = false;        // started with arguments, none of them an .mtr file
    bool programFilesRefused_ = false; // somebody else was told about them already
    bool importing_ = false;
    bool busyCursor_ = false;
};

} // namespace vexamo
