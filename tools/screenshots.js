#!/usr/bin/env node
// Pictures of every screen for a person to look at: the real client served by
// the local stand-in, in Debian's chromium, at three window sizes and in both
// languages. Not a test: a screen that is not built yet still gets a picture
// of whatever is drawn, and a line saying so.
//
//   node tools/screenshots.js [--out DIR] [--only name,name] [--sizes 1280x800,390x844] [--lang en,th]
//
// To add a screen, add a row to SHOTS: `go` puts the page in the state, `ready`
// is the selector that shows the screen is drawn.
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const CHROMIUM = '/usr/bin/chromium';
const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--no-first-run', '--disable-sync'];

const SIZES = [
  { width: 1280, height: 800 },
  { width: 980, height: 800 },
  { width: 390, height: 844 },
];
const LANGS = ['en', 'th'];
// generous: on a busy machine a page load alone can take many seconds
const READY_MS = 15000;
const SIGN_IN_MS = 60000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Clicks the first element matching `sel` if there is one; true when it did. */
async function tap(page, sel) {
  const el = await page.$(sel);
  if (!el) return false;
  await el.click({ timeout: 2000 }).catch(() => el.evaluate((e) => e.click()));
  return true;
}

/** Taps `sel` once it is on the page (or after the wait, if it never comes). */
async function tapWhenThere(page, sel) {
  await page.waitForSelector(sel, { timeout: READY_MS }).catch(() => {});
  return tap(page, sel);
}

/** Loads the page at `path` and waits for its start-up to have drawn. */
async function load(page, origin, path = '/') {
  await page.goto(origin + path);
  await page.waitForFunction(() => document.getElementById('tut') !== null);
}

/** The signed-in title with the daily window (which opens by itself) closed. */
async function home({ page, origin }) {
  await load(page, origin);
  await tap(page, '.daily-x[data-act="dailyNo"]');
}

/** Opens a menu page by its address, as a visitor typing it would. */
// the Friends page waits for its socket's first snapshot (its tabs)
const menuPage = (name) => ({
  name,
  signedIn: true,
  ready: name === 'friends' ? '.friends-sheet .friend-nav' : '.overlay.page-view .sheet, #emotes-screen .overlay',
  go: async ({ page, origin, ctl }) => {
    // the results shot leaves the stand-in silent (to hold its hand-built end): the pages need it talking
    await ctl('silent', { on: false });
    await load(page, origin, '/' + name);
  },
});

/**
 * The shots, in the order they are taken in one page: later rows may build on
 * the state earlier rows left (the lobby on its room, the table on the lobby).
 * @type {Array<{name: string, ready: string, signedIn?: boolean, go: (c: any) => Promise<void>}>}
 */
const SHOTS = [
  {
    name: 'title-guest',
    ready: '.title .title-main',
    go: ({ page, origin }) => load(page, origin),
  },
  {
    // a signed-in player's first visit of the day opens the daily window over the title
    name: 'daily',
    signedIn: true,
    ready: '.sheet.daily-ask',
    go: ({ page, origin }) => load(page, origin),
  },
  {
    name: 'title',
    signedIn: true,
    ready: '.title .title-main',
    go: async ({ page }) => {
      // the daily window closed, the signed-in title with its corner
      await tap(page, '.daily-x[data-act="dailyNo"]');
      await page.waitForSelector('.overlay.daily-wrap', { state: 'detached', timeout: READY_MS }).catch(() => {});
    },
  },
  {
    name: 'play',
    signedIn: true,
    ready: '.play-screen',
    go: async ({ page }) => {
      // the daily window opens by itself for a new account: close it first
      await tap(page, '.daily-x[data-act="dailyNo"]');
      await tap(page, '[data-act="panel"][data-p="play"]');
    },
  },
  {
    name: 'play-modes',
    signedIn: true,
    ready: '.mode-window, .modes',
    go: async ({ page }) => {
      await tap(page, '[data-act="mpOpen"]');
    },
  },
  {
    name: 'lobby',
    signedIn: true,
    ready: '.room-top',
    go: async ({ page, origin, room }) => {
      await page.goto(`${origin}/?room=${room}`);
      const there = await page.waitForSelector('.room-top', { timeout: READY_MS }).then(() => true, () => false);
      // the address was not taken up: make a room from the Play menu instead
      if (!there && (await tap(page, '[data-act="create"]'))) await page.waitForSelector('.room-top', { timeout: READY_MS }).catch(() => {});
      await tap(page, '[data-act="fill"]');
      await sleep(400);
    },
  },
  {
    name: 'table',
    signedIn: true,
    ready: '.table .mine',
    go: async ({ page }) => {
      await tap(page, '[data-act="start"]');
      await page.waitForSelector('.table', { timeout: READY_MS }).catch(() => {});
      await sleep(1500); // the opening deal and the first moves
      if (await tap(page, '[data-act="draw"]:not(:disabled)')) await sleep(900);
    },
  },
  {
    name: 'results',
    signedIn: true,
    ready: '.results',
    go: async ({ page, ctl, room }) => {
      // a hand-built end: the last state the client holds, won by this player
      const msg = await page.evaluate(() => {
        const m = globalThis.__tarn?.msg;
        if (!m?.game) return null;
        const out = structuredClone(m);
        out.game.winner = out.me ?? out.game.me ?? 0;
        return out;
      });
      if (!msg) return;
      const code = (await page.evaluate(() => globalThis.__tarn?.room ?? null)) || room;
      await ctl('silent', { on: true });
      await ctl('push', { room: code, msg });
      await sleep(1200);
    },
  },
  ...['shop', 'decks', 'inventory', 'profile', 'friends', 'quests', 'privacy', 'terms'].map(menuPage),
  {
    name: 'deck-editor',
    signedIn: true,
    ready: '.sheet.deck-sheet',
    go: async (c) => {
      await menuPage('decks').go(c);
      await tapWhenThere(c.page, '[data-act="deckOpen"]');
    },
  },
  {
    name: 'settings',
    signedIn: true,
    ready: '.sheet.set-sheet',
    go: async (c) => {
      await home(c);
      await tap(c.page, '[data-act="settings"]');
    },
  },
  {
    // the search for a free-for-all table, held open
    name: 'queue',
    signedIn: true,
    ready: '.sheet.queue-sheet',
    go: async (c) => {
      await home(c);
      await tap(c.page, '[data-act="panel"][data-p="play"]');
      await tap(c.page, '[data-act="mpOpen"]');
      await tapWhenThere(c.page, '.mode.ffa');
      await tapWhenThere(c.page, '[data-act="mpPick"][data-n="4"]');
      await tapWhenThere(c.page, '[data-act="mpGo"]:not(:disabled)');
    },
  },
];

// ── The stand-in ──────────────────────────────────────────────────────────

function startStandIn() {
  const child = spawn(process.execPath, [path.join(REPO, 'devserver', 'main.js'), '--port', '0'], {
    cwd: REPO,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stderr.on('data', (b) => (err += b));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('stand-in did not start: ' + err)), 15000);
    child.stdout.on('data', (b) => {
      out += b;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ child, origin: `http://127.0.0.1:${m[1]}` });
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`stand-in exited with ${code}: ${err}`));
    });
  });
}

function controller(origin) {
  return async function ctl(name, body) {
    const headers = { 'x-tarn-control': '1' };
    const res = await fetch(`${origin}/__ctl/${name}`, body === undefined ? { headers } : { method: 'POST', headers, body: JSON.stringify(body) });
    const json = await res.json().catch(() => ({}));
    if (!res.ok) throw new Error(`control ${name}: ${json.error ?? res.status}`);
    return json;
  };
}

/**
 * Signs the page in through the stand-in's sign-in service and names the new
 * account through its name prompt, as a player would; false when that fails.
 * The sign-in goes through two page loads: the wait is long, for a busy machine.
 */
async function signIn(page, ctl, lang) {
  try {
    await ctl('auth/user', { email: `shots-${lang}@test`, provider: 'google' });
    await page.evaluate(async () => {
      const m = await import('/client/auth.js');
      m.startSignIn((await m.config()).url, 'google');
    });
    await page.waitForFunction(() => globalThis.__tarn?.me != null, null, { timeout: SIGN_IN_MS });
    const ask = await page.waitForSelector('.sheet.name-ask', { timeout: READY_MS }).catch(() => null);
    if (ask) {
      await page.fill('.sheet.name-ask input', lang === 'th' ? 'ต้นกล้า' : 'Rowan');
      await page.click('.sheet.name-ask [type="submit"]');
      await page.waitForSelector('.sheet.name-ask', { state: 'detached', timeout: READY_MS });
    }
    return true;
  } catch (e) {
    return false;
  }
}

// ── Main ──────────────────────────────────────────────────────────────────

function parseArgs(argv) {
  const opts = { out: '/tmp/tarn-shots', only: null, sizes: SIZES, langs: LANGS };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const next = () => argv[++i] ?? '';
    if (a === '--out') opts.out = path.resolve(next());
    else if (a === '--only') opts.only = new Set(next().split(','));
    else if (a === '--lang') opts.langs = next().split(',').filter((l) => LANGS.includes(l));
    else if (a === '--sizes') {
      opts.sizes = next().split(',').map((s) => {
        const [width, height] = s.split('x').map(Number);
        return { width, height };
      });
    } else if (a === '--help' || a === '-h') {
      console.log('node tools/screenshots.js [--out DIR] [--only name,name] [--sizes WxH,WxH] [--lang en,th]');
      console.log('screens: ' + SHOTS.map((s) => s.name).join(', '));
      process.exit(0);
    } else throw new Error('unknown argument ' + a);
  }
  if (opts.out.startsWith(REPO + path.sep) || opts.out === REPO) throw new Error('write the pictures outside the repository');
  return opts;
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  mkdirSync(opts.out, { recursive: true });
  const { child, origin } = await startStandIn();
  const ctl = controller(origin);
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ARGS });
  const notes = [];
  let n = 0;
  try {
    for (const lang of opts.langs) {
      for (const size of opts.sizes) {
        await ctl('reset', {});
        const context = await browser.newContext({ viewport: size });
        const page = await context.newPage();
        const errors = [];
        page.on('pageerror', (e) => errors.push(String(e).split('\n')[0]));
        await page.goto(origin + '/__ctl/blank');
        await page.evaluate((l) => localStorage.setItem('tw.lang', l), lang);
        const room = 'S' + Math.random().toString(36).slice(2, 7).toUpperCase().padEnd(5, '0');
        let signed = false;
        for (const shot of SHOTS) {
          if (opts.only && !opts.only.has(shot.name)) continue;
          const tag = `${shot.name}-${size.width}x${size.height}-${lang}`;
          if (shot.signedIn && !signed) {
            if (page.url() === 'about:blank' || page.url().includes('/__ctl/')) {
              await page.goto(origin + '/');
              await page.waitForFunction(() => document.getElementById('tut') !== null);
            }
            signed = await signIn(page, ctl, lang);
            if (!signed) {
              notes.push(`${tag}: sign-in did not complete; the picture shows the guest view`);
              // a sign-in left half-way may have moved the page; start again from the title
              await page.goto(origin + '/').catch(() => {});
            }
            signed = true; // try once per window size and language
          }
          try {
            await shot.go({ page, origin, ctl, room, lang, size });
          } catch (e) {
            notes.push(`${tag}: getting there failed (${String(e.message).split('\n')[0]})`);
          }
          const drawn = await page.waitForSelector(shot.ready, { state: 'attached', timeout: READY_MS }).then(() => true, () => false);
          if (!drawn) notes.push(`${tag}: not built yet (no ${shot.ready}); the picture shows what is drawn`);
          await page.evaluate(() => document.fonts.ready).catch(() => {});
          // a click scrolls its button into view; pictures show the top of the screen
          await page.evaluate(() => globalThis.scrollTo(0, 0)).catch(() => {});
          await sleep(350); // entrances settle
          await page.screenshot({ path: path.join(opts.out, tag + '.png') });
          n++;
        }
        await ctl('silent', { on: false }).catch(() => {});
        for (const e of new Set(errors)) notes.push(`${lang} ${size.width}x${size.height}: page error: ${e}`);
        await context.close();
      }
    }
  } finally {
    await browser.close();
    child.kill('SIGTERM');
  }
  for (const line of notes) console.log(line);
  console.log(`${n} pictures in ${opts.out}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
