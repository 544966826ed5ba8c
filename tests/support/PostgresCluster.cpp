/*
 * Builds the test program's single PostgreSQL cluster. Shared() makes a function-local static
 * whose constructor runs Start, which finds the server programs, checks what running as root
 * needs, makes a folder under /tmp, runs initdb through Run, appends socket-only settings to the
 * configuration, forks a watchman process and starts the server with pg_ctl. Each failing step
 * records a reason in problem_ and returns, so Running() is false from then on. The destructor
 * closes the write end of the watchman's pipe; the watchman sees end of file, stops the server and
 * removes the folder. When no watchman was started, the destructor removes the folder itself.
 */
#include "PostgresCluster.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace vexamo::testing {

namespace {

namespace fs = std::filesystem;

// The newest installed server's programs: /usr/lib/postgresql/<version>/bin.
fs::path ServerPrograms() {
    fs::path best;
    int bestVersion = -1;
    std::error_code ec;
    // A missing /usr/lib/postgresql sets ec and yields no entries, so the result stays empty.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = entry.path() / "bin";
        if (!fs::exists(bin / "initdb", ec) || !fs::exists(bin / "pg_ctl", ec))
            continue;
        // Version folders are compared by their numeric names, so "16" beats "9"; a name that is
        // not a number counts as 0.
        const int version = std::atoi(entry.path().filename().c_str());
        if (version > bestVersion) {
            bestVersion = version;
            best = bin;
        }
    }
    return best;
}

// Returns the first of these places where runuser is executable, or an empty path when it is in
// none of them.
fs::path RunuserProgram() {
    for (const char* place : {"/usr/sbin/runuser", "/sbin/runuser", "/usr/bin/runuser"})
        if (::access(place, X_OK) == 0)
            return place;
    return {};
}

// Keeps the last 600 characters of a log, marked by a leading "...", and drops trailing newlines
// so it fits at the end of a problem message.
std::string Tail(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (s.size() > 600)
        s = "..." + s.substr(s.size() - 600);
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// Runs `arguments` in `folder` with its output appended to `log`, as `user` when given (the
// program runs as root), and returns its exit status, or -1 when it did not end normally.
int Run(const std::vector<std::string>& arguments, const std::string& folder, const fs::path& log,
        const fs::path& runuser, const char* user) {
    std::vector<std::string> all;
    if (user)
        all = {runuser.string(), "-u", user, "--"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    // In the child, stdin comes from /dev/null and stdout and stderr both append to the log. A
    // failed open or chdir, like a failed execv, exits with 127. execv does no PATH search, so
    // arguments[0] must be a full path.
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int none = ::open("/dev/null", O_RDONLY);
        if (out < 0 || none < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::dup2(none, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // execv needs mutable char pointers ending in a null entry; they point into the child's
        // copy of `all`, which lives until exec.
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // waitpid is repeated until it succeeds, for instance after an interruption by a signal.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    // A program ended by a signal gives -1, which callers treat as failure just as a nonzero
    // status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Built on the first call only; as a static it is destroyed at normal program exit, which runs the
// destructor.
PostgresCluster& PostgresCluster::Shared() {
    static PostgresCluster cluster;
    return cluster;
}

PostgresCluster::PostgresCluster() {
    Start();
}

PostgresCluster::~PostgresCluster() {
    // watchmanPipe_ is set only once the watchman was forked, so this branch hands cleanup to it.
    if (watchmanPipe_ >= 0) {
        ::close(watchmanPipe_); // the watchman stops the server and removes the folder
        int status = 0;
        ::waitpid(watchman_, &status, 0);
    } else if (!folder_.empty()) {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
}

std::string PostgresCluster::Uri(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + folder_ + "&user=postgres";
}

void PostgresCluster::Start() {
    const fs::path bin = ServerPrograms();
    if (bin.empty()) {
        problem_ = "no PostgreSQL server programs (initdb, pg_ctl) in /usr/lib/postgresql/*/bin";
        return;
    }
    const bool root = ::geteuid() == 0;
    const passwd* postgres = ::getpwnam("postgres");
    const fs::path runuser = RunuserProgram();
    // As root, Run drops to postgres through runuser, so both the user and the program must exist.
    if (root && !postgres) {
        problem_ = "running as root and there is no user \"postgres\" to run the server as";
        return;
    }
    if (root && runuser.empty()) {
        problem_ = "running as root and runuser is missing";
        return;
    }
    char pattern[] = "/tmp/vexamo-pg-XXXXXX";
    if (!::mkdtemp(pattern)) {
        problem_ = "cannot make a folder under /tmp";
        return;
    }
    folder_ = pattern;
    // The folder goes to postgres so that initdb and the server, running as that user, can create
    // the data folder and socket inside it.
    if (root && ::chown(folder_.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
        problem_ = "cannot give " + folder_ + " to the user postgres";
        return;
    }
    const char* user = root ? "postgres" : nullptr;
    const std::string data = folder_ + "/data";
    const fs::path log = fs::path(folder_) / "commands.log";
    // Trust authentication lets the URI connect as postgres without a password; the C locale and
    // UTF8 encoding fix the cluster's collation and encoding.
    if (Run({(bin / "initdb").string(), "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8",
             "--locale=C", "--no-sync"},
            folder_, log, runuser, user) != 0) {
        problem_ = "initdb failed: " + Tail(log);
        return;
    }
    {
        // Only the socket in our folder: no network port, nothing shared with another cluster.
        std::ofstream conf(data + "/postgresql.conf", std::ios::app);
        // Appended settings come after the defaults initdb wrote, and a later entry in
        // postgresql.conf wins. The durability settings are turned off only for speed.
        conf << "\nlisten_addresses = ''\nunix_socket_directories = '" << folder_
             << "'\nfsync = off\nfull_page_writes = off\nshared_buffers = 16MB\n"
                "max_connections = 40\n";
        if (!conf) {
            problem_ = "cannot write " + data + "/postgresql.conf";
            return;
        }
    }
    // The watchman, in a session of its own so that a signal to the test's process group
    // does not take it too, stops the server and removes the folder once this program goes.
    int ends[2];
    // O_CLOEXEC keeps the pipe ends out of every program Run executes; otherwise the server
    // started by pg_ctl would inherit the write end and the watchman would never see end of file.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        problem_ = "cannot make a pipe";
        return;
    }
    const pid_t watchman = ::fork();
    if (watchman < 0) {
        problem_ = "cannot fork";
        return;
    }
    if (watchman == 0) {
        ::setsid();
        ::close(ends[1]);
        char byte;
        // read returns 0 only when every write end is closed, which happens in the destructor or
        // when this process ends in any way.
        while (::read(ends[0], &byte, 1) != 0) {
        }
        // An immediate stop does not wait for clients; the folder is removed only after pg_ctl has
        // waited for the server to go.
        Run({(bin / "pg_ctl").string(), "-D", data, "-m", "immediate", "-w", "stop"}, folder_,
            "/dev/null", runuser, user);
        std::error_code ec;
        fs::remove_all(folder_, ec);
        ::_exit(0);
    }
    ::close(ends[0]);
    // Stored only after a successful fork, so the destructor picks the watchman path just when
    // there is a watchman.
    watchmanPipe_ = ends[1];
    watchman_ = watchman;
    // -w with -t 60 waits up to 60 seconds for the server to accept connections; a failure reports
    // both the command log and the server's own log.
    if (Run({(bin / "pg_ctl").string(), "-D", data, "-l", folder_ + "/server.log", "-w", "-t", "60",
             "start"},
            folder_, log, runuser, user) != 0)
        problem_ =
            "pg_ctl start failed: " + Tail(log) + "\n" + Tail(fs::path(folder_) / "server.log");
}

} // namespace vexamo::testing
