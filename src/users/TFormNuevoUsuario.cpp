/*
 * Collects a new user's name and a password typed twice. It accepts only input the users file can
 * take: a non-empty name not already stored, matching passwords, and a name and password that pass
 * the storability checks. The log-in dialog then adds the user from UserName() and Password().
 * When the name field rejects input, a warning appears once per showing; toldNameLimit_ tracks
 * this and FormShow resets it.
 */
#include "users/TFormNuevoUsuario.h"

#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "users/DialogParts.h"
#include "users/UsersFile.h"

#include <QLineEdit>
#include <QPushButton>

namespace vexamo {

using namespace accounts;

namespace {
const char* kNameTooLong = "\nEl nombre de usuario no puede tener más de 16 caracteres";
} // namespace

TFormNuevoUsuario::TFormNuevoUsuario(TArchivoVexamousers& users, Dialogs& dialogs, QWidget* parent)
    : AccountDialog(users, dialogs, parent) {
    editNombreUsuario_ = MakeField(this, "EditNombreUsuario", false);
    editContrasena1_ = MakeField(this, "EditContrasena1", true);
    editContrasena2_ = MakeField(this, "EditContrasena2", true);
    MakeOkAndCancel();

    LayOutFields(this,
                 {{"Nombre:", "LabelNombreUsuario", editNombreUsuario_},
                  {"Contraseña:", "LabelContrasena1", editContrasena1_},
                  {"Repite la contraseña:", "LabelContrasena2", editContrasena2_}},
                 botonCancelar_, botonOk_);
    FinishDialog(this, QStringLiteral("Nuevo usuario"), "FormNuevoUsuario");

    ConnectFields(this, {editNombreUsuario_, editContrasena1_, editContrasena2_}, botonOk_,
                  botonCancelar_);
    // Emitted for a key typed at the limit and for pasted text cut to it.
    connect(editNombreUsuario_, &QLineEdit::inputRejected, this,
            &TFormNuevoUsuario::EditNombreUsuarioRejected);
}

void TFormNuevoUsuario::EditNombreUsuarioRejected() {
    // Later rejections while the dialog stays open are silent, so typing on past the limit does
    // not stack warnings.
    if (toldNameLimit_)
        return;
    toldNameLimit_ = true;
    dialogs_.Warning(this, QString::fromUtf8(kNameTooLong));
    editNombreUsuario_->setFocus(Qt::OtherFocusReason);
}

QString TFormNuevoUsuario::UserName() const {
    return editNombreUsuario_->text();
}
QString TFormNuevoUsuario::Password() const {
    return editContrasena1_->text();
}

void TFormNuevoUsuario::FormShow() {
    // Reset here so that each opening of the dialog may warn once again.
    toldNameLimit_ = false;
    editContrasena1_->clear();
    editContrasena2_->clear();
    ClearAndFocus(editNombreUsuario_);
}

void TFormNuevoUsuario::BotonOkClick() {
    const QString name = editNombreUsuario_->text();
    if (name.isEmpty()) {
        dialogs_.Error(this, QStringLiteral("\nIntroduce un nombre de usuario"));
        editNombreUsuario_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Checked before the file is consulted, so a mistyped repeat is caught without reading the
    // users file.
    if (!SamePasswords(editContrasena1_, editContrasena2_)) {
        RefusePasswords(dialogs_, this,
                        QStringLiteral("Error en la contraseña\nPor favor, introdúcela de nuevo"),
                        editContrasena1_, editContrasena2_);
        return;
    }
    int existing = -1;
    // The lookup uses the name converted by ToCp1252 and matches stored bytes exactly; UserExists
    // gives -1 for an absent name and a non-negative number otherwise. A false from Guarded means
    // the lookup failed, and the dialog stays open without accepting.
    if (!Guarded(dialogs_, this, [&] { existing = users_.UserExists(ToCp1252(name)); }))
        return;
    if (existing != -1) {
        dialogs_.Error(this, QString::fromUtf8(kUserNameTaken));
        editNombreUsuario_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (const QString problem = UnstorableNameMessage(name); !problem.isEmpty()) {
        dialogs_.Error(this, problem);
        editNombreUsuario_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!Storable(editContrasena1_->text())) {
        RefusePasswords(dialogs_, this, QString::fromUtf8(kPasswordNotStorable), editContrasena1_,
                        editContrasena2_);
        return;
    }
    accept();
}

} // namespace vexamo
