/*
 * Loads the catalogue when the program starts and decides, from how loading failed, what happens
 * next. A failure that is not damage is shown as an error and startup goes on. A damaged catalogue
 * leads to a question whether to rebuild it from the subject folders. A rebuild runs under a wait
 * cursor, and afterwards the user is told what it found. False is returned only when the user
 * declines or the rebuild fails, and the question warns that the program then closes.
 */
#include "bank/CatalogueStartup.h"

#include "bank/Catalogue.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QStringList>

namespace vexamo {
namespace {

// The catalogue's message without its leading line feed.
QString Reason(const Catalogue& catalogue) {
    QString reason = QString::fromStdString(catalogue.ErrorString());
    // ErrorString() always begins with a line feed, and the messages here supply their own line
    // break before the reason.
    if (reason.startsWith(QLatin1Char('\n')))
        reason.remove(0, 1);
    return reason;
}

QString Names(const std::vector<std::string>& names) {
    QStringList list;
    // These lists hold catalogue names in Windows-1252, converted from the folder names during the
    // rebuild. FolderNames below takes the UTF-8 folder names instead.
    for (const std::string& name : names)
        list << ToQString(name);
    return list.join(QStringLiteral(", "));
}

// Folder names as they are on disk (UTF-8).
QString FolderNames(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names)
        list << QString::fromStdString(name);
    return list.join(QStringLiteral(", "));
}

QString RebuiltText(const CatalogueRebuild& report) {
    const std::size_t count = report.subjects.size();
    // The count picks the wording: 1 gives the singular sentence, while 0 or 3 give the plural
    // with "todas".
    QString text = QStringLiteral("\nSe ha reconstruido el catálogo con ") +
                   QString::number(count) +
                   (count == 1 ? QStringLiteral(" materia, en el tipo de examen ")
                               : QStringLiteral(" materias, todas en el tipo de examen ")) +
                   Quoted(QString::fromUtf8(kDefaultExamTypeName)) +
                   QStringLiteral(" con 0 preguntas: indica cuántas preguntas de cada una "
                                  "debe tener un test general.");
    // The path is empty when no catalogue file existed, since there was then nothing to copy.
    if (!report.damagedCopy.empty())
        text += QStringLiteral("\nEl archivo dañado se ha guardado como ") +
                Quoted(PathText(report.damagedCopy)) + QStringLiteral(".");
    if (!report.repairedIndexes.empty())
        text += QStringLiteral("\nSe han reconstruido los índices de: ") +
                Names(report.repairedIndexes) + QStringLiteral(".");
    // leftOut holds the names past the 128th in the rebuild's case-insensitive sort order.
    if (!report.leftOut.empty())
        text += QStringLiteral("\nNo caben más de 128 materias; han quedado fuera: ") +
                Names(report.leftOut) + QStringLiteral(".");
    if (!report.unencodableNames.empty())
        text += QStringLiteral("\nEstas carpetas no han vuelto como materias porque su nombre "
                               "tiene caracteres que no se pueden guardar: ") +
                FolderNames(report.unencodableNames) + QStringLiteral(".");
    if (!report.overlongNames.empty())
        text += QStringLiteral("\nEstas carpetas no han vuelto como materias porque su nombre "
                               "pasa de 62 caracteres: ") +
                FolderNames(report.overlongNames) + QStringLiteral(".");
    return text;
}

} // namespace

bool LoadCatalogueAtStart(Catalogue& catalogue, Dialogs& dialogs, QWidget* parent) {
    if (catalogue.LoadOrCreate())
        return true;
    // Not damaged means the file is missing and could not be created, or exists but could not be
    // opened. The error is shown, yet true lets startup continue with the empty copy.
    if (!catalogue.Damaged()) {
        dialogs.Error(parent, QStringLiteral("\nNo se ha podido leer ni crear el catálogo ") +
                                  PathText(catalogue.FilePath()) + QStringLiteral(":\n") +
                                  Reason(catalogue));
        return true;
    }
    const QString question =
        QStringLiteral("\nEl catálogo de exámenes y materias está dañado:\n") +
        PathText(catalogue.FilePath()) + QStringLiteral("\n") + Reason(catalogue) +
        QStringLiteral("\n\n¿Quieres reconstruirlo a partir de las carpetas de las materias? "
                       "Cada carpeta con su archivo de preguntas volverá a ser una materia, todas "
                       "en un tipo de examen nuevo, y el archivo dañado se guardará aparte."
                       "\n\nSi respondes No, el programa se cerrará sin cambiar nada.");
    // Any answer other than Yes, including dismissing the dialog, leaves the catalogue untouched.
    if (dialogs.Message(parent, MessageKind::Warning, question, Yes | No) != Yes)
        return false;

    CatalogueRebuild report;
    // The rebuild lists every folder and may rebuild indexes, so the cursor is restored before any
    // dialog appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool rebuilt = catalogue.RebuildFromFolders(report);
    QApplication::restoreOverrideCursor();
    if (!rebuilt) {
        dialogs.Error(parent, QStringLiteral("\nNo se ha podido reconstruir el catálogo ") +
                                  PathText(catalogue.FilePath()) + QStringLiteral(":\n") +
                                  Reason(catalogue));
        return false;
    }
    // wasSound means another process had already mended the catalogue. It was only loaded, so
    // there is nothing to report.
    if (!report.wasSound)
        dialogs.Information(parent, RebuiltText(report));
    return true;
}

} // namespace vexamo
