// The frei0r plugins through the frei0r interface, as an editor drives them:
// init, plugin and parameter info, construct, parameter set and get,
// update2, destruct and deinit.
#include <dlfcn.h>
#include <gtest/gtest.h>

extern "C" {
#include <frei0r.h>
}

#include <unistd.h>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/plugin.h"
#include "transitions/traits.h"

namespace erasefx::testing {
namespace {

// The plugin's file name: the record's name in lower case, blanks as
// underscores.
std::string PluginFileName(int32_t index) {
  // Push, whose record holds the name "Push", gives "erasefx_push.so". The folder is left to the
  // caller, so the copy test can use the same name in two folders.
  std::string name = "erasefx_";
  for (char16_t c : Record(index).name) {
    // The name ends at its first zero; characters after that would otherwise land in the file
    // name.
    if (c == 0) break;
    name.push_back(c == u' ' ? '_'
                             : static_cast<char>(std::tolower(static_cast<int>(c))));
  }
  return name + ".so";
}

// Owns one loaded plugin library and the entry points looked up in it. The pointers are valid
// while the object lives, since its destructor closes the library, so pass it by reference: a copy
// would close the same handle again. Instances must be destructed before it goes out of scope.
struct Frei0rPlugin {
  void* library = nullptr;
  int (*init)() = nullptr;
  void (*deinit)() = nullptr;
  void (*pluginInfo)(f0r_plugin_info_t*) = nullptr;
  void (*paramInfo)(f0r_param_info_t*, int) = nullptr;
  f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
  void (*destruct)(f0r_instance_t) = nullptr;
  void (*setParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
  void (*getParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
  // The frei0r signature has room for three input frames. These plugins mix two, so the tests pass
  // null as the third.
  void (*update2)(f0r_instance_t, double, const uint32_t*, const uint32_t*,
                  const uint32_t*, uint32_t*) = nullptr;

  explicit Frei0rPlugin(int32_t index)
      : Frei0rPlugin(std::string(ERASEFX_FREI0R_DIR) + "/" + PluginFileName(index)) {
  }

  explicit Frei0rPlugin(const std::string& path) {
    // RTLD_NOW resolves every function the library needs here, so a missing one fails the load
    // instead of a later call. RTLD_LOCAL keeps the f0r_ names, which all plugins share, out of
    // the global scope.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
      // A constructor cannot use the ASSERT macros, so it records the failure and leaves every
      // entry point null. Tests then stop at ASSERT_TRUE(plugin.Loaded()).
      return;
    }
    Bind(init, "f0r_init");
    Bind(deinit, "f0r_deinit");
    Bind(pluginInfo, "f0r_get_plugin_info");
    Bind(paramInfo, "f0r_get_param_info");
    Bind(construct, "f0r_construct");
    Bind(destruct, "f0r_destruct");
    Bind(setParam, "f0r_set_param_value");
    Bind(getParam, "f0r_get_param_value");
    Bind(update2, "f0r_update2");
  }
  ~Frei0rPlugin() {
    if (library) dlclose(library);
  }

  // Fn is deduced from the field passed in, so the cast fits that field's signature. A missing
  // symbol fails the test but does not stop the remaining lookups.
  template <typename Fn>
  void Bind(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    EXPECT_NE(fn, nullptr) << name;
  }
  // After a failed load both pointers are still null. With the library open, a missing symbol has
  // already been reported by Bind.
  bool Loaded() const { return update2 != nullptr && init != nullptr; }
};

// A top-row-first frame of `width` x `height` 4-byte pixels.
std::vector<uint32_t> PatternFrame(int32_t width, int32_t height, uint32_t seed) {
  // The width is widened before the multiplication, so the pixel count is computed in size_t.
  std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < frame.size(); ++i) {
    // Unsigned arithmetic wraps, and the odd multiplier with the shift and xor keeps different
    // sums apart, so no two pixels of a frame are equal. With seed 1, pixel 0 has v = 0x9E3779B1
    // and is stored as 0x9E33880A. Seeds one apart give the same sequence moved by one pixel. The
    // fourth byte varies too, so these frames are not opaque.
    uint32_t v = (static_cast<uint32_t>(i) + seed) * 2654435761u;
    frame[i] = v ^ (v >> 13);
  }
  return frame;
}

// What the record's packed renderer draws for the same upright pictures:
// the frames are laid into bottom-up images (row order reversed), rendered,
// and read back upright.
std::vector<uint32_t> RenderedUpright(int32_t index,
                                      const std::vector<uint32_t>& first,
                                      const std::vector<uint32_t>& second,
                                      int32_t width, int32_t height,
                                      double progress) {
  PackedBuffer out(width, height), from(width, height), to(width, height);
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  for (int32_t y = 0; y < height; ++y) {
    // AtPicture finds the row by its place in the upright picture, which is what reverses the
    // order in memory. The vector offset counts pixels but memcpy counts bytes: at width 64, row 2
    // starts at pixel 128 and 256 bytes are copied.
    std::memcpy(from.AtPicture(0, y), first.data() + static_cast<size_t>(y) * width,
                rowBytes);
    std::memcpy(to.AtPicture(0, y), second.data() + static_cast<size_t>(y) * width,
                rowBytes);
  }
  const TransParams params = MakeParams(progress, 1.0);
  // The renderer is called without a null check, so callers first skip records that have none. The
  // output handle comes before the two inputs.
  PackedRenderer(index)(out.handle(), from.handle(), to.handle(), &params);
  std::vector<uint32_t> upright(first.size());
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(upright.data() + static_cast<size_t>(y) * width, out.AtPicture(0, y),
                rowBytes);
  }
  return upright;
}

// The frame with every pixel's alpha (its fourth byte) set to 255.
std::vector<uint32_t> Opaque(std::vector<uint32_t> frame) {
  // Byte access makes this the fourth byte in memory. On a little-endian machine that is the top
  // byte of the pixel, so 0x22222222 becomes 0xFF222222.
  for (uint32_t& pixel : frame) reinterpret_cast<uint8_t*>(&pixel)[3] = 255;
  return frame;
}

// The parameter is the record's index in the transition table. The fixture holds no state; each
// test loads its own plugin and makes its own instance.
class EveryPlugin : public ::testing::TestWithParam<int32_t> {};

// Also serves as the first index past the end, where the range test expects a set and a get to do
// nothing.
constexpr int kParamCount = 2;
// The values are the frei0r parameter indices and must keep the order of the expected table in the
// info test.
enum Param : int { kProgress = 0, kReverse = 1 };

// frei0r passes parameter values by address, and a bool travels as a double just like a number.
// The address is that of this function's own copy, so it is valid during the call and no longer.
void SetParamValue(const Frei0rPlugin& plugin, f0r_instance_t instance, int index,
                   double value) {
  plugin.setParam(instance, &value, index);
}

TEST_P(EveryPlugin, ReportsTheTransitionAndItsParameters) {
  Frei0rPlugin plugin(GetParam());
  ASSERT_TRUE(plugin.Loaded());
  // Such a record still has a plugin file that loads, but its init has to report 0. The test ends
  // there, without asking for info or calling deinit.
  if (PackedRenderer(GetParam()) == nullptr) {
    EXPECT_EQ(plugin.init(), 0)
        << "a record without a packed renderer cannot be offered";
    return;
  }
  ASSERT_EQ(plugin.init(), 1);
  f0r_plugin_info_t info{};
  plugin.pluginInfo(&info);
  std::string name;
  // The reported name keeps its capitals and blanks, unlike the one PluginFileName builds.
  for (char16_t c : Record(GetParam()).name) {
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(info.name, name);
  EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_MIXER2);
  EXPECT_EQ(info.num_params, kParamCount);
  EXPECT_NE(std::string(info.explanation).find("erase type"), std::string::npos);
  const std::pair<const char*, int> expected[kParamCount] = {
      {"progress", F0R_PARAM_DOUBLE}, {"reverse", F0R_PARAM_BOOL}};
  for (int index = 0; index < kParamCount; ++index) {
    f0r_param_info_t param{};
    plugin.paramInfo(&param, index);
    EXPECT_STREQ(param.name, expected[index].first);
    EXPECT_EQ(param.type, expected[index].second);
    EXPECT_TRUE(param.explanation && *param.explanation);
  }
  plugin.deinit();
}

TEST_P(EveryPlugin, DrawsWhatTheRendererDrawsOnUprightPictures) {
  if (PackedRenderer(GetParam()) == nullptr) GTEST_SKIP() << "no packed renderer";
  Frei0rPlugin plugin(GetParam());
  ASSERT_TRUE(plugin.Loaded());
  ASSERT_EQ(plugin.init(), 1);
  constexpr int32_t kWidth = 64, kHeight = 48;
  f0r_instance_t instance = plugin.construct(kWidth, kHeight);
  ASSERT_NE(instance, nullptr);
  const std::vector<uint32_t> first = PatternFrame(kWidth, kHeight, 1);
  const std::vector<uint32_t> second = PatternFrame(kWidth, kHeight, 2);
  for (double progress : {0.0, 0.3, 0.5, 1.0}) {
    SCOPED_TRACE(progress);
    plugin.setParam(instance, &progress, 0);
    // Starting from -1, outside the unit range, makes a getParam that writes nothing fail the
    // comparison.
    double readBack = -1;
    plugin.getParam(instance, &readBack, 0);
    EXPECT_EQ(readBack, progress);
    std::vector<uint32_t> out(first.size(), 0);
    plugin.update2(instance, 0.0, first.data(), second.data(), nullptr, out.data());
    // Two separate draws of a random transition need not agree, so these have just their parameter
    // round trip checked, though update2 still runs.
    if (!kTransitionTraits[GetParam()].drawsRandom) {
      // The input patterns have mixed alpha, so equality shows that the plugin makes the result
      // opaque itself and otherwise changes no byte of the renderer's picture.
      EXPECT_EQ(out, Opaque(RenderedUpright(GetParam(), first, second, kWidth,
                                            kHeight, progress)));
    }
  }
  plugin.destruct(instance);
  plugin.deinit();
}

// Opaque inputs give an opaque mix at the start, the middle and the end of
// every transition, whatever the renderer leaves in its fourth byte.
TEST_P(EveryPlugin, MixesOpaqueInputsIntoAnOpaquePicture) {
  if (PackedRenderer(GetParam()) == nullptr) GTEST_SKIP() << "no packed renderer";
  Frei0rPlugin plugin(GetParam());
  ASSERT_TRUE(plugin.Loaded());
  ASSERT_EQ(plugin.init(), 1);
  constexpr int32_t kWidth = 64, kHeight = 48;
  f0r_instance_t instance = plugin.construct(kWidth, kHeight);
  ASSERT_NE(instance, nullptr);
  const std::vector<uint32_t> first = Opaque(PatternFrame(kWidth, kHeight, 3));
  const std::vector<uint32_t> second = Opaque(PatternFrame(kWidth, kHeight, 4));
  for (double progress : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(progress);
    SetParamValue(plugin, instance, kProgress, progress);
    std::vector<uint32_t> out(first.size(), 0);
    plugin.update2(instance, 0.0, first.data(), second.data(), nullptr, out.data());
    // Opaque changes nothing exactly when every fourth byte is already 255. The output starts as
    // zeros, so a pixel left unwritten fails as well.
    EXPECT_EQ(out, Opaque(out));
  }
  plugin.destruct(instance);
  plugin.deinit();
}

// An editor that mixes in place hands one input's frame as the output too:
// the picture is the one drawn into a frame of its own. (Each call runs on a
// fresh thread, so the transitions that draw random numbers draw the same.)
TEST_P(EveryPlugin, DrawsTheSamePictureWhenTheOutputIsAnInput) {
  if (PackedRenderer(GetParam()) == nullptr) GTEST_SKIP() << "no packed renderer";
  Frei0rPlugin plugin(GetParam());
  ASSERT_TRUE(plugin.Loaded());
  ASSERT_EQ(plugin.init(), 1);
  constexpr int32_t kWidth = 40, kHeight = 24;  // below every parallel threshold
  f0r_instance_t instance = plugin.construct(kWidth, kHeight);
  ASSERT_NE(instance, nullptr);
  // Joining before returning keeps the frames captured by reference alive for the whole call and
  // makes the draws run one after another.
  auto onFreshThread = [](auto call) {
    std::thread thread(call);
    thread.join();
  };
  // Reverse swaps the inputs' roles, so with both settings the shared frame is tried as the
  // outgoing and as the incoming picture from either input position.
  for (const double reverse : {0.0, 1.0}) {
    SetParamValue(plugin, instance, kReverse, reverse);
    for (const double progress : {0.3, 0.7}) {
      SetParamValue(plugin, instance, kProgress, progress);
      const std::vector<uint32_t> first = PatternFrame(kWidth, kHeight, 5);
      const std::vector<uint32_t> second = PatternFrame(kWidth, kHeight, 6);
      std::vector<uint32_t> apart(first.size(), 0);
      onFreshThread([&] {
        plugin.update2(instance, 0.0, first.data(), second.data(), nullptr,
                       apart.data());
      });
      for (const int inPlace : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "output is input " << inPlace << " at "
                                          << progress << ", reverse " << reverse);
        // Each in-place draw overwrites one of its inputs, so both are copied afresh from the
        // untouched originals.
        std::vector<uint32_t> a = first, b = second;
        uint32_t* out = inPlace == 1 ? a.data() : b.data();
        onFreshThread([&] {
          plugin.update2(instance, 0.0, a.data(), b.data(), nullptr, out);
        });
        EXPECT_EQ(inPlace == 1 ? a : b, apart);
      }
    }
  }
  plugin.destruct(instance);
  plugin.deinit();
}

// Range leaves out its upper bound, so the indices run from 0 to kTransitionCount - 1, including
// records without a packed renderer.
INSTANTIATE_TEST_SUITE_P(Table, EveryPlugin,
                         ::testing::Range(0, static_cast<int32_t>(kTransitionCount)),
                         RecordTestName);

// What Push draws at `progress` with the parameters `settings` (index, value)
// set on top of the defaults.
std::vector<uint32_t> PushFrame(const std::vector<std::pair<int, double>>& settings,
                                const std::vector<uint32_t>& first,
                                const std::vector<uint32_t>& second, int32_t width,
                                int32_t height) {
  Frei0rPlugin plugin(kPush);
  EXPECT_EQ(plugin.init(), 1);
  // A new instance for each call means nothing set for an earlier case carries over; a parameter
  // not listed keeps its default.
  f0r_instance_t instance = plugin.construct(width, height);
  for (const auto& [index, value] : settings)
    SetParamValue(plugin, instance, index, value);
  std::vector<uint32_t> out(first.size(), 0);
  plugin.update2(instance, 0.0, first.data(), second.data(), nullptr, out.data());
  plugin.destruct(instance);
  return out;
}

// Reverse takes the second input as the clip that plays first; the motion
// runs forwards either way.
TEST(Adapter, ReverseExchangesTheInputs) {
  constexpr int32_t kWidth = 40, kHeight = 8;
  const std::vector<uint32_t> first = Opaque(PatternFrame(kWidth, kHeight, 5));
  const std::vector<uint32_t> second = Opaque(PatternFrame(kWidth, kHeight, 6));
  auto drawn = [&](double progress, const std::vector<uint32_t>& from,
                   const std::vector<uint32_t>& to) {
    return Opaque(RenderedUpright(kPush, from, to, kWidth, kHeight, progress));
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> settings;
    std::vector<uint32_t> expected;
  };
  // At 0.25 with reverse, the expected picture is a quarter of the way from second to first, not
  // three quarters from first to second. At progress 0 and 1 the result must equal a whole input,
  // which works because both inputs were made opaque beforehand.
  const std::vector<Case> cases = {
      {"defaults", {{kProgress, 0.25}}, drawn(0.25, first, second)},
      {"reverse", {{kProgress, 0.25}, {kReverse, 1}}, drawn(0.25, second, first)},
      {"reverse at the start", {{kProgress, 0}, {kReverse, 1}}, second},
      {"reverse at the end", {{kProgress, 1}, {kReverse, 1}}, first},
      {"reverse off",
       {{kProgress, 0.25}, {kReverse, 0}},
       drawn(0.25, first, second)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PushFrame(c.settings, first, second, kWidth, kHeight), c.expected)
        << c.what;
  }
}

TEST(Adapter, ParametersAreHeldToTheUnitRange) {
  Frei0rPlugin plugin(kErase);
  ASSERT_TRUE(plugin.Loaded());
  ASSERT_EQ(plugin.init(), 1);
  f0r_instance_t instance = plugin.construct(8, 8);
  struct Case {
    int index;
    double given, held;
  };
  // Values outside 0 to 1 go to the nearer end, so 1.5 is held as 1. NaN compares false with
  // everything and has no nearer end; it must be held as 0.
  for (const Case& c : std::vector<Case>{{kProgress, -0.5, 0.0},
                                         {kProgress, 1.5, 1.0},
                                         {kProgress, std::nan(""), 0.0},
                                         {kProgress, 0.25, 0.25},
                                         {kReverse, 2.0, 1.0},
                                         {kReverse, -1.0, 0.0},
                                         {kReverse, std::nan(""), 0.0}}) {
    double value = c.given;
    plugin.setParam(instance, &value, c.index);
    plugin.getParam(instance, &value, c.index);
    EXPECT_EQ(value, c.held) << "parameter " << c.index << " set to " << c.given;
  }
  // 7 lies outside the unit range, so either a write or a clamp through the unknown index would
  // show.
  double untouched = 7;
  plugin.setParam(instance, &untouched, kParamCount);  // no such parameter
  plugin.getParam(instance, &untouched, kParamCount);
  EXPECT_EQ(untouched, 7);
  plugin.destruct(instance);
}

// A plugin copied alone into a folder of its own (as into ~/.frei0r-1/lib)
// loads and offers its transition: it needs no library beside it.
TEST(Adapter, PluginCopiedAloneIntoAnotherFolderWorks) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() /
                          ("erasefx-frei0r-copy-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path copy = folder / PluginFileName(kPush);
  fs::copy_file(fs::path(ERASEFX_FREI0R_DIR) / PluginFileName(kPush), copy,
                fs::copy_options::overwrite_existing);
  {
    // The enclosing block ends the plugin's life, closing the library before its folder is
    // removed.
    Frei0rPlugin plugin(copy.string());
    ASSERT_TRUE(plugin.Loaded());
    EXPECT_EQ(plugin.init(), 1);
    f0r_plugin_info_t info{};
    plugin.pluginInfo(&info);
    EXPECT_STREQ(info.name, "Push");
  }
  fs::remove_all(folder);
}

TEST(Adapter, RefusesImpossibleSizesAndNullFrames) {
  Frei0rPlugin plugin(kErase);
  ASSERT_TRUE(plugin.Loaded());
  ASSERT_EQ(plugin.init(), 1);
  EXPECT_EQ(plugin.construct(0, 10), nullptr);
  EXPECT_EQ(plugin.construct(10, 0), nullptr);
  // 2097152 by 2 is 4194304 pixels, which fits easily in 32 bits, so a check for an overflowing
  // product alone would not refuse it.
  EXPECT_EQ(plugin.construct(1u << 21, 2), nullptr);
  f0r_instance_t instance = plugin.construct(4, 4);
  ASSERT_NE(instance, nullptr);
  // The 16 values match the 4 x 4 instance. The output's 9 differs from the input's 5, so any
  // pixel drawn by the calls below would show.
  std::vector<uint32_t> frame(16, 5), out(16, 9);
  // Each of the four calls lacks one thing: the first input, the second input, the output, then
  // the instance. All must return without drawing.
  plugin.update2(instance, 0.0, nullptr, frame.data(), nullptr, out.data());
  plugin.update2(instance, 0.0, frame.data(), nullptr, nullptr, out.data());
  plugin.update2(instance, 0.0, frame.data(), frame.data(), nullptr, nullptr);
  plugin.update2(nullptr, 0.0, frame.data(), frame.data(), nullptr, out.data());
  EXPECT_EQ(out, std::vector<uint32_t>(16, 9));
  plugin.destruct(instance);
  plugin.destruct(nullptr);
}

TEST(Adapter, BarsFallFromTheTopOfTheEditorsPicture) {
  // Bar's bars start at the top picture row: in a top-row-first frame that
  // is the first row of memory. Halfway, the top-left pixel shows "to" and
  // the bottom-right one "from".
  if (PackedRenderer(kBar) == nullptr) GTEST_SKIP() << "no Bar renderer";
  Frei0rPlugin plugin(kBar);
  ASSERT_EQ(plugin.init(), 1);
  constexpr int32_t kWidth = 64, kHeight = 96;
  f0r_instance_t instance = plugin.construct(kWidth, kHeight);
  // Each input is one flat colour, so a single corner pixel tells which picture it came from.
  std::vector<uint32_t> first(kWidth * kHeight, 0x11111111u),
      second(kWidth * kHeight, 0x22222222u);
  std::vector<uint32_t> out(first.size());
  double progress = 0.5;
  plugin.setParam(instance, &progress, 0);
  plugin.update2(instance, 0.0, first.data(), second.data(), nullptr, out.data());
  EXPECT_EQ(out.front(), 0xFF222222u);  // alpha, the fourth byte, opaque
  EXPECT_EQ(out.back(), 0xFF111111u);
  plugin.destruct(instance);
}

}  // namespace
}  // namespace erasefx::testing
