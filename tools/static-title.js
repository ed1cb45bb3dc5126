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
// Run it after a change to the title's markup: `node tools/static-title.js`
// (`--check` only says whether the page is up to date); the static-title test
// says when it is due.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { withStandInBrowser } from './chromium.js';
import { READY_MS } from './screen-drivers.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const PAGE = path.join(REPO, 'public', 'index.html');
const START = '<!-- static title: made by tools/static-title.js from the title the client draws -->';
const END = '<!-- /static title -->';
const APP = '<main id="app">';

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
    const next = withStaticTitle(html, staticCopy(await drawnTitle(browser, origin)));
    if (process.argv.includes('--check')) {
      if (next !== html) {
        console.error('public/index.html: the static title is out of date; run node tools/static-title.js');
        process.exitCode = 1;
      }
    } else if (next !== html) {
      writeFileSync(PAGE, next);
      console.log('public/index.html: static title written');
    } else {
      console.log('public/index.html: the static title is up to date');
    }
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
