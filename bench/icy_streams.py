#!/usr/bin/env python3
"""Loopback stations that announce song titles, for bench/titles_compare.sh.

  bench/icy_streams.py FOLDER

Makes the MP3 tone of bench/loopback_streams.py into FOLDER, then serves until
standard input closes, after printing one line per address:

  icy URL     a SHOUTcast-style station: "ICY 200 OK", an icy-name header and,
              for a listener that asks ("Icy-MetaData: 1"), a title block
              every 16000 bytes; the title, in GBK, changes every 5 s. The
              MP3 comes as loopback_streams.py sends it: a 64 KiB burst, then
              at the pace it plays.
  slow URL    the same station, taking 1.5 s before it sends its first byte.
  count URL   answers the number of stream connections so far, as text.

A query after the path names another station on the same server.
"""
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback_streams import MP3_BURST_BYTES, MP3_BYTES_PER_SECOND, make_media  # noqa: E402

META_INTERVAL = 16000
TITLE_SECONDS = 5
FIRST_BYTE_DELAY = 1.5
TITLES = ["周杰伦 - 稻香", "邓丽君 - 月亮代表我的心", "王菲 - 红豆", "张学友 - 吻别"]

connections = 0
lock = threading.Lock()


def title_block(started):
    title = TITLES[int((time.monotonic() - started) // TITLE_SECONDS) % len(TITLES)]
    text = f"StreamTitle='{title}';".encode("gbk")
    text += b"\0" * (-len(text) % 16)
    return bytes([len(text) // 16]) + text


def serve(connection, mp3):
    global connections
    with connection:
        request = b""
        while b"\r\n\r\n" not in request and len(request) < 16384:
            got = connection.recv(4096)
            if not got:
                return
            request += got
        first = request.split(b"\r\n", 1)[0].decode("latin-1")
        path = first.split(" ")[1].split("?")[0] if " " in first else ""
        if path == "/count":
            with lock:
                body = f"{connections}\n".encode()
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body)
            return
        if path not in ("/icy.mp3", "/slow.mp3"):
            connection.sendall(b"HTTP/1.0 404 Not Found\r\n\r\n")
            return
        with lock:
            connections += 1
        titles = b"icy-metadata: 1" in request.lower()
        if path == "/slow.mp3":
            time.sleep(FIRST_BYTE_DELAY)
        head = b"ICY 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Bench Station\r\n"
        if titles:
            head += f"icy-metaint: {META_INTERVAL}\r\n".encode()
        connection.sendall(head + b"\r\n")
        looped = mp3 + mp3[:MP3_BURST_BYTES]
        started = time.monotonic()
        at = 0
        until_block = META_INTERVAL
        sent = 0
        try:
            while True:
                size = MP3_BURST_BYTES if sent == 0 else MP3_BYTES_PER_SECOND // 10
                piece = looped[at:at + size]
                at = (at + size) % len(mp3)
                sent += size
                while piece:
                    part = piece if not titles else piece[:until_block]
                    connection.sendall(part)
                    piece = piece[len(part):]
                    if titles:
                        until_block -= len(part)
                        if until_block == 0:
                            connection.sendall(title_block(started))
                            until_block = META_INTERVAL
                pause = started + (sent - MP3_BURST_BYTES) / MP3_BYTES_PER_SECOND - time.monotonic()
                if pause > 0:
                    time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError):
            pass


def main():
    mp3, _ = make_media(sys.argv[1])
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=serve, args=(connection, mp3), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    port = listener.getsockname()[1]
    for kind in ("icy", "slow", "count"):
        print(f"{kind} http://127.0.0.1:{port}/{kind if kind == 'count' else kind + '.mp3'}")
    sys.stdout.flush()
    sys.stdin.read()


if __name__ == "__main__":
    main()
