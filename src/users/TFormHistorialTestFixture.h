/*
 * A gtest fixture that gives each test a fresh temporary folder holding a users file with the
 * administrator "jefe" and two added users, plus a history window wired to that file, a profile
 * dialog and scripted dialogs. Tests record results with Record, open the window with ShowOwn or
 * ShowManagement, and advance it with Tick, which calls the timer slot directly instead of waiting
 * on a QTimer. The learning record stays null until UseLearning opens it and hands it to the
 * window through the fake session, so RecordAnswers and AnswersOf need that call first. The
 * members depend on their declaration order, as noted there.
 */
#pragma once
// A users file built in the test, with two users whose names differ only in case, and the
// history window over it, shown offscreen. Ticks are called directly.

#include "users/GradientBar.h"
#include "users/TFormHistorial.h"
#include "users/TFormPerfilUsuario.h"
#include "users/TrendChart.h"
#include "users/UsersFile.h"

#include "FakeSession.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "learning/SqliteStore.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace vexamo::testing {

// Looks the child up by object name. A missing child adds a non-fatal failure naming it, but the
// test keeps running and the caller still gets nullptr.
template <class T = QWidget> T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The last `n` values a series shows.
inline std::vector<int> Tail(const std::vector<int>& shown, std::size_t n) {
    // The count is clamped to the series length, so asking for more values than exist returns the
    // whole series: with {4, 7, 9}, n = 2 gives {7, 9} and n = 5 gives {4, 7, 9}.
    return {shown.end() - static_cast<std::ptrdiff_t>(std::min(n, shown.size())), shown.end()};
}

class HistoryWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        users.CreateUsersFile(path, "jefe");
        // The two names differ only in case, and the fixture expects AddUser to return 1 and then
        // 2. A failed ASSERT here ends SetUp, so the test body never runs on a half-built file.
        ASSERT_EQ(users.AddUser("Ana", "A1"), 1);
        ASSERT_EQ(users.AddUser("ana", "a1"), 2);
    }

    void Record(const char* name, std::initializer_list<HistoryEntry> entries) {
        for (const HistoryEntry& e : entries)
            ASSERT_TRUE(users.RecordResult(name, e.presented, e.right, e.wrong));
    }

    void ShowOwn(const char* name) {
        ASSERT_TRUE(form->PrepareOwnHistory(QString::fromUtf8(name)));
        form->show();
    }
    void ShowManagement() {
        ASSERT_TRUE(form->PrepareManagement());
        form->show();
    }
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i)
            form->TimerHistorialTimer();
    }

    // The window's operations follow in a learning record: a SQLite file in the test's folder.
    void UseLearning() {
        auto opened = OpenSqliteStore(dir / "aprendizaje.sqlite");
        ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
        learning = std::move(opened.store);
        session.learning = learning.get();
        form->SetSession(&session);
    }
    // `count` answers of `name` (Windows-1252) in the learning record.
    void RecordAnswers(const std::string& name, int count) {
        // Every row gets its own fresh id and test id, so repeated calls add rows rather than
        // colliding. The question key is 64 characters.
        std::vector<AnswerRow> rows(static_cast<std::size_t>(count));
        for (AnswerRow& row : rows) {
            row.id = NewUuid();
            row.user = name;
            row.questionKey = std::string(64, 'a');
            row.subject = "Lengua";
            row.testId = NewUuid();
        }
        ASSERT_TRUE(learning->Record(rows)) << learning->ErrorText();
    }
    std::size_t AnswersOf(const std::string& name) {
        std::vector<AnswerRow> rows;
        RowQuery query;
        query.user = name;
        EXPECT_TRUE(learning->Rows(query, rows)) << learning->ErrorText();
        return rows.size();
    }

    QString Text(const char* label) { return Child<QLabel>(form.get(), label)->text(); }
    QListWidget* List() { return Child<QListWidget>(form.get(), "ListaUsuarios"); }
    QPushButton* Button(const char* name) { return Child<QPushButton>(form.get(), name); }
    QScrollBar* Bar(const char* name) { return Child<QScrollBar>(form.get(), name); }
    QStringList Names() {
        QStringList names;
        for (int i = 0; i < List()->count(); ++i)
            names << List()->item(i)->text();
        return names;
    }

    // Members are built in declaration order: path needs dir, perfil needs users and dialogs, and
    // form needs users, dialogs and perfil. Reordering these lines would hand them objects that
    // are not yet constructed.
    TempDir dir;
    std::filesystem::path path = dir / kUsersFileName;
    TArchivoVexamousers users;
    ScriptedDialogs dialogs;
    TFormPerfilUsuario perfil{users, dialogs};
    std::unique_ptr<TFormHistorial> form = std::make_unique<TFormHistorial>(users, dialogs, perfil);
    FakeSession session;
    std::unique_ptr<LearningStore> learning;
};

} // namespace vexamo::testing
