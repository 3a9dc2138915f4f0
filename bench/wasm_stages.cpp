// Where the time of the JavaScript package's render() goes inside the
// WebAssembly module: the steps of wasm/picture.cpp's RenderRgba one by one
// on two RGBA pictures (the two pictures into the renderer's layout, the
// renderer, its output back to RGBA) and the whole call, for each
// renderer. Built for the module's target only and run in Node's WASI by
// bench/wasm_render.mjs, which adds the JavaScript side (the copies in and
// out). Prints one JSON line per renderer, each figure the fastest of N
// runs in milliseconds.
//
//   node tests/wasm/kernel_levels.mjs build/wasm/bench/wasm_stages.wasm \
//        TRANSITION WIDTH HEIGHT REPETITIONS
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_layer/colour.h"
#include "plugin/exports.h"
#include "tarn_image.h"
#include "wasm/picture.h"

namespace {

using erasefx::TransInfo;
using namespace erasefx::hosting;

template <typename Step>
double Fastest(int repetitions, Step&& step) {
  double best = 1e300;
  for (int r = 0; r < repetitions + 3; ++r) {  // (the first three warm)
    const auto start = std::chrono::steady_clock::now();
    step();
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - start;
    if (r >= 3) best = std::min(best, took.count());
  }
  return best;
}

// An RGBA picture of ramps plus noise, so that no row repeats.
std::vector<uint8_t> Picture(int width, int height, uint32_t seed) {
  std::vector<uint8_t> bytes(4 * size_t(width) * size_t(height));
  for (uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = uint8_t(seed >> 16);
  }
  return bytes;
}

const TransInfo* Find(const std::string& name) {
  for (int i = 0; i < GetTransCount(); ++i) {
    const TransInfo* record = GetTransInfo(i);
    std::string text;
    for (const char16_t* unit = record->name; *unit != 0; ++unit)
      text.push_back(char(*unit));
    if (text == name) return record;
  }
  return nullptr;
}

PixelRows In(const std::vector<uint8_t>& rgba, int width, int height) {
  return PixelRows{rgba.data(), PackedRowBytes(width), width, height, kRgba};
}

MutablePixelRows Out(std::vector<uint8_t>& rgba, int width, int height) {
  return MutablePixelRows{rgba.data(), PackedRowBytes(width), width, height, kRgba};
}

void Planar(const TransInfo& record, int width, int height, int repetitions) {
  const std::vector<uint8_t> from = Picture(width, height, 1), to = Picture(width, height, 2);
  std::vector<uint8_t> out(from.size());
  const size_t frameBytes = Yuv420::ByteCount(width, height);
  std::vector<uint8_t> work(erasefx::wasm::WorkBytes(true, width, height));
  YuvFrame frames[3];
  const int chromaWidth = (width + 1) / 2;
  const size_t luma = size_t(width) * size_t(height);
  const size_t chroma = size_t(chromaWidth) * size_t((height + 1) / 2);
  for (int f = 0; f < 3; ++f) {
    uint8_t* y = work.data() + f * frameBytes;
    frames[f] = PlanarRecord(y, y + luma, y + luma + chroma, width, height, width,
                             chromaWidth, chromaWidth);
  }
  TransParams params{};
  params.duration = 1;
  params.position = 0.4;
  const double in = Fastest(repetitions, [&] {
    ToPlanar(In(from, width, height), frames[0], ColourMatrix::kBt601,
             ColourRange::kLimited);
    ToPlanar(In(to, width, height), frames[1], ColourMatrix::kBt601,
             ColourRange::kLimited);
  });
  const double renderer = Fastest(repetitions, [&] {
    record.yuvEntry(&frames[2], &frames[0], &frames[1], &params);
  });
  const double back = Fastest(repetitions, [&] {
    FromPlanar(frames[2], Out(out, width, height), ColourMatrix::kBt601,
               ColourRange::kLimited);
  });
  const double whole = Fastest(repetitions, [&] {
    erasefx::wasm::RenderRgba(record, true, out.data(), from.data(), to.data(), width,
                              height, 0.4, 1, work.data());
  });
  std::printf(
      "{\"renderer\": \"planar\", \"in\": %.3f, \"renderer_ms\": %.3f, \"back\": %.3f, "
      "\"whole\": %.3f}\n",
      in, renderer, back, whole);
}

void Packed(const TransInfo& record, int width, int height, int repetitions) {
  const std::vector<uint8_t> from = Picture(width, height, 1), to = Picture(width, height, 2);
  std::vector<uint8_t> out(from.size());
  std::vector<uint8_t> work(erasefx::wasm::WorkBytes(false, width, height));
  const size_t rowBytes = PackedRowBytes(width);
  const size_t frameBytes = rowBytes * size_t(height);
  uint8_t* bits[3] = {work.data(), work.data() + frameBytes, work.data() + 2 * frameBytes};
  TransParams params{};
  params.duration = 1;
  params.position = 0.4;
  const double in = Fastest(repetitions, [&] {
    ToPacked(In(from, width, height), bits[0], rowBytes);
    ToPacked(In(to, width, height), bits[1], rowBytes);
  });
  const double renderer = Fastest(repetitions, [&] {
    ImageHandle images[3];
    for (int i = 0; i < 3; ++i) images[i] = ImageWrap(width, height, bits[i], 0);
    record.rgbEntry(images[2], images[0], images[1], &params);
    for (ImageHandle image : images) ImageFree(image);
  });
  const double back = Fastest(repetitions, [&] {
    FromPacked(bits[2], rowBytes, Out(out, width, height));
  });
  const double whole = Fastest(repetitions, [&] {
    erasefx::wasm::RenderRgba(record, false, out.data(), from.data(), to.data(), width,
                              height, 0.4, 1, work.data());
  });
  std::printf(
      "{\"renderer\": \"packed\", \"in\": %.3f, \"renderer_ms\": %.3f, \"back\": %.3f, "
      "\"whole\": %.3f}\n",
      in, renderer, back, whole);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: wasm_stages TRANSITION WIDTH HEIGHT REPETITIONS\n");
    return 2;
  }
  const TransInfo* record = Find(argv[1]);
  if (record == nullptr) {
    std::fprintf(stderr, "wasm_stages: no transition named \"%s\"\n", argv[1]);
    return 2;
  }
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  const int repetitions = std::max(1, std::atoi(argv[4]));
  Planar(*record, width, height, repetitions);
  Packed(*record, width, height, repetitions);
  return 0;
}
