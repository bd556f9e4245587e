// The update reply and IsAllowedDownloadUrl: no crash, and no address is accepted whose
// host lies outside the allow list (the target checks the host itself).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/update_check.h"
#include "app/update_config.h"

namespace {

bool HostAllowed(const std::string& url) {
  if (url.rfind("https://", 0) != 0) return false;
  std::string host = url.substr(8, url.find_first_of("/:?#", 8) == std::string::npos ? std::string::npos
                                                                                       : url.find_first_of("/:?#", 8) - 8);
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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
      const std::string host = url.substr(8, url.find_first_of("/:?#", 8) - 8);
      if (host.find_first_of("@\\% \t\r\n") != std::string::npos) std::abort();
    }
  }
  (void)veltrano::VersionLess(reply.latestVersion, "1.1.1");
  return 0;
}
