// Every renderer of the table draws the native library's bytes: the hash
// battery of the platform check, drawn by the package and by the native
// program, line by line. Lines marked "far" (positions of +-1e9, where the
// runtimes' sin and cos of huge arguments may differ in their last bits)
// are reported, as for Windows, and not held against the package.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';

import { wasmHashLines } from './hashes.mjs';
import { nativeProgram, packageFolder } from './support.mjs';

test('every renderer draws the native bytes on the battery', async () => {
  const native = execFileSync(nativeProgram('erasefx_renderer_hashes'),
                              { maxBuffer: 64 << 20 }).toString().trim().split('\n');
  const wasm = await wasmHashLines(packageFolder);
  writeFileSync(path.join(packageFolder, '..', 'hashes-wasm.txt'), wasm.join('\n') + '\n');
  writeFileSync(path.join(packageFolder, '..', 'hashes-linux.txt'), native.join('\n') + '\n');

  const exact = (lines) => lines.filter((line) => !line.startsWith('far '));
  assert.ok(exact(native).length > 7000, 'the native battery is there');
  assert.deepEqual(exact(wasm), exact(native));

  const far = (lines) => lines.filter((line) => line.startsWith('far '));
  const differing = far(wasm).filter((line, i) => line !== far(native)[i]);
  assert.equal(far(wasm).length, far(native).length);
  console.log(`${exact(native).length} cases the same; ${far(native).length} at +-1e9, ` +
              `${differing.length} of them differ through sin and cos`);
});
