/*
 * Prints the transitions of the loaded library, either as one JSON object for scripts or as a
 * table for people. RunList loads the library, picks the form and walks the transitions once. The
 * helpers turn text and flags into JSON values, while RunList writes most of the punctuation
 * around them. Notes are looked up by identifier; a transition without them is still listed with
 * its own fields.
 */
#include "cli/commands.h"

#include <cstdio>

#include "cli/drawing_plan.h"
#include "host_layer/catalogue.h"
#include "host_layer/plugin_host.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  // Unsigned matters: as a signed char, a UTF-8 byte such as 0xC3 would be negative and be escaped
  // as a control character.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

const char* JsonBool(bool value) { return value ? "true" : "false"; }

// A transition's traits and sentence, as JSON members.
std::string JsonTraits(const TransitionNotes& notes) {
  return std::string("\"rowOrderFree\": ") + JsonBool(notes.rowOrderFree) +
         ", \"parallelPacked\": " + JsonBool(notes.parallelPacked) +
         ", \"drawsRandom\": " + JsonBool(notes.drawsRandom) +
         ", \"description\": " + JsonString(notes.description);
}

}  // namespace

void RunList(const CommonOptions& common, const ListOptions& options) {
  const PluginLibrary plugin = LoadPlugin(common);
  const auto yesNo = [](bool available) { return available ? "yes" : "no"; };
  if (options.json) {
    std::printf("{\n  \"plugin\": %s,\n  \"category\": %s,\n  \"transitions\": [",
                JsonString(plugin.path()).c_str(),
                JsonString(plugin.category()).c_str());
    // Goes before each entry: a bare newline first, a comma and newline afterwards, so no comma
    // trails the last entry and an empty list is still valid JSON.
    const char* separator = "\n";
    for (const Transition& t : plugin.transitions()) {
      std::printf(
          "%s    {\"index\": %d, \"name\": %s, \"identifier\": %s, \"planar\": %s, "
          "\"packed\": %s",
          separator, t.index, JsonString(t.name).c_str(),
          JsonString(t.identifier).c_str(), JsonBool(t.planar != nullptr),
          JsonBool(t.packed != nullptr));
      // A record of another library has no notes here.
      if (const TransitionNotes* notes = FindNotes(t.identifier)) {
        // The entry's object is still open, so each optional member brings its own leading comma
        // and the brace follows them all.
        std::printf(", %s", JsonTraits(*notes).c_str());
        if (options.details)
          std::printf(", \"renderers\": %s", JsonString(notes->renderers).c_str());
      }
      std::printf("}");
      separator = ",\n";
    }
    std::printf("\n  ]\n}\n");
    return;
  }
  std::printf("%s: category \"%s\", %zu transitions\n", plugin.path().c_str(),
              plugin.category().c_str(), plugin.transitions().size());
  std::printf("%-5s  %-16s  %-36s  %-6s  %-6s\n", "index", "name", "identifier",
              "planar", "packed");
  for (const Transition& t : plugin.transitions()) {
    std::printf("%5d  %-16s  %-36s  %-6s  %-6s\n", t.index, t.name.c_str(),
                t.identifier.c_str(), yesNo(t.planar != nullptr),
                yesNo(t.packed != nullptr));
    if (!options.details) continue;
    // A record of another library has no notes here.
    if (const TransitionNotes* notes = FindNotes(t.identifier)) {
      std::printf("       %s\n       Renderers: %s\n", notes->description,
                  notes->renderers);
    } else {
      std::printf("       (no description: not a transition of this library)\n");
    }
  }
}

}  // namespace erasefx::cli
