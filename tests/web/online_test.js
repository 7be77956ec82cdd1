// A game played online in a real Chromium from Debian, driven by
// puppeteer-core, on kavotia-server over 127.0.0.1: the game made through
// the page (with a roster file of the player's own), the creator's page
// setting it up, two seats on two pages and a watcher who comes late.
// After every step each page's canvas is the native headless screenshot of
// the server's recording so far. Keys typed out of turn, by the watcher, a
// wrong set-up and Y at the quit question are refused, and no pixel changes
// on any page; a seat's page reloaded is the same seat; a page whose
// connection drops catches up with no key doubled; the server killed with
// SIGKILL and started again on its state folder carries on with every
// accepted key, the pages connecting again by themselves; the recording
// downloaded and replayed natively gives the page's report; the finished
// game is watched again from its start. A key for anyone pressed during the
// vote's count counts for nobody: every page shows the count and the
// winner named; the end names the winner's player and the standings, and
// the creator's "Play again" gives each seat's page its seat in a new game.
// The seat whose turn comes is
// told (a chime, unless switched off, the tab's title and icon, a
// notification when hidden), the others not; the turn line says who plays
// whom and for how long. A seat link pasted into the watcher's tab takes
// the seat there; a new tab reopens the seat from My games, asking first
// while another tab holds it, and the bare watch link brings it back.
// Seat 2 is a phone: it plays its
// turns by taps alone, and each key of its pad, upright and lying, is
// tapped once and reaches the server. Links that are malformed or dead say
// what is wrong; a tab whose seat was taken takes it back; dropped keys
// and chat lines are said; every control reads at 4.5:1.
//
//   node online_test.js SERVER_BIN SITE_DIR KAVOTIA_BIN DATA_DIR ROSTER_FILE [--firefox=BIN [--may-skip]]
//
// With --firefox the two seats and the watcher play in that Firefox over
// WebDriver BiDi, every page checked as in Chromium (the phone, the
// connection cut off by the browser and the cache gone wrong are
// Chromium's alone); --may-skip lets a missing BIN skip the test.
'use strict';

const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { check, tempDir, finish, readPng, waitForPicture, canvasBits, differing, pause, launch, launchFirefox,
        startListening } = require('./support');

const [SERVER, SITE, KAVOTIA, DATA, ROSTER] = process.argv.slice(2);
const option = (name) => (process.argv.find((a) => a.startsWith(name + '=')) || '').slice(name.length + 1) || null;
const FIREFOX = option('--firefox');
const STATE = tempDir();
let server = null, port = 0, base = '', game = '';

function startServer(onPort, state, more) {
  return startListening(SERVER, ['--address=127.0.0.1', '--port=' + onPort, '--site=' + SITE, '--data=' + DATA,
                                 '--state=' + (state || STATE), '--sync-ms=20', ...(more || [])], {},
                        /listening on http:\/\/127\.0\.0\.1:(\d+)\//);
}

async function api(what) {
  const r = await fetch(base + 'api/games/' + game + what);
  if (!r.ok) throw new Error('GET api/games/' + game + what + ': ' + r.status);
  return what === '' ? r.json() : Buffer.from(await r.arrayBuffer());
}

// The recording and the roster as the server has them, in a folder with
// the pictures, and the native headless run of the recording there.
async function serverRun(outputs) {
  const dir = tempDir();
  fs.copyFileSync(path.join(DATA, 'kavotia.cg2'), path.join(dir, 'kavotia.cg2'));
  fs.writeFileSync(path.join(dir, 'kavotia-' + game + '.rec'), await api('/recording'));
  fs.writeFileSync(path.join(dir, 'kavotia-' + game + '.dat'), await api('/roster'));
  spawnSync(KAVOTIA, ['--display=none', '--replay=kavotia-' + game + '.rec', ...outputs], { cwd: dir, stdio: 'ignore' });
  return dir;
}

async function nativeShot() {
  const dir = await serverRun(['--screenshot=shot.png']);
  return readPng(path.join(dir, 'shot.png'));
}

async function keysNow() { return (await api('')).keys; }

// Waits until the server's log holds n keys.
async function waitKeys(n, what) {
  const end = Date.now() + 15000;
  let k = -1;
  while (Date.now() < end) {
    k = await keysNow();
    if (k >= n) break;
    await pause(50);
  }
  return check(k === n, what + ': the log holds ' + n + ' keys (' + k + ')');
}

const pages = [];  // [name, page]
const phones = new Set();
const UPRIGHT = { width: 390, height: 844, hasTouch: true, isMobile: true };
const LYING = { width: 844, height: 390, hasTouch: true, isMobile: true, isLandscape: true };

// A page of the game's (one of those checked at each step, unless aside).
async function open(name, url, before, viewport, aside) {
  const page = await browser.newPage();
  // (Firefox says there so that a connection was refused, while the server is away.)
  page.on('pageerror', (e) => {
    if (!/can.t establish a connection to the server/.test(e.message))
      check(false, 'no error on ' + name + "'s page: " + e.message);
  });
  await page.setViewport(viewport || { width: 1000, height: 800 });
  if (viewport && viewport.hasTouch) phones.add(page);
  if (before) await before(page);
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  if (!aside) pages.push([name, page]);
  return page;
}

// The pad's keys a finger can press: each with its box, and whether the
// point at its middle is the key itself (nothing over it, in the window).
function padKeys(page) {
  return page.$$eval('#pad button[data-code]', (keys) => keys.map((b) => {
    const r = b.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    const inside = x >= 0 && y >= 0 && x < innerWidth && y < innerHeight;
    return { code: b.dataset.code, label: b.textContent, x, y, w: r.width, h: r.height,
             reachable: inside && document.elementFromPoint(x, y) === b };
  }));
}

// The page turned to this viewport: each of the pad's 22 keys reachable
// and 44 px at least, checked; the keys.
async function padAt(page, viewport, what) {
  await page.setViewport(viewport);
  await pause(300);
  const keys = await padKeys(page);
  const poor = keys.filter((k) => !k.reachable || k.w < 44 || k.h < 44);
  check(keys.length === 22 && poor.length === 0, what + ': every key of the pad reachable and 44 px (' +
        poor.map((k) => k.label + ' ' + Math.round(k.w) + 'x' + Math.round(k.h)).join(', ') + ')');
  return keys;
}

// A click of the element of this selector, when there is one (a check
// that fails says it is missing); the nth of several.
function clickIf(page, selector, nth) {
  return page.evaluate((sel, n) => {
    const e = document.querySelectorAll(sel)[n || 0];
    if (e) e.click();
  }, selector, nth);
}

// The first key of the pad for this code, tapped with a finger.
async function tap(page, code) {
  const key = (await padKeys(page)).find((k) => k.code === code && k.reachable);
  if (!check(key !== undefined, 'the pad has a key to tap for ' + code)) return;
  await page.touchscreen.tap(key.x, key.y);
}

// What a phone's page must keep in sight: each part's box in the window,
// not covered where it is looked at.
async function unseen(page, ids) {
  return page.evaluate((ids) => ids.filter((id) => {
    const e = document.getElementById(id);
    const r = e.getBoundingClientRect();
    const x = r.left + Math.min(r.width / 2, 20), y = r.top + Math.min(r.height / 2, 8);
    const at = x >= 0 && y >= 0 && x < innerWidth && y < innerHeight ? document.elementFromPoint(x, y) : null;
    return r.width < 1 || r.height < 1 || r.bottom > innerHeight || r.right > innerWidth || !at || !e.contains(at);
  }), ids);
}

// The controls whose text is not 4.5 times as light as what is behind it
// (or the other way round): a, button, input, select, summary and label.
function poorContrast(page) {
  return page.evaluate(() => {
    const rgb = (c) => (c.match(/[\d.]+/g) || []).map(Number);
    const lum = ([r, g, b]) => {
      const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    const behind = (e) => {
      for (; e; e = e.parentElement) {
        const c = rgb(getComputedStyle(e).backgroundColor);
        if (c.length === 3 || (c.length === 4 && c[3] > 0.5)) return c.slice(0, 3);
      }
      return [0, 0, 0];
    };
    const poor = [];
    for (const e of document.querySelectorAll('a, button, input, select, summary, label')) {
      if (e.offsetParent === null || e.type === 'hidden' || e.type === 'checkbox') continue;
      const a = lum(rgb(getComputedStyle(e).color)), b = lum(behind(e));
      const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
      if (ratio < 4.5) poor.push((e.id || e.textContent.trim().slice(0, 20) || e.tagName) + ' ' + ratio.toFixed(2));
      if (e.placeholder) {
        const p = lum(rgb(getComputedStyle(e, '::placeholder').color));
        const pr = (Math.max(p, b) + 0.05) / (Math.min(p, b) + 0.05);
        if (pr < 4.5) poor.push((e.id || e.placeholder) + ' (its placeholder) ' + pr.toFixed(2));
      }
    }
    return poor;
  });
}

// Every page shows what the native game shows after the server's keys.
async function allShow(what) {
  const expected = await nativeShot();
  for (const [name, page] of pages) {
    const wrong = await waitForPicture(page, expected, 20);
    check(wrong === 0, what + ': ' + name + "'s page as the native game (" + wrong + ' pixels differ)');
  }
  return expected;
}

async function status(page) { return page.evaluate(() => kavotia_online.status()); }

async function waitConnected(page, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if ((await status(page)).connected) return true;
    await pause(100);
  }
  return false;
}

// The keys pressed on the keyboard, or on a phone tapped on its pad.
// (Puppeteer over BiDi names the space bar by its character.)
async function press(page, keys) {
  if (phones.has(page)) await page.bringToFront();
  for (let k of keys) {
    if (FIREFOX && k === 'Space') k = ' ';
    if (phones.has(page) && typeof k === 'string') {
      await tap(page, k);
    } else if (Array.isArray(k)) {
      await page.keyboard.down(k[0]);
      await page.keyboard.press(k[1]);
      await page.keyboard.up(k[0]);
    } else {
      await page.keyboard.press(k);
    }
  }
}

// Keys that count, and then every page in step.
async function play(page, keys, what) {
  const n = await keysNow() + keys.length;
  await press(page, keys);
  await waitKeys(n, what);
  return allShow(what);
}

// A key that must not count: the page says why, the log stays, and no
// page changes by a pixel.
async function refused(page, key, what) {
  const n = await keysNow();
  const before = await Promise.all(pages.map(([, p]) => canvasBits(p)));
  await page.evaluate(() => { document.getElementById('refused').textContent = ''; });
  await press(page, [key]);
  const said = await page.waitForFunction(() => document.getElementById('refused').textContent, { timeout: 5000, polling: 100 })
    .then((h) => h.jsonValue(), () => '');
  await pause(400);
  const after = await Promise.all(pages.map(([, p]) => canvasBits(p)));
  const changed = pages.filter((_, i) => differing(before[i], after[i]) !== 0).map(([name]) => name);
  check(said !== '' && (await keysNow()) === n && changed.length === 0,
        what + ' is refused ("' + said + '"), no page changes' + (changed.length ? ' (' + changed.join(', ') + ' did)' : ''));
}

// A key for anyone, pressed once every page shows its wait, as a person
// would; one the server still finds early (a page may not be there yet, so
// soon after the key before) counts for nothing, and is pressed again.
async function anyKey(page, what) {
  const n = await keysNow() + 1;
  for (let tries = 0; tries < 10 && await keysNow() < n; ++tries) {
    await press(page, ['Space']);
    const end = Date.now() + 800;
    while (Date.now() < end && await keysNow() < n) await pause(50);
  }
  await waitKeys(n, what);
  return allShow(what);
}

// Where the game stands after the server's keys, as the native game's report says.
async function nativeReport() {
  const dir = await serverRun(['--report=report.json']);
  return JSON.parse(fs.readFileSync(path.join(dir, 'report.json'), 'utf8'));
}

const REST = ['ArrowRight', 'ArrowDown', 'Enter'];  // a day off: no question asked

// The system's notifications, allowed, as a page sees them: each one made
// is kept in window.notified.
function allowNotifications(page) {
  return page.evaluateOnNewDocument(() => {
    window.notified = [];
    window.Notification = class {
      constructor(title, options) { window.notified.push(title + ': ' + (options && options.body)); }
      close() {}
      static requestPermission() { return Promise.resolve('granted'); }
    };
    window.Notification.permission = 'granted';
  });
}

// What a page has said of a turn of its seat: the chimes it played, the
// notifications it made, whether its title and icon say so, and its title.
function told(page) {
  return page.evaluate(() => Object.assign(kavotia_turn_told.status(), {
    title: document.title, hidden: document.hidden, notified: (window.notified || []).length,
    icon: document.querySelector('link[rel~=icon]').href }));
}

// A page's turn line, once it says this.
function turnLine(page, pattern) {
  return page.waitForFunction((p) => new RegExp(p).test(document.getElementById('online-turn').textContent),
                              { timeout: 5000, polling: 100 }, pattern.source)
    .then(() => page.$eval('#online-turn', (e) => e.textContent), () => page.$eval('#online-turn', (e) => e.textContent));
}
let browser = null;

async function main() {
  if (FIREFOX && !fs.existsSync(FIREFOX)) {
    if (process.argv.includes('--may-skip')) {
      console.log('skipped: ' + FIREFOX + ' is not installed (apt-get install firefox-esr)');
      process.exit(77);
    }
    check(false, FIREFOX + ' is there to play in (apt-get install firefox-esr)');
    finish();
  }
  ({ child: server, port } = await startServer(0));
  base = 'http://127.0.0.1:' + port + '/';
  browser = FIREFOX ? await launchFirefox(FIREFOX) : await launch();
  try {
    // The game made through the page, with the player's own roster.
    const creator = await open('the creator', base + 'index.html');
    const offered = await creator.waitForSelector('#play-online:not([hidden])', { timeout: 10000, polling: 100 }).catch(() => null);
    check(offered !== null, 'the page served by kavotia-server offers to play online');
    await creator.click('#play-online');
    await creator.$eval('#lobby-persons', (e) => { e.value = '2'; });
    await creator.$eval('#lobby-days', (e) => { e.value = '4'; });
    await creator.select('#lobby-wait', '0');
    await (await creator.$('#lobby-file')).uploadFile(ROSTER);
    // The file chosen is there to see, and said.
    const chosen = await creator.evaluate(() => {
      const f = document.getElementById('lobby-file').getBoundingClientRect();
      return { shown: f.width > 0 && f.height > 0, said: document.getElementById('lobby-file-said').textContent,
               list: document.getElementById('lobby-roster').disabled };
    });
    check(chosen.shown && chosen.said.includes(path.basename(ROSTER)) && chosen.list,
          'the roster file chosen is shown and said, the list set aside: "' + chosen.said + '"');
    await creator.click('#lobby-create');
    await creator.waitForSelector('#lobby-links:not([hidden])', { timeout: 10000, polling: 100 });
    const links = await creator.$$eval('#lobby-link-list .link', (l) => l.map((e) => e.textContent));
    check(links.length === 4 && links.every((l) => l.startsWith(base + 'index.html#g=')),
          'the links to hand out: the creator\'s, one a seat, and the watch link (' + links.length + ')');
    game = /#g=([0-9a-f]{16})$/.exec(links[3])[1];
    check(Buffer.compare(await api('/roster'), fs.readFileSync(ROSTER)) === 0, 'the game plays the roster file sent');
    const poorLobby = await poorContrast(creator);
    check(poorLobby.length === 0, 'every control of the made game\'s links reads at 4.5:1 (' + poorLobby.join(', ') + ')');

    // Links malformed or dead: each page says what is wrong, and offers
    // the page's own game (and watching, where the game is there); no
    // download that answers 404.
    const DEAD = [
      ['a game number cut short', '#g=zzzz', /names no game/, false],
      ['a seat cut short', '#g=' + game + '&seat=1234', /seat in this link is damaged/, true],
      ['a seat the game does not have', '#g=' + game + '&seat=' + '0'.repeat(32), /not, or no longer, a seat/, true],
      ['a game the server does not have', '#g=0123456789abcdef', /no game 0123456789abcdef/, false],
    ];
    for (const [what, hash, says, watch] of DEAD) {
      const page = await open(what, base + 'index.html' + hash, null, null, true);
      const missing = [];
      page.on('response', (r) => { if (r.status() === 404) missing.push(r.url()); });
      const text = await page.waitForFunction(() => {
        const box = document.getElementById('link-problem');
        return box && !box.hidden ? document.getElementById('link-problem-text').textContent : '';
      }, { timeout: 10000, polling: 100 }).then((h) => h.jsonValue(), () => '');
      const offers = await page.evaluate(() => ({
        alone: !!document.getElementById('link-alone'), watch: !!document.getElementById('link-watch'),
        download: document.getElementById('online-recording').offsetParent !== null }));
      check(says.test(text) && offers.alone && offers.watch === watch && !offers.download,
            what + ': the page says so ("' + text + '"), offers its own game' + (watch ? ' and watching' : '') +
            ', no download');
      await Promise.all([page.waitForNavigation({ waitUntil: 'domcontentloaded', timeout: 10000 }).catch(() => null),
                         clickIf(page, '#link-alone')]);
      const alone = await page.waitForFunction(() => !kavotia_online.active() && location.hash === '' &&
                                                     document.getElementById('link-problem') === null,
                                               { timeout: 10000, polling: 100 }).then(() => true, () => false);
      check(alone && missing.length === 0, what + ': "Play a game on this page" plays alone (' + missing.join(' ') + ')');
      await page.close();
    }
    await creator.click('#lobby-open');
    await creator.waitForFunction(() => /You made this game/.test(document.getElementById('online-you').textContent),
                                  { timeout: 10000, polling: 100 });
    check(!/seat=/.test(creator.url()), 'the creator\'s token is out of the address: ' + creator.url());

    const phone = FIREFOX ? null : UPRIGHT;
    const seats = [await open('seat 1', links[1], allowNotifications), await open('seat 2', links[2], allowNotifications, phone)];
    for (let k = 0; k < 2; ++k) {
      const s = await seats[k].waitForFunction((k) => (kavotia_online.status().seat === k ? 1 : 0), { timeout: 10000, polling: 100 }, k)
        .then(() => true, () => false);
      check(s, 'seat ' + (k + 1) + "'s link gives seat " + (k + 1));
    }
    await allShow('the set-up screen');

    // A name and a chat line, shown to the others as text.
    await seats[0].type('#online-you input', 'Ann');
    await seats[0].keyboard.press('Enter');
    const named = await creator.waitForFunction(() => /Seat 1: Ann/.test(document.getElementById('online-people').textContent),
                                                { timeout: 5000, polling: 100 }).then(() => true, () => false);
    check(named, 'seat 1 named Ann in the others\' list');
    const line = '<b>bold</b> & <img src=x onerror="document.title=1">';
    await seats[0].type('#chat-text', line);
    await seats[0].keyboard.press('Enter');
    for (const page of [creator, seats[1]]) {
      const got = await page.waitForFunction((l) => document.getElementById('chat-lines').textContent.includes(l),
                                             { timeout: 5000, polling: 100 }, line).then(() => true, () => false);
      const tags = await page.$$eval('#chat-lines b, #chat-lines img', (l) => l.length);
      check(got && tags === 0, 'the chat line is shown as its text, no markup made of it');
    }
    check(await seats[0].evaluate(() => document.activeElement.id) === 'game', 'the game has the focus again after the chat');
    const left = await seats[0].waitForFunction(() => document.getElementById('chat-text').value === '',
                                                { timeout: 5000, polling: 100 })
      .then(() => '', () => seats[0].$eval('#chat-text', (e) => e.value));
    check(left === '', 'the chat line said is out of the input ("' + left + '")');

    // Tab from the game reaches the panel's controls, then the bar's, and
    // comes back to the game.
    const TABS = [
      [creator, 'the creator', ['chat-text', 'Say', 'New link', 'online-recording']],
      [seats[0], 'seat 1', ['chat-text', 'Say', 'Your name', 'online-recording']],
    ];
    for (const [page, who, wanted] of TABS) {
      await page.bringToFront();
      await page.$eval('#game', (g) => g.focus());
      const reached = [];
      for (let n = 0; n < 60; ++n) {
        await page.keyboard.press('Tab');
        const at = await page.evaluate(() => {
          const f = document.activeElement;
          return { id: f.id, text: f.textContent.trim(), label: f.placeholder || '', bar: !!f.closest('#bar') };
        });
        if (at.id === 'game') break;
        reached.push(at);
      }
      const got = (w) => reached.some((r) => !r.bar && (r.id === w || r.text === w || r.label === w));
      const back = await page.evaluate(() => document.activeElement.id) === 'game';
      const firstBar = reached.findIndex((r) => r.bar);
      check(wanted.every(got) && back && firstBar > 0 && reached.slice(firstBar).every((r) => r.bar),
            who + ': Tab from the game goes through the panel (' + wanted.filter((w) => !got(w)).join(', ') +
            ' missed), then the bar, and back to the game');
    }
    await seats[0].$eval('#game', (g) => g.focus());

    // Of the pages only the one opened last is in front: the others play
    // as a tab in the background does, without timers to wait on.
    const hidden = await Promise.all(pages.map(([, p]) => p.evaluate(() => document.visibilityState)));
    console.log('     the pages are ' + hidden.join(', '));

    // The set-up: one person marked is not the game's two.
    await play(creator, ['Space'], 'the first candidate a person');
    await refused(creator, 'Enter', 'the set-up left with one person of two');
    await refused(seats[0], 'ArrowDown', 'a seat typing at the set-up');
    await play(creator, ['ArrowDown', 'Space'], 'the second candidate a person');
    await play(creator, ['Enter'], 'the campaign begun');

    let turns = 0, watcher = null, counted = false, padTried = false;
    const chimed = [0, 0], noted = [0, 0];
    for (let step = 0; step < 60; ++step) {
      const info = await api('');
      if (info.state !== 'playing') break;
      const t = info.turn;
      if (t.whose === 'anyone') {
        await anyKey(seats[1], 'any key at the standings');
        continue;
      }
      if (t.whose !== 'seat') {
        check(false, 'a turn of a seat or of anyone (' + JSON.stringify(t) + ')');
        break;
      }
      const me = seats[t.seat], other = seats[1 - t.seat];
      const who = 'seat ' + (t.seat + 1);
      if (turns <= 1) {
        // The seat whose turn it is hears a chime, and its tab's title and
        // icon say so (a hidden page's notification too); the other seat's
        // page and the creator's, nothing. The turn line says whose turn
        // it is, by name and candidate, and for how long.
        chimed[t.seat]++;
        const mine = await me.waitForFunction(() => kavotia_turn_told.status().told, { timeout: 5000, polling: 100 })
          .then(() => told(me), () => told(me));
        check(mine.told && mine.chimes === chimed[t.seat] && /Your turn/.test(mine.title) && /^data:image\/svg/.test(mine.icon) &&
              mine.notified === noted[t.seat] + (mine.hidden ? 1 : 0),
              who + ' is told its turn: ' + JSON.stringify(mine));
        noted[t.seat] = mine.notified;
        for (const [name, page] of pages) {
          if (page === me) continue;
          const k = seats.indexOf(page);
          const theirs = await told(page);
          check(!theirs.told && theirs.chimes === (k < 0 ? 0 : chimed[k]) && theirs.title === 'kavotia' &&
                theirs.notified === (k < 0 ? 0 : noted[k]),
                name + ' is told nothing of ' + who + '\'s turn: ' + JSON.stringify(theirs));
        }
        const offered = await Promise.all(pages.map(([, p]) => p.$eval('#turn-notify', (e) => !e.hidden)));
        check(offered.every((on, i) => on === seats.includes(pages[i][1])),
              'notifications are offered to the seats alone (' + offered.join(', ') + ')');
        const player = 'Seat ' + (t.seat + 1) + (t.seat === 0 ? ': Ann' : '');
        const theirLine = await turnLine(other, new RegExp('turn \\(' + t.name + '\\), for '));
        const myLine = await turnLine(me, /^Your turn \(/);
        check(theirLine === 'It is ' + (t.seat === 0 ? 'Ann' : 'Seat 2') + '\'s turn (' + t.name + '), for under a minute.' &&
              myLine === 'Your turn (' + t.name + '), for under a minute.',
              'the turn lines say whose turn, by player and candidate, and for how long: "' + theirLine + '", "' +
              myLine + '" (' + player + ')');
        if (turns === 1) {
          for (const page of seats) await page.$eval('#bar .options [name=turn-sound]', (b) => b.click());
        }
      }
      if (!padTried && !FIREFOX && other === seats[1]) {
        // Out of its turn, each key of the phone's pad, upright and lying:
        // large enough, nothing over it, and tapped it reaches the server
        // (which refuses it); the turn line, the refusals and the chat in sight.
        padTried = true;
        const phoneSeat = seats[1];
        const held = await keysNow();
        await phoneSeat.bringToFront();
        for (const [how, viewport] of [['upright', UPRIGHT], ['lying', LYING]]) {
          const keys = await padAt(phoneSeat, viewport, 'the phone ' + how);
          const hidden = await unseen(phoneSeat, ['online-turn', 'refused', 'chat-lines', 'chat-text']);
          check(hidden.length === 0, 'the phone ' + how + ': the turn line, the refusals and the chat in sight (' +
                hidden.join(', ') + ' not)');
          const lost = [];
          for (const k of keys) {
            const before = await status(phoneSeat);
            await phoneSeat.touchscreen.tap(k.x, k.y);
            const heard = await phoneSeat.waitForFunction((n) => kavotia_online.status().refused > n,
                                                          { timeout: 5000, polling: 50 }, before.refused)
              .then(() => true, () => false);
            if (!heard || (await status(phoneSeat)).sent !== before.sent + 1) lost.push(k.label);
          }
          check(lost.length === 0, 'the phone ' + how + ': each key tapped reaches the server once (' + lost.join(', ') +
                ' did not)');
        }
        await phoneSeat.setViewport(UPRIGHT);
        check(await keysNow() === held, 'the keys tapped out of turn changed nothing');
        // The page alone on the same phone, as it comes to a phone.
        const alone = await open('the page alone on a phone', base + 'index.html', null, UPRIGHT, true);
        await alone.waitForFunction(() => !document.getElementById('pad').hidden, { timeout: 10000, polling: 100 });
        for (const [how, viewport] of [['upright', UPRIGHT], ['lying', LYING]])
          await padAt(alone, viewport, 'the page alone on a phone ' + how);
        await alone.close();
        await allShow('the phone seat after its taps');
      }
      if (turns === 0) {
        // The list says which candidate the seat at its turn plays.
        const plays = 'Seat ' + (t.seat + 1) + (t.seat === 0 ? ': Ann' : '') + ' (' + t.name + ')';
        const named = await other.waitForFunction((p) => document.getElementById('online-people').textContent.includes(p),
                                                  { timeout: 5000, polling: 100 }, plays).then(() => true, () => false);
        check(named, 'the list names the candidate of the seat at its turn: ' + plays);
        await refused(other, 'Enter', 'a key typed out of turn');
        // F8 at the seat's turn: its page says the seat's day and figures
        // in its live region and Messages, and sends the server nothing.
        const before = await status(me), n = await keysNow();
        const listed = await me.$$eval('#messages-list li', (l) => l.length);
        await press(me, ['F8']);
        const heard = await me.waitForFunction((k) => document.querySelectorAll('#messages-list li').length > k,
                                               { timeout: 5000, polling: 100 }, listed)
          .then(() => me.$eval('#spoken', (e) => e.textContent), () => '');
        await pause(400);
        const after = await status(me);
        check(new RegExp('^Day 1 of 4\\n' + t.name + ': Money \\d+, Stamina 100, ').test(heard) &&
              after.sent === before.sent && after.refused === before.refused && await keysNow() === n,
              who + ': F8 says the status on its own page and sends no key: ' + JSON.stringify(heard) +
              ' (' + (after.sent - before.sent) + ' sent)');
      }
      if (turns === 1) {
        // The watcher comes late, and is in step at once; though given
        // another roster than the game's the first time (a cache gone
        // wrong), its page finds itself out of step and plays the game
        // again from the start.
        watcher = await open('the watcher', base + 'index.html#g=' + game, FIREFOX ? null : async (page) => {
          let wrong = true;
          await page.setRequestInterception(true);
          page.on('request', (r) => {
            if (wrong && /\/roster$/.test(r.url())) {
              wrong = false;
              r.respond({ status: 200, contentType: 'application/octet-stream',
                          body: fs.readFileSync(path.join(DATA, 'kavotia.dat')) });
            } else {
              r.continue();
            }
          });
        });
        await allShow('the watcher come late');
        const stepped = (await status(watcher)).out_of_step;
        check(stepped === (FIREFOX ? 0 : 1), 'the watcher given a wrong roster went out of step once, and played the ' +
              'game again (' + stepped + ')');
        check((await status(watcher)).role === 'watch', 'the watch link gives a watcher');
        // This browser keeps a seat of the game, open in another tab: the
        // watch link asks before it takes it.
        check(await watcher.$('#held-take') !== null, 'the watch link asks for the seat this browser keeps, open elsewhere');
        await refused(watcher, 'Enter', 'a key typed by the watcher');
        const people = await creator.$eval('#online-watchers', (e) => e.textContent);
        check(people === '1 watching', 'the others see the watcher: "' + people + '"');
        // Come late, it knows who plays whom at once, each seat's candidate.
        const cast = (await api('')).seats.map((s) => 'Seat ' + (s.seat + 1) + (s.seat === 0 ? ': Ann' : '') + ' (' +
                                                       s.candidate + ')');
        const cast_shown = await watcher.waitForFunction(
          (ps) => ps.every((p) => document.getElementById('online-people').textContent.includes(p)),
          { timeout: 5000, polling: 100 }, cast).then(() => true, () => false);
        check(cast_shown && cast.length === 2, 'the late watcher\'s list names every seat\'s candidate: ' + cast.join(', '));
      }
      if (turns === 2) {
        // With the sound switched off in the Options, the turn is told
        // without it.
        const quiet = await told(me);
        check(quiet.told && quiet.chimes === chimed[t.seat], who + ' is told its turn with no sound: ' + JSON.stringify(quiet));
        for (const page of seats) await page.$eval('#bar .options [name=turn-sound]', (b) => b.click());
        await play(me, ['Escape'], 'the quit question');
        await refused(me, 'KeyY', 'y at the quit question');
        await refused(me, ['Shift', 'KeyY'], 'Y at the quit question');
        await play(me, ['KeyN'], 'back from the quit question');
      }
      if (turns === 3) {
        await me.reload({ waitUntil: 'domcontentloaded' });
        const back = await me.waitForFunction((k) => (kavotia_online.status().seat === k ? 1 : 0), { timeout: 10000, polling: 100 }, t.seat)
          .then(() => true, () => false);
        check(back, who + "'s page reloaded is " + who + ' again');
        await allShow(who + "'s page reloaded");
      }
      if (turns === 4 && !FIREFOX) {
        // The other seat's connection drops while this one plays.
        const session = await other.createCDPSession();
        await session.send('Network.enable');
        await session.send('Network.emulateNetworkConditions',
                           { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
        await other.evaluate(() => kavotia_online.status());
        const n = await keysNow() + REST.length;
        await press(me, REST);
        await waitKeys(n, who + "'s turn while the other's page is cut off");
        await session.send('Network.emulateNetworkConditions',
                           { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
        check(await waitConnected(other, 40), 'the page cut off connects again');
        await allShow('the page cut off caught up');
        const st = await status(other);
        check(st.keys === n && st.played === n, 'the page cut off holds and played each key once (' + st.keys + ', ' +
              st.played + ' of ' + n + ')');
        await session.detach();
        ++turns;
        continue;
      }
      if (turns === 5) {
        // The server killed in the middle of the game, and started again.
        const before = await keysNow();
        await press(me, ['ArrowRight']);
        await waitKeys(before + 1, who + ' in the middle of a turn');
        const held = await keysNow();
        const gone = new Promise((r) => server.once('exit', r));
        server.kill('SIGKILL');
        await gone;
        // Away, a page counts down to its next try, knows nobody's
        // presence, and tries at once when asked.
        const away = () => other.evaluate(() => ({
          text: document.getElementById('online-connection').textContent,
          wait: +(/again in (\d+) s/.exec(document.getElementById('online-connection').textContent) || [0, 0])[1],
          button: Array.from(document.querySelectorAll('#online-connection button')).map((b) => b.textContent).join(),
          people: document.getElementById('online-people').textContent,
          watchers: document.getElementById('online-watchers').textContent }));
        let first = await away();
        for (let n = 0; n < 100 && first.wait < 3; ++n) { await pause(100); first = await away(); }
        // (A page in the background may have its timers slowed: the count
        // is given a few seconds to go down.)
        let later = await away();
        for (const end = Date.now() + 3500; Date.now() < end && !(later.wait > 0 && later.wait < first.wait);) {
          await pause(100);
          later = await away();
        }
        check(first.wait >= 3 && later.wait < first.wait && later.button === 'Try now',
              'a page away counts down to its next try (' + first.wait + ' s, then ' + later.wait + ' s), with "Try now": "' +
              later.text + '"');
        check(/not known/.test(later.people) && !/\(away\)/.test(later.people) && /not known/.test(later.watchers),
              'a page away shows nobody as here or away: "' + later.people + '", "' + later.watchers + '"');
        ({ child: server } = await startServer(port));
        check(await keysNow() === held, 'the server started again holds every accepted key (' + held + ')');
        const asked = Date.now();
        await clickIf(other, '#online-connection button');
        const soon = await waitConnected(other, later.wait);
        check(soon, '"Try now" connects before the countdown ends (' + (Date.now() - asked) + ' ms)');
        let all = true;
        for (const [, page] of pages) all = await waitConnected(page, 40) && all;
        check(all, 'every page connects again to the server started again');
        await allShow('the game after the server came back');
        await play(me, ['ArrowDown', 'Enter'], who + "'s turn finished after the server came back");
        ++turns;
        continue;
      }
      const report = await nativeReport();
      if (report.day === report.days_total) {
        // The last day, played on the page in front: its game plays the
        // count as it comes, with its pauses.
        await me.bringToFront();
        await me.waitForFunction(() => document.visibilityState === 'visible', { timeout: 5000, polling: 50 });
        const n = await keysNow() + REST.length;
        await press(me, REST);
        await waitKeys(n, who + "'s last day off");
        if ((await api('')).turn.whose === 'anyone') {
          // The vote's count: a key for anyone now is dropped by the page
          // in front, whose game has not come to the wait, and by the
          // server from the page behind, which plays without pauses.
          const line = await me.waitForFunction(() => {
            const text = document.getElementById('online-turn').textContent;
            return /^Wait: /.test(text) && text;
          }, { timeout: 3000, polling: 20 }).then((h) => h.jsonValue(), () => '');
          check(line !== '', 'during the count the turn line says to wait: "' + line + '"');
          await me.evaluate(() => { document.getElementById('refused').textContent = ''; });
          await press(me, ['Space']);
          await press(other, ['Space']);
          const said = await me.$eval('#refused', (e) => e.textContent);
          await pause(400);
          check(/wait for the count/i.test(said) && await keysNow() === n,
                'a key pressed during the count counts for nobody ("' + said + '", ' + (await status(other)).refused + ')');
          await allShow('the vote counted');
          for (const [name, page] of pages) {
            const seen = await page.$eval('#messages-list', (e) => e.textContent);
            const now = await page.$eval('#online-turn', (e) => e.textContent);
            check(/Voting day has come/.test(seen) && /has been elected/.test(seen) && /^(Anyone|Any player) may press a key\.$/.test(now),
                  name + "'s page showed the count and the winner elected, and then: " + now);
          }
          counted = true;
        } else {
          await allShow(who + "'s last day off");
        }
      } else {
        await play(me, REST, who + "'s day off");
      }
      if (turns <= 1) {
        const after = await told(me);
        check(!after.told && after.title === 'kavotia' && after.icon === 'data:,',
              who + '\'s title and icon are as they were once the page is used: ' + JSON.stringify(after));
      }
      ++turns;
    }
    check(counted, 'the vote was counted after a seat\'s last turn');
    const info = await api('');
    check(info.state === 'finished', 'the game came to its end (' + info.state + ')');
    check(turns >= 6, 'every step was played (' + turns + ' turns)');

    // The pages say how it ended; the recording replayed gives the page's report.
    for (const [name, page] of pages) {
      const ended = await page.waitForSelector('#ended:not([hidden])', { timeout: 10000, polling: 100 }).then(() => true, () => false);
      check(ended, name + "'s page says the game has ended");
    }
    const final = await allShow('the end of the game');
    for (const [name, page] of pages) {
      let blinks = false;
      for (let n = 0; n < 10; ++n) {
        blinks = blinks || await page.$eval('#cursor', (c) => {
          const st = getComputedStyle(c);
          return st.display !== 'none' && st.visibility !== 'hidden';
        });
        await pause(60);
      }
      check(!blinks, name + "'s page: no cursor blinks beside the end dialog");
    }
    const dir = await serverRun(['--report=report.json']);
    const native = JSON.parse(fs.readFileSync(path.join(dir, 'report.json'), 'utf8'));
    // The end names who won, by player and candidate, and the standings.
    const winner = native.candidates[native.winner].name;
    const winnerSeat = (await api('')).seats.find((s) => s.candidate_index === native.winner);
    const winnerIs = winnerSeat ? (winnerSeat.seat === 0 ? 'Ann (seat 1, ' : 'Seat 2 (') + winner + ')'
                                : winner + ' (the computer)';
    for (const [name, page] of pages) {
      const text = await page.$eval('#ended-text', (e) => e.textContent);
      const standings = await page.$$eval('#ended-standings li', (l) => l.map((e) => e.textContent));
      check(text === winnerIs + ' won the election.' && standings.length === native.candidates.length &&
            standings[0].startsWith(winnerIs + ': '),
            name + "'s page names the winner and the standings: " + text + ' ' + standings.join('; '));
    }
    const onPage = JSON.parse(await seats[0].evaluate(() => FS.readFile('/kavotia/report.json', { encoding: 'utf8' })));
    check(JSON.stringify(native) === JSON.stringify(onPage), 'the recording replayed natively gives the page\'s report');
    const href = await seats[0].$eval('#online-recording', (a) => a.href);
    const got = Buffer.from(await (await fetch(href)).arrayBuffer());
    check(Buffer.compare(got, await api('/recording')) === 0, 'the page\'s download link gives the recording');

    // Seat 1 opened on another page: the first page says so and takes it back.
    const second = await open('seat 1 on another page', links[1], null, null, true);
    const letGoFirst = await seats[0].waitForSelector('#take-back', { timeout: 10000, polling: 100 }).then(() => true, () => false);
    const saidFirst = await seats[0].$eval('#online-connection', (e) => e.textContent);
    check(letGoFirst && /another page/.test(saidFirst), 'seat 1 opened on another page: the first says so ("' + saidFirst + '")');
    await clickIf(seats[0], '#take-back');
    const tookBack = await seats[0].waitForFunction(() => kavotia_online.status().connected && kavotia_online.status().seat === 0,
                                                    { timeout: 10000, polling: 100 }).then(() => true, () => false);
    const secondLetGo = await second.waitForSelector('#take-back', { timeout: 10000, polling: 100 }).then(() => true, () => false);
    check(tookBack && secondLetGo, '"Take the seat back": the first page is seat 1 again, the other lets it go');
    await second.close();

    // The creator gives seat 2 a new link, asked first: "No" keeps the old
    // one, "Yes" lets it go, and the new one is seat 2.
    // (A click of the element itself: puppeteer's waits on animation frames,
    // which a tab in the background never has.)
    const seat2Link = () => creator.$eval('#online-link-list li:nth-child(3) .link', (e) => e.textContent);
    const oldLink = await seat2Link();
    await creator.$eval('#online-link-list li:nth-child(3) button', (b) => b.click());
    const question = await creator.$eval('#online-link-list li:nth-child(3)', (li) => {
      const q = li.querySelector('.confirm');
      return q ? q.firstChild.textContent : '';
    });
    await clickIf(creator, '#online-link-list li:nth-child(3) .confirm button', 1);
    await pause(500);
    check(/stops working/.test(question) && await seat2Link() === oldLink && (await status(seats[1])).connected,
          'New link asks first ("' + question + '"), and No keeps the seat\'s link');
    await creator.$eval('#online-link-list li:nth-child(3) button', (b) => b.click());
    await clickIf(creator, '#online-link-list li:nth-child(3) .confirm button', 0);
    await creator.waitForFunction(() => /seat=/.test(document.querySelector('#online-link-list li:nth-child(3) .link').textContent),
                                  { timeout: 5000, polling: 100 }).catch(() => null);
    const fresh = await creator.$eval('#online-link-list li:nth-child(3) .link', (e) => e.textContent);
    const letGo = await seats[1].waitForFunction(() => /let it go/.test(document.getElementById('online-connection').textContent),
                                                 { timeout: 5000, polling: 100 }).then(() => true, () => false);
    check(fresh !== links[2] && letGo, 'a new link for seat 2: the page of the old one lets the seat go');
    const renewed = await open('seat 2 by its new link', fresh);
    const isSeat = await renewed.waitForFunction(() => (kavotia_online.status().seat === 1 ? 1 : 0),
                                                 { timeout: 10000, polling: 100 }).then(() => true, () => false);
    check(isSeat, 'the new link gives seat 2');

    // The finished game watched again from its start.
    await watcher.bringToFront();
    const t0 = Date.now();
    await watcher.$eval('#watch-again', (b) => b.click());
    const replaying = await waitForPicture(watcher, final, 0.2);
    check(replaying !== 0, 'watching again starts from the beginning');
    const again = await watcher.waitForSelector('#ended:not([hidden])', { timeout: 120000 }).then(() => true, () => false);
    check(again && await waitForPicture(watcher, final, 5) === 0,
          'watched again to the same end (' + ((Date.now() - t0) / 1000).toFixed(1) + ' s)');

    // Seat 1's link pasted into the watcher's tab of the same game: the tab
    // is seat 1 at once, the game as it stands, and the token leaves the
    // address; seat 1's page lets it go.
    const heldKeys = await keysNow();
    await watcher.evaluate((l) => { location.href = l; }, links[1]);
    const pasted = await watcher.waitForFunction(() => (kavotia_online.status().seat === 0 ? 1 : 0), { timeout: 10000, polling: 100 })
      .then(() => true, () => false);
    const letGo1 = await seats[0].waitForFunction(() => /let it go/.test(document.getElementById('online-connection').textContent),
                                                  { timeout: 5000, polling: 100 }).then(() => true, () => false);
    check(pasted && letGo1 && !/seat=/.test(watcher.url()) && (await status(watcher)).keys === heldKeys &&
          await waitForPicture(watcher, final, 5) === 0,
          'a seat link pasted into the watcher\'s tab takes the seat there, the token out of the address: ' + watcher.url());

    // The page let go, reloaded, asks before it takes seat 1 back.
    await seats[0].reload({ waitUntil: 'domcontentloaded' });
    const asks = await seats[0].waitForSelector('#held-take', { timeout: 10000, polling: 100 }).then(() => true, () => false);
    await seats[0].waitForFunction(() => kavotia_online.status().role !== null, { timeout: 10000, polling: 100 }).catch(() => null);
    check(asks && (await status(seats[0])).role === 'watch' && (await status(watcher)).seat === 0,
          'the page let go, reloaded, asks before it takes the seat back, and watches meanwhile');

    // A new tab of this browser: My games lists the game with the
    // creator's links, each to copy, the new link of seat 2 among them, and
    // reopens seat 1, which this browser holds; open in the other tab, it
    // is asked for first, the new tab watching meanwhile.
    const fresh_tab = await open('a tab from My games', base + 'index.html');
    const listed = await fresh_tab.waitForSelector('#my-games:not([hidden])', { timeout: 10000, polling: 100 }).then(() => true, () => false);
    check(listed, 'the page without a game offers My games');
    await fresh_tab.$eval('#my-games', (b) => b.click());
    const entry = '#my-games-list li[data-game="' + game + '"]';
    const kept = await fresh_tab.$$eval(entry + ' .links li', (l) => l.map((li) => ({
      link: li.querySelector('.link').textContent, copy: !!li.querySelector('button.copy') })));
    const keptLinks = kept.map((k) => k.link);
    check(kept.length === 4 && kept.every((k) => k.copy) && keptLinks.includes(links[0]) && keptLinks.includes(links[1]) &&
          keptLinks.includes(fresh) && keptLinks.includes(links[3]) && !keptLinks.includes(links[2]),
          'My games keeps the creator\'s links, seat 2\'s new one in place of its old, each with its Copy: ' +
          JSON.stringify(kept));
    await fresh_tab.$eval(entry + ' .open-seat', (b) => b.click());
    const asked = await fresh_tab.waitForSelector('#held-take', { timeout: 10000, polling: 100 }).then(() => true, () => false);
    await fresh_tab.waitForFunction(() => kavotia_online.status().role !== null, { timeout: 10000, polling: 100 }).catch(() => null);
    const meanwhile = await status(fresh_tab);
    check(asked && meanwhile.role === 'watch' && (await status(watcher)).seat === 0,
          'seat 1, open in another tab, is asked for, not taken (' + meanwhile.role + '), the tab watching meanwhile');
    await fresh_tab.$eval('#held-take', (b) => b.click());
    const back = await fresh_tab.waitForFunction(() => (kavotia_online.status().seat === 0 ? 1 : 0), { timeout: 10000, polling: 100 })
      .then(() => true, () => false);
    const letGoW = await watcher.waitForFunction(() => /let it go/.test(document.getElementById('online-connection').textContent),
                                                 { timeout: 5000, polling: 100 }).then(() => true, () => false);
    check(back && letGoW && await waitForPicture(fresh_tab, final, 10) === 0,
          'seat 1 reopened from My games in a new tab comes back as itself, the other tab let go');

    // That tab closed, the bare watch link (a bookmark, say) in a new tab
    // is seat 1 again, with nothing to ask.
    await fresh_tab.close();
    pages.splice(pages.findIndex(([, p]) => p === fresh_tab), 1);
    for (let i = 0; i < 100 && (await api('')).seats[0].here; ++i) await pause(50);
    const bookmark = await open('a tab of the watch link', links[3]);
    const again1 = await bookmark.waitForFunction(() => (kavotia_online.status().seat === 0 ? 1 : 0), { timeout: 10000, polling: 100 })
      .then(() => true, () => false);
    check(again1 && (await bookmark.$('#held-take')) === null && bookmark.url() === links[3],
          'the watch link in a new tab brings this browser\'s seat back, unasked, the address still the watch link');

    // Seat 1 back on its own page, and the watcher a watcher again, for the
    // game to be played again with the same people.
    await seats[0].$eval('#held-take', (b) => b.click());
    const retaken = await seats[0].waitForFunction(() => (kavotia_online.status().seat === 0 ? 1 : 0), { timeout: 10000, polling: 100 })
      .then(() => true, () => false);
    await watcher.goto(base + 'index.html#g=' + game + '&as=watch', { waitUntil: 'domcontentloaded' });
    await watcher.reload({ waitUntil: 'domcontentloaded' });
    const watching = await watcher.waitForFunction(() => {
      const st = kavotia_online.status();
      return st.role === 'watch' && st.connected ? 1 : 0;
    }, { timeout: 10000, polling: 100 }).then(() => true, () => false);
    check(retaken, 'seat 1 is taken back on its page: ' + JSON.stringify(await status(seats[0])));
    check(watching, 'the watcher watches again: ' + JSON.stringify(await status(watcher)));

    // The same people again: the creator makes the game, and each seat's
    // page there is offered its seat in it, the watcher the new game.
    await creator.$eval('#same-again', (b) => b.click());
    await creator.waitForSelector('#lobby-links:not([hidden])', { timeout: 10000, polling: 100 });
    const newLinks = await creator.$$eval('#lobby-link-list .link', (l) => l.map((e) => e.textContent));
    const newGame = /#g=([0-9a-f]{16})$/.exec(newLinks[3] || '');
    check(newLinks.length === 4 && newGame && newGame[1] !== game,
          'the creator has the new game\'s links, a seat that is away\'s among them (' + newLinks.length + ')');
    for (const [name, page, k] of [['seat 1', seats[0], 0], ['seat 2 by its new link', renewed, 1]]) {
      const offered = await page.waitForSelector('#follow-again:not([hidden])', { timeout: 5000, polling: 100 })
        .then(() => true, () => false);
      await page.$eval('#follow-again', (b) => b.click());
      // The page loads again on the new game's link.
      let seated = false;
      for (const end = Date.now() + 15000; !seated && Date.now() < end; await pause(200)) {
        const st = await status(page).catch(() => null);
        seated = !!st && st.game === (newGame && newGame[1]) && st.seat === k && st.connected;
      }
      check(offered && seated, name + "'s page is offered its seat in the new game, and takes it");
    }
    const watchNew = await watcher.$eval('#follow-again', (b) => (b.hidden ? '' : b.textContent));
    check(watchNew === 'Watch the new game', 'the watcher is offered the new game to watch');
    // The creator's own link sets it up; the seats keep their names.
    await creator.$eval('#lobby-open', (b) => b.click());
    let setsUp = false;
    for (const end = Date.now() + 15000; !setsUp && Date.now() < end; await pause(200)) {
      const st = await status(creator).catch(() => null);
      setsUp = !!st && st.game === (newGame && newGame[1]) && st.role === 'admin' && st.connected;
    }
    const newInfo = await (await fetch(base + 'api/games/' + (newGame && newGame[1]))).json();
    check(setsUp && newInfo.state === 'setup' && newInfo.seats[0].name === 'Ann' && newInfo.persons === 2 &&
          newInfo.days === 4 && newInfo.wait === 0,
          'the creator sets the new game up, of the same options, seat 1 still Ann (' + newInfo.state + ')');
    const poorEnd = (await Promise.all(pages.map(([, p]) => poorContrast(p)))).flat();
    check(poorEnd.length === 0, 'every control of every page reads at 4.5:1 (' + poorEnd.join(', ') + ')');

    if (!FIREFOX) await limitsSaid();
  } finally {
    await browser.close();
    server.kill();
  }
  finish();
}

// On a server of one key a second: the keys of a burst that were not
// taken are said, with why and how many; a chat line over the allowance
// is said, and stays in the input to be sent again.
async function limitsSaid() {
  const { child, port: p } = await startServer(0, tempDir(), ['--keys-per-second=0.5']);
  try {
    const at = 'http://127.0.0.1:' + p + '/';
    const made = await (await fetch(at + 'api/games', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                                          body: JSON.stringify({ persons: 1, days: 2, wait: 0 }) })).json();
    const page = await open('the creator of a slow game', new URL(made.admin.replace(/^\//, ''), at).href, null, null, true);
    await page.bringToFront();
    const ready = await page.waitForFunction(() => kavotia_online.status().connected && kavotia_online.status().role === 'admin',
                                             { timeout: 10000, polling: 100 }).then(() => true, () => false);
    check(ready, 'the creator of the slow game is connected');
    const log = async () => (await (await fetch(at + 'api/games/' + made.game)).json()).keys;
    const before = await log();
    await page.$eval('#game', (g) => g.focus());
    for (const k of ['ArrowDown', 'ArrowDown', 'ArrowDown']) await page.keyboard.press(k);
    const said = await page.waitForFunction(() => /2 keys were not taken/.test(document.getElementById('refused').textContent) &&
                                                  document.getElementById('refused').textContent,
                                            { timeout: 5000, polling: 50 }).then((h) => h.jsonValue(), () => '');
    check(/Too many keys/.test(said) && await log() === before + 1,
          'keys over the limit are said, with why and how many: "' + said + '"');

    const lines = [];
    let kept = '';
    for (let n = 0; n < 8 && !kept; ++n) {
      const line = 'line ' + n;
      lines.push(line);
      await page.evaluate((l) => {
        document.getElementById('refused').textContent = '';
        document.getElementById('chat-text').value = l;
        document.getElementById('chat-form').requestSubmit();
      }, line);
      const how = await page.waitForFunction(() => (document.getElementById('chat-text').value === '' ? 'sent'
                                                    : /chat lines/.test(document.getElementById('refused').textContent) ? 'dropped' : ''),
                                             { timeout: 5000, polling: 50 }).then((h) => h.jsonValue(), () => 'lost');
      if (how === 'dropped') kept = await page.$eval('#chat-text', (e) => e.value);
      else check(how === 'sent', 'chat line ' + n + ' sent (' + how + ')');
    }
    const shown = await page.$eval('#chat-lines', (e) => e.textContent);
    check(kept === lines[lines.length - 1] && !shown.includes(kept),
          'a chat line over the allowance is said and stays in the input: "' + kept + '" after ' + (lines.length - 1) + ' sent');
    await page.close();
  } finally {
    child.kill();
  }
}

main().catch((e) => {
  console.error(e);
  if (server) server.kill();
  finish();
  process.exit(1);
});
