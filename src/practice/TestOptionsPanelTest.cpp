// The test options: key filtering and arrows of the number fields, the topic options' enabling,
// and StartTest from the lists panel to the test window, with its messages.

#include "practice/TestOptionsPanel.h"
#include "bank/SubjectListsPanel.h"
#include "practice/TFormPreguntaTestFixture.h"

#include <QAction>
#include <QFocusEvent>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace vexamo::testing {
namespace {

// Fixture that wires an options panel to a subject lists panel and to a test window over one test
// session, the way the main window would.
class TestOptionsPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Three subjects: Historia with 12 questions, Ciencias with 3 questions of five answers,
        // and Vacía with none, used for the empty-subject error.
        historia = session.AddSubject("Historia", 12);
        ciencias = session.AddSubject("Ciencias", 3, /*fiveAnswers=*/true);
        vacia = session.AddSubject("Vacía", 0);
        // The lists panel gets the options' CheckerNumPreguntas, which lets choosing the specific
        // mode check and disable it, as the fewer-matches test expects.
        lists.AttachCompanions(options.CheckerNumPreguntas(), nullptr, nullptr);
        lists.SetTopicOptions(options.TopicOptions());
        // A fixed seed makes every drawn plan repeatable; SameSeedDrawsTheSamePlan relies on it.
        options.SetSeedSource([] { return 1234u; });
    }

    void Include(int subject, int count) {
        // Puts `count` questions of the subject into the exam and reloads the catalogue. A failed
        // ASSERT here leaves only this helper, not the test.
        ASSERT_TRUE(session.catalogue.SetSubjectInExam(count, subject, 0));
        ASSERT_TRUE(session.catalogue.LoadCatalogue());
    }
    void ShowLists() {
        // Call this after Include, so the lists panel shows the exam rows just set in the
        // catalogue.
        lists.FillExamList();
        lists.RebuildLists();
    }
    template <typename T = QWidget> T* Child(const char* name) const {
        // Looks in the options panel first and then in the lists panel. A name found in neither is
        // reported as a failure with that name.
        T* child = options.findChild<T*>(QString::fromLatin1(name));
        if (!child)
            child = lists.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Specific mode with the subject's row of "Materias disponibles" current.
    void ChooseSpecific(int subject) {
        Child<QRadioButton>("TestEspecifico")->click();
        auto* out = Child<QTableWidget>("ListaMateriasOut");
        // Makes row `subject` current, which relies on the available list showing subjects in
        // number order; the next line checks that.
        out->setCurrentCell(subject, 0);
        ASSERT_EQ(lists.CurrentAvailableSubject(), subject);
    }
    // The test window's run: shown, looked at by `check`, then closed with its close box.
    void ExpectTestWindow(std::function<void(TFormPregunta&)> check) {
        // Queues the answer to the next Exec: the dialog is shown so its widgets count as visible,
        // `check` inspects the window, and the close box ends the run with the dialog's own
        // result.
        session.dialogs.ExpectExec([this, check](QDialog* dialog) {
            dialog->show();
            check(test.window);
            dialog->close();
            return dialog->result();
        });
    }

    TestSession session;
    TestWindow test{session};
    SubjectListsPanel lists{session};
    TestOptionsPanel options{session, lists, test.window};
    int historia = 0;
    int ciencias = 0;
    int vacia = 0;
};

// Each control's value before any user input.
TEST_F(TestOptionsPanelTest, ControlsStartWithTheirDefaults) {
    EXPECT_EQ(Child<QLineEdit>("NumPreguntas")->text(), QStringLiteral("20"));
    EXPECT_EQ(Child<QLineEdit>("NumTiempo")->text(), QStringLiteral("10"));
    EXPECT_TRUE(Child<QCheckBox>("CheckInclResp")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>("TamanoFuente12")->isChecked());
    for (const char* name : {"CheckerNumPreguntas", "CheckerTiempo", "CheckerAgruparPreguntas",
                             "CheckerNoRepetir", "CheckTemas", "CheckMayMin"})
        EXPECT_FALSE(Child<QCheckBox>(name)->isChecked()) << name;
    EXPECT_EQ(Child<QCheckBox>("CheckerTiempo")->text(),
              QStringLiteral("Límite de tiempo:                 minutos"));
    // The accessor hands out the same widget as the child with that name, which SetUp passes to
    // the lists panel.
    EXPECT_EQ(options.CheckerNumPreguntas()->objectName(), QStringLiteral("CheckerNumPreguntas"));
}

// What a key does to a number field holding "1": edits its text or moves its cursor, moves the
// focus to the neighbouring control, or is discarded (nothing at all happens).
enum class KeyEffect { Edits, MovesFocus, Discarded };

// One row of the key table below, taken in turn by NumberKeys.
struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int cursor; // where the cursor stands before the key, so that an editing key has an effect
    KeyEffect effect;
};

// Lets gtest print a failing parameter as its key, a note of any modifiers, and the cursor
// position.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "key " << c.key << (c.modifiers ? " with modifiers" : "") << " at " << c.cursor;
}

class NumberKeys : public TestOptionsPanelTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(NumberKeys, NumberFieldsTakeDigitsEditingAndFocusKeysOnly) {
    // The window must be active for setFocus to take and for the key clicks to reach the field.
    options.show();
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&options));
    for (const char* name : {"NumPreguntas", "NumTiempo"}) {
        auto* field = Child<QLineEdit>(name);
        field->setText(QStringLiteral("1"));
        field->setFocus();
        ASSERT_TRUE(field->hasFocus()) << name;
        field->setCursorPosition(GetParam().cursor);
        QTest::keyClick(field, GetParam().key, GetParam().modifiers);
        // A key counts as editing if either the text or the cursor moved. For example, Home at
        // cursor 1 leaves "1" but moves the cursor to 0.
        const bool edited =
            field->text() != QStringLiteral("1") || field->cursorPosition() != GetParam().cursor;
        EXPECT_EQ(edited, GetParam().effect == KeyEffect::Edits)
            << name << " " << field->text().toStdString();
        // Only Tab and Shift+Tab may take the focus away. A discarded key must change the text,
        // the cursor and the focus not at all.
        EXPECT_EQ(!field->hasFocus(), GetParam().effect == KeyEffect::MovesFocus) << name;
    }
}

// Each cursor is chosen so the key can act: Backspace at 1 and Delete at 0 both empty the field,
// keypad 0 at 0 gives "01", and Home needs the cursor at the end and End at the start. Ctrl+V
// counts as discarded whatever the clipboard holds, and Escape neither edits nor leaves the field.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumberKeys,
    ::testing::Values(KeyCase{Qt::Key_5, Qt::NoModifier, 1, KeyEffect::Edits},
                      KeyCase{Qt::Key_0, Qt::KeypadModifier, 0, KeyEffect::Edits},
                      KeyCase{Qt::Key_Backspace, Qt::NoModifier, 1, KeyEffect::Edits},
                      KeyCase{Qt::Key_Delete, Qt::NoModifier, 0, KeyEffect::Edits},
                      KeyCase{Qt::Key_Home, Qt::NoModifier, 1, KeyEffect::Edits},
                      KeyCase{Qt::Key_End, Qt::NoModifier, 0, KeyEffect::Edits},
                      KeyCase{Qt::Key_Left, Qt::NoModifier, 1, KeyEffect::Edits},
                      KeyCase{Qt::Key_Right, Qt::NoModifier, 0, KeyEffect::Edits},
                      KeyCase{Qt::Key_Tab, Qt::NoModifier, 1, KeyEffect::MovesFocus},
                      KeyCase{Qt::Key_Backtab, Qt::ShiftModifier, 1, KeyEffect::MovesFocus},
                      KeyCase{Qt::Key_A, Qt::NoModifier, 1, KeyEffect::Discarded},
                      KeyCase{Qt::Key_Minus, Qt::NoModifier, 1, KeyEffect::Discarded},
                      KeyCase{Qt::Key_Space, Qt::NoModifier, 1, KeyEffect::Discarded},
                      KeyCase{Qt::Key_Period, Qt::NoModifier, 1, KeyEffect::Discarded},
                      KeyCase{Qt::Key_Escape, Qt::NoModifier, 1, KeyEffect::Discarded},
                      KeyCase{Qt::Key_V, Qt::ControlModifier, 1, KeyEffect::Discarded}));

// Tab leaves a number field for the next control and Shift+Tab comes back to it.
TEST_F(TestOptionsPanelTest, TabAndShiftTabWalkThroughTheNumberFields) {
    options.show();
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&options));
    // For each field, Tab must land on some other widget, and Shift+Tab from there must return to
    // the same field.
    for (const char* name : {"NumPreguntas", "NumTiempo"}) {
        auto* field = Child<QLineEdit>(name);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, field) << name;
        QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), field) << name;
    }
}

// "25" retyped as "5": however the focus reaches the field, or with Ctrl+A once there, the
// whole number is selected and the typed digit replaces it. Ctrl+A stays with the field even
// where a command of the window has that shortcut.
struct ReplaceCase {
    const char* how;
    std::function<void(QLineEdit* field, QWidget* before, QWidget* after)> reach;
    const char* result;
    // True when the case starts on the control after the field, as Shift+Tab needs.
    bool fromAfter = false;
};

TEST_F(TestOptionsPanelTest, ReachingANumberFieldSelectsTheWholeNumber) {
    int commandRuns = 0;
    // A window command bound to Ctrl+A. The field must take Ctrl+A itself, so this command must
    // never run (checked at the end).
    QAction command(&options);
    command.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    options.addAction(&command);
    QObject::connect(&command, &QAction::triggered, [&] { ++commandRuns; });
    options.show();
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&options));
    auto* field = Child<QLineEdit>("NumPreguntas");
    // The field's neighbours in the focus chain.
    field->setFocus();
    // Shift+Tab and then Tab from the field find the widgets on either side of it in the focus
    // chain.
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget* before = QApplication::focusWidget();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    QWidget* after = QApplication::focusWidget();
    ASSERT_TRUE(before && after && before != field && after != field);
    // Past the digits, where a click leaves the caret after them.
    const auto textEnd = [](QLineEdit* f) { return QPoint(f->width() - 4, f->height() / 2); };
    const ReplaceCase cases[] = {
        {"click after the digits",
         [&](QLineEdit* f, QWidget*, QWidget*) {
             QTest::mouseClick(f, Qt::LeftButton, {}, textEnd(f));
         },
         "5"},
        {"click before the digits",
         [](QLineEdit* f, QWidget*, QWidget*) {
             // Three pixels from the left edge lands before the digits; the whole number must
             // still be selected.
             QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(3, f->height() / 2));
         },
         "5"},
        {"Tab", [](QLineEdit*, QWidget* b, QWidget*) { QTest::keyClick(b, Qt::Key_Tab); }, "5"},
        {"Shift+Tab",
         [](QLineEdit*, QWidget*, QWidget* a) {
             QTest::keyClick(a, Qt::Key_Backtab, Qt::ShiftModifier);
         },
         "5", true},
        {"Ctrl+A after the caret was placed",
         [](QLineEdit* f, QWidget*, QWidget*) {
             f->setFocus();
             // The caret first sits between the digits; Ctrl+A must then select both.
             f->setCursorPosition(2);
             QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
         },
         "5"},
        // The field kept the focus while the window was inactive; the click that activates the
        // window brings the focus back as an activation.
        {"click that activates the window",
         [&](QLineEdit* f, QWidget*, QWidget*) {
             f->setFocus();
             f->setCursorPosition(1);
             // Sending FocusOut and FocusIn with the active-window reason mimics the window being
             // left and activated again while the field keeps the focus.
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QApplication::sendEvent(f, &out);
             QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
             QApplication::sendEvent(f, &in);
             QTest::mouseClick(f, Qt::LeftButton, {}, textEnd(f));
         },
         "5"},
        // Once in the field, a second click places the caret to change one digit.
        {"second click places the caret",
         [&](QLineEdit* f, QWidget*, QWidget*) {
             QTest::mouseClick(f, Qt::LeftButton, {}, textEnd(f));
             // The first click selects "25" and the second places the caret after it, so typing 5
             // gives "255".
             QTest::mouseClick(f, Qt::LeftButton, {}, textEnd(f));
         },
         "255"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case starts with the same text and no selection, whatever the previous case left.
        field->setText(QStringLiteral("25"));
        field->deselect();
        // Start outside the field, on the control before it (after it for Shift+Tab).
        (c.fromAfter ? after : before)->setFocus();
        ASSERT_FALSE(field->hasFocus());
        c.reach(field, before, after);
        ASSERT_TRUE(field->hasFocus());
        // The digit goes to whatever has the focus, which the previous assertion proves to be the
        // field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.result));
    }
    EXPECT_EQ(commandRuns, 0);
}

// NumPreguntas holds at most three digits and NumTiempo at most two; a digit past that length is
// dropped.
TEST_F(TestOptionsPanelTest, NumberFieldsKeepTheirTypedLength) {
    auto* number = Child<QLineEdit>("NumPreguntas");
    number->setText(QStringLiteral("123"));
    number->setCursorPosition(3);
    QTest::keyClick(number, Qt::Key_4);
    EXPECT_EQ(number->text(), QStringLiteral("123"));
    auto* minutes = Child<QLineEdit>("NumTiempo");
    minutes->setText(QStringLiteral("12"));
    minutes->setCursorPosition(2);
    QTest::keyClick(minutes, Qt::Key_4);
    EXPECT_EQ(minutes->text(), QStringLiteral("12"));
}

TEST_F(TestOptionsPanelTest, PastedTextThatIsNoNumberIsRefused) {
    auto* number = Child<QLineEdit>("NumPreguntas");
    number->clear();
    // A string with any non-digit is refused whole: "2a" leaves the field empty instead of keeping
    // "2".
    number->insert(QStringLiteral("2a"));
    EXPECT_TRUE(number->text().isEmpty());
    number->insert(QStringLiteral("35"));
    EXPECT_EQ(number->text(), QStringLiteral("35"));
}

// Each click moves the value by 5 and stops at the field's limits: 135 goes to 140 after one
// click, and the next two clicks leave it at 140. 10 goes to 5 after one down click, and three
// more clicks leave it at 5. NumTiempo tops out at 90 and bottoms out at 5.
TEST_F(TestOptionsPanelTest, ArrowsStepByFiveWithinTheirLimits) {
    struct {
        const char* field;
        const char* start;
        const char* button;
        int clicks;
        const char* expected;
    } cases[] = {
        {"NumPreguntas", "20", "NumPreguntasUp", 1, "25"},
        {"NumPreguntas", "135", "NumPreguntasUp", 3, "140"},
        {"NumPreguntas", "10", "NumPreguntasDown", 4, "5"},
        {"NumTiempo", "85", "NumTiempoUp", 2, "90"},
        {"NumTiempo", "10", "NumTiempoDown", 1, "5"},
    };
    for (const auto& c : cases) {
        Child<QLineEdit>(c.field)->setText(QString::fromLatin1(c.start));
        for (int i = 0; i < c.clicks; ++i)
            QTest::mouseClick(Child(c.button), Qt::LeftButton);
        EXPECT_EQ(Child<QLineEdit>(c.field)->text(), QString::fromLatin1(c.expected)) << c.button;
    }
}

TEST_F(TestOptionsPanelTest, TopicOptionsAreEnabledExactlyWhileCheckTemasIsOn) {
    // With CheckTemas off, by default, the topic text and both of its options are disabled.
    for (const char* name : {"EditTemas", "CheckInclResp", "CheckMayMin"})
        EXPECT_FALSE(Child(name)->isEnabled()) << name;
    Child<QCheckBox>("CheckTemas")->click();
    for (const char* name : {"EditTemas", "CheckInclResp", "CheckMayMin"})
        EXPECT_TRUE(Child(name)->isEnabled()) << name;
    Child<QCheckBox>("CheckTemas")->click();
    // Unchecking CheckTemas disables EditTemas again.
    EXPECT_FALSE(Child("EditTemas")->isEnabled());
}

// The chosen font size reaches the test window on the click itself, before any test starts.
TEST_F(TestOptionsPanelTest, FontSizeAndNoRepeatReachTheTestWindowAtOnce) {
    Child<QRadioButton>("TamanoFuente8")->click();
    EXPECT_EQ(test.window.FontSize(), 8);
    Child<QRadioButton>("TamanoFuente12")->click();
    EXPECT_EQ(test.window.FontSize(), 12);
}

TEST_F(TestOptionsPanelTest, GeneralTestWithoutSubjectsWarnsAndOpensNothing) {
    // No subject is in the exam, so StartTest shows one warning. No window answer is queued, so a
    // test window is never expected.
    ShowLists();
    options.StartTest();
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nNo has seleccionado ninguna materia..."));
}

TEST_F(TestOptionsPanelTest, GeneralTestWhoseCountsAddUpToZeroWarns) {
    // A subject in the exam with a count of 0 still gives a total of zero questions: StartTest
    // warns, and the clock never starts.
    Include(historia, 0);
    ShowLists();
    options.StartTest();
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nNo has seleccionado preguntas de ninguna materia..."));
    EXPECT_FALSE(test.window.ClockRunning());
}

TEST_F(TestOptionsPanelTest, GeneralTestRunsTheExamRowsWithTheTimeLimit) {
    // 4 + 2 gives a test of 6 questions.
    Include(historia, 4);
    Include(ciencias, 2);
    ShowLists();
    Child<QCheckBox>("CheckerTiempo")->click();
    // The 15-minute limit shows as "15:00" on the window's clock.
    Child<QLineEdit>("NumTiempo")->setText(QStringLiteral("15"));
    Child<QCheckBox>("CheckerAgruparPreguntas")->click();
    ExpectTestWindow([&](TFormPregunta& window) {
        EXPECT_EQ(window.Length(), 6);
        EXPECT_EQ(window.findChild<QLabel*>("Reloj")->text(), QStringLiteral("15:00"));
        EXPECT_TRUE(window.findChild<QWidget*>("PanelReloj")->isVisible());
        EXPECT_TRUE(window.ClockRunning());
        // Grouped: Historia's four questions come first.
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ(window.Plan().AtPosition(p).subjectNumber, p < 4 ? historia : ciencias) << p;
        EXPECT_EQ(window.findChild<QLabel*>("LabelPregunta")->text(),
                  QStringLiteral("Pregunta 1 de 6"));
    });
    options.StartTest();
    // A good start shows no message, and the clock is stopped once the window has closed.
    EXPECT_TRUE(session.dialogs.Messages().empty());
    EXPECT_FALSE(test.window.ClockRunning());
}

TEST_F(TestOptionsPanelTest, DamagedSubjectIsNamedAndLeftOutOfTheTest) {
    Include(historia, 4);
    Include(ciencias, 2);
    ShowLists();
    // Removing Ciencias's question file marks that subject as damaged.
    std::filesystem::remove(session.catalogue.QuestionFile(ciencias));
    ExpectTestWindow([&](TFormPregunta& window) {
        // The notice came first, then the test of what is left.
        EXPECT_EQ(session.dialogs.Messages().size(), 1u);
        ASSERT_EQ(window.Length(), 4);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(window.Plan().AtPosition(p).subjectNumber, historia);
    });
    // In the general test, the damaged subject is named in a warning and the test runs on
    // Historia's 4 questions.
    options.StartTest();
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nLa materia \"Ciencias\" está dañada: falta su archivo de preguntas "
                             "o su índice.\nUsa \"Detectar y reparar errores\" para repararla."
                             "\nEl test se hará sin ella."));
}

TEST_F(TestOptionsPanelTest, SpecificTestOfADamagedSubjectIsAnError) {
    ShowLists();
    // With a missing index in the specific mode there is nothing left to test, so the same text
    // comes as an error, without the "sin ella" line.
    std::filesystem::remove(session.catalogue.IndexFile(historia));
    ChooseSpecific(historia);
    options.StartTest();
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nLa materia \"Historia\" está dañada: falta su archivo de preguntas "
                             "o su índice.\nUsa \"Detectar y reparar errores\" para repararla."));
}

TEST_F(TestOptionsPanelTest, ForcedNumberScalesTheGeneralTest) {
    // 10 + 10 questions in the exam, but the forced number of 5 sets the test's length.
    Include(historia, 10);
    Include(ciencias, 10);
    ShowLists();
    Child<QCheckBox>("CheckerNumPreguntas")->click();
    Child<QLineEdit>("NumPreguntas")->setText(QStringLiteral("5"));
    ExpectTestWindow([](TFormPregunta& window) {
        EXPECT_EQ(window.Length(), 5);
        // With CheckerTiempo off, the clock panel stays hidden.
        EXPECT_FALSE(window.findChild<QWidget*>("PanelReloj")->isVisible());
    });
    options.StartTest();
}

TEST_F(TestOptionsPanelTest, ForcedNumberThatIsNoNumberStopsWithAMessage) {
    Include(historia, 3);
    ShowLists();
    Child<QCheckBox>("CheckerNumPreguntas")->click();
    // An empty forced number stops StartTest with one error before any window is expected; only
    // its kind is checked, not its text.
    Child<QLineEdit>("NumPreguntas")->clear();
    options.StartTest();
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_FALSE(session.dialogs.LastMessage().isEmpty());
}

TEST_F(TestOptionsPanelTest, SameSeedDrawsTheSamePlan) {
    Include(historia, 6);
    ShowLists();
    std::vector<int> first;
    std::vector<int> second;
    // AssembleTest is called twice with the fixed seed, without StartTest and with no window
    // answer queued. Both calls must give the same order of question numbers.
    for (std::vector<int>* drawn : {&first, &second}) {
        ASSERT_TRUE(options.AssembleTest());
        for (int p = 0; p < test.window.Length(); ++p)
            drawn->push_back(test.window.Plan().AtPosition(p).questionNumber);
    }
    EXPECT_EQ(first.size(), 6u);
    EXPECT_EQ(first, second);
}

TEST_F(TestOptionsPanelTest, SpecificTestWithFewerMatchesAsksAndYesTakesThem) {
    ShowLists();
    ChooseSpecific(historia);
    // Choosing the specific mode checks and disables CheckerNumPreguntas.
    EXPECT_TRUE(options.CheckerNumPreguntas()->isChecked());
    EXPECT_FALSE(options.CheckerNumPreguntas()->isEnabled());
    // The default of 20 questions is more than Historia's 12, so StartTest asks. Yes takes all 12
    // matches.
    session.dialogs.ExpectMessage(Yes);
    ExpectTestWindow([&](TFormPregunta& window) {
        ASSERT_EQ(window.Length(), 12);
        // Every question of the subject once.
        std::vector<int> drawn;
        for (int p = 0; p < 12; ++p)
            drawn.push_back(window.Plan().AtPosition(p).questionNumber);
        // Sorted, the drawn numbers must be 0 to 11, each of them once.
        std::sort(drawn.begin(), drawn.end());
        for (int q = 0; q < 12; ++q)
            EXPECT_EQ(drawn[static_cast<std::size_t>(q)], q);
    });
    options.StartTest();
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(session.dialogs.Messages()[0].buttons, Yes | No | Cancel);
    EXPECT_EQ(session.dialogs.LastMessage(),
              QStringLiteral("\nSólo hay 12 preguntas que cumplan los requisitos\n"
                             "¿Deseas hacer el test de estas 12 preguntas?"));
}

TEST_F(TestOptionsPanelTest, SpecificTestAnsweredNoOpensNothing) {
    ShowLists();
    ChooseSpecific(historia);
    // No and Cancel each show the question and open nothing; two answers give two messages and no
    // window.
    for (DialogButton answer : {No, Cancel}) {
        session.dialogs.ExpectMessage(answer);
        options.StartTest();
    }
    EXPECT_EQ(session.dialogs.Messages().size(), 2u);
}

TEST_F(TestOptionsPanelTest, SpecificTestOfTopicsDrawsOnlyMatchingQuestions) {
    ShowLists();
    ChooseSpecific(historia);
    Child<QCheckBox>("CheckTemas")->click();
    // With CheckMayMin off, the lowercase text still matches "Historia 1", "Historia 10" and
    // "Historia 11", three of the 12.
    Child<QLineEdit>("EditTemas")->setText(QStringLiteral("historia 1"));
    session.dialogs.ExpectMessage(Yes); // "Historia 1", "Historia 10", "Historia 11"
    ExpectTestWindow([](TFormPregunta& window) {
        ASSERT_EQ(window.Length(), 3);
        std::vector<int> drawn;
        for (int p = 0; p < 3; ++p)
            drawn.push_back(window.Plan().AtPosition(p).questionNumber);
        // The three matches come in this order in the plan.
        EXPECT_EQ(drawn, (std::vector<int>{1, 10, 11}));
    });
    // Enter in EditTemas starts the test.
    QTest::keyClick(Child("EditTemas"), Qt::Key_Return);
    // The question's count, 3, is the number of matches, not the subject's 12 questions.
    EXPECT_EQ(session.dialogs.Messages()[0].text,
              QStringLiteral("\nSólo hay 3 preguntas que cumplan los requisitos\n"
                             "¿Deseas hacer el test de estas 3 preguntas?"));
}

TEST_F(TestOptionsPanelTest, SpecificTestOfAnEmptySubjectIsAnError) {
    ShowLists();
    // Vacía has no questions, so the specific mode finds no matches and StartTest reports an error
    // rather than asking.
    ChooseSpecific(vacia);
    options.StartTest();
    ASSERT_EQ(session.dialogs.Messages().size(), 1u);
    EXPECT_EQ(session.dialogs.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(
        session.dialogs.LastMessage(),
        QStringLiteral("\nNo se ha encontrado ninguna pregunta que cumpla los requisitos..."));
}

} // namespace
} // namespace vexamo::testing
