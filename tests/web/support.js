// What the page's tests in Chromium share: the checks and their count,
// temporary folders, the native game's headless screenshot for a seed and
// keys, the canvas read back as the 640 x 200 picture it shows, the site
// served by python3's http.server on 127.0.0.1 (or another program that
// says the port it listens on), and Debian's Chromium or Firefox ESR.
'use strict';

const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const WIDTH = 640, HEIGHT = 200;
const temps = [];
let failures = 0;
let KAVOTIA = null, DATA = null;

// The native program and its data folder.
function setUp(kavotia, data) {
  KAVOTIA = kavotia;
  DATA = data;
}

function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
  return ok;
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

function tempDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kavotia-web-'));
  temps.push(dir);
  return dir;
}

// A one-bit grey PNG (the game's screenshots) as 640 x 200 zeros and ones.
function readPng(file) {
  const data = fs.readFileSync(file);
  let at = 8, width = 0, height = 0;
  const idat = [];
  while (at < data.length) {
    const size = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + size);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 1 || body[9] !== 0) throw new Error(file + ': not a one-bit grey PNG');
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + size;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = Math.ceil(width / 8);
  const rows = [];
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i > 0 ? line[i - 1] : 0, b = previous[i], c = i > 0 ? previous[i - 1] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xFF;
    }
    rows.push(line);
    previous = line;
  }
  const bits = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) bits[y * width + x] = (rows[y][x >> 3] >> (7 - (x & 7))) & 1;
  return bits;
}

// A native headless run with these arguments in a folder with the game's
// data (roster: the file to play as kavotia.dat; others: files put beside
// it): its screenshot when the keys have run out, and the folder, where
// the run's other outputs are; its standard error.
function nativeRun(args, roster, others) {
  const dir = tempDir();
  for (const f of ['kavotia.dat', 'kavotia.cg2']) fs.copyFileSync(path.join(DATA, f), path.join(dir, f));
  if (roster) fs.copyFileSync(roster, path.join(dir, 'kavotia.dat'));
  for (const f of others || []) fs.copyFileSync(f, path.join(dir, path.basename(f)));
  const shot = path.join(dir, 'shot.png');
  const run = spawnSync(KAVOTIA, ['--display=none', '--screenshot=' + shot, ...args],
                        { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'], encoding: 'utf8' });
  return { shot: readPng(shot), dir: dir, stderr: run.stderr, status: run.status };
}

// The native headless screenshot for these arguments: the picture when
// the keys have run out.
function nativeShot(args, roster) { return nativeRun(args, roster).shot; }

// The canvas mapped back to 640 x 200: the centre of each block of the
// enlarged image, lit when it is nearer the lit colour than the dark one.
async function canvasBits(page) {
  return page.evaluate(() => {
    const c = document.getElementById('game');
    const across = c.width / 640, down = c.height / 200;
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const bits = [];
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 640; ++x) {
        const i = ((y * down + (down >> 1)) * c.width + x * across + (across >> 1)) * 4;
        bits.push(d[i] + d[i + 1] + d[i + 2] > 384 ? 1 : 0);
      }
    }
    return bits;
  });
}

function differing(a, b) {
  let n = 0;
  for (let i = 0; i < WIDTH * HEIGHT; ++i) if (a[i] !== b[i]) n++;
  return n;
}

// Waits until the canvas shows the expected picture; the pixels that
// still differ when time is up.
async function waitForPicture(page, expected, seconds) {
  const end = Date.now() + seconds * 1000;
  let wrong = WIDTH * HEIGHT;
  while (Date.now() < end) {
    wrong = differing(await canvasBits(page), expected);
    if (wrong === 0) return 0;
    await pause(50);
  }
  return wrong;
}

// A program that says the port it listens on in a line of its output
// (pattern's first group): the process and the port.
function startListening(command, args, options, pattern) {
  const child = spawn(command, args, Object.assign({ stdio: ['ignore', 'pipe', 'pipe'] }, options));
  return new Promise((resolve, reject) => {
    let text = '';
    const heard = (d) => {
      text += d;
      const m = pattern.exec(text);
      if (m) resolve({ child: child, port: +m[1] });
    };
    child.stdout.on('data', heard);
    child.stderr.on('data', heard);
    child.on('exit', (code, signal) => reject(new Error(command + ' did not start (' + (signal || code) + '): ' + text)));
  });
}

// The site served on a port of its own.
async function serve(site) {
  const { child, port } = await startListening('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '0'],
                                               { cwd: site }, /port (\d+)/);
  return { server: child, port };
}

// Start screen, set-up with one person, a turn with a number typed, the
// quit question: each step's keys pressed (press(code)), then the canvas
// checked against the native game after the same keys.
const FIRST_STEPS = [
  ['the set-up screen', ['Enter'], '<Enter>'],
  ['one person at the keyboard', ['Space'], '<Space>'],
  ['the first turn', ['Enter'], '<Enter>'],
  ['the poster question with a number typed', ['ArrowRight', 'Enter', 'Digit1', 'Digit2'], '<Right><Enter>12'],
  ['the next day\'s turn', ['Enter'], '<Enter>'],
  ['the quit question', ['Escape'], '<Esc>'],
];
async function playFirstSteps(page, args, press, label) {
  let keys = '';
  for (const [what, codes, script] of FIRST_STEPS) {
    keys += script;
    const expected = nativeShot([...args, '--keys=' + keys]);
    for (const code of codes) await press(code);
    const wrong = await waitForPicture(page, expected, 20);
    check(wrong === 0, label + what + ' as in the native game (' + wrong + ' pixels differ)');
  }
}

// The games a page keeps in the browser's storage, newest first: each
// { name, recording, saved }.
function keptGames(page) {
  return page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('kavotia.game.'))
    .map((k) => Object.assign({ name: k }, JSON.parse(localStorage.getItem(k))))
    .sort((a, b) => (a.saved < b.saved) - (a.saved > b.saved))
    .map((g) => ({ name: g.name, recording: g.recording, saved: g.saved })));
}

// A page opened in a browser context of its own (no storage of another
// page's), at this size, an error on it a failed check; every address it
// asks for put in requests, when given.
async function openPage(browser, url, viewport, requests) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, 'no error on the page: ' + e.message));
  if (requests) page.on('request', (r) => requests.push(r.url()));
  await page.setViewport(viewport);
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  return { context, page };
}

// Debian's Chromium, headless, with a profile of its own.
function launch() {
  const args = ['--headless=new', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run', '--user-data-dir=' + tempDir()];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: false, args });
}

// Debian's Firefox ESR, headless over WebDriver BiDi, with a profile of its
// own. It tries a WebSocket again at once: by default Firefox holds back a
// new connection to a server that refused one, for longer each time, and
// the page's own countdown is what is tested.
function launchFirefox(executablePath) {
  return puppeteer.launch({ browser: 'firefox', protocol: 'webDriverBiDi', executablePath, headless: true,
                            extraPrefsFirefox: { 'browser.shell.checkDefaultBrowser': false,
                                                 'network.websocket.delay-failed-reconnects': false } });
}

// The temporary folders taken away; the exit status from the checks.
function finish() {
  for (const dir of temps) fs.rmSync(dir, { recursive: true, force: true });
  temps.length = 0;
  if (failures) {
    console.log(failures + ' check(s) failed');
    process.exit(1);
  }
}

// The whole test: the site served, the browser started, body(browser,
// base address, port) run, everything stopped and taken away again, and
// the process ended with the checks' status.
function runInBrowser(site, body) {
  (async () => {
    const { server, port } = await serve(site);
    const browser = await launch();
    try {
      await body(browser, 'http://127.0.0.1:' + port + '/index.html', port);
    } finally {
      await browser.close();
      server.kill();
    }
    finish();
  })().catch((e) => {
    console.error(e);
    finish();
    process.exit(1);
  });
}

module.exports = { WIDTH, HEIGHT, setUp, check, pause, tempDir, readPng, nativeRun, nativeShot, canvasBits, differing,
                   waitForPicture, playFirstSteps, keptGames, startListening, serve, openPage, launch, launchFirefox,
                   finish, runInBrowser };
