// A seat's page online says when its turn comes: a short chime (the
// Options' switch turns it off, kept in this browser), the tab's title and
// icon changed until the page is looked at, and a notification of the
// system's when the page is hidden and the player allowed them. A watcher
// and the creator are told nothing. And how long a turn has waited, as the
// server counts it, for the turn line.
// Built into kavotia.js after web/online.js, which tells it of each turn.
'use strict';

var kavotia_turn_told = (function () {
  const $ = (id) => document.getElementById(id);
  const SOUND_KEPT = 'kavotia.settings.turn-sound';
  const TOLD_TITLE = '\u25B6 Your turn \u2013 kavotia';
  // A filled disc, the tab's icon while the turn waits to be seen.
  const TOLD_ICON = 'data:image/svg+xml,' + encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><circle cx="8" cy="8" r="7" fill="#fc3"/></svg>');

  let last = null;          // the last turn heard: { kind, at }; null before the first
  let told = false;         // the title and the icon say so now
  let plainTitle = null, plainIcon = null;
  let chimes = 0, notes = 0;
  let audio = null;
  let soundOn = true;
  // How long the turn had waited when its message came, and when that was.
  let waited = null, heardAt = 0;

  function kept(name) {
    try { return localStorage.getItem(name); } catch (e) { return null; }
  }
  function keep(name, value) {
    try { localStorage.setItem(name, value); } catch (e) { /* not kept: this page's alone */ }
  }

  function icon() { return document.querySelector('link[rel~=icon]'); }

  // Two short rising tones, unlike the game's own bell.
  function chime() {
    chimes++;
    try {
      if (!audio) audio = new AudioContext();
      if (audio.state === 'suspended') audio.resume();
      const now = audio.currentTime;
      [[660, 0], [880, 0.14]].forEach(([hz, after]) => {
        const tone = audio.createOscillator();
        const level = audio.createGain();
        tone.type = 'sine';
        tone.frequency.value = hz;
        level.gain.setValueAtTime(0.12, now + after);
        level.gain.exponentialRampToValueAtTime(0.001, now + after + 0.25);
        tone.connect(level).connect(audio.destination);
        tone.start(now + after);
        tone.stop(now + after + 0.26);
      });
    } catch (e) {
      // No sound to be had: the title still says it.
    }
  }

  function tell(words) {
    if (!told) {
      plainTitle = document.title;
      plainIcon = icon() ? icon().href : null;
    }
    told = true;
    document.title = TOLD_TITLE;
    if (icon()) icon().href = TOLD_ICON;
    if (soundOn) chime();
    if (document.hidden && typeof Notification !== 'undefined' && Notification.permission === 'granted') {
      try {
        const n = new Notification('kavotia: your turn', { body: words, tag: 'kavotia-turn' });
        notes++;
        n.onclick = () => { window.focus(); n.close(); };
      } catch (e) {
        // A browser that gives notifications only from a service worker.
      }
    }
  }

  // The page is looked at, or the turn has passed: the title as it was.
  function seen() {
    if (!told) return;
    told = false;
    document.title = plainTitle;
    if (icon() && plainIcon !== null) icon().href = plainIcon;
  }

  // Each turn the server tells: 'seat' when it is this page's seat's turn,
  // 'quit' at its quit question, null for anyone else's; its position, a
  // few words of it for a notification, and how long it has waited
  // (seconds). The first turn a page hears (its welcome) is where it
  // stands, not news; nor is the turn again after its quit question, or
  // the same turn told again on connecting again.
  function turn(kind, at, words, elapsed) {
    waited = Number.isFinite(elapsed) && elapsed >= 0 ? elapsed : null;
    heardAt = performance.now();
    const news = kind === 'seat' && last !== null && last.kind !== 'quit' && !(last.kind === 'seat' && last.at === at);
    if (news) tell(words);
    else if (!kind) seen();
    last = { kind: kind, at: at };
  }

  // The seat is no longer this page's (let go, or a watcher now).
  function forget() {
    seen();
    last = null;
  }

  // "for 4 min": how long the turn has waited, by the server's count and
  // the time since it said so; '' when it did not say.
  function forHowLong() {
    if (waited === null) return '';
    const s = Math.floor(waited + (performance.now() - heardAt) / 1000);
    if (s < 60) return 'for under a minute';
    const min = Math.floor(s / 60);
    if (min < 60) return 'for ' + min + ' min';
    const h = Math.floor(min / 60);
    if (h < 48) return 'for ' + h + ' h' + (min % 60 ? ' ' + (min % 60) + ' min' : '');
    return 'for ' + Math.floor(h / 24) + ' days';
  }

  // The Options' switch of the chime, and the offer of notifications beside
  // the turn line (for a seat: online.js shows it).
  function start() {
    soundOn = kept(SOUND_KEPT) !== '0';
    const hint = document.querySelector('#bar .options .hint');
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.name = 'turn-sound';
    box.checked = soundOn;
    box.addEventListener('change', () => {
      soundOn = box.checked;
      keep(SOUND_KEPT, soundOn ? '1' : '0');
    });
    label.appendChild(box);
    label.appendChild(document.createTextNode(' A sound when it is your turn online'));
    if (hint) hint.parentNode.appendChild(label);

    const offer = document.createElement('div');
    offer.id = 'turn-notify';
    offer.hidden = true;
    const ask = document.createElement('button');
    ask.type = 'button';
    ask.textContent = 'Notify me of my turn';
    const note = document.createElement('span');
    note.className = 'hint';
    offer.appendChild(ask);
    offer.appendChild(document.createTextNode(' '));
    offer.appendChild(note);
    const where = $('online-connection');
    if (where) where.parentNode.insertBefore(offer, where.nextSibling);
    const say = () => {
      const can = typeof Notification !== 'undefined' && window.isSecureContext;
      ask.disabled = !can || Notification.permission !== 'default';
      note.textContent = can && Notification.permission === 'granted' ? 'Notifications are on while this page is hidden.'
                       : can && Notification.permission === 'denied' ? 'This browser refuses notifications to this site.'
                       : 'Browsers give notifications only to pages over https or from localhost.';
    };
    ask.addEventListener('click', () => {
      Promise.resolve(Notification.requestPermission()).then(say, say);
      kavotia_page.focusGame();
    });
    say();
    document.addEventListener('visibilitychange', () => { if (!document.hidden) seen(); });
    window.addEventListener('focus', seen);
    document.addEventListener('keydown', seen, true);
    document.addEventListener('pointerdown', seen, true);
  }

  // For a seat's page the offer of notifications shows.
  function offer(on) {
    const el = $('turn-notify');
    if (el) el.hidden = !on;
  }

  // What it has done, for one who looks (a test, the console).
  function status() { return { chimes: chimes, notes: notes, told: told }; }

  return { start, turn, forget, forHowLong, offer, status };
})();
