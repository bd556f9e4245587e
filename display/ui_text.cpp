// The text catalog, one row per text; built into the program as a constant table.
#include "display/ui_text.h"

#include "engine/key_context.h"

namespace veltrano {
namespace {

constexpr TextRow kRows[] = {
    {Text::Sustain, "Sustain",
     "\u5ef6\u97f3"},
    {Text::Alternate, "Alternate",
     "\u5176\u4ed6\u53eb\u6cd5"},
    {Text::Recent, "Recent",
     "\u6700\u8fd1"},
    {Text::HintFirstStart,
     "Play a chord: on a MIDI keyboard, from your DAW through the Veltrano port, or on the computer keyboard "
     "after Ctrl+K (A S D F G H J K are the white keys, W E T Y U the black). The right mouse button, or "
     "Shift+F10, opens the menu of choices.",
     "\u5f39\u4e00\u4e2a\u548c\u5f26\uff1a\u7528 MIDI \u952e\u76d8\u3001\u4ece DAW \u7ecf Veltrano "
     "\u7aef\u53e3\uff0c\u6216\u6309 Ctrl+K \u540e\u7528\u7535\u8111\u952e\u76d8\uff08A S D F G H J K "
     "\u662f\u767d\u952e\uff0cW E T Y U \u662f\u9ed1\u952e\uff09\u3002\u9f20\u6807\u53f3\u952e\u6216 "
     "Shift+F10 \u6253\u5f00\u9009\u9879\u83dc\u5355\u3002"},
    {Text::HintTypingKeys, "The computer keyboard plays once its keys are shown: press Ctrl+K.",
     "\u663e\u793a\u865a\u62df\u952e\u76d8\u540e\u7535\u8111\u952e\u76d8\u624d\u80fd\u5f39\u594f\uff1a"
     "\u6309 Ctrl+K\u3002"},
    {Text::HelpTitle, "Veltrano help", "Veltrano \u5e2e\u52a9"},
    {Text::HelpBody,
     "Playing\n"
     "\u2022 A MIDI keyboard: play. The device button chooses which inputs count.\n"
     "\u2022 Your DAW: send a MIDI track to the Veltrano port; the device button's DAW status says how on "
     "this system.\n"
     "\u2022 The computer keyboard: Ctrl+K shows it. A S D F G H J K are the white keys, W E T Y U the black, "
     "Z and X change the octave, Tab is the pedal; Escape or Ctrl+K hides it.\n\n"
     "Keys\n"
     "F1: this help. F11: the strip.\n"
     "Tab and Shift+Tab: over the buttons; Enter or Space presses one.\n"
     "Shift+F10 or the Menu key (or the right mouse button): the menu of choices.\n"
     "Ctrl+C: copy the chord; Ctrl+Shift+C: its notes. Ctrl+Shift+K: end every note.",
     "\u6f14\u594f\n"
     "\u2022 MIDI \u952e\u76d8\uff1a\u76f4\u63a5\u5f39\u594f\u3002\u8bbe\u5907\u6309\u94ae\u9009\u62e9"
     "\u63a5\u6536\u54ea\u4e9b\u8f93\u5165\u3002\n"
     "\u2022 DAW\uff1a\u628a MIDI \u8f68\u9053\u53d1\u9001\u5230 Veltrano \u7aef\u53e3\uff1b\u8bbe\u5907"
     "\u6309\u94ae\u91cc\u7684 DAW \u72b6\u6001\u8bf4\u660e\u672c\u7cfb\u7edf\u4e0a\u7684\u505a\u6cd5\u3002\n"
     "\u2022 \u7535\u8111\u952e\u76d8\uff1a\u6309 Ctrl+K \u663e\u793a\u3002A S D F G H J K \u662f\u767d\u952e"
     "\uff0cW E T Y U \u662f\u9ed1\u952e\uff0cZ \u548c X \u5207\u6362\u516b\u5ea6\uff0cTab \u662f\u5ef6\u97f3"
     "\u8e0f\u677f\uff1b\u6309 Esc \u6216 Ctrl+K \u9690\u85cf\u3002\n\n"
     "\u5feb\u6377\u952e\n"
     "F1\uff1a\u672c\u5e2e\u52a9\u3002F11\uff1a\u6761\u5f62\u6a21\u5f0f\u3002\n"
     "Tab \u4e0e Shift+Tab\uff1a\u5728\u6309\u94ae\u95f4\u79fb\u52a8\uff1bEnter \u6216\u7a7a\u683c"
     "\u6309\u4e0b\u3002\n"
     "Shift+F10 \u6216\u83dc\u5355\u952e\uff08\u6216\u9f20\u6807\u53f3\u952e\uff09\uff1a\u9009\u9879"
     "\u83dc\u5355\u3002\n"
     "Ctrl+C\uff1a\u590d\u5236\u548c\u5f26\uff1bCtrl+Shift+C\uff1a\u590d\u5236\u97f3\u7b26\u3002"
     "Ctrl+Shift+K\uff1a\u7ed3\u675f\u6240\u6709\u97f3\u7b26\u3002"},
    {Text::AccessibleTyping,
     "Virtual keyboard: A S D F G H J K are the white keys from {}, W E T Y U the black; Z and X change the "
     "octave; Tab is the pedal; Escape or Ctrl+K closes it",
     "\u865a\u62df\u952e\u76d8\uff1aA S D F G H J K \u662f\u4ece {} \u8d77\u7684\u767d\u952e\uff0cW E T Y U "
     "\u662f\u9ed1\u952e\uff1bZ \u548c X \u5207\u6362\u516b\u5ea6\uff1bTab \u662f\u5ef6\u97f3\u8e0f\u677f"
     "\uff1b\u6309 Esc \u6216 Ctrl+K \u5173\u95ed"},
    {Text::AccessibleRecent, "Recent chords: {}", "\u6700\u8fd1\u7684\u548c\u5f26\uff1a{}"},
    {Text::MenuCopy, "Copy", "\u590d\u5236"},
    {Text::MenuRecent, "Recent chords", "\u6700\u8fd1\u7684\u548c\u5f26"},
    {Text::MenuNames, "Names", "\u540d\u79f0"},
    {Text::MenuNumerals, "Numerals", "\u7ea7\u6570"},
    {Text::MenuDisplay, "Display", "\u663e\u793a"},
    {Text::MenuSound, "Sound", "\u58f0\u97f3"},
    {Text::MenuAudioInput, "Sound input", "\u58f0\u97f3\u8f93\u5165"},
    {Text::MenuWebView, "Web view", "\u7f51\u9875\u89c6\u56fe"},
    {Text::RoleRoot, "root",
     "\u6839\u97f3"},
    {Text::RoleBass, "bass",
     "\u4f4e\u97f3"},
    {Text::RoleTone, "tone",
     "\u97f3"},
    {Text::AllDevices, "All Devices",
     "\u5168\u90e8\u8bbe\u5907"},
    {Text::KeyAuto, "Key: Auto",
     "\u8c03\u6027: \u81ea\u52a8"},
    {Text::KeyDetect, "Key: Detect",
     "\u8c03\u6027\uff1a\u81ea\u52a8\u68c0\u6d4b"},
    {Text::KeyDetected, "(detected)",
     "\uff08\u68c0\u6d4b\uff09"},
    {Text::KeyMajor, "major",
     "\u5927\u8c03"},
    {Text::KeyMinor, "minor",
     "\u5c0f\u8c03"},
    {Text::DawStatusItem, "DAW Playback Status...",
     "DAW \u5b9e\u65f6\u8ddf\u968f\u72b6\u6001..."},
    {Text::DeviceInUse, "(in use by another program)",
     "\uff08\u88ab\u5176\u4ed6\u7a0b\u5e8f\u5360\u7528\uff09"},
    {Text::RescanDevices, "Rescan MIDI devices",
     "\u91cd\u65b0\u626b\u63cf MIDI \u8bbe\u5907"},
    {Text::CopyChord, "Copy chord",
     "\u590d\u5236\u548c\u5f26"},
    {Text::CopyNotes, "Copy notes",
     "\u590d\u5236\u97f3\u7b26"},
    {Text::CopyFailed, "Another program is holding the clipboard: nothing was copied. Try again in a moment.",
     "\u53e6\u4e00\u4e2a\u7a0b\u5e8f\u6b63\u5360\u7528\u526a\u8d34\u677f\uff1a\u672a\u590d\u5236\u4efb\u4f55\u5185\u5bb9\u3002\u8bf7\u7a0d\u540e\u518d\u8bd5\u3002"},
    {Text::ClearRecentChords, "Clear recent chords",
     "\u6e05\u9664\u6700\u8fd1\u7684\u548c\u5f26"},
    {Text::MiddleCC3, "Middle C: C3",
     "\u4e2d\u592e C\uff1aC3"},
    {Text::MiddleCC4, "Middle C: C4",
     "\u4e2d\u592e C\uff1aC4"},
    {Text::SteadyNames, "Steady names",
     "\u7a33\u5b9a\u7684\u548c\u5f26\u540d"},
    {Text::HarmonyOnly, "Harmony only",
     "\u53ea\u770b\u548c\u58f0"},
    {Text::KeepLastChord, "Keep the last chord",
     "\u4fdd\u7559\u6700\u540e\u7684\u548c\u5f26"},
    {Text::NumeralFigures, "Numerals: with inversion figures",
     "\u7ea7\u6570\uff1a\u5e26\u8f6c\u4f4d\u6570\u5b57"},
    {Text::StyleStandard, "Chord symbols: Standard",
     "\u548c\u5f26\u8bb0\u53f7\uff1a\u6807\u51c6"},
    {Text::StyleLeadSheet, "Chord symbols: Lead sheet",
     "\u548c\u5f26\u8bb0\u53f7\uff1a\u6d41\u884c\u4e50\u8c31"},
    {Text::StyleJazz, "Chord symbols: Jazz",
     "\u548c\u5f26\u8bb0\u53f7\uff1a\u7235\u58eb"},
    {Text::NamesEnglish, "Note names: English (C D E)",
     "\u97f3\u540d\uff1a\u82f1\u5f0f\uff08C D E\uff09"},
    {Text::NamesGerman, "Note names: German (H for B)",
     "\u97f3\u540d\uff1a\u5fb7\u5f0f\uff08H \u5373 B\uff09"},
    {Text::NamesSolfege, "Note names: Solf\u00e8ge (Do Re Mi)",
     "\u97f3\u540d\uff1a\u552f\u540d\uff08Do Re Mi\uff09"},
    {Text::ConcertPitch, "Names for: Concert pitch",
     "\u97f3\u540d\u6309\uff1a\u5b9e\u9645\u97f3\u9ad8"},
    {Text::BbInstrument, "Names for: B\u266d instrument",
     "\u97f3\u540d\u6309\uff1aB\u266d \u8c03\u4e50\u5668"},
    {Text::EbInstrument, "Names for: E\u266d instrument",
     "\u97f3\u540d\u6309\uff1aE\u266d \u8c03\u4e50\u5668"},
    {Text::FInstrument, "Names for: F instrument",
     "\u97f3\u540d\u6309\uff1aF \u8c03\u4e50\u5668"},
    {Text::ThemeDesktop, "Theme: as the desktop",
     "\u4e3b\u9898\uff1a\u8ddf\u968f\u684c\u9762"},
    {Text::ThemeLight, "Theme: light",
     "\u4e3b\u9898\uff1a\u6d45\u8272"},
    {Text::ThemeDark, "Theme: dark",
     "\u4e3b\u9898\uff1a\u6df1\u8272"},
    {Text::WebView, "Web view:",
     "\u7f51\u9875\u89c6\u56fe\uff1a"},
    {Text::WebViewInUse, "Web view: in use by another program, port",
     "\u7f51\u9875\u89c6\u56fe\uff1a\u7aef\u53e3\u88ab\u5176\u4ed6\u7a0b\u5e8f\u5360\u7528\uff1a"},
    {Text::Sound, "Sound",
     "\u58f0\u97f3"},
    {Text::SoundAllInputs, "Sound: all inputs",
     "\u58f0\u97f3\uff1a\u6240\u6709\u8f93\u5165"},
    {Text::SoundUnavailable, "Sound unavailable",
     "\u58f0\u97f3\u4e0d\u53ef\u7528"},
    {Text::InputGain0, "Input gain: 0 dB", "\u8f93\u5165\u589e\u76ca\uff1a0 dB"},
    {Text::InputGain6, "Input gain: +6 dB", "\u8f93\u5165\u589e\u76ca\uff1a+6 dB"},
    {Text::InputGain12, "Input gain: +12 dB", "\u8f93\u5165\u589e\u76ca\uff1a+12 dB"},
    {Text::InputGain24, "Input gain: +24 dB", "\u8f93\u5165\u589e\u76ca\uff1a+24 dB"},
    {Text::GateOff, "Noise gate: off", "\u566a\u58f0\u95e8\uff1a\u5173"},
    {Text::Gate60, "Noise gate: -60 dB", "\u566a\u58f0\u95e8\uff1a-60 dB"},
    {Text::Gate50, "Noise gate: -50 dB", "\u566a\u58f0\u95e8\uff1a-50 dB"},
    {Text::Gate40, "Noise gate: -40 dB", "\u566a\u58f0\u95e8\uff1a-40 dB"},
    {Text::BassFromLowest, "Bass from the lowest note", "\u6700\u4f4e\u97f3\u4e3a\u4f4e\u97f3"},
    {Text::ChordOnly, "Chord only", "\u4ec5\u548c\u5f26"},
    {Text::InputLevel, "Input level {} dB", "\u8f93\u5165\u7535\u5e73 {} dB"},
    {Text::AccessibleChord, "Chord",
     "\u548c\u5f26"},
    {Text::AccessibleInput, "MIDI input: {}",
     "MIDI \u8f93\u5165\uff1a{}"},
    {Text::AccessibleKey, "Key: {}",
     "\u8c03\u6027\uff1a{}"},
    {Text::TypingInput, "INPUT",
     "\u8f93\u5165"},
    {Text::TypingHomeRow, "HOME ROW PLAYS NOTES",
     "\u4e3b\u952e\u533a\u6f14\u594f\u97f3\u7b26"},
    {Text::TypingSustain, "sustain  tab",
     "\u5ef6\u97f3  Tab"},
    {Text::TypingOctave, "Octave",
     "\u516b\u5ea6"},
    {Text::DawTitle, "DAW Playback",
     "DAW \u5b9e\u65f6\u8ddf\u968f"},
    {Text::DawReady, "Veltrano MIDI In is ready.\n\nSelect it as the track's MIDI output in your DAW. If it does not appear, refresh MIDI devices in your DAW or reopen it.\n\nIn Veltrano, select All Devices or Veltrano MIDI In.",
     "Veltrano MIDI In \u5df2\u5c31\u7eea\u3002\n\n\u5728 DAW \u4e2d\u5c06\u8f68\u9053\u7684 MIDI \u8f93\u51fa\u9009\u4e3a\u300cVeltrano MIDI In\u300d\u3002\u5982\u679c\u5217\u8868\u91cc\u6ca1\u6709\u8fd9\u4e2a\u7aef\u53e3\uff0c\u8bf7\u5237\u65b0 DAW \u7684 MIDI \u8bbe\u5907\u5217\u8868\uff0c\u6216\u91cd\u5f00 DAW\u3002\n\n\u5728 Veltrano \u4e2d\u9009\u62e9\u300c\u5168\u90e8\u8bbe\u5907\u300d\u6216\u300cVeltrano MIDI In\u300d\u3002"},
    {Text::DawLoopbackFound, "An existing MIDI loopback port was found.\n\nRoute your DAW track to the loopback output, then select the matching input in Veltrano.",
     "\u68c0\u6d4b\u5230\u5df2\u6709 MIDI \u56de\u73af\u7aef\u53e3\u3002\n\n\u5728 DAW \u4e2d\u5c06\u8f68\u9053\u7684 MIDI \u8f93\u51fa\u8def\u7531\u81f3\u8be5\u56de\u73af\u7aef\u53e3\uff0c\u5e76\u5728 Veltrano \u8bbe\u5907\u83dc\u5355\u4e2d\u9009\u62e9\u5bf9\u5e94\u8f93\u5165\u3002"},
    {Text::DawStarting, "The DAW playback port is starting. Check again in a moment.",
     "\u6b63\u5728\u51c6\u5907 DAW \u56de\u653e\u7aef\u53e3\uff0c\u8bf7\u7a0d\u540e\u518d\u67e5\u770b\u3002"},
    {Text::DawNeedsAlsaOrJack, "DAW playback needs the ALSA sequencer or a JACK server.\n\nNeither is available on this computer: the ALSA sequencer (snd-seq) is not loaded and no JACK server is running.",
     "DAW \u5b9e\u65f6\u8ddf\u968f\u9700\u8981 ALSA \u97f3\u5e8f\u5668\u6216 JACK \u670d\u52a1\u5668\u3002\n\n\u8fd9\u53f0\u7535\u8111\u76ee\u524d\u4e24\u8005\u90fd\u6ca1\u6709\uff1aALSA \u97f3\u5e8f\u5668\uff08snd-seq\uff09\u672a\u52a0\u8f7d\uff0c\u4e5f\u6ca1\u6709\u6b63\u5728\u8fd0\u884c\u7684 JACK \u670d\u52a1\u5668\u3002"},
    {Text::DawComingToWindows, "DAW playback is coming soon to Windows.\n\nThis feature requires Windows 11 25H2 or later and new MIDI components delivered through Windows Update. Those components are not available on this PC yet.",
     "Windows \u7248\u5373\u5c06\u652f\u6301 DAW \u5b9e\u65f6\u8ddf\u968f\u3002\n\n\u6b64\u529f\u80fd\u9700\u8981 Windows 11 25H2 \u6216\u66f4\u65b0\u7248\u672c\uff0c\u4ee5\u53ca\u901a\u8fc7 Windows Update \u63d0\u4f9b\u7684\u65b0\u7248 MIDI \u7ec4\u4ef6\u3002\u8fd9\u53f0\u7535\u8111\u76ee\u524d\u5c1a\u672a\u63d0\u4f9b\u6240\u9700\u7ec4\u4ef6\u3002"},
    {Text::DawAlsaUnavailable, "The ALSA sequencer is unavailable. Check that it is running and that you may use it, then reopen Veltrano.",
     "\u5f53\u524d\u65e0\u6cd5\u4f7f\u7528ALSA \u97f3\u5e8f\u5668\u3002\u8bf7\u786e\u8ba4\u5b83\u5df2\u542f\u7528\u4e14\u4f60\u6709\u6743\u9650\u4f7f\u7528\uff0c\u518d\u91cd\u5f00 Veltrano\u3002"},
    {Text::DawJackUnavailable, "The JACK server is unavailable. Check that it is running and that you may use it, then reopen Veltrano.",
     "\u5f53\u524d\u65e0\u6cd5\u4f7f\u7528JACK \u670d\u52a1\u5668\u3002\u8bf7\u786e\u8ba4\u5b83\u5df2\u542f\u7528\u4e14\u4f60\u6709\u6743\u9650\u4f7f\u7528\uff0c\u518d\u91cd\u5f00 Veltrano\u3002"},
    {Text::DawWindowsUnavailable, "Windows MIDI Services is unavailable. Check that it is enabled, then reopen Veltrano.",
     "\u5f53\u524d\u65e0\u6cd5\u8fde\u63a5 Windows MIDI Services\u3002\u8bf7\u786e\u8ba4\u7cfb\u7edf MIDI \u670d\u52a1\u5df2\u542f\u7528\uff0c\u518d\u91cd\u5f00 Veltrano\u3002"},
    {Text::DawWindowsUseLoopback, "Windows MIDI Services is available, but Veltrano cannot publish its own port there yet.\n\nCreate a loopback MIDI port named Veltrano MIDI In with a loopback MIDI tool and route your DAW track to it: Veltrano picks it automatically.",
     "\u8fd9\u53f0\u7535\u8111\u5df2\u6709 Windows MIDI Services\uff0c\u4f46 Veltrano \u6682\u65f6\u8fd8\u4e0d\u80fd\u5728\u5176\u4e2d\u521b\u5efa\u81ea\u5df1\u7684\u7aef\u53e3\u3002\n\n\u8bf7\u7528\u56de\u73af MIDI \u5de5\u5177\u521b\u5efa\u540d\u4e3a\u300cVeltrano MIDI In\u300d\u7684\u7aef\u53e3\uff0c\u5e76\u5c06 DAW \u8f68\u9053\u8def\u7531\u81f3\u8be5\u7aef\u53e3\uff1aVeltrano \u4f1a\u81ea\u52a8\u9009\u7528\u5b83\u3002"},
    {Text::DawAlsaStopped, "Veltrano MIDI In is gone: the ALSA sequencer stopped. Start it again, then reopen Veltrano.",
     "Veltrano MIDI In \u5df2\u7ecf\u6d88\u5931\uff1aALSA \u97f3\u5e8f\u5668\u5df2\u505c\u6b62\u3002\u8bf7\u91cd\u65b0\u542f\u52a8\u5b83\uff0c\u518d\u91cd\u5f00 Veltrano\u3002"},
    {Text::DawJackStopped, "Veltrano MIDI In is gone: the JACK server stopped. Start it again: Veltrano finds it by itself and publishes the port again.\n\nYou can still use the built-in virtual keyboard.",
     "Veltrano MIDI In \u5df2\u7ecf\u6d88\u5931\uff1aJACK \u670d\u52a1\u5668\u5df2\u505c\u6b62\u3002\u8bf7\u91cd\u65b0\u542f\u52a8\u5b83\uff1aVeltrano \u4f1a\u81ea\u52a8\u627e\u5230\u5b83\uff0c\u5e76\u91cd\u65b0\u521b\u5efa\u8be5\u7aef\u53e3\u3002\n\n\u4f60\u4ecd\u7136\u53ef\u4ee5\u4f7f\u7528\u5e94\u7528\u5185\u865a\u62df\u952e\u76d8\u3002"},
    {Text::DawFailed, "The DAW playback port could not start. Reopen Veltrano to try again.",
     "\u6682\u65f6\u65e0\u6cd5\u542f\u52a8 DAW \u56de\u653e\u7aef\u53e3\u3002\u8bf7\u91cd\u5f00 Veltrano \u518d\u8bd5\u3002"},
    {Text::DawSuffixLinux, "\n\nAfter loading the ALSA sequencer (modprobe snd-seq) or starting a JACK server, reopen Veltrano. It will automatically try to create Veltrano MIDI In.\n\nYou can still use a MIDI keyboard or the built-in virtual keyboard.",
     "\n\n\u52a0\u8f7d ALSA \u97f3\u5e8f\u5668\uff08modprobe snd-seq\uff09\u6216\u542f\u52a8 JACK \u670d\u52a1\u5668\u540e\uff0c\u91cd\u5f00 Veltrano\uff0c\u5e94\u7528\u4f1a\u81ea\u52a8\u5c1d\u8bd5\u521b\u5efa\u300cVeltrano MIDI In\u300d\u3002\n\n\u4f60\u4ecd\u7136\u53ef\u4ee5\u4f7f\u7528 MIDI \u952e\u76d8\u548c\u5e94\u7528\u5185\u865a\u62df\u952e\u76d8\u3002"},
    {Text::DawSuffixWindows, "\n\nOn Windows this version of Veltrano does not create Veltrano MIDI In itself: create a loopback MIDI port of that name with a loopback MIDI tool and route your DAW track to it; Veltrano picks it automatically. Inside your DAW, the Veltrano plug-in needs no port.\n\nYou can still use a MIDI keyboard or the built-in virtual keyboard.",
     "\n\n\u5728 Windows \u4e0a\uff0c\u672c\u7248 Veltrano \u4e0d\u4f1a\u81ea\u884c\u521b\u5efa\u300cVeltrano MIDI In\u300d\uff1a\u8bf7\u7528\u56de\u73af MIDI \u5de5\u5177\u521b\u5efa\u540c\u540d\u7aef\u53e3\uff0c\u5e76\u5c06 DAW \u8f68\u9053\u8def\u7531\u81f3\u8be5\u7aef\u53e3\uff0cVeltrano \u4f1a\u81ea\u52a8\u9009\u7528\u5b83\u3002\u5728 DAW \u4e2d\u4f7f\u7528 Veltrano \u63d2\u4ef6\u5219\u65e0\u9700\u7aef\u53e3\u3002\n\n\u4f60\u4ecd\u7136\u53ef\u4ee5\u4f7f\u7528 MIDI \u952e\u76d8\u548c\u5e94\u7528\u5185\u865a\u62df\u952e\u76d8\u3002"},
    {Text::DawLogs, "\n\nVeltrano's logs (trace.log, render.log, crash.log) are in {}.",
     "\n\nVeltrano \u7684\u65e5\u5fd7\uff08trace.log\u3001render.log\u3001crash.log\uff09\u4f4d\u4e8e {}\u3002"},
    {Text::TipTyping, "Virtual keyboard (Ctrl+K)",
     "\u865a\u62df\u952e\u76d8 (Ctrl+K)"},
    {Text::TipStrip, "Strip mode (F11)",
     "\u6761\u5f62\u6a21\u5f0f (F11)"},
    {Text::TipPin, "Keep on top",
     "\u7a97\u53e3\u7f6e\u9876"},
    {Text::TipLanguage, "Chinese (\u4e2d\u6587)",
     "\u82f1\u6587 (English)"},
    {Text::TipUpdate, "Check for updates",
     "\u68c0\u67e5\u66f4\u65b0"},
    {Text::UpdateFailed, "Update check failed. Try again later.",
     "\u68c0\u67e5\u66f4\u65b0\u5931\u8d25\uff0c\u8bf7\u7a0d\u540e\u91cd\u8bd5\u3002"},
    {Text::UpdateNewerTitle, "New Version Available",
     "\u65b0\u7248\u672c\u53ef\u7528"},
    {Text::UpdateNewerBody, "New version available: {}.\n\nDownload it now?",
     "\u53d1\u73b0\u65b0\u7248\u672c {}\u3002\n\n\u662f\u5426\u7acb\u5373\u524d\u5f80\u5b98\u7f51\u4e0b\u8f7d\uff1f"},
    {Text::UpdateRefused, "Couldn't open the download page.",
     "\u65e0\u6cd5\u6253\u5f00\u4e0b\u8f7d\u9875\u3002"},
    {Text::UpdateCurrent, "You're up to date (Veltrano {})",
     "\u5f53\u524d\u5df2\u662f\u6700\u65b0\u7248\u672c (Veltrano {})"},
    {Text::WordSingleNote, "Single note",
     "\u5355\u97f3"},
    {Text::WordUnclassified, "Unclassified pitch set",
     "\u672a\u5206\u7c7b\u97f3\u7ec4"},
    {Text::WordRootPosition, "Root position",
     "\u539f\u4f4d"},
    {Text::WordFirstInversion, "1st inversion",
     "\u7b2c\u4e00\u8f6c\u4f4d"},
    {Text::WordSecondInversion, "2nd inversion",
     "\u7b2c\u4e8c\u8f6c\u4f4d"},
    {Text::WordThirdInversion, "3rd inversion",
     "\u7b2c\u4e09\u8f6c\u4f4d"},
    {Text::WordAlternateBass, "Alternate bass",
     "\u66ff\u4ee3\u4f4e\u97f3"},
    {Text::WordMajor, "Major",
     "\u5927\u8c03"},
    {Text::WordMinor, "Minor",
     "\u5c0f\u8c03"},
    {Text::WordDiminished, "Diminished",
     "\u51cf\u4e09\u548c\u5f26"},
    {Text::WordAugmented, "Augmented",
     "\u589e\u4e09\u548c\u5f26"},
    {Text::WordOverBass, "over {}",
     "\u4f4e\u97f3 {}"},
    {Text::WordMinorSecond, "Minor second", "\u5c0f\u4e8c\u5ea6"},
    {Text::WordMajorSecond, "Major second", "\u5927\u4e8c\u5ea6"},
    {Text::WordMinorThird, "Minor third", "\u5c0f\u4e09\u5ea6"},
    {Text::WordMajorThird, "Major third", "\u5927\u4e09\u5ea6"},
    {Text::WordPerfectFourth, "Perfect fourth", "\u7eaf\u56db\u5ea6"},
    {Text::WordTritone, "Tritone", "\u4e09\u5168\u97f3"},
    {Text::WordMinorSixth, "Minor sixth", "\u5c0f\u516d\u5ea6"},
    {Text::WordMajorSixth, "Major sixth", "\u5927\u516d\u5ea6"},
    {Text::WordMinorSeventh, "Minor seventh", "\u5c0f\u4e03\u5ea6"},
    {Text::WordMajorSeventh, "Major seventh", "\u5927\u4e03\u5ea6"},
    {Text::SpokenNoNotes, "no notes",
     "\u65e0\u97f3\u7b26"},
    {Text::SpokenNoteSharp, "{} sharp",
     "\u5347{}"},
    {Text::SpokenNoteFlat, "{} flat",
     "\u964d{}"},
    {Text::SpokenNoteDoubleSharp, "{} double sharp",
     "\u91cd\u5347{}"},
    {Text::SpokenNoteDoubleFlat, "{} double flat",
     "\u91cd\u964d{}"},
    {Text::SpokenSharp, "sharp",
     "\u5347"},
    {Text::SpokenFlat, "flat",
     "\u964d"},
    {Text::SpokenMajor, "major",
     "\u5927"},
    {Text::SpokenMinor, "minor",
     "\u5c0f"},
    {Text::SpokenDiminished, "diminished",
     "\u51cf"},
    {Text::SpokenHalfDiminished, "half-diminished",
     "\u534a\u51cf"},
    {Text::SpokenAugmented, "augmented",
     "\u589e"},
    {Text::SpokenSuspended, "suspended",
     "\u6302"},
    {Text::SpokenAdd, "add",
     "\u52a0"},
    {Text::SpokenNo, "no",
     "\u7701\u7565"},
    {Text::SpokenOver, "over {}",
     "\u4f4e\u97f3{}"},
    {Text::SpokenNumeral, "numeral {}",
     "{}\u7ea7"},
    {Text::SpokenOfTarget, "of {}",
     "{}\u7ea7\u7684"},
    {Text::SpokenOne, "one",
     "\u4e00"},
    {Text::SpokenTwo, "two",
     "\u4e8c"},
    {Text::SpokenThree, "three",
     "\u4e09"},
    {Text::SpokenFour, "four",
     "\u56db"},
    {Text::SpokenFive, "five",
     "\u4e94"},
    {Text::SpokenSix, "six",
     "\u516d"},
    {Text::SpokenSeven, "seven",
     "\u4e03"},
    {Text::SpokenNine, "nine",
     "\u4e5d"},
    {Text::SpokenEleven, "eleven",
     "\u5341\u4e00"},
    {Text::SpokenThirteen, "thirteen",
     "\u5341\u4e09"},
    {Text::SpokenSecond, "second",
     "\u4e8c"},
    {Text::SpokenThird, "third",
     "\u4e09"},
    {Text::SpokenFourth, "fourth",
     "\u56db"},
    {Text::SpokenFifth, "fifth",
     "\u4e94"},
    {Text::SpokenSixth, "sixth",
     "\u516d"},
    {Text::SpokenSeventh, "seventh",
     "\u4e03"},
    {Text::SpokenNinth, "ninth",
     "\u4e5d"},
    {Text::SpokenEleventh, "eleventh",
     "\u5341\u4e00"},
    {Text::SpokenThirteenth, "thirteenth",
     "\u5341\u4e09"},
    {Text::SpokenComma, ", ",
     "\uff0c"},
    {Text::SpokenNotesList, "notes: {}",
     "\u97f3\u7b26\uff1a{}"},
    {Text::SpokenNoneSounding, "none",
     "\u65e0"},
    {Text::SpokenSustainOn, "sustain on",
     "\u5ef6\u97f3\u8e0f\u677f\u8e29\u4e0b"},
    {Text::SpokenOn, "on", "\u5f00"},
    {Text::SpokenOff, "off", "\u5173"},
};
// This compares the number of rows with Text::Count, so Count has to stay the last enumerator. It
// stops the build when a row is missing, which would otherwise let UiText read past the end of the
// table. It does not compare each row's id with its position: swapping the KeyMajor and KeyMinor
// rows would still compile and would exchange the two words on screen. Put a new row at the same
// position as its enumerator.
static_assert(std::size(kRows) == static_cast<size_t>(Text::Count), "one row per text");

}  // namespace

// The span refers to the static table itself, so nothing is copied and it stays valid for the
// whole run. Each row carries its id, which lets a caller compare ids with positions.
std::span<const TextRow> TextCatalog() { return kRows; }

std::string_view LanguageId(Language language) { return language == Language::Chinese ? "zh" : "en"; }

std::optional<Language> LanguageFromId(std::string_view id) {
  if (id == "en") return Language::English;
  if (id == "zh") return Language::Chinese;
  return std::nullopt;
}

std::string UiText(Language language, Text id) {
  const TextRow& row = kRows[static_cast<size_t>(id)];
  return language == Language::Chinese ? row.chinese : row.english;
}

namespace {

// The Chinese names of the chord qualities that are no single word of the table above,
// by the engine's English name.
struct QualityName {
  std::string_view english, chinese;
};
constexpr QualityName kChineseQualityNames[] = {
    {"Major 13th", "\u5927\u5341\u4e09\u548c\u5f26"},
    {"Dominant 13th", "\u5c5e\u5341\u4e09\u548c\u5f26"},
    {"Dominant 13th (no 9)", "\u5c5e\u5341\u4e09\u548c\u5f26\uff08\u65e0\u4e5d\u97f3\uff09"},
    {"Minor 13th", "\u5c0f\u5341\u4e09\u548c\u5f26"},
    {"Minor 13th (no 9)", "\u5c0f\u5341\u4e09\u548c\u5f26\uff08\u65e0\u4e5d\u97f3\uff09"},
    {"Major 9 Sharp 11", "\u5927\u4e5d\u5347\u5341\u4e00\u548c\u5f26"},
    {"Major 13th (no 3)", "\u5927\u5341\u4e09\u548c\u5f26\uff08\u65e0\u4e09\u97f3\uff09"},
    {"Dominant 13th (no 3)", "\u5c5e\u5341\u4e09\u548c\u5f26\uff08\u65e0\u4e09\u97f3\uff09"},
    {"Minor 11th", "\u5c0f\u5341\u4e00\u548c\u5f26"},
    {"Minor 11th (no 9)", "\u5c0f\u5341\u4e00\u548c\u5f26\uff08\u65e0\u4e5d\u97f3\uff09"},
    {"Dominant 11th", "\u5c5e\u5341\u4e00\u548c\u5f26"},
    {"Dominant 11th (no 9)", "\u5c5e\u5341\u4e00\u548c\u5f26\uff08\u65e0\u4e5d\u97f3\uff09"},
    {"Major 9th", "\u5927\u4e5d\u548c\u5f26"},
    {"Minor 9th", "\u5c0f\u4e5d\u548c\u5f26"},
    {"Dominant 9th", "\u5c5e\u4e5d\u548c\u5f26"},
    {"Six Nine", "\u516d\u4e5d\u548c\u5f26"},
    {"Major 9th (no 3)", "\u5927\u4e5d\u548c\u5f26\uff08\u65e0\u4e09\u97f3\uff09"},
    {"Dominant 9th (no 3)", "\u5c5e\u4e5d\u548c\u5f26\uff08\u65e0\u4e09\u97f3\uff09"},
    {"Minor Six Nine", "\u5c0f\u516d\u4e5d\u548c\u5f26"},
    {"Dominant 7 Altered", "\u5c5e\u4e03\u53d8\u5316\u548c\u5f26"},
    {"Dominant 7 Flat 9", "\u5c5e\u4e03\u964d\u4e5d\u548c\u5f26"},
    {"Dominant 7 Sharp 9", "\u5c5e\u4e03\u5347\u4e5d\u548c\u5f26"},
    {"Minor 7 Flat 9", "\u5c0f\u4e03\u964d\u4e5d\u548c\u5f26"},
    {"Dominant 7 Flat 5", "\u5c5e\u4e03\u964d\u4e94\u548c\u5f26"},
    {"Dominant 7 Sharp 5", "\u5c5e\u4e03\u5347\u4e94\u548c\u5f26"},
    {"Major 7 Sharp 11", "\u5927\u4e03\u5347\u5341\u4e00\u548c\u5f26"},
    {"Major 7th", "\u5927\u4e03\u548c\u5f26"},
    {"Major 7th (no 3)", "\u5927\u4e03\u548c\u5f26\uff08\u65e0\u4e09\u97f3\uff09"},
    {"Dominant 7th (no 3)", "\u5c5e\u4e03\u548c\u5f26\uff08\u65e0\u4e09\u97f3\uff09"},
    {"Minor 7th", "\u5c0f\u4e03\u548c\u5f26"},
    {"Dominant 7th", "\u5c5e\u4e03\u548c\u5f26"},
    {"Minor Major 7th", "\u5c0f\u5927\u4e03\u548c\u5f26"},
    {"Half-diminished 7th", "\u534a\u51cf\u4e03\u548c\u5f26"},
    {"Diminished 7th", "\u51cf\u4e03\u548c\u5f26"},
    {"Sixth (no 3)", "\u516d\u548c\u5f26\uff08\u65e0\u4e09\u97f3\uff09"},
    {"Major 6th", "\u5927\u516d\u548c\u5f26"},
    {"Minor 6th", "\u5c0f\u516d\u548c\u5f26"},
    {"Add 9", "\u52a0\u4e5d\u548c\u5f26"},
    {"Minor Add 9", "\u5c0f\u52a0\u4e5d\u548c\u5f26"},
    {"Add 9 (no 3)", "\u52a0\u4e5d\u548c\u5f26\uff08\u65e0\u4e09\u97f3\uff09"},
    {"Add 11", "\u52a0\u5341\u4e00\u548c\u5f26"},
    {"Minor Add 11", "\u5c0f\u52a0\u5341\u4e00\u548c\u5f26"},
    {"Dominant 7 Sus 4", "\u5c5e\u4e03\u6302\u56db\u548c\u5f26"},
    {"Suspended 2nd", "\u6302\u4e8c\u548c\u5f26"},
    {"Suspended 4th", "\u6302\u56db\u548c\u5f26"},
    {"Power Chord", "\u5f3a\u529b\u548c\u5f26"},
    {"Diminished Major 7th", "\u51cf\u5927\u4e03\u548c\u5f26"},
    {"Major 7 Sharp 5", "\u5927\u4e03\u5347\u4e94\u548c\u5f26"},
    {"Major 7 Sus 4", "\u5927\u4e03\u6302\u56db\u548c\u5f26"},
    {"Dominant 7 Sus 2", "\u5c5e\u4e03\u6302\u4e8c\u548c\u5f26"},
    {"Major 7 Sus 2", "\u5927\u4e03\u6302\u4e8c\u548c\u5f26"},
};

}  // namespace

std::string ShownWord(Language language, ChordWord word, std::string_view english) {
  switch (word) {
    case ChordWord::None: break;
    case ChordWord::SingleNote: return UiText(language, Text::WordSingleNote);
    case ChordWord::Unclassified: return UiText(language, Text::WordUnclassified);
    case ChordWord::RootPosition: return UiText(language, Text::WordRootPosition);
    case ChordWord::FirstInversion: return UiText(language, Text::WordFirstInversion);
    case ChordWord::SecondInversion: return UiText(language, Text::WordSecondInversion);
    case ChordWord::ThirdInversion: return UiText(language, Text::WordThirdInversion);
    case ChordWord::AlternateBass: return UiText(language, Text::WordAlternateBass);
    case ChordWord::Major: return UiText(language, Text::WordMajor);
    case ChordWord::Minor: return UiText(language, Text::WordMinor);
    case ChordWord::Diminished: return UiText(language, Text::WordDiminished);
    case ChordWord::Augmented: return UiText(language, Text::WordAugmented);
    case ChordWord::OverBass: break;  // the bass as spelled: the caller fills in Text::WordOverBass
    case ChordWord::MinorSecond: return UiText(language, Text::WordMinorSecond);
    case ChordWord::MajorSecond: return UiText(language, Text::WordMajorSecond);
    case ChordWord::MinorThird: return UiText(language, Text::WordMinorThird);
    case ChordWord::MajorThird: return UiText(language, Text::WordMajorThird);
    case ChordWord::PerfectFourth: return UiText(language, Text::WordPerfectFourth);
    case ChordWord::Tritone: return UiText(language, Text::WordTritone);
    case ChordWord::MinorSixth: return UiText(language, Text::WordMinorSixth);
    case ChordWord::MajorSixth: return UiText(language, Text::WordMajorSixth);
    case ChordWord::MinorSeventh: return UiText(language, Text::WordMinorSeventh);
    case ChordWord::MajorSeventh: return UiText(language, Text::WordMajorSeventh);
  }
  if (language == Language::Chinese)
    for (const QualityName& name : kChineseQualityNames)
      if (name.english == english) return std::string(name.chinese);
  return std::string(english);
}

// Replaces the first {} only; a later one stays in the text. The value goes in verbatim and is not
// scanned again, so braces inside it are harmless to the result.
std::string FillText(std::string_view text, std::string_view value) {
  const size_t at = text.find("{}");
  // A text without the placeholder is returned whole and the value is dropped. The early return
  // matters: npos + 2 wraps round to 1, so the code below would append the value and then the text
  // again from its second character.
  if (at == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, at));
  // Skips the two characters of the placeholder. With "(Veltrano {})" and "1.2", `at` is 10, the
  // prefix is "(Veltrano " and the rest from 12 is ")", giving "(Veltrano 1.2)". If the text ends
  // in {}, at + 2 equals its length and substr returns an empty view instead of throwing.
  out.append(value).append(text.substr(at + 2));
  return out;
}

std::string KeyLabelText(const KeyInfo* key, Language language, NoteNaming naming) {
  if (key == nullptr) return "";
  return KeyTonicLabel(*key, naming) + " " + UiText(language, key->minor ? Text::KeyMinor : Text::KeyMajor);
}

std::string KeyButtonLabel(const KeyInfo* key, Language language, bool detect, NoteNaming naming) {
  if (detect)
    return key == nullptr ? UiText(language, Text::KeyDetect) : KeyLabelText(key, language, naming) + " " + UiText(language, Text::KeyDetected);
  return key == nullptr ? UiText(language, Text::KeyAuto) : KeyLabelText(key, language, naming);
}

}  // namespace veltrano
