/*
 * Implements Dialogs with the toolkit's real modal windows, each call blocking until the user
 * answers. Message builds a QMessageBox from the kind and a bitmask of DialogButton values, then
 * maps the clicked button back to that enum. The choosers and the colour, print and generic dialog
 * runners pass straight to the matching Qt static function or exec loop.
 */
#include "platform/Dialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace vexamo {

DialogButton QtDialogs::Message(QWidget* parent, MessageKind kind, const QString& text, int buttons,
                                int defaultButton) {
    // Information is the fallback, so its own case only breaks.
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title = QStringLiteral("Información");
    switch (kind) {
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        title = QStringLiteral("Error");
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        title = QStringLiteral("Advertencia");
        break;
    case MessageKind::Confirmation:
        icon = QMessageBox::Question;
        title = QStringLiteral("Confirmación");
        break;
    case MessageKind::Information:
        break;
    }
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    // The toolkit's own captions, in Spanish once its translation is loaded.
    if (buttons & Yes)
        box.addButton(QMessageBox::Yes);
    if (buttons & No)
        box.addButton(QMessageBox::No);
    if (buttons & Ok)
        box.addButton(QMessageBox::Ok);
    if (buttons & Cancel)
        box.addButton(QMessageBox::Cancel);
    // Masking with buttons drops a default that is not shown. For example, defaultButton No with
    // buttons Ok gives 4 & 1 = 0, so the toolkit chooses. A default with several bits, such as
    // Yes|No = 6, also matches no case.
    switch (defaultButton & buttons) {
    case Yes:
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case No:
        box.setDefaultButton(QMessageBox::No);
        break;
    case Ok:
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case Cancel:
        box.setDefaultButton(QMessageBox::Cancel);
        break;
    default:
        break;
    }
    box.exec();
    // Any answer other than Yes, No or Ok returns Cancel, including a box dismissed without a
    // standard button.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    case QMessageBox::Ok:
        return Ok;
    default:
        return Cancel;
    }
}

// The dialog's own result code is returned unchanged.
int QtDialogs::Exec(QDialog* dialog) {
    return dialog->exec();
}

QString QtDialogs::OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList QtDialogs::OpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString QtDialogs::SaveFileName(QWidget* parent, const QString& caption, const QString& path,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

QString QtDialogs::SaveFileNameWithFilter(QWidget* parent, const QString& caption,
                                          const QString& path, const QString& filters,
                                          QString* selectedFilter) {
    // Qt reads selectedFilter as the filter to show first and writes the user's choice back into
    // it.
    return QFileDialog::getSaveFileName(parent, caption, path, filters, selectedFilter);
}

QString QtDialogs::ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

QColor QtDialogs::Color(QWidget* parent, const QColor& initial) {
    return QColorDialog::getColor(initial, parent);
}

bool QtDialogs::Print(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    // This is true only for Accepted; on that path QPrintDialog has written the user's settings
    // into printer.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vexamo
