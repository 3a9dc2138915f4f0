// The package as web developers ship it: the page in app/ (which imports
// 'erasefx' by name and draws one frame) as each bundler built it, loaded
// in Debian's Chromium, headless, from a loopback server (Vite's own dev
// server for its case); the canvas must hold the bytes of `erasefx render`
// of the same two pictures. The Node bundle prints its frame, which must
// hold them too.
//
//   node check.mjs TOOLS_FOLDER    (its dist/<bundler>/ built, app/ beside)
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { openPage } from '../chromium.mjs';
import { nativeProgram, readPpm, writePpm } from '../support.mjs';
import { frame, picture } from './app/pictures.js';

const tools = path.resolve(process.argv[2]);
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
                 '.wasm': 'application/wasm' };
const scratch = mkdtempSync(path.join(tmpdir(), 'erasefx-bundlers-'));

function nativeFrame() {
  const files = ['from', 'to', 'out'].map((name) => path.join(scratch, `${name}.ppm`));
  writePpm(files[0], picture(0));
  writePpm(files[1], picture(1));
  execFileSync(nativeProgram('erasefx'), ['render', frame.transition, '--from', files[0], '--to', files[1],
    '--at', String(frame.t), '--ease', frame.ease, '--format', frame.renderer === 'planar' ? 'yuv' : 'rgb',
    '-o', files[2], '--quiet']);
  return Buffer.from(readPpm(files[2]).data);
}

// A static server of `folder` on a loopback port; only what is there.
function serve(folder) {
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html';
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder) || !existsSync(file)) {
      response.writeHead(404);
      return void response.end();
    }
    response.writeHead(200, { 'content-type': kTypes[path.extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Opens `url`, waits for the page's title to say it is done, and returns
// the title and the canvas's pixels.
async function pageFrame(url, profile) {
  const page = await openPage(url, profile, { windowSize: '400,300' });
  try {
    let title = '';
    for (let tries = 0; !/^(drawn|error)/.test(title); ++tries) {
      if (tries > 600) throw new Error(`the page did not finish (title "${title}")`);
      await sleep(100);
      title = (await page.evaluate('document.title')) ?? '';
    }
    const pixels = await page.evaluate(`(() => {
      const canvas = document.getElementById('frame');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let s = '';
      for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return btoa(s);
    })()`);
    return { title, pixels: Buffer.from(pixels ?? '', 'base64') };
  } finally {
    await page.close();
  }
}

async function freePort() {
  const server = await serve(scratch);
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

// Vite's dev server on the app's own folder, until `use` returns.
async function withViteServer(use) {
  const port = await freePort();
  const vite = spawn(path.join(tools, 'node_modules/.bin/vite'), ['app', '--host', '127.0.0.1', '--port',
    String(port), '--strictPort'], { cwd: tools, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  vite.stdout.on('data', (chunk) => { log += chunk; });
  vite.stderr.on('data', (chunk) => { log += chunk; });
  try {
    for (let tries = 0; !log.includes(`${port}`); ++tries) {
      if (tries > 300 || vite.exitCode != null) throw new Error(`vite's dev server did not start:\n${log}`);
      await sleep(100);
    }
    return await use(`http://127.0.0.1:${port}/`);
  } finally {
    vite.kill('SIGTERM');
  }
}

const expected = nativeFrame();
const outcomes = [];
function judge(name, title, pixels) {
  const same = title === 'drawn' && pixels.equals(expected);
  outcomes.push(same);
  console.log(`   ${name}: ${title === 'drawn' ? '' : `"${title}", `}` +
              (same ? 'the native bytes' : `DIFFERS from the native render (${pixels.length} bytes)`));
}

try {
  for (const bundler of ['esbuild', 'vite', 'webpack', 'rollup']) {
    const folder = path.join(tools, 'dist', bundler);
    if (bundler !== 'vite') copyFileSync(path.join(tools, 'app/index.html'), path.join(folder, 'index.html'));
    const server = await serve(folder);
    try {
      const { title, pixels } = await pageFrame(`http://127.0.0.1:${server.address().port}/index.html`,
                                                path.join(scratch, `profile-${bundler}`));
      judge(`${bundler} build in Chromium`, title, pixels);
    } finally {
      server.close();
    }
  }
  await withViteServer(async (url) => {
    const { title, pixels } = await pageFrame(url, path.join(scratch, 'profile-vite-dev'));
    judge('vite dev server in Chromium', title, pixels);
  });
  // The Node bundle, run from a folder of its own: nothing of the package beside it.
  const alone = path.join(scratch, 'node-bundle.mjs');
  copyFileSync(path.join(tools, 'dist/node/node.mjs'), alone);
  const printed = execFileSync(process.execPath, [alone], { cwd: scratch }).toString().trim();
  judge('esbuild bundle for Node', 'drawn', Buffer.from(printed, 'base64'));
} finally {
  rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
const failed = outcomes.filter((same) => !same).length;
console.log(`bundlers: ${outcomes.length - failed} passed, ${failed} failed`);
if (failed) process.exit(1);
