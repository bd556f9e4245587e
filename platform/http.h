// HTTPS GET for the update check: TLS peer and host verification always on, no
// redirects followed. A backend provides InitHttp and HttpGet.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct HttpRequest {
  std::string url;            // https only
  std::string userAgent;
  std::string caFile;         // extra trust anchors; empty = the system's
  long timeoutMs = 10000;     // for resolving, connecting, sending and receiving
  std::size_t maxBody = 1 << 20;
};

// Once, before any thread uses HTTP.
void InitHttp();
// True when the server answered 200 and the whole body (at most maxBody bytes) arrived.
bool HttpGet(const HttpRequest& request, std::string& body);

}  // namespace platform
