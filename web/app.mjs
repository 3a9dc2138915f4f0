// The page: a list of the transitions, each with a moving thumbnail; the
// picked one drawn on the canvas at the slider's position, by the Worker.
// ?check=URL&transition=NAME&t=T&renderer=R&ease=E picks as a person would
// and then posts the canvas's pixels to URL (the browser test).
import { sunsetPicture, tilesPicture } from './pictures.mjs';

const $ = (id) => document.getElementById(id);
const worker = new Worker('./worker.mjs', { type: 'module' });
const state = { transition: 0, playing: false, pictures: null, records: [], pending: new Map() };
let nextId = 1;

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
    else waiting.resolve(new ImageData(data.data, data.width, data.height));
  };
});

function fraction() { return Number($('position').value) / 1000; }

function setPictures(from, to) {
  state.pictures = { from, to };
  worker.postMessage({ type: 'pictures', from, to });
  $('frame').width = from.width;
  $('frame').height = from.height;
}

let drawing = null;  // the frame being drawn; a newer request waits for it
let again = false;
async function drawFrame() {
  if (drawing) { again = true; return drawing; }
  drawing = (async () => {
    do {
      again = false;
      const t = fraction();
      $('fraction').value = t.toFixed(2);
      const frame = await request({ type: 'frame', transition: state.transition, t,
                                    renderer: $('renderer').value, ease: $('ease').value });
      $('frame').getContext('2d').putImageData(frame, 0, 0);
    } while (again);
  })();
  try { await drawing; } finally { drawing = null; }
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
  }));
  setTimeout(animateThumbnails, 60);
}

function play() {
  state.playing = !state.playing;
  $('play').textContent = state.playing ? 'Pause' : 'Play';
  let last = performance.now();
  const step = async (now) => {
    if (!state.playing) return;
    const value = Number($('position').value) + (now - last) / 2;  // two seconds end to end
    last = now;
    $('position').value = String(value >= 1000 ? 0 : value);
    await drawFrame();
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

// A picture's pixels, or a clip's frame at `at` (0 to 1 of its length),
// at the size of `like` (the other picture) when one is given.
async function pixelsOf(file, like, at = 0) {
  let source;
  if (file.type.startsWith('video/')) {
    source = document.createElement('video');
    source.muted = true;
    source.src = URL.createObjectURL(file);
    await new Promise((resolve, reject) => { source.onloadeddata = resolve; source.onerror = reject; });
    source.currentTime = at * source.duration;
    await new Promise((resolve) => { source.onseeked = resolve; });
  } else {
    source = await createImageBitmap(file);
  }
  const width = like?.width ?? (source.videoWidth || source.width);
  const height = like?.height ?? (source.videoHeight || source.height);
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  context.drawImage(source, 0, 0, width, height);
  return context.getImageData(0, 0, width, height);
}

async function loadFiles() {
  const [fromFile, toFile] = [$('from-file').files[0], $('to-file').files[0]];
  if (!fromFile || !toFile) { $('status').textContent = 'Pick a "from" and a "to" file.'; return; }
  try {
    // A clip's last frame goes out, the other clip's first comes in.
    const from = await pixelsOf(fromFile, null, 1 - 1e-3);
    const to = await pixelsOf(toFile, from, 0);
    setPictures(from, to);
    $('status').textContent = `${fromFile.name} to ${toFile.name}, ${from.width}x${from.height}`;
    await drawFrame();
  } catch (error) {
    $('status').textContent = `Cannot read the files: ${error.message}`;
  }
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

async function start() {
  const { transitions, eases } = await ready;
  state.records = transitions;
  for (const ease of eases) $('ease').append(new Option(ease, ease));
  buildList(transitions);
  setPictures(sunsetPicture(), tilesPicture());
  $('position').addEventListener('input', drawFrame);
  $('renderer').addEventListener('change', drawFrame);
  $('ease').addEventListener('change', drawFrame);
  $('play').addEventListener('click', play);
  $('download').addEventListener('click', download);
  $('from-file').addEventListener('change', loadFiles);
  $('to-file').addEventListener('change', loadFiles);
  $('builtin').addEventListener('click', () => {
    setPictures(sunsetPicture(), tilesPicture());
    $('status').textContent = 'Built-in pictures';
    drawFrame();
  });
  const parameters = new URLSearchParams(location.search);
  if (parameters.has('check')) {
    await check(parameters);
  } else {
    await pick(0);
  }
  animateThumbnails();
}

start();
