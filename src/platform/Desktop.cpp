/*
 * Opens a file with the desktop's default application only after asking xdg-mime whether one is
 * registered for the file's MIME type, because the opener itself reports success even when nothing
 * can show the file.
 */
#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

namespace vexamo {

bool DesktopHasHandler(const std::filesystem::path& file) {
    const QString type =
        QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.string())).name();
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return false;
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
    // A hung xdg-mime is killed after five seconds and reaped for up to one more second, and it
    // then counts as no handler.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           !process.readAllStandardOutput().trimmed().isEmpty();
}

bool OpenWithDesktop(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    if (!DesktopHasHandler(file))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

} // namespace vexamo
