// Update check: request on a detached worker, reply parsed as JSON, boxes on the main
// thread, and the download page opened only on an allowed https host.
#include "app/update_check.h"

#include <nlohmann/json.hpp>
#include <thread>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/diagnostics.h"
#include "app/update_config.h"
#include "platform/app_messages.h"
#include "display/ui_text.h"
#include "platform/http.h"
#include "platform/process.h"
#include "platform/window.h"

namespace veltrano {
namespace {

// Handed to HttpGet as the ceiling for the reply body: 1 << 20 is 1048576 bytes.
constexpr std::size_t kMaxReply = 1 << 20;

// Everything the worker needs, passed by pointer. StartUpdateCheck allocates it and
// UpdateCheckThread deletes it; StartUpdateCheck deletes it itself only when the thread could not
// be started.
struct StartRecord {
  platform::Window* mainWindow;  // copied: the thread never touches the application state
  std::string runningVersion;
  std::uint64_t check;
};

// Runs on the worker. Here ok tells only that the HTTP request succeeded: a body that is not a
// JSON object still leaves ok true with an empty latestVersion, which UpdateCheckDone shows as a
// failure.
UpdateCheckResult RunUpdateRequest(const std::string& runningVersion) {
  UpdateCheckResult result;
  platform::HttpRequest request;
  request.url = UpdateRequestUrl();
  request.userAgent = "Veltrano/1.0";
  request.caFile = kUpdateConfig.caFile;
  // 5000 ms less than kUpdateCheckDeadlineMs, which leaves a request that times out room to report
  // back before the deadline gives up on the check.
  request.timeoutMs = 10000;
  request.maxBody = kMaxReply;
  std::string body;
  result.ok = platform::HttpGet(request, body);
  if (result.ok) {
    const UpdateReply reply = ParseUpdateReply(body);
    result.latestVersion = reply.latestVersion;
    result.downloadUrl = reply.downloadUrl;
    result.newer = !result.latestVersion.empty() && VersionLess(runningVersion, result.latestVersion);
  }
  return result;
}

void UpdateCheckThread(StartRecord* start) {
  auto* result = new UpdateCheckResult(RunUpdateRequest(start->runningVersion));
  result->check = start->check;
  // Once queued, the result belongs to UpdateCheckDone, which deletes it. If queueing fails no
  // handler will run for it, so it is deleted here.
  if (!platform::QueueAppMessage(start->mainWindow, platform::MsgUpdateCheckDone, reinterpret_cast<std::uintptr_t>(result), 0))
    delete result;
  delete start;
}

void Box(AppState& app, const char* role, const std::string& title, const std::string& body, platform::BoxIcon icon) {
  platform::ShowMessageBox(app.mainWindow, title, body, icon, platform::BoxButtons::Ok, role);
}

void FailureBox(AppState& app) {
  Box(app, "veltrano-update-failed", "Veltrano", UiText(app.choices.language, Text::UpdateFailed),
      platform::BoxIcon::Information);
}

}  // namespace

std::string UpdateRequestUrl() {
  return std::string("https://") + kUpdateConfig.host + "/update?app_id=veltrano&platform=" + platform::SystemName() + "&channel=stable";
}

UpdateReply ParseUpdateReply(std::string_view body) {
  UpdateReply reply;
  // The last argument turns exceptions off: broken JSON gives a discarded value, which is not an
  // object, so the next line returns empty fields.
  const nlohmann::json json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (!json.is_object()) return reply;
  const auto latest = json.find("latestVersion");
  if (latest != json.end() && latest->is_string()) reply.latestVersion = latest->get<std::string>();
  const auto url = json.find("downloadUrl");
  if (url != json.end() && url->is_string()) reply.downloadUrl = url->get<std::string>();
  return reply;
}

// Splits at the dots and reads the leading digits of each piece, so "2.10-beta.x" gives 2, 10, 0.
// Empty text gives the single part 0; the result is never empty.
std::vector<int> ParseVersion(std::string_view text) {
  std::vector<int> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    int value = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') break;
      // A value below 100000000 takes one more digit, so the largest possible is 999999999; digits
      // after that are dropped.
      if (value < 100000000) value = value * 10 + (c - '0');  // bounded: no overflow on long digit runs
    }
    parts.push_back(value);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool VersionLess(std::string_view a, std::string_view b) {
  const std::vector<int> x = ParseVersion(a), y = ParseVersion(b);
  // The shorter version is padded with zeros, so "1.2" and "1.2.0" are equal. Parts compare as
  // numbers: "1.9" is less than "1.10" because 9 < 10.
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const int p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q;
  }
  return false;
}

bool IsAllowedDownloadUrl(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.substr(0, kScheme.size()) != kScheme) return false;
  // Only printable ASCII and no backslash: a browser ends the host at a backslash, and
  // the opener stops at a NUL, so either could make it open another host than this one.
  for (const char c : url)
    if (c < '!' || c > '~' || c == '\\') return false;
  const std::string_view rest = url.substr(kScheme.size());
  // The authority ends at the first slash, question mark or hash, so an allowed name in the path
  // or query does not count as the host.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  const size_t colon = authority.find(':');
  const std::string_view port = colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
  for (const char c : port)
    if (c < '0' || c > '9') return false;  // also refuses user information ("a:b@host")
  std::string host(authority.substr(0, colon));
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The host is lowered before the comparison, so the names in allowedHosts must be lower case
    // to match. An "@" without a colon and a bracketed IPv6 address are refused here.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  }
  if (host.empty() || host.front() == '.' || host.find("..") != std::string::npos) return false;  // an empty label
  for (const char* allowed : kUpdateConfig.allowedHosts) {
    const std::string name = allowed;
    // An empty entry must be skipped: as a suffix it would fit every host, and the dot test below
    // would then accept one that ends in a dot.
    if (name.empty()) continue;
    if (host == name) return true;
    // A subdomain needs a dot just before the allowed name. With "host.test" (9 characters),
    // "dl.host.test" has its dot at 12 - 9 - 1 = 2 and passes; "myhost.test" has "y" at 11 - 9 - 1
    // = 1 and does not.
    if (host.size() > name.size() + 1 && host.compare(host.size() - name.size(), name.size(), name) == 0 &&
        host[host.size() - name.size() - 1] == '.')
      return true;
  }
  return false;
}

void StartUpdateCheck(AppState& app) {
  if (app.updateCheckRunning) return;
  app.updateCheckRunning = true;
  // The number ties a reply to its check: if check 1 times out and check 2 is running, a late
  // reply marked 1 differs from 2 and is dropped.
  ++app.updateCheck;
  if (app.mainWindow) platform::SetAppTimer(app.mainWindow, kTimerUpdateDeadline, kUpdateCheckDeadlineMs);
  auto* start = new StartRecord{app.mainWindow, kProgramVersion, app.updateCheck};
  try {
    std::thread(UpdateCheckThread, start).detach();
  } catch (...) {
    // No worker: nothing will report back, so say it failed now.
    delete start;
    app.updateCheckRunning = false;
    if (app.mainWindow) platform::KillAppTimer(app.mainWindow, kTimerUpdateDeadline);
    FailureBox(app);
  }
}

void UpdateCheckDeadline(AppState& app) {
  if (app.mainWindow) platform::KillAppTimer(app.mainWindow, kTimerUpdateDeadline);
  // The answer may have been handled already; then there is nothing to report.
  if (!app.updateCheckRunning) return;
  // No answer in time (a network that swallows the request): say so now; the reply of
  // this check, if it ever comes, is dropped.
  app.updateCheckRunning = false;
  WriteTrace("update check: no answer in time\n");
  FailureBox(app);
}

void UpdateCheckDone(AppState* app, UpdateCheckResult* result) {
  // A reply of a check that timed out, or of an earlier one, shows nothing.
  if (app != nullptr && (!app->updateCheckRunning || result->check != app->updateCheck)) app = nullptr;
  if (app != nullptr) {
    app->updateCheckRunning = false;
    if (app->mainWindow) platform::KillAppTimer(app->mainWindow, kTimerUpdateDeadline);
    const Language language = app->choices.language;
    if (result->ok && !result->latestVersion.empty()) {
      if (result->newer) {
        const std::string title = UiText(language, Text::UpdateNewerTitle);
        const std::string body = FillText(UiText(language, Text::UpdateNewerBody), result->latestVersion);
        const platform::BoxResult answer =
            platform::ShowMessageBox(app->mainWindow, title, body, platform::BoxIcon::Information,
                                     platform::BoxButtons::YesNo, "veltrano-update-newer");
        if (answer == platform::BoxResult::Yes) {
          if (!result->downloadUrl.empty() && IsAllowedDownloadUrl(result->downloadUrl))
            platform::OpenUrl(result->downloadUrl);
          else
            Box(*app, "veltrano-update-refused", "Veltrano",
                UiText(language, Text::UpdateRefused),
                platform::BoxIcon::Warning);
        }
      } else {
        Box(*app, "veltrano-update-current", "Veltrano",
            FillText(UiText(language, Text::UpdateCurrent), kProgramVersion),
            platform::BoxIcon::Information);
      }
    } else {
      FailureBox(*app);
    }
  }
  delete result;
}

}  // namespace veltrano
