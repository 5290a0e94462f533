#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPoint>
#include <QWidget>

#include "breadcrumb.h"
#include "skin_picture.h"
#include "status.h"

class QCheckBox;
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
class CatalogueTables;
class TableModel;
class WindowCatalogueMessages;
class UiRelay;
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

    // Handlers, named after their component and event.
    void FormCreate();
    void FormClose();
    void FormPaint(QPainter& painter);
    void FormMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons,
                       Qt::KeyboardModifiers modifiers, int x, int y);
    void FormMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void FormClick();
    void CoolTrayIcon1Click();
    void Image2MouseDown();

    // Play control: the play button stops while a station plays, else starts
    // the station `PlayMode` picks (defined in main_window_play.cpp).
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
    void ApplyRoundedOutline();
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
    bool pressOnSurface_ = false;
    bool closeHandled_ = false;

    // Navigation, list drawing, search and favourites: the category tree, the
    // three list grids, the drill-down panel with its breadcrumb, the search box
    // and the favourites (main_window_lists.cpp, main_window_navigation.cpp,
    // main_window_search.cpp, main_window_favourites.cpp).
  public:
    void RzTreeView1Click();
    void DBGridEh2DblClick();
    void DBGridxDblClick();
    void RzShapeButton8Click();
    void RzShapeButton6Click();
    void Edit1MouseDown();
    void RzShapeButton5Click();
    void N2Click();
    void DBGridEh1KeyUp(int key, Qt::KeyboardModifiers modifiers);
    // Starts the station on the current row of the shown list, as the play
    // button does with `PlayMode` 0 (main_window_start_from_list.cpp).
    void StartFromList();

    // The drill-down grid in `Panel2`, built at the first drill.
    QTableView* tempdbgrid = nullptr;

  private:
    void SetUpLists();
    // The tree click; a keyboard move of the tree shows the list without
    // taking the focus from the tree.
    void ShowSelectedCategory(bool takeFocus);
    void DrillIntoArea();
    void DrillIntoType();
    void BuildDrillDownGrid();
    void SetFavouriteItemMode(bool add);
    void RemoveSelectedFavourite();
    void ReopenTablesFromHandler();

    TableModel* tempModel_ = nullptr;
    std::shared_ptr<ListIcons> listIcons_;
    Breadcrumb breadcrumb_;

    // Play control, status line and clock, volume and mute: the play, previous,
    // next and mute buttons, `Timer1`, the volume bar (main_window_play.cpp,
    // main_window_status.cpp, main_window_volume.cpp).
  public:
    void RzShapeButton3Click();
    void RzShapeButton4Click();
    void DBGridEh1DblClick();
    void Timer1Timer();
    void CheckBox1Click();
    void volDown(int x);
    void Image6MouseMove(int x);
    void Image6MouseUp();
    void Image5MouseDown(int x, int y);
    void Image5MouseMove(int x, int y);
    void Image5MouseUp();
    void RzShapeButton7Click();
    // The playback monitor's view of the window: its trace and its notices of
    // a dropped stream being reopened reach the window through `relay`.
    static std::shared_ptr<PlayMonitorView> MakePlayMonitorView(std::shared_ptr<UiRelay> relay);
    // From the monitor's view, on the user-interface thread.
    void ShowPlayReconnecting(const std::string& url, bool reconnecting);

  private:
    void ConnectPlayControls();
    void InstallVolumeMouse();
    // False when the start was refused.
    [[nodiscard]] bool StartStation();
    void StopStation();
    void ShowPlayFace(bool playing);
    void ShowClock(const std::string& text);
    // The station whose dropped stream the monitor is reopening; empty when none.
    std::string playReconnectingUrl_;

    // Updates: the manual check, the update timer and the hand-over to the
    // update windows (main_window_updates.cpp).
  public:
    void N1Click();
    void Timer2Timer();

  private:
    void ConnectUpdateHandlers();
    // Set while an update window is open, so that a second result waits for it.
    bool updateWindowOpen_ = false;

  public:
    // Components, named as the rest of the program knows them. Owned by Qt's
    // parent chain.
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel6 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Image6 = nullptr;
    QLabel* Image7 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QTreeWidget* RzTreeView1 = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QTableView* DBGridEh2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* RzShapeButton1 = nullptr;
    QToolButton* RzShapeButton3 = nullptr;
    QToolButton* RzShapeButton4 = nullptr;
    QToolButton* RzShapeButton5 = nullptr;
    QToolButton* RzShapeButton6 = nullptr;
    QToolButton* RzShapeButton7 = nullptr;
    QToolButton* RzShapeButton8 = nullptr;
    QLCDNumber* VrClock1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QSystemTrayIcon* CoolTrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N2 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* N1 = nullptr;
};

}  // namespace korvale
