// erasefx for browsers, Workers and bundlers (and any runtime with
// WebAssembly): the sixteen transitions of the native library, compiled to
// WebAssembly, with the native library's bytes.
//
//   await init();
//   renderPacked('Linear Wipe', out, from, to, {width, height, duration: 40, position: 12});
//
// The module comes inside the package as JavaScript (erasefx-wasm.mjs, its
// bytes in base64), so esbuild, Vite, webpack, Rollup and the rest take it
// as they take any code: nothing to copy, serve or configure. A page that
// would rather serve erasefx.wasm itself hands its URL to init().
import moduleBase64 from './erasefx-wasm.mjs';
import { moduleSource, start } from './core.mjs';

export {
  version, transitions, renderPacked, renderPlanar, render, eases, restartRandom, allocate, yuvOf,
} from './core.mjs';

// Loads the module (once; later calls return the same promise). `source`
// may be another location of erasefx.wasm (fetched), its bytes or a
// compiled WebAssembly.Module.
export function init(source) {
  return start(() => moduleSource(source, moduleBase64));
}
