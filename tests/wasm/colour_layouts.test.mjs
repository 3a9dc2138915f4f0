// The host layer's conversions in every pixel layout, as the module builds
// them (its 128-bit vector rows for 4-byte pixels against the plain loops):
// tests/host_layer/colour_layouts_test.cpp built for WebAssembly
// (build/wasm/tests/colour_layouts.wasm), run in Node's WASI.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { packageFolder } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

test('the conversions give one result in every pixel layout, at the vector rows too', () => {
  const harness = path.join(packageFolder, '..', 'tests', 'colour_layouts.wasm');
  const run = spawnSync(process.execPath,
                        ['--no-warnings', path.join(here, 'kernel_levels.mjs'), harness],
                        { encoding: 'utf8' });
  assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
  assert.match(run.stdout, /\[  PASSED  \]/);
});
