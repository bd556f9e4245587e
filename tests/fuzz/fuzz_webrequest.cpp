// The web view's request reader: no crash, a known answer for every head, and a request is
// served only for the two paths, from a Host that names this server on the loopback.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/web_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string head(reinterpret_cast<const char*>(data), size);
  const veltrano::RequestHead read = veltrano::ReadRequestHead(head, 7312);
  switch (read.status) {
    case 0: case 400: case 404: case 405: case 421: case 505: break;
    default: std::abort();
  }
  if (read.status == 0) {
    if (read.path != "/" && read.path != "/events") std::abort();
    if (read.events != (read.path == "/events")) std::abort();
    if (head.rfind("GET ", 0) != 0) std::abort();
    if (head.find(":7312") == std::string::npos) std::abort();
  }
  return 0;
}
