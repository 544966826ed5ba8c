#pragma once
// The state the main window's parts share: the data folder, the catalogue, the users file
// object and who is logged in. The panels and windows reach it as their `Session`.

#include "bank/Catalogue.h"
#include "learning/LearningStore.h"
#include "platform/Session.h"
#include "users/UsersFile.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace vexamo {

class SessionState : public Session {
  public:
    // Names the users file in `dataFolder` without reading it: it is read at the log-in.
    // Nobody is logged in: the guest's rights, the fewest.
    SessionState(std::filesystem::path dataFolder, Dialogs& dialogs);

    Catalogue& GetCatalogue() override { return catalogue_; }
    TArchivoVexamousers& Users() override { return users_; }
    Dialogs& GetDialogs() override { return dialogs_; }
    int CurrentRole() const override { return role_; }
    QString CurrentUserName() const override { return userName_; }
    // Runs what SetListRebuilder gave; nothing before that.
    void RebuildLists() override;
    LearningStore* Learning() override { return learning_.get(); }

    // Opens the learning record, once at start-up: on the PostgreSQL server `serverUri` when
    // one is given and it can be used, otherwise in the file LearningPath(). What goes wrong
    // is told through the dialogs (over `parent`) and the program goes on: a server it cannot
    // use gives way to the file; a damaged file is set aside, and an empty one started, only
    // when the user says so; a refused, newer or unusable file leaves Learning() null. The
    // users file, with its history, is never touched.
    void OpenLearning(QWidget* parent, const QString& serverUri = {});
    std::filesystem::path LearningPath() const;

    // What rebuilds the subject lists: the window that shows them.
    void SetListRebuilder(std::function<void()> rebuild) { rebuildLists_ = std::move(rebuild); }
    // `role` has logged in (kRoleGuest, kRoleAdministrator or a user's number); the name is
    // kept for a named user only.
    void LogIn(int role, const QString& userName);

    const std::filesystem::path& DataFolder() const { return dataFolder_; }
    std::filesystem::path UsersFilePath() const;
    std::filesystem::path SettingsPath() const;

  private:
    std::filesystem::path dataFolder_;
    Dialogs& dialogs_;
    TArchivoVexamousers users_;
    Catalogue catalogue_;
    int role_ = kRoleGuest;
    QString userName_;
    std::function<void()> rebuildLists_;
    std::unique_ptr<LearningStore> learning_;
};

} // namespace vexamo
