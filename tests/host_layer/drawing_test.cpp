// The drawing rule: a frame of a transition that draws random numbers sees
// the generator's first state whatever the calling thread drew before, the
// thread's own state is left as it was, and a parallel packed renderer of
// another library is given no workers while it draws; by every means a door
// may have.
#include "host_layer/drawing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frame/random.h"

namespace erasefx::hosting {
namespace {

constexpr const char* kWind = "7E154FAA-91D3-4002-AEDD-9EBA2201711E";
constexpr const char* kCrossZoom = "A679E80D-8647-4028-A366-6BFFEE34715A";
constexpr const char* kOtherLibrarys = "00000000-0000-0000-0000-000000000000";
constexpr const char* kDoorWay = "976B2502-3B22-4dd4-AEB4-0AAA2C1E5AC8";

std::atomic<int> workerCount{8};
int Workers() { return workerCount; }
void SetWorkers(int count) { workerCount = count; }

struct Means {
  const char* name;
  DrawingMeans means;
};

DrawingMeans WithState(bool state, bool workers) {
  DrawingMeans means;
  if (state) {
    means.randomState = &RuntimeRandState;
    means.setRandomState = &SetRuntimeRandState;
  }
  if (workers) {
    means.workers = &Workers;
    means.setWorkers = &SetWorkers;
  }
  return means;
}

const Means kMeans[] = {{"a new thread", WithState(false, false)},
                        {"the generator's state", WithState(true, false)},
                        {"a new thread and the workers", WithState(false, true)},
                        {"the state and the workers", WithState(true, true)}};

TEST(DrawingRule, RandomFramesStartFromTheFirstStateAndLeaveTheThreadsOwn) {
  for (const Means& m : kMeans) {
    SetRuntimeRandState(12345);
    uint32_t seen = 0;
    DrawByRule(
        ReproducibleDrawing(kWind, RenderFormat::kPacked),
        [&] { seen = RuntimeRandState(); }, m.means);
    EXPECT_EQ(seen, kRandFirstState) << m.name;
    EXPECT_EQ(RuntimeRandState(), 12345u) << m.name;
  }
}

// A packed frame of another library's transition (which may do anything)
// gets no workers while it draws, and they come back after; CrossZoom's
// draws its random numbers in pixel order whatever the workers, and keeps
// them (and its first state).
TEST(DrawingRule, OnlyAnotherLibrarysPackedFramesLoseTheWorkers) {
  for (const char* identifier : {kCrossZoom, kOtherLibrarys})
    for (const Means& m : kMeans) {
      const bool ours = identifier == kCrossZoom;
      workerCount = 8;
      int during = 0;
      uint32_t seen = 0;
      SetRuntimeRandState(4321);
      DrawByRule(
          ReproducibleDrawing(identifier, RenderFormat::kPacked),
          [&] {
            during = workerCount;
            seen = RuntimeRandState();
          },
          m.means);
      EXPECT_EQ(during, !ours && m.means.setWorkers != nullptr ? 1 : 8) << m.name;
      EXPECT_EQ(workerCount, 8) << m.name;
      EXPECT_EQ(seen, kRandFirstState) << m.name;
    }
}

// Frames drawn on several threads at once: none sees the workers back while
// it draws, and the count found first comes back when the last is done.
TEST(DrawingRule, OverlappingFramesHoldTheWorkersTogether) {
  workerCount = 8;
  std::atomic<int> wrong{0};
  std::vector<std::thread> drawers;
  for (int t = 0; t < 4; ++t)
    drawers.emplace_back([&, t] {
      for (int frame = 0; frame < 20; ++frame)
        DrawByRule(
            ReproducibleDrawing(kOtherLibrarys, RenderFormat::kPacked),
            [&] {
              std::this_thread::sleep_for(std::chrono::microseconds(50 * (t + 1)));
              if (workerCount != 1) ++wrong;
            },
            WithState(true, true));
    });
  for (std::thread& drawer : drawers) drawer.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(workerCount, 8);
}

TEST(DrawingRule, OtherFramesAreDrawnAsTheyAre) {
  SetRuntimeRandState(777);
  workerCount = 8;
  uint32_t seen = 0;
  int during = 0;
  DrawByRule(
      ReproducibleDrawing(kDoorWay, RenderFormat::kPacked),
      [&] {
        seen = RuntimeRandState();
        during = workerCount;
      },
      WithState(true, true));
  EXPECT_EQ(seen, 777u);
  EXPECT_EQ(during, 8);
  const DrawingRule planarWind = ReproducibleDrawing(kWind, RenderFormat::kPlanar);
  EXPECT_TRUE(planarWind.threadPerFrame);
  EXPECT_FALSE(planarWind.serialWorkers);
}

TEST(DrawingRule, AFailedDrawReachesTheCallerAndRestoresEverything) {
  for (const Means& m : kMeans) {
    SetRuntimeRandState(99);
    workerCount = 8;
    EXPECT_THROW(DrawByRule(
                     ReproducibleDrawing(kCrossZoom, RenderFormat::kPacked),
                     [] { throw std::runtime_error("no memory"); }, m.means),
                 std::runtime_error)
        << m.name;
    EXPECT_EQ(RuntimeRandState(), 99u) << m.name;
    EXPECT_EQ(workerCount, 8) << m.name;
  }
}

}  // namespace
}  // namespace erasefx::hosting
