// The song title the station announces, under its name. The status timer
// reads it from the player with the state, so it needs no thread of its own.
#include "elided_label.h"
#include "log.h"
#include "main_window.h"
#include "media_player.h"
#include "title_history.h"

namespace korvale {

void TForm1::ShowNowPlaying() {
    // A stopped station announces nothing, whatever the player read last.
    const QString title =
        state_.IsPlaying && player() ? QString::fromStdString(player()->NowPlaying()) : QString();
    if (title == NowPlayingLabel->FullText())
        return;
    NowPlayingLabel->SetFullText(title);
    // Every title heard goes into the song record ("歌曲记录").
    if (!title.isEmpty() && !Titles().Add(title.toStdString(), StationName().toStdString()))
        LogWarning("The song record could not keep a title");
    emit listenerStateChanged();
}

QString TForm1::NowPlayingTitle() const {
    return NowPlayingLabel->FullText();
}

}  // namespace korvale
