// Writes the title that public/index.html carries in `#app` (a template that
// start.js puts in for a guest reading English): the guest's English title as
// the real client draws it, so the page's first paint is the title itself,
// before any module has come, and the logo is its largest picture from the
// start. The client draws the same title over it when it
// runs (in the player's language, with the player's account), so the nodes
// it replaces are the same size and make no new largest paint.
//
// Left out of the copy: the two title cards, which the client picks afresh on
// each visit, and the What's-new button, whose label names the release.
// It writes the guest's English account gate too (`#first-gate`), which the
// client draws at the address of each page that needs a login: one copy, with
// each page's address and the words of its header, which start.js fills in.
//
// Run it after a change to the title's or the gate's markup:
// `node tools/static-title.js` (`--check` only says whether the page is up to
// date); the static-title and static-gate tests say when it is due.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { withStandInBrowser } from './chromium.js';
import { READY_MS } from './screen-drivers.js';
import { PAGES } from '../public/client/pagelist.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const PAGE = path.join(REPO, 'public', 'index.html');
const START = '<!-- static title: made by tools/static-title.js from the title the client draws -->';
const END = '<!-- /static title -->';
const APP = '<main id="app">';
const GATE_START = '<!-- static gate: made by tools/static-title.js from the account gate the client draws -->';
const GATE_END = '<!-- /static gate -->';
const GATE_OPEN = '<div class="overlay page-view"><div class="sheet small page-gate">';

// what the client draws that the page cannot say ahead: the visit's cards, the release's name
const LEFT_OUT = [/<img class="title-card (?:left|right)"[^>]*>/g, /<button class="icon round whatsnew-btn"[^>]*>.*?<\/button>/g];

/**
 * The page's copy of a title the client drew (the `#app` markup).
 * @param {string} drawn
 */
export function staticCopy(drawn) {
  if (!drawn.startsWith('<section class="title">')) throw new Error('not the title screen: ' + drawn.slice(0, 80));
  let out = drawn;
  for (const re of LEFT_OUT) out = out.replace(re, '');
  return out;
}

/** The markup between the markers of the page's `#app`, or null without them. */
export function staticTitleIn(html) {
  const from = html.indexOf(START);
  const to = html.indexOf(END);
  if (from < 0 || to < from) return null;
  return html.slice(from + START.length, to).trim();
}

/**
 * The page's text with `markup` as its static title, in `#app`.
 * @param {string} html
 * @param {string} markup
 */
export function withStaticTitle(html, markup) {
  const block = `${START}\n${markup}\n${END}`;
  const from = html.indexOf(START);
  if (from >= 0) {
    const to = html.indexOf(END, from);
    if (to < 0) throw new Error('public/index.html: the static title has no end marker');
    return html.slice(0, from) + block + html.slice(to + END.length);
  }
  const at = html.indexOf(APP);
  if (at < 0) throw new Error(`public/index.html has no ${APP}`);
  return html.slice(0, at + APP.length) + `<template id="first-title">\n${block}\n</template>` + html.slice(at + APP.length);
}

/**
 * The page's gate from the gates the client drew, one per page: the first
 * one's markup, and each page's address and header words. Every gate must be
 * the first one with only its header's words changed, as start.js changes
 * nothing else.
 * @param {Array<{path: string, words: string, drawn: string}>} gates
 */
export function gateCopy(gates) {
  if (!gates.length) throw new Error('no page draws the account gate');
  const [first] = gates;
  const header = (g) => `<h2>${g.words.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')}</h2>`;
  for (const g of gates) {
    if (!g.drawn.startsWith(GATE_OPEN)) throw new Error(`${g.path}: not the account gate: ${g.drawn.slice(0, 80)}`);
    if (!/^\/\w+$/.test(g.path) || /[|]/.test(g.words)) throw new Error(`${g.path}: an address or header the page cannot list: ${g.words}`);
    if (g.drawn.replace(header(g), header(first)) !== first.drawn) throw new Error(`${g.path}: its gate is not the ${first.path} gate with its own header`);
  }
  const paths = gates.map((g) => g.path).join(' ');
  const words = gates.map((g) => g.words.replace(/&/g, '&amp;').replace(/"/g, '&quot;')).join('|');
  return `<template id="first-gate" data-paths="${paths}" data-words="${words}">\n${GATE_START}\n${first.drawn}\n${GATE_END}\n</template>`;
}

/** The page's gate template, or null without it. */
export function staticGateIn(html) {
  const from = html.indexOf('<template id="first-gate"');
  const to = html.indexOf(GATE_END, from);
  if (from < 0 || to < from) return null;
  return html.slice(from, html.indexOf('</template>', to) + '</template>'.length);
}

/**
 * The page's text with `template` as its gate, in `#app` after the title.
 * @param {string} html
 * @param {string} template
 */
export function withStaticGate(html, template) {
  const now = staticGateIn(html);
  if (now != null) return html.replace(now, () => template);
  const at = html.indexOf('</template></main>');
  if (at < 0) throw new Error('public/index.html: no static title to put the gate after');
  return html.slice(0, at + '</template>'.length) + template + html.slice(at + '</template>'.length);
}

/**
 * The guest's English account gate as the client draws it at each page's
 * address that shows it, from fresh pages of `browser`.
 * @param {import('playwright-core').Browser} browser
 * @param {string} origin
 */
export async function drawnGates(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  try {
    const page = await context.newPage();
    await page.goto(origin + '/__ctl/blank');
    await page.evaluate(() => localStorage.clear());
    const gates = [];
    for (const name of PAGES) {
      await page.goto(`${origin}/${name}`);
      // the client's own drawing: start.js marks its copy `data-first`
      await page.waitForFunction(() => document.getElementById('tut') !== null && document.querySelector('#app > :not([data-first])') !== null, null, {
        timeout: READY_MS,
      });
      const drawn = await page.evaluate(() => ({
        drawn: document.getElementById('app').innerHTML,
        words: document.querySelector('#app .page-gate h2')?.textContent ?? null,
      }));
      if (drawn.words != null) gates.push({ path: `/${name}`, words: drawn.words, drawn: drawn.drawn });
    }
    return gates;
  } finally {
    await context.close();
  }
}

/**
 * The guest's English title as the client draws it on `origin`, from a fresh
 * page of `browser`.
 * @param {import('playwright-core').Browser} browser
 * @param {string} origin
 */
export async function drawnTitle(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  try {
    const page = await context.newPage();
    await page.goto(origin + '/__ctl/blank');
    await page.evaluate(() => localStorage.clear());
    await page.goto(origin + '/');
    // the cards are the client's own: its title is in
    await page.waitForSelector('#app .title .title-card', { state: 'attached', timeout: READY_MS });
    return await page.evaluate(() => document.getElementById('app').innerHTML);
  } finally {
    await context.close();
  }
}

async function main() {
  await withStandInBrowser(async (browser, origin) => {
    const html = readFileSync(PAGE, 'utf8');
    const title = withStaticTitle(html, staticCopy(await drawnTitle(browser, origin)));
    const next = withStaticGate(title, gateCopy(await drawnGates(browser, origin)));
    if (process.argv.includes('--check')) {
      if (next !== html) {
        console.error('public/index.html: the static title or gate is out of date; run node tools/static-title.js');
        process.exitCode = 1;
      }
    } else if (next !== html) {
      writeFileSync(PAGE, next);
      console.log('public/index.html: static title and gate written');
    } else {
      console.log('public/index.html: the static title and gate are up to date');
    }
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
