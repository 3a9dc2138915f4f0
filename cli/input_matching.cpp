#include "cli/input_matching.h"

#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "host_layer/errors.h"
#include "host_layer/timing.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string RateText(const std::string& rate) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.6g fps (%s)", FramesPerSecond(rate),
                rate.c_str());
  return text;
}

// y4m's "0:0" says nothing of the pixels' shape.
bool KnownAspect(const std::string& aspect) {
  return !aspect.empty() && aspect != "0:0";
}

// The output takes the first clip's pixel shape: a second clip of another
// is shown stretched unless --fit places it, and said.
void NoteAspectChange(const FrameSource& first, const FrameSource& second) {
  const std::string& a = first.stream().aspect;
  const std::string& b = second.stream().aspect;
  if (!first.IsClip() || !second.IsClip() || !KnownAspect(a) || !KnownAspect(b) ||
      SameRate(a, b))
    return;
  // A pixel aspect "w:h" as a number, as y4m writes a rate.
  const bool wider = FramesPerSecond(b) > FramesPerSecond(a);
  Note(second.name() + " has pixels of aspect " + b + ", " + first.name() + " of " +
       a + "; the output takes " + first.name() + "'s, so " + second.name() +
       " shows " + (wider ? "narrower" : "wider") +
       " than it was made; --fit places it by its shape on screen");
}

}  // namespace

Y4mStream OutputStream(const FrameSource& a, const FrameSource& b) {
  Y4mStream stream = a.IsClip() || !b.IsClip() ? a.stream() : b.stream();
  if (a.facts().colour.Or(b.facts().colour).IsFullRange()) stream.range = "FULL";
  return stream;
}

// Rates as y4m writes them, "30:1" and "60:2" alike: compared in lowest
// terms, so no product can overflow.
bool SameRate(const std::string& a, const std::string& b) {
  const auto lowest = [](const std::string& rate) {
    const size_t colon = rate.find(':');
    long long num = std::atoll(rate.substr(0, colon).c_str());
    long long den =
        colon == std::string::npos ? 1 : std::atoll(rate.substr(colon + 1).c_str());
    if (num <= 0 || den <= 0) return std::pair{num, den};
    const long long divisor = std::gcd(num, den);
    return std::pair{num / divisor, den / divisor};
  };
  return lowest(a) == lowest(b);
}

void MatchInputs(const FrameSource& first, std::unique_ptr<FrameSource>& second,
                 const std::string& secondPath, const MediaOptions& media) {
  const Y4mStream& a = first.stream();
  const Y4mStream& b = second->stream();
  const bool bothClips = first.IsClip() && second->IsClip();
  Conversion conversion;
  conversion.aspect = KnownAspect(a.aspect) ? a.aspect : "1:1";
  std::vector<std::string> done;
  // --fit places a clip by its shape on screen: pixels of another shape
  // are a difference to convert even at the same size.
  const bool otherPixels = bothClips && KnownAspect(a.aspect) &&
                           KnownAspect(b.aspect) && !SameRate(a.aspect, b.aspect);
  if (media.fit && otherPixels && a.width == b.width && a.height == b.height)
    done.push_back("scaled by its shape on screen (pixel aspect " + b.aspect +
                   ") to pixels of " + a.aspect + " and padded to " +
                   SizeText(a.width, a.height));
  if (a.width != b.width || a.height != b.height) {
    if (!media.fit)
      throw Failure("the inputs differ in size: " + first.name() + " is " +
                    SizeText(a.width, a.height) + ", " + second->name() + " is " +
                    SizeText(b.width, b.height) +
                    "; --fit scales and pads the second to the first's size");
    if (!second->IsClip()) {
      Note(second->name() + " is scaled and padded to " +
           SizeText(a.width, a.height));
      second = FrameSource::OpenFitted(secondPath, a.width, a.height);
      return;
    }
    done.push_back("scaled and padded to " + SizeText(a.width, a.height) +
                   (otherPixels ? " by its shape on screen (pixel aspect " +
                                      b.aspect + ", the output's " + a.aspect + ")"
                                : ""));
  }
  if (!media.fit) NoteAspectChange(first, *second);
  if (bothClips && !SameRate(a.rate, b.rate)) {
    if (!media.fps)
      throw Failure("the inputs differ in frame rate: " + first.name() + " is " +
                    RateText(a.rate) + ", " + second->name() + " is " +
                    RateText(b.rate) +
                    "; --fps resamples the second to the first's rate");
    conversion.rate = a.rate;
    done.push_back("resampled to " + RateText(a.rate));
  }
  const ColourTags& colourA = first.facts().colour;
  const ColourTags& colourB = second->facts().colour;
  if (bothClips && colourA.ConflictsWith(colourB)) {
    if (!media.fit)
      throw Failure(
          "the inputs differ in colour (primaries/transfer/matrix/range): " +
          first.name() + " is " + colourA.Text() + ", " + second->name() + " is " +
          colourB.Text() + "; --fit converts the second to the first's");
    conversion.colour = colourA;
    // The range is always converted to A's, limited when A does not say.
    conversion.colour.range = colourA.IsFullRange() ? "pc" : "tv";
    done.push_back("converted from " + colourB.Text() + " to " +
                   conversion.colour.Text());
  }
  if (done.empty()) return;
  // The scaler does the size, the pixel shape and the colour together.
  if (a.width != b.width || a.height != b.height || conversion.colour.Known() ||
      (media.fit && otherPixels)) {
    conversion.width = a.width;
    conversion.height = a.height;
  }
  std::string said;
  for (const std::string& step : done) said += (said.empty() ? "" : ", ") + step;
  Note(second->name() + " is " + said);
  second.reset();
  second = FrameSource::OpenConverted(secondPath, conversion);
}

void ChooseColour(const std::vector<FrameSource*>& inputs) {
  ColourTags tags;
  for (const FrameSource* input : inputs) tags = tags.Or(input->facts().colour);
  const ColourMatrix matrix =
      tags.IsBt709() ? ColourMatrix::kBt709 : ColourMatrix::kBt601;
  const ColourRange range =
      tags.IsFullRange() ? ColourRange::kFull : ColourRange::kLimited;
  for (FrameSource* input : inputs) input->UseColour(matrix, range);
}

}  // namespace erasefx::cli
