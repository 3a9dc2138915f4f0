// Writes the module's bytes as a JavaScript file of the package, in base64:
//   node embed_module.mjs erasefx.wasm erasefx-wasm.mjs
import { readFileSync, writeFileSync } from 'node:fs';

const [input, output] = process.argv.slice(2);
const text = readFileSync(input).toString('base64');
writeFileSync(output, '// erasefx.wasm in base64, written by the build: the module inside the package.\n' +
                      `export default '${text}';\n`);
