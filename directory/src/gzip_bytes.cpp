/*
 * Compresses and restores whole buffers in gzip form through zlib, each in a single call.
 * StreamEnd ties deflateEnd or inflateEnd to scope, so every return after a successful init frees
 * the stream.
 */
#include "gzip_bytes.h"

#include <zlib.h>

namespace korvale::directory {
namespace {

// zlib's window bits for a gzip wrapper instead of a zlib one.
constexpr int kGzipWindow = 15 + 16;

// Ends a z_stream on every path out.
template <int (*End)(z_streamp)>
struct StreamEnd {
    z_stream* stream;
    ~StreamEnd() { End(stream); }
};

}  // namespace

Result<std::string> GzipBytes(std::string_view bytes) {
    z_stream stream{};
    // Window bits 15+16 select the gzip wrapper, and memLevel 9 is zlib's largest.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return Result<std::string>::Error("cannot start gzip");
    StreamEnd<deflateEnd> end{&stream};
    // deflateBound gives the worst-case size for the whole input, so one Z_FINISH call must
    // finish; any result other than Z_STREAM_END is an error.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        return Result<std::string>::Error("cannot gzip the bytes");
    // The buffer was sized for the worst case, so it is cut to what was actually written.
    out.resize(stream.total_out);
    return out;
}

Result<std::string> GunzipBytes(std::string_view gzip) {
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindow) != Z_OK)
        return Result<std::string>::Error("cannot start gunzip");
    StreamEnd<inflateEnd> end{&stream};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    std::string out;
    char buffer[16384];
    int code = Z_OK;
    // Each round drains up to 16 KiB of output and repeats while inflate reports Z_OK. An error,
    // or Z_BUF_ERROR on truncated input, ends the loop.
    while (code == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        code = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof(buffer) - stream.avail_out);
    }
    // Leftover input means bytes after the first member, so two concatenated members are refused.
    if (code != Z_STREAM_END || stream.avail_in != 0)
        return Result<std::string>::Error("not one whole gzip member");
    return out;
}

}  // namespace korvale::directory
