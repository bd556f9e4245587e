// The table of choice fields: for every member of Choices, its name in the settings
// file, how its value is read and written there (a member that is missing, of the wrong
// type or out of range keeps its default, on its own), and its entry in the right-click
// menu. The settings file, the merge of two instances' choices and the menu are driven
// by it, in its order.
#include "app/choices.h"

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/settings.h"
#include "display/ui_text.h"
#include "input/audio_input.h"

namespace veltrano {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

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

// How a value is kept in the file, and which item of its menu entry it is.
struct Flag {
  using Type = bool;
  static std::optional<bool> Read(const Json& v) { return v.is_boolean() ? std::optional<bool>(v.get<bool>()) : std::nullopt; }
  static OrderedJson Write(bool b) { return b; }
  static int Index(bool b) { return b ? 1 : 0; }
  static bool At(int index) { return index != 0; }
};

struct Words {
  using Type = std::string;
  static std::optional<std::string> Read(const Json& v) {
    return v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt;
  }
  static OrderedJson Write(const std::string& s) { return s; }
};


template <int Low, int High>
struct WholeNumber {
  using Type = int;
  static std::optional<int> Read(const Json& v) { return IntegerIn(v, Low, High) ? std::optional<int>(v.get<int>()) : std::nullopt; }
  static OrderedJson Write(int n) { return n; }
};

// One of a few numbers, kept as itself; its menu item is its place in the list.
template <int... Values>
struct OneOfNumbers {
  using Type = int;
  static constexpr int kValues[] = {Values...};
  static std::optional<int> Read(const Json& v) {
    for (int value : kValues)
      if (v.is_number_integer() && v.get<long long>() == value) return value;
    return std::nullopt;
  }
  static OrderedJson Write(int n) { return n; }
  static int Index(int n) {
    for (int i = 0; i < static_cast<int>(sizeof...(Values)); ++i)
      if (kValues[i] == n) return i;
    return 0;
  }
  static int At(int index) { return kValues[index]; }
};

struct MiddleC {
  using Type = int;
  static std::optional<int> Read(const Json& v) {
    if (v == "C3") return 3;
    if (v == "C4") return 4;
    return std::nullopt;
  }
  static OrderedJson Write(int octave) { return octave == 4 ? "C4" : "C3"; }
  static int Index(int octave) { return octave - 3; }
  static int At(int index) { return 3 + index; }
};

// An enumeration kept by its id ("jazz", "german", "eb", "dark").
template <typename E, std::optional<E> (*FromId)(std::string_view), std::string_view (*Id)(E)>
struct ById {
  using Type = E;
  static std::optional<E> Read(const Json& v) { return v.is_string() ? FromId(v.get<std::string>()) : std::nullopt; }
  static OrderedJson Write(E e) { return std::string(Id(e)); }
  static int Index(E e) { return static_cast<int>(e); }
  static E At(int index) { return static_cast<E>(index); }
};

std::optional<ThemeChoice> ThemeChoiceFromId(std::string_view id) {
  if (id == "desktop") return ThemeChoice::Desktop;
  if (id == "light") return ThemeChoice::Light;
  if (id == "dark") return ThemeChoice::Dark;
  return std::nullopt;
}

struct RecentChords {
  using Type = std::vector<std::string>;
  static std::optional<Type> Read(const Json& v) {
    if (!v.is_array() || v.size() > kMaxRecent) return std::nullopt;
    for (const Json& e : v)
      if (!e.is_string() || e.get<std::string>().empty() || e.get<std::string>().size() > 64) return std::nullopt;
    return v.get<Type>();
  }
  static OrderedJson Write(const Type& recent) { return recent; }
};

// A member of Choices, or of a member of it: At<&Choices::names, &NameStyle::chords>.
template <auto... Members>
struct At {
  static auto& In(Choices& c) { return (c.*....*Members); }
  static const auto& In(const Choices& c) { return (c.*....*Members); }
};

// A choice's entry in the right-click menu: a toggle, or one item per value (checked on
// the one chosen), after a separator when `group` starts one. `apply` (when set) does
// what choosing the item does beyond setting the choice; `label` (when set) words the
// item from the window's state.
enum class MenuKind : std::uint8_t { None, Toggle, OneOf };
struct MenuEntry {
  MenuKind kind = MenuKind::None;
  std::array<Text, 4> labels{};
  int count = 0;
  bool group = false;
  void (*apply)(AppState& app, int index) = nullptr;
  std::string (*label)(const AppState& app) = nullptr;
  Text section = Text::MenuDisplay;  // the submenu its items are in
};

struct ChoiceField {
  const char* name;  // the settings file's member
  bool (*read)(const Json& value, Choices& into);
  void (*write)(const Choices& from, const char* name, OrderedJson& json);  // nothing for no value
  bool (*same)(const Choices& a, const Choices& b);
  void (*copy)(Choices& into, const Choices& from);
  MenuEntry menu;
  int (*index)(const Choices& c) = nullptr;        // the menu item of the value
  void (*choose)(Choices& c, int index) = nullptr;  // the value of a menu item
};

template <typename Codec, typename Where>
ChoiceField Field(const char* name, MenuEntry menu = {}) {
  ChoiceField field{
      name,
      [](const Json& v, Choices& c) {
        std::optional<typename Codec::Type> value = Codec::Read(v);
        if (value) Where::In(c) = std::move(*value);
        return value.has_value();
      },
      [](const Choices& c, const char* n, OrderedJson& json) { json[n] = Codec::Write(Where::In(c)); },
      [](const Choices& a, const Choices& b) { return Where::In(a) == Where::In(b); },
      [](Choices& into, const Choices& from) { Where::In(into) = Where::In(from); },
      menu};
  if constexpr (requires { Codec::Index(typename Codec::Type{}); }) {
    field.index = [](const Choices& c) { return Codec::Index(Where::In(c)); };
    field.choose = [](Choices& c, int index) { Where::In(c) = Codec::At(index); };
  }
  return field;
}

// The key: a key's id, "" for Key: Auto, "detect" for Key: Detect.
ChoiceField KeyField() {
  return {"key",
          [](const Json& v, Choices& c) {
            if (!v.is_string()) return false;
            const std::string id = v.get<std::string>();
            const KeyInfo* key = FindKey(id);
            if (!id.empty() && id != kKeyDetectSetting && key == nullptr) return false;
            c.key = key;
            c.detectKey = id == kKeyDetectSetting;
            return true;
          },
          [](const Choices& c, const char* n, OrderedJson& json) { json[n] = KeySettingId(c); },
          [](const Choices& a, const Choices& b) { return a.key == b.key && a.detectKey == b.detectKey; },
          [](Choices& into, const Choices& from) {
            into.key = from.key;
            into.detectKey = from.detectKey;
          }};
}

// A window's place: {"x": .., "y": ..} when it has one; nothing is written without.
template <bool Choices::*Has, int Choices::*X, int Choices::*Y>
ChoiceField PlaceField(const char* name) {
  return {name,
          [](const Json& v, Choices& c) {
            if (!v.is_object() || !v.contains("x") || !v.contains("y")) return false;
            if (!IntegerIn(v["x"], -kMaxCoordinate, kMaxCoordinate) || !IntegerIn(v["y"], -kMaxCoordinate, kMaxCoordinate))
              return false;
            c.*Has = true;
            c.*X = v["x"].get<int>();
            c.*Y = v["y"].get<int>();
            return true;
          },
          [](const Choices& c, const char* n, OrderedJson& json) {
            if (c.*Has) json[n] = {{"x", c.*X}, {"y", c.*Y}};
          },
          [](const Choices& a, const Choices& b) { return a.*Has == b.*Has && a.*X == b.*X && a.*Y == b.*Y; },
          [](Choices& into, const Choices& from) {
            into.*Has = from.*Has;
            into.*X = from.*X;
            into.*Y = from.*Y;
          }};
}

MenuEntry Toggle(Text label, bool group = false, void (*apply)(AppState&, int) = nullptr) {
  return {MenuKind::Toggle, {label}, 1, group, apply};
}

MenuEntry OneOf(std::array<Text, 4> labels, int count, bool group) { return {MenuKind::OneOf, labels, count, group}; }

MenuEntry In(Text section, MenuEntry entry) {
  entry.section = section;
  return entry;
}

std::string WebViewLabel(const AppState& app) {
  const std::string port = std::to_string(app.choices.webViewPort);
  return app.webViewInUse ? UiText(app.choices.language, Text::WebViewInUse) + " " + port
                          : UiText(app.choices.language, Text::WebView) + " http://127.0.0.1:" + port + "/";
}

std::string SoundLabel(const AppState& app) {
  return UiText(app.choices.language, app.soundState == SoundState::Unavailable ? Text::SoundUnavailable : Text::Sound);
}

const std::vector<ChoiceField>& ChoiceFields() {
  static const std::vector<ChoiceField> fields = [] {
    MenuEntry steady = Toggle(Text::SteadyNames, true, [](AppState& app, int) {
      app.names.Reset(CurrentNotes(app.noteState));  // from now on, from what sounds
    });
    MenuEntry harmony = Toggle(Text::HarmonyOnly, true, [](AppState& app, int) {
      app.harmony.Reset();  // from now on, from what sounds
      FollowHarmony(app);
    });
    MenuEntry webView = Toggle(Text::WebView, true, [](AppState& app, int index) { SetWebView(app, index != 0); });
    webView.label = WebViewLabel;
    MenuEntry sound = Toggle(Text::Sound, true, [](AppState& app, int index) { SetSound(app, index != 0); });
    sound.label = SoundLabel;
    MenuEntry gain = OneOf({Text::InputGain0, Text::InputGain6, Text::InputGain12, Text::InputGain24}, 4, false);
    gain.apply = [](AppState& app, int) { SetAudioInputGain(static_cast<float>(app.choices.inputGainDb)); };
    MenuEntry gate = OneOf({Text::GateOff, Text::Gate60, Text::Gate50, Text::Gate40}, 4, true);
    gate.apply = [](AppState& app, int) { SetAudioInputGate(static_cast<float>(app.choices.inputGateDb)); };
    MenuEntry chordOnly = OneOf({Text::BassFromLowest, Text::ChordOnly}, 2, true);
    return std::vector<ChoiceField>{
        Field<ById<Language, LanguageFromId, LanguageId>, At<&Choices::language>>("language"),
        KeyField(),
        Field<Words, At<&Choices::device>>("device"),
        Field<Flag, At<&Choices::pinned>>("pinned"),
        Field<MiddleC, At<&Choices::middleC>>("middleC", In(Text::MenuDisplay, OneOf({Text::MiddleCC3, Text::MiddleCC4}, 2, true))),
        Field<Flag, At<&Choices::typingShown>>("typingShown"),
        Field<Flag, At<&Choices::steadyNames>>("steadyNames", In(Text::MenuNames, steady)),
        Field<Flag, At<&Choices::harmonyOnly>>("harmonyOnly", In(Text::MenuNames, harmony)),
        Field<Flag, At<&Choices::keepLastChord>>("keepLastChord", In(Text::MenuDisplay, Toggle(Text::KeepLastChord))),
        Field<Flag, At<&Choices::numeralFigures>>("numeralFigures", In(Text::MenuNumerals, Toggle(Text::NumeralFigures))),
        Field<ById<ChordStyle, ChordStyleFromId, ChordStyleId>, At<&Choices::names, &NameStyle::chords>>(
            "chordStyle", In(Text::MenuNames, OneOf({Text::StyleStandard, Text::StyleLeadSheet, Text::StyleJazz}, 3, true))),
        Field<ById<NoteNaming, NoteNamingFromId, NoteNamingId>, At<&Choices::names, &NameStyle::notes>>(
            "noteNames", In(Text::MenuNames, OneOf({Text::NamesEnglish, Text::NamesGerman, Text::NamesSolfege}, 3, false))),
        Field<ById<Transposition, TranspositionFromId, TranspositionId>, At<&Choices::transposition>>(
            "transposition",
            In(Text::MenuNames, OneOf({Text::ConcertPitch, Text::BbInstrument, Text::EbInstrument, Text::FInstrument}, 4, true))),
        Field<ById<ThemeChoice, ThemeChoiceFromId, ThemeChoiceId>, At<&Choices::theme>>(
            "theme", In(Text::MenuDisplay, OneOf({Text::ThemeDesktop, Text::ThemeLight, Text::ThemeDark}, 3, true))),
        Field<Flag, At<&Choices::webView>>("webView", In(Text::MenuWebView, webView)),
        Field<WholeNumber<1024, 65535>, At<&Choices::webViewPort>>("webViewPort"),
        Field<Flag, At<&Choices::sound>>("sound", In(Text::MenuSound, sound)),
        Field<Flag, At<&Choices::soundAllInputs>>(
            "soundAllInputs", In(Text::MenuSound, Toggle(Text::SoundAllInputs, false, [](AppState& app, int) { FollowSound(app); }))),
        Field<Words, At<&Choices::soundFont>>("soundFont"),
        Field<OneOfNumbers<0, 6, 12, 24>, At<&Choices::inputGainDb>>("inputGain", In(Text::MenuAudioInput, gain)),
        Field<OneOfNumbers<-120, -60, -50, -40>, At<&Choices::inputGateDb>>("inputGate", In(Text::MenuAudioInput, gate)),
        Field<Flag, At<&Choices::chordOnly>>("chordOnly", In(Text::MenuAudioInput, chordOnly)),
        Field<RecentChords, At<&Choices::recentChords>>("recentChords"),
        PlaceField<&Choices::hasPosition, &Choices::x, &Choices::y>("position"),
        Field<Flag, At<&Choices::maximized>>("maximized"),
        PlaceField<&Choices::hasTypingPosition, &Choices::typingX, &Choices::typingY>("typingPosition"),
    };
  }();
  return fields;
}

}  // namespace

std::string_view ThemeChoiceId(ThemeChoice choice) {
  return choice == ThemeChoice::Dark ? "dark" : choice == ThemeChoice::Light ? "light" : "desktop";
}

std::string KeySettingId(const Choices& choices) {
  return choices.detectKey ? kKeyDetectSetting : choices.key ? choices.key->id : "";
}

Choices ParseSettings(std::string_view text, std::vector<std::string>& problems) {
  Choices c;
  const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    problems.push_back("settings: the file is not a JSON object; defaults are used");
    return c;
  }
  for (const ChoiceField& field : ChoiceFields()) {
    const auto found = json.find(field.name);
    if (found == json.end()) continue;
    Choices tried = c;  // a member that is not usable leaves the choices as they were
    if (field.read(*found, tried)) c = std::move(tried);
    else problems.push_back(std::string("settings: \"") + field.name + "\" is not usable; its default is kept");
  }
  return c;
}

std::string SettingsJson(const Choices& c) {
  OrderedJson json = OrderedJson::object();
  for (const ChoiceField& field : ChoiceFields()) field.write(c, field.name, json);
  return json.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

Choices MergeSettings(const Choices& onDisk, const Choices& base, const Choices& now) {
  Choices merged = onDisk;
  for (const ChoiceField& field : ChoiceFields())
    if (!field.same(now, base)) field.copy(merged, now);
  return merged;
}

std::vector<platform::MenuItem> ChoiceMenuItems(const AppState& app, int firstId) {
  // A submenu for each section, in this order; a field's group starts after a separator.
  static constexpr Text kSections[] = {Text::MenuNames, Text::MenuNumerals, Text::MenuDisplay, Text::MenuSound,
                                       Text::MenuAudioInput, Text::MenuWebView};
  std::vector<std::vector<platform::MenuItem>> sections(std::size(kSections));
  int id = firstId;
  for (const ChoiceField& field : ChoiceFields()) {
    const MenuEntry& menu = field.menu;
    if (menu.kind == MenuKind::None) continue;
    const size_t section = static_cast<size_t>(std::find(std::begin(kSections), std::end(kSections), menu.section) - std::begin(kSections));
    std::vector<platform::MenuItem>& items = sections[section];
    if (menu.group && !items.empty()) items.push_back({0, ""});
    const int chosen = field.index(app.choices);
    const int group = id;  // each choice's items are a group of their own
    for (int i = 0; i < menu.count; ++i, ++id) {
      const bool toggle = menu.kind == MenuKind::Toggle;
      items.push_back({id, menu.label ? menu.label(app) : UiText(app.choices.language, menu.labels[static_cast<size_t>(i)]),
                       toggle ? chosen != 0 : chosen == i, toggle ? platform::MenuItemKind::Toggle : platform::MenuItemKind::Choice,
                       group});
    }
  }
  std::vector<platform::MenuItem> submenus;
  for (size_t i = 0; i < sections.size(); ++i)
    if (!sections[i].empty()) submenus.push_back(platform::Submenu(UiText(app.choices.language, kSections[i]), std::move(sections[i])));
  return submenus;
}

bool ChooseMenuItem(AppState& app, int id, int firstId) {
  int first = firstId;
  for (const ChoiceField& field : ChoiceFields()) {
    const MenuEntry& menu = field.menu;
    if (menu.kind == MenuKind::None) continue;
    if (id >= first && id < first + menu.count) {
      const int index = menu.kind == MenuKind::Toggle ? 1 - field.index(app.choices) : id - first;
      field.choose(app.choices, index);
      if (menu.apply) menu.apply(app, index);
      return true;
    }
    first += menu.count;
  }
  return false;
}

}  // namespace veltrano
