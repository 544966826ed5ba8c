/*
 * Runs the administrator's whole-subject commands (create, delete, reset the asked flags, repair)
 * between the user's confirmations and the catalogue's file work. Each command checks the subject
 * number against the catalogue, asks through the session's dialogs, calls the catalogue or
 * subject-file operation, and reports the result in a Spanish message box whose text begins with a
 * line feed. Delete and repair reload the catalogue from disk and call the list-rebuild callback
 * before they report, so the lists are current when the user reads the message. Long loops run
 * under a busy cursor that is released before the final message.
 */
#include "bank/SubjectMaintenance.h"
#include "platform/BusyCursor.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "bank/SubjectListsPanelParts.h"
#include "bank/SubjectName.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/Session.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace vexamo {

namespace {

// The button set shared by every warning and confirmation here; the caller chooses the default
// button separately.
constexpr int kYesNoCancel = Yes | No | Cancel;

// Formats n with Spanish-locale digits and picks the singular word only when n is exactly 1, so 45
// gives "45 bytes" and 1 gives "1 pregunta", while 0 takes the plural.
QString Count(std::int64_t n, const char* one, const char* many) {
    return QLocale(QLocale::Spanish, QLocale::Spain).toString(static_cast<qlonglong>(n)) +
           QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

// What the repair cut from one subject's question file, for its report.
QString CutText(const UnindexedTail& tail) {
    // For example, a 45-byte tail holding one question gives "45 bytes (1 pregunta)".
    return Count(tail.bytes, "byte", "bytes") + QStringLiteral(" (") +
           Count(tail.questions, "pregunta", "preguntas") + QStringLiteral(")");
}

// Only the file name of the saved tail is shown, quoted, because the message already says it is in
// the subject's folder.
QString KeptName(const UnindexedTail& tail) {
    return Quoted(QString::fromStdString(tail.keptIn.filename().string()));
}

} // namespace

// The callback may be empty; Rebuild checks for that before calling it.
SubjectMaintenance::SubjectMaintenance(Session& session, QWidget* parent,
                                       std::function<void()> rebuildLists)
    : session_(session), parent_(parent), rebuildLists_(std::move(rebuildLists)) {}

Dialogs& SubjectMaintenance::Boxes() {
    return session_.GetDialogs();
}

// Repair and delete call this after LoadCatalogue, so the lists are rebuilt from the reloaded
// catalogue.
void SubjectMaintenance::Rebuild() {
    if (rebuildLists_)
        rebuildLists_();
}

// Rejects negative numbers and anything at or past the current subject count, so stale list rows
// cannot index subjectNames.
bool SubjectMaintenance::IsSubject(int subject) const {
    return subject >= 0 && subject < session_.GetCatalogue().SubjectCount();
}

// The stored form is written before any check, so the caller gets it even when a problem is
// returned. A character the stored form cannot hold is reported first; only then is the bank's
// exam-type rule applied, and its message gets a leading line feed to match the others.
QString SubjectMaintenance::NameProblem(const QString& name, std::string& cp1252) {
    cp1252 = ToCp1252(name);
    if (QString problem = UnstorableNameMessage(name); !problem.isEmpty())
        return problem;
    const std::string problem = ExamTypeNameProblem(cp1252);
    return problem.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(problem);
}

// The same order as NameProblem, but the bank's subject rule is applied instead of the exam-type
// rule.
QString SubjectMaintenance::SubjectNameProblem(const QString& name, std::string& cp1252) {
    cp1252 = ToCp1252(name);
    if (QString problem = UnstorableNameMessage(name); !problem.isEmpty())
        return problem;
    const std::string problem = vexamo::SubjectNameProblem(cp1252);
    return problem.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(problem);
}

// Checks run in this order: name rule, subject limit, then AddSubject. The first two touch no
// file, so a refused name leaves the catalogue file and the data folder unchanged.
int SubjectMaintenance::CreateSubject(const QString& name, int selectedExamType) {
    Catalogue& catalogue = session_.GetCatalogue();
    std::string bytes;
    if (const QString problem = SubjectNameProblem(name, bytes); !problem.isEmpty()) {
        Boxes().Error(parent_, problem);
        return -1;
    }
    // Checked before AddSubject, so no folder is made for a subject past the limit.
    if (catalogue.SubjectCount() >= kMaxSubjects) {
        Boxes().Error(parent_,
                      QStringLiteral("\nNo se pueden crear más materias: el máximo es de 128."));
        return -1;
    }
    // AddSubject only reports failure, so the cause is worked out afterwards.
    if (!catalogue.AddSubject(bytes, selectedExamType)) {
        std::error_code ec;
        const std::filesystem::path folder = PathFromCp1252(catalogue.DataFolder(), bytes);
        // The error_code overload does not throw; when the check itself fails, the folder counts
        // as absent. A bare folder with the name is reported as an existing subject.
        if (catalogue.FindSubject(bytes) >= 0 || std::filesystem::exists(folder, ec))
            Boxes().Error(parent_, QString::fromUtf8(kSubjectExistsError));
        else if (catalogue.ErrorString() == kSubjectExistsError)
            // Neither the catalogue nor the disk has it: the file system refused the folder
            // (permissions, or a name it cannot hold).
            Boxes().Error(parent_, QStringLiteral("\nNo se puede crear la carpeta de la materia ") +
                                       Quoted(name) + QStringLiteral(" en la carpeta de datos."));
        else
            Boxes().Error(parent_, QString::fromStdString(catalogue.ErrorString()));
        return -1;
    }
    // AddSubject returns no number, so the new subject is looked up by its stored name.
    return catalogue.FindSubject(bytes);
}

// Both warnings default to No, so Enter on either one keeps the subject.
bool SubjectMaintenance::DeleteSubject(int subject, const QString& name) {
    if (!IsSubject(subject))
        return false;
    // Enter on either warning keeps the subject: only a deliberate Yes deletes it.
    if (Boxes().Message(parent_, MessageKind::Warning,
                        QStringLiteral("\n¿Eliminar completamente la materia ") + Quoted(name) +
                            QStringLiteral("?"),
                        kYesNoCancel, No) != Yes)
        return false;
    if (Boxes().Message(
            parent_, MessageKind::Warning,
            QStringLiteral("\n¡¿SEGURO?! Se borrará la materia y todas sus preguntas..."),
            kYesNoCancel, No) != Yes)
        return false;
    Catalogue& catalogue = session_.GetCatalogue();
    const bool deleted = catalogue.DeleteSubject(subject);
    // The error text is read before LoadCatalogue, which runs next on failure.
    const QString why = QString::fromStdString(catalogue.ErrorString());
    // After a failed deletion the catalogue is reloaded from disk, so the rebuilt lists show what
    // the files now hold.
    if (!deleted)
        catalogue.LoadCatalogue();
    // The lists are rebuilt whether or not the deletion succeeded, and before the result box is
    // shown.
    Rebuild();
    if (!deleted) {
        Boxes().Error(parent_, QStringLiteral("\nNo se ha podido eliminar la materia ") +
                                   Quoted(name) + QStringLiteral(".") + why);
        return false;
    }
    Boxes().Information(parent_, QStringLiteral("\nLa materia ") + Quoted(name) +
                                     QStringLiteral(" ha sido eliminada de la base de datos"));
    return true;
}

bool SubjectMaintenance::ResetSubject(int subject, const QString& name) {
    if (!IsSubject(subject))
        return false;
    // Unlike delete, this asks only once and leaves the default button to the dialogs.
    if (Boxes().Message(
            parent_, MessageKind::Warning,
            QStringLiteral("\n¿Seguro que quieres reiniciar las preguntas de la materia ") +
                Quoted(name) + QStringLiteral("?"),
            kYesNoCancel) != Yes)
        return false;
    // Only the asked flags are cleared; the catalogue is not reloaded and the lists are not
    // rebuilt.
    ClearAsked(PathsOf(session_.GetCatalogue(), subject));
    Boxes().Information(
        parent_, QStringLiteral("\nSe han reiniciado las preguntas de la materia ") + Quoted(name));
    return true;
}

bool SubjectMaintenance::ResetAllSubjects() {
    if (Boxes().Message(
            parent_, MessageKind::Confirmation,
            QStringLiteral("\n¿Seguro que quieres reiniciar el historial de preguntas realizadas?"),
            kYesNoCancel) != Yes)
        return false;
    {
        // The cursor lives in this block, so it is restored before the information box appears.
        BusyCursor busy;
        const Catalogue& catalogue = session_.GetCatalogue();
        for (int subject = 0; subject < catalogue.SubjectCount(); ++subject)
            ClearAsked(PathsOf(catalogue, subject));
    }
    Boxes().Information(parent_, QStringLiteral("\nSe han reiniciado todas las materias"));
    return true;
}

bool SubjectMaintenance::RepairSubject(int subject) {
    if (!IsSubject(subject))
        return false;
    Catalogue& catalogue = session_.GetCatalogue();
    // The name is taken before repair and reload, which may change the subject list.
    const QString oldName = ToQString(catalogue.subjectNames[static_cast<std::size_t>(subject)]);
    std::optional<UnindexedTail> repaired;
    {
        BusyCursor busy;
        repaired = RepairSubjectFiles(catalogue, subject);
        catalogue.LoadCatalogue();
        Rebuild();
    }
    if (!repaired) {
        Boxes().Error(parent_,
                      QStringLiteral("\nNo se ha podido reparar la materia ") + Quoted(oldName));
        return false;
    }
    // After the reload the number may no longer exist; the name taken before the repair is used
    // instead.
    const QString name = IsSubject(subject)
                             ? ToQString(catalogue.subjectNames[static_cast<std::size_t>(subject)])
                             : oldName;
    QString text =
        QStringLiteral("\nLa materia ") + Quoted(name) + QStringLiteral(" ha sido revisada");
    // The extra paragraph appears only when the repair cut something, so a second repair of the
    // same subject says just "ha sido revisada".
    if (repaired->bytes > 0)
        text +=
            QStringLiteral("\n\nDespués de su última pregunta había texto que no formaba parte de "
                           "la materia: ") +
            CutText(*repaired) + QStringLiteral(". Se ha quitado y se guarda en ") +
            KeptName(*repaired) + QStringLiteral(", en la carpeta de la materia.");
    Boxes().Information(parent_, text);
    return true;
}

// Each subject is repaired and its outcome collected; the catalogue is reloaded and the lists
// rebuilt once at the end. One box reports everything: an error listing the failed subjects when
// there are any, otherwise an information box. Both carry the list of cut tails.
void SubjectMaintenance::RepairAllSubjects(const std::function<void(int, int)>& progress) {
    Catalogue& catalogue = session_.GetCatalogue();
    QStringList failed;
    QStringList cut;
    {
        BusyCursor busy;
        const int total = catalogue.SubjectCount();
        for (int subject = 0; subject < total; ++subject) {
            // Progress is reported before each subject as (index, total), then once more as
            // (total, total) after the loop.
            if (progress)
                progress(subject, total);
            // The quoted name is read before the subject's files are repaired, for the failure or
            // cut lists.
            const QString name =
                Quoted(ToQString(catalogue.subjectNames[static_cast<std::size_t>(subject)]));
            const auto repaired = RepairSubjectFiles(catalogue, subject);
            if (!repaired)
                failed << name;
            else if (repaired->bytes > 0)
                cut << QStringLiteral("- ") + name + QStringLiteral(": ") + CutText(*repaired) +
                           QStringLiteral(", guardado en ") + KeptName(*repaired);
        }
        if (progress)
            progress(total, total);
        catalogue.LoadCatalogue();
        Rebuild();
    }
    const QString cutText =
        cut.isEmpty() ? QString()
                      : QStringLiteral("\n\nSe ha quitado el texto que seguía a la última pregunta "
                                       "de estas materias, que no formaba parte de ellas; se "
                                       "guarda en la carpeta de cada una:\n") +
                            cut.join(QLatin1Char('\n'));
    if (!failed.isEmpty()) {
        Boxes().Error(parent_, QStringLiteral("\nNo se han podido reparar estas materias: ") +
                                   failed.join(QStringLiteral(", ")) + cutText);
        return;
    }
    Boxes().Information(parent_,
                        QStringLiteral("\nTodas las materias han sido revisadas") + cutText);
}

void SubjectMaintenance::ReportSearchFailure() {
    Boxes().Error(parent_,
                  QStringLiteral("\nNo se ha encontrado ninguna materia con ese nombre..."));
}

// Uppercases with Spanish locale rules, so "moDERN" and "Arte moderno" both yield keys containing
// "MODERN".
QString SubjectMaintenance::SearchKey(const QString& text) {
    return QLocale(QLocale::Spanish, QLocale::Spain).toUpper(text);
}

} // namespace vexamo
