/*
 * Sets up the play control's tests by writing station lists into the test data folder and opening
 * the main window over them. StationListText builds the list text from rows. WriteLists writes the
 * full, recommended and favourite lists. Create takes the base window parts, puts in the given
 * player and optional play-worker factory, and shows the window. WaitUntil polls a condition while
 * Qt handles events, and ShowsFace compares a button's icon against a picture file.
 */
#pragma once

// A main window over a small catalogue of our own, for the play control's tests.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QTest>
#include <QToolButton>

#include "child_lookup.h"
#include "gbk_text.h"
#include "main_window.h"
#include "media_player.h"
#include "window_test.h"
#include "window_test_parts.h"
#include "worker.h"

namespace korvale::test {

// Fields left out take the defaults, so each row gets type "1" and dynArea "2002" unless it sets
// them.
struct StationRow {
    std::string id;
    std::string name;  // UTF-8
    std::string url;
    std::string type = "1";
    std::string dynArea = "2002";
};

// The lines of a station list: the header with CR LF, rows with LF, names in GBK.
inline std::string StationListText(const std::vector<StationRow>& rows) {
    std::string text =
        "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n";
    // Counts down so each row gets its own user_num: three rows get 1000, 999 and 998.
    int listeners = 1000;
    for (const auto& row : rows) {
        // The name_en, area, type_d, coderate and samprate columns are fixed values, and only the
        // name is converted to GBK.
        text += row.id + "|" + Utf8ToGbk(row.name) + "|Name|" + row.type + "|2|" + row.url + "|0|" +
                std::to_string(listeners--) + "|0|0|" + row.dynArea + "\n";
    }
    return text;
}

// Waits, handling the window's events, until `done` holds; false at the limit.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // The condition is checked before the clock, so a condition that already holds returns
        // true at once without waiting.
        if (clock.elapsed() > limit.count())
            return false;
        // Handles pending events between checks, so the condition is polled about every 20 ms.
        QTest::qWait(20);
    }
    return true;
}

// Whether `button` shows the picture of the program folder's `file`.
inline bool ShowsFace(const QToolButton* button, const std::string& appDir, const char* file) {
    const QSize size = button->iconSize();
    const QImage shown = button->icon().pixmap(size).toImage();
    const QImage wanted = QIcon(QPixmap(QString::fromStdString(appDir) + QString::fromLatin1(file)))
                              .pixmap(size)
                              .toImage();
    // A missing or unreadable file gives a null image, and that is always false, even for a button
    // with no icon.
    return !wanted.isNull() && shown == wanted;
}

class PlayWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        Seed();
    }

    void WriteLists(const std::vector<StationRow>& all, const std::vector<StationRow>& recommended,
                    const std::vector<std::string>& favourites = {}) {
        data.Write("channel_list.txt", StationListText(all));
        data.Write("recommend_list.txt", StationListText(recommended));
        // The favourites text has the header "id", then a "0" line, then the given ids, each
        // ending in CR LF: {"100001"} gives "id\r\n0\r\n100001\r\n".
        std::string favouriteIds = "id\r\n0\r\n";
        for (const auto& id : favourites)
            favouriteIds += id + "\r\n";
        data.Write("favor_list.txt", favouriteIds);
    }

    std::unique_ptr<TForm1> Create(MediaPlayer* player,
                                   std::function<std::shared_ptr<Worker>()> makePlayWorker = {}) {
        // Only the player and the play-worker factory replace the base parts, and an empty factory
        // is passed on as it is.
        MainWindowParts parts = Parts();
        parts.player = player;
        parts.makePlayWorker = std::move(makePlayWorker);
        return Show(std::move(parts));
    }

    // Converted from GBK so tests compare UTF-8 text.
    std::string LastStationFile() { return GbkToUtf8(data.Read("last.kor")); }
};

}  // namespace korvale::test
