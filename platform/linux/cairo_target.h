// The Cairo backend's target and bitmap records, shared by the drawing and window code.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/draw.h"

namespace platform {

struct DrawTarget {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoContext* text = nullptr;
  float dpi = 96;
  int clipDepth = 0;
  bool inFrame = false;
};

}  // namespace platform
