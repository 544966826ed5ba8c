/*
 * Holds the .mtr files waiting to be imported and works them off from a repeating timer.
 * SetProgramArguments keeps the program's own files aside until LoggedIn puts them at the front of
 * the queue for an administrator; Receive appends a second start's files and restarts the timer.
 * Each tick retries while MustWait says so, then either tells a non-administrator why nothing is
 * imported or hands a copy of the queue to the runner. importing_ makes ticks fired inside the
 * modal loops a tick opens wait for it to finish.
 */
#include "app/ImportQueue.h"

#include "platform/Dialogs.h"
#include "platform/Session.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QTimer>
#include <QWidget>

namespace vexamo {

const QString ImportQueue::kUnrecognisedMessage = QStringLiteral("\nArchivo no reconocido");
const QString ImportQueue::kAdministratorOnlyMessage =
    QStringLiteral("\nSólo el Administrador puede importar (y exportar) materias");

void ImportQueue::RunnerNotConnected(const QStringList&) {}

ImportQueue::ImportQueue(Session& session, QWidget* window)
    : QObject(window), session_(session), window_(window), timer_(new QTimer(this)) {
    timer_->setObjectName(QStringLiteral("TimerImportarMaterias"));
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &ImportQueue::TimerImportarMateriasTimer);
}

ImportQueue::~ImportQueue() {
    RestoreCursor();
}

bool ImportQueue::IsSubjectFile(const QString& name) {
    return name.size() >= 4 && name.right(4).toUpper() == QStringLiteral(".MTR");
}

void ImportQueue::SetRunner(Runner runner) {
    // An empty std::function is replaced, so the tick can always call runner_.
    runner_ = runner ? std::move(runner) : Runner(&RunnerNotConnected);
}

void ImportQueue::AddBlocker(QWidget* window) {
    blockers_.emplace_back(window);
}

void ImportQueue::SetOtherImportRunning(std::function<bool()> running) {
    otherImportRunning_ = std::move(running);
}

void ImportQueue::SetProgramArguments(const QStringList& arguments) {
    programFiles_.clear();
    for (const QString& argument : arguments) {
        // Made absolute now: a later change of the current folder must not move them.
        if (IsSubjectFile(argument))
            programFiles_.append(QDir::current().absoluteFilePath(argument));
    }
    // Reported only when there were arguments and none of them was an .mtr file; an empty argument
    // list reports nothing.
    unrecognised_ = !arguments.isEmpty() && programFiles_.isEmpty();
    programFilesRefused_ = false;
}

void ImportQueue::LoggedIn() {
    if (session_.IsAdministrator() && !programFiles_.isEmpty()) {
        // The program's own files go before anything already handed over, and are cleared so that
        // a later log-in does not queue them again.
        pending_ = programFiles_ + pending_;
        programFiles_.clear();
    }
    timer_->start(kIntervalMs);
}

void ImportQueue::Receive(const QStringList& parameters) {
    // Restarting an active timer makes the interval count from the latest hand-over. The busy
    // cursor is pushed only when the timer was idle and none is pushed yet, so at most one
    // override is outstanding until the next tick restores it.
    if (timer_->isActive()) {
        timer_->stop();
    } else if (!busyCursor_) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        busyCursor_ = true;
    }
    timer_->start(kIntervalMs);
    for (const QString& parameter : parameters) {
        if (IsSubjectFile(parameter))
            pending_.append(parameter);
    }
}

void ImportQueue::RestoreCursor() {
    if (!busyCursor_)
        return;
    busyCursor_ = false;
    // Pops the override only if one is still on the application's stack.
    if (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

bool ImportQueue::MustWait() const {
    if (importing_ || (otherImportRunning_ && otherImportRunning_()))
        return true;
    if (window_ != nullptr && !window_->isVisible())
        return true; // logged out, or logging in
    if (QApplication::activeModalWidget() != nullptr)
        return true;
    for (const QPointer<QWidget>& blocker : blockers_) {
        if (blocker && blocker->isVisible())
            return true;
    }
    return false;
}

void ImportQueue::TimerImportarMateriasTimer() {
    RestoreCursor();
    if (MustWait())
        return; // the timer goes on: a later tick tries again
    timer_->stop();

    // Messages below run modal loops in which a second start may add files and restart the
    // timer: its ticks wait for this one to end.
    importing_ = true;
    // Done resets importing_ on every way out of the tick, including each early return below.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{importing_};

    Dialogs& dialogs = session_.GetDialogs();
    if (unrecognised_) {
        unrecognised_ = false;
        dialogs.Error(window_, kUnrecognisedMessage);
    }
    if (!session_.IsAdministrator()) {
        // Example: the program was started with a.mtr and a non-administrator logs in; the first
        // tick shows the message and sets programFilesRefused_. A later non-administrator tick
        // with an empty queue stays silent, and an administrator's log-in still queues a.mtr.
        const bool tellAboutProgramFiles = !programFiles_.isEmpty() && !programFilesRefused_;
        if (pending_.isEmpty() && !tellAboutProgramFiles)
            return;
        pending_.clear();
        if (!programFiles_.isEmpty())
            programFilesRefused_ = true; // kept for the administrator
        dialogs.Error(window_, kAdministratorOnlyMessage);
        return;
    }
    if (pending_.isEmpty())
        return;
    // The import works on its own copy: files handed over meanwhile wait for the next tick.
    const QStringList files = pending_;
    pending_.clear();
    runner_(files);
}

} // namespace vexamo
