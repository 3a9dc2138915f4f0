#include "mlt/direction.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace erasefx::mlt {
namespace {

// How far an arrangement is from "outgoing ends at `out`, incoming starts
// at `in`": fewer edges exactly in place first, then the frames between the
// nearer edge and its place.
std::pair<int, int64_t> Mismatch(const ClipSpan& outgoing, const ClipSpan& incoming,
                                 int64_t in, int64_t out) {
  const int64_t end = std::llabs(outgoing.last - out);
  const int64_t start = std::llabs(incoming.first - in);
  return {int(end != 0) + int(start != 0), std::min(end, start)};
}

}  // namespace

PlayOrder FindPlayOrder(const std::optional<ClipSpan>& first,
                        const std::optional<ClipSpan>& second, int64_t in,
                        int64_t out) {
  if (!first || !second) return PlayOrder::kAsPlanted;
  const auto planted = Mismatch(*first, *second, in, out);
  const auto exchanged = Mismatch(*second, *first, in, out);
  return exchanged < planted ? PlayOrder::kExchanged : PlayOrder::kAsPlanted;
}

double Progress(int64_t position, int64_t in, int64_t out) {
  if (out <= in) return 1.0;
  const int64_t step = std::clamp(position, in, out) - in;
  return static_cast<double>(step) / static_cast<double>(out - in);
}

}  // namespace erasefx::mlt
