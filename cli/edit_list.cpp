/*
 * Turns either a JSON edit list or the command line's clip and junction options into one EditList
 * of parallel text vectors. EditListOf chooses the source. For a file, ReadEditList parses the
 * document, wraps its objects in Entry, which refuses unknown keys, and takes the command line's
 * junction options for values a junction leaves out. PerJunction spreads an option over the
 * junctions, one fewer than the clips. Times and transition names are not interpreted here: they
 * stay text, stored beside the names that messages use for them.
 */
#include "cli/edit_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// The first line of a message, so every error is one line.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// One value per junction from an option given once (for all) or once per
// junction.
std::vector<std::string> PerJunction(const std::vector<std::string>& values,
                                     size_t junctions, const std::string& option,
                                     const std::string& fallback) {
  // With three junctions, no value gives the fallback three times, one value is repeated three
  // times, three are taken in order, and two are refused.
  if (values.empty()) return std::vector<std::string>(junctions, fallback);
  if (values.size() == 1) return std::vector<std::string>(junctions, values[0]);
  if (values.size() == junctions) return values;
  throw UsageError(option + " is given " + std::to_string(values.size()) +
                   " times for " + std::to_string(junctions) +
                   " junctions: give it once for all, or once per junction");
}

std::string JsonText(const nlohmann::json& value, const std::string& where) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) {
    char text[64];
    // Seventeen significant digits let a double survive the trip through text. 2.5 becomes "2.5"
    // and 4 becomes "4", but 0.1 becomes "0.10000000000000001".
    std::snprintf(text, sizeof(text), "%.17g", value.get<double>());
    return text;
  }
  throw UsageError(where + " must be a string or a number");
}

// An entry of the list: an object whose keys are all known, read value by
// value. `place` is the entry's place in the list ("clips[0]").
class Entry {
 public:
  // The checks run in the constructor, so an Entry that exists is known to wrap an object with no
  // key outside `keys`. Place and Name are already usable in its messages because the members are
  // initialised first.
  Entry(const nlohmann::json& json, std::string path, std::string place,
        const char* what, std::vector<std::string> keys)
      : json_(json), path_(std::move(path)), place_(std::move(place)) {
    if (!json_.is_object())
      throw UsageError(Place() + " must be an object (" + what + ")");
    std::string known;
    for (const std::string& key : keys)
      known += (known.empty() ? "" : ", ") + ("\"" + key + "\"");
    for (const auto& item : json_.items())
      if (std::find(keys.begin(), keys.end(), item.key()) == keys.end())
        throw UsageError(Name(item.key()) + " is not a key of " + what +
                         " (it takes " + known + ")");
  }
  // "list.json: clips[0]", the entry's name in messages.
  std::string Place() const {
    return place_.empty() ? path_ : path_ + ": " + place_;
  }
  // "list.json: clips[0].out", the value's name in messages.
  std::string Name(const std::string& key) const {
    // The top entry has an empty place, so its key follows the path directly, as in "list.json:
    // clips".
    return path_ + ": " + place_ + (place_.empty() ? "" : ".") + key;
  }
  std::string Text(const std::string& key, const std::string& fallback) const {
    // The fallback serves only an absent key; a value written as "" stays "". The contains test
    // must come first, because operator[] on a const object may not be given a missing key.
    return json_.contains(key) ? JsonText(json_[key], Name(key)) : fallback;
  }

 private:
  // Held by reference: the JSON value must outlive the Entry.
  const nlohmann::json& json_;
  std::string path_;
  std::string place_;
};

// {"clips": [{"file": "a.mp4", "in": "1s", "out": "4s"}, ...],
//  "junctions": [{"transition": "Erase", "duration": "1s", "ease": "linear",
//                 "offset": "2.5s"}, ...]}
// Files are found relative to the edit list's folder. Every key is known
// or refused: a misspelt one would otherwise be dropped without a word.
EditList ReadEditList(const std::string& path, const SpliceOptions& options) {
  std::ifstream file(path);
  if (!file) throw Failure("cannot read " + path + ": " + ErrnoText(errno));
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(file);
  } catch (const nlohmann::json::exception& error) {
    throw UsageError(path + " is not a JSON edit list: " + FirstLine(error.what()));
  }
  // Keeps the trailing slash, so a name can be appended as it is: "cuts/list.json" gives "cuts/",
  // and a bare "list.json" gives "".
  const std::string folder = path.rfind('/') == std::string::npos
                                 ? ""
                                 : path.substr(0, path.rfind('/') + 1);
  // Building this Entry is itself the check: it refuses a document that is not an object or that
  // has a top-level key other than these two.
  const Entry top(document, path, "", "an edit list", {"clips", "junctions"});
  if (!document.contains("clips") || !document["clips"].is_array() ||
      document["clips"].size() < 2)
    throw UsageError(path + " needs \"clips\": a list of at least two clips");
  EditList list;
  size_t index = 0;
  for (const nlohmann::json& json : document["clips"]) {
    const Entry clip(json, path, "clips[" + std::to_string(index++) + "]", "a clip",
                     {"file", "in", "out"});
    const std::string name = clip.Text("file", "");
    // Text returns "" both for an absent key and for an empty string, so this one test refuses
    // both.
    if (name.empty()) throw UsageError(clip.Name("file") + " is missing");
    if (name.find('\0') != std::string::npos)
      throw UsageError(clip.Name("file") +
                       " holds a NUL character, which no file name can");
    // "-" and absolute paths pass unchanged; for "cuts/list.json", "a.mp4" becomes "cuts/a.mp4".
    list.clips.push_back(name == "-" || name[0] == '/' ? name : folder + name);
    list.ins.push_back(clip.Text("in", ""));
    list.outs.push_back(clip.Text("out", ""));
    list.inNames.push_back(clip.Name("in"));
    list.outNames.push_back(clip.Name("out"));
  }
  const size_t junctions = list.clips.size() - 1;
  // A named array rather than a temporary, so `given` can refer to it for the rest of the function
  // when the list has no "junctions".
  const nlohmann::json none = nlohmann::json::array();
  const nlohmann::json& given =
      document.contains("junctions") ? document["junctions"] : none;
  // With three junctions, a list of none, one or three passes and a list of two is refused. An
  // empty list acts like an absent one: the command line supplies the values.
  if (!given.is_array() || (given.size() != junctions && given.size() > 1))
    throw UsageError(
        path + ": \"junctions\" needs one junction for all, or one per junction (" +
        std::to_string(junctions) + ")");
  // Spread before the junctions are read, so a wrong number of --transition, --overlap or --ease
  // is refused even where the list gives its own values.
  const std::vector<std::string> transitions =
      PerJunction(options.transitions, junctions, "--transition", "");
  const std::vector<std::string> overlaps =
      PerJunction(options.overlaps, junctions, "--overlap", "");
  const std::vector<std::string> eases =
      PerJunction(options.eases, junctions, "--ease", "linear");
  // Must live outside the loop's Entry, which keeps only a reference to it.
  const nlohmann::json empty = nlohmann::json::object();
  for (size_t j = 0; j < junctions; ++j) {
    // A single listed junction serves every j, so messages name junctions[0] each time. With an
    // empty list `at` is just j and `given` is not indexed.
    const size_t at = given.size() == 1 ? 0 : j;
    const Entry junction(given.empty() ? empty : given[at], path,
                         "junctions[" + std::to_string(at) + "]", "a junction",
                         {"transition", "duration", "ease", "offset"});
    list.transitions.push_back(junction.Text("transition", transitions[j]));
    list.overlaps.push_back(junction.Text("duration", overlaps[j]));
    list.eases.push_back(junction.Text("ease", eases[j]));
    list.offsets.push_back(junction.Text("offset", ""));
    // A value's recorded name follows its source: the list's key where it was given, otherwise the
    // option, or "" for transitions and eases. `listed` is tested first because given[at] does not
    // exist in an empty list.
    const bool listed = !given.empty();
    list.overlapNames.push_back(listed && given[at].contains("duration")
                                    ? junction.Name("duration")
                                    : "--overlap");
    list.offsetNames.push_back(junction.Name("offset"));
    list.transitionNames.push_back(listed && given[at].contains("transition")
                                       ? junction.Name("transition")
                                       : "");
    list.easeNames.push_back(
        listed && given[at].contains("ease") ? junction.Name("ease") : "");
    // Tested after list and options are merged, so either source can supply each value. The
    // message counts from 1 when no junction was listed.
    if (list.transitions.back().empty() || list.overlaps.back().empty())
      throw UsageError((listed ? junction.Place()
                               : path + ": junction " + std::to_string(j + 1)) +
                       " needs a \"transition\" and a \"duration\" (or give "
                       "--transition and --overlap)");
  }
  return list;
}

}  // namespace

EditList EditListOf(const SpliceOptions& options) {
  if (!options.edl.empty()) {
    // Only clips and offsets clash with --edl; --transition, --overlap and --ease remain allowed
    // as defaults.
    if (!options.clips.empty() || !options.offsets.empty())
      throw UsageError(
          "--edl gives the clips and offsets; give no clips or --offset "
          "beside it");
    return ReadEditList(options.edl, options);
  }
  if (options.clips.size() < 2)
    throw UsageError("splice joins at least two clips (or give --edl FILE)");
  // Refused here, so PerJunction's "" fallback is not reached for these two below.
  if (options.transitions.empty() || options.overlaps.empty())
    throw UsageError("splice needs --transition and --overlap");
  const size_t junctions = options.clips.size() - 1;
  EditList list;
  list.clips = options.clips;
  list.ins.assign(list.clips.size(), "");
  list.outs.assign(list.clips.size(), "");
  list.transitions = PerJunction(options.transitions, junctions, "--transition", "");
  list.overlaps = PerJunction(options.overlaps, junctions, "--overlap", "");
  list.offsets = PerJunction(options.offsets, junctions, "--offset", "");
  list.eases = PerJunction(options.eases, junctions, "--ease", "linear");
  // No in or out points come from the command line, but the name vectors keep one entry per clip
  // so that one index fits them all.
  list.inNames.assign(list.clips.size(), "\"in\"");
  list.outNames.assign(list.clips.size(), "\"out\"");
  list.overlapNames.assign(junctions, "--overlap");
  list.offsetNames.assign(junctions, "--offset");
  // An empty name makes NamedValue rethrow the message unchanged.
  list.transitionNames.assign(junctions, "");
  list.easeNames.assign(junctions, "");
  return list;
}

}  // namespace erasefx::cli
