// The "Puntos débiles" window over a real SQLite record and a real bank in a temporary folder:
// its messages when there is nothing to show, the table, the chart and the list, the export,
// the request for a test of the questions failed most, and its opening from the history window.

#include "learning/TFormPuntosDebiles.h"
#include "learning/TFormPuntosDebilesChart.h"

#include "bank/SubjectFiles.h"
#include "learning/SqliteStore.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"
#include "users/TFormHistorial.h"
#include "users/TFormPerfilUsuario.h"

#include "FakeSession.h"

#include "../../tests/support/LearningStores.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace vexamo {
namespace {

using testing::FakeSession;

// A fixed clock for the whole suite, so that "the last 30 days" covers the same rows on every run.
constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kNow = 1'790'000'000'000;

// Reports a missing child by its object name instead of only failing on a null pointer later.
template <class T> T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Missing cells become empty strings, so a whole row can be compared as one list.
QStringList RowTexts(QTableWidget* table, int row) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return texts;
}

// Every question has four options with A right; the statement is stored in Windows-1252, as the
// bank holds it.
QuestionRecord Question(const std::string& statement) {
    return {Utf8ToCp1252(statement), {"uno", "dos", "tres", "cuatro"}, "A"};
}

// The key is computed from the record a question would have in the bank, so answers and bank
// questions match by key, and a statement that is never put in a bank ("¿Borrada?") still gets
// one.
std::string KeyOf(const std::string& statement) {
    return KeyText(KeyOfQuestion(BuildQuestionRecord(Question(statement))));
}

class WeakPointsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The record lives in the session's temporary folder, so each test starts from an empty
        // record.
        auto opened = OpenSqliteStore(session.dir.Path() / "Vexamo aprendizaje.sqlite");
        ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
        store = std::move(opened.store);
        session.learning = store.get();
        session.SignInAs(0, QStringLiteral("Ana"));
        // The clock is fixed before the user is prepared, so nothing is ever computed with the
        // system clock.
        form.SetClock([] { return kNow; });
        form.PrepareUser("Ana");
    }

    // Adds the subject, writes its question file, rebuilds its index, reloads the catalogue and
    // makes the exam type given last (here 0, "Examen general") draw `drawn` questions from it.
    void MakeSubject(const std::string& name, const std::vector<std::string>& statements,
                     int drawn) {
        Catalogue& c = session.catalogue;
        const std::string cp = Utf8ToCp1252(name);
        ASSERT_TRUE(c.AddSubject(cp, 0)) << c.ErrorString();
        const int subject = c.FindSubject(cp);
        std::string bytes;
        for (const std::string& s : statements)
            bytes += BuildQuestionRecord(Question(s));
        ASSERT_TRUE(WriteFileAtomically(PathsOf(c, subject).questionFile, bytes, kHiddenFileMode));
        ASSERT_TRUE(RebuildIndex(c, subject));
        ASSERT_TRUE(c.LoadCatalogue());
        ASSERT_TRUE(c.SetSubjectInExam(drawn, subject, 0));
    }

    // An answer of Ana's to the question with this statement, `daysAgo` days ago.
    void Answer(const std::string& subject, const std::string& statement, int number, bool right,
                int daysAgo = 1, const std::string& user = "Ana") {
        AnswerRow row;
        row.id = NewUuid();
        row.user = Utf8ToCp1252(user);
        row.questionKey = KeyOf(statement);
        row.subject = Utf8ToCp1252(subject);
        // Every answer is recorded under the first exam type; the window picks rows by subject,
        // not by this name.
        row.examType = "Examen general";
        row.questionNumber = number;
        row.testId = NewUuid();
        row.right = 'A';
        // The right option is always A, so B marks a failure.
        row.chosen = right ? 'A' : 'B';
        // Adding a growing number of milliseconds gives every row its own time and makes later
        // calls later, which decides the order of the failed list when days coincide.
        row.answeredAtMs = kNow - daysAgo * kDay + static_cast<std::int64_t>(++clock_);
        ASSERT_TRUE(store->Record(std::span(&row, 1))) << store->ErrorText();
    }

    // Constitución drawn 20: 3 of 5 right (loss 8); Inglés drawn 2: 0 of 2 right (loss 2);
    // Informática drawn 4, never answered. "¿Artículo 2?" failed twice, "Which?" once, and a
    // question no longer in the bank once.
    void Fill() {
        // Ana's figures: Constitución 3 of 5 right, (1 − 3/5) × 20 = 8 points; recent (days 2, 2,
        // 1) 2 of 3, earlier (day 40) 1 of 2. Inglés 1 of 3 right, all recent, (1 − 1/3) × 2 ≈ 1.3
        // points.
        MakeSubject("Constitución", {"¿Artículo 1?", "¿Artículo 2?", "¿Artículo 3?"}, 20);
        MakeSubject("Inglés", {"Which?", "What?"}, 2);
        MakeSubject("Informática", {"¿Bit?"}, 4);
        Answer("Constitución", "¿Artículo 1?", 0, true, 40);
        Answer("Constitución", "¿Artículo 2?", 1, false, 40);
        Answer("Constitución", "¿Artículo 3?", 2, true, 2);
        Answer("Constitución", "¿Artículo 1?", 0, true, 2);
        Answer("Constitución", "¿Artículo 2?", 1, false, 1);
        Answer("Inglés", "Which?", 0, false, 1);
        Answer("Inglés", "¿Borrada?", 7, true, 3);
        Answer("Inglés", "¿Borrada?", 7, false, 2);
        // Recorded only to prove that the window reads Ana's rows and nobody else's.
        Answer("Constitución", "¿Artículo 3?", 2, false, 1, "Luis"); // another user's
    }

    QString Message() { return form.Message(); }
    QTableWidget* Table() { return Child<QTableWidget>(&form, "TablaMaterias"); }
    QTableWidget* Failed() { return Child<QTableWidget>(&form, "ListaFalladas"); }
    QPushButton* Button(const char* name) { return Child<QPushButton>(&form, name); }

    FakeSession session;
    std::unique_ptr<LearningStore> store;
    TFormPuntosDebiles form{session};
    int clock_ = 0;
};

TEST_F(WeakPointsWindow, SaysWhyThereIsNothingToShowInsteadOfAnEmptyTable) {
    MakeSubject("Historia", {"¿Cuándo?"}, 10);
    ASSERT_TRUE(session.catalogue.AddExamType("Sin materias"));
    // The reason and the name given here reappear in the expected message for the unreadable
    // record.
    testing::DeadStore unreadable("disco no disponible", "SQLite: /datos/aprendizaje.sqlite");

    enum Store { None, Sqlite, Unreadable };
    struct Case {
        const char* label;
        Store store;
        std::string user;
        int examType;
        QString message;
    } const cases[] = {
        {"sin registro", None, "Ana", 0,
         QStringLiteral("El registro de respuestas no está disponible en esta sesión, así que no "
                        "hay puntos débiles que mostrar.")},
        {"sin respuestas", Sqlite, "Ana", 0,
         QStringLiteral("Todavía no hay respuestas de \"Ana\" en las materias del examen "
                        "\"Examen general\".\nLos puntos débiles aparecen en cuanto se hace "
                        "algún test.")},
        {"sin materias", Sqlite, "Ana", 1,
         QStringLiteral("El examen \"Sin materias\" no incluye ninguna materia.")},
        {"sin usuario", Sqlite, "", 0, QStringLiteral("No hay ningún usuario elegido.")},
        {"ilegible", Unreadable, "Ana", 0,
         QStringLiteral("No se han podido leer las respuestas de \"Ana\" (SQLite: "
                        "/datos/aprendizaje.sqlite):\ndisco no disponible")},
    };
    // Luis's answer makes the record non-empty, so the "sin respuestas" case shows that only Ana's
    // answers are looked for.
    Answer("Historia", "¿Cuándo?", 0, false, 1, "Luis"); // someone else's answers do not count
    form.show();
    // Each case changes the record, the user and the exam type, and expects the message in place
    // of the table, with the test button disabled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        session.learning = c.store == Sqlite       ? store.get()
                           : c.store == Unreadable ? &unreadable
                                                   : nullptr;
        form.PrepareUser(c.user);
        form.FormShow();
        // Index 1 is "Sin materias", added above with no subject in it.
        Child<QComboBox>(&form, "ComboExamenes")->setCurrentIndex(c.examType);
        form.Refresh();
        EXPECT_EQ(Message(), c.message);
        EXPECT_TRUE(Child<QLabel>(&form, "LabelMensaje")->isVisible());
        EXPECT_FALSE(Table()->isVisible());
        EXPECT_EQ(Table()->rowCount(), 0);
        // Export stays enabled even when the record cannot be read; the click then reports the
        // error.
        EXPECT_EQ(Button("BotonExportarRespuestas")->isEnabled(),
                  c.store != None && !c.user.empty());
        EXPECT_FALSE(Button("BotonTestFalladas")->isEnabled());
    }
    // None of the messages above comes as a dialog; they are all shown inside the window.
    EXPECT_TRUE(session.dialogs.Messages().empty());

    // The export of a record that cannot be read says so, and asks for no file.
    Button("BotonExportarRespuestas")->click();
    // The last case left the unreadable record in place; the export's message names the error but
    // not the record.
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nNo se han podido leer las respuestas de \"Ana\":\ndisco no "
                             "disponible"));
}

TEST_F(WeakPointsWindow, AMessageReplacesFiguresShownBefore) {
    Fill();
    form.show();
    // Showing the window fills it, with no call to Refresh.
    ASSERT_EQ(Table()->rowCount(), 3);
    // Taking the record away must clear every figure shown before, not only put the message on
    // top.
    session.learning = nullptr;
    form.Refresh();
    EXPECT_FALSE(Message().isEmpty());
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_EQ(Failed()->rowCount(), 0);
    EXPECT_TRUE(form.Chart().Bars().empty());
    EXPECT_EQ(form.Chart().accessibleDescription(), QStringLiteral("sin datos"));
    EXPECT_EQ(form.Report().answers, 0);
}

TEST_F(WeakPointsWindow, TheTableRanksSubjectsByThePointsTheyAreExpectedToCost) {
    Fill();
    form.show();
    EXPECT_EQ(Message(), QString());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Puntos débiles de Ana"));
    ASSERT_EQ(Table()->rowCount(), 3);
    // 3 of 5 right: 60 %, Wilson 23,1 % – 88,2 %; 2 of 3 in the last 30 days, 1 of 2 before.
    EXPECT_EQ(RowTexts(Table(), 0), (QStringList{"Constitución", "8,0", "20", "5", "60 %",
                                                 "23 % – 88 %", "67 % (3)", "50 % (2)"}));
    // The answer to a question gone from the bank still counts for its subject.
    EXPECT_EQ(RowTexts(Table(), 1),
              (QStringList{"Inglés", "1,3", "2", "3", "33 %", "6 % – 79 %", "33 % (3)", "—"}));
    // A subject without answers has no loss and goes last, whatever its draw.
    EXPECT_EQ(RowTexts(Table(), 2),
              (QStringList{"Informática", "—", "4", "0", "—", "—", "—", "—"}));

    // The chart: one bar per subject in the same order, named and described for a screen reader.
    const WeakPointsChart& chart = form.Chart();
    EXPECT_EQ(chart.accessibleName(), QStringLiteral("Puntos perdidos esperados por materia"));
    ASSERT_EQ(chart.Bars().size(), 3u);
    EXPECT_DOUBLE_EQ(chart.Bars()[0].value, 8.0);
    // The spoken parts of the bars joined by "; ", in the table's order.
    EXPECT_EQ(chart.accessibleDescription(),
              QStringLiteral("Constitución: 8,0 puntos perdidos de 20, acierto 60 % (de 23 % a "
                             "88 %) en 5 respuestas; Inglés: 1,3 puntos perdidos de 2, acierto "
                             "33 % (de 6 % a 79 %) en 3 respuestas; Informática: sin respuestas"));
}

TEST_F(WeakPointsWindow, TheChartDrawsTheLongerBarForTheLargerLoss) {
    Fill();
    form.show();
    WeakPointsChart& chart = form.Chart();
    // At 90 pixels high, each of the 3 rows gets min(18, (90 − 8) / 3) = 18 pixels, so the sampled
    // rows start at 4, 22 and 40.
    chart.resize(400, 90);
    const QImage image = chart.grab().toImage();
    // Teal pixels in the first and second bar's rows (18 pixels each, from 4 down).
    auto teal = [&](int row) {
        int count = 0;
        const int y = 4 + 18 * row + 9;
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == QColor(0, 128, 128) ? 1 : 0;
        return count;
    };
    EXPECT_GT(teal(0), 0);
    // Lengths are proportional to 8.0 and about 1.3 on the same span, about six to one, so the
    // check holds for any font.
    EXPECT_GT(teal(0), 3 * teal(1)); // 8,0 against 1,3 points
    // Informática has no loss, so its bar has zero length and no teal is drawn.
    EXPECT_EQ(teal(2), 0);           // no answers, no bar
}

TEST_F(WeakPointsWindow, TheQuestionsFailedMostShowTheirStatementAndHowOften) {
    Fill();
    form.show();
    ASSERT_EQ(Failed()->rowCount(), 3);
    // Ranked by failures, then by the latest failure: "Which?" (failed a day ago) comes before the
    // deleted question (failed two days ago), both with one failure.
    EXPECT_EQ(RowTexts(Failed(), 0), (QStringList{"2 de 2", "Constitución", "¿Artículo 2?"}));
    EXPECT_EQ(RowTexts(Failed(), 1),
              (QStringList{"1 de 1", "Inglés", "Which?"})); // failed a day ago
    // The deleted question still counts under the subject of its latest row, shown with a
    // placeholder for its statement.
    EXPECT_EQ(
        RowTexts(Failed(), 2),
        (QStringList{"1 de 2", "Inglés", "(esta pregunta ya no está en el banco de preguntas)"}));
}

TEST_F(WeakPointsWindow, ChoosingAnotherExamTypeShowsItsSubjects) {
    Fill();
    ASSERT_TRUE(session.catalogue.AddExamType(Utf8ToCp1252("Solo inglés")));
    // The second exam type draws 10 questions from Inglés only.
    ASSERT_TRUE(session.catalogue.SetSubjectInExam(
        10, session.catalogue.FindSubject(Utf8ToCp1252("Inglés")), 1));
    form.show();
    ASSERT_EQ(Table()->rowCount(), 3);
    Child<QComboBox>(&form, "ComboExamenes")->setCurrentIndex(1);
    ASSERT_EQ(Table()->rowCount(), 1);
    EXPECT_EQ(RowTexts(Table(), 0).constFirst(), QStringLiteral("Inglés"));
    // (1 − 1/3) × 10 = 6.67, shown with a decimal comma.
    EXPECT_EQ(RowTexts(Table(), 0)[1], QStringLiteral("6,7")); // 2/3 × 10
    // Only Inglés rows are read for this exam type, so Constitución's failed question drops out of
    // the list.
    EXPECT_EQ(Failed()->rowCount(), 2);
    // Opened again, it keeps the exam type chosen.
    form.hide();
    form.show();
    EXPECT_EQ(Child<QComboBox>(&form, "ComboExamenes")->currentText(),
              QStringLiteral("Solo inglés"));
    EXPECT_EQ(Table()->rowCount(), 1);
}

TEST_F(WeakPointsWindow, ExportWritesEveryRowOfTheUserAsCsv) {
    Fill();
    form.show();
    const std::filesystem::path chosen = session.dir.Path() / "mis respuestas";
    session.dialogs.ExpectFileName(QString::fromStdString(chosen.string()));
    Button("BotonExportarRespuestas")->click();

    std::vector<AnswerRow> rows;
    // Eight rows: the nine Fill records minus Luis's.
    ASSERT_TRUE(store->Rows(RowQuery{"Ana", {}, INT64_MIN}, rows));
    ASSERT_EQ(rows.size(), 8u);
    // The window adds ".csv" to a name given without an extension.
    const std::filesystem::path written = session.dir.Path() / "mis respuestas.csv";
    EXPECT_EQ(ReadWholeFile(written), AnswersCsv(rows));
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nSe han exportado 8 respuestas a \"") +
                  QString::fromStdString(written.string()) + QStringLiteral("\""));

    // Cancelled: nothing written, nothing said.
    session.dialogs.ClearMessages();
    // An empty file name stands for a cancelled file chooser.
    session.dialogs.ExpectFileName(QString());
    Button("BotonExportarRespuestas")->click();
    EXPECT_TRUE(session.dialogs.Messages().empty());

    // A folder that does not exist: an error naming the file.
    const std::filesystem::path nowhere = session.dir.Path() / "no existe" / "r.csv";
    session.dialogs.ExpectFileName(QString::fromStdString(nowhere.string()));
    Button("BotonExportarRespuestas")->click();
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(session.dialogs.LastMessage().contains(QString::fromStdString(nowhere.string())));
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(WeakPointsWindow, AUserWithoutAnswersHasNothingToExport) {
    MakeSubject("Historia", {"¿Cuándo?"}, 10);
    form.show();
    // No file name is expected here, so a file chooser coming up would show as a failure of the
    // fake dialogs.
    Button("BotonExportarRespuestas")->click(); // no file chooser comes
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nTodavía no hay respuestas de \"Ana\" que exportar."));
}

TEST_F(WeakPointsWindow, TheTestButtonAsksForExactlyTheFailedQuestionsStillInTheBank) {
    Fill();
    form.show();
    // No slot is connected yet, so the button stays hidden.
    EXPECT_FALSE(Button("BotonTestFalladas")->isVisible()); // nobody would start the test

    QSignalSpy requests(&form, &TFormPuntosDebiles::TestOfMostFailedRequested);
    QStringList received;
    QObject::connect(&form, &TFormPuntosDebiles::TestOfMostFailedRequested,
                     [&](const QStringList& keys) { received = keys; });
    // The button's visibility is checked again on Refresh, once a listener is connected.
    form.Refresh();
    ASSERT_TRUE(Button("BotonTestFalladas")->isVisible());
    ASSERT_TRUE(Button("BotonTestFalladas")->isEnabled());
    Button("BotonTestFalladas")->click();
    ASSERT_EQ(requests.count(), 1);
    // Only the two failed questions still in the bank, most failed first; the deleted question is
    // left out.
    EXPECT_EQ(received, (QStringList{QString::fromStdString(KeyOf("¿Artículo 2?")),
                                     QString::fromStdString(KeyOf("Which?"))}));
    // Asking for the test closes the window as accepted.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// ---- Opened from the history window ----

class HistoryOpensWeakPoints : public WeakPointsWindow {
  protected:
    void SetUp() override {
        WeakPointsWindow::SetUp();
        // Ana and Luis become the users at indexes 1 and 2, after the administrator.
        session.users.CreateUsersFile(session.dir.Path() / kUsersFileName, "jefe");
        ASSERT_EQ(session.users.AddUser("Ana", "a"), 1);
        ASSERT_EQ(session.users.AddUser("Luis", "l"), 2);
    }
    TFormPerfilUsuario perfil{session.users, session.dialogs};
    TFormHistorial history{session.users, session.dialogs, perfil};
};

TEST_F(HistoryOpensWeakPoints, TheButtonOpensTheWindowForTheUserShown) {
    auto* button = Child<QPushButton>(&history, "BotonPuntosDebiles");
    ASSERT_TRUE(history.PrepareOwnHistory(QStringLiteral("Luis")));
    history.show();
    // While no weak-points window is set, the history window hides the button.
    EXPECT_FALSE(button->isVisible()); // no window to open: the history is as it always was

    history.SetPuntosDebiles(&form);
    EXPECT_TRUE(button->isVisible());
    struct Case {
        const char* label;
        bool management;
        int row;
        std::string user;
    } const cases[] = {{"own", false, -1, "Luis"},
                       {"management", true, 0, "Ana"},
                       {"management", true, 1, "Luis"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.management) {
            ASSERT_TRUE(history.PrepareManagement());
            Child<QListWidget>(&history, "ListaUsuarios")->setCurrentRow(c.row);
        }
        QDialog* opened = nullptr;
        // The fake dialogs run this instead of a real modal loop and return Rejected, so the click
        // returns at once.
        session.dialogs.ExpectExec([&](QDialog* dialog) {
            opened = dialog;
            return int(QDialog::Rejected);
        });
        button->click();
        EXPECT_EQ(opened, &form);
        EXPECT_EQ(form.User(), c.user);
    }
}

} // namespace
} // namespace vexamo
