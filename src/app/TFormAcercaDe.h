#pragma once
// The about box: the program's picture, its version and an "Ok" button.

#include <QDialog>

namespace vexamo {

class TFormAcercaDe : public QDialog {
    Q_OBJECT
  public:
    explicit TFormAcercaDe(QWidget* parent = nullptr);
};

} // namespace vexamo
