// The stand-in as the website's host: the header rules of `_headers` on what
// it serves, the download counter, the tester routes and the not-found page.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStandIn } from '../../devserver/server.js';
import { parseHeaderRules, headersFor } from '../../devserver/site.js';

const PUBLIC = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'public');

let s;
before(async () => {
  s = await startStandIn();
});
after(() => s.close());
beforeEach(() => s.ctx.reset());

const get = (p, init) => fetch(`http://127.0.0.1:${s.port}${p}`, { redirect: 'manual', ...init });
const ctl = (body) =>
  fetch(`http://127.0.0.1:${s.port}/__ctl/config`, { method: 'POST', headers: { 'x-tarn-control': '1' }, body: JSON.stringify(body) });

const CSP = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
  "font-src 'self'",
  "img-src 'self' data:",
  "media-src 'self'",
  "connect-src 'self' https://*.supabase.co",
  "frame-ancestors 'none'",
  "base-uri 'none'",
  "form-action 'self'",
  "object-src 'none'",
].join('; ');

test('the header rules file holds the host\'s rules in its format', () => {
  const rules = parseHeaderRules(readFileSync(path.join(PUBLIC, '_headers'), 'utf8'));
  const all = Object.fromEntries(rules.find((r) => r.pattern === '/*').headers);
  assert.deepEqual(all, {
    'Content-Security-Policy': CSP,
    'X-Content-Type-Options': 'nosniff',
    'X-Frame-Options': 'DENY',
    'Referrer-Policy': 'strict-origin-when-cross-origin',
    'Strict-Transport-Security': 'max-age=31536000',
    'Permissions-Policy': 'camera=(), microphone=(), geolocation=()',
  });
  const art = 'public, max-age=3600, stale-while-revalidate=86400';
  const cases = [
    ['/cosmetics/x.webp', art, undefined],
    ['/emotes/x.webp', art, undefined],
    ['/cards/fireball.webp', art, undefined],
    ['/currency/coin.webp', art, undefined],
    ['/fonts/kanit.woff2', 'public, max-age=31536000, immutable', undefined],
    ['/app-version.json', 'no-store', '*'],
    ['/changes.json', undefined, 'tarn://app'],
    ['/audio/music.mp3', undefined, undefined],
    ['/cardsx/a.webp', undefined, undefined],
  ];
  for (const [p, cache, cors] of cases) {
    const h = headersFor(rules, p);
    assert.equal(h['cache-control'], cache, p);
    assert.equal(h['access-control-allow-origin'], cors, p);
    assert.equal(h['x-frame-options'], 'DENY', p);
  }
  // the simulator stays unpublished
  assert.equal(readFileSync(path.join(PUBLIC, '.assetsignore'), 'utf8'), 'game/sim.js\n');
});

test('what the stand-in serves carries the host headers; its policy lets the page reach its own sign-in port', async () => {
  const signin = new URL(s.signinUrl).origin;
  for (const p of ['/', '/welcome', '/tester', '/nope', '/app.js', '/cards/fireball.webp']) {
    const res = await get(p);
    assert.equal(res.headers.get('content-security-policy'), CSP.replace('supabase.co', `supabase.co ${signin}`), p);
    assert.equal(res.headers.get('x-content-type-options'), 'nosniff', p);
    assert.equal(res.headers.get('x-frame-options'), 'DENY', p);
    assert.equal(res.headers.get('permissions-policy'), 'camera=(), microphone=(), geolocation=()', p);
  }
  const cases = [
    ['/cards/fireball.webp', 'public, max-age=3600, stale-while-revalidate=86400', null],
    ['/fonts/kanit-latin-400-normal.woff2', 'public, max-age=31536000, immutable', null],
    ['/app-version.json', 'no-store', '*'],
    ['/changes.json', 'no-cache', 'tarn://app'],
    ['/app.js', 'no-cache', null],
  ];
  for (const [p, cache, cors] of cases) {
    const res = await get(p, { headers: { origin: 'tarn://app' } });
    assert.equal(res.status, 200, p);
    assert.equal(res.headers.get('cache-control'), cache, p);
    assert.equal(res.headers.get('access-control-allow-origin'), cors, p);
  }
  // the desktop page's origin only: another origin is not told it
  const other = await get('/changes.json', { headers: { origin: 'https://evil.example' } });
  assert.equal(other.headers.get('access-control-allow-origin'), null);
});

test('/downloads.json answers the count, its text, nothing or an error as set', async () => {
  const cases = [
    [{}, 200, { n: 0 }],
    [{ downloads: 1234 }, 200, { n: 1234 }],
    [{ downloads: '12' }, 200, { n: '12' }],
    [{ downloads: null }, 200, {}],
    [{ downloads: 5, downloadsStatus: 503 }, 503, { error: 'unavailable' }],
  ];
  for (const [config, status, body] of cases) {
    s.ctx.reset();
    await ctl(config);
    const res = await get('/downloads.json');
    assert.equal(res.status, status, JSON.stringify(config));
    assert.deepEqual(await res.json(), body, JSON.stringify(config));
    assert.equal(res.headers.get('cache-control'), 'no-store');
  }
});

test('the tester routes: the host picks the view, sets and clears the cookie; a bad code gets nothing', async () => {
  const view = async (p, cookie) => {
    const res = await get(p, cookie ? { headers: { cookie } } : {});
    const html = await res.text();
    return [res.status, /<body data-view="(\w+)">/.exec(html)?.[1], /id="allow" class="btn" href="([^"]*)"/.exec(html)?.[1]];
  };
  await ctl({ testerCode: 'Zq9-tester' });
  const cases = [
    ['/tester', null, [200, 'neutral', '/welcome']],
    ['/tester/Zq9-tester', null, [200, 'consent', '/tester/Zq9-tester/accept']],
    ['/tester/zq9-tester', null, [200, 'neutral', '/welcome']], // codes are exact
    ['/tester/%3Cscript%3E', null, [200, 'neutral', '/welcome']],
    ['/tester/Zq9-tester', 'tw_tester=1', [200, 'status', '/welcome']],
    ['/tester', 'a=b; tw_tester=1', [200, 'status', '/welcome']],
    ['/tester', 'tw_tester=0', [200, 'neutral', '/welcome']],
  ];
  for (const [p, cookie, want] of cases) assert.deepEqual(await view(p, cookie), want, `${p} ${cookie}`);

  const accept = await get('/tester/Zq9-tester/accept');
  assert.equal(accept.status, 303);
  assert.equal(accept.headers.get('location'), '/');
  assert.match(accept.headers.get('set-cookie'), /^tw_tester=1; Path=\/; Max-Age=31536000; HttpOnly; SameSite=Lax$/);
  // accepting needs the code
  for (const p of ['/tester/wrong/accept', '/tester/Zq9-tester/other', '/tester/Zq9-tester/accept/x']) {
    const res = await get(p);
    assert.equal(res.status, 404, p);
    assert.equal(res.headers.get('set-cookie'), null, p);
  }
  const off = await get('/tester/off');
  assert.equal(off.status, 303);
  assert.equal(off.headers.get('location'), '/welcome');
  assert.match(off.headers.get('set-cookie'), /^tw_tester=; Path=\/; Max-Age=0/);
});

test('unknown paths get the not-found page with 404; the game\'s own paths get the game', async () => {
  const index = readFileSync(path.join(PUBLIC, 'index.html'), 'utf8');
  const notFound = readFileSync(path.join(PUBLIC, '404.html'), 'utf8');
  const cases = [
    ['/', 200, index],
    ['/shop', 200, index],
    ['/quests', 200, index],
    ['/terms', 200, index],
    ['/shop/', 404, notFound],
    ['/tester/ABC/more/parts', 404, notFound],
    ['/favicon.png', 404, notFound],
    ['/style.css/x', 404, notFound],
    ['/welcomes', 404, notFound],
  ];
  for (const [p, status, body] of cases) {
    const res = await get(p);
    assert.equal(res.status, status, p);
    assert.equal(await res.text(), body, p);
  }
  // the page icon browsers ask for by this name, whatever a page links
  const icon = await get('/favicon.ico');
  assert.equal(icon.status, 200);
  assert.equal(icon.headers.get('content-type'), 'image/x-icon');
  assert.deepEqual(Buffer.from(await icon.arrayBuffer()), readFileSync(path.join(PUBLIC, 'favicon.ico')));
  const head = await get('/missing', { method: 'HEAD' });
  assert.equal(head.status, 404);
  assert.equal(await head.text(), '');
  // the site's own pages by their short names
  assert.match(await (await get('/welcome')).text(), /<script src="\/welcome\.js" defer><\/script>/);
  assert.equal((await get('/404')).status, 200);
});

test('the web app manifest has exactly its fields', async () => {
  const res = await get('/manifest.webmanifest');
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('content-type'), 'application/manifest+json');
  assert.deepEqual(await res.json(), {
    name: 'Tarn Wick',
    short_name: 'Tarn Wick',
    description: 'A fast online card game. เกมการ์ดออนไลน์ เล่นฟรี',
    start_url: '/',
    scope: '/',
    display: 'standalone',
    orientation: 'any',
    background_color: '#202e56',
    theme_color: '#202e56',
    icons: [
      { src: 'icons/icon-192.png', sizes: '192x192', type: 'image/png' },
      { src: 'icons/icon-512.png', sizes: '512x512', type: 'image/png' },
      { src: 'icons/maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
    ],
  });
  for (const icon of ['icon-192.png', 'icon-512.png', 'maskable-512.png']) assert.equal((await get('/icons/' + icon)).status, 200, icon);
});
