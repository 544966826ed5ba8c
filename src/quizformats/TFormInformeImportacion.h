#pragma once
// The report of an import: how many questions came in, how many were left out, and the list
// of those left out with their lines and reasons, which can be copied.

#include "quizformats/Interchange.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

namespace vexamo {

struct ImportReport {
    QString fileName;
    QString formatName;
    QString destination; // the subject's name; empty when nothing was written
    int found = 0;       // questions the file held that our records can hold
    int imported = 0;    // of those, written into the subject
    std::vector<SkippedQuestion> skipped;
};

// The report's summary lines (file, subject, counts) and one line per question left out, as
// the window shows them and the command line prints them.
QString ImportReportSummary(const ImportReport& report);
QStringList SkippedLines(const std::vector<SkippedQuestion>& skipped);

class TFormInformeImportacion : public QDialog {
    Q_OBJECT
  public:
    explicit TFormInformeImportacion(QWidget* parent = nullptr);

    void ShowReport(const ImportReport& report);
    // The whole report as text, as "Copiar" puts it on the clipboard.
    QString ReportText() const;
    void BotonCopiarClick();

  private:
    QLabel* labelResumen_ = nullptr;
    QPlainTextEdit* listaOmitidas_ = nullptr;
};

} // namespace vexamo
