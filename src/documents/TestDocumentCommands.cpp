/*
 * Turns a test plan into a document and sends it to one of three outputs: an RTF file handed to
 * the desktop's word processor, the printer, or a PDF file. Run composes first, reading the
 * options panel afresh each time, then dispatches. Each output reports its own failures through
 * the session's dialogs and returns false when nothing came out. The desktop probes and the clock
 * are held as replaceable functions. lastExport_ names the newest RTF file, and OfferCopy relies
 * on it being set before it is called.
 */
#include "documents/TestDocumentCommands.h"
#include "platform/BusyCursor.h"

#include "documents/BackgroundPictureFile.h"
#include "documents/DocumentOptionsPanel.h"
#include "documents/DocumentPainter.h"
#include "documents/ExportFolder.h"
#include "documents/RtfWriter.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/Session.h"
#include "practice/TFormPregunta.h"
#include "practice/TestAssembly.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>

namespace vexamo {

namespace fs = std::filesystem;

namespace {

// Owner read-write, group and others read-only: the mode of copies the user keeps. The temporary
// export uses kHiddenFileMode instead.
constexpr fs::perms kSharedFileMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

// QColor's red(), green() and blue() are 0..255, so the narrowing casts keep each value.
Rgb ToRgb(const QColor& colour) {
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

// The chosen name, with the extension added when the user typed none.
fs::path WithSuffix(const QString& chosen, const QString& suffix) {
    QString name = chosen;
    // Only a name with no suffix at all gets one: "copia" becomes "copia.rtf", while "notas.txt"
    // is kept as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + suffix;
    return fs::path(name.toStdString());
}

} // namespace

// The clock starts as LocalNow and the desktop as the real opener functions; SetClock, SetDesktop
// and SetTempRoot replace them.
TestDocumentCommands::TestDocumentCommands(Session& session, const DocumentOptionsPanel& options,
                                           fs::path dataFolder, QObject* parent)
    : QObject(parent), session_(session), options_(options), dataFolder_(std::move(dataFolder)),
      tempRoot_(ExportTempRoot()), desktop_{DesktopHasHandler, OpenWithDesktop}, clock_(LocalNow) {}

DocumentOptions TestDocumentCommands::ReadOptions() const {
    DocumentOptions options;
    options.title = options_.TitleText().toStdString();
    options.titleSize = options_.TitleSize();
    options.dateFlag = options_.DateFlag();
    options.columns = options_.Columns();
    options.watermark = options_.Watermark();
    options.font = options_.FontName().toStdString();
    options.questionColour = ToRgb(options_.QuestionColor());
    options.answerColour = ToRgb(options_.AnswerColor());
    options.questionSize = options_.QuestionSize();
    options.answerSize = options_.AnswerSize();
    return options;
}

TestDocument TestDocumentCommands::Compose(const TestPlan& plan) const {
    const DocumentOptions options = ReadOptions();
    // A missing or unreadable picture leaves the background out; the document goes on.
    std::optional<BackgroundPicture> background;
    // The picture file is read only when the watermark is on; otherwise the document has no
    // background.
    if (options.watermark)
        background = LoadBackgroundPicture(dataFolder_ / kBackgroundPictureName);
    // The reader holds the session's catalogue by reference and is used only during this call.
    return ComposeTestDocument(plan, CatalogueQuestionReader(session_.GetCatalogue()), options,
                               clock_, std::move(background));
}

void TestDocumentCommands::AttachTestWindow(TFormPregunta& window) {
    // Each lambda reads window.Plan() at click time, so the document is of the running test as it
    // then stands. With this as the context object, the connection ends when either object is
    // destroyed.
    connect(&window, &TFormPregunta::ExportRunningTestRequested, this,
            [this, &window] { Run(Output::WordProcessor, window.Plan(), &window); });
    connect(&window, &TFormPregunta::PrintRunningTestRequested, this,
            [this, &window] { Run(Output::Printer, window.Plan(), &window); });
    connect(&window, &TFormPregunta::SavePdfOfRunningTestRequested, this,
            [this, &window] { Run(Output::Pdf, window.Plan(), &window); });
}

bool TestDocumentCommands::Run(Output output, const TestPlan& plan, QWidget* window) {
    TestDocument document;
    {
        // The busy cursor is scoped to composing, so it is restored before any output dialog asks
        // the user anything.
        BusyCursor busy;
        document = Compose(plan);
    }
    switch (output) {
    case Output::WordProcessor:
        return ExportToWordProcessor(document, window);
    case Output::Printer:
        return Print(document, window);
    case Output::Pdf:
        return SaveAsPdf(document, window);
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

bool TestDocumentCommands::ExportToWordProcessor(const TestDocument& document, QWidget* window) {
    Dialogs& dialogs = session_.GetDialogs();
    std::string rtf;
    fs::path file;
    {
        BusyCursor busy;
        rtf = WriteRtf(document);
        // Old export folders are swept before a new one is made, measured against the file clock's
        // current time.
        CleanOldExportFolders(tempRoot_, fs::file_time_type::clock::now());
        const std::optional<fs::path> folder = CreateExportFolder(tempRoot_);
        if (folder) {
            file = *folder / kExportFileName;
            // A failed write removes the whole new folder, so no empty or partial export is left.
            // Clearing file marks the failure for the check below.
            if (!WriteFileAtomically(file, rtf, kHiddenFileMode)) {
                std::error_code ignored;
                fs::remove_all(*folder, ignored);
                file.clear();
            }
        }
    }
    // An empty path covers both cases: no folder could be created, or the write failed.
    if (file.empty()) {
        dialogs.Error(window, QStringLiteral("\nNo se ha podido guardar el test en la carpeta "
                                             "temporal ") +
                                  PathText(tempRoot_) + QStringLiteral("."));
        return false;
    }
    // Recorded before the desktop is asked, so OfferCopy's message and LastExport name this file
    // even when opening fails.
    lastExport_ = file;
    // Starting the desktop's opener succeeds even when nothing can show the file: ask first.
    if (!desktop_.hasHandler(file)) {
        OfferCopy(QStringLiteral("\nNo hay ninguna aplicación para abrir documentos RTF."), rtf,
                  window);
        return false;
    }
    if (!desktop_.open(file)) {
        OfferCopy(QStringLiteral("\nNo se ha podido abrir el test con la aplicación de "
                                 "documentos RTF."),
                  rtf, window);
        return false;
    }
    return true;
}

void TestDocumentCommands::OfferCopy(const QString& reason, const std::string& rtf,
                                     QWidget* window) {
    Dialogs& dialogs = session_.GetDialogs();
    const QString text = reason + QStringLiteral("\nEl test está guardado en:\n") +
                         PathText(lastExport_) +
                         QStringLiteral("\n\n¿Deseas guardar una copia donde tú elijas?");
    // Any answer but Yes ends here, and the temporary file is kept where the message said.
    if (dialogs.Message(window, MessageKind::Warning, text, Yes | No) != Yes)
        return;
    const QString chosen = dialogs.SaveFileName(window, QStringLiteral("Guardar test como"),
                                                QDir::home().filePath(QStringLiteral("test.rtf")),
                                                QStringLiteral("Documentos RTF (*.rtf)"));
    // An empty name means the save box was cancelled; nothing more is said.
    if (chosen.isEmpty())
        return;
    const fs::path target = WithSuffix(chosen, QStringLiteral("rtf"));
    // A failed copy is only reported. The caller has already decided to return false because the
    // word processor was not reached.
    if (!WriteFileAtomically(target, rtf, kSharedFileMode))
        dialogs.Error(window,
                      QStringLiteral("\nNo se ha podido guardar el test en:\n") + PathText(target));
}

bool TestDocumentCommands::Print(const TestDocument& document, QWidget* window) {
    // HighResolution makes the painter work at the printer's own resolution rather than the
    // screen's.
    QPrinter printer(QPrinter::HighResolution);
    // The job is named after the title, empty without one.
    PreparePrinter(printer, options_.TitleText());
    // A cancelled printer dialog returns false with no message.
    if (!session_.GetDialogs().Print(window, printer))
        return false;
    int pages = 0;
    {
        BusyCursor busy;
        // Zero painted pages is how a printer that could not start shows up; it is reported below.
        pages = PaintTestDocument(document, printer);
    }
    if (pages == 0) {
        session_.GetDialogs().Error(window, QStringLiteral("\nNo se ha podido imprimir el test."));
        return false;
    }
    return true;
}

bool TestDocumentCommands::SaveAsPdf(const TestDocument& document, QWidget* window) {
    Dialogs& dialogs = session_.GetDialogs();
    const QString chosen = dialogs.SaveFileName(window, QStringLiteral("Guardar como PDF"),
                                                QDir::home().filePath(QStringLiteral("test.pdf")),
                                                QStringLiteral("Documentos PDF (*.pdf)"));
    if (chosen.isEmpty())
        return false;
    const fs::path target = WithSuffix(chosen, QStringLiteral("pdf"));
    bool saved = false;
    {
        BusyCursor busy;
        const QByteArray pdf = TestDocumentPdf(document, options_.TitleText());
        // An empty PDF counts as failure, and the short-circuit skips writing it. The string_view
        // points into the QByteArray's bytes, which live until the end of this block.
        saved = !pdf.isEmpty() &&
                WriteFileAtomically(
                    target, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                    kSharedFileMode);
    }
    if (!saved) {
        dialogs.Error(window,
                      QStringLiteral("\nNo se ha podido guardar el PDF en:\n") + PathText(target));
        return false;
    }
    return true;
}

} // namespace vexamo
