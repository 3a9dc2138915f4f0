/*
 * Turns the command line's encoder options into an EncodeSettings and refuses those that would
 * interfere with the streams the command writes. EncoderFor drives the work: SplitArguments cuts
 * the pass-through text into arguments, PassedArguments keeps the permitted option and value
 * pairs, and CheckCrf bounds the quality number. Settings stay text for ffmpeg; the quality is
 * parsed only to be checked. A refusal is a UsageError, thrown before any settings are returned.
 */
#include "cli/encoder_settings.h"

#include <cmath>
#include <cstdlib>

#include "cli/frame_sink.h"
#include "cli/output_file.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// ffmpeg output options that would cut or replace the streams the command
// writes itself: refused, naming what does the job instead.
const char* const kOwnedArguments[] = {"-t",
                                       "-ss",
                                       "-to",
                                       "-sseof",
                                       "-frames",
                                       "-vframes",
                                       "-r",
                                       "-fpsmax",
                                       "-vsync",
                                       "-fps_mode",
                                       "-vf",
                                       "-af",
                                       "-filter",
                                       "-lavfi",
                                       "-filter_complex",
                                       "-map",
                                       "-f",
                                       "-vn",
                                       "-fs",
                                       "-shortest",
                                       "-itsoffset",
                                       "-aframes",
                                       "-s",
                                       "-pix_fmt",
                                       "-aspect",
                                       "-c:v",
                                       "-vcodec",
                                       "-codec:v",
                                       "-c",
                                       "-codec",
                                       "-map_metadata",
                                       "-map_chapters",
                                       "-timecode",
                                       "-top"};

// The encoder options passed on, each taking one value: rates and quality,
// the encoder's own settings, the sound's codec and format, the container's
// flags and tags. `any` options take a stream (-b:v, -b:a); the others are
// given as listed.
struct PassedOption {
  const char* name;
  bool any;
};
// Each option listed must take exactly one value, because PassedArguments consumes the argument
// after it. A flag that takes none would swallow the next option.
const PassedOption kPassedOptions[] = {{"-b", true},
                                       {"-maxrate", true},
                                       {"-minrate", true},
                                       {"-bufsize", true},
                                       {"-q", true},
                                       {"-qscale", true},
                                       {"-profile", true},
                                       {"-tag", true},
                                       {"-g", false},
                                       {"-keyint_min", false},
                                       {"-bf", false},
                                       {"-refs", false},
                                       {"-level", false},
                                       {"-tune", false},
                                       {"-x264-params", false},
                                       {"-x265-params", false},
                                       {"-x264opts", false},
                                       {"-qmin", false},
                                       {"-qmax", false},
                                       {"-qp", false},
                                       {"-cq", false},
                                       {"-deadline", false},
                                       {"-cpu-used", false},
                                       {"-row-mt", false},
                                       {"-lossless", false},
                                       {"-slices", false},
                                       {"-sc_threshold", false},
                                       {"-threads", false},
                                       {"-c:a", false},
                                       {"-codec:a", false},
                                       {"-acodec", false},
                                       {"-ar", false},
                                       {"-ac", false},
                                       {"-aq", false},
                                       {"-movflags", false},
                                       {"-metadata", false},
                                       {"-brand", false},
                                       {"-write_tmcd", false},
                                       {"-cues_to_front", false}};

// "-b:v" splits into "-b" and "v" and passes through its `any` entry; "-b:v:0" leaves the stream
// "v:0" and does not. "-c:a" passes by the whole-text comparison, since it is listed with its
// colon, while "-g:v" fails because "-g" takes no stream.
bool IsPassed(const std::string& argument) {
  const size_t colon = argument.find(':');
  const std::string name = argument.substr(0, colon);
  const std::string stream =
      colon == std::string::npos ? "" : argument.substr(colon + 1);
  for (const PassedOption& option : kPassedOptions) {
    if (argument == option.name) return true;
    if (option.any && name == option.name && (stream == "v" || stream == "a"))
      return true;
  }
  return false;
}

// Builds the list for the refusal message from the table itself, so the two cannot drift apart; an
// `any` option reads "-b[:v|:a]".
std::string PassedList() {
  std::string list;
  for (const PassedOption& option : kPassedOptions)
    list += (list.empty() ? "" : " ") + std::string(option.name) +
            (option.any ? "[:v|:a]" : "");
  return list;
}

// Only encoder options pass, each with its value; an option that would add
// an output, or change the rate, time or streams erasefx writes, is refused.
std::vector<std::string> PassedArguments(const std::vector<std::string>& arguments,
                                         bool& noSound) {
  std::vector<std::string> passed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Handled before the pair logic below, since -an has no value to consume. noSound is only ever
    // set here, not cleared, so the caller must start it at false.
    if (argument == "-an") {
      noSound = true;  // honoured: no sound is written
      continue;
    }
    const std::string name = argument.substr(0, argument.find(':'));
    // An owned option is absent from the passed table and would be refused further down anyway;
    // this loop gives it the message that names the alternative. Comparing the part before the
    // colon catches "-filter:v" through "-filter". The IsPassed test spares "-c:a", whose name
    // part "-c" is owned.
    for (const char* owned : kOwnedArguments)
      if (!IsPassed(argument) && (name == owned || argument == owned))
        throw UsageError(
            "--ffmpeg-output-args " + argument +
            " would change the streams erasefx writes itself (their "
            "length, rate, size, codec, filters or mapping); cut the "
            "clips with --offset or an edit list's in and out points, "
            "convert with --fit or --fps, choose the encoder with --codec");
    // ffmpeg reads a bare word in this position as another output file.
    if (argument.empty() || argument[0] != '-')
      throw UsageError("--ffmpeg-output-args " + argument +
                       " is not an option: erasefx writes one output, -o, and "
                       "passes only encoder options on");
    if (!IsPassed(argument))
      throw UsageError("--ffmpeg-output-args " + argument +
                       " is not an encoder option erasefx passes on (these are: " +
                       PassedList() + ")");
    // Keeps arguments[++i] below within range when the last option stands alone.
    if (i + 1 == arguments.size())
      throw UsageError("--ffmpeg-output-args " + argument + " needs a value");
    // The value is taken as it stands, even with a leading dash, and stepping i past it keeps it
    // from being read as an option.
    passed.insert(passed.end(), {argument, arguments[++i]});
  }
  return passed;
}

// The encoders whose --crf runs from 0 to 51; an encoded output with no
// --codec gets libx264 from ffmpeg in these containers.
int CrfLimit(const std::string& codec, const std::string& out) {
  // "a.mp4" with no codec gives 51, as does libx265 with any output name; "a.webm" with no codec
  // gives -1, meaning no upper bound is checked here.
  const std::string extension = LowerExtension(out);
  const bool x264Default = extension == ".mp4" || extension == ".mkv" ||
                           extension == ".mov" || extension == ".m4v";
  if (codec == "libx264" || codec == "libx265" || (codec.empty() && x264Default))
    return 51;
  return -1;  // the encoder says
}

void CheckCrf(const std::string& crf, const std::string& codec,
              const std::string& out) {
  if (crf.empty()) return;
  char* end = nullptr;
  const double value = std::strtod(crf.c_str(), &end);
  // `end` must reach the end of the text, so "23x" is refused. strtod also accepts "inf" and
  // "nan", which isfinite turns away; a NaN would slip through both comparisons with 0 and the
  // limit.
  if (*end != '\0' || !std::isfinite(value) || value < 0)
    throw UsageError(
        "--crf needs a quality number of 0 or more (libx264: 0 best to "
        "51 worst, 23 by default), not \"" +
        crf + "\"");
  const int limit = CrfLimit(codec, out);
  // 51 itself passes and 51.5 does not. An empty codec can have a limit only through the container
  // default, so naming libx264 in the message is right.
  if (limit > 0 && value > limit)
    throw UsageError("--crf " + crf + " is beyond " +
                     (codec.empty() ? std::string("libx264") : codec) + "'s 0 to " +
                     std::to_string(limit));
}

}  // namespace

// Walks the text once with two pieces of state: the open quote, if any, and whether an argument
// has begun. `-metadata title="My film"` gives `-metadata` and `title=My film`, because quotes are
// dropped and may start in mid-argument. A backslash is an ordinary character.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      // Only the same kind of quote closes it, so "it's" in double quotes keeps its apostrophe.
      if (c == quote) quote = 0;
      else current += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      // Marks an argument as begun even if nothing follows inside the quotes, so "" yields an
      // empty argument instead of vanishing.
      inArgument = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      // In a run of blanks only the first one ends an argument; the others find inArgument false.
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (quote != 0)
    throw UsageError("unclosed quote in --ffmpeg-output-args: " + text);
  // The last argument has no blank after it to push it.
  if (inArgument) args.push_back(current);
  return args;
}

EncodeSettings EncoderFor(const std::string& out, const MediaOptions& media,
                          const ColourTags& colour) {
  EncodeSettings settings;
  settings.codec = media.codec;
  settings.crf = media.crf;
  settings.preset = media.preset;
  // Also sets settings.noSound, through the reference, when -an is among the arguments.
  settings.extraArguments =
      PassedArguments(SplitArguments(media.ffmpegOutputArgs), settings.noSound);
  settings.colour = colour;
  // The range is always said: the codes are in one or the other.
  settings.colour.range = colour.IsFullRange() ? "pc" : "tv";
  // The joined text is empty only if all four options are. Pass-through text of nothing but blanks
  // therefore counts as asked, though it yields no arguments.
  const bool asked =
      !(media.codec + media.crf + media.preset + media.ffmpegOutputArgs).empty();
  if (asked && !FrameSink::IsEncoded(out))
    throw UsageError(
        "--codec, --crf, --preset and --ffmpeg-output-args set ffmpeg's encoder; " +
        out + " is not encoded by ffmpeg (use .mp4, .mkv, .mov...)");
  // Comes after the output test: a quality that reaches this call belongs to an output ffmpeg
  // encodes, which CrfLimit's container default assumes.
  CheckCrf(media.crf, media.codec, out);
  return settings;
}

}  // namespace erasefx::cli
