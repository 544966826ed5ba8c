#pragma once
// The session every window test gives its windows and panels: a catalogue (in a fresh
// temporary folder, or one the test owns), a users file object, scripted dialogs, and a role
// and user the test sets. RebuildLists is counted and passed on to whoever the test names.

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "bank/Catalogue.h"
#include "platform/Session.h"
#include "users/UsersFile.h"

#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vexamo::testing {

class FakeSession : public Session {
  public:
    // A new catalogue in the session's own temporary folder; no users file.
    FakeSession() : owned_(std::make_unique<Catalogue>(dir.Path())), catalogue(*owned_) {
        if (!catalogue.LoadOrCreate())
            ADD_FAILURE() << catalogue.ErrorString();
    }
    // Over a catalogue the test owns.
    explicit FakeSession(Catalogue& shared) : catalogue(shared) {}

    Catalogue& GetCatalogue() override { return catalogue; }
    TArchivoVexamousers& Users() override { return users; }
    Dialogs& GetDialogs() override { return dialogs; }
    int CurrentRole() const override { return role; }
    QString CurrentUserName() const override { return userName; }
    LearningStore* Learning() override { return learning; }
    void RebuildLists() override {
        ++rebuilds;
        if (onRebuildLists)
            onRebuildLists();
    }

    // `newRole` logs in; a named user (0 or more) with `name`.
    void SignInAs(int newRole, const QString& name = QString()) {
        role = newRole;
        userName = name;
    }

    TempDir dir;

  private:
    std::unique_ptr<Catalogue> owned_;

  public:
    Catalogue& catalogue;
    TArchivoVexamousers users;
    ScriptedDialogs dialogs;
    int role = kRoleAdministrator;
    QString userName;
    int rebuilds = 0;
    // The learning record the windows see; none unless the test gives one.
    LearningStore* learning = nullptr;
    // What a rebuild of the lists does besides being counted (a panel's RebuildLists).
    std::function<void()> onRebuildLists;
};

} // namespace vexamo::testing
