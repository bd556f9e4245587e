// The audio plug-in's UI is the MIDI plug-in's: the same source, built against this
// plug-in's framework description (DistrhoPluginInfo.h of this folder).
#include "plugin/veltrano_plugin_ui.cpp"
