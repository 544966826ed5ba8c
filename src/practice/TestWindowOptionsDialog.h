#pragma once
// "Opciones del test": the signed-in user's own options of the test window, opened from the
// user menu and kept in "Vexamo opciones de test.txt".

#include "practice/TestWindowOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace vexamo {

class Session;

class TestWindowOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TestWindowOptionsDialog(const TestWindowOptions& options, QWidget* parent = nullptr);
    TestWindowOptions Options() const;

    // Opens the dialog for the signed-in user and saves the options on OK; a file that cannot
    // be written is named in an error message and the old options stay.
    static void EditForCurrentUser(Session& session, QWidget* parent);

  private:
    TestWindowOptions initial_;
    QComboBox* adaptacionTiempo_ = nullptr;
    QCheckBox* altoContraste_ = nullptr;
    QCheckBox* permitirVolver_ = nullptr;
    QCheckBox* barajarRespuestas_ = nullptr;
    QCheckBox* indicarSeguridad_ = nullptr;
};

} // namespace vexamo
