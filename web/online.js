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
  const RETRY_MOST_S = 16;

  let online = false;          // the address names a game
  let folder = '/kavotia';
  let game = null, token = null;
  let take = true;             // false: a seat open on another page is asked about first
  let heldToken = null;        // the seat this page asks whether to take, watching meanwhile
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
  let countdown = null;        // while away: the second's timer of the wait to connect again
  let presence = { seats: [], admin: false, watchers: 0 };
  let present = false;         // the people shown are as the server last said, connected
  let sentKeys = 0, refusals = 0;
  let dropped = null;          // the keys refused in a row: { text, count, at }
  let chatSent = null;         // the chat line sent and not yet come back: the input keeps it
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
  let againLink = null;        // the same people's new game, as the creator made it: this page's link in it
  let lastRefused = null;      // the word of the last refusal, for one who looks

  // ---- what is kept in this tab ----

  function kept(name) {
    try { return sessionStorage.getItem(name); } catch (e) { return null; }
  }
  function keep(name, value) {
    try { sessionStorage.setItem(name, value); return true; } catch (e) { return false; }
  }

  // The game and the person of the address: a seat's (or the creator's)
  // token in it is taken at once, and then taken out of the address, so
  // that the address shown is the watch link, safe to pass on; else the
  // person this tab or this browser was in the game comes back.
  function readFragment() {
    const f = new URLSearchParams(location.hash.slice(1));
    const g = f.get('g');
    if (g === null) return false;
    if (!GAME.test(g)) {
      linkProblem('This link names no game: "' + g.slice(0, 40) + '" is not a game\'s number (16 of 0-9 and a-f). ' +
                  'The link may have been cut short: ask for it again.', false);
      return false;
    }
    game = g;
    const t = f.get('seat');
    if (t !== null && !TOKEN.test(t)) {
      linkProblem('The seat in this link is damaged (a seat is 32 of 0-9 and a-f): ask the game\'s creator for the ' +
                  'link again, or watch the game.', true);
      return false;
    }
    const p = kavotia_my_games.person(g, t, f.get('as'));
    token = p.token;
    take = p.take;
    if ((f.has('seat') || f.has('as')) && p.kept) {
      try { history.replaceState(null, '', location.pathname + location.search + '#g=' + g); } catch (e) { /* kept as it is */ }
    }
    return true;
  }

  // A link of the server's (from the site's root) as an address beside this page.
  function linkUrl(link) { return kavotia_my_games.url(link); }

  // ---- the connection ----

  function send(message) {
    if (ws && ws.readyState === WebSocket.OPEN) { ws.send(JSON.stringify(message)); return true; }
    return false;
  }

  function connect() {
    clearTimeout(retryTimer);
    clearInterval(countdown);
    retryTimer = null;
    countdown = null;
    const url = new URL('ws', location.href);
    url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    url.hash = '';
    url.search = '';
    connection('Connecting…');
    const socket = new WebSocket(url.href);
    ws = socket;
    socket.onopen = () => {
      socket.send(JSON.stringify({ t: 'hello', build: build, game: game, token: token, have: log.length, take: take }));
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
      present = false;
      showPeople();
      if (forGood) return;
      waitToConnect();
    };
  }

  // Away: a countdown to the next try, and a button to try at once.
  function waitToConnect() {
    let left = retryIn;
    const say = () => connection('The connection is lost: connecting again in ' + left + ' s.', 'Try now', connect);
    say();
    countdown = setInterval(() => {
      if (--left > 0) say();
    }, 1000);
    retryTimer = setTimeout(connect, retryIn * 1000);
    retryIn = Math.min(retryIn * 2, RETRY_MOST_S);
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
        present = true;
        learnCandidates(m.seats);
        showPeople();
        showTurn();
        if (role === 'admin' && $('online-link-list').childElementCount !== (m.seats || []).length + 1) showLinks();
        return;
      case 'chat': return chatLine(m);
      case 'again': return offeredAgain(m);
      case 'unsaid': return unsaid(m);
      case 'state': state = m.state; return showTurn();
      case 'bye': return bye(m);
      case 'held': return held(m);
    }
  }

  function welcome(m) {
    retryIn = 1;
    // Of one build with the server: a later mismatch may reload again.
    try { sessionStorage.removeItem('kavotia-build-reload'); } catch (e) { /* nothing kept */ }
    role = m.role;
    mySeat = typeof m.seat === 'number' ? m.seat : null;
    // This page holds the seat now: connecting again takes it back.
    take = true;
    kavotia_my_games.learn(game, token, role, mySeat);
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
    present = true;
    $('online-recording').hidden = false;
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

  // Keys refused in a row are said together, under the first one's why:
  // those after it come back "ahead", typed after a key that did not count.
  function refused(m) {
    ++refusals;
    inflight = inflight.filter((f) => f.at !== m.at);
    lastRefused = m.why;
    // Sent as the game waited here, and only a moment too soon for the
    // slowest page: nothing to say but that it still waits.
    if (m.why === 'early') return showTurn();
    const text = typeof m.text === 'string' && m.text ? m.text : 'The key was refused (' + m.why + ').';
    const now = performance.now();
    if (dropped && now - dropped.at < 3000 && (m.why === 'ahead' || text === dropped.text)) dropped.count++;
    else dropped = { text: text, count: 1 };
    dropped.at = now;
    showRefused(dropped.text + (dropped.count === 1 ? ' The key was not taken.'
                                                    : ' ' + dropped.count + ' keys were not taken.'));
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
    const kind = role === 'seat' && m.seat === mySeat ? (m.whose === 'seat' ? 'seat' : m.whose === 'quit' ? 'quit' : null) : null;
    kavotia_turn_told.turn(kind, m.at, 'It is your turn' + (m.name ? ' (' + m.name + ')' : '') + '.', m.elapsed);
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
    if (m.why === 'bad-token' && !take) {
      // A token this browser kept is no seat's any more: forgotten, and the
      // page watches.
      kavotia_my_games.letGo(game, token, true);
      token = null;
      take = true;
      reconnect();
      return;
    }
    if (!again) forGood = true;
    if (m.why === 'replaced' || m.why === 'bad-token') {
      kavotia_my_games.letGo(game, token, m.why === 'bad-token');
      kavotia_turn_told.forget();
    }
    const words = {
      replaced: 'This seat was opened on another page, or given a new link: this page has let it go.',
      'bad-token': 'This link is no longer a seat of the game.',
      'no-game': 'There is no such game (or it was removed).',
      build: 'The server plays another build of the game than this page: reload the page.',
    };
    const said = words[m.why] || text || ('The server closed the connection (' + m.why + ').');
    if (m.why === 'replaced') {
      connection(said, 'Take the seat back', takeBack);
      linkProblem(said + ' It is played on the other page now.', false, takeBack);
    } else if (!header && (m.why === 'bad-token' || m.why === 'no-game')) {
      // Nothing to show of the game: what is wrong, and where to go.
      $('online-recording').hidden = true;
      connection(said);
      linkProblem(m.why === 'no-game' ? 'There is no game ' + game + ' on this server (or it was removed).'
                                      : 'This link is not, or no longer, a seat of the game: its creator may have ' +
                                        'given the seat a new link.', m.why === 'bad-token');
    } else {
      connection(said);
    }
  }

  // This page's seat again, from the page that took it.
  function takeBack() {
    const box = $('link-problem');
    if (box) box.hidden = true;
    forGood = false;
    retryIn = 1;
    connect();
    kavotia_page.focusGame();
  }

  // What is wrong with the page's link, over the game: the way to the
  // page's own game, to watching (watch), or back (back: its button).
  function linkProblem(text, watch, back) {
    let box = $('link-problem');
    if (!box) {
      box = document.createElement('div');
      box.id = 'link-problem';
      box.className = 'dialog';
      box.setAttribute('role', 'alertdialog');
      box.setAttribute('aria-labelledby', 'link-problem-text');
      $('screen').appendChild(box);
    }
    box.textContent = '';
    const p = document.createElement('div');
    p.id = 'link-problem-text';
    p.textContent = text;
    box.appendChild(p);
    const button = (id, label, act) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.id = id;
      b.textContent = label;
      b.addEventListener('click', act);
      box.appendChild(b);
      return b;
    };
    if (back) button('take-back', 'Take the seat back', back);
    if (watch) button('link-watch', 'Watch the game', () => go('#g=' + game));
    button('link-alone', 'Play a game on this page', () => go(''));
    box.hidden = false;
    box.querySelector('button').focus();
  }

  function go(hash) {
    history.replaceState(null, '', location.pathname + location.search + hash);
    location.reload();
  }

  // The seat is open on another page: this page watches, and asks whether
  // to take it here.
  function held(m) {
    heldToken = token;
    token = null;
    take = true;
    kavotia_my_games.letGo(game, heldToken, false);
    reconnect();
    kavotia_my_games.ask(typeof m.text === 'string' && m.text ? m.text : 'This seat is open on another page.',
                         () => takeSeat(heldToken), () => { heldToken = null; });
  }

  // A seat's link for this game, pasted into the address or taken after
  // the question: this page is that seat from now on, the game as it stands.
  function takeSeat(t) {
    heldToken = null;
    token = t;
    take = true;
    forGood = false;
    kavotia_turn_told.forget();
    reconnect();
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
      // The line stays in the input until the server has passed it on.
      if (text && send({ t: 'chat', text: text })) chatSent = text;
      else if (text) showRefused('Not connected: the chat line was not sent.');
      kavotia_page.focusGame();
    });
    $('watch-again').addEventListener('click', watchAgain);
    $('same-again').addEventListener('click', playSameAgain);
    $('follow-again').addEventListener('click', () => { if (againLink) location.href = againLink; });
    window.addEventListener('hashchange', () => {
      const f = new URLSearchParams(location.hash.slice(1));
      if ((f.get('g') || null) !== game) { location.reload(); return; }
      if (!f.has('seat')) return;
      // A link of this same game: its seat at once.
      const p = kavotia_my_games.person(game, f.get('seat'), null);
      try { history.replaceState(null, '', location.pathname + location.search + '#g=' + game); } catch (e) { /* kept */ }
      if (p.token && p.token !== token) takeSeat(p.token);
    });
    // A page coming back from the background shows the game as it stands;
    // one going there stops waiting on the browser's held-back timers.
    document.addEventListener('visibilitychange', () => { if (running) kavotia_page.wake(); });
    kavotia_turn_told.start();
    online = readFragment();
    if (!online) {
      if ($('link-problem')) return true;
      kavotia_my_games.start(false);
      return false;
    }
    document.body.classList.add('online');
    $('online').hidden = false;
    document.addEventListener('keydown', tabAround, true);
    const download = $('online-recording');
    download.hidden = true;
    download.href = 'api/games/' + game + '/recording';
    download.download = 'kavotia-' + game + '.rec';
    connect();
    return true;
  }

  function active() { return online; }

  // Tab from the game goes to the panel beside it, from the panel's last
  // control to the bar, and from the bar's last back to the game (the
  // page's own); Shift+Tab the other way round.
  function tabAround(e) {
    if (e.code !== 'Tab' || e.ctrlKey || e.altKey || e.metaKey) return;
    const usable = (sel) => Array.from(document.querySelectorAll(sel))
      .filter((el) => !el.disabled && !el.hidden && el.offsetParent !== null && el.tabIndex >= 0);
    const panel = usable('#online button, #online input, #online select, #online a[href]');
    const bar = usable('#bar button, #bar select, #bar summary, #bar input');
    if (!panel.length || !bar.length) return;
    const f = document.activeElement;
    const fromGame = f === $('game') || (f && f.closest && f.closest('#pad') !== null);
    let to = null;
    if (!e.shiftKey && fromGame) to = panel[0];
    else if (!e.shiftKey && f === panel[panel.length - 1]) to = bar[0];
    else if (e.shiftKey && f === bar[0]) to = panel[panel.length - 1];
    if (!to) return;
    e.preventDefault();
    e.stopPropagation();
    to.focus();
  }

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
    if (position !== asked) {
      asked = position;
      askedAt = performance.now();
      // Come to a wait for anyone: the turn line says so now.
      if (turn && turn.whose === 'anyone') showTurn();
    }
    return sums.has(position);
  }

  // This page's game waits for the log's next key, and no key of this
  // page's is on its way to it.
  function waitsForNext() {
    return running && !replay && fed === log.length && asked === log.length && inflight.length === 0;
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
    // A key for anyone counts for every page: sent only once this page's
    // own game has come to the wait, never typed ahead into it.
    if (turn && turn.whose === 'anyone' && role !== 'watch' && state !== 'finished' && !waitsForNext()) {
      showRefused('Wait for the count: a key counts here once the game asks for one.');
      return true;
    }
    const at = log.length + inflight.length;
    if (send({ t: 'key', at: at, key: key })) {
      ++sentKeys;
      inflight.push({ at: at, key: key });
    }
    else showRefused('Not connected: the key was not sent.');
    return true;
  }

  // The run has ended; true when this side has said so. At the game's
  // end: who won, by player and candidate, and the final standings.
  function ended(status, text, report) {
    running = false;
    stopReplay();
    showTurn();
    const over = state === 'finished' || status === 0;
    const won = over ? winnerText(report) : null;
    $('ended-text').textContent = over ? won || text : 'The game stopped here (' + text + ').';
    showStandings(over ? report : null);
    $('watch-again').hidden = false;
    $('same-again').hidden = !(role === 'admin' && (over || state === 'closed'));
    $('follow-again').hidden = againLink === null;
    $('ended').hidden = false;
    return true;
  }

  // The seat that plays candidate i (roster order), or null for the computer.
  function seatOf(i) {
    for (const list of [presence.seats, turn && turn.seats])
      for (const s of list || []) if (s && s.candidate_index === i && Number.isInteger(s.seat)) return s.seat;
    return null;
  }

  // "Ann (seat 1, JONES)": the player of candidate i and the candidate.
  function playerOf(i, name) {
    const k = seatOf(i);
    if (k === null) return name + ' (the computer)';
    const s = (presence.seats || []).find((x) => x.seat === k);
    return (s && s.name ? s.name + ' (seat ' + (k + 1) + ', ' : 'Seat ' + (k + 1) + ' (') + name + ')';
  }

  function winnerText(report) {
    if (!report || !Array.isArray(report.candidates) || !Number.isInteger(report.winner)) return null;
    const w = report.candidates[report.winner];
    return w ? playerOf(report.winner, w.name) + ' won the election.' : null;
  }

  // The vote, most first: each candidate's share, and who played it.
  function showStandings(report) {
    const list = $('ended-standings');
    list.textContent = '';
    const votes = report && Array.isArray(report.vote) ? report.vote : null;
    list.hidden = !votes;
    if (!votes) return;
    const total = votes.reduce((a, v) => a + Math.max(0, v), 0);
    const order = votes.map((v, i) => i).sort((a, b) => votes[b] - votes[a] || a - b);
    for (const i of order) {
      const c = report.candidates[i];
      if (!c) continue;
      const li = document.createElement('li');
      const share = total > 0 ? Math.round(Math.max(0, votes[i]) * 100 / total) : 0;
      li.textContent = playerOf(i, c.name) + ': ' + votes[i] + (votes[i] === 1 ? ' vote' : ' votes') + ' (' + share + '%)';
      list.appendChild(li);
    }
  }

  // ---- the same people again ----

  // The creator's: a new game of the same roster and options, each seat's
  // page sent its new link; the links shown as for a new game.
  function playSameAgain() {
    const button = $('same-again');
    button.disabled = true;
    fetch('api/games/' + game + '/again', { method: 'POST', headers: { Authorization: 'Bearer ' + token } })
      .then((r) => r.json().then((j) => ({ ok: r.ok, j: j }), () => ({ ok: false, j: {} })))
      .then(({ ok, j }) => {
        if (!ok || !GAME.test(j.game)) {
          $('ended-why').textContent = j.text || 'The server did not make the game.';
          $('ended-why').hidden = false;
          return;
        }
        keep('kavotia-links-' + j.game, JSON.stringify({ seats: j.seats, watch: j.watch }));
        $('ended').hidden = true;
        $('lobby').hidden = false;
        showMade(j);
      }, () => {
        $('ended-why').textContent = 'The server did not answer.';
        $('ended-why').hidden = false;
      })
      .finally(() => { button.disabled = false; });
  }

  // A seat's or a watcher's: the creator made the new game; this page's
  // link in it, offered at the game's end.
  function offeredAgain(m) {
    if (typeof m.link !== 'string' || !/^\/index\.html#g=[0-9a-f]{16}(&seat=[0-9a-f]{32})?$/.test(m.link)) return;
    againLink = linkUrl(m.link);
    $('follow-again').textContent = m.role === 'seat' ? 'Play again: your seat in the new game'
                                                       : 'Watch the new game';
    $('follow-again').hidden = false;
    connection('The creator made a new game with the same people: "' + $('follow-again').textContent +
               '" at the end of this one.');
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

  // The connection's line, with a button that acts on it (label, act).
  function connection(text, label, act) {
    const line = $('online-connection');
    line.textContent = text;
    if (!label) return;
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.addEventListener('click', act);
    line.appendChild(b);
  }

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
      case 'seat': text = (mine ? 'Your turn' : 'It is ' + seatName(t.seat) + '\'s turn') + (t.name ? ' (' + t.name + ')' : ''); break;
      case 'anyone':
        text = !waitsForNext() && running ? 'Wait: the game plays on to where anyone may press a key.'
             : role === 'watch' ? 'Any player may press a key.' : 'Anyone may press a key.';
        break;
      case 'quit': text = mine ? 'You are asked whether to quit: the game goes on online (answer N).'
                               : seatName(t.seat) + (t.name ? ' (' + t.name + ')' : '') + ' is asked whether to quit.'; break;
      case 'over': text = 'The game is over.'; break;
    }
    if (state === 'closed') text = 'The game is closed: it can be watched, not played.';
    else if (state === 'finished') text = 'The game is over.';
    const line = $('online-turn');
    line.textContent = text;
    if (state !== 'closed' && state !== 'finished' && t.whose === 'seat') {
      // How long it has waited, kept up to date apart from the line, so
      // that a screen reader says the line when the turn changes only.
      const long = document.createElement('span');
      long.setAttribute('role', 'timer');
      long.setAttribute('aria-live', 'off');
      line.appendChild(document.createTextNode(', '));
      line.appendChild(long);
      line.appendChild(document.createTextNode('.'));
      const say = () => { long.textContent = kavotia_turn_told.forHowLong() || 'now'; };
      say();
      clearInterval(turnTimer);
      turnTimer = setInterval(() => { if (long.isConnected) say(); else clearInterval(turnTimer); }, 15000);
    }
  }
  let turnTimer = null;

  function showPeople() {
    const list = $('online-people');
    list.textContent = '';
    const t = turn || {};
    // Away from the server, who is here is not known.
    const item = (text, here, now) => {
      const li = document.createElement('li');
      li.textContent = text + (!present ? ' (not known while disconnected)' : here ? '' : ' (away)');
      if (!here || !present) li.className = 'away';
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
    $('online-watchers').textContent = !present ? 'Watching: not known while disconnected'
                                     : w === 1 ? '1 watching' : w + ' watching';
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
      const own = document.createElement('ul');
      own.appendChild(kavotia_my_games.row('Your link (keep it to yourself):', '/index.html#g=' + game + '&seat=' + token).li);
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
    kavotia_turn_told.offer(role === 'seat');
    showLinks();
  }

  // The creator's links: those handed out at the making of the game (kept
  // in this browser), and a new link for a seat.
  function showLinks() {
    const box = $('online-links');
    const list = $('online-link-list');
    list.textContent = '';
    box.hidden = role !== 'admin';
    if (role !== 'admin') return;
    const links = kavotia_my_games.links(game);
    const add = (label, link, k) => {
      let b = null;
      if (k !== undefined) {
        b = document.createElement('button');
        b.type = 'button';
        b.textContent = 'New link';
        b.title = 'The old link of this seat stops working';
      }
      const { li, span } = kavotia_my_games.row(label, link, b);
      if (b) b.addEventListener('click', () => askNewLink(li, b, k, span));
      list.appendChild(li);
    };
    add('Watch:', '/index.html#g=' + game);
    const seats = presence.seats || [];
    for (const s of seats) add('Seat ' + (s.seat + 1) + ':', links && links.seats ? links.seats[s.seat] : null, s.seat);
  }

  // A new link only once asked: the seat's old one stops working.
  function askNewLink(li, b, k, span) {
    if (li.querySelector('.confirm')) return;
    const ask = document.createElement('span');
    ask.className = 'confirm';
    ask.textContent = 'Seat ' + (k + 1) + '\'s link stops working, and a page playing by it lets the seat go. A new link? ';
    const answer = (label, yes) => {
      const a = document.createElement('button');
      a.type = 'button';
      a.textContent = label;
      a.addEventListener('click', () => {
        ask.remove();
        b.disabled = false;
        if (yes) newSeatLink(k, span);
        kavotia_page.focusGame();
      });
      ask.appendChild(a);
      ask.appendChild(document.createTextNode(' '));
      return a;
    };
    answer('Yes, a new link', true);
    const no = answer('No, keep it', false);
    b.disabled = true;
    li.appendChild(ask);
    no.focus();
  }

  function newSeatLink(k, span) {
    fetch('api/games/' + game + '/seats/' + k + '/token', { method: 'POST', headers: { Authorization: 'Bearer ' + token } })
      .then((r) => r.json().then((j) => ({ ok: r.ok, j: j })))
      .then(({ ok, j }) => {
        if (!ok) { span.textContent = j.text || 'refused'; return; }
        span.textContent = linkUrl(j.link);
        kavotia_my_games.newLink(game, k, j.link);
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
    // This page's own line come back: said, so out of the input.
    const mine = role === 'admin' ? m.role === 'admin' : role === 'seat' && m.role === 'seat' && m.seat === mySeat;
    if (mine && chatSent !== null) {
      if ($('chat-text').value.trim() === chatSent) $('chat-text').value = '';
      chatSent = null;
    }
    while (lines.childNodes.length > CHAT_LINES) lines.removeChild(lines.firstChild);
    lines.scrollTop = lines.scrollHeight;
  }

  // A chat line the server did not pass on: said, and left in the input.
  function unsaid(m) {
    chatSent = null;
    showRefused(typeof m.text === 'string' && m.text ? m.text : 'The chat line was not sent (' + m.why + ').');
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
      kavotia_my_games.start(true);
      $('play-online').addEventListener('click', openLobby);
      $('lobby-close').addEventListener('click', () => { $('lobby').hidden = true; });
      $('lobby-form').addEventListener('submit', (e) => { e.preventDefault(); makeGame(); });
      $('lobby-open').addEventListener('click', () => { location.href = $('lobby-open').dataset.link; });
      $('lobby-file').addEventListener('change', saidRosterFile);
    }, () => { /* a site alone: the page plays here only */ });
  }

  function openLobby() {
    $('lobby-form').hidden = false;
    $('lobby-links').hidden = true;
    $('lobby-error').textContent = '';
    $('lobby').hidden = false;
    $('lobby-persons').focus();
  }

  // The roster file chosen, said: the game plays it in place of the list's.
  function saidRosterFile() {
    const file = $('lobby-file').files && $('lobby-file').files[0];
    $('lobby-roster').disabled = !!file;
    $('lobby-file-said').textContent = file ? 'The game plays your file "' + file.name + '" (' + file.size +
                                              ' bytes), not the roster above.' : '';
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
      kavotia_my_games.made(j);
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
    const add = (label, link) => list.appendChild(kavotia_my_games.row(label, link).li);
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
             role: role, seat: mySeat, state: state, out_of_step: outOfStep, game: game, sent: sentKeys,
             refused: refusals, refused_why: lastRefused, waits: waitsForNext() };
  }

  return { start, active, run_args, mode, wants_sum, screen_sum, typed, ended, leave, status };
})();
