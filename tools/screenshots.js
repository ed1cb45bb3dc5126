#!/usr/bin/env node
// Pictures of every screen for a person to look at: the real client served by
// the local stand-in, in Debian's chromium, at three window sizes and in both
// languages. Not a test: a screen that is not built yet still gets a picture
// of whatever is drawn, and a line saying so (with --strict, exit code 1).
// An unknown screen, language or size is refused with exit code 2.
//
//   node tools/screenshots.js [--out DIR] [--only name,name] [--sizes 1280x800,390x844] [--lang en,th] [--strict]
//
// To add a screen, add a row to SHOTS in tools/screen-drivers.js.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './chromium.js';
import { READY_MS, SHOTS, signIn } from './screen-drivers.js';
import { startStandIn, controller } from './standin-process.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const SIZES = [
  { width: 1280, height: 800 },
  { width: 980, height: 800 },
  { width: 390, height: 844 },
];
const LANGS = ['en', 'th'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ── Main ──────────────────────────────────────────────────────────────────

const USAGE = 'usage: node tools/screenshots.js [--out DIR] [--only name,name] [--sizes WxH,WxH] [--lang en,th] [--strict]';
const SCREENS = SHOTS.map((s) => s.name);
// a window of 100 to 9999 pixels each way
const SIZE = /^([1-9]\d{2,3})x([1-9]\d{2,3})$/;

/**
 * Reads the command line: the options, `{ help }` or `{ error }`.
 * @param {string[]} argv
 */
export function parseArgs(argv) {
  const opts = { out: '/tmp/tarn-shots', only: null, sizes: SIZES, langs: LANGS, strict: false };
  const list = (name, value, known) => {
    const words = value.split(',').filter(Boolean);
    const bad = words.filter((w) => !known.includes(w));
    if (!words.length) return { error: `${name} needs a list (one of ${known.join(', ')})` };
    if (bad.length) return { error: `${name}: no ${name === '--lang' ? 'language' : 'screen'} named ${bad.join(', ')} (known: ${known.join(', ')})` };
    return { words };
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--help' || a === '-h') return { help: true };
    if (a === '--strict') {
      opts.strict = true;
      continue;
    }
    if (!['--out', '--only', '--lang', '--sizes'].includes(a)) return { error: `unknown argument ${a}` };
    const value = argv[++i];
    if (value === undefined || value.startsWith('--')) return { error: `${a} needs a value` };
    if (a === '--out') opts.out = path.resolve(value);
    else if (a === '--only') {
      const r = list(a, value, SCREENS);
      if (r.error) return r;
      opts.only = new Set(r.words);
    } else if (a === '--lang') {
      const r = list(a, value, LANGS);
      if (r.error) return r;
      opts.langs = r.words;
    } else {
      const sizes = [];
      for (const s of value.split(',')) {
        const m = SIZE.exec(s);
        if (!m) return { error: `--sizes: ${JSON.stringify(s)} is not WIDTHxHEIGHT in pixels, each 100 to 9999 (e.g. 1280x800)` };
        sizes.push({ width: Number(m[1]), height: Number(m[2]) });
      }
      opts.sizes = sizes;
    }
  }
  if (opts.out.startsWith(REPO + path.sep) || opts.out === REPO) return { error: 'write the pictures outside the repository (--out DIR)' };
  return opts;
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  if ('help' in opts) {
    console.log(USAGE);
    console.log('screens: ' + SCREENS.join(', '));
    return;
  }
  if ('error' in opts) {
    console.error(`screenshots: ${opts.error}\n${USAGE}`);
    process.exitCode = 2;
    return;
  }
  mkdirSync(opts.out, { recursive: true });
  const { child, origin } = await startStandIn();
  const ctl = controller(origin);
  const browser = await launchChromium();
  const needed = new Set(SHOTS.filter((s) => opts.only?.has(s.name)).flatMap((s) => s.after ?? []));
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
          // a row another one plays on is reached, not pictured
          const pictured = !opts.only || opts.only.has(shot.name);
          if (!pictured && !needed.has(shot.name)) continue;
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
          if (!pictured) continue;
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
  if (opts.strict && notes.length) process.exitCode = 1;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
