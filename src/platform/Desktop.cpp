#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QFont>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <algorithm>

namespace vexamo {

bool DesktopHasHandler(const std::filesystem::path& file) {
    const QString type =
        QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.string())).name();
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) return false;
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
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
    if (!std::filesystem::is_regular_file(file, error)) return false;
    if (!DesktopHasHandler(file)) return false;
    return QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

namespace {

using DrawIcon = void (*)(QPainter& painter, qreal size);

// The theme's icon `name`; where the theme has none, `draw` on transparent squares of the
// usual sizes.
QIcon ThemedOrDrawn(const QString& name, DrawIcon draw) {
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull()) return themed;
    QIcon drawn;
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, size);
        painter.end();
        drawn.addPixmap(picture);
    }
    return drawn;
}

void DrawPrinter(QPainter& painter, qreal s) {
    const QColor ink(60, 60, 70);
    painter.setPen(QPen(ink, s / 24));
    // The sheet going in at the top, the body, and the printed sheet coming out.
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.30));
    painter.setBrush(QColor(170, 175, 185));
    painter.drawRoundedRect(QRectF(s * 0.08, s * 0.34, s * 0.84, s * 0.38), s / 14, s / 14);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(s * 0.26, s * 0.58, s * 0.48, s * 0.34));
    painter.setPen(QPen(QColor(150, 150, 160), s / 32));
    painter.drawLine(QPointF(s * 0.34, s * 0.70), QPointF(s * 0.66, s * 0.70));
    painter.drawLine(QPointF(s * 0.34, s * 0.80), QPointF(s * 0.60, s * 0.80));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 160, 70));
    painter.drawEllipse(QPointF(s * 0.80, s * 0.46), s / 20, s / 20);
}

// A page with a red band marked "PDF".
void DrawPdfPage(QPainter& painter, qreal s) {
    painter.setPen(QPen(QColor(90, 90, 100), s / 24));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(s * 0.18, s * 0.06, s * 0.64, s * 0.88));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 30));
    painter.drawRect(QRectF(s * 0.06, s * 0.50, s * 0.88, s * 0.34));
    QFont font;
    font.setPixelSize(std::max(5, static_cast<int>(s * 3 / 10)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(s * 0.06, s * 0.50, s * 0.88, s * 0.34), Qt::AlignCenter,
                     QStringLiteral("PDF"));
}

} // namespace

QIcon PrinterIcon() { return ThemedOrDrawn(QStringLiteral("document-print"), DrawPrinter); }

QIcon PdfIcon() { return ThemedOrDrawn(QStringLiteral("application-pdf"), DrawPdfPage); }

} // namespace vexamo
