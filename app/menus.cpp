// The device menu, the key menu and the DAW playback status box.
#include <string>
#include <vector>

#include "app/app_state.h"
#include "display/ui_text.h"
#include "engine/key_context.h"
#include "platform/daw_port.h"
#include "platform/midi.h"

namespace veltrano {
namespace {

// The MIDI facility named in the status texts.
std::string Facility(bool chinese) {
  const std::string backend = platform::CurrentMidiBackend().name;
  if (backend == "jack") return chinese ? "JACK \u670d\u52a1\u5668" : "The JACK server";
  return chinese ? "ALSA \u97f3\u5e8f\u5668" : "The ALSA sequencer";
}

// The same, inside a sentence.
std::string FacilityInSentence() {
  std::string name = Facility(false);
  name[0] = static_cast<char>(name[0] - 'A' + 'a');
  return name;
}

}  // namespace

void ShowDeviceMenu(AppState& app) {
  const std::string& language = app.view.language;
  std::vector<platform::MenuItem> items;
  items.push_back({1, UiText(language, "All Devices")});
  for (size_t i = 0; i < app.noteState.devices.size(); ++i)
    items.push_back({static_cast<int>(2 + i), app.noteState.devices[i].name});
  items.push_back({0, ""});
  items.push_back({1000, UiText(language, "DAW Playback Status...")});
  items.push_back({1001, UiText(language, "Rescan MIDI devices")});
  const int chosen = platform::TrackPopupMenu(app.mainWindow, items);
  if (chosen == 1000) {
    ShowDawStatus(app);
  } else if (chosen == 1001) {
    RescanDevices(app.noteState);
  } else if (chosen > 0) {
    const int index = chosen - 2;
    SelectDevice(app.noteState, index);
    app.view.deviceLabel = SelectedDeviceLabel(app.noteState);
    SyncViewFromNotes(app);
  }
}

void ShowKeyMenu(AppState& app) {
  const std::string& language = app.view.language;
  std::vector<platform::MenuItem> items;
  items.push_back({1, UiText(language, "Key: Auto")});
  items.push_back({0, ""});
  const std::vector<KeyInfo>& keys = KeyList();
  bool minorSeparator = false;
  for (size_t j = 0; j < keys.size(); ++j) {
    if (keys[j].minor && !minorSeparator) {
      items.push_back({0, ""});
      minorSeparator = true;
    }
    items.push_back({static_cast<int>(2 + j), KeyLabel(keys[j].id, language), keys[j].id == app.view.keyId});
  }
  const int chosen = platform::TrackPopupMenu(app.mainWindow, items);
  if (chosen <= 0) return;
  if (chosen == 1) app.view.keyId.clear();
  else if (static_cast<size_t>(chosen - 2) < keys.size()) app.view.keyId = keys[static_cast<size_t>(chosen - 2)].id;
  platform::InvalidateWindow(app.mainWindow);
}

std::string DawStatusTitle(const std::string& language) {
  return language == "zh" ? "DAW \u5b9e\u65f6\u8ddf\u968f" : "DAW Playback";
}

std::string DawStatusBody(const AppState& app, const std::string& language) {
  const bool zh = language == "zh";
  const std::string suffix =
      zh ? "\n\n\u52a0\u8f7d ALSA \u97f3\u5e8f\u5668\uff08modprobe snd-seq\uff09\u6216\u542f\u52a8 JACK "
           "\u670d\u52a1\u5668\u540e\uff0c\u91cd\u5f00 Veltrano\uff0c\u5e94\u7528\u4f1a\u81ea\u52a8\u5c1d\u8bd5\u521b"
           "\u5efa\u300cVeltrano MIDI In\u300d\u3002\n\n\u4f60\u4ecd\u7136\u53ef\u4ee5\u4f7f\u7528 MIDI \u952e\u76d8"
           "\u548c\u5e94\u7528\u5185\u865a\u62df\u952e\u76d8\u3002"
         : "\n\nAfter loading the ALSA sequencer (modprobe snd-seq) or starting a JACK server, reopen Veltrano. It will "
           "automatically try to create Veltrano MIDI In.\n\nYou can still use a MIDI keyboard or the built-in virtual "
           "keyboard.";
  if (app.dawStatus == 1) {
    return zh ? "Veltrano MIDI In \u5df2\u5c31\u7eea\u3002\n\n\u5728 DAW \u4e2d\u5c06\u8f68\u9053\u7684 MIDI \u8f93\u51fa"
                "\u9009\u4e3a\u300cVeltrano MIDI In\u300d\u3002\u5982\u679c\u5217\u8868\u91cc\u6ca1\u6709\u8fd9\u4e2a"
                "\u7aef\u53e3\uff0c\u8bf7\u5237\u65b0 DAW \u7684 MIDI \u8bbe\u5907\u5217\u8868\uff0c\u6216\u91cd\u5f00 "
                "DAW\u3002\n\n\u5728 Veltrano \u4e2d\u9009\u62e9\u300c\u5168\u90e8\u8bbe\u5907\u300d\u6216\u300c"
                "Veltrano MIDI In\u300d\u3002"
              : "Veltrano MIDI In is ready.\n\nSelect it as the track's MIDI output in your DAW. If it does not appear, "
                "refresh MIDI devices in your DAW or reopen it.\n\nIn Veltrano, select All Devices or Veltrano MIDI In.";
  }
  if (HasLoopbackPort(app.noteState)) {
    return zh ? "\u68c0\u6d4b\u5230\u5df2\u6709 MIDI \u56de\u73af\u7aef\u53e3\u3002\n\n\u5728 DAW \u4e2d\u5c06\u8f68"
                "\u9053\u7684 MIDI \u8f93\u51fa\u8def\u7531\u81f3\u8be5\u56de\u73af\u7aef\u53e3\uff0c\u5e76\u5728 "
                "Veltrano \u8bbe\u5907\u83dc\u5355\u4e2d\u9009\u62e9\u5bf9\u5e94\u8f93\u5165\u3002"
              : "An existing MIDI loopback port was found.\n\nRoute your DAW track to the loopback output, then select "
                "the matching input in Veltrano.";
  }
  if (app.dawStatus == 0) {
    return zh ? "\u6b63\u5728\u51c6\u5907 DAW \u56de\u653e\u7aef\u53e3\uff0c\u8bf7\u7a0d\u540e\u518d\u67e5\u770b\u3002"
              : "The DAW playback port is starting. Check again in a moment.";
  }
  if (app.dawStatus == 2 && static_cast<std::uint32_t>(app.dawResult) == platform::kResultNoFacility) {
    return (zh ? "DAW \u5b9e\u65f6\u8ddf\u968f\u9700\u8981 ALSA \u97f3\u5e8f\u5668\u6216 JACK \u670d\u52a1\u5668\u3002"
                 "\n\n\u8fd9\u53f0\u7535\u8111\u76ee\u524d\u4e24\u8005\u90fd\u6ca1\u6709\uff1aALSA \u97f3\u5e8f\u5668"
                 "\uff08snd-seq\uff09\u672a\u52a0\u8f7d\uff0c\u4e5f\u6ca1\u6709\u6b63\u5728\u8fd0\u884c\u7684 JACK "
                 "\u670d\u52a1\u5668\u3002"
               : "DAW playback needs the ALSA sequencer or a JACK server.\n\nNeither is available on this computer: "
                 "the ALSA sequencer (snd-seq) is not loaded and no JACK server is running.") +
           suffix;
  }
  if (app.dawStatus == 2) {
    return (zh ? "\u5f53\u524d\u65e0\u6cd5\u4f7f\u7528" + Facility(true) +
                     "\u3002\u8bf7\u786e\u8ba4\u5b83\u5df2\u542f\u7528\u4e14\u4f60\u6709\u6743\u9650\u4f7f\u7528\uff0c"
                     "\u518d\u91cd\u5f00 Veltrano\u3002"
               : Facility(false) + " is unavailable. Check that it is running and that you may use it, then reopen "
                                   "Veltrano.") +
           suffix;
  }
  if (app.dawStatus == 3 && static_cast<std::uint32_t>(app.dawResult) == platform::kResultPortLost) {
    return (zh ? "Veltrano MIDI In \u5df2\u7ecf\u6d88\u5931\uff1a" + Facility(true) +
                     "\u5df2\u505c\u6b62\u3002\u8bf7\u91cd\u65b0\u542f\u52a8\u5b83\uff0c\u518d\u91cd\u5f00 Veltrano\u3002"
               : "Veltrano MIDI In is gone: " + FacilityInSentence() + " stopped. Start it again, then reopen Veltrano.") +
           suffix;
  }
  return (zh ? "\u6682\u65f6\u65e0\u6cd5\u542f\u52a8 DAW \u56de\u653e\u7aef\u53e3\u3002\u8bf7\u91cd\u5f00 Veltrano "
               "\u518d\u8bd5\u3002"
             : "The DAW playback port could not start. Reopen Veltrano to try again.") +
         suffix;
}

void ShowDawStatus(AppState& app) {
  const std::string& language = app.view.language;
  platform::ShowMessageBox(app.mainWindow, DawStatusTitle(language), DawStatusBody(app, language),
                           platform::BoxIcon::Information, platform::BoxButtons::Ok, "veltrano-daw-status");
}

}  // namespace veltrano
