#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPoint>
#include <QWidget>

#include "nesting_count.h"
#include "skin_picture.h"
#include "sleep_timer.h"
#include "status.h"
#include "trace_line.h"
#include "window_state.h"

class QCheckBox;
class QImage;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QMenu;
class QAction;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace korvale {

class Session;
class MediaPlayer;
class TForm1;
class PlayMonitorView;
struct AttemptReport;
class CatalogueTables;
class CallQueue;
class HealthStore;
class AltAddressBook;
class TableModel;
class TitleHistory;
class WindowCatalogueMessages;
class UiRelay;
class VolumeBarLabel;
class FocusRing;
class ElidedLabel;
class Worker;
class WorkerHandle;
struct ListIcons;

// What the window needs from outside: the shared state, the player and the
// makers of its workers. One place (the program entry, or a test) fills it.
struct MainWindowParts {
    Session* session = nullptr;
    MediaPlayer* player = nullptr;  // `wmp01`; owned by the caller, outlives the window
    // Carries workers' changes to the window; the window attaches itself.
    std::shared_ptr<UiRelay> relay;
    // Each returns a worker ready to Start(), or nullptr when that worker is absent.
    std::function<std::shared_ptr<Worker>()> makeSyncWorker;
    std::function<std::shared_ptr<Worker>()> makeLogoWorker;
    std::function<std::shared_ptr<Worker>()> makePlayWorker;
    // Runs at close when an accepted update is to be installed.
    std::function<void()> installOnExit;
    // Shows a message box; `offset` is from the window's top-left corner, or
    // null for a centred box. Tests replace it to record messages.
    std::function<void(QWidget* owner, std::optional<QPoint> offset, const QString& text)>
        showMessage;
    // Updates: the manual check behind "检查更新", and the two update windows,
    // created anew and shown modally over the window by the update timer.
    std::function<std::shared_ptr<Worker>()> makeManualChecker;
    std::function<void(TForm1& owner)> showUpdatePrompt;
    std::function<void(TForm1& owner)> showLatestVersionNote;
    // The stations' last outcomes: dims the stations that failed, and lets
    // previous and next pass over them. None: no station is marked.
    std::shared_ptr<HealthStore> health;
    // The alternative addresses the window loads and the playback monitor
    // reads. None: the window keeps a copy of its own.
    std::shared_ptr<AltAddressBook> alternatives;
    // Whether the desktop shows a tray now. None: a tray is taken as there.
    std::function<bool()> trayAvailable;
    // The song titles heard. None: the window keeps them in the data folder itself.
    std::shared_ptr<TitleHistory> titles;
    // The sleep timer's clock. None: the steady clock.
    std::function<SleepTimer::Clock::time_point()> sleepClock;
};

// The program's main window.
class TForm1 final : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(MainWindowParts parts);
    ~TForm1() override;

    Session& session() const { return *session_; }
    CatalogueTables& tables() const { return *tables_; }
    MediaPlayer* player() const { return parts_.player; }
    // What the window keeps for itself between its handlers: the list shown,
    // the play mode, volume and chrome state. Tests read it, and set it up
    // where no click leads to the situation they need.
    const WindowState& state() const { return state_; }
    WindowState& state() { return state_; }

    // Handlers, named after their component and event.
    // Sets up the state, opens the catalogue, shows the recommended stations,
    // primes the player silently and starts the workers.
    void FormCreate();
    // Stops the workers, waits for them a bounded time, installs an accepted update.
    void FormClose();
    // Paints the skin picture, or the body colour without it.
    void FormPaint(QPainter& painter);
    // A press on the window's surface: remembered for clicks and drags; in the
    // menu area it opens the update menu at every other press.
    void FormMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons,
                       Qt::KeyboardModifiers modifiers, int x, int y);
    // Drags the window by its title strip.
    void FormMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    // A click on the title strip's hide or close area.
    void FormClick();
    // A click on the tray icon brings the window back to the front.
    void CoolTrayIcon1Click();
    // A press on the banner opens the product web site in the browser.
    void Image2MouseDown();

    // The play button: stops while a station plays, else starts the station
    // `PlayMode` picks (main_window_play.cpp).
    void RzShapeButton1Click();

    // Shows `text` in a message box placed at (dx, dy) from the window's corner.
    void ShowMessageAt(int dx, int dy, const QString& text);
    void ShowMessageCentred(const QString& text);

    // The product web site the banner opens.
    static const char* const kProductWebAddress;

  signals:
    void closed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateComponents();
    void CreateTitleMenus();
    void CreateTray();
    void StartWorker(const std::function<std::shared_ptr<Worker>()>& make, WorkerHandle& handle);
    [[nodiscard]] Status OpenCatalogue();
    void PrimePlayer();
    void BindRecommended();
    void DrawVolumeBar(int volume);
    QString AppFile(const char* name) const;

    Session* session_;
    MainWindowParts parts_;
    std::unique_ptr<WindowCatalogueMessages> catalogueMessages_;
    std::unique_ptr<CatalogueTables> tables_;
    TableModel* grid1Model_ = nullptr;
    TableModel* grid2Model_ = nullptr;
    SkinPicture background_;
    WindowState state_;
    bool pressOnSurface_ = false;
    bool closeHandled_ = false;

    // Navigation, list drawing, search and favourites: the category tree, the
    // three list grids, the drill-down panel with its breadcrumb, the search box
    // and the favourites (main_window_lists.cpp, main_window_navigation.cpp,
    // main_window_search.cpp, main_window_favourites.cpp).
  public:
    // A click on a category node shows that category's list.
    void RzTreeView1Click();
    // A double-click on an area or a type drills into it.
    void DBGridEh2DblClick();
    // A double-click in the drill-down grid drills into a sub-area or plays the station.
    void DBGridxDblClick();
    // The back button climbs one level of the drilled path.
    void RzShapeButton8Click();
    // The search button lists the stations whose names hold the keyword.
    void RzShapeButton6Click();
    // A press in the search box clears its placeholder "搜电台".
    void Edit1MouseDown();
    // The favourite button adds the station last started (or the list menu's row).
    void RzShapeButton5Click();
    // The list menu's item adds the row's station, or removes it from the favourites.
    void N2Click();
    // Delete in the favourites list removes the selected favourite.
    void DBGridEh1KeyUp(int key, Qt::KeyboardModifiers modifiers);
    // Starts the station on the current row of the shown list, as the play
    // button does with `PlayMode` ShownRow (main_window_start_from_list.cpp).
    void StartFromList();

  private:
    void SetUpLists();
    // The tree click; a keyboard move of the tree shows the list without
    // taking the focus from the tree.
    void ShowSelectedCategory(bool takeFocus);
    void DrillIntoArea();
    void DrillIntoType();
    void BuildDrillDownGrid();
    void RemoveSelectedFavourite();
    void ReopenTablesFromHandler();

    // The drill-down grid in `Panel2`: sub-areas, or the stations of an area
    // or a type; built at the first drill.
    QTableView* tempdbgrid = nullptr;
    TableModel* tempModel_ = nullptr;
    std::shared_ptr<ListIcons> listIcons_;

    // Play control, status line and clock, volume and mute: the play, previous,
    // next and mute buttons, `Timer1`, the volume bar (main_window_play.cpp,
    // main_window_status.cpp, main_window_volume.cpp).
  public:
    // The previous button plays the station before the current one in the play list.
    void RzShapeButton3Click();
    // The next button plays the station after the current one in the play list.
    void RzShapeButton4Click();
    // A double-click on a station in the station list plays it.
    void DBGridEh1DblClick();
    // The status timer shows the player's state in the status line and the listening time.
    void Timer1Timer();
    // Ticking the hidden diagnostics box resets the four trace labels.
    void CheckBox1Click();
    // A press on the volume bar sets the volume at that point and starts a drag.
    void volDown(int x);
    // Dragging over the volume bar follows the pointer.
    void Image6MouseMove(int x);
    // Releasing over the volume bar ends the drag.
    void Image6MouseUp();
    // A press on the bar's frame acts as a press on the bar.
    void Image5MouseDown(int x, int y);
    // Dragging over the bar's frame acts as dragging over the bar.
    void Image5MouseMove(int x, int y);
    // Releasing over the bar's frame ends the drag.
    void Image5MouseUp();
    // The mute button silences the player, or restores the volume it had.
    void RzShapeButton7Click();
    // The playback monitor's view of the window: its trace and its notices of
    // a dropped stream being reopened reach the window through `relay`.
    static std::shared_ptr<PlayMonitorView> MakePlayMonitorView(std::shared_ptr<UiRelay> relay);

    // What the workers show, handed over by `relay` on the user-interface
    // thread (main_window_status.cpp): the station's logo, its name, the
    // status line, the trace labels and the reopening of a dropped stream.
    void ShowLogo(const QImage& picture);
    void ShowStationName(const QString& name);
    void ShowStatus(const QString& text);
    void ShowTrace(TraceLine line, const QString& text);
    void ShowPlayReconnecting(const std::string& url, bool reconnecting);
    void ShowPlayAttempt(const AttemptReport& report);

  private:
    void ConnectPlayControls();
    void InstallVolumeMouse();
    // False when the start was refused.
    [[nodiscard]] bool StartStation();
    void StopStation();
    void ShowPlayFace(bool playing);
    void ShowMuteFace(bool muted);
    void ShowClock(const std::string& text);
    // Shows the player's song title under the station's name (main_window_now_playing.cpp).
    void ShowNowPlaying();
    // The station whose dropped stream the monitor is reopening; empty when none.
    std::string playReconnectingUrl_;
    // How the attempts on the station started last stand, as the monitor
    // reported them; none after a stop.
    std::shared_ptr<const AttemptReport> playAttempt_;
    // The status line's text, painted only when it changes.
    void ShowStatusLine(const QString& text);
    // Shows the attempt's status and holds the clock until audio starts;
    // false when the player's own state decides.
    bool ShowAttemptStatus();
    // The status timer's pace: its usual tick, or the wait until the clock's
    // next second (a little after it, so that the second has turned).
    static constexpr int kStatusTickMs = 300;
    static constexpr int kClockTickLateMs = 5;
    // Sets when the status timer ticks next, while it runs.
    void PaceStatusTimer(int milliseconds);

    // Updates: the manual check, the update timer and the hand-over to the
    // update windows (main_window_updates.cpp).
  public:
    // The title menu's "检查更新" starts a manual update check, one at a time.
    void N1Click();
    // The update timer shows a check's result or closes the window to install.
    void Timer2Timer();

  private:
    void ConnectUpdateHandlers();
    // Stops the update timer once nothing is left that it could take: the
    // synchronisation has ended and no check, result or update window is
    // under way.
    void RestUpdateTimerWhenIdle();

    // Refreshed lists and the alternative addresses (main_window_refresh.cpp).
  public:
    // The addresses to try for station `stationId`, best first: `listUrl`
    // (the address of its row in the tables as they are now), then its
    // alternatives from the alternative list; each once, stream addresses only.
    [[nodiscard]] std::vector<std::string> StationAddresses(const std::string& stationId,
                                                            const std::string& listUrl) const;

  private:
    void ConnectListRefresh();
    void LoadAlternativeAddresses();
    // Reopens the tables after the synchronisation rewrote a list (`ListsRefreshed`),
    // keeping the list shown, its filter, the breadcrumb and the selected rows.
    void TakeRefreshedLists();
    std::shared_ptr<AltAddressBook> alternatives_;
    // Drill, search and favourites handlers under way: refreshed lists wait.
    NestingCount listChanges_;
    // Set while an update window is open, so that a second result waits for it.
    bool updateWindowOpen_ = false;

    // Station health: the failed stations dimmed in every list and passed
    // over by previous and next (main_window_health.cpp).
  private:
    void WatchStationHealth();
    void StopWatchingStationHealth();
    void MarkUnreachableStations(TableModel& model);
    void StationHealthChanged();
    // Previous and next pass over a station that failed this recently.
    [[nodiscard]] bool FailedRecently(std::string_view stationId) const;
    // Hands the store's news from the monitor's thread to this window.
    std::shared_ptr<CallQueue> healthCalls_;

    // What the listener finds again and reaches from outside the window: the
    // remembered volume and mute, the volume wheel, the tray menu and tooltip,
    // and the state desktop remotes show (main_window_listener.cpp,
    // main_window_tray.cpp).
  public:
    // The volume the listener set; while muted, the level the unmute restores.
    [[nodiscard]] int ListenerVolume() const;
    // Sets the volume as the bar does, lifting a mute first.
    void SetListenerVolume(int volume);
    // Turns the volume by `notches` wheel notches, 5 steps each; a muted
    // player stays muted, as the bar ignores the mouse then.
    void WheelVolume(int notches);
    [[nodiscard]] QString StationName() const;
    // The song title the station announces now, whole; empty when none.
    [[nodiscard]] QString NowPlayingTitle() const;
    [[nodiscard]] QString StatusText() const;
    // Shows the window in front, or hides it into the tray.
    void ToggleShown();

  signals:
    // The station, its status, playing or not, or the volume changed.
    void listenerStateChanged();

  private:
    void ConnectListenerControls();
    void CreateTrayMenu();
    void UpdateTrayToolTip();
    void RestoreListenerSettings();
    // Saves a moment after the last change, so a wheel or a drag writes once.
    void RememberListenerSettings();
    void SaveListenerSettings();
    QTimer* settingsSave_ = nullptr;
    QMenu* TrayMenu = nullptr;  // the tray icon's menu
                                // Keyboard and screen readers: the focus order and ring, the title
                                // strip's controls, the shortcuts and the keys of the lists
                                // (main_window_focus.cpp, main_window_keys.cpp).
  private:
    void SetUpFocus();
    void SetUpKeys();
    void SetUpListKeys(QTableView* grid, void (TForm1::*activate)());
    // Shows `front` in the list area and hides the lists it would cover, so
    // that screen readers read only the list on screen.
    void ShowListGrid(QTableView* front);
    // Names the drill-down list after what it lists now.
    void NameDrillDownList();
    // After a message box: the keyboard is the window's again.
    void TakeKeyboardBack();
    void SetVolumeFromKeys(int volume);
    void AddFavouriteFromKeys();
    void BackFromKeys();
    void PlayOrStopFromKeys();
    VolumeBarLabel* volumeBar_ = nullptr;  // `Image6` as a control
    FocusRing* focusRing_ = nullptr;
    QToolButton* MenuButton = nullptr;   // the title strip's menu area, for the keyboard
    QToolButton* HideButton = nullptr;   // the title strip's hide area, for the keyboard
    QToolButton* CloseButton = nullptr;  // the title strip's close area, for the keyboard

  private:
    // Components, named as the rest of the program knows them (tests and
    // style sheets find them by these object names). Owned by Qt's parent chain.
    QWidget* Panel1 = nullptr;  // the body: player controls, search, category tree and lists
    QWidget* Panel2 = nullptr;  // the drill-down panel over the list area: breadcrumb, back, grid
    QWidget* Panel6 = nullptr;  // the strip along the bottom that holds the banner
    QLabel* Image1 = nullptr;   // the logo of the station last started
    QLabel* Image2 = nullptr;   // the banner; a press opens the product web site
    QLabel* Image5 = nullptr;   // the volume bar's frame; takes presses and drags as the bar
    QLabel* Image6 = nullptr;   // the volume bar: lit up to the volume; press or drag to set it
    QLabel* Image7 = nullptr;   // the strip under the logo, shown with the first logo
    QLabel* Label1 = nullptr;   // the word "搜索" before the search box
    QLabel* Label2 = nullptr;   // the status line: connecting, buffering, playing, stopped
    QLabel* Label4 = nullptr;   // the name of the station last started
    // The song title the station's stream announces, under its name.
    ElidedLabel* NowPlayingLabel = nullptr;
    QLabel* Label5 = nullptr;  // the breadcrumb: the path drilled into, above the drill-down grid
    QLabel* Label6 = nullptr;  // hidden trace of the playback monitor
    QLabel* Label7 = nullptr;  // hidden trace of the manual update check
    QLabel* Label8 = nullptr;  // hidden trace of the start-up synchronisation worker
    QLabel* Label9 = nullptr;  // hidden trace of the logo worker
    QCheckBox* CheckBox1 = nullptr;      // hidden "检测线程" box that turns the traces on
    QTreeWidget* RzTreeView1 = nullptr;  // the category tree that chooses the list shown
    QTableView* DBGridEh1 = nullptr;     // the station list: recommended, all, favourites, results
    QTableView* DBGridEh2 = nullptr;     // the category list: top-level areas or station types
    QLineEdit* Edit1 = nullptr;          // the search box for a part of a station's name
    QToolButton* RzShapeButton1 = nullptr;  // play and stop
    QToolButton* RzShapeButton3 = nullptr;  // previous station in the play list
    QToolButton* RzShapeButton4 = nullptr;  // next station in the play list
    QToolButton* RzShapeButton5 = nullptr;  // add the station last started to the favourites
    QToolButton* RzShapeButton6 = nullptr;  // search
    QToolButton* RzShapeButton7 = nullptr;  // mute and unmute
    QToolButton* RzShapeButton8 = nullptr;  // back one level of the drilled path
    QLCDNumber* VrClock1 = nullptr;         // the listening time since the last start
    QTimer* Timer1 = nullptr;  // while a station plays: status line and clock (see PaceStatusTimer)
    QTimer* Timer2 = nullptr;  // every 500 ms while a result may come: the prompt or the note
    QSystemTrayIcon* CoolTrayIcon1 = nullptr;  // the tray icon; a click shows the window
    QMenu* PopupMenu1 = nullptr;               // the list menu of the station and drill-down lists
    QAction* N2 = nullptr;                     // its one item: "添加收藏" or "删除收藏"
    QMenu* PopupMenu2 = nullptr;               // the title menu, opened in the title strip
    QAction* N1 = nullptr;                     // its one item: "检查更新"

    // The recent stations and the titles heard (main_window_history.cpp).
  public:
    // The titles heard, where whoever learns of a title adds it.
    [[nodiscard]] TitleHistory& Titles() const { return *titles_; }
    // Shows the titles heard, to read and copy ("歌曲记录").
    void ShowTitleHistory();

  private:
    void AddTitleHistoryItem();
    // Puts the station just started first among the recent stations.
    void RecordRecentStation(const std::string& stationId);
    std::shared_ptr<TitleHistory> titles_;
    QAction* TitlesItem = nullptr;  // the title menu's "歌曲记录"
    QWidget* titlesWindow_ = nullptr;

    // The sleep timer: "定时关闭" in the title menu (main_window_sleep.cpp).
  public:
    // Ends playback after `length` (fading over the end); zero turns it off.
    void StartSleepTimer(std::chrono::seconds length);
    // The time left; none while the timer is off.
    [[nodiscard]] std::optional<std::chrono::seconds> SleepRemaining() const;
    // When due, closes the program instead of stopping playback.
    void SetQuitWhenAsleep(bool quit);

  private:
    void AddSleepMenu();
    void SleepTick();
    // Gives the player back the listener's volume after a fade.
    void RestoreVolumeAfterSleep();
    [[nodiscard]] SleepTimer::Clock::time_point SleepNow() const;
    [[nodiscard]] QString SleepToolTipLine() const;
    SleepTimer sleepTimer_;
    // The listener's volume while a fade turns the player down.
    std::optional<int> sleepVolume_;
    bool quitWhenAsleep_ = false;
    QTimer* sleepTick_ = nullptr;
    QMenu* SleepMenu = nullptr;
    QAction* SleepOff = nullptr;
    QAction* SleepQuit = nullptr;

    // Desktop notifications while the window is hidden: "桌面通知" in the
    // title menu, remembered with the volume (main_window_notifications.cpp).
  public:
    [[nodiscard]] bool NotificationsOn() const { return notificationsOn_; }
    // Turns them on or off as the menu item does, and remembers it.
    void SetNotificationsOn(bool on);

  private:
    void AddNotificationsItem();
    bool notificationsOn_ = true;
    QAction* NotifyItem = nullptr;  // the title menu's "桌面通知", checkable

    // Wayland and desktops without a tray (main_window_desktop.cpp).
  public:
    // Shows the window again, in front, whether hidden or minimised.
    void BringToFront();
    [[nodiscard]] bool HasTray() const;

  private:
    // The hide area: into the tray, or minimised when there is no tray.
    void HideOrMinimise();
    // Hands a drag to the window system; false where it cannot take it.
    bool StartSystemMove();
    void AddNoTrayActions();
    // The title menu carries the tray's actions while there is no tray.
    void ShowNoTrayActions();
    QAction* NoTrayPlay = nullptr;
    QAction* NoTrayPrevious = nullptr;
    QAction* NoTrayNext = nullptr;
    QAction* NoTrayQuit = nullptr;
};

}  // namespace korvale
