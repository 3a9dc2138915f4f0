// erasefx for Node (chosen by package.json's "exports" condition "node"):
// the browser entry's functions, and init() also reads a path or a file:
// URL from disk. Node's own modules are loaded only for such a source, so a
// bundle made for browsers that took this file still loads.
import moduleBase64 from './erasefx-wasm.mjs';
import { moduleSource, start } from './core.mjs';

export {
  version, transitions, renderPacked, renderPlanar, render, eases, restartRandom, allocate, yuvOf,
} from './core.mjs';

// A path, or a file: URL, read from disk; null for other locations.
async function readLocal(source) {
  const text = String(source);
  const scheme = /^([a-z][a-z0-9+.-]+):/i.exec(text);  // (one letter: a Windows drive)
  if (scheme != null && scheme[1].toLowerCase() !== 'file') return null;
  const { readFile } = await import('node:fs/promises');
  const { fileURLToPath } = await import('node:url');
  const path = scheme != null ? fileURLToPath(text) : text;
  try {
    return await readFile(path);
  } catch (error) {
    throw new Error(`erasefx: cannot read ${path} (${error.code ?? error.message})`);
  }
}

// Loads the module (once; later calls return the same promise). `source`
// may be a path or URL of erasefx.wasm, its bytes or a compiled
// WebAssembly.Module.
export function init(source) {
  return start(() => moduleSource(source, moduleBase64, readLocal));
}
