#pragma once
// The log-in cycle: on the first run, the administrator's password and a new users file;
// every time, the log-in window, whose answer becomes the session state's role and user;
// and the question before a log-out. The window that hosts it shows the outcome.

class QWidget;

namespace vexamo {

class Dialogs;
class SessionState;
class TFormInicioSesion;
class TFormNuevoAdministrador;

class LogInCycle {
  public:
    // `parent` is the window the messages belong to.
    LogInCycle(SessionState& state, TFormNuevoAdministrador& firstRun, TFormInicioSesion& logIn,
               QWidget* parent);

    // Where the data folder has no users file, asks for the administrator's password and
    // creates the file with it. False when the question was declined or the file could not
    // be created (the message says why): nobody could log in.
    bool EnsureUsersFile();
    // Shows the log-in window; once it is accepted the session state holds whoever logged
    // in. False, the state as it was, when it was cancelled.
    bool LogIn();
    // Asks "¿Cerrar la sesión y cambiar de usuario?"; true for "Sí".
    bool ConfirmLogOut();

  private:
    SessionState& state_;
    Dialogs& dialogs_;
    TFormNuevoAdministrador& firstRun_;
    TFormInicioSesion& logIn_;
    QWidget* parent_;
};

} // namespace vexamo
