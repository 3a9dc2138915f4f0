#include "mlt/timeline.h"

namespace erasefx::mlt {
namespace {

// A track tractor inside a tractor is looked into this deep at most.
constexpr int kMaxDepth = 4;

std::optional<ClipSpan> SpanOn(mlt_producer track, mlt_position position, int depth);

// The clip a playlist plays at `position`, unless it is a blank.
std::optional<ClipSpan> PlaylistSpan(mlt_playlist playlist, mlt_position position) {
  const int index = mlt_playlist_get_clip_index_at(playlist, position);
  if (index < 0 || index >= mlt_playlist_count(playlist) ||
      mlt_playlist_is_blank(playlist, index))
    return std::nullopt;
  mlt_playlist_clip_info info;
  if (mlt_playlist_get_clip_info(playlist, &info, index) != 0 ||
      info.frame_count <= 0)
    return std::nullopt;
  return ClipSpan{info.start, int64_t(info.start) + info.frame_count - 1};
}

// The clip the first of a tractor's tracks that shows one plays (a track of
// two playlists shows one clip but during its own mixes).
std::optional<ClipSpan> TractorSpan(mlt_producer tractor, mlt_position position,
                                    int depth) {
  auto multitrack = static_cast<mlt_multitrack>(
      mlt_properties_get_data(MLT_PRODUCER_PROPERTIES(tractor), "multitrack",
                              nullptr));
  if (multitrack == nullptr) return std::nullopt;
  for (int i = 0; i < mlt_multitrack_count(multitrack); ++i) {
    if (auto span = SpanOn(mlt_multitrack_track(multitrack, i), position, depth + 1))
      return span;
  }
  return std::nullopt;
}

std::optional<ClipSpan> SpanOn(mlt_producer track, mlt_position position,
                               int depth) {
  if (track == nullptr || depth > kMaxDepth) return std::nullopt;
  // A cut of a playlist or tractor plays it from the cut's in point.
  mlt_position offset = 0;
  if (mlt_producer_is_cut(track)) {
    offset = mlt_producer_get_in(track);
    track = mlt_producer_cut_parent(track);
  }
  std::optional<ClipSpan> span;
  switch (mlt_service_identify(MLT_PRODUCER_SERVICE(track))) {
    case mlt_service_playlist_type:
      span = PlaylistSpan(static_cast<mlt_playlist>(
                              mlt_properties_get_data(MLT_PRODUCER_PROPERTIES(track),
                                                      "playlist", nullptr)),
                          position + offset);
      break;
    case mlt_service_tractor_type:
      span = TractorSpan(track, position + offset, depth);
      break;
    default: break;
  }
  if (span) {
    span->first -= offset;
    span->last -= offset;
  }
  return span;
}

// The multitrack the transition draws its frames from: the service it is
// connected to, past the filters and transitions planted before it.
mlt_multitrack ConnectedTracks(mlt_transition transition) {
  mlt_service service = mlt_service_producer(MLT_TRANSITION_SERVICE(transition));
  for (int hops = 0; service != nullptr && hops < 1000; ++hops) {
    const mlt_service_type type = mlt_service_identify(service);
    if (type == mlt_service_multitrack_type)
      return static_cast<mlt_multitrack>(
          mlt_properties_get_data(MLT_SERVICE_PROPERTIES(service), "multitrack",
                                  nullptr));
    if (type != mlt_service_transition_type && type != mlt_service_filter_type)
      return nullptr;
    service = mlt_service_producer(service);
  }
  return nullptr;
}

}  // namespace

InputSpans FindInputSpans(mlt_transition transition, mlt_position position) {
  InputSpans spans;
  mlt_multitrack tracks = ConnectedTracks(transition);
  if (tracks == nullptr) return spans;
  const int count = mlt_multitrack_count(tracks);
  const int a = mlt_transition_get_a_track(transition);
  const int b = mlt_transition_get_b_track(transition);
  if (a >= 0 && a < count)
    spans.first = SpanOn(mlt_multitrack_track(tracks, a), position, 0);
  if (b >= 0 && b < count)
    spans.second = SpanOn(mlt_multitrack_track(tracks, b), position, 0);
  return spans;
}

}  // namespace erasefx::mlt
