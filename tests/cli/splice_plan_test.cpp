// A splice's plan and its frames, in-process on clips of numbered frames:
// where each junction's transition falls, which frames it draws from, the
// cuts and lengths refused before anything is read, and the sound's parts.
#include "cli/splice_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/sequence.h"
#include "host_layer/errors.h"

namespace erasefx::cli {
namespace {

// A clip of `frames` 2x2 frames at 10 fps; frame i of clip `id` holds id and
// i in its first two bytes. `counted` is a y4m file's count by its size; a
// header may promise more frames than there are.
class NumberedClip final : public FrameSource {
 public:
  NumberedClip(int id, int frames, bool counted, int promised = -1)
      : id_(id), frames_(frames) {
    name_ = "clip" + std::to_string(id);
    stream_.width = stream_.height = 2;
    stream_.rate = "10:1";
    facts_.frames = promised < 0 ? frames : promised;
    facts_.framesExact = true;
    facts_.framesCounted = counted;
  }
  bool IsClip() const override { return true; }
  const hosting::Y4mStream& stream() const override { return stream_; }
  bool Next(hosting::Picture& picture) override {
    if (next_ == frames_) return false;
    picture = hosting::Picture{};
    picture.yuv = hosting::Yuv420::Blank(2, 2);
    picture.yuv.bytes[0] = static_cast<uint8_t>(id_);
    picture.yuv.bytes[1] = static_cast<uint8_t>(next_++);
    return true;
  }

 private:
  int id_, frames_, next_ = 0;
  hosting::Y4mStream stream_;
};

// "clip:frame" of a picture drawn by NumberedClip.
std::string Label(const hosting::Picture& picture) {
  return std::to_string(picture.yuv.bytes[0]) + ":" +
         std::to_string(picture.yuv.bytes[1]);
}

// A splice of clips of these lengths with these overlaps, every clip
// counted (its length known from its size) or none.
struct Splice {
  Splice(const std::vector<int>& lengths, const std::vector<std::string>& overlaps,
         bool counted = false) {
    SpliceOptions options;
    for (size_t i = 0; i < lengths.size(); ++i)
      options.clips.push_back("clip" + std::to_string(i) + ".mp4");
    options.transitions = {"Erase"};
    options.overlaps = overlaps;
    list = EditListOf(options);
    clips.resize(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
      clips[i].path = list.clips[i];
      clips[i].source =
          std::make_unique<NumberedClip>(static_cast<int>(i), lengths[i], counted);
    }
  }
  // The plan, as the splice command makes it.
  void Plan(const std::string& stillDuration = "") {
    const std::vector<const hosting::Transition*> transitions(
        list.transitions.size(), nullptr);
    junctions = JunctionsOf(list, transitions, 10);
    PlaceClips(clips, list, junctions, 10, stillDuration);
    PlaceTransitionsOfCountedClips(clips, junctions);
    CheckLengths(clips, junctions);
  }
  // Each frame of the splice: "a:i" untouched, "a:i>b:j@position" drawn.
  std::vector<std::string> Frames() {
    SpliceSequence sequence(clips, junctions);
    sequence.ReadFirstHead();
    std::vector<std::string> frames;
    for (FrameJob job; sequence.Next(job); job = FrameJob{}) {
      if (!job.draw) {
        frames.push_back(Label(job.result));
        continue;
      }
      char position[16];
      std::snprintf(position, sizeof(position), "%g", job.position);
      frames.push_back(Label(job.from) + ">" + Label(job.to) + "@" + position);
    }
    return frames;
  }

  EditList list;
  std::vector<SpliceClip> clips;
  std::vector<Junction> junctions;
};

template <class Step>
std::string Refusal(Step step) {
  try {
    step();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

TEST(SplicePlan, EachTransitionCoversItsClipsLastFramesAndTheNextOnesFirst) {
  for (bool counted : {false, true}) {
    Splice splice({6, 6, 5}, {"3", "2"}, counted);
    splice.Plan();
    EXPECT_EQ(SpliceTotal(splice.clips, splice.junctions), 6 + 6 + 5 - 3 - 2);
    EXPECT_EQ(splice.Frames(),
              (std::vector<std::string>{"0:0", "0:1", "0:2", "0:3>1:0@0",
                                        "0:4>1:1@1", "0:5>1:2@2", "1:3", "1:4>2:0@0",
                                        "1:5>2:1@1", "2:2", "2:3", "2:4"}))
        << (counted ? "counted" : "read ahead");
  }
}

TEST(SplicePlan, CutsAndOffsetsPlaceTheTransition) {
  Splice splice({10, 6}, {"3"});
  splice.list.ins[0] = "2f";
  splice.list.outs[0] = "8f";
  splice.list.offsets[0] = "2f";
  splice.list.ins[1] = "1f";
  splice.Plan();
  EXPECT_EQ(splice.Frames(),
            (std::vector<std::string>{"0:2", "0:3", "0:4>1:1@0", "0:5>1:2@1",
                                      "0:6>1:3@2", "1:4", "1:5"}));
  EXPECT_EQ(SpliceTotal(splice.clips, splice.junctions), 6 + 5 - 3);
  // The shown stretches give the sound's parts, in seconds at 10 fps.
  splice.clips[0].facts.audio = splice.clips[1].facts.audio = true;
  splice.clips[0].facts.sampleRate = 44100;
  splice.clips[1].facts.sampleRate = 44100;
  splice.clips[1].facts.channels = 6;
  splice.clips[1].facts.channelLayout = "5.1";
  const SoundPlan sound = PlanSound(splice.clips, splice.junctions, 10, "out.mp4");
  EXPECT_EQ(sound.sampleRate, 44100);
  EXPECT_EQ(sound.channelLayout, "5.1");  // the widest
  ASSERT_EQ(sound.parts.size(), 2u);
  EXPECT_EQ(sound.parts[0].file, "clip0.mp4");
  EXPECT_DOUBLE_EQ(sound.parts[0].fromSeconds, 0.2);
  EXPECT_DOUBLE_EQ(sound.parts[0].seconds, 0.5);
  EXPECT_DOUBLE_EQ(sound.parts[1].fromSeconds, 0.1);
  EXPECT_DOUBLE_EQ(sound.parts[1].seconds, 0.5);
  EXPECT_EQ(sound.crossFades, (std::vector<double>{0.3}));
}

TEST(SplicePlan, ASoundlessClipGivesSilence) {
  Splice splice({4, 4}, {"2"});
  splice.Plan();
  splice.Frames();
  splice.clips[1].facts.audio = true;
  const SoundPlan sound = PlanSound(splice.clips, splice.junctions, 10, "out.mkv");
  EXPECT_EQ(sound.parts[0].file, "");
  EXPECT_EQ(sound.parts[1].file, "clip1.mp4");
  EXPECT_EQ(sound.sampleRate, 48000);  // the clip does not say its own
  EXPECT_EQ(sound.channelLayout, "stereo");
}

TEST(SplicePlan, RefusesWhatCannotBeSplicedBeforeAFrameIsRead) {
  const struct {
    const char* name;
    std::vector<int> lengths;
    std::vector<std::string> overlaps;
    std::vector<std::string> ins, outs, offsets;
    bool counted;
    std::string refusal;
  } cases[] = {
      {"OverlapUnderTwo",
       {5, 5},
       {"1"},
       {},
       {},
       {},
       false,
       "--overlap must be at least 2 frames, not 1"},
      {"ClipShorterThanItsOverlap",
       {2, 5},
       {"3"},
       {},
       {},
       {},
       false,
       "clip0 has 2 frames, fewer than the overlap of 3"},
      {"MiddleClipShorterThanBoth",
       {5, 4, 5},
       {"3", "2"},
       {},
       {},
       {},
       false,
       "clip1 has 4 frames, fewer than the overlap of 2 (its two transitions need "
       "5)"},
      {"OutNotAfterIn",
       {5, 5},
       {"2"},
       {"3f", ""},
       {"3f", ""},
       {},
       false,
       "\"out\" 3f (frame 3) is not after \"in\" 3f (frame 3) of clip0"},
      {"InPastTheEnd",
       {5, 5},
       {"2"},
       {"", "5f"},
       {},
       {},
       false,
       "\"in\" 5f (frame 5) is past the end of clip1, which has 5 frames"},
      {"OffsetPastACountedEnd",
       {5, 5},
       {"3"},
       {},
       {},
       {"3f"},
       true,
       "--offset 3f starts the transition at frame 3 of clip0, which needs 6 "
       "frames for an overlap of 3; it has 5"},
  };
  for (const auto& c : cases) {
    Splice splice(c.lengths, c.overlaps, c.counted);
    for (size_t i = 0; i < c.ins.size(); ++i) splice.list.ins[i] = c.ins[i];
    for (size_t i = 0; i < c.outs.size(); ++i) splice.list.outs[i] = c.outs[i];
    for (size_t j = 0; j < c.offsets.size(); ++j)
      splice.list.offsets[j] = c.offsets[j];
    EXPECT_EQ(Refusal([&] { splice.Plan(); }), c.refusal) << c.name;
  }
}

TEST(SplicePlan, AClipCutShortIsFoundAsItIsRead) {
  // Its header promises 5 frames, enough for both its transitions; the
  // sequence finds the 3 it has.
  Splice splice({5, 3, 5}, {"2", "2"});
  splice.clips[1].source = std::make_unique<NumberedClip>(1, 3, false, 5);
  splice.Plan();
  EXPECT_EQ(Refusal([&] { splice.Frames(); }),
            "clip1 has 3 frames, fewer than the overlap of 2 (its two transitions "
            "need 4)");
}

}  // namespace
}  // namespace erasefx::cli
