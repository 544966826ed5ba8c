// A start of the program for the single-instance tests, run as a separate process:
//   single_instance_sender <server name> <timeout ms> [parameters...]
//     hands the parameters over; exit code 0 when a running instance took them, 1 when
//     it would run as the first.
//   single_instance_sender --claim <server name> <timeout ms> [parameters...]
//     starts as the program does: prints "handed" and ends, or prints "first", then one
//     line "got <parameters joined by |>" per later start, and ends when stdin closes.
//   single_instance_sender --squat <socket path>
//     another program on the socket, as another user would run it: opens the socket's folder
//     to everybody, listens there, prints "listening", then "connected" for each connection
//     and "got <n> bytes" for what arrives, answers as a running copy would, and ends when
//     stdin closes.
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <cstdio>

#include <unistd.h>

namespace {

void PrintLine(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Runs the event loop until stdin closes.
int RunUntilInputEnds() {
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

int Squat(const QString& socketPath) {
    const QString folder = QFileInfo(socketPath).absolutePath();
    if (!QDir().mkpath(folder))
        return 3;
    QFile::setPermissions(folder, QFileDevice::ReadOther | QFileDevice::WriteOther |
                                      QFileDevice::ExeOther | QFileDevice::ReadOwner |
                                      QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QLocalServer server;
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    QLocalServer::removeServer(socketPath);
    if (!server.listen(socketPath))
        return 4;
    PrintLine(QStringLiteral("listening"));
    QObject::connect(&server, &QLocalServer::newConnection, [&server] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            PrintLine(QStringLiteral("connected"));
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                PrintLine(QStringLiteral("got %1 bytes").arg(socket->readAll().size()));
                socket->putChar('A');
            });
        }
    });
    return RunUntilInputEnds();
}

int Claim(vexamo::SingleInstance& guard, const QStringList& parameters, int timeoutMs) {
    if (guard.Claim(parameters, timeoutMs) == vexamo::SingleInstance::Start::HandedOver) {
        PrintLine(QStringLiteral("handed"));
        return 0;
    }
    PrintLine(guard.IsListening() ? QStringLiteral("first") : QStringLiteral("first unlistening"));
    QObject::connect(
        &guard, &vexamo::SingleInstance::ParametersReceived,
        [](const QStringList& got) { PrintLine(QStringLiteral("got ") + got.join('|')); });
    return RunUntilInputEnds();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments.first() == QStringLiteral("--squat"))
        return Squat(arguments.at(1));
    const bool claim = !arguments.isEmpty() && arguments.first() == QStringLiteral("--claim");
    if (claim)
        arguments.removeFirst();
    if (arguments.size() < 2) {
        std::fprintf(stderr,
                     "usage: single_instance_sender [--claim] <server name> <timeout ms> "
                     "[parameters...]\n       single_instance_sender --squat <socket path>\n");
        return 2;
    }
    vexamo::SingleInstance guard(arguments.at(0));
    const int timeoutMs = arguments.at(1).toInt();
    if (claim)
        return Claim(guard, arguments.mid(2), timeoutMs);
    return guard.HandOver(arguments.mid(2), timeoutMs) ? 0 : 1;
}
