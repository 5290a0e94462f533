#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "media_remote.h"

namespace korvale {

// Whether `now` tells the listener something `seen` did not: a station that
// plays and differs from the one seen (its id or its name), or a new song
// title. A stop, a title that ends or a volume change is no news.
[[nodiscard]] bool IsNotificationNews(const RemoteState& seen, const RemoteState& now);

// The song a notification names: none when the station changed and the song
// is the one the station before announced, which the window shows until the
// new station's first title comes.
[[nodiscard]] std::string NotificationSong(const RemoteState& seen, const RemoteState& now);

// The body of a notification: the song title, with the characters markup
// would take for its own escaped where the server reads markup.
[[nodiscard]] std::string NotificationBody(const std::string& song, bool serverReadsMarkup);

// At most one notification per gap. A change that comes sooner is held, and
// whoever holds it shows the latest state when the gap is up: a listener
// expects to see the title that plays, not the one that came first.
class NotificationPacer {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kGap{10};

    enum class Offer { ShowNow, Held };
    // A change worth showing at `now`. ShowNow: show it and call Shown().
    Offer Change(Clock::time_point now);
    void Shown(Clock::time_point now);
    // When the held change may be shown; none when nothing is held.
    [[nodiscard]] std::optional<Clock::time_point> DueAt() const;
    // Forgets the held change (the listener saw it, or the switch went off).
    void Drop() { held_ = false; }

  private:
    std::optional<Clock::time_point> lastShown_;
    bool held_ = false;
};

}  // namespace korvale
