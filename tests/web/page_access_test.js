// The page for every eye and hand, in Debian's Chromium: the dialogs
// (Help, the Options, a question) keep the focus and their Esc never
// reaches the game, at the start screen and at a turn, and give the focus
// back when they close; the Options close when left and when a game
// begins; the picture grows as the page is zoomed in; on a phone the
// picture fills the width, its text large enough to read, and the bar's
// controls are large enough for a finger; the game's focus ring stands
// out from the black around it; and the page asks kavotia-server for its
// rosters only when that server marked the page it served.
//
//   node page_access_test.js SERVER_BIN SITE_DIR KAVOTIA_BIN DATA_DIR
'use strict';

const support = require('./support');
const { check, nativeShot, waitForPicture, tempDir, startListening } = support;

const [SERVER, SITE, KAVOTIA, DATA] = process.argv.slice(2);
support.setUp(KAVOTIA, DATA);

const DESK = { width: 1280, height: 800, deviceScaleFactor: 1 };
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

const openPage = support.openPage;

const focused = (page) => page.evaluate(() => {
  const f = document.activeElement;
  return f ? (f.id || f.tagName) : '';
});

// Where the focus is: the id of the dialog holding it, else of the element.
const focusIn = (page, box) => page.evaluate((selector) => {
  const f = document.activeElement;
  return !!f && f !== document.body && document.querySelector(selector).contains(f);
}, box);

// ---- the dialogs ----

// Each dialog, how it is opened and how to see it shown.
const DIALOGS = [
  { name: 'Help', box: '#help', shown: () => !document.getElementById('help').hidden, click: '#show-help' },
  { name: 'the Options', box: '#bar details', shown: () => document.querySelector('#bar details').open,
    click: '#bar summary' },
];

async function open(page, d, how) {
  if (how === 'click') {
    await page.click(d.click);
  } else {
    // From the keyboard: the control reached from the game, then Enter.
    await page.evaluate((selector) => document.querySelector(selector).focus(), d.click);
    await page.keyboard.press('Enter');
  }
  return page.evaluate(d.shown);
}

// At the start screen and at a turn: each dialog opened by a click and
// from the keyboard, Tab and Shift+Tab going round in it, then Esc. The
// dialog closes, the game has the focus again and shows what it showed:
// the Esc was not its (at the start screen it would have ended the game,
// at a turn asked whether to quit).
async function escapeStaysInDialogs(browser, base) {
  const args = ['--seed=5', '-d30'];
  const places = [['the start screen', '', []], ['a turn', '<Enter><Space><Enter>', ['Enter', 'Space', 'Enter']]];
  for (const [where, script, codes] of places) {
    const { context, page } = await openPage(browser, base + '?seed=5&days=30', DESK);
    const expected = nativeShot([...args, '--keys=' + script]);
    check(await waitForPicture(page, nativeShot([...args, '--keys=']), 10) === 0, 'dialogs: the title screen');
    for (const code of codes) await page.keyboard.press(code);
    check(await waitForPicture(page, expected, 20) === 0, 'dialogs: ' + where + ' as in the native game');
    for (const d of DIALOGS) {
      for (const how of ['click', 'keyboard']) {
        const what = 'dialogs: ' + d.name + ' at ' + where + ', opened by ' + how + ': ';
        await page.focus('#game');
        check(await open(page, d, how), what + 'it opens');
        // Tab and Shift+Tab go round the dialog's controls, never out.
        let out = [];
        for (const step of ['Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Shift', 'Shift', 'Shift', 'Shift']) {
          if (step === 'Shift') {
            await page.keyboard.down('Shift');
            await page.keyboard.press('Tab');
            await page.keyboard.up('Shift');
          } else {
            await page.keyboard.press('Tab');
          }
          if (!await focusIn(page, d.box)) out.push(step + ':' + await focused(page));
        }
        check(out.length === 0, what + 'Tab and Shift+Tab stay in it' + (out.length ? ' (left to ' + out.join(', ') + ')' : ''));
        await page.keyboard.press('Escape');
        await support.pause(400);
        const after = await page.evaluate((dialog) => ({
          shown: dialog === '#help' ? !document.getElementById('help').hidden : document.querySelector(dialog).open,
          ended: !document.getElementById('ended').hidden }), d.box);
        const wrong = await waitForPicture(page, expected, 1);
        check(!after.shown && !after.ended && await focused(page) === 'game' && wrong === 0,
              what + 'Esc closes it, gives the game the focus back, and the game never had it (' +
              JSON.stringify(after) + ', focus on ' + await focused(page) + ', ' + wrong + ' pixels differ)');
      }
    }
    // The game still takes its keys: Esc from the game itself is its own.
    await page.keyboard.press('Escape');
    const own = nativeShot([...args, '--keys=' + script + '<Esc>']);
    if (script === '') {
      await page.waitForSelector('#ended:not([hidden])', { timeout: 5000 }).catch(() => null);
      check(/left at the start screen/.test(await page.$eval('#ended-text', (e) => e.textContent)),
            'dialogs: at the start screen the game\'s own Esc still ends it');
    } else {
      check(await waitForPicture(page, own, 10) === 0, 'dialogs: at a turn the game\'s own Esc still asks to quit');
    }
    await context.close();
  }
}

// Help covers the page: nothing behind it takes a click or the focus; a
// question from the bar (the games kept) keeps the focus as well; the
// Options close when the pointer or the focus goes elsewhere, and when a
// new game begins.
async function dialogsKeepTheirPlace(browser, base) {
  const args = ['--seed=5', '-d30'];
  const title = nativeShot([...args, '--keys=']);
  const { context, page } = await openPage(browser, base + '?seed=5&days=30', DESK);
  check(await waitForPicture(page, title, 10) === 0, 'dialogs: the title screen');

  await page.click('#show-help');
  const below = await page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.bottom - 8 };
  });
  await page.mouse.click(below.x, below.y);
  await page.keyboard.press('ArrowDown');
  await support.pause(400);
  check(await focusIn(page, '#help') && await waitForPicture(page, title, 1) === 0,
        'dialogs: a click on the game beside Help leaves the focus in Help, and Down does not reach the game (' +
        await focused(page) + ')');
  await page.click('#help-close');
  check(await focused(page) === 'game', 'dialogs: Help closed by its button gives the game the focus back');

  // A question from the bar: Tab goes round its buttons; Esc takes the
  // last choice and the game has the focus again.
  await page.click('#kept-games');
  await page.waitForSelector('#ask:not([hidden])', { timeout: 5000 }).catch(() => null);
  let left = [];
  for (let i = 0; i < 4; ++i) {
    await page.keyboard.press('Tab');
    if (!await focusIn(page, '#ask')) left.push(await focused(page));
  }
  check(left.length === 0, 'dialogs: Tab stays in a question' + (left.length ? ' (left to ' + left.join(', ') + ')' : ''));
  await page.keyboard.press('Escape');
  check(await page.$eval('#ask', (e) => e.hidden) && await focused(page) === 'game' &&
        await waitForPicture(page, title, 1) === 0, 'dialogs: Esc closes the question, the game not told');

  // The Options, left: by a click on the game, by the focus elsewhere.
  const optionsOpen = () => page.evaluate(() => document.querySelector('#bar details').open);
  for (const [how, leave] of [['a click on the game', () => page.click('#game')],
                              ['the focus elsewhere', () => page.focus('#new-game')]]) {
    await page.click('#bar summary');
    const opened = await optionsOpen();
    await leave();
    await support.pause(100);
    check(opened && !await optionsOpen(), 'dialogs: the Options close on ' + how);
  }

  // The Options left open, then a new game from the end of this one: the
  // new game's title screen is not under them.
  await page.focus('#game');
  await page.evaluate(() => { document.querySelector('#bar details').open = true; });
  await page.keyboard.press('Escape');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 5000 }).catch(() => null);
  await page.keyboard.press('Enter');
  check(await waitForPicture(page, title, 10) === 0 && !await optionsOpen(),
        'dialogs: a new game begins with the Options closed');
  await context.close();
}

// ---- the sizes ----

// The picture's box in the page and on the screen's pixels, the text's
// height (a row of the 25), the bar's smallest control, the focus ring.
function measure(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('game');
    const r = canvas.getBoundingClientRect();
    const controls = Array.from(document.querySelectorAll('#bar button, #bar select, #bar summary, #bar .options label'))
      .filter((el) => el.getClientRects().length > 0)
      .map((el) => { const b = el.getBoundingClientRect(); return [el.id || el.textContent.trim().slice(0, 12), b.width, b.height]; });
    const small = controls.filter(([, w, h]) => w < 44 || h < 44).map(([n, w, h]) => n + ' ' + w.toFixed(0) + 'x' + h.toFixed(0));
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height,
             device: r.width * devicePixelRatio, row: r.height / 25, inner: innerWidth, innerHeight: innerHeight,
             small: small };
  });
}

// The page zoomed in (fewer CSS pixels, more screen pixels to each): the
// picture takes more of the screen's pixels than at 100 %, never fewer,
// and is in view with the focus. A window of 800 x 600, whose bar takes
// its rows only once the page has said its first words, changes its layout
// while the game plays on.
async function zoom(browser, base) {
  const title = nativeShot(['--seed=5', '--keys=']);
  let atWhole = null;
  for (const [what, window, z] of [['zoom 100 %', DESK, 1], ['zoom 200 %', DESK, 2], ['zoom 400 %', DESK, 4],
                                   ['a window of 800 x 600', { width: 800, height: 600 }, 1]]) {
    const viewport = { width: window.width / z, height: window.height / z, deviceScaleFactor: z };
    const { context, page } = await openPage(browser, base + '?seed=5', viewport);
    check(await waitForPicture(page, title, 10) === 0, what + ': the title screen');
    await support.pause(500);
    const m = await measure(page);
    if (z === 1 && window === DESK) {
      atWhole = m;
    } else if (z > 1) {
      check(m.device > atWhole.device, what + ': the picture is ' + m.device.toFixed(0) +
            ' screen pixels across, more than ' + atWhole.device.toFixed(0) + ' at 100 %');
    }
    check(m.top >= -1 && m.bottom <= m.innerHeight + 1 && m.left >= -1 && m.right <= m.inner + 1,
          what + ': the picture with the focus is in view: ' + JSON.stringify(m));
    const ended = await page.$eval('#ended', (e) => (e.hidden ? '' : e.textContent.trim()));
    check(ended === '', what + ': the game plays on' + (ended ? ' (' + ended + ')' : ''));
    await context.close();
  }
}

// A phone upright, with the keys on the screen and without them: the
// picture fills the width, a row of its text at least 9 pixels high; every
// control of the bar, and of the Options opened, at least 44 pixels each
// way.
async function phone(browser, base) {
  const title = nativeShot(['--seed=5', '--keys=']);
  for (const [what, query] of [['with the keys on the screen', ''], ['without them', '&pad=0']]) {
    const { context, page } = await openPage(browser, base + '?seed=5' + query, PHONE);
    check(await waitForPicture(page, title, 10) === 0, 'phone ' + what + ': the title screen');
    let m = await measure(page);
    check(m.width >= m.inner - 2 && m.row >= 9, 'phone ' + what + ': the picture fills the width (' +
          m.width.toFixed(0) + ' of ' + m.inner + '), its text ' + m.row.toFixed(1) + ' pixels high');
    check(m.small.length === 0, 'phone ' + what + ': the bar\'s controls are at least 44 pixels each way' +
          (m.small.length ? ' (not: ' + m.small.join(', ') + ')' : ''));
    await page.tap('#bar summary');
    m = await measure(page);
    check(m.small.length === 0, 'phone ' + what + ': the Options\' fields are at least 44 pixels each way' +
          (m.small.length ? ' (not: ' + m.small.join(', ') + ')' : ''));
    await context.close();
  }
}

// The contrast of two colours, as rgb(...) strings, by their relative
// luminance.
function contrast(a, b) {
  const lum = (css) => {
    const [r, g, bl] = css.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const c = +v / 255;
      return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

// The game's focus ring, with the game reached from the keyboard, against
// the black of the screen's area: at 100 % and zoomed in.
async function focusRing(browser, base) {
  for (const [what, viewport] of [['at 100 %', DESK], ['zoomed to 400 %', { width: 320, height: 200, deviceScaleFactor: 4 }]]) {
    const { context, page } = await openPage(browser, base + '?seed=5', viewport);
    await page.waitForFunction(() => document.activeElement === document.getElementById('game'), { timeout: 10000 });
    // To the bar and back.
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Tab');
    const ring = await page.evaluate(() => {
      const s = getComputedStyle(document.getElementById('game'));
      const shadow = s.boxShadow !== 'none' ? s.boxShadow : '';
      const colour = shadow || (s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0 ? s.outlineColor : '');
      return { colour: colour, width: shadow ? shadow : s.outlineWidth,
               background: getComputedStyle(document.getElementById('screen')).backgroundColor,
               focus: document.activeElement.id };
    });
    const ratio = ring.colour ? contrast(ring.colour, ring.background) : 0;
    check(ring.focus === 'game' && ratio >= 3, 'focus ring ' + what + ': ' + ratio.toFixed(2) + ':1 against ' +
          ring.background + ' (' + JSON.stringify(ring) + ')');
    await context.close();
  }
}

// ---- what the page asks for ----

// A site alone asks for kavotia.wasm once, from the page's own script
// that its policy lets run, and nothing of an API; the page that
// kavotia-server serves, marked as its, asks for its rosters once and
// offers to play online.
async function requests(browser, base) {
  const asked = [];
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('request', (r) => asked.push(r.url()));
  await page.evaluateOnNewDocument(() => {
    window.refused = [];
    document.addEventListener('securitypolicyviolation', (e) => refused.push(e.violatedDirective + ' ' + e.blockedURI));
  });
  await page.setViewport(DESK);
  await page.goto(base + '?seed=5', { waitUntil: 'domcontentloaded' });
  check(await waitForPicture(page, nativeShot(['--seed=5', '--keys=']), 10) === 0, 'requests: the title screen');
  await support.pause(1000);
  const api = asked.filter((u) => /\/api\//.test(u));
  check(api.length === 0, 'requests: a site alone asks nothing of an API' + (api.length ? ' (' + api.join(', ') + ')' : ''));
  const wasm = asked.filter((u) => /\/kavotia\.wasm$/.test(u));
  const refused = await page.evaluate(() => window.refused);
  check(wasm.length === 1 && refused.length === 0, 'requests: kavotia.wasm is asked for once (' + wasm.length +
        '), and the page\'s policy refuses nothing of its own (' + refused.join(', ') + ')');
  await context.close();

  const { child, port } = await startListening(SERVER, ['--address=127.0.0.1', '--port=0', '--site=' + SITE,
                                                        '--data=' + DATA, '--state=' + tempDir()], {},
                                               /listening on http:\/\/127\.0\.0\.1:(\d+)\//);
  try {
    const served = [];
    const online = await openPage(browser, 'http://127.0.0.1:' + port + '/?seed=5', DESK, served);
    await online.page.waitForFunction(() => !document.getElementById('play-online').hidden, { timeout: 10000 })
      .catch(() => null);
    const rosters = served.filter((u) => /\/api\/rosters$/.test(u));
    check(rosters.length === 1 && await online.page.$eval('#play-online', (e) => !e.hidden),
          'requests: the page kavotia-server serves asks for its rosters once (' + rosters.length +
          ') and offers to play online');
    await online.context.close();
  } finally {
    child.kill();
  }
}

support.runInBrowser(SITE, async (browser, base) => {
  await escapeStaysInDialogs(browser, base);
  await dialogsKeepTheirPlace(browser, base);
  await zoom(browser, base);
  await phone(browser, base);
  await focusRing(browser, base);
  await requests(browser, base);
});
