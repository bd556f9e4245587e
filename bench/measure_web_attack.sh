#!/usr/bin/env bash
# The web view under attack from another program on the same computer, in a private Xvfb:
# 64 request heads that never end and 64 event streams that are never read, then real
# requests of the page (their status codes and times), a new stream (does it get the
# chord?), 500 streams at once (how many get a stream), and a flood at every UDP port the
# program holds (its server thread's CPU). Usage: bench/measure_web_attack.sh [veltrano]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/app/veltrano}")
work=$(mktemp -d)
. "$here/../tools/lib.sh"
trap 'kill "${app:-0}" 2>/dev/null || true; stop_desktop; rm -rf "$work"' EXIT
start_desktop 1280x800 --wm
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/config"
echo "{\"webView\": true, \"webViewPort\": $port}" >"$work/config/settings.json"
cp "$binary" "$work/veltrano"
VELTRANO_CONFIG_DIR="$work/config" VELTRANO_MIDI=none DBUS_SESSION_BUS_ADDRESS=disabled: "$work/veltrano" >/dev/null 2>&1 &
app=$!
until iconv -f UTF-16LE -t UTF-8 "$work/trace.log" 2>/dev/null | grep -q "web view: serving"; do sleep 0.05; done
python3 - "$port" "$app" <<'PY'
import os, socket, sys, time
port, pid = int(sys.argv[1]), int(sys.argv[2])
head = lambda path: ("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (path, port)).encode()

def connect():
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    return s

def answer(s, want=b"\r\n\r\n", limit=5.0):
    s.settimeout(limit)
    data = b""
    try:
        while want not in data:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    return data

attack = []
for i in range(128):
    s = connect()
    s.sendall(head("/events") if i % 2 else b"GET / HTTP/1.1\r\nHost: 127")
    attack.append(s)
time.sleep(0.5)
codes, times = [], []
for _ in range(20):
    start = time.monotonic()
    s = connect()
    s.sendall(head("/"))
    data = answer(s, b"</html>")
    times.append((time.monotonic() - start) * 1000)
    codes.append(data.split(b" ")[1].decode() if data.startswith(b"HTTP/1.1 ") else "none")
    s.close()
print("under 64 stalled heads and 64 unread streams: 20 page requests answered %s, median %.1f ms"
      % (" ".join(sorted(set(codes), key=codes.count, reverse=True)) + " (" + ", ".join("%s x%d" % (c, codes.count(c)) for c in sorted(set(codes))) + ")",
         sorted(times)[len(times) // 2]))
s = connect()
s.sendall(head("/events"))
data = answer(s, b"retry:")
print("a new stream under the attack: %s" % ("opened" if b"text/event-stream" in data else "refused: " + data[:40].decode(errors="replace")))
s.close()
for s in attack:
    s.close()
time.sleep(0.5)
streams, opened = [], 0
for _ in range(500):
    try:
        s = connect()
        s.sendall(head("/events"))
        streams.append(s)
    except OSError:
        pass
for s in streams:
    if b"text/event-stream" in answer(s, b"retry:", 5.0):
        opened += 1
print("500 streams at once: %d opened" % opened)
for s in streams:
    s.close()
# Every UDP port the program holds, flooded for 5 s.
ports = []
for line in open("/proc/net/udp").read().splitlines()[1:]:
    fields = line.split()
    inode = fields[9]
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == "socket:[%s]" % inode:
                ports.append(int(fields[1].split(":")[1], 16))
        except OSError:
            pass
ticks = lambda: sum(int(open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()[i]) for i in (11, 12))
if not ports:
    print("UDP ports the program holds: none (nothing to flood)")
else:
    before, sent, sender = ticks(), 0, socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    end = time.monotonic() + 5
    while time.monotonic() < end:
        for p in ports:
            sender.sendto(b"x", ("127.0.0.1", p))
            sent += 1
    cpu = (ticks() - before) / os.sysconf("SC_CLK_TCK") / 5 * 100
    print("UDP ports the program holds: %s; %d datagrams in 5 s: the program at %.0f%% of a core" % (ports, sent, cpu))
PY
