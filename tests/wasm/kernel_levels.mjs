// Runs the kernel harness built for WebAssembly (build/wasm/tests/
// kernel_levels.wasm, from tests/kernels/kernel_levels_test.cpp) in Node's
// WASI: every entry kernels/wasm puts into the table against the plain
// version. Its exit code is GoogleTest's.
//   node tests/wasm/kernel_levels.mjs HARNESS.wasm [GTEST ARGUMENTS]
import { readFileSync } from 'node:fs';
import { WASI } from 'node:wasi';

const [file, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: ['kernel_levels', ...args], env: {} });
const module = await WebAssembly.compile(readFileSync(file));
const instance = await WebAssembly.instantiate(module, {
  wasi_snapshot_preview1: wasi.wasiImport,
  // (GoogleTest's file calls, for output files it is not asked to write)
  env: { emscripten_notify_memory_growth() {}, __syscall_mkdir: () => -63, __syscall_unlink: () => -63,
         __syscall_rmdir: () => -63, __syscall_stat64: () => -44 },
});
process.exitCode = wasi.start(instance);
