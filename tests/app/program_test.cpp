// The program itself, started as a listener starts it: from the build tree,
// from an install tree, and a copy of the program file alone.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "single_instance.h"
#include "temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

constexpr int kPatienceMs = 60000;

struct Finished {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program to its end.
Finished RunToEnd(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Finished result;
    if (!process.waitForFinished(kPatienceMs)) {
        process.kill();
        process.waitForFinished(kPatienceMs);
        ADD_FAILURE() << "did not end: " << program.toStdString();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        // A home of its own: data folder, log and runtime folder. The data
        // folder's recommended list is empty, so that nothing is primed and
        // the only server asked is a refused loopback port.
        const fs::path data = home.Path() / "data" / "korvale" / "kor";
        fs::create_directories(data);
        fs::create_directories(home.Path() / "runtime");
        fs::permissions(home.Path() / "runtime", fs::perms::owner_all);
        home.Write("data/korvale/kor/recommend_list.txt",
                   "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n");
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME",
                           QString::fromStdString((home.Path() / "data").string()));
        environment.insert("XDG_STATE_HOME",
                           QString::fromStdString((home.Path() / "state").string()));
        environment.insert("XDG_RUNTIME_DIR",
                           QString::fromStdString((home.Path() / "runtime").string()));
        // The programs' runtime folder, so that ServerName() names their sockets.
        qputenv("XDG_RUNTIME_DIR", (home.Path() / "runtime").string().c_str());
        environment.insert("KORVALE_DIRECTORY_SERVER", "127.0.0.1:9");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }

    void TearDown() override {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(kPatienceMs);
        }
    }

    // Starts `process` on the data folder of `env` and waits until it
    // listens for later starts (its socket is there).
    static bool StartAndWaitListening(QProcess& process, const QString& program,
                                      const QProcessEnvironment& env) {
        const std::string dataDir = env.value("XDG_DATA_HOME").toStdString() + "/korvale/kor/";
        const QString socket = SingleInstance::ServerName(dataDir);
        // A program ended by a signal leaves its socket file; none runs now.
        fs::remove(socket.toStdString());
        process.setProcessEnvironment(env);
        process.start(program, {});
        if (!process.waitForStarted(kPatienceMs))
            return false;
        return QTest::qWaitFor(
                   [&] {
                       return fs::exists(socket.toStdString()) ||
                              process.state() == QProcess::NotRunning;
                   },
                   kPatienceMs) &&
               process.state() == QProcess::Running;
    }

    // Starts `program`; once it listens, a second start hands over to it and
    // ends with 0. Then ends the first and returns what it wrote on standard error.
    std::string StartHandOverAndEnd(const QString& program) {
        EXPECT_TRUE(StartAndWaitListening(first, program, environment));
        const Finished second = RunToEnd(program, {}, environment);
        EXPECT_EQ(second.exitCode, 0) << second.err;
        EXPECT_EQ(first.state(), QProcess::Running);
        first.terminate();
        EXPECT_TRUE(first.waitForFinished(kPatienceMs));
        return first.readAllStandardError().toStdString();
    }

    test::TempDir home;
    QProcessEnvironment environment;
    QProcess first;
};

TEST_F(Program, HelpAndVersionPrintWithoutADisplayAndUnknownOptionsExitWithTwo) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    const QString program = KORVALE_PROGRAM;

    const Finished help = RunToEnd(program, {"--help"}, environment);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const Finished version = RunToEnd(program, {"--version"}, environment);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("korvale ") + KORVALE_PROJECT_VERSION + "\n");

    const Finished wrong = RunToEnd(program, {"--no-such-option"}, environment);
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_NE(wrong.err.find("--no-such-option"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("--help"), std::string::npos) << wrong.err;
    // Nothing was started: no data folder touched, no log written.
    EXPECT_FALSE(fs::exists(home.Path() / "state" / "korvale"));
}

TEST_F(Program, ASecondStartOnTheSameDataFolderShowsTheFirstAndEndsWithZero) {
    const std::string err = StartHandOverAndEnd(KORVALE_PROGRAM);
    EXPECT_EQ(Count(err, "缺少"), 0u) << err;
    const fs::path log = home.Path() / "state" / "korvale" / "korvale.log";
    std::string text;
    {
        std::ifstream in(log);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_GE(Count(text, "A second start asked for the window"), 1u) << text;
}

TEST_F(Program, AnotherDataFolderRunsSideBySide) {
    ASSERT_TRUE(StartAndWaitListening(first, KORVALE_PROGRAM, environment));
    // A different data folder: a program of its own, which runs beside the first.
    test::TempDir otherHome;
    fs::create_directories(otherHome.Path() / "korvale" / "kor");
    otherHome.Write("korvale/kor/recommend_list.txt",
                    home.Read("data/korvale/kor/recommend_list.txt"));
    QProcessEnvironment other = environment;
    other.insert("XDG_DATA_HOME", QString::fromStdString(otherHome.Path().string()));
    QProcess second;
    ASSERT_TRUE(StartAndWaitListening(second, KORVALE_PROGRAM, other));
    EXPECT_EQ(first.state(), QProcess::Running);
    // Each takes over a later start of its own folder.
    EXPECT_EQ(RunToEnd(KORVALE_PROGRAM, {}, other).exitCode, 0);
    EXPECT_EQ(second.state(), QProcess::Running);
    second.terminate();
    EXPECT_TRUE(second.waitForFinished(kPatienceMs));
}

TEST_F(Program, AnInstalledProgramFindsItsPicturesAndALoneCopyNamesEachMissingOneOnce) {
    const fs::path prefix = home.Path() / "usr";
    const Finished install = RunToEnd(
        KORVALE_CMAKE,
        {"--install", KORVALE_BINARY_DIR, "--prefix", QString::fromStdString(prefix.string())},
        QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(install.exitCode, 0) << install.err;
    const fs::path installed = prefix / "bin" / "korvale";
    ASSERT_TRUE(fs::exists(prefix / "share" / "korvale" / "bgd.kor"));

    std::string err = StartHandOverAndEnd(QString::fromStdString(installed.string()));
    EXPECT_EQ(Count(err, "缺少"), 0u) << err;

    const fs::path alone = home.Path() / "alone";
    fs::create_directories(alone);
    fs::copy_file(installed, alone / "korvale");
    err = StartHandOverAndEnd(QString::fromStdString((alone / "korvale").string()));
    for (const char* picture : {"bgd.kor", "start.kor", "stop.kor", "vol1.kor", "vol2.kor",
                                "music.kor", "music1.kor", "default.gif"})
        EXPECT_EQ(Count(err, (alone / picture).string()), 1u) << picture << "\n" << err;
}

}  // namespace
}  // namespace korvale
