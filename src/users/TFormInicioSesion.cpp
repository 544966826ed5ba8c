/*
 * Runs the login dialog, where the person signs in as one listed user, as a guest or as the
 * administrator. Showing the dialog reads the names from the users file once. FormShow then puts
 * them in the list and starts in user mode. The radio buttons decide which of the list, password
 * field and Ok button are enabled, visible and focused. BotonOkClick checks the typed password
 * against the file and sets role_ and userName_ before accepting. For a user, role_ is the list
 * row; the administrator and guest get the negative constants. Every file access goes through
 * Guarded, and a false result stops the handler.
 */
#include "users/TFormInicioSesion.h"

#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "users/DialogParts.h"
#include "users/TFormNuevoUsuario.h"
#include "users/UsersFile.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vexamo {

using namespace accounts;

namespace {
// Both are negative, so they cannot be mistaken for a user's role_, which is a list row of 0 or
// more.
constexpr int kGuest = -2;
constexpr int kAdministrator = -1;

QRadioButton* MakeChoice(QWidget* parent, const QString& caption, const char* objectName) {
    auto* choice = new QRadioButton(caption, parent);
    choice->setObjectName(QString::fromLatin1(objectName));
    return choice;
}
} // namespace

TFormInicioSesion::TFormInicioSesion(TArchivoVexamousers& users, Dialogs& dialogs, QWidget* parent)
    : AccountDialog(users, dialogs, parent) {
    checkerUsuario_ = MakeChoice(this, QStringLiteral("Usuario"), "CheckerUsuario");
    checkerInvitado_ = MakeChoice(this, QStringLiteral("Invitado"), "CheckerInvitado");
    checkerAdministrador_ =
        MakeChoice(this, QStringLiteral("Administrador"), "CheckerAdministrador");
    // A QButtonGroup is exclusive by default, so checking one choice unchecks the other two.
    auto* group = new QButtonGroup(this);
    group->addButton(checkerUsuario_);
    group->addButton(checkerInvitado_);
    group->addButton(checkerAdministrador_);

    listaUsuarios_ = new QListWidget(this);
    listaUsuarios_->setObjectName(QStringLiteral("ListaUsuarios"));
    listaUsuarios_->setAccessibleName(QStringLiteral("Usuarios"));
    listaUsuarios_->setSelectionMode(QAbstractItemView::SingleSelection);

    botonNuevoUsuario_ = MakeButton(this, QStringLiteral("Nuevo usuario..."), "BotonNuevoUsuario");
    botonNuevoUsuario_->setToolTip(QStringLiteral("Crear un nuevo usuario"));
    // Turning off auto-default stops this button from becoming the dialog's default when it has
    // focus, so Enter is left to the password field and Ok.
    botonNuevoUsuario_->setAutoDefault(false);

    labelContrasena_ = new QLabel(QStringLiteral("Contraseña:"), this);
    labelContrasena_->setObjectName(QStringLiteral("LabelContrasena"));
    editContrasena_ = MakeField(this, "EditContrasena", true);
    labelContrasena_->setBuddy(editContrasena_);
    botonOk_ = MakeButton(this, QStringLiteral("Ok"), "BotonOk");

    auto* choices = new QHBoxLayout;
    choices->addWidget(checkerUsuario_);
    choices->addWidget(checkerInvitado_);
    choices->addWidget(checkerAdministrador_);
    choices->addStretch();

    auto* newUser = new QHBoxLayout;
    newUser->addStretch();
    newUser->addWidget(botonNuevoUsuario_);

    auto* password = new QHBoxLayout;
    password->addWidget(labelContrasena_);
    password->addWidget(editContrasena_);
    password->addWidget(botonOk_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(listaUsuarios_);
    layout->addLayout(newUser);
    layout->addLayout(password);
    // Hidden controls keep their place, so the dialog does not change size.
    for (QWidget* w : {static_cast<QWidget*>(labelContrasena_),
                       static_cast<QWidget*>(editContrasena_), static_cast<QWidget*>(botonOk_)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    FinishDialog(this, QStringLiteral("Iniciar sesión como..."), "FormInicioSesion");

    // The dialog is created once, owned by this window and run again on each click, so its fields
    // are read right after each Exec.
    formNuevoUsuario_ = new TFormNuevoUsuario(users_, dialogs_, this);

    // toggled fires on both the button turned off and the one turned on; reacting only to on runs
    // exactly one handler per switch.
    connect(checkerUsuario_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            CheckerUsuarioClick();
    });
    connect(checkerAdministrador_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            CheckerAdministradorClick();
    });
    connect(checkerInvitado_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            CheckerInvitadoClick();
    });
    // itemClicked fires only for mouse clicks, so moving through the list with the keyboard does
    // not clear the typed password.
    connect(listaUsuarios_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem*) { ListaUsuariosClick(); });
    connect(botonNuevoUsuario_, &QPushButton::clicked, this,
            &TFormInicioSesion::BotonNuevoUsuarioClick);
    // Pressing Enter in the password field does exactly what the Ok button does.
    connect(editContrasena_, &QLineEdit::returnPressed, this, &TFormInicioSesion::BotonOkClick);
    connect(botonOk_, &QPushButton::clicked, this, &TFormInicioSesion::BotonOkClick);
}

TFormInicioSesion::~TFormInicioSesion() = default;

// The file is read only when a hidden dialog is being shown. That read happens before the base
// call, so ReadUsers still sees itself hidden and shows any error over the parent.
void TFormInicioSesion::setVisible(bool visible) {
    if (visible && !isVisible())
        ReadUsers();
    AccountDialog::setVisible(visible);
}

// names_ is emptied first, so a read that fails part-way leaves no names from an earlier read.
void TFormInicioSesion::ReadUsers() {
    names_.clear();
    // A damaged file still lists the users it can reach, but says that it is damaged rather
    // than leave the others out without a word.
    Guarded(dialogs_, isVisible() ? this : parentWidget(), [&] {
        names_ = users_.ListUsers();
        if (users_.Exists())
            users_.CheckIntact();
    });
    usersRead_ = true;
}

// A read made when the dialog was shown is used once. Clearing usersRead_ makes every later fill,
// such as after adding a user, read the file again.
void TFormInicioSesion::FillList() {
    if (!usersRead_)
        ReadUsers();
    usersRead_ = false;
    listaUsuarios_->clear();
    for (const std::string& name : names_)
        listaUsuarios_->addItem(ToQString(name));
}

void TFormInicioSesion::ShowPasswordControls(bool visible) {
    labelContrasena_->setVisible(visible);
    editContrasena_->setVisible(visible);
}

// Until Ok succeeds, the dialog reports a guest with no name.
void TFormInicioSesion::FormShow() {
    role_ = kGuest;
    userName_.clear();
    FillList();
    checkerUsuario_->setChecked(true);
    CheckerUsuarioClick();
}

// With an empty list the password field and Ok are hidden, and focus goes to the new-user button,
// the only way forward.
void TFormInicioSesion::CheckerUsuarioClick() {
    listaUsuarios_->setEnabled(true);
    editContrasena_->clear();
    const bool hasNames = listaUsuarios_->count() > 0;
    ShowPasswordControls(hasNames);
    botonOk_->setVisible(hasNames);
    if (hasNames) {
        listaUsuarios_->setCurrentRow(0);
        editContrasena_->setFocus(Qt::OtherFocusReason);
    } else {
        botonNuevoUsuario_->setFocus(Qt::OtherFocusReason);
    }
}

void TFormInicioSesion::CheckerAdministradorClick() {
    listaUsuarios_->setEnabled(false);
    editContrasena_->clear();
    ShowPasswordControls(true);
    botonOk_->setVisible(true);
    editContrasena_->setFocus(Qt::OtherFocusReason);
}

// A guest needs no password, so only Ok stays visible.
void TFormInicioSesion::CheckerInvitadoClick() {
    listaUsuarios_->setEnabled(false);
    editContrasena_->clear();
    ShowPasswordControls(false);
    botonOk_->setVisible(true);
    botonOk_->setFocus(Qt::OtherFocusReason);
}

// Picking another user throws away a password typed for the previous one.
void TFormInicioSesion::ListaUsuariosClick() {
    editContrasena_->clear();
    editContrasena_->setFocus(Qt::OtherFocusReason);
}

// After a cancelled new-user dialog, focus returns to whichever of the password field or Ok the
// current mode shows.
void TFormInicioSesion::BotonNuevoUsuarioClick() {
    if (dialogs_.Exec(formNuevoUsuario_) != QDialog::Accepted) {
        if (editContrasena_->isVisible())
            editContrasena_->setFocus(Qt::OtherFocusReason);
        else if (botonOk_->isVisible())
            botonOk_->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString name = formNuevoUsuario_->UserName();
    const QString password = formNuevoUsuario_->Password();
    // -1 stays if the guarded call does not assign; a completed AddUser returning -1 means the
    // name already exists.
    int added = -1;
    if (!Guarded(dialogs_, this,
                 [&] { added = users_.AddUser(ToCp1252(name), ToCp1252(password)); })) {
        return;
    }
    if (added == -1) {
        // Another copy of the program added the name after the window looked it up.
        dialogs_.Error(this, QString::fromUtf8(kUserNameTaken));
        FillList();
        checkerUsuario_->setChecked(true);
        CheckerUsuarioClick();
        return;
    }
    checkerUsuario_->setChecked(true);
    listaUsuarios_->setEnabled(true);
    FillList();
    // Names that differ only in case are different users: select the exact one.
    const QString stored = ToQString(ToCp1252(name));
    for (int row = 0; row < listaUsuarios_->count(); ++row) {
        if (listaUsuarios_->item(row)->text() == stored) {
            listaUsuarios_->setCurrentRow(row);
            break;
        }
    }
    // The new user's password is filled in, so Ok alone signs them in.
    ShowPasswordControls(true);
    editContrasena_->setText(password);
    botonOk_->setVisible(true);
    botonOk_->setFocus(Qt::OtherFocusReason);
}

void TFormInicioSesion::WrongPassword() {
    dialogs_.Error(this,
                   QStringLiteral("La contraseña es errónea\nPor favor, introdúcela de nuevo"));
    editContrasena_->setFocus(Qt::OtherFocusReason);
    editContrasena_->selectAll();
}

void TFormInicioSesion::BotonOkClick() {
    if (checkerInvitado_->isChecked()) {
        role_ = kGuest;
        userName_.clear();
        accept();
        return;
    }
    // The typed text is converted to the file's encoding so it compares byte for byte with the
    // stored password.
    const std::string typed = ToCp1252(editContrasena_->text());
    if (checkerAdministrador_->isChecked()) {
        std::string expected;
        if (!Guarded(dialogs_, this, [&] { expected = users_.GetAdminPassword(); }))
            return;
        if (typed != expected) {
            WrongPassword();
            return;
        }
        role_ = kAdministrator;
        userName_.clear();
        accept();
        return;
    }
    // If no choice is checked, Ok does nothing.
    if (!checkerUsuario_->isChecked())
        return;
    // With no selected row there is no user to check, and the wrong-password message is shown.
    const int row = listaUsuarios_->currentRow();
    if (row < 0 || row >= listaUsuarios_->count()) {
        WrongPassword();
        return;
    }
    const QString name = listaUsuarios_->item(row)->text();
    std::string expected;
    bool found = false;
    if (!Guarded(dialogs_, this, [&] {
            // The user may have been removed since the list was filled; -1 from UserExists means
            // the name is gone.
            found = users_.UserExists(ToCp1252(name)) != -1;
            if (found)
                expected = users_.GetUserPassword(ToCp1252(name));
        })) {
        return;
    }
    // A user without a password cannot come from these dialogs; an empty one never logs in.
    if (!found || expected.empty() || typed != expected) {
        WrongPassword();
        return;
    }
    // For a user, role_ is the row of the chosen name in this list.
    role_ = row;
    userName_ = name;
    accept();
}

} // namespace vexamo
