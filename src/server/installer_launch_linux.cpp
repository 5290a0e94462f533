// Starting the installer script on Linux: a double fork into a session of its
// own, so that the script is no child of the program and survives its end.
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installer_script.h"

namespace korvale {
namespace {

constexpr const char* kShell = "/bin/sh";
// Where close_range is missing (kernels before 5.11), descriptors below this
// are marked one by one.
constexpr int kDescriptorsToMark = 4096;

// Owns the two ends of a pipe.
class Pipe final {
  public:
    Pipe() {
        if (::pipe2(fds_, O_CLOEXEC) != 0)
            fds_[0] = fds_[1] = -1;
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    [[nodiscard]] bool Ok() const { return fds_[0] >= 0; }
    int Read() const { return fds_[0]; }
    int Write() const { return fds_[1]; }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

  private:
    static void Close(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int fds_[2] = {-1, -1};
};

// Runs in the forked child, where only async-signal-safe calls are allowed.
[[noreturn]] void BecomeScript(char* const argv[], int reportFd) {
    if (::setsid() < 0)
        ::_exit(1);
    const pid_t grandchild = ::fork();
    if (grandchild != 0)
        ::_exit(grandchild < 0 ? 1 : 0);

    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD})
        ::signal(sig, SIG_DFL);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (null > 2)
            ::close(null);
    }
    // Nothing else of the program's (sockets, files) reaches the installer.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < kDescriptorsToMark; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::chdir("/");
    ::execv(kShell, argv);
    const int error = errno;
    [[maybe_unused]] auto written = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

bool StartScriptDetached(const std::string& scriptPath) {
    // Everything the child needs is prepared before the fork.
    std::string shell = kShell;
    std::string script = scriptPath;
    char* const argv[] = {shell.data(), script.data(), nullptr};

    Pipe report;
    if (!report.Ok())
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        BecomeScript(argv, report.Write());

    report.CloseWrite();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    // The pipe closes without a word when the exec succeeded; an exec that
    // failed writes its errno first.
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report.Read(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == 0;
}

}  // namespace korvale
