/*
 * Turns a transition's stored settings into typed choices, and a progress value into the scene
 * order and eased position for one frame. ParseChoices builds the Choices that StepAt reads. The
 * remaining functions are stateless text conversions from record and ease names to ids and labels.
 */
#include "obs/choices.h"

#include <cctype>

#include "host_layer/errors.h"

namespace erasefx::obs {
namespace {

// The cast is needed because the cctype functions are undefined for negative values, which a plain
// char may hold for bytes above 127.
bool IsUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool IsLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

double AtFraction(const Choices& choices, double t) {
  return choices.direction == Direction::kBackward ? 1.0 - t : t;
}

FrameStep StepAt(const Choices& choices, double t) {
  FrameStep step;
  step.swapped = choices.direction == Direction::kBackward;
  // The reversal comes before the easing: backward at t = 0.25 eases 0.75, which is not 1 minus
  // the eased 0.25.
  step.position = hosting::EaseFraction(choices.ease, AtFraction(choices, t));
  return step;
}

Choices ParseChoices(const std::string& ease, const std::string& direction,
                     const std::string& renderer,
                     std::vector<std::string>* unknown) {
  Choices choices;
  const auto note = [&](const char* key, const std::string& value) {
    // An empty value keeps its default without a note, and a null `unknown` drops the notes.
    if (unknown && !value.empty())
      unknown->push_back(std::string(key) + "=" + value);
  };
  try {
    // When ParseEase throws, the assignment never happens, so the linear default stays.
    if (!ease.empty()) choices.ease = hosting::ParseEase(ease);
  } catch (const hosting::UsageError&) {
    note(kEaseKey, ease);
  }
  if (direction == kBackward) choices.direction = Direction::kBackward;
  else if (direction != kForward) note(kDirectionKey, direction);
  if (renderer == kPlanar) choices.format = hosting::RenderFormat::kPlanar;
  else if (renderer != kPacked) note(kRendererKey, renderer);
  return choices;
}

std::string ReadableName(const std::string& recordName) {
  std::string readable;
  bool wordStart = true;
  for (size_t i = 0; i < recordName.size(); ++i) {
    const char c = recordName[i];
    if (!IsAlnum(c)) {
      wordStart = true;
      continue;
    }
    const char before = i > 0 ? recordName[i - 1] : ' ';
    // A capital after a small letter, or a digit after a letter, starts a
    // word of its own ("DoorWay", "Rect1").
    const bool split = (IsUpper(c) && IsLower(before)) ||
                       (IsDigit(c) && IsAlnum(before) && !IsDigit(before));
    // The space is written only when a next word begins, so leading, trailing and repeated
    // separators leave none behind.
    if ((wordStart || split) && !readable.empty()) readable.push_back(' ');
    readable.push_back(wordStart || split ? static_cast<char>(std::toupper(
                                                static_cast<unsigned char>(c)))
                                          : c);
    wordStart = false;
  }
  return readable;
}

std::string SourceId(const std::string& recordName) {
  std::string id = "erasefx";
  // Starting inside a gap puts the "_" after the prefix. Capitals do not split here, so "DoorWay"
  // gives "erasefx_doorway".
  bool gap = true;
  for (const char c : recordName) {
    if (!IsAlnum(c)) {
      gap = true;
      continue;
    }
    if (gap) id.push_back('_');
    gap = false;
    id.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return id;
}

std::string EaseWord(hosting::Ease ease) {
  // Finds the word by parsing each listed name back; the first match wins.
  for (const std::string& name : hosting::EaseNames())
    if (hosting::ParseEase(name) == ease) return name;
  return "linear";
}

std::string ReadableEase(const std::string& easeName) {
  std::string readable = easeName;
  if (!readable.empty())
    readable[0] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(readable[0])));
  // Only the last hyphen becomes a space; earlier ones stay.
  const size_t last = readable.rfind('-');
  if (last != std::string::npos) readable[last] = ' ';
  return readable;
}

}  // namespace erasefx::obs
