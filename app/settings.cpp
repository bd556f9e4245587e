// Settings as JSON, member by member, each falling back to its default on its own.
#include "app/settings.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/key_context.h"
#include "platform/process.h"

namespace veltrano {
namespace {

using Json = nlohmann::json;

constexpr size_t kMaxRecent = 8;
constexpr int kMaxCoordinate = 1 << 20;  // beyond any screen: an absurd place

// A whole number from `low` to `high`, read without overflow whatever the file holds
// (a number past the signed range is unsigned in the parser and is compared as such).
bool IntegerIn(const Json& v, long long low, long long high) {
  if (v.is_number_unsigned()) {
    const unsigned long long u = v.get<unsigned long long>();
    return high >= 0 && u <= static_cast<unsigned long long>(high) && (low <= 0 || u >= static_cast<unsigned long long>(low));
  }
  return v.is_number_integer() && v.get<long long>() >= low && v.get<long long>() <= high;
}
constexpr std::uint64_t kMaxFile = 1 << 20;


}  // namespace

std::string_view ThemeChoiceId(ThemeChoice choice) {
  return choice == ThemeChoice::Dark ? "dark" : choice == ThemeChoice::Light ? "light" : "desktop";
}

Settings ParseSettings(std::string_view text, std::vector<std::string>& problems) {
  Settings s;
  const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    problems.push_back("settings: the file is not a JSON object; defaults are used");
    return s;
  }
  auto member = [&](const char* name, auto check, auto apply) {
    const auto found = json.find(name);
    if (found == json.end()) return;
    if (check(*found)) apply(*found);
    else problems.push_back(std::string("settings: \"") + name + "\" is not usable; its default is kept");
  };
  member("language", [](const Json& v) { return v.is_string() && (v == "en" || v == "zh"); },
         [&](const Json& v) { s.language = v.get<std::string>(); });
  member("key",
         [](const Json& v) {
           return v.is_string() && (v.get<std::string>().empty() || v == kKeyDetectSetting || FindKey(v.get<std::string>()));
         },
         [&](const Json& v) { s.keyId = v.get<std::string>(); });
  member("device", [](const Json& v) { return v.is_string(); }, [&](const Json& v) { s.device = v.get<std::string>(); });
  member("pinned", [](const Json& v) { return v.is_boolean(); }, [&](const Json& v) { s.pinned = v.get<bool>(); });
  member("middleC", [](const Json& v) { return v == "C3" || v == "C4"; },
         [&](const Json& v) { s.middleC = v == "C4" ? 4 : 3; });
  member("typingShown", [](const Json& v) { return v.is_boolean(); }, [&](const Json& v) { s.typingShown = v.get<bool>(); });
  member("steadyNames", [](const Json& v) { return v.is_boolean(); }, [&](const Json& v) { s.steadyNames = v.get<bool>(); });
  member("keepLastChord", [](const Json& v) { return v.is_boolean(); },
         [&](const Json& v) { s.keepLastChord = v.get<bool>(); });
  member("numeralFigures", [](const Json& v) { return v.is_boolean(); },
         [&](const Json& v) { s.numeralFigures = v.get<bool>(); });
  member("chordStyle", [](const Json& v) { return v.is_string() && ChordStyleFromId(v.get<std::string>()); },
         [&](const Json& v) { s.names.chords = *ChordStyleFromId(v.get<std::string>()); });
  member("noteNames", [](const Json& v) { return v.is_string() && NoteNamingFromId(v.get<std::string>()); },
         [&](const Json& v) { s.names.notes = *NoteNamingFromId(v.get<std::string>()); });
  member("transposition", [](const Json& v) { return v.is_string() && TranspositionFromId(v.get<std::string>()); },
         [&](const Json& v) { s.transposition = *TranspositionFromId(v.get<std::string>()); });
  member("theme", [](const Json& v) { return v == "desktop" || v == "light" || v == "dark"; },
         [&](const Json& v) { s.theme = v == "dark" ? ThemeChoice::Dark : v == "light" ? ThemeChoice::Light : ThemeChoice::Desktop; });
  member("webView", [](const Json& v) { return v.is_boolean(); }, [&](const Json& v) { s.webView = v.get<bool>(); });
  member("webViewPort", [](const Json& v) { return IntegerIn(v, 1024, 65535); },
         [&](const Json& v) { s.webViewPort = v.get<int>(); });
  member("sound", [](const Json& v) { return v.is_boolean(); }, [&](const Json& v) { s.sound = v.get<bool>(); });
  member("soundAllInputs", [](const Json& v) { return v.is_boolean(); }, [&](const Json& v) { s.soundAllInputs = v.get<bool>(); });
  member("soundFont", [](const Json& v) { return v.is_string(); }, [&](const Json& v) { s.soundFont = v.get<std::string>(); });
  member("recentChords",
         [](const Json& v) {
           if (!v.is_array() || v.size() > kMaxRecent) return false;
           for (const Json& e : v)
             if (!e.is_string() || e.get<std::string>().empty() || e.get<std::string>().size() > 64) return false;
           return true;
         },
         [&](const Json& v) { s.recentChords = v.get<std::vector<std::string>>(); });
  auto position = [&](const char* name, bool& has, int& x, int& y) {
    member(name,
           [](const Json& v) {
             if (!v.is_object() || !v.contains("x") || !v.contains("y")) return false;
             const Json& vx = v["x"];
             const Json& vy = v["y"];
             return IntegerIn(vx, -kMaxCoordinate, kMaxCoordinate) && IntegerIn(vy, -kMaxCoordinate, kMaxCoordinate);
           },
           [&](const Json& v) {
             has = true;
             x = v["x"].get<int>();
             y = v["y"].get<int>();
           });
  };
  position("position", s.hasPosition, s.x, s.y);
  member("maximized", [](const Json& v) { return v.is_boolean(); }, [&](const Json& v) { s.maximized = v.get<bool>(); });
  position("typingPosition", s.hasTypingPosition, s.typingX, s.typingY);
  return s;
}

std::string SettingsJson(const Settings& s) {
  nlohmann::ordered_json json;
  json["language"] = s.language;
  json["key"] = s.keyId;
  json["device"] = s.device;
  json["pinned"] = s.pinned;
  json["middleC"] = s.middleC == 4 ? "C4" : "C3";
  json["typingShown"] = s.typingShown;
  json["steadyNames"] = s.steadyNames;
  json["keepLastChord"] = s.keepLastChord;
  json["numeralFigures"] = s.numeralFigures;
  json["chordStyle"] = std::string(ChordStyleId(s.names.chords));
  json["noteNames"] = std::string(NoteNamingId(s.names.notes));
  json["transposition"] = std::string(TranspositionId(s.transposition));
  json["theme"] = std::string(ThemeChoiceId(s.theme));
  json["webView"] = s.webView;
  json["webViewPort"] = s.webViewPort;
  json["sound"] = s.sound;
  json["soundAllInputs"] = s.soundAllInputs;
  json["soundFont"] = s.soundFont;
  json["recentChords"] = s.recentChords;
  if (s.hasPosition) json["position"] = {{"x", s.x}, {"y", s.y}};
  json["maximized"] = s.maximized;
  if (s.hasTypingPosition) json["typingPosition"] = {{"x", s.typingX}, {"y", s.typingY}};
  return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool LoadSettings(Settings& settings, std::vector<std::string>& problems) {
  settings = Settings{};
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

bool SaveSettings(const Settings& settings) {
  std::string path;
  if (!platform::SettingsFile("settings.json", path)) return false;
  return platform::WriteFileReplacing(path, SettingsJson(settings));
}

Settings MergeSettings(const Settings& onDisk, const Settings& base, const Settings& now) {
  Settings merged = onDisk;
  auto take = [](auto& into, const auto& was, const auto& is) {
    if (is != was) into = is;
  };
  take(merged.language, base.language, now.language);
  take(merged.keyId, base.keyId, now.keyId);
  take(merged.device, base.device, now.device);
  take(merged.pinned, base.pinned, now.pinned);
  take(merged.middleC, base.middleC, now.middleC);
  take(merged.typingShown, base.typingShown, now.typingShown);
  take(merged.steadyNames, base.steadyNames, now.steadyNames);
  take(merged.keepLastChord, base.keepLastChord, now.keepLastChord);
  take(merged.numeralFigures, base.numeralFigures, now.numeralFigures);
  take(merged.names.chords, base.names.chords, now.names.chords);
  take(merged.names.notes, base.names.notes, now.names.notes);
  take(merged.transposition, base.transposition, now.transposition);
  take(merged.theme, base.theme, now.theme);
  take(merged.webView, base.webView, now.webView);
  take(merged.webViewPort, base.webViewPort, now.webViewPort);
  take(merged.sound, base.sound, now.sound);
  take(merged.soundAllInputs, base.soundAllInputs, now.soundAllInputs);
  take(merged.soundFont, base.soundFont, now.soundFont);
  take(merged.recentChords, base.recentChords, now.recentChords);
  if (now.hasPosition != base.hasPosition || now.x != base.x || now.y != base.y) {
    merged.hasPosition = now.hasPosition;
    merged.x = now.x;
    merged.y = now.y;
  }
  take(merged.maximized, base.maximized, now.maximized);
  if (now.hasTypingPosition != base.hasTypingPosition || now.typingX != base.typingX || now.typingY != base.typingY) {
    merged.hasTypingPosition = now.hasTypingPosition;
    merged.typingX = now.typingX;
    merged.typingY = now.typingY;
  }
  return merged;
}

}  // namespace veltrano
