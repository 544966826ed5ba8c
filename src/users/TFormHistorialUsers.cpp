// The administrator's operations on the selected user of the history window. Each reports
// success or failure from the users file; a failure shows its error and never the success box.

#include "users/TFormHistorial.h"

#include "learning/LearningStore.h"
#include "learning/TFormPuntosDebiles.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"
#include "users/TFormPerfilUsuario.h"
#include "users/UsersFile.h"

#include <QListWidget>

#include <exception>

namespace vexamo {

namespace {

// A stored (Windows-1252) user name as the messages quote it.
QString Quoted(const std::string& name) {
    // Stored names are Windows-1252 bytes, so they are converted to QString before the shared
    // quoting helper is applied.
    return vexamo::Quoted(ToQString(name));
}

// A users-file operation's result; a file that cannot be read or written counts as failure.
template <class Operation> bool Succeeds(Operation&& operation) {
    // Only exceptions derived from std::exception are turned into false. Anything else thrown
    // passes through to the caller.
    try {
        return operation();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// The previous error is cleared first, so an earlier failure is never shown twice. With no session
// or no learning store there is nothing to follow, and no error is kept. The message is only
// stored here; ShowLearningError displays it after the success box.
template <class Change>
void TFormHistorial::FollowInLearning(Change&& change, const QString& what) {
    learningError_.clear();
    LearningStore* learning = session_ ? session_->Learning() : nullptr;
    if (!learning || change(*learning))
        return;
    learningError_ = QStringLiteral("\nNo se han podido ") + what +
                     QStringLiteral(" en el registro de aprendizaje: ") +
                     QString::fromStdString(learning->ErrorText());
}

void TFormHistorial::ShowLearningError() {
    if (!learningError_.isEmpty())
        dialogs_.Error(this, learningError_);
    // Clearing after showing makes a second call show nothing.
    learningError_.clear();
}

bool TFormHistorial::AskDestructive(const QString& text) {
    // Yes, No and Cancel; Enter answers No, as anything that destroys data asks.
    return dialogs_.Message(this, MessageKind::Warning, text, Yes | No | Cancel, No) == Yes;
}

void TFormHistorial::BotonCambiarPerfilUsuarioClick() {
    // A negative row means nothing is selected. Every handler below that works on a selected user
    // returns at once in that case.
    const int row = CurrentRow();
    if (row < 0)
        return;
    const std::string name = names_[static_cast<std::size_t>(row)];
    if (!perfil_.Prepare(ToQString(name)))
        return;
    if (dialogs_.Exec(&perfil_) != QDialog::Accepted)
        return;
    const std::string newName = ToCp1252(perfil_.UserName());
    const QString password = perfil_.Password();
    using Change = TArchivoVexamousers::ProfileChange;
    // Starting at NoSuchUser means a throw from SetUserProfile leaves change different from
    // NameTaken and written false, so the generic error is shown.
    Change change = Change::NoSuchUser;
    const bool written = Succeeds([&] {
        change = users_.SetUserProfile(name, newName, ToCp1252(password));
        return change == Change::Changed;
    });
    // This is checked before written because written is also false for NameTaken, and this case
    // has the more specific message.
    if (change == Change::NameTaken) {
        // Another session of the program gave the name to a user after the dialog looked.
        dialogs_.Error(this, QStringLiteral("\nYa existe un usuario llamado ") + Quoted(newName) +
                                 QStringLiteral(": el perfil del usuario ") + Quoted(name) +
                                 QStringLiteral(" no se ha cambiado"));
        return;
    }
    if (!written) {
        // An unchanged name means only the password was being changed, and the message says so.
        dialogs_.Error(this,
                       (newName == name
                            ? QStringLiteral("\nNo se ha podido cambiar la contraseña del usuario ")
                            : QStringLiteral("\nNo se ha podido cambiar el perfil del usuario ")) +
                           Quoted(name));
        return;
    }
    // With the same name, neither the list nor the learning record needs updating, so this returns
    // before either is touched.
    if (newName == name) {
        dialogs_.Information(this, QStringLiteral("\nLa nueva contraseña del usuario ") +
                                       Quoted(name) + QStringLiteral(" es \"") + password +
                                       QLatin1Char('"'));
        return;
    }
    // The answers are renamed only after the users file has accepted the new name.
    FollowInLearning([&](LearningStore& l) { return l.RenameUser(name, newName); },
                     QStringLiteral("pasar las respuestas de ") + Quoted(name) +
                         QStringLiteral(" a ") + Quoted(newName));
    // The list shows the new name in its sorted place, still selected, with the same history.
    std::vector<std::string> names;
    // The list is re-read so the new name takes its sorted place. For example, renaming "Carlos"
    // in {Ana, Berta, Carlos} to "Aaron" gives {Aaron, Ana, Berta}, and the selection moves to row
    // 0. If the re-read fails, the name is patched in at its old row.
    if (Succeeds([&] {
            names = users_.ListUsers();
            return true;
        }))
        names_ = std::move(names);
    else
        names_[static_cast<std::size_t>(row)] = newName;
    // If the new name is not found, the old row stays selected. When it is found, the loop keeps
    // the last match.
    int renamed = row;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == newName)
            renamed = static_cast<int>(i);
    FillList(renamed);
    Restart();
    dialogs_.Information(this, QStringLiteral("\nEl usuario ") + Quoted(name) +
                                   QStringLiteral(" se llama ahora ") + Quoted(newName) +
                                   QStringLiteral(" y su contraseña es \"") + password +
                                   QLatin1Char('"'));
    // A learning error comes after the success box, because the users file did change.
    ShowLearningError();
}

void TFormHistorial::BotonBorrarHistorialClick() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    const std::string name = names_[static_cast<std::size_t>(row)];
    if (!AskDestructive(QStringLiteral("\n¿Seguro que quieres borrar el historial del usuario ") +
                        Quoted(name) + QLatin1Char('?')))
        return;
    // The user stays in the list, so only the answers are deleted and the list is not refilled.
    if (Succeeds([&] { return users_.ClearHistory(name); })) {
        FollowInLearning([&](LearningStore& l) { return l.DeleteUser(name); },
                         QStringLiteral("borrar las respuestas del usuario ") + Quoted(name));
        Restart();
        dialogs_.Information(this, QStringLiteral("\nSe ha borrado el historial del usuario ") +
                                       Quoted(name));
        ShowLearningError();
    } else {
        dialogs_.Error(
            this,
            QStringLiteral("\nHa ocurrido un error al intentar borrar el historial del usuario ") +
                Quoted(name));
    }
}

void TFormHistorial::BotonEliminarUsuarioClick() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    const std::string name = names_[static_cast<std::size_t>(row)];
    if (!AskDestructive(QStringLiteral("\n¿Seguro que quieres eliminar al usuario ") +
                        Quoted(name) + QLatin1Char('?')))
        return;
    if (!Succeeds([&] { return users_.DeleteUser(name); })) {
        dialogs_.Error(this,
                       QStringLiteral("\nHa ocurrido un error al intentar eliminar el usuario ") +
                           Quoted(name));
        return;
    }
    FollowInLearning([&](LearningStore& l) { return l.DeleteUser(name); },
                     QStringLiteral("borrar las respuestas del usuario ") + Quoted(name));
    // The name is erased before FillList because row indexes the old vector. Deleting row 2 of
    // three names leaves two names, and FillList(2) is then given a row past the end.
    names_.erase(names_.begin() + row);
    FillList(row); // the same position, or the last name when the deleted one was last
    Restart();
    dialogs_.Information(this, QStringLiteral("\nSe ha eliminado el usuario ") + Quoted(name));
    ShowLearningError();
}

void TFormHistorial::BotonEliminarTodosClick() {
    if (!AskDestructive(QStringLiteral("\n¿Seguro que quieres eliminar a todos los usuarios?")))
        return;
    // The second confirmation is a separate Yes/No/Cancel question. Refusing either one cancels
    // the operation.
    if (!AskDestructive(QStringLiteral(
            "¡¿Estás seguro?!\n¡Se perderán todos los datos de todos los usuarios!")))
        return;
    if (Succeeds([&] { return users_.DeleteAllUsers(); })) {
        FollowInLearning([](LearningStore& l) { return l.DeleteAll(); },
                         QStringLiteral("borrar las respuestas de los usuarios"));
        names_.clear();
        // An empty list is filled with -1, so no row is selected.
        FillList(-1);
        Restart();
        dialogs_.Information(this, QStringLiteral("\nSe han eliminado todos los usuarios"));
        ShowLearningError();
        return;
    }
    dialogs_.Error(
        this, QStringLiteral("\nHa ocurrido un error al intentar eliminar todos los usuarios"));
    // Show what the file holds now, keeping the selected name where it is still there.
    const int row = CurrentRow();
    const std::string selected = row >= 0 ? names_[static_cast<std::size_t>(row)] : std::string();
    std::vector<std::string> names;
    if (!Succeeds([&] {
            names = users_.ListUsers();
            return true;
        }))
        return; // unreadable as well: the list stays as it was
    names_ = std::move(names);
    // If the old selection is gone from the file, the first name is selected.
    int keep = 0;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == selected)
            keep = static_cast<int>(i);
    FillList(keep);
    Restart();
}

void TFormHistorial::SetPuntosDebiles(TFormPuntosDebiles* form) {
    puntosDebiles_ = form;
    // The button is visible only while a weak-points form is set; passing null hides it.
    botonPuntosDebiles_->setVisible(form != nullptr);
}

void TFormHistorial::BotonPuntosDebilesClick() {
    const int row = CurrentRow();
    if (!puntosDebiles_ || row < 0)
        return;
    // The form is prepared for the selected user before it is run, and both a form and a selection
    // are required.
    puntosDebiles_->PrepareUser(names_[static_cast<std::size_t>(row)]);
    dialogs_.Exec(puntosDebiles_);
}

} // namespace vexamo
