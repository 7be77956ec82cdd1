// The page in a real Chromium from Debian, driven by puppeteer-core, served
// by python3's http.server on 127.0.0.1: the title in time, a game played
// from the start screen to the quit question with the canvas checked
// against the native headless screenshot after every step, a roster loaded
// from a file, and the CPU the page takes while it waits for a key.
//
//   node page_test.js SITE_DIR KAVOTIA_BIN DATA_DIR ROSTER_FILE
'use strict';

const fs = require('fs');
const support = require('./support');
const { check, nativeShot, waitForPicture } = support;

const [SITE, KAVOTIA, DATA, ROSTER] = process.argv.slice(2);
support.setUp(KAVOTIA, DATA);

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

support.runInBrowser(SITE, async (browser, base, port) => {
  {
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
    await support.playFirstSteps(page, seed, (code) => page.keyboard.press(code), '');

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
    // every object has leaves the page white and playing. Each in a context
    // of its own, which keeps no game of the runs before.
    for (const [name, chosen] of [['amber', 'amber'], ['constructor', 'white'], ['__proto__', 'white'],
                                  ['toString', 'white'], ['hasOwnProperty', 'white']]) {
      const context = await browser.createBrowserContext();
      const other = await context.newPage();
      const errors = [];
      other.on('pageerror', (e) => errors.push(e.message));
      await other.setViewport({ width: 1280, height: 1000 });
      await other.goto(base + '?seed=5&days=30&palette=' + encodeURIComponent(name), { waitUntil: 'domcontentloaded' });
      const wrong = chosen === 'white' ? await waitForPicture(other, title, 10) : 0;
      const value = await other.$eval('#palette', (e) => e.value).catch(() => '(none)');
      check(errors.length === 0 && wrong === 0 && value === chosen,
            '?palette=' + name + ': the title screen in ' + value + (errors.length ? '; ' + errors[0] : '') +
            (wrong ? '; ' + wrong + ' pixels differ' : ''));
      await context.close();
    }

    // Nothing was asked of any other place than the page's own.
    const elsewhere = requests.filter((u) => !u.startsWith('http://127.0.0.1:' + port + '/'));
    check(elsewhere.length === 0, 'no request leaves the site' + (elsewhere.length ? ': ' + elsewhere[0] : ''));
  }
});
