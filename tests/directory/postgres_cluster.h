#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvale::test {

// A throwaway PostgreSQL cluster on loopback: made with initdb in a folder
// of its own under /tmp and run with pg_ctl. PostgreSQL refuses to run as
// root, so when the tests run as root the cluster belongs to `nobody`.
class PostgresCluster final {
  public:
    // Whether initdb and pg_ctl are installed.
    [[nodiscard]] static bool Installed();

    // Makes and starts the cluster; see Running().
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    [[nodiscard]] bool Running() const { return running_; }
    // What went wrong, with the server's log, when a step failed.
    [[nodiscard]] std::string Failure() const;

    // Stops the server, ending every connection to it; Start() brings it
    // back on the same port with the same data.
    [[nodiscard]] bool Stop();
    [[nodiscard]] bool Start();

    // A new empty database of its own for a test; the connection to it.
    [[nodiscard]] std::string NewDatabase();
    [[nodiscard]] std::string Conninfo(const std::string& database) const;

  private:
    // Runs a PostgreSQL program as the cluster's owner; true when it exited 0.
    bool RunAsOwner(const std::string& program, const std::vector<std::string>& args);

    std::filesystem::path folder_;
    int port_ = 0;
    int databases_ = 0;
    bool running_ = false;
    std::string failure_;
};

// The one cluster of this test program, made on first use and stopped when
// the program ends: starting a cluster costs a second, a database a few ms.
[[nodiscard]] PostgresCluster& SharedPostgresCluster();

// A test with a new empty database in the shared cluster; skipped where
// PostgreSQL is not installed.
class PostgresDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override;
    static PostgresCluster& Cluster() { return SharedPostgresCluster(); }

    std::string conninfo;  // the test's own database
};

}  // namespace korvale::test
