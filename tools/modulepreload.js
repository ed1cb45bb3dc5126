// Writes the module preload links of public/index.html: one
// `<link rel="modulepreload">` for every module app.js imports statically,
// at any depth. Without them the browser learns of a module's imports only
// once the module has arrived, so a graph five imports deep costs five round
// trips before the title can run; with them every module is asked for at
// once. The links sit between two marker comments in a template at the end of
// the head: start.js puts them in once the title's logo is in, so they do not
// share a slow line with the title's first paint.
// A second block, in its own template, holds what the menu pages' part adds
// (the modules it imports, at any depth, that the title has not already
// asked for): start.js puts it in beside the first for a signed-in player who
// opens one of those pages by its address, so the part is not a second round
// of round trips after the title's modules.
// Run it after an import changes what the title loads: `node tools/modulepreload.js`
// (`--check` only says whether the page is up to date); the modulepreload
// test says when it is due.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { moduleGraph, eagerModules, importsOf } from './import-graph.js';
import { PAGE_PARTS } from '../public/client/pagelist.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const WEB_ROOT = path.join(REPO, 'public');
export const PAGE = path.join(WEB_ROOT, 'index.html');
const ENTRY = 'app.js';
const START = '<!-- modulepreload: made by tools/modulepreload.js from the imports of app.js -->';
const END = '<!-- /modulepreload -->';
// the part that draws the menu pages, named as app.js names it in its parts
const PAGES_PART = 'pages';
const PAGE_START = '<!-- page modulepreload: made by tools/modulepreload.js from the part that draws the menu pages -->';
const PAGE_END = '<!-- /page modulepreload -->';
/** The two blocks: the title's start, and what the menu pages' part adds to it. */
const BLOCKS = {
  title: { start: START, end: END, open: '<template id="modules">' },
  pages: {
    start: PAGE_START,
    end: PAGE_END,
    // the pages' paths, for start.js to know when the block is wanted
    open: `<template id="page-modules" data-paths="${Object.keys(PAGE_PARTS)
      .filter((page) => PAGE_PARTS[page] === PAGES_PART)
      .map((page) => '/' + page)
      .join(' ')}">`,
  },
};

/**
 * The addresses to preload: the entry and every module its static imports
 * reach, nearest first (the order the browser would find them in).
 * @param {string} root
 */
export function preloadList(root = WEB_ROOT) {
  const { modules } = moduleGraph(root, ENTRY);
  return [...eagerModules(modules, ENTRY).keys()].map((f) => '/' + f);
}

/**
 * What a part of app.js's parts table loads that the title has not: the
 * modules its loader imports and those of the parts it needs, with their
 * static imports at any depth, nearest first.
 * @param {string} name
 * @param {string} root
 */
export function partPreloadList(name, root = WEB_ROOT) {
  const src = readFileSync(path.join(root, ENTRY), 'utf8');
  const { modules } = moduleGraph(root, ENTRY);
  const eager = eagerModules(modules, ENTRY);
  const parts = new Set([name]);
  const seen = new Set();
  const out = [];
  const queue = [];
  const visitPart = (part) => {
    // a part's loader runs from its name to the next part's (or the table's end)
    const body = new RegExp(`\\n  ${part}: ([\\s\\S]*?)(?=\\n  \\w+: |\\n\\};)`).exec(src)?.[1];
    if (body == null) throw new Error(`${ENTRY} has no part named ${part}`);
    for (const spec of importsOf(body).dynamics) queue.push(path.posix.normalize(path.posix.join(path.posix.dirname(ENTRY), spec)));
    for (const m of body.matchAll(/\bneed\('(\w+)'\)/g)) {
      if (parts.has(m[1])) continue;
      parts.add(m[1]);
      visitPart(m[1]);
    }
  };
  visitPart(name);
  while (queue.length) {
    const file = /** @type {string} */ (queue.shift());
    if (seen.has(file) || eager.has(file)) continue;
    seen.add(file);
    if (!modules.has(file)) throw new Error(`${file}, loaded by the ${name} part, is not a module of the web root`);
    out.push('/' + file);
    queue.push(...(modules.get(file)?.statics ?? []));
  }
  return out;
}

/** What the menu pages' part adds to the title's modules. */
export const pagePreloadList = (root = WEB_ROOT) => partPreloadList(PAGES_PART, root);

/** The links' block as written into the page. */
export function preloadBlock(list, which = 'title') {
  const { start, end } = BLOCKS[which];
  return [start, ...list.map((href) => `<link rel="modulepreload" href="${href}">`), end].join('\n');
}

/**
 * The page's text with a block made from `list`: replaced where it is, else
 * put in its template at the end of the head.
 * @param {string} html
 * @param {string[]} list
 * @param {keyof typeof BLOCKS} which
 */
export function withPreloads(html, list, which = 'title') {
  const { start, end, open } = BLOCKS[which];
  const block = preloadBlock(list, which);
  const from = html.indexOf(start);
  if (from >= 0) {
    const to = html.indexOf(end, from);
    if (to < 0) throw new Error(`${path.relative(REPO, PAGE)}: the preload block has no end marker`);
    return html.slice(0, from) + block + html.slice(to + end.length);
  }
  const head = html.indexOf('</head>');
  if (head < 0) throw new Error(`${path.relative(REPO, PAGE)} has no </head>`);
  return html.slice(0, head) + `${open}\n${block}\n</template>\n` + html.slice(head);
}

/**
 * The modulepreload addresses the page's text carries, in order: within one
 * block when `which` is given.
 * @param {string} html
 * @param {keyof typeof BLOCKS} [which]
 */
export function preloadsIn(html, which) {
  if (which) {
    const { start, end } = BLOCKS[which];
    const from = html.indexOf(start);
    html = from < 0 ? '' : html.slice(from, html.indexOf(end, from));
  }
  return [...html.matchAll(/<link\s+rel="modulepreload"\s+href="([^"]+)"\s*>/g)].map((m) => m[1]);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const html = readFileSync(PAGE, 'utf8');
  const next = withPreloads(withPreloads(html, preloadList()), pagePreloadList(), 'pages');
  if (process.argv.includes('--check')) {
    if (next !== html) {
      console.error('public/index.html: the module preloads are out of date; run node tools/modulepreload.js');
      process.exit(1);
    }
  } else if (next !== html) {
    writeFileSync(PAGE, next);
    console.log(`public/index.html: ${preloadsIn(next, 'title').length} + ${preloadsIn(next, 'pages').length} module preloads written`);
  } else {
    console.log('public/index.html: the module preloads are up to date');
  }
}
