// What the package's render() costs next to the raw renderer it calls, in
// Node: per transition and renderer, the raw renderer on the pictures
// already in its layout inside the module's memory (allocate(): no copy),
// render() on the two RGBA pictures in ordinary arrays (as ImageData holds
// them), and the difference, which is what render()'s copies and its
// conversions into the renderer's layout and back cost. Each figure is the
// fastest of N runs (15), after forty to warm up; the two calls take turns so
// that both see the same load. Then, where the module's step harness is
// built (build/wasm/bench/wasm_stages.wasm, bench/wasm_stages.cpp), where
// render()'s time goes for the first transition asked for: the block copies
// of its bands, the conversions in, the renderer, the conversion out, and
// all of them in render()'s order, inside the module.
//
//   node bench/wasm_render.mjs PACKAGE_FOLDER [--size WxH] [--repetitions N]
//                              [--renderer planar|packed] [TRANSITION ...]
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    size: { type: 'string', default: '1920x1080' },
    repetitions: { type: 'string', default: '15' },
    renderer: { type: 'string', multiple: true },
  },
});
const [packageFolder, ...names] = positionals;
if (packageFolder === undefined) {
  console.error('usage: node bench/wasm_render.mjs PACKAGE_FOLDER [options] [TRANSITION ...]');
  process.exit(2);
}
const erasefx = await import(pathToFileURL(path.join(packageFolder, 'erasefx.mjs')).href);
await erasefx.init();

const [width, height] = values.size.toLowerCase().split('x').map(Number);
const repetitions = Number(values.repetitions);
const renderers = values.renderer ?? ['planar', 'packed'];
const chromaWidth = (width + 1) >> 1, chromaHeight = (height + 1) >> 1;

// Two different pictures: ramps plus fixed noise, so that no row repeats.
let noiseState = 20;
function noise() {
  noiseState = (Math.imul(noiseState, 1103515245) + 12345) >>> 0;
  return (noiseState >>> 16) & 31;
}
function picture(flip) {
  const data = new Uint8ClampedArray(4 * width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const [px, py] = flip ? [width - 1 - x, height - 1 - y] : [x, y];
      const at = 4 * (y * width + x);
      data[at] = Math.floor((px * 255) / Math.max(width - 1, 1)) + noise();
      data[at + 1] = Math.floor((py * 255) / Math.max(height - 1, 1)) + noise();
      data[at + 2] = ((px + py) & 255) + noise();
      data[at + 3] = 255;
    }
  }
  return { width, height, data };
}
const a = picture(false), b = picture(true);

// The raw renderers' frames, in blocks of the module's memory (every block
// made before any view is taken: a later one could grow the memory).
const lengths = { packed: [4 * width * height],
                  planar: [width * height, chromaWidth * chromaHeight, chromaWidth * chromaHeight] };
const blocks = Object.fromEntries(Object.entries(lengths).map(([format, planes]) => [
  format, ['out', 'from', 'to'].map(() => planes.map((length) => erasefx.allocate(length)))]));

// "from" and "to" hold the two pictures in the renderer's layout, as
// render() hands them to it (blocks never written would all read as one
// page of zeros, which stays in the cache and flatters the raw renderer).
function packedOf(picture) {
  const bytes = new Uint8Array(4 * width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = 4 * (y * width + x), to = 4 * ((height - 1 - y) * width + x);
      bytes[to] = picture.data[at + 2];
      bytes[to + 1] = picture.data[at + 1];
      bytes[to + 2] = picture.data[at];
      bytes[to + 3] = 255;
    }
  }
  return [bytes];
}
function planarOf(picture) {
  const { y, u, v } = erasefx.yuvOf(picture);
  return [y, u, v];
}
[a, b].forEach((picture, i) => {
  const frame = i + 1;  // (after "out")
  packedOf(picture).forEach((bytes, p) => blocks.packed[frame][p].bytes.set(bytes));
  planarOf(picture).forEach((bytes, p) => blocks.planar[frame][p].bytes.set(bytes));
});

function rawCall(transition, renderer) {
  const options = { width, height, duration: 1, position: 0.4 };
  // (views taken at each call: render()'s first call may grow the memory)
  const frames = () => blocks[renderer].map((planes) => {
    const views = planes.map((block) => block.bytes);
    return renderer === 'packed' ? views[0] : { y: views[0], u: views[1], v: views[2] };
  });
  if (renderer === 'packed') {
    return () => { const [out, from, to] = frames(); erasefx.renderPacked(transition, out, from, to, options); };
  }
  return () => { const [out, from, to] = frames(); erasefx.renderPlanar(transition, out, from, to, options); };
}

function fastest(calls) {
  const best = calls.map(() => Infinity);
  // (warm, forty times: the engine compiles the module's functions in a faster tier once
  // they have run a while, and a page drawing frames runs in that tier)
  for (let r = 0; r < 40; ++r) calls.forEach((call) => call());
  for (let r = 0; r < repetitions; ++r) {
    calls.forEach((call, i) => {
      const start = process.hrtime.bigint();
      call();
      best[i] = Math.min(best[i], Number(process.hrtime.bigint() - start) / 1e6);
    });
  }
  return best;
}

const chosen = names.length > 0 ? names : erasefx.transitions().map((t) => t.name);
console.log(`render() against the raw renderer at ${width}x${height} in Node, fastest of ` +
            `${repetitions}, in ms`);
const pad = (text, n) => String(text).padEnd(n);
const num = (value, n) => value.toFixed(2).padStart(n);
console.log(`${pad('transition', 16)} ${pad('renderer', 8)} ${'raw'.padStart(8)} ` +
            `${'render()'.padStart(9)} ${'added'.padStart(7)}`);
// (render()'s own steps warmed once for the table, on both renderers: the
// first transition's figures are then taken in the same tier as the rest)
for (const renderer of renderers) fastest([() => erasefx.render(chosen[0], a, b, 0.4, { renderer })]);
const added = [];
for (const name of chosen) {
  for (const renderer of renderers) {
    const [raw, rendered] = fastest([rawCall(name, renderer),
                                     () => erasefx.render(name, a, b, 0.4, { renderer })]);
    added.push(rendered - raw);
    console.log(`${pad(name, 16)} ${pad(renderer, 8)} ${num(raw, 8)} ${num(rendered, 9)} ` +
                `${num(rendered - raw, 7)}`);
  }
}
added.sort((x, y) => x - y);
console.log(`added by render(): ${added[0].toFixed(2)} to ${added[added.length - 1].toFixed(2)} ms, ` +
            `median ${added[added.length >> 1].toFixed(2)}`);

const stages = path.join(packageFolder, '..', 'bench', 'wasm_stages.wasm');
if (existsSync(stages)) {
  const runner = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'tests', 'wasm',
                           'kernel_levels.mjs');
  const run = spawnSync(process.execPath, ['--no-warnings', runner, stages, chosen[0],
                                           String(width), String(height), String(4 * repetitions)],
                        { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`wasm_stages failed: ${run.stderr}`);
  console.log(`\nrender()'s steps for ${chosen[0]} inside the module, fastest of ` +
              `${4 * repetitions}, in ms`);
  const columns = ['copies', 'in', 'draw', 'out', 'whole'];
  console.log(`${pad('renderer', 8)} ${columns.map((c) => c.padStart(7)).join(' ')}`);
  for (const line of run.stdout.trim().split('\n')) {
    const step = JSON.parse(line);
    if (!renderers.includes(step.renderer)) continue;
    console.log(`${pad(step.renderer, 8)} ${columns.map((c) => num(step[c], 7)).join(' ')}`);
  }
}
