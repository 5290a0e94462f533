// check_streams as a keeper runs it: arguments, the report file, the rewritten
// lists, against loopback servers.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "audio_stream_server.h"
#include "loopback_pages.h"
#include "station_rows.h"
#include "temp_dir.h"

namespace korvale {
namespace {

using test::AudioStreamServer;
using test::kBarByteNameGbk;
using test::kChineseGbk;
using test::kStationHeader;
using test::PageServer;
using test::StationRow;

// The outcome of one program run. exitCode stays -1 unless the shell exited normally, and out and
// err hold the captured standard output and error.
struct Run {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program through the shell, sends its two output streams to files in dir and reads them
// back. The arguments are pasted in as written, so each one must already be in a form the shell
// accepts.
Run RunCheckStreams(const test::TempDir& dir, const std::string& arguments) {
    const auto out = dir.Path() / "stdout.txt";
    const auto err = dir.Path() / "stderr.txt";
    const std::string command = std::string(KORVALE_CHECK_STREAMS) + " " + arguments + " >" +
                                out.string() + " 2>" + err.string();
    const int status = std::system(command.c_str());
    Run run;
    // std::system gives a wait status, and WEXITSTATUS means something only when WIFEXITED holds,
    // so a run killed by a signal is recorded as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = dir.Read("stdout.txt");
    run.err = dir.Read("stderr.txt");
    return run;
}

// Splits at every separator and keeps empty fields: "a\t\tb" gives three parts, text ending in the
// separator gives an empty last part, and empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        // When end is npos, end - start is still larger than what is left, so substr takes the
        // rest of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The lines of a text that ends with a line end.
std::vector<std::string> Lines(const std::string& text) {
    auto lines = Split(text, '\n');
    // Drops only the empty part that a final line end leaves, so "x\ny\n" gives {x, y} and empty
    // text gives no lines.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Three stations cover working at once, working only on an alternative, and nothing working. The
// report is expected to list each station's own address first, then its alternatives in file
// order: seven lines.
TEST(CheckStreamsProgram, ReportsEveryAddressAndRewritesTheListsWithWorkingAddressesFirst) {
    const AudioStreamServer stream;
    const AudioStreamServer refusing({.mode = AudioStreamServer::Mode::Refuse});
    const AudioStreamServer silent({.mode = AudioStreamServer::Mode::Silent});
    const PageServer pages({{"/index.html", {200, "text/html", "<html><body>x</body></html>"}}});
    const std::string missing = pages.Url("/missing.mp3");
    const std::string page = pages.Url("/index.html");

    test::TempDir dir;
    // 1: its own address refused, then a 404, then the working stream.
    // 2: works at once; its alternative never answers.
    // 3: nothing works.
    const std::string stationList =
        std::string(kStationHeader) + StationRow("1", kChineseGbk, refusing.Url()) +
        StationRow("2", kBarByteNameGbk, stream.Url()) + StationRow("3", "Dead", page);
    dir.Write("channel_list.txt", stationList);
    // The alternative list's header ends in CR LF while its rows end in LF; the rewritten copy
    // further down must keep that header byte for byte.
    dir.Write("channel_alt.txt", "id|url\r\n1|" + missing + "\n1|" + stream.PlaylistUrl() + "\n2|" +
                                     silent.Url() + "\n3|" + missing + "\n");
    const auto in = dir.Path();
    // --rewrite names a folder, and the rewritten station and alternative lists appear under it
    // with their input file names.
    const auto run = RunCheckStreams(
        dir, "--parallel 3 --time-limit 3 --report " + (in / "report.tsv").string() +
                 " --rewrite " + (in / "out").string() + " " + (in / "channel_list.txt").string() +
                 " " + (in / "channel_alt.txt").string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Seven addresses are three own plus four alternatives. The two working ones are station 1's
    // playlist and station 2's own stream.
    EXPECT_NE(run.err.find("7 addresses of 3 stations checked: 2 working"), std::string::npos)
        << run.err;

    const auto report = Lines(dir.Read("report.tsv"));
    // One header line plus one line per address.
    ASSERT_EQ(report.size(), 8u) << dir.Read("report.tsv");
    EXPECT_EQ(report[0], "id\tname\turl\tanswered\thttp_status\tcontent_type\tseconds\terror");
    // Columns id to content type as given; seconds only where audio came; the
    // error names the failure.
    auto expectLine = [&](std::size_t line, const std::vector<std::string>& start, bool working,
                          const std::string& errorPart) {
        SCOPED_TRACE(report[line]);
        const auto fields = Split(report[line], '\t');
        ASSERT_EQ(fields.size(), 8u);
        // The first six fields are compared exactly. Seconds and error are checked only for being
        // empty or not, and an empty errorPart matches any error.
        EXPECT_EQ(std::vector(fields.begin(), fields.begin() + 6), start);
        EXPECT_EQ(fields[6].empty(), !working);
        EXPECT_EQ(fields[7].empty(), working);
        EXPECT_NE(fields[7].find(errorPart), std::string::npos);
    };
    // The station list holds the name in GBK, and the report gives it as 中文.
    expectLine(1, {"1", "中文", refusing.Url(), "no", "", ""}, false, "connect");
    expectLine(2, {"1", "中文", missing, "yes", "404", "text/html"}, false, "HTTP 404");
    // Station 1's alternatives are reported in the alternative list's order, the 404 before the
    // playlist.
    expectLine(3, {"1", "中文", stream.PlaylistUrl(), "yes", "200", "audio/x-mpegurl"}, true, "");
    expectLine(4, {"2", "亅", stream.Url(), "yes", "200", "audio/basic"}, true, "");
    expectLine(5, {"2", "亅", silent.Url(), "no", "", ""}, false, "time limit");
    expectLine(6, {"3", "Dead", page, "yes", "200", "text/html"}, false, "HTML");
    expectLine(7, {"3", "Dead", missing, "yes", "404", "text/html"}, false, "HTTP 404");

    // Station 1 now starts with its playlist; its former addresses follow in
    // their order. Every other byte of the station list is as it was.
    EXPECT_EQ(dir.Read("out/channel_list.txt"),
              std::string(kStationHeader) + StationRow("1", kChineseGbk, stream.PlaylistUrl()) +
                  StationRow("2", kBarByteNameGbk, stream.Url()) + StationRow("3", "Dead", page));
    // Station 1's former first address and its 404 alternative now follow in their earlier order.
    // Station 2 already led with a working address, so its line is unchanged.
    EXPECT_EQ(dir.Read("out/channel_alt.txt"), "id|url\r\n1|" + refusing.Url() + "\n1|" + missing +
                                                   "\n2|" + silent.Url() + "\n3|" + missing + "\n");
    // The input lists are left alone.
    EXPECT_EQ(dir.Read("channel_list.txt"), stationList);
}

// Without --report the report goes to standard output. Without --rewrite no list is written, so no
// channel_alt.txt appears in the folder.
TEST(CheckStreamsProgram, WritesTheReportToStandardOutputWithoutRewriting) {
    const AudioStreamServer stream;
    test::TempDir dir;
    dir.Write("channel_list.txt", std::string(kStationHeader) + StationRow("5", "E", stream.Url()));
    const auto run = RunCheckStreams(dir, (dir.Path() / "channel_list.txt").string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    // Only the leading fields are compared, since the seconds column changes from run to run.
    EXPECT_TRUE(lines[1].starts_with("5\tE\t" + stream.Url() + "\tyes\t200\t")) << lines[1];
    EXPECT_FALSE(dir.Exists("channel_alt.txt"));
}

TEST(CheckStreamsProgram, RefusesWrongUsageAndUnreadableLists) {
    test::TempDir dir;
    const auto list = (dir.Path() / "channel_list.txt").string();
    dir.Write("channel_list.txt", std::string(kStationHeader));
    struct Case {
        std::string arguments;
        int exitCode;
    };
    // Exit code 2 is wrong usage and must come with the usage text, 1 is a list that cannot be
    // read, and 0 is success. Three list paths are one more than the program takes.
    const Case cases[] = {
        {"", 2},
        {"--parallel 0 " + list, 2},
        {"--parallel 2.5 " + list, 2},
        {"--parallel 99999999999999999999999 " + list, 2},
        {"--time-limit 0.0001 " + list, 2},
        {"--time-limit -1 " + list, 2},
        {"--time-limit", 2},
        {"--frobnicate " + list, 2},
        {list + " " + list + " " + list, 2},
        {(dir.Path() / "absent.txt").string(), 1},
        {list + " " + (dir.Path() / "absent_alt.txt").string(), 1},
        {"--help", 0},
        {list, 0},
    };
    for (const auto& c : cases) {
        const auto run = RunCheckStreams(dir, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;
        if (c.exitCode == 2) {
            EXPECT_NE(run.err.find("Usage: check_streams"), std::string::npos) << c.arguments;
        }
    }
}

}  // namespace
}  // namespace korvale
