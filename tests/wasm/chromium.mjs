// Debian's Chromium, headless, driven through the DevTools protocol over
// its pipe, as the page checks drive it: started on a page with a profile
// folder of its own, its first page target attached to, and expressions
// evaluated there.
//
//   const page = await openPage(url, profile, { windowSize: '400,300' });
//   const title = await page.evaluate('document.title');
//   await page.close();
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';

export const chromium = process.env.ERASEFX_CHROMIUM ?? '/usr/bin/chromium';

const kLogKept = 2000;  // characters of the browser's standard error kept

function chromiumArguments(profile, windowSize) {
  const args = ['--headless', '--disable-gpu', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run',
                `--user-data-dir=${profile}`, `--window-size=${windowSize}`,
                '--remote-debugging-pipe'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// The DevTools protocol over the browser's pipe (file descriptors 3 and 4):
// NUL-terminated JSON messages. Returns send(method, params, sessionId).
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

// Starts the browser on `url`. Returns send (the protocol), log() (the end
// of what the browser said on standard error) and close(), which ends the
// browser and resolves once it has gone.
export function startChromium(url, profile, { windowSize = '1280,900' } = {}) {
  const browser = spawn(chromium, [...chromiumArguments(profile, windowSize), url],
                        { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let log = '';
  browser.stderr.on('data', (chunk) => { log = (log + chunk).slice(-kLogKept); });
  const close = () => new Promise((done) => {
    if (browser.exitCode != null || browser.signalCode != null) return done();
    browser.once('exit', done);
    browser.kill('SIGKILL');
  });
  return { send: devTools(browser), log: () => log, close };
}

// The session of the browser's first page target, waited for a while (it
// comes a moment after the browser starts).
export async function attachPage(send) {
  let page;
  for (let tries = 0; !page; ++tries) {
    if (tries > 100) throw new Error('no page target');
    page = (await send('Target.getTargets')).targetInfos.find((target) => target.type === 'page');
    if (!page) await sleep(100);
  }
  const { sessionId } = await send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
  return sessionId;
}

// The browser started on `url` and its page attached: send and log as
// startChromium's, sessionId, evaluate(expression) (the value, a promise
// awaited; a script's exception thrown here) and close().
export async function openPage(url, profile, options = {}) {
  const browser = startChromium(url, profile, options);
  try {
    const sessionId = await attachPage(browser.send);
    const evaluate = async (expression) => {
      const { result, exceptionDetails } = await browser.send('Runtime.evaluate',
          { expression, awaitPromise: true, returnByValue: true }, sessionId);
      if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
      return result.value;
    };
    return { ...browser, sessionId, evaluate };
  } catch (error) {
    await browser.close();
    throw error;
  }
}
