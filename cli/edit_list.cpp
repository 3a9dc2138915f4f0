/*
 * Turns the splice options into an EditList whose per-clip and per-junction columns line up.
 * EditListOf is the way in: given an edit list file it hands over to ReadEditList, which parses
 * the JSON; otherwise it builds the list from the command line. Both spread options with
 * PerJunction, so n clips come with n - 1 transitions, overlaps, offsets and eases. Malformed
 * input ends in UsageError, a file that cannot be opened in Failure. Times stay text and are not
 * parsed here.
 */
#include "cli/edit_list.h"

#include <cerrno>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "hosting/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// The first line of a message, so every error is one line.
std::string FirstLine(const std::string& text) {
  // Without a newline find returns npos, and substr then keeps the whole text.
  return text.substr(0, text.find('\n'));
}

// One value per junction from an option given once (for all) or once per
// junction.
std::vector<std::string> PerJunction(const std::vector<std::string>& values,
                                     size_t junctions, const std::string& option,
                                     const std::string& fallback) {
  // With three clips there are two junctions: no value gives the fallback twice, one value is
  // repeated twice, two are taken in order, and three are refused.
  if (values.empty()) return std::vector<std::string>(junctions, fallback);
  if (values.size() == 1) return std::vector<std::string>(junctions, values[0]);
  if (values.size() == junctions) return values;
  throw UsageError(option + " is given " + std::to_string(values.size()) +
                   " times for " + std::to_string(junctions) +
                   " junctions: give it once for all, or once per junction");
}

// Lets a list say 45 or "45f" alike by bringing both to text. %.17g keeps a double's full
// precision and prints whole numbers plainly: 45 becomes "45", 1.5 stays "1.5". Booleans, null,
// lists and objects are refused.
std::string JsonText(const nlohmann::json& value, const std::string& where) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.17g", value.get<double>());
    return text;
  }
  throw UsageError(where + " must be a string or a number");
}

// {"clips": [{"file": "a.mp4", "in": "1s", "out": "4s"}, ...],
//  "junctions": [{"transition": "Erase", "duration": "1s", "ease": "linear",
//                 "offset": "2.5s"}, ...]}
// Files are found relative to the edit list's folder.
EditList ReadEditList(const std::string& path, const SpliceOptions& options) {
  std::ifstream file(path);
  if (!file) throw Failure("cannot read " + path + ": " + ErrnoText(errno));
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(file);
  } catch (const nlohmann::json::exception& error) {
    throw UsageError(path + " is not a JSON edit list: " + FirstLine(error.what()));
  }
  // The slash is kept, so "cuts/list.json" gives "cuts/" and a clip name can be appended directly;
  // a bare file name gives "".
  const std::string folder = path.rfind('/') == std::string::npos
                                 ? ""
                                 : path.substr(0, path.rfind('/') + 1);
  // is_object has to be tested first: looking up a key in an array or a number throws a library
  // exception, outside the try above. A missing "clips" reads as null here and fails is_array.
  if (!document.is_object() || !document["clips"].is_array() ||
      document["clips"].size() < 2)
    throw UsageError(path + " needs \"clips\": a list of at least two clips");
  EditList list;
  // Reads one optional member as text. A missing member gives the fallback, while one that is
  // present with a wrong type is an error that names its place in the file.
  const auto field = [&](const nlohmann::json& entry, const char* name,
                         const std::string& where, const std::string& fallback) {
    if (!entry.is_object()) throw UsageError(where + " must be an object");
    return entry.contains(name) ? JsonText(entry[name], where + " \"" + name + "\"")
                                : fallback;
  };
  size_t index = 0;
  for (const nlohmann::json& clip : document["clips"]) {
    const std::string where = path + ": clip " + std::to_string(++index);
    std::string name = field(clip, "file", where, "");
    if (name.empty()) throw UsageError(where + " needs a \"file\"");
    // "-" stands for a stream and a leading slash for an absolute path, so neither gets the folder
    // put in front.
    list.clips.push_back(name == "-" || name[0] == '/' ? name : folder + name);
    list.ins.push_back(field(clip, "in", where, ""));
    list.outs.push_back(field(clip, "out", where, ""));
  }
  const size_t junctions = list.clips.size() - 1;
  const nlohmann::json& given = document.contains("junctions")
                                    ? document["junctions"]
                                    : nlohmann::json::array();
  // Accepted sizes are 0, 1 and one per junction. An empty or absent list leaves everything to the
  // command line's options.
  if (!given.is_array() || (given.size() != junctions && given.size() > 1))
    throw UsageError(path +
                     " needs \"junctions\": one for all, or one per junction (" +
                     std::to_string(junctions) + ")");
  // These are only defaults: a junction's own member wins below. An empty transition or overlap
  // marks a value nobody gave and is caught at the end of the loop.
  const std::vector<std::string> transitions =
      PerJunction(options.transitions, junctions, "--transition", "");
  const std::vector<std::string> overlaps =
      PerJunction(options.overlaps, junctions, "--overlap", "");
  const std::vector<std::string> eases =
      PerJunction(options.eases, junctions, "--ease", "linear");
  for (size_t j = 0; j < junctions; ++j) {
    // A single entry serves all junctions; otherwise entry j belongs to the junction between clips
    // j and j + 1. An empty object makes each field fall back to its default.
    const nlohmann::json entry =
        given.empty() ? nlohmann::json::object() : given[given.size() == 1 ? 0 : j];
    const std::string where = path + ": junction " + std::to_string(j + 1);
    list.transitions.push_back(field(entry, "transition", where, transitions[j]));
    list.overlaps.push_back(field(entry, "duration", where, overlaps[j]));
    list.eases.push_back(field(entry, "ease", where, eases[j]));
    list.offsets.push_back(field(entry, "offset", where, ""));
    if (list.transitions.back().empty() || list.overlaps.back().empty())
      throw UsageError(where +
                       " needs a \"transition\" and a \"duration\" (or give "
                       "--transition and --overlap)");
  }
  return list;
}

}  // namespace

EditList EditListOf(const SpliceOptions& options) {
  if (!options.edl.empty()) {
    // Clips and offsets would compete with the file's own, so they are refused; transitions,
    // overlaps and eases are let through as defaults.
    if (!options.clips.empty() || !options.offsets.empty())
      throw UsageError(
          "--edl gives the clips and offsets; give no clips or --offset "
          "beside it");
    return ReadEditList(options.edl, options);
  }
  if (options.clips.size() < 2)
    throw UsageError("splice joins at least two clips (or give --edl FILE)");
  // Checked before PerJunction, which would otherwise fill in "" for a missing option without
  // complaint. Offsets and eases may be left out.
  if (options.transitions.empty() || options.overlaps.empty())
    throw UsageError("splice needs --transition and --overlap");
  // Cannot wrap below zero, since fewer than two clips were refused above.
  const size_t junctions = options.clips.size() - 1;
  EditList list;
  list.clips = options.clips;
  list.ins.assign(list.clips.size(), "");
  list.outs.assign(list.clips.size(), "");
  list.transitions = PerJunction(options.transitions, junctions, "--transition", "");
  list.overlaps = PerJunction(options.overlaps, junctions, "--overlap", "");
  list.offsets = PerJunction(options.offsets, junctions, "--offset", "");
  list.eases = PerJunction(options.eases, junctions, "--ease", "linear");
  return list;
}

}  // namespace erasefx::cli
