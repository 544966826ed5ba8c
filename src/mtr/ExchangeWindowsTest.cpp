// Window tests of the subject exchange: the conflict window's outcomes, the merge window,
// the import messages and the exports, checked against the files they leave.

#include "mtr/ExchangeCommands.h"

#include "ExchangeTestSupport.h"
#include "FakeSession.h"
#include "ScriptedDialogs.h"
#include "bank/SubjectFiles.h"
#include "mtr/SubjectExchange.h"
#include "mtr/TFormActualizarMateria.h"
#include "mtr/TFormImportarMateria.h"
#include "platform/Session.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <fcntl.h>

namespace vexamo::testing {
namespace {
namespace fs = std::filesystem;

// Over the test's own catalogue, the administrator's.
using ExchangeSession = FakeSession;

// Four-answer records named stem plus index; ("N", 3) gives N0, N1 and N2.
std::vector<std::string> Numbered(const char* stem, int count) {
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i)
        records.push_back(Rec4(stem + std::to_string(i)));
    return records;
}

// Every test starts with "Historia" at position 0 (two questions, the first asked) and "Física"
// (CP1252 name) at position 1.
class ExchangeWindowsTest : public ::testing::Test {
  protected:
    ExchangeWindowsTest() : session(data.catalogue), commands(session, &window) {
        data.AddSubject("Historia", {Rec4("H1"), Rec4("H2")}, {true, false});
        data.AddSubject("F\xedsica", {Rec4("F1")});
    }

    // A .mtr file named `file` holding a subject `name` with `records`.
    QString Mtr(const std::string& file, const std::string& name,
                const std::vector<std::string>& records) {
        // The .mtr files go in their own temporary folder, away from the data folder.
        const fs::path path = files / file;
        WriteBytes(path,
                   BuildMtr(SubjectRecord::Make(name, static_cast<std::uint32_t>(records.size())),
                            IndexFor(records), Join(records)));
        return QString::fromStdString(path.string());
    }

    template <typename T> T* Child(QWidget* form, const char* name) {
        // Widgets are found by object name; a missing one is reported with that name.
        T* child = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // The conflict window answered with `choice` (and a name for the third).
    void AnswerConflict(const char* choice, const QString& name = {}) {
        // The handler serves the next Exec: it checks a radio button, fills the name field,
        // presses OK as the user would and returns the dialog's result as Exec would.
        session.dialogs.ExpectExec([this, choice, name](QDialog* dialog) {
            Child<QRadioButton>(dialog, choice)->setChecked(true);
            Child<QLineEdit>(dialog, "EditNombreMateria")->setText(name);
            commands.FormImportarMateria().BotonOk2Click();
            return dialog->result();
        });
    }

    // The merge window run to its end, a tick at a time, as its timer would.
    void RunMerge() {
        session.dialogs.ExpectExec([this](QDialog* dialog) {
            auto& form = commands.FormActualizarMateria();
            // Prepare must already have started the timer when the merge window is shown.
            EXPECT_TRUE(form.Timer()->isActive());
            // The ticks are driven by hand until the merge finishes, so the test never waits on
            // the real timer.
            while (!form.Finished())
                form.TimerTimer();
            return dialog->result();
        });
    }

    std::vector<QString> Texts() const {
        std::vector<QString> texts;
        for (const auto& m : session.dialogs.Messages())
            texts.push_back(m.text);
        return texts;
    }

    // The declaration order matters: the session is built over data's catalogue and the commands
    // over the session and window, so each must exist before the next.
    DataFolderFixture data;
    TempDir files;
    QWidget window;
    ExchangeSession session;
    ExchangeCommands commands;
};

TEST_F(ExchangeWindowsTest, ANewSubjectIsImportedAndAnnounced) {
    // The file name is UTF-8 and the subject name CP1252. The message shows the name taken from
    // the file ("química"), not the subject name.
    const QString path = Mtr("qu\xc3\xadmica.mtr", "Qu\xedmica", {Rec4("Q1")});
    ASSERT_TRUE(commands.ImportFiles(&window, {path}));
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral(
                           "\nLa materia \"química\" se ha importado correctamente")});
    EXPECT_EQ(data.catalogue.FindSubject("Qu\xedmica"), 2);
    // A General import joins no exam type.
    EXPECT_FALSE(data.catalogue.examTypes[0].IsIncluded(2));
    EXPECT_GT(session.rebuilds, 0);
}

TEST_F(ExchangeWindowsTest, ARefusedFileSaysWhyAndTheNextIsStillImported) {
    const QString bad = Mtr("roto.mtr", "Roto", {Rec4("R1")});
    // One extra byte makes the first file unreadable as a subject file.
    WriteBytes(bad.toStdString(), ReadBytes(bad.toStdString()) + "x");
    const QString good = Mtr("nueva.mtr", "Nueva", {Rec4("N1")});
    const auto before = Snapshot(data.dir.Path());
    ASSERT_TRUE(commands.ImportFiles(&window, {bad, good}));
    ASSERT_EQ(Texts().size(), 2u);
    const ShownMessage& error = session.dialogs.Messages()[0];
    EXPECT_EQ(error.kind, MessageKind::Error);
    EXPECT_TRUE(error.text.startsWith(
        QStringLiteral("\nOoops... No se ha podido importar la materia \"roto\"\n")))
        << error.text.toStdString();
    // The two newlines are the leading one and the one before the reason.
    EXPECT_EQ(error.text.count(QLatin1Char('\n')), 2); // the reason is one line
    EXPECT_EQ(Texts()[1], QStringLiteral("\nLa materia \"nueva\" se ha importado correctamente"));
}

TEST_F(ExchangeWindowsTest, ConflictAddingOneQuestionSaysSoInTheSingular) {
    // The file's "h1" is not counted as new next to the existing "H1", so only "H3" is added. The
    // singular message comes from the merge window.
    const QString path = Mtr("Historia.mtr", "Historia", {Rec4("h1"), Rec4("H3")});
    AnswerConflict("CheckerAnadir");
    RunMerge();
    ASSERT_TRUE(commands.ImportFiles(&window, {path}));
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral(
                           "\nSe ha añadido 1 pregunta nueva a la materia \"Historia\"")});
}

TEST_F(ExchangeWindowsTest, ConflictAddOnlyTheNewQuestions) {
    // Two of the three questions are new, so Historia goes from 2 to 4 questions. The progress bar
    // stops at the file's total of 3.
    const QString path = Mtr("Historia.mtr", "Historia", {Rec4("h1"), Rec4("H3"), Rec4("H4")});
    AnswerConflict("CheckerAnadir");
    RunMerge();
    ASSERT_TRUE(commands.ImportFiles(&window, {path}));
    EXPECT_EQ(commands.FormImportarMateria().windowTitle(),
              QStringLiteral("Importar materia \"Historia\""));
    EXPECT_EQ(commands.FormActualizarMateria().windowTitle(),
              QStringLiteral("Actualizando materia \"Historia\""));
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral(
                           "\nSe han añadido 2 preguntas nuevas a la materia \"Historia\"")});
    auto& form = commands.FormActualizarMateria();
    EXPECT_EQ(Child<QLabel>(&form, "LabelNumPregNuevas")->text(), QStringLiteral("2"));
    EXPECT_EQ(Child<QLabel>(&form, "LabelTotalPreg")->text(), QStringLiteral("3"));
    EXPECT_EQ(Child<QProgressBar>(&form, "ProgressBar")->value(), 3);
    EXPECT_FALSE(Child<QPushButton>(&form, "BotonDetener")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(&form, "BotonOk")->isEnabled());
    EXPECT_EQ(data.catalogue.subjects[0].QuestionCount(), 4u);
    EXPECT_EQ(IndexCount(PathsOf(data.catalogue, 0)), 4u);

    // The same file again: nothing new.
    session.dialogs.ClearMessages();
    // A second merge of the same file finds every question already present.
    AnswerConflict("CheckerAnadir");
    RunMerge();
    ASSERT_TRUE(commands.ImportFiles(&window, {path}));
    EXPECT_EQ(Texts(),
              std::vector<QString>{QStringLiteral("\nNo se ha añadido ninguna pregunta nueva")});
    EXPECT_EQ(data.catalogue.subjects[0].QuestionCount(), 4u);
}

TEST_F(ExchangeWindowsTest, ConflictReplaceAsksFirst) {
    // Puts Historia (subject 0) in exam type 0 with a count of 1, so the replace can be seen to
    // drop it.
    data.catalogue.SetSubjectInExam(1, 0, 0);
    const QString path = Mtr("Historia.mtr", "Historia", {Rec4("N1")});
    // "No" keeps the window open; then "Yes" replaces.
    session.dialogs.ExpectExec([this](QDialog* dialog) {
        Child<QRadioButton>(dialog, "CheckerReemplazar")->setChecked(true);
        session.dialogs.ExpectMessage(No);
        commands.FormImportarMateria().BotonOk2Click();
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        session.dialogs.ExpectMessage(Yes);
        commands.FormImportarMateria().BotonOk2Click();
        return dialog->result();
    });
    ASSERT_TRUE(commands.ImportFiles(&window, {path}));
    const auto texts = Texts();
    // The replace question appears twice (answered No, then Yes), followed by the success message.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], QStringLiteral("¿Seguro que deseas reemplazar esta materia?\nSe perderán "
                                       "todas las preguntas que no estén repetidas..."));
    EXPECT_EQ(texts[2], QStringLiteral("\nLa materia \"Historia\" se ha importado correctamente"));
    // The replaced subject is removed and then added again at the end.
    EXPECT_EQ(data.catalogue.subjectNames, (std::vector<std::string>{"F\xedsica", "Historia"}));
    EXPECT_FALSE(data.catalogue.examTypes[0].IsIncluded(1));
    // The replaced subject holds only the file's record; its old questions are gone.
    EXPECT_EQ(ReadBytes(data.catalogue.QuestionFile(1)), Rec4("N1"));
}

TEST_F(ExchangeWindowsTest, ConflictNewNameLeavesTheFileAsItWas) {
    const QString path = Mtr("Historia.mtr", "Historia", {Rec4("N1")});
    const std::string before = ReadBytes(path.toStdString());
    session.dialogs.ExpectExec([this](QDialog* dialog) {
        Child<QRadioButton>(dialog, "CheckerNuevoNombre")->setChecked(true);
        // With no name, the window stays open and shows the prompt message.
        commands.FormImportarMateria().BotonOk2Click(); // no name yet
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // A name that is taken as well: the window comes again for that subject.
        Child<QLineEdit>(dialog, "EditNombreMateria")->setText(QStringLiteral("Física"));
        // "Física" is accepted by the window, but the re-run clashes with Física, and the second
        // AnswerConflict below serves that new window.
        commands.FormImportarMateria().BotonOk2Click();
        return dialog->result();
    });
    AnswerConflict("CheckerNuevoNombre", QStringLiteral("Historia 2"));
    ASSERT_TRUE(commands.ImportFiles(&window, {path}));
    EXPECT_EQ(Texts(),
              (std::vector<QString>{
                  QStringLiteral("\nEscribe el nombre con el que quieres importar la "
                                 "nueva materia..."),
                  QStringLiteral("\nLa materia \"Historia\" se ha importado correctamente")}));
    // The title comes from the last Prepare, the one for Física.
    EXPECT_EQ(commands.FormImportarMateria().windowTitle(),
              QStringLiteral("Importar materia \"Física\""));
    EXPECT_EQ(data.catalogue.FindSubject("Historia 2"), 2);
    // Importing under a new name leaves the source .mtr file untouched.
    EXPECT_EQ(ReadBytes(path.toStdString()), before);
}

TEST_F(ExchangeWindowsTest, ConflictNewNameIsRefusedWithItsReasonWhileTheWindowIsOpen) {
    const QString path = Mtr("Historia.mtr", "Historia", {Rec4("N1")});
    const auto before = Snapshot(data.dir.Path());
    const struct {
        QString name;
        QString message;
    } refused[] = {
        {QStringLiteral("settings.txt"),
         QStringLiteral("\nUna materia no puede llamarse \"settings.txt\": es el nombre de un "
                        "archivo del propio programa en la carpeta de datos.")},
        {QStringLiteral("Vexamodat.bin.lock"),
         QStringLiteral("\nUna materia no puede llamarse \"Vexamodat.bin.lock\": los nombres que "
                        "empiezan por \"Vexamodat.bin.\" son de archivos del propio programa en la "
                        "carpeta de datos.")},
        {QStringLiteral("Ωmega"),
         QStringLiteral("\nEl nombre lleva el carácter \"Ω\" (U+03A9), que no se puede guardar.\n"
                        "Usa solo letras, cifras y signos corrientes.")},
    };
    session.dialogs.ExpectExec([&](QDialog* dialog) {
        Child<QRadioButton>(dialog, "CheckerNuevoNombre")->setChecked(true);
        auto* edit = Child<QLineEdit>(dialog, "EditNombreMateria");
        // Each refused name keeps the window open, shows its reason and leaves the name selected
        // for correction.
        for (const auto& r : refused) {
            edit->setText(r.name);
            commands.FormImportarMateria().BotonOk2Click();
            EXPECT_EQ(dialog->result(), QDialog::Rejected) << r.name.toStdString();
            EXPECT_EQ(session.dialogs.LastMessage(), r.message);
            EXPECT_EQ(edit->selectedText(), r.name); // there to be corrected
        }
        edit->setText(QStringLiteral("Omega"));
        commands.FormImportarMateria().BotonOk2Click();
        return dialog->result();
    });
    ASSERT_TRUE(commands.ImportFiles(&window, {path}));
    // Three refusal messages plus the success message.
    EXPECT_EQ(session.dialogs.Messages().size(), 4u);
    EXPECT_EQ(data.catalogue.FindSubject("Omega"), 2);
    EXPECT_TRUE(fs::exists(data.dir / "Omega" / "Omega.txt"));
    // Nothing else came into the data folder.
    auto after = Snapshot(data.dir.Path());
    // The new subject's folder, its two files and the catalogue file are the only changes allowed;
    // the catalogue file is dropped from both sides because it changes.
    for (const char* made : {"Omega", "Omega/Omega.txt", "Omega/Off_Materia.bin", "Vexamodat.bin"})
        after.erase(made);
    auto expected = before;
    expected.erase("Vexamodat.bin");
    EXPECT_EQ(after, expected);
}

TEST_F(ExchangeWindowsTest, AFileWhoseSubjectIsNamedLikeOurFilesIsRefused) {
    // The refusal is decided by the subject name inside the file, while the message names the
    // file.
    const QString path = Mtr("ajustes.mtr", "settings.txt", {Rec4("S1")});
    const auto before = Snapshot(data.dir.Path());
    ASSERT_TRUE(commands.ImportFiles(&window, {path}));
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral(
                           "\nOoops... No se ha podido importar la materia \"ajustes\"\n"
                           "Una materia no puede llamarse \"settings.txt\": es el nombre de un "
                           "archivo del propio programa en la carpeta de datos.")});
    // A refused file leaves the data folder byte-for-byte unchanged.
    EXPECT_EQ(Snapshot(data.dir.Path()), before);
}

TEST_F(ExchangeWindowsTest, FiveFilesWithTheSecondReplacedAndTheThirdPassedOver) {
    const QStringList paths = {Mtr("a.mtr", "A", {Rec4("a")}),
                               Mtr("Historia.mtr", "Historia", {Rec4("N")}),
                               Mtr("f.mtr", "F\xedsica", {Rec4("f")}),
                               Mtr("d.mtr", "D", {Rec4("d")}), Mtr("e.mtr", "E", {Rec4("e")})};
    // This handler serves Historia's conflict window, answered with replace and Yes.
    session.dialogs.ExpectExec([this](QDialog* dialog) {
        Child<QRadioButton>(dialog, "CheckerReemplazar")->setChecked(true);
        session.dialogs.ExpectMessage(Yes);
        commands.FormImportarMateria().BotonOk2Click();
        return dialog->result();
    });
    // This handler serves Física's conflict window; rejecting it skips that file.
    session.dialogs.ExpectExec([](QDialog*) { return QDialog::Rejected; }); // Cancel
    ASSERT_TRUE(commands.ImportFiles(&window, paths));
    // The replaced Historia moves to the end after A, Física keeps its place, and D and E follow.
    EXPECT_EQ(data.catalogue.subjectNames,
              (std::vector<std::string>{"F\xedsica", "A", "Historia", "D", "E"}));
    EXPECT_EQ(Texts().size(), 5u); // four imports and the replace question
}

TEST_F(ExchangeWindowsTest, IncludedListOriginClampsAStaleCount) {
    // Exam type 0 holds a count byte of 200 for subject number 2 from an older subject.
    {
        RawFile fd(data.catalogue.FilePath(), O_RDWR);
        const std::uint8_t stale = 200;
        // Writes a 200 straight into the catalogue file at the byte named above, then reloads the
        // catalogue.
        ASSERT_TRUE(fd.WriteAt(64 + 96 + 2, &stale, 1));
    }
    ASSERT_TRUE(data.catalogue.LoadCatalogue());
    const QString path = Mtr("n.mtr", "Nueva", Numbered("N", 3));
    ASSERT_TRUE(commands.ImportFiles(&window, {path}, ImportOrigin::IncludedList, 0));
    ASSERT_EQ(data.catalogue.FindSubject("Nueva"), 2);
    EXPECT_TRUE(data.catalogue.examTypes[0].IsIncluded(2));
    // Clamped to the new subject's three questions.
    EXPECT_EQ(data.catalogue.examTypes[0].QuestionsFor(2), 3);
    // A fresh Catalogue read from disk shows that the clamped count was written, not only held in
    // memory.
    Catalogue disk(data.dir.Path());
    ASSERT_TRUE(disk.LoadCatalogue());
    EXPECT_EQ(disk.examTypes[0].QuestionsFor(2), 3);
}

TEST_F(ExchangeWindowsTest, StoppingTheMergeKeepsWhatWasAddedAndCountsIt) {
    // 1200 new questions take more than one tick, so a stop can land mid-merge.
    const QString path = Mtr("Historia.mtr", "Historia", Numbered("Nueva ", 1200));
    AnswerConflict("CheckerAnadir");
    session.dialogs.ExpectExec([this](QDialog* dialog) {
        auto& form = commands.FormActualizarMateria();
        // One tick adds kSlice questions.
        form.TimerTimer();
        // "Detener" answered No goes on; Esc answered Yes stops.
        session.dialogs.ExpectMessage(No);
        Child<QPushButton>(dialog, "BotonDetener")->click();
        EXPECT_FALSE(form.Finished());
        EXPECT_TRUE(form.Timer()->isActive());
        session.dialogs.ExpectMessage(Yes);
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(form.Finished());
        EXPECT_FALSE(form.Timer()->isActive());
        return dialog->result();
    });
    ASSERT_TRUE(commands.ImportFiles(&window, {path}));
    EXPECT_EQ(Texts(),
              (std::vector<QString>(
                  2, QStringLiteral("\n¿Seguro que quieres interrumpir la actualización?"))));
    EXPECT_EQ(commands.FormActualizarMateria().result(), QDialog::Rejected);
    // The original two questions plus one slice are kept, even though the window ended Rejected.
    const std::uint32_t expected = 2 + TFormActualizarMateria::kSlice;
    EXPECT_EQ(data.catalogue.subjects[0].QuestionCount(), expected);
    EXPECT_EQ(IndexCount(PathsOf(data.catalogue, 0)), expected);
    // The last counted question can be read, so the index and the question file agree.
    EXPECT_TRUE(ReadQuestion(PathsOf(data.catalogue, 0), expected - 1).has_value());
}

TEST_F(ExchangeWindowsTest, OnlyTheAdministratorImportsAndOneImportAtATime) {
    const QString path = Mtr("n.mtr", "Nueva", {Rec4("N")});
    session.role = kRoleGuest;
    // A guest is refused and nothing is imported.
    EXPECT_FALSE(commands.ImportFiles(&window, {path}));
    EXPECT_EQ(data.catalogue.FindSubject("Nueva"), -1);
    session.role = kRoleAdministrator;
    // A second import asked for while the conflict window of the first is open is refused.
    session.dialogs.ExpectExec([&](QDialog*) {
        EXPECT_TRUE(commands.Importing());
        // A nested call returns false while the first import's window is open.
        EXPECT_FALSE(commands.ImportFiles(&window, {path}));
        return QDialog::Rejected;
    });
    ASSERT_TRUE(commands.ImportFiles(&window, {Mtr("h.mtr", "Historia", {Rec4("x")})}));
    // The flag is cleared once the first import returns.
    EXPECT_FALSE(commands.Importing());
    EXPECT_EQ(data.catalogue.FindSubject("Nueva"), -1);
}

TEST_F(ExchangeWindowsTest, ExportOneSubject) {
    // The save dialog answers with this path.
    session.dialogs.ExpectFileName(QString::fromStdString((files / "h.mtr").string()));
    commands.ExportOne(0);
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral(
                           "\nLa materia \"Historia\" se ha exportado correctamente")});
    MtrContents contents;
    std::string why;
    ASSERT_TRUE(ReadMtr(files / "h.mtr", contents, why)) << why;
    EXPECT_EQ(contents.questions.bytes, ReadBytes(data.catalogue.QuestionFile(0)));

    session.dialogs.ClearMessages();
    // The "no" folder does not exist, so the export fails and an error is shown.
    session.dialogs.ExpectFileName(QString::fromStdString((files / "no" / "h.mtr").string()));
    commands.ExportOne(0);
    EXPECT_EQ(Texts(), std::vector<QString>{
                           QStringLiteral("\nNo se ha podido exportar la materia \"Historia\"")});

    session.dialogs.ClearMessages();
    // An empty name means the dialog was cancelled; no message is shown.
    session.dialogs.ExpectFileName(QString()); // cancelled
    commands.ExportOne(0);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(ExchangeWindowsTest, ExportAllSubjects) {
    const QString folder = QString::fromStdString(files.Path().string());
    struct Case {
        const char* what;
        DialogButton answer; // to "ya existe" for Historia.mtr
        QString closing;
        std::string historiaAfter;
    };
    // Historia is exported first and meets the old file. "No" keeps the old bytes and goes on,
    // Cancel stops before Física, and "Yes" overwrites.
    const std::vector<Case> cases = {
        {"No skips it", No, QStringLiteral("\nSe han exportado todas las materias"), "viejo"},
        {"Cancel stops", Cancel, QStringLiteral("\nSe ha abortado el proceso"), "viejo"},
        {"Yes overwrites", Yes, QStringLiteral("\nSe han exportado todas las materias"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(files.Path()))
            fs::remove_all(e.path());
        WriteBytes(files / "Historia.mtr", "viejo");
        session.dialogs.ClearMessages();
        session.dialogs.ExpectFileName(folder);
        session.dialogs.ExpectMessage(c.answer);
        commands.ExportAll();
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], QStringLiteral("La materia \"Historia.mtr\" ya existe\nen esa carpeta. "
                                           "¿Deseas sobreescribirla?"));
        EXPECT_EQ(texts[1], c.closing);
        if (!c.historiaAfter.empty())
            EXPECT_EQ(ReadBytes(files / "Historia.mtr"), c.historiaAfter);
        else
            EXPECT_EQ(ReadBytes(files / "Historia.mtr").size(), 108u + 12u + 2 * Rec4("H1").size());
        // Física is written unless the run was aborted at Historia.
        EXPECT_EQ(fs::exists(files / "Física.mtr"), c.answer != Cancel);
    }

    // A subject that cannot be written: its error, the others still exported, a warning.
    for (const auto& e : fs::directory_iterator(files.Path()))
        fs::remove_all(e.path());
    // A non-empty folder named Historia.mtr exists, so the question is asked but the file cannot
    // be written.
    fs::create_directories(files / "Historia.mtr" / "dentro");
    session.dialogs.ClearMessages();
    session.dialogs.ExpectFileName(folder);
    session.dialogs.ExpectMessage(Yes);
    commands.ExportAll();
    EXPECT_EQ(Texts(), (std::vector<QString>{
                           QStringLiteral("La materia \"Historia.mtr\" ya existe\nen esa carpeta. "
                                          "¿Deseas sobreescribirla?"),
                           QStringLiteral("Ooops!\nError al exportar la materia \"Historia\"..."),
                           QStringLiteral("\nNo se han podido exportar todas las materias")}));
    // The failure does not stop the export of the next subject.
    EXPECT_TRUE(fs::exists(files / "Física.mtr"));
}

} // namespace
} // namespace vexamo::testing
