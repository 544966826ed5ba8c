/*
 * End-to-end tests of QuestionInterchange through a ListsSession whose scripted dialogs hand back
 * queued file names and selected filters, run a handler for each queued exec call, and record
 * every message. Each test queues answers in the order the command is expected to ask for them:
 * file name, then the column window, the destination window and the report. It then calls
 * ImportQuestions or ExportQuestions and checks the data folder's bytes, the catalogue, the report
 * text or the messages. The progress tests lower the threshold to one byte so that every file goes
 * through the worker thread, and HalfWayReader holds that worker still. The export tests are
 * parameterised over the chosen filter and the typed name.
 */
#include "quizformats/QuestionInterchange.h"

#include "bank/ListsTestFixture.h"
#include "platform/QtText.h"
#include "quizformats/SubjectQuestions.h"
#include "quizformats/TFormColumnasCsv.h"
#include "quizformats/TFormImportarPreguntas.h"
#include "quizformats/TFormInformeImportacion.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>

namespace vexamo::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Two good questions, the second with five answers, and a true/false one on line 5.
const std::string kGift = "¿Capital de Perú? {=Lima ~Quito ~Bogotá ~Caracas}\n"
                          "\n"
                          "// verdadero o falso\n"
                          "\n"
                          "El sol es una estrella {T}\n"
                          "\n"
                          "::n:: Número primo {~4 ~6 ~8 =7 ~9}\n";
// The exact bytes the subject's question file must hold after kGift is imported. Each record is
// the statement, the answers, a line of "=" and the letter of the correct answer, all ending in
// CRLF, and then a blank line. Lima is the first answer, so its key is =A; 7 is the fourth, so =D.
// The true/false question is absent. The literal is split after each \x escape because an escape
// swallows every following hex digit, and C is one.
const std::string kGiftRecords =
    "\xBF"
    "Capital de Per\xFA?\r\nLima\r\nQuito\r\nBogot\xE1\r\nCaracas\r\n=A\r\n\r\n"
    "N\xFAmero primo\r\n4\r\n6\r\n8\r\n7\r\n9\r\n=D\r\n\r\n";

// Members are constructed in declaration order, so session, source, host and examType exist before
// interchange's constructor takes references to session and host.
class QuestionInterchangeTest : public ::testing::Test {
  protected:
    // The lambda reads examType each time it is called, not once here, so a test that sets
    // examType later changes which exam type the import sees.
    QuestionInterchangeTest() : interchange(session, &host, [this] { return examType; }) {}

    // Puts the bytes in the temporary source folder and returns the full path, ready to be queued
    // as the file chooser's answer.
    QString WriteSource(const std::string& name, const std::string& bytes) {
        const fs::path file = source.Path() / name;
        WriteBytes(file, bytes);
        return QString::fromStdString(file.string());
    }

    // The destination window, answered with its defaults or with `setUp` first.
    void ExpectDestination(std::function<void(TFormImportarPreguntas&)> setUp = {}) {
        // A queued handler that plays the user. qobject_cast yields null if another window class
        // is shown; the expectation then fails and the handler answers Rejected, so the command
        // stops rather than carrying on with a null form.
        session.dialogs.ExpectExec([setUp](QDialog* dialog) {
            auto* form = qobject_cast<TFormImportarPreguntas*>(dialog);
            EXPECT_NE(form, nullptr);
            if (!form)
                return int(QDialog::Rejected);
            // Starting from Rejected means the value returned is only what BotonOkClick decides.
            // If the window refuses, for example because the name is in use, exec answers
            // Rejected.
            form->setResult(QDialog::Rejected);
            if (setUp)
                setUp(*form);
            form->BotonOkClick();
            return form->result();
        });
    }
    void ExpectReport() {
        // Copies the report's text into the fixture's report for later checks and closes the
        // window as accepted.
        session.dialogs.ExpectExec([this](QDialog* dialog) {
            auto* form = qobject_cast<TFormInformeImportacion*>(dialog);
            EXPECT_NE(form, nullptr);
            if (form)
                report = form->ReportText();
            return int(QDialog::Accepted);
        });
    }

    // The column window, driven by `drive`, which accepts it or not.
    void ExpectColumnWindow(std::function<void(TFormColumnasCsv&)> drive) {
        // Like the destination handler, except that `drive` alone settles the result, through
        // BotonAceptarClick, reject() or neither.
        session.dialogs.ExpectExec([drive](QDialog* dialog) {
            auto* form = qobject_cast<TFormColumnasCsv*>(dialog);
            EXPECT_NE(form, nullptr) << "the column window was expected";
            if (!form)
                return int(QDialog::Rejected);
            form->setResult(QDialog::Rejected);
            drive(*form);
            return form->result();
        });
    }
    // Returns -1 when no subject has the name, so an ASSERT_EQ against a count also fails when the
    // subject was never created.
    int QuestionsOf(const std::string& subject) {
        const int s = session.catalogue.FindSubject(subject);
        return s < 0 ? -1 : static_cast<int>(session.catalogue.subjects[s].QuestionCount());
    }

    // Every file under the data folder with its bytes.
    std::map<std::string, std::string> DataFiles() {
        // A snapshot of path to bytes. Comparing two snapshots with == catches any file that was
        // created, deleted or changed.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(session.dir.Path()))
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadBytes(entry.path());
        return files;
    }

    // The scripted session: catalogue, data folder, dialogs and role.
    ListsSession session;
    // Holds the files being imported and the exported files, kept apart from the data folder.
    TempDir source;
    QWidget host;
    // Read through the constructor's callback, and 0 unless a test changes it.
    int examType = 0;
    QuestionInterchange interchange;
    // Filled by ExpectReport's handler.
    QString report;
};

TEST_F(QuestionInterchangeTest, ImportsIntoANewSubjectNamedAfterTheFileAndReportsWhatWasSkipped) {
    session.dialogs.ExpectFileName(WriteSource("Geografía.gift", kGift));
    ExpectDestination([](TFormImportarPreguntas& form) {
        EXPECT_EQ(form.NewSubjectName(), QStringLiteral("Geografía"));
        EXPECT_TRUE(form.IntoNewSubject());
    });
    ExpectReport();
    interchange.ImportQuestions();

    Catalogue& catalogue = session.catalogue;
    // FindSubject takes the name in the same byte form the records use, not the UTF-8 text the
    // destination window showed.
    const int subject = catalogue.FindSubject("Geograf\xED"
                                              "a");
    ASSERT_GE(subject, 0);
    EXPECT_EQ(catalogue.subjects[subject].QuestionCount(), 2u);
    EXPECT_EQ(ReadBytes(catalogue.QuestionFile(subject)), kGiftRecords);
    // The index holds one entry per question, and entry 1 is the byte offset at which the second
    // record starts in the question file.
    EXPECT_EQ(IndexCount(PathsOf(catalogue, subject)), 2u);
    EXPECT_EQ(IndexEntry(PathsOf(catalogue, subject), 1), kGiftRecords.find("N\xFA"
                                                                            "mero"));
    EXPECT_THAT(report.toStdString(), HasSubstr("Preguntas importadas: 2"));
    EXPECT_THAT(report.toStdString(), HasSubstr("Preguntas omitidas: 1"));
    EXPECT_THAT(report.toStdString(), HasSubstr("Línea 5: es de verdadero o falso"));
    EXPECT_FALSE(session.catalogue.examTypes[0].IsIncluded(subject));
}

// examType 1 is the type just added. FromDisk reloads the catalogue, so the checks prove the
// inclusion was saved and not merely kept in memory.
TEST_F(QuestionInterchangeTest, FromTheIncludedListTheNewSubjectJoinsTheExamTypeOnShow) {
    ASSERT_TRUE(session.catalogue.AddExamType("Oposición"));
    examType = 1;
    session.dialogs.ExpectFileName(WriteSource("tema.gift", kGift));
    ExpectDestination();
    ExpectReport();
    interchange.ImportQuestions(true);
    const Catalogue disk = session.FromDisk();
    const int subject = disk.FindSubject("tema");
    ASSERT_GE(subject, 0);
    EXPECT_TRUE(disk.examTypes[1].IsIncluded(subject));
    EXPECT_FALSE(disk.examTypes[0].IsIncluded(subject));
}

// No destination or report window is queued, so each file must be refused before either window is
// reached. Messages[0] comes from the PNG and Messages[1] from the plain letter.
TEST_F(QuestionInterchangeTest, ARefusedFileShowsWhyAndLeavesTheDataFolderAsItWas) {
    session.AddSubjectWithQuestions("Historia", 2);
    const auto before = DataFiles();
    // The PNG bytes are built with an explicit length of 16 because they contain zero bytes, which
    // would end a plain C string early.
    const std::pair<std::string, std::string> files[] = {
        {"foto.gift", std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16)},
        {"carta.txt", "Querida Ana:\nte escribo para contarte...\n"},
        {"roto.xml", "<quiz><question type=\"multichoice\"></quiz>"},
    };
    for (const auto& [name, bytes] : files) {
        session.dialogs.ExpectFileName(WriteSource(name, bytes));
        interchange.ImportQuestions();
        ASSERT_FALSE(session.dialogs.Messages().empty());
        EXPECT_EQ(session.dialogs.Messages().back().kind, MessageKind::Error);
        EXPECT_THAT(session.dialogs.LastMessage().toStdString(),
                    HasSubstr("No se pueden importar preguntas de \"" + name + "\""));
        // The file name is streamed into the failure message so that a failure shows which file
        // changed the data folder.
        EXPECT_EQ(DataFiles(), before) << name;
    }
    EXPECT_THAT(session.dialogs.Messages()[0].text.toStdString(),
                HasSubstr("no es un archivo de texto"));
    EXPECT_THAT(session.dialogs.Messages()[1].text.toStdString(),
                HasSubstr("No se reconoce el formato"));
}

// "pregunta 1" differs from the subject's "Pregunta 1" only in letter case, and the merge drops it
// as a repeat. Only "Nueva" is appended, in record form with its key C written as =C.
TEST_F(QuestionInterchangeTest, IntoAnExistingSubjectRepeatsAreLeftOutByTheMergeRule) {
    const int subject = session.AddSubjectWithQuestions("Historia", 2);
    const std::string before = ReadBytes(session.catalogue.QuestionFile(subject));
    // "Pregunta 1" as the subject holds it, but in other letter case; then a new one.
    session.dialogs.ExpectFileName(
        WriteSource("h.txt", "pregunta 1\nA) uno\nB) dos\nC) tres\nD) cuatro\nANSWER: B\n\n"
                             "Nueva\nA) a\nB) b\nC) c\nD) d\nANSWER: C\n"));
    ExpectDestination([](TFormImportarPreguntas& form) {
        // Chooses the existing-subject option, with combo index 0, the only subject, Historia.
        form.findChild<QRadioButton*>(QStringLiteral("CheckerMateriaExistente"))->setChecked(true);
        form.findChild<QComboBox*>(QStringLiteral("ComboMaterias"))->setCurrentIndex(0);
    });
    ExpectReport();
    interchange.ImportQuestions();
    EXPECT_EQ(ReadBytes(session.catalogue.QuestionFile(subject)),
              before + "Nueva\r\na\r\nb\r\nc\r\nd\r\n=C\r\n\r\n");
    // 2 questions already there plus 1 merged, read back from disk.
    EXPECT_EQ(session.FromDisk().subjects[subject].QuestionCount(), 3u);
    EXPECT_THAT(report.toStdString(), HasSubstr("Preguntas importadas: 1"));
    EXPECT_THAT(report.toStdString(), HasSubstr("repetidas que la materia ya tenía: 1"));
}

// ---------------------------------------------------------------------------------------------
// Spreadsheets whose columns are in doubt: the column window

// Rows as a spreadsheet keeps them without titles: an id, the topic, the statement, four
// answers, the key and an explanation. Windows-1252, semicolons.
const std::string kWithoutTitles = "101;Geograf\xED"
                                   "a;\xBF"
                                   "Capital de Per\xFA?;Quito;Lima;Bogot\xE1;Caracas;B;Es Lima\r\n"
                                   "102;Geograf\xED"
                                   "a;\xBF"
                                   "Capital de Chile?;Santiago;Lima;Quito;Caracas;A;Es Santiago\r\n"
                                   "103;Historia;\xBF"
                                   "A\xF1o de la imprenta?;1450;1492;1515;1607;1;Gutenberg\r\n"
                                   "104;Historia;\xBF"
                                   "Sin correcta?;a;b;c;d;;\r\n";

// Titles that leave the statement in doubt: "Pregunta" numbers the rows.
const std::string kTwoStatements =
    "Pregunta,Enunciado,Opción A,Opción B,Opción C,Opción D,Correcta\n"
    "1,¿Capital de Perú?,Quito,Lima,Bogotá,Caracas,B\n"
    "2,¿Capital de Chile?,Santiago,Lima,Quito,Caracas,A\n";

// Selects by visible text. The ASSERT inside this void helper returns from the helper only, and
// the test goes on.
void ChooseRole(TFormColumnasCsv& form, int column, const char* role) {
    QComboBox* combo = form.ColumnCombo(column);
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(combo->findText(QString::fromUtf8(role)));
}

// LabelCuenta is where the window gives its running count and the reasons rows are skipped.
QString CountText(TFormColumnasCsv& form) {
    return form.findChild<QLabel*>(QStringLiteral("LabelCuenta"))->text();
}

// kWithoutTitles has four rows. The fourth has an empty key cell, so 3 rows are imported and 1 is
// skipped. ColumnCombo indices start at 0, so combo 2 is the third column.
TEST_F(QuestionInterchangeTest,
       AFileWithoutTitlesIsImportedAsTheWindowIsSetAndTheCountFollowsEveryChoice) {
    session.dialogs.ExpectFileName(WriteSource("banco.csv", kWithoutTitles));
    ExpectColumnWindow([](TFormColumnasCsv& form) {
        // The rows propose: statement in column 3, answers in 4 to 7, the key in 8.
        EXPECT_EQ(form.ColumnCombo(2)->currentText(), QStringLiteral("Enunciado"));
        EXPECT_EQ(form.ColumnCombo(3)->currentText(), QStringLiteral("Respuesta A"));
        EXPECT_EQ(form.ColumnCombo(7)->currentText(), QStringLiteral("Correcta"));
        EXPECT_EQ(form.ColumnCombo(8)->currentText(), QStringLiteral("No importar"));
        EXPECT_FALSE(form.findChild<QCheckBox*>(QStringLiteral("CheckTitulos"))->isChecked());
        auto* table = form.findChild<QTableWidget*>(QStringLiteral("TablaColumnas"));
        EXPECT_EQ(table->columnCount(), 9);
        EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("¿Capital de Perú?"));
        EXPECT_EQ(form.QuestionsToImport(), 3);
        EXPECT_EQ(form.QuestionsToSkip(), 1);
        EXPECT_THAT(CountText(form).toStdString(),
                    HasSubstr("Se importarán 3 preguntas; se omitirán 1 fila."));
        EXPECT_THAT(CountText(form).toStdString(),
                    HasSubstr("línea 4: no tiene respuesta correcta"));

        // The explanation as the key reads nothing, and the window cannot be accepted so.
        ChooseRole(form, 8, "Correcta");
        EXPECT_EQ(form.ColumnCombo(7)->currentText(), QStringLiteral("No importar"));
        EXPECT_EQ(form.QuestionsToImport(), 0);
        EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("BotonAceptar"))->isEnabled());
        // Without a key column at all the count says what is missing.
        form.ColumnCombo(8)->setCurrentIndex(0);
        EXPECT_THAT(CountText(form).toStdString(), HasSubstr("respuesta correcta"));
        ChooseRole(form, 7, "Correcta");
        EXPECT_EQ(form.QuestionsToImport(), 3);

        // Another separator reads one column a row; the encoding forced to UTF-8 marks the
        // accented letters, which our records cannot hold.
        auto* separator = form.findChild<QComboBox*>(QStringLiteral("ComboSeparador"));
        // With the second separator no semicolon splits the row, so the table shows one column and
        // nothing can be imported. Index 0 then restores the 9 columns.
        separator->setCurrentIndex(1);
        EXPECT_EQ(table->columnCount(), 1);
        EXPECT_EQ(form.QuestionsToImport(), 0);
        separator->setCurrentIndex(0);
        EXPECT_EQ(table->columnCount(), 9);
        auto* encoding = form.findChild<QComboBox*>(QStringLiteral("ComboCodificacion"));
        // Forcing UTF-8 on these single-byte accented letters turns them into replacement
        // characters, which the count warns about. Going back to index 0 restores the 3 questions.
        encoding->setCurrentIndex(1);
        EXPECT_THAT(CountText(form).toStdString(), HasSubstr("U+FFFD"));
        encoding->setCurrentIndex(0);
        EXPECT_EQ(form.QuestionsToImport(), 3);
        form.BotonAceptarClick();
    });
    ExpectDestination();
    ExpectReport();
    interchange.ImportQuestions();

    // The name comes from the file, banco.csv without its extension.
    ASSERT_EQ(QuestionsOf("banco"), 3);
    const int subject = session.catalogue.FindSubject("banco");
    const std::string first =
        "\xBF"
        "Capital de Per\xFA?\r\nQuito\r\nLima\r\nBogot\xE1\r\nCaracas\r\n=B\r\n\r\n";
    // The answers keep their file order, and key B names the second answer, Lima, so the record
    // ends =B.
    EXPECT_EQ(ReadBytes(session.catalogue.QuestionFile(subject)).substr(0, first.size()), first);
    EXPECT_THAT(report.toStdString(), HasSubstr("Línea 4: no tiene respuesta correcta"));
    // Nothing to know a file without titles by: nothing is remembered.
    EXPECT_FALSE(fs::exists(session.dir.Path() / kCsvColumnsFileName));
}

// Both "Pregunta" and "Enunciado" could be the statement, so the window asks. The accepted choice
// is saved under kCsvColumnsFileName and reused for any later file with the same titles.
TEST_F(QuestionInterchangeTest, TheChoiceIsRememberedForTheNextFileWithTheSameTitles) {
    session.dialogs.ExpectFileName(WriteSource("uno.csv", kTwoStatements));
    ExpectColumnWindow([](TFormColumnasCsv& form) {
        EXPECT_THAT(form.findChild<QLabel*>(QStringLiteral("LabelDuda"))->text().toStdString(),
                    HasSubstr("\"Pregunta\" y \"Enunciado\""));
        EXPECT_TRUE(form.findChild<QCheckBox*>(QStringLiteral("CheckTitulos"))->isChecked());
        // The rows already tell the numbering from the statement.
        EXPECT_EQ(form.ColumnCombo(0)->currentText(), QStringLiteral("No importar"));
        EXPECT_EQ(form.ColumnCombo(1)->currentText(), QStringLiteral("Enunciado"));
        EXPECT_EQ(form.QuestionsToImport(), 2);
        // A role chosen for one column is taken from the column that had it.
        ChooseRole(form, 0, "Enunciado");
        EXPECT_EQ(form.ColumnCombo(1)->currentText(), QStringLiteral("No importar"));
        ChooseRole(form, 1, "Enunciado");
        form.BotonAceptarClick();
    });
    ExpectDestination();
    ExpectReport();
    interchange.ImportQuestions();
    EXPECT_EQ(QuestionsOf("uno"), 2);
    EXPECT_TRUE(fs::exists(session.dir.Path() / kCsvColumnsFileName));

    // Same titles, other rows: no window this time.
    session.dialogs.ExpectFileName(
        WriteSource("dos.csv", "Pregunta,Enunciado,Opción A,Opción B,Opción C,Opción D,Correcta\n"
                               "7,¿Río de Egipto?,Nilo,Ebro,Sena,Volga,Nilo\n"));
    ExpectDestination();
    ExpectReport();
    interchange.ImportQuestions();
    ASSERT_EQ(QuestionsOf("dos"), 1);
    // Here the key is given as text, "Nilo". It matches the first answer, so the record gets =A.
    EXPECT_EQ(ReadBytes(session.catalogue.QuestionFile(session.catalogue.FindSubject("dos"))),
              std::string("\xBFR\xED"
                          "o de Egipto?\r\nNilo\r\nEbro\r\nSena\r\nVolga\r\n=A\r\n\r\n"));
}

// The rows have 6, 7 and 6 cells. Reading the key from each row's last cell keeps all 3. Fixing
// the key at the sixth column makes row 2 give a key that names no answer, so the count drops to 2
// and the warning about uneven rows goes away.
TEST_F(QuestionInterchangeTest, RowsOfDifferentLengthsAreReadByTheirLastCellUntilAColumnIsChosen) {
    session.dialogs.ExpectFileName(
        WriteSource("desigual.csv", "¿Uno?,a,b,c,d,B\n¿Dos?,a,b,c,d,e,E\n¿Tres?,a,b,c,d,A\n"));
    ExpectColumnWindow([](TFormColumnasCsv& form) {
        EXPECT_THAT(CountText(form).toStdString(),
                    HasSubstr("no tienen todas las mismas columnas"));
        EXPECT_EQ(form.QuestionsToImport(), 3);
        EXPECT_TRUE(form.Choice().columns.keyInLastCell);
        // Choosing a column reads every row by the columns shown: with the sixth as the key,
        // the long row's key E names no answer.
        ChooseRole(form, 5, "Correcta");
        EXPECT_FALSE(form.Choice().columns.keyInLastCell);
        EXPECT_EQ(form.QuestionsToImport(), 2);
        EXPECT_THAT(CountText(form).toStdString(), HasSubstr("línea 2: la respuesta correcta (E)"));
        EXPECT_THAT(CountText(form).toStdString(), Not(HasSubstr("no tienen todas")));
        // The window is rejected and no destination is queued, so no subject may appear.
        form.reject();
    });
    interchange.ImportQuestions();
    EXPECT_EQ(session.catalogue.SubjectCount(), 0);
}

// A .txt file holding the same semicolon rows also opens the column window. Cancelling it is
// silent: no subject and no message.
TEST_F(QuestionInterchangeTest, CancellingTheColumnWindowImportsNothing) {
    session.dialogs.ExpectFileName(WriteSource("banco.txt", kWithoutTitles));
    ExpectColumnWindow([](TFormColumnasCsv& form) { form.reject(); });
    interchange.ImportQuestions();
    EXPECT_EQ(session.catalogue.SubjectCount(), 0);
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// Every role is named by a title, whatever the letter case, even with unrelated columns such as
// ID, Tema, Fecha and Explicación in between. No column window is queued. The key "Lima" is the
// second answer, so the record gets =B.
TEST_F(QuestionInterchangeTest, TitlesThatSayItAllImportWithoutTheWindowLeavingTheOtherColumnsOut) {
    session.dialogs.ExpectFileName(WriteSource(
        "hoja.csv",
        "ID;Tema;PREGUNTA;RESPUESTA_A;RESPUESTA_B;Fecha;RESPUESTA_C;RESPUESTA_D;SOLUCIÓN;"
        "Explicación\n"
        "1;Geografía;¿Capital de Perú?;Quito;Lima;2024-05-01;Bogotá;Caracas;Lima;Es Lima\n"));
    ExpectDestination();
    ExpectReport();
    interchange.ImportQuestions();
    ASSERT_EQ(QuestionsOf("hoja"), 1);
    EXPECT_EQ(
        ReadBytes(session.catalogue.QuestionFile(session.catalogue.FindSubject("hoja"))),
        std::string("\xBF"
                    "Capital de Per\xFA?\r\nQuito\r\nLima\r\nBogot\xE1\r\nCaracas\r\n=B\r\n\r\n"));
}

// ---------------------------------------------------------------------------------------------

TEST_F(QuestionInterchangeTest, ANameInUseKeepsTheDestinationWindowOpen) {
    // The default name, taken from the file, is "tema", which is already in use.
    session.AddSubjectWithQuestions("tema", 1);
    session.dialogs.ExpectFileName(WriteSource("tema.gift", kGift));
    ExpectDestination([this](TFormImportarPreguntas& form) {
        // A refused OK leaves the result Rejected and shows the message. After the rename, the
        // handler's own BotonOkClick accepts "tema 2".
        form.BotonOkClick(); // "tema" exists: the window stays
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_THAT(session.dialogs.LastMessage().toStdString(),
                    HasSubstr("Ya existe una materia"));
        form.findChild<QLineEdit*>(QStringLiteral("EditNombreMateria"))->setText("tema 2");
    });
    ExpectReport();
    interchange.ImportQuestions();
    const int subject = session.catalogue.FindSubject("tema 2");
    ASSERT_GE(subject, 0);
    EXPECT_EQ(session.catalogue.subjects[subject].QuestionCount(), 2u);
}

// The handler records both button captions and rejects. Nothing in the data folder may change and
// no subject may appear.
TEST_F(QuestionInterchangeTest, CancellingTheDestinationWritesNothing) {
    const auto before = DataFiles();
    session.dialogs.ExpectFileName(WriteSource("tema.gift", kGift));
    QStringList captions;
    session.dialogs.ExpectExec([&captions](QDialog* window) {
        for (const char* name : {"BotonOk", "BotonCancel"})
            captions << window->findChild<QPushButton*>(QString::fromLatin1(name))->text();
        return int(QDialog::Rejected);
    });
    interchange.ImportQuestions();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Aceptar"), QStringLiteral("Cancelar")}));
    EXPECT_EQ(DataFiles(), before);
    EXPECT_EQ(session.catalogue.SubjectCount(), 0);
}

// A threshold of one byte makes any file large. valueChanged counts only the values set while the
// window is visible. More than 2 such values means the bar moved during the work, not just at the
// start and end, and the last value must be the maximum.
TEST_F(QuestionInterchangeTest, ALargeFileShowsTheProgressBarUpToItsEnd) {
    interchange.SetProgressThreshold(1);
    std::string gift;
    for (int k = 0; k < 600; ++k)
        gift += "Pregunta " + std::to_string(k) + " {=a ~b ~c ~d}\n\n";
    session.dialogs.ExpectFileName(WriteSource("grande.gift", gift));
    ExpectDestination();
    ExpectReport();
    QProgressBar* bar = interchange.ProgressBar();
    int shownValues = 0, last = -1;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        if (bar->window()->isVisible())
            ++shownValues;
        last = value;
    });
    interchange.ImportQuestions();
    EXPECT_GT(shownValues, 2);
    EXPECT_EQ(last, bar->maximum());
    EXPECT_FALSE(bar->window()->isVisible());
    EXPECT_EQ(session.catalogue.subjects[session.catalogue.FindSubject("grande")].QuestionCount(),
              600u);
}

// The worker's reader stops half-way (progress 500 of 1000) until the test lets it go on, so
// the test sees the window at a known point while the event loop runs.
class HalfWayReader {
  public:
    // The returned reader runs on the worker thread. It reports 500 of 1000, blocks until GoOn,
    // and then does the real reading with the same progress callback.
    QuestionInterchange::FileReader Reader() {
        return
            [this](std::string_view bytes, std::string_view name, const ImportProgress& progress) {
                progress(500, 1000);
                goOn_.get_future().wait();
                return ReadQuestionFile(bytes, name, progress);
            };
    }
    // A promise's value can be set only once, and a second set_value throws. released_ makes
    // repeated GoOn calls harmless, since tests call it both from the timer and after
    // ImportQuestions returns.
    void GoOn() {
        if (!released_)
            goOn_.set_value();
        released_ = true;
    }

  private:
    std::promise<void> goOn_;
    bool released_ = false;
};

// How much of `area` in `image` is near `colour`, from 0 to 1.
double ShareOf(const QImage& image, const QRect& area, const QColor& colour) {
    // A pixel counts as near when its red, green and blue differences add up to less than 48. For
    // example, (110,120,100) against (100,100,100) differs by 30 and is near. QRect's bottom and
    // right are inclusive, hence <=.
    int near = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            near += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) <
                    48;
        }
    // An empty area gives 0 rather than dividing by zero.
    return all == 0 ? 0 : double(near) / all;
}

// The worker is held at 500 of 1000 while the event loop paints the window. A screenshot then
// checks that the window really shows a half-filled bar and a readable label, not just that the
// widget values are set.
TEST_F(QuestionInterchangeTest, HalfWayTheProgressWindowIsPaintedWithItsBarAndLabel) {
    interchange.SetProgressThreshold(1);
    HalfWayReader halfWay;
    interchange.SetReader(halfWay.Reader());
    session.dialogs.ExpectFileName(WriteSource("grande.gift", kGift));
    ExpectDestination();
    ExpectReport();

    QDialog* panel = interchange.PanelProgreso();
    QProgressBar* bar = interchange.ProgressBar();
    auto* label = panel->findChild<QLabel*>(QStringLiteral("LabelProgreso"));
    ASSERT_NE(label, nullptr);
    QImage shot;
    bool seen = false;
    // What the screen shows of the window: only what the event loop has painted.
    auto grab = [&] {
        // Grabbing is retried until the window is visible, its bar is at 500 and its native window
        // is exposed. Only then is there anything painted to capture.
        if (!panel->isVisible() || bar->value() != 500 || !panel->windowHandle() ||
            !panel->windowHandle()->isExposed())
            return false;
        shot = panel->windowHandle()->screen()->grabWindow(panel->winId()).toImage();
        const QPoint barAt = bar->mapTo(panel, QPoint(0, 0));
        // At 500 of 1000 the bar's first half is filled. The area checked is its first third,
        // inset 4 px on each side to keep clear of the frame, and more than 30% of it must be in
        // the highlight colour.
        const QRect done(barAt.x() + 4, barAt.y() + 4, bar->width() / 3 - 8, bar->height() - 8);
        return ShareOf(shot, done, bar->palette().color(QPalette::Highlight)) > 0.3;
    };
    // A zero-delay timer fires only once an event loop runs, which happens inside ImportQuestions
    // while the progress window shows. qWaitFor keeps that loop spinning for up to 10 s, and the
    // worker is released afterwards.
    QTimer::singleShot(0, &host, [&] {
        seen = QTest::qWaitFor(grab, 10000);
        halfWay.GoOn();
    });
    interchange.ImportQuestions();
    // Releases the worker in case the timer never did. released_ makes the second call a no-op.
    halfWay.GoOn();

    ASSERT_TRUE(seen) << "the progress window was never painted half-way";
    EXPECT_EQ(label->text(), QStringLiteral("Leyendo \"grande.gift\"..."));
    const QColor background = panel->palette().color(QPalette::Window);
    const QPoint barAt = bar->mapTo(panel, QPoint(0, 0));
    // The bar's far end is still empty; the label's text has ink on the window's colour.
    const QRect rest(barAt.x() + bar->width() * 3 / 4, barAt.y() + 4, bar->width() / 4 - 4,
                     bar->height() - 8);
    EXPECT_LT(ShareOf(shot, rest, bar->palette().color(QPalette::Highlight)), 0.05);
    const QRect text(label->mapTo(panel, QPoint(0, 0)), label->size());
    const double paper = ShareOf(shot, text, background);
    const double ink = ShareOf(shot, text, label->palette().color(QPalette::WindowText));
    EXPECT_GT(paper, 0.5);
    EXPECT_GT(ink, 0.005);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(session.catalogue.subjects[session.catalogue.FindSubject("grande")].QuestionCount(),
              2u);
}

// The click lands while the worker is still held at half-way. GoOn then releases it, so it is not
// left blocked on the promise after the cancel. Nothing may be written and no message shown.
TEST_F(QuestionInterchangeTest, CancelWhileReadingWritesNothing) {
    session.AddSubjectWithQuestions("Historia", 2);
    const auto before = DataFiles();
    interchange.SetProgressThreshold(1);
    HalfWayReader halfWay;
    interchange.SetReader(halfWay.Reader());
    session.dialogs.ExpectFileName(WriteSource("grande.gift", kGift));
    QPushButton* cancel = interchange.PanelProgreso()->findChild<QPushButton*>("BotonCancelar");
    ASSERT_NE(cancel, nullptr);
    bool clicked = false;
    QTimer::singleShot(0, &host, [&] {
        if (interchange.PanelProgreso()->isVisible()) {
            QTest::mouseClick(cancel, Qt::LeftButton);
            clicked = true;
        }
        halfWay.GoOn();
    });
    interchange.ImportQuestions(); // neither the destination nor the report is asked for
    halfWay.GoOn();
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(interchange.PanelProgreso()->isVisible());
    EXPECT_EQ(DataFiles(), before);
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// 2000 new questions make the merge long enough to be interrupted part-way.
TEST_F(QuestionInterchangeTest, CancelHalfWayThroughTheMergeLeavesTheSubjectAsItWas) {
    const int subject = session.AddSubjectWithQuestions("Historia", 2);
    const auto before = DataFiles();
    interchange.SetProgressThreshold(1);
    std::string gift;
    for (int k = 0; k < 2000; ++k)
        gift += "Nueva " + std::to_string(k) + " {=a ~b ~c ~d}\n\n";
    session.dialogs.ExpectFileName(WriteSource("nuevas.gift", gift));
    ExpectDestination([](TFormImportarPreguntas& form) {
        form.findChild<QRadioButton*>(QStringLiteral("CheckerMateriaExistente"))->setChecked(true);
        form.findChild<QComboBox*>(QStringLiteral("ComboMaterias"))->setCurrentIndex(0);
    });
    QProgressBar* bar = interchange.ProgressBar();
    // Set once, so Escape is sent only a single time.
    std::uint32_t countHalfWay = 0;
    // Escape on the window, once some slices have added their questions.
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        // Skips 0 and the maximum, the start and the end, and reacts only while the window shows.
        if (countHalfWay != 0 || value <= 0 || value >= bar->maximum())
            return;
        QDialog* panel = interchange.PanelProgreso();
        if (!panel->isVisible())
            return;
        // Reading the disk here shows questions already written mid-merge (more than the original
        // 2). The final equality then shows that the subject was restored after the cancel, and
        // not just left untouched.
        const Catalogue disk = session.FromDisk();
        if (disk.subjects[subject].QuestionCount() <= 2)
            return; // still reading the file
        countHalfWay = disk.subjects[subject].QuestionCount();
        QTest::keyClick(panel, Qt::Key_Escape);
    });
    interchange.ImportQuestions(); // no error and no report: the user asked for it
    EXPECT_GT(countHalfWay, 2u);
    EXPECT_LT(countHalfWay, 2002u);
    EXPECT_EQ(DataFiles(), before);
    EXPECT_EQ(session.FromDisk().subjects[subject].QuestionCount(), 2u);
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// BotonCopiarClick must put the report's full text, skipped-line notes included, on the system
// clipboard.
TEST_F(QuestionInterchangeTest, TheReportCanBeCopied) {
    session.dialogs.ExpectFileName(WriteSource("t.gift", kGift));
    ExpectDestination();
    session.dialogs.ExpectExec([](QDialog* dialog) {
        auto* form = qobject_cast<TFormInformeImportacion*>(dialog);
        form->BotonCopiarClick();
        return int(QDialog::Accepted);
    });
    interchange.ImportQuestions();
    EXPECT_THAT(QGuiApplication::clipboard()->text().toStdString(),
                HasSubstr("Línea 5: es de verdadero o falso"));
}

// The filter text the save chooser reports, the format it should produce, and the extension that
// must be added to a name typed without one.
struct ExportCase {
    const char* filter;
    QuestionFormat format;
    const char* extension;
};

class ExportTest : public QuestionInterchangeTest,
                   public ::testing::WithParamInterface<ExportCase> {};

// The typed name "salida" has no extension, so the filter's extension is appended. The expected
// bytes come from WriteQuestions over the stored questions, so each case checks which format was
// chosen rather than the exact output of each format.
TEST_P(ExportTest, TheChosenFilterDecidesTheFormatAndTheExtension) {
    const int subject = session.AddSubjectWithQuestions("Historia", 3);
    const fs::path target = source.Path() / "salida";
    session.dialogs.ExpectFileName(QString::fromStdString(target.string()));
    session.dialogs.ExpectSelectedFilter(QString::fromLatin1(GetParam().filter));
    interchange.ExportQuestions(subject);

    const fs::path written = source.Path() / (std::string("salida.") + GetParam().extension);
    ASSERT_TRUE(fs::exists(written));
    const auto stored = ReadSubjectQuestions(PathsOf(session.catalogue, subject), 3);
    ASSERT_TRUE(stored);
    EXPECT_EQ(ReadBytes(written), WriteQuestions(GetParam().format, *stored, "Historia"));
    EXPECT_EQ(
        session.dialogs.LastMessage(),
        QStringLiteral("\nSe han exportado 3 preguntas de la materia \"Historia\" en formato ") +
            QString::fromLatin1(FormatName(GetParam().format)));
}

// One case per export filter, each naming its format and extension.
INSTANTIATE_TEST_SUITE_P(
    Filters, ExportTest,
    ::testing::Values(ExportCase{"GIFT (*.gift)", QuestionFormat::Gift, "gift"},
                      ExportCase{"Aiken (*.txt)", QuestionFormat::Aiken, "txt"},
                      ExportCase{"Moodle XML (*.xml)", QuestionFormat::MoodleXml, "xml"},
                      ExportCase{"CSV (*.csv)", QuestionFormat::Csv, "csv"}));

// The filter chosen, the name typed, and the format expected.
struct TypedNameCase {
    const char* filter;
    const char* typed;
    const char* written; // the file's name
    QuestionFormat format;
};

class TypedNameTest : public QuestionInterchangeTest,
                      public ::testing::WithParamInterface<TypedNameCase> {};

// A typed extension that belongs to a format decides that format, whatever its letter case:
// banco.XML under GIFT is written as Moodle XML. An extension that belongs to none, such as .v2 or
// .tsv, keeps the filter's format and has the filter's extension appended. The .txt cases are
// settled by their own table rows: it stays GIFT or CSV under those filters and becomes Aiken
// under Moodle XML.
TEST_P(TypedNameTest, ATypedExtensionOfAFormatWinsOverTheFilter) {
    const int subject = session.AddSubjectWithQuestions("Historia", 2);
    session.dialogs.ExpectFileName(
        QString::fromStdString((source.Path() / GetParam().typed).string()));
    session.dialogs.ExpectSelectedFilter(QString::fromLatin1(GetParam().filter));
    interchange.ExportQuestions(subject);

    const fs::path written = source.Path() / GetParam().written;
    ASSERT_TRUE(fs::exists(written));
    // Exactly one file, so the name was not written twice under two extensions.
    EXPECT_EQ(std::distance(fs::directory_iterator(source.Path()), fs::directory_iterator()), 1);
    const auto stored = ReadSubjectQuestions(PathsOf(session.catalogue, subject), 2);
    ASSERT_TRUE(stored);
    EXPECT_EQ(ReadBytes(written), WriteQuestions(GetParam().format, *stored, "Historia"));
    EXPECT_TRUE(session.dialogs.LastMessage().endsWith(
        QStringLiteral(" en formato ") + QString::fromLatin1(FormatName(GetParam().format))));
}

// Each row lists the filter, the typed name, the file name written and the expected format.
INSTANTIATE_TEST_SUITE_P(
    Names, TypedNameTest,
    ::testing::Values(
        TypedNameCase{"GIFT (*.gift)", "banco.csv", "banco.csv", QuestionFormat::Csv},
        TypedNameCase{"GIFT (*.gift)", "banco.XML", "banco.XML", QuestionFormat::MoodleXml},
        TypedNameCase{"GIFT (*.gift)", "banco.txt", "banco.txt", QuestionFormat::Gift},
        TypedNameCase{"Aiken (*.txt)", "banco.gift", "banco.gift", QuestionFormat::Gift},
        TypedNameCase{"CSV (*.csv)", "banco.txt", "banco.txt", QuestionFormat::Csv},
        TypedNameCase{"Moodle XML (*.xml)", "banco.txt", "banco.txt", QuestionFormat::Aiken},
        TypedNameCase{"GIFT (*.gift)", "banco.v2", "banco.v2.gift", QuestionFormat::Gift},
        TypedNameCase{"CSV (*.csv)", "notas.tsv", "notas.tsv.csv", QuestionFormat::Csv}));

// A subject whose questions are `records`, written as the editor writes them.
int AddSubjectWithRecords(ListsSession& session, const std::string& name,
                          const std::string& records) {
    EXPECT_TRUE(session.catalogue.AddSubject(name, 0));
    const int subject = session.catalogue.FindSubject(name);
    WriteBytes(session.catalogue.QuestionFile(subject), records);
    EXPECT_TRUE(RebuildIndex(session.catalogue, subject));
    EXPECT_TRUE(session.catalogue.LoadCatalogue());
    return subject;
}

// The first statement begins "ANSWER:" and is left out with a warning. The second question's key
// =b comes out as "ANSWER: b". The Aiken output uses LF line ends and lettered answers.
TEST_F(QuestionInterchangeTest, AikenExportReportsTheQuestionItLeftOut) {
    const int subject = AddSubjectWithRecords(
        session, "Historia",
        "ANSWER: A es la respuesta\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=A\r\n\r\n"
        "Buena\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=b\r\n\r\n");
    session.dialogs.ExpectFileName(QString::fromStdString((source.Path() / "h.txt").string()));
    session.dialogs.ExpectSelectedFilter(QStringLiteral("Aiken (*.txt)"));
    interchange.ExportQuestions(subject);
    EXPECT_EQ(ReadBytes(source.Path() / "h.txt"),
              "Buena\nA) uno\nB) dos\nC) tres\nD) cuatro\nANSWER: b\n\n");
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral(
                  "\nSe ha exportado 1 pregunta de la materia \"Historia\" en formato Aiken.\n\n"
                  "1 pregunta omitida, que Aiken no puede guardar:\n"
                  "Pregunta 1: el enunciado empieza por \"ANSWER:\" y se leería como la "
                  "línea de la solución"));
}

// When every question is left out, no file is created and the message switches to the "ninguna"
// wording.
TEST_F(QuestionInterchangeTest, AnAikenExportOfNothingWritesNoFile) {
    const int subject = AddSubjectWithRecords(
        session, "Historia", "ANSWER: B\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=A\r\n\r\n");
    session.dialogs.ExpectFileName(QString::fromStdString((source.Path() / "h.txt").string()));
    session.dialogs.ExpectSelectedFilter(QStringLiteral("Aiken (*.txt)"));
    interchange.ExportQuestions(subject);
    EXPECT_FALSE(fs::exists(source.Path() / "h.txt"));
    EXPECT_TRUE(session.dialogs.LastMessage().startsWith(QStringLiteral(
        "\nNo se ha exportado ninguna pregunta de la materia \"Historia\" en formato Aiken.\n\n"
        "1 pregunta omitida")));
}

// The import summary must agree in number. The cases give 1 importable with 1 skipped, 1 with none
// skipped, and 2 with 2 skipped. The destination window is rejected each time, so uno.gift can be
// rewritten on every pass without creating a subject.
TEST_F(QuestionInterchangeTest, CountsInTheMessagesReadRightForOne) {
    struct Case {
        std::string gift;
        const char* summary;
    };
    const Case cases[] = {
        {"Q {=a ~b ~c ~d}\n\nV {T}\n", "tiene 1 pregunta que se puede importar; se omitirá 1."},
        {"Q {=a ~b ~c ~d}\n", "tiene 1 pregunta que se puede importar; no se omite ninguna."},
        {"Q {=a ~b ~c ~d}\n\nR {=a ~b ~c ~d}\n\nV {T}\n\nF {F}\n",
         "tiene 2 preguntas que se pueden importar; se omitirán 2."},
    };
    for (const Case& c : cases) {
        session.dialogs.ExpectFileName(WriteSource("uno.gift", c.gift));
        QString summary;
        session.dialogs.ExpectExec([&](QDialog* dialog) {
            summary = dialog->findChild<QLabel*>(QStringLiteral("LabelResumen"))->text();
            return int(QDialog::Rejected);
        });
        interchange.ImportQuestions();
        EXPECT_EQ(summary,
                  QStringLiteral("El archivo \"uno.gift\" (GIFT) ") + QString::fromUtf8(c.summary));
    }
    // The export message must also use the singular for one question.
    const int subject = session.AddSubjectWithQuestions("Historia", 1);
    session.dialogs.ExpectFileName(QString::fromStdString((source.Path() / "h.gift").string()));
    session.dialogs.ExpectSelectedFilter(QStringLiteral("GIFT (*.gift)"));
    interchange.ExportQuestions(subject);
    EXPECT_EQ(
        session.dialogs.LastMessage(),
        QStringLiteral("\nSe ha exportado 1 pregunta de la materia \"Historia\" en formato GIFT"));
}

// Each call goes through both roles, kRoleGuest and 0. Nothing is queued, so any chooser or
// message would show up in the dialogs' record.
TEST_F(QuestionInterchangeTest, OnlyTheAdministratorImportsOrExports) {
    const int subject = session.AddSubjectWithQuestions("Historia", 1);
    for (const int role : {kRoleGuest, 0}) {
        session.role = role;
        interchange.ImportQuestions();
        interchange.ExportQuestions(subject);
    }
    EXPECT_TRUE(session.dialogs.Messages().empty()); // no chooser was asked for either
}

} // namespace
} // namespace vexamo::testing
