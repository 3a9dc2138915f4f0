#include "tests/contract/expectations.h"

#include <initializer_list>

#include "tests/support/plugin.h"
#include "tests/support/scene.h"
#include "transitions/traits.h"

namespace erasefx::testing {
namespace {

constexpr Shows kFrom = Shows::kFrom;
constexpr Shows kTo = Shows::kTo;
constexpr Shows kInside = Shows::kInside;

struct Timing {
  double position, duration;
  Shows shows = Shows::kInside;
};

// Every timing on frames of one size.
std::vector<TimingCase> On(const Frames& frames,
                           std::initializer_list<Timing> timings) {
  std::vector<TimingCase> cases;
  for (const Timing& t : timings)
    cases.push_back({t.position, t.duration, t.shows, frames});
  return cases;
}

// "from" at position 0 and "to" at the duration, for every duration.
std::vector<TimingCase> StartAndEnd(const Frames& frames,
                                    std::initializer_list<double> durations) {
  std::vector<TimingCase> cases;
  for (double d : durations) {
    cases.push_back({0, d, kFrom, frames});
    cases.push_back({d, d, kTo, frames});
  }
  return cases;
}

std::vector<TimingCase> Join(std::initializer_list<std::vector<TimingCase>> lists) {
  std::vector<TimingCase> all;
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

RecordExpectation Erase() {
  RecordExpectation e;
  e.planar.ends = StartAndEnd({37, 9}, {40});
  // A finite position of duration 40 shows a whole frame; the other timings
  // are only held to the frames.
  e.planar.outside = On({33, 5}, {{60, 40, kFrom},
                                  {-20, 40, kTo},
                                  {kNaN, 40, kFrom},
                                  {0, 0, kInside},
                                  {kInf, 40, kInside},
                                  {-kInf, 40, kInside},
                                  {1e300, 1e-300, kInside},
                                  {5, -40, kInside}});
  e.packed.ends = StartAndEnd({37, 9}, {40});
  // Beyond the end the band copies at most the row; before the start, and
  // for timings without a fraction, nothing of "to" shows.
  e.packed.outside = Join(
      {On({640, 3},
          {{741, 740, kTo}, {1480, 740, kTo}, {1e12, 740, kTo}, {kInf, 740, kTo}}),
       On({19, 4}, {{-5, 40, kFrom},
                    {-kInf, 40, kFrom},
                    {kNaN, 40, kFrom},
                    {0, 0, kFrom},
                    {kNaN, kNaN, kFrom}})});
  return e;
}

// Erase_slide and Push hold their edge to 0..W, so the planar eased curve
// outside [0, 1] shows one whole frame.
RendererExpectation EdgeHeldPlanar() {
  RendererExpectation e;
  e.padding = Padding::kKept;
  e.ends = StartAndEnd({64, 36, 80, 40}, {1, 30, 40});
  e.outside = On({33, 9, 40, 20}, {{1.5, 1, kFrom},  // eased 0
                                   {-0.5, 1, kTo},   // eased 1
                                   {-1, 1, kTo},     // eased 5: the edge held at W
                                   {2, 1, kFrom},    // eased -4: the edge held at 0
                                   {kNaN, 1, kFrom},
                                   {1, kNaN, kFrom},
                                   {kInf, 1, kFrom},
                                   {-kInf, 1, kFrom},
                                   {0.5, 0, kFrom},
                                   {0, 0, kFrom},
                                   {1e300, 1, kFrom},
                                   {0.5, kInf, kFrom}});
  return e;
}

RecordExpectation EraseSlide() {
  RecordExpectation e;
  e.planar = EdgeHeldPlanar();
  e.packed.ends = StartAndEnd({48, 20}, {1, 30, 40});
  e.packed.outside = On({17, 5}, {{1.5, 1, kFrom},
                                  {-0.5, 1, kTo},
                                  {-1, 1, kTo},
                                  {2, 1, kFrom},
                                  {kNaN, 1, kFrom},
                                  {1, kNaN, kFrom},
                                  {kInf, 1, kFrom},
                                  {0.5, 0, kFrom},
                                  {0, 0, kFrom},
                                  {1e300, 1, kFrom},   // eased: not a number
                                  {-1e300, 1, kTo}});  // eased: infinite
  return e;
}

RecordExpectation Bar() {
  RecordExpectation e;
  e.planar.padding = Padding::kKept;
  e.planar.ends = StartAndEnd({70, 100, 80, 40}, {1, 30, 40});
  e.planar.outside = On({45, 70, 48, 30},
                        {{1.5, 1, kFrom},  // eased 0
                         {-0.5, 1, kTo},   // eased 1
                         {-1, 1, kTo},     // eased 5: beyond the end of the travel
                         {2, 1, kFrom},    // eased -4: every edge left of the border
                         {kNaN, 1, kFrom},
                         {1, kNaN, kFrom},
                         {kInf, 1, kFrom},
                         {0.5, 0, kFrom},
                         {0, 0, kFrom},
                         {1e300, 1, kFrom},
                         {-1e300, 1, kTo}});
  e.packed.ends = StartAndEnd({70, 100}, {1, 30, 40});
  e.packed.outside = On({45, 70}, {{-0.5, 1, kFrom},
                                   {1.5, 1, kTo},
                                   {-1e300, 1, kFrom},
                                   {1e300, 1, kTo},
                                   {kNaN, 1, kFrom},
                                   {kInf, 1, kTo},
                                   {-kInf, 1, kFrom},
                                   {0.5, 0, kTo},
                                   {0, 0, kFrom},
                                   {0.5, -1, kFrom},
                                   {0.5, kNaN, kFrom}});
  return e;
}

// Drop's ends on heights that give one strip, several and a short last one.
std::vector<TimingCase> DropEnds(int32_t width, int32_t strideY, int32_t strideU) {
  const auto frames = [&](int32_t height) {
    return Frames{width, height, strideY, strideU};
  };
  return Join({On(frames(480), {{0, 40, kFrom}, {40, 40, kTo}}),
               On(frames(37), {{0, 1, kFrom}, {30, 30, kTo}}),
               On(frames(1), {{1, 1, kTo}}), On(frames(23), {{0.1, 0.1, kTo}})});
}

RecordExpectation Drop() {
  RecordExpectation e;
  // A fall below 0 leaves "from", one beyond 2H leaves "to"; a fall that is
  // not a number counts as 0. The planar fall is eased, the packed one linear.
  e.planar.padding = Padding::kCopied;
  e.planar.ends = DropEnds(13, 20, 10);
  e.planar.outside = On({9, 70, 12, 6}, {{-1, 1, kTo},
                                         {-0.5, 1, kTo},
                                         {1.5, 1, kFrom},
                                         {2, 1, kFrom},
                                         {1e300, 1, kFrom},
                                         {-1e300, 1, kTo},
                                         {kInf, 1, kFrom},
                                         {-kInf, 1, kFrom},
                                         {kNaN, 1, kFrom},
                                         {0, 0, kFrom},
                                         {1, 0, kFrom},
                                         {-1, 0, kFrom},
                                         {0.5, kNaN, kFrom}});
  e.packed.ends = DropEnds(3, 0, 0);
  e.packed.outside = On({5, 70}, {{-1, 1, kFrom},
                                  {-0.5, 1, kFrom},
                                  {1.5, 1, kTo},
                                  {2, 1, kTo},
                                  {1e300, 1, kTo},
                                  {-1e300, 1, kFrom},
                                  {kInf, 1, kTo},
                                  {-kInf, 1, kFrom},
                                  {kNaN, 1, kFrom},
                                  {0, 0, kFrom},
                                  {1, 0, kTo},
                                  {-1, 0, kFrom},
                                  {0.5, kNaN, kFrom}});
  return e;
}

RecordExpectation Blind() {
  // At duration 30 the eased end is 0.9999999999999994 and at 0.1 it is
  // 1.0000000000000002: both lie above 99.999 percent.
  const std::initializer_list<Timing> ends = {
      {0, 40, kFrom}, {40, 40, kTo}, {1, 1, kTo}, {30, 30, kTo}, {0.1, 0.1, kTo}};
  // Every P above 99.999 or not a number (G is then 0) gives "to"; P <= 0
  // gives "from", also when G and F saturate (duration 1e-300 sends P to
  // minus infinity).
  const std::initializer_list<Timing> outside = {
      {-1, 1, kTo},    {2, 1, kFrom},  {1, 1e-300, kFrom}, {-1e300, 1, kTo},
      {1e300, 1, kTo}, {kInf, 1, kTo}, {-kInf, 1, kTo},    {kNaN, 1, kTo},
      {0, 0, kTo},     {1, 0, kTo},    {0.5, kNaN, kTo},   {1, kInf, kTo}};
  RecordExpectation e;
  e.planar.padding = Padding::kCopied;
  e.planar.ends = On({37, 29, 48, 24}, ends);
  e.planar.outside = On({9, 7, 12, 6}, outside);
  e.packed.ends = On({3, 29}, ends);
  e.packed.outside = On({5, 7}, outside);
  return e;
}

// Roll's ends on frames of every width class, padded and not.
std::vector<TimingCase> RollEnds(bool planar) {
  const Frames sizes[] = {
      {1, 1}, {7, 5}, {64, 6}, {301, 9, 320, 160}, {800, 4, 813, 407}};
  std::vector<TimingCase> cases;
  for (Frames frames : sizes) {
    if (!planar) frames.strideY = frames.strideU = 0;
    for (const TimingCase& c : StartAndEnd(frames, {1, 40})) cases.push_back(c);
  }
  return cases;
}

RecordExpectation Roll() {
  // The eased fraction is 0 at 1.5 d, -4 at 2 d (X clamps to 0), 1 at -0.5 d
  // and 5 at -d (X clamps to W); NaN and infinite curves give X = 0.
  const std::initializer_list<Timing> outside = {
      {kNaN, 1, kFrom}, {0.5, kNaN, kFrom}, {kInf, 1, kFrom}, {-kInf, 1, kFrom},
      {0.5, 0, kFrom},  {0, 0, kFrom},      {1, kInf, kFrom}, {1e300, 1, kFrom},
      {-1e300, 1, kTo}, {1.5, 1, kFrom},    {2, 1, kFrom},    {-0.5, 1, kTo},
      {-1, 1, kTo},     {0.5, -1, kTo}};
  RecordExpectation e;
  e.planar.ends = RollEnds(true);
  e.planar.outside = On({65, 7, 70, 40}, outside);
  e.packed.ends = RollEnds(false);
  e.packed.outside = On({65, 7}, outside);
  return e;
}

RecordExpectation RollRightTop() {
  const Frames sizes[] = {{1, 1},  {2, 1},  {1, 2},   {7, 5},
                          {64, 6}, {6, 64}, {301, 9}, {200, 180}};
  RecordExpectation e;
  for (const Frames& frames : sizes) {
    // A 1 x 1 picture ends with its one row on the fold line: it keeps
    // "from". The packed end is tested with the picture it shows.
    const Shows planarEnd = frames.width == 1 && frames.height == 1 ? kFrom : kTo;
    for (double d : {1.0, 40.0}) {
      e.planar.ends.push_back({0, d, kFrom, frames});
      e.planar.ends.push_back({d, d, planarEnd, frames});
      e.packed.ends.push_back({0, d, kFrom, frames});
    }
  }
  // The corner grows with the square of the fold distance, so a negative
  // eased fraction (-4 at 2 d) folds as far as a positive one: past the top
  // right corner. NaN and infinite curves give no fold at all.
  const std::initializer_list<Timing> outside = {
      {kNaN, 1, kFrom}, {0.5, kNaN, kFrom}, {kInf, 1, kFrom}, {-kInf, 1, kFrom},
      {0.5, 0, kFrom},  {0, 0, kFrom},      {1, kInf, kFrom}, {1e300, 1, kFrom},
      {-1e300, 1, kTo}, {1.5, 1, kFrom},    {2, 1, kTo},      {-1, 1, kTo}};
  e.planar.outside = On({65, 47, 70, 40}, outside);
  e.packed.outside = On({65, 47}, outside);
  return e;
}

RecordExpectation Wind() {
  // A strip length below 0 draws "from", one beyond W the end picture, which
  // on an even width is "to".
  const std::initializer_list<Timing> outside = {
      {2, 1, kFrom},       // eased fraction -4
      {1.5, 1, kFrom},     // eased fraction 0
      {-1, 1, kTo},        // eased fraction 5
      {-0.5, 1, kTo},      // eased fraction 1
      {1e300, 1, kFrom},   // not a number: the length is 0
      {-1e300, 1, kTo},    // infinite: the length saturates
      {1, 1e-300, kFrom},  // minus infinity: the length saturates below
      {kInf, 1, kFrom},   {-kInf, 1, kFrom}, {kNaN, 1, kFrom},
      {0, 0, kFrom},      {1, 0, kFrom},     {0.5, kNaN, kFrom}};
  RecordExpectation e;
  e.planar.outside = On({64, 7, 80, 40}, outside);
  e.packed.outside = On({64, 7}, outside);
  return e;
}

// Timing that gives no usable fraction draws the background, "to", only.
std::initializer_list<Timing> NoUsableFraction() {
  static const std::initializer_list<Timing> timings = {
      {kNaN, 40, kTo}, {kInf, 40, kTo}, {-kInf, 40, kTo}, {0, 0, kTo},
      {5, 0, kTo},     {-5, 0, kTo},    {80, 40, kTo}};
  return timings;
}

RecordExpectation MoveRect1() {
  RecordExpectation e;
  e.planar.ends =
      Join({StartAndEnd({1920, 1080}, {40}), StartAndEnd({720, 576}, {40})});
  e.packed.ends = On({1920, 1080}, {{40, 40, kTo}});
  const std::vector<TimingCase> unusable =
      Join({On({1920, 1080}, NoUsableFraction()),
            On({1920, 1080}, {{10, kNaN, kTo}, {1e300, 40, kTo}})});
  e.planar.outside = unusable;
  // Before the start the packed source blocks outgrow the tiles and are cut
  // to the images.
  e.packed.outside =
      Join({unusable, On({1920, 1080}, {{-10, 40, kInside}, {-40, 40, kInside}}),
            On({100, 60}, {{-120, 40, kInside}, {-4e10, 40, kInside}})});
  return e;
}

RecordExpectation MoveRect2() {
  // The starts show the grid's edge (tested in its own file); the ends are
  // whole frames also where the grid leaves columns and rows uncovered.
  const Frames endSizes[] = {{1920, 1080}, {1366, 768}, {1366, 770}};
  RecordExpectation e;
  for (const Frames& frames : endSizes) {
    e.planar.ends.push_back({40, 40, kTo, frames});
    e.packed.ends.push_back({40, 40, kTo, frames});
  }
  e.planar.outside = On({1366, 768}, NoUsableFraction());
  e.packed.outside = Join(
      {On({1366, 768}, NoUsableFraction()), On({1920, 1080}, {{-10, 40, kInside}}),
       On({1366, 768}, {{-40, 40, kInside}}),
       On({100, 60}, {{-120, 40, kInside}, {-4e10, 40, kInside}})});
  return e;
}

RecordExpectation LinearWipe() {
  // At the end of 1920 x 1080 the bottom-right pixel is a band pixel of full
  // weight; odd sizes check the chroma edge.
  const std::vector<TimingCase> ends =
      Join({StartAndEnd({1920, 1080}, {40}), StartAndEnd({640, 480}, {40}),
            StartAndEnd({5, 3}, {40}), StartAndEnd({1, 1}, {40})});
  // A NaN fraction counts as no sweep; an infinite one saturates and is
  // held to where every pixel is "to" or "from".
  const std::initializer_list<Timing> outside = {
      {-1, 1, kFrom},    {-1e300, 1, kFrom}, {2, 1, kTo},        {1e300, 1, kTo},
      {kNaN, 1, kFrom},  {kInf, 1, kTo},     {-kInf, 1, kFrom},  {0, 0, kFrom},
      {5, 0, kTo},       {-5, 0, kFrom},     {0.5, kNaN, kFrom}, {0.5, -1, kFrom},
      {0.5, 1e-300, kTo}};
  RecordExpectation e;
  e.planar.ends = ends;
  e.planar.outside = On({97, 61}, outside);
  e.packed.ends = ends;
  e.packed.outside = On({97, 61}, outside);
  return e;
}

RecordExpectation Push() {
  RecordExpectation e;
  e.planar = EdgeHeldPlanar();
  e.packed.ends = StartAndEnd({48, 20}, {40});
  e.packed.outside = On({17, 5}, {{-0.5, 1, kFrom},
                                  {1.5, 1, kTo},
                                  {-1e300, 1, kFrom},
                                  {1e300, 1, kTo},
                                  {kNaN, 1, kFrom},
                                  {kInf, 1, kTo},
                                  {-kInf, 1, kFrom},
                                  {0.5, 0, kTo},
                                  {0, 0, kFrom},
                                  {-0.5, 0, kFrom},
                                  {0.5, -1, kFrom},
                                  {0.5, kNaN, kFrom}});
  return e;
}

// Odd timings on frames of every shape, planar rows padded: the renderer
// only has to stay inside the frames.
RecordExpectation AnyTimingAnySize(std::initializer_list<Frames> planarSizes,
                                   std::initializer_list<Frames> packedSizes,
                                   std::initializer_list<Timing> timings) {
  RecordExpectation e;
  for (Frames frames : planarSizes) {
    frames.strideY = frames.width + 3;
    frames.strideU = (frames.width + 1) / 2 + 5;
    for (const Timing& t : timings) {
      e.planar.outside.push_back({t.position, t.duration, kInside, frames});
    }
  }
  for (const Frames& frames : packedSizes) {
    for (const Timing& t : timings) {
      e.packed.outside.push_back({t.position, t.duration, kInside, frames});
    }
  }
  return e;
}

RecordExpectation DoorWay() {
  return AnyTimingAnySize({{1, 1}, {3, 1}, {1, 5}, {9, 7}, {64, 36}},
                          {{1, 1}, {2, 1}, {1, 7}, {7, 3}, {150, 80}},
                          {{kNaN, 1},
                           {kInf, 1},
                           {-kInf, 1},
                           {1e300, 1},
                           {-1e300, 1},
                           {1e9, 1},
                           {-3, 1},
                           {2.5, 1},
                           {1, 0},
                           {0, 0},
                           {1, -1},
                           {0.5, kInf},
                           {0.5, kNaN},
                           {1e-300, 1e-300}});
}

RecordExpectation CrossZoom() {
  // Positions 2.3, 3, -1.2 and -2 put the blur centre far outside the picture.
  return AnyTimingAnySize({{1, 1}, {3, 1}, {1, 5}, {9, 7}, {64, 36}},
                          {{1, 1}, {2, 1}, {1, 9}, {25, 40}, {90, 50}},
                          {{2.3, 1},
                           {3, 1},
                           {-1.2, 1},
                           {-2, 1},
                           {kNaN, 1},
                           {kInf, 1},
                           {-kInf, 1},
                           {1e300, 1},
                           {-1e300, 1},
                           {1e9, 1},
                           {1, 0},
                           {0, 0},
                           {1, -1},
                           {0.5, kInf},
                           {0.5, kNaN}});
}

// Turn and Flash show no whole frame at their ends or just outside them (a
// black row, a lift by ten); their files test the pictures they do show
// there, as DoorWay's, CrossZoom's and Wind's test their ends. The suites
// over every renderer still hold them to the frames and their inputs.
RecordExpectation TestedInItsOwnFile() { return RecordExpectation{}; }

std::vector<RecordExpectation> BuildTable() {
  std::vector<RecordExpectation> table(kTransitionTraitsCount, TestedInItsOwnFile());
  table[kErase] = Erase();
  table[kEraseSlide] = EraseSlide();
  table[kBar] = Bar();
  table[kDrop] = Drop();
  table[kBlind] = Blind();
  table[kRoll] = Roll();
  table[kRollRightTop] = RollRightTop();
  table[kWind] = Wind();
  table[kMoveRect1] = MoveRect1();
  table[kMoveRect2] = MoveRect2();
  table[kLinearWipe] = LinearWipe();
  table[kPush] = Push();
  table[kDoorWay] = DoorWay();
  table[kCrossZoom] = CrossZoom();
  return table;
}

}  // namespace

const RecordExpectation& ExpectationOf(int32_t index) {
  static const std::vector<RecordExpectation> table = BuildTable();
  return table.at(static_cast<size_t>(index));
}

std::vector<RendererUnderTest> AllRenderers() {
  std::vector<RendererUnderTest> all;
  for (int32_t index = 0; index < kTransitionTraitsCount; ++index) {
    all.push_back({index, Renderer::kPlanar});
    all.push_back({index, Renderer::kPacked});
  }
  return all;
}

std::vector<RendererUnderTest> RenderersOf(Renderer renderer) {
  std::vector<RendererUnderTest> of;
  for (int32_t index = 0; index < kTransitionTraitsCount; ++index)
    of.push_back({index, renderer});
  return of;
}

std::vector<RendererUnderTest> RenderersWith(
    std::vector<TimingCase> RendererExpectation::*list) {
  std::vector<RendererUnderTest> with;
  for (const RendererUnderTest& r : AllRenderers()) {
    if (!(ExpectationOf(r.index).Of(r.renderer).*list).empty()) with.push_back(r);
  }
  return with;
}

std::string RendererTestName(const RendererUnderTest& renderer) {
  return std::string(kTransitionTraits[renderer.index].symbol) +
         (renderer.renderer == Renderer::kPlanar ? "_Planar" : "_Packed");
}

void PrintTo(const RendererUnderTest& renderer, std::ostream* os) {
  *os << RendererTestName(renderer);
}

}  // namespace erasefx::testing
