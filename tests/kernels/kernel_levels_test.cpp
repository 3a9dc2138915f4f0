// Every entry of the kernel table at every SIMD level the processor has:
// where a level puts in a kernel of its own (the entry differs from the
// level below), random calls on guarded buffers must give the plain
// version's bytes, leave the inputs as they were and write nothing outside
// the outputs. Run with --bench, the program times instead each entry at
// each level that changes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/random.h"
#include "kernels/byte_lookup.h"
#include "kernels/byte_scale.h"
#include "kernels/fade_rows.h"
#include "kernels/float_blend.h"
#include "kernels/gather.h"
#include "kernels/odd_bytes.h"
#include "kernels/random_percents.h"
#include "kernels/run_breaks.h"
#include "kernels/scaled_index.h"
#include "kernels/scaled_runs.h"
#include "kernels/shuffle_gather.h"
#include "kernels/table.h"
#include "kernels/transpose.h"
#include "kernels/zoom_blur.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/simd_levels.h"

namespace erasefx {
namespace {

using testing::AvailableSimdLevels;
using testing::GuardedBuffer;
using testing::ScopedSimdLevel;
using Rng = std::mt19937;

// ---- one call's buffers ------------------------------------------------------

// A call of one kernel: its inputs, its outputs (with the bytes they hold
// before the call, which some kernels read) and the call itself.
struct Call {
  // Handed to kernels as read-only data: ExpectPlainBytes fails the call if one byte of them
  // changes.
  std::vector<GuardedBuffer> inputs;
  // What these hold before the call is part of the case. Both passes start from the same bytes, so
  // a kernel that keeps some bytes or works in place can be compared too. Results that are not
  // buffers, such as a returned count, are copied into one of these so that they are compared as
  // well.
  std::vector<GuardedBuffer> outputs;
  // Takes the Call as a parameter instead of capturing it, since makers return their Call by value
  // and a captured pointer into the local one would dangle. In the makers the lambda's own `c`
  // hides the outer `c`, so [=] copies the sizes and weights but not the buffers.
  std::function<void(Call&)> run;
  std::string what;

  uint8_t* In(size_t i) { return inputs[i].data(); }
  uint8_t* Out(size_t i) { return outputs[i].data(); }
  template <class T>
  T* InAs(size_t i) {
    // `i` counts buffers, not elements. The type has to match the one the maker sized that buffer
    // for.
    return reinterpret_cast<T*>(In(i));
  }
  template <class T>
  T* OutAs(size_t i) {
    return reinterpret_cast<T*>(Out(i));
  }
};

// Each byte is the low byte of one draw, so the same generator state gives the same buffer. A size
// of 0 draws nothing.
GuardedBuffer RandomBuffer(Rng& rng, size_t size) {
  GuardedBuffer buffer(size);
  for (size_t i = 0; i < size; ++i) buffer.data()[i] = static_cast<uint8_t>(rng());
  return buffer;
}

// Both ends are included, and low must not exceed high: the distribution has no defined result for
// an empty range. Callers with a count of 0 have to avoid asking for 0 to count - 1.
int32_t Between(Rng& rng, int32_t low, int32_t high) {
  return std::uniform_int_distribution<int32_t>(low, high)(rng);
}

float FloatBetween(Rng& rng, float low, float high) {
  return std::uniform_real_distribution<float>(low, high)(rng);
}

// Mostly ordinary floats in [low, high], now and then one the conversion
// rules are easy to get wrong on.
float SomeFloat(Rng& rng, float low, float high) {
  // 2147483648 is 2^31, one past the largest int32_t, and -2147483904 is the next float below
  // -2^31, so both just miss the range of a 32-bit truncation. 0.99999994 is the largest float
  // below 1 and has to truncate to 0.
  static const float kHard[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                2147483648.0f,
                                -2147483904.0f,
                                1e30f,
                                -0.0f,
                                0.99999994f};
  // About one value in sixteen is a hard one, so in longer rows hard and ordinary values meet
  // within one vector block.
  if (rng() % 16 == 0) return kHard[rng() % (sizeof kHard / sizeof kHard[0])];
  return FloatBetween(rng, low, high);
}

GuardedBuffer Floats(Rng& rng, int32_t count, float low, float high) {
  // The max keeps a negative count from turning into a huge size_t; the loop below then writes
  // nothing.
  GuardedBuffer buffer(sizeof(float) * static_cast<size_t>(std::max(count, 0)));
  float* values = reinterpret_cast<float*>(buffer.data());
  for (int32_t i = 0; i < count; ++i) values[i] = SomeFloat(rng, low, high);
  return buffer;
}

// Copies the usable bytes only. The guard areas around them are judged separately by GuardsIntact.
std::vector<std::vector<uint8_t>> Snapshot(
    const std::vector<GuardedBuffer>& buffers) {
  std::vector<std::vector<uint8_t>> bytes;
  for (const GuardedBuffer& b : buffers)
    bytes.emplace_back(b.data(), b.data() + b.size());
  return bytes;
}

// `bytes` must come from a Snapshot of the same list, as the copy relies on equal counts and
// sizes.
void Restore(const std::vector<std::vector<uint8_t>>& bytes,
             std::vector<GuardedBuffer>* buffers) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    // An empty vector may hand out a null pointer, which memcpy does not allow even for a length
    // of 0.
    if (!bytes[i].empty())
      std::memcpy((*buffers)[i].data(), bytes[i].data(), bytes[i].size());
  }
}

bool GuardsIntact(const std::vector<GuardedBuffer>& buffers) {
  return std::all_of(buffers.begin(), buffers.end(),
                     [](const GuardedBuffer& b) { return b.GuardsIntact(); });
}

// The call at the plain level and at `level`, from the same starting bytes.
// False when anything differed.
bool ExpectPlainBytes(SimdLevel level, Call& call) {
  // Taken once, ahead of both passes. Inputs are not restored in between, so a change made by the
  // plain pass is reported there and again in the second.
  const auto inputs = Snapshot(call.inputs);
  const auto start = Snapshot(call.outputs);
  std::vector<std::vector<uint8_t>> results[2];
  bool sound = true;
  for (int pass = 0; pass < 2; ++pass) {
    // Without this the second pass would start from the first one's results, and a kernel that
    // wrote nothing at all would seem to agree.
    Restore(start, &call.outputs);
    {
      // The block confines the forced level to the call itself; the comparing below runs outside
      // it.
      const ScopedSimdLevel forced(pass == 0 ? SimdLevel::kPlain : level);
      call.run(call);
    }
    results[pass] = Snapshot(call.outputs);
    const bool inputsKept = Snapshot(call.inputs) == inputs;
    const bool guardsKept = GuardsIntact(call.inputs) && GuardsIntact(call.outputs);
    EXPECT_TRUE(inputsKept) << call.what << ": an input changed";
    EXPECT_TRUE(guardsKept) << call.what << ": a write outside the buffers";
    sound = sound && inputsKept && guardsKept;
  }
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns bool. The result tells the caller whether to go on with this entry.
  EXPECT_EQ(results[1], results[0]) << call.what;
  return sound && results[1] == results[0];
}

// ---- the calls, one maker per entry --------------------------------------------
// `size` is the length of the row or run; 0 draws one at random.

int32_t SizeOr(Rng& rng, int32_t size, int32_t low, int32_t high) {
  // With a given size nothing is drawn, so the random values that follow differ from those of a
  // call whose size was drawn.
  return size > 0 ? size : Between(rng, low, high);
}

// The source is `count` rows of kByteStripRows bytes and the result kByteStripRows rows of `count`
// bytes. Each stride has 0 to 9 spare bytes, and the spare bytes of the output are compared too:
// with count 90 and a stride of 95, the last 5 bytes of a row must match the plain version's.
Call TransposeBytes(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, kByteStripRows, 90);
  const int32_t srcStride = kByteStripRows + Between(rng, 0, 9);
  const int32_t dstStride = count + Between(rng, 0, 9);
  const bool flipped = rng() % 2 == 0;  // the source read bottom row first
  Call c;
  c.inputs.push_back(RandomBuffer(rng, static_cast<size_t>(srcStride) * count));
  c.outputs.push_back(
      RandomBuffer(rng, static_cast<size_t>(dstStride) * kByteStripRows));
  c.what = "transposeByteStrip count " + std::to_string(count);
  c.run = [=](Call& c) {
    // A flipped source starts at its last row, stride x (count - 1) bytes in, and the negative
    // stride walks back to offset 0. The whole walk stays inside the buffer.
    const uint8_t* src =
        flipped ? c.In(0) + ptrdiff_t{srcStride} * (count - 1) : c.In(0);
    TransposeByteStrip(src, flipped ? -srcStride : srcStride, c.Out(0), dstStride,
                       count);
  };
  return c;
}

// Strides are in bytes but grow by whole four-byte pixels. The outputs start out random, so with
// FourthByte::kKept the bytes that survive the call are compared as well as those written.
Call TransposePixels(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, kPixelStripRows, 60);
  const int32_t srcStride = 4 * (kPixelStripRows + Between(rng, 0, 5));
  const int32_t dstStride = 4 * (count + Between(rng, 0, 5));
  const FourthByte fourth = rng() % 2 == 0 ? FourthByte::kKept : FourthByte::kCopied;
  Call c;
  c.inputs.push_back(RandomBuffer(rng, static_cast<size_t>(srcStride) * count));
  c.outputs.push_back(
      RandomBuffer(rng, static_cast<size_t>(dstStride) * kPixelStripRows));
  c.what = "transposePixelStrip count " + std::to_string(count);
  c.run = [=](Call& c) {
    TransposePixelStrip(c.In(0), srcStride, c.Out(0), dstStride, count, fourth);
  };
  return c;
}

// Scales and centres for a row of `count` pixels: half the rows like a door
// leaf's, the scale drifting slowly so that runs of many lengths form, with
// lanes outside the picture and NaN lanes; half at random.
void ScaledRow(Rng& rng, int32_t count, Call* c, float* position, float* last) {
  *position = SomeFloat(rng, -10.0f, 1500.0f);
  *last = rng() % 2 == 0 ? 1079.0f : FloatBetween(rng, 0.0f, 500.0f);
  // Rows of the random kind seldom hold long runs. They mix scales of 0 to 3 with centres on both
  // sides of 0, along with the hard values of SomeFloat.
  if (rng() % 2 == 0) {
    c->inputs.push_back(Floats(rng, count, 0.0f, 3.0f));      // scale
    c->inputs.push_back(Floats(rng, count, -50.0f, 550.0f));  // centre
    return;
  }
  GuardedBuffer scale(sizeof(float) * static_cast<size_t>(count));
  GuardedBuffer centre(sizeof(float) * static_cast<size_t>(count));
  float* sc = reinterpret_cast<float*>(scale.data());
  float* ce = reinterpret_cast<float*>(centre.data());
  float s = 0.9f;
  for (int32_t i = 0; i < count; ++i) {
    // The step averages +0.001 a pixel, so over 80 pixels the scale drifts from 0.9 to about 0.98.
    s += FloatBetween(rng, -0.004f, 0.006f);
    // The NaN goes into the lane and not into `s`; otherwise every later scale of the row would be
    // NaN too.
    sc[i] = rng() % 13 == 0 ? std::numeric_limits<float>::quiet_NaN() : s;
    // The centre follows the scale, 540 x 0.9 = 486 at the start, apart from about one lane in
    // nine that is set to -1.
    ce[i] = rng() % 9 == 0 ? -1.0f : 540.0f * s;
  }
  // The callers read the scale as input 0 and the centre as input 1, in both kinds of row, so the
  // order of these two pushes matters.
  c->inputs.push_back(std::move(scale));
  c->inputs.push_back(std::move(centre));
}

Call ScaledIndexCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 0, 80);
  Call c;
  float position, last;
  // Has to run before the lambda below is made: [=] copies `position` and `last` as they stand at
  // that point.
  ScaledRow(rng, count, &c, &position, &last);
  c.outputs.push_back(
      RandomBuffer(rng, sizeof(int32_t) * static_cast<size_t>(count)));
  c.what = "scaledIndices count " + std::to_string(count);
  c.run = [=](Call& c) {
    ScaledIndices(position, c.InAs<float>(0), c.InAs<float>(1), count, last,
                  c.OutAs<int32_t>(0));
  };
  return c;
}

Call ScaledRunsCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 0, 80);
  Call c;
  float position, last;
  ScaledRow(rng, count, &c, &position, &last);
  // Room for count - 1 breaks plus the slack the kernel asks for. With a count of 0 the max leaves
  // just the slack instead of one entry less.
  const size_t room = static_cast<size_t>(std::max(count - 1, 0) + kScaledRunsSlack);
  c.outputs.push_back(
      RandomBuffer(rng, sizeof(int32_t) * static_cast<size_t>(count)));
  c.outputs.push_back(RandomBuffer(rng, sizeof(int32_t) * room));
  // Holds the number of breaks found, so that ExpectPlainBytes compares the return value along
  // with the lists.
  c.outputs.push_back(GuardedBuffer(sizeof(int32_t)));
  c.what = "scaledIndexRuns count " + std::to_string(count);
  c.run = [=](Call& c) {
    int32_t* breaks = c.OutAs<int32_t>(1);
    const int32_t found =
        ScaledIndexRuns(position, c.InAs<float>(0), c.InAs<float>(1), count, last,
                        c.OutAs<int32_t>(0), breaks);
    // Past the count the breaks are left undefined.
    std::fill(breaks + found, breaks + room, 0);
    // The fill above evens out whatever each level left in the slack, so only the breaks that
    // count are compared.
    std::memcpy(c.Out(2), &found, sizeof found);
  };
  return c;
}

Call RunBreaksCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 0, 80);
  GuardedBuffer values(sizeof(int32_t) * static_cast<size_t>(count));
  int32_t* v = reinterpret_cast<int32_t*>(values.data());
  for (int32_t i = 0; i < count; ++i) {
    // A value repeats the one before it two times in three, and a fresh draw from 0 to 4 can hit
    // the same value again. A break thus comes with a chance of 1/3 x 4/5, about one in four,
    // which gives short runs and some that span a vector block. The first value has no predecessor
    // and is drawn afresh.
    v[i] = i > 0 && rng() % 3 != 0 ? v[i - 1] : static_cast<int32_t>(rng() % 5);
  }
  Call c;
  c.inputs.push_back(std::move(values));
  // Unlike in ScaledRunsCall, nothing evens out the entries past the count found. The whole list
  // is compared, so every level must leave the same bytes there as the plain version.
  c.outputs.push_back(
      RandomBuffer(rng, sizeof(int32_t) * static_cast<size_t>(count)));
  c.outputs.push_back(GuardedBuffer(sizeof(int32_t)));
  c.what = "runBreaks count " + std::to_string(count);
  c.run = [=](Call& c) {
    const int32_t found =
        FindRunBreaks(c.InAs<int32_t>(0), count, c.OutAs<int32_t>(0));
    std::memcpy(c.Out(1), &found, sizeof found);
  };
  return c;
}

Call BlendFloatCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 0, 70);
  Call c;
  // Weights up to 300 go beyond a full weight of 255, so sums past a byte occur: 255 under two
  // weights of 300 gives 600, whose low byte is 88.
  c.inputs.push_back(Floats(rng, count, 0.0f, 300.0f));
  c.inputs.push_back(Floats(rng, count, 0.0f, 300.0f));
  c.inputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.inputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.outputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.what = "blendBytesFloat count " + std::to_string(count);
  c.run = [=](Call& c) {
    // Inputs 0 and 1 are the weights and 2 and 3 the bytes; the output stands between them in the
    // argument list.
    BlendBytesFloat(c.InAs<float>(0), c.InAs<float>(1), count, c.Out(0), c.In(2),
                    c.In(3));
  };
  return c;
}

// A byte v becomes base + weight x (v - offset). The kernels take weight, offset, base, which is
// not the order of the fields here.
struct Scaling {
  float weight, base;
  int32_t offset;
};
Scaling RandomScaling(Rng& rng) {
  // Braces evaluate from left to right, so the three draws come in a fixed order and a seed gives
  // the same scaling with every compiler.
  return {SomeFloat(rng, -4.0f, 4.0f), SomeFloat(rng, -300.0f, 500.0f),
          Between(rng, -300, 300)};
}

// The size is ignored, since a table has a fixed length. With --bench the time is therefore that
// of one table and not of a row.
Call FillTableCall(Rng& rng, int32_t) {
  const Scaling s = RandomScaling(rng);
  Call c;
  c.outputs.push_back(RandomBuffer(rng, sizeof(ByteTable)));
  c.what = "fillScaledByteTable weight " + std::to_string(s.weight);
  c.run = [=](Call& c) {
    // Built in a local table and then copied out, as the guarded buffer holds plain bytes. The
    // copy is part of the time measured.
    ByteTable table;
    FillScaledByteTable(s.weight, s.offset, s.base, &table);
    std::memcpy(c.Out(0), table.data(), table.size());
  };
  return c;
}

// Works in place, so the row is an output with no input. ExpectPlainBytes restores it before each
// pass, while TimeCall does not: there each call scales what the last one left.
Call ScaleBytesCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 0, 200);
  const Scaling s = RandomScaling(rng);
  Call c;
  c.outputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.what = "scaleBytes count " + std::to_string(count);
  c.run = [=](Call& c) { ScaleBytes(s.weight, s.offset, s.base, count, c.Out(0)); };
  return c;
}

// An index list that shrinks a source row by a small factor, with holes.
Call ShuffleGatherCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 0, 200);
  // Three source bytes for each index cover the largest factor: with count 200 and a factor of 2.5
  // the last index is trunc(199 x 2.5) = 497, in a source of at least 600 bytes. The row has at
  // least 16 bytes even when count is small or 0.
  const int32_t sourceSize = std::max(16, count * 3 + Between(rng, 0, 40));
  const float factor = FloatBetween(rng, 0.5f, 3.0f);
  std::vector<int32_t> index(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t at = static_cast<int32_t>(static_cast<float>(i) * factor);
    // The condition takes in the whole "or": a hole is put in about one time in thirteen, or where
    // the index would lie past the source. Factors below 1 give repeated indices, such as 0, 0, 1,
    // 1 for 0.5.
    index[static_cast<size_t>(i)] = rng() % 13 == 0 || at >= sourceSize ? -1 : at;
  }
  // Only part of the row is gathered, so the kernel also starts and stops away from the row's
  // ends. `end` may equal `start`, which gathers nothing, and a count of 0 is kept away from
  // Between, whose range would be empty.
  const int32_t start = count > 0 ? Between(rng, 0, count - 1) : 0;
  const int32_t end = count > 0 ? Between(rng, start, count) : 0;
  // Shared, because std::function needs a callable it can copy. Build runs here, before a level is
  // forced, so what is compared and timed is Gather alone.
  auto gather = std::make_shared<ShuffleGather>();
  gather->Build(index.data(), count, sourceSize);
  Call c;
  c.inputs.push_back(RandomBuffer(rng, static_cast<size_t>(sourceSize)));
  c.outputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.what = "shuffleGather count " + std::to_string(count);
  c.run = [=](Call& c) {
    // Holes are not gathered: only runs of entries >= 0.
    for (int32_t i = start; i < end;) {
      // The output bytes at holes and outside start..end are not asked for, yet they are compared
      // with the rest, so a level that wrote them differently would fail.
      if (index[static_cast<size_t>(i)] < 0) {
        ++i;
        continue;
      }
      int32_t j = i;
      while (j < end && index[static_cast<size_t>(j)] >= 0) ++j;
      // Gathers entries i up to but not including j. Indices 4, 5, -1, 9 over 0..4 give two calls,
      // for 0..2 and 3..4.
      gather->Gather(c.In(0), i, j, c.Out(0));
      i = j;
    }
  };
  return c;
}

Call PercentsCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 0, 100);
  const uint32_t state = static_cast<uint32_t>(rng());
  Call c;
  c.outputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.outputs.push_back(GuardedBuffer(sizeof(uint32_t)));
  c.what = "randPercents count " + std::to_string(count);
  c.run = [=](Call& c) {
    // The generator's state outlives a call, so each pass sets it anew; otherwise the second would
    // carry on where the first stopped and draw other percents.
    SetRuntimeRandState(state);
    RuntimeRandPercents(count, c.Out(0));
    // The state afterwards is an output too: a level that draws the right percents but advances
    // the generator by a different number of steps would upset later draws.
    const uint32_t after = RuntimeRandState();
    std::memcpy(c.Out(1), &after, sizeof after);
  };
  return c;
}

Call OddBytesCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 0, 100);
  Call c;
  // Two source bytes for each output byte.
  c.inputs.push_back(RandomBuffer(rng, 2 * static_cast<size_t>(count)));
  c.outputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.what = "oddBytes count " + std::to_string(count);
  c.run = [=](Call& c) { OddBytes(c.In(0), count, c.Out(0)); };
  return c;
}

// ---- the lane forms ----------------------------------------------------------

// A byte table on a line of slope 0 to 3 (which ByteMap may fit) or none.
std::shared_ptr<ByteMap> RandomMap(Rng& rng) {
  // The slope 7.0 marks a table of noise. Drawn slopes do not go above 3, so the test for slope >
  // 3.0 below tells the two kinds apart.
  const double slope = rng() % 4 == 0 ? 7.0 : FloatBetween(rng, 0.0f, 3.0f);
  const double offset = FloatBetween(rng, -100.0f, 100.0f);
  ByteTable table;
  for (int32_t v = 0; v < 256; ++v) {
    // With slope 1.5 and offset -20, v = 10 gives -5 and is held to 0, v = 100 gives 130, and v =
    // 255 gives floor(362.5) = 362, held to 255. The flat ends belong to the table the map has to
    // reproduce.
    const double value = slope > 3.0 ? static_cast<double>(rng() % 256)
                                     : std::floor(v * slope + offset);
    table[static_cast<size_t>(v)] =
        static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
  }
  return std::make_shared<ByteMap>(table, slope);
}

// Two rows of `count` bytes faded into a third, with or without a map.
Call FadeCall(Rng& rng, int32_t size, const char* what,
              std::function<void(int32_t, const ByteMap&, uint8_t*, const uint8_t*,
                                 const uint8_t*, size_t)>
                  fade) {
  // A whole number of four-byte groups, possibly none. The bench size of 1920 therefore makes rows
  // of 7680 bytes.
  const int32_t count = 4 * SizeOr(rng, size, 0, 60);
  const int32_t weight = Between(rng, 0, 255);
  // Drawn for the fades without a map as well; their adapters leave the argument unused.
  const std::shared_ptr<ByteMap> map = RandomMap(rng);
  Call c;
  c.inputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.inputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.outputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  // The label says whether the map found a line, since mapped fades may take another path when it
  // did not.
  c.what = std::string(what) + " count " + std::to_string(count) + " weight " +
           std::to_string(weight) + " line " + std::to_string(map->OnLine());
  c.run = [=](Call& c) {
    fade(weight, *map, c.Out(0), c.In(0), c.In(1), static_cast<size_t>(count));
  };
  return c;
}

Call FadeDiv255Call(Rng& rng, int32_t size) {
  // The adapter brings the class to FadeCall's common signature. It sets up FadeDiv255 on every
  // call, so a timing includes that.
  return FadeCall(rng, size, "FadeDiv255::Row",
                  [](int32_t w, const ByteMap&, uint8_t* out, const uint8_t* a,
                     const uint8_t* b,
                     size_t n) { FadeDiv255(w).Row(out, a, b, n); });
}

Call FadeDiv255MappedCall(Rng& rng, int32_t size) {
  return FadeCall(rng, size, "FadeDiv255::RowMapped",
                  [](int32_t w, const ByteMap& map, uint8_t* out, const uint8_t* a,
                     const uint8_t* b,
                     size_t n) { FadeDiv255(w).RowMapped(map, out, a, b, n); });
}

Call FadeShift8Call(Rng& rng, int32_t size) {
  return FadeCall(rng, size, "FadeShift8Colour",
                  [](int32_t w, const ByteMap&, uint8_t* out, const uint8_t* a,
                     const uint8_t* b,
                     size_t n) { FadeShift8Colour(w, out, a, b, n); });
}

Call FadeShift8MappedCall(Rng& rng, int32_t size) {
  return FadeCall(rng, size, "FadeShift8ColourMapped",
                  [](int32_t w, const ByteMap& map, uint8_t* out, const uint8_t* a,
                     const uint8_t* b,
                     size_t n) { FadeShift8ColourMapped(w, map, out, a, b, n); });
}

Call ByteMapCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 0, 200);
  // Built once, before a level is forced: the levels are compared on Map and not on how the table
  // was fitted.
  const std::shared_ptr<ByteMap> map = RandomMap(rng);
  Call c;
  c.inputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.outputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.what = "ByteMap::Map count " + std::to_string(count) + " line " +
           std::to_string(map->OnLine());
  c.run = [=](Call& c) { map->Map(c.Out(0), c.In(0), static_cast<size_t>(count)); };
  return c;
}

Call QuotientsCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 0, 100);
  // At least 1, as it divides. The quotients fit 32 bits even for divisor 1: at most 2^20 + 99 x
  // 20000 = 3028576 for the sizes drawn here.
  const int32_t divisor = Between(rng, 1, 5000);
  const int32_t step = Between(rng, 0, 20000);
  const int64_t first = Between(rng, 0, 1 << 20);
  Call c;
  c.outputs.push_back(
      RandomBuffer(rng, sizeof(int32_t) * static_cast<size_t>(count)));
  c.what = "FillQuotients count " + std::to_string(count);
  c.run = [=](Call& c) {
    FillQuotients(first, step, divisor, count, c.OutAs<int32_t>(0));
  };
  return c;
}

// A row scaled to another width, gathered through its runs.
Call GatherRunsCall(Rng& rng, int32_t size) {
  const int32_t count = SizeOr(rng, size, 1, 300);
  const int32_t sourceSize = Between(rng, 1, 400);
  GuardedBuffer index(sizeof(int32_t) * static_cast<size_t>(count));
  int32_t* at = reinterpret_cast<int32_t*>(index.data());
  for (int32_t i = 0; i < count; ++i) {
    // The last index stays below sourceSize, as (count - 1) x sourceSize / count does. Scaling 400
    // to 300 gives 0, 1, 2, 4, 5, 6, 8: runs of three. A source smaller than the row repeats
    // indices instead.
    at[i] = static_cast<int32_t>(int64_t{i} * sourceSize / count);
  }
  Call c;
  c.inputs.push_back(std::move(index));
  c.inputs.push_back(RandomBuffer(rng, static_cast<size_t>(sourceSize)));
  c.outputs.push_back(RandomBuffer(rng, static_cast<size_t>(count)));
  c.what = "Gather count " + std::to_string(count) + " from " +
           std::to_string(sourceSize);
  c.run = [=](Call& c) {
    // The runs are built inside the call, under the forced level, so a level that built them
    // wrongly would show in the gathered bytes. A timing covers both steps.
    GatherRuns runs;
    runs.Build(c.InAs<int32_t>(0), count);
    Gather(runs, c.InAs<int32_t>(0), c.In(1), sourceSize, c.Out(0));
  };
  return c;
}

// ---- the zoom blur -----------------------------------------------------------

ZoomBlurCall RandomZoomCall(Rng& rng, int32_t width, int32_t height) {
  ZoomBlurCall call;
  call.width = width;
  call.height = height;
  call.samples = Between(rng, 1, kZoomMaxSamples);
  // SomeFloat may make the centre or the blur NaN, infinite or huge, so the levels must also agree
  // on samples that fall nowhere in the picture. The mix below stays an ordinary share of 0 to 1.
  call.centreX = static_cast<float>(width) * SomeFloat(rng, 0.25f, 0.75f);
  call.blur = SomeFloat(rng, 0.0f, 0.5f);
  call.mix = FloatBetween(rng, 0.0f, 1.0f);
  call.fromShare = 1.0 - static_cast<double>(call.mix);
  // Set last, since ZoomSamplesInside judges the fields filled in above. The flag is raised only
  // where that test holds, and left down about half the time regardless, so pictures that would
  // qualify are also drawn with it off.
  call.inside = rng() % 2 == 0 && ZoomSamplesInside(call);
  return call;
}

// Two planes of a picture (two chroma planes when `pair`), the run's row,
// its first column and step, its jitter.
struct ZoomScene {
  ZoomBlurCall call;
  // `width`, `height`, `y` and `firstX` are in full picture pixels; `shift` takes them to the
  // plane's own size, and `count` is the number of columns the run draws.
  int32_t width = 0, height = 0, shift = 0, y = 0, firstX = 0, step = 1, count = 0;
  int32_t planes = 1;
};

ZoomScene RandomZoomScene(Rng& rng, int32_t size, Call* c) {
  ZoomScene s;
  s.width = SizeOr(rng, size, 1, 70);
  s.height = size > 0 ? 64 : Between(rng, 1, 30);
  s.call = RandomZoomCall(rng, s.width, s.height);
  s.planes = Between(rng, 1, 2);
  // A pair of planes is half the picture's size each way, so its run takes every second column; a
  // single plane is full size with a step of 1.
  s.shift = s.planes == 2 ? 1 : 0;
  s.y = Between(rng, 0, s.height - 1);
  s.step = 1 << s.shift;
  // A multiple of the step. For width 7 and step 2 the draw is 0 to 3, giving column 0, 2, 4 or 6.
  s.firstX = Between(rng, 0, (s.width - 1) / s.step) * s.step;
  // Runs to the right edge: from column 2 of 7 with step 2 that is (7 - 1 - 2) / 2 + 1 = 3
  // columns, 2, 4 and 6. A bench run starts at a random column too and so may draw fewer than its
  // full row.
  s.count = (s.width - 1 - s.firstX) / s.step + 1;
  // Rounds up for halved planes, so an odd width of 7 has 4 columns; with shift 0 it is the width
  // itself.
  const int32_t planeWidth = (s.width + s.shift) >> s.shift;
  const int32_t planeHeight = (s.height + s.shift) >> s.shift;
  // Two inputs per plane, which puts the jitter at index 2 x planes, where ZoomFadedCall looks for
  // it.
  for (int32_t p = 0; p < 2 * s.planes; ++p) {
    c->inputs.push_back(
        RandomBuffer(rng, static_cast<size_t>(planeWidth) * planeHeight));
  }
  GuardedBuffer jitter(static_cast<size_t>(s.count));
  for (int32_t k = 0; k < s.count; ++k)
    jitter.data()[k] = static_cast<uint8_t>(rng() % 100);
  c->inputs.push_back(std::move(jitter));
  for (int32_t p = 0; p < s.planes; ++p) {
    c->outputs.push_back(RandomBuffer(rng, static_cast<size_t>(s.count)));
  }
  c->what = "zoom blur " + std::to_string(s.width) + "x" + std::to_string(s.height) +
            " samples " + std::to_string(s.call.samples) + " planes " +
            std::to_string(s.planes) + " inside " + std::to_string(s.call.inside);
  return s;
}

// The faded planes, then the run drawn from them, as CrossZoom's planar
// renderer draws: the fades and the faded runs both.
Call ZoomFadedCall(Rng& rng, int32_t size) {
  Call c;
  const ZoomScene s = RandomZoomScene(rng, size, &c);
  const int32_t planeWidth = (s.width + s.shift) >> s.shift;
  const int32_t planeHeight = (s.height + s.shift) >> s.shift;
  // Comes after the runs that RandomZoomScene added, so its index is s.planes. The faded floats
  // are compared byte by byte: a difference in the last bit fails, even where the drawn bytes
  // agree.
  c.outputs.push_back(GuardedBuffer(sizeof(float) * static_cast<size_t>(s.planes) *
                                    planeWidth * planeHeight));
  c.run = [=](Call& c) {
    float* faded = c.OutAs<float>(static_cast<size_t>(s.planes));
    // The fades have to come first, as the run below samples the floats they write.
    if (s.planes == 1) {
      ZoomFadePlane(s.call, c.In(0), c.In(1), planeWidth, planeWidth, planeHeight,
                    faded);
    } else {
      ZoomFadePlanePair(s.call, c.In(0), c.In(1), c.In(2), c.In(3), planeWidth,
                        planeWidth, planeHeight, faded);
    }
    ZoomFadedPlanes planes;
    planes.count = s.planes;
    planes.faded = faded;
    // Only the first `planes` output pointers are set, matching the count given above.
    for (int32_t p = 0; p < s.planes; ++p) planes.out[p] = c.Out(p);
    planes.width = planeWidth;
    planes.shift = s.shift;
    ZoomBlurFadedRun(s.call, planes, s.y, s.firstX, s.step, s.count,
                     c.In(2 * s.planes));
  };
  return c;
}

Call ZoomPackedCall(Rng& rng, int32_t size) {
  const int32_t width = SizeOr(rng, size, 1, 40);
  const int32_t height = size > 0 ? 64 : Between(rng, 1, 20);
  const ZoomBlurCall call = RandomZoomCall(rng, width, height);
  // Four bytes a pixel, in size_t so that the products with the height are computed in that type.
  const size_t rowSize = 4 * static_cast<size_t>(width);
  const int32_t y = Between(rng, 0, height - 1);
  const int32_t firstX = Between(rng, 0, width - 1);
  // The run goes to the right edge: in a width of 40, starting at 30 draws 10 pixels, 40 output
  // bytes.
  const int32_t count = width - firstX;
  Call c;
  c.inputs.push_back(RandomBuffer(rng, rowSize * height));
  c.inputs.push_back(RandomBuffer(rng, rowSize * height));
  GuardedBuffer jitter(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k)
    jitter.data()[k] = static_cast<uint8_t>(rng() % 100);
  c.inputs.push_back(std::move(jitter));
  c.outputs.push_back(RandomBuffer(rng, 4 * static_cast<size_t>(count)));
  c.what =
      "zoom blur packed " + std::to_string(width) + "x" + std::to_string(height);
  c.run = [=](Call& c) {
    ZoomBlurPackedRun(call, c.In(0), c.In(1), rowSize, y, firstX, count, c.In(2),
                      c.Out(0));
  };
  return c;
}

// ---- the walk ----------------------------------------------------------------

struct Entry {
  // Names the row in reports and also seeds the test's random calls, so renaming an entry changes
  // the cases it gets.
  const char* name;
  // Whether two tables hold different kernels here, which decides if a level is worth checking or
  // timing.
  bool (*differs)(const KernelTable& a, const KernelTable& b);
  // A size of 0 lets the maker draw one; the benchmark passes a fixed size.
  Call (*make)(Rng& rng, int32_t size);
};

// The member is a template argument, so each instance is an ordinary function that fits
// Entry::differs, whatever the member's type.
template <auto kMember>
bool Differs(const KernelTable& a, const KernelTable& b) {
  return a.*kMember != b.*kMember;
}

// One maker exercises all three kernels together, so a change in any of them has to bring it in.
bool ZoomFadesDiffer(const KernelTable& a, const KernelTable& b) {
  return a.zoomFadedRuns != b.zoomFadedRuns ||
         a.zoomFadePlaneRow != b.zoomFadePlaneRow ||
         a.zoomFadePlanePairRow != b.zoomFadePlanePairRow;
}

// The "lanes" rows share one field of the table, so a level that changes it runs all seven of
// them. A new kernel needs a row and a maker here, or no level of it is compared.
const Entry kEntries[] = {
    {"transposeByteStrip", Differs<&KernelTable::transposeByteStrip>,
     TransposeBytes},
    {"transposePixelStrip", Differs<&KernelTable::transposePixelStrip>,
     TransposePixels},
    {"scaledIndices", Differs<&KernelTable::scaledIndices>, ScaledIndexCall},
    {"scaledIndexRuns", Differs<&KernelTable::scaledIndexRuns>, ScaledRunsCall},
    {"runBreaks", Differs<&KernelTable::runBreaks>, RunBreaksCall},
    {"blendBytesFloat", Differs<&KernelTable::blendBytesFloat>, BlendFloatCall},
    {"fillScaledByteTable", Differs<&KernelTable::fillScaledByteTable>,
     FillTableCall},
    {"scaleBytes", Differs<&KernelTable::scaleBytes>, ScaleBytesCall},
    {"shuffleGather", Differs<&KernelTable::shuffleGather>, ShuffleGatherCall},
    {"zoomPackedRun", Differs<&KernelTable::zoomPackedRun>, ZoomPackedCall},
    {"zoomFadedRuns+fades", ZoomFadesDiffer, ZoomFadedCall},
    {"randPercents", Differs<&KernelTable::randPercents>, PercentsCall},
    {"oddBytes", Differs<&KernelTable::oddBytes>, OddBytesCall},
    {"lanes: FadeDiv255::Row", Differs<&KernelTable::lanes>, FadeDiv255Call},
    {"lanes: FadeDiv255::RowMapped", Differs<&KernelTable::lanes>,
     FadeDiv255MappedCall},
    {"lanes: FadeShift8Colour", Differs<&KernelTable::lanes>, FadeShift8Call},
    {"lanes: FadeShift8ColourMapped", Differs<&KernelTable::lanes>,
     FadeShift8MappedCall},
    {"lanes: ByteMap::Map", Differs<&KernelTable::lanes>, ByteMapCall},
    {"lanes: FillQuotients", Differs<&KernelTable::lanes>, QuotientsCall},
    {"lanes: Gather", Differs<&KernelTable::lanes>, GatherRunsCall},
};

// For sizes of 0 to 80 this is between three and four calls per length on average, so most block
// counts and tails come up.
constexpr int kCallsPerEntry = 300;

// The level before `level` on the processor's ladder.
SimdLevel LevelBelow(SimdLevel level) {
  const std::vector<SimdLevel> levels = AvailableSimdLevels();
  const auto at = std::find(levels.begin(), levels.end(), level);
  // Relies on the levels being listed from lowest to highest. The first level, or one not in the
  // list, has the plain one below it.
  return at == levels.begin() || at == levels.end() ? SimdLevel::kPlain : *(at - 1);
}

TEST(KernelLevels, EveryEntryALevelChangesGivesThePlainBytes) {
  int checked = 0;
  for (SimdLevel level : AvailableSimdLevels()) {
    if (level == SimdLevel::kPlain) continue;
    const KernelTable table = KernelTableFor(level);
    const KernelTable below = KernelTableFor(LevelBelow(level));
    for (const Entry& entry : kEntries) {
      // An entry equal to the one below was already compared at the level that brought it in.
      if (!entry.differs(table, below)) continue;
      SCOPED_TRACE(std::string(entry.name) + " at " + SimdLevelName(level));
      // Seeded by name, so within one run every level gets the same calls for an entry, and adding
      // or moving rows leaves the others' cases alone.
      Rng rng(static_cast<uint32_t>(std::hash<std::string>{}(entry.name)));
      for (int k = 0; k < kCallsPerEntry; ++k) {
        Call call = entry.make(rng, 0);
        if (!ExpectPlainBytes(level, call)) break;  // one report per entry
      }
      // Counts entries, whether they passed or not; it serves the check at the end.
      ++checked;
    }
  }
  if (AvailableSimdLevels().size() == 1)
    GTEST_SKIP() << "the processor runs plain only";
  // Guards against passing without having compared anything, as would happen if the tables of all
  // levels came out alike. With plain as the only level that is expected, and the test has been
  // skipped above.
  EXPECT_GT(checked, 0);
}

// Every function entry of the table is walked above: a plain table has each
// one set, and each level's table either keeps the entry or puts in its own.
TEST(KernelLevels, ThePlainTableIsComplete) {
  const KernelTable plain = KernelTableFor(SimdLevel::kPlain);
  EXPECT_EQ(plain.level, SimdLevel::kPlain);
  EXPECT_FALSE(plain.lanes);
  // The entries have different function types, so they are cast to one pointer type to share a
  // loop. The list is kept by hand: a new table entry has to be added here too.
  const void* entries[] = {
      reinterpret_cast<const void*>(plain.transposeByteStrip),
      reinterpret_cast<const void*>(plain.transposePixelStrip),
      reinterpret_cast<const void*>(plain.scaledIndices),
      reinterpret_cast<const void*>(plain.scaledIndexRuns),
      reinterpret_cast<const void*>(plain.runBreaks),
      reinterpret_cast<const void*>(plain.blendBytesFloat),
      reinterpret_cast<const void*>(plain.fillScaledByteTable),
      reinterpret_cast<const void*>(plain.scaleBytes),
      reinterpret_cast<const void*>(plain.shuffleGather),
      reinterpret_cast<const void*>(plain.zoomPackedRun),
      reinterpret_cast<const void*>(plain.zoomFadedRuns),
      reinterpret_cast<const void*>(plain.zoomFadePlaneRow),
      reinterpret_cast<const void*>(plain.zoomFadePlanePairRow),
      reinterpret_cast<const void*>(plain.randPercents),
      reinterpret_cast<const void*>(plain.oddBytes),
  };
  for (const void* entry : entries) EXPECT_NE(entry, nullptr);
}

// ---- --bench -----------------------------------------------------------------

// Nanoseconds per call of `call` at `level`, the best of a few rounds.
double TimeCall(SimdLevel level, Call& call) {
  const ScopedSimdLevel forced(level);
  // The lowest of the rounds is kept, since interruptions by other work can only make a round
  // longer.
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    int64_t calls = 0;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    do {
      // Reading the clock once per 64 calls keeps its cost out of the result. A call of 1000 ns
      // makes batches of 64 microseconds, so a round of 20 ms takes 313 of them, 20032 calls.
      for (int i = 0; i < 64; ++i) call.run(call);
      calls += 64;
      now = std::chrono::steady_clock::now();
    } while (now - start < std::chrono::milliseconds(20));
    best = std::min(best,
                    std::chrono::duration<double, std::nano>(now - start).count() /
                        static_cast<double>(calls));
  }
  return best;
}

int Bench() {
  constexpr int32_t kBenchSize = 1920;  // a row of 1080p
  std::printf("%-32s %-6s %12s %8s\n", "kernel (row of 1920)", "level", "ns/call",
              "speed-up");
  for (const Entry& entry : kEntries) {
    // A fixed seed gives every entry the same call from run to run, and that one call is timed at
    // all levels, so the ratios compare like with like.
    Rng rng(1);
    Call call = entry.make(rng, kBenchSize);
    const double plain = TimeCall(SimdLevel::kPlain, call);
    std::printf("%-32s %-6s %12.1f %8s\n", entry.name, "plain", plain, "1.00");
    for (SimdLevel level : AvailableSimdLevels()) {
      // Levels that only inherit an entry are left out, by the same test as the walk above.
      if (level == SimdLevel::kPlain ||
          !entry.differs(KernelTableFor(level), KernelTableFor(LevelBelow(level)))) {
        continue;
      }
      const double ns = TimeCall(level, call);
      // The last column compares with the plain level, not with the level below: 800 ns plain and
      // 200 ns here print 4.00.
      std::printf("%-32s %-6s %12.1f %8.2f\n", "", SimdLevelName(level), ns,
                  plain / ns);
    }
  }
  return 0;
}

}  // namespace
}  // namespace erasefx

// A main of its own, because --bench has to be caught before GoogleTest takes over. The flag may
// stand anywhere among the arguments and replaces the tests altogether.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bench") == 0) return erasefx::Bench();
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
