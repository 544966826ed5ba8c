#pragma once
// Child processes for tests of several programs working on the same files at once.

#include <exception>
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vexamo::testing {

// Forks `count` children that wait until all of them exist, then run work(i) at the same time
// and exit with its result (an exception exits with 125). Returns each child's exit status, or
// -1 for a child that did not exit normally.
inline std::vector<int> RunInChildren(int count, const std::function<int(int)>& work) {
    int start[2];
    if (::pipe(start) != 0)
        return std::vector<int>(static_cast<std::size_t>(count), -1);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            char byte;
            while (::read(start[0], &byte, 1) < 0) {
            } // returns 0 once the parent closes its end: everybody starts
            int result = 125;
            try {
                result = work(i);
            } catch (const std::exception&) {
            }
            ::_exit(result);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    std::vector<int> statuses;
    for (const pid_t pid : children) {
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            statuses.push_back(-1);
        else
            statuses.push_back(WEXITSTATUS(status));
    }
    return statuses;
}

// One child running `work`; its exit status as above.
inline int RunInChild(const std::function<int()>& work) {
    return RunInChildren(1, [&](int) { return work(); }).front();
}

} // namespace vexamo::testing
