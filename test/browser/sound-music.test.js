// The music in the real page: chromium decodes the shipped AAC track, the
// first tap starts one looping source on the tag's loop points, hiding the
// page or muting stops it, and it comes back at the same point of the loop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { pageSuite, until } from './harness.js';
import { mp4Info } from '../media/headers.js';

const standIn = pageSuite();

// Records every start and stop of a long looping source (the music; the sound
// set's buffers are short) with the clock of its context, notes when a track
// is decoded, lets the test flip the page's visibility and set the audio
// clock (`__audioAt`; null runs the real one), so the page and the record
// read the same time however busy the machine is.
function spyMusic() {
  window.__music = [];
  window.__hidden = false;
  window.__decoded = false;
  window.__audioAt = null;
  // Headless chromium runs audio at once, whatever its autoplay switch says: a
  // context reads as suspended until the page's first press or key, as a
  // browser holds back audio on a page the player never used. (The page's own
  // activation flag cannot tell: the test's evaluations count as gestures.)
  let pressed = false;
  const press = (e) => (pressed ||= e.isTrusted);
  addEventListener('pointerdown', press, true);
  addEventListener('keydown', press, true);
  const state = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'state').get;
  Object.defineProperty(BaseAudioContext.prototype, 'state', {
    get() {
      const s = state.call(this);
      return s === 'running' && !pressed ? 'suspended' : s;
    },
    configurable: true,
  });
  // every context in the order made (each makes a gain first), and its state as the browser has it
  const made = new Set();
  const gain = BaseAudioContext.prototype.createGain;
  BaseAudioContext.prototype.createGain = function (...args) {
    made.add(this);
    return gain.apply(this, args);
  };
  window.__realStates = () => [...made].map((c) => state.call(c));
  const clock = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'currentTime').get;
  Object.defineProperty(BaseAudioContext.prototype, 'currentTime', {
    get() {
      return window.__audioAt ?? clock.call(this);
    },
    configurable: true,
  });
  const decode = BaseAudioContext.prototype.decodeAudioData;
  BaseAudioContext.prototype.decodeAudioData = function (...args) {
    const p = decode.apply(this, args);
    p.then(() => (window.__decoded = true), () => {});
    return p;
  };
  Object.defineProperty(document, 'visibilityState', { get: () => (window.__hidden ? 'hidden' : 'visible') });
  const P = AudioBufferSourceNode.prototype;
  const start = P.start;
  const stop = P.stop;
  const isMusic = (s) => s.loop && s.buffer && s.buffer.duration > 20;
  P.start = function (when, offset) {
    if (isMusic(this)) {
      this.__playing = true;
      window.__music.push({
        op: 'start', at: this.context.currentTime, offset, loopStart: this.loopStart, loopEnd: this.loopEnd,
        duration: this.buffer.duration, rate: this.buffer.sampleRate,
      });
    }
    return start.apply(this, arguments);
  };
  P.stop = function () {
    if (isMusic(this)) {
      this.__playing = false;
      window.__music.push({ op: 'stop', at: this.context.currentTime });
    }
    return stop.apply(this, arguments);
  };
  window.__setHidden = (h) => {
    window.__hidden = h;
    document.dispatchEvent(new Event('visibilitychange'));
  };
}

// The client's core and music started on a blank page of the stand-in, as the
// page's start-up runs them; `desktop` sets the desktop build's page flag.
async function open({ desktop = false } = {}) {
  const context = await standIn.browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await context.addInitScript(spyMusic);
  if (desktop) await context.addInitScript(() => (window.__TARN_APP = 'windows'));
  await page.goto(standIn.url + '__ctl/blank');
  // the page's files resolve from the web root, as on the real page
  await page.evaluate(() => document.head.append(Object.assign(document.createElement('base'), { href: '/' })));
  await page.addScriptTag({
    type: 'module',
    content: `import { initCore } from '/client/core.js';
      import { initMusic } from '/client/music.js';
      initCore();
      initMusic();
      window.__started = true;`,
  });
  await page.waitForFunction(() => window.__started === true);
  return { page, errors, context };
}

// The shipped track's tag, read by the media inventory's own box reader.
// Whichever way this decoder trims, the source loops only the music.
const INFO = mp4Info(readFileSync(new URL('../../public/audio/tap-2.m4a', import.meta.url)));
const [, DELAY, PADDING, LENGTH] = INFO.smpb.trim().split(' ').map((h) => parseInt(h, 16));
const RATE = INFO.timescale;
const DECODERS = [
  { kept: 'delay and padding', samples: DELAY + LENGTH + PADDING, loopStart: DELAY / RATE, loopEnd: (DELAY + LENGTH) / RATE },
  { kept: 'the padding', samples: LENGTH + PADDING, loopStart: 0, loopEnd: LENGTH / RATE },
  { kept: 'nothing', samples: LENGTH, loopStart: 0, loopEnd: 0 },
];
function assertLoop(s) {
  // the nearest way: a decoder's own rounding stays well inside 0.02 s
  const way = DECODERS.map((d) => ({ ...d, off: Math.abs(s.duration - d.samples / RATE) }))
    .filter((d) => d.off <= 0.02)
    .sort((a, b) => a.off - b.off)[0];
  assert.ok(way, `decoded ${s.duration} s matches no known trimming`);
  assert.ok(Math.abs(s.loopStart - way.loopStart) < 1e-6, `kept ${way.kept}: loop start ${s.loopStart}`);
  assert.ok(Math.abs(s.loopEnd - way.loopEnd) < 1e-6, `kept ${way.kept}: loop end ${s.loopEnd}`);
  return way;
}
const loopSpan = (s) => (s.loopEnd || s.duration) - s.loopStart;

const log = (page) => page.evaluate(() => window.__music.slice());
const playing = (events) => events.reduce((n, e) => n + (e.op === 'start' ? 1 : -1), 0);

test('no music before the first tap; one looping source on the loop points after it', async () => {
  const { page, errors, context } = await open();
  try {
    // the track is decoded and the page has tried to play it (in the same task)
    await until(() => page.evaluate(() => window.__decoded));
    assert.deepEqual(await log(page), [], 'a browser plays nothing before a gesture');
    await page.mouse.click(5, 5);
    await until(async () => (await log(page)).length > 0);
    await page.mouse.click(6, 6);
    await page.keyboard.press('Shift');
    // taps and keys start the music in their own handlers: by now any start is in the record
    const ev = await log(page);
    assert.equal(ev.length, 1, 'later taps start nothing more: ' + JSON.stringify(ev));
    const [s] = ev;
    assert.equal(s.rate, RATE);
    assertLoop(s);
    assert.ok(Math.abs(s.offset - s.loopStart) < 1e-6, 'the first start is at the loop start');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('hidden stops it, visible resumes at the same point of the loop; never two at once', async () => {
  const { page, errors, context } = await open();
  try {
    await page.evaluate(() => (window.__audioAt = 1));
    await page.mouse.click(5, 5);
    await until(async () => (await log(page)).length === 1);
    await page.evaluate(() => {
      window.__audioAt = 1.7; // it played for 0.7 s
      window.__setHidden(true);
      window.__setHidden(true); // twice: still one stop
      window.__audioAt = 2;
      window.__setHidden(false);
      window.__setHidden(false);
    });
    const ev = await log(page);
    assert.deepEqual(ev.map((e) => e.op), ['start', 'stop', 'start']);
    const [a, b, c] = ev;
    assert.ok(b.at > a.at, 'the clock ran while it played');
    const L = loopSpan(a);
    const want = a.loopStart + (((b.at - a.at + (a.offset - a.loopStart)) % L) + L) % L;
    assert.ok(Math.abs(c.offset - want) < 1e-6, `resumed at ${c.offset}, stopped at ${want}`);
    assert.ok(c.offset - a.loopStart > 0.3, 'not from the start of the loop');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('muting stops the music at once and unmuting resumes it', async () => {
  const { page, errors, context } = await open();
  try {
    await page.mouse.click(5, 5);
    await until(async () => (await log(page)).length === 1);
    await page.evaluate(async () => {
      const { syncMusic } = await import('/client/music.js');
      __tarn.muted = true;
      syncMusic();
    });
    assert.deepEqual((await log(page)).map((e) => e.op), ['start', 'stop']);
    await page.mouse.click(5, 5); // a tap while muted starts nothing
    assert.equal(playing(await log(page)), 0);
    await page.evaluate(async () => {
      const { syncMusic } = await import('/client/music.js');
      __tarn.muted = false;
      syncMusic();
      syncMusic();
    });
    const ev = await log(page);
    assert.deepEqual(ev.map((e) => e.op), ['start', 'stop', 'start']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a muted page holds its music context still, and the music starting runs it again', async () => {
  const { page, errors, context } = await open();
  try {
    await until(() => page.evaluate(() => window.__decoded));
    // the music's context is the first made: at load, before any sound
    const music = () => page.evaluate(() => window.__realStates()[0]);
    const mute = (on) =>
      page.evaluate(async (on) => {
        const { syncMusic } = await import('/client/music.js');
        __tarn.muted = on;
        syncMusic();
      }, on);
    await mute(true);
    await page.mouse.click(5, 5); // unlocked, but muted: nothing to play
    await until(async () => (await music()) === 'suspended');
    assert.equal(playing(await log(page)), 0);
    await mute(false);
    await until(async () => (await music()) === 'running' && playing(await log(page)) === 1);
    await mute(true);
    await until(async () => (await music()) === 'suspended');
    assert.deepEqual((await log(page)).map((e) => e.op), ['start', 'stop']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the desktop build starts the music at load, without a gesture', async () => {
  const { page, errors, context } = await open({ desktop: true });
  try {
    // headless chromium still holds audio back without a gesture; the
    // page must have asked for it all the same: a source started on the track
    await until(async () => (await log(page)).length === 1);
    const [s] = await log(page);
    assertLoop(s);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the game page makes no audio context and fetches no track before its first screen is drawn', async () => {
  for (const desktop of [false, true]) {
    const { page, errors, context } = await standIn.open({
      desktop,
      init: () => {
        // frames counted from the load event: the first draws the loaded page, the second comes once it is drawn
        let frames = -1;
        addEventListener('load', () => {
          frames = 0;
          const tick = () => (frames++, requestAnimationFrame(tick));
          requestAnimationFrame(tick);
        });
        const track = () => performance.getEntriesByType('resource').some((e) => e.name.includes('/audio/tap-2.m4a'));
        window.__contexts = [];
        const Real = window.AudioContext;
        window.AudioContext = function (...args) {
          window.__contexts.push({ frames, title: document.querySelector('.title') != null, track: track() });
          return new Real(...args);
        };
        window.AudioContext.prototype = Real.prototype;
      },
    });
    try {
      // the music (and in the desktop build the sound set) still set up by themselves
      await until(() => page.evaluate((n) => window.__contexts.length >= n, desktop ? 2 : 1));
      const made = await page.evaluate(() => window.__contexts);
      assert.ok(made.every((c) => c.frames >= 2 && c.title), JSON.stringify({ desktop, made }));
      assert.equal(made[0].track, false, 'the track is fetched with the audio set-up, not before it');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});
