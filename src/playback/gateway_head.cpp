/*
 * Parses and rewrites the head of a server's answer before the gateway passes it on to the player.
 * FindHeadEnd finds the blank line in the bytes read so far. SplitRawHead cuts the head into a
 * status line and headers. PlayerHead builds the HTTP/1.0 head the player receives, dropping
 * redirects, address headers, hop headers and any line holding a break.
 */
#include "gateway_head.h"

#include <algorithm>

#include "ascii_case.h"

namespace korvale {
namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Any header that might be read as a Location, however oddly it is spelt.
bool NamesAnAddress(std::string_view header) {
    // Leading spaces and tabs are skipped so " Location:" is still caught; for an all-blank header
    // npos is clamped to the size and the view becomes empty.
    header.remove_prefix(std::min(header.find_first_not_of(" \t"), header.size()));
    return StartsWithIgnoringCase(header, "location") ||
           StartsWithIgnoringCase(header, "content-location");
}

}  // namespace

bool IsHopHeader(std::string_view line) {
    // Matching is by prefix, so "proxy-" covers every Proxy-* header; "content-length:" is listed
    // so PlayerHead can decide about it on its own.
    for (std::string_view name : {"host:", "connection:", "keep-alive:", "proxy-",
                                  "te:", "upgrade:", "transfer-encoding:", "content-length:"}) {
        if (StartsWithIgnoringCase(line, name))
            return true;
    }
    return false;
}

AnswerHead SplitRawHead(std::string_view head) {
    AnswerHead answer;
    // The first line is the status line even when empty; later empty lines are dropped. Example:
    // "ICY 200 OK\r\nicy-metaint: 16000" gives status "ICY 200 OK" and one header.
    for (bool first = true; !head.empty(); first = false) {
        const auto lineEnd = std::min(head.find('\n'), head.size());
        std::string_view line = head.substr(0, lineEnd);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first)
            answer.statusLine = line;
        else if (!line.empty())
            answer.headers.emplace_back(line);
        // The min keeps a last line without LF from stepping past the end.
        head.remove_prefix(std::min(lineEnd + 1, head.size()));
    }
    return answer;
}

std::optional<HeadEnd> FindHeadEnd(std::string_view bytes) {
    // Accepts LF LF or LF CR LF. Example: in "HTTP/1.0 200 OK\r\n\r\nabc" the LF at 16 is followed
    // by CR LF, giving headLength 16 and bodyStart 19; SplitRawHead later strips the CR left at
    // 15.
    for (auto lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', lf + 1)) {
        if (lf + 1 < bytes.size() && bytes[lf + 1] == '\n')
            return HeadEnd{lf, lf + 2};
        if (lf + 2 < bytes.size() && bytes[lf + 1] == '\r' && bytes[lf + 2] == '\n')
            return HeadEnd{lf, lf + 3};
    }
    return std::nullopt;
}

std::optional<std::string> PlayerHead(const AnswerHead& answer, bool chunked) {
    std::string_view status(answer.statusLine);
    const auto space = status.find(' ');
    // The code and reason are what follows the first space; "ICY 200 OK" yields "200 OK".
    const std::string_view codeAndReason =
        space == std::string_view::npos ? std::string_view() : status.substr(space + 1);
    // A status without three leading digits is replaced by a fixed empty 502 answer.
    if (codeAndReason.size() < 3 || !std::all_of(codeAndReason.begin(), codeAndReason.begin() + 3,
                                                 [](char c) { return c >= '0' && c <= '9'; }))
        return "HTTP/1.0 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // Every 3xx gives nullopt so the caller deals with the redirect.
    if (codeAndReason.front() == '3')
        return std::nullopt;
    std::string head = "HTTP/1.0 ";
    // A reason holding a line break is cut to the three digits so no extra line reaches the
    // player.
    head += HasLineBreak(codeAndReason) ? codeAndReason.substr(0, 3) : codeAndReason;
    head += "\r\n";
    for (const std::string& header : answer.headers) {
        if (HasLineBreak(header) || NamesAnAddress(header))
            continue;
        // Hop headers are dropped, except Content-Length, which is kept when the body is not
        // chunked.
        if (!IsHopHeader(header) || (StartsWithIgnoringCase(header, "content-length:") && !chunked))
            head += header + "\r\n";
    }
    // The server's own Connection header was dropped as a hop header, so this is the only one the
    // player sees.
    head += "Connection: close\r\n\r\n";
    return head;
}

}  // namespace korvale
