// Players' names on a phone: seats and results never show two players as the
// same text, and a name uses the room its box has. Real rooms of the stand-in,
// the other players on sockets of their own; the page a phone (390×844, touch,
// 4× CPU, a slow line), in English and Thai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, dial } from './harness.js';
import { join } from '../devserver/client.js';
import { apart, namesAsRead } from './drawn-checks.js';

const standIn = pageSuite();

// the seats' and the results rows' name boxes, besides every name the page sets apart
const NAME_BOXES = '.seat .who b, .results-list > li > span:not(.tag):not(.award)';
const AWARDS = ['damage', 'wall', 'thief', 'survivor', 'healer', 'frozen'];

/** Switches the page's language as a player does: Settings, then the language. */
async function speak(page, lang) {
  await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settings());
  await page.click(`#settings [data-act="lang"][data-l="${lang}"]`);
  await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settingsClose());
  assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
}

/**
 * `namesApart` over the seats and the results rows, each scrolled into sight
 * in turn: a row the list has scrolled away is read too. Says so too of a name
 * of `everyone` never read, and of one cut: a name of the longest the game
 * allows has the room of its box's lines.
 */
async function namesWhole(page, everyone) {
  const read = [];
  for (const row of await page.$$('.opps > .seat, .results-list > li')) {
    await row.evaluate((el) => new Promise((done) => {
      el.scrollIntoView({ block: 'nearest', inline: 'nearest', behavior: 'instant' });
      requestAnimationFrame(() => done());
    }));
    read.push(...(await namesAsRead(page, NAME_BOXES)));
  }
  const seen = new Set(read.map((r) => r.full));
  const cut = read.filter((r) => r.shows !== r.full).map((r) => `"${r.full}" (${r.where}) reads "${r.shows}"`);
  return [...apart(read), ...new Set(cut), ...everyone.filter((n) => !seen.has(n)).map((n) => `"${n}" is never read`)];
}

const fonts = (page) => page.evaluate(() => document.fonts.ready.then(() => null));

/**
 * A private room `code` with the page seated last, as `me`, and the other
 * players seated first from sockets of their own; the first of them starts
 * the game once the page is in. Answers the sockets.
 */
async function seated(page, code, me, others) {
  const socks = [];
  for (const [i, name] of others.entries()) {
    socks.push(await join(standIn.port, code, `s${i}`, name));
    if (i === 0) socks[0].send({ t: 'size', n: others.length + 1 });
  }
  await page.evaluate((name) => (__tarn.name = name), me);
  await dial(page, code);
  await socks[0].next('state', 30_000, (m) => m.seats.filter(Boolean).length === others.length + 1);
  socks[0].send({ t: 'start' });
  await page.waitForFunction((n) => document.querySelectorAll('.table .opps .seat').length === n, others.length);
  await fonts(page);
  return socks;
}

/** Pushes the page's own state, ended as `g` says, down its room socket; waits for the results. */
async function ended(page, code) {
  const m = await page.evaluate((awards) => {
    const out = structuredClone(__tarn.msg);
    out.game.winner = out.game.me;
    out.game.awards = out.game.players.map((P, i) => ({ p: P.i, id: awards[i % awards.length], n: 2 }));
    // some gone, some still in the room: both tags take room beside the names
    out.table.forEach((x, i) => (x.online = i % 2 === 0));
    return out;
  }, AWARDS);
  await standIn.ctl('silent', { on: true, pongs: true });
  await standIn.ctl('push', { room: code, msg: m });
  await page.waitForFunction((n) => document.querySelectorAll('.results-list > li').length === n, m.game.players.length);
  await fonts(page);
}

test('six players on a phone: seats and results show every name whole, never two players alike, in English and Thai', async () => {
  const { page, context, errors } = await standIn.open({ phone: true });
  // guests' names that start alike or start one another, a long Latin name, and Thai names that differ only at their ends
  const names = ['Guest 6123', 'Guest 6187', 'Varorot Sukhumvi', 'วรโรจน์ สุขุมวิท', 'วรโรจน์ สุขุมพร'];
  const me = 'Guest 6';
  const socks = await seated(page, 'APART6', me, names);
  try {
    for (const lang of ['en', 'th']) {
      if (lang !== 'en') await speak(page, lang);
      assert.deepEqual(await namesWhole(page, [me, ...names]), [], `${lang}: the seats`);
    }
    await ended(page, 'APART6');
    for (const lang of ['th', 'en']) {
      if (lang !== 'th') await speak(page, lang);
      assert.deepEqual(await namesWhole(page, [me, ...names]), [], `${lang}: the results`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await standIn.ctl('silent', { on: false });
    for (const s of socks) s.close();
    await context.close();
  }
});

test('two players on a phone, its fonts lost on the way: a long name uses the room its seat and its results row have, whole', async () => {
  const { page, context, errors, origin } = await standIn.open({ phone: true, blank: true });
  // a poor line drops every font: the names must still fit, in the fallback font
  await page.route('**/fonts/**', (route) => route.abort());
  await page.goto(origin + '/');
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  await page.evaluate(() => import('/client/parts.js').then((m) => m.needAll()));
  const [long, mine] = ['Varorad Bhumibol', 'วรโรจน์ สุขุมวิท'];
  const socks = await seated(page, 'APART2', mine, [long]);
  /** Every name on the page read whole, the long one among them. */
  const whole = async (what) => {
    const read = await namesAsRead(page, NAME_BOXES);
    assert.deepEqual(read.filter((r) => r.shows !== r.full), [], `${what}: every name read whole`);
    assert.ok(read.some((r) => r.full === long), `${what}: the long name is drawn`);
    assert.ok(await page.evaluate(() => document.scrollingElement.scrollWidth <= innerWidth), `${what}: no sideways scroll`);
  };
  try {
    for (const lang of ['en', 'th']) {
      if (lang !== 'en') await speak(page, lang);
      await whole(`${lang}: the seats`);
    }
    await ended(page, 'APART2');
    for (const lang of ['th', 'en']) {
      if (lang !== 'th') await speak(page, lang);
      await whole(`${lang}: the results`);
      const rows = await page.$$eval('.results-list > li > span:not(.tag):not(.award)', (s) => s.map((x) => x.textContent.trim()));
      assert.deepEqual(rows.toSorted(), [long, mine].toSorted(), `${lang}: a results row each`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await standIn.ctl('silent', { on: false });
    for (const s of socks) s.close();
    await context.close();
  }
});
