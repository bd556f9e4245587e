// The settings file read and written whole (its members are the table of choice fields').
#include "app/settings.h"

#include <chrono>
#include <thread>

#include "platform/process.h"

namespace veltrano {
namespace {

constexpr std::uint64_t kMaxFile = 1 << 20;

}  // namespace

bool LoadSettings(Choices& settings, std::vector<std::string>& problems) {
  settings = Choices{};
  std::string path;
  if (!platform::SettingsFile("settings.json", path)) return false;
  std::string text, error;
  bool missing = false;
  // Another instance renaming its file into place can make an open fail for a moment on
  // Windows: a few tries before the file counts as unreadable.
  bool read = false;
  for (int attempt = 0; attempt < 10 && !read; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    read = platform::ReadWholeFile(path, kMaxFile, text, error, &missing);
    if (!read && missing) break;
  }
  if (!read) {
    if (!missing) problems.push_back("settings: cannot read settings.json: " + error);
    return false;
  }
  settings = ParseSettings(text, problems);
  return true;
}

bool SaveSettings(const Choices& settings, unsigned retryMs) {
  std::string path;
  if (!platform::SettingsFile("settings.json", path)) return false;
  return platform::WriteFileReplacing(path, SettingsJson(settings), retryMs);
}

}  // namespace veltrano
