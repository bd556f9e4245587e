// Text catalog, built once on first use.
#include "display/ui_text.h"

#include "engine/key_context.h"

namespace veltrano {

const std::map<std::string, std::string>& UiTextCatalog() {
  static const std::map<std::string, std::string> catalog = [] {
    const std::pair<const char*, const char*> rows[] = {
        {"Sustain", "\u5ef6\u97f3"},
        {"Alternate", "\u5176\u4ed6\u53eb\u6cd5"},
        {"Single note", "\u5355\u97f3"},
        {"Unclassified pitch set", "\u672a\u5206\u7c7b\u97f3\u7ec4"},
        {"Root position", "\u539f\u4f4d"},
        {"1st inversion", "\u7b2c\u4e00\u8f6c\u4f4d"},
        {"2nd inversion", "\u7b2c\u4e8c\u8f6c\u4f4d"},
        {"3rd inversion", "\u7b2c\u4e09\u8f6c\u4f4d"},
        {"Alternate bass", "\u66ff\u4ee3\u4f4e\u97f3"},
        {"root", "\u6839\u97f3"},
        {"bass", "\u4f4e\u97f3"},
        {"tone", "\u97f3"},
        {"Major", "\u5927\u8c03"},
        {"Minor", "\u5c0f\u8c03"},
        {"Diminished", "\u51cf\u4e09\u548c\u5f26"},
        {"Augmented", "\u589e\u4e09\u548c\u5f26"},
        {"All Devices", "\u5168\u90e8\u8bbe\u5907"},
        {"Key: Auto", "\u8c03\u6027: \u81ea\u52a8"},
        {"DAW Playback Status...", "DAW \u5b9e\u65f6\u8ddf\u968f\u72b6\u6001..."},
        {"Rescan MIDI devices", "\u91cd\u65b0\u626b\u63cf MIDI \u8bbe\u5907"},
        {"Copy chord", "\u590d\u5236\u548c\u5f26"},
        {"Copy notes", "\u590d\u5236\u97f3\u7b26"},
        {"Clear recent chords", "\u6e05\u9664\u6700\u8fd1\u7684\u548c\u5f26"},
        {"Middle C: C3", "\u4e2d\u592e C\uff1aC3"},
        {"Middle C: C4", "\u4e2d\u592e C\uff1aC4"},
        {"Recent", "\u6700\u8fd1"},
    };
    std::map<std::string, std::string> map;
    for (const auto& [english, chinese] : rows) map.emplace(english, chinese);
    return map;
  }();
  return catalog;
}

std::string UiText(std::string_view language, std::string_view english) {
  if (language != "zh") return std::string(english);
  const auto& catalog = UiTextCatalog();
  const auto found = catalog.find(std::string(english));
  return found == catalog.end() ? std::string(english) : found->second;
}

std::string KeyButtonLabel(std::string_view keyId, std::string_view language) {
  if (keyId.empty()) return UiText(language, "Key: Auto");
  return KeyLabel(keyId, language);
}

}  // namespace veltrano
