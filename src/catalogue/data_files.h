#pragma once

#include <string>
#include <string_view>

namespace korvale {

// The names of the files the program keeps, each spelt here only.

// The catalogue lists, as downloaded or seeded.
inline constexpr std::string_view kChannelListFile = "channel_list.txt";
inline constexpr std::string_view kRecommendListFile = "recommend_list.txt";
inline constexpr std::string_view kAreaListFile = "area_list.txt";
inline constexpr std::string_view kTypeListFile = "type_list.txt";

// Further addresses of the stations, tried when a list's address fails.
inline constexpr std::string_view kAltListFile = "channel_alt.txt";

// Each station's last outcome: what played, what failed and when.
inline constexpr std::string_view kStationHealthFile = "station_health.txt";

// The favourites; the backup is the removal's copy renamed over the file, and
// the kept copy carries the favourites across an update.
inline constexpr std::string_view kFavouritesFile = "favor_list.txt";
inline constexpr std::string_view kFavouritesBackupFile = "favor_list.bak";
inline constexpr std::string_view kFavouritesKeptFile = "favor_list.old";

// The ring of station ids that previous and next walk, and the station started last.
inline constexpr std::string_view kPlayListFile = "tmpId.txt";
inline constexpr std::string_view kLastStationFile = "last.kor";

// The stations played recently and the song titles heard.
inline constexpr std::string_view kStationHistoryFile = "history.txt";
inline constexpr std::string_view kTitleHistoryFile = "titles.txt";

// The volume and mute the listener left, restored at the next start.
inline constexpr std::string_view kSettingsFile = "settings.txt";

// The account, and the marker whose presence asks for update reminders.
inline constexpr std::string_view kAccountFile = "8020_idpwd.key";
inline constexpr std::string_view kReminderMarkerFile = "updateV.kor";

// The downloaded installer and the scripts that start it after the program
// ends: the Windows build writes the first, this build the second.
inline constexpr std::string_view kInstallerFile = "apk.exe";
inline constexpr std::string_view kWindowsScriptFile = "update.bat";
inline constexpr std::string_view kShellScriptFile = "update.sh";

// The default logo beside the program, and the copy of it the close leaves in
// the data folder.
inline constexpr std::string_view kDefaultLogoFile = "default.gif";
inline constexpr std::string_view kLogoCopyFile = "temp.gif";

// `name` in `folder`, which ends in the separator.
[[nodiscard]] std::string FileIn(const std::string& folder, std::string_view name);

// The cached logo of a station: the data folder, the id and ".gif". Only for
// ids that pass IsStationId.
[[nodiscard]] std::string LogoFilePath(const std::string& dataDir, const std::string& stationId);

}  // namespace korvale
