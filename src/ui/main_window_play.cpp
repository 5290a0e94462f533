// The play control: start and stop, previous and next, the station list's
// double-click.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QIcon>
#include <QLCDNumber>
#include <QLabel>
#include <QPixmap>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "catalogue_tables.h"
#include "data_files.h"
#include "elapsed_clock.h"
#include "failure_message.h"
#include "last_station.h"
#include "list_actions.h"
#include "log.h"
#include "main_window.h"
#include "media_player.h"
#include "play_list.h"
#include "play_list_walk.h"
#include "playback_monitor.h"
#include "session.h"
#include "status_text.h"
#include "stream_address.h"

namespace korvale {
namespace {

const char* const kChooseStation = "请指定频道";
const char* const kEmptyFavourites = "播放列表为空！";
const char* const kStationUnavailable = "指定频道暂时不可用，请重新选择";

// A stalled player is stopped by the play control itself; it is given this
// long before the new address.
constexpr std::chrono::milliseconds kStalledStopPause{100};

// Holds the window's repainting while a table walks its rows, so the grid
// does not show the walk; repainting resumes on every way out.
class RepaintHold final {
  public:
    explicit RepaintHold(QWidget* window) : window_(window) { window_->setUpdatesEnabled(false); }
    ~RepaintHold() { window_->setUpdatesEnabled(true); }
    RepaintHold(const RepaintHold&) = delete;
    RepaintHold& operator=(const RepaintHold&) = delete;

  private:
    QWidget* window_;
};

struct Station {
    std::string id;
    std::string name;
    std::string url;
};

std::string Field(const CatalogueTable& table, std::string_view column) {
    auto value = table.FieldByName(column);
    return value.ok() ? *value : std::string();
}

Station CurrentStation(const CatalogueTable& table) {
    return {Field(table, "id"), Field(table, "name"), Field(table, "url")};
}

}  // namespace

void TForm1::ConnectPlayControls() {
    connect(RzShapeButton1, &QToolButton::clicked, this, [this] { RzShapeButton1Click(); });
    connect(RzShapeButton3, &QToolButton::clicked, this, [this] { RzShapeButton3Click(); });
    connect(RzShapeButton4, &QToolButton::clicked, this, [this] { RzShapeButton4Click(); });
    connect(RzShapeButton7, &QToolButton::clicked, this, [this] { RzShapeButton7Click(); });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { DBGridEh1DblClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(CheckBox1, &QAbstractButton::clicked, this, [this] { CheckBox1Click(); });
    // The workers trace their passes only while someone looks.
    connect(CheckBox1, &QAbstractButton::toggled, this,
            [this](bool ticked) { session().TraceWanted = ticked ? 1 : 0; });
    InstallVolumeMouse();
}

void TForm1::RzShapeButton1Click() {
    if (state_.IsPlaying) {
        StopStation();
        return;
    }
    (void)StartStation();
}

void TForm1::RzShapeButton3Click() {
    state_.IsPlaying = false;
    state_.PlayMode = StartPick::Previous;
    RzShapeButton1Click();
}

void TForm1::RzShapeButton4Click() {
    state_.IsPlaying = false;
    state_.PlayMode = StartPick::Next;
    RzShapeButton1Click();
}

void TForm1::DBGridEh1DblClick() {
    // An empty list has no station to start.
    const QAbstractItemModel* rows = DBGridEh1->model();
    if (!rows || rows->rowCount() == 0)
        return;
    if (rows->rowCount() == 1 && rows->index(0, 0).data().toString().isEmpty())
        return;
    state_.PlayMode = StartPick::ShownRow;
    state_.IsPlaying = false;
    RzShapeButton1Click();
}

void TForm1::StopStation() {
    auto& s = session();
    s.PlayRequestState = PlayRequest::Stop;
    state_.IsPlaying = false;
    // The next start applies its address even when it is the one that played last.
    s.MonitoredUrl = std::string();
    playReconnectingUrl_.clear();
    playAttempt_.reset();
    ShowStatusLine(QString::fromUtf8(kStatusStopped.data(), kStatusStopped.size()));
    ShowClock(ClockText({}));
    Timer1->stop();
    ShowNowPlaying();
    ShowPlayFace(false);
}

void TForm1::ShowPlayFace(bool playing) {
    RzShapeButton1->setIcon(QIcon(QPixmap(AppFile(playing ? "stop.kor" : "start.kor"))));
    RzShapeButton1->setAccessibleName(QString::fromUtf8(playing ? "停止" : "播放"));
    emit listenerStateChanged();
}

namespace {

// The catalogue look-up of previous, next and resume: the station `id` in the
// all-stations table, unfiltered; afterwards the table shows the list as it
// was, with the same row selected. None when no row has the id.
std::optional<Station> LookUpStation(const std::string& listFilter, CatalogueTable& all,
                                     const std::string& id) {
    const std::size_t idColumn = all.ColumnIndex("id").value_or(0);
    const std::string selected = all.CurrentIndex() ? Field(all, "id") : std::string();
    all.FilterOff();
    std::optional<Station> found;
    if (!id.empty() && all.FindFirst(idColumn, id))
        found = CurrentStation(all);
    if (!listFilter.empty()) {
        // The filter was valid when the list was shown; should the file have
        // changed under it meanwhile, the list stays unfiltered.
        if (const Status filtered = all.SetFilter(listFilter); !filtered)
            LogWarning("Station list left unfiltered: " + filtered.message());
    }
    if (selected.empty())
        all.First();
    else
        (void)all.FindFirst(idColumn, selected);
    return found;
}

}  // namespace

bool TForm1::StartStation() {
    RestoreVolumeAfterSleep();
    auto& s = session();
    const StartPick mode = state_.PlayMode;
    std::optional<Station> station;
    CatalogueTable* shownList = nullptr;  // ShownRow: the list the play list is made of

    auto refuse = [&](const char* message) {
        LogInfo("Start refused in play mode " + std::to_string(static_cast<int>(mode)) +
                (message ? std::string(": ") + message : std::string(": nothing to start")));
        if (message)
            ShowMessageCentred(QString::fromUtf8(message));
        // A station that plays on keeps the play button able to stop it.
        if (s.PlayRequestState.load() == PlayRequest::Play)
            state_.IsPlaying = true;
        return false;
    };

    if (mode == StartPick::ShownRow) {
        const ListKind level = state_.ListLevel;
        if (level == ListKind::AreaList || level == ListKind::TypeList)
            return refuse(kChooseStation);
        const Category category = SelectedCategory(*RzTreeView1);
        const bool favourites = category == Category::Favourites;
        shownList = category == Category::Recommended ? &tables().ADOTable0
                    : favourites                      ? &tables().ADOQuery1
                    : category == Category::History   ? &tables().ADOQuery2
                                                      : &tables().ADOTable3;
        if (favourites && shownList->RowCount() == 0) {
            if (s.PlayRequestState.load() != PlayRequest::Play)
                Timer1->stop();
            ShowMessageAt(kMessageDx, kMessageDy, QString::fromUtf8(kEmptyFavourites));
            return refuse(nullptr);
        }
        // An empty list has no current row: nothing to start, as with the double-click.
        if (!shownList->CurrentIndex())
            return refuse(nullptr);
        station = CurrentStation(*shownList);
    } else if (mode == StartPick::Previous || mode == StartPick::Next) {
        RepaintHold hold(this);
        const auto lines = ReadPlayList(FileIn(s.DataDir, kPlayListFile));
        if (!lines.ok())
            LogWarning(lines.message());
        const auto answer =
            lines.ok()
                ? WalkPlayListSkipping(
                      *lines, s.CurrentStationId.Get(),
                      mode == StartPick::Previous ? PlayListStep::Previous : PlayListStep::Next,
                      [this](std::string_view id) { return FailedRecently(id); })
                : std::nullopt;
        if (!answer)
            return refuse(kStationUnavailable);
        // The walk moves on even when this station is missing from the
        // catalogue, so that the next press goes past it.
        s.CurrentStationId = *answer;
        station = LookUpStation(state_.ListFilter, tables().ADOTable3, *answer);
        if (!station)
            return refuse(kStationUnavailable);
    } else {  // Resume
        RepaintHold hold(this);
        station = LookUpStation(state_.ListFilter, tables().ADOTable3, s.CurrentStationId.Get());
        if (!station)
            return refuse(kStationUnavailable);
    }

    // Addresses come from downloaded lists: only stream addresses reach the player.
    if (!IsStreamAddress(station->url))
        return refuse(kStationUnavailable);

    MediaPlayer* wmp01 = player();
    const bool stalled = s.PlayStartedFlag.load() == 1;
    if (stalled && wmp01) {
        wmp01->Stop();
        std::this_thread::sleep_for(kStalledStopPause);
    }

    // The same station again while it is still being brought to play starts
    // its attempts afresh; once it plays, it plays on.
    const bool sameStation =
        s.PlayRequestState.load() == PlayRequest::Play && station->url == s.CurrentUrl.Get();
    const bool audioStarted = playAttempt_ && playAttempt_->url == station->url &&
                              playAttempt_->kind == AttemptReport::Kind::Playing;
    // The monitor reads the station's id when it sees the new address.
    s.CurrentStationId = station->id;
    s.CurrentUrl = station->url;
    Label4->setText(QString::fromStdString(station->name));
    if (mode == StartPick::ShownRow && state_.PlaylistDirty) {
        RepaintHold hold(this);
        const auto ring = BuildPlayListRing(*shownList, *shownList->CurrentIndex());
        const Status written = WritePlayList(FileIn(s.DataDir, kPlayListFile), ring);
        if (written.ok())
            state_.PlaylistDirty = false;
        else
            ShowFailure(*this, kPlayListNotSaved, "Play list not written", written,
                        FileIn(s.DataDir, kPlayListFile));
    }
    const bool restart = mode == StartPick::Resume || (sameStation && !audioStarted);
    if (restart)
        s.MonitoredUrl = std::string();
    // The monitor reports as soon as it takes the station over; until then a
    // station that replaces or restarts one under way is connecting, whatever
    // the player shows of the old one.
    if (s.PlayRequestState.load() != PlayRequest::Play)
        playAttempt_.reset();
    else if (restart || !sameStation)
        playAttempt_ = std::make_shared<const AttemptReport>(
            AttemptReport{AttemptReport::Kind::Connecting, 0, station->url});

    // The common tail.
    state_.IsPlaying = true;
    if (!Timer1->isActive())
        Timer1->start(kStatusTickMs);
    state_.PlayStartTime = TimeOfDayFraction(QTime::currentTime().msecsSinceStartOfDay());
    ShowClock(ClockText({}));
    ShowStatusLine(QString::fromUtf8(kStatusConnecting.data(), kStatusConnecting.size()));
    Label2->resize(100, Label2->height());
    playReconnectingUrl_.clear();
    ShowPlayFace(true);
    s.PlayRequestState = PlayRequest::Play;
    state_.PlayMode = StartPick::Resume;
    s.LogoStationId = station->id;
    const Status remembered = WriteLastStation(FileIn(s.DataDir, kLastStationFile),
                                               {station->id, Label4->text().toStdString()});
    if (!remembered.ok())
        ShowFailure(*this, kStationNotRemembered, "Last station not written", remembered,
                    FileIn(s.DataDir, kLastStationFile));
    RecordRecentStation(station->id);

    if (stalled && wmp01) {
        // The monitor leaves a stalled player to us: open the station directly
        // and tell the monitor it is applied, so it does not open it again.
        LogInfo("Player stalled: the play control opens " + station->url + " itself");
        wmp01->SetURL(station->url);
        wmp01->Play();
        if (wmp01->Mute())
            wmp01->SetMute(false);
        s.MonitoredUrl = station->url;
        s.PlayStartedFlag = 0;
        // The monitor reports nothing about a station it did not open.
        playAttempt_.reset();
    }
    return true;
}

}  // namespace korvale
