// A menu page's header stickers keep their pictures' proportions at every
// width (the page's scattered background stickers are square, the header's
// are sized by their width alone).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, signIn } from './harness.js';

const standIn = pageSuite();

test("a page header's stickers are drawn in their pictures' proportions, wide and on a phone", async () => {
  const p = await signIn(standIn, 'stickers@example.com', { name: 'Pat' });
  const { page } = p;
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    await page.setViewportSize({ width, height });
    // drawn anew at this size, by the page's own links: out to the title and into the Shop
    await page.evaluate(async () => {
      const { go } = await import('/client/routes.js');
      go('');
      go('shop');
    });
    await page.waitForSelector('.page-title .doodles .doodle');
    await page.waitForFunction(() => [...document.querySelectorAll('.page-title .doodle')].every((i) => /** @type {HTMLImageElement} */ (i).complete));
    const off = await page.evaluate(() =>
      [...document.querySelectorAll('.page-title .doodle')].map((el) => {
        const img = /** @type {HTMLImageElement} */ (el);
        const drawn = img.offsetWidth / img.offsetHeight;
        const natural = img.naturalWidth / img.naturalHeight;
        return { src: img.getAttribute('src'), drawn: +drawn.toFixed(2), natural: +natural.toFixed(2) };
      }),
    );
    assert.ok(off.length > 0);
    const bent = off.filter((o) => Math.abs(o.drawn - o.natural) > 0.05);
    assert.deepEqual(bent, [], `${width}px`);
  }
  await p.context.close();
});
