// What both plug-ins tell the plug-in framework alike: state, real-time safety, the UI
// embedded in the host's window, reading the audio side's notes in-process.
#pragma once

#define DISTRHO_PLUGIN_BRAND "Veltrano"
#define DISTRHO_PLUGIN_BRAND_ID Vltr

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
