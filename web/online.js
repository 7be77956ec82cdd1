// The page's game online (docs/online.md): the seat or the watcher a link
// gives, one WebSocket to kavotia-server, the game played from the keys the
// server relays (never from this page's own presses, which go to the
// server), those the page lacks played first with nothing shown, the people
// and the chat beside the screen, and a new game made from the page.
// Built into kavotia.js after web/page.js, which asks it at a few places
// (`kavotia_online`); a page with no game in its address plays alone and
// only looks whether a server is behind it.
'use strict';

var kavotia_online = (function () {
  const $ = (id) => document.getElementById(id);
  const GAME = /^[0-9a-f]{16}$/, TOKEN = /^[0-9a-f]{32}$/;
  const ROSTER_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/;
  // A roster file bigger than this is not even read; the server says its own limit.
  const ROSTER_READ_LIMIT = 1 << 20;
  const CHAT_LINES = 100;
  const REPLAY_PACE_MS = 400;  // watching again: a key this long after the game asks for it
  const RETRY_MOST_S = 30;

  let online = false;          // the address names a game
  let folder = '/kavotia';
  let game = null, token = null;
  let role = null, mySeat = null, state = null, header = null;
  let build = null;

  // The game's keys from position 0, as the server relayed them.
  const log = [];
  let runWanted = false;       // the server has said what the game is, and its roster is in place
  let running = false;         // a run is playing this game
  let fed = 0;                 // the log's keys handed to the run
  let silentUntil = 0;         // the keys before this position are played with nothing shown
  let asked = -1;              // the position the game last asked a key for
  let askedAt = 0;
  const sums = new Map();      // position: the text screen's CRC the server gave
  let outOfStep = 0;           // times the log was played again from the start
  let startOver = false;       // the log comes again from position 0: the run plays it anew
  let inflight = [];           // this page's keys sent and not yet answered: {at, key}
  let replay = null;           // watching the finished game again: the pacing timer

  let ws = null, retryTimer = null, retryIn = 1, forGood = false;
  let presence = { seats: [], admin: false, watchers: 0 };
  let turn = null;
  // The candidate each seat plays, as the server names them from the
  // set-up's end on (and the turns did before it said so).
  const seatCandidates = {};
  function learnCandidates(seats) {
    if (!Array.isArray(seats)) return;
    for (const s of seats)
      if (s && Number.isInteger(s.seat) && typeof s.candidate === 'string' && s.candidate)
        seatCandidates[s.seat] = s.candidate;
  }
  let refusedTimer = null;

  // ---- what is kept in this tab ----

  function kept(name) {
    try { return sessionStorage.getItem(name); } catch (e) { return null; }
  }
  function keep(name, value) {
    try { sessionStorage.setItem(name, value); return true; } catch (e) { return false; }
  }

  // The game and the token of the address. The token is kept for the game
  // in this tab and taken out of the address, so that the address shown is
  // the watch link, safe to pass on; a reload comes back to the same seat.
  function readFragment() {
    const f = new URLSearchParams(location.hash.slice(1));
    const g = f.get('g');
    if (!g || !GAME.test(g)) return false;
    game = g;
    const t = f.get('seat');
    if (t && TOKEN.test(t)) {
      token = t;
      if (keep('kavotia-seat-' + g, t)) {
        try { history.replaceState(null, '', location.pathname + location.search + '#g=' + g); } catch (e) { /* kept as it is */ }
      }
    } else {
      const k = kept('kavotia-seat-' + g);
      token = k && TOKEN.test(k) ? k : null;
    }
    return true;
  }

  // A link of the server's (from the site's root) as an address beside this page.
  function linkUrl(link) { return new URL(String(link).replace(/^\//, ''), location.href).href; }

  // ---- the connection ----

  function send(message) {
    if (ws && ws.readyState === WebSocket.OPEN) { ws.send(JSON.stringify(message)); return true; }
    return false;
  }

  function connect() {
    clearTimeout(retryTimer);
    retryTimer = null;
    const url = new URL('ws', location.href);
    url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    url.hash = '';
    url.search = '';
    connection('Connecting…');
    const socket = new WebSocket(url.href);
    ws = socket;
    socket.onopen = () => {
      socket.send(JSON.stringify({ t: 'hello', build: build, game: game, token: token, have: log.length }));
    };
    socket.onmessage = (e) => {
      if (ws !== socket) return;
      let m = null;
      try { m = JSON.parse(e.data); } catch (err) { return; }
      if (m && typeof m === 'object') handle(m);
    };
    socket.onclose = () => {
      if (ws !== socket) return;
      ws = null;
      role = null;
      // Keys in flight got no answer: those that counted come back with the log.
      inflight = [];
      if (forGood) return;
      connection('The connection is lost: connecting again in ' + retryIn + ' s…');
      retryTimer = setTimeout(connect, retryIn * 1000);
      retryIn = Math.min(retryIn * 2, RETRY_MOST_S);
    };
  }

  // Closes the connection and connects again at once (with the keys the page holds).
  function reconnect() {
    retryIn = 1;
    if (ws) {
      const socket = ws;
      ws = null;
      inflight = [];
      socket.close();
    }
    connect();
  }

  function handle(m) {
    switch (m.t) {
      case 'welcome': return welcome(m);
      case 'keys': return relayed(m.from, m.keys);
      case 'refused': return refused(m);
      case 'turn': return newTurn(m);
      case 'presence':
        presence = m;
        learnCandidates(m.seats);
        showPeople();
        showTurn();
        if (role === 'admin' && $('online-link-list').childElementCount !== (m.seats || []).length + 1) showLinks();
        return;
      case 'chat': return chatLine(m);
      case 'state': state = m.state; return showTurn();
      case 'bye': return bye(m);
    }
  }

  function welcome(m) {
    retryIn = 1;
    // Of one build with the server: a later mismatch may reload again.
    try { sessionStorage.removeItem('kavotia-build-reload'); } catch (e) { /* nothing kept */ }
    role = m.role;
    mySeat = typeof m.seat === 'number' ? m.seat : null;
    state = m.state;
    connection('');
    if (m.from !== log.length) {
      // The server plays the game to this page from its start again.
      log.length = 0;
      sums.clear();
      startOver = true;
    }
    const keys = Array.isArray(m.keys) ? m.keys : [];
    for (const k of keys) log.push(k & 0xFFFF);
    if (m.turn) newTurn(m.turn);
    if (m.presence) presence = m.presence;
    learnCandidates(m.seats);
    $('chat-lines').textContent = '';
    if (Array.isArray(m.chat)) m.chat.forEach(chatLine);
    showYou();
    showPeople();
    showTurn();
    if (!header) {
      if (!takeHeader(m.header)) return;
      fetchRoster().then(() => {
        runWanted = true;
        silentUntil = log.length;
        kavotia_page.restart();
      }, (why) => fail('The roster of this game could not be had: ' + why));
    } else if (startOver) {
      startOver = false;
      // The roster again too: the page's copy may not have been the game's.
      fetchRoster().then(playAgain, (why) => fail('The roster of this game could not be had: ' + why));
    } else {
      silentUntil = log.length;
      feed();
    }
  }

  // What the game is started with, as the server says; only the game's own
  // options, never one of the host's.
  function takeHeader(h) {
    const ok = h && Number.isInteger(h.seed) && h.seed >= 0 && h.seed <= 4294967295 && Array.isArray(h.args) &&
               h.args.every((a) => typeof a === 'string' && /^-[^-]/.test(a) && !/[\n\r]/.test(a)) &&
               typeof h.roster_name === 'string' && ROSTER_NAME.test(h.roster_name) &&
               h.roster_name !== 'kavotia.cg2' && typeof h.roster === 'string';
    if (!ok) {
      fail('The server described the game in a way this page does not know.');
      return false;
    }
    header = h;
    return true;
  }

  function fetchRoster() {
    return fetch(linkUrl(header.roster)).then((r) => {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    }).then((bytes) => {
      FS.writeFile(folder + '/' + header.roster_name, new Uint8Array(bytes));
    });
  }

  // Keys accepted at positions from, from + 1, ...
  function relayed(from, keys) {
    if (!Array.isArray(keys)) return;
    if (from !== log.length) {
      // Told of a key at another position than the next: out of step.
      reconnect();
      return;
    }
    for (const raw of keys) {
      const k = raw & 0xFFFF;
      const at = log.length;
      log.push(k);
      // This page's own key, come back.
      if (inflight.length && inflight[0].at === at && inflight[0].key === k) {
        inflight.shift();
        clearRefused();
      }
    }
    feed();
  }

  function refused(m) {
    inflight = inflight.filter((f) => f.at !== m.at);
    showRefused(typeof m.text === 'string' && m.text ? m.text : 'The key was refused (' + m.why + ').');
  }

  function newTurn(m) {
    turn = m;
    learnCandidates(m.seats);
    if (m.whose === 'seat' && Number.isInteger(m.seat) && typeof m.name === 'string' && m.name)
      seatCandidates[m.seat] = m.name;
    if (state === 'setup' && m.whose !== 'creator' && m.whose !== 'start') state = 'playing';
    if (Number.isInteger(m.at) && typeof m.crc === 'number') {
      sums.set(m.at, m.crc >>> 0);
      // The game waits there already: it looks again, and is checked.
      if (asked === m.at && running) kavotia_page.wake();
    }
    showTurn();
    showPeople();
  }

  function bye(m) {
    const text = typeof m.text === 'string' ? m.text : '';
    const again = m.why === 'slow' || m.why === 'stopping';
    if (m.why === 'build' && !kept('kavotia-build-reload')) {
      keep('kavotia-build-reload', '1');
      location.reload();
      return;
    }
    if (!again) forGood = true;
    const words = {
      replaced: 'This seat was opened on another page, or given a new link: this page has let it go.',
      'bad-token': 'This link is no longer a seat of the game.',
      'no-game': 'There is no such game (or it was removed).',
      build: 'The server plays another build of the game than this page: reload the page.',
    };
    connection(words[m.why] || text || ('The server closed the connection (' + m.why + ').'));
  }

  // ---- the run ----

  // Hands the run the keys of the log it has not had.
  function feed() {
    if (!running || replay) return;
    while (fed < log.length) kavotia_page.give_key(log[fed++]);
  }

  // The run ends and another plays the whole log, with nothing shown.
  function playAgain() {
    fed = 0;
    silentUntil = log.length;
    kavotia_page.restart();
  }

  function fail(text) {
    forGood = true;
    if (ws) ws.close();
    connection(text);
  }

  // ---- what the page asks ----

  function start(where) {
    folder = where;
    build = Module.ccall('kavotia_page_build', 'string', [], []);
    lookForServer();
    $('chat-form').addEventListener('submit', (e) => {
      e.preventDefault();
      const input = $('chat-text');
      const text = input.value.trim();
      if (text && send({ t: 'chat', text: text })) input.value = '';
      kavotia_page.focusGame();
    });
    $('watch-again').addEventListener('click', watchAgain);
    window.addEventListener('hashchange', () => {
      const f = new URLSearchParams(location.hash.slice(1));
      if ((f.get('g') || null) !== game) location.reload();
    });
    // A page coming back from the background shows the game as it stands;
    // one going there stops waiting on the browser's held-back timers.
    document.addEventListener('visibilitychange', () => { if (running) kavotia_page.wake(); });
    online = readFragment();
    if (!online) return false;
    $('online').hidden = false;
    const download = $('online-recording');
    download.href = 'api/games/' + game + '/recording';
    download.download = 'kavotia-' + game + '.rec';
    connect();
    return true;
  }

  function active() { return online; }

  // The game's arguments for a new run, its keys handed over; null when
  // there is no game online to run.
  function run_args() {
    if (!online || !runWanted) return null;
    running = true;
    fed = 0;
    asked = -1;
    $('ended').hidden = true;
    if (!replay) feed();
    return ['--seed=' + header.seed].concat(header.args);
  }

  // How the key at this position is played (below 0: whatever the key):
  // 0 live; 1 caught up with, nothing shown and no pauses (a key the page
  // lacked); 2 in the background, where the browser holds timers back:
  // shown, without pauses.
  function mode(position) {
    if (position >= 0 && position < silentUntil) return 1;
    return document.hidden ? 2 : 0;
  }

  function wants_sum(position) {
    if (position !== asked) { asked = position; askedAt = performance.now(); }
    return sums.has(position);
  }

  function screen_sum(position, crc) {
    if (sums.get(position) === (crc >>> 0)) return;
    // The page's game is not the server's: the log is played again from
    // the start, as the server gives it.
    if (++outOfStep > 2) {
      fail('This page cannot play this game in step with the server.');
      return;
    }
    connection('The page went out of step with the game: playing it again from the start…');
    log.length = 0;
    sums.clear();
    startOver = true;
    reconnect();
  }

  // The key value of a keydown, as the game's browser host makes it. Called
  // straight, not through ccall, which while the game waits (suspended by
  // ASYNCIFY) hands back a Promise.
  function keyValue(code, mods) {
    const text = Module._malloc(64);
    stringToUTF8(code, text, 64);
    const key = Module._kavotia_page_key_value(text, mods);
    Module._free(text);
    return key & 0xFFFF;
  }

  // A key pressed on this page: to the server, never to the game.
  function typed(code, mods) {
    if (!online) return false;
    if (replay) return true;
    const key = keyValue(code, mods);
    if (!key) return true;
    const at = log.length + inflight.length;
    if (send({ t: 'key', at: at, key: key })) inflight.push({ at: at, key: key });
    else showRefused('Not connected: the key was not sent.');
    return true;
  }

  // The run has ended; true when this side has said so.
  function ended(status, text) {
    running = false;
    stopReplay();
    $('ended-text').textContent = state === 'finished' || status === 0 ? text : 'The game stopped here (' + text + ').';
    $('watch-again').hidden = false;
    $('ended').hidden = false;
    return true;
  }

  // New game: the page without a game, where one is made.
  function leave() {
    if (!online) return false;
    location.href = location.pathname + location.search;
    return true;
  }

  // ---- watching again ----

  function watchAgain() {
    if (!runWanted || running) return;
    $('ended').hidden = true;
    $('watch-again').hidden = true;
    silentUntil = 0;
    replay = setInterval(() => {
      if (!running) return;
      if (asked === fed && fed < log.length && performance.now() - askedAt >= REPLAY_PACE_MS)
        kavotia_page.give_key(log[fed++]);
    }, 50);
    kavotia_page.restart();
  }

  function stopReplay() {
    if (replay) clearInterval(replay);
    replay = null;
    silentUntil = log.length;
  }

  // ---- what is shown beside the game ----

  function connection(text) { $('online-connection').textContent = text; }

  function seatName(k) {
    const s = (presence.seats || []).find((x) => x.seat === k);
    return s && s.name ? s.name : 'Seat ' + (k + 1);
  }

  function showTurn() {
    let text = '';
    const t = turn || {};
    const mine = role === 'seat' && t.seat === mySeat;
    switch (t.whose) {
      case 'start': text = 'The game is being started.'; break;
      case 'creator':
        text = role === 'admin' ? 'Your move: set up the candidates (Space: a person or the computer, Enter starts the campaign with ' +
                                  presence.seats.length + ' persons).'
                                : 'The creator sets up the candidates.';
        break;
      case 'seat': text = mine ? 'Your turn.' : 'It is ' + (t.name || seatName(t.seat)) + '\'s turn.'; break;
      case 'anyone': text = role === 'watch' ? 'Any player may press a key.' : 'Anyone may press a key.'; break;
      case 'quit': text = mine ? 'You are asked whether to quit: the game goes on online (answer N).'
                               : (t.name || seatName(t.seat)) + ' is asked whether to quit.'; break;
      case 'over': text = 'The game is over.'; break;
    }
    if (state === 'closed') text = 'The game is closed: it can be watched, not played.';
    else if (state === 'finished') text = 'The game is over.';
    $('online-turn').textContent = text;
  }

  function showPeople() {
    const list = $('online-people');
    list.textContent = '';
    const t = turn || {};
    const item = (text, here, now) => {
      const li = document.createElement('li');
      li.textContent = text + (here ? '' : ' (away)');
      if (!here) li.className = 'away';
      if (now) li.classList.add('turn-now');
      list.appendChild(li);
    };
    item('Creator', presence.admin, t.whose === 'creator');
    for (const s of presence.seats || []) {
      const you = role === 'seat' && s.seat === mySeat ? ' (you)' : '';
      const plays = seatCandidates[s.seat] ? ' (' + seatCandidates[s.seat] + ')' : '';
      item('Seat ' + (s.seat + 1) + (s.name ? ': ' + s.name : '') + plays + you, s.here,
           (t.whose === 'seat' || t.whose === 'quit') && t.seat === s.seat);
    }
    const w = presence.watchers || 0;
    $('online-watchers').textContent = w === 1 ? '1 watching' : w + ' watching';
  }

  function showYou() {
    const you = $('online-you');
    you.textContent = '';
    const line = document.createElement('div');
    line.textContent = role === 'seat' ? 'You play seat ' + (mySeat + 1) + '.'
                     : role === 'admin' ? 'You made this game: you set it up.'
                                        : 'You are watching.';
    you.appendChild(line);
    if (token && role !== 'watch') {
      // The address shows the watch link only: the page's own link, to
      // come back to this seat from another tab or another day.
      const own = document.createElement('div');
      own.appendChild(document.createTextNode('Your link (keep it to yourself): '));
      const span = document.createElement('span');
      span.className = 'link';
      span.textContent = linkUrl('/index.html#g=' + game + '&seat=' + token);
      own.appendChild(span);
      you.appendChild(own);
    }
    if (role === 'seat') {
      const form = document.createElement('form');
      const input = document.createElement('input');
      input.type = 'text';
      input.maxLength = 24;
      input.placeholder = 'Your name';
      input.setAttribute('aria-label', 'Your name, shown to the others');
      const mine = (presence.seats || []).find((s) => s.seat === mySeat);
      if (mine && mine.name) input.value = mine.name;
      form.appendChild(input);
      form.addEventListener('submit', (e) => {
        e.preventDefault();
        send({ t: 'name', name: input.value.trim() });
        kavotia_page.focusGame();
      });
      you.appendChild(form);
    }
    $('chat-form').hidden = role === 'watch';
    showLinks();
  }

  // The creator's links: those handed out at the making of the game (kept
  // in this tab), and a new link for a seat.
  function showLinks() {
    const box = $('online-links');
    const list = $('online-link-list');
    list.textContent = '';
    box.hidden = role !== 'admin';
    if (role !== 'admin') return;
    let links = null;
    try { links = JSON.parse(kept('kavotia-links-' + game) || 'null'); } catch (e) { links = null; }
    const add = (label, link, k) => {
      const li = document.createElement('li');
      li.appendChild(document.createTextNode(label + ' '));
      const span = document.createElement('span');
      span.className = 'link';
      span.textContent = link ? linkUrl(link) : '';
      if (k !== undefined) {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = 'New link';
        b.title = 'The old link of this seat stops working';
        b.addEventListener('click', () => { newSeatLink(k, span); kavotia_page.focusGame(); });
        li.appendChild(b);
        li.appendChild(document.createTextNode(' '));
      }
      li.appendChild(span);
      list.appendChild(li);
    };
    add('Watch:', '/index.html#g=' + game);
    const seats = presence.seats || [];
    for (const s of seats) add('Seat ' + (s.seat + 1) + ':', links && links.seats ? links.seats[s.seat] : null, s.seat);
  }

  function newSeatLink(k, span) {
    fetch('api/games/' + game + '/seats/' + k + '/token', { method: 'POST', headers: { Authorization: 'Bearer ' + token } })
      .then((r) => r.json().then((j) => ({ ok: r.ok, j: j })))
      .then(({ ok, j }) => {
        if (!ok) { span.textContent = j.text || 'refused'; return; }
        span.textContent = linkUrl(j.link);
        let links = null;
        try { links = JSON.parse(kept('kavotia-links-' + game) || 'null'); } catch (e) { links = null; }
        links = links || { seats: [] };
        links.seats[k] = j.link;
        keep('kavotia-links-' + game, JSON.stringify(links));
      }, () => { span.textContent = 'The server did not answer.'; });
  }

  function chatLine(m) {
    if (!m || typeof m.text !== 'string') return;
    const lines = $('chat-lines');
    const div = document.createElement('div');
    const who = document.createElement('span');
    who.className = 'who';
    who.textContent = (typeof m.from === 'string' && m.from ? m.from : 'Someone') + ': ';
    div.appendChild(who);
    div.appendChild(document.createTextNode(m.text));
    lines.appendChild(div);
    while (lines.childNodes.length > CHAT_LINES) lines.removeChild(lines.firstChild);
    lines.scrollTop = lines.scrollHeight;
  }

  function showRefused(text) {
    $('refused').textContent = text;
    clearTimeout(refusedTimer);
    refusedTimer = setTimeout(clearRefused, 8000);
  }
  function clearRefused() { $('refused').textContent = ''; }

  // ---- a new game from the page ----

  // Served by kavotia-server, which marks the page it serves, the page
  // offers to make a game online; a site alone is asked nothing.
  function lookForServer() {
    if (location.protocol !== 'http:' && location.protocol !== 'https:') return;
    if (!document.querySelector('meta[name="kavotia-server"]')) return;
    fetch('api/rosters').then((r) => (r.ok ? r.json() : null)).then((j) => {
      if (!j || !Array.isArray(j.rosters)) return;
      const select = $('lobby-roster');
      for (const name of j.rosters) if (typeof name === 'string') select.add(new Option(name, name));
      $('play-online').hidden = false;
      $('play-online').addEventListener('click', openLobby);
      $('lobby-close').addEventListener('click', () => { $('lobby').hidden = true; });
      $('lobby-form').addEventListener('submit', (e) => { e.preventDefault(); makeGame(); });
      $('lobby-open').addEventListener('click', () => { location.href = $('lobby-open').dataset.link; });
    }, () => { /* a site alone: the page plays here only */ });
  }

  function openLobby() {
    $('lobby-form').hidden = false;
    $('lobby-links').hidden = true;
    $('lobby-error').textContent = '';
    $('lobby').hidden = false;
    $('lobby-persons').focus();
  }

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  async function makeGame() {
    const error = $('lobby-error');
    error.textContent = '';
    const number = (id, low, high) => {
      const v = +$(id).value;
      return Number.isInteger(v) && v >= low && v <= high ? v : null;
    };
    const body = {
      persons: number('lobby-persons', 1, 8),
      days: number('lobby-days', 1, 60),
      wait: +$('lobby-wait').value,
      show_actions: $('lobby-show').checked,
    };
    if (body.persons === null) { error.textContent = 'Persons: 1 to 8.'; return; }
    if (body.days === null) { error.textContent = 'Days: 1 to 60.'; return; }
    const file = $('lobby-file').files && $('lobby-file').files[0];
    if (file) {
      if (file.size > ROSTER_READ_LIMIT) { error.textContent = 'The roster file "' + file.name + '" is too large.'; return; }
      try {
        body.roster_content = base64(new Uint8Array(await file.arrayBuffer()));
      } catch (e) {
        error.textContent = 'The roster file "' + file.name + '" cannot be read.';
        return;
      }
    } else {
      body.roster = $('lobby-roster').value || null;
    }
    $('lobby-create').disabled = true;
    try {
      const r = await fetch('api/games', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                          body: JSON.stringify(body) });
      let j = null;
      try { j = await r.json(); } catch (e) { j = null; }
      if (!r.ok || !j || !GAME.test(j.game)) {
        error.textContent = j && j.text ? j.text : 'The server did not make the game (HTTP ' + r.status + ').';
        return;
      }
      keep('kavotia-links-' + j.game, JSON.stringify({ seats: j.seats, watch: j.watch }));
      showMade(j);
    } catch (e) {
      error.textContent = 'The server did not answer.';
    } finally {
      $('lobby-create').disabled = false;
    }
  }

  function showMade(j) {
    const list = $('lobby-link-list');
    list.textContent = '';
    const add = (label, link) => {
      const li = document.createElement('li');
      li.appendChild(document.createTextNode(label + ' '));
      const span = document.createElement('span');
      span.className = 'link';
      span.textContent = linkUrl(link);
      li.appendChild(span);
      list.appendChild(li);
    };
    add('Creator (yours, to set the game up):', j.admin);
    (j.seats || []).forEach((link, k) => add('Seat ' + (k + 1) + ':', link));
    add('Watch:', j.watch);
    $('lobby-open').dataset.link = linkUrl(j.admin);
    $('lobby-form').hidden = true;
    $('lobby-links').hidden = false;
  }

  // Where the page stands, for one who looks (a test, the console).
  function status() {
    return { keys: log.length, played: fed, connected: !!ws && ws.readyState === WebSocket.OPEN && role !== null,
             role: role, seat: mySeat, state: state, out_of_step: outOfStep };
  }

  return { start, active, run_args, mode, wants_sum, screen_sum, typed, ended, leave, status };
})();
