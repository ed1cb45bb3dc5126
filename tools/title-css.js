// Writes public/title.css: the rules of public/style.css that draw the title
// screen, in the sheet's own order. The page loads only this small sheet before
// its first frame and the whole sheet right after it, so the title is drawn
// without parsing and matching the whole game's style first. Every rule here is
// also in the whole sheet, later in the page, so once it is in, this one
// changes nothing. Until then only the title is shown.
//
// The account gate that a guest meets at a page needing a login is drawn by
// this sheet too, as the page carries a copy of it (tools/static-title.js).
//
// The rules kept, as written, are those whose selectors match what the real
// page draws in each title state below (guest and signed in, English and
// Thai, and a guest's gate), with every @media and @container block that
// holds one, and every rule that is not a style rule (font faces, keyframes).
// Run it after a change to the title or to its rules: `node tools/title-css.js`
// (or `make generated`); the title-sheet test says when it is due, and
// `make check` when a rule it carries is no longer the whole sheet's.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { withStandInBrowser } from './chromium.js';
import { READY_MS, signIn } from './screen-drivers.js';
import { controller } from './standin-process.js';
import { bareSelector, splitSelectors } from './selectors.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const TITLE_SHEET = path.join(REPO, 'public', 'title.css');
export const WHOLE_SHEET = path.join(REPO, 'public', 'style.css');

/** The title states whose rules the small sheet carries. */
export const TITLE_STATES = [
  { name: 'guest', lang: 'en' },
  { name: 'guest-th', lang: 'th' },
  // a new account's title: the corner with its coins, and the daily window, which opens by itself
  { name: 'signed-in', lang: 'en', signedIn: true },
  { name: 'signed-in-th', lang: 'th', signedIn: true },
  // a guest at a page that needs a login: the account gate
  { name: 'gate', lang: 'en', path: '/shop' },
  { name: 'gate-th', lang: 'th', path: '/shop' },
];

/**
 * What a state draws in `#app`, and the mark that it is the client's own
 * drawing (the page's copies of the title and the gate do not have it).
 * @param {typeof TITLE_STATES[number]} state
 */
export const drawnIn = (state) =>
  state.path
    ? { root: '#app > .page-view', ready: '#app > .page-view:not([data-first]) .page-gate [data-act="signIn"]' }
    : { root: '#app .title', ready: '.title .title-card' };

// Until the whole sheet is in, nothing but the title, the account gate, the
// notes of a screen whose part is on its way or failed, or the load guard's
// note is shown.
export const WAIT_RULE =
  'html:not(.styled) body > :not(#app), ' +
  'html:not(.styled) #app > :not(.title):not(.center-note):not(.load-failed):not(:has(> .page-gate)) { display: none !important; }';

export const HEAD =
  '/* Made by tools/title-css.js from style.css: the rules that draw the title screen. ' +
  'Do not edit; run `node tools/title-css.js`. */\n';

/**
 * The rules of a style sheet's text, as written: style rules with their
 * selector, @media and @container blocks with theirs, and any other at-rule
 * (font faces, keyframes) whole. Comments are left out.
 * @param {string} css
 * @returns {Array<{selector: string, text: string} | {group: string, rules: any[]} | {at: string}>}
 */
export function splitRules(css) {
  const rules = [];
  let i = 0;
  const skipSpace = () => {
    for (;;) {
      while (i < css.length && /\s/.test(css[i])) i++;
      if (css.startsWith('/*', i)) {
        const end = css.indexOf('*/', i + 2);
        i = end < 0 ? css.length : end + 2;
      } else return;
    }
  };
  // the end of the block that opens at `from` (a '{'), strings and comments skipped
  const blockEnd = (from) => {
    let depth = 0;
    for (let k = from; k < css.length; k++) {
      const c = css[k];
      if (c === '"' || c === "'") {
        for (k++; k < css.length && css[k] !== c; k++) if (css[k] === '\\') k++;
      } else if (c === '/' && css[k + 1] === '*') k = css.indexOf('*/', k + 2) + 1;
      else if (c === '{') depth++;
      else if (c === '}' && --depth === 0) return k;
    }
    throw new Error(`an unclosed block at ${from}`);
  };
  for (skipSpace(); i < css.length; skipSpace()) {
    const open = css.indexOf('{', i);
    const semi = css.indexOf(';', i);
    if (css[i] === '@' && semi >= 0 && (open < 0 || semi < open)) {
      rules.push({ at: css.slice(i, semi + 1) });
      i = semi + 1;
      continue;
    }
    if (open < 0) throw new Error(`a rule with no block at ${i}`);
    const end = blockEnd(open);
    const prelude = css.slice(i, open).trim();
    if (/^@(media|container)\b/.test(prelude)) rules.push({ group: prelude, rules: splitRules(css.slice(open + 1, end)) });
    else if (prelude.startsWith('@')) rules.push({ at: css.slice(i, end + 1) });
    else rules.push({ selector: prelude.replace(/\/\*[\s\S]*?\*\//g, '').trim(), text: css.slice(i, end + 1) });
    i = end + 1;
  }
  return rules;
}

/** Every style rule of `rules`, blocks opened, in order. */
export const styleRules = (rules) => rules.flatMap((r) => ('group' in r ? styleRules(r.rules) : 'selector' in r ? [r] : []));

/**
 * In the page: for each rule's selectors, bare of their states and
 * pseudo-elements (which do not change which element a rule is for), whether
 * one matches something drawn now.
 * @param {string[][]} rules
 */
function matchedNow(rules) {
  return rules.map((bare) =>
    bare.some((sel) => {
      try {
        return document.querySelector(sel) != null;
      } catch {
        return false;
      }
    }),
  );
}

// The load guard's note is drawn only when the page's code cannot be loaded,
// and a screen's note (Loading…, Try again) while the whole sheet may still be
// missing: both must read without it.
const ALWAYS = (sel) => sel.includes('.load-failed') || sel.includes('.center-note');

/** The text of `rules` with only the style rules in `kept`, blocks left out when none of theirs is. */
export function textOf(rules, kept) {
  let out = '';
  for (const r of rules) {
    if ('group' in r) {
      const inner = textOf(r.rules, kept);
      if (inner) out += `${r.group} {\n${inner}}\n`;
    } else if ('at' in r) out += r.at + '\n';
    else if (kept.has(r)) out += r.text + '\n';
  }
  return out;
}

/**
 * Puts `page` (fresh, of a context of its own) in a title state: its language
 * stored, the title drawn, and for a signed-in state a new account with its
 * daily window open.
 * @param {import('playwright-core').Page} page
 * @param {string} origin
 * @param {(name: string, body?: any) => Promise<any>} ctl
 * @param {typeof TITLE_STATES[number]} state
 * @param {string} email
 */
export async function enterTitleState(page, origin, ctl, state, email = `title-sheet-${state.name}@test`) {
  await page.goto(origin + '/__ctl/blank');
  await page.evaluate((l) => {
    localStorage.clear();
    localStorage.setItem('tw.lang', l);
  }, state.lang);
  await page.goto(origin + (state.path ?? '/'));
  await page.waitForSelector(drawnIn(state).ready, { timeout: READY_MS });
  if (state.signedIn) {
    if (!(await signIn(page, ctl, state.lang, email))) throw new Error(`${state.name}: the sign-in did not complete`);
    await page.waitForSelector('#app .daily-wrap', { state: 'attached', timeout: READY_MS });
  }
}

/**
 * Puts a fresh page of `browser` in each title state and returns the small
 * sheet's text.
 * @param {import('playwright-core').Browser} browser
 * @param {string} origin
 * @param {(name: string, body?: any) => Promise<any>} ctl
 */
export async function titleSheet(browser, origin, ctl) {
  const rules = splitRules(readFileSync(WHOLE_SHEET, 'utf8'));
  const all = styleRules(rules);
  const bare = all.map((r) => splitSelectors(r.selector).map(bareSelector));
  const kept = new Set();
  for (const state of TITLE_STATES) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    try {
      const page = await context.newPage();
      await enterTitleState(page, origin, ctl, state);
      const hits = await page.evaluate(matchedNow, bare);
      all.forEach((r, k) => (hits[k] || ALWAYS(r.selector)) && kept.add(r));
    } finally {
      await context.close();
    }
  }
  return HEAD + textOf(rules, kept) + WAIT_RULE + '\n';
}

async function main() {
  await withStandInBrowser(async (browser, origin) => {
    const text = await titleSheet(browser, origin, controller(origin));
    writeFileSync(TITLE_SHEET, text);
    console.log(`${path.relative(REPO, TITLE_SHEET)}: ${text.length} bytes`);
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
