/*
 * Runs the three dialog steps of a session over a SessionState: on the first run, the
 * administrator password window and a new users file; then the log-in window, whose answer becomes
 * the session's role and name; and the question before a log-out. Each step returns false when the
 * person declines. Every window goes through the state's Dialogs, with parent_ as the owner of the
 * messages.
 */
#include "app/LogInCycle.h"

#include "app/SessionState.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "users/TFormInicioSesion.h"
#include "users/TFormNuevoAdministrador.h"

#include <QDialog>
#include <exception>
#include <filesystem>
#include <system_error>

namespace vexamo {

LogInCycle::LogInCycle(SessionState& state, TFormNuevoAdministrador& firstRun,
                       TFormInicioSesion& logIn, QWidget* parent)
    : state_(state), dialogs_(state.GetDialogs()), firstRun_(firstRun), logIn_(logIn),
      parent_(parent) {}

bool LogInCycle::EnsureUsersFile() {
    std::error_code error;
    // The error_code overload never throws. If the check itself fails, it returns false, so a
    // folder that cannot be read is treated as having no users file and leads to the first-run
    // question.
    if (std::filesystem::exists(state_.UsersFilePath(), error))
        return true;
    if (dialogs_.Exec(&firstRun_) != QDialog::Accepted)
        return false;
    try {
        // The password is passed through ToCp1252 before CreateUsersFile gets it.
        state_.Users().CreateUsersFile(state_.UsersFilePath(), ToCp1252(firstRun_.Password()));
    } catch (const std::exception& e) {
        // Nobody could log in without the file: say why.
        dialogs_.Error(parent_, QStringLiteral("\nNo se ha podido crear el archivo de usuarios ") +
                                    PathText(state_.UsersFilePath()) + QStringLiteral(":\n") +
                                    QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool LogInCycle::LogIn() {
    if (dialogs_.Exec(&logIn_) != QDialog::Accepted)
        return false;
    const int role = logIn_.Role();
    // Only roles 0 and up take the name from the window. Any negative role, such as the
    // administrator or the guest in the tests, gets an empty name.
    state_.LogIn(role, role >= 0 ? logIn_.UserName() : QString());
    return true;
}

bool LogInCycle::ConfirmLogOut() {
    return dialogs_.Message(parent_, MessageKind::Confirmation,
                            QStringLiteral("\n¿Cerrar la sesión y cambiar de usuario?"),
                            Yes | No | Cancel) == Yes;
}

} // namespace vexamo
