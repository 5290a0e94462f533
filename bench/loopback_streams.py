#!/usr/bin/env python3
"""The loopback stations of bench/playback_compare.sh, all on 127.0.0.1.

  bench/loopback_streams.py FOLDER

Makes a 440 Hz tone with ffmpeg into FOLDER (an MP3 at 128 kbit/s and AAC
segments of 2 s for HLS), then serves until standard input closes, after
printing one line per address:

  mp3 URL       an endless MP3 stream sent like a station sends it: HTTP 200
                without a length, a burst of 64 KiB at once (a streaming
                server's usual burst on connect), then at the pace the sound
                plays (128 kbit/s)
  long URL      25 minutes of the MP3 at once, with its length: a player on
                a null output takes it as fast as it decodes, so what a long
                listen leaves in memory shows within seconds
  hls URL       a live HLS playlist: a sliding window of three segments, one
                more every 2 s, so a player fetches at the pace it plays
  refused URL   a port that refuses connections (bound, never listening)
  hanging URL   a port that accepts connections and never answers

Every player in the comparison uses a null audio output; libVLC's takes sound
as fast as it is decoded, so the streams must arrive at the pace they play,
or the measured work would be decoding ahead rather than playing.
"""
import os
import socket
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MP3_BYTES_PER_SECOND = 128000 // 8
MP3_BURST_BYTES = 65536
LONG_REPEATS = 25  # the MP3 made is 60 s long
SEGMENT_SECONDS = 2
SEGMENTS = 30  # made once; the live stream repeats them
WINDOW = 3


def make_media(folder):
    mp3 = os.path.join(folder, "tone.mp3")
    hls = os.path.join(folder, "hls")
    os.makedirs(hls, exist_ok=True)
    quiet = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i"]
    subprocess.run(quiet + ["sine=frequency=440:sample_rate=44100:duration=60",
                            "-c:a", "libmp3lame", "-b:a", "128k", mp3], check=True)
    subprocess.run(quiet + [f"sine=frequency=440:sample_rate=44100:duration={SEGMENTS * SEGMENT_SECONDS}",
                            "-c:a", "aac", "-b:a", "128k", "-f", "hls",
                            "-hls_time", str(SEGMENT_SECONDS), "-hls_list_size", "0",
                            "-hls_segment_filename", os.path.join(hls, "%d.ts"),
                            os.path.join(hls, "all.m3u8")], check=True)
    with open(mp3, "rb") as f:
        return f.read(), hls


class Streams:
    def __init__(self, mp3, hls):
        self.mp3 = mp3
        self.hls = hls
        # The live edge starts with a full window available.
        self.epoch = time.monotonic() - WINDOW * SEGMENT_SECONDS

    def live_playlist(self):
        # Segment n of the live stream is file n % SEGMENTS; where the files
        # start over, the timestamps do too, which the playlist announces.
        done = int((time.monotonic() - self.epoch) // SEGMENT_SECONDS)
        first = max(0, done - WINDOW)
        lines = ["#EXTM3U", "#EXT-X-VERSION:3", f"#EXT-X-TARGETDURATION:{SEGMENT_SECONDS}",
                 f"#EXT-X-MEDIA-SEQUENCE:{first}",
                 f"#EXT-X-DISCONTINUITY-SEQUENCE:{first // SEGMENTS}"]
        for n in range(first, done):
            if n % SEGMENTS == 0 and n > first:
                lines.append("#EXT-X-DISCONTINUITY")
            lines += [f"#EXTINF:{SEGMENT_SECONDS}.000,", f"seg/{n}.ts"]
        return ("\n".join(lines) + "\n").encode()


def handler_for(streams):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send_body(self, body, kind):
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            try:
                path = self.path.split("?")[0]  # a query names another station
                if path == "/stream.mp3":
                    self.send_mp3()
                elif path == "/long.mp3":
                    self.send_body(streams.mp3 * LONG_REPEATS, "audio/mpeg")
                elif path == "/live.m3u8":
                    self.send_body(streams.live_playlist(), "application/vnd.apple.mpegurl")
                elif path.startswith("/seg/") and path.endswith(".ts"):
                    number = int(os.path.basename(path)[:-3]) % SEGMENTS
                    with open(os.path.join(streams.hls, f"{number}.ts"), "rb") as f:
                        self.send_body(f.read(), "video/mp2t")
                else:
                    self.send_error(404)
            except (BrokenPipeError, ConnectionResetError, FileNotFoundError, ValueError):
                self.close_connection = True

        def send_mp3(self):
            self.send_response(200)
            self.send_header("Content-Type", "audio/mpeg")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            data, at = streams.mp3, 0
            lead = MP3_BURST_BYTES
            chunk = MP3_BYTES_PER_SECOND // 10
            started = time.monotonic()
            sent = 0
            while True:
                size = lead if sent == 0 else chunk
                piece = data[at:at + size]
                if len(piece) < size:
                    piece += data[:size - len(piece)]
                at = (at + size) % len(data)
                self.wfile.write(piece)
                sent += size
                due = started + (sent - lead) / MP3_BYTES_PER_SECOND
                pause = due - time.monotonic()
                if pause > 0:
                    time.sleep(pause)

    return Handler


def hold_connections(listener):
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)  # never read, never answered, never closed


def main():
    folder = sys.argv[1]
    mp3, hls = make_media(folder)
    streams = Streams(mp3, hls)
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler_for(streams))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()

    refused = socket.socket()
    refused.bind(("127.0.0.1", 0))  # bound so no one else takes the port; not listening
    hanging = socket.socket()
    hanging.bind(("127.0.0.1", 0))
    hanging.listen(64)
    threading.Thread(target=hold_connections, args=(hanging,), daemon=True).start()

    port = server.server_address[1]
    print(f"mp3 http://127.0.0.1:{port}/stream.mp3")
    print(f"hls http://127.0.0.1:{port}/live.m3u8")
    print(f"long http://127.0.0.1:{port}/long.mp3")
    print(f"refused http://127.0.0.1:{refused.getsockname()[1]}/stream.mp3")
    print(f"hanging http://127.0.0.1:{hanging.getsockname()[1]}/stream.mp3")
    sys.stdout.flush()
    sys.stdin.read()


if __name__ == "__main__":
    main()
