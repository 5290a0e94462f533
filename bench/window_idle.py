#!/usr/bin/env python3
"""Start-up time, idle memory and idle wake-ups of the Korvale window, each
compared in the same run with a minimal Qt program showing an empty
390 x 584 window (the floor).

Run inside a display, e.g.:
  xvfb-run -a -s "-screen 0 800x700x24" bench/window_idle.py build/release

Korvale is measured twice: offline (a directory server that refuses) and
online (the loopback demo server, tools/demo_server, so that the start-up
synchronisation completes and the logo worker runs as it does for a
listener with a network).

Start-up is the time from the process start until a 390 x 584 top-level
window is mapped (polled with xwininfo every 5 ms). Memory is the resident
set after 3 s. CPU time and context switches (all threads, voluntary and
not) are read from /proc over the idle period (default 30 s).
"""
import glob
import os
import subprocess
import sys
import tempfile
import time


def window_mapped():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return "390x584+" in tree


def context_switches(pid):
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS"):
                return int(line.split()[1]) / 1024
    return 0.0


def measure(command, env, idle_seconds):
    while window_mapped():  # the previous program's window must be gone
        time.sleep(0.05)
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = start + 60
    while not window_mapped():
        if time.monotonic() > deadline or process.poll() is not None:
            process.kill()
            raise SystemExit(f"{command[0]}: no window appeared")
        time.sleep(0.005)
    shown = time.monotonic() - start
    time.sleep(3)
    memory = resident_mb(process.pid)
    cpu0, switches0, t0 = cpu_seconds(process.pid), context_switches(process.pid), time.monotonic()
    time.sleep(idle_seconds)
    cpu1, switches1, t1 = cpu_seconds(process.pid), context_switches(process.pid), time.monotonic()
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
    elapsed = t1 - t0
    return shown, memory, (cpu1 - cpu0) / elapsed * 100, (switches1 - switches0) / elapsed


def start_demo_server(build):
    program = os.path.join(build, "tools/demo_server/korvale-demo-server")
    if not os.access(program, os.X_OK):
        return None, None
    server = subprocess.Popen([program, "--quiet"], stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()  # "Korvale demo server on 127.0.0.1:<port> (...)"
    address = next((word for word in line.split() if word.startswith("127.0.0.1:")), None)
    return server, address


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    idle = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    korvale = os.path.join(build, "src/app/korvale")
    floor = os.path.join(build, "bench/minimal_window")
    server, address = start_demo_server(build)
    try:
        with tempfile.TemporaryDirectory() as offline, tempfile.TemporaryDirectory() as online:
            env = dict(os.environ, XDG_DATA_HOME=offline, KORVALE_AUDIO_OUTPUT="dummy",
                       # a refusing directory server: the idle window, not the network
                       KORVALE_DIRECTORY_SERVER="127.0.0.1:9")
            rows = [("minimal Qt window", measure([floor], env, idle)),
                    ("Korvale", measure([korvale], env, idle))]
            if address:
                env = dict(env, XDG_DATA_HOME=online, KORVALE_DIRECTORY_SERVER=address)
                rows.append(("Korvale online", measure([korvale], env, idle)))
    finally:
        if server:
            server.terminate()
            server.wait(10)
    print(f"{'program':20} {'start (s)':>10} {'RSS (MB)':>9} {'CPU (%)':>8} {'wake-ups/s':>11}")
    for name, (shown, memory, cpu, switches) in rows:
        print(f"{name:20} {shown:10.3f} {memory:9.1f} {cpu:8.2f} {switches:11.1f}")
    (fs, fm, _, _), (ks, km, _, kw) = rows[0][1], rows[1][1]
    worst = max(row[1][3] for row in rows[1:])
    print(f"start-up ratio {ks / fs:.2f}, memory ratio {km / fm:.2f}, "
          f"idle wake-ups at most {worst:.1f}/s (target at most 5)")


if __name__ == "__main__":
    main()
