// The keys on the screen, for a phone or a tablet: the keys the game needs
// (the arrows, Esc, Enter, Space, Backspace, the digits, Y and N), large
// enough for thumbs, below the picture when the screen stands upright and
// at its sides when it lies. A tap on one is that key pressed. They show by
// themselves where the pointer is a finger, and the bar's Keys button shows
// or hides them anywhere.
'use strict';

var kavotia_touch = (function () {
  const $ = (id) => document.getElementById(id);

  function show(on) {
    $('pad').hidden = !on;
    document.body.classList.toggle('touch', on);
    $('show-pad').setAttribute('aria-pressed', on ? 'true' : 'false');
    kavotia_page.layout();
  }

  function start() {
    const pad = $('pad');
    pad.querySelectorAll('button[data-code]').forEach((b) => {
      // The finger keeps the focus where it was: with the game.
      b.addEventListener('pointerdown', (e) => e.preventDefault());
      b.addEventListener('click', (e) => {
        e.preventDefault();
        kavotia_page.press(b.dataset.code, 0);
      });
    });
    $('show-pad').addEventListener('click', () => {
      show(pad.hidden);
      kavotia_page.focusGame();
    });
    const q = new URLSearchParams(location.search).get('pad');
    const fingers = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
    show(q === '1' || (q !== '0' && fingers));
  }

  return { start };
})();
