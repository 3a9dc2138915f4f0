// Frames inside the module's memory (allocate()) keep their memory through
// every renderer call, from the very first: the calls never grow the memory
// under the views they are handed, and a view taken before the memory grew
// is refused by name. Each case runs on a module of its own, loaded fresh,
// so that it is the module's first drawing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { packageFolder } from './support.mjs';

const compiled = new WebAssembly.Module(readFileSync(path.join(packageFolder, 'erasefx.wasm')));
let loads = 0;

// A module of its own: the package's core under a URL of its own.
async function freshModule() {
  const url = pathToFileURL(path.join(packageFolder, 'core.mjs'));
  url.search = `?fresh=${++loads}`;
  const core = await import(url.href);
  await core.start(() => compiled);
  return core;
}

function fill(bytes, seed) {
  for (let i = 0; i < bytes.length; ++i) bytes[i] = (i * seed + (i >> 11)) & 255;
}

// Three frames in blocks of their own; `planar` frames as {y, u, v} views
// into one block each.
function allocatedFrames(erasefx, planar, width, height) {
  const luma = width * height, chroma = ((width + 1) >> 1) * ((height + 1) >> 1);
  const length = planar ? luma + 2 * chroma : 4 * luma;
  const blocks = [0, 1, 2].map(() => erasefx.allocate(length));
  const views = () => blocks.map((block) => {
    const bytes = block.bytes;
    return planar ? { y: bytes.subarray(0, luma), u: bytes.subarray(luma, luma + chroma),
                      v: bytes.subarray(luma + chroma) } : bytes;
  });
  return { blocks, views };
}

function draw(erasefx, planar, transition, frames, timing) {
  if (planar) erasefx.renderPlanar(transition, ...frames, timing);
  else erasefx.renderPacked(transition, ...frames, timing);
}

const planesOf = (frame) => (frame.y ? [frame.y, frame.u, frame.v] : [frame]);
const fillFrame = (frame, seed) => planesOf(frame).forEach((view, p) => fill(view, seed + 2 * p));
const flat = (frame) => (frame.y ? Buffer.concat([frame.y, frame.u, frame.v]) : Buffer.from(frame));
const copy = (frame) => (frame.y ? { y: frame.y.slice(), u: frame.u.slice(), v: frame.v.slice() }
                                 : frame.slice());
const attached = (frame) => planesOf(frame).every((view) => view.byteLength > 0);

// The first call on 1080p frames from allocate(), then the same frames
// copied in: the same bytes, and the views still hold them.
for (const [transition, planar] of [['CrossZoom', true], ['DoorWay', false], ['CrossZoom', false]]) {
  test(`${transition} ${planar ? 'planar' : 'packed'} at 1920x1080 on allocate()'s frames, first call`, async () => {
    const erasefx = await freshModule();
    const timing = { width: 1920, height: 1080, duration: 40, position: 23 };
    const { blocks, views } = allocatedFrames(erasefx, planar, 1920, 1080);
    const [out, from, to] = views();
    fillFrame(from, 7);
    fillFrame(to, 13);
    erasefx.restartRandom();
    draw(erasefx, planar, transition, [out, from, to], timing);
    assert.ok(attached(out) && attached(from) && attached(to), 'the views kept their memory');
    const drawn = flat(out);
    const copied = copy(out);
    erasefx.restartRandom();
    draw(erasefx, planar, transition, [copied, copy(from), copy(to)], timing);
    assert.ok(flat(copied).equals(drawn), 'the same bytes as on copies');
    for (const block of blocks) block.free();
  });
}

test('out from allocate(), "from" and "to" copied in, first call at 1080p', async () => {
  const erasefx = await freshModule();
  const block = erasefx.allocate(4 * 1920 * 1080);
  const out = block.bytes;
  const picture = (seed) => { const bytes = new Uint8Array(out.length); fill(bytes, seed); return bytes; };
  erasefx.renderPacked('Roll', out, picture(3), picture(9), { width: 1920, height: 1080, duration: 40, position: 8 });
  assert.ok(out.byteLength > 0);
  assert.ok(out.some((b) => b !== 0));
});

// render() on two pictures in allocate()'s blocks, the module's first
// drawing: its frames of the renderer's layout lie in the memory render()
// keeps, so the pictures' views keep theirs, and the result is render()'s
// on copies.
for (const renderer of ['planar', 'packed']) {
  test(`render() ${renderer} at 1920x1080 on pictures in allocate()'s blocks, first call`, async () => {
    const erasefx = await freshModule();
    const length = 4 * 1920 * 1080;
    const blocks = [erasefx.allocate(length), erasefx.allocate(length)];
    const [a, b] = blocks.map((block, i) => {
      const data = block.bytes;
      fill(data, 5 + 6 * i);
      return { width: 1920, height: 1080, data };
    });
    const drawn = erasefx.render('CrossZoom', a, b, 0.4, { renderer });
    assert.ok(a.data.byteLength > 0 && b.data.byteLength > 0, 'the views kept their memory');
    const again = erasefx.render('CrossZoom', { ...a, data: a.data.slice() },
                                 { ...b, data: b.data.slice() }, 0.4, { renderer });
    assert.ok(Buffer.from(again.data).equals(Buffer.from(drawn.data)), 'the same bytes as on copies');
    for (const block of blocks) block.free();
  });
}

// Every renderer's first call, on frames of another shape: the room that
// allocate() leaves grows with the frames, so it holds at every size.
test('every renderer\'s first call on allocate()\'s frames keeps their views', async () => {
  const faults = [];
  for (const planar of [false, true]) {
    for (let index = 0; index < 16; ++index) {
      const erasefx = await freshModule();
      const { views } = allocatedFrames(erasefx, planar, 640, 360);
      const frames = views();
      frames.forEach((frame, i) => fillFrame(frame, 5 + i));
      try {
        draw(erasefx, planar, index, frames, { width: 640, height: 360, duration: 40, position: 17 });
        if (!frames.every(attached)) faults.push(`${index} ${planar ? 'planar' : 'packed'}: views lost`);
      } catch (error) {
        faults.push(`${index} ${planar ? 'planar' : 'packed'}: ${error.message}`);
      }
    }
  }
  assert.deepEqual(faults, []);
});

test('a view taken before the memory grew is refused by name; a new one draws', async () => {
  const erasefx = await freshModule();
  const timing = { width: 64, height: 36, duration: 40, position: 12 };
  const { blocks, views } = allocatedFrames(erasefx, false, 64, 36);
  const old = views();
  erasefx.allocate(64 << 20);  // grows the memory
  assert.equal(old[0].byteLength, 0);
  assert.throws(() => erasefx.renderPacked('Bar', ...old, timing),
                (error) => error instanceof RangeError && /^out is a view the module's memory no longer backs/.test(error.message));
  const fresh = views();
  erasefx.renderPacked('Bar', ...fresh, timing);
  assert.ok(fresh.every((view) => view.byteLength > 0));
  for (const block of blocks) block.free();
});

test('a call that would need more room than allocate() left throws before drawing', async () => {
  const erasefx = await freshModule();
  // A frame far wider than allocate()'s room for per-column tables.
  const width = 1 << 20;
  const { views } = allocatedFrames(erasefx, false, width, 1);
  const frames = views();
  frames[0].fill(9);
  assert.throws(() => erasefx.renderPacked('Roll', ...frames, { width, height: 1, duration: 4, position: 1 }),
                (error) => error instanceof RangeError && /^out: drawing 1048576x1 here needs/.test(error.message));
  assert.ok(frames.every((view) => view.byteLength > 0));
  assert.ok(frames[0].every((b) => b === 9), 'nothing drawn');
});
