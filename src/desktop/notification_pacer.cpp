/*
 * Holds the pure decisions behind desktop notifications: whether a state change is news, which
 * song to name and how to escape it. NotificationPacer lets one notification through per kGap and
 * holds the later ones until the caller shows the latest state or drops it.
 */
#include "notification_pacer.h"

namespace korvale {

bool IsNotificationNews(const RemoteState& seen, const RemoteState& now) {
    // Nothing is news while stopped, nor when there is neither a station name nor a song to show.
    if (!now.playing || (now.title.empty() && now.song.empty()))
        return false;
    const bool newStation = now.stationId != seen.stationId || now.title != seen.title;
    const bool newSong = !now.song.empty() && now.song != seen.song;
    return newStation || newSong;
}

std::string NotificationSong(const RemoteState& seen, const RemoteState& now) {
    const bool newStation = now.stationId != seen.stationId;
    // Switching from station A to B while the song is still A's "X - Y" names no song. Once B
    // announces a new title, that title is named.
    return newStation && now.song == seen.song ? std::string() : now.song;
}

std::string NotificationBody(const std::string& song, bool serverReadsMarkup) {
    if (!serverReadsMarkup)
        return song;
    std::string body;
    body.reserve(song.size());
    // Only &, < and > are escaped; quotes pass through unchanged.
    for (const char c : song) {
        switch (c) {
            case '&':
                body += "&amp;";
                break;
            case '<':
                body += "&lt;";
                break;
            case '>':
                body += "&gt;";
                break;
            default:
                body += c;
        }
    }
    return body;
}

NotificationPacer::Offer NotificationPacer::Change(Clock::time_point now) {
    // Shows at once only when nothing is held and the gap since the last show is over. Shown at
    // t=0, a change at t=4s is held and one at t=10s shows. Once something is held, every later
    // change is held too, until Shown or Drop.
    if (!held_ && (!lastShown_ || now - *lastShown_ >= kGap))
        return Offer::ShowNow;
    held_ = true;
    return Offer::Held;
}

void NotificationPacer::Shown(Clock::time_point now) {
    lastShown_ = now;
    held_ = false;
}

std::optional<NotificationPacer::Clock::time_point> NotificationPacer::DueAt() const {
    // With nothing held there is no due time. Change holds only after a show has set lastShown_,
    // so a held change always has one.
    if (!held_ || !lastShown_)
        return std::nullopt;
    return *lastShown_ + kGap;
}

}  // namespace korvale
