#pragma once
// The administrator's subject exchange commands: import from the open dialog or from a list
// of paths (the entry point of the import queue), export of one subject or of all of them.
// Messages and windows go through the session's Dialogs.

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <string>

class QWidget;

namespace vexamo {

class Session;
class TFormActualizarMateria;
class TFormImportarMateria;

// Where an import was started: the included list's pop-up makes a new subject a member of
// the exam type on show; everything else imports it as a member of no exam type.
enum class ImportOrigin { General, IncludedList };

class ExchangeCommands : public QObject {
    Q_OBJECT
  public:
    ExchangeCommands(Session& session, QWidget* window);
    ~ExchangeCommands() override;

    // Imports every path in order, with its messages and conflict windows. `examType` is the
    // exam type on show, for the included-list origin. False, doing nothing, while another
    // import is running or for anyone but the administrator.
    bool ImportFiles(QWidget* parent, const QStringList& paths,
                     ImportOrigin origin = ImportOrigin::General, int examType = -1);
    // One file, no messages: 0 imported as a new subject, -1 failed (WhyFailed() says why),
    // k >= 1 a subject of that name exists at catalogue position k - 1.
    int ImportSubjectFile(const QString& path);
    QString WhyFailed() const { return why_; }
    bool Importing() const { return importing_; }

    // Runs the merge window for subject `subject` and `path`; the number of questions added.
    std::uint32_t MergeIntoSubject(int subject, const QString& path);

    // "Importar materia...": the open dialog, then ImportFiles.
    void ImportFromDialog(ImportOrigin origin = ImportOrigin::General, int examType = -1);
    // "Exportar materia...": the save dialog for `subject`, then the export and its message.
    void ExportOne(int subject);
    // "Exportar todas las materias...": a folder, then every subject into it.
    void ExportAll();

    TFormImportarMateria& FormImportarMateria() const { return *formImportarMateria_; }
    TFormActualizarMateria& FormActualizarMateria() const { return *formActualizarMateria_; }

  private:
    void ImportOne(QWidget* parent, const QString& path, ImportOrigin origin, int examType,
                   const std::string& name, int replace);
    int ExportTo(int subject, const std::filesystem::path& target, bool askOverwrite);

    Session& session_;
    QWidget* window_;
    TFormImportarMateria* formImportarMateria_;
    TFormActualizarMateria* formActualizarMateria_;
    bool importing_ = false;
    QString why_;
};

} // namespace vexamo
