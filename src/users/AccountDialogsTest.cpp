// The log-in and account dialogs on a real users file, driven through their controls.

#include "users/TFormCambiarContrasena.h"
#include "users/TFormInicioSesion.h"
#include "users/TFormNuevoAdministrador.h"
#include "users/TFormNuevoUsuario.h"
#include "users/TFormPerfilUsuario.h"
#include "users/UsersFile.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vexamo {
namespace {

using testing::ScriptedDialogs;
using testing::TempDir;

// The exact texts the dialogs are expected to show, including any leading newline.
const QString kPasswordError =
    QStringLiteral("Error en la contraseña\nPor favor, introdúcela de nuevo");
const QString kWrongLogin =
    QStringLiteral("La contraseña es errónea\nPor favor, introdúcela de nuevo");
const QString kNoName = QStringLiteral("\nIntroduce un nombre de usuario");
const QString kNameTaken =
    QStringLiteral("Ya existe un usuario con ese nombre\nIntroduce otro nombre distinto...");
const QString kWrongCurrent =
    QStringLiteral("La contraseña es incorrecta\nPrueba a introducirla de nuevo...");
const QString kNewPasswordError =
    QStringLiteral("Error en la nueva contraseña\nPor favor, introdúcela de nuevo");
const QString kNameTooLong =
    QStringLiteral("\nEl nombre de usuario no puede tener más de 16 caracteres");

// Looks a child up by object name and records a non-fatal failure when it is missing. Most callers
// use the result without checking it for null.
template <class T = QLineEdit> T* Find(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Types character by character; QTest::keyClicks only knows ASCII.
void Type(QWidget* field, const QString& text) {
    // The key code is taken from the upper-case letter, and the event's text carries the character
    // itself. This lets non-ASCII characters such as "ñ" or "Ω" reach the field.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
    }
}
void Enter(QWidget* widget) {
    // Return lets each dialog decide what happens: some move to the next field, others accept.
    QTest::keyClick(widget, Qt::Key_Return);
}
void Click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void ClickRow(QListWidget* list, int row) {
    // Clicks the centre of the row's rectangle in the viewport, so the list must be shown and the
    // row visible.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

QStringList Items(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Gives -1 when no row shows that name.
int RowOf(QListWidget* list, const QString& name) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == name)
            return i;
    return -1;
}

class AccountDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Opening comes before creating the file. Each test then starts with a users file that has
        // no users and the administrator password "Secreto".
        users.OpenUsersFile(path);
        users.CreateUsersFile(path, "Secreto");
    }

    // A second object on the same file, as the program would see it on its next start.
    std::string AdminPasswordOnDisk() {
        // A separate object reads the file from disk, so these helpers see what was written and
        // not the state held by `users`.
        TArchivoVexamousers other;
        other.OpenUsersFile(path);
        return other.GetAdminPassword();
    }
    std::string UserPasswordOnDisk(const char* name) {
        TArchivoVexamousers other;
        other.OpenUsersFile(path);
        return other.GetUserPassword(name);
    }

    // Members initialise in declaration order. `dir` must come before `path`, which is built from
    // it.
    TempDir dir;
    std::filesystem::path path = dir / kUsersFileName;
    TArchivoVexamousers users;
    ScriptedDialogs dialogs;
};

// --- Every dialog: caption, fields, limits, Esc -------------------------------------------

struct DialogShape {
    // The label used in traces. The other members are the factory, the expected caption, the field
    // object names split by echo mode, and the labels that must appear.
    const char* what;
    std::function<std::unique_ptr<QDialog>(TArchivoVexamousers&, Dialogs&)> make;
    const char* caption;
    std::vector<const char*> passwordFields;
    std::vector<const char*> plainFields;
    std::vector<const char*> labels;
};

std::vector<DialogShape> Shapes() {
    // The order matters: TextThatCannotBeStoredIsRefused uses indices into this list (0 first run,
    // 2 new user, 3 change password, 4 profile).
    return {
        {"first run",
         [](TArchivoVexamousers& u, Dialogs& d) {
             return std::make_unique<TFormNuevoAdministrador>(u, d);
         },
         "Administrador de Vexamo",
         {"EditContrasena1", "EditContrasena2"},
         {},
         {"Contraseña del Administrador:", "Repite la contraseña:"}},
        {"log-in",
         [](TArchivoVexamousers& u, Dialogs& d) {
             return std::make_unique<TFormInicioSesion>(u, d);
         },
         "Iniciar sesión como...",
         {"EditContrasena"},
         {},
         {"Contraseña:"}},
        {"new user",
         [](TArchivoVexamousers& u, Dialogs& d) {
             return std::make_unique<TFormNuevoUsuario>(u, d);
         },
         "Nuevo usuario",
         {"EditContrasena1", "EditContrasena2"},
         {"EditNombreUsuario"},
         {"Nombre:", "Contraseña:", "Repite la contraseña:"}},
        {"change password",
         [](TArchivoVexamousers& u, Dialogs& d) {
             return std::make_unique<TFormCambiarContrasena>(u, d);
         },
         "Cambiar contraseña",
         {"EditContrasenaActual", "EditContrasena1", "EditContrasena2"},
         {},
         {"Contraseña actual:", "Nueva contraseña:", "Repite la nueva contraseña:"}},
        {"profile",
         [](TArchivoVexamousers& u, Dialogs& d) {
             return std::make_unique<TFormPerfilUsuario>(u, d);
         },
         "Perfil de usuario",
         {},
         {"EditNombre", "EditContrasena"},
         {"Nombre:", "Contraseña:"}},
    };
}

TEST_F(AccountDialogsTest, EveryDialogHasItsCaptionFieldsAndLimitsAndEscCancels) {
    for (const DialogShape& shape : Shapes()) {
        SCOPED_TRACE(shape.what);
        std::unique_ptr<QDialog> form = shape.make(users, dialogs);
        // This lambda drives the dialog while Exec runs it. The result it returns is checked
        // against Rejected below.
        dialogs.ExpectExec([&](QDialog* d) {
            d->show();
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(shape.caption));
            EXPECT_TRUE(d->isModal());
            QStringList labels;
            for (QLabel* label : d->findChildren<QLabel*>())
                labels << label->text();
            for (const char* text : shape.labels)
                EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
            for (const auto& [names, echo] : {std::pair{shape.passwordFields, QLineEdit::Password},
                                              std::pair{shape.plainFields, QLineEdit::Normal}}) {
                for (const char* name : names) {
                    QLineEdit* field = Find(d, name);
                    if (!field)
                        continue;
                    EXPECT_EQ(field->echoMode(), echo) << name;
                    field->clear();
                    // Typing 20 characters must leave 16, so every listed field holds at most 16
                    // characters.
                    Type(field, QStringLiteral("12345678901234567890"));
                    EXPECT_EQ(field->text(), QStringLiteral("1234567890123456")) << name;
                    if (echo == QLineEdit::Password) {
                        // A full password field shows 16 asterisks.
                        EXPECT_EQ(field->displayText(), QString(16, QLatin1Char('*'))) << name;
                    }
                }
            }
            // Nothing is filtered.
            QLineEdit* anyField = d->findChild<QLineEdit*>();
            anyField->clear();
            Type(anyField, QStringLiteral(" ñ*?/\\Ü "));
            EXPECT_EQ(anyField->text(), QStringLiteral(" ñ*?/\\Ü "));
            // Esc must close the dialog as rejected, whatever field has the focus.
            QTest::keyClick(anyField, Qt::Key_Escape);
            EXPECT_FALSE(d->isVisible());
            return d->result();
        });
        EXPECT_EQ(dialogs.Exec(form.get()), QDialog::Rejected);
        // Only the new-user name field warns when the 16-character limit cuts the text. Every
        // other shape must end with no message.
        if (std::string_view(shape.what) == "new user") {
            // The name field says that it cut the name; the other fields need not.
            ASSERT_EQ(dialogs.Messages().size(), 1u);
            EXPECT_EQ(dialogs.Messages().front().kind, MessageKind::Warning);
            EXPECT_EQ(dialogs.Messages().front().text, kNameTooLong);
            dialogs.ClearMessages();
        }
        EXPECT_TRUE(dialogs.Messages().empty());
    }
}

// A longer name would otherwise be stored cut to 16 characters without the user knowing.
TEST_F(AccountDialogsTest, NewUserNameLongerThan16CharactersIsSaidOncePerOpening) {
    TFormNuevoUsuario form(users, dialogs);
    for (int opening = 0; opening < 2; ++opening) {
        dialogs.ExpectExec([&](QDialog* d) {
            d->show();
            QLineEdit* name = Find(d, "EditNombreUsuario");
            // "Maria Fernanda L" is exactly 16 characters, so no warning yet. The "o" that follows
            // is the 17th.
            Type(name, QStringLiteral("Maria Fernanda L"));
            EXPECT_TRUE(dialogs.Messages().empty()) << "16 characters fit";
            Type(name, QStringLiteral("o"));
            EXPECT_EQ(dialogs.Messages().size(), 1u);
            EXPECT_EQ(dialogs.LastMessage(), kNameTooLong);
            // The 17th character is refused, and the focus stays on the name so the user sees
            // where.
            EXPECT_EQ(name->text(), QStringLiteral("Maria Fernanda L"));
            EXPECT_EQ(d->focusWidget(), name);
            // More characters past the limit give no second warning in the same opening.
            Type(name, QStringLiteral("pez"));
            EXPECT_EQ(dialogs.Messages().size(), 1u) << "said once, not at every key";
            if (!dialogs.Messages().empty()) {
                EXPECT_EQ(dialogs.Messages().front().kind, MessageKind::Warning);
            }
            dialogs.ClearMessages();
            d->reject();
            return d->result();
        });
        // The loop opens the same form twice, so the once-per-opening warning must reset each time
        // the form opens.
        EXPECT_EQ(dialogs.Exec(&form), QDialog::Rejected);
    }
}

// Names and passwords are kept in Windows-1252: text the code page lacks is refused instead of
// being stored altered (and then matching other text).
TEST_F(AccountDialogsTest, TextThatCannotBeStoredIsRefused) {
    // Luis is the user that the change-password case prepares and the profile cases name.
    users.AddUser("Luis", "l");
    // The name's message says which character it is.
    const QString kName = QStringLiteral("\nEl nombre lleva el carácter \"Ω\" (U+03A9), que no se "
                                         "puede guardar.\nUsa solo letras, cifras y signos "
                                         "corrientes.");
    const QString kPassword =
        QStringLiteral("\nLa contraseña lleva caracteres que no se pueden guardar.\n"
                       "Usa solo letras, cifras y signos corrientes");
    // "Ω" is outside Windows-1252, so each field that receives it must be refused.
    const QString omega = QStringLiteral("clave\u03A9");
    const struct {
        const char* what;
        // Must match the order of Shapes().
        int shape; // index into Shapes()
        std::vector<std::pair<const char*, QString>> fields;
        QString message;
        const char* focus;
    } cases[] = {
        {"first-run password",
         0,
         {{"EditContrasena1", omega}, {"EditContrasena2", omega}},
         kPassword,
         "EditContrasena1"},
        {"new user's name",
         2,
         {{"EditNombreUsuario", QStringLiteral("Ωmega")},
          {"EditContrasena1", "x"},
          {"EditContrasena2", "x"}},
         kName,
         "EditNombreUsuario"},
        {"new user's password",
         2,
         {{"EditNombreUsuario", QStringLiteral("Olga")},
          {"EditContrasena1", omega},
          {"EditContrasena2", omega}},
         kPassword,
         "EditContrasena1"},
        {"changed password",
         3,
         {{"EditContrasenaActual", QStringLiteral("l")},
          {"EditContrasena1", omega},
          {"EditContrasena2", omega}},
         kPassword,
         "EditContrasena1"},
        {"profile name",
         4,
         {{"EditNombre", QStringLiteral("Ωmega")}, {"EditContrasena", QStringLiteral("l")}},
         kName,
         "EditNombre"},
        {"profile password",
         4,
         {{"EditNombre", QStringLiteral("Luis")}, {"EditContrasena", omega}},
         kPassword,
         "EditContrasena"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so LastMessage and the count of one refer to this case only.
        dialogs.ClearMessages();
        std::unique_ptr<QDialog> form =
            Shapes()[static_cast<std::size_t>(c.shape)].make(users, dialogs);
        // qobject_cast gives null for the other dialogs. Only the change-password form needs a
        // user index and name before it is shown.
        if (auto* change = qobject_cast<TFormCambiarContrasena*>(form.get()))
            change->Prepare(0, "Luis");
        dialogs.ExpectExec([&](QDialog* d) {
            d->show();
            for (const auto& [name, text] : c.fields) {
                // Cleared first so the typed text replaces anything the field already held.
                Find(d, name)->clear();
                Type(Find(d, name), text);
            }
            Click(Find<QPushButton>(d, "BotonOk"));
            // A refusal keeps the dialog open, with the focus on the field that holds the
            // character.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(dialogs.LastMessage(), c.message);
            EXPECT_EQ(d->focusWidget(), Find(d, c.focus));
            d->reject();
            return d->result();
        });
        EXPECT_EQ(dialogs.Exec(form.get()), QDialog::Rejected);
        // The refusal is the only message. Closing with reject adds none.
        EXPECT_EQ(dialogs.Messages().size(), 1u);
    }
    // No case may have written anything: Luis keeps his password and no user was added.
    EXPECT_EQ(UserPasswordOnDisk("Luis"), "l");
    EXPECT_EQ(users.ListUsers(), std::vector<std::string>{"Luis"});
}

// --- First run ---------------------------------------------------------------------------

TEST_F(AccountDialogsTest, FirstRunRefusesMismatchAndEmptyThenGivesThePasswordForTheNewFile) {
    TFormNuevoAdministrador form(users, dialogs);
    dialogs.ExpectExec([&](QDialog* d) {
        auto* edit1 = Find(d, "EditContrasena1");
        auto* edit2 = Find(d, "EditContrasena2");
        edit1->setText(QStringLiteral("resto"));
        d->show();
        // Showing the dialog empties the field even when text was set before.
        EXPECT_TRUE(edit1->text().isEmpty()); // emptied on showing
        EXPECT_EQ(d->focusWidget(), edit1);

        Type(edit1, QStringLiteral("abc"));
        // Enter in the first field moves the focus to the second instead of accepting.
        Enter(edit1);
        EXPECT_EQ(d->focusWidget(), edit2);
        Type(edit2, QStringLiteral("abC"));
        // "abc" and "abC" do not match, because the comparison is case-sensitive.
        Enter(edit2);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs.LastMessage(), kPasswordError);
        // A mismatch empties both fields and puts the focus back on the first.
        EXPECT_TRUE(edit1->text().isEmpty());
        EXPECT_TRUE(edit2->text().isEmpty());
        EXPECT_EQ(d->focusWidget(), edit1);

        // Two empty fields are refused with the same message, which brings the count to two.
        Click(Find<QPushButton>(d, "BotonOk")); // both empty
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs.Messages().size(), 2u);

        Type(edit1, QStringLiteral("Clave 1"));
        Enter(edit1);
        Type(edit2, QStringLiteral("Clave 1"));
        Enter(edit2);
        return d->result();
    });
    ASSERT_EQ(dialogs.Exec(&form), QDialog::Accepted);
    // The successful try adds no message.
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    for (const auto& m : dialogs.Messages()) {
        EXPECT_EQ(m.kind, MessageKind::Error);
        EXPECT_EQ(m.text, kPasswordError);
        EXPECT_EQ(m.buttons, Ok);
    }
    // The dialog only gives the password back. Creating the file is up to the caller, as the lines
    // below do.
    EXPECT_EQ(form.Password(), QStringLiteral("Clave 1"));

    // What the main window then does with it.
    TempDir fresh;
    TArchivoVexamousers created;
    created.OpenUsersFile(fresh / kUsersFileName);
    created.CreateUsersFile(fresh / kUsersFileName, form.Password().toStdString());
    TArchivoVexamousers reread;
    reread.OpenUsersFile(fresh / kUsersFileName);
    EXPECT_EQ(reread.GetAdminPassword(), "Clave 1");
}

TEST_F(AccountDialogsTest, FirstRunWithAnEmptySecondFieldIsRefused) {
    TFormNuevoAdministrador form(users, dialogs);
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        Type(Find(d, "EditContrasena1"), QStringLiteral("x"));
        Click(Find<QPushButton>(d, "BotonOk"));
        EXPECT_EQ(dialogs.LastMessage(), kPasswordError);
        Click(Find<QPushButton>(d, "BotonCancelar"));
        return d->result();
    });
    EXPECT_EQ(dialogs.Exec(&form), QDialog::Rejected);
}

// --- Log-in --------------------------------------------------------------------------------

TEST_F(AccountDialogsTest, AdministratorLogInRetriesAWrongPasswordUntilTheRightOne) {
    users.AddUser("Luis", "l");
    users.AddUser("ana", "a");
    TFormInicioSesion form(users, dialogs);
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        auto* list = Find<QListWidget>(d, "ListaUsuarios");
        auto* password = Find(d, "EditContrasena");
        // The list order is not the order of AddUser: "ana" comes before "Luis".
        EXPECT_EQ(Items(list), (QStringList{"ana", "Luis"}));
        EXPECT_TRUE(Find<QRadioButton>(d, "CheckerUsuario")->isChecked());

        Click(Find<QRadioButton>(d, "CheckerAdministrador"));
        EXPECT_TRUE(Find<QRadioButton>(d, "CheckerAdministrador")->isChecked());
        // Choosing administrator disables the user list and gives the focus to the password.
        EXPECT_FALSE(list->isEnabled());
        EXPECT_TRUE(password->isVisible());
        EXPECT_TRUE(Find<QPushButton>(d, "BotonOk")->isVisible());
        EXPECT_EQ(d->focusWidget(), password);

        // Lower-case "secreto" fails because the administrator's password is "Secreto".
        Type(password, QStringLiteral("secreto")); // case matters
        Enter(password);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs.LastMessage(), kWrongLogin);
        EXPECT_EQ(d->focusWidget(), password);
        // After a wrong password the text is selected, so the next Type replaces it rather than
        // appending.
        EXPECT_EQ(password->selectedText(), QStringLiteral("secreto"));

        // Luis's password does not open the administrator's account.
        Type(password, QStringLiteral("l")); // a user's password is not the administrator's
        Click(Find<QPushButton>(d, "BotonOk"));
        EXPECT_EQ(dialogs.Messages().size(), 2u);

        password->selectAll();
        Type(password, QStringLiteral("Secreto"));
        Enter(password);
        return d->result();
    });
    ASSERT_EQ(dialogs.Exec(&form), QDialog::Accepted);
    // Role is -1 for the administrator, -2 for a guest, and otherwise the user's row, as the tests
    // below check.
    EXPECT_EQ(form.Role(), -1);
    EXPECT_TRUE(form.UserName().isEmpty());
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[1].text, kWrongLogin);
    EXPECT_EQ(dialogs.Messages()[1].kind, MessageKind::Error);
}

TEST_F(AccountDialogsTest, GuestNeedsNoPasswordAndEnterOnOkLogsIn) {
    users.AddUser("Luis", "l");
    TFormInicioSesion form(users, dialogs);
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        Type(Find(d, "EditContrasena"), QStringLiteral("algo"));
        Click(Find<QRadioButton>(d, "CheckerInvitado"));
        auto* ok = Find<QPushButton>(d, "BotonOk");
        // Choosing guest empties and hides the password.
        EXPECT_TRUE(Find(d, "EditContrasena")->text().isEmpty());
        EXPECT_FALSE(Find(d, "EditContrasena")->isVisible());
        EXPECT_FALSE(Find<QLabel>(d, "LabelContrasena")->isVisible());
        EXPECT_FALSE(Find<QListWidget>(d, "ListaUsuarios")->isEnabled());
        EXPECT_TRUE(ok->isVisible());
        // With no password to type, the focus goes to OK, and Enter on it accepts.
        EXPECT_EQ(d->focusWidget(), ok);
        Enter(ok);
        return d->result();
    });
    ASSERT_EQ(dialogs.Exec(&form), QDialog::Accepted);
    EXPECT_EQ(form.Role(), -2);
    EXPECT_TRUE(form.UserName().isEmpty());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(AccountDialogsTest, NamedUserLogsInWithTheirOwnPasswordEvenWhenNamesDifferOnlyInCase) {
    // Two names that differ only in case are separate users, each with its own password.
    users.AddUser("Bea", "tres");
    users.AddUser("ana", "dos");
    users.AddUser("Ana", "uno");
    TFormInicioSesion form(users, dialogs);
    int row = -1;
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        auto* list = Find<QListWidget>(d, "ListaUsuarios");
        auto* password = Find(d, "EditContrasena");
        EXPECT_EQ(Items(list).size(), 3);
        EXPECT_EQ(Items(list).last(), QStringLiteral("Bea"));
        EXPECT_TRUE(list->isEnabled());
        // The first row starts selected, with the focus on the password.
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(d->focusWidget(), password);

        row = RowOf(list, QStringLiteral("ana"));
        Type(password, QStringLiteral("borrar"));
        // Choosing another row empties the password typed for the previous one.
        ClickRow(list, row);
        EXPECT_EQ(list->currentRow(), row);
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(d->focusWidget(), password);

        // Ana's password is "uno" and "ana"'s is "dos": the other user's password fails, and so
        // does "DOS", because case matters.
        Type(password, QStringLiteral("uno")); // the other Ana's
        Enter(password);
        EXPECT_EQ(dialogs.LastMessage(), kWrongLogin);
        Type(password, QStringLiteral("DOS"));
        Enter(password);
        EXPECT_EQ(dialogs.Messages().size(), 2u);
        Type(password, QStringLiteral("dos"));
        Enter(password);
        return d->result();
    });
    ASSERT_EQ(dialogs.Exec(&form), QDialog::Accepted);
    // The row in the log-in list and the index in ListUsers are the same for this user.
    EXPECT_EQ(form.Role(), row);
    EXPECT_EQ(form.UserName(), QStringLiteral("ana"));
    EXPECT_EQ(users.ListUsers().at(static_cast<std::size_t>(row)), "ana");
}

TEST_F(AccountDialogsTest, AUserRemovedAfterTheListWasFilledCannotLogIn) {
    users.AddUser("Luis", "l");
    TFormInicioSesion form(users, dialogs);
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        EXPECT_EQ(Items(Find<QListWidget>(d, "ListaUsuarios")), QStringList{"Luis"});
        // Removed after the list was filled. Since a missing user's password reads as empty, OK
        // with an empty field must still fail.
        users.DeleteUser("Luis");
        // The password of a user that does not exist reads as empty: so must not match.
        Click(Find<QPushButton>(d, "BotonOk"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs.LastMessage(), kWrongLogin);
        d->reject();
        return d->result();
    });
    EXPECT_EQ(dialogs.Exec(&form), QDialog::Rejected);
}

TEST_F(AccountDialogsTest, WithNoUsersTheUserChoiceHidesPasswordAndOk) {
    TFormInicioSesion form(users, dialogs);
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        EXPECT_TRUE(Find<QRadioButton>(d, "CheckerUsuario")->isChecked());
        EXPECT_EQ(Find<QListWidget>(d, "ListaUsuarios")->count(), 0);
        EXPECT_FALSE(Find(d, "EditContrasena")->isVisible());
        EXPECT_FALSE(Find<QLabel>(d, "LabelContrasena")->isVisible());
        EXPECT_FALSE(Find<QPushButton>(d, "BotonOk")->isVisible());
        EXPECT_TRUE(Find<QPushButton>(d, "BotonNuevoUsuario")->isVisible());
        EXPECT_EQ(Find<QPushButton>(d, "BotonNuevoUsuario")->toolTip(),
                  QStringLiteral("Crear un nuevo usuario"));
        // Administrator needs no user, so its password field shows even with an empty list.
        Click(Find<QRadioButton>(d, "CheckerAdministrador"));
        EXPECT_TRUE(Find(d, "EditContrasena")->isVisible());
        Click(Find<QRadioButton>(d, "CheckerUsuario"));
        EXPECT_FALSE(Find<QPushButton>(d, "BotonOk")->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    });
    EXPECT_EQ(dialogs.Exec(&form), QDialog::Rejected);
}

TEST_F(AccountDialogsTest, NewUserFromTheLogInChecksInOrderAndIsLoggedInWithOneOk) {
    users.AddUser("Zoe", "z");
    users.AddUser("bruno", "b");
    TFormInicioSesion form(users, dialogs);
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        Click(Find<QRadioButton>(d, "CheckerInvitado"));
        // The click opens the new-user dialog, which the second script drives to success before
        // the lines below run. They check what the log-in does with its result.
        Click(Find<QPushButton>(d, "BotonNuevoUsuario"));

        auto* list = Find<QListWidget>(d, "ListaUsuarios");
        auto* password = Find(d, "EditContrasena");
        auto* ok = Find<QPushButton>(d, "BotonOk");
        // After a new user, the log-in switches back to the user choice, selects the new name,
        // fills its password, and puts the focus on OK so that one Enter logs in.
        EXPECT_TRUE(Find<QRadioButton>(d, "CheckerUsuario")->isChecked());
        EXPECT_TRUE(list->isEnabled());
        EXPECT_EQ(Items(list).size(), 3);
        EXPECT_EQ(list->currentItem() ? list->currentItem()->text() : QString(),
                  QStringLiteral("zoe"));
        EXPECT_TRUE(password->isVisible());
        EXPECT_EQ(password->text(), QStringLiteral("k"));
        EXPECT_TRUE(ok->isVisible());
        EXPECT_EQ(d->focusWidget(), ok);
        Enter(ok);
        return d->result();
    });
    dialogs.ExpectExec([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Nuevo usuario"));
        auto* name = Find(d, "EditNombreUsuario");
        auto* edit1 = Find(d, "EditContrasena1");
        auto* edit2 = Find(d, "EditContrasena2");
        d->show();
        EXPECT_EQ(d->focusWidget(), name);

        Type(name, QStringLiteral("Carlos"));
        Enter(name);
        EXPECT_EQ(d->focusWidget(), edit1);
        Type(edit1, QStringLiteral("x1"));
        Enter(edit1);
        EXPECT_EQ(d->focusWidget(), edit2);
        Type(edit2, QStringLiteral("x2"));
        Enter(edit2);
        // Mismatched passwords empty both password fields but keep the name.
        EXPECT_EQ(dialogs.LastMessage(), kPasswordError);
        EXPECT_TRUE(edit1->text().isEmpty());
        EXPECT_TRUE(edit2->text().isEmpty());
        EXPECT_EQ(name->text(), QStringLiteral("Carlos"));
        EXPECT_EQ(d->focusWidget(), edit1);

        // An empty name is reported before mismatching passwords.
        name->clear();
        Type(edit1, QStringLiteral("a"));
        Click(Find<QPushButton>(d, "BotonOk"));
        EXPECT_EQ(dialogs.LastMessage(), kNoName);
        EXPECT_EQ(d->focusWidget(), name);

        // Passwords are checked before the name is looked up.
        Type(name, QStringLiteral("Zoe"));
        Click(Find<QPushButton>(d, "BotonOk"));
        EXPECT_EQ(dialogs.LastMessage(), kPasswordError);

        // The refusal above emptied both fields, so each now holds just "k".
        Type(edit1, QStringLiteral("k"));
        Type(edit2, QStringLiteral("k"));
        Click(Find<QPushButton>(d, "BotonOk"));
        EXPECT_EQ(dialogs.LastMessage(), kNameTaken);
        EXPECT_EQ(d->focusWidget(), name);
        EXPECT_TRUE(d->isVisible());

        name->clear();
        // "zoe" differs from "Zoe" only in case, so it is free. Enter in the second password field
        // accepts.
        Type(name, QStringLiteral("zoe")); // another case is another user
        Enter(edit2);
        return d->result();
    });
    ASSERT_EQ(dialogs.Exec(&form), QDialog::Accepted);
    const std::vector<std::string> names = users.ListUsers();
    const auto position = std::find(names.begin(), names.end(), "zoe") - names.begin();
    EXPECT_EQ(form.Role(), position);
    EXPECT_EQ(form.UserName(), QStringLiteral("zoe"));
    // Both users remain, each with the password given at creation.
    EXPECT_EQ(UserPasswordOnDisk("zoe"), "k");
    EXPECT_EQ(UserPasswordOnDisk("Zoe"), "z");

    std::vector<QString> texts;
    for (const auto& m : dialogs.Messages())
        texts.push_back(m.text);
    // The exact order of refusals confirms the order of the checks: name, passwords, then name
    // taken.
    EXPECT_EQ(texts, (std::vector<QString>{kPasswordError, kNoName, kPasswordError, kNameTaken}));
}

// Another copy of the program adds the same name between the new-user window's look-up and the
// log-in's AddUser: the name is reported as taken and stored once, with the other's password.
TEST_F(AccountDialogsTest, NewUserAddedMeanwhileByAnotherProgramIsReportedAsTaken) {
    users.AddUser("Luis", "l");
    TFormInicioSesion form(users, dialogs);
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        // The new-user dialog runs first (second script). After it, the log-in's own add finds the
        // name taken, so the message comes from the log-in.
        Click(Find<QPushButton>(d, "BotonNuevoUsuario"));
        EXPECT_EQ(dialogs.LastMessage(), kNameTaken);
        auto* list = Find<QListWidget>(d, "ListaUsuarios");
        // The list is read again, so it shows the name the other program stored.
        EXPECT_EQ(Items(list), (QStringList{QStringLiteral("Carla"), QStringLiteral("Luis")}));
        EXPECT_TRUE(Find<QRadioButton>(d, "CheckerUsuario")->isChecked());
        EXPECT_TRUE(Find(d, "EditContrasena")->text().isEmpty());
        d->reject();
        return d->result();
    });
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        Type(Find(d, "EditNombreUsuario"), QStringLiteral("Carla"));
        Type(Find(d, "EditContrasena1"), QStringLiteral("mia"));
        Type(Find(d, "EditContrasena2"), QStringLiteral("mia"));
        Click(Find<QPushButton>(d, "BotonOk"));
        EXPECT_EQ(d->result(), QDialog::Accepted) << "the window found the name free";
        TArchivoVexamousers other;
        other.OpenUsersFile(path);
        // A second object on the same file adds "Carla" after the window has accepted but before
        // the log-in writes.
        EXPECT_EQ(other.AddUser("Carla", "suya"), 2);
        return d->result();
    });
    EXPECT_EQ(dialogs.Exec(&form), QDialog::Rejected);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages().front().kind, MessageKind::Error);
    // Carla is stored once, with the other program's password.
    EXPECT_EQ(users.ListUsers(), (std::vector<std::string>{"Carla", "Luis"}));
    EXPECT_EQ(UserPasswordOnDisk("Carla"), "suya");
}

TEST_F(AccountDialogsTest, CancelledNewUserAddsNobodyAndGivesTheFocusBack) {
    users.AddUser("Luis", "l");
    TFormInicioSesion form(users, dialogs);
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        Click(Find<QPushButton>(d, "BotonNuevoUsuario"));
        // After a cancelled new user, the focus returns to the password field in user mode.
        EXPECT_EQ(d->focusWidget(), Find(d, "EditContrasena"));
        Click(Find<QRadioButton>(d, "CheckerInvitado"));
        Click(Find<QPushButton>(d, "BotonNuevoUsuario"));
        // In guest mode the focus returns to OK instead.
        EXPECT_EQ(d->focusWidget(), Find<QPushButton>(d, "BotonOk"));
        d->reject();
        return d->result();
    });
    // Two openings of the new-user dialog, each cancelled with Esc after typing a name.
    for (int i = 0; i < 2; ++i) {
        dialogs.ExpectExec([&](QDialog* d) {
            d->show();
            Type(Find(d, "EditNombreUsuario"), QStringLiteral("Nadie"));
            QTest::keyClick(Find(d, "EditNombreUsuario"), Qt::Key_Escape);
            return d->result();
        });
    }
    EXPECT_EQ(dialogs.Exec(&form), QDialog::Rejected);
    EXPECT_EQ(users.ListUsers(), std::vector<std::string>{"Luis"});
}

// The size the log-in dialog comes up with on a sound file with no users.
QSize NormalLogInSize(TArchivoVexamousers& users, ScriptedDialogs& dialogs) {
    // The reference size, used by the damaged-file test to check that the dialog comes up whole.
    TFormInicioSesion form(users, dialogs);
    QSize size;
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        size = d->size();
        d->reject();
        return d->result();
    });
    dialogs.Exec(&form);
    return size;
}

// Notes whether the log-in dialog was on screen whenever a message box opened.
class WatchingDialogs : public ScriptedDialogs {
  public:
    DialogButton Message(QWidget* parent, MessageKind kind, const QString& text, int buttons,
                         int defaultButton = 0) override {
        // Records the watched dialog's visibility at the moment each box opens, then behaves as
        // ScriptedDialogs.
        if (watched)
            dialogShownAtMessage.push_back(watched->isVisible());
        return ScriptedDialogs::Message(parent, kind, text, buttons, defaultButton);
    }
    QWidget* watched = nullptr;
    std::vector<bool> dialogShownAtMessage;
};

// A file that cannot be decrypted: the Spanish message naming the file before the dialog
// comes up (a box opened while it is half shown leaves it a bare strip), the dialog whole
// after it, and the same message at every use of the file.
TEST_F(AccountDialogsTest, LogInOnAnUndecryptableUsersFileSaysItIsDamagedNamingIt) {
    // This local shadows the fixture's `dialogs`, so both the reference run and the damaged run
    // report here.
    WatchingDialogs dialogs;
    const QSize normal = NormalLogInSize(users, dialogs);
    ASSERT_TRUE(normal.isValid());
    const std::filesystem::path damagedPath = dir / "damaged.bin";
    // A three-byte file, which the users file cannot decrypt.
    testing::WriteBytes(damagedPath, "abc");
    TArchivoVexamousers damaged;
    damaged.OpenUsersFile(damagedPath);
    const QString message = QStringLiteral("El archivo de usuarios \"") +
                            QString::fromStdString(damagedPath.string()) +
                            QStringLiteral("\" está dañado.");
    TFormInicioSesion form(damaged, dialogs);
    dialogs.watched = &form;
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        EXPECT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.LastMessage(), message);
        // The single message came while the log-in was still hidden.
        EXPECT_EQ(dialogs.dialogShownAtMessage, std::vector<bool>{false});
        EXPECT_EQ(d->size(), normal);
        for (const char* name : {"CheckerUsuario", "CheckerInvitado", "CheckerAdministrador",
                                 "ListaUsuarios", "BotonNuevoUsuario"})
            EXPECT_TRUE(Find<QWidget>(d, name)->isVisible()) << name;
        Click(Find<QRadioButton>(d, "CheckerAdministrador"));
        Type(Find(d, "EditContrasena"), QStringLiteral("Secreto"));
        // Using the file again, through the administrator's log-in, repeats the same message.
        Enter(Find(d, "EditContrasena"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs.Messages().size(), 2u);
        Click(Find<QRadioButton>(d, "CheckerInvitado"));
        Click(Find<QPushButton>(d, "BotonOk"));
        return d->result();
    });
    // Only the guest choice works without the file, so the dialog still accepts.
    EXPECT_EQ(dialogs.Exec(&form), QDialog::Accepted) << "a guest needs no users file";
    for (const auto& m : dialogs.Messages()) {
        EXPECT_EQ(m.kind, MessageKind::Error);
        EXPECT_EQ(m.text, message);
    }
}

// A file that decrypts but does not hold together: the log-in lists whom it can reach and
// says the file is damaged instead of leaving the others out without a word.
TEST_F(AccountDialogsTest, LogInOnAnInconsistentUsersFileSaysItIsDamaged) {
    users.AddUser("ana", "a");
    users.AddUser("Bruno", "b");
    // The file's plain content with two extra bytes, encrypted with the users-file key. It
    // decrypts, but does not hold together.
    std::string plain = users.PlainContent();
    plain += "zz"; // bytes after the last record
    std::string encrypted = TripleDESEncrypt(plain, UsersFileKey());
    testing::WriteBytes(path, encrypted);
    // Reopened so that `users` reads the damaged bytes rather than its earlier state.
    users.OpenUsersFile(path);
    TFormInicioSesion form(users, dialogs);
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        EXPECT_EQ(Items(Find<QListWidget>(d, "ListaUsuarios")), (QStringList{"ana", "Bruno"}));
        d->reject();
        return d->result();
    });
    EXPECT_EQ(dialogs.Exec(&form), QDialog::Rejected);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("El archivo de usuarios \"") +
                                         QString::fromStdString(path.string()) +
                                         QStringLiteral("\" está dañado."));
    // The log-in leaves the damaged file exactly as it was.
    EXPECT_EQ(testing::ReadBytes(path), encrypted);
}

// --- Change of password --------------------------------------------------------------------

TEST_F(AccountDialogsTest, AdministratorChangesOnlyTheirOwnPassword) {
    users.AddUser("Luis", "l");
    TFormCambiarContrasena form(users, dialogs);
    // Index -1 with no name prepares the change for the administrator.
    ASSERT_TRUE(form.Prepare(-1, QString()));
    dialogs.ExpectExec([&](QDialog* d) {
        auto* current = Find(d, "EditContrasenaActual");
        auto* edit1 = Find(d, "EditContrasena1");
        auto* edit2 = Find(d, "EditContrasena2");
        d->show();
        EXPECT_EQ(d->focusWidget(), current);

        Type(current, QStringLiteral("mal"));
        Enter(current);
        EXPECT_EQ(dialogs.LastMessage(), kWrongCurrent);
        EXPECT_EQ(d->focusWidget(), current);
        // A wrong current password is selected, so typing the right one replaces it.
        EXPECT_EQ(current->selectedText(), QStringLiteral("mal"));

        Type(current, QStringLiteral("Secreto"));
        // A correct current password with Enter moves on to the new password instead of accepting.
        Enter(current);
        EXPECT_EQ(d->focusWidget(), edit1);
        Type(edit1, QStringLiteral("nueva"));
        Enter(edit1);
        EXPECT_EQ(d->focusWidget(), edit2);
        Type(edit2, QStringLiteral("nuevo"));
        Enter(edit2);
        EXPECT_EQ(dialogs.LastMessage(), kNewPasswordError);
        EXPECT_TRUE(edit1->text().isEmpty());
        EXPECT_TRUE(edit2->text().isEmpty());
        // A mismatch empties only the two new fields. The current password is kept.
        EXPECT_EQ(current->text(), QStringLiteral("Secreto"));
        EXPECT_EQ(d->focusWidget(), edit1);

        // An empty new password is refused with the same message.
        Click(Find<QPushButton>(d, "BotonOk")); // new password empty
        EXPECT_EQ(dialogs.LastMessage(), kNewPasswordError);

        Type(edit1, QStringLiteral("nueva"));
        Type(edit2, QStringLiteral("nueva"));
        Click(Find<QPushButton>(d, "BotonOk"));
        return d->result();
    });
    ASSERT_EQ(dialogs.Exec(&form), QDialog::Accepted);
    // Closing empties the fields; the confirmed password stays available.
    for (const char* name : {"EditContrasenaActual", "EditContrasena1", "EditContrasena2"})
        EXPECT_TRUE(Find(&form, name)->text().isEmpty()) << name;
    EXPECT_EQ(form.NewPassword(), QStringLiteral("nueva"));
    EXPECT_EQ(dialogs.Messages().size(), 3u);

    // ApplyChange writes the new password and reports success with an information message. Only
    // the administrator's password changes.
    EXPECT_TRUE(form.ApplyChange());
    EXPECT_EQ(dialogs.Messages().back().kind, MessageKind::Information);
    EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("\nSe ha cambiado la contraseña"));
    EXPECT_EQ(AdminPasswordOnDisk(), "nueva");
    EXPECT_EQ(UserPasswordOnDisk("Luis"), "l");
}

TEST_F(AccountDialogsTest, NamedUserChangesTheirPasswordAndMayKeepTheSameOne) {
    users.AddUser("Luis", "l");
    users.AddUser("Marta", "m");
    // The second change keeps the password it already has.
    const struct {
        QString old;
        QString fresh;
    } changes[] = {{QStringLiteral("m"), QStringLiteral("ñu 2")},
                   {QStringLiteral("ñu 2"), QStringLiteral("ñu 2")}};
    for (const auto& change : changes) {
        const QString& old = change.old;
        const QString& newPassword = change.fresh;
        TFormCambiarContrasena form(users, dialogs);
        // Marta is at index 1 in this file.
        ASSERT_TRUE(form.Prepare(1, QStringLiteral("Marta")));
        dialogs.ExpectExec([&](QDialog* d) {
            d->show();
            auto* current = Find(d, "EditContrasenaActual");
            // Another user's password is refused as Marta's current one.
            Type(current, QStringLiteral("l")); // Luis's password
            Type(Find(d, "EditContrasena1"), newPassword);
            Type(Find(d, "EditContrasena2"), newPassword);
            Click(Find<QPushButton>(d, "BotonOk"));
            EXPECT_EQ(dialogs.LastMessage(), kWrongCurrent);
            EXPECT_EQ(d->focusWidget(), current);
            current->clear();
            Type(current, old);
            Click(Find<QPushButton>(d, "BotonOk"));
            return d->result();
        });
        ASSERT_EQ(dialogs.Exec(&form), QDialog::Accepted);
        EXPECT_TRUE(form.ApplyChange());
        EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("\nSe ha cambiado la contraseña"));
        // The file holds the password in Windows-1252, so the accent is checked as its stored
        // byte.
        EXPECT_EQ(UserPasswordOnDisk("Marta"), "\xF1u 2");
        EXPECT_EQ(UserPasswordOnDisk("Luis"), "l");
        EXPECT_EQ(AdminPasswordOnDisk(), "Secreto");
    }
}

// Luis ("l") asks for the password "otra" and the dialog accepts; the change is not yet applied.
void AcceptLuisPasswordChange(TFormCambiarContrasena& form, ScriptedDialogs& dialogs) {
    // Uses ASSERT inside a helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test
    // when it fails.
    ASSERT_TRUE(form.Prepare(0, QStringLiteral("Luis")));
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        Type(Find(d, "EditContrasenaActual"), QStringLiteral("l"));
        Type(Find(d, "EditContrasena1"), QStringLiteral("otra"));
        Type(Find(d, "EditContrasena2"), QStringLiteral("otra"));
        Enter(Find(d, "EditContrasena2"));
        return d->result();
    });
    ASSERT_EQ(dialogs.Exec(&form), QDialog::Accepted);
}

TEST_F(AccountDialogsTest, PasswordChangeThatFailsSaysSo) {
    users.AddUser("Luis", "l");
    TFormCambiarContrasena form(users, dialogs);
    ASSERT_NO_FATAL_FAILURE(AcceptLuisPasswordChange(form, dialogs));
    // Luis is deleted after the dialog accepted but before ApplyChange. The change then fails with
    // an error message.
    users.DeleteUser("Luis"); // gone before the change is applied
    EXPECT_FALSE(form.ApplyChange());
    EXPECT_EQ(dialogs.Messages().back().kind, MessageKind::Error);
    EXPECT_EQ(dialogs.LastMessage(),
              QStringLiteral("\nSe ha producido un error al intentar cambiar la contraseña"));
}

TEST_F(AccountDialogsTest, PasswordChangeOnAnInconsistentUsersFileNamesTheDamagedFile) {
    users.AddUser("Luis", "l");
    TFormCambiarContrasena form(users, dialogs);
    ASSERT_NO_FATAL_FAILURE(AcceptLuisPasswordChange(form, dialogs));
    // Damaged between the dialog and the change: bytes after the last record.
    const std::string encrypted = TripleDESEncrypt(users.PlainContent() + "zz", UsersFileKey());
    testing::WriteBytes(path, encrypted);
    users.OpenUsersFile(path);
    EXPECT_FALSE(form.ApplyChange());
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().kind, MessageKind::Error);
    EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("El archivo de usuarios \"") +
                                         QString::fromStdString(path.string()) +
                                         QStringLiteral("\" está dañado."));
    EXPECT_EQ(testing::ReadBytes(path), encrypted);
}

TEST_F(AccountDialogsTest, CancelledPasswordChangeEmptiesTheFieldsAndChangesNothing) {
    TFormCambiarContrasena form(users, dialogs);
    ASSERT_TRUE(form.Prepare(-1, QString()));
    dialogs.ExpectExec([&](QDialog* d) {
        d->show();
        Type(Find(d, "EditContrasenaActual"), QStringLiteral("Secreto"));
        Type(Find(d, "EditContrasena1"), QStringLiteral("otra"));
        Click(Find<QPushButton>(d, "BotonCancelar"));
        return d->result();
    });
    EXPECT_EQ(dialogs.Exec(&form), QDialog::Rejected);
    // Cancelling empties the fields and NewPassword, so nothing typed survives into the next
    // opening.
    EXPECT_TRUE(Find(&form, "EditContrasenaActual")->text().isEmpty());
    EXPECT_TRUE(Find(&form, "EditContrasena1")->text().isEmpty());
    EXPECT_TRUE(form.NewPassword().isEmpty());
    EXPECT_EQ(AdminPasswordOnDisk(), "Secreto");
    EXPECT_TRUE(dialogs.Messages().empty());
}

// --- Profile -------------------------------------------------------------------------------

TEST_F(AccountDialogsTest, ProfileRefusesTheExactNameOfAnotherUser) {
    users.AddUser("Luis", "clave");
    users.AddUser("Marta", "m");
    TFormPerfilUsuario form(users, dialogs);
    ASSERT_TRUE(form.Prepare(QStringLiteral("Luis")));
    dialogs.ExpectExec([&](QDialog* d) {
        auto* name = Find(d, "EditNombre");
        d->show();
        // An exact match with another user's name is refused, and the name is selected for
        // retyping.
        name->setText(QStringLiteral("Marta"));
        Click(Find<QPushButton>(d, "BotonOk"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("Ya existe un usuario con ese nombre\n"
                                                        "Introduce otro nombre distinto..."));
        EXPECT_EQ(d->focusWidget(), name);
        EXPECT_EQ(name->selectedText(), QStringLiteral("Marta"));
        // Another letter case is another user's name, and the name the user has is kept.
        for (const char* free : {"marta", "Luis"}) {
            name->setText(QString::fromUtf8(free));
            Click(Find<QPushButton>(d, "BotonOk"));
            EXPECT_EQ(d->result(), QDialog::Accepted) << free;
            // After each accepted name, the result is reset and the dialog shown again, so the
            // same opening can go on.
            d->setResult(QDialog::Rejected);
            d->show();
        }
        name->setText(QStringLiteral("Luisa"));
        // Enter in the password field accepts with the last name set.
        Enter(Find(d, "EditContrasena"));
        return d->result();
    });
    ASSERT_EQ(dialogs.Exec(&form), QDialog::Accepted);
    EXPECT_EQ(form.UserName(), QStringLiteral("Luisa"));
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(users.ListUsers(),
              (std::vector<std::string>{"Luis", "Marta"})); // the caller applies it
}

TEST_F(AccountDialogsTest, ProfileShowsThePasswordInClearAndRequiresBothFields) {
    users.AddUser("Luis", "clave");
    TFormPerfilUsuario form(users, dialogs);
    ASSERT_TRUE(form.Prepare(QStringLiteral("Luis")));
    dialogs.ExpectExec([&](QDialog* d) {
        auto* name = Find(d, "EditNombre");
        auto* password = Find(d, "EditContrasena");
        d->show();
        EXPECT_EQ(name->text(), QStringLiteral("Luis"));
        EXPECT_EQ(password->text(), QStringLiteral("clave"));
        // The profile shows the password in clear, filled in by Prepare.
        EXPECT_EQ(password->displayText(), QStringLiteral("clave"));
        EXPECT_EQ(d->focusWidget(), name);
        // Enter in the name field moves to the password instead of accepting.
        Enter(name);
        EXPECT_EQ(d->focusWidget(), password);

        name->clear();
        password->clear();
        Enter(password);
        // With both fields empty, the name is reported first.
        EXPECT_EQ(dialogs.LastMessage(), kNoName);
        EXPECT_EQ(d->focusWidget(), name);
        Type(name, QStringLiteral("Luis"));
        Click(Find<QPushButton>(d, "BotonOk"));
        // With a name but no password, the password is reported next and gets the focus.
        EXPECT_EQ(dialogs.LastMessage(), QStringLiteral("\nIntroduce una contraseña válida"));
        EXPECT_EQ(d->focusWidget(), password);
        Type(password, QStringLiteral("nueva"));
        Enter(password);
        return d->result();
    });
    ASSERT_EQ(dialogs.Exec(&form), QDialog::Accepted);
    EXPECT_EQ(form.UserName(), QStringLiteral("Luis"));
    EXPECT_EQ(form.Password(), QStringLiteral("nueva"));
    EXPECT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(UserPasswordOnDisk("Luis"), "clave"); // the caller applies it
}

} // namespace
} // namespace vexamo
