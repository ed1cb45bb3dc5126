// The walk the style sheet's selector check makes: one page driven through
// screens and states, each selector of the real sheet (less its pseudo-classes
// and pseudo-elements) looked for on everything drawn on the way, and what
// drawing writes into the client state watched all along. The check runs as
// two walks, each in its own file so they run side by side; each leaves what
// it matched in the build folder, so either can tell what neither reached.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { REPO } from './harness.js';
import { READY_MS, signIn } from '../../tools/screen-drivers.js';

const HITS = path.join(REPO, 'build', 'selector-hits');

/** The style sheet's selectors, each with its pseudo-classes and -elements taken out. */
export function sheetSelectors() {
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
export const matching = (page, bare) =>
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

/**
 * Walks `shots` (the screenshot script's screens), then `states`, on one page
 * of `standIn` with its clock held (short-lived layers are read while drawn).
 * Signs in as `email` before the first screen that needs it, or before the
 * states when `signedIn`.
 */
export async function walk({ standIn, shots = [], states = [], email, signedIn = false }) {
  const { page, errors, context, drawWrites } = await standIn.open({ clock: true, drawWatch: true });
  try {
    const rules = await page.evaluate(`(${sheetSelectors})()`);
    const bare = [...new Set((rules ?? []).map((r) => r.bare))];
    const matched = new Set();
    const missed = [];
    const collect = async () => {
      for (const s of await matching(page, bare.filter((s) => !matched.has(s)))) matched.add(s);
    };
    const origin = new URL(standIn.url).origin;
    const room = 'C' + Math.random().toString(36).slice(2, 7).toUpperCase().padEnd(5, '0');
    let signed = false;
    const signInOnce = async () => {
      if (!signed) signed = await signIn(page, standIn.ctl, 'en', email);
      if (!signed) throw new Error('the page does not sign in');
    };
    for (const shot of shots) {
      if (shot.signedIn) await signInOnce();
      await shot.go({ page, origin, ctl: standIn.ctl, room, lang: 'en' });
      const drawn = await page.waitForSelector(shot.ready, { state: 'attached', timeout: READY_MS }).then(() => true, () => false);
      if (!drawn) missed.push(shot.name);
      await collect();
    }
    await standIn.ctl('silent', { on: false });
    if (signedIn) await signInOnce();
    const walked = [];
    for (const state of states) {
      const t0 = performance.now();
      await collect();
      try {
        await state.go({ page, origin, ctl: standIn.ctl, email, collect });
      } catch (e) {
        throw new Error(`state ${state.name}: ${e.message}`, { cause: e });
      }
      await collect();
      walked.push(state.name);
      // where a slow walk spends its time
      console.log(`state ${state.name}: ${((performance.now() - t0) / 1000).toFixed(1)} s`);
    }
    return { rules: rules ?? [], bare, matched, missed, walked, errors: [...errors], wrote: drawWrites() };
  } finally {
    await context.close();
  }
}

/** Leaves what walk `name` matched for the other walk to read. */
export function keepHits(name, matched) {
  mkdirSync(HITS, { recursive: true });
  writeFileSync(path.join(HITS, `${name}.json`), JSON.stringify([...matched]));
}

/** What the other walks matched, as they last left it (nothing for a walk not run). */
export function otherHits(name) {
  const out = new Set();
  let files = [];
  try {
    files = readdirSync(HITS).filter((f) => f.endsWith('.json') && f !== `${name}.json`);
  } catch {}
  for (const f of files) for (const s of JSON.parse(readFileSync(path.join(HITS, f), 'utf8'))) out.add(s);
  return out;
}
