// Misuses of the package: every line marked "misuse" must be refused by
// tsc --strict (the DOM's types), and no other line.
import { init, render, renderPacked, allocate } from 'erasefx';

const picture = new ImageData(4, 4);
const out = new Uint8Array(64);
const timing = { width: 4, height: 4, duration: 40, position: 12 };
await init(42); // misuse
await init(true); // misuse
await init({ source: 'erasefx.wasm' }, 1); // misuse
render('Sine Wipe', picture, picture, 0.5); // misuse
render(16, picture, picture, 0.5); // misuse
render('Push', picture, picture, 0.5, { ease: 'sine' }); // misuse
render('Push', picture, picture, 0.5, { renderer: 'rgb' }); // misuse
render('Push', picture, picture, '0.5'); // misuse
render('Push', { width: 4, height: 4, data: [0, 0, 0, 255] }, picture, 0.5); // misuse
const frame = render('Push', picture, picture, 0.5);
frame.data = new Uint8ClampedArray(64); // misuse
renderPacked('Push', out, out, out, { width: 4, height: 4 }); // misuse
renderPacked('Push', [0, 0, 0, 0], out, out, timing); // misuse
allocate('64'); // misuse
allocate(64).bytes = out; // misuse
