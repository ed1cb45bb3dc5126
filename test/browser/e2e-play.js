// Playing a game the way a player does: each page looks at what it draws and
// clicks one allowed move at a time (answer a prompt, play a card at a target,
// draw, end the turn), until every page shows the results. Shared by the
// end-to-end page tests.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { until } from './harness.js';

// What a page offers now (see page-look.js): one script, read as text here
// and by the desktop window's game test, so the two never drift apart.
const LOOK = readFileSync(new URL('./page-look.js', import.meta.url), 'utf8');

/**
 * What a page offers now, read from its markup, and `drawn`: how many changes
 * it has drawn so far (the effect layers aside), counted from its first look.
 */
export function look(page) {
  return page.evaluate(LOOK);
}

/**
 * Waits until the page draws something after the look that counted `seen`
 * changes: a player with nothing to do waits for the game, not for a timer.
 * A page that navigates away counts as changed.
 */
function drawnSince(page, seen) {
  return page
    .evaluate(
      (seen) =>
        new Promise((resolve) => {
          if (window.__drawn !== seen) return resolve(true);
          window.__onDrawn = () => resolve(true); // woken by the look's counter
        }),
      seen,
    )
    .catch(() => true);
}

/**
 * Playwright's click on the `nth` match of `sel`, answering whether it clicked:
 * a control may be redrawn away under the pointer as a state lands, and the
 * next look tries again.
 * @param {import('playwright-core').Page} page
 * @param {string} sel
 * @param {{ nth?: number, position?: { x: number, y: number } }} [where]
 */
export const clickTap = (page, sel, { nth = 0, position } = {}) =>
  page
    .locator(sel)
    .nth(nth)
    .click({ timeout: 3000, ...(position && { position }) })
    .then(
      () => true,
      () => false,
    );

/**
 * One player at one page: `step()` takes at most one move from what the page
 * shows and says which (or `results`, `wait`). `tapWith(page, sel, {nth, position})`
 * makes each tap and answers whether it did.
 */
export function player(page, name = 'page', tapWith = clickTap) {
  const tap = (sel, opts) => tapWith(page, sel, opts);
  const closeSheet = async () => {
    if (!(await tap('.overlay[data-act="close"]', { position: { x: 4, y: 4 } }))) await page.keyboard.press('Escape');
  };
  let cardAt = 0; // the hand card to look at next, so one that cannot be played is not opened forever
  const me = {
    name,
    page,
    counts: { draw: 0, play: 0, place: 0, end: 0, discard: 0, respond: 0, shed: 0, pick: 0, target: 0 },
    done: false,
    seen: -1,
    /** Waits, when the last step found nothing to do, for the page's next change. */
    idle: () => drawnSince(page, me.seen),
    async step() {
      const v = await look(page);
      me.seen = v.drawn;
      const c = me.counts;
      if (v.results) {
        me.done = true;
        return 'results';
      }
      if (v.sending) return 'wait';
      if (v.prompt) {
        if (!v.respond) return 'wait';
        // use the answer when there is one, else pass (counted, not a handle: a handle keeps its node alive)
        const use = (await page.locator('.sheet.prompt [data-act="respond"][data-use="1"]').count()) > 0 ? '1' : '0';
        if (await tap(`.sheet.prompt [data-act="respond"][data-use="${use}"]`)) c.respond++;
        return 'respond';
      }
      if (v.shed) return (await tap('.shed [data-act="shed"]')) && c.shed++, 'shed';
      if (v.pick) return (await tap('.sheet.wide [data-act="pick"]')) && c.pick++, 'pick';
      if (v.steal) return (await tap('.steal-card')) && c.target++, 'steal';
      if (v.target) return (await tap('.seat.targetable')) && c.target++, 'target';
      if (v.sheet) {
        if (v.play) {
          if (await tap('.sheet-actions [data-act="play"]')) c.play++;
        } else if (v.place) {
          if (await tap('.sheet-actions [data-act="place"]')) c.place++;
        } else if (v.discard && !v.draw && !v.end) {
          // a full hand of cards that cannot be played now: throw one away
          if (await tap('.sheet-actions [data-act="discard"]')) c.discard++;
        } else {
          await closeSheet();
          cardAt++;
        }
        return 'sheet';
      }
      if (v.mine && cardAt < v.hand) {
        // my turn: look at each card in turn, play it when its sheet allows
        await tap('.hand .hand-card', { nth: cardAt });
        return 'card';
      }
      if (v.end) {
        if (await tap('.actions [data-act="end"]')) c.end++;
        cardAt = 0;
        return 'end';
      }
      if (v.draw) {
        if (await tap('.actions [data-act="draw"]')) c.draw++;
        cardAt = 0;
        return 'draw';
      }
      if (v.closeable) {
        await closeSheet();
        return 'close';
      }
      return 'wait';
    },
  };
  return me;
}

/**
 * Plays every page to its results, each page looking and moving on its own
 * as its player would. Fails with what each page did after `moves` moves or
 * `waits` looks that found nothing to do (all pages together) without results:
 * counts, not time, so a busy machine only makes the game slower. `tap` is
 * the players' way to tap (see `player`).
 */
export async function playToResults(pages, { moves = 1500, waits = 20_000, tap = clickTap } = {}) {
  const players = pages.map((p, i) => player(p, `page ${i}`, tap));
  let made = 0;
  let waited = 0;
  let failed = null;
  const report = () => players.map((p) => `${p.name}: ${p.done ? 'results ' : ''}${JSON.stringify(p.counts)}`).join('; ');
  await Promise.all(
    players.map(async (p) => {
      while (!p.done && failed == null) {
        if (made >= moves) failed = `no results within ${moves} moves`;
        else if (waited >= waits) failed = `no results after ${waits} looks without a move (${made} moves)`;
        if (failed != null) return;
        const did = await p.step();
        if (did === 'wait') {
          waited++;
          await p.idle();
        } else if (did !== 'results') made++;
      }
    }),
  );
  assert.ok(failed == null, `${failed}: ${report()}`);
  return { moves: made, players };
}

/** Waits until the page's effect layers hold nothing: every effect has cleaned up after itself. */
export async function effectsGone(page) {
  await until(() =>
    page.evaluate(() => document.getElementById('fx')?.childElementCount === 0 && document.getElementById('spot')?.childElementCount === 0),
  ).catch(async () => {
    const left = await page.evaluate(() => ({
      fx: document.getElementById('fx')?.innerHTML.slice(0, 300),
      spot: document.getElementById('spot')?.innerHTML.slice(0, 300),
    }));
    assert.fail(`effect pieces left over: ${JSON.stringify(left)}`);
  });
}

/**
 * Signs the page in as a player does: the corner's Sign in, then the Google
 * tile; the stand-in's sign-in service approves `email` and sends the page back.
 */
export async function signInByClicking(page, standIn, email) {
  await standIn.ctl('auth/user', { email, provider: 'google' });
  await page.click('.account [data-act="signIn"]');
  await page.click('.signin-tile.google');
  await until(() => page.evaluate(() => window.__tarn?.me != null).catch(() => false));
}

/** A new account's first-name window: types `name` and saves it. */
export async function enterName(page, name) {
  await page.waitForSelector('.sheet.name-ask');
  await page.fill('.sheet.name-ask input', name);
  await page.click('.sheet.name-ask [type="submit"]');
  await page.waitForSelector('.sheet.name-ask', { state: 'detached' });
}

/** Closes the daily-reward window a new account gets first. */
export async function closeDaily(page) {
  await page.click('.daily-x[data-act="dailyNo"]');
  await page.waitForSelector('.daily-wrap', { state: 'detached' });
}

// Findings the screens' own markup calls for, each with its reason.
export const ALLOWED = [
  {
    rule: 'label-content-name-mismatch',
    selector: '.mode-window .mode[role="button"]',
    reason:
      'a closed mode card is labelled by its title alone; its line under the title is a tagline, ' +
      'and the label is the first words of what the card shows, so speech input still finds it',
  },
  {
    rule: 'color-contrast',
    selector: '.seat.is-out *, .seat.dim *',
    reason:
      'a knocked-out seat (and every other seat while one aims) fades to 0.4 and greyscale on purpose: ' +
      'it is out of play, an inactive part of the table, and its player is named again in full on the results',
  },
];
