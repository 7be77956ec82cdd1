// The page's bell rung again and again, over a Web Audio of the test's own
// whose clock the test moves: bells at once are one bell, a run of bells
// one tone lasting a bell past the last, never two tones at a time, never
// louder than one bell. page.js is read as the site has it, in node.
//
//   node page_bell_test.js PAGE_JS
'use strict';

const fs = require('fs');
const vm = require('vm');

const [PAGE] = process.argv.slice(2);

let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    console.error('FAIL: ' + what);
  }
}

// Web Audio as far as the bell uses it: oscillators through gains to the
// speakers, each sounding from its start to the last stop asked of it
// while it still sounded (a stop asked of one that has stopped does
// nothing).
class FakeAudio {
  constructor() {
    this.currentTime = 0;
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
    const tone = {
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
    return tone;
  }
}

// The page, loaded with the fake, and its bell rung at the given times.
function ring(times) {
  let audio = null, now = 0;
  const context = {
    console, performance,
    AudioContext: function () {
      audio = new FakeAudio();
      audio.currentTime = now;
      return audio;
    },
  };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(fs.readFileSync(PAGE, 'utf8') + '\n;this.page = kavotia_page;', context);
  for (const t of times) {
    now = t;
    if (audio) audio.currentTime = t;
    context.page.beep();
  }
  return audio.tones;
}

// Whether t is within one of the stretches [from, from + 0.2) of the bells.
const EPSILON = 1e-9;
function rungAt(times, t) { return times.some((b) => t >= b - EPSILON && t < b + 0.2 - EPSILON); }

const cases = [
  { what: 'eight bells at once', times: [1, 1, 1, 1, 1, 1, 1, 1], tones: 1 },
  { what: "the count's 81 steps, a tick apart", times: Array.from({ length: 81 }, (_, k) => 2 + k * 0.0549), tones: 1 },
  { what: 'two bells in each of three steps', times: [1, 1, 1.06, 1.06, 1.12, 1.12], tones: 1 },
  { what: 'two bells far apart', times: [1, 3], tones: 2 },
  { what: 'a bell just as the tone before ends', times: [1, 1.2], tones: 2 },
];

for (const c of cases) {
  const tones = ring(c.times);
  check(tones.length === c.tones, c.what + ': ' + tones.length + ' tones, not ' + c.tones);
  for (const tone of tones) {
    check(tone.type === 'square' && tone.frequency.value === 896, c.what + ': the bell is a square wave at 896 Hz');
    check(tone.level() === 0.06, c.what + ': a tone at the level of one bell, not ' + tone.level());
  }
  // Sampled every millisecond: one tone at most, sounding exactly while a
  // bell of the last fifth of a second rings.
  const last = Math.max(...c.times) + 0.5;
  for (let t = 0; t < last; t += 0.001) {
    const sounding = tones.filter((tone) => t >= tone.from - EPSILON && t < tone.until - EPSILON);
    if (sounding.length > 1) {
      check(false, c.what + ': ' + sounding.length + ' tones at once at ' + t.toFixed(3) + ' s');
      break;
    }
    if ((sounding.length === 1) !== rungAt(c.times, t)) {
      check(false, c.what + ': at ' + t.toFixed(3) + ' s the bell ' + (sounding.length ? 'sounds' : 'is silent'));
      break;
    }
  }
}

if (failures) {
  console.error(failures + ' failed');
  process.exit(1);
}
console.log('ok');
