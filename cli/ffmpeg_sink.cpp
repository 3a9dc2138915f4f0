#include "cli/ffmpeg_sink.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sstream>
#include <vector>

#include "cli/ffmpeg_program.h"
#include "cli/output_file.h"
#include "cli/subprocess.h"
#include "cli/y4m_sink.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
using namespace erasefx::hosting;  // the host library the command is built on
namespace {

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

std::unique_ptr<FrameSink> OpenFfmpegSink(const std::string& path,
                                          const Y4mStream& stream,
                                          const EncodeSettings& settings) {
  return std::make_unique<FfmpegSink>(path, stream, settings);
}

}  // namespace erasefx::cli
