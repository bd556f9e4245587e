// Build-time settings of the update check, chosen per executable.
#pragma once

namespace veltrano {

struct UpdateConfig {
  const char* host;             // the update service, "host" or "host:port"
  const char* allowedHosts[3];  // download pages may be on these hosts or their subdomains
  const char* caFile;           // extra trust anchors for the service; "" for the system's
};

extern const UpdateConfig kUpdateConfig;

}  // namespace veltrano
