#pragma once
// The three ways out for a test document: "Exportar a Word..." (an RTF file handed to the
// desktop's word processor), "Imprimir test..." (the printer dialog, then our own page
// painter) and "Guardar como PDF..." (the same painter into a PDF file). The main window runs
// them on a newly drawn test, the test window on the running one; either way the test itself
// is only read: the document reads its own keys and no answer sheet changes.

#include "documents/TestDocument.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

class QWidget;

namespace vexamo {

class Dialogs;
class DocumentOptionsPanel;
class Session;
class TFormPregunta;
struct TestPlan;

class TestDocumentCommands : public QObject {
    Q_OBJECT
  public:
    enum class Output { WordProcessor, Printer, Pdf };

    // What the export asks of the desktop; tests put their own in.
    struct Desktop {
        std::function<bool(const std::filesystem::path&)> hasHandler; // an RTF application?
        std::function<bool(const std::filesystem::path&)> open;       // false when it failed
    };

    TestDocumentCommands(Session& session, const DocumentOptionsPanel& options,
                         std::filesystem::path dataFolder, QObject* parent = nullptr);

    void SetDesktop(Desktop desktop) { desktop_ = std::move(desktop); }
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Where the private export folders go (the temporary location unless a test says).
    void SetTempRoot(std::filesystem::path root) { tempRoot_ = std::move(root); }

    // Composes the document of `plan` with the panel's options and sends it to `output`.
    // `window` parents the boxes. False when nothing came out (cancelled or failed; any
    // failure has been told).
    bool Run(Output output, const TestPlan& plan, QWidget* window);

    // The test window's three buttons (Word, printer with Ctrl+W and Ctrl+P, and PDF): the
    // running test, as it is.
    void AttachTestWindow(TFormPregunta& window);

    // The document of `plan` with the panel's current options.
    TestDocument Compose(const TestPlan& plan) const;
    DocumentOptions ReadOptions() const;

    // The RTF file of the last export (empty before the first).
    const std::filesystem::path& LastExport() const { return lastExport_; }

  private:
    bool ExportToWordProcessor(const TestDocument& document, QWidget* window);
    bool Print(const TestDocument& document, QWidget* window);
    bool SaveAsPdf(const TestDocument& document, QWidget* window);
    // After the word processor could not be reached: says so, offers to keep a copy.
    void OfferCopy(const QString& reason, const std::string& rtf, QWidget* window);

    Session& session_;
    const DocumentOptionsPanel& options_;
    std::filesystem::path dataFolder_;
    std::filesystem::path tempRoot_;
    std::filesystem::path lastExport_;
    Desktop desktop_;
    Clock clock_;
};

} // namespace vexamo
