// "Barajar respuestas" in the test window: each question's answers in the order drawn when the
// window opens, chosen by the place they are shown at, graded, reviewed and recorded by the
// question's own letters; a question whose answers refer to others keeps its order.

#include "learning/SqliteStore.h"
#include "practice/TFormPreguntaTestFixture.h"
#include "practice/TestWindowOptionsFile.h"

#include <QFrame>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vexamo::testing {
namespace {

class TFormPreguntaShuffleTest : public KeyboardTestWindow {
  protected:
    void SetUp() override {
        KeyboardTestWindow::SetUp();
        session.SignInAs(0, QStringLiteral("ana"));
        window.SetShuffleSeed([this] { return seed; });
    }
    void SetOptions(bool shuffle, bool certainty = false, bool goingBack = false) {
        TestWindowOptions options;
        options.shuffleAnswers = shuffle;
        options.askCertainty = certainty;
        options.allowGoingBack = goingBack;
        SaveWindowOptions(session, options);
    }
    // "Capitales": question 0 ends in an answer about the others (key d), question 1 is plain
    // (key b).
    int AddCapitales() {
        EXPECT_TRUE(session.catalogue.AddSubject("Capitales", 0));
        const int subject = session.catalogue.FindSubject("Capitales");
        const QuestionRecord questions[] = {
            {"\xBFQu\xE9 ciudades son capitales de provincia?",
             {"Sevilla", "Bilbao", "Vigo", "Todas las anteriores son correctas"},
             "d"},
            {"\xBF"
             "Capital de Francia?",
             {"Lyon", "Par\xEDs", "Niza", "Lille"},
             "b"},
        };
        for (std::uint32_t q = 0; q < 2; ++q) {
            EditorSubject target{PathsOf(session.catalogue, subject), subject, q, q};
            EXPECT_TRUE(SaveQuestion(target, questions[q], session.catalogue).ok());
        }
        EXPECT_TRUE(session.catalogue.LoadCatalogue());
        return subject;
    }
    const AnswerOrder& OrderAt(int position) const {
        return window.Plan().answerOrders.at(static_cast<std::size_t>(position));
    }
    // The answer texts on screen, row a) first.
    std::vector<std::string> Rows(int count) const {
        std::vector<std::string> rows;
        for (int a = 0; a < count; ++a)
            rows.push_back(test.Answer(a)->text().toStdString());
        return rows;
    }
    // Historia's answer texts of question q in `order`.
    static std::vector<std::string> HistoriaInOrder(int q, const AnswerOrder& order) {
        std::vector<std::string> rows;
        for (int original : order.shown)
            rows.push_back("Historia " + std::to_string(q) + " " +
                           static_cast<char>('a' + original));
        return rows;
    }
    static int Right(int q) { return TestSession::KeyOf(q, false); }
    static int AnswerKeyOf(int shown) { return Qt::Key_1 + shown; }
    bool DrawnStruck(int row) const { return test.Answer(row)->font().strikeOut(); }

    std::uint64_t seed = 5;
};

TEST_F(TFormPreguntaShuffleTest, OffEveryQuestionKeepsItsOrderAndTheKeysTheirAnswers) {
    SetOptions(false);
    Plan(historia, 2);
    window.show();
    EXPECT_TRUE(window.Plan().answerOrders.empty());
    EXPECT_EQ(Rows(4), HistoriaInOrder(0, AnswerOrder::Identity(4)));
    Press(Qt::Key_2);
    EXPECT_EQ(window.Sheet().given[0], 1);
    EXPECT_EQ(Rows(4), HistoriaInOrder(1, AnswerOrder::Identity(4)));
}

TEST_F(TFormPreguntaShuffleTest, EachOpeningDrawsTheOrdersAgainAndOffDropsThem) {
    SetOptions(true);
    Plan(historia, 5);
    window.show();
    ASSERT_EQ(window.Plan().answerOrders.size(), 5u);
    int shuffled = 0;
    for (int p = 0; p < 5; ++p)
        shuffled += OrderAt(p).IsIdentity() ? 0 : 1;
    EXPECT_GE(shuffled, 3); // seed 5: a plain question keeps its order only by chance
    EXPECT_EQ(Rows(4), HistoriaInOrder(0, OrderAt(0)));
    // Letters and names follow the rows: "b)" is the second row whatever it holds.
    EXPECT_EQ(test.Text("Letra2"), QStringLiteral("b)"));
    EXPECT_EQ(test.Answer(1)->accessibleName(),
              QStringLiteral("b) ") + QString::fromStdString(Rows(4)[1]));
    const std::vector<AnswerOrder> first = window.Plan().answerOrders;
    window.close();

    seed = 6;
    window.show();
    ASSERT_EQ(window.Plan().answerOrders.size(), 5u);
    bool differs = false;
    for (int p = 0; p < 5; ++p)
        differs |= OrderAt(p).shown != first[static_cast<std::size_t>(p)].shown;
    EXPECT_TRUE(differs);
    window.close();

    SetOptions(false);
    window.show();
    EXPECT_TRUE(window.Plan().answerOrders.empty());
    EXPECT_EQ(Rows(4), HistoriaInOrder(0, AnswerOrder::Identity(4)));
}

struct ChooseCase {
    const char* name;
    bool certainty;        // "Indicar seguridad" on: F2 follows the choice
    std::vector<int> keys; // empty: a click on the second row
};

void PrintTo(const ChooseCase& c, std::ostream* os) {
    *os << c.name;
}

class ShuffleChoose : public TFormPreguntaShuffleTest,
                      public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(ShuffleChoose, TheSecondRowGivesTheAnswerShownThere) {
    const ChooseCase& c = GetParam();
    SetOptions(true, c.certainty);
    Plan(historia, 3);
    window.show();
    const int original = OrderAt(0).OriginalOf(1);
    ASSERT_NE(original, 1) << "seed 5 must move the answer of the second row";
    if (c.keys.empty())
        test.ClickAnswer(1);
    for (int key : c.keys)
        Press(key);
    if (c.certainty) {
        EXPECT_EQ(window.PendingAnswer(), 1);
        Press(Qt::Key_F2);
    }
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(window.Sheet().given[0], original);
    EXPECT_EQ(window.CertaintyAt(0), c.certainty ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ShuffleChoose,
    ::testing::Values(ChooseCase{"key_2", false, {Qt::Key_2}},
                      ChooseCase{"key_B", false, {Qt::Key_B}}, ChooseCase{"click", false, {}},
                      ChooseCase{
                          "arrows_and_Enter", false, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}},
                      ChooseCase{"key_2_then_certainty", true, {Qt::Key_2}},
                      ChooseCase{"click_then_certainty", true, {}}),
    [](const ::testing::TestParamInfo<ChooseCase>& info) { return std::string(info.param.name); });

TEST_F(TFormPreguntaShuffleTest, GradeAndReviewGoByTheQuestionsOwnLetters) {
    SetOptions(true);
    Plan(historia, 4);
    window.show();
    std::vector<std::vector<std::string>> shownRows;
    // 0: right by its key; 1: wrong by its key; 2: blank; 3: right by a click.
    for (int p = 0; p < 4; ++p) {
        shownRows.push_back(Rows(4));
        const int right = OrderAt(p).PositionOf(Right(p));
        if (p == 0)
            Press(AnswerKeyOf(right));
        else if (p == 1)
            Press(AnswerKeyOf((right + 1) % 4));
        else if (p == 2)
            Press(Qt::Key_0);
        else
            test.ClickAnswer(right);
    }
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_EQ(window.Counts().right, 2);
    EXPECT_EQ(window.Counts().wrong, 1);
    EXPECT_EQ(window.Counts().blank, 1);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(window.Sheet().correct[static_cast<std::size_t>(p)], Right(p)) << p;
    EXPECT_EQ(window.Sheet().given[0], Right(0));
    const int wrongOriginal = OrderAt(1).OriginalOf((OrderAt(1).PositionOf(Right(1)) + 1) % 4);
    EXPECT_EQ(window.Sheet().given[1], wrongOriginal);

    // The review opens on the wrong answer, in the order it was shown.
    QTest::mouseClick(test.Child("PanelFinTest"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Reviewing);
    ASSERT_EQ(window.Position(), 1);
    EXPECT_EQ(Rows(4), shownRows[1]);
    const TestPalette& colours = window.Colours();
    const int rightRow = OrderAt(1).PositionOf(Right(1));
    const int givenRow = OrderAt(1).PositionOf(wrongOriginal);
    const auto letter = [](int row) { return QString(QChar('a' + row)) + QLatin1Char(')'); };
    EXPECT_EQ(test.Text("RespuestaBien"), letter(rightRow));
    EXPECT_EQ(test.Text("RespuestaMal"), letter(givenRow));
    for (int row = 0; row < 4; ++row) {
        QLabel* box = test.Answer(row);
        const QPalette palette = box->palette();
        if (row == rightRow) {
            EXPECT_EQ(box->frameShape(), QFrame::Box);
            EXPECT_EQ(palette.color(QPalette::Window), colours.reviewedBack);
            EXPECT_EQ(palette.color(QPalette::WindowText), colours.wrongText);
        } else if (row == givenRow) {
            EXPECT_EQ(palette.color(QPalette::Window), colours.givenWrongBack);
            EXPECT_EQ(palette.color(QPalette::WindowText), colours.givenWrongText);
        } else {
            EXPECT_EQ(box->frameShape(), QFrame::NoFrame) << row;
            EXPECT_NE(palette.color(QPalette::Window), colours.givenWrongBack) << row;
        }
    }
    // The blank one: its right answer framed where it was shown.
    window.MoveToFailure(1);
    ASSERT_EQ(window.Position(), 2);
    EXPECT_EQ(Rows(4), shownRows[2]);
    EXPECT_EQ(test.Text("RespuestaMal"), QStringLiteral("Nada"));
    EXPECT_EQ(test.Text("RespuestaBien"), letter(OrderAt(2).PositionOf(Right(2))));
    EXPECT_EQ(test.Answer(OrderAt(2).PositionOf(Right(2)))->palette().color(QPalette::WindowText),
              colours.blankText);
    // A right one, in "Bien".
    window.SelectReviewTab(0);
    ASSERT_EQ(window.Position(), 0);
    EXPECT_EQ(Rows(4), shownRows[0]);
    QLabel* right = test.Answer(OrderAt(0).PositionOf(Right(0)));
    EXPECT_EQ(right->frameShape(), QFrame::Box);
    EXPECT_EQ(right->palette().color(QPalette::WindowText), colours.rightText);
}

TEST_F(TFormPreguntaShuffleTest, StruckRowsAndTheLearningRowKeepTheQuestionsOwnLetters) {
    UseRecord(session, store);
    SetOptions(true);
    test.SetPlan({{ciencias, 0}, {historia, 1}});
    window.show();
    const AnswerOrder order = OrderAt(0);
    ASSERT_EQ(order.shown.size(), 5u);
    ASSERT_NE(order.OriginalOf(0), 0);
    // The first row struck out: its answer's own bit, drawn on the first row.
    Press(Qt::Key_X);
    Press(Qt::Key_1);
    EXPECT_EQ(window.StruckOut(), 1u << order.OriginalOf(0));
    EXPECT_TRUE(DrawnStruck(0));
    for (int row = 1; row < 5; ++row)
        EXPECT_FALSE(DrawnStruck(row)) << row;
    // The arrows pass over the struck row, not over the row of answer a).
    Press(Qt::Key_Down);
    EXPECT_EQ(window.KeyboardAnswer(), 1);
    Press(Qt::Key_Up);
    EXPECT_EQ(window.KeyboardAnswer(), 4);
    // Shift+click on the fourth row strikes its answer; then the third row is chosen.
    QTest::mouseClick(test.Answer(3), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(window.StruckOut(), (1u << order.OriginalOf(0)) | (1u << order.OriginalOf(3)));
    Press(Qt::Key_3);
    Press(Qt::Key_0);
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);

    std::vector<AnswerRow> rows = RowsOf(*store);
    ASSERT_EQ(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(),
              [](const AnswerRow& a, const AnswerRow& b) { return a.position < b.position; });
    EXPECT_EQ(rows[0].answerCount, 5);
    EXPECT_EQ(rows[0].right, 'A' + TestSession::KeyOf(0, true));
    EXPECT_EQ(rows[0].chosen, 'A' + order.OriginalOf(2));
    EXPECT_EQ(rows[0].struckOut, (1u << order.OriginalOf(0)) | (1u << order.OriginalOf(3)));
    EXPECT_EQ(rows[1].right, 'A' + Right(1));
    EXPECT_TRUE(rows[1].IsBlank());
}

TEST_F(TFormPreguntaShuffleTest, AQuestionWithAnAnswerAboutTheOthersKeepsItsOrder) {
    const int capitales = AddCapitales();
    SetOptions(true);
    bool plainShuffled = false;
    for (seed = 1; seed <= 8; ++seed) {
        test.SetPlan({{capitales, 0}, {capitales, 1}});
        window.show();
        EXPECT_TRUE(OrderAt(0).IsIdentity()) << seed;
        EXPECT_EQ(Rows(4), (std::vector<std::string>{"Sevilla", "Bilbao", "Vigo",
                                                     "Todas las anteriores son correctas"}))
            << seed;
        EXPECT_EQ(test.Text("Letra4"), QStringLiteral("d)"));
        Press(Qt::Key_4);
        EXPECT_EQ(window.Sheet().given[0], 3);
        EXPECT_EQ(window.Sheet().correct[0], 3);
        plainShuffled |= !OrderAt(1).IsIdentity();
        window.close();
    }
    EXPECT_TRUE(plainShuffled); // the question beside it is shuffled in the same tests
}

// The administrator edits the reviewed question: an answer about the others written into it
// pins its order from then on; any other edit leaves the order drawn.
TEST_F(TFormPreguntaShuffleTest, AnEditInTheReviewThatPinsTheQuestionRestoresItsOrder) {
    struct Case {
        const char* name;
        int q; // the Historia question edited
        const char* fourthAnswer;
        bool pinned;
    };
    const Case cases[] = {{"answer about the others", 0, "Ninguna de las anteriores", true},
                          {"plain answer", 1, "Otra respuesta", false}};
    session.SignInAs(kRoleAdministrator);
    TestWindowOptions options;
    options.shuffleAnswers = true;
    SaveWindowOptions(session, options, "*administrador*");
    for (const Case& c : cases) {
        test.SetPlan({{historia, c.q}, {historia, 4}});
        window.show();
        const AnswerOrder drawn = OrderAt(0);
        ASSERT_FALSE(drawn.IsIdentity()) << c.name;
        Press(AnswerKeyOf((drawn.PositionOf(Right(c.q)) + 1) % 4)); // wrong
        Press(AnswerKeyOf(OrderAt(1).PositionOf(Right(4))));
        ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
        QTest::mouseClick(test.Child("PanelFinTest"), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(window.Position(), 0) << c.name;
        session.dialogs.ExpectExec([&c](QDialog* dialog) {
            dialog->show();
            dialog->findChild<QLineEdit*>("Respuesta4")->setText(QString::fromUtf8(c.fourthAnswer));
            QTest::mouseClick(dialog->findChild<QPushButton*>("Ok"), Qt::LeftButton);
            return dialog->result();
        });
        window.ModificarPreguntaClick();
        ASSERT_EQ(window.Position(), 0) << c.name;
        const AnswerOrder shown = window.Plan().AnswersAt(0, 4);
        EXPECT_EQ(shown.IsIdentity(), c.pinned) << c.name;
        EXPECT_EQ(shown.shown, c.pinned ? AnswerOrder::Identity(4).shown : drawn.shown) << c.name;
        std::vector<std::string> expected = HistoriaInOrder(c.q, shown);
        std::replace(expected.begin(), expected.end(), "Historia " + std::to_string(c.q) + " d",
                     std::string(c.fourthAnswer));
        EXPECT_EQ(Rows(4), expected) << c.name;
        // The colours follow: the right answer framed on its row of the order now shown.
        EXPECT_EQ(test.Answer(shown.PositionOf(Right(c.q)))->frameShape(), QFrame::Box) << c.name;
        window.close();
    }
}

// Going back to a shuffled question: the same order again, the answer given marked on the row
// where it is shown, and a changed answer graded by the question's own letter.
TEST_F(TFormPreguntaShuffleTest, GoingBackShowsTheSameOrderAndTheGivenAnswerOnItsRow) {
    SetOptions(true, false, true);
    Plan(historia, 2);
    window.show();
    ASSERT_TRUE(window.GoingBack());
    const std::vector<std::string> first = Rows(4);
    const int right = OrderAt(0).PositionOf(Right(0));
    const int wrongRow = (right + 1) % 4;
    Press(AnswerKeyOf(wrongRow));
    ASSERT_EQ(window.Position(), 1);
    Press(Qt::Key_PageUp);
    ASSERT_EQ(window.Position(), 0);
    EXPECT_EQ(Rows(4), first);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(test.Answer(row)->font().bold(), row == wrongRow);
        EXPECT_EQ(test.Answer(row)->accessibleName().endsWith(QStringLiteral("(elegida)")),
                  row == wrongRow);
    }
    Press(AnswerKeyOf(right)); // changed to the right one
    EXPECT_EQ(window.Sheet().given[0], Right(0));
    Press(AnswerKeyOf(OrderAt(1).PositionOf(Right(1))));
    session.dialogs.ExpectMessage(Yes);
    window.BotonTerminarClick();
    ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    EXPECT_EQ(window.Counts().right, 2);
    EXPECT_EQ(window.Counts().wrong, 0);
}

} // namespace
} // namespace vexamo::testing
