#!/usr/bin/python3
"""The web view's page when its stream fails, in headless Chromium.

Usage: page_reconnect.py PAGE.html LAYOUT

Serves PAGE.html (the program's own page, fetched from it by the test) on a free loopback
port, with an event stream that answers 503 twice (which a browser takes as final), then
streams "Cmaj" and ends, then 503 once more, then streams "G7". The page must show both
chords, saying "reconnecting" meanwhile in the classroom layout and nothing in the
overlay. Prints what it saw; exit 0 when all held."""
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_page import Browser, SYMBOL  # noqa: E402

PLAN = ["503", "503", "Cmaj", "503", "G7"]
STATUS = "document.getElementById('status').classList.contains('hidden') ? 'hidden' : " \
         "document.getElementById('status').textContent"


def main():
    page, layout = open(sys.argv[1], "rb").read(), sys.argv[2]
    served = []
    release = threading.Event()  # the first stream stays open until the test has looked

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            if not self.path.startswith("/events"):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)
                return
            step = PLAN[len(served)] if len(served) < len(PLAN) else "503"
            served.append(step)
            if step == "503":
                self.send_response(503)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Type", "text/event-stream")
            self.end_headers()
            self.wfile.write(('retry: 300\n\ndata: {"symbol":"%s"}\n\n' % step).encode())
            self.wfile.flush()
            if step == "Cmaj":
                release.wait(30)
            else:
                time.sleep(30)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = Browser()
    failures = []
    try:
        url = "http://127.0.0.1:%d/?layout=%s" % (server.server_address[1], layout)
        if not browser.open(url):
            print("no DevTools port", flush=True)
            return 1
        shown = "reconnecting" if layout == "classroom" else "hidden"
        # After the first 503 the page says so (or, as an overlay, stays clear).
        for expression, want in ((STATUS, shown), (SYMBOL, "Cmaj"), (STATUS, "hidden")):
            failure = browser.wait_for(expression, want)
            if failure:
                failures.append(failure)
            else:
                print("saw %s" % want, flush=True)
        release.set()  # the stream ends; a 503 follows, then a stream again
        failure = browser.wait_for(SYMBOL, "G7")
        if failure:
            failures.append(failure)
        else:
            print("saw G7", flush=True)
        print("served %s" % " ".join(served), flush=True)
    finally:
        browser.close()
        server.shutdown()
    for failure in failures:
        print(failure, flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
