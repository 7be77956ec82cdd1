// What the tests of the page in Chromium share: the checks, temporary
// folders, the game's one-bit screenshots read back, the canvas read back
// as 640 x 200 bits, Debian's Chromium started, and python3's web server.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const WIDTH = 640, HEIGHT = 200;
const temps = [];
let failures = 0;

function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
  return ok;
}

function tempDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kavotia-web-'));
  temps.push(dir);
  return dir;
}

function removeTemps() {
  for (const dir of temps) fs.rmSync(dir, { recursive: true, force: true });
}

// The end of a test: the temporary folders go, and the status says whether
// every check held.
function finish() {
  removeTemps();
  if (failures) {
    console.log(failures + ' check(s) failed');
    process.exit(1);
  }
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

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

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

// Debian's Chromium, headless, with a profile of its own.
function launchChromium() {
  const args = ['--headless=new', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run', '--user-data-dir=' + tempDir()];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: false, args });
}

// A program that says the port it listens on in a line of its standard
// output; resolves with the process and the port.
function startListening(command, args, options, pattern) {
  const child = spawn(command, args, Object.assign({ stdio: ['ignore', 'pipe', 'pipe'] }, options));
  return new Promise((resolve, reject) => {
    let text = '';
    const seen = (d) => {
      text += d;
      const m = pattern.exec(text);
      if (m) resolve({ child: child, port: +m[1] });
    };
    child.stdout.on('data', seen);
    child.stderr.on('data', seen);
    child.on('exit', (code, signal) => reject(new Error(command + ' did not start (' + (signal || code) + '): ' + text)));
  });
}

// python3's web server over a folder, on a free port of 127.0.0.1.
async function serve(folder) {
  const { child, port } = await startListening('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '0'],
                                               { cwd: folder }, /port (\d+)/);
  return { server: child, port: port };
}

module.exports = {
  WIDTH, HEIGHT, check, tempDir, removeTemps, finish, readPng, canvasBits, differing, pause, waitForPicture,
  launchChromium, startListening, serve,
};
