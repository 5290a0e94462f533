#pragma once

#include <string_view>

namespace korvale {

// libVLC tries the plug-ins of a kind in order of rank, loading each one it
// tries, and keeps every loaded plug-in and the libraries it links mapped for
// the rest of the process. Some rank above the ones a station needs although
// they can never take part in playing sound from the network: video parsers,
// decoders and containers, subtitle decoders, players of C64 tunes and MIDI
// files, the archive reader and the tag reader for local files. The worst is
// the libavcodec parser (it takes VP9 video only): every start of an MP3 or
// AAC station tries it and so maps libavcodec and the codec libraries that
// links, about 9 MB resident.

// Whether the plug-in at `path` is one of those, by its file name.
[[nodiscard]] bool IsUnusedVlcPlugin(std::string_view path);

// From now on libVLC's attempts to load such a plug-in fail at once, as if it
// were not installed, and libVLC goes on to its next candidate. Linux only;
// elsewhere it changes nothing.
void RefuseUnusedVlcPlugins();

}  // namespace korvale
