// render() of a six-seat table with a 1000-entry log and an open 70-card
// discard grid, in headless chromium: an unchanged redraw and a one-seat
// change, each beside assigning the same markup with innerHTML in the same
// run (both timed up to the layout they cause); and the image requests
// across the redraws.
// Run: node bench/render.js [runs]
import { startStandIn, launchBrowser } from '../test/browser/harness.js';

const RUNS = Number(process.argv[2]) || 200;

const server = await startStandIn();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const images = [];
  page.on('request', (r) => {
    if (r.resourceType() === 'image') images.push(r.url());
  });
  await page.goto(server.url);
  await page.waitForFunction(() => document.getElementById('tut') !== null);

  const out = await page.evaluate(async (RUNS) => {
    const { render, SCREENS, AFTER } = await import('/client/render.js');
    const { S } = await import('/client/core.js');
    const { CARDS } = await import('/game/engine.js');
    const keys = Object.keys(CARDS);
    const card = (k, cls = 'mini') => `<img class="${cls}" src="/cards/${k}.webp" alt="${k}" width="60" height="84">`;
    const seat = (pid, hp, cls = '') =>
      `<div class="seat${cls}" data-pid="${pid}"><div class="seat-body"><span class="name">Player ${pid}</span>` +
      `<div class="hp"><span class="hp-fill" style="width:${hp}%"></span><span class="hp-num">${hp}</span></div>` +
      `<div class="field">${[0, 1, 2].map((i) => card(keys[(pid + i) % keys.length])).join('')}</div></div></div>`;
    const log = Array.from({ length: 1000 }, (_, i) => `<li class="k-${i % 4 ? 'play' : 'turn'}">Player ${i % 6} used ${keys[i % keys.length]} (${i})</li>`).join('');
    const discard =
      '<div class="overlay discard"><div class="sheet wide"><h3>Discard pile</h3><div class="grid">' +
      Array.from({ length: 70 }, (_, i) => `<button class="pile-card" data-id="${1000 + i}">${card(keys[i % keys.length], 'card-img')}</button>`).join('') +
      '</div></div></div>';
    const table = (hp0) =>
      '<div class="table"><div class="opps">' +
      [1, 2, 3, 4, 5].map((p) => seat(p, p === 3 ? hp0 : 80)).join('') +
      '</div><div class="mine">' + seat(0, 90) +
      `<div class="hand">${[0, 1, 2, 3, 4].map((id) => `<button class="hand-card" data-id="${id}">${card(keys[id], 'card-img')}</button>`).join('')}</div></div>` +
      `<aside class="log"><ol>${log}</ol></aside>${discard}</div>`;

    SCREENS.game = { draw: () => window.__html, patch: true };
    for (const list of Object.values(AFTER)) list.length = 0;
    S.room = 'BENCH';
    S.msg = /** @type {any} */ ({ game: { winner: null, log: [], logTotal: 0, players: [] }, table: [] });
    S.ui = { panel: 'discard' };

    const scratch = document.createElement('div');
    scratch.style.cssText = 'position:absolute;left:-99999px;top:0;width:1280px';
    document.body.appendChild(scratch);

    const stats = (xs) => {
      const s = [...xs].sort((a, b) => a - b);
      return { median: s[Math.floor(s.length / 2)], p95: s[Math.min(s.length - 1, Math.floor(s.length * 0.95))] };
    };
    // each timing ends with the layout it caused, so none leaks into the next
    const time = (f) => {
      const t0 = performance.now();
      f();
      void document.body.offsetHeight;
      return performance.now() - t0;
    };

    window.__html = table(50);
    render(); // the first drawing builds the table
    const same = [];
    const sameInner = [];
    const change = [];
    const changeInner = [];
    for (let i = 0; i < RUNS; i++) {
      same.push(time(() => render()));
      sameInner.push(time(() => (scratch.innerHTML = window.__html)));
    }
    for (let i = 0; i < RUNS; i++) {
      window.__html = table(i % 2 ? 50 : 49); // one seat's HP changes each redraw
      change.push(time(() => render()));
      changeInner.push(time(() => (scratch.innerHTML = window.__html)));
    }
    scratch.remove();
    return {
      nodes: document.getElementById('app').getElementsByTagName('*').length,
      bytes: window.__html.length,
      same: stats(same),
      sameInner: stats(sameInner),
      change: stats(change),
      changeInner: stats(changeInner),
    };
  }, RUNS);
  const appImages = images.filter((u) => u.includes('/cards/'));
  const before = appImages.length;
  // another round of redraws: no picture may be requested again
  await page.evaluate(async () => {
    const { render } = await import('/client/render.js');
    for (let i = 0; i < 50; i++) render();
  });
  const after = images.filter((u) => u.includes('/cards/')).length;

  const ms = (x) => x.toFixed(3).padStart(8);
  console.log(`render bench: six seats, 1000 log entries, 70-card discard grid; ${out.nodes} elements, ${out.bytes} bytes of markup; ${RUNS} runs each`);
  console.log('                          median ms    p95 ms');
  console.log(`unchanged render()       ${ms(out.same.median)}  ${ms(out.same.p95)}`);
  console.log(`  innerHTML, same markup ${ms(out.sameInner.median)}  ${ms(out.sameInner.p95)}`);
  console.log(`one-seat change render() ${ms(out.change.median)}  ${ms(out.change.p95)}`);
  console.log(`  innerHTML, same markup ${ms(out.changeInner.median)}  ${ms(out.changeInner.p95)}`);
  console.log(`unchanged / innerHTML (median): ${(out.same.median / out.sameInner.median).toFixed(2)} (goal < 0.5)`);
  console.log(`one-seat / innerHTML (median):  ${(out.change.median / out.changeInner.median).toFixed(2)} (goal < 1)`);
  console.log(`card picture requests: ${before} after the timed runs, ${after} after 50 more redraws (goal: no growth)`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
