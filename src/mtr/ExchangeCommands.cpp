/*
 * Runs the administrator's subject import and export commands over the session's catalogue, and
 * shows every outcome through the session's Dialogs. An import goes from ImportFiles to ImportOne
 * once per path. ImportOne calls the library import and branches on its result: a failure message,
 * a success (optionally adding the subject to an exam type), or the conflict window. The window's
 * choice re-enters ImportOne with a name or a position to replace, or hands the file to
 * MergeIntoSubject. The importing_ flag refuses a second import while modal windows of the first
 * are open. Exports go through ExportTo, which may ask before overwriting; ExportOne and ExportAll
 * turn its codes into messages.
 */
#include "mtr/ExchangeCommands.h"
#include "platform/BusyCursor.h"

#include "bank/Catalogue.h"
#include "mtr/SubjectExchange.h"
#include "mtr/TFormActualizarMateria.h"
#include "mtr/TFormImportarMateria.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/Session.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>

namespace vexamo {

namespace {

// The same filter is given to the open dialog and the save dialog.
const QString kFilter = QStringLiteral("*.mtr (*.mtr)");

// Goes through QString::toStdString, so the path's bytes are its UTF-8 encoding.
std::filesystem::path FromQString(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// The name the messages give a file: its last component without the ".mtr".
QString DisplayName(const QString& path) {
    const QString file = QFileInfo(path).fileName();
    // Cuts the last four characters, whatever they are. "Historia.mtr" (12) becomes left(8),
    // "Historia". The max keeps names shorter than four characters from giving a negative count,
    // so "ab" gives "".
    return file.left(std::max<qsizetype>(0, file.size() - 4));
}

} // namespace

// The QObject base is parented to `window`, so Qt deletes this object together with the window.
ExchangeCommands::ExchangeCommands(Session& session, QWidget* window)
    : QObject(window), session_(session), window_(window),
      formImportarMateria_(new TFormImportarMateria(session.GetDialogs(), window)),
      formActualizarMateria_(new TFormActualizarMateria(session.GetDialogs(), window)) {}

ExchangeCommands::~ExchangeCommands() = default;

// why_ is overwritten on every call, success included. The lists are rebuilt only on 0, the one
// result that added a subject. A positive result is passed through unchanged for the caller.
int ExchangeCommands::ImportSubjectFile(const QString& path) {
    BusyCursor busy;
    const ImportOutcome outcome =
        vexamo::ImportSubjectFile(session_.GetCatalogue(), FromQString(path));
    why_ = QString::fromUtf8(outcome.why);
    if (outcome.result == 0)
        session_.RebuildLists();
    return outcome.result;
}

bool ExchangeCommands::ImportFiles(QWidget* parent, const QStringList& paths, ImportOrigin origin,
                                   int examType) {
    // Another import is refused here while one runs, because ImportOne's modal windows spin an
    // event loop that can deliver another import request.
    if (importing_ || !session_.IsAdministrator())
        return false;
    importing_ = true;
    // A copy: whatever the caller's list does meanwhile, these are the files imported.
    const QStringList files = paths;
    // Each path is handled on its own: a failure, a skip or a cancelled window on one file does
    // not stop the next.
    for (const QString& path : files)
        ImportOne(parent, path, origin, examType, {}, -1);
    importing_ = false;
    return true;
}

void ExchangeCommands::ImportOne(QWidget* parent, const QString& path, ImportOrigin origin,
                                 int examType, const std::string& name, int replace) {
    Catalogue& catalogue = session_.GetCatalogue();
    Dialogs& dialogs = session_.GetDialogs();
    const QString display = DisplayName(path);
    ImportOutcome outcome;
    {
        // The busy cursor is scoped to the import alone, so it is gone before any message or
        // window is shown.
        BusyCursor busy;
        outcome =
            vexamo::ImportSubjectFile(catalogue, FromQString(path), ImportOptions{name, replace});
    }
    if (outcome.result < 0) {
        // The lists are rebuilt even after a failure, so they follow whatever the catalogue now
        // holds.
        session_.RebuildLists();
        dialogs.Error(parent, QStringLiteral("\nOoops... No se ha podido importar la materia ") +
                                  Quoted(display) + QStringLiteral("\n") +
                                  QString::fromUtf8(outcome.why));
        return;
    }
    if (outcome.result == 0) {
        // The new subject is taken to be the last one. With two subjects already present, it sits
        // at position 2.
        const int added = catalogue.SubjectCount() - 1;
        if (origin == ImportOrigin::IncludedList && examType >= 0 &&
            examType < catalogue.ExamTypeCount() && added >= 0) {
            // The count byte the exam type holds may be left from an older subject.
            const int held =
                catalogue.examTypes[static_cast<std::size_t>(examType)].QuestionsFor(added);
            const auto count = catalogue.subjects[static_cast<std::size_t>(added)].QuestionCount();
            catalogue.SetSubjectInExam(
                static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(held), count)),
                added, examType);
        }
        session_.RebuildLists();
        dialogs.Information(parent, QStringLiteral("\nLa materia ") + Quoted(display) +
                                        QStringLiteral(" se ha importado correctamente"));
        return;
    }
    // A result k >= 1 names the clashing subject at catalogue position k - 1.
    const int existing = outcome.result - 1;
    formImportarMateria_->Prepare(
        ToQString(catalogue.subjectNames[static_cast<std::size_t>(existing)]));
    // Closing the window without accepting skips this file; nothing is imported.
    if (dialogs.Exec(formImportarMateria_) != QDialog::Accepted)
        return;
    switch (formImportarMateria_->SelectedChoice()) {
    case TFormImportarMateria::Choice::Reemplazar:
        // Replace re-runs the import under the existing name, with its position as the subject to
        // replace.
        ImportOne(parent, path, origin, examType,
                  catalogue.subjectNames[static_cast<std::size_t>(existing)], existing);
        break;
    case TFormImportarMateria::Choice::NuevoNombre:
        // The new name is converted to CP1252 bytes before the re-run. If that name is taken too,
        // the re-run opens the conflict window again for that subject.
        ImportOne(parent, path, origin, examType, ToCp1252(formImportarMateria_->NewName()), -1);
        break;
    case TFormImportarMateria::Choice::Anadir:
        // The number of questions added is not used here.
        MergeIntoSubject(existing, path);
        break;
    }
}

std::uint32_t ExchangeCommands::MergeIntoSubject(int subject, const QString& path) {
    Catalogue& catalogue = session_.GetCatalogue();
    // If Prepare fails, nothing is shown, the catalogue is not reloaded, and 0 is returned.
    if (!formActualizarMateria_->Prepare(catalogue, subject, FromQString(path)))
        return 0;
    // The window's result is ignored: questions added before a stop are kept and counted.
    session_.GetDialogs().Exec(formActualizarMateria_);
    const std::uint32_t added = formActualizarMateria_->Added();
    // The merge has written the counts as it went; the lists follow them now.
    catalogue.LoadCatalogue();
    session_.RebuildLists();
    return added;
}

void ExchangeCommands::ImportFromDialog(ImportOrigin origin, int examType) {
    if (!session_.IsAdministrator())
        return;
    // Several files may be chosen; an empty list means the dialog was cancelled.
    const QStringList paths = session_.GetDialogs().OpenFileNames(
        window_, QStringLiteral("Importar materia"), QString(), kFilter);
    if (paths.isEmpty())
        return;
    // ImportFiles still applies its own checks, including the one that refuses a running import.
    ImportFiles(window_, paths, origin, examType);
}

// Returns 0 when the user declines to overwrite, -1 for any answer other than Yes or No, and
// otherwise ExportSubject's result, which the callers read as 1 for success and -2 for failure.
int ExchangeCommands::ExportTo(int subject, const std::filesystem::path& target,
                               bool askOverwrite) {
    if (askOverwrite) {
        // The error_code overload does not throw; on an error, exists returns false and no
        // question is asked.
        std::error_code ec;
        if (std::filesystem::exists(target, ec)) {
            const DialogButton answer = session_.GetDialogs().Message(
                window_, MessageKind::Information,
                QStringLiteral("La materia ") +
                    Quoted(QString::fromStdString(target.filename().string())) +
                    QStringLiteral(" ya existe\nen esa carpeta. ¿Deseas sobreescribirla?"),
                Yes | No | Cancel);
            if (answer == No)
                return 0;
            if (answer != Yes)
                return -1;
        }
    }
    BusyCursor busy;
    return ExportSubject(session_.GetCatalogue(), subject, target);
}

void ExchangeCommands::ExportOne(int subject) {
    Catalogue& catalogue = session_.GetCatalogue();
    if (!session_.IsAdministrator() || subject < 0 || subject >= catalogue.SubjectCount())
        return;
    const QString name = ToQString(catalogue.subjectNames[static_cast<std::size_t>(subject)]);
    Dialogs& dialogs = session_.GetDialogs();
    // The save dialog asks before it overwrites; nothing asks again.
    const QString path = dialogs.SaveFileName(window_, QStringLiteral("Exportar materia"),
                                              name + QStringLiteral(".mtr"), kFilter);
    if (path.isEmpty())
        return;
    // No overwrite question is asked here; results other than 1 and -2 show no message.
    const int result = ExportTo(subject, FromQString(path), false);
    if (result == 1) {
        dialogs.Information(window_, QStringLiteral("\nLa materia ") + Quoted(name) +
                                         QStringLiteral(" se ha exportado correctamente"));
    } else if (result == -2) {
        dialogs.Error(window_,
                      QStringLiteral("\nNo se ha podido exportar la materia ") + Quoted(name));
    }
}

void ExchangeCommands::ExportAll() {
    if (!session_.IsAdministrator())
        return;
    Catalogue& catalogue = session_.GetCatalogue();
    Dialogs& dialogs = session_.GetDialogs();
    const QString folder =
        dialogs.ExistingFolder(window_, QStringLiteral("Exportar todas las materias"),
                               QString::fromStdString(catalogue.DataFolder().string()));
    if (window_) {
        // The main window is brought forward once the folder dialog has closed, whether or not a
        // folder was chosen.
        window_->raise();
        window_->activateWindow();
    }
    if (folder.isEmpty())
        return;
    // Starting at 1 lets the loop begin. Only a -1 (a cancelled overwrite question) ends it early.
    int last = 1;
    int failures = 0;
    for (int s = 0; s < catalogue.SubjectCount() && last != -1; ++s) {
        const std::string& name = catalogue.subjectNames[static_cast<std::size_t>(s)];
        // Subjects are written in catalogue order, each as its CP1252 name plus ".mtr" inside the
        // chosen folder.
        last = ExportTo(s, PathFromCp1252(FromQString(folder), name + ".mtr"), true);
        // A failure is reported and counted, and the loop goes on with the next subject.
        if (last == -2) {
            ++failures;
            dialogs.Error(window_, QStringLiteral("Ooops!\nError al exportar la materia ") +
                                       Quoted(ToQString(name)) + QStringLiteral("..."));
        }
    }
    // An abort is reported ahead of any failures. A subject skipped with "No" (0) counts as
    // neither, so the closing message still says all were exported.
    if (last == -1)
        dialogs.Information(window_, QStringLiteral("\nSe ha abortado el proceso"));
    else if (failures > 0)
        dialogs.Warning(window_, QStringLiteral("\nNo se han podido exportar todas las materias"));
    else
        dialogs.Information(window_, QStringLiteral("\nSe han exportado todas las materias"));
}

} // namespace vexamo
