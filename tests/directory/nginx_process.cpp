/*
 * Runs a real nginx for tests. The constructor rewrites the listen, root and upstream lines of the
 * shipped site configuration for the test, wraps it in a main configuration that keeps the pid
 * file, logs and temporary folders under the prefix, and spawns nginx as a single foreground
 * process. Ready polls it over HTTP until it answers, exits or runs out of time, and the
 * destructor sends SIGTERM and reaps the child. A shipped configuration whose expected lines have
 * changed fails the test rather than running unaltered.
 */
#include "nginx_process.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "atomic_file.h"
#include "fake_directory_server.h"

// Passed to posix_spawn so nginx inherits the test's environment.
extern char** environ;

namespace korvale::test {
namespace {

namespace fs = std::filesystem;
constexpr std::chrono::milliseconds kPatience{20000};

// Replaces the first occurrence only; when the text is missing it records a test failure and
// returns the text unchanged.
std::string Replaced(std::string text, std::string_view from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

int PortOf(const std::string& address) {
    return std::stoi(address.substr(address.rfind(':') + 1));
}

}  // namespace

Nginx::Nginx(const fs::path& prefix, const fs::path& root, int upstreamPort)
    : prefix_(prefix), port_(PortOf(FakeDirectoryServer::ClosedAddress())) {
    std::string site;
    EXPECT_TRUE(ReadWholeFile(fs::path(KORVALE_SOURCE_DIR) / "directory/nginx/korvale.conf", site));
    site = Replaced(site, "listen 8080;", "listen 127.0.0.1:" + std::to_string(port_) + ";");
    site = Replaced(site, "root /var/lib/korvale/www;", "root " + root.string() + ";");
    site = Replaced(site, "server 127.0.0.1:8021;",
                    "server 127.0.0.1:" + std::to_string(upstreamPort) + ";");
    const auto p = prefix.string();
    // daemon off and master_process off keep nginx in the spawned process itself, so the pid held
    // here is the server that SIGTERM and waitpid must reach.
    const std::string main =
        "daemon off;\nmaster_process off;\npid " + p + "/nginx.pid;\nerror_log " + p +
        "/error.log;\nevents { worker_connections 256; }\n"
        "http {\n log_format requests '$request_method $request_uri $status $bytes_sent';\n"
        " access_log " +
        p + "/access.log requests;\n client_body_temp_path " + p + "/body;\n proxy_temp_path " + p +
        "/proxy;\n" + " fastcgi_temp_path " + p + "/fastcgi;\n uwsgi_temp_path " + p +
        "/uwsgi;\n scgi_temp_path " + p + "/scgi;\n include " + p + "/korvale.conf;\n}\n";
    EXPECT_TRUE(WriteFileAtomically(prefix / "korvale.conf", site));
    EXPECT_TRUE(WriteFileAtomically(prefix / "nginx.conf", main));
    const std::string conf = p + "/nginx.conf";
    const std::string log = p + "/error.log";
    // -p sets the prefix, -c the configuration file and -e the error log, so nothing is read from
    // or written to the system's default nginx paths.
    const char* argv[] = {kNginx.c_str(), "-p", p.c_str(),   "-c",
                          conf.c_str(),   "-e", log.c_str(), nullptr};
    // On a failed spawn pid_ is -1, so Ready returns false at once and the destructor does
    // nothing.
    if (posix_spawn(&pid_, kNginx.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) !=
        0)
        pid_ = -1;
}

Nginx::~Nginx() {
    // waitpid after the signal reaps the child, so no zombie is left behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

bool Nginx::Ready() const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Any HTTP answer counts as ready, even an error status; only a failed connection keeps the
    // loop going.
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(1, 0);
        if (client.Get("/"))
            return true;
        int status = 0;
        // WNOHANG checks without blocking whether nginx has already exited.
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            return false;  // it ended: a configuration error
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace korvale::test
