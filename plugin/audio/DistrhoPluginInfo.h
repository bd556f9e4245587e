// What the plug-in framework is told about the Veltrano Audio plug-in: an analyser on a
// stereo audio track (the sound passes unchanged), with state, output parameters and the
// same UI as the MIDI plug-in, embedded in the host's window.
#pragma once

#include "plugin/shared_plugin_info.h"

#define DISTRHO_PLUGIN_NAME "Veltrano Audio"
#define DISTRHO_PLUGIN_URI "urn:veltrano:chord-view-audio"
#define DISTRHO_PLUGIN_CLAP_ID "app.veltrano.chord-view-audio"
#define DISTRHO_PLUGIN_UNIQUE_ID ChrA

#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 0
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT 0

#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:AnalyserPlugin"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Analyzer|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "analyzer", "stereo"
