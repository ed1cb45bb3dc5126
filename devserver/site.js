// The website side of the web host: the host's header rules from `_headers`,
// the tester-access page and its cookie, the download counter, and which
// paths are game pages (the rest get the not-found page).
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { PAGES } from '../public/client/pagelist.js';
import { sendJson } from './http.js';

export const TESTER_COOKIE = 'tw_tester';
const CODE_RE = /^[A-Za-z0-9_-]{1,64}$/;

/** @typedef {{pattern: string, headers: [string, string][]}} HeaderRule */

/**
 * The rules of a `_headers` file: a path pattern on a line of its own, its
 * headers indented below it as `Name: value`.
 * @returns {HeaderRule[]}
 */
export function parseHeaderRules(text) {
  const rules = [];
  for (const line of text.split(/\r?\n/)) {
    if (!line.trim() || line.trimStart().startsWith('#')) continue;
    if (!/^\s/.test(line)) {
      rules.push({ pattern: line.trim(), headers: [] });
      continue;
    }
    const colon = line.indexOf(':');
    if (colon < 0 || !rules.length) continue;
    rules.at(-1).headers.push([line.slice(0, colon).trim(), line.slice(colon + 1).trim()]);
  }
  return rules;
}

/** A pattern matches its path exactly, or everything under it when it ends in `*`. */
export function matches(pattern, pathname) {
  return pattern.endsWith('*') ? pathname.startsWith(pattern.slice(0, -1)) : pathname === pattern;
}

/** The headers the rules give a path, later rules adding to earlier ones. */
export function headersFor(rules, pathname) {
  const out = {};
  for (const r of rules) {
    if (!matches(r.pattern, pathname)) continue;
    for (const [name, value] of r.headers) {
      const k = name.toLowerCase();
      out[k] = out[k] ? `${out[k]}, ${value}` : value;
    }
  }
  return out;
}

/** The header rules of `root`, read once; none when the file is missing. */
export function loadHeaderRules(root) {
  try {
    return parseHeaderRules(readFileSync(path.join(root, '_headers'), 'utf8'));
  } catch {
    return [];
  }
}

/**
 * The host's headers as the stand-in sends them: the sign-in service is the
 * stand-in's own on another port, so the policy lets the page reach it there.
 * @param {Pick<import('./context.js').StandInCtx, 'headerRules' | 'root' | 'authUrl'>} ctx
 */
export function hostHeaders(ctx, pathname) {
  ctx.headerRules ??= loadHeaderRules(ctx.root);
  const h = headersFor(ctx.headerRules, pathname);
  const csp = h['content-security-policy'];
  const auth = ctx.authUrl?.();
  if (csp && auth) {
    h['content-security-policy'] = csp.replace(/(^|;\s*)connect-src ([^;]*)/, (all, lead, list) => `${lead}connect-src ${list} ${new URL(auth).origin}`);
  }
  return h;
}

/** True for the paths that load the game page: `/` and the menu pages. */
export function isGamePage(pathname) {
  if (pathname === '/' || pathname === '/index.html') return true;
  // exact: under `/shop/` the page's relative addresses would miss
  return PAGES.includes(pathname.slice(1));
}

function hasTesterCookie(req) {
  return String(req.headers.cookie ?? '')
    .split(';')
    .some((c) => c.trim() === `${TESTER_COOKIE}=1`);
}

function redirect(res, to, cookie) {
  res.writeHead(303, { location: to, 'cache-control': 'no-store', ...(cookie ? { 'set-cookie': cookie } : {}) });
  res.end();
}

/**
 * Answers the website's own routes; false for the rest. `page(res, file, edit)`
 * sends a file of the web root, `edit` changing its text first.
 * @param {import('./context.js').StandInCtx} ctx
 */
export async function serveSite(ctx, req, res, pathname, page) {
  if (pathname === '/downloads.json') {
    const status = ctx.config.downloadsStatus ?? 200;
    const n = ctx.config.downloads;
    sendJson(res, status, status === 200 ? (n == null ? {} : { n }) : { error: 'unavailable' });
    return true;
  }
  if (pathname !== '/tester' && !pathname.startsWith('/tester/')) return false;
  const parts = pathname.split('/').filter(Boolean); // ['tester', code?, 'accept'?]
  if (parts.length > 3) return false;
  const [, code, step] = parts;
  if (code === 'off' && parts.length === 2) {
    redirect(res, '/welcome', `${TESTER_COOKIE}=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax`);
    return true;
  }
  const good = code != null && CODE_RE.test(code) && code === ctx.config.testerCode;
  if (step != null) {
    if (step !== 'accept' || !good) return false;
    redirect(res, '/', `${TESTER_COOKIE}=1; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax`);
    return true;
  }
  // the code is checked here, never by the page; a bad one sees the neutral view
  let view = 'neutral';
  if (hasTesterCookie(req)) view = 'status';
  else if (good) view = 'consent';
  await page(res, 'access.html', (html) =>
    html
      .replace('<body data-view="neutral">', `<body data-view="${view}">`)
      .replace('href="#accept"', view === 'consent' ? `href="/tester/${encodeURIComponent(code)}/accept"` : 'href="/welcome"'),
  );
  return true;
}
