// The games kept in the browser: every game the page plays is recorded as
// the program records it (--record, in the format of docs/recording.md)
// and copied into the browser's storage as it goes, with the roster it was
// played with when that is not the built-in one. After a reload or a closed
// tab the page offers to go on with a game left unfinished (--resume, which
// plays it again at full speed and goes on recording), or to begin a new
// one. A recording can be downloaded, and one made anywhere opened to
// watch (--replay) or to go on with.
'use strict';

var kavotia_saves = (function () {
  const STORE = 'kavotia.game';
  const $ = (id) => document.getElementById(id);
  const page = () => kavotia_page;

  let builtInRoster = null;  // the roster the site brings
  let loadedRoster = null;   // the one loaded from a file, for new games
  // The game being recorded: the files it needs besides the built-in ones
  // (path: bytes), and how much of its recording is kept already.
  let current = null;
  let keptSize = -1;
  let storageLost = false;

  // ---- bytes and text ----

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }
  function fromBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }
  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }
  // A recording is plain ASCII (any other byte is written as \xHH).
  function latin1(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return text;
  }
  function bytesOf(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xFF;
    return bytes;
  }

  // ---- a recording read ----

  // Its header, its game's options, its keys, the hash of the roster it
  // read and how it ended, as far as the page needs them; null for a file
  // that is no recording.
  function readRecording(text) {
    const lines = text.split('\n').map((l) => l.replace(/\r$/, ''));
    const first = /^kavotia recording (\d+)$/.exec(lines[0] || '');
    if (!first) {
      // The first recordings: a seed line and the keys; they replay only.
      if (/^seed=\d+$/.test(lines[0] || '')) return { version: 1, args: [], end: 'open', keys: lines.slice(1).join('') };
      return null;
    }
    const argsLine = lines.find((l) => l === 'args' || l.startsWith('args '));
    const keysAt = lines.indexOf('keys');
    if (argsLine === undefined || keysAt < 0) return null;
    const args = [];
    const quoted = /"((?:[^"\\]|\\.)*)"/g;
    for (let m; (m = quoted.exec(argsLine.slice(4))) !== null;) {
      args.push(m[1].replace(/\\x([0-9a-fA-F]{2})|\\(.)/g, (all, hex, c) => hex ? String.fromCharCode(parseInt(hex, 16)) : c));
    }
    // The line of what the game read is no key.
    let roster = null;
    const rest = [];
    for (const line of lines.slice(keysAt + 1)) {
      const data = /^<data ([0-9a-f]{16}|-) ([0-9a-f]{16}|-)>$/.exec(line);
      if (data) roster = data[1];
      else if (line !== '') rest.push(line);
    }
    // The mark is the last thing in the file, on a line of its own.
    const last = rest.length ? rest[rest.length - 1].toLowerCase() : '';
    const end = last === '<end>' ? 'finished' : last === '<quit>' ? 'quit' : 'open';
    const keys = (end === 'open' ? rest : rest.slice(0, -1)).join('');
    return { version: +first[1], args: args, end: end, keys: keys, roster: roster };
  }

  // The hash a recording gives a file it read (64-bit FNV-1a), in hex.
  function hashOf(bytes) {
    // In two 32-bit halves: the prime is 2^40 + 0x1b3.
    let hi = 0xcbf29ce4, lo = 0x84222325;
    for (let i = 0; i < bytes.length; ++i) {
      lo = (lo ^ bytes[i]) >>> 0;
      const low = lo * 0x1b3;  // below 2^41: exact
      const carry = Math.floor(low / 0x100000000);
      hi = (Math.imul(hi, 0x1b3) + Math.imul(lo, 0x100) + carry) >>> 0;
      lo = low >>> 0;
    }
    return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
  }

  // The roster a game's options name, as the game reads them: any argument
  // holding -l, -L, /l or /L gives it from its third character; the last wins.
  function rosterOf(args) {
    let roster = 'kavotia.dat';
    for (const arg of args) if (/[-/][lL]/.test(arg)) roster = arg.slice(2);
    return roster;
  }

  // Where the game, running in the page's folder, finds a file of that name.
  function pathInPage(name) {
    return name.startsWith('/') ? name : page().FOLDER + '/' + name;
  }

  // Whether a roster a recording names may be put at its place: never over
  // the page's own files (the pictures, Help, the recordings and the
  // report), which a name with folders in it could reach, nor among the
  // devices.
  function rosterPlaceFree(path) {
    const folder = page().FOLDER;
    const parts = [];
    for (const part of path.split('/')) {
      if (part === '..') parts.pop();
      else if (part !== '' && part !== '.') parts.push(part);
    }
    const where = '/' + parts.join('/');
    const own = [folder + '/kavotia.cg2', folder + '/how-to-play.md', page().RECORDING, page().REPORT,
                 folder + '/watched.rec'];
    return parts.length > 0 && !own.includes(where) && where !== folder && !/^\/(dev|proc)(\/|$)/.test(where);
  }

  // ---- the browser's storage ----

  function stored() {
    try {
      const text = localStorage.getItem(STORE);
      return text ? JSON.parse(text) : null;
    } catch (e) {
      return null;
    }
  }

  function store(game) {
    try {
      if (game) localStorage.setItem(STORE, JSON.stringify(game));
      else localStorage.removeItem(STORE);
      storageLost = false;
    } catch (e) {
      if (!storageLost) page().say('The browser keeps no games for this page: a reload loses the game.');
      storageLost = true;
    }
  }

  // Whether a kept game can be gone on with: begun, and not over.
  function unfinished(game) {
    if (!game || typeof game.recording !== 'string') return false;
    const rec = readRecording(game.recording);
    return rec !== null && rec.version >= 2 && rec.end !== 'finished' && rec.keys !== '';
  }

  // The recording of the game being played, into the storage when it has
  // grown (at every wait, and once the run is over).
  function keep() {
    if (!current) return;
    let size = -1;
    try {
      size = FS.stat(page().RECORDING).size;
    } catch (e) {
      return;  // not yet made
    }
    if (size === keptSize) return;
    keptSize = size;
    const files = {};
    for (const path in current.files) files[path] = toBase64(current.files[path]);
    store({ recording: latin1(FS.readFile(page().RECORDING)), files: files, saved: new Date().toISOString() });
  }

  // ---- the runs ----

  function putFiles(files) {
    FS.writeFile(page().ROSTER, builtInRoster);
    for (const path in files) {
      const slash = path.lastIndexOf('/');
      if (slash > 0) FS.mkdirTree(path.slice(0, slash));
      FS.writeFile(path, files[path]);
    }
  }

  function clearRecording() {
    try { FS.unlink(page().RECORDING); } catch (e) { /* none yet */ }
    keptSize = -1;
  }

  // A new game from the page's options: the roster loaded, if any, and a
  // new recording.
  function newGame(args) {
    const files = {};
    if (loadedRoster) files[page().ROSTER] = loadedRoster;
    putFiles(files);
    clearRecording();
    current = { files: files };
    return args;
  }

  // A recording (kept, or opened) gone on with: its files in place, and the
  // game played again up to its last key, then recorded on.
  function resume(recording, files) {
    putFiles(files);
    clearRecording();
    FS.writeFile(page().RECORDING, bytesOf(recording));
    current = { files: files };
    page().say('The game goes on where it was left.');
    page().play(['--report=' + page().REPORT, '--resume=' + page().RECORDING]);
  }

  // A recording watched as it was played; not kept, as it is kept already.
  function watch(recording, files) {
    putFiles(files);
    const path = page().FOLDER + '/watched.rec';
    FS.writeFile(path, bytesOf(recording));
    current = null;
    page().say('Watching the recording; once its keys are played you may go on, unrecorded.');
    page().play(['--report=' + page().REPORT, '--replay=' + path]);
  }

  // A game played online is the server's to keep.
  function notKept() { current = null; }

  function runEnded(status, report) {
    if (!current) return;
    keep();
    // A game left at the start screen holds nothing to go on with.
    if (report && report.candidates.length === 0) {
      store(null);
      current = null;
    }
  }

  function filesOf(game) {
    const files = {};
    for (const path in game.files || {}) files[path] = fromBase64(game.files[path]);
    return files;
  }

  function continueKept() {
    const game = stored();
    if (!unfinished(game)) return;
    page().playNext(() => resume(game.recording, filesOf(game)));
  }

  // ---- the page's questions ----

  // A question over the screen with its buttons, the first one focused;
  // Esc takes the last. Each choice is [label, what it does].
  function ask(text, choices) {
    const box = $('ask');
    $('ask-text').textContent = text;
    const buttons = $('ask-buttons');
    buttons.textContent = '';
    const close = () => { box.hidden = true; box.onkeydown = null; };
    for (const choice of choices) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = choice[0];
      b.addEventListener('click', () => { close(); page().focusGame(); choice[1](); });
      buttons.appendChild(b);
    }
    box.onkeydown = (e) => {
      if (e.code !== 'Escape') return;
      e.preventDefault();
      buttons.lastChild.click();
    };
    box.hidden = false;
    buttons.firstChild.focus();
  }

  function when(game) {
    const t = new Date(game.saved);
    return isNaN(t) ? '' : ' (last played ' + t.toLocaleString() + ')';
  }

  // ---- downloading and opening ----

  function download() {
    const game = stored();
    if (!game) { page().say('No game is kept yet.'); return; }
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytesOf(game.recording)], { type: 'text/plain' }));
    const t = new Date(game.saved);
    const pad = (n) => String(n).padStart(2, '0');
    const stamp = isNaN(t) ? 'game' : t.getFullYear() + '-' + pad(t.getMonth() + 1) + '-' + pad(t.getDate()) + '_' +
                                      pad(t.getHours()) + '-' + pad(t.getMinutes()) + '-' + pad(t.getSeconds());
    a.download = 'kavotia-' + stamp + '.rec';
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  function readFile(file, then) {
    const reader = new FileReader();
    reader.onload = () => then(new Uint8Array(reader.result));
    reader.onerror = () => page().say('"' + file.name + '" cannot be read.');
    reader.readAsArrayBuffer(file);
  }

  // A roster asked for: the file chooser in the question, then on.
  function askRoster(name, then) {
    const input = $('open-roster');
    input.onchange = () => {
      const file = input.files && input.files[0];
      input.value = '';
      if (file) readFile(file, then);
    };
    ask('This game was played with the roster "' + name + '", which the page does not have: choose that file.',
        [['Choose the roster…', () => input.click()], ['Cancel', () => {}]]);
  }

  // A recording from a file: watched, or gone on with.
  function open(file) {
    readFile(file, (bytes) => {
      const text = latin1(bytes);
      const rec = readRecording(text);
      if (!rec) { page().say('"' + file.name + '" is not a recording of kavotia.'); return; }
      const withFiles = (files) => {
        const choices = [['Watch it', () => page().playNext(() => watch(text, files))]];
        if (rec.version >= 2 && rec.end !== 'finished')
          choices.push(['Go on with it', () => page().playNext(() => resume(text, files))]);
        choices.push(['Cancel', () => {}]);
        ask('The recording "' + file.name + '"' + (rec.end === 'finished' ? ', played to its end.' : '.'), choices);
      };
      // The built-in roster serves when the game read it, or read a roster
      // of that name the recording cannot say more of.
      const roster = rosterOf(rec.args);
      const builtIn = roster === 'kavotia.dat' && (!rec.roster || rec.roster === hashOf(builtInRoster));
      if (builtIn) { withFiles({}); return; }
      if (!rosterPlaceFree(pathInPage(roster))) {
        page().say('The recording names its roster "' + roster + '", which the page cannot put in its place.');
        return;
      }
      askRoster(roster, (rosterBytes) => {
        const files = {};
        files[pathInPage(roster)] = rosterBytes;
        withFiles(files);
      });
    });
  }

  // ---- the page opened ----

  function start() {
    builtInRoster = FS.readFile(page().ROSTER);
    $('download-game').addEventListener('click', download);
    $('open-game').addEventListener('click', () => $('open-file').click());
    $('open-file').addEventListener('change', (e) => {
      const file = e.target.files && e.target.files[0];
      e.target.value = '';
      if (file) open(file);
    });
    const game = stored();
    if (!unfinished(game)) { page().play(); return; }
    ask('A game was left unfinished' + when(game) + '.',
        [['Go on with it', () => resume(game.recording, filesOf(game))],
         ['New game', () => page().play()]]);
  }

  function rosterLoaded(name, bytes) {
    loadedRoster = sameBytes(bytes, builtInRoster) ? null : bytes;
    FS.writeFile(page().ROSTER, bytes);
  }

  return { start, keep, new_game: newGame, not_kept: notKept, run_ended: runEnded, can_continue: () => unfinished(stored()),
           continue_kept: continueKept, roster_loaded: rosterLoaded, read_recording: readRecording };
})();
