#include "cli/media.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli/output_file.h"
#include "cli/subprocess.h"
#include "host_layer/counts.h"
#include "host_layer/crossfade.h"
#include "host_layer/errors.h"
#include "host_layer/timing.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

// IsStillName compares these with the result of LowerExtension, so an entry is written in lower
// case with its dot.
const char* const kStillExtensions[] = {".png", ".jpg",  ".jpeg", ".bmp",
                                        ".tif", ".tiff", ".webp", ".ppm",
                                        ".pgm", ".pnm",  ".jp2"};

// forWhat opens the sentence of the error, as in "reading a.mp4 needs the ffmpeg program". Both
// ffmpeg classes call this before they start a child or create an output.
std::string FfmpegPath(const std::string& forWhat) {
  const std::string ffmpeg = FindProgram("ffmpeg");
  if (ffmpeg.empty())
    throw Failure(
        forWhat +
        " needs the ffmpeg program, which is not installed (not found on PATH); "
        "use .y4m clips or images instead");
  return ffmpeg;
}

const char* HelperLogLevel() { return HelperMessagesShown() ? "info" : "error"; }

// A summary ffmpeg prints after the line that says what went wrong.
bool IsGenericMessage(const std::string& line) {
  // rfind with position 0 can match only at the front, so these are "starts with" tests. Empty
  // lines count as generic so that a blank last line does not replace the reason found before it.
  return line.rfind("Error initializing output stream", 0) == 0 ||
         line.rfind("Conversion failed", 0) == 0 || line.empty();
}

// ffmpeg's own reason for a failure: its last line that is not a generic
// summary, without the "[libx264 @ 0x...] " of the part that wrote it.
std::string ReasonLine(const ChildProcess& child) {
  std::istringstream lines(child.Messages());
  std::string line, reason;
  // Each useful line overwrites the one before, which leaves the last of them.
  while (std::getline(lines, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!IsGenericMessage(line)) reason = line;
  }
  // When ffmpeg printed nothing but summaries, a summary still says more than no reason.
  if (reason.empty()) reason = child.LastMessage();
  const size_t part = reason.find(" @ 0x");
  // "[libx264 @ 0x55d0] broken ffmpeg rate control" becomes "broken ffmpeg rate control". A line
  // that opens with a bracket but has no address in it is kept whole.
  if (reason.rfind('[', 0) == 0 && part != std::string::npos) {
    const size_t close = reason.find("] ", part);
    if (close != std::string::npos) reason = reason.substr(close + 2);
  }
  return reason;
}

// ffmpeg's word on a failure, naming the output as the user gave it: the
// temporary files it was given (`hidden`, `alsoHidden`) become `shown`.
std::string HelperReason(const ChildProcess& child, const std::string& hidden,
                         const std::string& shown,
                         const std::string& alsoHidden = "") {
  std::string reason = ReasonLine(child);
  for (const std::string& name : {hidden, alsoHidden})
    for (size_t at; !name.empty() && (at = reason.find(name)) != std::string::npos;)
      reason.replace(at, name.size(), shown);
  return reason.empty() ? "" : ": " + reason;
}

// Asked before a file is handed to OpenCV or ffmpeg, so that a missing or forbidden file is
// reported with the system's reason rather than as a decoding failure.
void RequireReadable(const std::string& path) {
  if (access(path.c_str(), R_OK) != 0)
    throw Failure("cannot read " + path + ": " + ErrnoText(errno));
}

// ffprobe prints a placeholder word for a value it lacks; here that turns into the empty string,
// which stands for "not known" in the facts and colour tags.
std::string Known(const std::string& value) {
  return value == "unknown" || value == "unspecified" || value == "N/A" ? "" : value;
}

// -1 means no usable number: "250" gives 250, while "", "N/A", "25x" and "-3" give -1.
int64_t WholeNumber(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' || value < 0 ? -1 : value;
}

// "30000/1001" or "30000:1001" as a double; 0 when not a rate.
double RateValue(const std::string& rate) {
  // "30000/1001" gives about 29.97. "0/0" gives 0 because both halves must be positive, which also
  // rules out a division by zero, and a bare "25" gives 0 for want of a separator.
  const size_t split = rate.find_first_of("/:");
  if (split == std::string::npos) return 0;
  const double num = std::atof(rate.substr(0, split).c_str());
  const double den = std::atof(rate.substr(split + 1).c_str());
  return num > 0 && den > 0 ? num / den : 0;
}

// Reads until the child closes its end. Callers do this before Finish, since a child with more to
// say than the pipe holds would block on its writing.
std::string ReadAll(ChildProcess& child) {
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), child.stream())) > 0)
    text.append(buffer, got);
  return text;
}

// ffprobe's description of the first video and the first audio stream.
// Without ffprobe nothing is known beyond what the frames themselves show.
ClipFacts Probe(const std::string& path) {
  ClipFacts facts;
  facts.pixelFormat.clear();
  const std::string ffprobe = FindProgram("ffprobe");
  if (ffprobe.empty()) return facts;
  ChildProcess child(
      {ffprobe, "-v", "error", "-show_entries",
       "stream=codec_type,codec_name,pix_fmt,r_frame_rate,avg_frame_rate,nb_frames,"
       "duration,start_time,field_order,color_range,color_space,color_transfer,"
       "color_primaries,sample_aspect_ratio,sample_rate,channels,channel_layout:"
       "stream_side_data=rotation:format=duration",
       "-of", "default=nw=0", path},
      ChildProcess::Pipe::kFromChild);
  const std::string text = ReadAll(child);
  if (!child.Finish()) return facts;
  facts.probed = true;

  std::istringstream lines(text);
  std::string line, section;
  std::map<std::string, std::string> fields;
  bool video = false;
  double rate = 0, videoSeconds = -1, fileSeconds = -1;
  double videoStart = 0, soundStart = 0;
  while (std::getline(lines, line)) {
    // A stream's side data (its rotation) is a section within it.
    if (line == "[SIDE_DATA]" || line == "[/SIDE_DATA]") continue;
    if (line.size() > 2 && line[0] == '[' && line[1] != '/') {
      section = line;
      fields.clear();
      continue;
    }
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      fields[line.substr(0, equals)] = line.substr(equals + 1);
      continue;
    }
    if (line == "[/FORMAT]" && Known(fields["duration"]) != "")
      fileSeconds = std::atof(fields["duration"].c_str());
    if (line != "[/STREAM]") continue;
    // Only the first stream of each kind counts: the one ffmpeg picks.
    if (fields["codec_type"] == "video" && !video) {
      video = true;
      facts.pixelFormat = fields["pix_fmt"];
      facts.colour = {Known(fields["color_primaries"]),
                      Known(fields["color_transfer"]), Known(fields["color_space"]),
                      Known(fields["color_range"])};
      rate = RateValue(fields["r_frame_rate"]);
      facts.codec = fields["codec_name"];
      facts.averageRate = RateValue(fields["avg_frame_rate"]);
      facts.rate = rate;
      facts.rotation = static_cast<int>(std::atof(fields["rotation"].c_str()));
      facts.frames = WholeNumber(fields["nb_frames"]);
      facts.framesExact = facts.frames > 0;
      if (Known(fields["duration"]) != "")
        videoSeconds = std::atof(fields["duration"].c_str());
      videoStart = std::atof(Known(fields["start_time"]).c_str());
      const std::string aspect = Known(fields["sample_aspect_ratio"]);
      if (aspect != "0:1") facts.aspect = aspect;
    }
    if (fields["codec_type"] == "audio" && !facts.audio) {
      facts.audio = true;
      facts.sampleRate = static_cast<int>(WholeNumber(fields["sample_rate"]));
      facts.channels = static_cast<int>(WholeNumber(fields["channels"]));
      facts.channelLayout = Known(fields["channel_layout"]);
      soundStart = std::atof(Known(fields["start_time"]).c_str());
    }
  }
  facts.video = video;
  if (facts.audio && video) facts.soundLead = soundStart - videoStart;
  // A clip whose rate varies is decoded at a constant one, with frames
  // repeated or dropped: its stored count is not what is read.
  if (facts.VariesInRate()) {
    facts.frames = -1;
    facts.framesExact = false;
  }
  if (facts.frames <= 0) {
    const double seconds = videoSeconds > 0 ? videoSeconds : fileSeconds;
    facts.frames = rate > 0 && seconds > 0 ? ToCount(seconds * rate) : -1;
  }
  return facts;
}

// The y4m chroma tag as ffmpeg names the layout, for messages.
std::string Y4mPixelFormat(const std::string& chroma) {
  if (Y4mReader::IsPlain420(chroma)) return "yuv420p";
  if (chroma == "mono") return "gray";
  // 444 is yuv444p; 444p10 is yuv444p10le.
  if (chroma.find_first_not_of("0123456789") == std::string::npos)
    return "yuv" + chroma + "p";
  if (chroma.rfind("4", 0) == 0) return "yuv" + chroma + "le";
  // A tag of no known form is shown as the header spells it, with its leading C.
  return "C" + chroma;
}

// 8-bit 4:2:0 in either range, or unknown: the renderers' own form.
bool Is420(const std::string& pixelFormat) {
  return pixelFormat.empty() || pixelFormat == "yuv420p" ||
         pixelFormat == "yuvj420p";
}

void NoteConversionTo420(const std::string& name, const std::string& pixelFormat) {
  Note(name + " is " + pixelFormat +
       "; it is converted to 8-bit 4:2:0 (yuv420p), the only form the "
       "renderers draw");
}

// Decodes its picture once, on construction. Next then repeats it without end, so a caller has to
// stop by itself and can tell from IsClip being false.
class StillSource final : public FrameSource {
 public:
  explicit StillSource(const std::string& path) {
    name_ = path;
    RequireReadable(path);
    // IMREAD_COLOR gives 8-bit BGR for grey, transparent and 16-bit files alike, which matches the
    // canvas type in FitTo. A file it cannot decode comes back as an empty picture.
    picture_.bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (picture_.bgr.empty())
      throw Failure("cannot read " + path + ": not a picture that can be decoded");
    stream_.width = picture_.bgr.cols;
    stream_.height = picture_.bgr.rows;
  }
  // Scaled to fit the size, keeping its aspect, centred on black.
  void FitTo(int width, int height) {
    // The smaller ratio lets both sides fit: 4000x3000 into 1920x1080 has ratios 0.48 and 0.36, so
    // it becomes 1440x1080 with 240 black columns on either side.
    const double scale = std::min(double(width) / picture_.bgr.cols,
                                  double(height) / picture_.bgr.rows);
    // The upper limit keeps a rounded size inside the canvas, where the copy below needs it. The
    // lower limit keeps a very thin picture at one pixel, as a resize to zero is refused: 10000x2
    // into 100x100 would otherwise lose its height.
    const int fittedWidth =
        std::max(1, std::min(width, ToCount(picture_.bgr.cols * scale)));
    const int fittedHeight =
        std::max(1, std::min(height, ToCount(picture_.bgr.rows * scale)));
    cv::Mat fitted;
    cv::resize(picture_.bgr, fitted, cv::Size(fittedWidth, fittedHeight), 0, 0,
               cv::INTER_AREA);
    cv::Mat canvas(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
    // When the spare columns or rows are odd in number, the division rounds down and the extra one
    // lands at the right or the bottom.
    fitted.copyTo(
        canvas(cv::Rect((width - fittedWidth) / 2, (height - fittedHeight) / 2,
                        fittedWidth, fittedHeight)));
    // The fitted picture replaces the decoded one, and stream_ has to follow so that it states the
    // size Next delivers. A second FitTo would start from the padded picture.
    picture_.bgr = canvas;
    stream_.width = width;
    stream_.height = height;
  }
  bool IsClip() const override { return false; }
  const Y4mStream& stream() const override { return stream_; }
  // Matrix and range are set at every call, so a change of matrix_ or range_ shows from the next
  // picture on.
  bool Next(Picture& picture) override {
    picture = picture_;
    picture.matrix = matrix_;
    picture.range = range_;
    return true;
  }

 private:
  Picture picture_;
  Y4mStream stream_;
};

// The shared half of the clip sources. A derived constructor has to set reader_, and one that
// closes it must keep Next from coming here again, as FfmpegSource does.
class ClipSource : public FrameSource {
 public:
  bool IsClip() const override { return true; }
  const Y4mStream& stream() const override {
    return reader_ ? reader_->stream() : endedStream_;
  }
  bool Next(Picture& picture) override {
    // Starts from an empty picture so that nothing of the caller's previous frame, such as its BGR
    // form, stays beside the new planes.
    picture = Picture{};
    picture.matrix = matrix_;
    picture.range = range_;
    return reader_->Next(picture.yuv);
  }

 protected:
  // Closes the reader at the clip's end; its header stays known.
  void CloseReader() {
    // Copied before the reset, because the header lives in the reader. Afterwards stream() answers
    // from this copy.
    endedStream_ = reader_->stream();
    reader_.reset();
  }

  std::unique_ptr<Y4mReader> reader_;
  Y4mStream endedStream_;
};

// Reads y4m in this process, from a file it owns or from standard input, which it leaves open.
class Y4mFileSource final : public ClipSource {
  // XCOLORRANGE, the one colour tag a y4m header carries.
  void TakeRangeFromHeader() {
    // The header's words are translated to the names ffmpeg uses, pc and tv. A header without the
    // tag leaves the range as it was.
    const std::string& range = reader_->stream().range;
    if (range == "FULL") facts_.colour.range = "pc";
    if (range == "LIMITED") facts_.colour.range = "tv";
  }

 public:
  explicit Y4mFileSource(const std::string& path) {
    name_ = path == "-" ? "standard input" : path;
    facts_.frames = -1;
    // Standard input is neither checked nor measured, so its frame count stays -1, and file_ stays
    // null so that the destructor does not close it.
    if (path == "-") {
      reader_ = std::make_unique<Y4mReader>(stdin, name_);
      TakeRangeFromHeader();
      return;
    }
    RequireReadable(path);
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr)
      throw Failure("cannot read " + path + ": " + ErrnoText(errno));
    reader_ = std::make_unique<Y4mReader>(file_, path);
    TakeRangeFromHeader();
    // Frames without parameters: the size gives the count.
    const long header = std::ftell(file_);
    struct stat status;
    const Y4mStream& s = reader_->stream();
    // Only a regular file has a size that says anything about its content; for a named pipe the
    // count stays -1.
    if (header > 0 && fstat(fileno(file_), &status) == 0 &&
        S_ISREG(status.st_mode)) {
      // A frame is the line FRAME with its newline, 6 bytes, and then the planes: 640x480 takes 6
      // + 460800 = 460806 bytes. The division drops an incomplete last frame.
      const int64_t body = static_cast<int64_t>(status.st_size) - header;
      const int64_t frameBytes =
          static_cast<int64_t>(6 + Yuv420::ByteCount(s.width, s.height));
      facts_.frames = body / frameBytes;
      facts_.framesExact = true;
      // A clip that ends inside a frame, or whose frames carry parameters,
      // is not counted: its reading says what it holds.
      facts_.framesCounted = body % frameBytes == 0;
    }
  }
  ~Y4mFileSource() override {
    // The reader goes first because it reads from file_.
    reader_.reset();
    if (file_ != nullptr) std::fclose(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

// The ffmpeg filters of a conversion: the scaler keeps the aspect, pads to
// the size and converts the matrix and range; the rate filter drops or
// repeats frames.
std::string ConversionFilters(const Conversion& conversion) {
  // The clip's time 0 is its first picture, wherever the container starts.
  std::vector<std::string> filters{"setpts=PTS-STARTPTS"};
  if (conversion.width > 0) {
    const std::string w = std::to_string(conversion.width),
                      h = std::to_string(conversion.height);
    // First to the output's pixel shape, keeping the clip's shape on
    // screen (sar is 1 where the clip does not say), then to fit the size.
    const size_t colon = conversion.aspect.find(':');
    const std::string across = conversion.aspect.substr(0, colon);
    const std::string down = conversion.aspect.substr(colon + 1);
    filters.push_back("scale=trunc(iw*sar*" + down + "/" + across + "/2+0.5)*2:ih");
    std::string scale =
        "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease";
    if (!conversion.colour.matrix.empty())
      scale += ":out_color_matrix=" + conversion.colour.matrix;
    if (!conversion.colour.range.empty())
      scale += ":out_range=" + conversion.colour.range;
    filters.push_back(scale);
    // 4:4:4 pads to any size, odd ones too.
    filters.push_back(conversion.colour.IsFullRange() ? "format=yuvj444p"
                                                      : "format=yuv444p");
    filters.push_back("pad=" + w + ":" + h + ":(ow-iw)/2:(oh-ih)/2:color=black");
    filters.push_back("setsar=" + across + "/" + down);
  }
  if (!conversion.rate.empty()) {
    std::string rate = conversion.rate;
    rate[rate.find(':')] = '/';
    filters.push_back("fps=" + rate);
  }
  std::string chain;
  for (const std::string& filter : filters)
    chain += (chain.empty() ? "" : ",") + filter;
  return chain;
}

// A file with no picture to draw (sound only, text) is refused in our own
// words rather than with the message ffmpeg gives much later.
void RefuseNonVideo(const std::string& path, const ClipFacts& facts) {
  if (!facts.probed) return;
  if (!facts.video)
    throw Failure(path + " holds no video" + (facts.audio ? ", only sound" : "") +
                  ": give a clip or a picture");
  // ffmpeg reads any text as a picture of it.
  if (facts.codec == "ansi")
    throw Failure(path + " is text, not a clip or a picture");
}

// What ffmpeg does to a clip on its way in, beyond what was asked: said.
void NoteDecoding(const std::string& path, const ClipFacts& facts,
                  const Y4mStream& stream, bool converted) {
  if (facts.rotation % 360 != 0)
    Note(path + " is stored turned (display rotation " +
         std::to_string(facts.rotation) + " degrees); it is turned upright as it " +
         "is decoded, to " + std::to_string(stream.width) + "x" +
         std::to_string(stream.height));
  if (facts.VariesInRate() && !converted) {
    char average[32];
    std::snprintf(average, sizeof(average), "%.4g", facts.averageRate);
    char constant[32];
    std::snprintf(constant, sizeof(constant), "%.6g", FramesPerSecond(stream.rate));
    Note(path + "'s frame rate varies (" + average +
         " fps on average); its frames are made constant at " + constant +
         " fps by repeating or dropping frames");
  }
}

// Any container ffmpeg reads, decoded to 8-bit 4:2:0 y4m through a pipe.
class FfmpegSource final : public ClipSource {
 public:
  FfmpegSource(const std::string& path, const Conversion* conversion,
               const std::string& pixelFormat = "") {
    name_ = path;
    RequireReadable(path);
    const std::string ffmpeg = FfmpegPath("reading " + path);
    facts_ = Probe(path);
    RefuseNonVideo(path, facts_);
    if (!pixelFormat.empty()) facts_.pixelFormat = pixelFormat;
    std::vector<std::string> args{ffmpeg, "-nostdin", "-v",  HelperLogLevel(),
                                  "-i",   path,       "-an", "-sn"};
    args.insert(args.end(),
                {"-vf", ConversionFilters(conversion ? *conversion : Conversion{})});
    if (conversion != nullptr) {
      if (conversion->colour.Known()) facts_.colour = conversion->colour;
      if (!conversion->rate.empty()) {
        facts_.frames = -1;
        facts_.framesExact = false;
      }
    }
    // A full-range clip (yuvj420p, or tagged "pc") keeps its codes: its
    // frames come as yuvj420p, marked XCOLORRANGE=FULL.
    const bool full =
        facts_.pixelFormat.rfind("yuvj", 0) == 0 || facts_.colour.IsFullRange();
    if (full) facts_.colour.range = "pc";
    args.insert(args.end(), {"-f", "yuv4mpegpipe", "-pix_fmt",
                             full ? "yuvj420p" : "yuv420p", "-"});
    if (conversion == nullptr && !Is420(facts_.pixelFormat))
      NoteConversionTo420(path, facts_.pixelFormat);
    args_ = args;
    Start();
    NoteDecoding(path, facts_, reader_->stream(), conversion != nullptr);
  }
  // The decoder stops until the clip is next: its header stays known, and
  // the first frame read starts it again from the clip's start.
  void Park() override {
    if (!reader_ || started_) return;
    CloseReader();
    child_.reset();
    parked_ = true;
  }
  bool Next(Picture& picture) override {
    if (parked_) Restart();
    if (!reader_) return false;
    started_ = true;
    if (ClipSource::Next(picture)) return true;
    CloseReader();
    if (!child_->Finish())
      throw Failure("ffmpeg failed while decoding " + name_ +
                    HelperReason(*child_, "", ""));
    return false;
  }

 private:
  void Start() {
    child_ = std::make_unique<ChildProcess>(args_, ChildProcess::Pipe::kFromChild);
    try {
      reader_ = std::make_unique<Y4mReader>(child_->stream(), name_);
    } catch (const Failure&) {
      child_->Finish();
      throw Failure("ffmpeg could not decode " + name_ +
                    HelperReason(*child_, "", ""));
    }
  }
  void Restart() {
    parked_ = false;
    const Y4mStream before = endedStream_;
    Start();
    const Y4mStream& now = reader_->stream();
    if (now.width != before.width || now.height != before.height ||
        now.rate != before.rate)
      throw Failure(name_ + " changed while it was read");
  }

  std::vector<std::string> args_;
  std::unique_ptr<ChildProcess> child_;
  bool started_ = false;  // a frame was read
  bool parked_ = false;
};

// A y4m file's header, read without taking its frames.
Y4mStream PeekY4m(const std::string& path) {
  RequireReadable(path);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    throw Failure("cannot read " + path + ": " + ErrnoText(errno));
  try {
    const Y4mStream stream = Y4mReader::ReadHeader(file, path);
    std::fclose(file);
    return stream;
  } catch (...) {
    std::fclose(file);
    throw;
  }
}

// Encodes in memory, with the type taken from the extension. OpenCV throws for a type it does not
// know and returns false for other failures; both end in the same error. Callers encode before
// they create the output, so a refused type leaves no file behind.
std::vector<uint8_t> EncodeStill(const Picture& picture, const std::string& path) {
  std::vector<uint8_t> bytes;
  bool encoded = false;
  try {
    encoded = cv::imencode(LowerExtension(path), AsBgr(picture), bytes);
  } catch (const cv::Exception&) {
    encoded = false;
  }
  if (!encoded) throw Failure("cannot encode " + path + " (unknown picture type)");
  return bytes;
}

// Closes the file but leaves the commit to the sink, which decides when the whole output is good.
void WriteStillFile(OutputFile& file, const std::vector<uint8_t>& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
    throw Failure("cannot write " + file.path() + ": " + ErrnoText(errno));
  file.Close();
}

class StillSink final : public FrameSink {
 public:
  explicit StillSink(const std::string& path) : path_(path) {}
  void Write(const Picture& picture) override {
    // file_ doubles as the mark that a picture was written; it is set only once the encoding has
    // succeeded.
    if (file_) throw Failure(path_ + " takes one picture only");
    const std::vector<uint8_t> bytes = EncodeStill(picture, path_);
    file_ = std::make_unique<OutputFile>(path_);
    WriteStillFile(*file_, bytes);
  }
  void Commit() override {
    if (!file_) throw Failure("nothing was drawn for " + path_);
    file_->Commit();
  }

 private:
  std::string path_;
  std::unique_ptr<OutputFile> file_;
};

// Writes a numbered series from 0, so frame-%04d.png gives frame-0000.png, then frame-0001.png.
// The files stay uncommitted until Commit, so a run that breaks off halfway puts none of them in
// place.
class PatternSink final : public FrameSink {
 public:
  explicit PatternSink(const std::string& pattern) : pattern_(pattern) {}
  void Write(const Picture& picture) override {
    char name[4096];
    // The pattern serves as a printf format with one int argument, so it must have passed
    // CheckPattern, as it has in FrameSink::Open. The count of files before this one is its
    // number.
    std::snprintf(name, sizeof(name), pattern_.c_str(),
                  static_cast<int>(files_.size()));
    const std::vector<uint8_t> bytes = EncodeStill(picture, name);
    files_.push_back(std::make_unique<OutputFile>(name));
    WriteStillFile(*files_.back(), bytes);
  }
  void Commit() override {
    for (auto& file : files_) file->Commit();
  }

 private:
  std::string pattern_;
  std::vector<std::unique_ptr<OutputFile>> files_;
};

// The writing half shared by file, standard output and ffmpeg. A derived constructor sets writer_,
// and a picture held in another form is brought to planes by AsYuv.
class Y4mSink : public FrameSink {
 public:
  void Write(const Picture& picture) override { writer_->Write(AsYuv(picture)); }

 protected:
  std::unique_ptr<Y4mWriter> writer_;
};

// For standard output file_ stays null, which is how Commit tells the two cases apart. Pictures
// sent there are already gone, so all that is left is a flush that reveals a failed write.
class Y4mFileSink final : public Y4mSink {
 public:
  Y4mFileSink(const std::string& path, const Y4mStream& stream) {
    if (path == "-") {
      writer_ = std::make_unique<Y4mWriter>(stdout, stream, "standard output");
      return;
    }
    file_ = std::make_unique<OutputFile>(path);
    writer_ = std::make_unique<Y4mWriter>(file_->stream(), stream, path);
  }
  void Commit() override {
    if (file_) {
      file_->Commit();
    } else if (std::fflush(stdout) != 0) {
      throw Failure("cannot write standard output: " + ErrnoText(errno));
    }
  }

 private:
  std::unique_ptr<OutputFile> file_;
};

std::string SecondsText(double seconds) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.6f", seconds);
  return text;
}

// The filters that make one clip's part of the sound: its own sound moved
// to the clip's time (its lead kept), brought to the output's format, cut
// to the part and padded with silence where it runs short; or silence.
std::string SoundPartFilter(const SoundPart& part, int input,
                            const SoundPlan& plan) {
  const std::string format = "aresample=" + std::to_string(plan.sampleRate) +
                             ",aformat=channel_layouts=" + plan.channelLayout;
  const std::string length = SecondsText(part.seconds);
  // A part without a file is generated silence; it reads no input, so the number passed for it is
  // not used.
  if (part.file.empty())
    return "anullsrc=r=" + std::to_string(plan.sampleRate) +
           ":cl=" + plan.channelLayout + ",atrim=end=" + length;
  // Setting the first sample to time 0 removes the container's own start time. The offset to the
  // pictures is then restored from soundLead alone.
  std::string filter = "[" + std::to_string(input) + ":a:0]asetpts=PTS-STARTPTS,";
  // adelay counts in milliseconds, so a lead of 0.021 s is written as 21.000000; all=1 delays
  // every channel, not just the first.
  if (part.soundLead > 0)
    filter += "adelay=delays=" + SecondsText(part.soundLead * 1000) + ":all=1,";
  // Sound from before the first picture is cut away, and the times are reset so that the remainder
  // starts at 0.
  if (part.soundLead < 0)
    filter +=
        "atrim=start=" + SecondsText(-part.soundLead) + ",asetpts=PTS-STARTPTS,";
  // apad adds silence without end, so it must stand before the atrim that bounds it. A 4 s sound
  // with fromSeconds 2 and seconds 5 gives 2 s of sound and 3 s of silence.
  return filter + format + ",apad,atrim=start=" + SecondsText(part.fromSeconds) +
         ":end=" + SecondsText(part.fromSeconds + part.seconds) +
         ",asetpts=PTS-STARTPTS";
}

// The sound's inputs (after the pictures, input 0) and the filter graph
// that joins the parts with a cross-fade at every junction.
void AddSoundInputs(const SoundPlan& plan, std::vector<std::string>& args) {
  std::string graph;
  int input = 1;
  for (size_t i = 0; i < plan.parts.size(); ++i) {
    const SoundPart& part = plan.parts[i];
    if (!part.file.empty()) args.insert(args.end(), {"-vn", "-i", part.file});
    graph += SoundPartFilter(part, part.file.empty() ? 0 : input++, plan) + "[p" +
             std::to_string(i) + "];";
  }
  std::string joined = "[p0]";
  for (size_t j = 0; j < plan.crossFades.size(); ++j) {
    const std::string out = "[x" + std::to_string(j + 1) + "]";
    graph += joined + "[p" + std::to_string(j + 1) +
             "]acrossfade=d=" + SecondsText(plan.crossFades[j]) +
             ":c1=" + hosting::kCrossFadeCurve + ":c2=" + hosting::kCrossFadeCurve +
             out + ";";
    joined = out;
  }
  graph += joined + "anull[aout]";
  args.insert(args.end(),
              {"-filter_complex", graph, "-map", "0:v", "-map", "[aout]"});
}

// An empty field adds no option, so an unknown value is not passed off as a known one.
void AddColourTags(const ColourTags& colour, std::vector<std::string>& args) {
  const std::pair<const char*, const std::string*> tags[] = {
      {"-color_primaries", &colour.primaries},
      {"-color_trc", &colour.transfer},
      {"-colorspace", &colour.matrix},
      {"-color_range", &colour.range}};
  for (const auto& [option, value] : tags)
    if (!value->empty()) args.insert(args.end(), {option, *value});
}

// Why a file in `folder` came out short when ffmpeg said nothing: a full
// disk leaves a few blocks at most.
std::string ShortWriteReason(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct statvfs space;
  constexpr unsigned long long kNearlyFull = 1 << 20;
  if (statvfs(folder.c_str(), &space) == 0 &&
      static_cast<unsigned long long>(space.f_bavail) * space.f_frsize < kNearlyFull)
    return ErrnoText(ENOSPC);
  return "the written file is incomplete";
}

// ffmpeg does not always report a failed write of its output (a full disk
// leaves a truncated file and exit status 0), so the file is read back
// before it is taken: it must hold every picture written, and the sound
// when it was added. Throws Failure naming `shown`, never the temporary file.
void VerifyWritten(const std::string& written, const std::string& shown,
                   int64_t pictures, bool sound) {
  const std::string ffprobe = FindProgram("ffprobe");
  if (ffprobe.empty()) return;  // nothing to read it back with
  ChildProcess child({ffprobe, "-v", "error", "-count_packets", "-show_entries",
                      "stream=codec_type,nb_read_packets", "-of", "csv=p=0",
                      written},
                     ChildProcess::Pipe::kFromChild);
  const std::string text = ReadAll(child);
  const bool read = child.Finish();
  int64_t videoPackets = 0;
  bool soundFound = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    // "video,25", or "video,25," where the container has programs.
    const std::string kind = line.substr(0, comma);
    const size_t end = line.find(',', comma + 1);
    const int64_t packets = WholeNumber(
        line.substr(comma + 1,
                    end == std::string::npos ? std::string::npos : end - comma - 1));
    // A container with programs lists its streams twice: counted once.
    if (kind == "video") videoPackets = std::max(videoPackets, packets);
    if (kind == "audio") soundFound = true;
  }
  if (read && videoPackets == pictures && (soundFound || !sound)) return;
  throw Failure("cannot write " + shown + ": " + ShortWriteReason(written) +
                " (it holds " + std::to_string(videoPackets) + " of the " +
                std::to_string(pictures) + " pictures written" +
                (sound && !soundFound ? ", and no sound" : "") + ")");
}

// Any container ffmpeg writes, encoded from y4m streamed through a pipe into
// a temporary file that is renamed into place once ffmpeg succeeds. Sound,
// known only once every picture is written, is put beside the encoded
// pictures by a second ffmpeg that copies them.
class FfmpegSink final : public Y4mSink {
 public:
  FfmpegSink(const std::string& path, const Y4mStream& stream,
             const EncodeSettings& settings)
      : path_(path), ffmpeg_(FfmpegPath("writing " + path)), settings_(settings) {
    std::vector<std::string> args{ffmpeg_,          "-nostdin", "-v",
                                  HelperLogLevel(), "-y",       "-f",
                                  "yuv4mpegpipe",   "-i",       "-"};
    // Most encoders of 4:2:0 video take even sizes only: an odd one is
    // padded by one column or row of black rather than refused mid-run.
    // The lossless ffv1 takes any size and keeps it.
    if (((stream.width | stream.height) & 1) && settings.codec != "ffv1") {
      const int width = stream.width + (stream.width & 1),
                height = stream.height + (stream.height & 1);
      Note(std::to_string(stream.width) + "x" + std::to_string(stream.height) +
           " is padded to " + std::to_string(width) + "x" + std::to_string(height) +
           " for the encoder of " + path +
           " (4:2:0 video needs even sizes); a .y4m output keeps the size");
      args.insert(args.end(), {"-vf", "pad=" + std::to_string(width) + ":" +
                                          std::to_string(height)});
    }
    // The renderers draw whole frames; an interlaced clip's two fields are
    // drawn together and the output is progressive video.
    if (stream.interlace == "t" || stream.interlace == "b" ||
        stream.interlace == "m")
      Note(
          "the inputs are interlaced; their fields are drawn together as whole "
          "frames, and " +
          path + " is written as progressive video");
    if (!settings.codec.empty()) args.insert(args.end(), {"-c:v", settings.codec});
    if (!settings.crf.empty()) args.insert(args.end(), {"-crf", settings.crf});
    if (!settings.preset.empty())
      args.insert(args.end(), {"-preset", settings.preset});
    AddColourTags(settings.colour, args);
    args.insert(args.end(), settings.extraArguments.begin(),
                settings.extraArguments.end());
    // A FIFO is written once the encoded file reads back whole, by the
    // pass that adds the sound or copies the pictures into it.
    throughStream_ = OutputFile::IsStream(path);
    file_ = std::make_unique<OutputFile>(path, throughStream_
                                                   ? OutputFile::Use::kScratch
                                                   : OutputFile::Use::kOutput);
    file_->Close();
    args.push_back(file_->temporaryPath());
    child_ = std::make_unique<ChildProcess>(args, ChildProcess::Pipe::kToChild);
    writer_ =
        std::make_unique<Y4mWriter>(child_->stream(), stream, "ffmpeg for " + path);
  }
  void Write(const Picture& picture) override {
    try {
      Y4mSink::Write(picture);
      ++pictures_;
    } catch (const Failure&) {
      // ffmpeg stopped reading: its own reason is the one to give.
      writer_.reset();
      child_->Finish();
      throw Failure("ffmpeg failed while encoding " + path_ + Reason());
    }
  }
  void AddSound(const SoundPlan& plan) override { sound_ = plan; }
  void Commit() override {
    writer_.reset();
    if (!child_->Finish())
      throw Failure("ffmpeg failed while encoding " + path_ + Reason());
    VerifyWritten(file_->temporaryPath(), path_, pictures_, false);
    if (!sound_ && !throughStream_) {
      file_->Commit();
      return;
    }
    OutputFile final(path_);
    final.Close();
    std::vector<std::string> args{ffmpeg_,
                                  "-nostdin",
                                  "-v",
                                  HelperLogLevel(),
                                  "-y",
                                  "-i",
                                  file_->temporaryPath()};
    if (sound_) AddSoundInputs(*sound_, args);
    args.insert(args.end(), settings_.extraArguments.begin(),
                settings_.extraArguments.end());
    args.insert(args.end(), {"-c:v", "copy", final.temporaryPath()});
    child_ = std::make_unique<ChildProcess>(args, ChildProcess::Pipe::kToChild);
    if (!child_->Finish())
      throw Failure("ffmpeg failed while " +
                    std::string(sound_ ? "adding the sound to " : "writing ") +
                    path_ +
                    HelperReason(*child_, final.temporaryPath(), path_,
                                 file_->temporaryPath()));
    // A FIFO's reader has what was written; it cannot be read back.
    if (!final.direct())
      VerifyWritten(final.temporaryPath(), path_, pictures_, !!sound_);
    file_.reset();  // the pictures without sound are no longer needed
    final.Commit();
  }

 private:
  // Reads the messages of the current child_, so it is called after Finish. It hides the name of
  // the first temporary file; the sound run has another one and calls HelperReason itself.
  std::string Reason() const {
    return HelperReason(*child_, file_->temporaryPath(), path_);
  }

  std::string path_;
  std::string ffmpeg_;
  EncodeSettings settings_;
  std::unique_ptr<OutputFile> file_;
  std::unique_ptr<ChildProcess> child_;
  std::optional<SoundPlan> sound_;
  int64_t pictures_ = 0;
  bool throughStream_ = false;
};

}  // namespace

bool IsStillName(const std::string& path) {
  const std::string extension = LowerExtension(path);
  for (const char* still : kStillExtensions)
    if (extension == still) return true;
  return false;
}

std::unique_ptr<FrameSource> FrameSource::Open(const std::string& path) {
  if (path != "-" && LowerExtension(path) == ".y4m") {
    // A y4m clip of another layout takes the way of the same content in
    // any other container: through ffmpeg, said on standard error.
    const Y4mStream header = PeekY4m(path);
    // Without ffmpeg such a clip is not refused here but goes on to Y4mFileSource below.
    if (!Y4mReader::IsPlain420(header.chroma) && !FindProgram("ffmpeg").empty()) {
      NoteConversionTo420(path, Y4mPixelFormat(header.chroma));
      return std::make_unique<FfmpegSource>(path, nullptr, "yuv420p");
    }
  }
  if (path == "-" || LowerExtension(path) == ".y4m")
    return std::make_unique<Y4mFileSource>(path);
  if (IsStillName(path)) return std::make_unique<StillSource>(path);
  // What is neither y4m nor a known picture type, a name without an extension included, is left
  // for ffmpeg to recognise.
  return std::make_unique<FfmpegSource>(path, nullptr);
}

std::unique_ptr<FrameSource> FrameSource::OpenFitted(const std::string& path,
                                                     int width, int height) {
  auto still = std::make_unique<StillSource>(path);
  still->FitTo(width, height);
  return still;
}

// The conversion is read only while the source is constructed, so it need not outlive this call.
std::unique_ptr<FrameSource> FrameSource::OpenConverted(
    const std::string& path, const Conversion& conversion) {
  if (path == "-")
    throw Failure(
        "standard input cannot be converted; convert the clip before the pipe");
  return std::make_unique<FfmpegSource>(path, &conversion);
}

// Counts the packets of the first video stream without decoding them, which means reading the
// whole file. Returns -1 when ffprobe is absent or fails.
int64_t CountFrames(const std::string& path) {
  const std::string ffprobe = FindProgram("ffprobe");
  if (ffprobe.empty()) return -1;
  ChildProcess child({ffprobe, "-v", "error", "-select_streams", "v:0",
                      "-count_packets", "-show_entries", "stream=nb_read_packets",
                      "-of", "csv=p=0", path},
                     ChildProcess::Pipe::kFromChild);
  std::string text = ReadAll(child);
  if (!child.Finish()) return -1;
  // The csv line may end in a comma or newline, and WholeNumber refuses anything after the digits:
  // "250,\n" has to become "250".
  while (!text.empty() && (text.back() == '\n' || text.back() == ','))
    text.pop_back();
  return WholeNumber(text);
}

// True for exactly the paths that FrameSink::Open gives to FfmpegSink, so the two must change
// together.
bool FrameSink::IsEncoded(const std::string& path) {
  return path != "-" && LowerExtension(path) != ".y4m" && !IsStillName(path);
}

// Splits at blanks as a shell would, with quotes but without backslash escapes: -metadata title='a
// b' gives "-metadata" and "title=a b". Inside one kind of quote the other kind is an ordinary
// character.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  // Kept apart from current being empty, so that '' still yields an empty argument.
  bool inArgument = false;
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      else current += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      inArgument = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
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
  if (inArgument) args.push_back(current);
  return args;
}

// A field conflicts only when both sides know it and differ, so bt709 against an empty value is no
// conflict.
bool ColourTags::ConflictsWith(const ColourTags& other) const {
  const auto differ = [](const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && a != b;
  };
  // An unknown range is limited: full-range codes never pass for it.
  return differ(primaries, other.primaries) || differ(transfer, other.transfer) ||
         differ(matrix, other.matrix) || IsFullRange() != other.IsFullRange();
}

// Decides field by field, with this object's value first: primaries bt709 and no transfer, joined
// with transfer bt709, gives both.
ColourTags ColourTags::Or(const ColourTags& other) const {
  const auto pick = [](const std::string& a, const std::string& b) {
    return a.empty() ? b : a;
  };
  return {pick(primaries, other.primaries), pick(transfer, other.transfer),
          pick(matrix, other.matrix), pick(range, other.range)};
}

// The order is primaries, transfer, matrix, range, with a question mark for an unknown field, as
// in bt709/?/bt709/tv.
std::string ColourTags::Text() const {
  if (!Known()) return "untagged";
  const auto field = [](const std::string& value) {
    return value.empty() ? std::string("?") : value;
  };
  return field(primaries) + "/" + field(transfer) + "/" + field(matrix) + "/" +
         field(range);
}

bool FrameSink::IsSingleStill(const std::string& path) {
  return IsStillName(path) && path.find('%') == std::string::npos;
}

// PatternSink hands the path to snprintf with a single int, so just one %d may remain. A doubled
// %% is literal and skipped, and forms such as %s or %.2d are refused.
void FrameSink::CheckPattern(const std::string& path) {
  int conversions = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') continue;
    if (i + 1 < path.size() && path[i + 1] == '%') {
      ++i;
      continue;
    }
    // At most three digits are accepted, which limits the width to 999, well within the name
    // buffer of PatternSink. In %04d, j passes 0 and 4 and stops at the d.
    size_t j = i + 1;
    while (j < path.size() && j < i + 4 && path[j] >= '0' && path[j] <= '9') ++j;
    if (j >= path.size() || path[j] != 'd')
      throw UsageError("the output pattern " + path +
                       " needs one %d (like frame-%04d.png)");
    ++conversions;
    i = j;
  }
  if (conversions != 1)
    throw UsageError("the output pattern " + path +
                     " needs exactly one %d (like frame-%04d.png)");
}

std::unique_ptr<FrameSink> FrameSink::Open(const std::string& path,
                                           const Y4mStream& stream,
                                           const EncodeSettings& settings) {
  if (path == "-" || LowerExtension(path) == ".y4m")
    return std::make_unique<Y4mFileSink>(path, stream);
  // Tested before the single picture, since a pattern has a still's extension too. A % in a name
  // of another type does not make a pattern here; that path goes to ffmpeg.
  if (path.find('%') != std::string::npos && IsStillName(path)) {
    CheckPattern(path);
    return std::make_unique<PatternSink>(path);
  }
  if (IsStillName(path)) return std::make_unique<StillSink>(path);
  return std::make_unique<FfmpegSink>(path, stream, settings);
}

}  // namespace erasefx::cli
