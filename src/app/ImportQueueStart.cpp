// A start of the program for the two-process tests of the import queue, run as its own process:
//   import_queue_start <admin|guest|wait> [program arguments...]
// It starts the way the program does (data folder and parameters from the arguments, the
// single-instance guard, the main window with its queue), but answers the log-in itself, as
// the administrator or the guest, or with "wait" keeps it open until told. It imports nothing:
// what would be imported and every message are printed instead, one line each:
//   "handed" (handed over to a running copy: ends) or "first"; "login" (the log-in is open and
//   waits); "ready" (logged in); "received <parameters joined by |>" (a later start);
//   "tick" (after each tick of the import timer); "import <files joined by |>";
//   "message <text, line feeds as \n>"; "modal" and "closed".
// It reads commands from its input: "login admin", "login guest", "modal" (opens a modal
// window), "close" (closes it). The end of its input ends it.
#include "app/ImportQueue.h"
#include "app/TForm1.h"
#include "app/VexamoApplication.h"
#include "bank/Catalogue.h"
#include "platform/DataFolder.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"
#include "users/TFormInicioSesion.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace {

using namespace vexamo;

void PrintLine(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Answers every message with its first button and the log-in as told.
class AnsweringDialogs : public QtDialogs {
  public:
    QString logIn; // "admin", "guest", or empty to wait for a command
    QEventLoop* waiting = nullptr;
    bool ending = false;

    DialogButton Message(QWidget*, MessageKind, const QString& text, int buttons, int) override {
        QString shown = text;
        PrintLine(QStringLiteral("message ") +
                  shown.replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        for (DialogButton button : {Ok, Yes, No, Cancel}) {
            if (buttons & button)
                return button;
        }
        return Cancel;
    }

    int Exec(QDialog* dialog) override {
        auto* form = qobject_cast<TFormInicioSesion*>(dialog);
        if (form == nullptr)
            return QDialog::Rejected;
        form->FormShow();
        form->show();
        if (logIn.isEmpty()) {
            PrintLine(QStringLiteral("login"));
            QEventLoop loop; // the log-in's own modal loop, as a person takes their time
            waiting = &loop;
            loop.exec();
            waiting = nullptr;
        }
        form->hide();
        if (ending)
            return QDialog::Rejected;
        if (logIn == QStringLiteral("admin")) {
            form->findChild<QRadioButton*>(QStringLiteral("CheckerAdministrador"))
                ->setChecked(true);
            form->CheckerAdministradorClick();
            form->findChild<QLineEdit*>(QStringLiteral("EditContrasena"))
                ->setText(QStringLiteral("jefe"));
        } else {
            form->findChild<QRadioButton*>(QStringLiteral("CheckerInvitado"))->setChecked(true);
            form->CheckerInvitadoClick();
        }
        form->BotonOkClick();
        logIn.clear(); // a later log-in waits for a command again
        return form->result();
    }
};

} // namespace

int main(int argc, char** argv) {
    VexamoApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: import_queue_start <admin|guest|wait> [arguments...]\n");
        return 2;
    }
    AnsweringDialogs dialogs;
    const QString mode = arguments.takeFirst();
    if (mode != QStringLiteral("wait"))
        dialogs.logIn = mode;

    // Never an installed copy: the tests always name their data folder.
    const StartupChoice start = ChooseDataFolder(
        arguments, CurrentDataFolderPlaces(QString::fromLatin1(kCatalogueFileName), QString()));
    if (!start.error.isEmpty() || !QDir().mkpath(start.dataFolder))
        return 3;
    SingleInstance guard(SingleInstance::ServerNameFor(start.dataFolder));
    if (guard.Claim(start.parameters) == SingleInstance::Start::HandedOver) {
        PrintLine(QStringLiteral("handed"));
        return 0;
    }
    PrintLine(QStringLiteral("first"));

    app.SetDialogs(&dialogs);
    TForm1 form(std::filesystem::path(QFile::encodeName(start.dataFolder).toStdString()), dialogs);
    QObject::connect(&guard, &SingleInstance::ParametersReceived, &form,
                     &TForm1::ReceiveParameters);
    QObject::connect(&guard, &SingleInstance::ParametersReceived, [](const QStringList& got) {
        PrintLine(QStringLiteral("received ") + got.join(QLatin1Char('|')));
    });
    form.Imports().SetProgramArguments(start.parameters);
    form.Imports().SetRunner([](const QStringList& files) {
        PrintLine(QStringLiteral("import ") + files.join(QLatin1Char('|')));
    });
    // Connected after the queue's own handler: printed once the tick has done its work.
    QObject::connect(&form.Imports().Timer(), &QTimer::timeout,
                     [] { PrintLine(QStringLiteral("tick")); });

    QDialog modal(&form);
    modal.setWindowModality(Qt::ApplicationModal);
    QByteArray input;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            notifier.setEnabled(false);
            dialogs.ending = true;
            if (dialogs.waiting != nullptr)
                dialogs.waiting->quit();
            QCoreApplication::quit();
            return;
        }
        input.append(buffer, got);
        for (qsizetype end; (end = input.indexOf('\n')) >= 0;) {
            const QString command = QString::fromUtf8(input.left(end)).trimmed();
            input.remove(0, end + 1);
            if (command.startsWith(QStringLiteral("login ")) && dialogs.waiting != nullptr) {
                dialogs.logIn = command.mid(6);
                dialogs.waiting->quit();
            } else if (command == QStringLiteral("modal")) {
                modal.show();
                PrintLine(QStringLiteral("modal"));
            } else if (command == QStringLiteral("close")) {
                modal.hide();
                PrintLine(QStringLiteral("closed"));
            }
        }
    });

    form.show();
    if (!form.isVisible())
        return 4;
    PrintLine(QStringLiteral("ready"));
    return app.exec();
}
