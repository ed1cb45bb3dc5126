// Where chromium breaks Thai lines. Every Thai text of the tables goes through
// the page's own Thai pass and is drawn in a box too narrow for any two words,
// so each place the browser may break becomes a line end; a break inside a word
// of the game's list, or between a number and the word it counts, fails. The
// pages a reader sees are then checked to draw every Thai text through the pass.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until } from './harness.js';
import { unpassed } from './thai-marks.js';
import { thaiTexts } from '../../tools/thai-texts.js';
import { THAI_WORDS } from '../../public/client/thai.js';

const standIn = pageSuite();

// The words a reader saw broken; each must be in the game's list.
const SEEN_BROKEN = ['เทิร์น', 'ดาเมจ', 'แชทด่วน', 'สตรีค', 'อวาตาร์', 'เกสต์', 'บอท', 'ไอเทม', 'ซิกม่า', 'สายทาร์น', 'ซัดเดนเดธ', 'ฐานข้อมูล', 'ความสำเร็จ', 'บางครั้ง'];

/** In the page: for each text, the plain text and where the browser ended a line in it. */
function lineEnds(page, texts) {
  return page.evaluate(async (texts) => {
    const { thaiLines } = await import('/client/thai.js');
    const link = Object.assign(document.createElement('link'), { rel: 'stylesheet', href: '/fonts.css' });
    document.head.append(link);
    await new Promise((ok) => link.addEventListener('load', ok, { once: true }));
    const boxes = texts.map((text) => {
      const div = document.createElement('div');
      div.lang = 'th';
      div.style.cssText = 'width:0;font:16px Kanit;white-space:normal;word-break:normal;overflow-wrap:normal';
      div.textContent = thaiLines(text);
      return div;
    });
    document.body.append(...boxes);
    await document.fonts.ready;
    const HIDDEN = /[\u2060\u200b]/;
    return boxes.map((div) => {
      const node = div.firstChild;
      const s = node.nodeValue;
      const range = document.createRange();
      let plain = '';
      const ends = [];
      let top = null;
      for (let i = 0; i < s.length; i++) {
        if (HIDDEN.test(s[i])) continue;
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const r = range.getClientRects()[0];
        // a blank at a line's end draws nothing: it belongs to the line before
        if (r && r.width > 0) {
          if (top != null && r.top > top + 1) ends.push(plain.length);
          top = r.top;
        }
        plain += s[i] === '\u00a0' ? ' ' : s[i];
      }
      return { plain, ends };
    });
  }, texts);
}

/** The breaks of one drawn text that a Thai reader trips over. */
function badBreaks(plain, ends) {
  const bad = [];
  const words = [...THAI_WORDS].sort((a, b) => b.length - a.length);
  for (const at of ends) {
    const before = plain.slice(0, at);
    const after = plain.slice(at);
    const word = words.find((w) => {
      for (let i = plain.indexOf(w); i !== -1; i = plain.indexOf(w, i + 1)) if (i < at && at < i + w.length) return true;
      return false;
    });
    if (word) bad.push(`inside ${word}`);
    else if (/[0-9]\s*$/.test(before) && /^\s*[\u0E00-\u0E7F]/.test(after)) bad.push('after a number');
    else if (/[\u0E00-\u0E7F]\s*$/.test(before) && /^\s*[0-9]/.test(after)) bad.push('before a number');
  }
  return bad.map((b, i) => `${plain.slice(0, ends[i])}⏎${plain.slice(ends[i])} (${b})`);
}

test('chromium breaks no Thai text of the tables inside a game word or between a number and its word', async () => {
  for (const w of SEEN_BROKEN) assert.ok(THAI_WORDS.includes(w), `${w} is in the game's word list`);
  const all = thaiTexts();
  const { page, context } = await standIn.open({ blank: true });
  try {
    const drawn = await lineEnds(page, all.map((x) => x.text));
    const bad = [];
    drawn.forEach(({ plain, ends }, i) => {
      assert.equal(plain, all[i].text.replace(/\u00a0/g, ' '), 'only invisible marks change');
      for (const b of badBreaks(plain, ends)) bad.push(`${all[i].where}: ${b}`);
    });
    assert.deepEqual(bad, []);
    // the box is narrow enough to end a line at every chance the browser has
    assert.ok(drawn.filter((d) => d.ends.length > 0).length > all.length / 2);
  } finally {
    await context.close();
  }
});

test('the pages a reader read draw their Thai through the pass: legal pages, What’s new, the handbook', async () => {
  const { page, context } = await standIn.open({ storage: { 'tw.lang': 'th', 'tw.seenVersion': '0.0.1' } });
  try {
    const seen = {};
    await page.waitForSelector('#app [data-act="settings"]', { state: 'attached' });
    seen.title = await unpassed(page);
    // What's new opens by itself for a version not seen yet; unfolded, it lists every release
    await page.waitForSelector('#whats-new [role="dialog"]');
    await page.click('[data-act="whatsNewAll"]');
    await page.waitForSelector('#whats-new .wn-old');
    seen.whatsNew = await unpassed(page);
    await page.click('#whats-new .wn-ok');
    await until(() => page.evaluate(() => !document.querySelector('#whats-new [role="dialog"]')));
    for (const name of ['privacy', 'terms']) {
      await page.evaluate(async (name) => (await import('/client/routes.js')).go(name), name);
      await page.waitForSelector('#app .legal-page');
      seen[name] = await unpassed(page);
      // the title of a tab or a bookmark carries none of the pass's marks
      assert.doesNotMatch(await page.title(), /[\u2060\u200b]/, name);
    }
    await page.evaluate(async () => (await import('/client/routes.js')).go(''));
    await page.evaluate(async () => (await import('/client/input.js')).actOf('settings')(document.body, new Event('click')));
    await page.click('#settings [data-act="bookOpen"]');
    await page.waitForSelector('#settings .book');
    seen.handbook = await unpassed(page);
    assert.deepEqual(seen, { title: [], whatsNew: [], privacy: [], terms: [], handbook: [] });
  } finally {
    await context.close();
  }
});
