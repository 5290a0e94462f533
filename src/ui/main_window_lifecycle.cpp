// Creation and close of the main window.
#include <filesystem>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "alt_address_book.h"
#include "atomic_file.h"
#include "catalogue_tables.h"
#include "closing_waits.h"
#include "data_files.h"
#include "failure_message.h"
#include "log.h"
#include "main_window.h"
#include "media_player.h"
#include "palette.h"
#include "rounded_outline.h"
#include "session.h"
#include "stream_address.h"
#include "table_model.h"
#include "ui_relay.h"
#include "volume_bar.h"
#include "volume_bar_label.h"
#include "window_accessibility.h"
#include "window_favourites_files.h"
#include "worker.h"

namespace korvale {
namespace {

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Base, colour);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    widget->setPalette(p);
}

// Leaves a copy of the default logo in the data folder, written whole like
// every other file there.
void CopyDefaultLogo(const Session& s) {
    std::string bytes;
    const auto from = FileIn(s.AppDir, kDefaultLogoFile);
    if (!ReadWholeFile(from, bytes)) {
        LogWarning("Default logo not copied to temp.gif: cannot read " + from);
        return;
    }
    // A failed copy only leaves a line in the log.
    if (const Status copied = WriteFileAtomically(FileIn(s.DataDir, kLogoCopyFile), bytes); !copied)
        LogWarning("Default logo not copied to temp.gif: " + copied.message());
}

}  // namespace

// The tables' messages appear as the window's message boxes.
class WindowCatalogueMessages final : public CatalogueMessages {
  public:
    explicit WindowCatalogueMessages(TForm1& form) : form_(form) {}
    void ShowMessageAt(int dx, int dy, std::string text) override {
        form_.ShowMessageAt(dx, dy, QString::fromStdString(text));
    }

  private:
    TForm1& form_;
};

TForm1::TForm1(MainWindowParts parts)
    : session_(parts.session),
      parts_(std::move(parts)),
      catalogueMessages_(std::make_unique<WindowCatalogueMessages>(*this)),
      tables_(std::make_unique<CatalogueTables>(*session_, *catalogueMessages_)),
      background_(QString()) {
    // Before anything of the window is described to screen readers.
    InstallWindowAccessibility();
    setObjectName(QStringLiteral("TForm1"));
    alternatives_ = parts_.alternatives ? parts_.alternatives : std::make_shared<AltAddressBook>();
    setWindowTitle(QString::fromUtf8("Korvale 网络收音机"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(390, 584);
    setWindowIcon(QIcon(QStringLiteral(":/skin/korvale_256.png")));
    if (parts_.relay)
        parts_.relay->Attach(*this);
    CreateComponents();
    FormCreate();
    // First show at the centre of the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() {
    if (!closeHandled_)
        FormClose();
    if (parts_.relay)
        parts_.relay->Detach();
    StopWatchingStationHealth();
    grid1Model_->SetTable(nullptr);
    grid2Model_->SetTable(nullptr);
    if (tempModel_)
        tempModel_->SetTable(nullptr);
}

QString TForm1::AppFile(const char* name) const {
    return QString::fromStdString(session().AppDir) + QString::fromLatin1(name);
}

void TForm1::StartWorker(const std::function<std::shared_ptr<Worker>()>& make,
                         WorkerHandle& handle) {
    // An absent worker, or one whose thread cannot start (the handle logs
    // that), is not running: the close does not wait for it.
    if (!make)
        return;
    if (std::shared_ptr<Worker> worker = make())
        (void)handle.Start(std::move(worker));
}

void TForm1::FormCreate() {
    auto& s = session();
    // The state the workers read, set before any of them exists.
    s.HttpBusy = 0;
    s.ClosingFlag = 0;
    s.TraceWanted = CheckBox1->isChecked() ? 1 : 0;
    s.NoUpdateFound = 0;
    s.PlayStartedFlag = 0;
    s.ManualCheckState = ManualCheckPhase::NotStarted;
    s.PlayRequestState = PlayRequest::Idle;
    s.PlayWorkerRun = RunFlag::Run;
    s.MonitoredUrl = std::string();
    s.CurrentUrl = std::string();
    s.SyncWorkerRun = RunFlag::Run;
    s.SyncSettled = 0;
    s.ServerKnown = 0;
    s.LogoRestartRequest = 0;

    // Favourites kept across an update come back first. A remembered last
    // station lets the logo worker start at once and the play button resume it.
    // A damaged favourites file is moved aside and started again, so that
    // adding works at once.
    RestoreFavouritesInWindow(*this);
    RepairFavouritesInWindow(*this);
    state_.WorkFile = FileIn(s.DataDir, kLastStationFile);
    const bool resume = FileExists(state_.WorkFile);
    s.LogoWorkerRun = resume ? RunFlag::Run : RunFlag::AskedToStop;
    state_.PlayMode = resume ? StartPick::Resume : StartPick::ShownRow;

    // No logo is due or shown yet.
    s.LogoStationId = std::string();
    s.ShownLogoId = std::string();

    // The body's colours and the rounded outline; the logo strip waits for a logo.
    SetBackground(Panel1, palette::kBody);
    Image7->hide();
    SetTextColour(Label1, palette::kSearchWord);
    ApplyRoundedOutline(*this);

    // The skin pictures lie in the program folder. The program entry sets it
    // early for the workers; tests point it at their own folder.
    if (s.AppDir.empty())
        s.AppDir = QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
    background_ = SkinPicture(AppFile("bgd.kor"));

    grid1Model_ = new TableModel(DBGridEh1);
    grid2Model_ = new TableModel(DBGridEh2);
    WatchStationHealth();
    SetUpLists();

    // Open the catalogue. A failure here ends the creation: the window shows
    // with the message, and the steps after it are left out.
    s.ChannelListReady = 1;
    s.RecommendListReady = 1;
    s.AreaListReady = 1;
    if (const Status opened = OpenCatalogue(); !opened) {
        ShowListsNotRead(*this, "Station lists not opened", opened, tables_->FailedFiles());
        return;
    }
    LoadAlternativeAddresses();

    // The first list is the recommended stations; the click handler is not run.
    SetBackground(RzTreeView1, palette::kBody);
    QTreeWidgetItem* all = RzTreeView1->topLevelItem(0);
    all->setExpanded(true);
    RzTreeView1->setCurrentItem(all->child(0));

    // The play button's stopped face, the mute button's face and the volume
    // the listener left (60 the first time); the clock, the station's name and
    // the status line on the body colour.
    ShowPlayFace(false);
    ShowMuteFace(false);
    RestoreListenerSettings();
    SetTextColour(VrClock1, palette::kClockLit);
    SetBackground(Label4, palette::kBody);
    SetBackground(Label2, palette::kBody);

    // The station grid in front, the drill-down panel hidden; the search box
    // shows its placeholder.
    ShowListGrid(DBGridEh1);
    SetBackground(Edit1, palette::kSearchBox);
    Edit1->setText(QString::fromUtf8("搜电台"));

    // The workers, with the player primed silently before its monitor starts.
    StartWorker(parts_.makeSyncWorker, s.SyncWorker);
    StartWorker(parts_.makeLogoWorker, s.LogoWorker);
    PrimePlayer();
    StartWorker(parts_.makePlayWorker, s.PlayWorker);

    // Show the recommended stations and start the update timer with nothing
    // pending. (Qt widgets paint double-buffered already.)
    BindRecommended();
    s.UpdateSignal = UpdateNotice::Nothing;
    Timer2->start();
}

Status TForm1::OpenCatalogue() {
    return tables_->ReopenTables();
}

void TForm1::PrimePlayer() {
    // The first recommended station starts loading, silent, so that the first
    // press of the play button is quick.
    MediaPlayer* wmp01 = parts_.player;
    if (!wmp01)
        return;
    CatalogueTable& recommended = tables_->ADOTable0;
    recommended.First();
    if (recommended.Eof())
        return;
    const auto url = recommended.FieldByPos(5);
    if (!url.ok() || !IsStreamAddress(*url))
        return;
    wmp01->SetURL(*url);
    wmp01->SetMute(true);
    wmp01->Play();
}

void TForm1::BindRecommended() {
    grid1Model_->SetTable(&tables_->ADOTable0);
}

void TForm1::DrawVolumeBar(int volume) {
    volumeBar_->ShowVolume(volume);
}

void TForm1::FormClose() {
    if (closeHandled_)
        return;
    closeHandled_ = true;
    if (settingsSave_->isActive())
        SaveListenerSettings();
    auto& s = session();
    s.ClosingFlag = 1;
    s.LogoWorkerRun = RunFlag::AskedToStop;
    s.SyncWorkerRun = RunFlag::AskedToStop;
    s.PlayWorkerRun = RunFlag::AskedToStop;
    Timer1->stop();
    Timer2->stop();

    ClosingSteps steps;
    steps.afterLogoWorker = [&s] { CopyDefaultLogo(s); };
    RunClosingWaits(s, steps);
    if (state_.InstallOnExit && parts_.installOnExit)
        parts_.installOnExit();
    CoolTrayIcon1->hide();
    emit closed();
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TForm1::ShowMessageAt(int dx, int dy, const QString& text) {
    if (parts_.showMessage) {
        parts_.showMessage(this, QPoint(dx, dy), text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
    box.move(geometry().topLeft() + QPoint(dx, dy));
    box.exec();
    TakeKeyboardBack();
}

void TForm1::ShowMessageCentred(const QString& text) {
    if (parts_.showMessage) {
        parts_.showMessage(this, std::nullopt, text);
        return;
    }
    QMessageBox::warning(this, windowTitle(), text);
    TakeKeyboardBack();
}

}  // namespace korvale
