// What the plug-in framework is told about the Veltrano Audio plug-in: an analyser on a
// stereo audio track (the sound passes unchanged), with state, output parameters and the
// same UI as the MIDI plug-in, embedded in the host's window.
#pragma once

#define DISTRHO_PLUGIN_BRAND "Veltrano"
#define DISTRHO_PLUGIN_NAME "Veltrano Audio"
#define DISTRHO_PLUGIN_URI "urn:veltrano:chord-view-audio"
#define DISTRHO_PLUGIN_CLAP_ID "app.veltrano.chord-view-audio"
#define DISTRHO_PLUGIN_BRAND_ID Vltr
#define DISTRHO_PLUGIN_UNIQUE_ID ChrA

#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 0
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT 0
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 1
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
// The UI reads the notes the audio side hands over (a lock-free snapshot), in-process.
#define DISTRHO_PLUGIN_WANT_DIRECT_ACCESS 1

#define DISTRHO_PLUGIN_HAS_UI 1
#define DISTRHO_PLUGIN_HAS_EXTERNAL_UI 1
#define DISTRHO_PLUGIN_HAS_EMBED_UI 1
#define DISTRHO_UI_USER_RESIZABLE 1
#define DISTRHO_UI_DEFAULT_WIDTH 920
#define DISTRHO_UI_DEFAULT_HEIGHT 520

#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:AnalyserPlugin"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Analyzer|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "analyzer", "stereo"
