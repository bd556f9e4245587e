// The update check: an HTTPS request on a worker thread, the version comparison and the
// boxes that tell the user, and the allow list for the download page.
#pragma once

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

namespace veltrano {

struct AppState;

// The check's answer is on screen at most this long after it starts: past it the failure
// box shows, and a late reply is dropped.
inline constexpr unsigned kUpdateCheckDeadlineMs = 15000;

struct UpdateCheckResult {
  std::uint64_t check = 0;  // which check it answers
  bool ok = false;
  std::string latestVersion;
  std::string downloadUrl;
  bool newer = false;
};

struct UpdateReply {
  std::string latestVersion;  // empty unless the reply holds it as a string
  std::string downloadUrl;
};

std::string UpdateRequestUrl();
// The reply as JSON: members count only when they are strings; any other body gives
// empty fields.
UpdateReply ParseUpdateReply(std::string_view body);
std::vector<int> ParseVersion(std::string_view text);
bool VersionLess(std::string_view a, std::string_view b);
bool IsAllowedDownloadUrl(std::string_view url);

void StartUpdateCheck(AppState& app);
// The MsgUpdateCheckDone handler; takes ownership of `result`.
void UpdateCheckDone(AppState* app, UpdateCheckResult* result);
// The check's deadline passed (kTimerUpdateDeadline).
void UpdateCheckDeadline(AppState& app);

}  // namespace veltrano
