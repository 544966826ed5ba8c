// "¿Cómo voy?" over a SQLite learning record in a temporary folder: the forecast or the data
// it still lacks, the check against past tests, the chart's description, and the advice on
// guessing with the exact chances of passing.

#include "learning/TFormComoVoy.h"
#include "learning/ForecastChart.h"
#include "learning/SqliteStore.h"

#include "../../tests/support/FakeSession.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace vexamo {
namespace {

using testing::FakeSession;

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kStart = 1'780'000'000'000; // a morning in 2026

class ComoVoy : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = OpenSqliteStore(session.dir.Path() / "aprendizaje.sqlite");
        ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
        store = std::move(opened.store);
        session.learning = store.get();
        ASSERT_TRUE(session.catalogue.AddSubject("Historia", 0));
        ASSERT_TRUE(session.catalogue.AddSubject("Derecho", 0));
        ASSERT_TRUE(session.catalogue.SetSubjectInExam(60, 0, 0));
        ASSERT_TRUE(session.catalogue.SetSubjectInExam(40, 1, 0));
        session.SignInAs(0, QStringLiteral("Ana"));
    }

    // `count` first-seen answers in one general test, `right` of them right, the rest wrong.
    void Answer(int first, int count, int right, std::int64_t atMs, const std::string& test) {
        std::vector<AnswerRow> rows;
        for (int i = 0; i < count; ++i) {
            AnswerRow row;
            row.id = NewUuid();
            row.user = "Ana";
            row.questionKey = std::string(58, 'a') + std::to_string(100000 + first + i);
            row.subject = i % 2 ? "Derecho" : "Historia";
            row.examType = session.catalogue.examTypes[0].Name();
            row.testId = test;
            row.position = i;
            row.right = 'A';
            row.chosen = i < right ? 'A' : 'B';
            row.mode = LearningMode::General;
            row.answeredAtMs = atMs + i * 1000;
            rows.push_back(row);
        }
        ASSERT_TRUE(store->Record(rows)) << store->ErrorText();
    }

    FakeSession session;
    std::unique_ptr<LearningStore> store;
};

TEST_F(ComoVoy, SaysHowManyAnswersAreStillMissing) {
    Answer(0, 30, 20, kStart, "t1");
    TFormComoVoy form(session);
    form.Prepare(QStringLiteral("Ana"), 0, kStart + kDay);
    const QString text = form.Summary().text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Todavía faltan datos"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("llevas 30. Faltan 70."))) << text.toStdString();
    EXPECT_TRUE(form.Check().text().startsWith(QStringLiteral("Aún no hay")))
        << form.Check().text().toStdString();
}

TEST_F(ComoVoy, ForecastsTheMarkAndTheChanceOfPassing) {
    // 200 first seen, 150 right and 50 wrong: net 0.75 − 0.25/3 per question, about 6.7.
    Answer(0, 100, 75, kStart, "t1");
    Answer(100, 100, 75, kStart + 8 * kDay, "t2");
    TFormComoVoy form(session);
    form.Prepare(QStringLiteral("Ana"), 0, kStart + 10 * kDay);
    const QString text = form.Summary().text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Nota prevista en un examen de 100 preguntas: 6,")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Probabilidad de llegar a un 5,00: ")))
        << text.toStdString();
    // The first test had nothing before it; the second's forecast came from the first.
    EXPECT_EQ(form.Check().text(),
              QStringLiteral("De tus 1 tests generales de este tipo con previsión, 1 quedaron "
                             "dentro de su intervalo del 80 %."));
    // A higher pass mark is less likely.
    const QString at5 = text.section(QStringLiteral(": "), -1);
    form.PassMark().setValue(8.5);
    const QString at85 = form.Summary().text().section(QStringLiteral(": "), -1);
    EXPECT_NE(at5, at85);
    EXPECT_TRUE(form.Summary().text().contains(QStringLiteral("un 8,50: ")));
    // The chart: week 1 from the first test alone (100 answers), week 2 from both.
    ASSERT_EQ(form.Chart().Points().size(), 2u);
    EXPECT_TRUE(form.Chart().accessibleDescription().startsWith(QStringLiteral("semana 1: 6,")))
        << form.Chart().accessibleDescription().toStdString();
    EXPECT_EQ(form.Chart().accessibleName(), QStringLiteral("Previsión por semanas"));
}

TEST_F(ComoVoy, WithoutARecordSaysSo) {
    session.learning = nullptr;
    TFormComoVoy form(session);
    form.Prepare(QStringLiteral("Ana"), 0, kStart);
    EXPECT_TRUE(form.Summary().text().startsWith(
        QStringLiteral("El registro de aprendizaje no está disponible")));
    EXPECT_TRUE(form.Chart().Points().empty());
}

TEST_F(ComoVoy, GuessTableFollowsThePenalty) {
    TFormComoVoy form(session);
    form.Prepare(QStringLiteral("Ana"), 0, kStart);
    QTableWidget& table = form.GuessTable();
    ASSERT_EQ(table.rowCount(), 7);
    auto cell = [&](int r, int c) { return table.item(r, c)->text(); };
    // Four answers, N = 3: blind 0,000 "No"; one ruled out +0,111 "Sí".
    EXPECT_EQ(cell(0, 3), QStringLiteral("0,000"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("No"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("0,111"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("Sí"));
    form.Divisor().setValue(2); // harsher: one ruled out is now 1/3 − 2/3 · 1/2 = 0
    EXPECT_EQ(cell(1, 3), QStringLiteral("0,000"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("No"));
}

TEST_F(ComoVoy, ChancesOfPassingForEachWayOfAnswering) {
    // 100 questions, four answers, N = 3, a 5 to pass: 52 sure, 20 with one ruled out, 28 blind.
    TFormComoVoy form(session);
    form.Prepare(QStringLiteral("Ana"), 0, kStart);
    form.Sure().setValue(52);
    form.Doubtful(1).setValue(20);
    form.Doubtful(0).setValue(28);
    const QString text = form.Choices().text();
    EXPECT_TRUE(text.contains(QStringLiteral("Solo las seguras: 100,0 %"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("También las de 1 descartada: 94,0 %")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Todas: 84,6 %"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Lo mejor: Solo las seguras."))) << text.toStdString();
    EXPECT_FALSE(form.Doubtful(3).isEnabled());
    form.Answers().setCurrentIndex(1); // five answers
    EXPECT_TRUE(form.Doubtful(3).isEnabled());
}

} // namespace
} // namespace vexamo
