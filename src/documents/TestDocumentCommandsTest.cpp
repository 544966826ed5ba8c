// The export, print and PDF commands: on the running test (nothing of it changes), with and
// without an application for RTF, and the private folders the exports go into.

#include "documents/TestDocumentCommands.h"

#include "PdfWords.h"
#include "documents/DocumentOptionsPanel.h"
#include "documents/ExportFolder.h"
#include "practice/TFormPreguntaTestFixture.h"
#include "practice/TestWindowOptionsFile.h"

#include <QFontComboBox>
#include <QFontDatabase>
#include <QPrinter>
#include <QSpinBox>
#include <QToolButton>

#include <chrono>

namespace vexamo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets a session with the subject Historia, exports under a private temporary folder, a
// fixed clock, and desktop functions that record every file they are given and answer with
// hasHandler and openWorks.
class TestDocumentCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        historia = session.AddSubject("Historia", 20);
        commands.SetTempRoot(temp.Path());
        // A fixed moment makes the date line of every document the same from run to run.
        commands.SetClock([] { return LocalDateTime{2026, 3, 7, 9, 5, 4}; });
        // The first function stands for "is there an RTF application?" and logs into asked; the
        // second stands for opening and logs into opened. Both read the flags at call time, so a
        // test can change them after SetUp.
        commands.SetDesktop({[this](const fs::path& file) {
                                 asked.push_back(file);
                                 return hasHandler;
                             },
                             [this](const fs::path& file) {
                                 opened.push_back(file);
                                 return openWorks;
                             }});
        // Connects the window's Word, printer and PDF buttons, so clicking them runs the commands
        // on the window's plan.
        commands.AttachTestWindow(window);
    }

    void PlanHistoria(int n) {
        // Plans the first n questions of Historia in order: PlanHistoria(3) gives (historia, 0),
        // (historia, 1), (historia, 2).
        std::vector<std::pair<int, int>> questions;
        for (int q = 0; q < n; ++q)
            questions.emplace_back(historia, q);
        test.SetPlan(questions);
    }
    // The key of the question now on screen, read from the session's question data.
    int RightAnswer() const { return TestSession::KeyOf(test.QuestionOnScreen(), false); }

    // The export folders under the temporary root.
    std::vector<fs::path> ExportFolders() const {
        std::vector<fs::path> folders;
        // Only entries whose names start with the export prefix are counted; anything else under
        // the root is ignored.
        for (const auto& entry : fs::directory_iterator(temp.Path()))
            if (entry.path().filename().string().starts_with(kExportFolderPrefix))
                folders.push_back(entry.path());
        return folders;
    }

    // Declaration order matters: test, panel and commands take session by reference, and commands
    // also takes panel, so session and panel must be built first.
    TestSession session;
    TestWindow test{session};
    TFormPregunta& window = test.window;
    DocumentOptionsPanel panel{session.dialogs};
    TestDocumentCommands commands{session, panel, session.dir.Path()};
    TempDir temp;  // stands for the temporary location
    TempDir saved; // where the user saves copies
    int historia = 0;
    bool hasHandler = true;
    bool openWorks = true;
    std::vector<fs::path> asked;
    std::vector<fs::path> opened;
};

TEST_F(TestDocumentCommandsTest, ExportPrintAndPdfMidTestThenGivingUpRecordsOnlyWhatWasShown) {
    session.SignInAs(0, QStringLiteral("ana"));
    PlanHistoria(20);
    window.show();
    // Four answers, the second one wrong: (key + 1) % 4 always differs from the key, so there are
    // three right and one wrong, and the window moves on to position 4.
    for (int i = 0; i < 4; ++i)
        test.ClickAnswer(i == 1 ? (RightAnswer() + 1) % 4 : RightAnswer());
    ASSERT_EQ(window.Position(), 4);
    const AnswerSheet before = window.Sheet();

    QTest::mouseClick(test.Child<QToolButton>("TestWord"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    const std::string rtf = ReadBytes(opened[0]);
    EXPECT_TRUE(rtf.starts_with("{\\rtf1")) << rtf.substr(0, 20);
    // The document holds the whole plan, so question 19 is present though only five questions have
    // been shown.
    EXPECT_NE(rtf.find("Historia 19"), std::string::npos) << "the whole test, shown or not";

    const fs::path pdf = saved / "impreso.pdf";
    // The printer dialog is answered by sending the printer's output to a PDF file, so the painted
    // pages can be read back.
    session.dialogs.ExpectPrint([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    });
    QTest::mouseClick(test.Child<QToolButton>("TestImpresora"), Qt::LeftButton);
    ASSERT_TRUE(fs::exists(pdf));
    // The words are checked only when a PDF text extractor is available; the file's existence is
    // checked in every case.
    if (HavePdfToText()) {
        const std::optional<std::vector<PdfPage>> pages = ReadPdfWords(pdf);
        ASSERT_TRUE(pages && !pages->empty());
        EXPECT_TRUE(pages->back().Has("(solución)"));
        EXPECT_TRUE(pages->front().Has("Historia"));
    }

    // "Guardar como PDF" beside the other two: the save box, then the same page painter.
    auto* pdfButton = test.Child<QToolButton>("TestPdf");
    ASSERT_NE(pdfButton, nullptr);
    EXPECT_EQ(pdfButton->toolTip(), QStringLiteral("Guardar este test como PDF"));
    EXPECT_FALSE(pdfButton->icon().isNull());
    // In a row with the other two, between the progress labels and the options toggle.
    std::vector<QRect> strip;
    // The label, the three buttons and the options toggle must lie left to right without
    // overlapping. Tops are compared with the Word button's, so the label's top is not checked.
    for (const char* name : {"LabelTest", "TestWord", "TestImpresora", "TestPdf"})
        strip.push_back(window.findChild<QWidget*>(QString::fromLatin1(name))->geometry());
    strip.push_back(test.Child<QPushButton>("BotonOpciones")->geometry());
    for (std::size_t i = 1; i < strip.size(); ++i) {
        EXPECT_GT(strip[i].left(), strip[i - 1].right()) << i;
        EXPECT_EQ(strip[i].top(), strip[1].top()) << i;
    }
    // Typed without an extension: the command must add ".pdf".
    const fs::path typed = saved / "en curso";
    session.dialogs.ExpectFileName(QString::fromStdString(typed.string()));
    QTest::mouseClick(pdfButton, Qt::LeftButton);
    const fs::path written = saved / "en curso.pdf";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_TRUE(ReadBytes(written).starts_with("%PDF"));
    if (HavePdfToText()) {
        const std::optional<std::vector<PdfPage>> pages = ReadPdfWords(written);
        ASSERT_TRUE(pages && !pages->empty());
        EXPECT_TRUE(pages->back().Has("(solución)"));
        EXPECT_TRUE(pages->front().Has("Historia"));
    }

    // The running test is as it was: same question, same sheet.
    EXPECT_EQ(window.Position(), 4);
    // Exporting, printing and saving must not touch the answer sheet of the running test.
    EXPECT_EQ(window.Sheet().correct, before.correct);
    EXPECT_EQ(window.Sheet().given, before.given);
    // None of the three outputs may show a message when everything works.
    EXPECT_TRUE(session.dialogs.Messages().empty()) << session.dialogs.LastMessage().toStdString();

    // Escape asks whether to give up; answering Yes ends the test. The history then holds only the
    // entry of this test, unchanged by the three outputs.
    session.dialogs.ExpectMessage(Yes);
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_EQ(session.users.ReadHistory("ana"), (std::vector<HistoryEntry>{{5, 3, 1}}));
}

// "Barajar respuestas": the document of the running test prints each question's answers in
// the order the window shows them, and the grid gives the letter the right answer is shown at.
TEST_F(TestDocumentCommandsTest, ARunningTestWithShuffledAnswersIsExportedInTheShownOrder) {
    session.SignInAs(0, QStringLiteral("ana"));
    TestWindowOptions options;
    options.shuffleAnswers = true;
    std::string error;
    // The shuffle option is saved for the signed-in user before the window is shown and the plan
    // set.
    ASSERT_TRUE(SaveTestWindowOptions(session.dir.Path(), "ana", options, &error)) << error;
    // A fixed seed makes the shuffled order the same in every run.
    window.SetShuffleSeed([] { return 5; });
    PlanHistoria(3);
    window.show();
    // The loop records the four row texts of each question as shown. It answers only the first two
    // questions, so the window ends at position 2.
    std::vector<std::vector<std::string>> shown; // the rows of each question, a) first
    for (int p = 0; p < 3; ++p) {
        shown.emplace_back();
        for (int row = 0; row < 4; ++row)
            shown.back().push_back(test.Answer(row)->text().toStdString());
        if (p < 2)
            test.ClickAnswer(0);
    }
    ASSERT_EQ(window.Position(), 2);
    const AnswerSheet before = window.Sheet();

    QTest::mouseClick(test.Child<QToolButton>("TestWord"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    const std::string rtf = ReadBytes(opened[0]);
    // An ordered search: each row must appear after the previous one. This proves the RTF keeps
    // the shown order across all three questions, not just that the texts are present.
    std::size_t at = 0;
    for (const auto& rows : shown) {
        for (const std::string& row : rows) {
            const std::size_t found = rtf.find(row, at);
            ASSERT_NE(found, std::string::npos) << row << " after byte " << at;
            at = found + row.size();
        }
    }

    // Composed directly to inspect the paragraphs; this does not touch the window.
    const TestDocument document = commands.Compose(window.Plan());
    std::vector<std::string> texts;
    for (const Block& block : document.blocks)
        if (block.kind == BlockKind::Paragraph)
            texts.push_back(block.paragraph.Text());
    bool anyKeyMoved = false;
    for (int p = 0; p < 3; ++p) {
        const int key = TestSession::KeyOf(p, false);
        const AnswerOrder& order = window.Plan().answerOrders.at(static_cast<std::size_t>(p));
        for (int row = 0; row < 4; ++row) {
            // Row 1 showing the text "X" must appear as the paragraph "b) X".
            const std::string paragraph =
                std::string(1, static_cast<char>('a' + row)) + ") " +
                shown[static_cast<std::size_t>(p)][static_cast<std::size_t>(row)];
            EXPECT_NE(std::find(texts.begin(), texts.end(), paragraph), texts.end()) << paragraph;
        }
        // The grid letter is the place the key is shown at: a key shown in row 0 gives 'a',
        // whatever its place in the file.
        const char letter = static_cast<char>('a' + order.PositionOf(key));
        anyKeyMoved |= order.PositionOf(key) != key;
        // A grid row is four spaces, the question number from 1, ". " and the letter, for example
        // "    1. a".
        const std::string gridRow = "    " + std::to_string(p + 1) + ". " + letter;
        EXPECT_NE(std::find(texts.begin(), texts.end(), gridRow), texts.end()) << gridRow;
    }
    // Without a moved key, the check above could not tell the shown letter from the file's letter.
    EXPECT_TRUE(anyKeyMoved) << "seed 5 must move a right answer to another letter";
    // The running test is as it was.
    EXPECT_EQ(window.Position(), 2);
    EXPECT_EQ(window.Sheet().given, before.given);
    EXPECT_EQ(window.Sheet().correct, before.correct);
}

TEST_F(TestDocumentCommandsTest, EachExportGoesIntoAPrivateFolderOfItsOwnAndOldOnesAreCleared) {
    // Two export folders made beforehand, dated 30 hours and 2 hours back. The sweep must remove
    // the first and leave the second with its file untouched.
    const fs::path old = temp / (std::string(kExportFolderPrefix) + "viejo");
    const fs::path recent = temp / (std::string(kExportFolderPrefix) + "reciente");
    for (const fs::path& folder : {old, recent}) {
        fs::create_directory(folder);
        WriteBytes(folder / "test_tmp.rtf", "{\\rtf1 antes}");
    }
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(old, now - 30h);
    fs::last_write_time(recent, now - 2h);
    PlanHistoria(3);

    ASSERT_TRUE(commands.Run(TestDocumentCommands::Output::WordProcessor, window.Plan(), &window));
    const fs::path first = commands.LastExport();
    ASSERT_TRUE(commands.Run(TestDocumentCommands::Output::WordProcessor, window.Plan(), &window));
    const fs::path second = commands.LastExport();

    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(ReadBytes(recent / "test_tmp.rtf"), "{\\rtf1 antes}");
    // Each export gets a folder of its own.
    ASSERT_NE(first.parent_path(), second.parent_path());
    for (const fs::path& file : {first, second}) {
        EXPECT_EQ(file.filename(), "test_tmp.rtf");
        EXPECT_EQ(file.parent_path().parent_path(), temp.Path());
        // Only the owner may read, write or enter an export folder.
        EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all,
                  fs::perms::owner_all);
        EXPECT_TRUE(ReadBytes(file).starts_with("{\\rtf1"));
    }
    // The first file is left for the word processor that may still be reading it.
    EXPECT_EQ(ExportFolders().size(), 3u);
    EXPECT_EQ(opened, (std::vector<fs::path>{first, second}));
}

// Nothing opens the file: the user is told where it is and may keep a copy.
struct NoOpenCase {
    // One case of the word processor not being reached: whether a handler exists, whether opening
    // works, the expected reason, the answer to the offer and the copy expected.
    const char* label;
    bool hasHandler;
    bool openWorks;
    const char* reason;  // in the message
    DialogButton answer; // to "keep a copy?"
    const char* chosen;  // the name typed in the save box
    const char* written; // the file that must hold the copy; empty: none
};

class NoApplicationTest : public TestDocumentCommandsTest,
                          public ::testing::WithParamInterface<NoOpenCase> {};

TEST_P(NoApplicationTest, SaysSoWithThePathAndOffersACopy) {
    const NoOpenCase& c = GetParam();
    hasHandler = c.hasHandler;
    openWorks = c.openWorks;
    PlanHistoria(3);
    session.dialogs.ExpectMessage(c.answer);
    // The save box is expected only when the offer is accepted.
    if (c.answer == Yes)
        session.dialogs.ExpectFileName(QString::fromStdString((saved / c.chosen).string()));

    EXPECT_FALSE(commands.Run(TestDocumentCommands::Output::WordProcessor, window.Plan(), &window));

    // Opening is tried only when a handler was found.
    EXPECT_EQ(opened.size(), c.hasHandler ? 1u : 0u) << c.label;
    ASSERT_EQ(session.dialogs.Messages().size(), 1u) << c.label;
    const ShownMessage& shown = session.dialogs.Messages()[0];
    EXPECT_EQ(shown.kind, MessageKind::Warning);
    EXPECT_EQ(shown.buttons, Yes | No);
    EXPECT_TRUE(shown.text.startsWith(QStringLiteral("\n") + QString::fromUtf8(c.reason)))
        << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(QString::fromStdString(commands.LastExport().string())))
        << shown.text.toStdString();
    // The exported file stays where the message says.
    const std::string rtf = ReadBytes(commands.LastExport());
    EXPECT_TRUE(rtf.starts_with("{\\rtf1"));
    if (*c.written) {
        EXPECT_EQ(ReadBytes(saved / c.written), rtf) << c.label;
    }
    // The copy folder is empty exactly when no copy is expected, so a refused offer writes
    // nothing.
    EXPECT_EQ(fs::is_empty(saved.Path()), !*c.written) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoApplicationTest,
    ::testing::Values(
        NoOpenCase{"no handler, copy kept", false, true,
                   "No hay ninguna aplicación para abrir documentos RTF.", Yes, "copia.rtf",
                   "copia.rtf"},
        NoOpenCase{"no handler, the extension is added", false, true,
                   "No hay ninguna aplicación para abrir documentos RTF.", Yes, "copia",
                   "copia.rtf"},
        NoOpenCase{"no handler, no copy", false, true,
                   "No hay ninguna aplicación para abrir documentos RTF.", No, "", ""},
        NoOpenCase{"opening fails, copy kept", true, false,
                   "No se ha podido abrir el test con la aplicación de documentos RTF.", Yes,
                   "otra.rtf", "otra.rtf"}),
    [](const ::testing::TestParamInfo<NoOpenCase>& info) { return std::to_string(info.index); });

// The chosen copy lies in a folder that does not exist. The warning is followed by an error naming
// that path.
TEST_F(TestDocumentCommandsTest, ACopyThatCannotBeWrittenIsReported) {
    hasHandler = false;
    PlanHistoria(2);
    session.dialogs.ExpectMessage(Yes);
    const fs::path target = saved / "no" / "existe.rtf";
    session.dialogs.ExpectFileName(QString::fromStdString(target.string()));
    commands.Run(TestDocumentCommands::Output::WordProcessor, window.Plan(), &window);
    ASSERT_EQ(session.dialogs.Messages().size(), 2u);
    EXPECT_EQ(session.dialogs.Messages()[1].kind, MessageKind::Error);
    EXPECT_TRUE(session.dialogs.LastMessage().contains(QString::fromStdString(target.string())));
}

TEST_F(TestDocumentCommandsTest, ExportWithoutATemporaryLocationSaysSo) {
    // Under a root that does not exist, no export folder can be made. The error names the root,
    // and nothing is opened.
    commands.SetTempRoot(temp / "no-existe");
    PlanHistoria(2);
    EXPECT_FALSE(commands.Run(TestDocumentCommands::Output::WordProcessor, window.Plan(), &window));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(session.dialogs.LastMessage().contains(QStringLiteral("no-existe")));
}

TEST_F(TestDocumentCommandsTest, MissingBackgroundPictureIsLeftOutAndAPresentOneEmbedded) {
    PlanHistoria(2);
    ASSERT_TRUE(commands.Run(TestDocumentCommands::Output::WordProcessor, window.Plan(), &window));
    // No picture file in the data folder: the RTF has no picture and no message is shown.
    EXPECT_EQ(ReadBytes(commands.LastExport()).find("\\pict"), std::string::npos);

    QImage picture(20, 26, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    // A small JPEG saved into the data folder under the name the compose step loads. The next
    // export embeds it.
    ASSERT_TRUE(
        picture.save(QString::fromStdString((session.dir / "Vexamo fondo.jpg").string()), "JPEG"));
    ASSERT_TRUE(commands.Run(TestDocumentCommands::Output::WordProcessor, window.Plan(), &window));
    EXPECT_NE(ReadBytes(commands.LastExport()).find("\\pict"), std::string::npos);
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

TEST_F(TestDocumentCommandsTest, PdfGoesWhereTheUserSaysWithItsExtension) {
    PlanHistoria(3);
    panel.CheckTitulo()->click();
    panel.EditTitulo()->setText(QStringLiteral("Repaso de Historia"));

    // An empty name from the save box means cancelled: false, and no file is written.
    session.dialogs.ExpectFileName(QString());
    EXPECT_FALSE(commands.Run(TestDocumentCommands::Output::Pdf, window.Plan(), &window));
    EXPECT_TRUE(fs::is_empty(saved.Path())) << "cancelled";

    session.dialogs.ExpectFileName(QString::fromStdString((saved / "repaso").string()));
    ASSERT_TRUE(commands.Run(TestDocumentCommands::Output::Pdf, window.Plan(), &window));
    ASSERT_TRUE(fs::exists(saved / "repaso.pdf"));
    EXPECT_TRUE(ReadBytes(saved / "repaso.pdf").starts_with("%PDF"));
    if (HavePdfToText()) {
        const std::optional<std::vector<PdfPage>> pages = ReadPdfWords(saved / "repaso.pdf");
        // Two pages: the questions first, then the solutions after the page break.
        ASSERT_TRUE(pages && pages->size() == 2u);
        EXPECT_TRUE(pages->front().Has("Repaso"));
        EXPECT_TRUE(pages->back().Has("(solución)"));
    }

    // A target in a missing folder cannot be written. The error names the path.
    const fs::path nowhere = saved / "no" / "existe.pdf";
    session.dialogs.ExpectFileName(QString::fromStdString(nowhere.string()));
    EXPECT_FALSE(commands.Run(TestDocumentCommands::Output::Pdf, window.Plan(), &window));
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(session.dialogs.LastMessage().contains(QString::fromStdString(nowhere.string())));
}

TEST_F(TestDocumentCommandsTest, CancelledPrinterDialogPrintsNothing) {
    PlanHistoria(2);
    const fs::path pdf = saved / "nada.pdf";
    // Checks how the printer was prepared: no job name without a title, A4, and full page.
    // Returning false is the user cancelling, so nothing is painted or said.
    session.dialogs.ExpectPrint([&](QPrinter& printer) {
        // The job is named after the title (none here) and the page is A4 from its corner.
        EXPECT_EQ(printer.docName(), QString());
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_TRUE(printer.fullPage());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return false;
    });
    EXPECT_FALSE(commands.Run(TestDocumentCommands::Output::Printer, window.Plan(), &window));
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

TEST_F(TestDocumentCommandsTest, APrinterThatCannotStartIsReported) {
    PlanHistoria(2);
    // The output file lies in a missing folder, so painting yields no pages and the fixed print
    // error is shown.
    session.dialogs.ExpectPrint([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((saved / "no" / "existe.pdf").string()));
        return true;
    });
    EXPECT_FALSE(commands.Run(TestDocumentCommands::Output::Printer, window.Plan(), &window));
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(session.dialogs.LastMessage(), QStringLiteral("\nNo se ha podido imprimir el test."));
}

TEST_F(TestDocumentCommandsTest, OptionsAreReadFromThePanel) {
    DocumentOptions options = commands.ReadOptions();
    // The defaults: no title while the title box is unchecked, date, columns and watermark on,
    // maroon questions and black answers.
    EXPECT_EQ(options.title, "") << "no title while Título is off";
    EXPECT_TRUE(options.dateFlag);
    EXPECT_TRUE(options.columns);
    EXPECT_TRUE(options.watermark);
    EXPECT_EQ(options.questionColour, (Rgb{128, 0, 0}));
    EXPECT_EQ(options.answerColour, (Rgb{0, 0, 0}));

    panel.CheckTitulo()->click();
    // A title with a non-ASCII dash, to check that it comes back as the same UTF-8.
    panel.EditTitulo()->setText(QStringLiteral("Física – repaso"));
    panel.findChild<QSpinBox*>(QStringLiteral("NumTamanoTitulo"))->setValue(20);
    panel.findChild<QSpinBox*>(QStringLiteral("NumTamanoPreguntas"))->setValue(12);
    panel.findChild<QSpinBox*>(QStringLiteral("NumTamanoRespuestas"))->setValue(14);
    panel.findChild<QCheckBox*>(QStringLiteral("CheckFechaHora"))->click();
    panel.findChild<QCheckBox*>(QStringLiteral("CheckColumnas"))->click();
    options = commands.ReadOptions();
    EXPECT_EQ(options.title, "Física – repaso");
    EXPECT_EQ(options.titleSize, 20);
    EXPECT_EQ(options.questionSize, 12);
    EXPECT_EQ(options.answerSize, 14);
    EXPECT_FALSE(options.dateFlag);
    EXPECT_FALSE(options.columns);
    EXPECT_EQ(QString::fromStdString(options.font), panel.FontName());
}

// The font list shows the family an alias of the toolkit resolves to; the RTF names that
// family, which a word processor on another machine can find, not the alias.
TEST_F(TestDocumentCommandsTest, TheRtfNamesTheFamilyTheChosenFontResolvesTo) {
    PlanHistoria(1);
    auto* combo = panel.findChild<QFontComboBox*>(QStringLiteral("ComboFuentes"));
    ASSERT_NE(combo, nullptr);
    // Each alias must resolve to a real family name in the combo. The RTF's font table must name
    // that family and never the alias.
    for (const char* alias : {"Sans Serif", "Serif", "Monospace"}) {
        combo->setCurrentFont(QFont(QString::fromLatin1(alias)));
        const QString shown = combo->currentText();
        ASSERT_TRUE(
            commands.Run(TestDocumentCommands::Output::WordProcessor, window.Plan(), &window));
        const std::string rtf = ReadBytes(commands.LastExport());
        EXPECT_NE(shown, QString::fromLatin1(alias));
        EXPECT_TRUE(QFontDatabase::hasFamily(shown)) << shown.toStdString();
        EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 " + shown.toStdString() + ";}}"),
                  std::string::npos)
            << alias << ": " << rtf.substr(0, 120);
        EXPECT_EQ(rtf.find(std::string("fcharset0 ") + alias + ";"), std::string::npos) << alias;
        EXPECT_EQ(panel.FontName(), shown);
    }
}

} // namespace
} // namespace vexamo::testing
