// The window's components at their places, sizes and colours.
#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QFontInfo>
#include <QIcon>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "categories.h"
#include "elided_label.h"
#include "list_grid.h"
#include "main_window.h"
#include "named_widget.h"
#include "palette.h"
#include "skin_button.h"
#include "volume_bar_label.h"
#include "window_accessibility.h"

namespace korvale {
namespace {

// The place rectangle sets both the geometry and the icon size, so the face fills the button. When
// face is null the button is created with no icon. When the tip is empty, no accessible name is
// set.
QToolButton* MakeButton(QWidget* parent, const char* name, QRect place, const char* face,
                        const QString& tip = {}) {
    QToolButton* button = MakeNamed<SkinButton>(parent, name, place);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The keyboard reaches every button; a click leaves the focus where it
    // was, so a list keeps showing its selection.
    button->setFocusPolicy(Qt::TabFocus);
    button->setIconSize(place.size());
    if (face)
        button->setIcon(QIcon(QString::fromLatin1(":/skin/") + QString::fromLatin1(face)));
    // The name exists for screen readers; it is not shown as a tooltip.
    if (!tip.isEmpty())
        button->setAccessibleName(tip);
    return button;
}

// Every grid made here gets the same rectangle, so the grids lie exactly on top of each other.
// ShowListGrid shows one of them and hides the rest.
QTableView* MakeGrid(QWidget* parent, const char* name) {
    auto* grid = MakeNamed<QTableView>(parent, name, {162, 160, 222, 315});
    SetUpListGrid(*grid);
    return grid;
}

}  // namespace

// Creation order matters. Among siblings, a later widget stacks above an earlier one. The menu,
// tray, handler and focus calls at the end use widgets made above: SetUpFocus, for example, puts
// RzShapeButton1 through Image6 into the tab order, so it must come after all of them.
void TForm1::CreateComponents() {
    // Panel1 starts at y 30, below the title strip's painted areas, which the hit test places
    // between y 5 and 26.
    Panel1 = MakeNamed<QWidget>(this, "Panel1", {0, 30, 390, 475});
    Panel1->setAutoFillBackground(true);
    Panel6 = MakeNamed<QWidget>(this, "Panel6", {0, 508, 388, 60});
    Image2 = MakeNamed<QLabel>(Panel6, "Image2", {12, 8, 364, 36});
    Image2->setPixmap(QPixmap(QStringLiteral(":/skin/banner.png")));
    Image2->setScaledContents(true);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setAccessibleName(QString::fromUtf8("Korvale 网站"));
    // With the filter installed, eventFilter sends a press on the banner to Image2MouseDown.
    Image2->installEventFilter(this);

    RzTreeView1 = MakeNamed<QTreeWidget>(Panel1, "RzTreeView1", {8, 168, 140, 217});
    RzTreeView1->setHeaderHidden(true);
    RzTreeView1->setFrameShape(QFrame::NoFrame);
    RzTreeView1->setRootIsDecorated(true);
    // The tree has one root for all stations with five children under it. Each item is tagged with
    // its Category, which SelectedCategory reads back.
    auto* all = new QTreeWidgetItem(RzTreeView1, {QString::fromUtf8(kAllStationsCaption)});
    SetCategory(*all, Category::AllStations);
    const struct {
        const char* caption;
        Category category;
    } nodes[] = {
        {kRecommendedCaption, Category::Recommended},
        {kTypesCaption, Category::Types},
        {kAreasCaption, Category::Areas},
        {kFavouritesCaption, Category::Favourites},
        {kHistoryCaption, Category::History},
    };
    for (const auto& node : nodes)
        SetCategory(*new QTreeWidgetItem(all, {QString::fromUtf8(node.caption)}), node.category);

    // DBGridEh1 is created after DBGridEh2, so it starts stacked above it.
    DBGridEh2 = MakeGrid(Panel1, "DBGridEh2");
    DBGridEh1 = MakeGrid(Panel1, "DBGridEh1");

    // The drill-down panel lies over the list area; it is shown by raising it
    // above Panel1 and hidden by lowering it behind.
    Panel2 = MakeNamed<QWidget>(this, "Panel2", {161, 190, 233, 315});
    // Filling its background lets Panel2 hide the lists beneath it while it is raised.
    Panel2->setAutoFillBackground(true);
    Label5 = MakeNamed<QLabel>(Panel2, "Label5", {16, 4, 177, 17});
    RzShapeButton8 = MakeButton(Panel2, "RzShapeButton8", {200, 0, 30, 26}, "back.png",
                                QString::fromUtf8("返回"));

    Edit1 = MakeNamed<QLineEdit>(Panel1, "Edit1", {184, 131, 161, 18});
    Edit1->setFrame(false);
    RzShapeButton6 = MakeButton(Panel1, "RzShapeButton6", {346, 128, 27, 27}, "search.png",
                                QString::fromUtf8("搜索"));
    Label1 = MakeNamed<QLabel>(Panel1, "Label1", {119, 134, 26, 13});
    Label1->setText(QString::fromUtf8("搜索"));

    // The play and mute buttons get no face here.
    RzShapeButton1 =
        MakeButton(Panel1, "RzShapeButton1", {77, 83, 40, 28}, nullptr, QString::fromUtf8("播放"));
    RzShapeButton3 = MakeButton(Panel1, "RzShapeButton3", {23, 83, 40, 28}, "previous.png",
                                QString::fromUtf8("上一个"));
    RzShapeButton4 = MakeButton(Panel1, "RzShapeButton4", {136, 83, 40, 28}, "next.png",
                                QString::fromUtf8("下一个"));
    RzShapeButton5 = MakeButton(Panel1, "RzShapeButton5", {187, 82, 37, 29}, "favourite.png",
                                QString::fromUtf8("收藏该频道"));
    RzShapeButton7 =
        MakeButton(Panel1, "RzShapeButton7", {238, 86, 26, 24}, nullptr, QString::fromUtf8("静音"));

    Image5 = MakeNamed<QLabel>(Panel1, "Image5", {264, 93, 106, 7});
    Image5->setPixmap(QPixmap(QStringLiteral(":/skin/volume_frame.png")));
    KeepOffAccessibilityTree(*Image5);
    // The bar, 100 by 3, sits 3 px in from the frame's left edge and 2 px down, inside the 106 by
    // 7 frame placed at (264, 93).
    volumeBar_ = MakeNamed<VolumeBarLabel>(Panel1, "Image6", {267, 95, 100, 3});
    Image6 = volumeBar_;
    Image6->setAccessibleName(QString::fromUtf8("音量"));

    // A seven-segment clock: the unlit segments are a second display showing
    // every segment, behind the clock itself.
    auto* unlit = MakeNamed<QLCDNumber>(Panel1, "VrClock1Unlit", {10, 23, 129, 26});
    // Eight positions fit the form "88:88:88", since each colon takes a digit position.
    unlit->setDigitCount(8);
    unlit->setSegmentStyle(QLCDNumber::Flat);
    unlit->setFrameShape(QFrame::NoFrame);
    unlit->display(QStringLiteral("88:88:88"));
    QPalette unlitColours = unlit->palette();
    unlitColours.setColor(QPalette::WindowText, palette::kClockUnlit);
    unlit->setPalette(unlitColours);
    KeepOffAccessibilityTree(*unlit);
    // The clock shares the unlit display's rectangle and is created after it, so it lies on top.
    // Its translucent background lets the unlit segments show through.
    VrClock1 = MakeNamed<QLCDNumber>(Panel1, "VrClock1", {10, 23, 129, 26});
    VrClock1->setAttribute(Qt::WA_TranslucentBackground);
    VrClock1->setDigitCount(8);
    VrClock1->setSegmentStyle(QLCDNumber::Flat);
    VrClock1->setFrameShape(QFrame::NoFrame);
    VrClock1->display(QStringLiteral("00:00:00"));
    VrClock1->setAccessibleName(ClockAccessibleName(QStringLiteral("00:00:00")));

    Label2 = MakeNamed<QLabel>(Panel1, "Label2", {41, 54, 90, 16});
    MarkAsStatusLine(*Label2);
    Label4 = MakeNamed<QLabel>(Panel1, "Label4", {140, 30, 157, 35});
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setWordWrap(true);
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    NowPlayingLabel = new ElidedLabel(Panel1);
    NowPlayingLabel->setObjectName(QStringLiteral("NowPlayingLabel"));
    NowPlayingLabel->setGeometry(140, 65, 157, 16);
    NowPlayingLabel->setAlignment(Qt::AlignCenter);
    // Smaller than the name above it, whether or not the skin's style sheet applies.
    QFont small = NowPlayingLabel->font();
    // The new size is two pixels below Label4's actual font, with a floor of 8. A 14 px name gives
    // 12 px, and a 9 px name gives 8 px rather than 7.
    small.setPixelSize(std::max(8, QFontInfo(Label4->font()).pixelSize() - 2));
    NowPlayingLabel->setFont(small);

    Image1 = MakeNamed<QLabel>(Panel1, "Image1", {300, 12, 61, 61});
    Image1->setScaledContents(true);
    Image1->setAccessibleName(QString::fromUtf8("电台标志"));
    // The strip covers the logo's bottom 6 pixels: the logo spans y 12 to 73 and the strip y 67 to
    // 73.
    Image7 = MakeNamed<QLabel>(Panel1, "Image7", {300, 67, 61, 6});
    Image7->setPixmap(QPixmap(QStringLiteral(":/skin/logo_strip.png")));
    KeepOffAccessibilityTree(*Image7);

    // Worker diagnostics, kept hidden and disabled.
    CheckBox1 = MakeNamed<QCheckBox>(Panel1, "CheckBox1", {10, 440, 60, 16});
    Label6 = MakeNamed<QLabel>(Panel1, "Label6", {80, 440, 60, 16});
    Label7 = MakeNamed<QLabel>(Panel1, "Label7", {140, 440, 60, 16});
    Label8 = MakeNamed<QLabel>(Panel1, "Label8", {200, 440, 60, 16});
    Label9 = MakeNamed<QLabel>(Panel1, "Label9", {260, 440, 60, 16});
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, Label6, Label7, Label8, Label9}) {
        w->hide();
        w->setEnabled(false);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kStatusTickMs);
    // Its once-a-second ticks must not come early, or the clock would skip.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // The update timer ticks every 500 ms.
    Timer2->setInterval(500);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The item starts with empty text; SetFavouriteItemMode sets its text and its mode.
    N2 = PopupMenu1->addAction(QString());
    N2->setObjectName(QStringLiteral("N2"));
    SetFavouriteItemMode(*N2, FavouriteItemMode::Add);
    CreateTitleMenus();
    CreateTray();
    ConnectUpdateHandlers();
    ConnectListRefresh();
    // Last of the update timer's handlers, so that it sees what they left.
    connect(Timer2, &QTimer::timeout, this, [this] { RestUpdateTimerWhenIdle(); });
    ConnectPlayControls();
    ConnectListenerControls();
    SetUpFocus();
    SetUpKeys();
}

}  // namespace korvale
