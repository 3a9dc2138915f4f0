// The tile burst of MoveRect_1 and MoveRect_2, one sample or tile row at a
// time. A burst is its grids, its tile size divisors, its two paths and its
// packed clipping.
#pragma once

#include <cstdint>

#include "interface/records.h"

namespace erasefx::reference {

struct BurstValues {
  int32_t width, height;
  double p, d, f, e, c0, travel, m;
};

struct Burst {
  int32_t widthDivisor, heightDivisor;
  int32_t planarColumns, planarRows;
  int32_t packedColumns, packedRows;
  double (*dstX)(const BurstValues& v, double srcX);
  // For srcX != 0.
  double (*dstY)(const BurstValues& v, double srcX, double srcY, double dstX);
  // The packed scaled size enters the clipping truncated first (MoveRect_1)
  // or unrounded (MoveRect_2).
  bool packedSizeTruncated;
};

double Sigma(double v);  // 1 for v >= 0, else -1
double Tau(double v);    // 1 for v > 0, else -1

void ReferenceBurstPlanar(const Burst& burst, YuvFrame* out, const YuvFrame* from,
                          const YuvFrame* to, const TransParams* params);
void ReferenceBurstPacked(const Burst& burst, ImageHandle out, ImageHandle from,
                          ImageHandle to, const TransParams* params);

}  // namespace erasefx::reference
