// The package used as its README says, in a page's code (the DOM's types):
// this must compile under --strict.
import {
  init, render, renderPacked, renderPlanar, transitions, eases, allocate, restartRandom,
  type Ease, type Frame, type TransitionName,
} from 'erasefx';

const erasefx = await init();
await init(new URL('./erasefx.wasm', import.meta.url));
await init('/assets/erasefx.wasm');
await init(new Uint8Array(8));
await init(await WebAssembly.compile(new Uint8Array(8)));

const canvas = document.createElement('canvas');
const context = canvas.getContext('2d')!;
const from = context.getImageData(0, 0, 64, 36);
const to = new ImageData(64, 36);
const frame = render('Linear Wipe', from, to, 0.5, { renderer: 'packed', ease: 'in-out-sine' });
context.putImageData(frame, 0, 0);
context.putImageData(render('linear-wipe', from, to, 0.25), 0, 0);
const again: ImageData = new ImageData(frame.data, frame.width, frame.height);
const typed: Frame = again;
createImageBitmap(render(11, from, to, 1, { ease: 'linear' }));

const names: TransitionName[] = transitions().map((t) => t.name);
const curves: Ease[] = eases();
for (const name of names) render(name, from, to, 0.5, { ease: curves[0] });

const width = 64, height = 36, size = 4 * width * height;
const out = new Uint8Array(size);
renderPacked('CrossZoom', out, new Uint8Array(size), new Uint8ClampedArray(size),
             { width, height, duration: 40, position: 12 });
const blocks = [allocate(width * height * 3 / 2), allocate(width * height * 3 / 2), allocate(width * height * 3 / 2)];
const [a, b, c] = blocks.map((block) => {
  const bytes = block.bytes;
  return { y: bytes.subarray(0, width * height), u: bytes.subarray(width * height, width * height * 5 / 4),
           v: bytes.subarray(width * height * 5 / 4) };
});
renderPlanar('door_way', a, b, c, { width, height, strides: [64, 32, 32], duration: 1, position: 0.5 });
restartRandom();
erasefx.renderPacked('ROLL_RIGHT_TOP', out, out, out, { width, height, duration: 2, position: 1, stride: 256 });
for (const block of blocks) block.free();
const planes = erasefx.yuvOf(from);
console.log(typed.colorSpace, erasefx.version, planes.y.length);
