// What the package's tests share: where the package and the native build
// are (ERASEFX_WASM_PACKAGE, ERASEFX_NATIVE_BIN, set by scripts/wasm-test.sh,
// or the build folders), the package loaded, and pictures as PPM files for
// the native command.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const packageFolder =
    process.env.ERASEFX_WASM_PACKAGE ?? path.join(root, 'build/wasm/package');
export const nativeBin = process.env.ERASEFX_NATIVE_BIN ?? path.join(root, 'build/release/bin');

export async function loadPackage() {
  const erasefx = await import(pathToFileURL(path.join(packageFolder, 'node.mjs')).href);
  await erasefx.init();
  return erasefx;
}

export function nativeProgram(name) {
  const program = path.join(nativeBin, name);
  if (!existsSync(program)) throw new Error(`no native ${name} in ${nativeBin} (build the release preset)`);
  return program;
}

// An RGBA picture as a binary PPM (alpha dropped), and back (alpha 255).
export function writePpm(file, picture) {
  const { width, height, data } = picture;
  const rgb = Buffer.alloc(3 * width * height);
  for (let i = 0; i < width * height; ++i) {
    rgb[3 * i] = data[4 * i];
    rgb[3 * i + 1] = data[4 * i + 1];
    rgb[3 * i + 2] = data[4 * i + 2];
  }
  writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), rgb]));
}

export function readPpm(file) {
  const bytes = readFileSync(file);
  const header = bytes.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error(`${file} is not a binary PPM`);
  const width = Number(header[1]), height = Number(header[2]);
  const rgb = bytes.subarray(header[0].length);
  const data = new Uint8ClampedArray(4 * width * height);
  for (let i = 0; i < width * height; ++i) {
    data.set(rgb.subarray(3 * i, 3 * i + 3), 4 * i);
    data[4 * i + 3] = 255;
  }
  return { width, height, data };
}

// A picture of random colours, random alpha included (which the
// conversions ignore), from a seeded generator.
export function randomPicture(width, height, seed) {
  let state = seed >>> 0;
  const data = new Uint8ClampedArray(4 * width * height);
  for (let i = 0; i < data.length; ++i) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    data[i] = state >>> 24;
  }
  return { width, height, data };
}
