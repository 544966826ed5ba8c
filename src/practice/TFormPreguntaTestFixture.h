#pragma once
// What the window tests of the test engine share: the session with a small question bank built
// in its temporary folder with the core operations and a real users file, a guest until a test
// signs someone in, and the three windows wired as the main window wires them.

#include "FakeSession.h"
#include "authoring/QuestionEditing.h"
#include "authoring/TFormNuevaPregunta.h"
#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "learning/LearningStore.h"
#include "learning/SqliteStore.h"
#include "platform/Session.h"
#include "practice/TFormPregunta.h"
#include "practice/TestWindowOptionsFile.h"
#include "users/UsersFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "practice/TestAssembly.h"

namespace vexamo::testing {

class TestSession : public FakeSession {
  public:
    TestSession() {
        role = kRoleGuest;
        users.CreateUsersFile(dir / kUsersFileName, "clave");
        users.AddUser("ana", "secreto");
    }

    // A subject holding `count` questions written with SaveQuestion. Question q reads
    // "<name> q", has the answers "<name> q a" .. d (and e when `fiveAnswers`) and its key
    // letter is KeyOf(q, fiveAnswers).
    int AddSubject(const std::string& name, int count, bool fiveAnswers = false) {
        EXPECT_TRUE(catalogue.AddSubject(name, 0)) << catalogue.ErrorString();
        const int subject = catalogue.FindSubject(name);
        for (int q = 0; q < count; ++q) {
            QuestionRecord question;
            question.text = name + " " + std::to_string(q);
            for (int a = 0; a < (fiveAnswers ? 5 : 4); ++a)
                question.answers.push_back(question.text + " " + static_cast<char>('a' + a));
            question.key = std::string(1, static_cast<char>('a' + KeyOf(q, fiveAnswers)));
            EditorSubject target{PathsOf(catalogue, subject), subject,
                                 static_cast<std::uint32_t>(q), static_cast<std::uint32_t>(q)};
            EXPECT_TRUE(SaveQuestion(target, question, catalogue).ok());
        }
        EXPECT_TRUE(catalogue.LoadCatalogue()) << catalogue.ErrorString();
        return subject;
    }
    static int KeyOf(int question, bool fiveAnswers) {
        return fiveAnswers ? (question + 4) % 5 : question % 4;
    }
};

// The test window with its editor over a session.
struct TestWindow {
    explicit TestWindow(TestSession& session) : editor(session), window(session, editor) {}

    // A plan of (subject, question) in screen order.
    void SetPlan(const std::vector<std::pair<int, int>>& questions) {
        TestPlan& plan = window.Plan();
        plan = TestPlan();
        plan.length = static_cast<std::int32_t>(questions.size());
        for (std::size_t i = 0; i < questions.size(); ++i) {
            plan.drawn[i] = TestSlot{questions[i].first, questions[i].second};
            plan.order[i] = static_cast<std::int32_t>(i);
        }
    }

    template <typename T = QWidget> T* Child(const char* name) const {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QLabel* Answer(int answer) const {
        return Child<QLabel>(("Respuesta" + std::to_string(answer + 1)).c_str());
    }
    QString Text(const char* name) const { return Child<QLabel>(name)->text(); }

    // The question on screen: subject and question number.
    int SubjectOnScreen() const {
        return window.Plan().AtPosition(window.Position()).subjectNumber;
    }
    int QuestionOnScreen() const {
        return window.Plan().AtPosition(window.Position()).questionNumber;
    }

    void ClickAnswer(int answer, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Answer(answer), button);
    }
    // Right click on the window's background, left of the answer rows.
    void RightClickBackground() { QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(8, 300)); }

    TFormNuevaPregunta editor;
    TFormPregunta window;
};

// A test window over two subjects, "Historia" (five questions, four answers) and "Ciencias"
// (two questions, five answers), driven from the keyboard.
class KeyboardTestWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        historia = session.AddSubject("Historia", 5);
        ciencias = session.AddSubject("Ciencias", 2, /*fiveAnswers=*/true);
    }
    // The first `n` questions of `subject`, in order.
    void Plan(int subject, int n) {
        std::vector<std::pair<int, int>> questions;
        for (int q = 0; q < n; ++q)
            questions.emplace_back(subject, q);
        test.SetPlan(questions);
    }
    // Terminar holds the focus between answers, so the keys reach it first.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(test.Child("BotonTerminar"), static_cast<Qt::Key>(key), modifiers);
    }

    std::unique_ptr<LearningStore> store; // a record, when a test gives one: outlives the window
    TestSession session;
    TestWindow test{session};
    TFormPregunta& window = test.window;
    int historia = 0;
    int ciencias = 0;
};

// The user's own test-window options, as "Opciones del test" saves them.
inline void SaveWindowOptions(const TestSession& session, const TestWindowOptions& options,
                              const std::string& user = "ana") {
    std::string error;
    ASSERT_TRUE(SaveTestWindowOptions(session.dir.Path(), user, options, &error)) << error;
}

// A learning record in the session's folder for the windows to write to; `store` holds it and
// must outlive the windows.
inline void UseRecord(TestSession& session, std::unique_ptr<LearningStore>& store) {
    auto opened = OpenSqliteStore(session.dir / "Vexamo aprendizaje.sqlite");
    ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
    store = std::move(opened.store);
    session.learning = store.get();
}

// Every row the learning record holds for `user`, oldest first.
inline std::vector<AnswerRow> RowsOf(LearningStore& store, const std::string& user = "ana") {
    std::vector<AnswerRow> rows;
    EXPECT_TRUE(store.Rows({user, {}, INT64_MIN}, rows)) << store.ErrorText();
    return rows;
}

// Earlier answers of "ana" to four-answer questions of "Historia", a day before `atMs`: the
// even ones right and the odd ones wrong, and blank from `blankFrom` on.
inline std::vector<AnswerRow> EarlierAnswers(int count, int blankFrom, std::int64_t atMs) {
    std::vector<AnswerRow> rows;
    for (int i = 0; i < count; ++i) {
        AnswerRow row;
        row.id = NewUuid();
        row.user = "ana";
        row.questionKey = std::string(63, '0') + static_cast<char>('a' + i % 6);
        row.subject = "Historia";
        row.testId = "antes";
        row.position = i;
        row.right = 'A';
        row.chosen = i >= blankFrom ? kBlankAnswer : i % 2 == 0 ? 'A' : 'B';
        row.answeredAtMs = atMs - 86'400'000;
        rows.push_back(row);
    }
    return rows;
}

} // namespace vexamo::testing
