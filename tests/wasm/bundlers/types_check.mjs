// tsc --strict on the package's declarations, as installed in TOOLS_FOLDER:
// types/correct.ts (the DOM's types) and types/plain.ts (none) must
// compile, under Node's module resolution and a bundler's; types/misuse.ts
// must fail on each line marked "misuse" and on no other.
//   node types_check.mjs TOOLS_FOLDER
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const tools = path.resolve(process.argv[2]);
const tsc = path.join(tools, 'node_modules/typescript/bin/tsc');
const resolutions = { node: ['--module', 'nodenext', '--moduleResolution', 'nodenext'],
                      bundler: ['--module', 'esnext', '--moduleResolution', 'bundler'] };

function compile(file, lib, resolution) {
  const result = spawnSync(process.execPath, [tsc, '--strict', '--noEmit', '--target', 'es2022',
    '--lib', lib, ...resolutions[resolution], path.join('types', file)], { cwd: tools });
  return { status: result.status, output: result.stdout.toString() + result.stderr.toString() };
}

let failed = 0;
const report = (good, text) => {
  console.log(`   ${text}`);
  if (!good) ++failed;
};
for (const resolution of Object.keys(resolutions)) {
  for (const [file, lib] of [['correct.ts', 'es2022,dom'], ['plain.ts', 'es2022']]) {
    const { status, output } = compile(file, lib, resolution);
    report(status === 0, `${file} (${lib}, ${resolution} resolution): ` +
           (status === 0 ? 'compiles' : `FAILS\n${output}`));
  }
}
const lines = readFileSync(path.join(tools, 'types/misuse.ts'), 'utf8').split('\n');
const marked = new Set(lines.flatMap((line, i) => (/\/\/ misuse$/.test(line) ? [i + 1] : [])));
const { status, output } = compile('misuse.ts', 'es2022,dom', 'bundler');
const refused = new Set([...output.matchAll(/misuse\.ts\((\d+),\d+\): error/g)].map((m) => Number(m[1])));
const missed = [...marked].filter((line) => !refused.has(line));
const extra = [...refused].filter((line) => !marked.has(line));
report(status !== 0 && missed.length === 0 && extra.length === 0,
       `misuse.ts: ${refused.size} lines refused of ${marked.size} misuses` +
       (missed.length ? `; ACCEPTED: ${missed.map((n) => lines[n - 1].trim()).join(' | ')}` : '') +
       (extra.length ? `; refused beyond the misuses:\n${output}` : ''));
console.log(`declarations: ${4 + 1 - failed} passed, ${failed} failed`);
if (failed) process.exit(1);
