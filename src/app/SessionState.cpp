#include "app/SessionState.h"

#include "platform/DataFolderFiles.h"

namespace vexamo {

SessionState::SessionState(std::filesystem::path dataFolder, Dialogs& dialogs)
    : dataFolder_(std::move(dataFolder)), dialogs_(dialogs), catalogue_(dataFolder_) {
    users_.OpenUsersFile(UsersFilePath());
}

void SessionState::RebuildLists() {
    if (rebuildLists_)
        rebuildLists_();
}

void SessionState::LogIn(int role, const QString& userName) {
    role_ = role;
    userName_ = role >= 0 ? userName : QString();
}

std::filesystem::path SessionState::UsersFilePath() const {
    return dataFolder_ / kUsersFileName;
}

std::filesystem::path SessionState::SettingsPath() const {
    return dataFolder_ / kSettingsFileName;
}

} // namespace vexamo
