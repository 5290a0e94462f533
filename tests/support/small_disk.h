#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace korvale::test {

// Runs `scenario` in a child process that sees a fresh tmpfs of `bytes` at the
// folder it is given, so that a test meets a really full disk. The scenario
// returns a report (text) that comes back to the caller; it must not use test
// assertions, which would only count in the child. None when this machine
// cannot mount one (no mount namespace allowed): the caller then skips.
//
// The child is forked from the test process, so only call this from a test
// process that runs no other threads at that moment.
[[nodiscard]] std::optional<std::string> RunOnSmallDisk(
    std::size_t bytes, const std::function<std::string(const std::filesystem::path&)>& scenario);

// Fills the free room of the folder's file system with one file of that name.
void FillDisk(const std::filesystem::path& file);

}  // namespace korvale::test
