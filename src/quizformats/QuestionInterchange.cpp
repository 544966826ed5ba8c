/*
 * Runs the import and export commands from the windows: it asks for files, shows the forms, and
 * runs long work under a modal progress window with "Cancelar". An import reads the bytes, settles
 * CSV columns, parses on a worker thread for large files or directly under a busy cursor, then
 * fills a new subject or merges into one and shows a report. RunProgress runs a local event loop
 * that FinishProgress quits. The worker thread and the merge timer both drive SetProgress and
 * FinishProgress through that loop. largeFile_, set by ImportQuestions, also chooses how
 * IntoExistingSubject merges.
 */
#include "quizformats/QuestionInterchange.h"
#include "platform/BusyCursor.h"
#include "platform/Counted.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "bank/SubjectMaintenance.h"
#include "bank/SubjectMerge.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/Session.h"
#include "quizformats/QuestionImport.h"
#include "quizformats/SubjectQuestions.h"
#include "quizformats/TFormColumnasCsv.h"
#include "quizformats/TFormImportarPreguntas.h"
#include "quizformats/TFormInformeImportacion.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <thread>
#include <utility>

namespace vexamo {

namespace fs = std::filesystem;

namespace {

// Questions checked per timer tick when a large import merges under the progress window.
constexpr std::uint32_t kMergeSlice = 256;
// IntoExistingSubject's answer when "Cancelar" stopped the merge.
constexpr int kCancelled = -2;

// The first entry is the default filter. ExportQuestions maps the filter text the dialog returns
// back to its format, so every text here must differ.
const std::pair<QuestionFormat, const char*> kExportFilters[] = {
    {QuestionFormat::Gift, "GIFT (*.gift)"},
    {QuestionFormat::Aiken, "Aiken (*.txt)"},
    {QuestionFormat::MoodleXml, "Moodle XML (*.xml)"},
    {QuestionFormat::Csv, "CSV (*.csv)"},
};

// The path is built from the UTF-8 bytes that QString::toStdString gives.
fs::path ToPath(const QString& path) {
    return fs::path(path.toStdString());
}

// The format a typed name asks for: an extension the chosen format's files may carry keeps
// it ("banco.txt" for GIFT); another format's extension chooses that format ("banco.csv");
// any other name keeps the chosen format and gets its extension ("banco.v2.gift").
void ChooseExportFormat(QString& path, QuestionFormat& format) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // "txt" is accepted for every format except Moodle XML. So "banco.txt" keeps GIFT, Aiken or
    // CSV, but with Moodle XML chosen the loop below switches to the format whose extension is
    // "txt".
    auto carries = [&](QuestionFormat f) {
        return suffix == QLatin1String(FormatExtension(f)) ||
               (suffix == QLatin1String("txt") && f != QuestionFormat::MoodleXml);
    };
    if (carries(format))
        return;
    for (const auto& [f, filter] : kExportFilters)
        if (suffix == QLatin1String(FormatExtension(f))) {
            format = f;
            return;
        }
    // A name with an unknown suffix, or none, gets the chosen format's extension: "banco.v2" with
    // GIFT becomes "banco.v2.gift".
    path += QLatin1Char('.') + QLatin1String(FormatExtension(format));
}

// Thrown from a reader's progress call on the worker thread to stop it.
struct ReadingCancelled {};

} // namespace

// The default reader detects the format from the bytes and name through ReadQuestionFile. The
// forms and the progress window are built once, parented to the main window, and reused by every
// import.
QuestionInterchange::QuestionInterchange(Session& session, QWidget* parent,
                                         std::function<int()> selectedExamType)
    : QObject(parent), session_(session), parent_(parent),
      selectedExamType_(std::move(selectedExamType)),
      reader_(
          [](std::string_view bytes, std::string_view fileName, const ImportProgress& progress) {
              return ReadQuestionFile(bytes, fileName, progress);
          }) {
    formImportar_ = new TFormImportarPreguntas(session_, parent_);
    formInforme_ = new TFormInformeImportacion(parent_);
    formColumnas_ = new TFormColumnasCsv(parent_);
    panelProgreso_ = new QDialog(parent_);
    panelProgreso_->setObjectName(QStringLiteral("PanelProgreso"));
    panelProgreso_->setWindowTitle(QStringLiteral("Importar preguntas"));
    // Nothing else may start on the catalogue while the event loop runs under the window.
    panelProgreso_->setWindowModality(Qt::ApplicationModal);
    auto* column = new QVBoxLayout(panelProgreso_);
    labelProgreso_ = new QLabel(panelProgreso_);
    labelProgreso_->setObjectName(QStringLiteral("LabelProgreso"));
    progressBar_ = new QProgressBar(panelProgreso_);
    progressBar_->setObjectName(QStringLiteral("BarraProgreso"));
    column->addWidget(labelProgreso_);
    column->addWidget(progressBar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    botonCancelar_ = new QPushButton(QStringLiteral("Cancelar"), panelProgreso_);
    botonCancelar_->setObjectName(QStringLiteral("BotonCancelar"));
    buttons->addWidget(botonCancelar_);
    column->addLayout(buttons);
    // 360 pixels wide; the height is what the label, bar and button row ask for.
    panelProgreso_->resize(360, panelProgreso_->sizeHint().height());
    connect(botonCancelar_, &QPushButton::clicked, this, &QuestionInterchange::BotonCancelarClick);
    // Escape and the window's close button cancel too.
    connect(panelProgreso_, &QDialog::rejected, this, &QuestionInterchange::BotonCancelarClick);
}

QuestionInterchange::~QuestionInterchange() = default;

// Joins the filter texts with ";;", the separator Qt file dialogs use between filters.
QString QuestionInterchange::ExportFilters() {
    QStringList filters;
    for (const auto& [format, filter] : kExportFilters)
        filters << QString::fromLatin1(filter);
    return filters.join(QStringLiteral(";;"));
}

// ---------------------------------------------------------------------------------------------
// Progress of long work: the window is modal and the event loop runs while it shows, so it is
// painted, follows the work and answers "Cancelar".

bool QuestionInterchange::RunProgress(const QString& caption, std::function<void()> onCancel) {
    // Resets the window for this run and stores the cancel action. Clearing cancelled_ here means
    // a cancel from an earlier run does not end this one at once.
    labelProgreso_->setText(caption);
    progressBar_->setRange(0, 1000);
    progressBar_->setValue(0);
    botonCancelar_->setEnabled(true);
    cancelled_ = false;
    onCancel_ = std::move(onCancel);
    QEventLoop loop;
    progressLoop_ = &loop;
    panelProgreso_->show();
    // Blocks, while still painting and taking input, until FinishProgress quits the loop. The
    // result is true unless the user cancelled meanwhile.
    loop.exec();
    // Cleared so that SetProgress, FinishProgress and a cancel arriving after the run have no
    // effect.
    progressLoop_ = nullptr;
    onCancel_ = nullptr;
    panelProgreso_->hide();
    return !cancelled_;
}

// A queued call that arrives when no loop runs has no effect.
void QuestionInterchange::FinishProgress() {
    if (progressLoop_)
        progressLoop_->quit();
}

// Runs at most once per run: later clicks, Escape or closing are ignored once cancelled_ is set.
// The loop is not quit here; onCancel_ decides how the work stops and ends the loop.
void QuestionInterchange::BotonCancelarClick() {
    if (!progressLoop_ || cancelled_)
        return;
    cancelled_ = true;
    botonCancelar_->setEnabled(false);
    labelProgreso_->setText(QStringLiteral("Cancelando..."));
    if (onCancel_)
        onCancel_();
}

// Scales to the bar's range of 0 to 1000, capped at 1000: 300 done of 1200 gives 250. A total of 0
// leaves the bar as it was.
void QuestionInterchange::SetProgress(std::size_t done, std::size_t total) {
    if (!progressLoop_ || total == 0)
        return;
    progressBar_->setValue(static_cast<int>(std::min<std::size_t>(1000, done * 1000 / total)));
}

// Reads on a worker thread while this thread runs the progress loop. The locals the worker
// captures by reference stay alive because the thread is joined before the function returns.
std::optional<ImportResult> QuestionInterchange::ReadWithProgress(const FileReader& reader,
                                                                  std::string bytes,
                                                                  const QString& fileName) {
    stopReading_ = false;
    // -1 matches no permille, so the first progress call is always posted.
    postedProgress_ = -1;
    ImportResult result;
    bool stopped = false;
    std::exception_ptr failure;
    const std::string name = fileName.toStdString();
    // The worker owns nothing of the windows: it reads, sends its progress to this thread's
    // event loop and says when it is done.
    std::thread worker([&, this] {
        const ImportProgress progress = [this](std::size_t done, std::size_t total) {
            // The throw unwinds the reader from inside its own loop; it is caught below as a stop.
            if (stopReading_)
                throw ReadingCancelled{};
            const int permille =
                total == 0 ? 0 : static_cast<int>(std::min<std::size_t>(1000, done * 1000 / total));
            // exchange returns the previous value, so only a change of permille posts an update. A
            // reader calling back for each of many thousand questions posts at most 1001 updates.
            if (postedProgress_.exchange(permille) == permille)
                return;
            // Queued to this object's thread, so SetProgress touches the widgets only on the
            // thread that owns them.
            QMetaObject::invokeMethod(
                this, [this, done, total] { SetProgress(done, total); }, Qt::QueuedConnection);
        };
        try {
            result = reader(bytes, name, progress);
        } catch (const ReadingCancelled&) {
            stopped = true;
        } catch (...) {
            // Any other exception is carried out of the thread and rethrown here once the worker
            // has joined.
            failure = std::current_exception();
        }
        // Posted on every path. Being queued, it waits even when the reader ends before
        // RunProgress starts its loop, so that loop still quits.
        QMetaObject::invokeMethod(this, &QuestionInterchange::FinishProgress, Qt::QueuedConnection);
    });
    RunProgress(QStringLiteral("Leyendo ") + Quoted(fileName) + QStringLiteral("..."),
                [this] { stopReading_ = true; });
    // The join comes after the loop, which only ends after the worker has posted FinishProgress.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    // A reader that ended before it saw the request has read everything: cancelling still
    // leaves the subject as it was, as the user asked.
    if (stopped || cancelled_)
        return std::nullopt;
    return result;
}

// ---------------------------------------------------------------------------------------------

void QuestionInterchange::ImportQuestions(bool fromIncludedList) {
    // Importing is for administrators only; anyone else gets nothing.
    if (!session_.IsAdministrator())
        return;
    Dialogs& boxes = session_.GetDialogs();
    const QString path = boxes.OpenFileName(
        parent_, QStringLiteral("Importar preguntas"), lastFolder_,
        QStringLiteral("Preguntas (*.gift *.txt *.xml *.csv *.tsv);;GIFT (*.gift *.txt);;"
                       "Aiken (*.txt);;Moodle XML (*.xml);;CSV (*.csv *.tsv *.txt);;"
                       "Todos los archivos (*)"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // Remembered for the next open or save dialog.
    lastFolder_ = info.absolutePath();
    const QString fileName = info.fileName();

    ImportBytes file;
    {
        BusyCursor busy;
        file = ReadImportBytes(ToPath(path));
    }
    if (file.problem != ImportFileProblem::None) {
        boxes.Error(parent_, QLatin1Char('\n') + QString::fromStdString(ImportFileProblemText(
                                                     file.problem, fileName.toStdString())));
        return;
    }
    std::optional<std::string> bytes = std::move(file.bytes);
    // A spreadsheet whose columns are in doubt asks which is which before it is read.
    CsvChoice csv;
    const CsvColumnsStep csvStep = ChooseCsvColumns(
        boxes, *formColumnas_, session_.GetCatalogue().DataFolder() / kCsvColumnsFileName, *bytes,
        fileName, csv);
    if (csvStep == CsvColumnsStep::Cancelled)
        return;
    // With columns chosen for a CSV file, the reader uses them and ignores the file name.
    // Otherwise the default reader detects the format.
    const FileReader reader = csvStep == CsvColumnsStep::Chosen
                                  ? FileReader([csv](std::string_view data, std::string_view,
                                                     const ImportProgress& progress) {
                                        return ReadCsvFile(data, csv, progress);
                                    })
                                  : reader_;
    // Kept in a member because IntoExistingSubject uses it to choose between a stepped merge under
    // the window and a single run.
    largeFile_ = bytes->size() >= progressThreshold_;
    ImportResult result;
    if (largeFile_) {
        // The bytes are moved into the worker's call and not used afterwards.
        std::optional<ImportResult> read = ReadWithProgress(reader, std::move(*bytes), fileName);
        if (!read)
            return; // cancelled: nothing was written
        result = std::move(*read);
    } else {
        BusyCursor busy;
        // Small files are read on this thread with no progress call.
        result = reader(*bytes, fileName.toStdString(), {});
    }
    // A refused file is reported and nothing is written.
    if (result.refused) {
        boxes.Error(parent_, QStringLiteral("\nNo se pueden importar preguntas de ") +
                                 Quoted(fileName) + QStringLiteral(":\n") +
                                 QString::fromStdString(result.error));
        return;
    }

    ImportReport report;
    report.fileName = fileName;
    report.formatName = QString::fromLatin1(FormatName(result.format));
    report.found = static_cast<int>(result.questions.size());
    report.skipped = result.skipped;
    // With no importable question, the import and subject steps are skipped and the report shows
    // what was found and skipped.
    if (!result.questions.empty()) {
        const std::size_t left = result.skipped.size();
        formImportar_->Prepare(
            QStringLiteral("El archivo ") + Quoted(fileName) +
                QStringLiteral(" (%1) tiene ").arg(report.formatName) +
                QString::fromStdString(Counted(static_cast<std::int64_t>(result.questions.size()),
                                               "pregunta que se puede importar",
                                               "preguntas que se pueden importar")) +
                (left == 0   ? QStringLiteral("; no se omite ninguna.")
                 : left == 1 ? QStringLiteral("; se omitirá 1.")
                             : QStringLiteral("; se omitirán %1.").arg(left)),
            info.completeBaseName());
        if (boxes.Exec(formImportar_) != QDialog::Accepted)
            return;
        if (formImportar_->IntoNewSubject()) {
            const QString name = formImportar_->NewSubjectName();
            // A negative result means the subject could not be made or filled, and the user has
            // already been told.
            if (IntoNewSubject(name, result.questions, fromIncludedList) < 0)
                return;
            report.destination = name;
            // A new subject takes every question found.
            report.imported = report.found;
        } else {
            const int subject = formImportar_->ExistingSubject();
            report.destination =
                ToQString(session_.GetCatalogue().subjectNames[static_cast<std::size_t>(subject)]);
            const int added = IntoExistingSubject(subject, result.questions);
            if (added < 0)
                return; // said why, or cancelled
            report.imported = added;
        }
    }
    formInforme_->ShowReport(report);
    boxes.Exec(formInforme_);
}

// Returns the new subject's number, or -1 once the user has been told why. A negative exam type
// from the callback creates the subject with 0, and it is used for the inclusion only when it is a
// valid exam-type index.
int QuestionInterchange::IntoNewSubject(const QString& name,
                                        const std::vector<ImportedQuestion>& questions,
                                        bool fromIncludedList) {
    Catalogue& catalogue = session_.GetCatalogue();
    const int examType = selectedExamType_ ? selectedExamType_() : 0;
    SubjectMaintenance maintenance(session_, parent_, [this] { session_.RebuildLists(); });
    const int subject = maintenance.CreateSubject(name, std::max(examType, 0));
    if (subject < 0)
        return -1;
    std::string why;
    bool filled = false;
    {
        BusyCursor busy;
        filled = FillNewSubject(catalogue, subject, questions, why);
        if (filled && fromIncludedList && examType >= 0 && examType < catalogue.ExamTypeCount()) {
            const int count =
                catalogue.examTypes[static_cast<std::size_t>(examType)].QuestionsFor(subject);
            // Puts the subject into the selected exam type with the number of questions that type
            // already asks of it, then reloads so the catalogue reflects the change.
            catalogue.SetSubjectInExam(count, subject, examType);
            catalogue.LoadCatalogue();
        }
        // The lists are rebuilt whether or not the fill worked, since a failed fill may have
        // deleted the subject.
        session_.RebuildLists();
    }
    if (!filled) {
        session_.GetDialogs().Error(parent_, QStringLiteral("\nNo se han podido importar las "
                                                            "preguntas en la materia ") +
                                                 Quoted(name) + QStringLiteral(":\n") +
                                                 QString::fromStdString(why));
        return -1;
    }
    return subject;
}

// Returns the number of questions added, -1 after telling the user why, or kCancelled when the
// user stopped the merge.
int QuestionInterchange::IntoExistingSubject(int subject,
                                             const std::vector<ImportedQuestion>& questions) {
    Catalogue& catalogue = session_.GetCatalogue();
    const QString name = ToQString(catalogue.subjectNames[static_cast<std::size_t>(subject)]);
    SubjectBytes bytes = BuildSubjectBytes(questions);
    QuestionSet set;
    set.bytes = std::move(bytes.questionFile);
    set.starts = std::move(bytes.offsets);
    std::string error;
    int added = -1;
    {
        BusyCursor busy;
        SubjectMerge merge(catalogue, subject);
        bool cancelled = false;
        if (merge.Start(std::move(set))) {
            if (largeFile_) {
                // Slices from the event loop, as the merge window runs them.
                QTimer slices;
                slices.setInterval(0);
                connect(&slices, &QTimer::timeout, this, [&] {
                    // Stops after a failing step or the last one, and quits the loop. The bar is
                    // still updated once more for that final step.
                    if (!merge.Step(kMergeSlice) || merge.Done()) {
                        slices.stop();
                        FinishProgress();
                    }
                    SetProgress(merge.Checked(), merge.Total());
                });
                slices.start();
                cancelled = !RunProgress(QStringLiteral("Añadiendo preguntas a ") + Quoted(name) +
                                             QStringLiteral("..."),
                                         [&] {
                                             // Stopping the timer means no further slice runs once
                                             // "Cancelar" is pressed.
                                             slices.stop();
                                             FinishProgress();
                                         });
                if (cancelled)
                    merge.Cancel(); // what the slices appended goes again
            } else {
                // A small file's merge runs whole under the busy cursor, with no window.
                merge.Run();
            }
            if (!merge.Failed())
                added = static_cast<int>(merge.Added());
        }
        // A cancel takes precedence over any count, and no error is reported for it.
        if (cancelled)
            added = kCancelled;
        else if (added < 0)
            error = merge.Error();
        // Reloaded and rebuilt whatever the outcome, so the lists show the subject as it now
        // stands.
        catalogue.LoadCatalogue();
        session_.RebuildLists();
    }
    if (added < 0 && added != kCancelled) {
        session_.GetDialogs().Error(
            parent_, QStringLiteral("\nNo se han podido añadir las preguntas a la materia ") +
                         Quoted(name) + QStringLiteral(":\n") + QString::fromStdString(error));
    }
    return added;
}

void QuestionInterchange::ExportQuestions(int subject) {
    if (!session_.IsAdministrator())
        return;
    Catalogue& catalogue = session_.GetCatalogue();
    // A subject number outside the catalogue is ignored.
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return;
    Dialogs& boxes = session_.GetDialogs();
    const std::string storedName = catalogue.subjectNames[static_cast<std::size_t>(subject)];
    const QString name = ToQString(storedName);
    // The dialog starts on the GIFT filter and writes back the one the user leaves selected.
    QString filter = QString::fromLatin1(kExportFilters[0].second);
    const QString folder = lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_;
    QString path = boxes.SaveFileNameWithFilter(
        parent_, QStringLiteral("Exportar preguntas"),
        QDir(folder).filePath(name + QStringLiteral(".gift")), ExportFilters(), &filter);
    if (path.isEmpty())
        return;
    QuestionFormat format = QuestionFormat::Gift;
    // A filter text that matches no entry leaves GIFT.
    for (const auto& [f, text] : kExportFilters)
        if (filter == QString::fromLatin1(text))
            format = f;
    // The typed name may still switch the format or gain an extension; the folder is remembered
    // from the final path.
    ChooseExportFormat(path, format);
    lastFolder_ = QFileInfo(path).absolutePath();

    ExportOutcome outcome;
    {
        BusyCursor busy;
        outcome = ExportSubject(catalogue, subject, format, ToPath(path));
    }
    if (outcome.problem != ExportProblem::None) {
        boxes.Error(parent_, QLatin1Char('\n') + QString::fromStdString(ExportProblemText(
                                                     outcome.problem, name.toStdString(),
                                                     QFileInfo(path).fileName().toStdString())));
        return;
    }
    const QString formatName = QString::fromLatin1(FormatName(format));
    const std::vector<SkippedQuestion>& skipped = outcome.skipped;
    QString message = QLatin1Char('\n') +
                      QString::fromStdString(ExportDoneText(outcome, name.toStdString(), format));
    // With nothing skipped the message is informational. Otherwise it becomes a warning that lists
    // what was left out.
    if (skipped.empty()) {
        boxes.Information(parent_, message);
        return;
    }
    // The questions left out, with their numbers in the subject, as the import lists its own.
    message += QStringLiteral(".\n\n") +
               QString::fromStdString(Counted(static_cast<std::int64_t>(skipped.size()),
                                              "pregunta omitida", "preguntas omitidas")) +
               QStringLiteral(", que ") + formatName + QStringLiteral(" no puede guardar:");
    // At most 20 skipped questions are listed: with 25 skipped, 20 lines appear, followed by "...
    // y 5 más".
    constexpr std::size_t kListed = 20;
    for (std::size_t k = 0; k < skipped.size() && k < kListed; ++k)
        message += QStringLiteral("\nPregunta %1: %2")
                       .arg(skipped[k].line)
                       .arg(QString::fromStdString(skipped[k].reason));
    if (skipped.size() > kListed)
        message += QStringLiteral("\n... y %1 más").arg(skipped.size() - kListed);
    boxes.Warning(parent_, message);
}

} // namespace vexamo
