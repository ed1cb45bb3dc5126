// The font sheet in the browser: a page fetches only the faces its text needs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchTestBrowser } from '../../tools/chromium.js';

const PUB = new URL('../../public/', import.meta.url).pathname;
const ORIGIN = 'http://fonts.test';

let browser;
before(async () => { browser = await launchTestBrowser(); });
after(async () => { await browser?.close(); });

/** Opens a page showing `html` under fonts.css; resolves to the font files it fetched. */
async function fontsFetched(html) {
  const page = await browser.newPage();
  const fetched = [];
  await page.route(`${ORIGIN}/**`, (route) => {
    const path = new URL(route.request().url()).pathname;
    if (path === '/') return route.fulfill({ contentType: 'text/html', body: `<!doctype html><meta charset="utf-8"><link rel="stylesheet" href="fonts.css">${html}` });
    if (path.startsWith('/fonts/')) fetched.push(path.slice(7));
    return route.fulfill({ contentType: path.endsWith('.css') ? 'text/css' : 'font/woff2', body: readFileSync(join(PUB, path)) });
  });
  await page.goto(`${ORIGIN}/`);
  await page.evaluate(() => document.fonts.ready);
  await page.close();
  return fetched.sort();
}

test('an English interface text loads only the Latin face of its weight', async () => {
  assert.deepEqual(await fontsFetched('<p style="font:400 15px Kanit">Play vs bots</p>'), ['kanit-latin-400-normal.woff2']);
});

test('a Thai text loads the Thai face of the weight in use and no other weight', async () => {
  // Chromium sometimes also asks for the same weight's Latin face while it
  // lays out Thai text, so only the weight and the Thai face are pinned.
  const got = await fontsFetched('<p style="font:600 15px Kanit">เล่นกับบอท</p>');
  assert.ok(got.includes('kanit-thai-600-normal.woff2'), got.join());
  assert.deepEqual(got.filter((f) => !/^kanit-(thai|latin)-600-normal\.woff2$/.test(f)), []);
});

test('card faces use Oswald for English and Prompt for Thai', async () => {
  // As above, Prompt's Latin face of the same weight may come along with the Thai one.
  const got = await fontsFetched('<p style="font:500 15px Oswald">Fireball</p><p style="font:700 15px Prompt">ลูกไฟ</p>');
  assert.ok(got.includes('oswald-latin-500-normal.woff2') && got.includes('prompt-thai-700-normal.woff2'), got.join());
  assert.deepEqual(got.filter((f) => !/^(oswald-latin-500|prompt-(thai|latin)-700)-normal\.woff2$/.test(f)), []);
});
