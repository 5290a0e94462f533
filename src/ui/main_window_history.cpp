// The recent stations and the titles heard: the history kept at each start,
// and the "歌曲记录" window to read and copy the titles.
#include <chrono>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue_tables.h"
#include "data_files.h"
#include "log.h"
#include "main_window.h"
#include "session.h"
#include "station_history.h"
#include "title_history.h"

namespace korvale {

void TForm1::AddTitleHistoryItem() {
    if (!titles_) {
        titles_ =
            parts_.titles
                ? parts_.titles
                : std::make_shared<TitleHistory>(FileIn(session().DataDir, kTitleHistoryFile));
    }
    TitlesItem = PopupMenu2->addAction(QString::fromUtf8("歌曲记录"));
    TitlesItem->setObjectName(QStringLiteral("TitlesItem"));
    connect(TitlesItem, &QAction::triggered, this, [this] { ShowTitleHistory(); });
}

void TForm1::RecordRecentStation(const std::string& stationId) {
    const auto now =
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    // The history is a convenience: a file that cannot be written costs the
    // listener only this entry, so it is logged, not shown.
    if (const Status written =
            RecordPlayedInFile(FileIn(session().DataDir, kStationHistoryFile), stationId, now);
        !written)
        LogWarning("Recent station not recorded: " + written.message());
    tables().ReopenHistory();
}

void TForm1::ShowTitleHistory() {
    if (!titlesWindow_) {
        // A tool window of its own, so the list can stay open beside the player.
        titlesWindow_ = new QWidget(this, Qt::Window);
        titlesWindow_->setObjectName(QStringLiteral("TitleHistoryWindow"));
        titlesWindow_->setWindowTitle(QString::fromUtf8("歌曲记录"));
        titlesWindow_->resize(420, 360);
        auto* layout = new QVBoxLayout(titlesWindow_);
        auto* text = new QPlainTextEdit(titlesWindow_);
        text->setObjectName(QStringLiteral("TitleHistoryText"));
        text->setReadOnly(true);
        text->setAccessibleName(QString::fromUtf8("歌曲记录"));
        layout->addWidget(text);
        auto* copy = new QPushButton(QString::fromUtf8("全部复制"), titlesWindow_);
        copy->setObjectName(QStringLiteral("TitleHistoryCopy"));
        layout->addWidget(copy);
        connect(copy, &QPushButton::clicked, text,
                [text] { QApplication::clipboard()->setText(text->toPlainText()); });
    }
    auto* text = titlesWindow_->findChild<QPlainTextEdit*>(QStringLiteral("TitleHistoryText"));
    const std::string heard = TitleHistoryText(titles_->Titles());
    text->setPlainText(heard.empty() ? QString::fromUtf8("还没有收听到歌曲")
                                     : QString::fromStdString(heard));
    titlesWindow_->show();
    titlesWindow_->raise();
    titlesWindow_->activateWindow();
}

}  // namespace korvale
