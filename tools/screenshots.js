#!/usr/bin/env node
// Pictures of every screen for a person to look at: the real client served by
// the local stand-in, in Debian's chromium, at three window sizes and in both
// languages. Not a test: a screen that is not built yet still gets a picture
// of whatever is drawn, and a line saying so.
//
//   node tools/screenshots.js [--out DIR] [--only name,name] [--sizes 1280x800,390x844] [--lang en,th]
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
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
