// The WebAssembly package's side of the door-parity table: reads the
// requests (JSON: the two pictures as raw RGBA files, their size, and per
// request the transition, renderer, t, ease and where to write), draws each
// twice with render() and writes both RGBA results, "<out>.1" and "<out>.2".
//   node wasm_door.mjs requests.json
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const folder = process.env.ERASEFX_WASM_PACKAGE;
if (!folder) throw new Error('ERASEFX_WASM_PACKAGE names the built package folder');
const erasefx = await import(pathToFileURL(path.join(folder, 'erasefx.mjs')).href);
await erasefx.init();

const table = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const picture = (file) => ({ width: table.width, height: table.height,
                             data: new Uint8ClampedArray(readFileSync(file)) });
const a = picture(table.a), b = picture(table.b);
for (const request of table.requests) {
  for (const call of [1, 2]) {
    const out = erasefx.render(request.transition, a, b, request.t,
                               { renderer: request.renderer, ease: request.ease });
    writeFileSync(`${request.out}.${call}`, out.data);
  }
}
