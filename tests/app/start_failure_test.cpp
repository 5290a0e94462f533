/*
 * Tests how a failed start is reported. CanShowBoxes decides from the Qt platform name whether a
 * message box can reach a user. ShowStartFailureBox shows the text in a modal box under the
 * program's title. Finally the built program is run with its data folder blocked, and it must
 * print why and exit with status 1.
 */
#include "start_failure.h"

#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "temp_dir.h"

namespace korvale {
namespace {

// Real display platforms can show a box, while offscreen and minimal have no one to see it.
TEST(StartFailure, BoxesAreShownWhereSomeoneCanSeeThem) {
    EXPECT_TRUE(CanShowBoxes(QStringLiteral("xcb")));
    EXPECT_TRUE(CanShowBoxes(QStringLiteral("wayland")));
    EXPECT_FALSE(CanShowBoxes(QStringLiteral("offscreen")));
    EXPECT_FALSE(CanShowBoxes(QStringLiteral("minimal")));
}

// ShowStartFailureBox blocks in the box's own event loop, so a 1 ms timer running inside that loop
// reads and accepts the box.
TEST(StartFailure, TheBoxShowsTheTextUnderTheProgramsTitle) {
    QString title;
    QString text;
    int turns = 0;
    // Looks for the box at every turn of its event loop and answers it; a
    // bounded number of turns, so a box that never comes fails the test.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        } else if (++turns > 5000) {
            QApplication::exit(1);
        }
    });
    answer.start(1);
    ShowStartFailureBox("磁盘空间不足：/home/a/.local/share/korvale/kor/");
    answer.stop();
    EXPECT_EQ(text, QString::fromUtf8("磁盘空间不足：/home/a/.local/share/korvale/kor/"));
    EXPECT_EQ(title, QString::fromUtf8("Korvale网络收音机"));
}

TEST(StartFailure, TheProgramThatCannotMakeItsFolderSaysWhyAndEndsWithOne) {
    test::TempDir dir;
    dir.Write("blocker", "a file where a folder should be");
    // The offscreen platform means no box can be shown, so the reason must appear on the output.
    // 2>&1 brings stderr into the pipe, and HOME is pointed at the temporary folder as well.
    const std::string command = "env XDG_DATA_HOME='" + (dir.Path() / "blocker").string() +
                                "' HOME='" + dir.Path().string() +
                                "' QT_QPA_PLATFORM=offscreen '" KORVALE_PROGRAM "' 2>&1";
    FILE* program = ::popen(command.c_str(), "r");
    ASSERT_NE(program, nullptr);
    std::string output;
    std::array<char, 4096> chunk{};
    // fgets reads at most 4095 bytes at a time, so long lines arrive in several chunks that are
    // joined here.
    while (std::fgets(chunk.data(), chunk.size(), program))
        output += chunk.data();
    // pclose returns a wait status, so WIFEXITED and WEXITSTATUS are needed to get the exit code.
    const int status = ::pclose(program);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("无法创建数据文件夹：" + (dir.Path() / "blocker/korvale/kor/").string()),
              std::string::npos)
        << output;
}

}  // namespace
}  // namespace korvale
