// A start of the program for the single-instance tests, run as a separate process:
//   single_instance_sender <server name> <timeout ms> [parameters...]
//     hands the parameters over; exit code 0 when a running instance took them, 1 when
//     it would run as the first.
//   single_instance_sender --claim <server name> <timeout ms> [parameters...]
//     starts as the program does: prints "handed" and ends, or prints "first", then one
//     line "got <parameters joined by |>" per later start, and ends when stdin closes.
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>

#include <unistd.h>

namespace {

void PrintLine(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

int Claim(vexamo::SingleInstance& guard, const QStringList& parameters, int timeoutMs) {
    if (guard.Claim(parameters, timeoutMs) == vexamo::SingleInstance::Start::HandedOver) {
        PrintLine(QStringLiteral("handed"));
        return 0;
    }
    PrintLine(guard.IsListening() ? QStringLiteral("first") : QStringLiteral("first unlistening"));
    QObject::connect(&guard, &vexamo::SingleInstance::ParametersReceived,
                     [](const QStringList& got) { PrintLine(QStringLiteral("got ") + got.join('|')); });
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool claim = !arguments.isEmpty() && arguments.first() == QStringLiteral("--claim");
    if (claim) arguments.removeFirst();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: single_instance_sender [--claim] <server name> <timeout ms> "
                             "[parameters...]\n");
        return 2;
    }
    vexamo::SingleInstance guard(arguments.at(0));
    const int timeoutMs = arguments.at(1).toInt();
    if (claim) return Claim(guard, arguments.mid(2), timeoutMs);
    return guard.HandOver(arguments.mid(2), timeoutMs) ? 0 : 1;
}
