// The package's face: the table, names in every door's spelling, the
// checks on every argument, and the module's one pseudo-random sequence.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { loadPackage } from './support.mjs';

const erasefx = await loadPackage();
const width = 9, height = 5;
const packed = () => new Uint8Array(4 * width * height);
const frame = () => ({ y: new Uint8Array(width * height), u: new Uint8Array(15),
                       v: new Uint8Array(15) });
const timing = { width, height, duration: 40, position: 12 };

test('the table in index order', () => {
  const records = erasefx.transitions();
  assert.equal(records.length, 16);
  assert.deepEqual(records.map((r) => r.index), [...records.keys()]);
  assert.deepEqual(records[11], {
    index: 11, name: 'Linear Wipe', identifier: 'FD4A4891-4E1C-4e05-B290-8195CC55E8C5',
    description: records[11].description,
  });
  assert.equal(records[15].name, 'CrossZoom');
  for (const r of records) {
    assert.match(r.identifier, /^[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}$/);
    assert.ok(r.description.length > 20, r.name);
  }
});

test('a transition by any spelling or by index', () => {
  const draw = (transition) => {
    const out = packed();
    erasefx.renderPacked(transition, out, packed().fill(10), packed().fill(200), timing);
    return out;
  };
  const expected = draw(11);
  for (const name of ['Linear Wipe', 'linear_wipe', 'linear-wipe', 'LinearWipe', 'LINEARWIPE', '11']) {
    assert.deepEqual(draw(name), expected, name);
  }
  assert.notDeepEqual(draw('Erase'), expected);
});

test('bad arguments throw errors naming them', () => {
  const cases = [
    [() => erasefx.renderPacked('No Such', packed(), packed(), packed(), timing), RangeError, /transition/],
    [() => erasefx.renderPacked(16, packed(), packed(), packed(), timing), RangeError, /transition/],
    [() => erasefx.renderPacked(1.5, packed(), packed(), packed(), timing), RangeError, /transition/],
    [() => erasefx.renderPacked({}, packed(), packed(), packed(), timing), TypeError, /transition/],
    [() => erasefx.renderPacked(0, [], packed(), packed(), timing), TypeError, /^out/],
    [() => erasefx.renderPacked(0, packed(), packed().subarray(1), packed(), timing), RangeError, /^from/],
    [() => erasefx.renderPacked(0, packed(), packed(), packed(), { ...timing, stride: 35 }), RangeError, /^stride/],
    [() => erasefx.renderPacked(0, packed(), packed(), packed(), { ...timing, stride: 40 }), RangeError, /^out/],
    [() => erasefx.renderPacked(0, packed(), packed(), packed(), { ...timing, width: -1 }), RangeError, /^width/],
    [() => erasefx.renderPacked(0, packed(), packed(), packed(), { ...timing, height: 2.5 }), RangeError, /^height/],
    [() => erasefx.renderPacked(0, packed(), packed(), packed(), { ...timing, duration: 0 }), RangeError, /^duration/],
    [() => erasefx.renderPacked(0, packed(), packed(), packed(), { ...timing, position: '1' }), TypeError, /^position/],
    [() => erasefx.renderPacked(0, packed(), packed(), packed()), TypeError, /^options/],
    [() => erasefx.renderPlanar(0, frame(), { y: frame().y }, frame(), timing), TypeError, /^from\.u/],
    [() => erasefx.renderPlanar(0, frame(), frame(), { ...frame(), v: new Uint8Array(14) }, timing), RangeError, /^to\.v/],
    [() => erasefx.renderPlanar(0, frame(), frame(), frame(), { ...timing, strides: [8, 5, 5] }), RangeError, /^strides\[0\]/],
    [() => erasefx.renderPlanar(0, frame(), frame(), frame(), { ...timing, strides: [9, 5] }), TypeError, /^strides/],
    [() => erasefx.render(0, { width: 2, height: 2, data: new Uint8Array(15) }, { width: 2, height: 2, data: new Uint8Array(16) }, 0.5), RangeError, /^fromImageData/],
    [() => erasefx.render(0, { width: 2, height: 2, data: new Uint8Array(16) }, { width: 2, height: 1, data: new Uint8Array(8) }, 0.5), RangeError, /^toImageData/],
    [() => erasefx.render(0, { width: 1, height: 1, data: new Uint8Array(4) }, { width: 1, height: 1, data: new Uint8Array(4) }, 1.5), RangeError, /^t /],
    [() => erasefx.render(0, { width: 1, height: 1, data: new Uint8Array(4) }, { width: 1, height: 1, data: new Uint8Array(4) }, 0.5, { ease: 'bounce' }), RangeError, /^unknown ease "bounce" \(one of linear, /],
    [() => erasefx.render(0, { width: 1, height: 1, data: new Uint8Array(4) }, { width: 1, height: 1, data: new Uint8Array(4) }, 0.5, { renderer: 'rgb' }), RangeError, /^unknown renderer "rgb" \(one of planar, packed\)/],
  ];
  for (const [call, type, message] of cases) assert.throws(call, (error) => {
    assert.ok(error instanceof type, `${error.constructor.name}: ${error.message}`);
    assert.match(error.message, message);
    return true;
  });
});

test('bytes beyond the frames stay as they were', () => {
  // Planes and images inside larger buffers: only stride x rows is drawn.
  const out = new Uint8Array(4 * width * height + 8).fill(7);
  erasefx.renderPacked('CrossZoom', out, packed().fill(50), packed().fill(90), timing);
  assert.deepEqual([...out.subarray(4 * width * height)], new Array(8).fill(7));
  const planes = { y: new Uint8Array(width * height + 3).fill(7), u: new Uint8Array(18).fill(7),
                   v: new Uint8Array(18).fill(7) };
  erasefx.renderPlanar('Roll', planes, frame(), frame(), timing);
  assert.deepEqual([...planes.y.subarray(width * height)], [7, 7, 7]);
  assert.deepEqual([...planes.v.subarray(15)], [7, 7, 7]);
});

test('Wind draws from one sequence per module, which restartRandom starts again', () => {
  const size = { width: 64, height: 8, duration: 40, position: 20 };
  const draw = () => {
    const out = new Uint8Array(4 * 64 * 8);
    erasefx.renderPacked('Wind', out, new Uint8Array(out.length).fill(30),
                         new Uint8Array(out.length).fill(220), size);
    return out;
  };
  erasefx.restartRandom();
  const first = draw();
  const second = draw();
  assert.notDeepEqual(second, first);
  erasefx.restartRandom();
  assert.deepEqual(draw(), first);
});

test('render draws every frame from a fresh sequence, leaving the module\'s own', () => {
  const picture = () => ({ width: 40, height: 6, data: new Uint8ClampedArray(4 * 40 * 6).fill(120) });
  const other = { width: 40, height: 6, data: new Uint8ClampedArray(4 * 40 * 6).fill(20) };
  const a = erasefx.render('Wind', picture(), other, 0.5, { renderer: 'packed' });
  const b = erasefx.render('Wind', picture(), other, 0.5, { renderer: 'packed' });
  assert.deepEqual(b.data, a.data);
  assert.equal(a.width, 40);
  assert.ok(a.data.every((value, i) => i % 4 !== 3 || value === 255));
});

test('frames in the module\'s memory draw the same bytes with no copy', () => {
  const length = 4 * width * height;
  const fill = (bytes, seed) => bytes.forEach((_, i, a) => { a[i] = (i * seed) & 255; });
  const blocks = [erasefx.allocate(length), erasefx.allocate(length), erasefx.allocate(length)];
  const [out, from, to] = blocks.map((block) => block.bytes);
  fill(from, 7);
  fill(to, 13);
  const copiedOut = packed();
  erasefx.renderPacked('DoorWay', copiedOut, from.slice(), to.slice(), timing);
  erasefx.renderPacked('DoorWay', out, from, to, timing);
  assert.deepEqual(out, copiedOut);
  // A frame copied in grows the memory; the old views lose it and say so.
  const big = { width: 2000, height: 1000, duration: 1, position: 0.5 };
  const large = () => new Uint8Array(4 * 2000 * 1000);
  erasefx.renderPacked(0, large(), large(), large(), big);
  if (out.byteLength === 0) {
    assert.throws(() => erasefx.renderPacked('DoorWay', out, from, to, timing), RangeError);
  }
  const again = blocks[0].bytes;
  erasefx.renderPacked('DoorWay', again, blocks[1].bytes, blocks[2].bytes, timing);
  assert.deepEqual(again, copiedOut);
  for (const block of blocks) block.free();
  assert.throws(() => blocks[0].bytes, /freed/);
});

test('the declarations list the names and eases the module has', async () => {
  const { readFileSync } = await import('node:fs');
  const { packageFolder } = await import('./support.mjs');
  const declarations = readFileSync(`${packageFolder}/erasefx.d.ts`, 'utf8');
  const union = (name) => [...declarations.match(new RegExp(`export type ${name} =([^;]*);`))[1]
    .matchAll(/'([^']*)'/g)].map((m) => m[1]);
  assert.deepEqual(union('TransitionName'), erasefx.transitions().map((t) => t.name));
  assert.deepEqual(union('Ease'), erasefx.eases());
});

test('yuvOf: the command\'s BT.601 limited range, chroma from each 2 x 2 block\'s average', () => {
  // 4 x 2: block 0 red at its top left, black elsewhere (its average a
  // quarter red: top-left sampling would give U 90, V 240); block 1 white.
  const red = [255, 0, 0, 255], black = [0, 0, 0, 255], white = [255, 255, 255, 9];
  const data = new Uint8ClampedArray([...red, ...black, ...white, ...white,
                                      ...black, ...black, ...white, ...white]);
  const { y, u, v } = erasefx.yuvOf({ width: 4, height: 2, data });
  assert.deepEqual([...y], [82, 16, 235, 235, 16, 16, 235, 235]);
  assert.deepEqual([...u], [119, 128]);
  assert.deepEqual([...v], [156, 128]);
  // An odd size: chroma planes of (width + 1) / 2 x (height + 1) / 2.
  const odd = erasefx.yuvOf({ width: 3, height: 3, data: new Uint8ClampedArray(36).fill(255) });
  assert.deepEqual([odd.y.length, odd.u.length, odd.v.length], [9, 4, 4]);
  assert.throws(() => erasefx.yuvOf({ width: 2, height: 2, data: new Uint8Array(15) }), /^RangeError: picture\.data/);
});
