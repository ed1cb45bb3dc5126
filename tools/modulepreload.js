// Writes the module preload links of public/index.html: one
// `<link rel="modulepreload">` for every module app.js imports statically,
// at any depth. Without them the browser learns of a module's imports only
// once the module has arrived, so a graph five imports deep costs five round
// trips before the title can run; with them every module is asked for at
// once. The links sit between two marker comments in a template at the end of
// the head: start.js puts them in once the title's logo is in, so they do not
// share a slow line with the title's first paint.
// Run it after an import changes what the title loads: `node tools/modulepreload.js`
// (`--check` only says whether the page is up to date); the modulepreload
// test says when it is due.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { moduleGraph, eagerModules } from './import-graph.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const WEB_ROOT = path.join(REPO, 'public');
export const PAGE = path.join(WEB_ROOT, 'index.html');
const ENTRY = 'app.js';
const START = '<!-- modulepreload: made by tools/modulepreload.js from the imports of app.js -->';
const END = '<!-- /modulepreload -->';

/**
 * The addresses to preload: the entry and every module its static imports
 * reach, nearest first (the order the browser would find them in).
 * @param {string} root
 */
export function preloadList(root = WEB_ROOT) {
  const { modules } = moduleGraph(root, ENTRY);
  return [...eagerModules(modules, ENTRY).keys()].map((f) => '/' + f);
}

/** The links' block as written into the page. */
export function preloadBlock(list) {
  return [START, ...list.map((href) => `<link rel="modulepreload" href="${href}">`), END].join('\n');
}

/**
 * The page's text with its block made from `list`: replaced where it is,
 * else put at the end of the head.
 * @param {string} html
 * @param {string[]} list
 */
export function withPreloads(html, list) {
  const block = preloadBlock(list);
  const from = html.indexOf(START);
  if (from >= 0) {
    const to = html.indexOf(END, from);
    if (to < 0) throw new Error(`${path.relative(REPO, PAGE)}: the preload block has no end marker`);
    return html.slice(0, from) + block + html.slice(to + END.length);
  }
  const head = html.indexOf('</head>');
  if (head < 0) throw new Error(`${path.relative(REPO, PAGE)} has no </head>`);
  return html.slice(0, head) + `<template id="modules">\n${block}\n</template>\n` + html.slice(head);
}

/** The modulepreload addresses the page's text carries, in order. */
export function preloadsIn(html) {
  return [...html.matchAll(/<link\s+rel="modulepreload"\s+href="([^"]+)"\s*>/g)].map((m) => m[1]);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const html = readFileSync(PAGE, 'utf8');
  const next = withPreloads(html, preloadList());
  if (process.argv.includes('--check')) {
    if (next !== html) {
      console.error('public/index.html: the module preloads are out of date; run node tools/modulepreload.js');
      process.exit(1);
    }
  } else if (next !== html) {
    writeFileSync(PAGE, next);
    console.log(`public/index.html: ${preloadsIn(next).length} module preloads written`);
  } else {
    console.log('public/index.html: the module preloads are up to date');
  }
}
