// How long the page takes to show the game's title, beside a bare page that
// only fetches and instantiates the same kavotia.wasm (its imports each a
// function that does nothing): both served by python3's http.server on
// 127.0.0.1 from the same folder, each load in a fresh browser context of
// Debian's headless Chromium (nothing cached), the two loads taken in
// turn. The page's time is from the start of its navigation to the first
// picture it draws that is the native game's title screen for the seed;
// the bare page's to its instance. Best and median of each; the target is
// a median within 1.5 times the bare page's.
//
//   node page_title.js SITE_DIR KAVOTIA_BIN [RUNS]
'use strict';

const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const support = require('../tests/web/support');

const [SITE, KAVOTIA, RUNS] = process.argv.slice(2);
const runs = +(RUNS || 15);
const TARGET = 1.5;

const BARE_HTML = '<!doctype html>\n<html lang="en"><head><meta charset="utf-8"><title>bare</title></head>\n' +
                  '<body><script src="bare.js"></script></body></html>\n';
const BARE_JS = `'use strict';
// kavotia.wasm alone: fetched, compiled while it comes, instantiated.
WebAssembly.compileStreaming(fetch('kavotia.wasm')).then((module) => {
  const imports = {};
  for (const i of WebAssembly.Module.imports(module)) {
    imports[i.module] = imports[i.module] || {};
    imports[i.module][i.name] = () => 0;
  }
  return WebAssembly.instantiate(module, imports);
}).then(() => { window.kavotiaBench = performance.now(); });
`;

// The first picture drawn that is the title: every frame the page puts
// into its 640 x 200 image is looked at, lit where it is brighter than
// grey.
function watchForTitle(bits) {
  const title = Uint8Array.from(bits);
  const look = function (image) {
    if (window.kavotiaBench === undefined && image && image.width === 640 && image.height === 200) {
      const d = image.data;
      let same = true;
      for (let i = 0; i < 128000 && same; ++i) same = (d[i * 4] + d[i * 4 + 1] + d[i * 4 + 2] > 384 ? 1 : 0) === title[i];
      if (same) window.kavotiaBench = performance.now();
    }
  };
  for (const kind of [window.CanvasRenderingContext2D, window.OffscreenCanvasRenderingContext2D]) {
    if (!kind) continue;
    const put = kind.prototype.putImageData;
    kind.prototype.putImageData = function (image) {
      const r = put.apply(this, arguments);
      look(image);
      return r;
    };
  }
}

async function timeLoad(browser, url, title) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    if (title) await page.evaluateOnNewDocument(watchForTitle, Array.from(title));
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.kavotiaBench !== undefined, { timeout: 20000 });
    return await page.evaluate(() => window.kavotiaBench);
  } finally {
    await context.close();
  }
}

function bestAndMedian(times) {
  const t = times.slice().sort((a, b) => a - b);
  return { best: t[0], median: t[(t.length - 1) >> 1] };
}

function gzipped(file) {
  return require('zlib').gzipSync(fs.readFileSync(file), { level: 9 }).length;
}

(async () => {
  // The site and the bare page side by side, in a folder of their own.
  const dir = support.tempDir();
  for (const f of fs.readdirSync(SITE)) fs.copyFileSync(path.join(SITE, f), path.join(dir, f));
  fs.writeFileSync(path.join(dir, 'bare.html'), BARE_HTML);
  fs.writeFileSync(path.join(dir, 'bare.js'), BARE_JS);
  // The title as the native game shows it for the seed.
  const shots = support.tempDir();
  const data = process.env.KAVOTIA_DATA_DIR || path.join(path.dirname(KAVOTIA), 'data');
  for (const f of ['kavotia.dat', 'kavotia.cg2']) fs.copyFileSync(path.join(data, f), path.join(shots, f));
  spawnSync(KAVOTIA, ['--display=none', '--seed=5', '--keys=', '--screenshot=title.png'], { cwd: shots, stdio: 'ignore' });
  const title = support.readPng(path.join(shots, 'title.png'));

  const { server, port } = await support.serve(dir);
  const browser = await support.launch();
  let over = false;
  try {
    const base = 'http://127.0.0.1:' + port + '/';
    // One load of each first, to settle the browser and the server.
    await timeLoad(browser, base + 'bare.html', null);
    await timeLoad(browser, base + 'index.html?seed=5', title);
    const page = [], bare = [];
    for (let i = 0; i < runs; ++i) {
      bare.push(await timeLoad(browser, base + 'bare.html', null));
      page.push(await timeLoad(browser, base + 'index.html?seed=5', title));
    }
    const p = bestAndMedian(page), b = bestAndMedian(bare);
    const ratio = p.median / b.median;
    const line = (what, t) => console.log('page, ' + (what + ':').padEnd(52) + ' best ' + t.best.toFixed(0).padStart(4) +
                                          ' ms, median ' + t.median.toFixed(0).padStart(4) + ' ms');
    line('kavotia.wasm alone, fetched and instantiated', b);
    line('the page to its title screen', p);
    over = ratio > TARGET;
    console.log('page, ' + 'the title against the wasm alone (median):'.padEnd(52) + ' ' + ratio.toFixed(2) + 'x' +
                (over ? ' (over the ' + TARGET + 'x target)' : ' (target ' + TARGET + 'x)'));
    const sizes = ['index.html', 'kavotia.js', 'kavotia.wasm'].map((f) => [f, fs.statSync(path.join(SITE, f)).size,
                                                                          gzipped(path.join(SITE, f))]);
    for (const [f, size, gz] of sizes)
      console.log('page, ' + (f + ':').padEnd(52) + ' ' + (size / 1024).toFixed(0).padStart(4) + ' KB, ' +
                  (gz / 1024).toFixed(0).padStart(4) + ' KB gzipped');
    console.log('page, ' + 'the site together:'.padEnd(52) + ' ' +
                (sizes.reduce((t, s) => t + s[1], 0) / 1024).toFixed(0).padStart(4) + ' KB, ' +
                (sizes.reduce((t, s) => t + s[2], 0) / 1024).toFixed(0).padStart(4) + ' KB gzipped');
  } finally {
    await browser.close();
    server.kill();
  }
  support.finish();
  process.exit(over ? 1 : 0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
