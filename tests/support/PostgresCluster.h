#pragma once
// A throwaway PostgreSQL cluster for the tests of the server engine: made with the package's
// initdb in a fresh folder under /tmp, started with its pg_ctl, listening only on a Unix socket
// in that folder (no network port), and stopped and removed when the test program ends, also
// when it ends badly: a watchman process waits for the program to go, then stops the server
// and removes the folder. initdb and the server refuse to run as root, so a root test program
// runs them as the user "postgres" (runuser), in a folder that user owns.

#include <string>

namespace vexamo::testing {

class PostgresCluster {
  public:
    // The one cluster of this test program, started on first use. When it cannot start,
    // Running() is false and Problem() says why, for a named skip.
    static PostgresCluster& Shared();

    bool Running() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    // A connection URI for `database` as the cluster's superuser, through the socket.
    std::string Uri(const std::string& database) const;
    // The folder holding the socket: a URI with it and no server behind it fails to connect.
    const std::string& SocketFolder() const { return folder_; }

    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

  private:
    PostgresCluster();
    ~PostgresCluster();
    void Start();

    std::string folder_;
    std::string problem_;
    int watchmanPipe_ = -1; // closed when the program goes: the watchman stops the cluster
    int watchman_ = -1;     // its process id
};

} // namespace vexamo::testing
