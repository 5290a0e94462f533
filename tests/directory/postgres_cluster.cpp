/*
 * Makes, runs and removes a private PostgreSQL 15 cluster for the tests by spawning initdb and
 * pg_ctl as child processes. The constructor makes a temporary folder, initialises the data in it
 * and starts the server on a loopback port, recording the first failed step in failure_, which
 * Failure() joins with the server log. As root, every tool runs through setpriv as nobody, and the
 * folder is handed to nobody first. SharedPostgresCluster builds one instance on first use.
 * PostgresDatabaseTest::SetUp skips where the tools are missing and otherwise takes a new database
 * in that cluster.
 */
#include "postgres_cluster.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fake_directory_server.h"
#include "pg_connection.h"

extern char** environ;

namespace korvale::test {
namespace {

namespace fs = std::filesystem;
const fs::path kBin = "/usr/lib/postgresql/15/bin";
const fs::path kSetpriv = "/usr/bin/setpriv";

int FreePort() {
    const auto address = FakeDirectoryServer::ClosedAddress();
    return std::stoi(address.substr(address.rfind(':') + 1));
}

}  // namespace

bool PostgresCluster::Installed() {
    // setpriv is needed only as root, since RunAsOwner uses it only then.
    return fs::exists(kBin / "initdb") && fs::exists(kBin / "pg_ctl") &&
           (::geteuid() != 0 || fs::exists(kSetpriv));
}

PostgresCluster::PostgresCluster() {
    // As root the cluster's owner is nobody, who must reach the folder: /tmp
    // is open to everyone, a private TMPDIR may not be.
    const fs::path parent = ::geteuid() == 0 ? fs::path("/tmp") : fs::temp_directory_path();
    std::string pattern = (parent / "korvale-pg-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why a mutable string is used. On failure
    // folder_ stays empty, so the destructor removes nothing.
    if (!::mkdtemp(pattern.data())) {
        failure_ = "cannot make a folder for the cluster";
        return;
    }
    folder_ = pattern;
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            failure_ = "cannot give the cluster's folder to nobody";
            return;
        }
    }
    // No fsync: the cluster lives as long as the test program.
    if (!RunAsOwner("initdb", {"-D", (folder_ / "data").string(), "-U", "korvale", "-A", "trust",
                               "-E", "UTF8", "--locale=C", "--no-sync"})) {
        failure_ = "initdb failed";
        return;
    }
    // The free port may be taken by another test before the server binds it:
    // then try another.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
        port_ = FreePort();
        (void)Start();
    }
    if (!running_)
        failure_ = "the server did not start";
}

PostgresCluster::~PostgresCluster() {
    // The immediate mode does not wait for clients. The server is only stopped if it was seen
    // running.
    if (running_)
        (void)RunAsOwner("pg_ctl",
                         {"-D", (folder_ / "data").string(), "-m", "immediate", "-w", "stop"});
    if (!folder_.empty()) {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        fs::remove_all(folder_, ignored);
    }
}

std::string PostgresCluster::Failure() const {
    std::ifstream log(folder_ / "server.log");
    std::ostringstream text;
    text << failure_ << "\n" << log.rdbuf();
    return text.str();
}

bool PostgresCluster::Start() {
    const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
                                " -c unix_socket_directories= -c fsync=off"
                                " -c max_connections=60 -c shared_buffers=16MB";
    running_ = RunAsOwner(
        "pg_ctl", {"-D", (folder_ / "data").string(), "-l", (folder_ / "server.log").string(), "-o",
                   options, "-w", "-t", "60", "start"});
    return running_;
}

// running_ is cleared only when pg_ctl succeeds. The result is true whenever the server is no
// longer marked running, including when it never was.
bool PostgresCluster::Stop() {
    if (RunAsOwner("pg_ctl",
                   {"-D", (folder_ / "data").string(), "-m", "fast", "-w", "-t", "60", "stop"}))
        running_ = false;
    return !running_;
}

std::string PostgresCluster::Conninfo(const std::string& database) const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=korvale dbname=" + database;
}

std::string PostgresCluster::NewDatabase() {
    // The counter gives t1, t2, and so on, one per call, never reused in this process. The
    // database is created through a connection to the postgres database.
    const std::string name = "t" + std::to_string(++databases_);
    auto admin = directory::PgConnection::Connect(Conninfo("postgres"));
    if (!admin || !(*admin)->Script("CREATE DATABASE " + name)) {
        failure_ = "cannot create database " + name;
        // An empty string signals failure; PostgresDatabaseTest::SetUp asserts against it.
        return {};
    }
    return Conninfo(name);
}

bool PostgresCluster::RunAsOwner(const std::string& program, const std::vector<std::string>& args) {
    const std::string path = (kBin / program).string();
    std::vector<std::string> command;
    if (::geteuid() == 0)
        command = {
            kSetpriv.string(), "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", path};
    else
        command = {path};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of command, so command must outlive posix_spawn.
    for (auto& arg : command)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Their chatter goes to a file beside the cluster, not into the test's
    // output; pg_ctl's server log has the detail.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string chatter = (folder_ / "tools.log").string();
    // Standard output is appended to tools.log, standard error is made a copy of it, and standard
    // input reads /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, chatter.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // argv[0] is a full path, so posix_spawn needs no PATH search.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // waitpid is retried when interrupted by a signal. Any other error counts as a failed run.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // Only a normal exit with status 0 counts as success; death by a signal does not.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PostgresDatabaseTest::SetUp() {
    if (!PostgresCluster::Installed())
        GTEST_SKIP() << "PostgreSQL 15's initdb and pg_ctl are not installed";
    // The first call to Cluster() builds and starts the shared cluster, which may take about a
    // second.
    ASSERT_TRUE(Cluster().Running()) << Cluster().Failure();
    conninfo = Cluster().NewDatabase();
    ASSERT_FALSE(conninfo.empty()) << Cluster().Failure();
}

PostgresCluster& SharedPostgresCluster() {
    // A function-local static is built once, even when first reached from several threads, and
    // destroyed at program exit, which stops the server.
    static PostgresCluster cluster;
    return cluster;
}

}  // namespace korvale::test
