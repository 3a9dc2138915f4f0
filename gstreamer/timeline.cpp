/*
 * Maps a stream time to the input to show or to an eased transition position, without keeping any
 * state.
 */
#include "gstreamer/timeline.h"

namespace erasefx::gstreamer {

Moment MomentAt(const Timeline& timeline, uint64_t streamTime) {
  Moment moment;
  if (timeline.duration == 0) {
    moment.show = Moment::Show::kTransition;
    moment.position = hosting::EaseFraction(timeline.ease, timeline.progress);
    return moment;
  }
  // Tested before the unsigned subtraction, which would otherwise wrap to a huge elapsed time.
  if (streamTime < timeline.start) return moment;
  const uint64_t elapsed = streamTime - timeline.start;
  // The end is exclusive: with start 2 s and duration 1 s, 2.5 s gives 0.5 before easing and 3 s
  // shows the second input.
  if (elapsed >= timeline.duration) {
    moment.show = Moment::Show::kSecond;
    return moment;
  }
  // Both below 2^53 ns (104 days), so the quotient is the nearest double.
  const double fraction =
      static_cast<double>(elapsed) / static_cast<double>(timeline.duration);
  moment.show = Moment::Show::kTransition;
  moment.position = hosting::EaseFraction(timeline.ease, fraction);
  return moment;
}

}  // namespace erasefx::gstreamer
