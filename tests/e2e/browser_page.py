#!/usr/bin/python3
"""Loads a page in headless Chromium and reads it through the DevTools protocol.

Usage: browser_page.py URL SCREENSHOT.png WANT [WANT ...]

For each WANT in turn, waits (up to 30 s) until the page's chord symbol reads WANT and
prints "have WANT" (the test changes the chord meanwhile); then writes a screenshot of
the page with a transparent background and exits 0. Exit 1 when a WANT never came.
Chromium's profile, cache and crash reports go into a folder of this run."""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request


class DevTools:
    """A WebSocket client of the standard library, enough for DevTools' text frames."""

    def __init__(self, url):
        host, rest = url[len("ws://"):].split("/", 1)
        name, port = host.split(":")
        self.sock = socket.create_connection((name, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (rest, host, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.sock.recv(1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError(head.decode(errors="replace"))
        self.next_id = 0

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def _frame(self):
        first, second = self._read(2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack(">H", self._read(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self._read(8))[0]
        return first & 0x0F, self._read(length)

    def call(self, method, **params):
        self.next_id += 1
        payload = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        header = bytes([0x81]) + (bytes([0x80 | len(payload)]) if len(payload) < 126
                                  else bytes([0x80 | 126]) + struct.pack(">H", len(payload)))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
        message = b""
        while True:
            opcode, data = self._frame()
            message += data
            if opcode == 0:
                continue
            reply = json.loads(message)
            message = b""
            if reply.get("id") == self.next_id:
                return reply.get("result", {})


class Browser:
    """Headless Chromium with a profile of its own and one page read through DevTools."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="veltrano-browser-")
        env = dict(os.environ, XDG_CONFIG_HOME=self.home, XDG_CACHE_HOME=self.home, HOME=self.home)
        self.process = subprocess.Popen(["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                         "--user-data-dir=" + self.home, "--remote-debugging-port=0",
                                         "--no-first-run", "about:blank"],
                                        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.page = None

    def open(self, url):
        port_file = os.path.join(self.home, "DevToolsActivePort")
        deadline = time.monotonic() + 60
        while not (os.path.exists(port_file) and open(port_file).read().strip()):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.1)
        port = open(port_file).read().split()[0]
        pages = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json" % port))
        self.page = DevTools([p for p in pages if p.get("type") == "page"][0]["webSocketDebuggerUrl"])
        self.page.call("Page.enable")
        self.page.call("Page.navigate", url=url)
        return True

    def evaluate(self, expression):
        result = self.page.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")

    def wait_for(self, expression, want, seconds=30):
        """Waits until the expression gives `want`; the last value, or None when it came."""
        deadline = time.monotonic() + seconds
        have = None
        while have != want:
            if time.monotonic() > deadline:
                return "never %r, last %r" % (want, have)
            have = self.evaluate(expression)
            time.sleep(0.05)
        return None

    def close(self):
        try:
            if self.page:
                self.page.call("Browser.close")
                self.process.wait(20)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            shutil.rmtree(self.home, ignore_errors=True)


SYMBOL = "document.getElementById('symbol') && document.getElementById('symbol').textContent"


def main():
    url, shot, wants = sys.argv[1], sys.argv[2], sys.argv[3:]
    browser = Browser()
    try:
        if not browser.open(url):
            print("no DevTools port", flush=True)
            return 1
        for want in wants:
            failure = browser.wait_for(SYMBOL, want)
            if failure:
                print(failure, flush=True)
                return 1
            print("have %s" % want, flush=True)
        page = browser.page
        page.call("Emulation.setDeviceMetricsOverride", width=800, height=400, deviceScaleFactor=1, mobile=False)
        page.call("Emulation.setDefaultBackgroundColorOverride", color={"r": 0, "g": 0, "b": 0, "a": 0})
        picture = page.call("Page.captureScreenshot", format="png")
        with open(shot, "wb") as f:
            f.write(base64.b64decode(picture["data"]))
        return 0
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
