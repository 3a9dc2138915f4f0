// DoorWay's leaf rows: scaled indices and their run breaks in one pass: the indices
// of ScaledIndices (kernels/scaled_index.h) together with the places where they
// change, as FindRunBreaks (kernels/run_breaks.h) finds them. Done in one pass, the
// indices are compared while still in registers and the breaks are written without a
// branch per break, which matters where a row breaks every few lanes at places no
// predictor learns. Every version (kernels/table.h) gives the same indices and
// breaks.
#pragma once

#include <cstdint>

namespace erasefx {

// Room `breaks` needs beyond the count - 1 breaks a row of `count` lanes can
// have: whole groups of lanes are stored at once.
constexpr int32_t kScaledRunsSlack = 8;

// Writes index[i] exactly as ScaledIndices(position, scale, centre, count,
// last, index) does, then, in ascending order, every i from 1 to count - 1 at
// which index[i] != index[i - 1], and returns how many breaks it found. `breaks`
// needs room for count - 1 + kScaledRunsSlack entries; those past the returned count
// are left undefined.
int32_t ScaledIndexRuns(float position, const float* scale, const float* centre,
                        int32_t count, float last, int32_t* index, int32_t* breaks);

// The plain version: the two passes one after the other.
int32_t ScaledIndexRunsPlain(float position, const float* scale, const float* centre,
                             int32_t count, float last, int32_t* index,
                             int32_t* breaks);

}  // namespace erasefx
