// Spreading a packed renderer's pixels over the worker threads of the
// parallel-loop facility. A renderer wraps the three images of a call in
// matrix views, fills a loop body that holds pointers to them plus its
// per-call values, and runs the body over the pixel indices [0, N). Small
// pictures are drawn on the caller's thread instead. Views and body live on
// the renderer's stack: nothing survives the call.
#pragma once

#include <cstdint>

#include "frame/loop_facility.h"
#include "frame/packed.h"

namespace erasefx {

// The three views of a call, built in the order "from", "to", output. Each
// is a header of rows x cols 4-byte pixels over the host's memory with the
// default step (4 x cols bytes per row, continuous); matrix row r is memory
// row r, so row 0 is the bottom of the picture. The views own nothing.
struct PackedViews {
  PackedView from;
  PackedView to;
  PackedView out;

  // All three views take the output's width and height.
  explicit PackedViews(const PackedImages& images);
};

// A header over `bits` without copying it.
PackedView MakePackedView(int32_t rows, int32_t cols, const uint8_t* bits);

// The base of every loop body: the three view pointers come first, the
// transition's per-call values follow in the derived class. The loop only
// reads the body; each index writes only its own output pixel.
class PackedLoopBody : public LoopBody {
 public:
  const PackedView* fromView;
  const PackedView* toView;
  const PackedView* outView;

 protected:
  explicit PackedLoopBody(const PackedViews& views)
      : fromView(&views.from), toView(&views.to), outView(&views.out) {}
};

// Calls draw(y, x0, x1) for each row piece of the pixel indices
// [first, last): memory row y, columns x0 to x1 - 1. A range that starts or
// ends inside a row yields a partial piece there, so exactly the range's
// pixels are drawn, in index order, with one division per range instead of
// one per pixel.
template <typename Draw>
inline void ForEachRowPiece(int32_t first, int32_t last, int32_t cols, Draw&& draw) {
  if (first >= last || cols <= 0) return;
  int32_t y = first / cols;
  int32_t x0 = first - y * cols;
  for (int32_t i = first; i < last; ++y, x0 = 0) {
    const int32_t x1 = (last - i < cols - x0) ? x0 + (last - i) : cols;
    draw(y, x0, x1);
    i += x1 - x0;
  }
}

// The four bytes of pixel (x, y) of a view.
inline uint8_t* ViewPixel(const PackedView& view, int32_t x, int32_t y) {
  return view.data + view.step[0] * static_cast<size_t>(y) +
         static_cast<size_t>(x) * kBytesPerPixel;
}

// Above the threshold the setup of views, body and loop pays off; at or
// below it the renderer draws on the caller's thread.
constexpr bool GoesParallel(int64_t pixelCount, int64_t threshold) {
  return pixelCount > threshold;
}

// Runs `body` over [0, pixelCount) with the library's own split (nstripes
// -1) and returns when every index is done. Returns false, without letting
// the library's error escape, when the loop could not run to its end; the
// output is then incomplete and the caller redraws it.
bool RunPixelLoop(const LoopBody& body, int32_t pixelCount);

// Runs `body` over [0, count) as count stripes of one index each, so that
// each index is a piece of work a worker takes whole. False when the loop
// could not run to its end.
bool RunPieceLoop(const LoopBody& body, int32_t count);

// piece(i) for every i in [0, count), each once, on the workers (and maybe
// the caller's thread) at the same time; for pieces of one picture whose
// results do not depend on the order they are drawn in. Nothing may leave
// a piece: false when the loop could not run to its end.
template <typename Piece>
bool RunPieces(int32_t count, const Piece& piece) {
  class PieceBody : public LoopBody {
   public:
    explicit PieceBody(const Piece& p) : piece_(p) {}
    void operator()(const PixelRange& range) const override {
      for (int32_t i = range.start; i < range.end; ++i) piece_(i);
    }

   private:
    const Piece& piece_;
  };
  return RunPieceLoop(PieceBody(piece), count);
}

// The whole parallel path: views in the order "from", "to", output, a body
// of type Body built from them and the per-call values, the loop over
// [0, pixelCount). False when any of it failed inside the library.
template <typename Body, typename Values>
bool DrawInParallel(const PackedImages& images, const Values& values,
                    int32_t pixelCount) {
  try {
    const PackedViews views(images);
    const Body body(views, values);
    return RunPixelLoop(body, pixelCount);
  } catch (...) {
    return false;
  }
}

}  // namespace erasefx
