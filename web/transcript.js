// What the game says, as text: at each wait that says something, the run
// hands the page the lines that --display=text writes there (what is new
// on the screen since the wait before, a choice the marker moved to, a
// chart as its numbers); they go to a polite live region, which screen
// readers announce, and to the messages panel, which keeps the last of
// them (toggled from the bar).
'use strict';

var kavotia_transcript = (function () {
  const KEPT = 60;  // messages the panel keeps
  const $ = (id) => document.getElementById(id);

  function said(lines) {
    const text = lines.replace(/\n$/, '');
    if (text === '') return;
    $('spoken').textContent = text;
    const list = $('messages-list');
    const item = document.createElement('li');
    item.textContent = text;
    list.appendChild(item);
    while (list.childElementCount > KEPT) list.firstElementChild.remove();
    if (!$('messages').hidden) item.scrollIntoView({ block: 'nearest' });
  }

  function showPanel(on) {
    $('messages').hidden = !on;
    $('show-messages').setAttribute('aria-expanded', on ? 'true' : 'false');
    const last = $('messages-list').lastElementChild;
    if (on && last) last.scrollIntoView({ block: 'nearest' });
    kavotia_page.layout();
  }

  function start() {
    // The panel shown or hidden, the keys go back to the game.
    $('show-messages').addEventListener('click', () => {
      showPanel($('messages').hidden);
      kavotia_page.focusGame();
    });
  }

  // A new run: the panel keeps what this game says.
  function runBegins() {
    $('messages-list').textContent = '';
    $('spoken').textContent = '';
  }

  return { start, said, run_begins: runBegins };
})();
