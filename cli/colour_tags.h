// A clip's colour as ffmpeg's tags say it: what is compared between the
// inputs, carried to the output and written on it.
#pragma once

#include <string>
#include <vector>

namespace erasefx::cli {

// A clip's colour description as ffmpeg names it ("bt709", "tv"); an empty
// field is unknown.
struct ColourTags {
  std::string primaries;
  std::string transfer;
  std::string matrix;
  std::string range;

  bool Known() const { return !(primaries + transfer + matrix + range).empty(); }
  // Two descriptions conflict when a field is known in both and differs.
  bool ConflictsWith(const ColourTags& other) const;
  // Each field from this one where known, else from `other`.
  ColourTags Or(const ColourTags& other) const;
  // "bt709/bt709/bt709/tv" (primaries/transfer/matrix/range), "untagged".
  std::string Text() const;
  // HD material: the BT.709 matrix.
  bool IsBt709() const { return matrix == "bt709"; }
  // Codes from 0 to 255 (JPEG, yuvj420p); an unknown range is limited.
  bool IsFullRange() const { return range == "pc"; }
};

// The ffmpeg output options that write the known tags on an encoded file.
void AddColourTags(const ColourTags& colour, std::vector<std::string>& args);

}  // namespace erasefx::cli
