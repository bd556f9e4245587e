// The strip view: a dark band with tool panel, keyboard panel and chord panel, laid out
// around a keyboard panel 950 DIP wide at scale 1.
#pragma once

#include <optional>

#include "display/draw_context.h"
#include "display/main_view.h"

namespace veltrano {

// Writes stripOffsetX, stripKeyboardScale, stripChordScale and stripChordWidth for a
// window `width` DIP wide.
void ComputeStripLayout(MainView& view, float width);
void RenderStrip(MainView& view, DrawContext& context, float width, float height,
                 const std::optional<ChordResult>& result);
// The tool panel `w` wide from `x`; it records its place in the view for the hit tests.
void DrawToolPanel(MainView& view, DrawContext& context, float x, float w, float height);

}  // namespace veltrano
