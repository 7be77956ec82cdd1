// The page for every player, in Debian's Chromium: messages held until a
// key the game never gets, the keyboard (game keys only while the game has
// the focus, Tab to the bar and back, the page's dialogs on Enter and
// Space, the browser's own shortcuts left to it), the live region and the
// messages panel against what the native --display=text writes, the keys
// on the screen tapped on a phone of 390 x 844 with the canvas checked
// against the native screenshot after every step, a game kept across a
// reload and played on to the same report and recording as the native
// game, native recordings watched and gone on with, a roster the game
// cannot use, and the Help.
//
//   node players_test.js SITE_DIR KAVOTIA_BIN DATA_DIR ROSTERS_DIR
'use strict';

const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const support = require('./support');
const { check, nativeRun, nativeShot, waitForPicture } = support;

const [SITE, KAVOTIA, DATA, ROSTERS] = process.argv.slice(2);
support.setUp(KAVOTIA, DATA);

// ---- key scripts ----

const NAMED = { Enter: 'Enter', Space: 'Space', Esc: 'Escape', BS: 'Backspace', Up: 'ArrowUp',
                Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight' };

// The keys of a key script as KeyboardEvent.code names.
function codesOf(script) {
  const codes = [];
  for (const m of script.matchAll(/<([A-Za-z]+)>|([0-9])|([a-zA-Z])/g)) {
    if (m[1]) codes.push(NAMED[m[1]]);
    else if (m[2]) codes.push('Digit' + m[2]);
    else codes.push('Key' + m[3].toUpperCase());
  }
  return codes;
}

// The keys of a key script one by one, each in the script's notation.
function tokensOf(script) { return script.match(/<[A-Za-z]+>|./g) || []; }

// The keys a recording holds, as a key script (the line of the files the
// game read is none).
function recordedKeys(text) {
  const lines = text.split('\n');
  return lines.slice(lines.indexOf('keys') + 1)
    .filter((l) => l !== '' && l !== '<end>' && l !== '<quit>' && !/^<data /.test(l)).join('');
}

// A recording but for the folder the game was played in: the page's is
// its own.
function elsewhere(recording) { return recording.replace(/^folder .*$/m, 'folder'); }
// A recording as the version before wrote it: no roster inside.
function versionBefore(recording) {
  return recording.replace(/^kavotia recording 4\n/, 'kavotia recording 3\n').replace(/^roster .*\n/m, '');
}

// ---- what the game says ----

// What the native game says with these arguments, as --display=text writes
// it, once it waits for a key after the key script: its standard input
// kept open until it has been quiet for a while.
function nativeSaid(args) {
  const dir = support.tempDir();
  for (const f of ['kavotia.dat', 'kavotia.cg2']) fs.copyFileSync(path.join(DATA, f), path.join(dir, f));
  return new Promise((resolve) => {
    const game = spawn(KAVOTIA, ['--display=text', ...args], { cwd: dir, stdio: ['pipe', 'pipe', 'ignore'] });
    let text = '', quiet = null;
    const settle = () => {
      clearTimeout(quiet);
      quiet = setTimeout(() => game.kill(), 2000);
    };
    game.stdout.on('data', (d) => { text += d; settle(); });
    game.on('exit', () => resolve(text));
    settle();
  });
}

// ---- the page ----

const openPage = support.openPage;

const focused = (page) => page.evaluate(() => {
  const f = document.activeElement;
  return f ? (f.id || f.tagName) : '';
});

async function pressAll(page, codes) {
  for (const c of codes) await page.keyboard.press(c);
}

// Plays a key script one key at a time, each once the picture shows what
// the native game shows after it.
async function playSlowly(page, args, done, script) {
  let keys = done;
  for (const token of tokensOf(script)) {
    keys += token;
    await pressAll(page, codesOf(token));
    const wrong = await waitForPicture(page, nativeShot([...args, '--keys=' + keys]), 20);
    if (wrong !== 0) return { keys, wrong };
  }
  return { keys, wrong: 0 };
}

async function keyboard(browser, base) {
  const seed = ['--seed=5', '-d30'];
  const { context, page } = await openPage(browser, base + '?seed=5&days=30', { width: 1280, height: 1000 });
  check(await waitForPicture(page, nativeShot([...seed, '--keys=']), 10) === 0, 'keyboard: the title screen');
  check(await focused(page) === 'game', 'keyboard: the game has the focus when the page opens');

  // Tab leaves the game for the bar, whose keys are not the game's.
  await page.keyboard.press('Tab');
  check(await focused(page) === 'new-game', 'keyboard: Tab goes from the game to the bar\'s first control');
  await page.keyboard.press('ArrowDown');
  await new Promise((r) => setTimeout(r, 400));
  check(await waitForPicture(page, nativeShot([...seed, '--keys=']), 1) === 0,
        'keyboard: a key pressed in the bar does not reach the game');
  // From the bar's last control Tab comes back to the game, and Shift+Tab
  // from the game goes to that last control.
  const last = await page.evaluate(() => {
    const all = Array.from(document.querySelectorAll('#bar button, #bar select, #bar summary'))
      .filter((el) => !el.hidden && el.offsetParent !== null && el.tabIndex >= 0);
    all[all.length - 1].focus();
    return all[all.length - 1].id;
  });
  await page.keyboard.press('Tab');
  check(await focused(page) === 'game', 'keyboard: Tab from the bar\'s last control comes back to the game');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  check(await focused(page) === last, 'keyboard: Shift+Tab goes from the game to the bar\'s last control (' +
        await focused(page) + ')');

  // Every control of the bar is one that takes the focus.
  const controls = await page.evaluate(() => {
    const out = [];
    for (const id of ['new-game', 'load-roster', 'open-game', 'download-game', 'screenshot', 'fullscreen',
                      'palette', 'show-messages', 'show-pad', 'show-help']) {
      const el = document.getElementById(id);
      el.focus();
      out.push(id + ':' + el.tagName + ':' + (document.activeElement === el));
    }
    return out;
  });
  const unfocusable = controls.filter((c) => !/:(BUTTON|SELECT):true$/.test(c));
  check(unfocusable.length === 0, 'keyboard: every control of the bar is a button or a list that takes the focus' +
        (unfocusable.length ? ' (' + unfocusable.join(', ') + ')' : ''));

  // The browser's own shortcuts are left to it while the game has the focus;
  // a key of the game is not.
  await page.focus('#game');
  const shortcuts = [['KeyR', true], ['F5', false], ['KeyL', true], ['KeyF', true], ['Equal', true],
                     ['Minus', true], ['Digit0', true], ['NumpadAdd', true], ['ShiftLeft', false, true]];
  const taken = await page.evaluate((cases) => cases.map(([code, ctrl, game]) => {
    const e = new KeyboardEvent('keydown', { code: code, ctrlKey: ctrl, shiftKey: code === 'ShiftLeft',
                                             bubbles: true, cancelable: true });
    document.getElementById('game').dispatchEvent(e);
    return [code, ctrl, !!game, e.defaultPrevented];
  }), shortcuts);
  const wrong = taken.filter(([, , game, prevented]) => game !== prevented);
  check(wrong.length === 0, 'keyboard: Ctrl+R, F5, Ctrl+L, Ctrl+F and Ctrl+plus, minus and 0 are the browser\'s' +
        (wrong.length ? ' (not: ' + wrong.map((w) => (w[1] ? 'Ctrl+' : '') + w[0]).join(', ') + ')' : ''));

  // The end dialog answers Enter and Space.
  const quit = await playSlowly(page, seed, '', '<Enter><Space><Enter><Esc>');
  check(quit.wrong === 0, 'keyboard: the quit question as in the native game');
  await page.keyboard.press('KeyY');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 5000 }).catch(() => null);
  check(await focused(page) === 'again', 'keyboard: the end dialog\'s New game has the focus');
  // A game quit can be gone on with from the end dialog: back to the question.
  check(await page.$eval('#continue-game', (e) => !e.hidden), 'saves: the end dialog offers to go on with the game quit');
  await page.click('#continue-game');
  check(await waitForPicture(page, nativeShot([...seed, '--keys=<Enter><Space><Enter><Esc>']), 10) === 0,
        'saves: going on with the game quit comes back to the quit question');
  await page.keyboard.press('KeyY');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 5000 }).catch(() => null);
  await page.keyboard.press('Enter');
  check(await waitForPicture(page, nativeShot([...seed, '--keys=']), 5) === 0,
        'keyboard: Enter on the end dialog\'s New game starts a new game');
  check(await focused(page) === 'game', 'keyboard: the new game has the focus');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 5000 }).catch(() => null);
  const left = await page.$eval('#ended-text', (e) => e.textContent);
  check(/left at the start screen/.test(left), 'keyboard: Esc on the start screen ends the game: "' + left + '"');
  await page.keyboard.press('Space');
  check(await waitForPicture(page, nativeShot([...seed, '--keys=']), 5) === 0,
        'keyboard: Space on the end dialog\'s New game starts a new game');

  // A played turn: the live region says what the game said at the last
  // wait, and the messages panel what it said at each, as --display=text
  // writes it.
  const turn = '<Enter><Space><Enter><Right><Down><Enter>';
  const played = await playSlowly(page, seed, '', turn);
  check(played.wrong === 0, 'transcript: a turn of rest played as in the native game');
  const native = (await nativeSaid([...seed, '-w1', '--keys=' + turn])).replace(/\n$/, '');
  const heard = await page.evaluate(() => [document.getElementById('spoken').getAttribute('aria-live'),
                                           document.getElementById('spoken').textContent,
                                           Array.from(document.querySelectorAll('#messages-list li'))
                                             .map((li) => li.textContent).join('\n')]);
  check(heard[0] === 'polite' && heard[1] !== '' && native.endsWith('\n' + heard[1]),
        'transcript: the polite live region says what the game said last:\n' + heard[1]);
  check(heard[2].length > 200 && native.endsWith(heard[2]),
        'transcript: the messages say what --display=text writes (' + heard[2].length + ' characters of ' +
        native.length + ')');
  await page.click('#show-messages');
  const panel = await page.evaluate(() => [document.getElementById('messages').hidden,
                                           document.getElementById('show-messages').getAttribute('aria-expanded'),
                                           document.getElementById('messages-list').lastElementChild.textContent,
                                           document.getElementById('messages-list').childElementCount]);
  check(!panel[0] && panel[1] === 'true' && panel[2] === heard[1] && panel[3] > 1,
        'transcript: the messages panel shows the last messages (' + panel[3] + '), the latest last');
  await page.click('#show-messages');
  check(await page.$eval('#messages', (e) => e.hidden), 'transcript: the messages panel is toggled from the bar');

  // Help: how to play, over the game; Esc gives the game back its keys.
  await page.click('#show-help');
  const help = await page.evaluate(() => [document.getElementById('help').hidden,
                                          document.querySelectorAll('#help-text h1, #help-text h2').length,
                                          document.getElementById('help-text').textContent.length]);
  check(!help[0] && help[1] > 0 && help[2] > 500, 'help: how to play is shown (' + help[2] + ' characters)');
  await page.keyboard.press('Escape');
  check(await page.$eval('#help', (e) => e.hidden) && await focused(page) === 'game',
        'help: Esc closes it and the game has the focus again');
  await context.close();
}

async function touch(browser, base) {
  const seed = ['--seed=5', '-d30'];
  const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const { context, page } = await openPage(browser, base + '?seed=5&days=30', phone);
  check(await waitForPicture(page, nativeShot([...seed, '--keys=']), 10) === 0, 'touch: the title screen');
  const look = async () => page.evaluate(() => {
    const box = (el) => { const r = el.getBoundingClientRect(); return { l: r.left, r: r.right, t: r.top, b: r.bottom }; };
    const keys = Array.from(document.querySelectorAll('#pad button'));
    return { shown: !document.getElementById('pad').hidden, canvas: box(document.getElementById('game')),
             move: box(document.querySelector('#pad .move')), type: box(document.querySelector('#pad .type')),
             smallest: Math.min(...keys.map((k) => Math.min(k.offsetWidth, k.offsetHeight))),
             codes: Array.from(new Set(keys.map((k) => k.dataset.code))).sort().join(' '),
             width: innerWidth, height: innerHeight };
  });
  let l = await look();
  check(l.shown, 'touch: the keys show on a phone');
  check(l.codes === 'ArrowDown ArrowLeft ArrowRight ArrowUp Backspace Digit0 Digit1 Digit2 Digit3 Digit4 Digit5 ' +
        'Digit6 Digit7 Digit8 Digit9 Enter Escape KeyN KeyY Space', 'touch: the keys are those the game needs: ' + l.codes);
  check(l.smallest >= 44, 'touch: every key is at least 44 pixels across (' + l.smallest + ')');
  check(l.canvas.r - l.canvas.l >= l.width - 2 && l.move.t >= l.canvas.b - 1 && l.type.t >= l.canvas.b - 1 &&
        l.move.b <= l.height + 1 && l.type.b <= l.height + 1,
        'touch: upright, the picture takes the whole width and the keys are below it: ' + JSON.stringify(l));

  await support.playFirstSteps(page, seed, (code) => page.tap('#pad [data-code="' + code + '"]'), 'touch: ');
  await page.tap('#pad [data-code="KeyY"]');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 5000 }).catch(() => null);
  const said = await page.$eval('#ended-text', (e) => e.textContent);
  check(/quit the campaign on day 2 of 30/.test(said), 'touch: Y tapped ends the game: "' + said + '"');

  await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await new Promise((r) => setTimeout(r, 300));
  l = await look();
  const across = l.canvas.r - l.canvas.l, down = l.canvas.b - l.canvas.t;
  check(l.move.r <= l.canvas.l + 1 && l.type.l >= l.canvas.r - 1 && l.smallest >= 44 && down >= 0.75 * l.height,
        'touch: lying, the keys are at the sides of a picture ' + across + ' x ' + down + ': ' + JSON.stringify(l));
  await context.close();
}

async function saves(browser, base) {
  // The whole game, natively: its keys, its recording and its report.
  const args = ['--seed=7', '-d3', '-w0'];
  const whole = nativeRun([...args, '--keys=<Enter><Space><Enter>' + '<Right><Down><Enter>'.repeat(5),
                           '--record=game.rec', '--report=report.json']);
  const recording = fs.readFileSync(path.join(whole.dir, 'game.rec'), 'latin1');
  const report = JSON.parse(fs.readFileSync(path.join(whole.dir, 'report.json'), 'utf8'));
  const tokens = tokensOf(recordedKeys(recording));
  const before = tokens.slice(0, 9).join(''), after = tokens.slice(9).join('');

  const { context, page } = await openPage(browser, base + '?seed=7&days=3&wait=0', { width: 1280, height: 1000 });
  check(await waitForPicture(page, nativeShot([...args, '--keys=']), 10) === 0, 'saves: the title screen');
  const first = await playSlowly(page, args, '', before);
  check(first.wrong === 0, 'saves: the campaign played to day 2 as in the native game');
  await page.reload({ waitUntil: 'domcontentloaded' });
  await page.waitForSelector('#ask:not([hidden])', { timeout: 10000 }).catch(() => null);
  const offer = await page.evaluate(() => [document.getElementById('ask-text').textContent,
                                           document.activeElement.textContent]);
  check(/unfinished/.test(offer[0]) && offer[1] === 'Go on with it',
        'saves: after a reload the page offers to go on: "' + offer.join('" / "') + '"');
  await page.keyboard.press('Enter');
  const resumed = await waitForPicture(page, nativeShot([...args, '--keys=' + before]), 20);
  check(resumed === 0, 'saves: Enter goes on with the game where it was left (' + resumed + ' pixels differ)');
  await pressAll(page, codesOf(after));
  await page.waitForSelector('#ended:not([hidden])', { timeout: 20000 }).catch(() => null);
  const end = (await page.evaluate(() => [document.getElementById('ended-text').textContent,
                                          FS.readFile('/kavotia/report.json', { encoding: 'utf8' })]))
    .concat([(await support.keptGames(page))[0].recording]);
  check(/won the election/.test(end[0]), 'saves: the game goes on to its end: "' + end[0] + '"');
  check(JSON.stringify(JSON.parse(end[1])) === JSON.stringify(report),
        'saves: the report is the native game\'s played through');
  check(elsewhere(end[2]) === elsewhere(recording) && /^folder "\/kavotia"$/m.test(end[2]),
        'saves: the recording kept in the browser is the native game\'s, played in the page\'s folder:\n' + end[2]);

  // The recording downloaded is the one kept.
  const folder = support.tempDir();
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder,
                                                       browserContextId: context.id });
  await page.click('#download-game');
  let got = [];
  for (let i = 0; i < 50 && !(got = fs.readdirSync(folder).filter((f) => /\.rec$/.test(f))).length; ++i)
    await new Promise((r) => setTimeout(r, 100));
  check(got.length === 1 && fs.readFileSync(path.join(folder, got[0]), 'latin1') === end[2],
        'saves: the game downloads as its recording (' + got.join(', ') + ')');

  // The native game's recording, opened: played to its end, it can only be
  // watched, to the same report; the game kept is still the page's.
  await page.focus('#game');
  await (await page.$('#open-file')).uploadFile(path.join(whole.dir, 'game.rec'));
  await page.waitForSelector('#ask:not([hidden])', { timeout: 5000 }).catch(() => null);
  const choices = await page.$$eval('#ask-buttons button', (bs) => bs.map((b) => b.textContent).join(', '));
  check(choices === 'Watch it, Cancel', 'saves: a game played to its end is there to watch (' + choices + ')');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('ended').hidden &&
                             /won the election/.test(document.getElementById('ended-text').textContent),
                             { timeout: 20000 }).catch(() => null);
  const watched = [await page.evaluate(() => FS.readFile('/kavotia/report.json', { encoding: 'utf8' })),
                   (await support.keptGames(page))[0].recording];
  check(JSON.stringify(JSON.parse(watched[0])) === JSON.stringify(report) && watched[1] === end[2],
        'saves: the recording watched comes to the native game\'s report, and the game kept stays');

  // A recording of the native program with a roster of its own brings
  // it: replayed natively in an empty folder and watched in the page, it
  // comes to the report of the game played, with no question.
  const three = path.join(ROSTERS, 'three.dat');
  const other = ['--seed=31', '-lthree.dat', '-d6', '-w0'];
  const played = nativeRun([...other, '--keys=<Enter><Enter>abc', '--record=own.rec', '--report=own.json'], null,
                           [three]);
  const empty = support.tempDir();
  fs.copyFileSync(path.join(played.dir, 'own.rec'), path.join(empty, 'own.rec'));
  fs.rmSync(played.dir, { recursive: true, force: true });
  const alone = spawnSync(KAVOTIA, ['--display=none', '--replay=own.rec', '--report=own.json'],
                          { cwd: empty, stdio: ['ignore', 'ignore', 'pipe'], encoding: 'utf8' });
  const ownReport = fs.readFileSync(path.join(empty, 'own.json'), 'utf8');
  await page.focus('#game');
  await (await page.$('#open-file')).uploadFile(path.join(empty, 'own.rec'));
  await page.waitForSelector('#ask:not([hidden])', { timeout: 5000 }).catch(() => null);
  const ownChoices = await page.$$eval('#ask-buttons button', (bs) => bs.map((b) => b.textContent).join(', '));
  check(alone.status === 0 && ownChoices === 'Watch it, Cancel',
        'saves: a recording that brings its roster replays alone natively (' + alone.stderr + ') and asks nothing in the page (' +
        ownChoices + ')');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('ended').hidden &&
                             /won the election/.test(document.getElementById('ended-text').textContent),
                             { timeout: 20000 }).catch(() => null);
  const ownWatched = await page.evaluate(() => FS.readFile('/kavotia/report.json', { encoding: 'utf8' }));
  check(JSON.stringify(JSON.parse(ownWatched)) === JSON.stringify(JSON.parse(ownReport)),
        'saves: the recording with its roster comes to the same report natively in an empty folder and in the page');
  check(!await page.evaluate(() => FS.analyzePath('/kavotia/three.dat').exists),
        'saves: the roster inside the recording is put in no file of the page');

  // A recording of the version before, with a roster of its own, opened:
  // the page asks for the roster, then goes on with the game.
  const partKeys = '<Enter><Space><Down><Space><Enter><Enter><Right><Down><Enter>';
  const native = nativeRun([...other, '--keys=' + partKeys, '--record=other.rec'], null, [three]);
  fs.writeFileSync(path.join(native.dir, 'other.rec'),
                   versionBefore(fs.readFileSync(path.join(native.dir, 'other.rec'), 'latin1')), 'latin1');
  await page.focus('#game');
  await (await page.$('#open-file')).uploadFile(path.join(native.dir, 'other.rec'));
  await page.waitForFunction(() => /three\.dat/.test(document.getElementById('ask-text').textContent),
                             { timeout: 5000 }).catch(() => null);
  check(/roster "three\.dat"/.test(await page.$eval('#ask-text', (e) => e.textContent)),
        'saves: a recording with a roster of its own asks for it');
  await (await page.$('#open-roster')).uploadFile(three);
  await page.waitForFunction(() => /Go on with it/.test(document.getElementById('ask-buttons').textContent),
                             { timeout: 5000 }).catch(() => null);
  await page.evaluate(() => Array.from(document.querySelectorAll('#ask-buttons button'))
    .find((b) => b.textContent === 'Go on with it').click());
  const shot = nativeRun([...other, '--keys=' + partKeys], null, [three]).shot;
  const wrongOther = await waitForPicture(page, shot, 20);
  check(wrongOther === 0, 'saves: the native recording goes on where it was left (' + wrongOther + ' pixels differ)');

  // A recording that names no roster but read another than the built-in
  // one (its hash says so): the page asks for it too; Esc says no.
  const renamed = nativeRun(['--seed=31', '--keys=<Enter>', '--record=renamed.rec'], three);
  fs.writeFileSync(path.join(renamed.dir, 'renamed.rec'),
                   versionBefore(fs.readFileSync(path.join(renamed.dir, 'renamed.rec'), 'latin1')), 'latin1');
  await page.focus('#game');
  await (await page.$('#open-file')).uploadFile(path.join(renamed.dir, 'renamed.rec'));
  await page.waitForSelector('#ask:not([hidden])', { timeout: 5000 }).catch(() => null);
  const asked = await page.$eval('#ask-text', (e) => e.textContent);
  await page.keyboard.press('Escape');
  check(/roster "kavotia\.dat", which the page does not have/.test(asked) &&
        await page.$eval('#ask', (e) => e.hidden), 'saves: a recording of another kavotia.dat asks for it: "' + asked + '"');

  // A recording whose roster would stand over the page's own pictures is
  // not opened.
  const over = nativeRun(['--seed=1', '-lsome/../kavotia.cg2', '--keys=<Enter>', '--record=over.rec']);
  await (await page.$('#open-file')).uploadFile(path.join(over.dir, 'over.rec'));
  await page.waitForFunction(() => /cannot put in its place/.test(document.getElementById('status').textContent),
                             { timeout: 5000 }).catch(() => null);
  check(/cannot put in its place/.test(await page.$eval('#status', (e) => e.textContent)) &&
        await page.$eval('#ask', (e) => e.hidden), 'saves: a roster named over the page\'s pictures is refused');

  // A roster the game cannot use: the page says the program's own line.
  await (await page.$('#roster')).uploadFile(path.join(ROSTERS, 'broken.dat'));
  await page.waitForFunction(() => /loaded/.test(document.getElementById('status').textContent));
  await page.click('#new-game');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 10000 }).catch(() => null);
  const broken = nativeRun(['--seed=7', '--keys=<Enter>'], path.join(ROSTERS, 'broken.dat'));
  const lines = broken.stderr.split('\n').filter((l) => /^kavotia/.test(l) && !/no more keys/.test(l)).join('\n');
  const told = await page.evaluate(() => [document.getElementById('ended-text').textContent,
                                          document.getElementById('ended-why').textContent]);
  check(/roster could not be used/.test(told[0]) && told[1] === lines,
        'roster: the page says what the program says of the roster: "' + told.join('" / "') + '"');
  await context.close();
}

// What the page says in its live region for a listener's key, once its
// Messages have a new line; null when nothing new is said.
async function listenerAnswer(page, code) {
  const count = await page.$$eval('#messages-list li', (l) => l.length);
  await page.keyboard.press(code);
  const grew = await page.waitForFunction((n) => document.querySelectorAll('#messages-list li').length > n,
                                          { timeout: 5000 }, count).then(() => true, () => false);
  return grew ? page.$eval('#spoken', (e) => e.textContent) : null;
}

// Messages held (hold=1: those a person reads; hold=all: every one): each
// message pause held lasts until a key, which the game never gets; the
// game's screens and its recording are those of the native game played
// without those keys. The keys that went on, counted.
async function hold(browser, base, which) {
  const args = ['--seed=5', '-d30'];
  const { context, page } = await openPage(browser, base + '?seed=5&days=30&hold=' + which, { width: 1280, height: 1000 });
  check(await waitForPicture(page, nativeShot([...args, '--keys=']), 10) === 0, 'hold=' + which + ': the title screen');
  const heldNow = () => page.$eval('#hold-sign', (e) => !e.hidden);
  let keys = '', wentOn = 0, stayed = null, wrong = 0;
  for (const token of tokensOf('<Enter><Space><Enter><Right><Down><Enter>')) {
    keys += token;
    await pressAll(page, codesOf(token));
    const expected = nativeShot([...args, '--keys=' + keys]);
    const end = Date.now() + 20000;
    while (Date.now() < end) {
      if (await heldNow()) {
        // The first message held stays far longer than its pause would.
        if (stayed === null) {
          const before = await support.canvasBits(page);
          await new Promise((r) => setTimeout(r, 1500));
          stayed = await heldNow() && support.differing(before, await support.canvasBits(page)) === 0;
          // The listener's keys under it: answered at once, the message
          // still held, the game given nothing (the screens below).
          const screen = await listenerAnswer(page, 'F4');
          const answers = { F8: await listenerAnswer(page, 'F8'), F4: screen, F2: await listenerAnswer(page, 'F2') };
          const wanted = { F8: /^Day 1 of 30\n[A-Za-z]+: Money \d+, /, F4: /^== 1\. day ==\n/, F2: /^== 1\. day ==\n/ };
          for (const code of Object.keys(wanted))
            check(answers[code] !== null && wanted[code].test(answers[code]) && await heldNow(),
                  'hold=' + which + ': ' + code + ' under a held message is answered and the message stays held: ' +
                  JSON.stringify(answers[code]));
          check(answers.F2 === screen, 'hold=' + which + ': F2 under a held message says the message held again');
        }
        // Down would move the choice of a turn, were it the game's.
        await page.keyboard.press('ArrowDown');
        ++wentOn;
        continue;
      }
      wrong = support.differing(await support.canvasBits(page), expected);
      if (wrong === 0) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    if (wrong !== 0) break;
  }
  check(stayed === true, 'hold=' + which + ': a message stays until a key, the bar saying so');
  check(wentOn > 0 && wrong === 0, 'hold=' + which + ': ' + wentOn + ' key(s) went on, none given to the game (' + wrong +
        ' pixels differ from the native game without them after ' + keys + ')');
  // The page gives the game its Wait always.
  const recording = nativeRun([...args, '-w1', '--keys=' + keys, '--record=game.rec']);
  const kept = (await support.keptGames(page))[0].recording;
  // The native run has ended (its last line closed); the page's goes on.
  const native = fs.readFileSync(path.join(recording.dir, 'game.rec'), 'latin1').replace(/\n$/, '');
  check(elsewhere(kept) === elsewhere(native),
        'hold=' + which + ': the recording is the native game\'s, without the keys that went on: ' + JSON.stringify(kept) + ' / ' + JSON.stringify(native));
  await context.close();
  return wentOn;
}

// The listener's keys at a person's turn: F8, F4 and F2 answered in the
// live region and the messages, F1 the page's Help; the game never gets
// them, on its picture or in its recording.
async function listener(browser, base) {
  const args = ['--seed=5', '-d30'];
  const { context, page } = await openPage(browser, base + '?seed=5&days=30', { width: 1280, height: 1000 });
  check(await waitForPicture(page, nativeShot([...args, '--keys=']), 10) === 0, 'listener: the title screen');
  const turn = await playSlowly(page, args, '', '<Enter><Space><Enter>');
  check(turn.wrong === 0, 'listener: a person\'s turn as in the native game');
  const answered = (code) => listenerAnswer(page, code);
  const status = await answered('F8');
  check(/^Day 1 of 30\n[A-Za-z]+: Money \d+, Stamina 100, Campaigners 0, Cars 0, Posters 0$/.test(status),
        'listener: F8 says the day and the person\'s figures: ' + JSON.stringify(status));
  const screen = await answered('F4');
  check(/^== 1\. day ==\n/.test(screen) && /\n> Information\n/.test(screen) && /\nStamina 100$/.test(screen),
        'listener: F4 says the whole screen: ' + JSON.stringify(screen));
  check(await answered('F2') === screen, 'listener: F2 says the last message, the turn\'s screen');
  await page.keyboard.press('F1');
  check(await page.$eval('#help', (e) => !e.hidden), 'listener: F1 shows the page\'s Help');
  await page.click('#help-close');
  check(await waitForPicture(page, nativeShot([...args, '--keys=<Enter><Space><Enter>']), 5) === 0,
        'listener: the picture is the game\'s without the keys');
  const rest = await playSlowly(page, args, '<Enter><Space><Enter>', '<Right><Down><Enter>');
  check(rest.wrong === 0, 'listener: the game goes on as the native game without the keys');
  const recording = nativeRun([...args, '-w1', '--keys=' + rest.keys, '--record=game.rec']);
  const kept = (await support.keptGames(page))[0].recording;
  const native = fs.readFileSync(path.join(recording.dir, 'game.rec'), 'latin1').replace(/\n$/, '');
  check(elsewhere(kept) === elsewhere(native), 'listener: the recording holds none of the keys: ' +
        JSON.stringify(kept) + ' / ' + JSON.stringify(native));
  await context.close();
}

support.runInBrowser(SITE, async (browser, base) => {
  await listener(browser, base);
  // A person's rest on the first day, then the seven computer candidates' turns.
  const persons = await hold(browser, base, '1'), all = await hold(browser, base, 'all');
  check(all >= persons + 7, 'hold: the computer\'s turns pass at the game\'s pace (' + persons +
        ' key(s) went on), and are held with hold=all (' + all + ')');
  await keyboard(browser, base);
  await touch(browser, base);
  await saves(browser, base);
});
