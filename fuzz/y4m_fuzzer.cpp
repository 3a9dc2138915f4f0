// Feeds arbitrary bytes to the host library's y4m reader as a clip and
// reads every frame. A malformed clip must end in the reader's own error,
// never in a crash, a hang, undefined behaviour or unbounded memory.
#include <cstdint>
#include <cstdio>

#include "host_layer/errors.h"
#include "host_layer/y4m.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  std::FILE* clip = fmemopen(const_cast<uint8_t*>(bytes), size, "rb");
  if (clip == nullptr) return 0;
  try {
    erasefx::hosting::Y4mReader reader(clip, "fuzzed clip");
    erasefx::hosting::Yuv420 frame;
    while (reader.Next(frame)) {
    }
  } catch (const erasefx::hosting::Failure&) {
    // The reader's refusal: what a bad clip should get.
  }
  std::fclose(clip);
  return 0;
}
