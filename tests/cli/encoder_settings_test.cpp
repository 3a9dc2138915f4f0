// What the encoder is told: pass-through arguments split without a shell,
// only encoder options passed on, --crf within its encoder's range, and the
// colour range always written.
#include "cli/encoder_settings.h"

#include <gtest/gtest.h>

#include "host_layer/errors.h"

namespace erasefx::cli {
namespace {

using Arguments = std::vector<std::string>;

// Gives the message EncoderFor refuses with, or an empty string when it accepts the settings; the
// --crf table relies on that for its accepted rows. The colour tags are left blank, as no refusal
// here depends on them.
std::string Refusal(const std::string& out, const MediaOptions& media) {
  try {
    EncoderFor(out, media, {});
  } catch (const hosting::UsageError& error) {
    return error.what();
  }
  return "";
}

MediaOptions Passing(const std::string& arguments) {
  MediaOptions media;
  media.ffmpegOutputArgs = arguments;
  return media;
}

TEST(SplitArguments, QuotesKeepBlanksInsideAnArgument) {
  // Spaces, tabs and the final newline separate arguments and leave no empty ones behind. The
  // quotes themselves are dropped, and a quoted nothing still counts as an argument.
  EXPECT_EQ(SplitArguments("  -b:v 2M\t-metadata 'title=A film' -tag:v \"\"\n"),
            (Arguments{"-b:v", "2M", "-metadata", "title=A film", "-tag:v", ""}));
  // Inside double quotes a single quote is an ordinary character and is kept.
  EXPECT_EQ(SplitArguments("-x264-params \"keyint=1:bframes='0'\""),
            (Arguments{"-x264-params", "keyint=1:bframes='0'"}));
  EXPECT_EQ(SplitArguments(""), Arguments{});
  // A quote that is never closed is refused instead of running to the end of the text.
  EXPECT_THROW(SplitArguments("-metadata 'title=A"), hosting::UsageError);
}

TEST(EncoderFor, PassesEncoderOptionsAndHonoursNoSound) {
  // -an stands between other options to show that it is taken out and becomes noSound, while the
  // rest keep their order.
  MediaOptions media = Passing("-b:v 2M -an -movflags +faststart -c:a aac");
  media.codec = "libx265";
  media.crf = "28";
  const EncodeSettings settings =
      EncoderFor("out.mp4", media, {"bt709", "bt709", "bt709", ""});
  EXPECT_EQ(settings.codec, "libx265");
  EXPECT_EQ(settings.crf, "28");
  EXPECT_EQ(settings.extraArguments,
            (Arguments{"-b:v", "2M", "-movflags", "+faststart", "-c:a", "aac"}));
  EXPECT_TRUE(settings.noSound);
  // The codes are in one range or the other, so it is always said.
  EXPECT_EQ(settings.colour.range, "tv");
  EXPECT_EQ(settings.colour.matrix, "bt709");
  // A range that is given is kept; only a blank one becomes "tv".
  EXPECT_EQ(EncoderFor("out.mkv", {}, {"", "", "", "pc"}).colour.range, "pc");
}

TEST(EncoderFor, RefusesWhatWouldChangeTheStreamsOrIsNoEncoderOption) {
  // The tail shared by these refusals. The option is put before it exactly as the user wrote it,
  // so -c:v:0 keeps its stream number.
  const std::string owns =
      " would change the streams erasefx writes itself (their length, rate, "
      "size, codec, filters or mapping); cut the clips with --offset or an edit "
      "list's in and out points, convert with --fit or --fps, choose the encoder "
      "with --codec";
  EXPECT_EQ(Refusal("out.mp4", Passing("-t 5")), "--ffmpeg-output-args -t" + owns);
  EXPECT_EQ(Refusal("out.mp4", Passing("-c:v:0 libx264")),
            "--ffmpeg-output-args -c:v:0" + owns);
  // -b:v takes 2M as its value, which leaves second.mp4 as a word that belongs to no option.
  EXPECT_EQ(Refusal("out.mp4", Passing("-b:v 2M second.mp4")),
            "--ffmpeg-output-args second.mp4 is not an option: erasefx writes one "
            "output, -o, and passes only encoder options on");
  // Only the start of the message is compared, so the list of options it goes on with can grow
  // without changing this test.
  EXPECT_EQ(
      Refusal("out.mp4", Passing("-b:s 1M"))
          .rfind("--ffmpeg-output-args -b:s is not an encoder option erasefx passes "
                 "on (these are: -b[:v|:a] -maxrate[:v|:a]",
                 0),
      0u);
  EXPECT_EQ(Refusal("out.mp4", Passing("-g")),
            "--ffmpeg-output-args -g needs a value");
  // -g 1 is complete, so the output's extension alone causes this refusal.
  EXPECT_EQ(
      Refusal("out.y4m", Passing("-g 1")),
      "--codec, --crf, --preset and --ffmpeg-output-args set ffmpeg's encoder; "
      "out.y4m is not encoded by ffmpeg (use .mp4, .mkv, .mov...)");
}

TEST(EncoderFor, CrfWithinItsEncodersRange) {
  // An empty refusal means the value is accepted. With no codec named, the message for .mp4 speaks
  // of libx264, whose upper bound is inclusive: 51 passes and 51.5 does not.
  const struct {
    const char* out;
    const char* codec;
    const char* crf;
    std::string refusal;
  } cases[] = {
      {"out.mp4", "", "51", ""},
      {"out.mp4", "", "51.5", "--crf 51.5 is beyond libx264's 0 to 51"},
      {"out.mkv", "libx265", "52", "--crf 52 is beyond libx265's 0 to 51"},
      {"out.webm", "libvpx-vp9", "63", ""},  // its encoder says
      {"out.webm", "", "60", ""},
      {"out.mp4", "", "-1",
       "--crf needs a quality number of 0 or more (libx264: 0 best to 51 worst, "
       "23 by default), not \"-1\""},
      {"out.mp4", "", "nan",
       "--crf needs a quality number of 0 or more (libx264: 0 best to 51 worst, "
       "23 by default), not \"nan\""},
      {"out.mp4", "", "20x",
       "--crf needs a quality number of 0 or more (libx264: 0 best to 51 worst, "
       "23 by default), not \"20x\""},
  };
  for (const auto& c : cases) {
    MediaOptions media;
    media.codec = c.codec;
    media.crf = c.crf;
    // The row's output and value are printed on failure, since the loop otherwise reports the same
    // line for each case.
    EXPECT_EQ(Refusal(c.out, media), c.refusal) << c.out << " " << c.crf;
  }
}

}  // namespace
}  // namespace erasefx::cli
