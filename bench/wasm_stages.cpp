// Where the time of the JavaScript package's render() goes inside the
// WebAssembly module: its steps (wasm/picture.h) one by one at the size
// asked for, for each renderer: the block copies of the bands in and out
// ("copies"), the two pictures converted into the renderer's layout ("in"),
// the frame drawn ("draw"), the drawn frame converted back ("out"), and the
// whole sequence as render() runs it ("whole"). Built for the module's
// target only and run in Node's WASI by bench/wasm_render.mjs, beside
// render() itself. Prints one JSON line per renderer, each figure the
// fastest of N runs in milliseconds.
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

// render()'s steps for one renderer on two pictures, as the package takes
// them: each band copied into a block (memcpy, as the package's block copy
// of a band) and converted in, the frame drawn, each band converted out
// into a block and copied into the result.
void Steps(const TransInfo& record, bool planar, int width, int height,
           int repetitions) {
  const std::vector<uint8_t> from = Picture(width, height, 1),
                             to = Picture(width, height, 2);
  std::vector<uint8_t> out(from.size());
  std::vector<uint8_t> work(erasefx::wasm::WorkBytes(planar, width, height));
  const int bandRows = erasefx::wasm::BandRows(width);
  const size_t rowBytes = PackedRowBytes(width);
  std::vector<uint8_t> fromBand(rowBytes * size_t(bandRows)),
      toBand(fromBand.size());
  const auto bands = [&](auto&& step) {
    for (int row = 0; row < height; row += bandRows)
      step(row, std::min(row + bandRows, height), size_t(row) * rowBytes);
  };
  const auto copyIn = [&](int row, int end, size_t at) {
    const size_t bytes = size_t(end - row) * rowBytes;
    std::memcpy(fromBand.data(), from.data() + at, bytes);
    std::memcpy(toBand.data(), to.data() + at, bytes);
  };
  const auto convertIn = [&](int row, int end, size_t) {
    erasefx::wasm::PicturesIn(planar, fromBand.data(), toBand.data(), width, height,
                              row, end, work.data());
  };
  const auto draw = [&] {
    erasefx::wasm::DrawFrame(record, planar, width, height, 0.4, 1, work.data());
  };
  const auto convertOut = [&](int row, int end, size_t) {
    erasefx::wasm::PictureOut(planar, fromBand.data(), width, height, row, end,
                              work.data());
  };
  const auto copyOut = [&](int row, int end, size_t at) {
    std::memcpy(out.data() + at, fromBand.data(), size_t(end - row) * rowBytes);
  };
  const double copies = Fastest(repetitions, [&] {
    bands(copyIn);
    bands(copyOut);
  });
  const double in = Fastest(repetitions, [&] { bands(convertIn); });
  const double renderer = Fastest(repetitions, draw);
  const double back = Fastest(repetitions, [&] { bands(convertOut); });
  const double whole = Fastest(repetitions, [&] {
    bands([&](int row, int end, size_t at) {
      copyIn(row, end, at);
      convertIn(row, end, at);
    });
    draw();
    bands([&](int row, int end, size_t at) {
      convertOut(row, end, at);
      copyOut(row, end, at);
    });
  });
  std::printf(
      "{\"renderer\": \"%s\", \"copies\": %.3f, \"in\": %.3f, \"draw\": %.3f, "
      "\"out\": %.3f, \"whole\": %.3f}\n",
      planar ? "planar" : "packed", copies, in, renderer, back, whole);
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
  Steps(*record, true, width, height, repetitions);
  Steps(*record, false, width, height, repetitions);
  return 0;
}
