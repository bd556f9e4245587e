// What the plug-in framework is told about the Veltrano plug-in: a MIDI effect (MIDI in
// and out, no audio) with state, output parameters and a UI embedded in the host's window.
#pragma once

#define DISTRHO_PLUGIN_BRAND "Veltrano"
#define DISTRHO_PLUGIN_NAME "Veltrano"
#define DISTRHO_PLUGIN_URI "urn:veltrano:chord-view"
#define DISTRHO_PLUGIN_CLAP_ID "app.veltrano.chord-view"
#define DISTRHO_PLUGIN_BRAND_ID Vltr
#define DISTRHO_PLUGIN_UNIQUE_ID Chrd

#define DISTRHO_PLUGIN_NUM_INPUTS 0
#define DISTRHO_PLUGIN_NUM_OUTPUTS 0
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 1
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT 1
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

#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:MIDIPlugin"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Analyzer"
#define DISTRHO_PLUGIN_CLAP_FEATURES "note-effect", "analyzer"
