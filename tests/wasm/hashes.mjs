// The battery of tests/platform/renderer_hashes.cpp drawn through the
// package: the same frames, filled with the same pattern, the same hash of
// every byte, printed in the same lines. Each case starts the module's
// pseudo-random sequence afresh, as the native program's fresh thread does;
// the packed CrossZoom above its parallel threshold is drawn as the native
// one with one worker.
//
//   node tests/wasm/hashes.mjs PACKAGE_FOLDER > hashes-wasm.txt
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const kGeometries = [
  { width: 1, height: 1 }, { width: 2, height: 1 },
  { width: 1, height: 2 }, { width: 2, height: 2 },
  { width: 3, height: 3 }, { width: 7, height: 5 },
  { width: 16, height: 16 }, { width: 31, height: 32 },
  { width: 100, height: 75 },
  { width: 33, height: 17, strides: [40, 24, 20], stride: 33 * 4 + 12 },  // padded rows
  { width: 352, height: 288 }, { width: 720, height: 576 },
  { width: 10001, height: 1 }, { width: 1, height: 1001 },
];

const kDuration = 40;
const kPositions = [
  [-4000, '-4000'], [-40, '-40'], [-5, '-5'], [0, '0'], [0.25, '0.25'], [1, '1'],
  [13.7, '13.7'], [20, '20'], [26.5, '26.5'], [39, '39'], [40, '40'], [47, '47'],
  [400, '400'], [NaN, 'nan'],
];
const kFarPositions = [[-1e9, '-1e9'], [1e9, '1e9']];

const kTimings = [
  [0.1, -0.05, '0.1 position -0.05'], [0.1, 0.03, '0.1 position 0.03'],
  [0.1, 0.05, '0.1 position 0.05'], [0.1, 0.1, '0.1 position 0.1'],
  [0.1, 0.15, '0.1 position 0.15'], [1, -0.5, '1 position -0.5'],
  [1, 0.3, '1 position 0.3'], [1, 1, '1 position 1'], [1, 1.5, '1 position 1.5'],
  [100, -20, '100 position -20'], [100, 37.5, '100 position 37.5'],
  [100, 100, '100 position 100'], [100, 150, '100 position 150'],
];
const kTimingGeometries = [kGeometries[5], kGeometries[8], kGeometries[9]];

const kCrossZoom = 15;
const kCrossZoomParallelThreshold = 1000;

// The test support's pattern: byte `index` of plane `plane` for `seed`.
function fillPattern(bytes, seed, plane) {
  for (let i = 0; i < bytes.length; ++i) {
    let v = (Math.imul(seed, 2654435761) + Math.imul(plane, 40503) +
             Math.imul(i, 2246822519)) >>> 0;
    v = (v ^ (v >>> 15)) >>> 0;
    v = Math.imul(v, 2246822519) >>> 0;
    v = (v ^ (v >>> 13)) >>> 0;
    bytes[i] = v >>> 24;
  }
  return bytes;
}

// 64-bit FNV-1a over the byte arrays in order, as 16 hexadecimal digits.
function hash(...arrays) {
  let high = 0xcbf29ce4, low = 0x84222325;  // 14695981039346656037
  for (const bytes of arrays) {
    for (let i = 0; i < bytes.length; ++i) {
      low = (low ^ bytes[i]) >>> 0;
      // times 1099511628211 = 2^40 + 435, modulo 2^64
      const lowProduct = low * 435;
      const carry = Math.floor(lowProduct / 4294967296);
      const newLow = lowProduct >>> 0;
      high = (Math.imul(high, 435) + carry + ((low << 8) >>> 0)) >>> 0;
      low = newLow;
    }
  }
  return high.toString(16).padStart(8, '0') + low.toString(16).padStart(8, '0');
}

function planarCase(erasefx, index, g, position, duration) {
  const chromaWidth = (g.width + 1) >> 1, chromaHeight = (g.height + 1) >> 1;
  const strides = g.strides ?? [g.width, chromaWidth, chromaWidth];
  const frame = (seed) => ({
    y: fillPattern(new Uint8Array(strides[0] * g.height), seed, 0),
    u: fillPattern(new Uint8Array(strides[1] * chromaHeight), seed, 1),
    v: fillPattern(new Uint8Array(strides[2] * chromaHeight), seed, 2),
  });
  const out = frame(3);
  erasefx.restartRandom();
  erasefx.renderPlanar(index, out, frame(1), frame(2),
                       { width: g.width, height: g.height, strides, duration, position });
  return hash(out.y, out.u, out.v);
}

function packedCase(erasefx, index, g, position, duration) {
  const stride = Math.max(4 * g.width, g.stride ?? 0);
  const image = (seed) => fillPattern(new Uint8Array(stride * g.height), seed, 3);
  const out = image(3);
  erasefx.restartRandom();
  erasefx.renderPacked(index, out, image(1), image(2), {
    width: g.width, height: g.height, stride, duration, position,
  });
  return hash(out);
}

function* caseLines(erasefx) {
  const records = erasefx.transitions();
  yield `transitions ${records.length}`;
  const lines = function* (mark, record, g, what, position, duration) {
    const name = record.name.replaceAll(' ', '');
    const size = `${g.width}x${g.height}`;
    yield `${mark}${name} planar ${size} ${what}: ` +
        planarCase(erasefx, record.index, g, position, duration);
    const oneWorker = record.index === kCrossZoom &&
        g.width * g.height > kCrossZoomParallelThreshold;
    yield `${mark}${name} packed ${size} ${what}${oneWorker ? ' one worker' : ''}: ` +
        packedCase(erasefx, record.index, g, position, duration);
  };
  for (const record of records) {
    for (const g of kGeometries) {
      for (const [value, label] of kPositions) {
        yield* lines('', record, g, `position ${label}`, value, kDuration);
      }
      for (const [value, label] of kFarPositions) {
        yield* lines('far ', record, g, `position ${label}`, value, kDuration);
      }
    }
    for (const g of kTimingGeometries) {
      for (const [duration, position, label] of kTimings) {
        yield* lines('', record, g, `duration ${label}`, position, duration);
      }
    }
  }
}

// All lines of the battery, drawn by the package in `packageFolder`.
export async function wasmHashLines(packageFolder) {
  const erasefx = await import(pathToFileURL(path.join(packageFolder, 'erasefx.mjs')).href);
  await erasefx.init();
  return [...caseLines(erasefx)];
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  for (const line of await wasmHashLines(process.argv[2])) console.log(line);
}
