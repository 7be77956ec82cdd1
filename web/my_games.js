// The games online this browser made or holds a seat of, kept in its
// storage (localStorage) so that no link is lost: the creator's links as
// the server gave them, and the person (a seat, or the creator) this
// browser was in each game. A page whose address is only the watch link
// comes back as that person; the page without a game lists them under
// My games, to open again, each link with a copy button (and the system's
// share sheet where the browser has one). This tab's own person is kept in
// the tab too (sessionStorage): a reload is the same page coming back.
// Built into kavotia.js after web/online.js, which asks it.
'use strict';

var kavotia_my_games = (function () {
  const $ = (id) => document.getElementById(id);
  const KEPT = 'kavotia.online.';
  const GAME = /^[0-9a-f]{16}$/, TOKEN = /^[0-9a-f]{32}$/;
  const LINK = /^\/index\.html#g=[0-9a-f]{16}(&seat=[0-9a-f]{32})?$/;

  // ---- what is kept ----

  function storage(kind) {
    try { return kind === 'tab' ? sessionStorage : localStorage; } catch (e) { return null; }
  }
  function get(kind, name) {
    const s = storage(kind);
    try { return s ? s.getItem(name) : null; } catch (e) { return null; }
  }
  function set(kind, name, value) {
    const s = storage(kind);
    try {
      if (value === null) s.removeItem(name);
      else s.setItem(name, value);
      return true;
    } catch (e) {
      return false;
    }
  }

  const link = (v) => (typeof v === 'string' && LINK.test(v) ? v : null);
  const token = (v) => (typeof v === 'string' && TOKEN.test(v) ? v : null);

  // A game as kept: { game, made, seen, admin, seat, seatToken, last, links }
  // where links is { admin, seats: [...], watch } or null; anything the
  // page did not write is read as nothing.
  function read(id) {
    let raw = null;
    try { raw = JSON.parse(get('browser', KEPT + id) || 'null'); } catch (e) { raw = null; }
    if (!raw || typeof raw !== 'object') raw = {};
    const links = raw.links && typeof raw.links === 'object' ? raw.links : null;
    return {
      game: id,
      made: typeof raw.made === 'string' ? raw.made : null,
      seen: typeof raw.seen === 'string' ? raw.seen : '',
      admin: token(raw.admin),
      seatToken: token(raw.seatToken),
      seat: Number.isInteger(raw.seat) && raw.seat >= 0 ? raw.seat : null,
      last: raw.last === 'admin' || raw.last === 'seat' ? raw.last : null,
      links: links ? { admin: link(links.admin), watch: link(links.watch),
                       seats: Array.isArray(links.seats) ? links.seats.map(link) : [] } : null,
    };
  }
  function write(g) {
    g.seen = new Date().toISOString();
    return set('browser', KEPT + g.game, JSON.stringify(g));
  }

  function games() {
    const s = storage('browser');
    let names = [];
    try { names = s ? Object.keys(s) : []; } catch (e) { names = []; }
    return names.filter((n) => n.startsWith(KEPT) && GAME.test(n.slice(KEPT.length)))
      .map((n) => read(n.slice(KEPT.length)))
      .filter((g) => g.admin || g.seatToken || g.links)
      .sort((a, b) => (a.seen < b.seen) - (a.seen > b.seen));
  }

  // A game just made: its links, the creator's among them.
  function made(j) {
    const g = read(j.game);
    g.made = new Date().toISOString();
    g.links = { admin: link(j.admin), watch: link(j.watch), seats: (j.seats || []).map(link) };
    g.admin = token(new URLSearchParams(String(j.admin).split('#')[1] || '').get('seat')) || g.admin;
    return write(g);
  }

  // Seat k given a new link by the creator.
  function newLink(id, k, l) {
    const g = read(id);
    g.links = g.links || { admin: null, watch: null, seats: [] };
    g.links.seats[k] = link(l);
    write(g);
  }

  // The person a page of this game is: from the address's link (taken at
  // once), from `as` (My games: 'admin', 'seat' or 'watch'), from this
  // tab's own, or the one this browser was last. { token, take }: take false asks first
  // when the seat is open on another page.
  function person(id, fromLink, as) {
    if (token(fromLink)) return { token: fromLink, take: true, kept: set('tab', KEPT + id, fromLink) };
    const g = read(id);
    if (as === 'admin' || as === 'seat') return { token: as === 'admin' ? g.admin : g.seatToken, take: false, kept: true };
    if (as === 'watch') return { token: null, take: true, kept: true };
    // (A tab of the page before kept its seat under a name of its own.)
    const own = token(get('tab', KEPT + id)) || token(get('tab', 'kavotia-seat-' + id));
    if (own) return { token: own, take: true, kept: true };
    const back = g.last === 'admin' ? g.admin : g.last === 'seat' ? g.seatToken : null;
    return { token: back, take: false, kept: true };
  }

  // The server said who the token is: kept for the browser and the tab.
  function learn(id, t, role, seat) {
    if (!token(t) || (role !== 'admin' && role !== 'seat')) return;
    set('tab', KEPT + id, t);
    const g = read(id);
    if (role === 'admin') g.admin = t;
    else { g.seatToken = t; g.seat = seat; }
    g.last = role;
    write(g);
  }

  // This tab no longer holds the token (let go, or watching instead); and
  // with `dead` the token is no seat's any more, and the browser forgets it.
  function letGo(id, t, dead) {
    set('tab', KEPT + id, null);
    if (!dead || !token(t)) return;
    const g = read(id);
    if (g.admin === t) g.admin = null;
    if (g.seatToken === t) { g.seatToken = null; g.seat = null; }
    if (g.last && !g[g.last === 'admin' ? 'admin' : 'seatToken']) g.last = g.admin ? 'admin' : g.seatToken ? 'seat' : null;
    write(g);
  }

  function links(id) {
    const kept = read(id).links;
    if (kept) return kept;
    // The links a tab of the page before kept for itself.
    let old = null;
    try { old = JSON.parse(get('tab', 'kavotia-links-' + id) || 'null'); } catch (e) { old = null; }
    return old && Array.isArray(old.seats) ? { admin: null, watch: link(old.watch), seats: old.seats.map(link) } : null;
  }

  // ---- a link shown ----

  // A link of the server's (from the site's root) as an address beside this page.
  function url(l) { return new URL(String(l).replace(/^\//, ''), location.href).href; }

  function copy(text, button) {
    const done = (ok) => {
      const was = button.dataset.label || button.textContent;
      button.dataset.label = was;
      button.textContent = ok ? 'Copied' : 'Select it and copy';
      setTimeout(() => { button.textContent = was; }, 2000);
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(() => done(true), () => done(fallback(text)));
    } else {
      done(fallback(text));
    }
  }
  // Without the clipboard's API (a page over plain http): the old way.
  function fallback(text) {
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    let ok = false;
    try { ok = document.execCommand('copy'); } catch (e) { ok = false; }
    area.remove();
    return ok;
  }

  // One link in a list: its label, `extra` (a button of the list's own),
  // the address, then Copy and (where the browser has a share sheet) Share.
  function row(label, l, extra) {
    const li = document.createElement('li');
    li.appendChild(document.createTextNode(label + ' '));
    if (extra) {
      li.appendChild(extra);
      li.appendChild(document.createTextNode(' '));
    }
    const span = document.createElement('span');
    span.className = 'link';
    span.textContent = l ? url(l) : '';
    li.appendChild(span);
    li.appendChild(document.createTextNode(' '));
    const copyButton = document.createElement('button');
    copyButton.type = 'button';
    copyButton.className = 'copy';
    copyButton.textContent = 'Copy';
    copyButton.setAttribute('aria-label', 'Copy: ' + label.replace(/:$/, ''));
    copyButton.addEventListener('click', () => copy(span.textContent, copyButton));
    li.appendChild(copyButton);
    if (typeof navigator.share === 'function') {
      const share = document.createElement('button');
      share.type = 'button';
      share.className = 'share';
      share.textContent = 'Share';
      share.setAttribute('aria-label', 'Share: ' + label.replace(/:$/, ''));
      share.addEventListener('click', () => {
        navigator.share({ title: 'kavotia: ' + label, url: span.textContent }).catch(() => { /* not shared */ });
      });
      li.appendChild(document.createTextNode(' '));
      li.appendChild(share);
    }
    return { li: li, span: span };
  }

  // ---- a seat open on another page ----

  // The page watches; the question beside the turn line takes the seat here.
  function ask(text, take, watch) {
    let box = $('online-held');
    if (!box) {
      box = document.createElement('div');
      box.id = 'online-held';
      box.setAttribute('role', 'alert');
      const where = $('online-connection');
      where.parentNode.insertBefore(box, where.nextSibling);
    }
    box.textContent = '';
    box.hidden = false;
    box.appendChild(document.createTextNode(text + ' This page watches meanwhile. '));
    const yes = document.createElement('button');
    yes.type = 'button';
    yes.id = 'held-take';
    yes.textContent = 'Take it here';
    yes.title = 'The other page lets it go';
    const no = document.createElement('button');
    no.type = 'button';
    no.id = 'held-watch';
    no.textContent = 'Go on watching';
    yes.addEventListener('click', () => { box.hidden = true; take(); kavotia_page.focusGame(); });
    no.addEventListener('click', () => { box.hidden = true; watch(); kavotia_page.focusGame(); });
    box.appendChild(yes);
    box.appendChild(document.createTextNode(' '));
    box.appendChild(no);
  }

  // ---- My games, on the page without a game ----

  function showList() {
    const list = $('my-games-list');
    list.textContent = '';
    const all = games();
    $('my-games-none').hidden = all.length > 0;
    for (const g of all) {
      const li = document.createElement('li');
      li.dataset.game = g.game;
      const head = document.createElement('div');
      const what = [];
      if (g.made) what.push('made here ' + g.made.slice(0, 10));
      if (g.seatToken) what.push('your seat: ' + (g.seat === null ? '?' : g.seat + 1));
      const strong = document.createElement('strong');
      strong.textContent = 'Game ' + g.game;
      head.appendChild(strong);
      head.appendChild(document.createTextNode(what.length ? ' (' + what.join(', ') + ') ' : ' '));
      const open = (label, as, cls) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = cls;
        b.textContent = label;
        b.addEventListener('click', () => { location.href = 'index.html#g=' + g.game + '&as=' + as; });
        head.appendChild(b);
        head.appendChild(document.createTextNode(' '));
      };
      if (g.seatToken) open('Play seat ' + (g.seat === null ? '' : g.seat + 1), 'seat', 'open-seat');
      if (g.admin) open('Open as creator', 'admin', 'open-admin');
      open('Watch', 'watch', 'open-watch');
      const forget = document.createElement('button');
      forget.type = 'button';
      forget.className = 'forget';
      forget.textContent = 'Forget';
      forget.title = 'This browser forgets the game and its links';
      forget.addEventListener('click', () => { set('browser', KEPT + g.game, null); showList(); });
      head.appendChild(forget);
      li.appendChild(head);
      if (g.links) {
        const ul = document.createElement('ul');
        ul.className = 'links';
        if (g.links.admin) ul.appendChild(row('Creator:', g.links.admin).li);
        g.links.seats.forEach((l, k) => { if (l) ul.appendChild(row('Seat ' + (k + 1) + ':', l).li); });
        if (g.links.watch) ul.appendChild(row('Watch:', g.links.watch).li);
        li.appendChild(ul);
      }
      list.appendChild(li);
    }
  }

  // The page without a game: My games in the bar, when there are any or a
  // server is behind the page.
  function start(served) {
    const button = $('my-games');
    if (!button || button.dataset.ready) { if (button && served) button.hidden = false; return; }
    button.dataset.ready = '1';
    button.hidden = !served && games().length === 0;
    button.addEventListener('click', () => {
      showList();
      $('my-games-box').hidden = false;
      $('my-games-close').focus();
    });
    $('my-games-close').addEventListener('click', () => {
      $('my-games-box').hidden = true;
      kavotia_page.focusGame();
    });
  }

  return { start, made, newLink, person, learn, letGo, links, row, url, ask };
})();
