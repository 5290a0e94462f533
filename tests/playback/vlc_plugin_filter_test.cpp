// The plug-ins libVLC may not load: which ones, and that an MP3 station really
// plays without them.
#include "vlc_plugin_filter.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "loopback_http_server.h"
#include "player_waits.h"

namespace korvale {
namespace {

TEST(VlcPluginFilter, RefusesOnlyPluginsThatTakeNoPartInPlayingSound) {
    const std::string dir = "/usr/lib/x86_64-linux-gnu/vlc/plugins/";
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {dir + "packetizer/libpacketizer_avparser_plugin.so", true},
        {dir + "packetizer/libpacketizer_h264_plugin.so", true},
        {dir + "codec/libtheora_plugin.so", true},
        {dir + "codec/libspudec_plugin.so", true},
        {dir + "stream_extractor/libarchive_plugin.so", true},
        {dir + "meta_engine/libtaglib_plugin.so", true},
        {dir + "demux/libsid_plugin.so", true},
        {"libpacketizer_avparser_plugin.so", true},
        // What stations need: their parsers, decoders, containers and HLS.
        {dir + "packetizer/libpacketizer_mpegaudio_plugin.so", false},
        {dir + "packetizer/libpacketizer_mpeg4audio_plugin.so", false},
        {dir + "codec/libmpg123_plugin.so", false},
        {dir + "codec/libfaad_plugin.so", false},
        {dir + "codec/libavcodec_plugin.so", false},  // WMA and the rarer audio codecs
        {dir + "codec/libvorbis_plugin.so", false},
        {dir + "demux/libmkv_plugin.so", false},  // Opus in WebM
        {dir + "demux/libadaptive_plugin.so", false},
        {dir + "demux/libasf_plugin.so", false},  // mms stations
        // Only the whole file name counts.
        {dir + "codec/libtheora_plugin.so.old", false},
        {"/tmp/libtheora_plugin.so/libmpg123_plugin.so", false},
        {"libarchive.so.13", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUnusedVlcPlugin(c.path), c.refused) << c.path;
}

// One MPEG-1 Layer III frame of silence: 128 kbit/s, 44.1 kHz, mono, no CRC;
// zero side information and main data decode to nothing but zeros.
std::string SilentMp3Frame() {
    std::string frame(144 * 128000 / 44100, '\0');
    frame[0] = static_cast<char>(0xff);
    frame[1] = static_cast<char>(0xfb);
    frame[2] = static_cast<char>(0x90);
    frame[3] = static_cast<char>(0xc0);
    return frame;
}

// A station that sends half a minute of silent MP3 at once.
void AddSilentMp3Station(httplib::Server& server) {
    std::string sound;
    for (int i = 0; i < 30 * 44100 / 1152; ++i)
        sound += SilentMp3Frame();
    server.Get("/station.mp3", [sound](const httplib::Request&, httplib::Response& response) {
        response.set_content(sound, "audio/mpeg");
    });
}

std::string MappedFiles() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

TEST(VlcPluginFilter, AnMp3StationPlaysWithoutLibavcodecInTheProcess) {
    test::LoopbackHttpServer station(AddSilentMp3Station);
    auto player = test::MakeQuietPlayer();
    ASSERT_TRUE(player);
    player->SetURL(station.Url("/station.mp3"));
    player->Play();
    ASSERT_TRUE(test::WaitForState(*player, wmppsPlaying));
    const std::string maps = MappedFiles();
    EXPECT_NE(maps.find("libmpg123_plugin.so"), std::string::npos) << "the station's decoder";
    EXPECT_EQ(maps.find("libpacketizer_avparser_plugin.so"), std::string::npos);
    EXPECT_EQ(maps.find("libavcodec.so"), std::string::npos);
}

}  // namespace
}  // namespace korvale
