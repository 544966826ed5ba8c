/*
 * Drives the CSV import through QuestionInterchange with a fake session whose dialogs are
 * scripted. Each test sets up a source file name and the windows it expects, runs ImportQuestions,
 * then checks the catalogue, the new subject's question file and the report. The column window is
 * exercised by changing its combos, separator and encoding and reading back the count it shows.
 * Files whose titles name every needed column, or match a choice stored earlier, are expected to
 * skip that window and go straight to the destination and report windows.
 */
#include "interchange/TFormColumnasCsv.h"

#include "bank/FakeSession.h"
#include "interchange/QuestionInterchange.h"
#include "interchange/TFormImportarPreguntas.h"
#include "interchange/TFormInformeImportacion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace vexamo::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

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

class ColumnWindowTest : public ::testing::Test {
  protected:
    // The exam-type callback is a constant 0; no test here imports from the included list.
    ColumnWindowTest() : interchange(session, &host, [] { return 0; }) {}

    // The bytes are written unchanged into the temporary folder, and the path goes to the fake
    // file chooser. The file's base name becomes the new subject's name, as QuestionsOf("banco")
    // shows after banco.csv is imported.
    QString WriteSource(const std::string& name, const std::string& bytes) {
        const fs::path file = source.Path() / name;
        WriteBytes(file, bytes);
        return QString::fromStdString(file.string());
    }
    // The column window, driven by `drive`, which accepts it or not.
    void ExpectColumnWindow(std::function<void(TFormColumnasCsv&)> drive) {
        session.dialogs.ExpectExec([drive](QDialog* dialog) {
            auto* form = qobject_cast<TFormColumnasCsv*>(dialog);
            EXPECT_NE(form, nullptr) << "the column window was expected";
            // If another window opens instead, the expectation fails and the window is answered as
            // cancelled, so the test does not dereference a null form.
            if (!form) return int(QDialog::Rejected);
            // The result is set to Rejected before `drive` runs, so a drive that neither accepts
            // nor rejects still counts as cancelled; the return then hands back whatever
            // BotonAceptarClick or reject() left.
            form->setResult(QDialog::Rejected);
            drive(*form);
            return form->result();
        });
    }
    // The destination window is accepted as proposed, and the report's text is kept in `report`
    // for the checks after the import.
    void ExpectDestinationAndReport() {
        session.dialogs.ExpectExec([](QDialog* dialog) {
            auto* form = qobject_cast<TFormImportarPreguntas*>(dialog);
            EXPECT_NE(form, nullptr) << "the destination window was expected";
            if (!form) return int(QDialog::Rejected);
            form->BotonOkClick();
            return form->result();
        });
        session.dialogs.ExpectExec([this](QDialog* dialog) {
            auto* form = qobject_cast<TFormInformeImportacion*>(dialog);
            EXPECT_NE(form, nullptr) << "the report was expected";
            if (form) report = form->ReportText();
            return int(QDialog::Accepted);
        });
    }
    // Gives -1 when no subject has that name, which keeps a failed import apart from an empty
    // subject.
    int QuestionsOf(const std::string& subject) {
        const int s = session.catalogue.FindSubject(subject);
        return s < 0 ? -1 : static_cast<int>(session.catalogue.subjects[s].QuestionCount());
    }

    FakeSession session;
    TempDir source;
    QWidget host;
    QuestionInterchange interchange;
    QString report;
};

// The count label holds the summary of what will be imported and skipped, and the reason each line
// is skipped.
QString CountText(TFormColumnasCsv& form) {
    return form.findChild<QLabel*>(QStringLiteral("LabelCuenta"))->text();
}

TEST_F(ColumnWindowTest,
       AFileWithoutTitlesIsImportedAsTheWindowIsSetAndTheCountFollowsEveryChoice) {
    // The file has no title row and uses semicolons and Windows-1252, so nothing can be matched by
    // name and the column window must open.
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
        form.ColumnCombo(8)->setCurrentIndex(
            form.ColumnCombo(8)->findText(QStringLiteral("Correcta")));
        // A role is held by one column at a time, so giving column 8 the key takes it off column
        // 7. Column 8 holds the explanations, which are not keys, so no row reads and Aceptar is
        // disabled.
        EXPECT_EQ(form.ColumnCombo(7)->currentText(), QStringLiteral("No importar"));
        EXPECT_EQ(form.QuestionsToImport(), 0);
        EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("BotonAceptar"))->isEnabled());
        // Without a key column at all the count says what is missing.
        form.ColumnCombo(8)->setCurrentIndex(0);
        EXPECT_THAT(CountText(form).toStdString(), HasSubstr("respuesta correcta"));
        form.ColumnCombo(7)->setCurrentIndex(
            form.ColumnCombo(7)->findText(QStringLiteral("Correcta")));
        EXPECT_EQ(form.QuestionsToImport(), 3);

        // Another separator reads one column a row; the encoding forced to UTF-8 marks the
        // accented letters, which our records cannot hold.
        auto* separator = form.findChild<QComboBox*>(QStringLiteral("ComboSeparador"));
        // With the other separator no semicolon splits the rows, so each row stays one column and
        // no statement or answers can be placed.
        separator->setCurrentIndex(1);
        EXPECT_EQ(table->columnCount(), 1);
        EXPECT_EQ(form.QuestionsToImport(), 0);
        separator->setCurrentIndex(0);
        EXPECT_EQ(table->columnCount(), 9);
        auto* encoding = form.findChild<QComboBox*>(QStringLiteral("ComboCodificacion"));
        // The bytes are Windows-1252, not valid UTF-8. Read as UTF-8, the accented bytes become
        // replacement characters, which the count names by their code point.
        encoding->setCurrentIndex(1);
        EXPECT_THAT(CountText(form).toStdString(), HasSubstr("U+FFFD"));
        encoding->setCurrentIndex(0);
        EXPECT_EQ(form.QuestionsToImport(), 3);
        form.ColumnCombo(2)->setCurrentIndex(
            form.ColumnCombo(2)->findText(QStringLiteral("Enunciado")));
        form.BotonAceptarClick();
    });
    ExpectDestinationAndReport();
    interchange.ImportQuestions();

    // Three of the four rows are written. A record is the statement, four answers, "=" with the
    // key letter, and an empty line, all ending in CRLF and in single-byte form.
    ASSERT_EQ(QuestionsOf("banco"), 3);
    const int subject = session.catalogue.FindSubject("banco");
    const std::string first =
        "\xBF"
        "Capital de Per\xFA?\r\nQuito\r\nLima\r\nBogot\xE1\r\nCaracas\r\n=B\r\n\r\n";
    EXPECT_EQ(ReadBytes(session.catalogue.QuestionFile(subject)).substr(0, first.size()), first);
    // The report keeps the skipped line's reason, capitalised.
    EXPECT_THAT(report.toStdString(), HasSubstr("Línea 4: no tiene respuesta correcta"));
    // Nothing to know a file without titles by: nothing is remembered.
    EXPECT_FALSE(fs::exists(session.dir.Path() / kCsvColumnsFileName));
}

TEST_F(ColumnWindowTest, TheChoiceIsRememberedForTheNextFileWithTheSameTitles) {
    session.dialogs.ExpectFileName(WriteSource("uno.csv", kTwoStatements));
    ExpectColumnWindow([](TFormColumnasCsv& form) {
        // The titles leave two columns that could be the statement, and the window names both.
        EXPECT_THAT(form.findChild<QLabel*>(QStringLiteral("LabelDuda"))->text().toStdString(),
                    HasSubstr("\"Pregunta\" y \"Enunciado\""));
        EXPECT_TRUE(form.findChild<QCheckBox*>(QStringLiteral("CheckTitulos"))->isChecked());
        // The rows already tell the numbering from the statement.
        EXPECT_EQ(form.ColumnCombo(0)->currentText(), QStringLiteral("No importar"));
        EXPECT_EQ(form.ColumnCombo(1)->currentText(), QStringLiteral("Enunciado"));
        EXPECT_EQ(form.QuestionsToImport(), 2);
        // Taking the numbering as the statement still reads the rows; the administrator
        // does it, and that is what is remembered.
        form.ColumnCombo(0)->setCurrentIndex(
            form.ColumnCombo(0)->findText(QStringLiteral("Enunciado")));
        // Moving Enunciado to column 0 takes it off column 1, as with the key above; moving it
        // back restores the proposal before accepting.
        EXPECT_EQ(form.ColumnCombo(1)->currentText(), QStringLiteral("No importar"));
        form.ColumnCombo(1)->setCurrentIndex(
            form.ColumnCombo(1)->findText(QStringLiteral("Enunciado")));
        form.BotonAceptarClick();
    });
    ExpectDestinationAndReport();
    interchange.ImportQuestions();
    EXPECT_EQ(QuestionsOf("uno"), 2);
    // Accepting a file with a title row stores the column choice in the session folder, under
    // those titles.
    EXPECT_TRUE(fs::exists(session.dir.Path() / kCsvColumnsFileName));

    // Same titles, other rows: no window this time.
    session.dialogs.ExpectFileName(
        WriteSource("dos.csv", "Pregunta,Enunciado,Opción A,Opción B,Opción C,Opción D,Correcta\n"
                               "7,¿Río de Egipto?,Nilo,Ebro,Sena,Volga,Nilo\n"));
    // Only the destination and report windows are expected this time, because the stored choice
    // matches the titles.
    ExpectDestinationAndReport();
    interchange.ImportQuestions();
    ASSERT_EQ(QuestionsOf("dos"), 1);
    // The key is given as the answer text, which matches the first answer and is written as =A.
    // The UTF-8 source ends up in the same single-byte form as the Windows-1252 file.
    EXPECT_EQ(ReadBytes(session.catalogue.QuestionFile(session.catalogue.FindSubject("dos"))),
              std::string("\xBFR\xED"
                          "o de Egipto?\r\nNilo\r\nEbro\r\nSena\r\nVolga\r\n=A\r\n\r\n"));
}

// A .txt file also goes through the column window. Rejecting it must leave no subject and show no
// message.
TEST_F(ColumnWindowTest, CancellingTheColumnWindowImportsNothing) {
    session.dialogs.ExpectFileName(WriteSource("banco.txt", kWithoutTitles));
    ExpectColumnWindow([](TFormColumnasCsv& form) { form.reject(); });
    interchange.ImportQuestions();
    EXPECT_EQ(session.catalogue.SubjectCount(), 0);
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// Every needed column is known by its title, so no window opens. ID, Tema, Fecha and Explicación
// are left out, and the Fecha column between answers B and C does not shift the answers. The key
// "Lima" is matched to the second answer and written as =B.
TEST_F(ColumnWindowTest, TitlesThatSayItAllImportWithoutTheWindowLeavingTheOtherColumnsOut) {
    session.dialogs.ExpectFileName(WriteSource(
        "hoja.csv",
        "ID;Tema;PREGUNTA;RESPUESTA_A;RESPUESTA_B;Fecha;RESPUESTA_C;RESPUESTA_D;SOLUCIÓN;"
        "Explicación\n"
        "1;Geografía;¿Capital de Perú?;Quito;Lima;2024-05-01;Bogotá;Caracas;Lima;Es Lima\n"));
    ExpectDestinationAndReport();
    interchange.ImportQuestions();
    ASSERT_EQ(QuestionsOf("hoja"), 1);
    EXPECT_EQ(
        ReadBytes(session.catalogue.QuestionFile(session.catalogue.FindSubject("hoja"))),
        std::string("\xBF"
                    "Capital de Per\xFA?\r\nQuito\r\nLima\r\nBogot\xE1\r\nCaracas\r\n=B\r\n\r\n"));
}

} // namespace
} // namespace vexamo::testing
