// erasefx: a command-line host for transition libraries. It loads a library
// as an editor would and draws its transitions on pictures and clips.
#include <signal.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/subprocess.h"
#include "host_layer/errors.h"
#include "host_layer/timing.h"
#include "host_layer/vocabulary.h"
#include "qor_logger.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// Every frame read, converted and drawn takes buffers of a few megabytes.
// By default the C library maps each one afresh and unmaps it when it is
// freed, so every frame paid for zeroed pages from the kernel; kept in the
// heap, the buffers of one frame serve the next.
void KeepFrameMemory() {
#if defined(__GLIBC__)
  // Requests below 32 MiB now come from the heap: a 3840x2160 picture of 3 bytes a pixel takes
  // 24,883,200 bytes and stays under the limit, while larger buffers can still be mapped one by
  // one.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // Free memory at the top of the heap goes back to the kernel only beyond 1 GiB; with a low
  // limit, freeing one frame's buffers could hand back the pages the next frame needs.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

// Frames are drawn at most this many at once: far more than any machine has
// cores, and each worker holds up to two frames in flight.
constexpr long long kMostThreads = 1024;

constexpr const char* kColourNote =
    "Colour: pictures and untagged or SD clips are converted to and from YUV 4:2:0 "
    "as\n"
    "BT.601, limited range (Y 16-235, U and V 16-240), each chroma sample from the\n"
    "average colour of its 2x2 block; clips tagged BT.709 (HD) use the BT.709\n"
    "matrix. Packed renderers get 4-byte pixels in the byte order B, G, R, A\n"
    "(alpha 255), stored bottom row first; pictures on disk are upright. Encoded "
    "outputs\n"
    "keep the inputs' colour tags.\n"
    "Sound: an encoded output (mp4, mkv...) gets A's sound, a cross-fade over the\n"
    "transition, then B's; y4m files and pipes carry no sound.\n"
    "Exit codes: 0 success, 1 runtime failure, 2 usage error, 128 + the signal's "
    "number\n"
    "when interrupted (130 SIGINT, 143 SIGTERM, 129 SIGHUP).";

// The easing names for --help.
std::string EaseList() {
  // The separator is chosen while the list is still without the new name, so the first name gets
  // none: two names a and b give "a, b".
  std::string names;
  for (const std::string& name : EaseNames())
    names += (names.empty() ? "" : ", ") + name;
  return names;
}

// Called once for each subcommand with the same CommonOptions, so the values land in one place
// whichever command is given. CLI11 keeps references to the fields, so the struct must live until
// parsing is over.
void AddCommonOptions(CLI::App& command, CommonOptions& common) {
  command.add_option("--plugin", common.plugin,
                     "Transition library to load (default: liberasefx.so installed "
                     "with the command)");
  command.add_flag("-q,--quiet", common.quiet, "No progress bar");
  command.add_flag("-v,--verbose", common.verbose, "Show ffmpeg's own messages");
  command
      .add_option("--threads", common.threads,
                  "Frames drawn at once, and OpenCV's workers (default: every core)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // strtoll leaves `end` at the first character it did not use, so "8x" is refused.
            // Empty text also ends at a terminator and needs its own test. errno is cleared first
            // because strtoll sets it on overflow but never resets it. An empty string returned
            // from the validator means accepted; other text is the error message.
            char* end = nullptr;
            errno = 0;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            const bool whole = !text.empty() && *end == '\0' && errno == 0;
            return whole && value >= 1 && value <= kMostThreads
                       ? std::string()
                       : "must be a whole number from 1 to " +
                             std::to_string(kMostThreads);
          },
          "1 <= N <= " + std::to_string(kMostThreads)));
}

// Shared by render and splice. The encoder settings carry no check here, since which values are
// valid depends on the encoder chosen.
void AddMediaOptions(CLI::App& command, MediaOptions& media) {
  command.add_flag("--fit", media.fit,
                   "Scale and pad the second input to the first's size, and convert "
                   "it to its colour");
  command.add_flag("--fps", media.fps,
                   "Resample the second input to the first's frame rate");
  command.add_option(
      "--codec", media.codec,
      "Video encoder of an encoded output (ffmpeg's name: libx264...)");
  command.add_option("--crf", media.crf,
                     "The encoder's constant quality (libx264: 0-51)");
  command.add_option("--preset", media.preset,
                     "The encoder's speed preset (libx264: ultrafast...veryslow)");
  command.add_option(
      "--ffmpeg-output-args", media.ffmpegOutputArgs,
      "More ffmpeg output options, split at blanks without a shell (\"-b:a 192k\")");
}

// --renderer planar|packed, the names every door uses; --format yuv|rgb is
// the older spelling of the same choice, kept for scripts that use it.
void AddRendererOption(CLI::App& command, RenderFormat& format) {
  // Both spellings write the same `format`, so the option is kept in a variable for the exclusion
  // below: giving both is a usage error instead of the later one winning. The check runs before
  // the callback, so ParseRenderer sees only names found in RendererNames.
  CLI::Option* renderer =
      command
          .add_option_function<std::string>(
              "--renderer",
              [&format](const std::string& name) { format = ParseRenderer(name); },
              "Renderer: planar (YUV 4:2:0, default) or packed (4-byte pixels)")
          ->check(CLI::Validator(
              [](const std::string& name) {
                // (refused in the words every door uses)
                for (const std::string& known : RendererNames())
                  if (name == known) return std::string();
                return RendererRefusal(name);
              },
              "planar|packed"));
  // Only yuv and rgb pass the check, so the names of --renderer are refused here; the second
  // argument of ParseRenderer goes with this older spelling.
  command
      .add_option_function<std::string>(
          "--format",
          [&format](const std::string& name) { format = ParseRenderer(name, true); },
          "The same as --renderer: yuv is planar, rgb is packed")
      ->check(CLI::IsMember({"yuv", "rgb"}))
      ->excludes(renderer);
}

// The first line of a CLI11 message, so every usage error is one line.
std::string FirstLine(const std::string& text) {
  // Without a newline, find returns npos and substr keeps the whole text.
  return text.substr(0, text.find('\n'));
}

// Declares the options, parses the command line into the structs and runs the one command chosen.
// Parse errors are printed and turned into an exit code here; anything thrown later, a UsageError
// included, goes on to main.
int Run(int argc, char** argv) {
  CLI::App app{
      "erasefx: draws the transitions of a transition library on pictures and "
      "clips."};
  app.footer(kColourNote);
  // Exactly one subcommand must be given, so just one of the Run calls at the end is made.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("erasefx ") + ERASEFX_VERSION);

  // The options below are bound to these fields by reference, so the structs have to outlive
  // app.parse. Their initial values are also the defaults, which capture_default_str copies into
  // the help text.
  CommonOptions common;
  ListOptions list;
  RenderOptions render;
  SpliceOptions splice;
  DemoOptions demo;

  CLI::App* listCommand =
      app.add_subcommand("list", "Show every transition of the library");
  AddCommonOptions(*listCommand, common);
  listCommand->add_flag("--json", list.json, "Print JSON for scripts");
  listCommand->add_flag("--long", list.details,
                        "Describe each transition and how its two renderers differ");

  CLI::App* renderCommand =
      app.add_subcommand("render",
                         "Draw a transition between two pictures or clips");
  AddCommonOptions(*renderCommand, common);
  renderCommand
      ->add_option(
          "TRANSITION", render.transition,
          "Name (as stored, or any case with blanks and underscores alike) or index")
      ->required();
  renderCommand
      ->add_option(
          "--from", render.from,
          "Outgoing picture or clip (PNG, JPEG, .y4m, or - for y4m on stdin)")
      ->required();
  renderCommand->add_option("--to", render.to, "Incoming picture or clip")
      ->required();
  renderCommand
      ->add_option("-o,--output", render.out,
                   "A picture for one frame; a pattern (frame-%04d.png) or a clip "
                   "(.y4m, - for stdout, "
                   "other containers through ffmpeg) for many")
      ->required();
  // Kept so that --frames and --time can each exclude it: a single frame at a fraction cannot be
  // combined with either of them.
  CLI::Option* at = renderCommand->add_option(
      "--at", render.at, "Draw one frame at this fraction (0 = from, 1 = to)");
  // Accepts 2 to 16,777,216 frames.
  renderCommand
      ->add_option("--frames", render.frames,
                   "Draw the whole transition in N frames (N >= 2)")
      ->check(CLI::Range(2, 1 << 24))
      ->excludes(at);
  renderCommand
      ->add_option("--time", render.time,
                   "Draw the frame a splice of the two clips shows at this time: "
                   "seconds (2.5 or 2.5s) or frames (75f); needs --overlap, takes "
                   "--offset (default: A's last frames)")
      ->excludes(at);
  renderCommand->add_option("--overlap", render.overlap,
                            "With --time: the splice's transition, frames (45 or "
                            "45f) or seconds (1.5s)");
  renderCommand->add_option("--offset", render.offset,
                            "With --time: where the transition starts in A, "
                            "seconds (2.5 or 2.5s) or frames (75f)");
  // The default is read from render.ease at the moment capture_default_str is called, so a change
  // to the field after this point would not show in the help.
  renderCommand
      ->add_option("--ease", render.ease,
                   "Progress curve of the frames: " + EaseList())
      ->capture_default_str();
  AddRendererOption(*renderCommand, render.format);
  AddMediaOptions(*renderCommand, render.media);

  CLI::App* spliceCommand = app.add_subcommand(
      "splice",
      "Join clips A B [C...] with a transition at each junction, over the outgoing "
      "clip's last (or --offset) and the incoming clip's first frames (y4m, - for "
      "stdin/stdout, other containers through ffmpeg, pictures as stills)");
  AddCommonOptions(*spliceCommand, common);
  // Not marked as required, because an edit list given with --edl can name the clips instead.
  spliceCommand->add_option("CLIPS", splice.clips,
                            "Clips in order (at least two; pictures are stills)");
  spliceCommand->add_option(
      "--edl", splice.edl,
      "Edit list (JSON): the clips with in and out points, and "
      "each junction's transition, duration, ease and offset");
  // An option that fills a list would by default take every value that follows it, so
  // "--transition NAME a.y4m b.y4m" would swallow the clips. With extra arguments off, each use
  // takes one value and is repeated for further junctions. The same holds for --overlap, --offset
  // and --ease below.
  spliceCommand
      ->add_option("--transition", splice.transitions,
                   "Name or index; once for every junction, or once per junction")
      ->allow_extra_args(false);
  spliceCommand
      ->add_option("--overlap", splice.overlaps,
                   "Length of the transition: frames (45 or 45f) or seconds (1.5s, "
                   "the first frame at or after it); once, or once per junction")
      ->allow_extra_args(false);
  spliceCommand
      ->add_option(
          "--offset", splice.offsets,
          "Start the transition here in the outgoing clip: seconds (2.5 or "
          "2.5s, the first frame at or after it) or frames (75f); its frames "
          "after the transition are not shown (default: its last frames); "
          "once, or once per junction")
      ->allow_extra_args(false);
  spliceCommand
      ->add_option("--ease", splice.eases,
                   "Progress curve of the transitions: " + EaseList() +
                       " (default linear); once, or once per junction")
      ->allow_extra_args(false);
  spliceCommand->add_option(
      "--still-duration", splice.stillDuration,
      "Length of a picture given as a clip: seconds (3 or 3s) or frames (75f) "
      "(default: its transitions and a second)");
  spliceCommand->add_flag("--no-audio", splice.noAudio,
                          "Write no sound (y4m files and pipes never carry any)");
  spliceCommand->add_option("-o,--output", splice.out, "Output clip")->required();
  AddRendererOption(*spliceCommand, splice.format);
  AddMediaOptions(*spliceCommand, splice.media);

  CLI::App* demoCommand = app.add_subcommand(
      "demo", "Draw a contact sheet of every transition on built-in pictures");
  AddCommonOptions(*demoCommand, common);
  // Not required, unlike the outputs of render and splice: demo.out starts with a default, which
  // the help shows.
  demoCommand->add_option("-o,--output", demo.out, "Sheet to write (PNG)")
      ->capture_default_str();
  demoCommand->add_option("--pictures", demo.pictures,
                          "Write the two built-in pictures as FOLDER/from.png and "
                          "FOLDER/to.png instead of the sheet");
  demoCommand->add_option("--size", demo.size, "The pictures' size, WIDTHxHEIGHT")
      ->capture_default_str();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version also arrive as a ParseError, with exit code 0; app.exit prints their
    // text and returns that code.
    if (error.get_exit_code() == 0) return app.exit(error);
    std::fprintf(stderr, "erasefx: %s (see erasefx --help)\n",
                 FirstLine(error.what()).c_str());
    // CLI11 has its own number for each kind of error; they are all folded into the one usage code
    // that the help promises.
    return kExitUsage;
  }
  // "nan" and "inf" can parse as floating-point numbers, so they are refused here. Finite
  // fractions outside 0 to 1 pass this test. For the other commands render.at stays empty.
  if (render.at && !std::isfinite(*render.at))
    throw UsageError("--at needs a finite fraction");
  // Must come before the commands run: the log level is read from this setting when an ffmpeg
  // command line is put together.
  SetHelperMessagesShown(common.verbose);

  // A subcommand tests true when it was given. The commands report trouble by throwing, so
  // reaching the return means success.
  if (*listCommand) RunList(common, list);
  if (*renderCommand) RunRender(common, render);
  if (*spliceCommand) RunSplice(common, splice);
  if (*demoCommand) RunDemo(common, demo);
  return kExitSuccess;
}

}  // namespace
}  // namespace erasefx::cli

// Sets up signals, logging and memory, then runs the command and turns whatever it throws into one
// message on stderr and an exit code.
int main(int argc, char** argv) {
  using namespace erasefx::cli;
  // Before any thread: the signals go to the watcher alone.
  InstallInterruptHandling();
  // A closed pipe downstream is a write error to report, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  // The plug-in logs through the host's default logger: ours, on stderr.
  static QorStreamLogger logger(stderr, 0);
  QorSetDefaultLogger(&logger);
  // Done before Run, so that the first frame's buffers are already allocated under these limits.
  KeepFrameMemory();
  try {
    return Run(argc, argv);
  } catch (...) {
    // A child that died of the same signal is no failure to report.
    if (Interrupted()) AwaitInterruptExit();
    // Rethrowing lets the interrupt test above stand once for every kind of exception before they
    // are told apart. The std::exception handler has to stay last: cv::Exception and
    // std::bad_alloc derive from it and would otherwise lose their own messages.
    try {
      throw;
    } catch (const UsageError& error) {
      std::fprintf(stderr, "erasefx: %s\n", error.what());
      return kExitUsage;
    } catch (const Failure& error) {
      std::fprintf(stderr, "erasefx: %s\n", error.what());
      return kExitFailure;
    } catch (const cv::Exception& error) {
      // `err` is OpenCV's bare description, while what() also carries the source position and
      // function; only its first line is kept.
      std::fprintf(stderr, "erasefx: image library error: %s\n",
                   FirstLine(error.err).c_str());
      return kExitFailure;
    } catch (const std::bad_alloc&) {
      // A fixed text: building a message here could need the very memory that has run out.
      std::fprintf(stderr, "erasefx: out of memory\n");
      return kExitFailure;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "erasefx: %s\n", error.what());
      return kExitFailure;
    }
  }
}
