// The page: a list of the transitions, each with a moving thumbnail; the
// picked one drawn on the canvas at the slider's position, by the Worker.
// "From" and "to" are clips (a picture is a still clip): the slider runs
// through the transition's frames, each pairing "from"'s frame and "to"'s
// as a splice pairs them, and play shows them at the clips' rate.
// ?check=URL&transition=NAME&t=T&renderer=R&ease=E picks as a person would
// and then posts the canvas's pixels to URL (the browser test).
import { sunsetPicture, tilesPicture } from './pictures.mjs';
import { openClip, overlapOf, stepFrames, stillClip } from './clips.mjs';
import { Cancelled, exportSplice } from './export.mjs';

const $ = (id) => document.getElementById(id);
const worker = new Worker('./worker.mjs', { type: 'module' });
const state = { transition: 0, playing: false, records: [], pending: new Map(),
                from: null, to: null, width: 0, height: 0, length: null, rate: 0,
                generation: 0, shown: null };
let nextId = 1;

// The longest transition the page draws from clips, in frames, and the
// decoded frames it keeps (in the Worker) at most, in bytes.
const kLongestOverlap = 300;
let keptBytes = 192 * 1024 * 1024;

function request(message) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    state.pending.set(id, { resolve, reject });
    worker.postMessage({ ...message, id });
  });
}

const ready = new Promise((resolve) => {
  worker.onmessage = ({ data }) => {
    if (data.type === 'ready') return resolve(data);
    const waiting = state.pending.get(data.id);
    if (!waiting) return;
    state.pending.delete(data.id);
    if (data.type === 'error') waiting.reject(new Error(data.message));
    else if (data.type === 'yuv') waiting.resolve(data);
    else waiting.resolve(new ImageData(data.data, data.width, data.height));
  };
});

function fraction() { return Number($('position').value) / 1000; }

// ---- the decoded frames ----------------------------------------------------
// Frames are decoded here and handed to the Worker, which keeps them; this
// side remembers which it holds, least recently used first, and tells it to
// forget the oldest past keptBytes.
const kept = new Map();  // key -> {bytes, ready, dropped}

function frameKey(side, index) { return `${state.generation}:${side}:${index}`; }

function forget(key) {
  const entry = kept.get(key);
  kept.delete(key);
  entry.dropped = true;
  worker.postMessage({ type: 'forget', key });
}

function forgetAll() { for (const key of [...kept.keys()]) forget(key); }

function keep(side, index, needed) {
  const key = frameKey(side, index);
  let entry = kept.get(key);
  if (entry) {
    kept.delete(key);
    kept.set(key, entry);
    return entry.ready;
  }
  const clip = state[side];
  entry = { bytes: 4 * state.width * state.height, dropped: false };
  entry.ready = clip.frame(index, state.width, state.height).then((frame) => {
    if (!entry.dropped) worker.postMessage({ type: 'keep', key, frame }, [frame.data.buffer]);
    return key;
  }, (error) => {
    if (kept.get(key) === entry) kept.delete(key);
    throw error;
  });
  kept.set(key, entry);
  let bytes = 0;
  for (const e of kept.values()) bytes += e.bytes;
  for (const old of [...kept.keys()]) {
    if (bytes <= keptBytes) break;
    if (needed.includes(old)) continue;
    bytes -= kept.get(old).bytes;
    forget(old);
  }
  return entry.ready;
}

// The step the slider is at: with clips, the nearest of the transition's
// frames and its fraction step / (frames - 1); with two pictures, any
// fraction.
function stepAt() {
  const s = fraction();
  if (state.length == null || state.length < 2) return { step: 0, t: s };
  const last = state.length - 1;
  const step = Math.round(s * last);
  return { step, t: step / last };
}

function framesOf(step) {
  return stepFrames(state.from, state.to, state.length ?? 1, step);
}

async function setClips(from, to) {
  state.playing = false;
  $('play').textContent = 'Play';
  await settled();
  forgetAll();
  state.from?.close?.();
  state.to?.close?.();
  state.generation += 1;
  Object.assign(state, { from, to, width: from.width, height: from.height,
                         length: overlapOf(from, to, kLongestOverlap),
                         rate: from.rate || to.rate, shown: null });
  if (state.length != null) $('export-length').value = String(state.length);
  $('frame').width = state.width;
  $('frame').height = state.height;
  // The thumbnails move between the first step's "from" and the last's "to".
  const [first, end] = [framesOf(0), framesOf(Math.max(0, (state.length ?? 1) - 1))];
  const [a, b] = await Promise.all([from.frame(first.from, state.width, state.height),
                                    to.frame(end.to, state.width, state.height)]);
  worker.postMessage({ type: 'thumbnails', from: a, to: b }, [a.data.buffer, b.data.buffer]);
  prefetch(state.generation);
}

// Decodes the transition's frames ahead, in order, as far as they may be
// kept, so that play finds them ready.
async function prefetch(generation) {
  if (state.length == null) return;
  const perStep = 2 * 4 * state.width * state.height;
  const steps = Math.min(state.length, Math.floor(keptBytes / perStep));
  for (let step = 0; step < steps && generation === state.generation; ++step) {
    const frames = framesOf(step);
    const needed = [frameKey('from', frames.from), frameKey('to', frames.to)];
    try {
      await Promise.all([keep('from', frames.from, needed), keep('to', frames.to, needed)]);
    } catch {
      return;  // the draw that needs the frame says why
    }
  }
}

let drawing = null;  // the frame being drawn; a newer request waits for it
let again = false;
async function drawFrame() {
  if (drawing) { again = true; return drawing; }
  drawing = (async () => {
    do {
      again = false;
      const { step, t } = stepAt();
      const frames = framesOf(step);
      const needed = [frameKey('from', frames.from), frameKey('to', frames.to)];
      const [from, to] = await Promise.all([keep('from', frames.from, needed),
                                            keep('to', frames.to, needed)]);
      const frame = await request({ type: 'frame', transition: state.transition, t, from, to,
                                    renderer: $('renderer').value, ease: $('ease').value });
      $('frame').getContext('2d').putImageData(frame, 0, 0);
      state.shown = { step, t, from: frames.from, to: frames.to };
      $('fraction').value = t.toFixed(2);
      $('frames').textContent = state.length == null ? '' :
          `step ${step + 1} of ${state.length}: "from" frame ${frames.from + 1}, "to" frame ${frames.to + 1}`;
    } while (again);
  })();
  try {
    await drawing;
  } catch (error) {
    $('status').textContent = `Cannot draw the frame: ${error.message}`;
  } finally {
    drawing = null;
  }
}

// Resolves once no frame is being drawn.
async function settled() {
  while (drawing) await drawing.catch(() => {});
}

function pick(index) {
  state.transition = index;
  for (const item of $('transitions').children) {
    item.setAttribute('aria-selected', String(Number(item.dataset.index) === index));
  }
  $('description').textContent = state.records[index].description;
  return drawFrame();
}

function buildList(records) {
  for (const record of records) {
    const item = document.createElement('li');
    item.dataset.index = record.index;
    item.title = record.description;
    const thumb = document.createElement('canvas');
    thumb.width = 96;
    thumb.height = 54;
    item.append(thumb, record.name);
    item.addEventListener('click', () => pick(record.index));
    $('transitions').append(item);
  }
}

// Each thumbnail runs through its transition over three seconds.
async function animateThumbnails() {
  const phase = (performance.now() % 3000) / 3000;
  const t = phase < 0.5 ? phase * 2 : 2 - phase * 2;
  const items = [...$('transitions').children];
  await Promise.all(items.map(async (item) => {
    const frame = await request({ type: 'frame', thumbnail: true, transition: Number(item.dataset.index),
                                  t, renderer: 'packed', ease: 'linear' });
    const canvas = item.querySelector('canvas');
    if (canvas.width !== frame.width) { canvas.width = frame.width; canvas.height = frame.height; }
    canvas.getContext('2d').putImageData(frame, 0, 0);
  })).catch(() => {});
  setTimeout(animateThumbnails, 60);
}

// Plays the transition once through, then again from the start: with
// clips at their rate, one step a frame; with two pictures in two seconds.
function play() {
  state.playing = !state.playing;
  $('play').textContent = state.playing ? 'Pause' : 'Play';
  let last = performance.now();
  const step = async (now) => {
    if (!state.playing) return;
    const seconds = state.length > 1 && state.rate > 0 ? (state.length - 1) / state.rate : 2;
    const value = Number($('position').value) + (now - last) / seconds;
    last = now;
    $('position').value = String(value >= 1000 ? 0 : value);
    await drawFrame();
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

// Opens the two picked files as clips; "to" is drawn at "from"'s size.
let loading = Promise.resolve();
function loadFiles() {
  loading = (async () => {
    const [fromFile, toFile] = [$('from-file').files[0], $('to-file').files[0]];
    if (!fromFile || !toFile) { $('status').textContent = 'Pick a "from" and a "to" file.'; return; }
    $('status').textContent = `Opening ${fromFile.name} and ${toFile.name}...`;
    try {
      // (a file that cannot be read is named)
      const open = (file) => openClip(file).catch((error) => {
        throw new Error(`${file.name}: ${error.message}`);
      });
      const [from, to] = await Promise.all([open(fromFile), open(toFile)]);
      await setClips(from, to);
      const kind = (clip) => (clip.still ? 'a picture' : `${clip.frames} frames at ${+clip.rate.toFixed(3)} fps`);
      $('status').textContent = `${fromFile.name} (${kind(from)}) to ${toFile.name} (${kind(to)}), ` +
          `${state.width}x${state.height}` +
          (state.length == null ? '' : `, a transition of ${state.length} frames`);
      await drawFrame();
    } catch (error) {
      $('status').textContent = `Cannot read the files: ${error.message}`;
    }
  })();
  return loading;
}

async function useBuiltin() {
  await setClips(stillClip('sunset', sunsetPicture()), stillClip('tiles', tilesPicture()));
  $('status').textContent = 'Built-in pictures';
  await drawFrame();
}

function download() {
  $('frame').toBlob((blob) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    const name = state.records[state.transition].name.replaceAll(' ', '_');
    link.download = `${name}-${fraction().toFixed(3)}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  });
}

// The joined clip as a WebM download, with progress and a cancel button.
let exporting = null;  // {cancelled} while an export runs
async function exportClip() {
  if (exporting) return;
  const status = $('export-status');
  if (state.from.still && state.to.still) {
    status.textContent = 'Pick a clip as "from" or "to" to export a joined clip.';
    return;
  }
  exporting = { cancelled: false };
  $('export').disabled = true;
  $('export-cancel').disabled = false;
  const { transition } = state;
  const renderer = $('renderer').value, ease = $('ease').value;
  const length = Number($('export-length').value);
  status.textContent = 'Exporting...';
  try {
    const { blob, note } = await exportSplice({
      from: state.from, to: state.to, length, width: state.width, height: state.height,
      rate: state.rate || 25,
      draw: (from, to, t) => request({ type: 'pair', transition, t, renderer, ease, from, to,
                                       yuv: true }),
      planes: (frame) => request({ type: 'yuv', frame }),
      progress: (done, total) => {
        $('export-progress').value = done / total;
        status.textContent = `Exporting: frame ${done} of ${total}`;
      },
      cancelled: () => exporting.cancelled,
    });
    const stem = (clip) => clip.name.replace(/\.[^.]*$/, '');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `${stem(state.from)}-${state.records[transition].name.replaceAll(' ', '_')}-` +
        `${stem(state.to)}.webm`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    status.textContent = `Exported ${link.download} (${Math.round(blob.size / 1024)} KB, ${note})`;
  } catch (error) {
    status.textContent = error instanceof Cancelled ? 'Export cancelled' : `Cannot export: ${error.message}`;
  } finally {
    exporting = null;
    $('export').disabled = false;
    $('export-cancel').disabled = true;
  }
}

// The browser test's steps, through the page's own controls.
async function check(parameters) {
  const wanted = parameters.get('transition');
  const item = [...$('transitions').children].find((li) => li.textContent === wanted);
  $('position').value = String(Math.round(Number(parameters.get('t')) * 1000));
  $('renderer').value = parameters.get('renderer') ?? 'planar';
  $('ease').value = parameters.get('ease') ?? 'linear';
  item.click();
  await drawFrame();
  const canvas = $('frame');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  await fetch(parameters.get('check'), {
    method: 'POST',
    headers: { 'content-type': 'application/octet-stream', 'x-size': `${pixels.width}x${pixels.height}` },
    body: pixels.data,
  });
}

// What the browser test reads once it has worked the controls: the files
// opened, no frame being drawn, which frames are shown, and a clip's frame
// as this page decodes it.
window.erasefxPage = {
  loaded: () => loading,
  settled,
  shown: () => state.shown,
  length: () => state.length,
  decoded: (side, index) => state[side].frame(index, state.width, state.height),
  kept: () => kept.size,
  keepAtMost: (bytes) => { keptBytes = bytes; },
  exporting: () => exporting != null,
};

async function start() {
  const { transitions, eases } = await ready;
  state.records = transitions;
  for (const ease of eases) $('ease').append(new Option(ease, ease));
  buildList(transitions);
  await setClips(stillClip('sunset', sunsetPicture()), stillClip('tiles', tilesPicture()));
  $('position').addEventListener('input', drawFrame);
  $('renderer').addEventListener('change', drawFrame);
  $('ease').addEventListener('change', drawFrame);
  $('play').addEventListener('click', play);
  $('download').addEventListener('click', download);
  $('from-file').addEventListener('change', loadFiles);
  $('to-file').addEventListener('change', loadFiles);
  $('builtin').addEventListener('click', useBuiltin);
  $('export').addEventListener('click', exportClip);
  $('export-cancel').addEventListener('click', () => { if (exporting) exporting.cancelled = true; });
  const parameters = new URLSearchParams(location.search);
  if (parameters.has('check')) {
    await check(parameters);
  } else {
    await pick(0);
  }
  animateThumbnails();
}

start();
