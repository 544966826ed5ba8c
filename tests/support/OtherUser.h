#pragma once
// Part of a test run as another local user. The tests run as root, whom no permission stops:
// a child process drops to "nobody" to meet the program as another user of the machine would.

#include "ChildProcesses.h"

#include <QProcess>
#include <filesystem>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace vexamo::testing {

struct OtherUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Switches the calling process, a child, to `user` for good; false when it cannot.
inline bool BecomeUser(const OtherUser& user) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0 &&
           ::geteuid() == user.uid;
}

// "nobody", when a child of this process can become it (the caller then skips otherwise).
inline std::optional<OtherUser> Nobody() {
    const passwd* entry = ::getpwnam("nobody");
    if (::geteuid() != 0 || entry == nullptr || entry->pw_uid == 0)
        return std::nullopt;
    const OtherUser nobody{entry->pw_uid, entry->pw_gid};
    if (RunInChild([&] { return BecomeUser(nobody) ? 0 : 1; }) != 0)
        return std::nullopt;
    return nobody;
}

// `process`, once started, runs as `user`; a child that cannot switch ends with 126 at once.
inline void StartAs(QProcess& process, const OtherUser& user) {
    process.setChildProcessModifier([user] {
        if (!BecomeUser(user))
            ::_exit(126);
    });
}

// Makes `folder` as `user`'s own, with `permissions`; false when it cannot.
inline bool MakeFolderOf(const std::filesystem::path& folder, const OtherUser& user,
                         std::filesystem::perms permissions) {
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (error || ::chown(folder.c_str(), user.uid, user.gid) != 0)
        return false;
    std::filesystem::permissions(folder, permissions, error);
    return !error;
}

} // namespace vexamo::testing
