// The desktop program's start-up script, run in Debian's chromium: the same
// text the program injects at document start, read from the shell's header.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from '../../tools/chromium.js';
import { REPO, CHROMIUM, CHROMIUM_ARGS } from '../browser/harness.js';

const header = readFileSync(path.join(REPO, 'desktop/shell/src/framework/page_scripts.hpp'), 'utf8');
const STARTUP = /STARTUP = R"JS\(([\s\S]*?)\)JS";/.exec(header)[1];
const STYLE_TEXT = 'html, body { -webkit-user-select: none; user-select: none; overscroll-behavior: none; } ' +
  'input, textarea, [contenteditable] { -webkit-user-select: text; user-select: text; } img, a { -webkit-user-drag: none; }';

// The page records, in its own (bubble-phase) listeners, whether the default was cancelled.
const PAGE = (port) => `<!doctype html><html><head><meta charset="utf-8">
<script>window.__firstSaw = window.__TARN_APP; window.__seen = [];
for (const t of ['keydown', 'contextmenu', 'wheel', 'dragstart', 'click'])
  document.addEventListener(t, (e) => window.__seen.push([t, e.key || e.target.id || '', e.defaultPrevented]), { passive: false });
</script></head><body style="height:3000px">
<input id="field"><textarea id="area"></textarea><div id="editable" contenteditable="true"><span id="inner">x</span></div>
<p id="plain">plain text</p><img id="pic" src="/pic.png" width="20" height="20">
<a id="other" href="http://localhost:${port}/other">other host</a>
<a id="otherBlank" href="http://localhost:${port}/other?blank" target="_blank">other host, new window</a>
<a id="same" href="/same">same host</a>
<a id="sameBlank" href="/same?blank" target="_blank">same host, new window</a>
<a id="mail" href="mailto:a@example.com">mail</a>
<a id="bad" href="http://[bad/">unresolvable</a>
</body></html>`;

let server;
let port;
let browser;
let profile;

before(async () => {
  server = http.createServer((req, res) => {
    if (req.url.startsWith('/pic.png')) {
      res.writeHead(200, { 'content-type': 'image/png' });
      return res.end(Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000' +
        '1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082', 'hex'));
    }
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(req.url === '/' ? PAGE(port) : `<!doctype html><title>${req.url}</title><p>${req.url}</p>`);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  port = server.address().port;
  profile = mkdtempSync(path.join(tmpdir(), 'tw-startup-'));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    args: CHROMIUM_ARGS,
    headless: true,
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

async function openPage(before = '') {
  const page = await browser.newPage();
  if (before) await page.addInitScript({ content: before });
  await page.addInitScript({ content: STARTUP });
  await page.goto(`http://127.0.0.1:${port}/`);
  return page;
}

const lastSeen = (page, type) => page.evaluate((t) => window.__seen.filter((s) => s[0] === t).at(-1), type);

test('sets the flag before the page\'s first script, also after a reload', async () => {
  const page = await openPage();
  assert.equal(await page.evaluate(() => window.__firstSaw), 'windows');
  await page.reload();
  assert.equal(await page.evaluate(() => window.__firstSaw), 'windows');
  await page.close();
});

test('blocks reload, search, print, source, zoom, history and developer keys; keeps editing keys', async () => {
  const page = await openPage();
  const blocked = ['F3', 'F5', 'F7', 'F12', 'Shift+F5', 'Control+r', 'Control+Shift+R', 'Control+f', 'Control+g',
    'Control+p', 'Control+s', 'Control+u', 'Control+o', 'Control+j', 'Control+n', 'Control+Shift+I',
    'Control+Shift+J', 'Control+Shift+C', 'Meta+r', 'Control+Equal', 'Control+Minus', 'Control+0', 'Control+Shift+Equal',
    'Alt+ArrowLeft', 'Alt+ArrowRight'];
  const kept = ['Control+a', 'Control+c', 'Control+v', 'Control+x', 'Control+z', 'a', 'ArrowLeft', 'Enter', 'F1',
    'Control+ArrowLeft'];
  await page.focus('#plain').catch(() => {});
  for (const combo of blocked) {
    await page.keyboard.press(combo);
    const seen = await lastSeen(page, 'keydown');
    assert.equal(seen[2], true, `${combo} should be cancelled (reached the page as ${seen[1]})`);
  }
  await page.focus('#field');
  for (const combo of kept) {
    await page.keyboard.press(combo);
    assert.equal((await lastSeen(page, 'keydown'))[2], false, `${combo} should keep its default in a field`);
  }
  // Inside fields the browser keys stay blocked.
  for (const combo of ['Control+r', 'Control+Shift+C', 'Control+f', 'F5']) {
    await page.keyboard.press(combo);
    assert.equal((await lastSeen(page, 'keydown'))[2], true, `${combo} in a field`);
  }
  // Typing and the editing keys really work in the field.
  await page.keyboard.type('hello');
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('ok');
  assert.equal(await page.inputValue('#field'), 'ok');
  await page.close();
});

test('context menu only in fields', async () => {
  const page = await openPage();
  for (const [sel, prevented] of [['#plain', true], ['#pic', true], ['#field', false], ['#area', false], ['#inner', false]]) {
    await page.click(sel, { button: 'right' });
    const seen = await lastSeen(page, 'contextmenu');
    assert.equal(seen[2], prevented, `right click on ${sel}`);
  }
  await page.close();
});

test('ctrl and wheel does not zoom; a plain wheel scrolls', async () => {
  const page = await openPage();
  await page.mouse.move(200, 200);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -300);
  await page.keyboard.up('Control');
  await page.waitForFunction(() => window.__seen.some((s) => s[0] === 'wheel'));
  assert.equal((await lastSeen(page, 'wheel'))[2], true);
  await page.mouse.wheel(0, 400);
  await page.waitForFunction(() => window.scrollY > 0);
  assert.equal((await lastSeen(page, 'wheel'))[2], false);
  await page.close();
});

test('nothing can be dragged', async () => {
  const page = await openPage();
  const prevented = await page.evaluate(() => ['pic', 'plain', 'field'].map((id) => {
    const e = new DragEvent('dragstart', { bubbles: true, cancelable: true });
    document.getElementById(id).dispatchEvent(e);
    return e.defaultPrevented;
  }));
  assert.deepEqual(prevented, [true, true, true]);
  await page.close();
});

test('a link to another host navigates the window itself, also with target _blank', async () => {
  for (const id of ['other', 'otherBlank']) {
    const page = await openPage();
    let popups = 0;
    page.on('popup', () => popups++);
    await Promise.all([page.waitForURL(/localhost:\d+\/other/), page.click('#' + id)]);
    assert.match(page.url(), new RegExp(`^http://localhost:${port}/other`));
    assert.equal(popups, 0);
    await page.close();
  }
});

test('links of the page\'s own host, other schemes, bad and cancelled links keep their own behaviour', async () => {
  const page = await openPage();
  const popup = page.waitForEvent('popup');
  await page.click('#sameBlank');
  await (await popup).close();
  assert.equal((await lastSeen(page, 'click'))[2], false);
  for (const id of ['mail', 'bad']) {
    await page.evaluate((i) => {
      const a = document.getElementById(i);
      const e = new MouseEvent('click', { bubbles: true, cancelable: true });
      // Stop the browser from following it: only the script's decision matters here.
      a.addEventListener('click', (ev) => { window.__beforeOwn = ev.defaultPrevented; ev.preventDefault(); }, { once: true });
      a.dispatchEvent(e);
    }, id);
    assert.equal(await page.evaluate(() => window.__beforeOwn), false, `#${id} is left to the page and browser`);
    assert.equal(page.url(), `http://127.0.0.1:${port}/`);
  }
  await Promise.all([page.waitForURL(/\/same$/), page.click('#same')]);
  await page.close();
});

test('a click whose default is already cancelled is left alone', async () => {
  // A listener that runs before the start-up script's own cancels every click.
  const page = await openPage("window.addEventListener('click', (e) => e.preventDefault(), true);");
  await page.click('#other');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(page.url(), `http://127.0.0.1:${port}/`);
  await page.close();
});

test('adds the style element at DOMContentLoaded: no selection outside fields', async () => {
  const page = await openPage();
  const r = await page.evaluate(() => ({
    last: document.head.lastElementChild.tagName,
    text: document.head.lastElementChild.textContent,
    body: getComputedStyle(document.body).userSelect,
    field: getComputedStyle(document.getElementById('field')).userSelect,
    editable: getComputedStyle(document.getElementById('editable')).userSelect,
    overscroll: getComputedStyle(document.documentElement).overscrollBehaviorY,
    drag: getComputedStyle(document.getElementById('pic')).webkitUserDrag,
  }));
  assert.equal(r.last, 'STYLE');
  assert.equal(r.text, STYLE_TEXT);
  assert.equal(r.body, 'none');
  assert.equal(r.field, 'text');
  assert.equal(r.editable, 'text');
  assert.equal(r.overscroll, 'none');
  assert.equal(r.drag, 'none');
  await page.close();
});
