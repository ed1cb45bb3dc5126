// Where chromium ends Thai lines, measured against the reviewed line breaks
// (tools/thai/segments.txt), never against the page's own word list. Every
// Thai text the game ships is drawn through the page's pass in a box that
// takes every break the browser has (width 0) and at phone and desktop
// widths; the legal pages, the handbook and What's new are drawn as a player
// sees them at every width from 320 to 480 px and on the desktop. Each line
// end is read from the layout: between two Thai letters it must be a reviewed
// cut; it may not fall between a number and its word, at a no-break space, or
// beside Thai with no blank (but after a mark that ends a phrase).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until } from './harness.js';
import { unpassed } from './thai-marks.js';
import { thaiTexts } from '../../tools/thai-texts.js';
import { reviewedRuns } from '../texts/thai-reviewed.js';

const standIn = pageSuite();

const LETTER = /[\u0E01-\u0E3A\u0E40-\u0E4E]/;
// marks that end a phrase: a line may end after one, as at a blank (แล้ว…⏎ใช่ไหม)
const PHRASE_END = /[…!?:;,)”]/;
const PHONES = Array.from({ length: 17 }, (_, i) => 320 + i * 10);
const DESKTOPS = [980, 1280];

const RUNS = reviewedRuns();

/**
 * The line ends of `plain` (the drawn text without the pass's marks) that a
 * Thai reader trips over, each shown with ⏎ where the line ended.
 */
function wrongEnds(plain, ends) {
  const bad = [];
  for (const p of ends) {
    const [l, r] = [plain[p - 1], plain[p]];
    const shown = `${plain.slice(Math.max(0, p - 16), p)}⏎${plain.slice(p, p + 16)}`;
    if (/\s/.test(l) || /\s/.test(r)) {
      const before = plain.slice(0, p).replace(/\s+$/, '');
      const after = plain.slice(p).replace(/^\s+/, '');
      if (l === '\u00a0' || r === '\u00a0') bad.push(`${shown} (at a no-break space)`);
      else if ((/[0-9]$/.test(before) && LETTER.test(after[0])) || (LETTER.test(before.at(-1) ?? '') && /^[0-9]/.test(after))) {
        bad.push(`${shown} (between a number and its word)`);
      }
    } else if (LETTER.test(l) && LETTER.test(r)) {
      let a = p;
      let b = p;
      while (a > 0 && LETTER.test(plain[a - 1])) a--;
      while (b < plain.length && LETTER.test(plain[b])) b++;
      const cuts = RUNS.get(plain.slice(a, b));
      if (!cuts) bad.push(`${shown} (Thai with no reviewed line breaks)`);
      else if (!cuts.has(p - a)) bad.push(`${shown} (inside a word)`);
    } else if (LETTER.test(l) || (LETTER.test(r) && !PHRASE_END.test(l))) bad.push(`${shown} (beside Thai with no blank)`);
  }
  return bad;
}

/**
 * In the page: for each block under the roots, its drawn text (the pass's
 * marks left out) and where its lines end. Running animations are brought to
 * their end first, so nothing moves while the letters are read. Two letters
 * stand on one line when the later one is level with the earlier and to its
 * right; a line ends before a letter that stands lower than the one before it
 * and left of it, or lower by more than half its height (a line of one
 * letter). Letters on one line hold every letter between them, so only the
 * stretches whose ends lie on different lines are halved further.
 */
function readLines(page, selector) {
  return page.evaluate((selector) => {
    for (const a of document.getAnimations()) {
      if (Number.isFinite(a.effect?.getComputedTiming().endTime)) a.finish();
      else a.pause();
    }
    const HIDDEN = /[\u2060\u200b]/;
    const groups = new Map();
    for (const root of document.querySelectorAll(selector)) {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        let block = n.parentElement;
        if (!block || block.getClientRects().length === 0) continue;
        while (block !== root && getComputedStyle(block).display.startsWith('inline')) block = block.parentElement;
        if (!groups.has(block)) groups.set(block, []);
        groups.get(block).push(n);
      }
    }
    const range = document.createRange();
    const out = [];
    for (const nodes of groups.values()) {
      let plain = '';
      const letters = []; // [node, offset in node, offset in plain] of each letter that draws
      for (const node of nodes) {
        const s = node.nodeValue;
        for (let i = 0; i < s.length; i++) {
          if (HIDDEN.test(s[i])) continue;
          if (!/\s/.test(s[i])) letters.push([node, i, plain.length]);
          plain += s[i];
        }
      }
      if (!/[\u0E00-\u0E7F]/.test(plain)) continue;
      const rects = new Map();
      const rect = (k) => {
        if (!rects.has(k)) {
          const [node, i] = letters[k];
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          rects.set(k, range.getBoundingClientRect());
        }
        return rects.get(k);
      };
      const ends = [];
      const look = (a, b) => {
        const [ra, rb] = [rect(a), rect(b)];
        if (Math.abs(rb.top - ra.top) < 0.5 && rb.left >= ra.left - 0.5) return;
        if (b - a === 1) {
          if (rb.top > ra.top + 1 && (rb.left < ra.left - 1 || rb.top >= ra.top + ra.height * 0.6)) ends.push(letters[b][2]);
          return;
        }
        const m = (a + b) >> 1;
        look(a, m);
        look(m, b);
      };
      if (letters.length > 1) look(0, letters.length - 1);
      out.push({ plain, ends });
    }
    return out;
  }, selector);
}

test('every Thai text the game ships breaks its lines only where the reviewed data allows, at every width', async () => {
  const all = thaiTexts();
  const { page, context } = await standIn.open({ blank: true });
  try {
    await page.evaluate(async (texts) => {
      const { thaiLines } = await import('/client/thai.js');
      const link = Object.assign(document.createElement('link'), { rel: 'stylesheet', href: '/fonts.css' });
      document.head.append(link);
      await new Promise((ok) => link.addEventListener('load', ok, { once: true }));
      const boxes = texts.map((text) => {
        const div = document.createElement('div');
        div.className = 'thai-box';
        div.lang = 'th';
        div.style.cssText = 'width:var(--w);font:16px Kanit;white-space:normal;word-break:normal;overflow-wrap:normal';
        div.textContent = thaiLines(text);
        return div;
      });
      document.body.append(...boxes);
      await document.fonts.ready;
    }, all.map((x) => x.text));
    const bad = new Set();
    for (const w of [0, ...PHONES, ...DESKTOPS]) {
      await page.evaluate((w) => document.body.style.setProperty('--w', `${w}px`), w);
      const drawn = await readLines(page, '.thai-box');
      assert.equal(drawn.length, all.length);
      drawn.forEach(({ plain, ends }, i) => {
        if (w === 0) {
          assert.equal(plain.replaceAll('\u00a0', ' '), all[i].text.replaceAll('\u00a0', ' '), 'only invisible marks change');
          // a box of no width ends a line at every chance the browser has
          const chances = /\S \S/.test(plain) || [...plain.matchAll(/[\u0E01-\u0E3A\u0E40-\u0E4E]+/g)].some((m) => RUNS.get(m[0])?.size);
          if (chances) assert.ok(ends.length > 0, `${all[i].where} is drawn on one line at width 0`);
        }
        for (const b of wrongEnds(plain, ends)) bad.add(`${all[i].where}: ${b}`);
      });
    }
    assert.deepEqual([...bad], []);
  } finally {
    await context.close();
  }
});

test('the legal pages, the handbook and What’s new draw their Thai through the pass and break it only where the data allows, at 320 to 480 px and on the desktop', async () => {
  const { page, context } = await standIn.open({ storage: { 'tw.lang': 'th', 'tw.seenVersion': '0.0.1' } });
  try {
    const seen = {};
    const bad = [];
    const sweep = async (name, selector) => {
      for (const width of [...PHONES, ...DESKTOPS]) {
        await page.setViewportSize({ width, height: width < 900 ? 844 : 800 });
        const drawn = await readLines(page, selector);
        assert.ok(drawn.length > 0, `${name} draws Thai at ${width} px`);
        for (const { plain, ends } of drawn) for (const b of wrongEnds(plain, ends)) bad.push(`${name} at ${width} px: ${b}`);
      }
      await page.setViewportSize({ width: 1280, height: 800 });
    };
    await page.waitForSelector('#app [data-act="settings"]', { state: 'attached' });
    seen.title = await unpassed(page);
    // What's new opens by itself for a version not seen yet; unfolded, it lists every release
    await page.waitForSelector('#whats-new [role="dialog"]');
    await page.click('[data-act="whatsNewAll"]');
    await page.waitForSelector('#whats-new .wn-old');
    await page.evaluate(() => document.fonts.ready);
    seen.whatsNew = await unpassed(page);
    await sweep('What’s new', '#whats-new .wn-body');
    await page.click('#whats-new .wn-ok');
    await until(() => page.evaluate(() => !document.querySelector('#whats-new [role="dialog"]')));
    for (const name of ['privacy', 'terms']) {
      await page.evaluate(async (name) => (await import('/client/routes.js')).go(name), name);
      await page.waitForSelector('#app .legal-page');
      await page.evaluate(() => document.fonts.ready);
      seen[name] = await unpassed(page);
      // the title of a tab or a bookmark carries none of the pass's marks
      assert.doesNotMatch(await page.title(), /[\u2060\u200b]/, name);
      await sweep(`/${name}`, '#app .legal-page');
    }
    await page.evaluate(async () => (await import('/client/routes.js')).go(''));
    await page.evaluate(async () => (await import('/client/input.js')).actOf('settings')(document.body, new Event('click')));
    await page.click('#settings [data-act="bookOpen"]');
    await page.waitForSelector('#settings .book');
    await page.evaluate(() => document.fonts.ready);
    seen.handbook = await unpassed(page);
    await sweep('the handbook', '#settings .book');
    assert.deepEqual(seen, { title: [], whatsNew: [], privacy: [], terms: [], handbook: [] });
    assert.deepEqual([...new Set(bad)], []);
  } finally {
    await context.close();
  }
});
