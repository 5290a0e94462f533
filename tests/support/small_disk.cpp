#include "small_disk.h"

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_descriptor.h"
#include "temp_dir.h"

namespace korvale::test {
namespace {

constexpr int kCannotMount = 77;

bool WriteText(const char* file, const std::string& text) {
    FileDescriptor fd(::open(file, O_WRONLY | O_CLOEXEC));
    return fd.Get() >= 0 &&
           ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// A private mount namespace for this (single-threaded) child: as root
// directly, otherwise inside a user namespace that maps us to root.
bool EnterMountNamespace() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        WriteText("/proc/self/setgroups", "deny");
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Nothing mounted here may reach the parent's view of the system.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

[[noreturn]] void RunChild(std::size_t bytes, const std::filesystem::path& folder,
                           const std::function<std::string(const std::filesystem::path&)>& scenario,
                           int reportFd) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (!EnterMountNamespace() ||
        ::mount("korvale-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        ::_exit(kCannotMount);
    const std::string report = scenario(folder);
    const char* data = report.data();
    std::size_t left = report.size();
    while (left > 0) {
        const ssize_t n = ::write(reportFd, data, left);
        if (n <= 0)
            ::_exit(2);
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // _exit: no atexit handlers of the parent's copy run twice.
    ::_exit(0);
}

}  // namespace

std::optional<std::string> RunOnSmallDisk(
    std::size_t bytes, const std::function<std::string(const std::filesystem::path&)>& scenario) {
    TempDir mountPoint;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    FileDescriptor readEnd(pipeFds[0]);
    FileDescriptor writeEnd(pipeFds[1]);
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0)
        RunChild(bytes, mountPoint.Path(), scenario, writeEnd.Get());
    ::close(writeEnd.Release());

    std::string report;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(readEnd.Get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(chunk, static_cast<std::size_t>(n));
    }
    // The report ends when the child closes its end, that is when it ends.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotMount)
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed with status " + std::to_string(status) + "; report: " + report;
    return report;
}

void FillDisk(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.Get() < 0)
        return;
    const std::vector<char> block(4096, 'x');
    // Bounded by the disk's size: every turn either fills a block or ends.
    for (;;) {
        const ssize_t n = ::write(fd.Get(), block.data(), block.size());
        if (n <= 0)
            break;
    }
    // Small writes fill the last partial block too.
    while (::write(fd.Get(), block.data(), 1) == 1) {
    }
}

}  // namespace korvale::test
