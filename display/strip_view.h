// The strip view: a dark band with tool panel, keyboard panel and chord panel, laid out
// around a keyboard panel 950 DIP wide at scale 1.
#pragma once

#include "display/draw_context.h"
#include "display/frame.h"
#include "display/main_view.h"

namespace veltrano {

// The band's proportions for a window `width` DIP wide.
struct StripMetrics {
  float offsetX = 0;
  float keyboardScale = 1;
  float chordScale = 1;
  float chordWidth = 760;
  float leftWidthWide = 360;
};
StripMetrics ComputeStripMetrics(float width);
// Draws the band; returns where its tool buttons went.
ViewLayout RenderStrip(const ViewFrame& frame, ViewResources& resources, DrawContext& context, float width,
                       float height);

}  // namespace veltrano
