/*
 * Turns Python arguments into C++ views that hold a raw pointer, sizes and strides, plus a
 * reference to the array so the pointer stays valid. An array passes type, dtype and dimension
 * checks first, then shape and stride checks, and its pointer is taken only at the end. For planar
 * frames, PlanarSize reads the size from one frame and CheckPlanar then measures frames against
 * that size. RequireSeparate works on finished views, so it comes after those checks. The code
 * calls the Python API throughout and reports refusals by throwing, so the caller must hold the
 * GIL.
 */
#include "python/arrays.h"

#include <cmath>
#include <limits>
#include <utility>

#include "interface/records.h"

namespace erasefx::python {
// `__name__` leaves out the module, so a numpy.float64 reads as "float64".
std::string TypeName(const py::handle& object) {
  return py::str(py::type::handle_of(object).attr("__name__"));
}

namespace {

// A uint8 numpy array of `dimensions` dimensions, or TypeError / ValueError.
py::array Uint8Array(const py::handle& object, const std::string& name,
                     int dimensions) {
  if (!py::isinstance<py::array>(object))
    throw py::type_error(name + " must be a numpy array of uint8, not " +
                         TypeName(object));
  // Takes another reference to the caller's own array without converting or copying it, so what is
  // later drawn through its pointer lands in the caller's memory.
  py::array array = py::reinterpret_borrow<py::array>(object);
  // Comparing identity is enough because numpy keeps one shared descriptor for its built-in uint8.
  // Other types are refused, not converted.
  if (!array.dtype().is(py::dtype::of<uint8_t>()))
    throw py::type_error(name + " must have dtype uint8, not " +
                         std::string(py::str(array.dtype())));
  if (array.ndim() != dimensions)
    throw py::value_error(name + " must have " + std::to_string(dimensions) +
                          " dimensions, not " + std::to_string(array.ndim()));
  return array;
}

// Writes a shape as Python prints it, with the trailing comma of a one-element tuple: (5,) but (4,
// 6).
std::string ShapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t d = 0; d < array.ndim(); ++d)
    text += (d ? ", " : "") + std::to_string(array.shape(d));
  return text + (array.ndim() == 1 ? ",)" : ")");
}

// Width and height as the renderers take them: 1 to their limit.
void RequireDrawableSize(py::ssize_t height, py::ssize_t width,
                         const std::string& name) {
  // Runs while the sizes are still py::ssize_t, so the int32_t casts in the callers cannot cut off
  // a large value.
  if (height < 1 || width < 1)
    throw py::value_error(name + " is empty (" + std::to_string(height) + " x " +
                          std::to_string(width) +
                          "); a frame has at least one pixel");
  if (height > kMaxDimension || width > kMaxDimension)
    throw py::value_error(name + " is " + std::to_string(height) + " x " +
                          std::to_string(width) + "; the renderers draw at most " +
                          std::to_string(kMaxDimension) + " rows and columns");
}

// The views get their pointer through data() and a const_cast, which bypass numpy's writeable
// flag, so an output array has to be tested here.
void RequireWritable(const py::array& array, const std::string& name) {
  if (!array.writeable())
    throw py::value_error(name + " is read-only; the renderer draws into it");
}

using Bounds = std::pair<uintptr_t, uintptr_t>;  // [first byte, past the last)

// Strides may be negative, so the first element is not always the lowest byte. Each dimension
// moves one end of the range by its whole reach: shape (4, 6) with strides (-8, 1) gives low =
// start - 24 and high = start + 5, hence [start - 24, start + 6).
Bounds ArrayBounds(const py::array& array) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(array.data());
  uintptr_t low = start, high = start;
  for (py::ssize_t d = 0; d < array.ndim(); ++d) {
    // An array without elements covers no bytes. Without this return, (0 - 1) * stride would move
    // a bound the wrong way.
    if (array.shape(d) == 0) return {start, start};
    const py::ssize_t reach = (array.shape(d) - 1) * array.strides(d);
    if (reach < 0) low -= static_cast<uintptr_t>(-reach);
    else high += static_cast<uintptr_t>(reach);
  }
  // Up to here `high` is the first byte of the last element, so one item size makes the range
  // half-open.
  return {low, high + static_cast<uintptr_t>(array.itemsize())};
}

// The memory that `array` is a view into: the bounds of the array that owns
// it, or of the buffer object under that one.
Bounds OwnerBounds(const py::array& array) {
  py::object owner = array;
  // A view of a view is followed down to the last numpy array in the chain. Its base is then None
  // or an object that is not an array, such as a bytearray.
  for (py::object base = owner.attr("base"); py::isinstance<py::array>(base);
       base = owner.attr("base"))
    owner = base;
  Bounds bounds = ArrayBounds(py::reinterpret_borrow<py::array>(owner));
  py::object base = owner.attr("base");
  Py_buffer buffer;
  if (!base.is_none() &&
      PyObject_GetBuffer(base.ptr(), &buffer, PyBUF_SIMPLE) == 0) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.buf);
    const uintptr_t end = start + static_cast<uintptr_t>(buffer.len);
    // The buffer replaces the array's bounds only when it encloses them, so this step can widen
    // the range but never move it off the array.
    if (start <= bounds.first && bounds.second <= end) bounds = {start, end};
    PyBuffer_Release(&buffer);
  } else {
    // A base that offers no plain buffer leaves a Python error set. It is dropped here because the
    // array's own bounds still serve as the answer.
    PyErr_Clear();
  }
  return bounds;
}

// A planar renderer treats a plane as `rows` rows of `stride` bytes each,
// the last row's padding included (it clears whole rows), so that much
// memory must lie inside the array the plane was cut from.
bool PaddedRowsFit(const py::array& plane, int32_t stride, py::ssize_t rows) {
  // Example: 4 rows of 6 columns with stride 8 need 32 bytes, though the last sample ends at byte
  // 30. Cut from column 0 of a 4 x 8 array they fit; cut from column 2 they would end 2 bytes past
  // the owner, and the plane is refused.
  const py::ssize_t width = plane.shape(1);
  if (stride == width) return true;  // the plane's own bytes
  const uintptr_t start = reinterpret_cast<uintptr_t>(plane.data());
  const Bounds owner = OwnerBounds(plane);
  return owner.first <= start &&
         start + static_cast<uintptr_t>(stride) * static_cast<uintptr_t>(rows) <=
             owner.second;
}

PlaneView CheckPlane(const py::handle& object, const std::string& name,
                     py::ssize_t rows, py::ssize_t cols, bool writable) {
  py::array plane = Uint8Array(object, name, 2);
  if (plane.shape(0) != rows || plane.shape(1) != cols)
    throw py::value_error(name + " has shape " + ShapeText(plane) +
                          "; this frame needs (" + std::to_string(rows) + ", " +
                          std::to_string(cols) + ")");
  if (plane.strides(1) != 1)
    throw py::value_error(name +
                          " must have its columns adjacent (column stride 1, not " +
                          std::to_string(plane.strides(1)) + ")");
  // The lower limit also refuses zero and negative strides, so rows never overlap or run upwards
  // and `data` is the plane's lowest byte. Touched relies on that. The upper limit keeps the cast
  // to int32_t exact.
  if (plane.strides(0) < cols ||
      plane.strides(0) > std::numeric_limits<int32_t>::max())
    throw py::value_error(name + " has a row stride of " +
                          std::to_string(plane.strides(0)) + "; it must be from " +
                          std::to_string(cols) + " to 2^31 - 1 bytes");
  if (writable) RequireWritable(plane, name);
  PlaneView view;
  view.stride = static_cast<int32_t>(plane.strides(0));
  view.rows = static_cast<int32_t>(rows);
  if (!PaddedRowsFit(plane, view.stride, rows))
    throw py::value_error(
        name + " has padded rows (stride " + std::to_string(view.stride) +
        ") whose last row's padding lies outside its memory; the renderers "
        "use whole rows");
  // Inputs may be read-only arrays: the renderers only read them.
  view.data = const_cast<uint8_t*>(static_cast<const uint8_t*>(plane.data()));
  // Moved last, because the checks and the pointer above still read `plane`. The view's reference
  // then keeps `data` valid.
  view.array = std::move(plane);
  return view;
}

py::tuple PlaneTuple(const py::handle& object, const std::string& name) {
  if (!py::isinstance<py::tuple>(object) && !py::isinstance<py::list>(object))
    throw py::type_error(name +
                         " must be a (Y, U, V) tuple of 2-D uint8 arrays, not " +
                         TypeName(object));
  // A list is copied into a new tuple, while a tuple is used as it is. Either way the three planes
  // stay referenced while they are checked.
  py::tuple planes = py::tuple(py::reinterpret_borrow<py::object>(object));
  if (planes.size() != 3)
    throw py::value_error(name + " must hold 3 planes (Y, U, V), not " +
                          std::to_string(planes.size()));
  return planes;
}

}  // namespace

RgbView CheckRgb(const py::handle& object, const std::string& name) {
  py::array array = Uint8Array(object, name, 3);
  if (array.shape(2) != 3)
    throw py::value_error(name + " must be H x W x 3 (RGB), not " +
                          ShapeText(array));
  RequireDrawableSize(array.shape(0), array.shape(1), name);
  // Gaps between rows are accepted, since rowStep carries them: a picture 4 wide may have a row
  // stride of 16. Flipped rows (stride -12), reversed channels (channel stride -1) or the first
  // three channels of a four-channel array (pixel stride 4) fail the test and are copied.
  const bool rowsOfAdjacentPixels = array.strides(2) == 1 && array.strides(1) == 3 &&
                                    array.strides(0) >= 3 * array.shape(1);
  // numpy's own copy, so that running out of memory raises its MemoryError
  // (pybind11's ensure() would swallow it).
  if (!rowsOfAdjacentPixels)
    array = py::module_::import("numpy").attr("ascontiguousarray")(array);
  // Filled after the possible copy, so pointer, stride and reference all describe the same array.
  RgbView view;
  view.height = static_cast<int32_t>(array.shape(0));
  view.width = static_cast<int32_t>(array.shape(1));
  view.rowStep = array.strides(0);
  view.data = static_cast<const uint8_t*>(array.data());
  view.array = std::move(array);
  return view;
}

// Looks at the Y plane alone; U and V are only counted here. CheckPlanar measures them once the
// size is known.
void PlanarSize(const py::handle& object, const std::string& name, int32_t* height,
                int32_t* width) {
  const py::tuple planes = PlaneTuple(object, name);
  const py::array y = Uint8Array(planes[0], name + "[0] (Y)", 2);
  RequireDrawableSize(y.shape(0), y.shape(1), name);
  *height = static_cast<int32_t>(y.shape(0));
  *width = static_cast<int32_t>(y.shape(1));
}

PlanarView CheckPlanar(const py::handle& object, const std::string& name,
                       int32_t height, int32_t width, bool writable) {
  const py::tuple planes = PlaneTuple(object, name);
  // Rounds up so that an odd last row or column still has chroma: 5 x 7 luma needs 3 x 4 chroma,
  // and 1 x 1 needs 1 x 1.
  const py::ssize_t chromaRows = (height + 1) / 2, chromaCols = (width + 1) / 2;
  PlanarView frame;
  frame.y = CheckPlane(planes[0], name + "[0] (Y)", height, width, writable);
  frame.u =
      CheckPlane(planes[1], name + "[1] (U)", chromaRows, chromaCols, writable);
  frame.v =
      CheckPlane(planes[2], name + "[2] (V)", chromaRows, chromaCols, writable);
  // The renderers step through the V plane with the U plane's stride.
  if (frame.v.stride != frame.u.stride)
    throw py::value_error(
        name + ": the V plane's row stride (" + std::to_string(frame.v.stride) +
        ") must equal the U plane's (" + std::to_string(frame.u.stride) + ")");
  return frame;
}

namespace {

// Both ranges are half-open, so neighbours such as [0, 32) and [32, 64) do not overlap.
bool Overlap(Bounds a, Bounds b) { return a.first < b.second && b.first < a.second; }

// Covers the same stride x rows bytes that PaddedRowsFit requires to exist, padding of the last
// row included.
Bounds Touched(const PlaneView& plane) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(plane.data);
  return {start, start + static_cast<uintptr_t>(plane.stride) *
                             static_cast<uintptr_t>(plane.rows)};
}

[[noreturn]] void RefuseShared(const std::string& name) {
  throw py::value_error(name +
                        " shares memory with out; the renderer would read what it "
                        "has already drawn (pass a copy, " +
                        name + ".copy())");
}

}  // namespace

void RequireSeparate(const PlanarView& out, const PlanarView& input,
                     const std::string& name) {
  // Each output plane is compared with each input plane, not just with its namesake, because
  // planes cut from one buffer can cross, such as an output Y over an input U.
  for (const PlaneView* drawn : {&out.y, &out.u, &out.v})
    for (const PlaneView* read : {&input.y, &input.u, &input.v})
      if (Overlap(Touched(*drawn), Touched(*read))) RefuseShared(name);
}

void RequireSeparate(const PackedView& out, const PackedView& input,
                     const std::string& name) {
  // Packed rows have no gaps, so the bounds of the array are exactly the bytes drawn or read.
  if (Overlap(ArrayBounds(out.array), ArrayBounds(input.array))) RefuseShared(name);
}

PackedView CheckPacked(const py::handle& object, const std::string& name,
                       bool writable) {
  py::array array = Uint8Array(object, name, 3);
  if (array.shape(2) != 4)
    throw py::value_error(name + " must be H x W x 4 (packed pixels), not " +
                          ShapeText(array));
  RequireDrawableSize(array.shape(0), array.shape(1), name);
  // The packed view has no stride field, so a picture 5 wide must step by exactly 20 bytes. Unlike
  // CheckRgb this refuses instead of copying: drawing into a copy of the output would leave the
  // caller's array unchanged.
  if (array.strides(2) != 1 || array.strides(1) != 4 ||
      array.strides(0) != 4 * array.shape(1))
    throw py::value_error(
        name +
        " must have rows of exactly 4 x width bytes with no gaps "
        "(a C-contiguous array; numpy.ascontiguousarray makes one)");
  if (writable) RequireWritable(array, name);
  PackedView view;
  view.height = static_cast<int32_t>(array.shape(0));
  view.width = static_cast<int32_t>(array.shape(1));
  view.data = const_cast<uint8_t*>(static_cast<const uint8_t*>(array.data()));
  view.array = std::move(array);
  return view;
}

double FiniteNumber(const py::handle& object, const std::string& name) {
  // A Python bool is a subclass of int and would pass PyLong_Check, so it is refused first. The
  // `__float__` test lets in numpy scalars and keeps out strings.
  if (py::isinstance<py::bool_>(object) ||
      !(PyFloat_Check(object.ptr()) || PyLong_Check(object.ptr()) ||
        PyObject_HasAttrString(object.ptr(), "__float__")))
    throw py::type_error(name + " must be a number, not " + TypeName(object));
  const double value = PyFloat_AsDouble(object.ptr());
  // -1.0 is both a valid result and the error mark, so only a pending Python error tells them
  // apart. An int too large for a double, such as 10**400, leaves here as Python's own
  // OverflowError.
  if (value == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  if (!std::isfinite(value))
    throw py::value_error(name + " must be finite, not " + std::to_string(value));
  return value;
}

int64_t WholeNumber(const py::handle& object, const std::string& name) {
  // Requiring `__index__` refuses floats, even whole ones such as 3.0, instead of rounding them.
  if (py::isinstance<py::bool_>(object) || !PyIndex_Check(object.ptr()))
    throw py::type_error(name + " must be an int, not " + TypeName(object));
  // Beyond the range of a Py_ssize_t it saturates, which every limit refuses.
  const py::ssize_t value = PyNumber_AsSsize_t(object.ptr(), nullptr);
  // As with -1.0 above, -1 counts as a failure only with an error pending, for example when an
  // object's own `__index__` raises.
  if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
  return value;
}

}  // namespace erasefx::python
