// The web page in Debian's Chromium, headless: served from a loopback
// server, it picks a transition, a position, a renderer and an ease through
// its own controls, draws the frame in its Worker and posts the canvas's
// pixels back, which must equal `erasefx render` of the same built-in
// pictures. A screenshot of the page is kept as build/wasm/page.png.
//
//   node tests/wasm/page_check.mjs BUILD_WASM_FOLDER
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { nativeProgram, readPpm, writePpm } from './support.mjs';
import { sunsetPicture, tilesPicture } from '../../web/pictures.mjs';

const build = path.resolve(process.argv[2]);
const site = path.join(build, 'site');
const chromium = process.env.ERASEFX_CHROMIUM ?? '/usr/bin/chromium';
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

function chromiumArguments(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run',
                `--user-data-dir=${profile}`, '--window-size=1280,900'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// The DevTools protocol over the browser's pipe (file descriptors 3 and 4):
// NUL-terminated JSON messages.
function devTools(browser) {
  const waiting = new Map();
  let nextId = 1;
  let input = '';
  browser.stdio[4].on('data', (chunk) => {
    input += chunk;
    for (let end; (end = input.indexOf('\0')) >= 0; input = input.slice(end + 1)) {
      const message = JSON.parse(input.slice(0, end));
      const reply = waiting.get(message.id);
      if (!reply) continue;
      waiting.delete(message.id);
      if (message.error) reply.reject(new Error(message.error.message));
      else reply.resolve(message.result);
    }
  });
  return (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, { resolve, reject });
    browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
  });
}

async function screenshot(send, file) {
  const { targetInfos } = await send('Target.getTargets');
  const page = targetInfos.find((target) => target.type === 'page');
  const { sessionId } = await send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
  const { data } = await send('Page.captureScreenshot', { format: 'png' }, sessionId);
  writeFileSync(file, Buffer.from(data, 'base64'));
}

// Opens `url`, waits for the page to post its canvas and, when `shot` names
// a file, keeps a screenshot there once the thumbnails have moved a while.
function pageResult(url, profile, results, shot) {
  return new Promise((resolve, reject) => {
    const browser = spawn(chromium, [...chromiumArguments(profile), '--remote-debugging-pipe', url],
                          { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const send = devTools(browser);
    let log = '';
    browser.stderr.on('data', (chunk) => { log += chunk; });
    const timer = setTimeout(() => {
      browser.kill('SIGKILL');
      reject(new Error(`no result from the page within 90 s\n${log.slice(-2000)}`));
    }, 90000);
    results.next = async (size, pixels) => {
      clearTimeout(timer);
      try {
        if (shot) {
          await new Promise((done) => setTimeout(done, 1500));
          await screenshot(send, shot);
        }
        resolve({ size, pixels });
      } catch (error) {
        reject(error);
      } finally {
        browser.kill('SIGKILL');
      }
    };
  });
}

function nativeFrame(folder, { transition, t, renderer, ease }) {
  const files = ['from', 'to', 'out'].map((name) => path.join(folder, `${name}.ppm`));
  writePpm(files[0], sunsetPicture());
  writePpm(files[1], tilesPicture());
  execFileSync(nativeProgram('erasefx'), ['render', transition, '--from', files[0], '--to', files[1],
    '--at', String(t), '--ease', ease, '--format', renderer === 'planar' ? 'yuv' : 'rgb',
    '-o', files[2], '--quiet']);
  return readPpm(files[2]);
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
} finally {
  server.close();
  rmSync(folder, { recursive: true, force: true });
}
if (failed) {
  console.error('FAIL: the page drew other bytes than the native library');
  process.exit(1);
}
