// Push: the "to" frame slides in from the left border and pushes the "from"
// frame out across the right border; both move right together, rigidly.
#pragma once

#include "frame/renderers.h"

void TrPushYUV(YuvFrame* out, const YuvFrame* from, const YuvFrame* to,
               const TransParams* params);
void TrPushRGB(ImageHandle out, ImageHandle from, ImageHandle to,
               const TransParams* params);

namespace erasefx {

inline constexpr RendererPair kPushRenderers{&TrPushYUV, &TrPushRGB};

// The file name part of a source path, as the size-mismatch message names
// it: the part after the last backslash; without one, after the last slash;
// with neither, the whole path.
constexpr const char16_t* SourceBaseName(const char16_t* path) {
  const char16_t* afterBackslash = nullptr;
  const char16_t* afterSlash = nullptr;
  for (const char16_t* c = path; *c != u'\0'; ++c) {
    if (*c == u'\\') afterBackslash = c + 1;
    if (*c == u'/') afterSlash = c + 1;
  }
  if (afterBackslash != nullptr) return afterBackslash;
  if (afterSlash != nullptr) return afterSlash;
  return path;
}

}  // namespace erasefx
