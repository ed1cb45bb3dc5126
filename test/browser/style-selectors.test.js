// Every rule of the real style sheet styles something the client really draws:
// the page is driven through its screens (the screenshot script's drivers) and
// then through the states they do not reach (selector-states.js), and each
// selector, less its pseudo-classes and pseudo-elements, is looked for on
// every drawn screen. A rule that matches nothing is dead, or its markup uses
// another name. The same walk watches what drawing writes into the client state:
// nothing, in any of these states.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { READY_MS, SHOTS, signIn } from '../../tools/screen-drivers.js';
import { STATES } from './selector-states.js';

const standIn = pageSuite({ args: ['--bot-ms', '0'] });
const EMAIL = 'selectors@test';

// Rules for states these screens do not reach, each with why.
// A release build names a community and a support link (legal.js); this one names none.
const NO_LINK = 'drawn only when the build names a community or support link; this build names none';
const ALLOW = [
  { sel: '.discord-btn', why: NO_LINK },
  { sel: '.discord-btn svg', why: NO_LINK },
  { sel: '.discord-btn span', why: NO_LINK },
  { sel: '.title-top .discord-btn', why: NO_LINK },
  { sel: '.legal-page a', why: NO_LINK },
  { sel: '.support-label .heart', why: NO_LINK },
];

/** The style sheet's selectors, each with its pseudo-classes and -elements taken out. */
function sheetSelectors() {
  /** @param {string} sel */
  function strip(sel) {
    let out = '';
    let quote = '';
    let bracket = 0;
    for (let i = 0; i < sel.length; i++) {
      const c = sel[i];
      if (quote) {
        out += c;
        if (c === quote) quote = '';
        continue;
      }
      if (c === '"' || c === "'") quote = c;
      if (c === '[') bracket++;
      if (c === ']') bracket--;
      if (c !== ':' || bracket) {
        out += c;
        continue;
      }
      let j = i + 1;
      if (sel[j] === ':') j++;
      while (j < sel.length && /[\w-]/.test(sel[j])) j++;
      if (sel[j] === '(') {
        for (let depth = 0; j < sel.length; j++) {
          if (sel[j] === '(') depth++;
          if (sel[j] === ')' && --depth === 0) break;
        }
        j++;
      }
      // a compound that was only pseudo-classes stands for any element
      const before = out.trimEnd().slice(-1);
      const after = sel.slice(j).trimStart()[0];
      if ((before === '' || '>+~('.includes(before) || /\s$/.test(out)) && (after === undefined || '>+~,)'.includes(after) || /^\s/.test(sel.slice(j)))) {
        out += '*';
      }
      i = j - 1;
    }
    return out.replace(/\s+/g, ' ').trim();
  }
  /** Splits a selector list at its top-level commas. */
  function split(text) {
    const parts = [];
    let depth = 0;
    let from = 0;
    for (let i = 0; i < text.length; i++) {
      if (text[i] === '(' || text[i] === '[') depth++;
      else if (text[i] === ')' || text[i] === ']') depth--;
      else if (text[i] === ',' && depth === 0) {
        parts.push(text.slice(from, i));
        from = i + 1;
      }
    }
    parts.push(text.slice(from));
    return parts.map((s) => s.trim()).filter(Boolean);
  }
  const sheet = [...document.styleSheets].find((s) => s.href && new URL(s.href).pathname === '/style.css');
  if (!sheet) return null;
  const found = [];
  (function walk(rules) {
    for (const r of rules) {
      if (r instanceof CSSStyleRule) for (const s of split(r.selectorText)) found.push({ sel: s, bare: strip(s) });
      if ('cssRules' in r && !(r instanceof CSSKeyframesRule)) walk(r.cssRules);
    }
  })(sheet.cssRules);
  return found;
}

/**
 * Of the `bare` selectors, those that match something on the page as drawn now
 * or did since the last call: a watcher in the page looks again on every change
 * of the markup, so layers that come and go between two calls (effects, notes)
 * are seen while they are drawn. A new document starts a new watcher.
 */
const matching = (page, bare) =>
  page.evaluate((bare) => {
    const w = (globalThis.__selWatch ??= (() => {
      const st = { left: new Set(), hit: new Set(), look: () => {} };
      st.look = () => {
        for (const s of st.left) {
          let on = false;
          try {
            on = document.querySelector(s) !== null;
          } catch {}
          if (on) {
            st.hit.add(s);
            st.left.delete(s);
          }
        }
      };
      new MutationObserver(st.look).observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ['class', 'lang', 'disabled', 'aria-selected', 'aria-disabled'] });
      return st;
    })());
    for (const s of bare) if (!w.hit.has(s)) w.left.add(s);
    w.look();
    const out = [...w.hit];
    w.hit.clear();
    return out;
  }, bare);

// Class names the sheet styles that the markup once drew under other names.
const MENDED = ['.q-note', '.friend-title', '.emote-hint', '.ep-label', '.void-cells .cell', '.dd-btn .dd-chev'];

test('the style sheet against every drawn screen', async (t) => {
  // the page's clock can be held, so short-lived layers stay while they are read
  // and what drawing writes into the client state is watched in every one of these states
  const { page, errors, context, drawWrites } = await standIn.open({ clock: true, drawWatch: true });
  try {
    const rules = await page.evaluate(`(${sheetSelectors})()`);
    assert.ok(rules && rules.length > 500, `the page loads the style sheet's rules (${rules?.length})`);
    const bare = [...new Set(rules.map((r) => r.bare))];
    const matched = new Set();
    const missed = [];
    const room = 'C' + Math.random().toString(36).slice(2, 7).toUpperCase().padEnd(5, '0');
    let signed = false;
    for (const shot of SHOTS) {
      if (shot.signedIn && !signed) {
        signed = await signIn(page, standIn.ctl, 'en', EMAIL);
        assert.ok(signed, 'the page signs in');
      }
      await shot.go({ page, origin: new URL(standIn.url).origin, ctl: standIn.ctl, room, lang: 'en' });
      const drawn = await page.waitForSelector(shot.ready, { state: 'attached', timeout: READY_MS }).then(() => true, () => false);
      if (!drawn) missed.push(shot.name);
      for (const s of await matching(page, bare.filter((s) => !matched.has(s)))) matched.add(s);
    }
    await standIn.ctl('silent', { on: false });
    assert.deepEqual(missed, [], 'every screen is drawn');
    const collect = async () => {
      for (const s of await matching(page, bare.filter((s) => !matched.has(s)))) matched.add(s);
    };
    const origin = new URL(standIn.url).origin;
    for (const state of STATES) {
      await collect();
      await state.go({ page, origin, ctl: standIn.ctl, email: EMAIL, collect });
      await collect();
    }
    assert.deepEqual(errors, []);

    const dead = rules.filter((r) => !matched.has(r.bare)).map((r) => r.sel);
    const allowed = new Set(ALLOW.map((a) => a.sel));
    const unexplained = [...new Set(dead.filter((s) => !allowed.has(s)))];
    console.log(`${matched.size} of ${bare.length} selectors match a drawn screen; ${unexplained.length} match nothing:\n  ` + unexplained.join('\n  '));

    const wrote = drawWrites();
    await t.test('drawing writes no client state in any of these states', () => {
      assert.deepEqual(wrote, []);
    });
    await t.test('the markup draws the class names the sheet styles', () => {
      assert.deepEqual(MENDED.filter((s) => !matched.has(s)), []);
    });
    await t.test('an allowed rule is still in the sheet and still undrawn', () => {
      assert.ok(ALLOW.length <= 12);
      assert.deepEqual(ALLOW.map((a) => a.sel).filter((s) => !dead.includes(s)), []);
    });
    // the screens above do not yet reach most game, effect, dialog and tutorial states
    await t.test('every rule matches something drawn', { todo: 'drive the game, effect, dialog and tutorial states' }, () => {
      assert.deepEqual(unexplained, []);
    });
  } finally {
    await context.close();
  }
});
