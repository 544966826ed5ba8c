#pragma once
// The administrator's commands "Importar preguntas..." and "Exportar preguntas...": the file
// choosers, the destination window, a progress bar on large files, the report window, and
// the messages. The formats themselves are the core readers and writers.

#include "quizformats/Interchange.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QDialog;
class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;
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
    QDialog* PanelProgreso() const { return panelProgreso_; }
    // Stops the reading or the merge under way; the subject stays as it was.
    void BotonCancelarClick();

    // What reads a file's bytes into questions (ReadQuestionFile unless a test sets another).
    // A large file's reader runs on a worker thread; its progress calls may throw to stop it.
    using FileReader = std::function<ImportResult(std::string_view bytes, std::string_view fileName,
                                                  const ImportProgress& progress)>;
    void SetReader(FileReader reader) { reader_ = std::move(reader); }
    TFormImportarPreguntas& FormImportar() const { return *formImportar_; }
    TFormInformeImportacion& FormInforme() const { return *formInforme_; }
    TFormColumnasCsv& FormColumnas() const { return *formColumnas_; }

    static QString ExportFilters();

  private:
    // The progress window: modal, painted by the event loop, which runs until FinishProgress.
    // False when "Cancelar" ended it.
    bool RunProgress(const QString& caption, std::function<void()> onCancel);
    void FinishProgress();
    void SetProgress(std::size_t done, std::size_t total);
    // Reads a large file on a worker thread while the progress window shows; nullopt when
    // cancelled.
    std::optional<ImportResult> ReadWithProgress(const FileReader& reader, std::string bytes,
                                                 const QString& fileName);
    // Writes the questions into a new subject; its number, or -1 after saying why not.
    int IntoNewSubject(const QString& name, const std::vector<ImportedQuestion>& questions,
                       bool fromIncludedList);
    // Merges them into `subject`; the number added, -1 after saying why not, or -2 when
    // "Cancelar" stopped it (the subject is then as it was).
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
    QPushButton* botonCancelar_ = nullptr;
    QEventLoop* progressLoop_ = nullptr; // while the progress window shows
    std::function<void()> onCancel_;
    bool cancelled_ = false;
    std::atomic<bool> stopReading_ = false; // asked of the worker thread
    std::atomic<int> postedProgress_ = -1;  // the last permille the worker sent
    FileReader reader_;
    std::size_t progressThreshold_ = 256 * 1024;
    bool largeFile_ = false; // the file being imported shows the progress bar
    QString lastFolder_;
};

} // namespace vexamo
