// Draws the page's frames off the main thread. Messages in:
//   {type: 'keep', key, frame}            a decoded frame (RGBA, its buffer
//                                         handed over), kept under `key`
//   {type: 'forget', key}                 drops it
//   {type: 'thumbnails', from, to}        the pair the moving thumbnails show
//   {type: 'frame', id, transition, t, renderer, ease, from, to}
//                                         draws the kept frames `from` and `to`
//   {type: 'frame', id, transition, t, thumbnail: true, ...}
//   {type: 'pair', id, transition, t, renderer, ease, from, to, yuv}
//                                         draws the two frames handed over
//                                         (as YUV planes when `yuv`)
//   {type: 'yuv', id, frame}              a frame as YUV planes
// out: {type: 'ready', transitions, eases}, {type: 'frame', id, width,
// height, data} (data's buffer is handed over), {type: 'yuv', id, width,
// height, y, u, v}, {type: 'error', id, message}.
import { init, transitions, eases, render, yuvOf } from './erasefx.mjs';

const kept = new Map();
let thumbnails = null;

// Every kth pixel of every kth row, for the moving thumbnails.
function reduce(picture, factor) {
  const width = Math.max(1, Math.floor(picture.width / factor));
  const height = Math.max(1, Math.floor(picture.height / factor));
  const data = new Uint8ClampedArray(4 * width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = 4 * (y * factor * picture.width + x * factor);
      data.set(picture.data.subarray(at, at + 4), 4 * (y * width + x));
    }
  }
  return { width, height, data };
}

const loading = init().then(() => {
  postMessage({ type: 'ready', transitions: transitions(), eases: eases() });
});

function framePair(message) {
  if (message.type === 'pair') return { from: message.from, to: message.to };
  if (message.thumbnail) return thumbnails;
  const pair = { from: kept.get(message.from), to: kept.get(message.to) };
  if (!pair.from || !pair.to) throw new Error(`frame ${pair.from ? message.to : message.from} is not here`);
  return pair;
}

// A frame's YUV planes (the encoder's input), their buffer handed over.
function postPlanes(id, frame) {
  const { y, u, v } = yuvOf(frame);
  postMessage({ type: 'yuv', id, width: frame.width, height: frame.height, y, u, v }, [y.buffer]);
}

onmessage = async ({ data: message }) => {
  await loading;
  if (message.type === 'keep') return void kept.set(message.key, message.frame);
  if (message.type === 'forget') return void kept.delete(message.key);
  if (message.type === 'thumbnails') {
    const factor = Math.max(1, Math.ceil(message.from.width / 96));
    thumbnails = { from: reduce(message.from, factor), to: reduce(message.to, factor) };
    return;
  }
  const { id, transition, t, renderer, ease, thumbnail } = message;
  try {
    if (message.type === 'yuv') return void postPlanes(id, message.frame);
    const pair = framePair(message);
    const frame = render(transition, pair.from, pair.to, t, { renderer, ease });
    if (message.yuv) return void postPlanes(id, frame);
    const data = frame.data;
    postMessage({ type: 'frame', id, thumbnail, transition, width: frame.width,
                  height: frame.height, data }, [data.buffer]);
  } catch (error) {
    postMessage({ type: 'error', id, message: String(error.message ?? error) });
  }
};
