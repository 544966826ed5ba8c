#pragma once
// Where the questions of an imported file go: a new subject (named after the file unless the
// administrator types another name) or an existing one, through the merge that leaves out
// the questions the subject already holds.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vexamo {

class Session;

class TFormImportarPreguntas : public QDialog {
    Q_OBJECT
  public:
    TFormImportarPreguntas(Session& session, QWidget* parent = nullptr);

    // Fills the window in for a file: what was found and the name a new subject would take.
    void Prepare(const QString& summary, const QString& suggestedName);

    bool IntoNewSubject() const;
    // The name typed for a new subject, and the subject chosen among the existing ones.
    QString NewSubjectName() const;
    int ExistingSubject() const;

    void BotonOkClick();

  private:
    Session& session_;
    QLabel* labelResumen_ = nullptr;
    QRadioButton* checkerNueva_ = nullptr;
    QLineEdit* editNombre_ = nullptr;
    QRadioButton* checkerExistente_ = nullptr;
    QComboBox* comboMaterias_ = nullptr;
};

} // namespace vexamo
