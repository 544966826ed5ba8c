#pragma once
// The program's own help window: the HTML help built into the program, shown when the
// desktop cannot open "Vexamo.chm" (on most desktops there is no viewer for it at all).
// It is not modal, so the help stays open beside the main window while the user works.

#include <QDialog>

class QTextBrowser;

namespace vexamo {

class TFormAyuda : public QDialog {
    Q_OBJECT
  public:
    explicit TFormAyuda(QWidget* parent = nullptr);

    // Shows the window (loading the help the first time) and brings it to the front.
    void ShowHelp();
    QTextBrowser& TextoAyuda() const { return *texto_; }

  private:
    QTextBrowser* texto_ = nullptr;
    bool loaded_ = false;
};

} // namespace vexamo
