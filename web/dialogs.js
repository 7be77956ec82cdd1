// The page's dialogs and the focus. Help, a question (#ask) and the online
// game's form (#lobby) are over the game: while one shows, Tab and
// Shift+Tab go round its own controls and never leave it, and Esc is its
// own (its close button, or the question's last choice). Help covers the
// whole page: while it shows, nothing else of the page can be clicked or
// focused. The Options under the bar close on Esc, on a click or the focus
// anywhere else, and when a game begins. A dialog opened from the bar gives
// the focus back, when it closes, to where it was before the bar had it:
// the game, most often.
'use strict';

var kavotia_dialogs = (function () {
  const $ = (id) => document.getElementById(id);
  // The dialogs over the game, each with the button that closes it (none:
  // the dialog's own keys close it).
  const DIALOGS = [{ id: 'help', close: 'help-close' }, { id: 'ask', close: null }, { id: 'lobby', close: 'lobby-close' }];
  // What Help makes unreachable while it shows.
  const BEHIND_HELP = ['bar', 'play', 'online', 'messages'];
  const FOCUSABLE = 'button, [href], input, select, textarea, summary, [tabindex]';

  // The element that had the focus last outside the bar and the dialogs.
  let before = null;
  // Each dialog's element to give the focus back to, from when it opened.
  const giveBack = new Map();

  function options() { return document.querySelector('#bar details'); }

  function shown(el) { return el && !el.hidden && el.getClientRects().length > 0; }

  // The controls of a dialog that Tab reaches, in the page's order.
  function controls(box) {
    return Array.from(box.querySelectorAll(FOCUSABLE)).filter((el) =>
      !el.disabled && el.tabIndex >= 0 && !el.closest('[hidden]') && el.getClientRects().length > 0 &&
      // Of a closed details, its summary alone.
      !(el.closest('details:not([open])') && el.tagName !== 'SUMMARY'));
  }

  // The dialog Tab goes round in now: the one holding the focus, else the
  // topmost shown.
  function current() {
    const f = document.activeElement;
    const open = options();
    if (open && open.open && f && open.contains(f)) return open;
    let top = null;
    for (const d of DIALOGS) {
      const el = $(d.id);
      if (!shown(el)) continue;
      if (f && el.contains(f)) return el;
      top = el;
    }
    return top;
  }

  // Where the focus goes back to: what had it, if it still can take it,
  // else the game.
  function focusBack(el) {
    if (el && el.isConnected && shown(el) && !el.disabled && !el.closest('[inert]')) {
      el.focus({ preventScroll: true });
      return;
    }
    kavotia_page.focusGame();
  }

  function onKeyDown(e) {
    if (e.code !== 'Tab' || e.ctrlKey || e.altKey || e.metaKey) return;
    const box = current();
    if (!box) return;
    const list = controls(box);
    if (!list.length) return;
    const at = list.indexOf(document.activeElement);
    let next = null;
    if (at < 0) next = list[e.shiftKey ? list.length - 1 : 0];
    else if (e.shiftKey && at === 0) next = list[list.length - 1];
    else if (!e.shiftKey && at === list.length - 1) next = list[0];
    if (next === null) return;  // within the dialog: the browser's own step
    e.preventDefault();
    e.stopPropagation();
    next.focus();
  }

  // Esc in a dialog with a close button closes it; the key is the dialog's
  // and goes no further.
  function escapeCloses(d) {
    $(d.id).addEventListener('keydown', (e) => {
      if (e.code !== 'Escape') return;
      e.stopPropagation();
      if (e.defaultPrevented) return;  // the dialog's own handler had it
      e.preventDefault();
      $(d.close).click();
    });
  }

  // A dialog shown or hidden: the focus it came from kept, or given back.
  function watch(d) {
    const el = $(d.id);
    let was = shown(el);
    new MutationObserver(() => {
      const now = !el.hidden;
      if (now === was) return;
      was = now;
      if (now) {
        giveBack.set(d.id, before);
        if (d.id === 'help') for (const id of BEHIND_HELP) $(id).inert = true;
        return;
      }
      if (d.id === 'help') for (const id of BEHIND_HELP) $(id).inert = false;
      const back = giveBack.get(d.id);
      giveBack.delete(d.id);
      // Only a focus left in the dialog, or nowhere, is given back: one the
      // dialog's choice put somewhere stays there.
      const f = document.activeElement;
      if (!f || f === document.body || el.contains(f) || (back && f === $('game'))) focusBack(back);
    }).observe(el, { attributes: true, attributeFilter: ['hidden'] });
  }

  // ---- the Options ----

  function closeOptions(giveFocus) {
    const o = options();
    if (!o || !o.open) return;
    o.open = false;
    if (giveFocus) focusBack(before);
  }

  function watchOptions() {
    const o = options();
    if (!o) return;
    o.addEventListener('keydown', (e) => {
      if (e.code !== 'Escape' || !o.open) return;
      e.preventDefault();
      e.stopPropagation();
      closeOptions(true);
    });
    // Left: the focus elsewhere, or a press of the pointer anywhere else.
    o.addEventListener('focusout', (e) => {
      if (e.relatedTarget && !o.contains(e.relatedTarget)) closeOptions(false);
    });
    document.addEventListener('pointerdown', (e) => {
      if (o.open && !o.contains(e.target)) closeOptions(false);
    }, true);
  }

  function start() {
    const game = $('game');
    before = game;
    document.addEventListener('focusin', (e) => {
      const t = e.target;
      if (!t.closest || t.closest('#bar')) return;
      if (DIALOGS.some((d) => $(d.id).contains(t))) return;
      before = t;
    });
    document.addEventListener('keydown', onKeyDown, true);
    // A press of the pointer beside Help leaves the focus in it.
    document.addEventListener('mousedown', (e) => {
      if (shown($('help')) && !$('help').contains(e.target)) e.preventDefault();
    }, true);
    for (const d of DIALOGS) {
      if (d.close) escapeCloses(d);
      watch(d);
    }
    watchOptions();
  }

  // A run of the game begins: nothing of the bar stays open over it.
  function runBegins() { closeOptions(false); }

  return { start, run_begins: runBegins };
})();
