#pragma once
// Every message box and modal window of the program goes through Dialogs, so that window
// tests can script the answers and read the texts instead of blocking on a modal loop.

#include <QColor>
#include <QString>
#include <QStringList>

class QDialog;
class QPrinter;
class QWidget;

namespace vexamo {

enum class MessageKind { Error, Warning, Information, Confirmation };

// Buttons of a message box. Titles are Spanish ("Error", "Advertencia", "Información",
// "Confirmación"); button captions are the toolkit's own, Spanish with its translation
// loaded ("&Sí", "&No", "Aceptar", "Cancelar").
enum DialogButton : int { Ok = 1, Yes = 2, No = 4, Cancel = 8 };

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Shows a message and returns the button pressed (Cancel when the box is closed).
    // defaultButton, when one of the buttons, is the one that Enter presses; 0 leaves the
    // toolkit's choice.
    virtual DialogButton Message(QWidget* parent, MessageKind kind, const QString& text,
                                 int buttons, int defaultButton = 0) = 0;
    // Runs a modal window and returns its result (QDialog::Accepted or Rejected).
    virtual int Exec(QDialog* dialog) = 0;
    // File and folder choosers; an empty result means cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    virtual QStringList OpenFileNames(QWidget* parent, const QString& caption,
                                      const QString& folder, const QString& filter) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& path,
                                 const QString& filter) = 0;
    virtual QString ExistingFolder(QWidget* parent, const QString& caption,
                                   const QString& folder) = 0;
    // The save dialog with several filters (";;" between them): `selectedFilter` holds the
    // one shown first and receives the one the user chose.
    virtual QString SaveFileNameWithFilter(QWidget* parent, const QString& caption,
                                           const QString& path, const QString& filters,
                                           QString* selectedFilter) {
        (void)selectedFilter;
        return SaveFileName(parent, caption, path, filters);
    }
    // Invalid colour when cancelled.
    virtual QColor Color(QWidget* parent, const QColor& initial) = 0;
    // The printer dialog: true when the user chose to print (the printer is set up then).
    virtual bool Print(QWidget* parent, QPrinter& printer) = 0;

    // Conveniences over Message.
    void Error(QWidget* parent, const QString& text) {
        Message(parent, MessageKind::Error, text, Ok);
    }
    void Information(QWidget* parent, const QString& text) {
        Message(parent, MessageKind::Information, text, Ok);
    }
    void Warning(QWidget* parent, const QString& text) {
        Message(parent, MessageKind::Warning, text, Ok);
    }
    // Yes/No confirmation: true only for Yes.
    bool Confirm(QWidget* parent, const QString& text,
                 MessageKind kind = MessageKind::Confirmation) {
        return Message(parent, kind, text, Yes | No) == Yes;
    }
    // Yes/No confirmation of something that destroys data: No is the default button.
    bool ConfirmDestructive(QWidget* parent, const QString& text,
                            MessageKind kind = MessageKind::Confirmation) {
        return Message(parent, kind, text, Yes | No, No) == Yes;
    }
};

// The real boxes: QMessageBox, QFileDialog, QColorDialog and QDialog::exec.
class QtDialogs : public Dialogs {
  public:
    DialogButton Message(QWidget* parent, MessageKind kind, const QString& text, int buttons,
                         int defaultButton = 0) override;
    int Exec(QDialog* dialog) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override;
    QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& path,
                         const QString& filter) override;
    QString ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) override;
    QString SaveFileNameWithFilter(QWidget* parent, const QString& caption, const QString& path,
                                   const QString& filters, QString* selectedFilter) override;
    QColor Color(QWidget* parent, const QColor& initial) override;
    bool Print(QWidget* parent, QPrinter& printer) override;
};

} // namespace vexamo
