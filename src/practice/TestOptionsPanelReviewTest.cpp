// "Repaso del día" from the options panel: the check box and its fields, what is due shown as
// the user, the exam type and the mode change, the test it starts and the settings kept per user.

#include "bank/SubjectListsPanel.h"
#include "learning/ReviewTest.h"
#include "learning/SqliteStore.h"
#include "learning/SubjectKeys.h"
#include "platform/Files.h"
#include "practice/TFormPreguntaTestFixture.h"
#include "practice/TestOptionsPanel.h"

#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include <set>

namespace vexamo::testing {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kStart = 1'767'268'800'000; // 2026-01-01 12:00 UTC

class ReviewFromTheOptionsPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = OpenSqliteStore(session.dir / "Vexamo aprendizaje.sqlite");
        ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
        store = std::move(opened.store);
        session.learning = store.get();
        historia = session.AddSubject("Historia", 8);
        ciencias = session.AddSubject("Ciencias", 6);
        ASSERT_TRUE(session.catalogue.SetSubjectInExam(3, historia, 0));
        ASSERT_TRUE(session.catalogue.SetSubjectInExam(1, ciencias, 0));
        ASSERT_TRUE(session.catalogue.LoadCatalogue());
        lists.AttachCompanions(options.CheckerNumPreguntas(), nullptr, nullptr);
        lists.SetTopicOptions(options.TopicOptions());
        lists.FillExamList();
        lists.RebuildLists();
        options.SetSeedSource([] { return 5u; });
        options.SetClock([this] { return now; });
        test.window.SetClock([this] { return now += 1000; });
        repaso = options.CheckRepaso();
    }

    std::vector<AnswerRow> Rows(const std::string& user = "ana") {
        std::vector<AnswerRow> rows;
        EXPECT_TRUE(store->Rows({user, {}, INT64_MIN}, rows)) << store->ErrorText();
        return rows;
    }
    void Answer(bool right) {
        const int q = test.QuestionOnScreen();
        const int key = TestSession::KeyOf(q, false);
        test.ClickAnswer(right ? key : (key + 1) % 4);
    }
    // Runs the test StartTest opens: `right` says for each question shown whether to answer
    // it right; the questions shown are kept in `shown`.
    void ExpectRun(std::function<bool(int subject, int question)> right,
                   std::vector<std::pair<int, int>>& shown) {
        shown.clear();
        session.dialogs.ExpectExec([this, right, &shown](QDialog* dialog) {
            dialog->show();
            while (test.window.IsRunning()) {
                shown.push_back({test.SubjectOnScreen(), test.QuestionOnScreen()});
                Answer(right(shown.back().first, shown.back().second));
            }
            dialog->close();
            return dialog->result();
        });
    }
    void Type(QLineEdit* field, const QString& text) {
        field->setText(text);
        Q_EMIT field->editingFinished();
    }
    // What the panel says is due (shown while "Repaso del día" is ticked, and in its tip).
    QString Due() const { return options.LabelRepaso()->text(); }

    TestSession session;
    std::unique_ptr<LearningStore> store;
    TestWindow test{session};
    SubjectListsPanel lists{session};
    TestOptionsPanel options{session, lists, test.window};
    QCheckBox* repaso = nullptr;
    int historia = 0;
    int ciencias = 0;
    std::int64_t now = kStart;
};

TEST_F(ReviewFromTheOptionsPanel, DueQuestionsFirstThenNewOnesRecordedAsReview) {
    EXPECT_EQ(repaso->text(), QStringLiteral("Repaso del día"));
    EXPECT_FALSE(repaso->isChecked());
    QWidget* fields = options.findChild<QWidget*>(QStringLiteral("OpcionesRepaso"));
    EXPECT_TRUE(fields->isHidden());
    EXPECT_EQ(options.NumRetencion()->text(), QStringLiteral("90"));
    EXPECT_EQ(options.NumNuevasDia()->text(), QStringLiteral("20"));
    // The two kinds from the record exclude each other.
    options.CheckFalladas()->setChecked(true);
    repaso->setChecked(true);
    EXPECT_FALSE(options.CheckFalladas()->isChecked());
    EXPECT_FALSE(fields->isHidden());
    options.CheckFalladas()->setChecked(true);
    EXPECT_FALSE(repaso->isChecked());

    session.SignInAs(0, QStringLiteral("ana"));
    options.RefreshReview();
    EXPECT_EQ(Due(), QStringLiteral("Para repasar hoy: 0"));
    EXPECT_TRUE(options.LabelRepaso()->isHidden()); // Preguntas falladas is ticked
    EXPECT_TRUE(repaso->toolTip().endsWith(QStringLiteral("\nPara repasar hoy: 0")));
    repaso->setChecked(true);
    EXPECT_FALSE(options.LabelRepaso()->isHidden());

    // An ordinary general test on day 0: Historia's three, Ciencias' one; the first and the
    // third wrong.
    repaso->setChecked(false);
    EXPECT_TRUE(options.LabelRepaso()->isHidden());
    std::vector<std::pair<int, int>> general;
    ExpectRun([&](int, int) { return general.size() != 1 && general.size() != 3; }, general);
    options.StartTest();
    ASSERT_EQ(general.size(), 4u);

    // Ten days later all four are due, the wrong ones first.
    now += 10 * kDayMs;
    options.RefreshReview();
    EXPECT_EQ(Due(), QStringLiteral("Para repasar hoy: 4"));
    repaso->setChecked(true);
    Type(options.NumNuevasDia(), QStringLiteral("4"));
    std::vector<std::pair<int, int>> shown;
    ExpectRun([](int, int) { return true; }, shown);
    options.StartTest();
    EXPECT_EQ(test.window.TestKind(), LearningMode::Review);
    ASSERT_EQ(shown.size(), 8u); // four due and four new: a wrong answer does not come back
    const std::set<std::pair<int, int>> wrong = {general[0], general[2]};
    EXPECT_EQ((std::set<std::pair<int, int>>{shown[0], shown[1]}), wrong);
    EXPECT_EQ((std::set<std::pair<int, int>>(shown.begin(), shown.begin() + 4)),
              (std::set<std::pair<int, int>>(general.begin(), general.end())));
    // The new ones were never seen, three from Historia and one from Ciencias as the exam draws.
    int newFromHistoria = 0;
    for (std::size_t p = 4; p < shown.size(); ++p) {
        EXPECT_EQ(std::count(general.begin(), general.end(), shown[p]), 0) << p;
        newFromHistoria += shown[p].first == historia ? 1 : 0;
    }
    EXPECT_EQ(newFromHistoria, 3);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 12u);
    for (std::size_t r = 4; r < rows.size(); ++r)
        EXPECT_EQ(rows[r].mode, LearningMode::Review) << r;
    EXPECT_EQ(rows.back().examType, "Examen general");

    // All reviewed and the day's new ones taken: nothing left today.
    EXPECT_EQ(Due(), QStringLiteral("Para repasar hoy: 0"));
    options.StartTest();
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.LastMessage(), QStringLiteral("\nNo hay preguntas que repasar hoy."));
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Information);
}

TEST_F(ReviewFromTheOptionsPanel, TheCountFollowsTheModeAndTheNumberOfQuestionsCapsTheTest) {
    session.SignInAs(0, QStringLiteral("ana"));
    std::vector<std::pair<int, int>> shown;
    ExpectRun([](int, int) { return false; }, shown);
    options.StartTest(); // four questions, all wrong
    now += 3 * kDayMs;
    options.RefreshReview();
    EXPECT_EQ(Due(), QStringLiteral("Para repasar hoy: 4"));
    // Specific mode on Ciencias: only its one.
    lists.findChild<QRadioButton*>(QStringLiteral("TestEspecifico"))->click();
    lists.findChild<QTableWidget*>(QStringLiteral("ListaMateriasOut"))->setCurrentCell(ciencias, 0);
    EXPECT_EQ(Due(), QStringLiteral("Para repasar hoy: 1"));
    lists.findChild<QRadioButton*>(QStringLiteral("TestGeneral"))->click();
    EXPECT_EQ(Due(), QStringLiteral("Para repasar hoy: 4"));

    // "Forzar número de preguntas" at 5 with 4 due and 20 new allowed: five questions.
    repaso->setChecked(true);
    options.CheckerNumPreguntas()->setChecked(true);
    options.NumPreguntas()->setText(QStringLiteral("5"));
    ExpectRun([](int, int) { return true; }, shown);
    options.StartTest();
    EXPECT_EQ(shown.size(), 5u);

    // Another user has nothing due; a guest is told the review is per user.
    session.SignInAs(0, QStringLiteral("luis"));
    options.RefreshReview();
    EXPECT_EQ(Due(), QStringLiteral("Para repasar hoy: 0"));
    session.SignInAs(kRoleGuest);
    options.RefreshReview();
    EXPECT_EQ(Due(), QString());
    options.StartTest();
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nEl repaso del día se prepara para cada usuario: entra con tu "
                             "nombre para hacerlo."));
}

TEST_F(ReviewFromTheOptionsPanel, RetentionAndNewPerDayAreKeptForEachUser) {
    const auto file = session.dir / "Vexamo repaso.txt";
    session.SignInAs(0, QStringLiteral("ana"));
    options.RefreshReview();
    repaso->setChecked(true);
    struct Case {
        QString typed;
        QString shown;
    };
    // Out of range or empty: brought to the nearest allowed value or the default.
    for (const Case& c : {Case{"50", "80"}, Case{"99", "97"}, Case{"", "90"}, Case{"85", "85"}}) {
        Type(options.NumRetencion(), c.typed);
        EXPECT_EQ(options.NumRetencion()->text(), c.shown) << c.typed.toStdString();
    }
    Type(options.NumNuevasDia(), QStringLiteral("7"));
    EXPECT_EQ(ReadReviewSettings(file),
              (std::map<std::string, ReviewSettings>{{"ana", {0.85, 7}}}));

    // Another user starts from the defaults; the arrows save too.
    session.SignInAs(0, QStringLiteral("Jos\u00e9"));
    options.RefreshReview();
    EXPECT_EQ(options.NumRetencion()->text(), QStringLiteral("90"));
    EXPECT_EQ(options.NumNuevasDia()->text(), QStringLiteral("20"));
    options.findChild<QToolButton*>(QStringLiteral("NumRetencionUp"))->click();
    EXPECT_EQ(ReadReviewSettings(file),
              (std::map<std::string, ReviewSettings>{{"ana", {0.85, 7}}, {"Jos\xE9", {0.91, 20}}}));
    session.SignInAs(0, QStringLiteral("ana"));
    options.RefreshReview();
    EXPECT_EQ(options.NumRetencion()->text(), QStringLiteral("85"));
    EXPECT_EQ(options.NumNuevasDia()->text(), QStringLiteral("7"));
    // A guest's fields are not kept.
    session.SignInAs(kRoleGuest);
    options.RefreshReview();
    Type(options.NumNuevasDia(), QStringLiteral("3"));
    EXPECT_EQ(ReadReviewSettings(file).size(), 2u);
}

} // namespace
} // namespace vexamo::testing
