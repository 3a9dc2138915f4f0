/*
 * Compares, merges, prints and turns into ffmpeg arguments a clip's four colour fields, each
 * handled on its own, with an empty string standing for unknown throughout.
 */
#include "cli/colour_tags.h"

#include <utility>

namespace erasefx::cli {

// The range is compared as full or not, so an empty range agrees with "tv" but conflicts with
// "pc", while an empty matrix conflicts with nothing.
bool ColourTags::ConflictsWith(const ColourTags& other) const {
  const auto differ = [](const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && a != b;
  };
  // An unknown range is limited: full-range codes never pass for it.
  return differ(primaries, other.primaries) || differ(transfer, other.transfer) ||
         differ(matrix, other.matrix) || IsFullRange() != other.IsFullRange();
}

// Where both sides know a field this one wins, so the order of a chain of calls matters, and the
// result can mix fields of several clips.
ColourTags ColourTags::Or(const ColourTags& other) const {
  const auto pick = [](const std::string& a, const std::string& b) {
    return a.empty() ? b : a;
  };
  return {pick(primaries, other.primaries), pick(transfer, other.transfer),
          pick(matrix, other.matrix), pick(range, other.range)};
}

// With only the matrix known as bt709 this gives "?/?/bt709/?".
std::string ColourTags::Text() const {
  if (!Known()) return "untagged";
  const auto field = [](const std::string& value) {
    return value.empty() ? std::string("?") : value;
  };
  return field(primaries) + "/" + field(transfer) + "/" + field(matrix) + "/" +
         field(range);
}

void AddColourTags(const ColourTags& colour, std::vector<std::string>& args) {
  const std::pair<const char*, const std::string*> tags[] = {
      {"-color_primaries", &colour.primaries},
      {"-color_trc", &colour.transfer},
      {"-colorspace", &colour.matrix},
      {"-color_range", &colour.range}};
  // Option and value go in as two separate arguments, appended after what the list already holds;
  // an unknown field adds neither.
  for (const auto& [option, value] : tags)
    if (!value->empty()) args.insert(args.end(), {option, *value});
}

}  // namespace erasefx::cli
