// The games the page keeps in the browser, in Debian's Chromium: two tabs
// of one browser each with a game of its own (a game another tab plays,
// or played until that tab closed or crashed), the newest 20 kept and the
// oldest offered for download before a new game drops it, recordings the
// game refuses leaving the game kept as it was, rosters named where no
// file can go, stored games the page cannot read set aside, the one game
// an earlier page kept joining the list, the page's own failure said with
// a way on, a finished game not offered again, and the keys on the screen
// of a phone hidden when the address says so.
//
//   node kept_test.js SITE_DIR KAVOTIA_BIN DATA_DIR ROSTERS_DIR SHOTS_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const support = require('./support');
const { check, nativeRun, nativeShot, waitForPicture, keptGames } = support;

const [SITE, KAVOTIA, DATA, ROSTERS, SHOTS] = process.argv.slice(2);
support.setUp(KAVOTIA, DATA);
if (SHOTS) fs.mkdirSync(SHOTS, { recursive: true });

const DESK = { width: 1280, height: 800 };
const NAMED = { Enter: 'Enter', Space: 'Space', Esc: 'Escape', Up: 'ArrowUp', Down: 'ArrowDown',
                Left: 'ArrowLeft', Right: 'ArrowRight' };
const codesOf = (script) => Array.from(script.matchAll(/<([A-Za-z]+)>/g), (m) => NAMED[m[1]]);

async function open(context, url, viewport, errors) {
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport(viewport || DESK);
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  return page;
}

async function press(page, script) {
  for (const code of codesOf(script)) await page.keyboard.press(code);
}

const text = (page, id) => page.$eval('#' + id, (e) => (e.hidden ? '' : e.textContent)).catch(() => '');
const shown = (page, id) => page.$eval('#' + id, (e) => !e.hidden);
const askShown = (page, seconds) =>
  page.waitForSelector('#ask:not([hidden])', { timeout: seconds * 1000 }).then(() => true, () => false);

function shot(page, name) {
  if (SHOTS) return page.screenshot({ path: path.join(SHOTS, name + '.png') });
  return null;
}

function noErrors(errors, what) {
  check(errors.length === 0, what + ': no error on the page' + (errors.length ? ' (' + errors[0] + ')' : ''));
  errors.length = 0;
}

// Downloads are let into a folder of their own: what it holds, once it
// holds a file whose name ends so, is { name, text } (null after 5 s).
async function downloads(page, context) {
  const folder = support.tempDir();
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder,
                                                       browserContextId: context.id });
  return async (ending) => {
    let got = [];
    for (let i = 0; i < 50 && !(got = fs.readdirSync(folder).filter((f) => f.endsWith(ending))).length; ++i)
      await support.pause(100);
    return got.length === 1 ? { name: got[0], text: fs.readFileSync(path.join(folder, got[0]), 'latin1') } : null;
  };
}

// Waits until the games kept hold one whose recording holds that text
// (the page keeps a game at the wait after what it shows).
async function keptWith(page, what) {
  await page.waitForFunction((w) => Object.keys(localStorage).some((k) => k.startsWith('kavotia.game.') &&
                                                                      localStorage.getItem(k).includes(w)),
                             { timeout: 5000 }, what).catch(() => null);
}

// Waits until n games are being played in the browser, as the page's Web
// Locks say (a closed or crashed tab's lock goes when the browser has seen
// it go).
async function gamesPlayed(page, n) {
  await page.waitForFunction(async (count) => (await navigator.locks.query()).held
    .filter((l) => l.name.startsWith('kavotia.playing.')).length === count, { timeout: 10000 }, n).catch(() => null);
}

async function clickChoice(page, label) {
  return page.evaluate((l) => {
    const b = Array.from(document.querySelectorAll('#ask button')).find((x) => x.textContent === l);
    if (b) b.click();
    return !!b;
  }, label);
}

// Two tabs: the second never offers the game the first plays and plays one
// of its own; both are kept; a tab opened once the first has closed offers
// the first tab's game, and once the second has crashed, the second's.
async function twoTabs(browser, base) {
  const args = ['--seed=5', '-d30'];
  const url = base + '?seed=5&days=30';
  const keysA = '<Enter><Space><Enter>', moreA = '<Right><Down><Enter>';
  const keysB = '<Enter><Space><Down><Space><Enter>';
  const context = await browser.createBrowserContext();
  const errors = [];
  const a = await open(context, url, DESK, errors);
  check(await waitForPicture(a, nativeShot([...args, '--keys=']), 10) === 0, 'tabs: the first tab begins a game');
  await press(a, keysA);
  check(await waitForPicture(a, nativeShot([...args, '--keys=' + keysA]), 20) === 0, 'tabs: the first tab plays');

  const b = await open(context, url, DESK, errors);
  const newHere = await waitForPicture(b, nativeShot([...args, '--keys=']), 10);
  const asked = await askShown(b, 1);
  const said = await text(b, 'status');
  await shot(b, 'tabs-second');
  check(newHere === 0 && !asked && /being played in another tab: it goes on there/.test(said),
        'tabs: the second tab does not offer the game the first plays, says so and begins one: "' + said + '"');
  await press(b, keysB);
  check(await waitForPicture(b, nativeShot([...args, '--keys=' + keysB]), 20) === 0, 'tabs: the second tab plays');
  await a.bringToFront();
  await press(a, moreA);
  check(await waitForPicture(a, nativeShot([...args, '--keys=' + keysA + moreA]), 20) === 0,
        'tabs: the first tab plays on');
  await keptWith(a, '<Right><Down><Enter>');
  const games = await keptGames(a);
  check(games.length === 2 && /<Right><Down><Enter>/.test(games[0].recording) &&
        /<Down><Space><Enter>/.test(games[1].recording), 'tabs: each tab\'s game is kept (' + games.length + ')');

  // The first tab closed: its game is offered, the second's is not.
  await a.close();
  await gamesPlayed(b, 1);
  const c = await open(context, url, DESK, errors);
  const offered = await askShown(c, 10);
  const question = await text(c, 'ask-text');
  await shot(c, 'tabs-offer');
  check(offered && /^A game was left unfinished \(last played .+\)\. The game last played .+ is being played in another tab: it goes on there\.$/.test(question),
        'tabs: once the first tab has closed, a new tab offers its game and says where the other is: "' + question + '"');
  await c.keyboard.press('Enter');
  check(await waitForPicture(c, nativeShot([...args, '--keys=' + keysA + moreA]), 20) === 0,
        'tabs: going on with it comes to where the first tab left it');

  // The second tab crashed: its game is offered in the next tab, the one
  // played in the third is not.
  let crashed = false;
  b.on('error', () => { crashed = true; });
  await b.goto('chrome://crash', { timeout: 3000 }).catch(() => null);
  await gamesPlayed(c, 1);
  const d = await open(context, url, DESK, errors);
  const offeredB = await askShown(d, 10);
  const questionB = await text(d, 'ask-text');
  await d.keyboard.press('Enter');
  check(offeredB && /being played in another tab/.test(questionB) &&
        await waitForPicture(d, nativeShot([...args, '--keys=' + keysB]), 20) === 0,
        'tabs: once the second tab has ' + (crashed ? 'crashed' : 'gone') + ', its game is offered and goes on: "' +
        questionB + '"');

  // The list of the games kept says which is whose.
  await d.click('#kept-games');
  await askShown(d, 5);
  const rows = await d.$$eval('#ask-list li', (li) => li.map((l) => l.textContent));
  await shot(d, 'tabs-list');
  check(rows.length === 2 && rows.some((r) => /being played in another tab\.Download$/.test(r)) &&
        rows.some((r) => /this tab's game\.Go onDownload$/.test(r)),
        'tabs: the games kept are listed with where each is played: ' + JSON.stringify(rows));
  await d.keyboard.press('Escape');

  // Two tabs offer the same game: the one that goes on with it first has
  // it; the other says so and begins a game of its own.
  await d.close();
  await gamesPlayed(c, 1);
  const e = await open(context, url, DESK, errors);
  const f = await open(context, url, DESK, errors);
  const both = await askShown(e, 10) && await askShown(f, 10);
  await e.bringToFront();
  await e.keyboard.press('Enter');
  check(await waitForPicture(e, nativeShot([...args, '--keys=' + keysB]), 20) === 0, 'tabs: the first to go on has the game');
  await f.bringToFront();
  await f.keyboard.press('Enter');
  const begun = await waitForPicture(f, nativeShot([...args, '--keys=']), 10);
  await f.waitForFunction(() => /now: it goes on there/.test(document.getElementById('status').textContent),
                          { timeout: 5000 }).catch(() => null);
  const late = await text(f, 'status');
  check(both && begun === 0 && /^The game last played .+ is being played in another tab now: it goes on there\.$/.test(late),
        'tabs: the other says the game went on in another tab and begins one: "' + late + '"');
  noErrors(errors, 'tabs');
  await context.close();
}

// Twenty games kept, played to their end: a new game asks first, offers
// the oldest for download, and drops it only once the new one is kept.
async function newest20(browser, base) {
  const args = ['--seed=7', '-d1', '-w0'];
  const whole = nativeRun([...args, '--keys=<Enter><Space><Enter>' + '<Right><Down><Enter>'.repeat(2),
                           '--record=game.rec']);
  const recording = fs.readFileSync(path.join(whole.dir, 'game.rec'), 'latin1');
  const context = await browser.createBrowserContext();
  const errors = [];
  const page = await open(context, base + '?seed=7&days=1&wait=0', DESK, errors);
  await waitForPicture(page, nativeShot([...args, '--keys=']), 10);
  await page.evaluate((rec) => {
    for (let i = 0; i < 20; ++i) {
      const saved = new Date(Date.UTC(2026, 0, 1 + i, 12)).toISOString();
      localStorage.setItem('kavotia.game.old' + i, JSON.stringify({ recording: rec.replace('seed 7', 'seed ' + i),
                                                                   files: {}, saved: saved }));
    }
  }, recording);
  await page.reload({ waitUntil: 'domcontentloaded' });
  const asked = await askShown(page, 10);
  const question = await text(page, 'ask-text');
  const choices = await page.$$eval('#ask-buttons button', (bs) => bs.map((x) => x.textContent).join(', '));
  await shot(page, 'newest20-ask');
  const oldest = new Date(Date.UTC(2026, 0, 1, 12));
  check(asked && question === 'The page keeps the 20 newest games: a new game drops the oldest, last played ' +
        await page.evaluate((t) => new Date(t).toLocaleString(), oldest.getTime()) + '.' &&
        choices === 'Download it, then begin, Begin, dropping it, Cancel',
        'newest 20: a new game asks before it drops the oldest: "' + question + '" (' + choices + ')');
  await page.keyboard.press('Escape');
  await support.pause(300);
  check((await keptGames(page)).length === 20 && /every game kept stays/.test(await text(page, 'status')),
        'newest 20: Cancel begins nothing and drops nothing: "' + await text(page, 'status') + '"');

  const downloaded = await downloads(page, context);
  await page.click('#new-game');
  await askShown(page, 5);
  await page.keyboard.press('Enter');
  check(await waitForPicture(page, nativeShot([...args, '--keys=']), 10) === 0,
        'newest 20: the new game begins once the oldest is downloaded');
  const oldGame = await downloaded('.rec');
  check(oldGame !== null && oldGame.text === recording.replace('seed 7', 'seed 0'),
        'newest 20: the oldest game downloads as its recording (' + (oldGame && oldGame.name) + ')');
  check((await keptGames(page)).some((g) => g.name === 'kavotia.game.old0'),
        'newest 20: the oldest is still kept while the new game has no key');
  await press(page, '<Enter>');
  const setUp = await waitForPicture(page, nativeShot([...args, '--keys=<Enter>']), 10);
  await page.waitForFunction(() => localStorage.getItem('kavotia.game.old0') === null, { timeout: 5000 })
    .catch(() => null);
  const games = await keptGames(page);
  check(setUp === 0 && games.length === 20 && !games.some((g) => g.name === 'kavotia.game.old0') && /^seed 7$/m.test(games[0].recording),
        'newest 20: once the new game is kept, the oldest is gone and the new one is the newest (' + games.length +
        ' kept, the newest ' + (games[0] || {}).name + ')');
  noErrors(errors, 'newest 20');
  await context.close();
}

// Recordings the game refuses, gone on with: the page says the game's line,
// and the game kept stays as it was.
async function refused(browser, base) {
  const args = ['--seed=7', '-d3', '-w0'];
  const keys = '<Enter><Space><Enter><Right><Down><Enter>';
  const native = nativeRun([...args, '--keys=<Enter><Space><Enter>', '--record=g.rec']);
  const good = fs.readFileSync(path.join(native.dir, 'g.rec'), 'latin1');
  const lines = good.split('\n');
  const cases = [
    ['another version', good.replace(/^kavotia recording \d+/, 'kavotia recording 99'), /another kavotia/],
    ['a bad seed', good.replace(/^seed \d+$/m, 'seed 99999999999'), /no seed from 0 to 4294967295/],
    ['binary after the header', lines.slice(0, 6).join('\n') + '\n<Enter>\x01\x02\xff\n' + lines.slice(6).join('\n'),
     /byte 0x01 at character \d+ cannot be typed/],
  ];
  const context = await browser.createBrowserContext();
  const errors = [];
  const page = await open(context, base + '?seed=7&days=3&wait=0', DESK, errors);
  await waitForPicture(page, nativeShot([...args, '--keys=']), 10);
  await press(page, keys);
  check(await waitForPicture(page, nativeShot([...args, '--keys=' + keys]), 20) === 0, 'refused: a game is played');
  await keptWith(page, '<Right><Down><Enter>');
  const before = await keptGames(page);
  for (const [what, bytes, line] of cases) {
    const file = path.join(support.tempDir(), 'refused.rec');
    fs.writeFileSync(file, Buffer.from(bytes, 'latin1'));
    await page.focus('#game');
    await (await page.$('#open-file')).uploadFile(file);
    await askShown(page, 5);
    const chosen = await clickChoice(page, 'Go on with it');
    await page.waitForSelector('#ended:not([hidden])', { timeout: 10000 }).catch(() => null);
    const why = await text(page, 'ended-why');
    if (what === 'another version') await shot(page, 'refused');
    // The game kept, as its own run left it when it stopped.
    const after = await keptGames(page);
    const same = after.length === before.length &&
      after.every((g, i) => g.name === before[i].name && g.recording.trimEnd() === before[i].recording.trimEnd());
    const said = await text(page, 'status');
    check(chosen && line.test(why) && same && said === 'The game did not take the recording: every game kept stays as it was.',
          'refused: ' + what + ': the page says "' + why + '" / "' + said + '" and the game kept stays');
  }
  await page.reload({ waitUntil: 'domcontentloaded' });
  await askShown(page, 10);
  await page.keyboard.press('Enter');
  check(await waitForPicture(page, nativeShot([...args, '--keys=' + keys]), 20) === 0,
        'refused: after a reload, the game kept goes on where it was left');

  // A kept game the game refuses is set aside, and not offered again.
  const kept = (await keptGames(page))[0];
  await page.evaluate((n, r) => {
    localStorage.setItem(n, JSON.stringify({ recording: r, files: {}, saved: new Date().toISOString() }));
  }, kept.name, cases[0][1]);
  await page.reload({ waitUntil: 'domcontentloaded' });
  await askShown(page, 10);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 10000 }).catch(() => null);
  const aside = await text(page, 'status');
  await page.reload({ waitUntil: 'domcontentloaded' });
  const fresh = await waitForPicture(page, nativeShot([...args, '--keys=']), 10);
  check(aside === 'The game did not take this kept game: it is set aside, and Kept games… downloads it.' &&
        fresh === 0 && !await shown(page, 'ask') && (await keptGames(page)).length === 0,
        'refused: a kept game the game refuses is set aside, and the next load begins a new game: "' + aside + '"');
  noErrors(errors, 'refused');
  await context.close();
}

// Rosters a recording names where no roster can go, or through folders
// that are not there: said on the page, or played.
async function rosterPlaces(browser, base) {
  const three = path.join(ROSTERS, 'three.dat');
  const args = ['--seed=31', '-d6', '-w0'];
  const keys = '<Enter><Space><Down><Space><Enter><Enter><Right><Down><Enter>';
  const native = nativeRun([...args, '-lthree.dat', '--keys=' + keys, '--record=other.rec'], null, [three]);
  const own = fs.readFileSync(path.join(native.dir, 'other.rec'), 'latin1');
  // The version before, which brings no roster: the page puts one in place.
  const recording = own.replace(/^kavotia recording 4\n/, 'kavotia recording 3\n').replace(/^roster .*\n/m, '');
  const context = await browser.createBrowserContext();
  const errors = [];
  const page = await open(context, base + '?seed=31', DESK, errors);
  await waitForPicture(page, nativeShot(['--seed=31', '--keys=']), 10);
  for (const name of ['/tmp', 'kavotia.cg2/x', '../../kavotia', '/dev/null']) {
    const file = path.join(support.tempDir(), 'place.rec');
    fs.writeFileSync(file, Buffer.from(recording.replace('"-lthree.dat"', '"-l' + name + '"'), 'latin1'));
    await page.focus('#game');
    await (await page.$('#open-file')).uploadFile(file);
    await page.waitForFunction(() => /cannot put in its place/.test(document.getElementById('status').textContent),
                               { timeout: 5000 }).catch(() => null);
    const said = await text(page, 'status');
    check(said === 'The recording names its roster "' + name + '", which the page cannot put in its place.' &&
          !await shown(page, 'ask'), 'rosters: -l' + name + ' is refused: "' + said + '"');
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  }
  const file = path.join(support.tempDir(), 'passwd.rec');
  fs.writeFileSync(file, Buffer.from(recording.replace('"-lthree.dat"', '"-l../../etc/passwd"'), 'latin1'));
  await page.focus('#game');
  await (await page.$('#open-file')).uploadFile(file);
  await page.waitForFunction(() => /etc\/passwd/.test(document.getElementById('ask-text').textContent),
                             { timeout: 5000 }).catch(() => null);
  await (await page.$('#open-roster')).uploadFile(three);
  await page.waitForFunction(() => /Go on with it/.test(document.getElementById('ask-buttons').textContent),
                             { timeout: 5000 }).catch(() => null);
  await clickChoice(page, 'Go on with it');
  const wrong = await waitForPicture(page, nativeRun([...args, '-lthree.dat', '--keys=' + keys], null, [three]).shot, 20);
  check(wrong === 0, 'rosters: -l../../etc/passwd is asked for, put in its place and played (' + wrong + ' pixels differ)');
  // A recording that brings its roster plays it whatever its name: no
  // question, and no file put where the name points.
  const inside = path.join(support.tempDir(), 'inside.rec');
  fs.writeFileSync(inside, Buffer.from(own.replace('"-lthree.dat"', '"-lsome/where/../../../etc/x.dat"'), 'latin1'));
  await page.focus('#game');
  await (await page.$('#open-file')).uploadFile(inside);
  await page.waitForFunction(() => /Go on with it/.test(document.getElementById('ask-buttons').textContent),
                             { timeout: 5000 }).catch(() => null);
  check(!/roster/.test(await page.$eval('#ask-text', (e) => e.textContent)),
        'rosters: a recording that brings its roster asks for none');
  await clickChoice(page, 'Go on with it');
  const same = await waitForPicture(page, nativeRun([...args, '-lthree.dat', '--keys=' + keys], null, [three]).shot, 20);
  const put = await page.evaluate(() => ['/etc/x.dat', '/kavotia/some'].filter((p) => FS.analyzePath(p).exists));
  check(same === 0 && put.length === 0,
        'rosters: its own roster played (' + same + ' pixels differ), no file put for it (' + put.join(', ') + ')');
  noErrors(errors, 'rosters');
  await context.close();
}

// Stored games the page did not write, under the name of the one game the
// page kept before it kept a list, and under a name of the list: the page
// opens, begins a new game, says the stored game is set aside, and gives
// it back as it was.
async function unreadable(browser, base) {
  const args = ['--seed=7', '-d3', '-w0'];
  const native = nativeRun([...args, '--keys=<Enter><Space><Enter>', '--record=g.rec']);
  const rec = fs.readFileSync(path.join(native.dir, 'g.rec'), 'latin1');
  const J = JSON.stringify;
  const cases = [
    ['bad base64', 'kavotia.game', J({ recording: rec, files: { '/kavotia/kavotia.dat': '*not base64*' } })],
    ['a string', 'kavotia.game', J('kavotia recording 3')],
    ['files a string', 'kavotia.game', J({ recording: rec, files: 'QUJD' })],
    ['__proto__', 'kavotia.game', '{"recording": ' + J(rec) + ', "files": {"__proto__": "QUJD"}}'],
    ['saved toString', 'kavotia.game', J({ recording: rec, saved: { toString: 1 } })],
    ['no JSON', 'kavotia.game', '{"recording": '],
    ['a recording a number', 'kavotia.game.x', J({ recording: 7 })],
    ['files in a folder of their own', 'kavotia.game.y', J({ recording: rec, files: { '/tmp': 'QUJD' } })],
  ];
  for (const [what, name, stored] of cases) {
    const context = await browser.createBrowserContext();
    const errors = [];
    const page = await open(context, base + '?seed=7&days=3&wait=0', DESK, errors);
    await waitForPicture(page, nativeShot([...args, '--keys=']), 10);
    await page.evaluate((n, s) => localStorage.setItem(n, s), name, stored);
    await page.reload({ waitUntil: 'domcontentloaded' });
    const begun = await waitForPicture(page, nativeShot([...args, '--keys=']), 10);
    const said = await text(page, 'status');
    if (what === 'bad base64') await shot(page, 'unreadable');
    const downloaded = await downloads(page, context);
    await page.click('#kept-games').catch(() => null);
    await askShown(page, 5);
    const rows = await page.$$eval('#ask-list li', (li) => li.map((l) => l.textContent));
    if (what === 'bad base64') await shot(page, 'unreadable-list');
    await clickChoice(page, 'Download');
    const back = ((await downloaded('.json')) || {}).text;
    check(begun === 0 && said === 'A kept game the page cannot read was set aside: Kept games… downloads it.' &&
          rows.length === 1 && /set aside/.test(rows[0]) && back === stored && errors.length === 0,
          'unreadable: ' + what + ': a new game begins, "' + said + '", and the stored game downloads as it was' +
          (errors.length ? ' (' + errors[0] + ')' : ''));
    await context.close();
  }
}

// The one game a page kept before it kept a list joins the list, and is
// offered as before.
async function oneGameKept(browser, base) {
  const args = ['--seed=7', '-d3', '-w0'];
  const keys = '<Enter><Space><Enter>';
  const native = nativeRun([...args, '--keys=' + keys, '--record=g.rec']);
  const rec = fs.readFileSync(path.join(native.dir, 'g.rec'), 'latin1');
  const context = await browser.createBrowserContext();
  const errors = [];
  const page = await open(context, base + '?seed=7&days=3&wait=0', DESK, errors);
  await waitForPicture(page, nativeShot([...args, '--keys=']), 10);
  await page.evaluate((r) => localStorage.setItem('kavotia.game', JSON.stringify({ recording: r, files: {},
                                                                                  saved: new Date().toISOString() })), rec);
  await page.reload({ waitUntil: 'domcontentloaded' });
  const offered = await askShown(page, 10) && /^A game was left unfinished/.test(await text(page, 'ask-text'));
  await page.keyboard.press('Enter');
  const wrong = await waitForPicture(page, nativeShot([...args, '--keys=' + keys]), 20);
  const games = await keptGames(page);
  check(offered && wrong === 0 && games.length === 1 && games[0].recording.startsWith(rec.trimEnd()) &&
        await page.evaluate(() => localStorage.getItem('kavotia.game') === null),
        'one game: the game an earlier page kept is offered, goes on, and is kept in the list (' + wrong + ' pixels differ)');
  noErrors(errors, 'one game');
  await context.close();
}

// The page's own code going wrong in a game (here the storage of its
// files): said on the page in one sentence, and New game begins afresh.
async function ownFailure(browser, base) {
  const args = ['--seed=5', '-d30'];
  const context = await browser.createBrowserContext();
  const errors = [];
  const page = await open(context, base + '?seed=5&days=30', DESK, errors);
  await waitForPicture(page, nativeShot([...args, '--keys=']), 10);
  await page.evaluate(() => { FS.readFile = () => { throw new Error('the file system failed'); }; });
  await press(page, '<Enter>');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 5000 }).catch(() => null);
  const said = await text(page, 'ended-text'), why = await text(page, 'ended-why');
  const focused = await page.evaluate(() => document.activeElement.id);
  await shot(page, 'own-failure');
  check(said === 'Something went wrong in the page, and the game stopped: New game begins a new one.' &&
        /the file system failed/.test(why) && focused === 'again',
        'failure: said on the page with New game to go on: "' + said + '" / "' + why + '"');
  await Promise.all([page.waitForNavigation({ waitUntil: 'domcontentloaded', timeout: 10000 }).catch(() => null),
                     page.keyboard.press('Enter')]);
  const fresh = await waitForPicture(page, nativeShot([...args, '--keys=']), 15);
  check(fresh === 0 && !await shown(page, 'ask') && !await shown(page, 'ended'),
        'failure: New game begins a new game at the title screen');
  await context.close();
}

// A game played to its end is not offered after a reload: a new one
// begins; and on a phone, ?pad=0 keeps the keys on the screen hidden until
// Keys is pressed.
async function finishedAndPad(browser, base) {
  const args = ['--seed=7', '-d1', '-w0'];
  const context = await browser.createBrowserContext();
  const errors = [];
  const page = await open(context, base + '?seed=7&days=1&wait=0', DESK, errors);
  await waitForPicture(page, nativeShot([...args, '--keys=']), 10);
  await press(page, '<Enter><Space><Enter>' + '<Right><Down><Enter>'.repeat(2));
  await page.waitForFunction(() => /won the election/.test(document.getElementById('ended-text').textContent),
                             { timeout: 20000 }).catch(() => null);
  const ended = await text(page, 'ended-text');
  // Another tab lists it as played to its end, not as played in this one.
  const other = await open(context, base + '?seed=7&days=1&wait=0', DESK, errors);
  await waitForPicture(other, nativeShot([...args, '--keys=']), 10);
  await other.click('#kept-games');
  await askShown(other, 5);
  const rows = await other.$$eval('#ask-list li', (li) => li.map((l) => l.textContent));
  check(rows.length === 1 && /: played to its end\.Download$/.test(rows[0]),
        'finished: another tab lists the game as played to its end: ' + JSON.stringify(rows));
  await other.close();
  await page.reload({ waitUntil: 'domcontentloaded' });
  const fresh = await waitForPicture(page, nativeShot([...args, '--keys=']), 10);
  const asked = await askShown(page, 1.5);
  check(/won the election/.test(ended) && fresh === 0 && !asked,
        'finished: after a game played to its end, a reload begins a new game with no question');

  const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const tapped = await open(context, base + '?seed=7&days=1&pad=0', phone, errors);
  await waitForPicture(tapped, nativeShot(['--seed=7', '-d1', '--keys=']), 10);
  const hidden = !await shown(tapped, 'pad');
  await tapped.click('#show-pad');
  const then = await shown(tapped, 'pad');
  check(hidden && then, 'pad: on a phone, ?pad=0 hides the keys until Keys is pressed (' + hidden + ', ' + then + ')');
  noErrors(errors, 'finished and pad');
  await context.close();
}

const PARTS = { twoTabs, newest20, refused, rosterPlaces, unreadable, oneGameKept, ownFailure, finishedAndPad };
support.runInBrowser(SITE, async (browser, base) => {
  for (const [name, part] of Object.entries(PARTS))
    if (!process.env.KEPT_ONLY || process.env.KEPT_ONLY === name) await part(browser, base);
});
