#pragma once
// Shared by the main window's tests: the window with its ways out of the process observed,
// and the scripted first-run and log-in dialogs.

#include "ScriptedDialogs.h"
#include "app/TForm1.h"
#include "users/TFormInicioSesion.h"
#include "users/TFormNuevoAdministrador.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace vexamo::testing::form1 {

namespace fs = std::filesystem;

// The main window with its ways out of the process observed instead of taken.
class ObservedForm1 : public TForm1 {
  public:
    using TForm1::TForm1;
    int exits = 0;
    int exitCode = -1;
    int terminations = 0;
    std::vector<fs::path> opened;
    bool openSucceeds = true;
    bool positionsApply = true; // false: a desktop that places the windows itself

  protected:
    bool WindowPositionsApply() const override { return positionsApply; }
    void ExitProcess(int code) override {
        ++exits;
        exitCode = code;
    }
    void Terminate() override { ++terminations; }
    bool OpenDocument(const fs::path& file) override {
        opened.push_back(file);
        return openSucceeds;
    }
};

template <typename T> T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

enum class Choice { User, Administrator, Guest };

// Scripts the first-run dialog: both password fields, then "Ok".
inline void ScriptFirstRun(ScriptedDialogs& dialogs, const QString& password) {
    dialogs.ExpectExec([password](QDialog* dialog) {
        auto* form = qobject_cast<TFormNuevoAdministrador*>(dialog);
        EXPECT_NE(form, nullptr) << "expected the first-run dialog";
        if (form == nullptr)
            return int(QDialog::Rejected);
        form->FormShow();
        Child<QLineEdit>(form, "EditContrasena1")->setText(password);
        Child<QLineEdit>(form, "EditContrasena2")->setText(password);
        form->BotonOkClick();
        return form->result();
    });
}

// Scripts the log-in dialog the way a person fills it in.
inline void ScriptLogIn(ScriptedDialogs& dialogs, Choice choice, const QString& password = {},
                        const QString& userName = {}) {
    dialogs.ExpectExec([=](QDialog* dialog) {
        auto* form = qobject_cast<TFormInicioSesion*>(dialog);
        EXPECT_NE(form, nullptr) << "expected the log-in dialog";
        if (form == nullptr)
            return int(QDialog::Rejected);
        form->FormShow();
        switch (choice) {
        case Choice::Guest:
            Child<QRadioButton>(form, "CheckerInvitado")->setChecked(true);
            form->CheckerInvitadoClick();
            break;
        case Choice::Administrator:
            Child<QRadioButton>(form, "CheckerAdministrador")->setChecked(true);
            form->CheckerAdministradorClick();
            break;
        case Choice::User: {
            auto* list = Child<QListWidget>(form, "ListaUsuarios");
            const auto found = list->findItems(userName, Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << userName.toStdString();
            if (!found.isEmpty())
                list->setCurrentItem(found.front());
            form->ListaUsuariosClick();
            break;
        }
        }
        if (choice != Choice::Guest)
            Child<QLineEdit>(form, "EditContrasena")->setText(password);
        form->BotonOkClick();
        return form->result();
    });
}

inline void ScriptCancel(ScriptedDialogs& dialogs) {
    dialogs.ExpectExec([](QDialog*) { return int(QDialog::Rejected); });
}

} // namespace vexamo::testing::form1
