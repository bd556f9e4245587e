// The update reply and IsAllowedDownloadUrl: no crash, and no address is accepted whose
// host, as a browser would read it, lies outside the allow list.
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <string>

#include "app/update_check.h"
#include "app/update_config.h"

namespace {

// The host a browser would open for this address, parsed the way browsers do and seen
// as the opener sees it (a C string): independent of the program's own reading.
std::string BrowserHost(const std::string& full) {
  std::string url;
  for (const char c : full.substr(0, full.find('\0')))
    if (c != '\t' && c != '\n' && c != '\r') url += c;  // browsers drop these anywhere
  if (url.rfind("https://", 0) != 0) return "";
  const size_t end = url.find_first_of("/\\?#", 8);
  std::string authority = url.substr(8, end == std::string::npos ? std::string::npos : end - 8);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  const std::string raw = authority.substr(0, authority.find(':'));
  std::string host;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
      host += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      host += raw[i];
    }
  }
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return host;
}

bool HostAllowed(const std::string& url) {
  const std::string host = BrowserHost(url);
  for (const char* allowed : veltrano::kUpdateConfig.allowedHosts) {
    const std::string name = allowed;
    if (host == name) return true;
    if (host.size() > name.size() + 1 && host.compare(host.size() - name.size(), name.size(), name) == 0 &&
        host[host.size() - name.size() - 1] == '.')
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const veltrano::UpdateReply reply = veltrano::ParseUpdateReply(text);
  for (const std::string& url : {text, reply.downloadUrl}) {
    if (veltrano::IsAllowedDownloadUrl(url) && !HostAllowed(url)) std::abort();
    // An accepted address never carries characters that could change what the host is.
    if (veltrano::IsAllowedDownloadUrl(url)) {
      if (url.find('\0') != std::string::npos) std::abort();
      if (BrowserHost(url).find_first_of("@\\% \t\r\n") != std::string::npos) std::abort();
    }
  }
  (void)veltrano::VersionLess(reply.latestVersion, "1.1.1");
  return 0;
}
