/*
 * Validates the planar frames of a call and turns them into one PlanarFrames record that carries
 * the output's geometry for all nine planes. OpenPlanar runs its checks from cheap to detailed:
 * pointers, then the output's geometry, then the memory each input describes, with a log message
 * if only that last step fails. ClearPlanar works on the filled record, so it needs a successful
 * OpenPlanar first.
 */
#include "frame/planar.h"

#include <algorithm>
#include <cstring>

#include "frame/host_log.h"

namespace erasefx {

namespace {

constexpr const char16_t* kSmallInputFormat =
    u"%ls input frame smaller than output,output:[%d, %d, %d, %d, %d],"
    u"input1:[%d, %d, %d, %d, %d],input2:[%d, %d, %d, %d, %d]  [%ls, %d]";

template <typename Sample>
Plane<Sample> MakePlane(Sample* data, int32_t stride) {
  return Plane<Sample>{data, static_cast<ptrdiff_t>(stride)};
}

bool HasPlanes(const YuvFrame* frame) {
  return frame != nullptr && frame->planeY != nullptr && frame->planeU != nullptr &&
         frame->planeV != nullptr;
}

// The bytes a plane of `rows` rows `stride` apart spans, 0 for a record
// that describes no plane.
int64_t PlaneSpan(int32_t stride, int32_t rows) {
  // A negative stride or row count must become 0 here, or two negatives would multiply to a
  // positive span. The product is taken in 64 bits.
  if (stride <= 0 || rows <= 0) return 0;
  return static_cast<int64_t>(stride) * rows;
}

// Rounds up, so an odd last luma row still has its chroma row: 5 rows give 3, 4 give 2.
int32_t ChromaRows(int32_t height) { return height > 0 ? (height + 1) / 2 : 0; }

// What the output's geometry addresses in an input frame holds there.
bool HoldsOutput(const YuvFrame& out, const YuvFrame& input) {
  const int32_t rows = ChromaRows(out.height), inputRows = ChromaRows(input.height);
  // The V plane is stepped by strideU, or by strideV in Roll; the larger
  // one bounds both.
  const int32_t strideV = std::max(out.strideU, out.strideV);
  // Spans are compared as total bytes, not stride by stride. With strideU 960, strideV 1024 and
  // 1080 rows, the V plane of an input needs 1024 x 540 = 552960 bytes.
  return PlaneSpan(input.strideY, input.height) >=
             PlaneSpan(out.strideY, out.height) &&
         PlaneSpan(input.strideU, inputRows) >= PlaneSpan(out.strideU, rows) &&
         PlaneSpan(input.strideV, inputRows) >= PlaneSpan(strideV, rows);
}

void ReportSmallInput(const char16_t* renderer, const YuvFrame& out,
                      const YuvFrame& from, const YuvFrame& to) {
  // Each frame supplies five numbers in the format's order: width, height, then the Y, U and V
  // strides.
  LogToHost(kRefusalLogLevel, SourcePlace{SourceBaseName(u"" __FILE__), __LINE__},
            kSmallInputFormat, renderer, out.width, out.height, out.strideY,
            out.strideU, out.strideV, from.width, from.height, from.strideY,
            from.strideU, from.strideV, to.width, to.height, to.strideY, to.strideU,
            to.strideV);
}

}  // namespace

bool InputsHoldOutput(const YuvFrame& out, const YuvFrame& from,
                      const YuvFrame& to) {
  return HoldsOutput(out, from) && HoldsOutput(out, to);
}

bool OpenPlanar(const char16_t* renderer, const YuvFrame* out, const YuvFrame* from,
                const YuvFrame* to, const TransParams* params,
                PlanarFrames* frames) {
  if (params == nullptr) return false;
  // Must precede the reads below, which dereference all three records.
  if (!HasPlanes(out) || !HasPlanes(from) || !HasPlanes(to)) return false;
  const int32_t width = out->width;
  const int32_t height = out->height;
  if (width <= 0 || height <= 0) return false;
  if (width > kMaxDimension || height > kMaxDimension) return false;
  // Rounded up like the chroma rows: a width of 5 uses 3 samples, so strideU must be at least 3.
  const int32_t chromaWidth = (width + 1) / 2;
  if (out->strideY < width || out->strideU < chromaWidth) return false;
  if (out->strideV < out->strideU) return false;
  if (!InputsHoldOutput(*out, *from, *to)) {
    ReportSmallInput(renderer, *out, *from, *to);
    return false;
  }

  // Nothing is stored before this point, so a refusal leaves the caller's record as it was.
  frames->width = width;
  frames->height = height;
  frames->chromaWidth = chromaWidth;
  frames->chromaHeight = (height + 1) / 2;
  frames->strideY = out->strideY;
  frames->strideU = out->strideU;
  frames->outY = MakePlane(out->planeY, out->strideY);
  frames->outU = MakePlane(out->planeU, out->strideU);
  frames->outV = MakePlane(out->planeV, out->strideU);
  // The explicit const type makes the input planes read-only; their own strides served only for
  // the size check above.
  frames->fromY = MakePlane<const uint8_t>(from->planeY, out->strideY);
  frames->fromU = MakePlane<const uint8_t>(from->planeU, out->strideU);
  frames->fromV = MakePlane<const uint8_t>(from->planeV, out->strideU);
  frames->toY = MakePlane<const uint8_t>(to->planeY, out->strideY);
  frames->toU = MakePlane<const uint8_t>(to->planeU, out->strideU);
  frames->toV = MakePlane<const uint8_t>(to->planeV, out->strideU);
  return true;
}

void ClearPlanar(const PlanarFrames& frames) {
  // Whole strides are cleared, including the bytes between the picture's width and the next row.
  // The factors are widened first, so the product is formed in size_t.
  const size_t lumaBytes =
      static_cast<size_t>(frames.strideY) * static_cast<size_t>(frames.height);
  const size_t chromaBytes =
      static_cast<size_t>(frames.strideU) * static_cast<size_t>(frames.chromaHeight);
  std::memset(frames.outY.data, kVideoBlackY, lumaBytes);
  std::memset(frames.outU.data, kVideoBlackChroma, chromaBytes);
  std::memset(frames.outV.data, kVideoBlackChroma, chromaBytes);
}

}  // namespace erasefx
