// The page's bell rung again and again: bells at once are one bell, a run
// of bells one tone lasting a bell past the last, never two tones at a
// time, never louder than one bell. Two ways, over one table of bells:
//
//   node page_bell_test.js PAGE_JS     page.js in node, over a Web Audio of
//                                      the test's own whose clock it moves
//   node page_bell_test.js --site SITE the built page in Debian's Chromium,
//                                      its bells rendered by an offline
//                                      audio context, sample by sample
'use strict';

const fs = require('fs');
const vm = require('vm');

const BELL_SECONDS = 0.2;

// When the bells ring, in seconds.
const cases = [
  { what: 'eight bells at once', times: [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5] },
  { what: "the count's 81 steps, a tick apart", times: Array.from({ length: 81 }, (_, k) => 0.5 + k * 0.0549) },
  { what: 'two bells in each of three steps', times: [0.5, 0.5, 0.56, 0.56, 0.62, 0.62] },
  { what: 'two bells far apart', times: [0.5, 1.5] },
  { what: 'a bell just as the tone before ends', times: [0.5, 0.7] },
];

// The stretches of sound the bells make, [from, until): each bell's fifth
// of a second, those that meet made one.
function stretches(times) {
  const out = [];
  for (const t of [...times].sort((a, b) => a - b)) {
    const last = out[out.length - 1];
    if (last && t <= last[1] + 1e-9) last[1] = Math.max(last[1], t + BELL_SECONDS);
    else out.push([t, t + BELL_SECONDS]);
  }
  return out;
}

const show = (runs) => runs.map(([a, b]) => a.toFixed(3) + '-' + b.toFixed(3)).join(', ');

// ---- in node, over a Web Audio of the test's own ----

// Web Audio as far as the bell uses it: oscillators through gains to the
// speakers, each sounding from its start to the last stop asked of it
// while it still sounded (a stop asked of one that has stopped does
// nothing).
class FakeAudio {
  constructor(now) {
    this.currentTime = now;
    this.state = 'running';
    this.destination = { name: 'speakers' };
    this.tones = [];
  }
  resume() { this.state = 'running'; }
  createGain() {
    return { gain: { value: 1 }, connect(to) { this.to = to; return to; } };
  }
  createOscillator() {
    const audio = this;
    return {
      type: 'sine', frequency: { value: 440 }, from: null, until: Infinity,
      connect(to) { this.to = to; return to; },
      start(when) {
        if (this.from !== null) throw new Error('InvalidStateError: started twice');
        this.from = Math.max(when || 0, audio.currentTime);
        audio.tones.push(this);
      },
      stop(when) {
        if (this.from === null) throw new Error('InvalidStateError: stop before start');
        if (audio.currentTime >= this.until) return;
        this.until = Math.max(when || 0, audio.currentTime);
      },
      level() { return this.to && this.to.to === audio.destination ? this.to.gain.value : 0; },
    };
  }
}

function inNode(pageJs) {
  let failures = 0;
  const check = (ok, what) => {
    if (!ok) {
      failures++;
      console.error('FAIL ' + what);
    }
  };
  for (const c of cases) {
    let audio = null, now = 0;
    const context = {
      console, performance,
      AudioContext: function () { return (audio = new FakeAudio(now)); },
      // The page listens for its own failures; nothing fails here.
      addEventListener() {},
    };
    context.window = context;
    vm.createContext(context);
    vm.runInContext(fs.readFileSync(pageJs, 'utf8') + '\n;this.page = kavotia_page;', context);
    for (const t of c.times) {
      now = t;
      if (audio) audio.currentTime = t;
      context.page.beep();
    }
    const tones = audio.tones;
    for (const tone of tones) {
      check(tone.type === 'square' && tone.frequency.value === 896, c.what + ': the bell is a square wave at 896 Hz');
      check(tone.level() === 0.06, c.what + ': a tone at the level of one bell, not ' + tone.level());
    }
    const overlap = tones.findIndex((tone, k) => k > 0 && tone.from < tones[k - 1].until);
    check(overlap < 0, c.what + ': two tones at once from ' + (tones[overlap] || { from: 0 }).from.toFixed(3) + ' s');
    // One tone starting as the one before stops sounds as one.
    const got = [];
    for (const tone of tones) {
      const last = got[got.length - 1];
      if (last && tone.from <= last[1]) last[1] = tone.until;
      else got.push([tone.from, tone.until]);
    }
    const want = stretches(c.times);
    check(show(got) === show(want), c.what + ': tones ' + show(got) + ', not ' + show(want));
  }
  if (failures) {
    console.error(failures + ' failed');
    process.exit(1);
  }
  console.log('ok');
}

// ---- in Chromium, rendered offline ----

// In the page: its bell on an offline audio context, rung at the given
// times (as render quanta), and the sound it made, as stretches in
// seconds and its highest level.
async function renderedInPage(quanta, rate, seconds) {
  const QUANTUM = 128;
  const offline = new OfflineAudioContext(1, rate * seconds, rate);
  window.AudioContext = function () {
    return {
      get currentTime() { return offline.currentTime; },
      state: 'running', resume() {},
      createOscillator: () => offline.createOscillator(),
      createGain: () => offline.createGain(),
      destination: offline.destination,
    };
  };
  const bells = new Map();
  for (const q of quanta) bells.set(q, (bells.get(q) || 0) + 1);
  for (const [q, n] of bells) {
    offline.suspend(q * QUANTUM / rate).then(() => {
      for (let i = 0; i < n; i++) kavotia_page.beep();
      offline.resume();
    });
  }
  const samples = (await offline.startRendering()).getChannelData(0);
  // A stretch ends at a silence of 16 samples (a square wave crosses zero,
  // but never stays there).
  let highest = 0, from = -1, quiet = 0;
  const runs = [];
  for (let i = 0; i <= samples.length; i++) {
    const level = i < samples.length ? Math.abs(samples[i]) : 0;
    highest = Math.max(highest, level);
    if (level > 1e-4) {
      if (from < 0) from = i;
      quiet = 0;
    } else if (from >= 0 && (++quiet >= 16 || i === samples.length)) {
      runs.push([from / rate, (i - quiet + 1) / rate]);
      from = -1;
    }
  }
  return { runs, highest };
}

function inChromium(site) {
  const support = require('./support');
  const RATE = 22050, QUANTUM_SECONDS = 128 / RATE;
  support.runInBrowser(site, async (browser, base) => {
    const page = await browser.newPage();
    for (const c of cases) {
      // A page of its own for each, whose bell has made no sound yet.
      await page.goto(base);
      await page.waitForFunction(() => typeof kavotia_page !== 'undefined' && typeof kavotia_page.beep === 'function');
      // The times as the render quanta the offline context can stop at.
      const quanta = c.times.map((t) => Math.round(t / QUANTUM_SECONDS));
      const times = quanta.map((q) => q * QUANTUM_SECONDS);
      const seconds = Math.ceil(Math.max(...times) + BELL_SECONDS + 0.5);
      const { runs, highest } = await page.evaluate(renderedInPage, quanta, RATE, seconds);
      const want = stretches(times);
      // One sample's rounding either way.
      const near = runs.length === want.length &&
                   runs.every(([a, b], i) => Math.abs(a - want[i][0]) < 2 / RATE && Math.abs(b - want[i][1]) < 2 / RATE);
      support.check(near, c.what + ': sounds ' + show(runs) + ', the bells ' + show(want));
      support.check(highest > 0.05 && highest < 0.061, c.what + ': at the level of one bell, ' + highest.toFixed(4));
    }
  });
}

const args = process.argv.slice(2);
if (args[0] === '--site') inChromium(args[1]);
else inNode(args[0]);
