/*
 * Edits an existing user's name and password, with both fields in clear text. The owner fills the
 * fields through Prepare, which reads the password from the users file, or through SetFields.
 * currentName_ keeps the name as it was. BotonOkClick checks that both fields are filled and
 * storable and, for a changed name only, that no other user holds it, before it accepts.
 */
#include "users/TFormPerfilUsuario.h"

#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "users/DialogParts.h"
#include "users/UsersFile.h"

#include <QLineEdit>
#include <QPushButton>

namespace vexamo {

using namespace accounts;

TFormPerfilUsuario::TFormPerfilUsuario(TArchivoVexamousers& users, Dialogs& dialogs,
                                       QWidget* parent)
    : AccountDialog(users, dialogs, parent) {
    editNombre_ = MakeField(this, "EditNombre", false);
    editContrasena_ = MakeField(this, "EditContrasena", false);
    MakeOkAndCancel();

    LayOutFields(this,
                 {{"Nombre:", "LabelNombre", editNombre_},
                  {"Contraseña:", "LabelContrasena", editContrasena_}},
                 botonCancelar_, botonOk_);
    FinishDialog(this, QStringLiteral("Perfil de usuario"), "FormPerfilUsuario");

    ConnectFields(this, {editNombre_, editContrasena_}, botonOk_, botonCancelar_);
}

void TFormPerfilUsuario::SetFields(const QString& name, const QString& password) {
    currentName_ = name;
    editNombre_->setText(name);
    editContrasena_->setText(password);
}

bool TFormPerfilUsuario::Prepare(const QString& name) {
    std::string password;
    // Errors are shown over the parent widget, since Prepare runs before this dialog is shown; on
    // a failed read the fields are still filled, with an empty password.
    const bool read = Guarded(dialogs_, parentWidget(),
                              [&] { password = users_.GetUserPassword(ToCp1252(name)); });
    SetFields(name, ToQString(password));
    return read;
}

QString TFormPerfilUsuario::UserName() const {
    return editNombre_->text();
}
QString TFormPerfilUsuario::Password() const {
    return editContrasena_->text();
}

void TFormPerfilUsuario::FormShow() {
    editNombre_->setFocus(Qt::OtherFocusReason);
}

void TFormPerfilUsuario::BotonOkClick() {
    if (editNombre_->text().isEmpty()) {
        dialogs_.Error(this, QStringLiteral("\nIntroduce un nombre de usuario"));
        editNombre_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (editContrasena_->text().isEmpty()) {
        dialogs_.Error(this, QStringLiteral("\nIntroduce una contraseña válida"));
        editContrasena_->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString name = editNombre_->text();
    // A refused name is selected whole, so the next keystroke replaces it.
    auto refuseName = [this](const QString& message) {
        dialogs_.Error(this, message);
        editNombre_->setFocus(Qt::OtherFocusReason);
        editNombre_->selectAll();
    };
    if (const QString problem = UnstorableNameMessage(name); !problem.isEmpty()) {
        refuseName(problem);
        return;
    }
    if (!Storable(editContrasena_->text())) {
        dialogs_.Error(this, QString::fromUtf8(kPasswordNotStorable));
        editContrasena_->setFocus(Qt::OtherFocusReason);
        editContrasena_->selectAll();
        return;
    }
    // An unchanged name would always be found in the file as this user's own, so the taken check
    // runs only when the name differs from currentName_.
    if (name != currentName_) {
        int existing = -1;
        // A false from Guarded means the lookup failed; the dialog stays open without accepting.
        if (!Guarded(dialogs_, this, [&] { existing = users_.UserExists(ToCp1252(name)); }))
            return;
        if (existing != -1) {
            refuseName(QString::fromUtf8(kUserNameTaken));
            return;
        }
    }
    accept();
}

} // namespace vexamo
