// What the plug-in framework is told about the Veltrano plug-in: a MIDI effect (MIDI in
// and out, no audio) with state, output parameters and a UI embedded in the host's window.
#pragma once

#include "plugin/shared_plugin_info.h"

#define DISTRHO_PLUGIN_NAME "Veltrano"
#define DISTRHO_PLUGIN_URI "urn:veltrano:chord-view"
#define DISTRHO_PLUGIN_CLAP_ID "app.veltrano.chord-view"
#define DISTRHO_PLUGIN_UNIQUE_ID Chrd

#define DISTRHO_PLUGIN_NUM_INPUTS 0
#define DISTRHO_PLUGIN_NUM_OUTPUTS 0
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 1
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT 1

#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:MIDIPlugin"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Analyzer"
#define DISTRHO_PLUGIN_CLAP_FEATURES "note-effect", "analyzer"
