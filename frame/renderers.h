// The pair of renderers a transition contributes to its table record.
#pragma once

#include "frame/host_records.h"

namespace erasefx {

struct RendererPair {
  YuvRenderFn yuv;
  RgbRenderFn rgb;
};

}  // namespace erasefx
