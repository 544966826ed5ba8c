// The learning record from the test window: the rows a test leaves, the "Preguntas falladas"
// test started from the options panel, and failed questions coming back inside it.

#include "bank/SubjectListsPanel.h"
#include "learning/FailedQuestions.h"
#include "learning/SqliteStore.h"
#include "learning/SubjectKeys.h"
#include "practice/TFormPreguntaTestFixture.h"
#include "practice/TestOptionsPanel.h"

#include "../../tests/support/LearningStores.h"

#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>

#include <set>

namespace vexamo::testing {
namespace {

// The fixed clock starts here, in milliseconds, and each row's answeredAtMs is checked as kStart
// plus a whole number of steps.
constexpr std::int64_t kStart = 1'767'268'800'000; // 2026-01-01 12:00 UTC
constexpr std::int64_t kStep = 1500;               // the fixed clock moves on 1.5 s a reading

// Fixture holding a session with an SQLite learning store in the session directory, two subjects
// (Ciencias with five answers a question, Historia with four), and the test window, lists panel
// and options panel that the tests drive.
class FailedQuestionsWindowTest : public ::testing::Test {
  protected:
    // The store must open before session.learning points at it. Any status other than Ok aborts
    // the test and reports the store's message.
    void SetUp() override {
        auto opened = OpenSqliteStore(session.dir / "Vexamo aprendizaje.sqlite");
        ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
        store = std::move(opened.store);
        session.learning = store.get();
        historia = session.AddSubject("Historia", 8);
        ciencias = session.AddSubject("Ciencias", 3, /*fiveAnswers=*/true);
        lists.AttachCompanions(options.CheckerNumPreguntas(), nullptr, nullptr);
        lists.SetTopicOptions(options.TopicOptions());
        // A fixed seed source makes each drawn test repeat from run to run.
        options.SetSeedSource([] { return 99u; });
        // The clock adds kStep before it returns, so its first reading is kStart + 1500.
        test.window.SetClock([this] { return now += kStep; });
    }

    std::vector<AnswerRow> Rows(const std::string& user = "ana") { return RowsOf(*store, user); }
    int AnswerCount(int subject) const { return subject == ciencias ? 5 : 4; }
    // The key comes from TestSession::KeyOf, which is told whether the subject has five answers.
    int RightAnswer(int subject, int q) const { return TestSession::KeyOf(q, subject == ciencias); }
    // Answers the question on screen, right or wrong.
    void Answer(bool right) {
        const int s = test.SubjectOnScreen();
        const int q = test.QuestionOnScreen();
        const int key = RightAnswer(s, q);
        // A wrong answer is the one after the key, wrapping around. For example, with four answers
        // and key 3 it clicks 0.
        test.ClickAnswer(right ? key : (key + 1) % AnswerCount(s));
    }
    // The question's key taken from its subject's paths, or empty when QuestionKeyAt finds none.
    std::string KeyAt(int subject, int q) {
        return QuestionKeyAt(PathsOf(session.catalogue, subject), static_cast<std::uint32_t>(q))
            .value_or("");
    }
    // Puts count questions of the subject into the exam and reloads the catalogue, and both steps
    // must succeed.
    void Include(int subject, int count) {
        ASSERT_TRUE(session.catalogue.SetSubjectInExam(count, subject, 0));
        ASSERT_TRUE(session.catalogue.LoadCatalogue());
    }
    // The test window run by StartTest: `answer` is told the position of each showing and
    // whether it is a repeat, and says right or wrong; the close box shuts the ended test.
    void ExpectRun(std::function<bool(int position, bool repeat)> answer,
                   std::vector<std::pair<int, int>>* shown = nullptr) {
        // The expectation runs when the test dialog is executed. It answers until the window stops
        // running and, when shown is given, records (subject, question) before each answer.
        session.dialogs.ExpectExec([this, answer, shown](QDialog* dialog) {
            dialog->show();
            while (test.window.IsRunning()) {
                if (shown)
                    shown->push_back({test.SubjectOnScreen(), test.QuestionOnScreen()});
                Answer(answer(test.window.Position(), test.window.RepeatOnScreen()));
            }
            dialog->close();
            // The dialog is closed before its result is returned, just as an ended exec would
            // leave it.
            return dialog->result();
        });
    }

    TestSession session;
    std::unique_ptr<LearningStore> store;
    TestWindow test{session};
    SubjectListsPanel lists{session};
    TestOptionsPanel options{session, lists, test.window};
    int historia = 0;
    int ciencias = 0;
    std::int64_t now = kStart;
};

TEST_F(FailedQuestionsWindowTest, EveryQuestionSeenIsOneRowWrittenAsItIsAnswered) {
    session.SignInAs(0, QStringLiteral("ana"));
    // Five questions are planned and four are reached: one right, one wrong, one blank, then one
    // blank by giving up. The fifth, {historia, 0}, must leave no row.
    test.SetPlan({{historia, 5}, {historia, 1}, {ciencias, 2}, {historia, 3}, {historia, 0}});
    test.window.SetTestKind(LearningMode::General, QStringLiteral("Oposición"));
    test.window.show();
    Answer(true);
    // Written at once: a crash now would keep it.
    ASSERT_EQ(Rows().size(), 1u);
    Answer(false);
    test.RightClickBackground(); // blank
    // Given up with the fourth question on screen; the fifth was never seen.
    session.dialogs.ExpectMessage(Yes);
    QTest::keyClick(&test.window, Qt::Key_Escape);
    ASSERT_EQ(test.window.CurrentState(), TFormPregunta::State::Ended);

    const std::vector<AnswerRow> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    struct Expected {
        int subject, question;
        char chosen;
    };
    const Expected expected[] = {
        {historia, 5, static_cast<char>('A' + RightAnswer(historia, 5))},
        {historia, 1, static_cast<char>('A' + (RightAnswer(historia, 1) + 1) % 4)},
        {ciencias, 2, kBlankAnswer},
        {historia, 3, kBlankAnswer},
    };
    std::set<std::string> ids;
    // Each row is checked field by field against its planned question. Every row's id must be
    // distinct, while all rows share one testId.
    for (std::size_t p = 0; p < rows.size(); ++p) {
        SCOPED_TRACE(p);
        const AnswerRow& row = rows[p];
        const Expected& e = expected[p];
        ids.insert(row.id);
        EXPECT_EQ(row.user, "ana");
        EXPECT_EQ(row.subject, e.subject == historia ? "Historia" : "Ciencias");
        EXPECT_EQ(row.examType, "Oposici\xF3n");
        EXPECT_EQ(row.questionNumber, e.question);
        EXPECT_EQ(row.questionKey, KeyAt(e.subject, e.question));
        EXPECT_EQ(row.questionKey.size(), 64u);
        EXPECT_EQ(row.testId, rows[0].testId);
        EXPECT_EQ(row.position, static_cast<int>(p));
        EXPECT_EQ(row.answerCount, AnswerCount(e.subject));
        EXPECT_EQ(row.right, static_cast<char>('A' + RightAnswer(e.subject, e.question)));
        EXPECT_EQ(row.chosen, e.chosen);
        // Each answer spans one clock step of 1.5 s.
        EXPECT_DOUBLE_EQ(row.seconds, 1.5);
        EXPECT_EQ(row.mode, LearningMode::General);
        // Worked numbers: row 0 is stamped at kStart + 2 * kStep and row 3 at kStart + 8 * kStep,
        // two clock readings apart each.
        EXPECT_EQ(row.answeredAtMs, kStart + static_cast<std::int64_t>(2 * p + 2) * kStep);
    }
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(rows[0].testId.size(), 36u);
    // The classic result is as it always was.
    EXPECT_EQ(session.users.ReadHistory("ana"), (std::vector<HistoryEntry>{{4, 1, 1}}));

    // The next test is another test.
    test.window.close();
    test.SetPlan({{historia, 2}});
    test.window.show();
    Answer(true);
    const auto after = Rows();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_NE(after.back().testId, rows[0].testId);
}

// A guest, the administrator, and a user with no store each complete a two-question test that
// leaves no row and raises no message.
TEST_F(FailedQuestionsWindowTest, NothingIsRecordedForAGuestTheAdministratorOrWithoutARecord) {
    struct Case {
        int role;
        bool withStore;
    };
    for (const Case c : {Case{kRoleGuest, true}, Case{kRoleAdministrator, true}, Case{0, false}}) {
        SCOPED_TRACE(c.role);
        session.SignInAs(c.role, QStringLiteral("ana"));
        // learning is reset on every round, so the first two rounds run with the real store
        // attached and still must write nothing.
        session.learning = c.withStore ? store.get() : nullptr;
        test.SetPlan({{historia, 0}, {historia, 1}});
        test.window.show();
        Answer(false);
        Answer(true);
        EXPECT_EQ(test.window.CurrentState(), TFormPregunta::State::Ended);
        test.window.close();
    }
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(session.dialogs.Messages().empty());
}

// In failed mode a wrong question is queued again at the end until it is answered right. Only the
// first answer to each question counts toward the end panel and the history.
TEST_F(FailedQuestionsWindowTest, AWrongAnswerComesBackUntilRightAndOnlyTheFirstCounts) {
    session.SignInAs(0, QStringLiteral("ana"));
    test.SetPlan({{historia, 0}, {historia, 1}, {historia, 2}, {historia, 3}, {historia, 4}});
    test.window.SetTestKind(LearningMode::Failed, QStringLiteral("Examen general"));
    test.window.show();
    // Turns: 0 (wrong) 1 2 3 0* (wrong again) 4 0* (right).
    const std::vector<std::pair<int, bool>> turns = {{0, false}, {1, true}, {2, true}, {3, true},
                                                     {0, false}, {4, true}, {0, true}};
    for (std::size_t t = 0; t < turns.size(); ++t) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(test.window.IsRunning());
        EXPECT_EQ(test.window.Position(), turns[t].first);
        // Turns 4 and 6 are the comebacks of question 0, so only their label ends in " (otra
        // vez)".
        const bool repeat = t == 4 || t == 6;
        EXPECT_EQ(test.window.RepeatOnScreen(), repeat);
        EXPECT_EQ(test.Text("LabelPregunta"),
                  QStringLiteral("Pregunta %1 de 5").arg(turns[t].first + 1) +
                      (repeat ? QStringLiteral(" (otra vez)") : QString()));
        Answer(turns[t].second);
    }
    ASSERT_EQ(test.window.CurrentState(), TFormPregunta::State::Ended);
    // Four right and one wrong: question 0's first, wrong answer counts, and its two repeats do
    // not.
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("4"));
    EXPECT_EQ(test.Text("NumFallos"), QStringLiteral("1"));
    EXPECT_EQ(test.Text("NumBlancos"), QStringLiteral("0"));
    EXPECT_EQ(session.users.ReadHistory("ana"), (std::vector<HistoryEntry>{{5, 4, 1}}));

    const auto rows = Rows();
    // Every showing still leaves its own row, repeats included, which gives seven rows for five
    // questions.
    ASSERT_EQ(rows.size(), turns.size());
    for (std::size_t t = 0; t < rows.size(); ++t) {
        EXPECT_EQ(rows[t].position, turns[t].first) << t;
        EXPECT_EQ(rows[t].IsRight(), turns[t].second) << t;
        EXPECT_EQ(rows[t].mode, LearningMode::Failed) << t;
        EXPECT_EQ(rows[t].testId, rows[0].testId) << t;
    }
    // Relearnt in this test, yet failed until it is right again on another day.
    const auto failed = FailedQuestions(rows);
    // Question 0 is still listed by FailedQuestions, because its right answer came on the same day
    // as its wrong ones.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].questionKey, KeyAt(historia, 0));
}

// Rows a test cannot write are reported once, after it ends, and the next test writes them ahead
// of its own.
TEST_F(FailedQuestionsWindowTest, RowsTheRecordRefusesAreNamedOnceAndWrittenWithTheNextTest) {
    testing::WriteRefusingStore refusing(*store, "database is locked", "SQLite: prueba.sqlite");
    session.learning = &refusing;
    session.SignInAs(0, QStringLiteral("ana"));
    test.SetPlan({{historia, 0}, {historia, 1}});
    test.window.show();
    Answer(true);
    EXPECT_TRUE(session.dialogs.Messages().empty()); // the test goes on undisturbed
    Answer(false);
    ASSERT_EQ(test.window.CurrentState(), TFormPregunta::State::Ended);
    // Both refused rows are named in a single error message, not one message per answer.
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(
        session.dialogs.LastMessage(),
        QStringLiteral("\nNo se han podido guardar 2 respuestas en el registro de aprendizaje "
                       "(SQLite: prueba.sqlite):\ndatabase is locked\nSe intentará de nuevo "
                       "en el próximo test."));
    // The end panel and the classic result are there all the same.
    EXPECT_EQ(test.Text("NumAciertos"), QStringLiteral("1"));
    EXPECT_EQ(session.users.ReadHistory("ana").size(), 1u);
    EXPECT_TRUE(Rows().empty());
    test.window.close();

    // With writes accepted again, one answer brings three rows: the two held back first, in their
    // order, then the new one under a new testId.
    refusing.refuse = false;
    test.SetPlan({{historia, 2}});
    test.window.show();
    Answer(true);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].questionNumber, 0);
    EXPECT_EQ(rows[1].questionNumber, 1);
    EXPECT_EQ(rows[2].questionNumber, 2);
    EXPECT_NE(rows[2].testId, rows[0].testId);
    // No second message follows.
    EXPECT_EQ(session.dialogs.Messages().size(), 1u);
}

// Drives the Preguntas falladas box through four stages: an empty record, a general test that
// fails two questions, failed tests that bring back only those two, and a later day that clears
// them.
TEST_F(FailedQuestionsWindowTest, PreguntasFalladasFromTheOptionsPanel) {
    session.SignInAs(0, QStringLiteral("ana"));
    Include(historia, 4);
    Include(ciencias, 2);
    lists.FillExamList();
    lists.RebuildLists();
    auto* falladas = options.findChild<QCheckBox*>(QStringLiteral("CheckFalladas"));
    ASSERT_NE(falladas, nullptr);
    EXPECT_EQ(falladas->text(), QStringLiteral("Preguntas falladas"));
    EXPECT_FALSE(falladas->isChecked());

    // Nothing failed yet.
    falladas->setChecked(true);
    // With the box checked and no wrong answer recorded yet, StartTest shows the message and runs
    // no test.
    options.StartTest();
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nNo hay preguntas falladas en las materias elegidas."));
    session.dialogs.ClearMessages();

    // A grouped general test: Historia's four, then Ciencias' two; the first of each wrong.
    falladas->setChecked(false);
    options.findChild<QCheckBox*>(QStringLiteral("CheckerAgruparPreguntas"))->setChecked(true);
    std::vector<std::pair<int, int>> general;
    // Grouped, positions 0 to 3 hold Historia and positions 4 and 5 hold Ciencias, so general[0]
    // and general[4] are the two answered wrong.
    ExpectRun([](int position, bool) { return position != 0 && position != 4; }, &general);
    options.StartTest();
    ASSERT_EQ(general.size(), 6u);
    const std::set<std::pair<int, int>> wrong = {general[0], general[4]};
    EXPECT_EQ(test.window.TestKind(), LearningMode::General);
    ASSERT_EQ(Rows().size(), 6u);
    EXPECT_EQ(Rows()[0].examType, "Examen general");

    // The failed test takes exactly those two; a wrong answer comes back and is then right.
    falladas->setChecked(true);
    std::vector<std::pair<int, int>> shown;
    // Each first showing is answered wrong and each repeat right, which gives four showings: two
    // questions, each shown twice.
    ExpectRun([](int, bool repeat) { return repeat; }, &shown);
    options.StartTest();
    EXPECT_EQ(test.window.TestKind(), LearningMode::Failed);
    ASSERT_EQ(shown.size(), 4u); // two, each wrong once and back at the end
    const std::set<std::pair<int, int>> failedShown(shown.begin(), shown.end());
    EXPECT_EQ(failedShown, wrong);
    EXPECT_EQ(Rows().back().mode, LearningMode::Failed);
    EXPECT_TRUE(session.dialogs.Messages().empty());

    // Right the same day: still failed. In specific mode, only the chosen subject's.
    ExpectRun([](int, bool) { return true; }, &shown);
    // Answered right on the same day, both questions stay failed. shown is not cleared here and
    // keeps growing until the specific run.
    options.StartTest();
    // Specific mode with Ciencias chosen limits the failed test to that subject's single failed
    // question, general[4].
    lists.findChild<QRadioButton*>(QStringLiteral("TestEspecifico"))->click();
    lists.findChild<QTableWidget*>(QStringLiteral("ListaMateriasOut"))->setCurrentCell(ciencias, 0);
    ASSERT_EQ(lists.CurrentAvailableSubject(), ciencias);
    shown.clear();
    ExpectRun([](int, bool) { return true; }, &shown);
    options.StartTest();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], general[4]);
    // A test in specific mode records an empty exam type.
    EXPECT_EQ(Rows().back().examType, "");
    EXPECT_EQ(Rows().back().mode, LearningMode::Failed);

    // A day later, right again: both leave the set.
    now += 86'400'000;
    lists.findChild<QRadioButton*>(QStringLiteral("TestGeneral"))->click();
    ExpectRun([](int, bool) { return true; });
    // This run answers both questions right a day after their wrong answers, which takes them out
    // of the failed set.
    options.StartTest();
    // The second call finds nothing failed and only shows the message.
    options.StartTest();
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nNo hay preguntas falladas en las materias elegidas."));
}

// Failed questions need both a named user and a store. A guest, then ana without a store, each get
// one warning and no test.
TEST_F(FailedQuestionsWindowTest, PreguntasFalladasNeedANamedUserAndTheRecord) {
    Include(historia, 4);
    lists.FillExamList();
    lists.RebuildLists();
    options.findChild<QCheckBox*>(QStringLiteral("CheckFalladas"))->setChecked(true);
    session.SignInAs(kRoleGuest);
    options.StartTest();
    session.SignInAs(0, QStringLiteral("ana"));
    session.learning = nullptr;
    options.StartTest();
    const auto& messages = session.dialogs.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("\nLas preguntas falladas se guardan para cada "
                                               "usuario: entra con tu nombre para practicarlas."));
    EXPECT_EQ(messages[1].text, QStringLiteral("\nEl registro de aprendizaje no está disponible: "
                                               "no se pueden elegir las preguntas falladas."));
    for (const auto& m : messages)
        EXPECT_EQ(m.kind, MessageKind::Warning);
}

// StartTestOfQuestions builds a failed-mode test from question keys alone. It ignores the question
// count, the test mode and the chosen subject, and skips any key not found in the exam.
TEST_F(FailedQuestionsWindowTest, ATestOfGivenQuestionsTakesExactlyThoseAndBringsWrongOnesBack) {
    session.SignInAs(0, QStringLiteral("ana"));
    Include(historia, 4);
    lists.FillExamList();
    lists.RebuildLists();
    // Everything right in a general test: nothing is failed, yet the questions are known.
    std::vector<std::pair<int, int>> general;
    ExpectRun([](int, bool) { return true; }, &general);
    options.StartTest();
    ASSERT_EQ(general.size(), 4u);
    // Settings that would change a test drawn from the lists leave this one alone.
    options.findChild<QCheckBox*>(QStringLiteral("CheckerNumPreguntas"))->setChecked(true);
    options.NumPreguntas()->setText(QStringLiteral("5"));
    lists.findChild<QRadioButton*>(QStringLiteral("TestEspecifico"))->click();
    lists.findChild<QTableWidget*>(QStringLiteral("ListaMateriasOut"))->setCurrentCell(ciencias, 0);

    // Ciencias was never included in this exam, so only the two Historia keys lead to questions.
    const QStringList keys = {QString::fromStdString(KeyAt(general[2].first, general[2].second)),
                              QString::fromStdString(KeyAt(general[0].first, general[0].second)),
                              QString::fromStdString(KeyAt(ciencias, 1))}; // never answered
    std::vector<std::pair<int, int>> shown;
    // The first showing at position 0 is answered wrong and everything else right, which gives
    // three showings, the last repeating the first.
    ExpectRun([](int position, bool repeat) { return position != 0 || repeat; }, &shown);
    EXPECT_TRUE(options.StartTestOfQuestions(keys));
    EXPECT_EQ(test.window.TestKind(), LearningMode::Failed);
    ASSERT_EQ(shown.size(), 3u); // two, the first wrong and back at the end
    EXPECT_EQ((std::set<std::pair<int, int>>(shown.begin(), shown.end())),
              (std::set<std::pair<int, int>>{general[0], general[2]}));
    EXPECT_EQ(shown[2], shown[0]);
    EXPECT_EQ(Rows().back().mode, LearningMode::Failed);
    EXPECT_TRUE(session.dialogs.Messages().empty());

    // Keys found nowhere: a message and no test.
    EXPECT_FALSE(options.StartTestOfQuestions({QString::fromStdString(KeyAt(ciencias, 0))}));
    // The only key given belongs to no included subject, so the call fails with one message.
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nEsas preguntas ya no están en sus materias."));
    // Another user's questions: found where that user's answers left them.
    session.SignInAs(0, QStringLiteral("luis"));
    ExpectRun([](int, bool) { return true; }, &shown);
    shown.clear();
    // Passing "ana" finds the keys through ana's rows, while the answers given are recorded for
    // luis.
    EXPECT_TRUE(options.StartTestOfQuestions(keys, "ana"));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(Rows("luis").size(), 2u);
}

// EarlierAnswers gives ana a 50 % rate on four-answer questions. The end panel turns that rate
// into the points the blanks would likely have scored: 2 × (0.5 − 0.5 / 3) = 0.67 with the
// penalty, and 2 × 0.5 = 1.00 without it.
TEST_F(FailedQuestionsWindowTest, TheEndPanelSaysWhatTheBlanksWouldHaveGivenAtTheUsersOwnRate) {
    // Before: 20 four-answer questions answered, 10 right; and 20 blank ones, which do not count.
    const std::vector<AnswerRow> before = EarlierAnswers(40, 20, kStart);
    // Recorded straight into the store, so the rate already exists when the end panel reads it.
    ASSERT_TRUE(store->Record(before)) << store->ErrorText();
    const auto line = [&]() -> QLabel* {
        return test.window.findChild<QLabel*>(QStringLiteral("LabelAzar"));
    };

    // One right and two blanks; with one point off per 3 wrong a guess is worth
    // 0.5 - 0.5 / 3 each, without the penalty 0.5.
    session.SignInAs(0, QStringLiteral("ana"));
    test.SetPlan({{historia, 0}, {historia, 1}, {historia, 2}});
    test.window.show();
    Answer(true);
    test.RightClickBackground();
    test.RightClickBackground();
    ASSERT_EQ(test.window.CurrentState(), TFormPregunta::State::Ended);
    ASSERT_NE(line(), nullptr);
    EXPECT_FALSE(line()->isHidden());
    EXPECT_EQ(line()->text(),
              QStringLiteral("Con tu acierto habitual (50 %), contestar las 2 preguntas en blanco "
                             "te habría dado de media +0,67 puntos."));
    // Clicking Restar drops the penalty, and the line is rebuilt at once.
    test.window.findChild<QCheckBox*>(QStringLiteral("Restar"))->click();
    EXPECT_TRUE(line()->text().endsWith(QStringLiteral("+1,00 puntos.")));
    // The end panel's own texts are as always.
    EXPECT_EQ(test.Text("NumBlancos"), QStringLiteral("2"));
    // Clicked back, so the later cases start with the penalty as before.
    test.window.findChild<QCheckBox*>(QStringLiteral("Restar"))->click();
    test.window.close();

    // No blanks, or a guest: no line.
    struct Case {
        int role;
        bool blank;
    };
    // A wrong answer with no blanks, and a guest with a blank: in both cases the line stays
    // hidden.
    for (const Case c : {Case{0, false}, Case{kRoleGuest, true}}) {
        SCOPED_TRACE(c.role);
        session.SignInAs(c.role, QStringLiteral("ana"));
        test.SetPlan({{historia, 3}});
        test.window.show();
        if (c.blank)
            test.RightClickBackground();
        else
            Answer(false);
        ASSERT_EQ(test.window.CurrentState(), TFormPregunta::State::Ended);
        EXPECT_TRUE(line()->isHidden());
        test.window.close();
    }
}

} // namespace
} // namespace vexamo::testing
