// The pair of renderers a transition contributes to its table record.
#pragma once

#include "interface/records.h"

namespace erasefx {

struct RendererPair {
  YuvRenderFn planar;  // the record's yuvEntry
  RgbRenderFn packed;  // the record's rgbEntry
};

}  // namespace erasefx
