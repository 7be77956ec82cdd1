// One game online with a seat on a page in Debian's Chromium, a seat joined
// with kavotia --join from the terminal in tmux, a watcher joined with
// --display=text and the creator joined headless: every key of each
// reaches the others; after each step the page's canvas is the native
// screenshot of the server's recording so far, and at every key wait the
// picture in the terminal's and the watcher's frame logs is the native
// headless frame log's; the watcher's lines hold every line the native
// text display says of the recording.
//
//   node joined_test.js SERVER_BIN SITE_DIR KAVOTIA_BIN DATA_DIR
'use strict';

const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { check, tempDir, finish, readPng, waitForPicture, pause, launch, startListening } = require('./support');

const [SERVER, SITE, KAVOTIA, DATA] = process.argv.slice(2);
const STATE = tempDir();
let base = '', game = '';

async function api(what) {
  const r = await fetch(base + 'api/games/' + game + what);
  if (!r.ok) throw new Error('GET api/games/' + game + what + ': ' + r.status);
  return what === '' ? r.json() : Buffer.from(await r.arrayBuffer());
}

// The server's recording replayed natively in a folder of its own with the
// pictures: the folder, the run's standard output.
async function serverRun(args) {
  const dir = tempDir();
  fs.copyFileSync(path.join(DATA, 'kavotia.cg2'), path.join(dir, 'kavotia.cg2'));
  fs.writeFileSync(path.join(dir, 'server.rec'), await api('/recording'));
  const run = spawnSync(KAVOTIA, ['--replay=server.rec', ...args], { cwd: dir, stdio: ['ignore', 'pipe', 'ignore'] });
  return { dir, out: run.stdout.toString() };
}

async function waitKeys(n, what) {
  const end = Date.now() + 40000;
  let k = -1;
  while (Date.now() < end) {
    k = (await api('')).keys;
    if (k >= n) break;
    await pause(100);
  }
  return check(k === n, what + ': the server holds ' + n + ' keys (' + k + ')');
}

async function pageShows(page, what) {
  const { dir } = await serverRun(['--display=none', '--screenshot=shot.png']);
  const wrong = await waitForPicture(page, readPng(path.join(dir, 'shot.png')), 20);
  check(wrong === 0, what + ': the page as the native game (' + wrong + ' pixels differ)');
}

// The lines of a frame log where the game waits for a key, without their ticks.
function keyWaits(file) {
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\n').slice(1).map((l) => l.slice(l.indexOf(' ') + 1))
    .filter((l) => l.startsWith('key ') || l.startsWith('char '));
}

function contiguousIn(part, whole) {
  for (let i = 0; i + part.length <= whole.length; ++i)
    if (part.every((l, j) => whole[i + j] === l)) return true;
  return false;
}

// A kavotia of its own folder (the pictures beside it).
function joined(name, args, dir) {
  fs.copyFileSync(path.join(DATA, 'kavotia.cg2'), path.join(dir, 'kavotia.cg2'));
  const out = fs.openSync(path.join(dir, name + '.out'), 'w'), err = fs.openSync(path.join(dir, name + '.err'), 'w');
  return spawn(KAVOTIA, args, { cwd: dir, stdio: ['ignore', out, err] });
}

function quoted(s) { return "'" + s.replace(/'/g, "'\\''") + "'"; }

async function main() {
  const { child: server, port } = await startListening(
    SERVER, ['--address=127.0.0.1', '--port=0', '--site=' + SITE, '--data=' + DATA, '--state=' + STATE, '--sync-ms=20'],
    {}, /listening on http:\/\/127\.0\.0\.1:(\d+)\//);
  base = 'http://127.0.0.1:' + port + '/';
  const made = await (await fetch(base + 'api/games', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ persons: 2, days: 1 }),
  })).json();
  game = made.game;
  const link = (l) => base + l.slice(1);
  const dir = tempDir();
  const tmux = ['-L', 'kavotia-joined-' + process.pid];
  const children = [];
  let browser = null;
  try {
    children.push(joined('watcher', ['--display=text', '--join=' + link(made.watch), '--frame-log=watcher.log'], dir));
    const term = path.join(dir, 'terminal.log');
    fs.writeFileSync(path.join(dir, 'terminal.sh'),
                     'cd ' + quoted(dir) + '\nexec env LANG=C.UTF-8 LC_ALL=C.UTF-8 ' + quoted(KAVOTIA) +
                     ' --display=terminal ' + quoted('--join=' + link(made.seats[1])) + ' --frame-log=' + quoted(term) +
                     ' 2>' + quoted(path.join(dir, 'terminal.err')) + '\n');
    spawnSync('tmux', [...tmux, 'new-session', '-d', '-x', '80', '-y', '26', 'sh ' + quoted(path.join(dir, 'terminal.sh'))]);
    const pane = () => spawnSync('tmux', [...tmux, 'capture-pane', '-p']).stdout.toString();
    const typeInPane = async (keys) => {
      for (const k of keys) {
        spawnSync('tmux', [...tmux, 'send-keys', k]);
        await pause(150);
      }
    };
    browser = await launch();
    const page = await browser.newPage();
    page.on('pageerror', (e) => check(false, 'no error on the page: ' + e.message));
    await page.setViewport({ width: 1000, height: 800 });
    await page.goto(link(made.seats[0]), { waitUntil: 'domcontentloaded' });
    const seated = await page.waitForFunction(() => (kavotia_online.status().seat === 0 ? 1 : 0), { timeout: 15000, polling: 100 })
      .then(() => true, () => false);
    check(seated, 'the page takes seat 1');
    children.push(joined('creator', ['--display=none', '--join=' + link(made.admin), '--keys=<Space><Down><Space><Enter>'],
                         dir));
    await waitKeys(5, 'the creator\'s set-up from its headless join');
    await pageShows(page, 'the set-up done');

    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await waitKeys(8, 'the page\'s turn');
    const said = await (async () => {
      const end = Date.now() + 20000;
      while (Date.now() < end) {
        if (pane().includes('Your turn')) return true;
        await pause(100);
      }
      return false;
    })();
    check(said, 'the terminal says its turn under the picture');
    await typeInPane(['Right', 'Down', 'Enter']);
    await waitKeys(11, 'the terminal\'s turn');
    await pageShows(page, 'after the terminal\'s turn');
    // The vote's two "press any key": the page's, then the terminal's.
    // (A key for anyone counts once every page can have come to the wait:
    // one pressed before is dropped by the page or refused by the server.)
    for (const end = Date.now() + 30000; Date.now() < end && (await api('')).keys < 12;) {
      await page.keyboard.press('KeyX');
      for (const wait = Date.now() + 1500; Date.now() < wait && (await api('')).keys < 12;) await pause(100);
    }
    await waitKeys(12, 'the page\'s key at the vote');
    const end = Date.now() + 40000;
    while (Date.now() < end && !keyWaits(term).some((l) => l.startsWith('char '))) await pause(100);
    await typeInPane(['x']);
    await waitKeys(13, 'the terminal\'s key at the vote');
    check((await api('')).state === 'finished', 'the game is over');
    await pageShows(page, 'the game over');
    const ended = Date.now() + 30000;
    while (Date.now() < ended && !fs.readFileSync(term, 'utf8').includes(' end ')) await pause(100);

    const native = await serverRun(['--display=none', '--frame-log=frames.log']);
    const nativeWaits = keyWaits(path.join(native.dir, 'frames.log'));
    for (const [who, file] of [['the terminal', term], ['the watcher', path.join(dir, 'watcher.log')]]) {
      const waits = keyWaits(file);
      check(waits.length > 0 && contiguousIn(waits, nativeWaits) && waits[waits.length - 1] === nativeWaits[nativeWaits.length - 1],
            who + ': every key wait\'s picture as the native game\'s (' + waits.length + ' of ' + nativeWaits.length + ')');
    }
    const text = (await serverRun(['--display=text'])).out.split('\n').filter((l) => l);
    const heard = fs.readFileSync(path.join(dir, 'watcher.out'), 'utf8').split('\n');
    let from = text.findIndex((l) => heard.includes(l)), at = 0, missing = '';
    for (const l of text.slice(from < 0 ? text.length : from)) {
      at = heard.indexOf(l, at);
      if (at < 0) { missing = l; break; }
      ++at;
    }
    check(from >= 0 && missing === '', 'the watcher says every line of the native text display' +
          (missing ? ' ("' + missing + '" is not said)' : ''));
  } finally {
    if (browser) await browser.close();
    spawnSync('tmux', [...tmux, 'kill-server']);
    for (const c of children) if (c.exitCode === null) c.kill();
    server.kill();
  }
}

main().then(finish, (e) => {
  console.error(e);
  finish();
  process.exit(1);
});
