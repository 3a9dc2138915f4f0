// erasefx for Python: the transitions drawn on numpy arrays. The module is a
// host of the plug-in like the erasefx command, and draws with the command's
// own code: it loads the library as the command does, converts pictures with
// the command's colour conversion and row order, and times frames with the
// command's easing, so render() gives what `erasefx render --at t --ease E`
// writes and frames() what `--frames n --ease E` writes, byte for byte.
// Every render releases the GIL.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <opencv2/core.hpp>

#include "host_layer/catalogue.h"
#include "host_layer/colour.h"
#include "host_layer/drawing.h"
#include "host_layer/errors.h"
#include "host_layer/module_folder.h"
#include "host_layer/opencv_workers.h"
#include "host_layer/picture.h"
#include "host_layer/plugin_host.h"
#include "host_layer/rgb_frame.h"
#include "host_layer/timing.h"
#include "host_layer/vocabulary.h"
#include "python/arrays.h"
#include "tarn_image.h"

namespace erasefx::python {
namespace {

namespace hosting = erasefx::hosting;

// ERASEFX_PLUGIN when set; else the library beside this module (where a
// wheel carries it), where `cmake --install` puts it, or where the build
// puts it, relative to this module.
std::string PluginPath() {
  return hosting::PluginBeside(reinterpret_cast<const void*>(&PluginPath),
                               {ERASEFX_PLUGIN_FROM_PACKAGE,
                                ERASEFX_PLUGIN_FROM_INSTALL,
                                ERASEFX_PLUGIN_FROM_BUILD});
}

const hosting::PluginLibrary& Plugin() {
  static const hosting::PluginLibrary plugin(PluginPath());  // loaded at import
  return plugin;
}

// The records' names, for the refusal of a name that is none of them.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const hosting::Transition& t : Plugin().transitions())
    names.push_back(t.name);
  return names;
}

// A name as every door matches it (as stored, an index in digits, or in any
// case with blanks, underscores and hyphens aside) or an index.
const hosting::Transition& FindTransition(const py::handle& transition) {
  if (py::isinstance<py::str>(transition)) {
    const std::string name = py::str(transition);
    try {
      return Plugin().Find(name);
    } catch (const hosting::UsageError&) {
      throw py::key_error(hosting::TransitionRefusal(name, Names()));
    }
  }
  if (!py::isinstance<py::bool_>(transition) && PyIndex_Check(transition.ptr())) {
    const py::ssize_t index = PyNumber_AsSsize_t(transition.ptr(), nullptr);
    if (index == -1 && PyErr_Occurred()) throw py::error_already_set();
    for (const hosting::Transition& t : Plugin().transitions())
      if (t.index == index) return t;
    throw py::key_error(hosting::TransitionRefusal(std::to_string(index), Names()));
  }
  throw py::type_error("transition must be a name (str) or an index (int), not " +
                       TypeName(transition));
}

// A str argument's text; TypeError naming the argument otherwise.
std::string Text(const py::handle& object, const std::string& name) {
  if (!py::isinstance<py::str>(object))
    throw py::type_error(name + " must be a str, not " + TypeName(object));
  return py::str(object);
}

hosting::RenderFormat FormatOf(const py::handle& object) {
  const std::string renderer = Text(object, "renderer");
  try {
    return hosting::ParseRenderer(renderer);
  } catch (const hosting::UsageError& refusal) {
    throw py::value_error(refusal.what());
  }
}

// The picture's pixels as OpenCV addresses them, without a copy.
cv::Mat AsMat(const RgbView& rgb) {
  return cv::Mat(rgb.height, rgb.width, CV_8UC3, const_cast<uint8_t*>(rgb.data),
                 static_cast<size_t>(rgb.rowStep));
}

// One frame drawn the command's way, straight from the RGB arrays into a new
// one, by the host layer's drawing rule: the same request gives the same
// picture on every call, on any thread.
py::array RenderPicture(const py::handle& transition, const py::handle& a,
                        const py::handle& b, double position, double duration,
                        const py::handle& renderer) {
  const hosting::Transition& record = FindTransition(transition);
  const hosting::RenderFormat format = FormatOf(renderer);
  const RgbView from = CheckRgb(a, "a");
  const RgbView to = CheckRgb(b, "b");
  if (from.height != to.height || from.width != to.width)
    throw py::value_error(
        "b is " + std::to_string(to.height) + " x " + std::to_string(to.width) +
        " but a is " + std::to_string(from.height) + " x " +
        std::to_string(from.width) + "; the two pictures must have one size");
  py::array_t<uint8_t> result({from.height, from.width, 3});
  cv::Mat out(from.height, from.width, CV_8UC3, result.mutable_data());
  {
    py::gil_scoped_release release;
    hosting::DrawByRule(
        hosting::ReproducibleDrawing(record, format),
        [&] {
          hosting::RenderRgbFrame(record, format, AsMat(from), AsMat(to), position,
                                  duration, out);
        },
        hosting::OpenCvDrawing());
  }
  return std::move(result);
}

// The command's easing of that name; the command's own names, refused as a
// ValueError rather than its usage error.
hosting::Ease EaseOf(const py::handle& object) {
  const std::string name = Text(object, "ease");
  try {
    return hosting::ParseEase(name);
  } catch (const hosting::UsageError& refusal) {
    throw py::value_error(refusal.what());
  }
}

// `render --at t --ease E`: t is a fraction from 0 to 1, eased, as the
// position of a duration 1.
py::array Render(const py::handle& transition, const py::handle& a,
                 const py::handle& b, const py::handle& t,
                 const py::handle& renderer, const py::handle& ease) {
  const double fraction = FiniteNumber(t, "t");
  if (!(fraction >= 0 && fraction <= 1))
    throw py::value_error(hosting::FractionRefusal("t", fraction));
  const double position = hosting::EaseFraction(EaseOf(ease), fraction);
  return RenderPicture(transition, a, b, position, 1.0, renderer);
}

// What the raw renderers take as timing: any finite position of a positive
// duration.
TransParams Timing(const py::handle& position, const py::handle& duration) {
  TransParams params{};
  params.position = FiniteNumber(position, "position");
  params.duration = FiniteNumber(duration, "duration");
  if (!(params.duration > 0)) throw py::value_error("duration must be positive");
  return params;
}

// One frame of a whole transition: at `position` of `duration`.
py::array RenderAtPosition(const py::handle& transition, const py::handle& a,
                           const py::handle& b, const py::handle& position,
                           const py::handle& duration, const py::handle& renderer) {
  const TransParams params = Timing(position, duration);
  return RenderPicture(transition, a, b, params.position, params.duration, renderer);
}

YuvFrame FrameRecord(const PlanarView& view, int32_t height, int32_t width) {
  return hosting::PlanarRecord(view.y.data, view.u.data, view.v.data, width, height,
                               view.y.stride, view.u.stride, view.v.stride);
}

void RenderPlanar(const py::handle& transition, const py::handle& out,
                  const py::handle& a, const py::handle& b,
                  const py::handle& position, const py::handle& duration) {
  const hosting::Transition& record = FindTransition(transition);
  hosting::RequireRenderer(record, hosting::RenderFormat::kPlanar);
  int32_t height = 0, width = 0;
  PlanarSize(out, "out", &height, &width);
  const PlanarView outView = CheckPlanar(out, "out", height, width, true);
  const PlanarView fromView = CheckPlanar(a, "a", height, width, false);
  const PlanarView toView = CheckPlanar(b, "b", height, width, false);
  // The renderers address "from" and "to" with the output's strides.
  for (const auto& [view, name] :
       {std::pair{&fromView, "a"}, std::pair{&toView, "b"}})
    if (view->y.stride != outView.y.stride || view->u.stride != outView.u.stride)
      throw py::value_error(std::string(name) + " has row strides (Y " +
                            std::to_string(view->y.stride) + ", U and V " +
                            std::to_string(view->u.stride) + ") unlike out's (Y " +
                            std::to_string(outView.y.stride) + ", U and V " +
                            std::to_string(outView.u.stride) +
                            "); the renderers step through all "
                            "three frames with out's strides");
  const TransParams params = Timing(position, duration);
  RequireSeparate(outView, fromView, "a");
  RequireSeparate(outView, toView, "b");
  YuvFrame outFrame = FrameRecord(outView, height, width);
  const YuvFrame fromFrame = FrameRecord(fromView, height, width);
  const YuvFrame toFrame = FrameRecord(toView, height, width);
  py::gil_scoped_release release;
  record.planar(&outFrame, &fromFrame, &toFrame, &params);
}

struct ImageDeleter {
  void operator()(TarnImage* image) const { ImageFree(image); }
};
using Image = std::unique_ptr<TarnImage, ImageDeleter>;

Image WrapImage(const PackedView& view) {
  Image image(ImageWrap(view.width, view.height, view.data, 0));
  if (!image) throw std::bad_alloc();
  return image;
}

void RenderPacked(const py::handle& transition, const py::handle& out,
                  const py::handle& a, const py::handle& b,
                  const py::handle& position, const py::handle& duration) {
  const hosting::Transition& record = FindTransition(transition);
  hosting::RequireRenderer(record, hosting::RenderFormat::kPacked);
  const PackedView outView = CheckPacked(out, "out", true);
  const PackedView fromView = CheckPacked(a, "a", false);
  const PackedView toView = CheckPacked(b, "b", false);
  for (const auto& [view, name] :
       {std::pair{&fromView, "a"}, std::pair{&toView, "b"}})
    if (view->height != outView.height || view->width != outView.width)
      throw py::value_error(
          std::string(name) + " is " + std::to_string(view->height) + " x " +
          std::to_string(view->width) + " but out is " +
          std::to_string(outView.height) + " x " + std::to_string(outView.width) +
          "; the three images must have one size");
  const TransParams params = Timing(position, duration);
  RequireSeparate(outView, fromView, "a");
  RequireSeparate(outView, toView, "b");
  const Image outImage = WrapImage(outView), fromImage = WrapImage(fromView),
              toImage = WrapImage(toView);
  py::gil_scoped_release release;
  record.packed(outImage.get(), fromImage.get(), toImage.get(), &params);
}

// The positions of the n frames of a whole transition under `ease`, for a
// duration of n - 1.
std::vector<double> FramePositions(const py::handle& ease, const py::handle& n) {
  const hosting::Ease curve = EaseOf(ease);
  const int64_t frames = WholeNumber(n, "n");
  if (frames < 2)
    throw py::value_error("n must be at least 2, not " + std::to_string(frames));
  if (frames > (1 << 24))
    throw py::value_error("n must be at most 2^24, not " + std::to_string(frames));
  std::vector<double> positions;
  positions.reserve(static_cast<size_t>(frames));
  for (int64_t step = 0; step < frames; ++step)
    positions.push_back(
        hosting::FramePosition(curve, step, static_cast<double>(frames - 1)));
  return positions;
}

// The traits of the records this library's own list describes, keyed as
// `erasefx list --json` keys them.
py::list Transitions() {
  py::list records;
  for (const hosting::Transition& t : Plugin().transitions())
    records.append(py::make_tuple(t.index, t.name, t.identifier));
  return records;
}

}  // namespace
}  // namespace erasefx::python

PYBIND11_MODULE(_erasefx, module) {
  namespace py = pybind11;
  using namespace erasefx::python;
  module.doc() =
      "The erasefx transitions on numpy arrays (the native part of erasefx).";

  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const erasefx::hosting::Failure& failure) {
      PyErr_SetString(PyExc_RuntimeError, failure.what());
    } catch (const cv::Exception& failure) {
      PyErr_SetString(PyExc_RuntimeError,
                      ("image library error: " + failure.err).c_str());
    }
  });
  try {
    Plugin();
  } catch (const erasefx::hosting::Failure& failure) {
    throw py::import_error(std::string(failure.what()) +
                           " (set ERASEFX_PLUGIN to the library's path)");
  }

  // The package's functions in erasefx/__init__.py call these with every
  // argument in place, so a call's arguments never fail to match here: each
  // check below names the argument it refuses.
  module.def("transitions", &Transitions,
             "The records: (index, name, identifier), in table order.");
  module.def(
      "category", [] { return Plugin().category(); }, "The library's category.");
  module.def(
      "plugin_path", [] { return Plugin().path(); },
      "The path of the plug-in library the module loaded.");
  module.def(
      "find",
      [](const py::handle& transition) { return FindTransition(transition).index; },
      py::arg("transition"), "The index of a transition given by name or index.");
  module.def("render", &Render, py::arg("transition"), py::arg("a"), py::arg("b"),
             py::arg("t"), py::arg("renderer"), py::arg("ease"),
             "One frame at progress t (0 to 1) from the RGB picture a to b, eased.");
  module.def("render_frame", &RenderAtPosition, py::arg("transition"), py::arg("a"),
             py::arg("b"), py::arg("position"), py::arg("duration"),
             py::arg("renderer"),
             "One frame at position of duration, from RGB pictures a to b.");
  module.def("render_planar", &RenderPlanar, py::arg("transition"), py::arg("out"),
             py::arg("a"), py::arg("b"), py::arg("position"), py::arg("duration"),
             "The raw planar renderer on (Y, U, V) tuples of 2-D uint8 arrays.");
  module.def("render_packed", &RenderPacked, py::arg("transition"), py::arg("out"),
             py::arg("a"), py::arg("b"), py::arg("position"), py::arg("duration"),
             "The raw packed renderer on H x W x 4 uint8 arrays, bottom row first.");
  module.def(
      "check_picture",
      [](const py::handle& a, const py::handle& name) {
        CheckRgb(a, Text(name, "name"));
      },
      py::arg("picture"), py::arg("name"),
      "Raises as render() would for this picture.");
  module.def(
      "check_renderer", [](const py::handle& renderer) { FormatOf(renderer); },
      py::arg("renderer"), "Raises as render() would for this renderer.");
  module.def("frame_positions", &FramePositions, py::arg("ease"), py::arg("n"),
             "The renderer positions of n frames over a duration of n - 1.");
  module.def("ease_names", &erasefx::hosting::EaseNames,
             "The easings render() and frames() know: the command's.");
  module.def("renderer_names", &erasefx::hosting::RendererNames,
             "The renderers render() and frames() know, as every door names them.");
}
