#pragma once
// A user's profile as the administrator edits it from the user management window: the name
// and the password, shown in clear. The caller applies both (SetUserProfile); a new name is
// checked here against the names of the other users, so that a taken one can be corrected.

#include "users/DialogParts.h"

namespace vexamo {

class TFormPerfilUsuario : public accounts::AccountDialog {
    Q_OBJECT
  public:
    TFormPerfilUsuario(TArchivoVexamousers& users, Dialogs& dialogs, QWidget* parent = nullptr);

    // Fills both fields before showing; `name` is the user's name as it stands.
    void SetFields(const QString& name, const QString& password);
    // Fills both fields from the users file: the name and its GetUserPassword.
    // Returns false (after an error box) when the file could not be read.
    bool Prepare(const QString& name);

    // After the dialog was accepted.
    QString UserName() const;
    QString Password() const;

    // Handlers, public so that the owner and tests can drive the dialog directly.
    void FormShow() override;
    void BotonOkClick();

  private:
    QLineEdit* editNombre_ = nullptr;
    QLineEdit* editContrasena_ = nullptr;
    QString currentName_; // the name the user has, which the name field may keep
};

} // namespace vexamo
