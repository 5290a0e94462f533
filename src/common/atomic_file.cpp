/*
 * Replaces files whole. The bytes go to a new temporary file beside the target, which is flushed
 * to disk and renamed over the target. On any failure the temporary file is removed and the target
 * is left as it was. The two public writers differ only in the new file's permission bits.
 */
#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <unistd.h>

#include "file_descriptor.h"

namespace korvale {
namespace {

Status FileError(const std::string& what, const std::filesystem::path& file) {
    // Reads errno at once, so each caller builds its error before unlink or any other call can
    // change errno.
    return Status::Error(what + " " + file.string() + ": " + std::strerror(errno));
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    static thread_local std::mt19937 random{std::random_device{}()};
    // The temporary file sits in the target's folder because rename replaces a file in one step
    // only within one file system. The suffix is a number below 1000000 from a generator that each
    // thread seeds once.
    auto name = target.filename().string() + ".tmp" + std::to_string(random() % 1000000);
    return target.parent_path() / name;
}

Status WriteWithMode(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    const auto temporary = TemporaryBeside(target);
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (fd.Get() < 0)
        return FileError("cannot create", temporary);

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd.Get(), data, left);
        // A write interrupted by a signal is tried again, and a short write moves on to write the
        // rest.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            auto error = FileError("cannot write", temporary);
            ::unlink(temporary.c_str());
            return error;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // fsync puts the bytes on disk before the rename makes the target name point at them. Release
    // lets close's result be checked here without the destructor closing the descriptor a second
    // time.
    if (::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
        auto error = FileError("cannot flush", temporary);
        ::unlink(temporary.c_str());
        return error;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        auto error = FileError("cannot replace", target);
        ::unlink(temporary.c_str());
        return error;
    }
    return {};
}

}  // namespace

Status WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    return WriteWithMode(target, bytes, 0644);
}

Status WritePrivateFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    return WriteWithMode(target, bytes, 0600);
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
    // A short read, such as a file that shrank after tellg, shows as fewer bytes than the size and
    // gives false.
    return static_cast<std::streamsize>(in.gcount()) == size;
}

}  // namespace korvale
