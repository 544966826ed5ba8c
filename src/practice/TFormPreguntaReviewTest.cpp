// The review of the failures: lists, colours, keys, lookups, failure navigation, leaving, and
// editing a reviewed question.

#include "practice/TFormPreguntaTestFixture.h"

#include <QFrame>
#include <QSlider>

#include <functional>

namespace vexamo::testing {
namespace {

// Each test gets a fresh session with a 12-question Historia and a 3-question five-answer
// Ciencias, a window built on it, and their subject indices.
class ReviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        historia = session.AddSubject("Historia", 12);
        ciencias = session.AddSubject("Ciencias", 3, /*fiveAnswers=*/true);
    }

    // Runs a test of Historia's questions 0 .. n-1 with the given answers ('R' right, 'W' wrong,
    // 'B' no answer) and leaves it on the end panel.
    void RunTest(const std::string& answers) {
        std::vector<std::pair<int, int>> questions;
        for (int q = 0; q < static_cast<int>(answers.size()); ++q)
            questions.emplace_back(historia, q);
        test.SetPlan(questions);
        window.show();
        for (char how : answers) {
            // A wrong answer is the box after the key, wrapping over four boxes. A right-button
            // click on the first box stands for 'B', as the comment above says.
            const int right = TestSession::KeyOf(test.QuestionOnScreen(), false);
            if (how == 'R')
                test.ClickAnswer(right);
            else if (how == 'W')
                test.ClickAnswer((right + 1) % 4);
            else
                test.ClickAnswer(0, Qt::RightButton);
        }
        // An `ASSERT` in a void helper returns from the helper only; the calling test carries on
        // after the failure.
        ASSERT_EQ(window.CurrentState(), TFormPregunta::State::Ended);
    }
    QListWidget* List(const char* name) const { return test.Child<QListWidget>(name); }
    QStringList Items(const char* name) const {
        QStringList items;
        for (int i = 0; i < List(name)->count(); ++i)
            items << List(name)->item(i)->text();
        return items;
    }
    QTabWidget* Tabs() const { return test.Child<QTabWidget>("PageControl"); }
    void ClickEndPanel() {
        // A click inside the end panel is what starts the review.
        QTest::mouseClick(test.Child("PanelFinTest"), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The administrator changes the key letter of the reviewed question in the editor.
    void EditKeyLetter(const char* letter) {
        // The queued handler runs when the editor executes. It returns the dialog's result, so
        // clicking Ok yields `Accepted`. `ModificarPreguntaClick` is called directly, but its own
        // `isEnabled` and role checks still apply.
        session.dialogs.ExpectExec([letter](QDialog* dialog) {
            dialog->show();
            dialog->findChild<QLineEdit*>("RespuestaCorrecta")
                ->setText(QString::fromLatin1(letter));
            QTest::mouseClick(dialog->findChild<QPushButton*>("Ok"), Qt::LeftButton);
            return dialog->result();
        });
        window.ModificarPreguntaClick();
    }
    // No question is reviewed: no counter, no letters, no question, no colours, nothing to edit.
    void ExpectNothingReviewed() const {
        // This mirrors `ClearReviewedQuestion`. Grey (80, 80, 80) is the background of a given
        // wrong answer, so its absence means no colours were left behind.
        EXPECT_EQ(test.Text("TextoNumFallo"), QString());
        EXPECT_EQ(test.Text("RespuestaMal"), QString());
        EXPECT_EQ(test.Text("RespuestaBien"), QString());
        EXPECT_EQ(test.Text("MemoPregunta"), QString());
        EXPECT_EQ(test.Text("LabelPregunta"), QString());
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(test.Answer(i)->isVisible()) << i;
            EXPECT_EQ(test.Answer(i)->frameShape(), QFrame::NoFrame) << i;
            EXPECT_NE(test.Answer(i)->palette().color(QPalette::Window), QColor(80, 80, 80)) << i;
        }
        EXPECT_FALSE(test.Child("ModificarPregunta")->isEnabled());
    }

    TestSession session;
    TestWindow test{session};
    TFormPregunta& window = test.window;
    int historia = 0;
    int ciencias = 0;
};

TEST_F(ReviewTest, ListsSortEveryPositionAndTheReviewOpensOnMal) {
    // The failures are at 1, 2, 3 and 5. "Mal" opens on its first row, position 1, which is
    // Historia's question 1; hence "Pregunta 2 de 6" and "1/4".
    RunTest("RWBWRB");
    ClickEndPanel();
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Reviewing);
    EXPECT_TRUE(test.Child("PanelRevisar")->isVisible());
    EXPECT_TRUE(test.Child("PanelRestar")->isVisible());
    EXPECT_FALSE(test.Child("PanelFinTest")->isVisible());
    EXPECT_EQ(Items("ListaAciertos"), (QStringList{"1. Historia", "5. Historia"}));
    EXPECT_EQ(Items("ListaFallos"), (QStringList{"2. Historia", "4. Historia"}));
    EXPECT_EQ(Items("ListaBlancos"), (QStringList{"3. Historia", "6. Historia"}));
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    EXPECT_EQ(Tabs()->tabText(1), QStringLiteral("Mal"));
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(test.Text("LabelPregunta"), QStringLiteral("Pregunta 2 de 6"));
    EXPECT_EQ(test.Text("MemoPregunta"), QStringLiteral("Historia 1"));
    EXPECT_EQ(test.Text("Nota1b"), test.Text("Nota1"));
    EXPECT_EQ(test.Text("Nota2b"), test.Text("Nota2"));
    EXPECT_EQ(test.Text("TextoNumFallo"), QStringLiteral("1/4"));
}

TEST_F(ReviewTest, WithoutWrongAnswersTheReviewOpensOnNada) {
    // With no wrong answer the review opens on "Nada", whose first row is position 1, whose key is
    // b).
    RunTest("RBR");
    ClickEndPanel();
    EXPECT_EQ(Tabs()->currentIndex(), 2);
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(test.Text("RespuestaMal"), QStringLiteral("Nada"));
    EXPECT_EQ(test.Text("RespuestaBien"), QStringLiteral("b)"));
    // The correct answer of a blank question: white, framed, blue text.
    QLabel* correct = test.Answer(1);
    EXPECT_EQ(correct->frameShape(), QFrame::Box);
    EXPECT_EQ(correct->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(correct->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST_F(ReviewTest, ReviewedQuestionColoursTheGivenAndTheCorrectAnswer) {
    // Box 1 holds the key, box 2 the given answer and box 0 neither. Only the key box is framed.
    RunTest("RW"); // question 1: key b), answered c)
    ClickEndPanel();
    EXPECT_EQ(test.Text("RespuestaMal"), QStringLiteral("c)"));
    EXPECT_EQ(test.Text("RespuestaBien"), QStringLiteral("b)"));
    QLabel* correct = test.Answer(1);
    QLabel* given = test.Answer(2);
    QLabel* other = test.Answer(0);
    EXPECT_EQ(correct->frameShape(), QFrame::Box);
    EXPECT_EQ(correct->palette().color(QPalette::Window), QColor(Qt::white));
    // Red and silver are a shade darker and lighter than the classic ones, for 4.5:1 contrast.
    EXPECT_EQ(correct->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    EXPECT_EQ(given->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(given->palette().color(QPalette::Window), QColor(80, 80, 80));
    EXPECT_EQ(given->palette().color(QPalette::WindowText), QColor(224, 224, 224));
    EXPECT_EQ(other->frameShape(), QFrame::NoFrame);
    EXPECT_NE(other->palette().color(QPalette::Window), QColor(80, 80, 80));
    // A right answer in "Bien": the correct box is green.
    Tabs()->setCurrentIndex(0);
    EXPECT_EQ(window.Position(), 0);
    EXPECT_EQ(test.Answer(0)->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(test.Answer(2)->palette().color(QPalette::Window),
              test.Answer(0 + 2)->palette().color(QPalette::Window));
    // During the review the answer boxes only give the focus back to the list.
    test.ClickAnswer(3);
    EXPECT_EQ(window.Sheet().given[0], 0);
    EXPECT_EQ(window.CurrentState(), TFormPregunta::State::Reviewing);
}

TEST_F(ReviewTest, ListSelectionAndArrowKeysMoveThroughTabsAndQuestions) {
    RunTest("RWBWRB");
    ClickEndPanel();
    QListWidget* fallos = List("ListaFallos");
    // Row 1 of "Mal" is position 3. Right moves to "Nada" row 0 (2), Down to row 1 (5). Left
    // returns to "Mal" at its kept row, then to "Bien". Left on "Bien" changes nothing.
    fallos->setCurrentRow(1);
    EXPECT_EQ(window.Position(), 3);
    EXPECT_EQ(test.Text("LabelPregunta"), QStringLiteral("Pregunta 4 de 6"));
    QTest::keyClick(fallos, Qt::Key_Right);
    EXPECT_EQ(Tabs()->currentIndex(), 2);
    EXPECT_EQ(window.Position(), 2); // first of "Nada"
    QTest::keyClick(List("ListaBlancos"), Qt::Key_Down);
    EXPECT_EQ(window.Position(), 5);
    QTest::keyClick(List("ListaBlancos"), Qt::Key_Left);
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    EXPECT_EQ(window.Position(), 3); // "Mal" kept its selection
    QTest::keyClick(fallos, Qt::Key_Left);
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    QTest::keyClick(List("ListaAciertos"), Qt::Key_Left); // nothing further left
    EXPECT_EQ(Tabs()->currentIndex(), 0);
}

TEST_F(ReviewTest, PositionLookupsCountInScreenOrder) {
    // No review is started: the lookups read only the sheet. Each list returns its positions in
    // order, and -1 past the last one and for k = -1.
    RunTest("RWBWRB");
    struct Lookup {
        int (TFormPregunta::*nth)(int) const;
        std::vector<int> positions;
    } lookups[] = {
        {&TFormPregunta::NthCorrect, {0, 4}},
        {&TFormPregunta::NthWrong, {1, 3}},
        {&TFormPregunta::NthBlank, {2, 5}},
        {&TFormPregunta::NthFailure, {1, 2, 3, 5}},
    };
    for (const Lookup& lookup : lookups) {
        for (std::size_t k = 0; k < lookup.positions.size(); ++k)
            EXPECT_EQ((window.*lookup.nth)(static_cast<int>(k)), lookup.positions[k]) << k;
        EXPECT_EQ((window.*lookup.nth)(static_cast<int>(lookup.positions.size())), -1);
        EXPECT_EQ((window.*lookup.nth)(-1), -1);
    }
}

TEST_F(ReviewTest, FailureNavigationStepsThroughWrongAndBlankAlike) {
    RunTest("RWBWRB");
    ClickEndPanel();
    EXPECT_TRUE(test.Child("SiguienteFallo")->isEnabled());
    EXPECT_TRUE(test.Child("TrackBar")->isEnabled());
    // At place 0 "FalloAnterior" only shows the message. Three clicks on "SiguienteFallo" then
    // reach places 1..3, the last being blank position 5, row 1 of "Nada".
    QTest::mouseClick(test.Child("FalloAnterior"), Qt::LeftButton);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nEs la primera pregunta que fallaste..."));
    const int expected[] = {2, 3, 5};
    for (int position : expected) {
        QTest::mouseClick(test.Child("SiguienteFallo"), Qt::LeftButton);
        EXPECT_EQ(window.Position(), position);
    }
    EXPECT_EQ(test.Text("TextoNumFallo"), QStringLiteral("4/4"));
    EXPECT_EQ(Tabs()->currentIndex(), 2);
    EXPECT_EQ(List("ListaBlancos")->currentRow(), 1);
    session.dialogs.ClearMessages();
    QTest::mouseClick(test.Child("SiguienteFallo"), Qt::LeftButton);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nEs la última pregunta que fallaste..."));
    QTest::mouseClick(test.Child("PrimerFallo"), Qt::LeftButton);
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(test.Text("TextoNumFallo"), QStringLiteral("1/4"));
    // The slider's value is a failure place: place 2 is position 3.
    test.Child<QSlider>("TrackBar")->setValue(2);
    EXPECT_EQ(window.Position(), 3);
    QTest::mouseClick(test.Child("UltimoFallo"), Qt::LeftButton);
    EXPECT_EQ(window.Position(), 5);
    // Choosing a failure in its list moves the slider with it.
    Tabs()->setCurrentIndex(1);
    // Row 1 of "Mal" is position 3, failure place 2.
    List("ListaFallos")->setCurrentRow(1);
    EXPECT_EQ(test.Child<QSlider>("TrackBar")->value(), 2);
}

TEST_F(ReviewTest, LeavingTheReviewAsksAndNoKeepsTheWindowOpen) {
    RunTest("RW");
    ClickEndPanel();
    // "No" keeps the window; then Escape, answered "Yes", closes it.
    session.dialogs.ExpectMessage(No);
    QTest::mouseClick(test.Child("BotonTerminar"), Qt::LeftButton);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\n¿Seguro que quieres dejar la revisión?"));
    EXPECT_TRUE(window.isVisible());
    session.dialogs.ExpectMessage(Yes);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ReviewTest, TerminarOnTheEndPanelWithFailuresAsksToo) {
    // A failure is enough for Terminar on the end panel to ask the review's question, before any
    // review has started.
    RunTest("W");
    session.dialogs.ExpectMessage(Yes);
    window.BotonTerminarClick();
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\n¿Seguro que quieres dejar la revisión?"));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ReviewTest, ReviewExpandsACollapsedWindowAndClosingCollapsesItAgain) {
    // 672 is the expanded width and 519 the collapsed one. Closing collapses only because the
    // review did the expanding.
    window.SetOptionsDown(false);
    RunTest("RW");
    ClickEndPanel();
    EXPECT_TRUE(window.OptionsDown());
    EXPECT_EQ(window.width(), 672);
    session.dialogs.ExpectMessage(Yes);
    window.BotonTerminarClick();
    EXPECT_FALSE(window.OptionsDown());
    EXPECT_EQ(window.width(), 519);
    EXPECT_EQ(test.Child<QPushButton>("BotonOpciones")->text(), QStringLiteral("Opciones  >>"));
}

TEST_F(ReviewTest, ToggleLeftDownByTheUserStaysDownAfterClosing) {
    // Here the options are not lowered first; the assertion shows they are already down before the
    // review. The review therefore expands nothing, and closing leaves them down.
    RunTest("RW");
    ClickEndPanel();
    window.close();
    EXPECT_TRUE(window.OptionsDown());
}

TEST_F(ReviewTest, ModificarIsShownToTheAdministratorOnly) {
    // A guest, a named user with role 0, and an administrator. Only the last sees the edit button.
    for (int role : {kRoleGuest, 0, kRoleAdministrator}) {
        session.SignInAs(role, role == 0 ? QStringLiteral("ana") : QString());
        RunTest("W");
        ClickEndPanel();
        EXPECT_EQ(test.Child("ModificarPregunta")->isVisible(), role == kRoleAdministrator) << role;
        window.hide();
    }
}

TEST_F(ReviewTest, EditFromTheReviewMovesAQuestionFromMalToBien) {
    session.SignInAs(kRoleAdministrator);
    RunTest("RWB"); // question 1: key b), answered c)
    ClickEndPanel();
    // Position 1 is Historia's question 1: key b), answered c). Setting the key to c turns it into
    // a right answer.
    ASSERT_EQ(window.Position(), 1);
    const QString notaBefore = test.Text("Nota1");
    session.dialogs.ExpectExec([](QDialog* dialog) {
        dialog->show();
        EXPECT_FALSE(dialog->findChild<QWidget*>("SiguientePregunta")->isVisible());
        EXPECT_EQ(dialog->findChild<QTextEdit*>("Pregunta")->toPlainText(),
                  QStringLiteral("Historia 1"));
        EXPECT_EQ(dialog->findChild<QLineEdit*>("RespuestaCorrecta")->text(), QStringLiteral("b"));
        dialog->findChild<QLineEdit*>("RespuestaCorrecta")->setText(QStringLiteral("c"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("Ok"), Qt::LeftButton);
        return dialog->result();
    });
    QTest::mouseClick(test.Child("ModificarPregunta"), Qt::LeftButton);
    // After the edit, "Bien" holds positions 0 and 1. The stored key is 2 (c), while "NumFallos",
    // the grade and the tab keep their values from the end of the test.
    EXPECT_EQ(Items("ListaAciertos"), (QStringList{"1. Historia", "2. Historia"}));
    EXPECT_TRUE(Items("ListaFallos").isEmpty());
    EXPECT_EQ(window.Sheet().correct[1], 2);
    // The counts and grades shown stay as they were; the tab rule uses the old wrong count.
    EXPECT_EQ(test.Text("NumFallos"), QStringLiteral("1"));
    EXPECT_EQ(test.Text("Nota1"), notaBefore);
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    // The question file holds the new letter.
    const auto stored = ReadQuestion(PathsOf(session.catalogue, historia), 1);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->key, "c");
    EXPECT_EQ(ReadQuestion(PathsOf(session.catalogue, historia), 2)->text, "Historia 2");
}

TEST_F(ReviewTest, EditThatMovesTheLastFailureToBienLeavesNoCounterBehind) {
    session.SignInAs(kRoleAdministrator);
    RunTest("RW"); // question 1: key b), answered c)
    ClickEndPanel();
    ASSERT_EQ(test.Text("TextoNumFallo"), QStringLiteral("1/1"));
    EditKeyLetter("c");
    // "Mal" is empty but stays the tab, because `counts_.wrong` still says 1. The review therefore
    // shows nothing, and with no failures left the navigation is disabled.
    ASSERT_TRUE(Items("ListaFallos").isEmpty());
    ASSERT_EQ(Tabs()->currentIndex(), 1);
    ExpectNothingReviewed();
    EXPECT_FALSE(test.Child("SiguienteFallo")->isEnabled());
    // "Bien" now holds both questions; a right answer has no failure number.
    Tabs()->setCurrentIndex(0);
    // Question 0 was answered a) with key a). A right answer shows no counter, and it can still be
    // edited.
    EXPECT_EQ(window.Position(), 0);
    EXPECT_EQ(test.Text("TextoNumFallo"), QString());
    EXPECT_EQ(test.Text("RespuestaMal"), QStringLiteral("a)"));
    EXPECT_EQ(test.Text("RespuestaBien"), QStringLiteral("a)"));
    EXPECT_TRUE(test.Child("ModificarPregunta")->isEnabled());
}

TEST_F(ReviewTest, CounterDescribesTheQuestionOnScreenInEveryTab) {
    RunTest("RWBWRB"); // failures at positions 1, 2, 3, 5
    ClickEndPanel();
    // Each list keeps its row: "Bien" returns to row 1 (position 4) after Down, and "Mal" to row 1
    // (position 3). So the counter reads 3/4 at position 3 and 2/4 at blank position 2.
    List("ListaFallos")->setCurrentRow(1);
    ASSERT_EQ(window.Position(), 3);
    EXPECT_EQ(test.Text("TextoNumFallo"), QStringLiteral("3/4"));
    // A right answer in "Bien" is no failure: not "3/4" of the failure seen before.
    QTest::keyClick(List("ListaFallos"), Qt::Key_Left);
    ASSERT_EQ(window.Position(), 0);
    EXPECT_EQ(test.Text("TextoNumFallo"), QString());
    QTest::keyClick(List("ListaAciertos"), Qt::Key_Down);
    ASSERT_EQ(window.Position(), 4);
    EXPECT_EQ(test.Text("TextoNumFallo"), QString());
    QTest::keyClick(List("ListaAciertos"), Qt::Key_Right);
    EXPECT_EQ(window.Position(), 3);
    EXPECT_EQ(test.Text("TextoNumFallo"), QStringLiteral("3/4"));
    QTest::keyClick(List("ListaFallos"), Qt::Key_Right);
    EXPECT_EQ(window.Position(), 2);
    EXPECT_EQ(test.Text("TextoNumFallo"), QStringLiteral("2/4"));
}

// The slider stands beside failures only: in "Bien" it would still point at the failure seen
// last, so it is hidden there and comes back, at the right place, with the next failure.
TEST_F(ReviewTest, FailureSliderShowsOnlyBesideAFailure) {
    // The place is the failure index: position 3 is place 2, position 2 place 1, position 1 place
    // 0. "The Bien tab" step lands on position 4 because "Bien" kept the row chosen by Down.
    RunTest("RWBWRB"); // failures at positions 1, 2, 3, 5
    ClickEndPanel();
    auto* slider = test.Child<QSlider>("TrackBar");
    struct Step {
        const char* what;
        std::function<void()> act;
        int position;
        int place; // the slider's place, -1 for hidden
    };
    const Step steps[] = {
        {"second row of Mal", [&] { List("ListaFallos")->setCurrentRow(1); }, 3, 2},
        {"left into Bien", [&] { QTest::keyClick(List("ListaFallos"), Qt::Key_Left); }, 0, -1},
        {"down in Bien", [&] { QTest::keyClick(List("ListaAciertos"), Qt::Key_Down); }, 4, -1},
        {"right back to Mal", [&] { QTest::keyClick(List("ListaAciertos"), Qt::Key_Right); }, 3, 2},
        {"right into Nada", [&] { QTest::keyClick(List("ListaFallos"), Qt::Key_Right); }, 2, 1},
        {"the Bien tab", [&] { Tabs()->setCurrentIndex(0); }, 4, -1},
        {"first failure button",
         [&] { QTest::mouseClick(test.Child("PrimerFallo"), Qt::LeftButton); }, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(window.Position(), s.position);
        EXPECT_EQ(slider->isVisible(), s.place >= 0);
        if (s.place >= 0) {
            EXPECT_EQ(slider->value(), s.place);
        }
    }
}

TEST_F(ReviewTest, AnEmptyTabClearsTheLettersAndColoursOfTheQuestionBefore) {
    session.SignInAs(kRoleAdministrator);
    // With no blank answer, "Nada" is empty. Choosing it clears the question reviewed from "Mal".
    RunTest("RW"); // nothing left blank: "Nada" is empty
    ClickEndPanel();
    ASSERT_EQ(test.Text("RespuestaMal"), QStringLiteral("c)"));
    ASSERT_EQ(test.Answer(2)->palette().color(QPalette::Window), QColor(80, 80, 80));
    Tabs()->setCurrentIndex(2);
    ExpectNothingReviewed();
    // Back on "Mal" the failure is shown again, with its colours.
    Tabs()->setCurrentIndex(1);
    EXPECT_EQ(window.Position(), 1);
    EXPECT_EQ(test.Text("RespuestaMal"), QStringLiteral("c)"));
    EXPECT_EQ(test.Text("TextoNumFallo"), QStringLiteral("1/1"));
    EXPECT_EQ(test.Text("MemoPregunta"), QStringLiteral("Historia 1"));
    EXPECT_TRUE(test.Answer(3)->isVisible());
    EXPECT_EQ(test.Answer(2)->palette().color(QPalette::Window), QColor(80, 80, 80));
    EXPECT_TRUE(test.Child("ModificarPregunta")->isEnabled());
}

TEST_F(ReviewTest, EditKeepingTheLetterShowsTheNewTextsInPlace) {
    session.SignInAs(kRoleAdministrator);
    RunTest("RW");
    ClickEndPanel();
    // The key letter stays b, so only the reviewed question is redrawn: new text, same list, same
    // colours.
    session.dialogs.ExpectExec([](QDialog* dialog) {
        dialog->show();
        dialog->findChild<QTextEdit*>("Pregunta")
            ->setPlainText(QStringLiteral("Historia uno, corregida"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("Ok"), Qt::LeftButton);
        return dialog->result();
    });
    window.ModificarPreguntaClick();
    EXPECT_EQ(test.Text("MemoPregunta"), QStringLiteral("Historia uno, corregida"));
    EXPECT_EQ(Items("ListaFallos"), (QStringList{"2. Historia"}));
    EXPECT_EQ(test.Answer(2)->palette().color(QPalette::Window), QColor(80, 80, 80));
}

TEST_F(ReviewTest, CancelledEditChangesNothing) {
    session.SignInAs(kRoleAdministrator);
    RunTest("RW");
    ClickEndPanel();
    // Cancel means the editor is not `Accepted`. The edited letter is dropped, and neither the
    // lists nor the file change.
    session.dialogs.ExpectExec([](QDialog* dialog) {
        dialog->show();
        dialog->findChild<QLineEdit*>("RespuestaCorrecta")->setText(QStringLiteral("c"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
        return dialog->result();
    });
    window.ModificarPreguntaClick();
    EXPECT_EQ(Items("ListaFallos"), (QStringList{"2. Historia"}));
    EXPECT_EQ(ReadQuestion(PathsOf(session.catalogue, historia), 1)->key, "b");
}

} // namespace
} // namespace vexamo::testing
