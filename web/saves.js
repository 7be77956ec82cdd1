// The games kept in the browser: every game the page plays is recorded as
// the program records it (--record, in the format of docs/recording.md)
// and copied into the browser's storage as it goes, each game under a name
// of its own, with the roster it was played with when that is not the
// built-in one. The page keeps the newest 20 games and asks before a new
// one drops the oldest, offering it for download first. A tab holds a Web
// Lock named after the game it plays, which the browser lets go when the
// tab closes or crashes: another tab says such a game is being played
// there and never offers it. After a reload or a closed tab the page
// offers to go on with the newest game left unfinished (--resume, which
// plays it again at full speed and goes on recording), or to begin a new
// one; the list of the games kept offers the others. A recording can be
// downloaded, and one made anywhere opened to watch (--replay) or to go on
// with. A stored game the page cannot read is set aside as it was, kept
// for download.
'use strict';

var kavotia_saves = (function () {
  // Each game under GAME and a name of its own.
  const GAME = 'kavotia.game.';
  // The one game the page kept before it kept a list.
  const ONE_GAME = 'kavotia.game';
  // A stored game the page cannot read, as it was.
  const ASIDE = 'kavotia.aside.';
  const KEEP = 20;
  // The Web Lock of a game being played, held by the tab playing it.
  const LOCK = 'kavotia.playing.';
  // In the tab's own storage: the page was reloaded to begin a new game.
  const BEGIN_NEW = 'kavotia.begin-new';
  const $ = (id) => document.getElementById(id);
  const page = () => kavotia_page;

  let builtInRoster = null;  // the roster the site brings
  let loadedRoster = null;   // the one loaded from a file, for new games
  // The game of this tab: its name in the storage, the files it needs
  // besides the built-in ones (a Map of path to bytes), whether the game
  // has taken its options and its recording (it waited once), how much of
  // its recording is kept already, and the kept games it drops from the
  // list once it is kept itself (the person agreed).
  let current = null;
  // The kept games the next new game drops.
  let nextDrops = [];
  // The lock this tab holds: { id, release }; the game whose lock it asked
  // for last.
  let lock = null;
  let wanted = null;
  let storageLost = false;
  let setAsideNow = 0;  // stored games set aside as this page opened

  // What goes wrong in what the page does of its own (a question, a list)
  // is said on the page, whether it throws at once or later.
  const safely = (fn) => function () {
    try {
      const done = fn.apply(null, arguments);
      if (done && typeof done.catch === 'function') done.catch((e) => page().failed(e));
    } catch (e) {
      page().failed(e);
    }
  };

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
    // A recording of version 4 may bring the roster its game read, which
    // the game then plays in place of any file of its name.
    const rosterInside = +first[1] >= 4 && lines.slice(0, keysAt).some((l) => l.startsWith('roster "'));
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
    return { version: +first[1], args: args, end: end, keys: keys, roster: roster, rosterInside: rosterInside };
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

  // Where the game, running in the page's folder, finds a file of that
  // name: its path from the top, without its . and .. parts.
  function pathInPage(name) {
    const parts = [];
    for (const part of (name.startsWith('/') ? name : page().FOLDER + '/' + name).split('/')) {
      if (part === '..') parts.pop();
      else if (part !== '' && part !== '.') parts.push(part);
    }
    return '/' + parts.join('/');
  }

  function isFolder(path) {
    try {
      return (FS.stat(path).mode & 0o170000) === 0o040000;
    } catch (e) {
      return null;  // nothing there
    }
  }

  // Whether a roster a recording names may be put at its place (a path as
  // pathInPage gives it): never over the page's own files (the pictures,
  // Help, the recordings and the report), which a name with folders in it
  // could reach, nor among the devices, nor where a folder is or below a
  // file.
  function rosterPlaceFree(where) {
    const folder = page().FOLDER;
    const own = [folder + '/kavotia.cg2', folder + '/how-to-play.md', page().RECORDING, page().REPORT,
                 folder + '/watched.rec'];
    if (where === '/' || where === folder || own.includes(where) || /^\/(dev|proc)(\/|$)/.test(where)) return false;
    const parts = where.split('/').slice(1);
    let at = '';
    for (let i = 0; i < parts.length; ++i) {
      at += '/' + parts[i];
      const folderThere = isFolder(at);
      if (folderThere === null) return true;
      if (folderThere !== (i < parts.length - 1)) return false;
    }
    return true;
  }

  // ---- the browser's storage ----

  function read(name) {
    try {
      return localStorage.getItem(name);
    } catch (e) {
      return null;
    }
  }

  function write(name, text) {
    try {
      localStorage.setItem(name, text);
      storageLost = false;
    } catch (e) {
      if (!storageLost) page().say('The browser keeps no games for this page: a reload loses the game.');
      storageLost = true;
    }
  }

  function remove(name) {
    try { localStorage.removeItem(name); } catch (e) { /* nothing kept to remove */ }
  }

  function storedNames() {
    try {
      return Object.keys(localStorage);
    } catch (e) {
      return [];
    }
  }

  const newId = () => Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 8);

  function plainObject(v) {
    return v !== null && typeof v === 'object' && Object.getPrototypeOf(v) === Object.prototype;
  }

  // A stored game as the page wrote it: { recording, files, saved } with its
  // files as a Map of path to bytes; null for anything else.
  function gameOf(text) {
    let raw;
    try {
      raw = JSON.parse(text);
    } catch (e) {
      return null;
    }
    if (!plainObject(raw) || typeof raw.recording !== 'string' || !readRecording(raw.recording)) return null;
    if (Object.hasOwn(raw, 'saved') && typeof raw.saved !== 'string') return null;
    const files = new Map();
    if (Object.hasOwn(raw, 'files')) {
      if (!plainObject(raw.files)) return null;
      for (const path of Object.keys(raw.files)) {
        const data = raw.files[path];
        if (typeof data !== 'string' || pathInPage(path) !== path || !rosterPlaceFree(path)) return null;
        try {
          files.set(path, fromBase64(data));
        } catch (e) {
          return null;
        }
      }
    }
    return { recording: raw.recording, files: files, saved: raw.saved || '' };
  }

  // A stored game the page cannot read goes aside as it was.
  function setAside(name, text) {
    write(ASIDE + newId(), text);
    remove(name);
    ++setAsideNow;
  }

  // The games kept, newest first: [{ id, game }].
  function kept() {
    const list = [];
    for (const name of storedNames()) {
      if (!name.startsWith(GAME)) continue;
      const text = read(name);
      if (text === null) continue;
      const game = gameOf(text);
      if (game) list.push({ id: name.slice(GAME.length), game: game });
      else setAside(name, text);
    }
    return list.sort((a, b) => (a.game.saved < b.game.saved) - (a.game.saved > b.game.saved));
  }

  function keptGame(id) {
    const text = read(GAME + id);
    return text === null ? null : gameOf(text);
  }

  // The stored games set aside: [{ name, text }].
  function setAsideList() {
    return storedNames().filter((n) => n.startsWith(ASIDE)).map((n) => ({ name: n, text: read(n) || '' }));
  }

  // Whether a kept game can be gone on with: begun, and not over.
  function unfinished(game) {
    if (!game) return false;
    const rec = readRecording(game.recording);
    return rec !== null && rec.version >= 2 && rec.end !== 'finished' && rec.keys !== '';
  }

  // The recording of this tab's game into the storage when it has grown (at
  // every wait, and once the run is over), from its first key on; the first
  // time, the games the person agreed it drops go.
  function save() {
    if (!current || !current.started) return;
    let size = -1;
    try {
      size = FS.stat(page().RECORDING).size;
    } catch (e) {
      return;  // not yet made
    }
    if (size === current.keptSize) return;
    current.keptSize = size;
    const recording = latin1(FS.readFile(page().RECORDING));
    const rec = readRecording(recording);
    if (!rec || rec.keys === '') return;
    const files = {};
    current.files.forEach((bytes, path) => { files[path] = toBase64(bytes); });
    const first = read(GAME + current.id) === null;
    write(GAME + current.id, JSON.stringify({ recording: recording, files: files, saved: new Date().toISOString() }));
    if (first) for (const id of current.drops) remove(GAME + id);
    current.drops = [];
  }

  // The game has waited: it took its options and its recording.
  function keep() {
    if (!current) return;
    current.started = true;
    save();
  }

  // ---- the games other tabs play ----

  // This tab plays that game: true once its lock is held, false when
  // another tab holds it, null when this tab has asked for another game's
  // meanwhile (the lock is let go at once).
  function holdLock(id) {
    if (lock && lock.id === id) return Promise.resolve(true);
    letLockGo();
    wanted = id;
    if (!navigator.locks) return Promise.resolve(true);  // a page opened from a file: no tab knows
    return new Promise((resolve) => {
      navigator.locks.request(LOCK + id, { ifAvailable: true }, (held) => {
        if (!held) { resolve(false); return undefined; }
        if (wanted !== id) { resolve(null); return undefined; }
        return new Promise((release) => {
          lock = { id: id, release: release };
          resolve(true);
        });
      }).catch(() => resolve(true));
    });
  }

  function letLockGo() {
    if (lock) lock.release();
    lock = null;
    wanted = null;
  }

  // The games other tabs are playing: a Set of their names.
  async function playedElsewhere() {
    if (!navigator.locks) return new Set();
    try {
      const state = await navigator.locks.query();
      return new Set(state.held.map((l) => l.name)
        .filter((n) => n.startsWith(LOCK) && !(lock && n === LOCK + lock.id)).map((n) => n.slice(LOCK.length)));
    } catch (e) {
      return new Set();
    }
  }

  // ---- the runs ----

  function putFiles(files) {
    FS.writeFile(page().ROSTER, builtInRoster);
    files.forEach((bytes, path) => {
      const slash = path.lastIndexOf('/');
      if (slash > 0) FS.mkdirTree(path.slice(0, slash));
      FS.writeFile(path, bytes);
    });
  }

  function clearRecording() {
    try { FS.unlink(page().RECORDING); } catch (e) { /* none yet */ }
  }

  // A new game from the page's options: the roster loaded, if any, and a
  // new recording, kept under a new name.
  function newGame(args) {
    const files = new Map();
    if (loadedRoster) files.set(page().ROSTER, loadedRoster);
    putFiles(files);
    clearRecording();
    current = { id: newId(), files: files, started: false, keptSize: -1, drops: nextDrops };
    nextDrops = [];
    holdLock(current.id);
    return args;
  }

  // A recording (kept under that name, or opened and kept under a new one)
  // gone on with, once this tab holds its lock: its files in place, and
  // the game played again up to its last key, then recorded on. Until the
  // game has taken it, nothing kept changes.
  function resume(recording, files, id) {
    putFiles(files);
    clearRecording();
    FS.writeFile(page().RECORDING, bytesOf(recording));
    current = { id: id, files: files, started: false, keptSize: -1, drops: [], resumed: true };
    nextDrops = [];
    page().say('The game goes on where it was left.');
    page().play(['--report=' + page().REPORT, '--resume=' + page().RECORDING]);
  }

  // A recording watched as it was played; not kept, as it is kept already.
  function watch(recording, files) {
    putFiles(files);
    const path = page().FOLDER + '/watched.rec';
    FS.writeFile(path, bytesOf(recording));
    current = null;
    letLockGo();
    page().say('Watching the recording; once its keys are played you may go on, unrecorded.');
    page().play(['--report=' + page().REPORT, '--replay=' + path]);
  }

  // A game played online is the server's to keep.
  function notKept() {
    current = null;
    letLockGo();
  }

  function runEnded(status, report) {
    if (!current) return;
    // A game that never started (its recording refused) leaves the other
    // games kept as they were; a kept game the game refuses is set aside,
    // so that it is not offered again.
    if (!current.started) {
      const refused = read(GAME + current.id);
      if (current.resumed && refused !== null && status !== page().STOPPED) {
        setAside(GAME + current.id, refused);
        page().say('The game did not take this kept game: it is set aside, and Kept games… downloads it.');
      } else if (current.resumed) {
        page().say('The game did not take the recording: every game kept stays as it was.');
      }
      current = null;
      letLockGo();
      return;
    }
    save();
    // A game left at the start screen holds nothing to go on with.
    if (report && report.candidates.length === 0) {
      remove(GAME + current.id);
      current = null;
      letLockGo();
    } else if (!unfinished(keptGame(current.id))) {
      // Played to its end, it is no longer played here.
      letLockGo();
    }
  }

  function canContinue() { return current !== null && current.started && unfinished(keptGame(current.id)); }

  function continueKept() {
    const game = current && keptGame(current.id);
    if (!unfinished(game)) return;
    const id = current.id;
    page().playNext(() => resume(game.recording, game.files, id));
  }

  // A kept game gone on with in this tab, unless another tab has begun
  // playing it meanwhile.
  const goOnWith = safely(async (entry) => {
    const held = await holdLock(entry.id);
    if (held === null) return;
    if (!held) {
      const late = 'The game last played' + when(entry.game) + ' is being played in another tab now: it goes on there.';
      if (page().running()) page().say(late);
      else offer(late);
      return;
    }
    page().playNext(() => resume(entry.game.recording, entry.game.files, entry.id));
  });

  // ---- a new game, and the oldest kept ----

  // What comes next (then()) once the person has agreed to drop the kept
  // games the new one pushes out of the newest KEEP (offered for download
  // first); at once when it pushes out none. A game another tab plays is
  // never dropped.
  const beforeNew = safely(async (then) => {
    // Below the limit at once, as New game always did.
    if (kept().length < KEEP) { nextDrops = []; then(); return; }
    const elsewhere = await playedElsewhere();
    const drops = kept().slice(KEEP - 1).filter((e) => !elsewhere.has(e.id));
    if (!drops.length) { nextDrops = []; then(); return; }
    const oldest = drops[drops.length - 1];
    const what = drops.length === 1 ? 'drops the oldest, last played' + when(oldest.game)
                                    : 'drops the ' + drops.length + ' oldest, the first last played' + when(oldest.game);
    const agreed = () => { nextDrops = drops.map((e) => e.id); then(); };
    ask('The page keeps the ' + KEEP + ' newest games: a new game ' + what + '.',
        [['Download it, then begin', () => { for (const e of drops) downloadGame(e.game); agreed(); }],
         ['Begin, dropping it', agreed],
         ['Cancel', () => {
           if (!page().running()) page().say('No new game begun: every game kept stays. New game asks again.');
         }]]);
  });

  function beginNew() { beforeNew(() => page().play()); }

  // The page is reloaded to begin a new game (after the page itself went
  // wrong, when nothing of it can be trusted).
  function beginNewAfterReload() {
    try { sessionStorage.setItem(BEGIN_NEW, '1'); } catch (e) { /* a reload offers the games kept instead */ }
    location.reload();
  }

  // ---- the page's questions ----

  // A question over the screen with its buttons, the first one focused;
  // Esc takes the last. Each choice is [label, what it does]; rows, if
  // any, are listed above them, each { text, choices }.
  function ask(text, choices, rows) {
    const box = $('ask');
    $('ask-text').textContent = text;
    const close = () => { box.hidden = true; box.onkeydown = null; };
    const button = (choice) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = choice[0];
      b.addEventListener('click', () => { close(); page().focusGame(); choice[1](); });
      return b;
    };
    const list = $('ask-list');
    list.textContent = '';
    for (const row of rows || []) {
      const li = document.createElement('li');
      const what = document.createElement('span');
      what.textContent = row.text;
      li.appendChild(what);
      const actions = document.createElement('span');
      for (const choice of row.choices) actions.appendChild(button(choice));
      li.appendChild(actions);
      list.appendChild(li);
    }
    list.hidden = !rows || rows.length === 0;
    const buttons = $('ask-buttons');
    buttons.textContent = '';
    for (const choice of choices) buttons.appendChild(button(choice));
    // Esc is the question's, never the game's that may begin from it.
    box.onkeydown = (e) => {
      if (e.code !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      buttons.lastChild.click();
    };
    box.hidden = false;
    buttons.firstChild.focus();
  }

  function when(game) {
    const t = new Date(game.saved);
    return game.saved === '' || isNaN(t) ? '' : ' ' + t.toLocaleString();
  }

  function playedThere(busy) {
    return busy.length === 1 ? 'The game last played' + when(busy[0].game) + ' is being played in another tab: it goes on there.'
                             : busy.length + ' games are being played in other tabs: they go on there.';
  }

  const ASIDE_TEXT = 'A kept game the page cannot read was set aside: Kept games… downloads it.';

  // The newest game left unfinished that no other tab plays is offered;
  // else a new game begins. What the page says first, if anything, is said
  // in place of the games other tabs play.
  const offer = safely(async (first) => {
    const list = kept();
    // Nothing kept: no other tab to ask about, and a new game at once.
    const elsewhere = list.length ? await playedElsewhere() : new Set();
    const free = list.filter((e) => !elsewhere.has(e.id) && unfinished(e.game));
    const busy = list.filter((e) => elsewhere.has(e.id));
    const notes = first ? [first] : [];
    if (busy.length && !first) notes.push(playedThere(busy));
    if (setAsideNow) notes.push(ASIDE_TEXT);
    if (!free.length) {
      if (notes.length) page().say(notes.join(' '));
      beginNew();
      return;
    }
    const choices = [['Go on with it', () => goOnWith(free[0])]];
    if (list.length > 1 || setAsideNow) choices.push(['Kept games…', showKept]);
    choices.push(['New game', beginNew]);
    ask(['A game was left unfinished (last played' + when(free[0].game) + ').'].concat(notes).join(' '), choices);
  });

  // Every game kept, newest first, each to go on with or download.
  const showKept = safely(async () => {
    const elsewhere = await playedElsewhere();
    const rows = kept().map((e) => {
      const rec = readRecording(e.game.recording);
      const mine = current && current.id === e.id;
      const state = elsewhere.has(e.id) ? 'being played in another tab' : mine ? 'this tab\'s game'
                  : rec.end === 'finished' ? 'played to its end' : unfinished(e.game) ? 'unfinished' : 'not begun';
      const choices = [];
      if (!elsewhere.has(e.id) && unfinished(e.game)) choices.push(['Go on', () => goOnWith(e)]);
      choices.push(['Download', () => downloadGame(e.game)]);
      return { text: 'Last played' + (when(e.game) || ' at a time unknown') + ': ' + state + '.', choices: choices };
    });
    for (const aside of setAsideList())
      rows.push({ text: 'A game the page cannot read, set aside.',
                  choices: [['Download', () => downloadText(aside.text, 'kavotia-set-aside.json')]] });
    const last = page().running() ? ['Close', () => {}] : ['New game', beginNew];
    ask(rows.length ? 'The games kept in this browser, newest first.' : 'No game is kept yet.', [last], rows);
  });

  // ---- downloading and opening ----

  function downloadText(text, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytesOf(text)], { type: 'text/plain' }));
    a.download = name;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  function downloadGame(game) {
    const t = new Date(game.saved);
    const pad = (n) => String(n).padStart(2, '0');
    const stamp = game.saved === '' || isNaN(t) ? 'game'
      : t.getFullYear() + '-' + pad(t.getMonth() + 1) + '-' + pad(t.getDate()) + '_' +
        pad(t.getHours()) + '-' + pad(t.getMinutes()) + '-' + pad(t.getSeconds());
    downloadText(game.recording, 'kavotia-' + stamp + '.rec');
  }

  // This tab's game, else the newest kept.
  function download() {
    const game = (current && keptGame(current.id)) || (kept()[0] || {}).game;
    if (!game) { page().say('No game is kept yet.'); return; }
    downloadGame(game);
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

  // A recording from a file: watched, or gone on with as a game kept of
  // its own.
  function open(file) {
    readFile(file, (bytes) => {
      const text = latin1(bytes);
      const rec = readRecording(text);
      if (!rec) { page().say('"' + file.name + '" is not a recording of kavotia.'); return; }
      const withFiles = (files) => {
        const choices = [['Watch it', () => page().playNext(() => watch(text, files))]];
        if (rec.version >= 2 && rec.end !== 'finished') {
          choices.push(['Go on with it', safely(async () => {
            const id = newId();
            if (await holdLock(id) === null) return;
            page().playNext(() => resume(text, files, id));
          })]);
        }
        choices.push(['Cancel', () => {}]);
        ask('The recording "' + file.name + '"' + (rec.end === 'finished' ? ', played to its end.' : '.'), choices);
      };
      // The roster inside the recording is the game's own, held in memory
      // by the program: no file is put anywhere for it, whatever its name.
      // Else the built-in roster serves when the game read it, or read a
      // roster of that name the recording cannot say more of.
      const roster = rosterOf(rec.args);
      const builtIn = roster === 'kavotia.dat' && (!rec.roster || rec.roster === hashOf(builtInRoster));
      if (rec.rosterInside || builtIn) { withFiles(new Map()); return; }
      const where = pathInPage(roster);
      if (!rosterPlaceFree(where)) {
        page().say('The recording names its roster "' + roster + '", which the page cannot put in its place.');
        return;
      }
      askRoster(roster, (rosterBytes) => withFiles(new Map([[where, rosterBytes]])));
    });
  }

  // ---- the page opened ----

  function start() {
    builtInRoster = FS.readFile(page().ROSTER);
    $('download-game').addEventListener('click', download);
    $('kept-games').addEventListener('click', showKept);
    $('open-game').addEventListener('click', () => $('open-file').click());
    $('open-file').addEventListener('change', (e) => {
      const file = e.target.files && e.target.files[0];
      e.target.value = '';
      if (file) open(file);
    });
    // The one game an earlier page kept joins the list.
    const one = read(ONE_GAME);
    if (one !== null) {
      if (gameOf(one)) {
        write(GAME + newId(), one);
        remove(ONE_GAME);
      } else {
        setAside(ONE_GAME, one);
      }
    }
    let fresh = false;
    try {
      fresh = sessionStorage.getItem(BEGIN_NEW) !== null;
      sessionStorage.removeItem(BEGIN_NEW);
    } catch (e) { /* no storage of the tab's own: the games kept are offered */ }
    if (!fresh) { offer(); return; }
    kept();
    if (setAsideNow) page().say(ASIDE_TEXT);
    beginNew();
  }

  function rosterLoaded(name, bytes) {
    loadedRoster = sameBytes(bytes, builtInRoster) ? null : bytes;
    FS.writeFile(page().ROSTER, bytes);
  }

  return { start, keep, new_game: newGame, not_kept: notKept, run_ended: runEnded, can_continue: canContinue,
           continue_kept: continueKept, before_new: beforeNew, begin_new_after_reload: beginNewAfterReload,
           roster_loaded: rosterLoaded, read_recording: readRecording };
})();
