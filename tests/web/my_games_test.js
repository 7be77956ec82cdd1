// Who a page of a game online comes back as, my_games.js alone in node
// over a browser's storage of the test's own (its tabs' each their own,
// the browser's shared): a link is taken at once, this tab's own person
// comes back taking, the person the browser last was comes back asking
// first, My games opens a seat, the creator or a watcher; a seat let go
// is no longer this tab's, and a dead one is forgotten by the browser.
//
//   node my_games_test.js MY_GAMES_JS
'use strict';

const fs = require('fs');
const vm = require('vm');

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}

function store(map) {
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
  };
}

const browser = new Map();
// A tab of the browser: the script with its own sessionStorage.
function tab(session) {
  const shared = store(browser);
  const context = { localStorage: new Proxy(shared, { ownKeys: () => [...browser.keys()],
                                                      getOwnPropertyDescriptor: () => ({ enumerable: true, configurable: true }) }),
                    sessionStorage: store(new Map(Object.entries(session || {}))), location: { href: 'http://127.0.0.1:8000/index.html' },
                    URL, URLSearchParams, console };
  vm.createContext(context);
  vm.runInContext(fs.readFileSync(process.argv[2], 'utf8') + '\nthis.kept = kavotia_my_games;', context);
  return context.kept;
}

const G = '0123456789abcdef', ADMIN = 'a'.repeat(32), SEAT0 = 'b'.repeat(32), SEAT1 = 'c'.repeat(32), NEW1 = 'd'.repeat(32);
const link = (t) => '/index.html#g=' + G + (t ? '&seat=' + t : '');
const shown = (p) => (p.token ? p.token[0] : 'none') + (p.take ? ' taking' : ' asking');

// The creator makes the game in one tab, and plays seat 2 from its link in another.
const making = tab();
check(making.made({ game: G, admin: link(ADMIN), seats: [link(SEAT0), link(SEAT1)], watch: link('') }), 'the links are kept');
making.learn(G, ADMIN, 'admin', null);
const playing = tab();
const fromLink = playing.person(G, SEAT1, null);
playing.learn(G, SEAT1, 'seat', 1);

// Each: the tab, the address's seat and `as`, and who it comes back as.
const cases = [
  ['a seat link', playing, SEAT1, null, 'c taking'],
  ['the creator\'s tab again, its own', making, null, null, 'a taking'],
  ['a new tab of the watch link: the person last', tab(), null, null, 'c asking'],
  ['My games: the seat', tab(), null, 'seat', 'c asking'],
  ['My games: the creator', tab(), null, 'admin', 'a asking'],
  ['My games: watching', tab(), null, 'watch', 'none taking'],
  ['not a token in the address', tab(), 'zz', null, 'c asking'],
  ['a tab of the page before, its seat kept its old way', tab({ ['kavotia-seat-' + G]: SEAT0 }), null, null, 'b taking'],
];
check(shown(fromLink) === 'c taking', 'a seat link is taken at once: ' + shown(fromLink));
for (const [what, t, seat, as, expected] of cases) {
  const p = t.person(G, seat, as);
  check(shown(p) === expected, what + ': ' + shown(p) + ' (' + expected + ')');
}

// Seat 2 let go on its tab: that tab comes back asking, like any other.
playing.letGo(G, SEAT1, false);
check(shown(playing.person(G, null, null)) === 'c asking', 'the tab let go comes back asking');
// Seat 2 given a new link; the old token, dead, is forgotten: the browser
// comes back as the creator, whose links have the new one.
making.newLink(G, 1, link(NEW1));
playing.letGo(G, SEAT1, true);
check(shown(tab().person(G, null, null)) === 'a asking', 'a dead seat forgotten, the creator comes back');
check(JSON.stringify(tab().links(G).seats) === JSON.stringify([link(SEAT0), link(NEW1)]), 'the creator\'s links hold the new one');
check(shown(tab().person(G, null, 'seat')) === 'none asking', 'My games has no seat to open');
// Another game: nothing kept, a watcher.
check(shown(tab().person('fedcba9876543210', null, null)) === 'none asking', 'a game never seen: a watcher');

if (failures) {
  console.log(failures + ' check(s) failed');
  process.exit(1);
}
