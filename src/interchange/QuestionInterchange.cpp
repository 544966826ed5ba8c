/*
 * Runs the administrator's import of questions from a file into a subject and the export of one
 * subject's questions to a file. Import goes in order: pick a file, refuse it if too big, read it
 * whole, let ChooseCsvColumns settle the CSV columns, parse it behind a progress panel, confirm
 * the destination in formImportar_, write into a new or existing subject, and show the report in
 * formInforme_. lastFolder_ is shared by import and export as the folder the dialogs start from.
 * largeFile_ is set while parsing and later decides whether the merge shows progress, and
 * progressShown_ gates SetProgress between ShowProgress and HideProgress.
 */
#include "interchange/QuestionInterchange.h"
#include "platform/BusyCursor.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "bank/SubjectMaintenance.h"
#include "exchange/SubjectMerge.h"
#include "interchange/SubjectQuestions.h"
#include "interchange/TFormColumnasCsv.h"
#include "interchange/TFormImportarPreguntas.h"
#include "interchange/TFormInformeImportacion.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/Session.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace vexamo {

namespace fs = std::filesystem;

namespace {

// Larger files are refused before they are read: no question bank comes near it.
constexpr std::uintmax_t kMaxImportBytes = 256u * 1024 * 1024;
// Questions checked per merge Step call; progress is redrawn between slices, so a smaller value
// updates the bar more often at the cost of more calls.
constexpr std::uint32_t kMergeSlice = 256;

// Order matters: the first entry is the preselected filter and default export format, and the
// chosen filter's text is matched back to its format.
const std::pair<QuestionFormat, const char*> kExportFilters[] = {
    {QuestionFormat::Gift, "GIFT (*.gift)"},
    {QuestionFormat::Aiken, "Aiken (*.txt)"},
    {QuestionFormat::MoodleXml, "Moodle XML (*.xml)"},
    {QuestionFormat::Csv, "CSV (*.csv)"},
};

fs::path ToPath(const QString& path) { return fs::path(path.toStdString()); }

} // namespace

// The dialogs and progress widgets are created once here with parent_ as their Qt parent and
// reused for every import; the progress panel is a label above a bar.
QuestionInterchange::QuestionInterchange(Session& session, QWidget* parent,
                                         std::function<int()> selectedExamType)
    : QObject(parent), session_(session), parent_(parent),
      selectedExamType_(std::move(selectedExamType)) {
    formImportar_ = new TFormImportarPreguntas(session_, parent_);
    formInforme_ = new TFormInformeImportacion(parent_);
    formColumnas_ = new TFormColumnasCsv(parent_);
    panelProgreso_ = new QDialog(parent_);
    panelProgreso_->setObjectName(QStringLiteral("PanelProgreso"));
    panelProgreso_->setWindowTitle(QStringLiteral("Importar preguntas"));
    auto* column = new QVBoxLayout(panelProgreso_);
    labelProgreso_ = new QLabel(panelProgreso_);
    progressBar_ = new QProgressBar(panelProgreso_);
    progressBar_->setObjectName(QStringLiteral("BarraProgreso"));
    column->addWidget(labelProgreso_);
    column->addWidget(progressBar_);
    panelProgreso_->resize(360, panelProgreso_->sizeHint().height());
}

QuestionInterchange::~QuestionInterchange() = default;

// Joined with ;; as Qt file dialogs expect, in the order of kExportFilters.
QString QuestionInterchange::ExportFilters() {
    QStringList filters;
    for (const auto& [format, filter] : kExportFilters) filters << QString::fromLatin1(filter);
    return filters.join(QStringLiteral(";;"));
}

// With show false only progressShown_ is cleared, which turns every SetProgress call into a no-op.
// The bar runs from 0 to 1000, in tenths of a percent.
void QuestionInterchange::ShowProgress(const QString& caption, bool show) {
    progressShown_ = show;
    if (!progressShown_) return;
    labelProgreso_->setText(caption);
    progressBar_->setRange(0, 1000);
    progressBar_->setValue(0);
    panelProgreso_->show();
    panelProgreso_->repaint();
}

void QuestionInterchange::SetProgress(std::size_t done, std::size_t total) {
    // A total of 0 would divide by zero, so it is ignored.
    if (!progressShown_ || total == 0) return;
    // The value is scaled to per mille and capped at 1000: 3 of 7000 gives 0, and 250 of 1000
    // gives 250. An unchanged value returns early, so small steps do not repaint.
    const int value = static_cast<int>(std::min<std::size_t>(1000, done * 1000 / total));
    if (value == progressBar_->value()) return;
    progressBar_->setValue(value);
    // Painted at once: running the event loop here would let timers start other work on the
    // catalogue in the middle of the import.
    panelProgreso_->repaint();
}

void QuestionInterchange::HideProgress() {
    panelProgreso_->hide();
    progressShown_ = false;
}

void QuestionInterchange::ImportQuestions(bool fromIncludedList) {
    // Only administrators can import; anyone else gets no message.
    if (!session_.IsAdministrator()) return;
    Dialogs& boxes = session_.GetDialogs();
    const QString path = boxes.OpenFileName(
        parent_, QStringLiteral("Importar preguntas"), lastFolder_,
        QStringLiteral("Preguntas (*.gift *.txt *.xml *.csv *.tsv);;GIFT (*.gift *.txt);;"
                       "Aiken (*.txt);;Moodle XML (*.xml);;CSV (*.csv *.tsv *.txt);;"
                       "Todos los archivos (*)"));
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    lastFolder_ = info.absolutePath();
    const QString fileName = info.fileName();

    // If the size cannot be read, the check is passed over and ReadWholeFile decides whether the
    // file can be read.
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(ToPath(path), ec);
    if (!ec && size > kMaxImportBytes) {
        boxes.Error(parent_, QStringLiteral("\nEl archivo ") + Quoted(fileName) +
                                 QStringLiteral(" es demasiado grande para importarlo."));
        return;
    }
    std::optional<std::string> bytes;
    {
        // The busy cursor lasts only for the read, so it is gone before any error box.
        BusyCursor busy;
        bytes = ReadWholeFile(ToPath(path));
    }
    if (!bytes) {
        boxes.Error(parent_, QStringLiteral("\nNo se ha podido leer el archivo ") +
                                 Quoted(fileName));
        return;
    }
    // A spreadsheet whose columns are in doubt asks which is which before it is read.
    CsvChoice csv;
    // Cancelled ends the import. Chosen means a CSV layout was picked, and the file is read with
    // it below. Any other step hands the bytes and file name to ReadQuestionFile.
    const CsvColumnsStep csvStep = ChooseCsvColumns(
        boxes, *formColumnas_, session_.GetCatalogue().DataFolder() / kCsvColumnsFileName, *bytes,
        fileName, csv);
    if (csvStep == CsvColumnsStep::Cancelled) return;
    ImportResult result;
    {
        BusyCursor busy;
        // Kept beyond this block: IntoExistingSubject uses it to decide whether the merge shows
        // progress.
        largeFile_ = bytes->size() >= progressThreshold_;
        ShowProgress(QStringLiteral("Leyendo ") + Quoted(fileName) + QStringLiteral("..."),
                     largeFile_);
        const ImportProgress progress = [this](std::size_t done, std::size_t total) {
            SetProgress(done, total);
        };
        result = csvStep == CsvColumnsStep::Chosen
                     ? ReadCsvFile(*bytes, csv, progress)
                     : ReadQuestionFile(*bytes, fileName.toStdString(), progress);
        // The panel is hidden before any dialog, and the busy cursor ends with the block.
        HideProgress();
    }
    if (result.refused) {
        boxes.Error(parent_, QStringLiteral("\nNo se pueden importar preguntas de ") +
                                 Quoted(fileName) + QStringLiteral(":\n") +
                                 QString::fromStdString(result.error));
        return;
    }

    ImportReport report;
    report.fileName = fileName;
    report.formatName = QString::fromLatin1(FormatName(result.format));
    // found counts the accepted questions. If there are none, the confirmation is skipped and only
    // the report is shown.
    report.found = static_cast<int>(result.questions.size());
    report.skipped = result.skipped;
    if (!result.questions.empty()) {
        formImportar_->Prepare(
            QStringLiteral("El archivo ") + Quoted(fileName) +
                QStringLiteral(" (%1) tiene %2 preguntas que se pueden importar; se omitirán %3.")
                    .arg(report.formatName)
                    .arg(result.questions.size())
                    .arg(result.skipped.size()),
            info.completeBaseName());
        // Cancelling here, or a -1 from IntoNewSubject or IntoExistingSubject, ends the import
        // without a report.
        if (boxes.Exec(formImportar_) != QDialog::Accepted) return;
        if (formImportar_->IntoNewSubject()) {
            const QString name = formImportar_->NewSubjectName();
            if (IntoNewSubject(name, result.questions, fromIncludedList) < 0) return;
            report.destination = name;
            // A new subject takes every question, so imported equals found; an existing subject
            // may take fewer, as counted by the merge.
            report.imported = report.found;
        } else {
            const int subject = formImportar_->ExistingSubject();
            // The name is read from subjectNames by the subject index that ExistingSubject
            // returns, used directly.
            report.destination = ToQString(
                session_.GetCatalogue().subjectNames[static_cast<std::size_t>(subject)]);
            const int added = IntoExistingSubject(subject, result.questions);
            if (added < 0) return;
            report.imported = added;
        }
    }
    formInforme_->ShowReport(report);
    boxes.Exec(formInforme_);
}

int QuestionInterchange::IntoNewSubject(const QString& name,
                                        const std::vector<ImportedQuestion>& questions,
                                        bool fromIncludedList) {
    Catalogue& catalogue = session_.GetCatalogue();
    // Without a callback the first exam type is used. A negative selection still creates the
    // subject with type 0, but the subject is then not added to an exam below.
    const int examType = selectedExamType_ ? selectedExamType_() : 0;
    SubjectMaintenance maintenance(session_, parent_, [this] { session_.RebuildLists(); });
    const int subject = maintenance.CreateSubject(name, std::max(examType, 0));
    // A creation failure returns -1 without any message from this function.
    if (subject < 0) return -1;
    std::string why;
    bool filled = false;
    {
        BusyCursor busy;
        // FillEmptySubject reports a failure through why, which is shown after the busy cursor is
        // gone.
        filled = FillEmptySubject(catalogue, subject, questions, why);
        if (!filled) {
            // Nothing half made stays behind: the empty subject goes again.
            catalogue.DeleteSubject(subject);
            catalogue.LoadCatalogue();
        } else if (fromIncludedList && examType >= 0 && examType < catalogue.ExamTypeCount()) {
            const int count =
                catalogue.examTypes[static_cast<std::size_t>(examType)].QuestionsFor(subject);
            catalogue.SetSubjectInExam(count, subject, examType);
            catalogue.LoadCatalogue();
        }
        // Lists are rebuilt on every path, whether the subject was deleted or filled.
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

int QuestionInterchange::IntoExistingSubject(int subject,
                                             const std::vector<ImportedQuestion>& questions) {
    Catalogue& catalogue = session_.GetCatalogue();
    const QString name = ToQString(catalogue.subjectNames[static_cast<std::size_t>(subject)]);
    // The imported questions are packed into one question file's bytes plus the start offset of
    // each question, the form SubjectMerge takes.
    SubjectBytes bytes = BuildSubjectBytes(questions);
    QuestionSet set;
    set.bytes = std::move(bytes.questionFile);
    set.starts = std::move(bytes.offsets);
    std::string error;
    int added = -1;
    {
        BusyCursor busy;
        SubjectMerge merge(catalogue, subject);
        // If Start fails nothing is merged and added stays -1, so the merge's error is reported.
        if (merge.Start(std::move(set))) {
            ShowProgress(QStringLiteral("Añadiendo preguntas a ") + Quoted(name) +
                             QStringLiteral("..."),
                         largeFile_);
            // The merge advances kMergeSlice questions at a time until Done or until Step returns
            // false. The bar shows checked against total only when the import set largeFile_.
            while (!merge.Done() && merge.Step(kMergeSlice))
                SetProgress(merge.Checked(), merge.Total());
            HideProgress();
            // Added is used only when the merge did not fail; otherwise added stays -1.
            if (!merge.Failed()) added = static_cast<int>(merge.Added());
        }
        if (added < 0) error = merge.Error();
        // The catalogue is reloaded and the lists rebuilt whatever the merge's outcome, so memory
        // is reread after success or failure alike.
        catalogue.LoadCatalogue();
        session_.RebuildLists();
    }
    if (added < 0) {
        session_.GetDialogs().Error(
            parent_, QStringLiteral("\nNo se han podido añadir las preguntas a la materia ") +
                         Quoted(name) + QStringLiteral(":\n") + QString::fromStdString(error));
    }
    return added;
}

void QuestionInterchange::ExportQuestions(int subject) {
    if (!session_.IsAdministrator()) return;
    Catalogue& catalogue = session_.GetCatalogue();
    // An out-of-range subject index returns without a message.
    if (subject < 0 || subject >= catalogue.SubjectCount()) return;
    Dialogs& boxes = session_.GetDialogs();
    const std::string storedName = catalogue.subjectNames[static_cast<std::size_t>(subject)];
    const QString name = ToQString(storedName);
    // The dialog starts on the GIFT filter with the subject name plus .gift, in the last folder
    // used or else the home folder.
    QString filter = QString::fromLatin1(kExportFilters[0].second);
    const QString folder = lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_;
    QString path = boxes.SaveFileNameWithFilter(
        parent_, QStringLiteral("Exportar preguntas"),
        QDir(folder).filePath(name + QStringLiteral(".gift")), ExportFilters(), &filter);
    if (path.isEmpty()) return;
    QuestionFormat format = QuestionFormat::Gift;
    // A filter with no match leaves GIFT.
    for (const auto& [f, text] : kExportFilters)
        if (filter == QString::fromLatin1(text)) format = f;
    // The chosen filter decides the format; a name typed without an extension gets its own.
    const QString extension = QString::fromLatin1(FormatExtension(format));
    // An extension is added only when the name has none, so bank.txt saved under the CSV filter
    // keeps its name and holds CSV.
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + extension;
    lastFolder_ = QFileInfo(path).absolutePath();

    bool written = false;
    std::size_t count = 0;
    {
        BusyCursor busy;
        // The subject's stored question count tells ReadSubjectQuestions how many to expect; an
        // empty result means the questions could not be read.
        const auto questions = ReadSubjectQuestions(
            PathsOf(catalogue, subject), catalogue.subjects[static_cast<std::size_t>(subject)].QuestionCount());
        if (!questions) {
            // Restore drops the busy cursor before the error box, since the block is still open.
            busy.Restore();
            boxes.Error(parent_, QStringLiteral("\nNo se han podido leer las preguntas de la "
                                                "materia ") +
                                     Quoted(name) +
                                     QStringLiteral(". Usa \"Detectar y reparar errores\" y "
                                                    "vuelve a intentarlo."));
            return;
        }
        count = questions->size();
        // A new file gets owner read and write plus group and others read; an existing file keeps
        // the mode FileMode reports.
        const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write |
                               fs::perms::group_read | fs::perms::others_read;
        written = WriteFileAtomically(ToPath(path), WriteQuestions(format, *questions, storedName),
                                      FileMode(ToPath(path)).value_or(mode));
    }
    if (!written) {
        boxes.Error(parent_, QStringLiteral("\nNo se ha podido escribir el archivo ") +
                                 Quoted(QFileInfo(path).fileName()));
        return;
    }
    boxes.Information(parent_, QStringLiteral("\nSe han exportado %1 preguntas de la materia ")
                                       .arg(count) +
                                   Quoted(name) + QStringLiteral(" en formato ") +
                                   QString::fromLatin1(FormatName(format)));
}

} // namespace vexamo
