/*
 * Fills sets of three frames, runs a record's renderer on them and compares the bytes afterwards.
 * There are two kinds of check: the RenderChecked path copies the inputs just before its one
 * render, while InputsUntouched and PaddingUntouched compare with the scene's last Snapshot,
 * however many renders ago that was. The planar and packed halves mirror each other and share
 * Untouched for their verdicts. The functions after the scenes build expected samples from column
 * rules, copy out rows and compare tiles with their source.
 */
#include "tests/support/scene.h"

#include "tests/support/plugin.h"

namespace erasefx::testing {

namespace {

void Start(PlanarBuffer& frame, const Contents& contents) {
  switch (contents.kind) {
    // Nothing is written, so the buffer stays as its constructor left it.
    case Contents::Kind::kZeroed: break;
    case Contents::Kind::kPattern: frame.FillPattern(contents.value); break;
    case Contents::Kind::kUniform: {
      const uint8_t byte = static_cast<uint8_t>(contents.value);
      frame.Fill(byte, byte, byte);
      break;
    }
  }
}

void Start(PackedBuffer& image, const Contents& contents) {
  switch (contents.kind) {
    case Contents::Kind::kZeroed: break;
    case Contents::Kind::kPattern: image.FillPattern(contents.value); break;
    case Contents::Kind::kUniform:
      image.Fill(static_cast<uint8_t>(contents.value));
      break;
  }
}

::testing::AssertionResult Untouched(bool guardsIntact, bool fromSame, bool toSame) {
  // Only the first failed condition is reported, so a guard message does not rule out that an
  // input changed too.
  if (!guardsIntact) return ::testing::AssertionFailure() << "a guard was written";
  if (!fromSame) return ::testing::AssertionFailure() << "\"from\" was written";
  if (!toSame) return ::testing::AssertionFailure() << "\"to\" was written";
  return ::testing::AssertionSuccess();
}

bool GuardsIntact(const PlanarBuffer& a, const PlanarBuffer& b,
                  const PlanarBuffer& c) {
  return a.GuardsIntact() && b.GuardsIntact() && c.GuardsIntact();
}

bool GuardsIntact(const PackedBuffer& a, const PackedBuffer& b,
                  const PackedBuffer& c) {
  return a.GuardsIntact() && b.GuardsIntact() && c.GuardsIntact();
}

}  // namespace

void RenderPlanarChecked(int32_t index, PlanarBuffer& out, const PlanarBuffer& from,
                         const PlanarBuffer& to, const TransParams& params) {
  // Copies are taken on each call, so a caller may change the inputs between renders without
  // upsetting this check. They include row padding, so a write there counts as a change to the
  // input.
  const std::vector<uint8_t> fromBefore = from.AllBytes(), toBefore = to.AllBytes();
  PlanarRenderer(index)(out.frame(), from.frame(), to.frame(), &params);
  // The guards need no copy from before the render, since each buffer compares its own with a
  // fixed pattern. A guard damaged earlier therefore fails here as well.
  EXPECT_TRUE(Untouched(GuardsIntact(out, from, to), from.AllBytes() == fromBefore,
                        to.AllBytes() == toBefore));
}

void RenderPlanarChecked(int32_t index, PlanarBuffer& out, const PlanarBuffer& from,
                         const PlanarBuffer& to, double position, double duration) {
  RenderPlanarChecked(index, out, from, to, MakeParams(position, duration));
}

void RenderPackedChecked(int32_t index, PackedBuffer& out, const PackedBuffer& from,
                         const PackedBuffer& to, const TransParams& params) {
  const std::vector<uint8_t> fromBefore = from.Bytes(), toBefore = to.Bytes();
  PackedRenderer(index)(out.handle(), from.handle(), to.handle(), &params);
  EXPECT_TRUE(Untouched(GuardsIntact(out, from, to), from.Bytes() == fromBefore,
                        to.Bytes() == toBefore));
}

void RenderPackedChecked(int32_t index, PackedBuffer& out, const PackedBuffer& from,
                         const PackedBuffer& to, double position, double duration) {
  RenderPackedChecked(index, out, from, to, MakeParams(position, duration));
}

// ---- PlanarScene ----------------------------------------------------------

PlanarScene::PlanarScene(int32_t index, const PlanarGeometry& g,
                         const SceneContents& contents)
    : out(g.width, g.height, g.strideY, g.strideU, g.strideV),
      from(g.width, g.height, g.strideY, g.strideU, g.strideV),
      to(g.width, g.height, g.strideY, g.strideU, g.strideV),
      index_(index) {
  // All three buffers are filled before the snapshot; a fill made after it would look like a write
  // by the renderer.
  Start(out, contents.out);
  Start(from, contents.from);
  Start(to, contents.to);
  Snapshot();
}

// Replaces all three copies together, so taking it after a render also accepts whatever that
// render did to the inputs and the padding.
void PlanarScene::Snapshot() {
  outBefore_ = out.AllBytes();
  fromBefore_ = from.AllBytes();
  toBefore_ = to.AllBytes();
}

void PlanarScene::Render(double position, double duration) {
  Render(MakeParams(position, duration));
}

void PlanarScene::Render(const TransParams& params) {
  // Makes no check of its own; a test follows it with the Expect methods, which compare with the
  // last snapshot.
  PlanarRenderer(index_)(out.frame(), from.frame(), to.frame(), &params);
}

void PlanarScene::RenderChecked(double position, double duration) {
  // Leaves the snapshot alone. If a test edited "from" since the last Snapshot(), this can pass
  // while InputsUntouched() still fails.
  RenderPlanarChecked(index_, out, from, to, position, duration);
}

void PlanarScene::RenderChecked(const TransParams& params) {
  RenderPlanarChecked(index_, out, from, to, params);
}

::testing::AssertionResult PlanarScene::InputsUntouched() const {
  return Untouched(GuardsIntact(out, from, to), from.AllBytes() == fromBefore_,
                   to.AllBytes() == toBefore_);
}

::testing::AssertionResult PlanarScene::PaddingUntouched() const {
  // Strides are read from the frame, not the geometry, where 0 stands for the minimum stride.
  const YuvFrame& f = *out.frame();
  struct Plane {
    const char* name;
    int32_t stride, used, rows;
  };
  const Plane planes[] = {{"Y", f.strideY, out.width(), out.height()},
                          {"U", f.strideU, out.chromaWidth(), out.chromaHeight()},
                          {"V", f.strideV, out.chromaWidth(), out.chromaHeight()}};
  // AllBytes() holds the planes one after the other, padding included.
  const std::vector<uint8_t> now = out.AllBytes();
  size_t planeStart = 0;
  for (const Plane& plane : planes) {
    for (int32_t row = 0; row < plane.rows; ++row) {
      // With 33 samples used and a stride of 40 this visits columns 33 to 39; when the stride
      // equals the used width it visits none.
      for (int32_t column = plane.used; column < plane.stride; ++column) {
        // For a luma stride of 672, row 1 column 640 is byte 672 + 640 = 1312.
        const size_t i =
            planeStart + static_cast<size_t>(plane.stride) * row + column;
        if (now[i] != outBefore_[i]) {
          return ::testing::AssertionFailure()
                 << "padding of " << plane.name << " row " << row << " column "
                 << column << " written";
        }
      }
    }
    // Moves on by whole rows, padding included: 480 luma rows of 672 bytes put the first U byte at
    // 322560. The order of planes[] must match the order in AllBytes().
    planeStart += static_cast<size_t>(plane.stride) * plane.rows;
  }
  return ::testing::AssertionSuccess();
}

// ---- PackedScene ----------------------------------------------------------

PackedScene::PackedScene(int32_t index, const PackedGeometry& outGeometry,
                         const PackedGeometry& fromGeometry,
                         const PackedGeometry& toGeometry,
                         const SceneContents& contents)
    : out(outGeometry.width, outGeometry.height, outGeometry.reportedStride),
      from(fromGeometry.width, fromGeometry.height, fromGeometry.reportedStride),
      to(toGeometry.width, toGeometry.height, toGeometry.reportedStride),
      index_(index) {
  // Each image is filled by its own size, as the three may differ.
  Start(out, contents.out);
  Start(from, contents.from);
  Start(to, contents.to);
  Snapshot();
}

void PackedScene::Snapshot() {
  // Bytes() is in memory order, and InputsUntouched() must compare with the same call.
  outBefore_ = out.Bytes();
  fromBefore_ = from.Bytes();
  toBefore_ = to.Bytes();
}

void PackedScene::Render(double position, double duration) {
  Render(MakeParams(position, duration));
}

void PackedScene::Render(const TransParams& params) {
  // The renderer gets handles here, not frame pointers, and finds the pixels through them.
  PackedRenderer(index_)(out.handle(), from.handle(), to.handle(), &params);
}

void PackedScene::RenderChecked(double position, double duration) {
  RenderPackedChecked(index_, out, from, to, position, duration);
}

void PackedScene::RenderChecked(const TransParams& params) {
  RenderPackedChecked(index_, out, from, to, params);
}

::testing::AssertionResult PackedScene::InputsUntouched() const {
  return Untouched(GuardsIntact(out, from, to), from.Bytes() == fromBefore_,
                   to.Bytes() == toBefore_);
}

// ---- Expected samples and rows ----------------------------------------------

std::vector<uint8_t> Expected(const PlanarScene& scene, const ColumnRule& luma,
                              const ColumnRule& chroma) {
  // The output sets how many samples are produced, so "from" and "to" must hold each row visited
  // and each column the rules return.
  const PlanarBuffer &out = scene.out, &from = scene.from, &to = scene.to;
  std::vector<uint8_t> samples;
  for (int32_t y = 0; y < out.height(); ++y)
    for (int32_t x = 0; x < out.width(); ++x) {
      const Pick p = luma(x);
      samples.push_back(p.takesTo ? to.Y(p.column, y) : from.Y(p.column, y));
    }
  // All of U is appended before any of V, each row by row. The result has no padding, so it
  // compares with UsedSamples() and not with AllBytes().
  for (int plane = 0; plane < 2; ++plane)
    for (int32_t cy = 0; cy < out.chromaHeight(); ++cy)
      for (int32_t c = 0; c < out.chromaWidth(); ++c) {
        // The chroma rule receives and returns chroma columns, not pixel columns; a rule written
        // for luma has to be halved by the caller.
        const Pick p = chroma(c);
        const PlanarBuffer& src = p.takesTo ? to : from;
        samples.push_back(plane == 0 ? src.U(p.column, cy) : src.V(p.column, cy));
      }
  return samples;
}

std::vector<uint8_t> Expected(const PackedScene& scene, const ColumnRule& rule) {
  const PackedBuffer &out = scene.out, &from = scene.from, &to = scene.to;
  std::vector<uint8_t> bytes;
  for (int32_t row = 0; row < out.height(); ++row)
    for (int32_t x = 0; x < out.width(); ++x) {
      const Pick p = rule(x);
      // The offset uses the output's row size even inside "from" and "to". With 2560 bytes a row,
      // row 2 and column 5 give 5120 + 20 = 5140, whatever the source's own width is.
      const uint8_t* pixel = (p.takesTo ? to : from).bits() + out.rowBytes() * row +
                             4 * static_cast<size_t>(p.column);
      bytes.insert(bytes.end(), pixel, pixel + 4);
    }
  return bytes;
}

std::vector<uint8_t> Bytes(const uint8_t* data, size_t count) {
  return std::vector<uint8_t>(data, data + count);
}

std::vector<uint8_t> LumaRow(const PlanarBuffer& frame, int32_t row) {
  const YuvFrame& f = *frame.frame();
  // The length is the stride, not the width, so two rows compare equal only if their padding
  // matches as well.
  return Bytes(f.planeY + static_cast<size_t>(f.strideY) * row, f.strideY);
}

std::vector<uint8_t> ChromaRow(const PlanarBuffer& frame, bool v, int32_t row) {
  const YuvFrame& f = *frame.frame();
  // U and V may have different strides, so both the row's offset and its length follow the chosen
  // plane.
  const int32_t stride = v ? f.strideV : f.strideU;
  return Bytes((v ? f.planeV : f.planeU) + static_cast<size_t>(stride) * row,
               stride);
}

std::vector<uint8_t> PictureRow(const PackedBuffer& image, int32_t pictureRow) {
  // Counts rows in picture order, unlike AtMemory, which takes memory rows.
  return Bytes(image.AtPicture(0, pictureRow), image.rowBytes());
}

void FillPixels(PackedBuffer& image, uint8_t colour, uint8_t fourth) {
  for (int32_t r = 0; r < image.height(); ++r) {
    for (int32_t x = 0; x < image.width(); ++x) {
      // Goes by memory rows; as every pixel gets the same four bytes, the row order makes no
      // difference to the result.
      uint8_t* p = image.AtMemory(x, r);
      p[0] = p[1] = p[2] = colour;
      p[3] = fourth;
    }
  }
}

void CopyUsedSamples(const PlanarBuffer& source, PlanarBuffer& target) {
  // The loops run over the source's size, so the target must be at least as large. Going sample by
  // sample lets the strides differ and leaves the target's padding as it was.
  for (int32_t y = 0; y < source.height(); ++y)
    for (int32_t x = 0; x < source.width(); ++x) target.Y(x, y) = source.Y(x, y);
  for (int32_t cy = 0; cy < source.chromaHeight(); ++cy) {
    for (int32_t cx = 0; cx < source.chromaWidth(); ++cx) {
      target.U(cx, cy) = source.U(cx, cy);
      target.V(cx, cy) = source.V(cx, cy);
    }
  }
}

// ---- Tiles -------------------------------------------------------------------

bool SamePixel(const uint8_t* a, const uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

void ExpectPlanarTile(const PlanarScene& scene, const PlanarTile& tile) {
  // Mismatches are counted and reported once, so a badly placed tile gives one failure with its
  // extent instead of one for each sample.
  int32_t wrong = 0;
  for (int32_t j = 0; j < tile.rows; ++j) {
    for (int32_t k = 0; k < tile.columns; ++k) {
      const int32_t v = tile.destX + k, w = tile.destY + j;
      // A step of -1 mirrors the tile: from srcX 31, k = 0 reads column 31 and k = 31 reads column
      // 0. The source origin is thus the sample that lands first, not always the lowest one.
      const int32_t u = tile.srcX + tile.stepX * k, q = tile.srcY + tile.stepY * j;
      if (scene.out.Y(v, w) != scene.from.Y(u, q)) ++wrong;
      // Evenness is that of k and j, not of the frame position. With destX 33 and a mirrored srcX
      // 31, k = 0 compares chroma column 16 with source column 15, and k = 2 compares 17 with 14.
      // U and V together add at most one to the count.
      if (j % 2 == 0 && k % 2 == 0 &&
          (scene.out.U(v / 2, w / 2) != scene.from.U(u / 2, q / 2) ||
           scene.out.V(v / 2, w / 2) != scene.from.V(u / 2, q / 2))) {
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << tile.what;
}

void ExpectPackedTile(const PackedScene& scene, const PackedTile& tile) {
  int32_t wrong = 0;
  for (int32_t i = 0; i < tile.rows; ++i) {
    for (int32_t k = 0; k < tile.columns; ++k) {
      // Both sides advance one pixel and one memory row at a time, so this form has no mirroring.
      // All four bytes must match, the fourth included.
      if (!SamePixel(scene.out.AtMemory(tile.destX + k, tile.destRow + i),
                     scene.from.AtMemory(tile.srcX + k, tile.srcRow + i))) {
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << tile.what;
}

}  // namespace erasefx::testing
