#include "plugin/plugin_model.h"

#include <algorithm>
#include <charconv>
#include <set>

#include <cstring>

#include "display/frame.h"
#include "plugin/host_window.h"
#include "engine/chord_analysis.h"
#include "engine/chord_dictionary.h"

namespace veltrano {
namespace {

bool ReadInt(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text, so "920a" and an empty text both fail.
  return error == std::errc() && end == text.data() + text.size();
}

// Splits at the first 'x', so "920x520" gives 920 and 520. The outputs are written only after both
// range checks, so a bad text leaves the old size in place.
bool ReadSize(std::string_view text, int& width, int& height) {
  const size_t x = text.find('x');
  int w = 0, h = 0;
  if (x == std::string_view::npos || !ReadInt(text.substr(0, x), w) || !ReadInt(text.substr(x + 1), h)) return false;
  if (w < kViewMinWidth || w > kViewMaxWidth || h < kViewMinHeight || h > kViewMaxHeight) return false;
  width = w;
  height = h;
  return true;
}

// Matches by name; the index follows dictionary order, the same order in which QualityNames lists
// them.
int QualityIndexOf(const ChordResult& chord) {
  const std::vector<ChordQuality>& dictionary = ChordDictionary();
  for (size_t i = 0; i < dictionary.size(); ++i)
    if (dictionary[i].name == chord.name) return static_cast<int>(i);
  return kOtherQuality;
}

int InversionIndexOf(const ChordResult& chord) {
  switch (chord.inversionWord) {
    case ChordWord::RootPosition: return 0;
    case ChordWord::FirstInversion: return 1;
    case ChordWord::SecondInversion: return 2;
    case ChordWord::ThirdInversion: return 3;
    case ChordWord::AlternateBass: return 4;
    default: return -1;
  }
}

}  // namespace

bool ReadSetting(PluginSettings& settings, std::string_view key, std::string_view value) {
  if (key == kStateKey) {
    if (value.empty()) {
      settings.key = nullptr;
      return true;
    }
    const KeyInfo* found = FindKey(value);
    if (found == nullptr) return false;
    settings.key = found;
    return true;
  }
  if (key == kStateLanguage) {
    const std::optional<Language> language = LanguageFromId(value);
    if (!language) return false;
    settings.language = *language;
    return true;
  }
  if (key == kStateMiddleC) {
    if (value != "C3" && value != "C4") return false;
    settings.middleC = value == "C4" ? 4 : 3;
    return true;
  }
  if (key == kStateSize) return ReadSize(value, settings.width, settings.height);
  return false;
}

std::string SettingText(const PluginSettings& settings, std::string_view key) {
  if (key == kStateKey) return settings.key != nullptr ? settings.key->id : "";
  if (key == kStateLanguage) return std::string(LanguageId(settings.language));
  if (key == kStateMiddleC) return settings.middleC == 4 ? "C4" : "C3";
  if (key == kStateSize) return std::to_string(settings.width) + "x" + std::to_string(settings.height);
  return "";
}

std::string DefaultSettingText(std::string_view key) { return SettingText(PluginSettings{}, key); }

const std::vector<std::string>& QualityNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const ChordQuality& quality : ChordDictionary()) list.push_back(quality.name);
    list.push_back("Other");
    return list;
  }();
  return names;
}

ChordFactsTable::ChordFactsTable() : entries_(4096 * 12, Entry{-1, -1, -1}) {
  std::vector<int> notes;
  for (int mask = 1; mask < 4096; ++mask) {
    for (int bass = 0; bass < 12; ++bass) {
      if ((mask & (1 << bass)) == 0) continue;
      // The analysis reads only the pitch classes and the bass's: one voicing stands for all.
      notes.assign(1, 48 + bass);
      for (int pc = 0; pc < 12; ++pc)
        if (pc != bass && (mask & (1 << pc))) notes.push_back(60 + pc);
      const std::optional<ChordResult> chord = NameChord(std::span<const int>(notes), ChordStyle::Standard);
      Entry& entry = entries_[static_cast<size_t>(mask * 12 + bass)];
      if (!chord || chord->kind != ChordKind::Named) continue;
      entry.root = static_cast<std::int8_t>(chord->rootPc);
      entry.quality = static_cast<std::int8_t>(QualityIndexOf(*chord));
      entry.inversion = static_cast<std::int8_t>(InversionIndexOf(*chord));
    }
  }
}

ChordFacts ChordFactsTable::Lookup(const NoteMask& notes) const {
  ChordFacts facts;
  facts.noteCount = notes.Count();
  const int lowest = notes.Lowest();
  if (lowest < 0) return facts;
  facts.bass = lowest % 12;
  const Entry& entry = entries_[static_cast<size_t>(notes.PitchClassMask()) * 12 + static_cast<size_t>(facts.bass)];
  facts.root = entry.root;
  facts.quality = entry.quality;
  facts.inversion = entry.inversion;
  return facts;
}

const ChordFactsTable& SharedChordFactsTable() {
  // Built on the first call, which runs the whole analysis; a thread that must not stall needs it
  // built beforehand.
  static const ChordFactsTable table;
  return table;
}

const KeyInfo* StepKey(const KeyInfo* key, int step) {
  const std::vector<KeyInfo>& keys = KeyList();
  const int count = static_cast<int>(keys.size()) + 1;  // Auto first
  int at = 0;
  // The position comes from pointer subtraction, so the key must point into KeyList and not at a
  // copy.
  if (key != nullptr) at = 1 + static_cast<int>(key - keys.data());
  // The remainder of a negative number is negative in C++, so count is added before the second
  // one. With 24 keys count is 25, and stepping back from Auto gives -1, then 24, the last key.
  at = ((at + step) % count + count) % count;
  return at == 0 ? nullptr : &keys[static_cast<size_t>(at - 1)];
}

bool PluginView::Draw(const NoteMask& notes, const NoteMask& named, bool sustain, const PluginSettings& settings,
                      int pixelWidth, int pixelHeight, double hostScale) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return false;
  const float host = static_cast<float>(std::clamp(hostScale, 0.5, 4.0));
  const bool strip = static_cast<float>(pixelHeight) / host < kStripBelow;
  // The main view is laid out for 920 x 520 DIP: it scales to fit the window. The strip
  // keeps the host's scale and fills the width.
  const float scale = strip ? host
                            : std::max(std::min(static_cast<float>(pixelWidth) / kViewDefaultWidth,
                                                static_cast<float>(pixelHeight) / kViewDefaultHeight),
                                       0.25f);
  if (context_.target == nullptr || context_.pixelWidth != pixelWidth || context_.pixelHeight != pixelHeight ||
      scale != scale_) {
    ReleaseContext(context_);
    if (!InitOffscreen(context_, pixelWidth, pixelHeight, 96 * scale)) return false;
    scale_ = scale;
  }
  FrameInput input;
  for (int note = 0; note < 128; ++note)
    if (notes.Has(note)) input.notes.insert(input.notes.end(), note);
  if (named != notes) {
    const std::vector<int> list = named.Notes();
    input.named = std::set<int>(list.begin(), list.end());
  }
  input.sustain = sustain;
  input.key = settings.key;
  input.language = settings.language;
  input.middleC = settings.middleC;
  input.strip = strip;
  input.inHost = true;
  if (!BeginFrame(context_)) return false;
  layout_ = Render(BuildFrame(input), resources_, context_, static_cast<float>(pixelWidth) / scale,
                   static_cast<float>(pixelHeight) / scale);
  return EndFrame(context_);
}

bool PluginView::WithPixels(void (*use)(int, int, unsigned, const void*, void*), void* user) {
  return platform::WithTargetPixels(context_.target, use, user);
}

bool PluginView::Click(PluginSettings& settings, float x, float y, bool back, bool alternate) const {
  switch (HitButton(layout_, x / scale_, y / scale_)) {
    case ViewButton::KeySelector:
      settings.key = StepKey(settings.key, back ? -1 : 1);
      return true;
    case ViewButton::Language:
      if (alternate) settings.middleC = settings.middleC == 4 ? 3 : 4;
      else settings.language = OtherLanguage(settings.language);
      return true;
    default:
      return false;
  }
}

bool HostPicture::Take(int pictureWidth, int pictureHeight, unsigned rowBytes, const void* bytes) {
  // A refused picture leaves the previous one intact.
  if (bytes == nullptr || pictureWidth <= 0 || pictureHeight <= 0) return false;
  width = pictureWidth;
  height = pictureHeight;
  stride = rowBytes;
  // Whole rows are copied, padding included, so the source must hold rowBytes * pictureHeight
  // bytes: 3680 * 520 is 1913600.
  pixels.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(pictureHeight));
  std::memcpy(pixels.data(), bytes, pixels.size());
  return true;
}

}  // namespace veltrano
