// The web page in Debian's Chromium, headless: served from a loopback
// server, it picks a transition, a position, a renderer and an ease through
// its own controls, draws the frame in its Worker and posts the canvas's
// pixels back, which must equal `erasefx render` of the same built-in
// pictures. A screenshot of the page is kept as build/wasm/page.png.
//
// Then two short clips made by ffmpeg (a VP8 webm "from" and an H.264 mp4
// "to", each frame's number drawn as a row of black and white cells) are
// picked through the page's file
// inputs and the slider is moved: the frames shown must be the ones a
// splice pairs, "from"'s last frames with "to"'s first, and the canvas the
// native render of the two frames as the page decoded them. (Chromium
// turns the clips' YUV into RGB with its own arithmetic, which the command
// does not share, so the frames' numbers are read from their cells and the
// bytes compared on the page's own decoded frames.) A picture and a clip
// are mixed last; a screenshot of it is kept as build/wasm/page-clips.png.
//
// Last the page exports the two clips joined, through its own controls
// (a transition, its length, Export): ffprobe reads the WebM it downloads,
// its frames are the clips' less the overlap, the clips' own frames are
// where a splice puts them, and the transition's frames are within the
// codec's tolerance (PSNR) of `erasefx render` on the two frames as the
// page decoded them. A second export is cancelled and downloads nothing.
//
//   node tests/wasm/page_check.mjs BUILD_WASM_FOLDER
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { attachPage, openPage, startChromium } from './chromium.mjs';
import { nativeProgram, readPpm, writePpm } from './support.mjs';
import { sunsetPicture, tilesPicture } from '../../web/pictures.mjs';

const build = path.resolve(process.argv[2]);
const site = path.join(build, 'site');
const kCases = [
  { transition: 'DoorWay', t: 0.4, renderer: 'packed', ease: 'linear' },
  { transition: 'Roll_right_top', t: 0.63, renderer: 'planar', ease: 'in-out-sine' },
];
const kTypes = { '.html': 'text/html', '.mjs': 'text/javascript', '.css': 'text/css',
                 '.wasm': 'application/wasm' };

function serve(onResult) {
  const server = createServer((request, response) => {
    if (request.method === 'POST') {
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', () => {
        response.end('ok');
        onResult(request.headers['x-size'], Buffer.concat(chunks));
      });
      return;
    }
    const name = path.basename(new URL(request.url, 'http://x').pathname) || 'index.html';
    try {
      const body = readFileSync(path.join(site, name));
      response.writeHead(200, { 'content-type': kTypes[path.extname(name)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Opens `url`, waits for the page to post its canvas and, when `shot` names
// a file, keeps a screenshot there once the thumbnails have moved a while.
function pageResult(url, profile, results, shot) {
  return new Promise((resolve, reject) => {
    const browser = startChromium(url, profile);
    const timer = setTimeout(() => {
      browser.close();
      reject(new Error(`no result from the page within 90 s\n${browser.log()}`));
    }, 90000);
    results.next = async (size, pixels) => {
      clearTimeout(timer);
      try {
        if (shot) {
          await new Promise((done) => setTimeout(done, 1500));
          const sessionId = await attachPage(browser.send);
          const { data } = await browser.send('Page.captureScreenshot', { format: 'png' }, sessionId);
          writeFileSync(shot, Buffer.from(data, 'base64'));
        }
        resolve({ size, pixels });
      } catch (error) {
        reject(error);
      } finally {
        browser.close();
      }
    };
  });
}

function nativeFrame(folder, c) {
  return nativeOf(folder, sunsetPicture(), tilesPicture(), c, c.t);
}

// ---- clips picked through the file inputs ------------------------------------

const kClipWidth = 160, kClipHeight = 90, kRate = 25;
const kCells = 8, kCellRows = 40;  // the frame's number, one cell a bit
// The two clips' lower parts: a warm ramp for "from", a cool one for "to".
const kClips = { from: { frames: 50, colour: (u) => [200, 60 + 120 * u, 30] },
                 to: { frames: 30, colour: (u) => [30, 90 + 100 * u, 210] } };

function clipFrame(number, colour) {
  const rgb = Buffer.alloc(3 * kClipWidth * kClipHeight);
  for (let y = 0; y < kClipHeight; ++y) {
    for (let x = 0; x < kClipWidth; ++x) {
      const bit = (number >> Math.floor(x * kCells / kClipWidth)) & 1;
      const pixel = y < kCellRows ? (bit ? [250, 250, 250] : [5, 5, 5]) : colour(x / kClipWidth);
      rgb.set(pixel.map(Math.round), 3 * (y * kClipWidth + x));
    }
  }
  return rgb;
}

// VP8 in webm, or H.264 (B-frames and all) in mp4, by the file's name;
// with a tone of `tone` Hz as its sound (Opus, or AAC) when given.
function makeClip(file, { frames, colour }, tone = 0) {
  const raw = Buffer.concat(Array.from({ length: frames }, (_, i) => clipFrame(i, colour)));
  const mp4 = file.endsWith('.mp4');
  const codec = mp4
    ? ['-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-crf', '8', '-g', '10', '-movflags', '+faststart']
    : ['-c:v', 'libvpx', '-b:v', '4M', '-qmin', '0', '-qmax', '8', '-g', '10', '-auto-alt-ref', '0'];
  const sound = tone ? ['-f', 'lavfi', '-i', `sine=frequency=${tone}:sample_rate=48000:duration=${frames / kRate}`,
                        '-c:a', mp4 ? 'aac' : 'libopus', '-shortest'] : [];
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-f', 'rawvideo', '-pix_fmt', 'rgb24',
    '-s', `${kClipWidth}x${kClipHeight}`, '-r', String(kRate), '-i', '-', ...sound, ...codec, '-y', file],
  { input: raw });
}

// The number in a frame's cells, and whether its lower part is warm
// ("from") or cool ("to").
function readFrame({ width, data }) {
  let number = 0;
  for (let bit = 0; bit < kCells; ++bit) {
    const at = 4 * ((kCellRows / 2) * width + Math.floor((bit + 0.5) * width / kCells));
    if (data[at] + data[at + 1] + data[at + 2] > 3 * 128) number |= 1 << bit;
  }
  const at = 4 * ((kCellRows + 25) * width + Math.floor(width / 2));
  return { number, side: data[at] > data[at + 2] ? 'from' : 'to' };
}

// The page at `url`, attached, with pick(id, file) for its file inputs and
// shoot(file) for a screenshot.
async function openClipsPage(url, profile) {
  const page = await openPage(url, profile);
  const { send, sessionId, evaluate } = page;
  try {
    for (let tries = 0; !(await evaluate('Boolean(window.erasefxPage?.shown())')); ++tries) {
      if (tries > 300) throw new Error('the page did not start');
      await sleep(100);
    }
  } catch (error) {
    await page.close();
    throw error;
  }
  const pick = async (id, file) => {
    const { root } = await send('DOM.getDocument', {}, sessionId);
    const { nodeId } = await send('DOM.querySelector', { nodeId: root.nodeId, selector: `#${id}` }, sessionId);
    await send('DOM.setFileInputFiles', { nodeId, files: [file] }, sessionId);
  };
  const shoot = async (file) => {
    const { data } = await send('Page.captureScreenshot', { format: 'png' }, sessionId);
    writeFileSync(file, Buffer.from(data, 'base64'));
  };
  return { ...page, pick, shoot };
}

// Works the controls as a person would (transition, renderer, ease, the
// slider at `value` of 0 to 1000) and returns what the canvas shows, with
// the two frames it was drawn from, as the page decodes them.
const kShowScript = (c) => `(async () => {
  const page = window.erasefxPage;
  await page.loaded();
  const $ = (id) => document.getElementById(id);
  $('renderer').value = ${JSON.stringify(c.renderer)};
  $('ease').value = ${JSON.stringify(c.ease)};
  [...$('transitions').children].find((li) => li.textContent === ${JSON.stringify(c.transition)}).click();
  $('position').value = '${c.value}';
  $('position').dispatchEvent(new Event('input'));
  await page.settled();
  const shown = page.shown();
  const canvas = $('frame');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  const text = (data) => {
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(s);
  };
  return { shown, length: page.length(), width: canvas.width, height: canvas.height,
           canvas: text(pixels.data),
           from: text((await page.decoded('from', shown.from)).data),
           to: text((await page.decoded('to', shown.to)).data) };
})()`;

// The cases: the slider's value, and the step and frames a splice shows
// there (an overlap of 30 frames: "from"'s 20 to 49 with "to"'s 0 to 29;
// with a picture as "to", all 50 of "from"'s).
const kClipCases = [
  { transition: 'Push', value: 0, renderer: 'packed', ease: 'linear', step: 0, from: 20, to: 0, canvas: 'from' },
  { transition: 'Push', value: 1000, renderer: 'packed', ease: 'linear', step: 29, from: 49, to: 29, canvas: 'to' },
  { transition: 'Linear Wipe', value: 500, renderer: 'planar', ease: 'in-out-sine', step: 15, from: 35, to: 15 },
  { transition: 'Wind', value: 300, renderer: 'packed', ease: 'linear', step: 9, from: 29, to: 9 },
];
const kMixedCase = { transition: 'DoorWay', value: 500, renderer: 'planar', ease: 'linear', step: 25, from: 25, to: 0 };

function nativeOf(folder, from, to, { transition, renderer, ease }, t) {
  const files = ['from', 'to', 'out'].map((name) => path.join(folder, `${name}.ppm`));
  writePpm(files[0], from);
  writePpm(files[1], to);
  execFileSync(nativeProgram('erasefx'), ['render', transition, '--from', files[0], '--to', files[1],
    '--at', String(t), '--ease', ease, '--format', renderer === 'planar' ? 'yuv' : 'rgb',
    '-o', files[2], '--quiet']);
  return readPpm(files[2]);
}

function checkShown(folder, c, result, toSide) {
  const picture = (name) => ({ width: result.width, height: result.height,
                               data: new Uint8ClampedArray(Buffer.from(result[name], 'base64')) });
  const [canvas, from, to] = ['canvas', 'from', 'to'].map(picture);
  const faults = [];
  const { step, t } = result.shown;
  if (step !== c.step || result.shown.from !== c.from || result.shown.to !== c.to) {
    faults.push(`shows step ${step} from frames ${result.shown.from} and ${result.shown.to}, ` +
                `not step ${c.step} from ${c.from} and ${c.to}`);
  }
  const read = [readFrame(from), readFrame(to)];
  if (read[0].number !== c.from || read[0].side !== 'from') faults.push(`its "from" frame reads ${JSON.stringify(read[0])}`);
  if (toSide === 'clip' && (read[1].number !== c.to || read[1].side !== 'to')) {
    faults.push(`its "to" frame reads ${JSON.stringify(read[1])}`);
  }
  if (c.canvas) {
    const seen = readFrame(canvas);
    const wanted = { number: c.canvas === 'from' ? c.from : c.to, side: c.canvas };
    if (seen.number !== wanted.number || seen.side !== wanted.side) {
      faults.push(`the canvas reads ${JSON.stringify(seen)}, not ${JSON.stringify(wanted)}`);
    }
  }
  const native = nativeOf(folder, from, to, c, t);
  if (Buffer.compare(Buffer.from(canvas.data), Buffer.from(native.data)) !== 0) {
    faults.push('the canvas differs from the native render of its two frames');
  }
  console.log(`   clips, ${c.transition} at slider ${c.value / 1000}, ${c.renderer}: step ${step} of ` +
              `${result.length}, frames ${result.shown.from} and ${result.shown.to}` +
              (faults.length ? `: ${faults.join('; ')}` : ', the native bytes'));
  return faults.length === 0;
}

async function checkClips(origin, folder) {
  const files = { from: path.join(folder, 'from.webm'), to: path.join(folder, 'to.mp4'),
                  picture: path.join(folder, 'to.png') };
  makeClip(files.from, kClips.from);
  makeClip(files.to, kClips.to);
  writePpm(path.join(folder, 'to-picture.ppm'), tilesPicture(kClipWidth, kClipHeight));
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-i', path.join(folder, 'to-picture.ppm'),
    '-y', files.picture]);
  const page = await openClipsPage(`${origin}/index.html`, path.join(folder, 'profile-clips'));
  let good = true;
  try {
    await page.evaluate(`window.longTasks = [];
      new PerformanceObserver((list) => longTasks.push(...list.getEntries().map((e) => e.duration)))
        .observe({ type: 'longtask' }); 0`);
    await page.pick('from-file', files.from);
    await page.pick('to-file', files.to);
    for (const c of kClipCases) good = checkShown(folder, c, await page.evaluate(kShowScript(c)), 'clip') && good;
    // Play from the start for 0.6 s: at 25 frames a second about 15 steps on,
    // each still pairing "from"'s frame 20 + step with "to"'s frame step.
    const played = await page.evaluate(`(async () => {
      const $ = (id) => document.getElementById(id);
      $('position').value = '0';
      $('play').click();
      await new Promise((done) => setTimeout(done, 600));
      $('play').click();
      await window.erasefxPage.settled();
      return window.erasefxPage.shown();
    })()`);
    const playing = played.step >= 3 && played.step <= 25 && played.from === 20 + played.step &&
        played.to === played.step;
    console.log(`   clips played for 0.6 s: step ${played.step}, frames ${played.from} and ${played.to}` +
                (playing ? '' : ': NOT the clips moving at their rate'));
    good &&= playing;
    const tasks = await page.evaluate('longTasks');
    console.log(`   main-thread tasks over 50 ms while the clips opened and drew: ${tasks.length}` +
                (tasks.length ? ` (longest ${Math.round(Math.max(...tasks))} ms)` : ''));
    // The mixed case keeps room for two frames only: the oldest are
    // forgotten as others are decoded, never the two being drawn.
    await page.evaluate(`window.erasefxPage.keepAtMost(2 * 4 * ${kClipWidth * kClipHeight})`);
    await page.pick('to-file', files.picture);
    good = checkShown(folder, kMixedCase, await page.evaluate(kShowScript(kMixedCase)), 'picture') && good;
    const kept = await page.evaluate('window.erasefxPage.kept()');
    if (kept > 2) console.log(`   ${kept} frames kept where room was left for 2`);
    good &&= kept <= 2;
    await page.shoot(path.join(build, 'page-clips.png'));
  } finally {
    await page.close();
  }
  return good;
}

// ---- the joined clip exported -------------------------------------------------

const kExport = { transition: 'Linear Wipe', renderer: 'planar', ease: 'linear', length: 10 };
const kTones = { from: 440, to: 880 };  // Hz
const kLeastPsnr = 38;  // dB (VP8 at the page's bit rate keeps about 45)

function psnr(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; ++i) sum += (a[i] - b[i]) ** 2;
  return sum === 0 ? Infinity : 10 * Math.log10((255 * 255 * a.length) / sum);
}

// The file's frames as RGBA pictures, decoded by ffmpeg.
function decodedFrames(file) {
  const raw = execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-i', file, '-f', 'rawvideo',
    '-pix_fmt', 'rgba', '-'], { maxBuffer: 1 << 28 });
  const size = 4 * kClipWidth * kClipHeight;
  return Array.from({ length: raw.length / size }, (_, i) => ({
    width: kClipWidth, height: kClipHeight, data: new Uint8ClampedArray(raw.subarray(i * size, (i + 1) * size)) }));
}

async function checkExport(origin, folder) {
  const downloads = path.join(folder, 'downloads');
  mkdirSync(downloads);
  // The clips again, each with a tone as its sound.
  const files = { from: path.join(folder, 'sound-from.webm'), to: path.join(folder, 'sound-to.mp4') };
  makeClip(files.from, kClips.from, kTones.from);
  makeClip(files.to, kClips.to, kTones.to);
  const page = await openClipsPage(`${origin}/index.html`, path.join(folder, 'profile-export'));
  const faults = [];
  try {
    await page.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    // A file the browser cannot read is named in what the page says.
    const broken = path.join(folder, 'broken.webm');
    writeFileSync(broken, Buffer.alloc(4096, 7));
    await page.pick('to-file', files.to);
    await page.pick('from-file', broken);
    const refusal = await page.evaluate(`window.erasefxPage.loaded().then(() => document.getElementById('status').textContent)`);
    if (!refusal.includes('broken.webm')) faults.push(`a file it cannot read: "${refusal}"`);
    await page.pick('from-file', files.from);
    const run = (cancel) => page.evaluate(`(async () => {
      const page = window.erasefxPage;
      await page.loaded();
      const $ = (id) => document.getElementById(id);
      $('renderer').value = ${JSON.stringify(kExport.renderer)};
      $('ease').value = ${JSON.stringify(kExport.ease)};
      [...$('transitions').children].find((li) => li.textContent === ${JSON.stringify(kExport.transition)}).click();
      await page.settled();
      $('export-length').value = '${kExport.length}';
      $('export').click();
      ${cancel ? "await new Promise((done) => setTimeout(done, 50)); $('export-cancel').click();" : ''}
      while (page.exporting()) await new Promise((done) => setTimeout(done, 50));
      return $('export-status').textContent;
    })()`);
    const said = await run(false);
    let file = null;
    for (let tries = 0; tries < 100 && !file; ++tries) {
      file = readdirSync(downloads).find((name) => name.endsWith('.webm'));
      if (!file) await sleep(100);
    }
    if (!file) throw new Error(`no WebM downloaded; the page says "${said}"`);
    file = path.join(downloads, file);
    const total = kClips.from.frames + kClips.to.frames - kExport.length;
    const counted = Number(execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-select_streams', 'v:0',
      '-show_entries', 'stream=nb_read_frames,codec_name', '-of', 'csv=p=0', file]).toString().trim().split(',').pop());
    if (counted !== total) faults.push(`ffprobe reads ${counted} frames, not ${total}`);
    const frames = decodedFrames(file);
    const start = kClips.from.frames - kExport.length;
    // The clips' own frames, by the numbers in their cells.
    for (const [at, number, side] of [[0, 0, 'from'], [start - 1, start - 1, 'from'],
      [start + kExport.length, kExport.length, 'to'], [total - 1, kClips.to.frames - 1, 'to']]) {
      const seen = readFrame(frames[at]);
      if (seen.number !== number || seen.side !== side) faults.push(`frame ${at} reads ${JSON.stringify(seen)}`);
    }
    const lowest = { psnr: Infinity, step: -1 };
    for (let step = 0; step < kExport.length; ++step) {
      const [from, to] = await Promise.all([
        page.evaluate(`window.erasefxPage.decoded('from', ${start + step}).then((f) => Array.from(f.data))`),
        page.evaluate(`window.erasefxPage.decoded('to', ${step}).then((f) => Array.from(f.data))`)]);
      const picture = (data) => ({ width: kClipWidth, height: kClipHeight, data: new Uint8ClampedArray(data) });
      const native = nativeOf(folder, picture(from), picture(to), kExport, step / (kExport.length - 1));
      const value = psnr(frames[start + step].data, native.data);
      if (value < lowest.psnr) Object.assign(lowest, { psnr: value, step });
    }
    if (lowest.psnr < kLeastPsnr) faults.push(`transition step ${lowest.step} is at ${lowest.psnr.toFixed(1)} dB`);
    // The sound: Opus over the whole clip, "from"'s tone before the
    // transition and "to"'s after it (their zero crossings counted).
    const [codec, seconds] = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'a:0', '-show_entries',
      'stream=codec_name:format=duration', '-of', 'csv=p=0', file]).toString().trim().split(/\s+/);
    if (codec !== 'opus') faults.push(`its sound is "${codec}", not opus`);
    const samples = new Float32Array(new Uint8Array(execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error',
      '-i', file, '-map', 'a:0', '-ac', '1', '-ar', '48000', '-f', 'f32le', '-'], { maxBuffer: 1 << 26 })).buffer);
    const soundSeconds = samples.length / 48000;
    if (Math.abs(soundSeconds - total / kRate) > 0.05) faults.push(`its sound lasts ${soundSeconds.toFixed(3)} s`);
    const tone = (from, to) => {
      let crossings = 0;
      for (let n = Math.round(from * 48000) + 1; n < Math.round(to * 48000); ++n) {
        if ((samples[n - 1] < 0) !== (samples[n] < 0)) ++crossings;
      }
      return Math.round(crossings / 2 / (to - from));
    };
    const tones = [tone(0.2, 1.4), tone((start + kExport.length) / kRate + 0.1, total / kRate - 0.1)];
    if (Math.abs(tones[0] - kTones.from) > 20 || Math.abs(tones[1] - kTones.to) > 20) {
      faults.push(`its sound is ${tones[0]} Hz before the transition and ${tones[1]} Hz after`);
    }
    const cancelled = await run(true);
    const webms = readdirSync(downloads).filter((name) => name.endsWith('.webm'));
    if (cancelled !== 'Export cancelled' || webms.length !== 1) {
      faults.push(`the cancelled export says "${cancelled}" and left ${webms.length} files`);
    }
    console.log(`   export, ${kExport.transition} over ${kExport.length} frames: ${path.basename(file)}, ` +
                `${counted} frames, the transition's lowest ${lowest.psnr.toFixed(1)} dB; sound ${codec} ` +
                `${soundSeconds.toFixed(2)} s, ${tones[0]} Hz then ${tones[1]} Hz; ` +
                `cancel: "${cancelled}"; a broken file: "${refusal}"` +
                (faults.length ? `: ${faults.join('; ')}` : ''));
  } finally {
    await page.close();
  }
  return faults.length === 0;
}

const folder = mkdtempSync(path.join(tmpdir(), 'erasefx-page-'));
const results = {};
const server = await serve((size, pixels) => results.next?.(size, pixels));
const origin = `http://127.0.0.1:${server.address().port}`;
let failed = false;
try {
  for (const [i, c] of kCases.entries()) {
    const query = new URLSearchParams({ check: `${origin}/result`, ...c, t: String(c.t) });
    const { size, pixels } = await pageResult(
        `${origin}/index.html?${query}`, path.join(folder, `profile-${i}`), results,
        i === 0 ? path.join(build, 'page.png') : null);
    const native = nativeFrame(folder, c);
    const same = size === `${native.width}x${native.height}` &&
        Buffer.compare(pixels, Buffer.from(native.data.buffer)) === 0;
    console.log(`   ${c.transition} at ${c.t}, ${c.renderer}, ${c.ease}: canvas ${size}, ` +
                (same ? 'the native bytes' : 'DIFFERS from the native render'));
    failed ||= !same;
  }
  console.log(`   screenshot: ${path.join(build, 'page.png')}`);
  failed = !(await checkClips(origin, folder)) || failed;
  failed = !(await checkExport(origin, folder)) || failed;
} finally {
  server.close();
  // (the browser's helper processes may still be leaving the profiles)
  rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
if (failed) {
  console.error('FAIL: the page drew other frames or bytes than the native library');
  process.exit(1);
}
