#!/usr/bin/env python3
"""A small HTTPS server for the update-check tests.

Usage: update_server.py PORT CERT KEY CONFIG LOG
Every GET appends its path to LOG and answers as CONFIG (JSON) says on that request:
{"status": 200, "body": "...", "repeat": 1}.
"""
import http.server
import json
import ssl
import sys

port, cert, key, config_path, log_path = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(self.path + " " + self.headers.get("User-Agent", "") + "\n")
        with open(config_path, encoding="utf-8") as f:
            config = json.load(f)
        body = config.get("body", "").encode("utf-8") * int(config.get("repeat", 1))
        self.send_response(int(config.get("status", 200)))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", port), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print("ready", flush=True)
server.serve_forever()
