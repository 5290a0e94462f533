#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvale {

// Song titles as stations send them in their ICY metadata blocks
// (StreamTitle='Artist - Song';StreamUrl='...';), turned into the UTF-8 text
// the window shows. None means: show nothing.

// The raw bytes of the StreamTitle value in one metadata block. A title may
// hold ' and ; itself: the value ends at the first "';" that is followed by
// the next key ("Name=") or by the end of the block (its zero padding too).
[[nodiscard]] std::optional<std::string> StreamTitleBytes(std::string_view block);

// The text of a title's bytes: UTF-8 when they are valid UTF-8, else GB18030
// (which includes GBK) or Big5, whichever is valid and gives more common
// Chinese characters (GB18030 on a tie); HTML character references decoded,
// surrounding spaces trimmed. None for bytes that are none of these (never
// shown as garbled text) and for an empty title.
[[nodiscard]] std::optional<std::string> DecodeTitle(std::string_view bytes);

// StreamTitleBytes, then DecodeTitle.
[[nodiscard]] std::optional<std::string> TitleFromMetadata(std::string_view block);

// The now-playing text the player engine reports. It takes title bytes that
// are not UTF-8 as Latin-1, so a text made only of characters up to U+00FF is
// turned back into those bytes and decoded; a Latin-1 text that decodes to
// nothing is kept where it reads as Western letters ("Café").
[[nodiscard]] std::optional<std::string> TitleFromEngineText(std::string_view utf8);

// `text` with numeric (&#21608; &#x5468;) and the five basic named
// (&amp; &lt; &gt; &quot; &apos;) references replaced by their characters; a
// reference to no character or to a control character stays as written.
[[nodiscard]] std::string DecodeHtmlReferences(std::string_view text);

}  // namespace korvale
