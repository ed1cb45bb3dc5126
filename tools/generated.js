#!/usr/bin/env node
// The committed files that a tool makes, and whether each is up to date with
// what it is made from, judged in seconds and without a browser (`make check`
// runs it; `make generated` makes them all again):
//
// - the module preloads of public/index.html, from the import graph
//   (tools/modulepreload.js), compared whole;
// - the static title and account gate of public/index.html, which
//   tools/static-title.js copies from the page in chromium: the client's own
//   drawing functions draw them here for a guest reading English, and the
//   copies must be what they draw;
// - public/title.css, which tools/title-css.js picks from style.css by what
//   the title draws in chromium: each rule it carries must be the whole
//   sheet's, as written and in its order, and every at-rule of the sheet must
//   be there. Which rules the title needs is judged by the title-sheet test in
//   the browser only;
// - public/fonts.css, from the font table of tools/media/fonts.js.
//
//   node tools/generated.js     (prints what is stale; exit code 1 when any is)
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { PAGE, staticCopy, staticTitleIn, gateCopy, staticGateIn } from './static-title.js';
import { withPreloads, preloadList, pagePreloadList } from './modulepreload.js';
import { TITLE_SHEET, WHOLE_SHEET, HEAD, WAIT_RULE, splitRules, styleRules, textOf } from './title-css.js';
import { fontsCss } from './media/fonts.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const PUBLIC = path.join(REPO, 'public');
const AGAIN = 'run `make generated`';
const rel = (file) => path.relative(REPO, file);
const client = (file) => import(pathToFileURL(path.join(PUBLIC, file)).href);

/** The page's module preloads against the import graph. */
function preloads() {
  const html = readFileSync(PAGE, 'utf8');
  const next = withPreloads(withPreloads(html, preloadList()), pagePreloadList(), 'pages');
  return next === html ? null : `${rel(PAGE)}: its module preloads are not what app.js imports; ${AGAIN}`;
}

/** The page's copies of the title and the gate against what the client draws for a guest reading English. */
async function staticTitle() {
  const html = readFileSync(PAGE, 'utf8');
  const { home } = await client('client/screens/title.js');
  const { pageView } = await client('client/screens/pages.js');
  const { PAGES } = await client('client/pagelist.js');
  const { t } = await client('client/core.js');
  const problems = [];
  if (staticTitleIn(html) !== staticCopy(home())) problems.push(`${rel(PAGE)}: its static title is not the title client/screens/title.js draws; ${AGAIN}`);
  const gates = [];
  for (const name of PAGES) {
    const drawn = pageView(name);
    if (drawn.includes(' page-gate">') && drawn.includes('data-act="signIn"')) gates.push({ path: `/${name}`, words: t(name) ?? name, drawn });
  }
  if (staticGateIn(html) !== gateCopy(gates)) problems.push(`${rel(PAGE)}: its static account gate is not the gate client/screens/pages.js draws; ${AGAIN}`);
  return problems;
}

/** The title's sheet against the whole sheet it is taken from. */
export function titleSheetAgainst(whole, small) {
  const rules = splitRules(whole);
  // the tool's own head and closing rule are no rules of the whole sheet
  const tail = WAIT_RULE + '\n';
  const body = small.slice(small.startsWith(HEAD) ? HEAD.length : 0, small.endsWith(tail) ? -tail.length : undefined);
  const carried = new Set(styleRules(splitRules(body)).map((r) => r.text));
  const kept = new Set(styleRules(rules).filter((r) => carried.has(r.text)));
  if (small === HEAD + textOf(rules, kept) + WAIT_RULE + '\n') return null;
  const known = new Set(styleRules(rules).map((r) => r.text));
  const gone = [...carried].find((text) => !known.has(text));
  const why = gone != null ? `its rule ${JSON.stringify(gone.split('{')[0].trim().slice(0, 60))} is no longer style.css's as written` : "its rules are not style.css's in its order, with its at-rules";
  return `${rel(TITLE_SHEET)}: ${why}; ${AGAIN}`;
}

const titleSheet = () => titleSheetAgainst(readFileSync(WHOLE_SHEET, 'utf8'), readFileSync(TITLE_SHEET, 'utf8'));

/** The font faces against the font table. */
function fonts() {
  const file = path.join(PUBLIC, 'fonts.css');
  return readFileSync(file, 'utf8') === fontsCss() ? null : `${rel(file)}: not the faces of tools/media/fonts.js; ${AGAIN}`;
}

/** Every generated file's check: what it judges. */
export const GENERATED = { preloads, staticTitle, titleSheet, fonts };

/** What is stale, one line each (none when all are up to date). */
export async function stale() {
  const out = [];
  for (const check of Object.values(GENERATED)) out.push(...[await check()].flat().filter((p) => p != null));
  return out;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const problems = await stale();
  for (const p of problems) console.error(p);
  if (!problems.length) console.log('generated files: up to date');
  process.exitCode = problems.length ? 1 : 0;
}
