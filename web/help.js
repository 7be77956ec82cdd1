// The page's Help: how to play (docs/how-to-play.md, built into the site
// beside the roster), shown over the screen. The text is written as
// Markdown; the few forms it uses (headings, paragraphs, lists, tables,
// code, emphasis, links) are made into the page's own elements, never
// read as HTML.
'use strict';

var kavotia_help = (function () {
  const FILE = '/kavotia/how-to-play.md';
  const $ = (id) => document.getElementById(id);
  let made = false;

  // The inline forms of a piece of text: `code`, **strong**, *emphasis*,
  // [a link](address), the rest as text.
  function inline(parent, text) {
    const form = /`([^`]+)`|\*\*([^*]+)\*\*|\*([^*\s][^*]*)\*|\[([^\]]+)\]\(([^)\s]+)\)/g;
    let at = 0;
    for (let m; (m = form.exec(text)) !== null;) {
      parent.appendChild(document.createTextNode(text.slice(at, m.index)));
      let el;
      if (m[1] !== undefined) { el = document.createElement('code'); el.textContent = m[1]; }
      else if (m[2] !== undefined) { el = document.createElement('strong'); inline(el, m[2]); }
      else if (m[3] !== undefined) { el = document.createElement('em'); inline(el, m[3]); }
      else if (/^https?:/.test(m[5])) {
        el = document.createElement('a');
        el.href = m[5];
        el.rel = 'noopener noreferrer';
        el.target = '_blank';
        inline(el, m[4]);
      } else {
        el = document.createElement('span');  // a file of the sources: its words alone
        inline(el, m[4]);
      }
      parent.appendChild(el);
      at = form.lastIndex;
    }
    parent.appendChild(document.createTextNode(text.slice(at)));
  }

  function render(markdown, into) {
    const lines = markdown.replace(/\r/g, '').split('\n');
    let list = null, para = null;
    const end = () => { list = null; para = null; };
    for (let i = 0; i < lines.length; ++i) {
      const line = lines[i];
      let m;
      if (/^```/.test(line)) {
        end();
        const pre = document.createElement('pre');
        const body = [];
        for (++i; i < lines.length && !/^```/.test(lines[i]); ++i) body.push(lines[i]);
        pre.textContent = body.join('\n');
        into.appendChild(pre);
      } else if ((m = /^(#{1,4})\s+(.*)$/.exec(line))) {
        end();
        const h = document.createElement('h' + Math.min(6, m[1].length + 1));
        inline(h, m[2]);
        into.appendChild(h);
      } else if (/^\|/.test(line)) {
        end();
        const table = document.createElement('table');
        for (; i < lines.length && /^\|/.test(lines[i]); ++i) {
          if (/^\|[\s:|-]+\|?$/.test(lines[i])) continue;  // the line under the headings
          const tr = document.createElement('tr');
          const cells = lines[i].replace(/^\||\|$/g, '').split('|');
          for (const cell of cells) {
            const td = document.createElement(table.rows.length === 0 ? 'th' : 'td');
            inline(td, cell.trim());
            tr.appendChild(td);
          }
          table.appendChild(tr);
        }
        --i;
        into.appendChild(table);
      } else if ((m = /^\s*([-*]|\d+\.)\s+(.*)$/.exec(line))) {
        para = null;
        const kind = /\d/.test(m[1]) ? 'OL' : 'UL';
        if (!list || list.tagName !== kind) {
          list = document.createElement(kind);
          into.appendChild(list);
        }
        const li = document.createElement('li');
        inline(li, m[2]);
        list.appendChild(li);
      } else if (line.trim() === '') {
        end();
      } else if (list && /^\s+/.test(line)) {
        list.lastChild.appendChild(document.createTextNode(' '));
        inline(list.lastChild, line.trim());
      } else {
        list = null;
        if (!para) {
          para = document.createElement('p');
          into.appendChild(para);
        } else {
          para.appendChild(document.createTextNode(' '));
        }
        inline(para, line.trim());
      }
    }
  }

  function show(on) {
    const box = $('help');
    if (on && !made) {
      let text = '';
      try {
        text = FS.readFile(FILE, { encoding: 'utf8' });
      } catch (e) {
        text = 'How to play is not built into this page.';
      }
      render(text, $('help-text'));
      made = true;
    }
    box.hidden = !on;
    $('show-help').setAttribute('aria-expanded', on ? 'true' : 'false');
    if (on) $('help-close').focus();
    else kavotia_page.focusGame();
  }

  function start() {
    $('show-help').addEventListener('click', () => show($('help').hidden));
    $('help-close').addEventListener('click', () => show(false));
    $('help').addEventListener('keydown', (e) => {
      if (e.code !== 'Escape') return;
      e.preventDefault();
      show(false);
    });
  }

  return { start, render };
})();
