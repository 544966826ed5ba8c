#pragma once
// The window shown when an imported subject's name is taken: add only the new questions,
// replace the subject, or import under another name. Created once and reused.
//
// Use:   form.Prepare(existingName);
//        if (dialogs.Exec(&form) == QDialog::Accepted) ... form.Choice(), form.NewName()

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vexamo {

class Dialogs;

class TFormImportarMateria : public QDialog {
    Q_OBJECT
  public:
    enum class Choice { Anadir, Reemplazar, NuevoNombre };

    TFormImportarMateria(Dialogs& dialogs, QWidget* parent = nullptr);

    // Title after the existing subject, the field emptied, the first choice selected.
    void Prepare(const QString& subjectName);
    Choice SelectedChoice() const;
    QString NewName() const;

    // Handlers, public so that tests can drive the window.
    void BotonOk2Click();
    void CheckerNuevoNombreClick();

  private:
    Dialogs& dialogs_;
    QRadioButton* checkerAnadir_ = nullptr;
    QRadioButton* checkerReemplazar_ = nullptr;
    QRadioButton* checkerNuevoNombre_ = nullptr;
    QLineEdit* editNombreMateria_ = nullptr;
    QPushButton* botonCancel_ = nullptr;
    QPushButton* botonOk2_ = nullptr;
};

} // namespace vexamo
