/*
 * Runs the change-password dialog: Prepare loads the stored password for the role, the dialog
 * checks what is typed against it and has the new one typed twice, and ApplyChange writes it after
 * acceptance. newPassword_ holds a value only between BotonOkClick and ApplyChange; done clears it
 * on cancel, and each path through ApplyChange clears it too. Role -2 is the guest, -1 the
 * administrator, 0 or more a named user.
 */
#include "users/TFormCambiarContrasena.h"

#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "users/DialogParts.h"
#include "users/UsersFile.h"

#include <QLineEdit>
#include <QPushButton>

namespace vexamo {

using namespace accounts;

namespace {
constexpr int kGuest = -2;
constexpr int kAdministrator = -1;
const char* const kWrongCurrent = "La contraseña es incorrecta\nPrueba a introducirla de nuevo...";
} // namespace

TFormCambiarContrasena::TFormCambiarContrasena(TArchivoVexamousers& users, Dialogs& dialogs,
                                               QWidget* parent)
    : AccountDialog(users, dialogs, parent) {
    editContrasenaActual_ = MakeField(this, "EditContrasenaActual", true);
    editContrasena1_ = MakeField(this, "EditContrasena1", true);
    editContrasena2_ = MakeField(this, "EditContrasena2", true);
    MakeOkAndCancel();

    LayOutFields(this,
                 {{"Contraseña actual:", "LabelContrasenaActual", editContrasenaActual_},
                  {"Nueva contraseña:", "LabelContrasena1", editContrasena1_},
                  {"Repite la nueva contraseña:", "LabelContrasena2", editContrasena2_}},
                 botonCancelar_, botonOk_);
    FinishDialog(this, QStringLiteral("Cambiar contraseña"), "FormCambiarContrasena");

    // Enter in the current password checks it before moving on.
    connect(editContrasenaActual_, &QLineEdit::returnPressed, this,
            &TFormCambiarContrasena::EditContrasenaActualEnter);
    ConnectFields(this, {editContrasena1_, editContrasena2_}, botonOk_, botonCancelar_);
}

bool TFormCambiarContrasena::Prepare(int role, const QString& userName) {
    role_ = role;
    // Only a named user keeps a name, so the administrator's change never uses a leftover one.
    userName_ = role >= 0 ? userName : QString();
    currentPassword_.clear();
    newPassword_.clear();
    // The guest is refused before the file is read, and ApplyChange refuses it as well.
    if (role == kGuest)
        return false;
    return Guarded(dialogs_, parentWidget(), [&] {
        currentPassword_ = role == kAdministrator ? users_.GetAdminPassword()
                                                  : users_.GetUserPassword(ToCp1252(userName));
    });
}

bool TFormCambiarContrasena::IsCurrentPassword(const QString& typed) const {
    // Compared as stored, byte for byte, like the log-in does.
    return ToCp1252(typed) == currentPassword_;
}

void TFormCambiarContrasena::ClearFields() {
    editContrasenaActual_->clear();
    editContrasena1_->clear();
    editContrasena2_->clear();
}

void TFormCambiarContrasena::FormShow() {
    ClearFields();
    editContrasenaActual_->setFocus(Qt::OtherFocusReason);
}

bool TFormCambiarContrasena::CheckCurrentPassword() {
    if (IsCurrentPassword(editContrasenaActual_->text()))
        return true;
    dialogs_.Error(this, QString::fromUtf8(kWrongCurrent));
    // Focus and selection go back to the field, so the next typing replaces the wrong password.
    editContrasenaActual_->setFocus(Qt::OtherFocusReason);
    editContrasenaActual_->selectAll();
    return false;
}

void TFormCambiarContrasena::EditContrasenaActualEnter() {
    // Enter moves on only past a correct current password.
    if (CheckCurrentPassword())
        editContrasena1_->setFocus(Qt::OtherFocusReason);
}

void TFormCambiarContrasena::BotonOkClick() {
    // Checked again here, as the field may never have had Enter pressed in it.
    if (!CheckCurrentPassword())
        return;
    const QString mismatch =
        QStringLiteral("Error en la nueva contraseña\nPor favor, introdúcela de nuevo");
    if (!CheckRepeatedPassword(dialogs_, this, mismatch, editContrasena1_, editContrasena2_))
        return;
    // Kept as typed; it is converted to Windows-1252 only when stored.
    newPassword_ = editContrasena1_->text();
    accept();
}

void TFormCambiarContrasena::done(int result) {
    // Cancel or Esc drop any confirmed password, so a later ApplyChange returns false without a
    // message.
    if (result != QDialog::Accepted)
        newPassword_.clear();
    // The fields are emptied however the dialog closes.
    ClearFields();
    QDialog::done(result);
}

bool TFormCambiarContrasena::ApplyChange() {
    QWidget* owner = parentWidget();
    // Nothing was confirmed, so there is nothing to report.
    if (role_ == kGuest || newPassword_.isEmpty())
        return false;
    bool changed = false;
    try {
        const std::string password = ToCp1252(newPassword_);
        changed = role_ == kAdministrator ? users_.SetAdminPassword(password)
                                          : users_.SetUserPassword(ToCp1252(userName_), password);
    } catch (const EUsersFileDamaged& damaged) {
        // Which file is damaged says more than that the change failed; nothing was written.
        dialogs_.Error(owner, QString::fromUtf8(damaged.what()));
        newPassword_.clear();
        return false;
    } catch (const std::exception&) {
        // Any other failure ends in the generic error box below.
        changed = false;
    }
    if (changed) {
        // The kept password follows the change, so showing the dialog again without Prepare checks
        // against the new one.
        currentPassword_ = ToCp1252(newPassword_);
        dialogs_.Information(owner, QStringLiteral("\nSe ha cambiado la contraseña"));
    } else {
        dialogs_.Error(
            owner, QStringLiteral("\nSe ha producido un error al intentar cambiar la contraseña"));
    }
    newPassword_.clear();
    return changed;
}

} // namespace vexamo
