// The benches' tap: it presses where the element stands, only when a finger
// there would touch it, and keeps nothing of the page alive once the page
// drops what it tapped.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { tapPoint } from './tap-point.js';

const standIn = pageSuite({ reset: false });

/** A blank page with `html` in its body; every click is recorded as the clicked element's id and point. */
async function pageWith(html) {
  const p = await standIn.open({ blank: true });
  await p.page.evaluate((html) => {
    document.body.innerHTML = html;
    window.__clicks = [];
    addEventListener('click', (e) => __clicks.push({ id: /** @type {Element} */ (e.target).id, x: e.clientX, y: e.clientY, trusted: e.isTrusted }));
  }, html);
  return p;
}
const clicks = (page) => page.evaluate(() => window.__clicks);

test('taps the centre of the nth match, or a point from its corner', async () => {
  const { page, context } = await pageWith(
    '<button id="a" style="position:absolute;left:10px;top:10px;width:100px;height:40px">A</button>' +
      '<button id="b" style="position:absolute;left:200px;top:10px;width:100px;height:40px">B</button>' +
      // below the fold: scrolled into view first
      '<div style="height:3000px"></div><button id="c" style="width:60px;height:20px">C</button>',
  );
  assert.equal(await tapPoint(page, 'button', { nth: 1 }), true);
  assert.equal(await tapPoint(page, '#a', { position: { x: 4, y: 4 } }), true);
  assert.equal(await tapPoint(page, '#c'), true);
  const [b, a, c] = await clicks(page);
  assert.deepEqual(b, { id: 'b', x: 250, y: 30, trusted: true });
  assert.deepEqual(a, { id: 'a', x: 14, y: 14, trusted: true });
  assert.equal(c.id, 'c');
  await context.close();
});

test('presses nothing where a finger would miss', async () => {
  const { page, context } = await pageWith(
    '<button id="off" disabled>off</button><span aria-disabled="true"><button id="grey">grey</button></span>' +
      '<button id="hidden" style="visibility:hidden">hidden</button>' +
      '<button id="under" style="position:absolute;left:0;top:100px;width:100px;height:40px">under</button>' +
      '<div id="cover" style="position:absolute;left:0;top:90px;width:200px;height:80px"></div>' +
      // a layer the pointer passes through does not stop the tap
      '<button id="clear" style="position:absolute;left:300px;top:100px;width:100px;height:40px">clear</button>' +
      '<div style="position:absolute;left:290px;top:90px;width:200px;height:80px;pointer-events:none"></div>',
  );
  const cases = [
    ['#missing', false],
    ['#off', false],
    ['#grey', false],
    ['#hidden', false],
    ['#under', false],
    ['#clear', true],
  ];
  for (const [sel, tapped] of cases) assert.equal(await tapPoint(page, sel, { frames: 10 }), tapped, sel);
  assert.deepEqual((await clicks(page)).map((c) => c.id), ['clear']);
  await context.close();
});

test('waits for a sliding element to stand still before pressing it', async () => {
  const { page, context } = await pageWith('<button id="slide" style="position:absolute;left:0;top:10px;width:80px;height:40px">go</button>');
  // slides 20 px a frame for 15 frames, then rests at 300 px
  await page.evaluate(() => {
    const el = document.getElementById('slide');
    let left = 0;
    const step = () => {
      left += 20;
      el.style.left = left + 'px';
      if (left < 300) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
  assert.equal(await tapPoint(page, '#slide'), true);
  assert.deepEqual(await clicks(page), [{ id: 'slide', x: 340, y: 30, trusted: true }]);
  await context.close();
});

test('a tapped element the page removes is collected', async () => {
  const { page, context } = await pageWith('');
  const cdp = await context.newCDPSession(page);
  for (let i = 0; i < 20; i++) {
    await page.evaluate(() => {
      const sheet = document.createElement('div');
      sheet.className = 'sheet';
      sheet.innerHTML = '<p>a card</p><button>Play</button>';
      sheet.querySelector('button').onclick = () => {
        (window.__gone ??= []).push(new WeakRef(sheet));
        sheet.remove();
      };
      document.body.append(sheet);
    });
    assert.equal(await tapPoint(page, '.sheet button'), true);
  }
  await page.waitForFunction(() => window.__gone?.length === 20 && document.querySelector('.sheet') == null);
  await cdp.send('HeapProfiler.collectGarbage');
  const alive = await page.evaluate(() => window.__gone.filter((r) => r.deref() !== undefined).length);
  assert.equal(alive, 0, `${alive} of 20 removed sheets still alive`);
  await context.close();
});
