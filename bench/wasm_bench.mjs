// Times every renderer of the WebAssembly package at 1920x1080 in Node and
// prints one JSON line per renderer: its milliseconds per frame, the fastest
// repetition of each position (10, 20 and 30 of 40) averaged, with the
// frames in the module's memory (allocate(): drawn where they are) and, as
// `copiedMs`, with frames in ordinary arrays (copied in, the output back). The frames are those of erasefx_bench: per-channel ramps,
// horizontal for "from", vertical for "to", plus fixed pseudo-random noise.
//
//   node bench/wasm_bench.mjs PACKAGE_FOLDER [REPETITIONS]
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [packageFolder, repetitionsText = '5'] = process.argv.slice(2);
const erasefx = await import(pathToFileURL(path.join(packageFolder, 'erasefx.mjs')).href);
await erasefx.init();

const width = 1920, height = 1080;
const repetitions = Number(repetitionsText);
const positions = [10, 20, 30];

let noiseState = 12345;
function noise() {
  noiseState = (Math.imul(noiseState, 1103515245) + 12345) >>> 0;
  return (noiseState >>> 16) & 15;
}

// A plane of `columns` x `rows` bytes: a ramp along x or y, plus noise.
function ramp(columns, rows, stride, alongX, channel) {
  const bytes = new Uint8Array(stride * rows);
  for (let y = 0; y < rows; ++y) {
    for (let x = 0; x < columns; ++x) {
      const along = alongX ? (x * 255) / columns : (y * 255) / rows;
      bytes[y * stride + x] = (along + 40 * channel + noise()) & 255;
    }
  }
  return bytes;
}

function packedImage(alongX) {
  const bytes = new Uint8Array(4 * width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const along = alongX ? (x * 255) / width : (y * 255) / height;
      for (let c = 0; c < 4; ++c) bytes[4 * (y * width + x) + c] = (along + 40 * c + noise()) & 255;
    }
  }
  return bytes;
}

function planarFrame(alongX) {
  const cw = (width + 1) >> 1, ch = (height + 1) >> 1;
  return { y: ramp(width, height, width, alongX, 0), u: ramp(cw, ch, cw, alongX, 1),
           v: ramp(cw, ch, cw, alongX, 2) };
}

const copied = {
  packed: { from: packedImage(true), to: packedImage(false), out: new Uint8Array(4 * width * height) },
  planar: { from: planarFrame(true), to: planarFrame(false), out: planarFrame(true) },
};

// The same frames in blocks of the module's memory, all allocated before
// any view is taken (a later allocation could grow the memory).
function moduleCopy(bytes) {
  return { block: erasefx.allocate(bytes.length), source: bytes };
}
const blocks = {
  packed: Object.fromEntries(Object.entries(copied.packed).map(([k, v]) => [k, moduleCopy(v)])),
  planar: Object.fromEntries(Object.entries(copied.planar).map(
      ([k, frame]) => [k, Object.fromEntries(Object.entries(frame).map(([p, v]) => [p, moduleCopy(v)]))])),
};
const view = ({ block, source }) => { const bytes = block.bytes; bytes.set(source); return bytes; };
function timeOnce(draw) {
  const start = process.hrtime.bigint();
  draw();
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function millisecondsPerFrame(index, format, f) {
  const draw = (position) => {
    const options = { width, height, duration: 40, position };
    if (format === 'packed') erasefx.renderPacked(index, f.out, f.from, f.to, options);
    else erasefx.renderPlanar(index, f.out, f.from, f.to, options);
  };
  let total = 0;
  for (const position of positions) {
    draw(position);  // warm
    let best = Infinity;
    for (let r = 0; r < repetitions; ++r) best = Math.min(best, timeOnce(() => draw(position)));
    total += best;
  }
  return total / positions.length;
}

// Copied frames first: their scratch block grows the module's memory once,
// before the views of the module's frames are taken.
const results = [];
for (const record of erasefx.transitions()) {
  for (const format of ['planar', 'packed']) {
    results.push({ transition: record.name, index: record.index, format,
                   copiedMs: millisecondsPerFrame(record.index, format, copied[format]) });
  }
}
const inModule = {
  packed: Object.fromEntries(Object.entries(blocks.packed).map(([k, v]) => [k, view(v)])),
  planar: Object.fromEntries(Object.entries(blocks.planar).map(
      ([k, frame]) => [k, Object.fromEntries(Object.entries(frame).map(([p, v]) => [p, view(v)]))])),
};
for (const { transition, index, format, copiedMs } of results) {
  const ms = millisecondsPerFrame(index, format, inModule[format]);
  console.log(JSON.stringify({ transition, format, ms, copiedMs }));
}
