// The page around the game: the canvas and its cursor, the keyboard, the
// clock, the bell, the bar with its options, and one run of the game after
// another. Built into kavotia.js ahead of the module, with the page's other
// parts (web/online.js: a game played online, which this page asks at a
// few places; web/saves.js: the games kept in the browser; web/touch.js:
// the keys on the screen; web/transcript.js: what the game says, as text;
// web/help.js: how to play; web/dialogs.js: the dialogs and the focus),
// so that the site is index.html, kavotia.js and kavotia.wasm. Played
// alone, it fetches nothing but kavotia.wasm (and, served by
// kavotia-server, which marks the page it serves, asks it for its
// rosters) and sends nothing anywhere.
'use strict';

var kavotia_page = (function () {
  const IMAGE_BYTES = 16384;
  const WIDTH = 640, HEIGHT = 200, COLUMNS = 80, ROWS = 25;
  // The PC's cursor blinks every 8 frames of its 60 Hz display.
  const BLINK_MS = 8000 / 60;
  // What the page gives the game besides the options: where the report of
  // the run goes, for the page to say how the game ended.
  const FOLDER = '/kavotia';
  const REPORT = FOLDER + '/report.json';
  const ROSTER = FOLDER + '/kavotia.dat';
  // Where the game being played is recorded, as --record writes it.
  const RECORDING = FOLDER + '/game.rec';
  // A wait the page asked to cut short (New game during a game) ends the
  // run with this status, which only the page sees.
  const STOPPED = 130;
  const KEYS_HINT = 'Keys: the arrows, Space, Enter, Esc, the digits and Backspace.';

  const $ = (id) => document.getElementById(id);
  let canvas = null, ctx = null, source = null, sourceCtx = null, pixels = null, frame = null;
  let cursorEl = null;
  const shown = new Uint8Array(IMAGE_BYTES);
  let cursor = { col: 0, row: 0, visible: false };
  let blinkTimer = null, blinkOn = true;
  let box = { x: 0, y: 0, w: WIDTH, h: HEIGHT };
  const palettes = {};  // name: [lit, dark] as CSS colours and 32-bit pixels
  let palette = 'white';

  // The clock: milliseconds since local midnight of the day the page
  // opened, running on past the next midnight as the window's does.
  const origin = (function () {
    const now = new Date();
    const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate());
    return (now.getTime() - midnight.getTime()) - performance.now();
  })();
  function clock_ms() { return performance.now() + origin; }

  // Keys, and the one wait in progress.
  const keys = [];
  let waiter = null;
  let stopAsked = false;
  // Holding messages: a message pause lasts until a key is pressed after it
  // began; that key is the page's. The computer's turns pass at the
  // game's pace, unless the address asks for all (hold=all).
  let holdMessages = false;
  let holdAll = false;
  // What the program said on its standard error in this run.
  let errorLines = [];

  // ---- the picture ----

  function colourOf(rgb) {
    return 'rgb(' + rgb[0] + ',' + rgb[1] + ',' + rgb[2] + ')';
  }
  function pixelOf(rgb) {  // ImageData's bytes, read as one little-endian word
    return ((255 << 24) | (rgb[2] << 16) | (rgb[1] << 8) | rgb[0]) >>> 0;
  }

  // Until the game's first picture the canvas is its palette's dark
  // colour alone, which its background shows without a picture drawn.
  let presented = false;
  function paint() {
    if (!ctx) return;
    canvas.style.backgroundColor = palettes[palette].dark;
    if (!presented) return;
    const [lit, dark] = [palettes[palette].litPixel, palettes[palette].darkPixel];
    for (let y = 0; y < HEIGHT; ++y) {
      const line = (y & 1) * 0x2000 + (y >> 1) * 80;
      let at = y * WIDTH;
      for (let b = 0; b < 80; ++b) {
        const byte = shown[line + b];
        for (let bit = 7; bit >= 0; --bit) pixels[at++] = (byte >> bit) & 1 ? lit : dark;
      }
    }
    sourceCtx.putImageData(frame, 0, 0);
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(source, 0, 0, canvas.width, canvas.height);
  }

  // When the bar takes much of the page's height (the page zoomed in, a
  // low window), the picture takes the page's whole height or width and
  // the bar stays above it, scrolled to: zooming in makes the game larger,
  // never smaller. The keys on the screen have their own layout.
  let tall = false, bringIntoView = false;

  // The largest 4:3 box in the screen area; the canvas holds the image
  // repeated by whole numbers up to the box's device pixels, so that it is
  // sharp where the box is a whole multiple and smoothly filtered down
  // where it is not.
  function layout() {
    const wantTall = !document.body.classList.contains('touch') && $('bar').getBoundingClientRect().height > innerHeight / 8;
    if (wantTall !== tall) {
      tall = wantTall;
      // After this round of the resize observer, whose screen area it
      // resizes; the picture laid out anew is then brought into view.
      requestAnimationFrame(() => {
        bringIntoView = tall;
        document.body.classList.toggle('tall', tall);
      });
    }
    const area = $('screen').getBoundingClientRect();
    let w = Math.floor(area.width), h = Math.floor(w * 3 / 4);
    if (h > area.height) { h = Math.floor(area.height); w = Math.floor(h * 4 / 3); }
    w = Math.max(w, 1); h = Math.max(h, 1);
    box = { x: Math.floor((area.width - w) / 2), y: Math.floor((area.height - h) / 2), w: w, h: h };
    const ratio = window.devicePixelRatio || 1;
    const across = Math.max(1, Math.ceil(w * ratio / WIDTH));
    const down = Math.max(1, Math.ceil(h * ratio / HEIGHT));
    Object.assign(canvas.style, { left: box.x + 'px', top: box.y + 'px', width: w + 'px', height: h + 'px' });
    if (canvas.width !== WIDTH * across || canvas.height !== HEIGHT * down) {
      canvas.width = WIDTH * across;
      canvas.height = HEIGHT * down;
    }
    paint();
    placeCursor();
    if (bringIntoView && document.body.classList.contains('tall')) {
      bringIntoView = false;
      if (document.activeElement === canvas) canvas.scrollIntoView({ block: 'nearest' });
    }
  }

  // ---- the cursor, drawn over the image ----

  function placeCursor() {
    const x0 = box.x + Math.floor(cursor.col * box.w / COLUMNS);
    const x1 = box.x + Math.floor((cursor.col + 1) * box.w / COLUMNS);
    const y0 = box.y + Math.floor(cursor.row * box.h / ROWS);
    const y1 = box.y + Math.floor((cursor.row + 1) * box.h / ROWS);
    Object.assign(cursorEl.style, {
      left: x0 + 'px', top: y0 + 'px', width: (x1 - x0) + 'px', height: (y1 - y0) + 'px',
      background: palettes[palette].lit,
    });
    const on = cursor.visible && cursor.col >= 0 && cursor.col < COLUMNS && cursor.row >= 0 && cursor.row < ROWS;
    if (on && blinkTimer === null) {
      blinkOn = true;
      blinkTimer = setInterval(() => { blinkOn = !blinkOn; showCursor(); }, BLINK_MS);
    } else if (!on && blinkTimer !== null) {
      clearInterval(blinkTimer);
      blinkTimer = null;
    }
    showCursor();
  }
  function showCursor() {
    cursorEl.style.visibility = blinkTimer !== null && blinkOn ? 'visible' : 'hidden';
  }

  // ---- what the game calls ----

  function present(image, col, row, visible) {
    let same = true;
    for (let i = 0; i < IMAGE_BYTES; ++i) {
      if (shown[i] !== image[i]) { same = false; break; }
    }
    if (!same || !presented) {
      shown.set(image);
      presented = true;
      paint();
    }
    if (col !== cursor.col || row !== cursor.row || visible !== cursor.visible) {
      cursor = { col: col, row: row, visible: visible };
      // A cursor that moves shows at once, as on the PC.
      if (blinkTimer !== null) { clearInterval(blinkTimer); blinkTimer = null; }
      placeCursor();
    }
  }

  function take_key() { return keys.shift() || null; }

  // Resolves at the deadline (milliseconds on clock_ms; below 0: none), on
  // a key press when wake_on_key, or when the page stops the run.
  function wait(deadline, wake_on_key) {
    kavotia_saves.keep();
    return new Promise((resolve) => {
      if ((wake_on_key && keys.length) || stopAsked) { resolve(); return; }
      let timer = null;
      const done = () => {
        if (timer !== null) clearTimeout(timer);
        waiter = null;
        resolve();
      };
      waiter = { done: done, on_key: wake_on_key };
      if (deadline >= 0) timer = setTimeout(done, Math.max(0, deadline - clock_ms()));
    });
  }

  // A message pause of the game begins. While messages are held it lasts
  // until a key pressed from now on, which is the page's and never the
  // game's (those pressed before stay the game's), the sign in the bar
  // saying so; the game's clock runs on meanwhile, so that the game sees
  // only time passing.
  function message_pause() {
    if (!holdMessages || stopAsked) return Promise.resolve();
    $('hold-sign').hidden = false;
    return new Promise((resolve) => {
      waiter = { on_key: false, held: true, done: () => {
        waiter = null;
        $('hold-sign').hidden = true;
        resolve();
      } };
    });
  }

  // A key pressed while a message is held goes on, and is not the game's.
  function goOn() {
    if (!waiter || !waiter.held) return false;
    waiter.done();
    return true;
  }

  function stop_asked() { return stopAsked; }

  // The PC speaker's bell: about 900 Hz for a fifth of a second. A bell
  // while the tone sounds makes that tone last a fifth of a second from
  // then: a run of bells is one tone, as a speaker already on only stays
  // on, never louder than one bell.
  let audio = null, tone = null, toneEnds = 0;
  function beep() {
    try {
      if (!audio) audio = new AudioContext();
      if (audio.state === 'suspended') audio.resume();
      const now = audio.currentTime;
      if (!tone || now >= toneEnds) {
        tone = audio.createOscillator();
        const level = audio.createGain();
        tone.type = 'square';
        tone.frequency.value = 896;
        level.gain.value = 0.06;
        tone.connect(level).connect(audio.destination);
        tone.start();
      }
      // Of the stops asked of a tone still sounding, the last holds.
      toneEnds = now + 0.2;
      tone.stop(toneEnds);
    } catch (e) {
      // No sound to be had: the bell stays silent.
    }
  }

  // ---- the keyboard ----

  // A listener's keys, which the run answers and the game never gets.
  // Offline they go to the run with the game's keys, in order; online,
  // where the game plays only the keys the server relays, and under a
  // held message, which the next key ends, the page asks the run for the
  // answer at once, from the game as it stands. Called straight, not
  // through ccall, which while the game waits hands back a Promise. True
  // when the key was one of them and is done with.
  const LISTENER_KEYS = ['F2', 'F4', 'F8'];
  function listened(code, mods) {
    if (!LISTENER_KEYS.includes(code)) return false;
    const online = kavotia_online.active();
    if (!online && !(waiter && waiter.held)) return false;
    if (!running) return online;
    const text = Module._malloc(64);
    stringToUTF8(code, text, 64);
    const answered = Module._kavotia_page_listen(text, mods) !== 0;
    Module._free(text);
    // Online every one of these keys stays on the page, never sent.
    return answered || online;
  }

  // A key press for the game, from the keyboard or the keys on the screen.
  function press(code, mods) {
    if (listened(code, mods)) return;
    if (goOn()) return;
    // Online the key goes to the server, and the game plays what it relays.
    if (kavotia_online.typed(code, mods)) return;
    give({ code: code, mods: mods });
  }

  // The browser's own keys, which never go to the game: reload, find, the
  // address, zoom, full screen, developer tools, and everything held with
  // the system key.
  const BROWSER_KEYS = ['F3', 'F5', 'F6', 'F11', 'F12'];
  const BROWSER_CTRL_KEYS = ['KeyR', 'KeyL', 'KeyF', 'KeyG', 'F5', 'Equal', 'Minus', 'Digit0',
                             'NumpadAdd', 'NumpadSubtract', 'Numpad0'];
  function browsersKey(e) {
    if (e.metaKey || BROWSER_KEYS.includes(e.code)) return true;
    return e.ctrlKey && !e.altKey && BROWSER_CTRL_KEYS.includes(e.code);
  }

  // Whether f, the element that had the focus when a key was pressed, is
  // the game's: the canvas, or a key on the screen. A key pressed in a
  // dialog stays the dialog's, even when closing it has given the game the
  // focus since.
  function gameHasFocus(f) {
    return f === canvas || (f && f.closest && f.closest('#pad') !== null);
  }

  function focusGame() {
    if (!canvas) return;
    canvas.focus({ preventScroll: true });
    if (tall) canvas.scrollIntoView({ block: 'nearest' });
  }

  // Tab leaves the game for the bar: its first control, or with Shift its
  // last one; from the bar's last control Tab comes back to the game.
  function leaveGame(backwards) {
    const controls = Array.from(document.querySelectorAll('#bar button, #bar select, #bar summary, #bar input'))
      .filter((el) => !el.disabled && !el.hidden && el.offsetParent !== null && el.tabIndex >= 0);
    if (!controls.length) return;
    controls[backwards ? controls.length - 1 : 0].focus();
  }

  function onKeyDown(e) {
    // Game keys go to the game only while it has the focus.
    if (!gameHasFocus(e.target)) return;
    if (browsersKey(e)) return;
    // F1: the page's Help, as F1 shows how to play over the native game.
    if (e.code === 'F1' && !e.ctrlKey && !e.altKey && !e.shiftKey) {
      e.preventDefault();
      $('show-help').click();
      return;
    }
    if (e.code === 'Tab' && !e.ctrlKey && !e.altKey) {
      e.preventDefault();
      leaveGame(e.shiftKey);
      return;
    }
    e.preventDefault();
    if (audio && audio.state === 'suspended') audio.resume();
    let mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
               (e.getModifierState('CapsLock') ? 16 : 0);
    // The keypad as the browser reads it: digits when its key gives a
    // digit, whatever Num Lock reports (a Mac keyboard has none).
    if (/^Numpad[0-9]$|^NumpadDecimal$/.test(e.code)) {
      const digit = /^[0-9.,]$/.test(e.key);
      if (digit !== e.shiftKey) mods |= 32;
    } else if (e.getModifierState('NumLock')) {
      mods |= 32;
    }
    press(e.code, mods);
  }

  function give(key) {
    keys.push(key);
    if (waiter && waiter.on_key) waiter.done();
  }

  // A key value for the game as it is (a key played online).
  function give_key(value) { give({ value: value }); }

  // The game's wait ends now, to look again at what it waits for.
  function wake() { if (waiter) waiter.done(); }

  // ---- the bar ----

  const OPTION_NAMES = ['days', 'wait', 's', 'seed'];

  // The options from the address (?days=10&wait=2&s=1&seed=7&palette=amber).
  function readAddress() {
    const q = new URLSearchParams(location.search);
    const form = document.querySelector('#bar .options');
    const days = q.get('days');
    if (days && /^\d+$/.test(days) && +days >= 1 && +days <= 60) form.querySelector('[name=days]').value = +days;
    const w = q.get('wait');
    if (w && /^[0-3]$/.test(w)) form.querySelector('[name=wait]').value = w;
    form.querySelector('[name=s]').checked = q.get('s') === '1';
    form.querySelector('[name=hold]').checked = q.get('hold') === '1' || q.get('hold') === 'all';
    holdAll = q.get('hold') === 'all';
    const seed = q.get('seed');
    if (seed && /^\d{1,10}$/.test(seed) && +seed <= 4294967295) form.querySelector('[name=seed]').value = seed;
    const p = q.get('palette');
    if (p && Object.hasOwn(palettes, p)) palette = p;  // the page's own names, not an object's
  }

  function writeAddress() {
    const form = document.querySelector('#bar .options');
    const q = new URLSearchParams();
    const days = form.querySelector('[name=days]').value;
    if (days !== '') q.set('days', days);
    const w = form.querySelector('[name=wait]').value;
    if (w !== '1') q.set('wait', w);
    if (form.querySelector('[name=s]').checked) q.set('s', '1');
    const seed = form.querySelector('[name=seed]').value.trim();
    if (seed !== '') q.set('seed', seed);
    if (form.querySelector('[name=hold]').checked) q.set('hold', holdAll ? 'all' : '1');
    if (palette !== 'white') q.set('palette', palette);
    const text = q.toString();
    try {
      history.replaceState(null, '', text ? '?' + text : location.pathname);
    } catch (e) {
      // A page opened from a file may not change its address.
    }
  }

  // The game's command line from the options, for a new game recorded as
  // it is played.
  function gameArgs() {
    const form = document.querySelector('#bar .options');
    const args = ['--report=' + REPORT, '--record=' + RECORDING];
    const days = form.querySelector('[name=days]').value;
    if (/^\d+$/.test(days) && +days >= 1 && +days <= 60) args.push('-d' + (+days));
    args.push('-w' + form.querySelector('[name=wait]').value);
    if (form.querySelector('[name=s]').checked) args.push('-s');
    const seed = form.querySelector('[name=seed]').value.trim();
    if (/^\d{1,10}$/.test(seed) && +seed <= 4294967295) args.push('--seed=' + seed);
    return args;
  }

  function say(text) { $('status').textContent = text; }

  function blurBar() {
    if (document.activeElement && document.activeElement.closest && document.activeElement.closest('#bar'))
      focusGame();
  }

  function toggleFullscreen() {
    const el = $('screen');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (el.requestFullscreen) el.requestFullscreen().catch(() => say('The browser keeps full screen to itself.'));
  }

  function saveScreenshot() {
    canvas.toBlob((blob) => {
      if (!blob) return;
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      const t = new Date();
      const pad = (n) => String(n).padStart(2, '0');
      a.download = 'kavotia-' + t.getFullYear() + pad(t.getMonth() + 1) + pad(t.getDate()) + '-' +
                   pad(t.getHours()) + pad(t.getMinutes()) + pad(t.getSeconds()) + '.png';
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  }

  function loadRoster(file) {
    const reader = new FileReader();
    reader.onload = () => {
      kavotia_saves.roster_loaded(file.name, new Uint8Array(reader.result));
      say('Roster "' + file.name + '" loaded: the set-up screen lists it (once past it, from the next new game).');
    };
    reader.onerror = () => say('The roster "' + file.name + '" cannot be read.');
    reader.readAsArrayBuffer(file);
  }

  // ---- runs of the game ----

  let running = false, again = null;

  function readReport() {
    try {
      return JSON.parse(FS.readFile(REPORT, { encoding: 'utf8' }));
    } catch (e) {
      return null;  // no report: the words say what the status says
    }
  }

  function ending(status, report) {
    if (status === STOPPED) return null;
    const people = report ? report.candidates : [];
    if (status === 0 && report && report.winner !== null) {
      const w = people[report.winner];
      return w.name + (w.is_human ? ' (played at the keyboard)' : ' (played by the computer)') +
             ' won the election.';
    }
    if (status === 0) return 'The roster could not be used.';
    if (status === 1 && report && people.length === 0) return 'You left at the start screen.';
    if (status === 1 && report)
      return 'You quit the campaign on day ' + report.day + ' of ' + report.days_total + '.';
    return 'The game ended (status ' + status + ').';
  }

  // The program's own lines on what went wrong (a roster it cannot use
  // names the file, the line and the field), as it wrote them.
  function heardError(text) {
    if (running && /^kavotia[^:]*: /.test(text)) errorLines.push(text);
  }

  // One run: a new game from the options, or the command line given (a
  // game kept in the browser continued, a recording watched).
  async function play(args) {
    running = true;
    errorLines = [];
    $('ended').hidden = true;
    kavotia_dialogs.run_begins();
    kavotia_transcript.run_begins();
    try { FS.unlink(REPORT); } catch (e) { /* none yet */ }
    // Online, the game's arguments are the server's, and its keys the log's.
    if (kavotia_online.active()) keys.length = 0;
    const online = kavotia_online.run_args();
    if (online) {
      kavotia_saves.not_kept();
      args = online.concat(['--report=' + REPORT]);
    } else if (!args) {
      args = kavotia_saves.new_game(gameArgs());
    }
    let status, report;
    try {
      status = await Module.ccall(online ? 'kavotia_page_run_online' : 'kavotia_page_run', 'number', ['string'],
                                  [args.join('\n')], { async: true });
      running = false;
      stopAsked = false;
      keys.length = 0;
      $('hold-sign').hidden = true;
      report = readReport();
      kavotia_saves.run_ended(status, report);
    } catch (e) {
      running = false;
      failed(e);
      return;
    }
    if (broken) return;
    if (online && !again && kavotia_online.ended(status, ending(status, report), report)) return;
    const text = ending(status, report);
    if (again) {
      const next = again;
      again = null;
      next();
      return;
    }
    if (text !== null) {
      $('ended-text').textContent = text;
      $('ended-why').textContent = errorLines.join('\n');
      $('ended-why').hidden = errorLines.length === 0;
      $('continue-game').hidden = !kavotia_saves.can_continue();
      $('ended').hidden = false;
      $('again').focus();
    }
  }

  // Runs what comes next: at once when no game is running, else once the
  // running game has ended at its next wait.
  function playNext(next) {
    focusGame();
    if (!running) { next(); return; }
    again = next;
    stopAsked = true;
    if (waiter) waiter.done();
  }

  function newGame() {
    focusGame();
    // Online, a new game is made on the page without one.
    if (kavotia_online.leave()) return;
    // After the page went wrong, nothing of it is trusted: a new page.
    if (broken) { kavotia_saves.begin_new_after_reload(); return; }
    kavotia_saves.before_new(restart);
  }

  // The page's own code went wrong: said over the game in one sentence,
  // with New game (on a page of its own) as the way on; what went wrong
  // below it. The first failure says it. A game running ends at its next
  // wait.
  let broken = false;
  function failed(error) {
    console.error(error);
    if (broken) return;
    broken = true;
    stopAsked = true;
    if (waiter) waiter.done();
    const detail = error && error.message ? error.message : String(error);
    $('ask').hidden = true;
    $('ended-text').textContent = 'Something went wrong in the page, and the game stopped: New game begins a new one.';
    $('ended-why').textContent = detail;
    $('ended-why').hidden = detail === '';
    $('continue-game').hidden = true;
    $('watch-again').hidden = true;
    $('ended').hidden = false;
    $('again').focus();
  }

  // The game starts again from the title screen (online: from the keys
  // of the log).
  function restart() { playNext(() => play()); }

  function start() {
    canvas = $('game');
    ctx = canvas.getContext('2d');
    source = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(WIDTH, HEIGHT)
                                                    : Object.assign(document.createElement('canvas'), { width: WIDTH, height: HEIGHT });
    sourceCtx = source.getContext('2d');
    frame = sourceCtx.createImageData(WIDTH, HEIGHT);
    pixels = new Uint32Array(frame.data.buffer);
    cursorEl = $('cursor');

    // The palettes as the game's hosts know them.
    const bytes = Module._malloc(6);
    const select = $('palette');
    for (let n = 0; ; ++n) {
      const name = Module.ccall('kavotia_page_palette', 'string', ['number', 'number'], [n, bytes]);
      if (!name) break;
      const b = HEAPU8.subarray(bytes, bytes + 6);
      const lit = [b[0], b[1], b[2]], dark = [b[3], b[4], b[5]];
      palettes[name] = { lit: colourOf(lit), dark: colourOf(dark), litPixel: pixelOf(lit), darkPixel: pixelOf(dark) };
      select.add(new Option(name, name));
    }
    Module._free(bytes);
    readAddress();
    select.value = palette;

    select.addEventListener('change', () => {
      palette = select.value;
      paint();
      placeCursor();
      writeAddress();
      blurBar();
    });
    document.querySelectorAll('#bar .options input, #bar .options select').forEach((el) =>
      el.addEventListener('change', writeAddress));
    $('new-game').addEventListener('click', newGame);
    $('again').addEventListener('click', newGame);
    $('continue-game').addEventListener('click', () => kavotia_saves.continue_kept());
    $('hold-sign').addEventListener('click', () => { goOn(); focusGame(); });
    $('game').addEventListener('mousedown', () => focusGame());
    $('fullscreen').addEventListener('click', () => { toggleFullscreen(); blurBar(); });
    $('screenshot').addEventListener('click', () => { saveScreenshot(); blurBar(); });
    $('load-roster').addEventListener('click', () => $('roster').click());
    $('roster').addEventListener('change', (e) => {
      const file = e.target.files && e.target.files[0];
      if (file) loadRoster(file);
      e.target.value = '';
      blurBar();
    });
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('fullscreenchange', layout);
    new ResizeObserver(layout).observe($('screen'));
    window.addEventListener('resize', layout);
    $('screen').addEventListener('mousedown', blurBar);
    document.querySelector('#bar .options [name=hold]').addEventListener('change', (e) => {
      holdMessages = e.target.checked;
      if (!holdMessages) goOn();
    });
    holdMessages = document.querySelector('#bar .options [name=hold]').checked;
    kavotia_touch.start();
    kavotia_transcript.start();
    kavotia_help.start();
    kavotia_dialogs.start();
    layout();
    say(KEYS_HINT);
    FS.chdir(FOLDER);
    focusGame();
    // A game online starts when the server has said what it is; else a game
    // left unfinished is offered first, or a new one begins.
    if (!kavotia_online.start(FOLDER)) kavotia_saves.start();
  }

  // What the game calls never throws into the game, where nothing would
  // say it: the page says it, and the game ends at its next wait.
  function guarded(fn, otherwise) {
    return function () {
      try {
        return fn.apply(null, arguments);
      } catch (e) {
        failed(e);
        return otherwise();
      }
    };
  }

  return { present: guarded(present, () => undefined), take_key: guarded(take_key, () => null),
           clock_ms: guarded(clock_ms, () => performance.now()), wait: guarded(wait, () => Promise.resolve()),
           message_pause: guarded(message_pause, () => Promise.resolve()), stop_asked,
           holds_all: () => holdAll,
           beep, start, give_key, wake, restart, say, STOPPED,
           // for the page's other parts
           FOLDER, ROSTER, RECORDING, REPORT, press, focusGame, play, playNext, layout, heardError,
           failed, running: () => running };
})();

// Whatever of the page's own goes wrong is said on it. A resize observer's
// notes left for the next frame are the browser's word on the layout, not
// a fault.
window.addEventListener('error', (e) => {
  if (!e.error && /^ResizeObserver loop/.test(e.message)) return;
  kavotia_page.failed(e.error || e.message);
});
window.addEventListener('unhandledrejection', (e) => kavotia_page.failed(e.reason));

var Module = typeof Module !== 'undefined' ? Module : {};
Module.onRuntimeInitialized = kavotia_page.start;
Module.printErr = function (text) {
  console.warn(text);
  kavotia_page.heardError(text);
};
// kavotia.wasm beside the page, fetched once and compiled as it comes:
// index.html begins that before this script is read (else it begins here);
// should it fail, it is fetched whole. Opened as a file, a browser may
// refuse it: the page then says what to do.
var kavotia_wasm = (function (early) {
  const file = 'kavotia.wasm';
  if (typeof fetch !== 'function') return null;
  const whole = () => fetch(file).then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));
  const streamed = early || (typeof WebAssembly.compileStreaming === 'function'
    ? WebAssembly.compileStreaming(fetch(file)) : Promise.reject(new Error('no streaming')));
  const compiled = streamed.catch(whole);
  compiled.catch(() => null);  // said when the module asks for it
  return compiled;
})(typeof kavotia_wasm !== 'undefined' ? kavotia_wasm : null);
Module.instantiateWasm = function (imports, ready) {
  const compiled = (kavotia_wasm || Promise.reject(new Error('no fetch'))).then((module) => WebAssembly.instantiate(module, imports)
    .then((instance) => ({ instance: instance, module: module })));
  compiled.then((result) => ready(result.instance, result.module), () => {
    document.getElementById('status').textContent =
      'The game could not be loaded: serve this folder over HTTP (make serve), or open it in a ' +
      'browser that reads files beside a page.';
  });
  return {};
};
