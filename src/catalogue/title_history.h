#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// The song titles heard (kTitleHistoryFile), newest first: GBK, the header
// line then one row per title, every line ended by CR LF. The title is the
// last field, so a bar inside it stays part of it.
inline constexpr std::string_view kTitleHistoryHeader = "heard|station|title";
inline constexpr std::size_t kTitleHistoryLimit = 200;

struct HeardTitle {
    std::chrono::sys_seconds heard{};
    std::string station;  // the station's name
    std::string title;
    friend bool operator==(const HeardTitle&, const HeardTitle&) = default;
};

// Rows that do not read are skipped; at most kTitleHistoryLimit are kept.
[[nodiscard]] std::vector<HeardTitle> ParseTitleHistory(std::string_view gbk);
[[nodiscard]] std::string FormatTitleHistory(const std::vector<HeardTitle>& titles);

// The titles heard, kept in their file. Thread-safe, so that whoever learns of
// a title may add it from its own thread.
class TitleHistory final {
  public:
    // Reads `file`; a missing or unreadable one is an empty history.
    explicit TitleHistory(std::filesystem::path file);
    TitleHistory(const TitleHistory&) = delete;
    TitleHistory& operator=(const TitleHistory&) = delete;

    // Puts the title first and writes the file whole. An empty title, or the
    // one heard last on the same station (stations repeat theirs), adds
    // nothing. False when the file could not be written (the title is kept).
    bool Add(const std::string& title, const std::string& station,
             std::chrono::sys_seconds heard = std::chrono::time_point_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now()));

    [[nodiscard]] std::vector<HeardTitle> Titles() const;

  private:
    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::vector<HeardTitle> titles_;
};

// The titles as plain text to read and copy: "MM-DD hh:mm  station  title", a line each.
[[nodiscard]] std::string TitleHistoryText(const std::vector<HeardTitle>& titles);

}  // namespace korvale
