// The page in a real Chromium from Debian, driven by puppeteer-core, served
// by python3's http.server on 127.0.0.1: the title in time, a game played
// from the start screen to the quit question with the canvas checked
// against the native headless screenshot after every step, a roster loaded
// from a file, and the CPU the page takes while it waits for a key.
//
//   node page_test.js SITE_DIR KAVOTIA_BIN DATA_DIR ROSTER_FILE
'use strict';

const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const [SITE, KAVOTIA, DATA, ROSTER] = process.argv.slice(2);
const WIDTH = 640, HEIGHT = 200;
const temps = [];
let failures = 0;

function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}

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

// The native headless screenshot for these arguments: the picture when
// the keys have run out, in a folder with the game's data.
function nativeShot(args, roster) {
  const dir = tempDir();
  for (const f of ['kavotia.dat', 'kavotia.cg2']) fs.copyFileSync(path.join(DATA, f), path.join(dir, f));
  if (roster) fs.copyFileSync(roster, path.join(dir, 'kavotia.dat'));
  const shot = path.join(dir, 'shot.png');
  spawnSync(KAVOTIA, ['--display=none', '--screenshot=' + shot, ...args], { cwd: dir, stdio: 'ignore' });
  return readPng(shot);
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

// Waits until the canvas shows the expected picture; the pixels that
// still differ when time is up.
async function waitForPicture(page, expected, seconds) {
  const end = Date.now() + seconds * 1000;
  let wrong = WIDTH * HEIGHT;
  while (Date.now() < end) {
    wrong = differing(await canvasBits(page), expected);
    if (wrong === 0) return 0;
    await new Promise((r) => setTimeout(r, 50));
  }
  return wrong;
}

// The CPU time (user and system, in seconds) of a process and all below it.
function cpuSeconds(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + name + '/stat', 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      children.set(+name, { parent: +fields[1], ticks: +fields[11] + +fields[12] });
    } catch (e) {
      // Gone meanwhile.
    }
  }
  let total = 0;
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    const p = children.get(pid);
    if (p) total += p.ticks;
    for (const [child, c] of children) if (c.parent === pid) todo.push(child);
  }
  return total / 100;  // USER_HZ
}

// The CPU time of the page's renderer processes and of the whole browser,
// in seconds, over a while of waiting; each as a share of one core.
async function idleShare(browser, seconds) {
  const session = await browser.target().createCDPSession();
  const renderer = async () => {
    const info = await session.send('SystemInfo.getProcessInfo');
    return info.processInfo.filter((p) => p.type === 'renderer').reduce((t, p) => t + p.cpuTime, 0);
  };
  const pid = browser.process().pid;
  const t0 = Date.now(), r0 = await renderer(), b0 = cpuSeconds(pid);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const wall = (Date.now() - t0) / 1000;
  const page = (await renderer() - r0) / wall * 100;
  const whole = (cpuSeconds(pid) - b0) / wall * 100;
  await session.detach();
  return { page, whole };
}

async function serve() {
  const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '0'],
                       { cwd: SITE, stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = /port (\d+)/.exec(text);
      if (m) resolve(+m[1]);
    });
    server.on('exit', () => reject(new Error('the web server did not start')));
  });
  return { server, port };
}

async function main() {
  const { server, port } = await serve();
  const base = 'http://127.0.0.1:' + port + '/index.html';
  const args = ['--headless=new', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run', '--user-data-dir=' + tempDir()];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: false, args });
  try {
    const page = await browser.newPage();
    const requests = [];
    page.on('request', (r) => requests.push(r.url()));
    page.on('pageerror', (e) => check(false, 'no error on the page: ' + e.message));
    await page.setViewport({ width: 1280, height: 1000 });

    // The title screen within a second of loading.
    const seed = ['--seed=5', '-d30'];
    const title = nativeShot([...seed, '--keys=']);
    const loaded = Date.now();
    await page.goto(base + '?seed=5&days=30', { waitUntil: 'domcontentloaded' });
    const wrongTitle = await waitForPicture(page, title, 1 - (Date.now() - loaded) / 1000);
    check(wrongTitle === 0, 'the title screen within 1 s of loading (' + (Date.now() - loaded) + ' ms; ' +
          wrongTitle + ' pixels differ)');

    // The CPU while the start screen waits for a key, once the browser
    // has settled after starting.
    await new Promise((r) => setTimeout(r, 2000));
    const idle = await idleShare(browser, 10);
    check(idle.page < 1, 'the page takes ' + idle.page.toFixed(2) + ' % of a core while the game waits for a key' +
          ' (the whole browser ' + idle.whole.toFixed(2) + ' %)');

    // Start screen, set-up with one person, a turn with a number typed, the
    // quit question: each as the native game shows it after the same keys.
    const steps = [
      ['the set-up screen', ['Enter'], '<Enter>'],
      ['one person at the keyboard', ['Space'], '<Space>'],
      ['the first turn', ['Enter'], '<Enter>'],
      ['the poster question with a number typed', ['ArrowRight', 'Enter', 'Digit1', 'Digit2'], '<Right><Enter>12'],
      ['the next day\'s turn', ['Enter'], '<Enter>'],
      ['the quit question', ['Escape'], '<Esc>'],
    ];
    let keys = '';
    for (const [what, presses, script] of steps) {
      keys += script;
      const expected = nativeShot([...seed, '--keys=' + keys]);
      for (const k of presses) await page.keyboard.press(k);
      const wrong = await waitForPicture(page, expected, 20);
      check(wrong === 0, what + ' as in the native game (' + wrong + ' pixels differ)');
    }

    // Answering yes ends the game, and the page says so.
    await page.keyboard.press('KeyY');
    await page.waitForSelector('#ended:not([hidden])', { timeout: 5000 }).catch(() => null);
    const said = await page.$eval('#ended-text', (e) => e.textContent);
    check(/quit the campaign on day 2 of 30/.test(said), 'the end is told: "' + said + '"');

    // A roster from a file, then a new game: the set-up screen lists it.
    const input = await page.$('#roster');
    await input.uploadFile(ROSTER);
    await page.waitForFunction(() => /loaded/.test(document.getElementById('status').textContent));
    await page.click('#again');
    const start = nativeShot([...seed, '--keys='], ROSTER);
    check(await waitForPicture(page, start, 5) === 0, 'a new game starts at the title screen');
    await page.keyboard.press('Enter');
    const listed = nativeShot([...seed, '--keys=<Enter>'], ROSTER);
    const wrongRoster = await waitForPicture(page, listed, 20);
    check(wrongRoster === 0, 'the set-up screen lists the loaded roster (' + wrongRoster + ' pixels differ)');

    // The CPU while the set-up screen waits, its cursor blinking.
    const blink = await idleShare(browser, 5);
    check(blink.page < 1, 'the page takes ' + blink.page.toFixed(2) + ' % of a core while the cursor blinks' +
          ' (the whole browser ' + blink.whole.toFixed(2) + ' %)');

    // The palette from the address: only the page's own names count; a name
    // every object has leaves the page white and playing.
    for (const [name, chosen] of [['amber', 'amber'], ['constructor', 'white'], ['__proto__', 'white'],
                                  ['toString', 'white'], ['hasOwnProperty', 'white']]) {
      const other = await browser.newPage();
      const errors = [];
      other.on('pageerror', (e) => errors.push(e.message));
      await other.setViewport({ width: 1280, height: 1000 });
      await other.goto(base + '?seed=5&days=30&palette=' + encodeURIComponent(name), { waitUntil: 'domcontentloaded' });
      const wrong = chosen === 'white' ? await waitForPicture(other, title, 10) : 0;
      const value = await other.$eval('#palette', (e) => e.value).catch(() => '(none)');
      check(errors.length === 0 && wrong === 0 && value === chosen,
            '?palette=' + name + ': the title screen in ' + value + (errors.length ? '; ' + errors[0] : '') +
            (wrong ? '; ' + wrong + ' pixels differ' : ''));
      await other.close();
    }

    // Nothing was asked of any other place than the page's own.
    const elsewhere = requests.filter((u) => !u.startsWith('http://127.0.0.1:' + port + '/'));
    check(elsewhere.length === 0, 'no request leaves the site' + (elsewhere.length ? ': ' + elsewhere[0] : ''));
  } finally {
    await browser.close();
    server.kill();
    for (const dir of temps) fs.rmSync(dir, { recursive: true, force: true });
  }
  if (failures) {
    console.log(failures + ' check(s) failed');
    process.exit(1);
  }
}

main().catch((e) => {
  console.error(e);
  for (const dir of temps) fs.rmSync(dir, { recursive: true, force: true });
  process.exit(1);
});
