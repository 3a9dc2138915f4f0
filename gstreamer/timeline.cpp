/*
 * Maps a stream time to what is drawn: the first input, the second, or an eased position between
 * them. One path works in nanoseconds; the other counts whole frames and falls back on the first
 * when there are too few to step through.
 */
#include "gstreamer/timeline.h"

#include "host_layer/counts.h"

namespace erasefx::gstreamer {

Moment MomentAt(const Timeline& timeline, uint64_t streamTime) {
  Moment moment;
  if (timeline.duration == 0) {
    moment.show = Moment::Show::kTransition;
    moment.position = hosting::EaseFraction(timeline.ease, timeline.progress);
    return moment;
  }
  // Returning here also keeps the unsigned subtraction below from wrapping.
  if (streamTime < timeline.start) return moment;
  const uint64_t elapsed = streamTime - timeline.start;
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

Moment SequenceMomentAt(const Timeline& timeline, uint64_t streamTime,
                        double framesPerSecond) {
  constexpr double kNanoseconds = 1e9;
  const int64_t frames = hosting::ToCount(static_cast<double>(timeline.duration) /
                                          kNanoseconds * framesPerSecond);
  // A single frame would make the transition's duration, frames - 1, zero.
  if (timeline.duration == 0 || frames < 2) return MomentAt(timeline, streamTime);
  Moment moment;
  if (streamTime < timeline.start) return moment;
  const int64_t step =
      hosting::ToCount(static_cast<double>(streamTime - timeline.start) /
                       kNanoseconds * framesPerSecond);
  // With 1 s at 25 frames per second, step 24 is drawn at the end of a duration of 24, and step 25
  // returns here.
  if (step >= frames) {
    moment.show = Moment::Show::kSecond;
    return moment;
  }
  moment.show = Moment::Show::kTransition;
  moment.duration = static_cast<double>(frames - 1);
  moment.position = hosting::FramePosition(timeline.ease, step, moment.duration);
  return moment;
}

}  // namespace erasefx::gstreamer
