#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_descriptor.h"

namespace korvale {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp";
constexpr std::size_t kTemporaryDigits = 6;

Status FileError(const std::string& what, const std::filesystem::path& file, int error) {
    return Status::SystemError(what + " " + file.string() + ": " + std::strerror(error), error);
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    static thread_local std::mt19937 random{std::random_device{}()};
    auto digits = std::to_string(random() % 1000000);
    digits.insert(0, kTemporaryDigits - digits.size(), '0');
    return target.parent_path() /
           (target.filename().string() + std::string(kTemporaryMark) + digits);
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    auto folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

Status SyncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        return FileError("cannot open folder", folder, errno);
    // Some file systems cannot flush a folder; the rename is then as durable
    // as they make it.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL && errno != EROFS)
        return FileError("cannot flush folder", folder, errno);
    return {};
}

// Creates a fresh temporary file; O_EXCL so that two writers of one target
// never share one.
int CreateTemporary(const std::filesystem::path& target, mode_t mode,
                    std::filesystem::path& temporary) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = TemporaryBeside(target);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

Status WriteAll(int fd, std::string_view bytes, const std::filesystem::path& file) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return FileError("cannot write", file, written < 0 ? errno : EIO);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

Status WriteWithMode(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    std::filesystem::path temporary;
    FileDescriptor fd(CreateTemporary(target, mode, temporary));
    if (fd.Get() < 0)
        return FileError("cannot create", temporary, errno);
    // Every failure from here on takes the temporary file away again.
    auto fail = [&temporary](Status error) {
        ::unlink(temporary.c_str());
        return error;
    };
    if (Status written = WriteAll(fd.Get(), bytes, temporary); !written)
        return fail(std::move(written));
    if (::fsync(fd.Get()) != 0)
        return fail(FileError("cannot flush", temporary, errno));
    if (::close(fd.Release()) != 0)
        return fail(FileError("cannot flush", temporary, errno));
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(FileError("cannot replace", target, errno));
    return SyncFolder(FolderOf(target));
}

bool IsDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return !text.empty();
}

}  // namespace

Status WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    return WriteWithMode(target, bytes, 0644);
}

Status WritePrivateFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    return WriteWithMode(target, bytes, 0600);
}

Status RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return FileError("cannot rename " + from.string() + " to", to, errno);
    return SyncFolder(FolderOf(to));
}

bool IsNoSpace(const Status& status) {
    return !status.ok() && (status.errorNumber() == ENOSPC || status.errorNumber() == EDQUOT);
}

bool IsWriterTemporaryName(std::string_view name) {
    // Earlier versions wrote the number without leading zeros: 1 to 6 digits.
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0)
        return false;
    const auto digits = name.substr(mark + kTemporaryMark.size());
    return digits.size() <= kTemporaryDigits && IsDigits(digits);
}

std::size_t RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                                      std::chrono::seconds age) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return 0;
    const std::time_t cutOff = std::time(nullptr) - static_cast<std::time_t>(age.count());
    std::size_t removed = 0;
    for (const auto& entry : entries) {
        const auto name = entry.path().filename().string();
        if (!IsWriterTemporaryName(name))
            continue;
        // Only plain files: a link or a folder of that name is not ours.
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (info.st_mtime > cutOff)
            continue;
        if (::unlink(entry.path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

bool FileExists(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
    // A folder opens as a stream too, and its "size" is no size at all.
    std::error_code notAFile;
    if (std::filesystem::is_directory(file, notAFile))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size < 0)
        return false;
    in.seekg(0);
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), size);
    return static_cast<std::streamsize>(in.gcount()) == size;
}

}  // namespace korvale
