// The numpy arguments of the module, checked before anything touches their
// memory: a bad array raises TypeError or ValueError naming the argument,
// and a renderer is handed only memory it may read and write whole.
#pragma once

#include <cstdint>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace erasefx::python {

namespace py = pybind11;

// The name of the object's type, for messages.
std::string TypeName(const py::handle& object);

// An upright H x W x 3 RGB picture. Its rows may lie anywhere in memory as
// long as each row's pixels are adjacent; `array` keeps the memory alive.
struct RgbView {
  py::array array;
  const uint8_t* data = nullptr;
  int64_t rowStep = 0;
  int32_t height = 0;
  int32_t width = 0;
};

// Any H x W x 3 uint8 array; one whose pixels are not adjacent in a row is
// copied into one that is.
RgbView CheckRgb(const py::handle& object, const std::string& name);

// One 2-D plane of a planar frame: columns adjacent, rows `stride` apart.
struct PlaneView {
  py::array array;
  uint8_t* data = nullptr;
  int32_t stride = 0;
  int32_t rows = 0;
};

struct PlanarView {
  PlaneView y, u, v;
};

// A (Y, U, V) tuple of 2-D uint8 arrays of a width x height 4:2:0 frame:
// Y height x width, U and V (height + 1) / 2 x (width + 1) / 2. `writable`
// for the frame the renderer draws into.
PlanarView CheckPlanar(const py::handle& object, const std::string& name,
                       int32_t height, int32_t width, bool writable);

// The picture size of a (Y, U, V) tuple: its Y plane's rows and columns.
void PlanarSize(const py::handle& object, const std::string& name, int32_t* height,
                int32_t* width);

// An H x W x 4 uint8 array of packed pixels with rows of exactly 4 x W
// bytes and no gaps, as the packed renderers address them.
struct PackedView {
  py::array array;
  uint8_t* data = nullptr;
  int32_t height = 0;
  int32_t width = 0;
};

PackedView CheckPacked(const py::handle& object, const std::string& name,
                       bool writable);

// ValueError naming `name` when `input` shares a byte with what the renderer
// writes of `out` (a planar plane's stride x rows, padding included): the
// renderer would read back samples it has already drawn.
void RequireSeparate(const PlanarView& out, const PlanarView& input,
                     const std::string& name);
void RequireSeparate(const PackedView& out, const PackedView& input,
                     const std::string& name);

// A Python number as a finite double; TypeError or ValueError naming it.
double FiniteNumber(const py::handle& object, const std::string& name);

// A Python int (or an object with __index__, such as a numpy integer, but
// not a bool); TypeError naming it.
int64_t WholeNumber(const py::handle& object, const std::string& name);

}  // namespace erasefx::python
