// A seat's page told its turn, turn_told.js alone in node over a page of
// the test's own: which turns are news (not the first one heard, nor the
// same turn told again, nor the turn back from the quit question), the
// title and icon until the page is looked at or the turn passes, the chime
// unless the kept switch is off, a notification only when hidden; and how
// long a turn has waited, from the server's count and the time since.
//
//   node turn_told_test.js TURN_TOLD_JS
'use strict';

const fs = require('fs');
const vm = require('vm');

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}

// A page as far as turn_told.js uses it.
function fakePage(kept, permission) {
  const listeners = { document: {}, window: {} };
  const on = (where) => (name, fn) => { (listeners[where][name] = listeners[where][name] || []).push(fn); };
  const element = () => ({
    children: [], style: {}, dataset: {}, hidden: false, textContent: '',
    appendChild(c) { this.children.push(c); return c; },
    setAttribute() {}, addEventListener() {},
    parentNode: { appendChild() {}, insertBefore() {} },
  });
  const icon = { href: 'data:,' };
  const page = {
    clock: 0, tones: 0, notified: [],
    storage: new Map(Object.entries(kept)),
    fire(where, name) { for (const fn of listeners[where][name] || []) fn({}); },
  };
  const document = {
    title: 'kavotia', hidden: false,
    querySelector: (s) => (s === 'link[rel~=icon]' ? icon : null),
    getElementById: () => element(),
    createElement: element,
    createTextNode: (t) => ({ text: t }),
    addEventListener: on('document'),
  };
  class Notification {
    constructor(title, options) { page.notified.push(title + ': ' + options.body); }
    close() {}
  }
  Notification.permission = permission;
  const context = {
    document, Notification, console,
    window: { addEventListener: on('window'), isSecureContext: true, focus() {} },
    performance: { now: () => page.clock },
    localStorage: { getItem: (k) => (page.storage.has(k) ? page.storage.get(k) : null),
                    setItem: (k, v) => page.storage.set(k, String(v)) },
    AudioContext: class {
      constructor() { this.currentTime = 0; this.state = 'running'; this.destination = {}; }
      createGain() { return { gain: { setValueAtTime() {}, exponentialRampToValueAtTime() {} }, connect: (to) => to }; }
      createOscillator() {
        return { frequency: {}, connect: (to) => to, start() { page.tones++; }, stop() {} };
      }
    },
    kavotia_page: { focusGame() {} },
  };
  page.document = document;
  page.icon = icon;
  vm.createContext(context);
  vm.runInContext(fs.readFileSync(process.argv[2], 'utf8') + '\nthis.told = kavotia_turn_told;', context);
  page.told = context.told;
  page.told.start();
  return page;
}

// Turns heard one after the other, and what the page shows after each:
// told (the title and icon say so), the chimes and notifications so far.
// `do` is what happens first: the page hidden or shown, a key pressed.
const runs = [
  { what: 'the sound on, the page in front', kept: {}, steps: [
    { turn: ['seat', 10], told: false, chimes: 0, why: 'the first turn heard is where the page stands' },
    { turn: ['seat', 10], told: false, chimes: 0, why: 'the same turn again, connecting again' },
    { turn: [null, 14], told: false, chimes: 0, why: 'another\'s turn' },
    { turn: ['seat', 20], told: true, chimes: 1, notes: 0, why: 'its own turn comes' },
    { turn: ['seat', 20], told: true, chimes: 1, why: 'the same turn told again' },
    { do: 'key', told: false, chimes: 1, why: 'a key pressed on the page' },
    { turn: ['quit', 21], told: false, chimes: 1, why: 'its quit question' },
    { turn: ['seat', 22], told: false, chimes: 1, why: 'back from the quit question' },
    { turn: ['seat', 30], told: true, chimes: 2, why: 'a new day\'s turn of the same seat' },
    { turn: [null, 31], told: false, chimes: 2, why: 'the turn passes, unseen' },
  ] },
  { what: 'the sound switched off and kept so, the page hidden', kept: { 'kavotia.settings.turn-sound': '0' }, steps: [
    { turn: [null, 5], told: false, chimes: 0 },
    { do: 'hide', turn: ['seat', 9], told: true, chimes: 0, notes: 1, why: 'its turn, hidden' },
    { do: 'show', told: false, chimes: 0, notes: 1, why: 'the page looked at' },
    { turn: [null, 12], told: false, chimes: 0 },
    { do: 'hide', turn: ['seat', 15], told: true, chimes: 0, notes: 2 },
    { do: 'focus', told: false, chimes: 0, notes: 2, why: 'the window given the focus' },
  ] },
];

for (const run of runs) {
  for (const permission of ['granted', 'default']) {
    const page = fakePage(run.kept, permission);
    for (const [i, step] of run.steps.entries()) {
      if (step.do === 'hide' || step.do === 'show') {
        page.document.hidden = step.do === 'hide';
        page.fire('document', 'visibilitychange');
      }
      if (step.do === 'key') page.fire('document', 'keydown');
      if (step.do === 'focus') page.fire('window', 'focus');
      if (step.turn) page.told.turn(step.turn[0], step.turn[1], 'It is your turn (JONES).', 0);
      const s = page.told.status();
      const notes = permission === 'granted' && step.notes !== undefined ? step.notes : 0;
      const title = step.told ? /Your turn/.test(page.document.title) && /^data:image\/svg/.test(page.icon.href)
                              : page.document.title === 'kavotia' && page.icon.href === 'data:,';
      const ok = s.told === step.told && title && s.chimes === step.chimes &&
                 page.tones === (run.kept['kavotia.settings.turn-sound'] === '0' ? 0 : 2 * step.chimes) &&
                 (step.notes === undefined || (s.notes === notes && page.notified.length === notes));
      check(ok, run.what + ', notifications ' + permission + ', step ' + (i + 1) + (step.why ? ' (' + step.why + ')' : '') +
            ': told ' + s.told + ', "' + page.document.title + '", ' + s.chimes + ' chimes, ' + page.tones + ' tones, ' +
            s.notes + ' notifications');
    }
  }
}

// How long the turn has waited: the server's seconds when it said so, and
// the page's time since (milliseconds).
const waits = [
  [0, 0, 'for under a minute'],
  [59, 999, 'for under a minute'],
  [59, 1000, 'for 1 min'],
  [240, 0, 'for 4 min'],
  [3599, 0, 'for 59 min'],
  [3540, 60000, 'for 1 h'],
  [3900, 0, 'for 1 h 5 min'],
  [47 * 3600 + 59 * 60, 0, 'for 47 h 59 min'],
  [3 * 86400 + 100, 0, 'for 3 days'],
  [undefined, 0, ''],
  [-5, 0, ''],
];
const clockPage = fakePage({}, 'default');
for (const [elapsed, later, expected] of waits) {
  clockPage.clock = 1000;
  clockPage.told.turn(null, 1, '', elapsed);
  clockPage.clock += later;
  const said = clockPage.told.forHowLong();
  check(said === expected, 'waited ' + elapsed + ' s, heard ' + later + ' ms ago: "' + said + '"');
}

if (failures) {
  console.log(failures + ' check(s) failed');
  process.exit(1);
}
