// What the game says, as text: at each wait that shows something new, the
// program hands the page the text grid of the screen (as the screen log
// reads it); the lines that changed since the screen before go to a polite
// live region, which screen readers announce, and to the messages panel,
// which keeps the last of them (toggled from the bar).
'use strict';

var kavotia_transcript = (function () {
  const KEPT = 60;  // messages the panel keeps
  const $ = (id) => document.getElementById(id);
  let before = [];  // the lines of the screen before

  // A line as it is read out: the cells that show no character ('#') and
  // the frames and blocks of the pictures left out, the blanks between
  // words made one.
  function spoken(line) {
    return line.replace(/[#\u2500-\u259F]+/g, ' ').replace(/\s+/g, ' ').trim();
  }

  // The lines of a screen that changed since the one before, as read out.
  function changedLines(lines, previous) {
    const out = [];
    for (let row = 0; row < lines.length; ++row) {
      if (lines[row] === previous[row]) continue;
      const text = spoken(lines[row]);
      if (text !== '') out.push(text);
    }
    return out;
  }

  function screenText(text) {
    const lines = text.split('\n');
    if (lines.length && lines[lines.length - 1] === '') lines.pop();
    const said = changedLines(lines, before);
    before = lines;
    if (!said.length) return;
    $('spoken').textContent = said.join('\n');
    const list = $('messages-list');
    const item = document.createElement('li');
    item.textContent = said.join('\n');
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

  // A new run begins on a blank screen: its first screen is said whole.
  function runBegins() { before = []; }

  return { start, screen_text: screenText, run_begins: runBegins, spoken, changed_lines: changedLines };
})();
