#pragma once
// The main window under test: its ways out of the process observed, the log-in scripted the
// way a person fills it in, and a data folder with users to log in as.

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "app/TForm1.h"
#include "users/TFormInicioSesion.h"
#include "users/TFormNuevoAdministrador.h"

#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace vexamo::testing {

// The main window with its ways out of the process observed instead of taken.
class ObservedForm1 : public TForm1 {
  public:
    using TForm1::TForm1;
    int exits = 0;
    int exitCode = -1;
    int terminations = 0;
    std::vector<std::filesystem::path> opened;
    bool openSucceeds = true;
    bool positionsApply = true; // false: a desktop that places the windows itself

  protected:
    bool WindowPositionsApply() const override { return positionsApply; }
    void ExitProcess(int code) override {
        ++exits;
        exitCode = code;
    }
    void Terminate() override { ++terminations; }
    bool OpenDocument(const std::filesystem::path& file) override {
        opened.push_back(file);
        return openSucceeds;
    }
};

template <typename T> inline T* Child(QObject* parent, const char* name) {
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

// A data folder whose users file holds the administrator and two named users; the log-in
// list shows them as "ana" (0) and "Bruno" (1).
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TArchivoVexamousers users;
        users.CreateUsersFile(dir / kUsersFileName, "jefe");
        ASSERT_EQ(users.AddUser("Bruno", "b2"), 1);
        ASSERT_EQ(users.AddUser("ana", "a1"), 2);
    }

    // Shown and logged in as the administrator.
    std::unique_ptr<ObservedForm1> AdministratorWindow() {
        auto form = std::make_unique<ObservedForm1>(dir.Path(), dialogs);
        ScriptLogIn(dialogs, Choice::Administrator, QStringLiteral("jefe"));
        form->show();
        EXPECT_TRUE(form->isVisible());
        return form;
    }

    bool MenuShown(QMenu* menu) const { return menu->menuAction()->isVisible(); }

    TempDir dir;
    ScriptedDialogs dialogs;
};

// Runs `program` as another process while this one's event loop keeps serving.
inline int RunProcess(const QString& program, const QStringList& arguments,
                      const QString& workingFolder = {}) {
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a hung child fails, not hangs
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace vexamo::testing
