#pragma once
// The administrator's commands "Importar preguntas..." and "Exportar preguntas...": the file
// choosers, the destination window, a progress bar on large files, the report window, and
// the messages. The formats themselves are the core readers and writers.

#include "interchange/Interchange.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace vexamo {

class Session;
class TFormColumnasCsv;
class TFormImportarPreguntas;
class TFormInformeImportacion;

class QuestionInterchange : public QObject {
    Q_OBJECT
public:
    // `selectedExamType` tells the exam type shown in the main window, which a subject made
    // from the included list's pop-up joins.
    QuestionInterchange(Session& session, QWidget* parent, std::function<int()> selectedExamType);
    ~QuestionInterchange() override;

    // From the included list's pop-up, a new subject joins the exam type on show.
    void ImportQuestions(bool fromIncludedList = false);
    void ExportQuestions(int subject);

    // Files of at least this many bytes show the progress bar.
    void SetProgressThreshold(std::size_t bytes) { progressThreshold_ = bytes; }
    QProgressBar* ProgressBar() const { return progressBar_; }
    TFormImportarPreguntas& FormImportar() const { return *formImportar_; }
    TFormInformeImportacion& FormInforme() const { return *formInforme_; }
    TFormColumnasCsv& FormColumnas() const { return *formColumnas_; }

    static QString ExportFilters();

private:
    void ShowProgress(const QString& caption, bool show);
    void SetProgress(std::size_t done, std::size_t total);
    void HideProgress();
    // Writes the questions into a new subject; its number, or -1 after saying why not.
    int IntoNewSubject(const QString& name, const std::vector<ImportedQuestion>& questions,
                       bool fromIncludedList);
    // Merges them into `subject`; the number added, or -1 after saying why not.
    int IntoExistingSubject(int subject, const std::vector<ImportedQuestion>& questions);

    Session& session_;
    QWidget* parent_;
    std::function<int()> selectedExamType_;
    TFormImportarPreguntas* formImportar_ = nullptr;
    TFormInformeImportacion* formInforme_ = nullptr;
    TFormColumnasCsv* formColumnas_ = nullptr;
    QDialog* panelProgreso_ = nullptr;
    QLabel* labelProgreso_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    std::size_t progressThreshold_ = 256 * 1024;
    bool progressShown_ = false;
    bool largeFile_ = false; // the file being imported shows the progress bar
    QString lastFolder_;
};

} // namespace vexamo
