// render() gives the bytes of `erasefx render --at t` on the same pictures:
// odd and even sizes, both renderers, several curves, the transitions that
// draw random numbers among them, pictures taller than a band.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { loadPackage, nativeProgram, randomPicture, readPpm, writePpm } from './support.mjs';

const erasefx = await loadPackage();

const kCases = [
  // transition, width, height, t, renderer, ease
  ['Erase', 1, 1, 0.5, 'planar', 'linear'],
  ['Erase', 64, 36, 0.3, 'planar', 'linear'],
  ['Bar', 33, 17, 0.6, 'packed', 'in-quad'],
  ['Blind', 7, 5, 0.45, 'planar', 'in-out-sine'],
  ['Roll_right_top', 101, 57, 0.7, 'planar', 'out-cubic'],
  ['Wind', 65, 33, 0.4, 'packed', 'linear'],
  ['Wind', 65, 33, 0.4, 'planar', 'in-out-cubic'],
  ['MoveRect_1', 80, 45, 0.5, 'packed', 'out-sine'],
  ['Linear Wipe', 2, 3, 0.9, 'planar', 'in-cubic'],
  ['Push', 50, 31, 0.25, 'packed', 'in-out-quad'],
  ['Flash', 48, 27, 0.5, 'planar', 'in-sine'],
  ['DoorWay', 160, 90, 0.55, 'packed', 'linear'],  // the parallel path
  ['CrossZoom', 96, 54, 0.5, 'packed', 'linear'],  // the parallel path
  ['CrossZoom', 31, 19, 0.35, 'planar', 'out-quad'],
  ['Turn', 40, 30, 0, 'packed', 'linear'],
  ['Drop', 40, 30, 1, 'planar', 'linear'],
  // pictures of several bands (render() converts about 128 KiB of pixels at a
  // time), the last one of an odd number of rows: packed bands are flipped,
  // planar ones share chroma rows, and Wind draws across them
  ['Turn', 33, 2001, 0.4, 'packed', 'linear'],
  ['Erase', 33, 2001, 0.6, 'planar', 'linear'],
  ['Wind', 9, 7283, 0.5, 'planar', 'linear'],
];

test('render() draws what erasefx render draws', () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'erasefx-render-'));
  try {
    kCases.forEach(([transition, width, height, t, renderer, ease], i) => {
      const from = randomPicture(width, height, 2 * i + 1);
      const to = randomPicture(width, height, 2 * i + 2);
      const [fromFile, toFile, outFile] = ['from', 'to', 'out'].map((n) => path.join(folder, `${n}.ppm`));
      writePpm(fromFile, from);
      writePpm(toFile, to);
      execFileSync(nativeProgram('erasefx'), [
        'render', transition, '--from', fromFile, '--to', toFile, '--at', String(t),
        '--ease', ease, '--format', renderer === 'planar' ? 'yuv' : 'rgb', '-o', outFile,
        '--quiet']);
      const native = readPpm(outFile);
      const frame = erasefx.render(transition, from, to, t, { renderer, ease });
      assert.deepEqual([frame.width, frame.height], [width, height]);
      assert.deepEqual(Buffer.from(frame.data), Buffer.from(native.data),
                       `${transition} ${width}x${height} at ${t}, ${renderer}, ${ease}`);
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
