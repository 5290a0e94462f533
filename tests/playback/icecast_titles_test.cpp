// Song titles from a real Icecast server on loopback, fed by ffmpeg, as the
// player shows them. Icecast passes a title set without a charset on as the
// bytes it was given, and one set with a charset as HTML numeric references.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "atomic_file.h"
#include "fake_directory_server.h"
#include "player_waits.h"
#include "temp_dir.h"

extern char** environ;

namespace korvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kIcecast = "/usr/bin/icecast2";
const fs::path kFfmpeg = "/usr/bin/ffmpeg";
const fs::path kSetpriv = "/usr/bin/setpriv";
constexpr auto kPatience = 30s;
constexpr const char* kMount = "/live.mp3";

// A child process, ended and reaped when destroyed.
class Child final {
  public:
    explicit Child(std::vector<std::string> argv) {
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0)
            pid_ = -1;
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] bool Running() const {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }

  private:
    pid_t pid_ = -1;
};

// Icecast refuses to run as root: the test then runs it as nobody.
std::vector<std::string> Unprivileged(std::vector<std::string> argv) {
    if (::geteuid() != 0)
        return argv;
    std::vector<std::string> wrapped = {kSetpriv.string(), "--reuid=nobody", "--regid=nogroup",
                                        "--clear-groups"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

std::string PercentEncoded(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : bytes) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

class IcecastTitles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kIcecast) || !fs::exists(kFfmpeg))
            GTEST_SKIP() << "icecast2 or ffmpeg is not installed";
        const std::string address = test::FakeDirectoryServer::ClosedAddress();
        port_ = std::stoi(address.substr(address.rfind(':') + 1));
        // Icecast writes its logs as the user it runs as.
        fs::permissions(folder_.Path(), fs::perms::all);
        const std::string dir = folder_.Path().string();
        const std::string config =
            "<icecast><location>loopback</location><admin>test@localhost</"
            "admin><limits><clients>8</clients><sources>2</sources>"
            "<source-timeout>10</source-timeout><burst-size>16384</burst-size></limits>"
            "<authentication><source-password>source-word</source-password>"
            "<admin-user>admin</admin-user><admin-password>admin-word</admin-password>"
            "</authentication><hostname>127.0.0.1</hostname>"
            "<listen-socket><port>" +
            std::to_string(port_) +
            "</port><bind-address>127.0.0.1</bind-address></listen-socket>"
            // Titles reach listeners every quarter second of this stream.
            "<mount><mount-name>" +
            std::string(kMount) +
            "</mount-name><mp3-metadata-interval>2000</mp3-metadata-interval></mount>"
            "<paths><basedir>/usr/share/icecast2</basedir><logdir>" +
            dir +
            "</logdir><webroot>/usr/share/icecast2/web</webroot>"
            "<adminroot>/usr/share/icecast2/admin</adminroot></paths>"
            "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
            "<loglevel>2</loglevel></logging></icecast>";
        ASSERT_TRUE(WriteFileAtomically(folder_.Path() / "icecast.xml", config));
        fs::permissions(folder_.Path() / "icecast.xml", fs::perms::all);
        icecast_ =
            std::make_unique<Child>(Unprivileged({kIcecast.string(), "-c", dir + "/icecast.xml"}));
        ASSERT_TRUE(WaitUntil([&] { return Admin("/admin/listmounts").has_value(); }))
            << "icecast did not start; see its error.log";
        source_ = std::make_unique<Child>(std::vector<std::string>{
            kFfmpeg.string(), "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100", "-c:a", "libmp3lame", "-b:a", "64k",
            "-content_type", "audio/mpeg", "-f", "mp3",
            "icecast://source:source-word@127.0.0.1:" + std::to_string(port_) + kMount});
        ASSERT_TRUE(WaitUntil([&] {
            const auto mounts = Admin("/admin/listmounts");
            return mounts && mounts->find(kMount) != std::string::npos;
        })) << "the ffmpeg source never reached icecast";
    }

    bool WaitUntil(const std::function<bool()>& done) const {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done())
                return true;
            if (!icecast_->Running() || (source_ && !source_->Running()))
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // An admin request's answer body; nullopt unless it answered 200.
    std::optional<std::string> Admin(const std::string& target) const {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(2, 0);
        client.set_read_timeout(5, 0);
        client.set_basic_auth("admin", "admin-word");
        const auto answer = client.Get(target);
        if (!answer || answer->status != 200)
            return std::nullopt;
        return answer->body;
    }

    // Sets the song as Icecast's admin page does, with or without a charset.
    bool SetSong(const std::string& bytes, const std::string& charset) const {
        std::string target = "/admin/metadata?mount=" + PercentEncoded(kMount) +
                             "&mode=updinfo&song=" + PercentEncoded(bytes);
        if (!charset.empty())
            target += "&charset=" + charset;
        return Admin(target).has_value();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + kMount; }

    test::TempDir folder_;
    int port_ = 0;
    std::unique_ptr<Child> icecast_;
    std::unique_ptr<Child> source_;
};

TEST_F(IcecastTitles, ShowsTitlesSetWithAndWithoutACharsetInReadableChinese) {
    auto player = test::MakeQuietPlayer();
    ASSERT_TRUE(player);
    player->SetURL(Url());
    player->Play();
    ASSERT_TRUE(test::WaitForState(*player, wmppsPlaying));

    const struct {
        const char* what;
        std::string bytes;
        std::string charset;
        std::string shown;
    } songs[] = {
        {"raw GBK, no charset", "\xd6\xdc\xbd\xdc\xc2\xd7\x20\x2d\x20\xb5\xbe\xcf\xe3", "",
         "周杰伦 - 稻香"},
        {"raw Big5, no charset", "\xa9\x50\xaa\x4e\xad\xdb\x20\x2d\x20\xbd\x5f\xad\xbb", "",
         "周杰倫 - 稻香"},
        {"UTF-8 with its charset", "邓丽君 - 月亮代表我的心", "UTF-8", "邓丽君 - 月亮代表我的心"},
        {"GBK with its charset", "\xd6\xdc\xbd\xdc\xc2\xd7\x20\x2d\x20\xb5\xbe\xcf\xe3", "GBK",
         "周杰伦 - 稻香"},
        {"a quote and an ampersand", "Don't Stop & Go", "UTF-8", "Don't Stop & Go"},
    };
    for (const auto& song : songs) {
        SCOPED_TRACE(song.what);
        ASSERT_TRUE(SetSong(song.bytes, song.charset));
        EXPECT_TRUE(WaitUntil([&] { return player->NowPlaying() == song.shown; }))
            << "shown: \"" << player->NowPlaying() << "\"";
    }
    EXPECT_EQ(player->PlayState(), wmppsPlaying);
    // Icecast counts its listeners: one connection carried sound and titles.
    const auto listeners = Admin("/admin/listclients?mount=" + PercentEncoded(kMount));
    ASSERT_TRUE(listeners);
    EXPECT_NE(listeners->find("<Listeners>1</Listeners>"), std::string::npos) << *listeners;
}

}  // namespace
}  // namespace korvale
