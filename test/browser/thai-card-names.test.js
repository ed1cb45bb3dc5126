// Thai card names on small faces: drawn at the size the face calls for, in as
// many lines as they need, above the picture and never over it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { CARDS } from '../../public/game/engine.js';

const standIn = pageSuite();

// The picture's top edge on the art, as a share of the card's height.
const PICTURE_TOP = 0.24;

test('a Thai name on a small face is 11cqw (190px or less) or 14cqw (110px or less) and stands above the picture', async () => {
  const { page, context } = await standIn.open({ storage: { 'tw.lang': 'th' } });
  try {
    await page.evaluate(() => document.fonts.ready);
    const drawn = await page.evaluate(
      async ({ keys, widths }) => {
        const { cardFace } = await import('/client/pieces/cards.js');
        const box = document.createElement('div');
        box.style.cssText = 'position:fixed;left:0;top:0;display:flex;flex-wrap:wrap;align-items:flex-start';
        box.innerHTML = widths.flatMap((w) => keys.map((k) => `<div style="width:${w}px">${cardFace(k)}</div>`)).join('');
        document.body.append(box);
        await document.fonts.ready;
        const out = [...box.querySelectorAll('.cardface')].map((face, i) => {
          const name = face.querySelector('.cf-name');
          const f = face.getBoundingClientRect();
          const n = name.getBoundingClientRect();
          const fit = Number(name.style.getPropertyValue('--fit'));
          return {
            key: keys[i % keys.length],
            width: f.width,
            size: parseFloat(getComputedStyle(name).fontSize),
            fit,
            lines: Math.round(n.height / parseFloat(getComputedStyle(name).lineHeight)),
            bottom: (n.bottom - f.top) / f.height,
            top: (n.top - f.top) / f.height,
          };
        });
        box.remove();
        return out;
      },
      { keys: Object.keys(CARDS), widths: [58, 100, 150] },
    );
    const bad = [];
    for (const d of drawn) {
      const cqw = d.width <= 110 ? 14 : 11;
      const want = (cqw * d.width * d.fit) / 100;
      if (Math.abs(d.size - want) > 0.2) bad.push(`${d.key} at ${d.width}px: ${d.size}px, not ${want.toFixed(1)}px`);
      if (d.bottom > PICTURE_TOP + 0.005) bad.push(`${d.key} at ${d.width}px covers the picture (${d.bottom.toFixed(3)})`);
      if (d.top < 0) bad.push(`${d.key} at ${d.width}px leaves the card`);
    }
    assert.deepEqual(bad, []);
    // the 58px faces of the lobby draw names of 8px at full fit, no longer 5.5px
    assert.ok(drawn.some((d) => d.width === 58 && d.fit === 1 && d.size >= 8));
    // a name too long for one line takes two
    assert.ok(drawn.some((d) => d.lines === 2));
  } finally {
    await context.close();
  }
});
