// How init() finds the module: by default the copy inside the package; in
// Node also a path or a file: URL; bytes that are not a module (a server's
// page in its place) and sources it cannot take are refused by name. Each
// case loads the package afresh in a process of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { packageFolder } from './support.mjs';

const wasmFile = path.join(packageFolder, 'erasefx.wasm');
const page = path.join(mkdtempSync(path.join(tmpdir(), 'erasefx-load-')), 'index.html');
writeFileSync(page, '<!doctype html><title>not here</title>');

// Loads `entry` of the package, calls init(<source>) and prints the number
// of transitions or the error.
function load(entry, source) {
  const script = `import(${JSON.stringify(pathToFileURL(path.join(packageFolder, entry)).href)})
    .then(async (m) => { await m.init(${source}); console.log(m.transitions().length); })
    .catch((e) => console.log(e.constructor.name + ': ' + e.message));`;
  return execFileSync(process.execPath, ['--input-type=module', '-e', script]).toString().trim();
}

test('init() sources, per entry', () => {
  const cases = [
    ['node.mjs', '', /^16$/],
    ['erasefx.mjs', '', /^16$/],
    ['node.mjs', JSON.stringify(wasmFile), /^16$/],
    ['node.mjs', `new URL(${JSON.stringify(pathToFileURL(wasmFile).href)})`, /^16$/],
    ['node.mjs', `(await import('node:fs')).readFileSync(${JSON.stringify(wasmFile)})`, /^16$/],
    ['node.mjs', JSON.stringify(page), /^Error: erasefx: .*index\.html is not a WebAssembly module \(it starts with 3c 21 64 6f/],
    ['node.mjs', JSON.stringify(path.join(path.dirname(page), 'none.wasm')), /^Error: erasefx: cannot read .*none\.wasm \(ENOENT\)/],
    ['erasefx.mjs', 'new Uint8Array([1, 2, 3, 4])', /^Error: erasefx: what init\(\) was given is not a WebAssembly module/],
    ['node.mjs', '42', /^TypeError: init\(\) takes a URL, a path/],
  ];
  for (const [entry, source, expected] of cases) assert.match(load(entry, source), expected, `${entry} init(${source})`);
});
