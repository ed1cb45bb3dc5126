// The match choreography in chromium on a fixture table, with a recording
// effects library and sound set, fed batches cut from real bots' games.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { choreoPages } from './choreography-page.js';
import { pauseSoon } from './harness.js';
import { gameBatches } from './choreography-batches.js';

let pages;
before(async () => {
  pages = await choreoPages();
});
after(() => pages?.stop());

/** Batches `from`..`to` of a bots' game of `n` seats (seat 0's view). */
function run(n, seed, from, to) {
  return gameBatches(n, seed).slice(from, to + 1);
}

// Plays the batches one after the other as the state queue does, each
// applied after it played; returns the recording and the HP texts seen
// before and after each batch.
async function play(seq, { pace = 1, hooks } = {}) {
  const { page, errors, context } = await pages.open();
  try {
    const out = await page.evaluate(
      async ({ seq, pace, hooks }) => {
        const hp = () => [...document.querySelectorAll('.seat[data-pid]')].map((s) => [s.dataset.pid, s.querySelector('.hp > span').textContent]);
        setTable(seq[0].before, { pace });
        if (hooks) eval(hooks);
        const seen = [];
        for (const b of seq) {
          FXS.pace = pace;
          const was = hp();
          await C.animate(b.batch, b.g);
          seen.push({ before: Object.fromEntries(was), after: Object.fromEntries(hp()), deferred: S.session.deferred, lastHit: S.session.lastHit });
          applyState(b.g, b.batch);
        }
        const t0 = performance.now();
        const spot = document.getElementById('spot');
        // until the spotlight has shown everything; the bound only stops one that never empties
        while ((C.spotQueue.length || spot.children.length) && performance.now() - t0 < 120_000) await new Promise((r) => setTimeout(r, 50));
        return { rec: __rec, seen, spotLeft: document.getElementById('spot').children.length };
      },
      { seq, pace, hooks },
    );
    assert.deepEqual(errors, []);
    return out;
  } finally {
    await context.close();
  }
}

const fxs = (rec, name) => rec.filter((r) => r.fx === name);
const sounds = (rec) => rec.filter((r) => r.sfx).map((r) => (r.args.length ? `${r.sfx}:${r.args[0]}` : r.sfx));
const spots = (rec) => rec.filter((r) => r.spot || r.spotGrey).map((r) => (r.spotGrey ? 'grey' : `${r.spot}|${r.caption}`));

test('a Fireball at a player still deciding shows and waits; the answer plays the rock first, the Barrier up 230 ms early', async () => {
  // 2 seats, seed 33: seat 1's Fireball at seat 0, then seat 0's Barrier
  const seq = run(2, 33, 66, 67);
  assert.deepEqual(seq[0].batch.map((e) => e.k), ['play']);
  assert.deepEqual(seq[1].batch.map((e) => `${e.k}:${e.card}`), ['respond:barrier']);
  const { rec, seen, spotLeft } = await play(seq);

  // the first batch: the card flies in from its caster and shows; nothing lands
  const firstDone = rec.findIndex((r) => r.fx === 'meteor');
  const first = rec.slice(0, firstDone);
  // the flight carries its owner's card back (seat 1 wears none: the standard one)
  assert.deepEqual(fxs(first, 'fly')[0].args, ['fireball', 'seat1', 'middle', 170, 1.3, '/cards/back.webp']);
  assert.deepEqual(fxs(first, 'slam')[0].args, ['fireball', 'middle']);
  assert.equal(seen[0].deferred.shown, true);
  assert.equal(seen[0].deferred.card, 'fireball');

  // the second: no second fly-in; the rock falls with the Barrier as its guard
  assert.equal(fxs(rec, 'fly').length, 1, 'the card flew in once');
  const [rock] = fxs(rec, 'meteor');
  assert.deepEqual(rock.args, ['seat0', { fn: true, lead: 230, quick: false }, 'fireball']);
  const cb = rec.find((r) => r.cb === 'meteor');
  const hit = rec.find((r) => r.impact === 'meteor');
  const shield = fxs(rec, 'shield')[0];
  assert.deepEqual(shield.args.slice(0, 2), ['seat0', 'barrier']);
  assert.ok(shield.t < hit.t, 'the Barrier stands before the rock lands');
  assert.ok(hit.t - cb.t >= 230 * 0.95, `guard ${hit.t - cb.t} ms before impact`);
  assert.ok(sounds(rec).includes('card:barrier'));
  assert.equal(seen[1].deferred, null);
  // a Barrier takes the whole hit: the HP text never moves
  assert.deepEqual(seen[1].after, seen[1].before);
  // the spent card spins to the discard pile after its effect
  const spin = fxs(rec, 'spinFly')[0];
  assert.deepEqual(spin.args, ['fireball', 'middle', 'discard', 320, 0.8]);
  assert.ok(spin.t > hit.t);
  assert.equal(spotLeft, 0, 'the spotlight is empty at the end');
});

test('guards at impact carry their leads: Barrier 230, Freeze charm 420, Magic mirror 230 and quick', async () => {
  const cases = [
    { what: 'barrier', n: 2, seed: 33, from: 66, fx: 'meteor', lead: 230, quick: false },
    { what: 'freezecharm', n: 2, seed: 33, from: 16, fx: 'ice', lead: 420, quick: false },
    { what: 'mirror', n: 4, seed: 35, from: 99, fx: 'meteor', lead: 230, quick: true },
  ];
  for (const c of cases) {
    const seq = run(c.n, c.seed, c.from, c.from + 1);
    assert.ok(seq[1].batch.some((e) => e.k === 'respond' && e.card === c.what), `${c.what} answers in the fixture`);
    const { rec } = await play(seq);
    const eff = fxs(rec, c.fx)[0];
    assert.deepEqual(eff.args[1], { fn: true, lead: c.lead, quick: c.quick }, c.what);
    const cb = rec.find((r) => r.cb === c.fx);
    const hit = rec.find((r) => r.impact === c.fx);
    assert.ok(hit.t - cb.t >= c.lead * 0.95, `${c.what}: ${hit.t - cb.t} ms early`);
    const shield = fxs(rec, 'shield')[0];
    assert.equal(shield.args[1], c.what);
    assert.ok(shield.t >= cb.t && shield.t < hit.t, `${c.what} plays at its lead`);
  }
});

test('a mirrored Fireball bounces back and its damage lands on the caster at the impact', async () => {
  // 4 seats, seed 35: seat 1's Fireball at seat 3, who holds a Magic mirror
  const seq = run(4, 35, 99, 100);
  const { rec, seen } = await play(seq);
  const [rico] = fxs(rec, 'ricochet');
  assert.deepEqual(rico.args.slice(0, 3), ['seat3', 'seat1', 'fireball']);
  assert.equal(rico.args[3].fn, true);
  assert.ok(rico.t > rec.find((r) => r.impact === 'meteor').t, 'it flies back after the first impact');
  const dmg = seq[1].batch.find((e) => e.k === 'dmg');
  assert.equal(dmg.p, 1);
  // landed mid-batch: the caster's HP already shows the hit when the batch ends
  assert.match(seen[1].after['1'], new RegExp(`^${dmg.hp}/`));
  assert.notEqual(seen[1].after['1'], seen[1].before['1']);
  assert.ok(sounds(rec).includes('hit:1'), 'the landed hit sounds');
});

test('Snipe chains: the spotlight order for a cancel and for the cancel of a cancel', async () => {
  // a cancel: 3 seats, seed 96: seat 0's Fireball at seat 1, cancelled by seat 1's Snipe
  const cancel = run(3, 96, 128, 129);
  const names = cancel[0].before.players.map((P) => P.name);
  let { rec } = await play(cancel);
  assert.deepEqual(spots(rec), [
    `fireball|${names[0]} → ${names[1]}`,
    `snipe|${names[1]}`,
    'fireball|Fireball',
    'grey',
  ]);
  assert.deepEqual(fxs(rec, 'bullet')[0].args, ['seat1', 'middle']);
  assert.deepEqual(fxs(rec, 'shatter')[0].args, ['fireball', 'middle', 'discard']);
  assert.equal(fxs(rec, 'meteor').length, 0, 'nothing else of a cancelled card plays');
  assert.equal(fxs(rec, 'spinFly').length, 0);

  // a cancel cancelled: 3 seats, seed 7815: seat 2's Spellstrike at seat 0;
  // seat 1 snipes it, seat 2 snipes back, and the beam lands
  const counter = run(3, 7815, 19, 20);
  const n2 = counter[0].before.players.map((P) => P.name);
  ({ rec } = await play(counter));
  assert.deepEqual(spots(rec), [
    `spellstrike|${n2[2]} → ${n2[0]}`,
    `snipe|${n2[1]}`,
    `snipe|${n2[2]}`,
    `snipe|${n2[1]}`,
    'grey',
    `spellstrike|${n2[2]} → ${n2[0]}`,
  ]);
  assert.deepEqual(fxs(rec, 'bullet')[0].args, ['seat2', 'middle']);
  assert.deepEqual(fxs(rec, 'shatter')[0].args, ['snipe', 'middle', 'discard']);
  const beam = fxs(rec, 'beam')[0];
  assert.deepEqual(beam.args.slice(0, 2), ['seat2', 'seat0']);
  assert.ok(beam.t > fxs(rec, 'shatter')[0].t, 'the card resolves after the chain');
  assert.equal(sounds(rec).filter((s) => s === 'card:snipe').length, 2);
});

test('the last hit: the zoom starts with the card, the card does not spin away, the quake ends it', async () => {
  // 2 seats, seed 33: seat 0's Fireball knocks seat 1 out
  const seq = run(2, 33, 152, 153);
  assert.equal(seq[1].g.winner, 0);
  const { page, errors, context } = await pages.open();
  try {
    const r = await page.evaluate(async (seq) => {
      setTable(seq[0].before);
      await C.animate(seq[0].batch, seq[0].g);
      applyState(seq[0].g, seq[0].batch);
      const root = document.documentElement;
      let zoomAtRock = null;
      const watch = setInterval(() => {
        if (zoomAtRock == null && __rec.some((x) => x.fx === 'meteor')) {
          zoomAtRock = { cls: root.classList.contains('last-hit'), anims: document.querySelector('.table').getAnimations().length, pace: FXS.pace, trail: FXS.trail, zoom: FXS.zoom };
        }
      }, 5);
      await C.animate(seq[1].batch, seq[1].g);
      clearInterval(watch);
      return {
        zoomAtRock,
        after: { cls: root.classList.contains('last-hit'), anims: document.querySelector('.table').getAnimations().length, lastHit: S.session.lastHit, trail: FXS.trail, zoom: FXS.zoom },
        rec: __rec,
      };
    }, seq);
    assert.deepEqual(errors, []);
    assert.deepEqual(r.zoomAtRock, { cls: true, anims: 1, pace: 0.65, trail: true, zoom: 1.5 });
    assert.equal(fxs(r.rec, 'spinFly').length, 0, 'the killing card ends on the knockout');
    const quake = fxs(r.rec, 'quake')[0];
    assert.ok(quake && quake.t > r.rec.find((x) => x.impact === 'meteor').t, 'the quake comes after the hit');
    assert.deepEqual(r.after, { cls: false, anims: 0, lastHit: null, trail: false, zoom: 1 });
  } finally {
    await context.close();
  }
});

// Hand-made batches on the table of a real game, for what bots rarely play.
async function onTable(build, { clock = false } = {}) {
  const [b] = run(2, 33, 66, 66);
  const { page, errors, context } = await pages.open({ clock });
  // the page's clock stopped just ahead of where it stands: from here only the test moves it
  if (clock) await pauseSoon(page);
  try {
    const running = page.evaluate(async ({ before, build }) => {
      setTable(before);
      return await eval(build)(before);
    }, { before: b.before, build: build.toString() });
    if (clock) {
      // the page's time moves only here, 10 ms at a time, however slow the machine
      let over = false;
      running.finally(() => (over = true)).catch(() => {});
      while (!over) await page.clock.runFor(10);
    }
    const r = await running;
    return { r, errors };
  } finally {
    await context.close();
  }
}

test('card keys from the log are checked before they become addresses or classes', async () => {
  const { r, errors } = await onTable(async (before) => {
    const g = { ...before, logTotal: before.logTotal + 5 };
    const bad = ['__proto__', 'x" onerror="alert(1)', '../../etc/passwd', 'constructor'];
    const batch = [
      { k: 'play', p: 1, card: bad[0], to: 0 },
      { k: 'discard', p: 1, card: bad[1] },
      { k: 'draw', p: 0, card: bad[2] },
      { k: 'event', event: bad[3] },
      { k: 'eventHit', event: 'toString', p: 1 },
    ];
    await C.animate(batch, g);
    await new Promise((r) => setTimeout(r, 50));
    const text = JSON.stringify(__rec) + document.body.innerHTML;
    return { leaked: bad.filter((k) => text.includes(k)), draw: __rec.find((x) => x.fx === 'drawFly')?.args, spots: __rec.filter((x) => x.spot).length };
  });
  assert.deepEqual(errors, []);
  assert.deepEqual(r.leaked, []);
  assert.deepEqual([r.draw[0], r.draw[1], r.draw[4]], ['back', 'deck', true], 'an unknown drawn card flies as a back');
  assert.equal(r.spots, 0);
});

test("a redraw during another seat's card flight keeps the player's own card back on the page; the flight shows the owner's", async () => {
  const { r, errors } = await onTable(async (before) => {
    const { render } = await import('/client/render.js');
    const g = { ...before, logTotal: before.logTotal + 2 };
    const rival = before.players.find((P) => P.i !== before.me).i;
    S.me = { name: 'Me', equipped: { back: 'back.red' } };
    S.msg.table[rival] = { ...S.msg.table[rival], card: { back: 'back.teal' } };
    const seen = [];
    // the page redrawn the moment each flight starts, then the fixture table again
    window.__fxStarted = (name, args) => {
      if (name !== 'fly' && name !== 'drawFly') return;
      render();
      seen.push({ name, back: getComputedStyle(document.documentElement).getPropertyValue('--card-back').trim(), flight: args[5] });
      draw();
    };
    await C.animate([{ k: 'draw', p: rival, card: null }, { k: 'place', p: rival, card: null }], g);
    window.__fxStarted = null;
    return seen;
  });
  assert.deepEqual(errors, []);
  assert.deepEqual(r, [
    { name: 'drawFly', back: 'url(/cosmetics/back.red.webp)', flight: '/cosmetics/back.teal.webp' },
    { name: 'fly', back: 'url(/cosmetics/back.red.webp)', flight: '/cosmetics/back.teal.webp' },
  ]);
});

test('a throw inside a step ends that step; the batch goes on and the last-hit state is cleared', async () => {
  const { r, errors } = await onTable(async (before) => {
    __fxThrow.add('meteor');
    const g = { ...before, logTotal: before.logTotal + 3 };
    const batch = [
      { k: 'play', p: 1, card: 'fireball', to: 0 },
      { k: 'dmg', p: 0, n: 1, hp: before.players[0].hp - 1, by: 1 },
      { k: 'discard', p: 1, card: 'heal' },
    ];
    const origErr = console.error;
    let logged = 0;
    console.error = () => logged++;
    const done = await C.animate(batch, g).then(() => 'resolved', (e) => 'rejected: ' + e);
    console.error = origErr;
    return { done, logged, fx: __rec.filter((x) => x.fx).map((x) => x.fx), lastHit: S.session.lastHit };
  });
  assert.deepEqual(errors, []);
  assert.equal(r.done, 'resolved');
  assert.equal(r.logged, 1, 'the throw is reported');
  // the Fireball's step ended at the throw (no spin); the discard still plays
  assert.deepEqual(r.fx, ['fly', 'slam', 'meteor', 'fly']);
  assert.equal(r.lastHit, null);
});

test('a batch never shows twice: once its state applied, what is left of it stops', async () => {
  const { r } = await onTable(async (before) => {
    const g = { ...before, logTotal: before.logTotal + 4 };
    const batch = ['heal', 'snipe', 'steal', 'chrono'].map((card) => ({ k: 'discard', p: 1, card }));
    const playing = C.animate(batch, g);
    // the queue's cap ran out after the first card: the state applies
    await new Promise((r) => setTimeout(r, 15));
    applyState(g, batch);
    await playing;
    const first = __rec.filter((x) => x.fx === 'fly').length;
    await C.animate(batch, g); // handed over again: nothing plays
    return { first, second: __rec.filter((x) => x.fx === 'fly').length };
  });
  assert.equal(r.first, 1);
  assert.equal(r.second, 1);
});

test('effects: after an animated batch no second phase walk, hand-off or banner; without animation they all come', async () => {
  // 2 seats, seed 33, batch 151: the event, seat 0's turn, Moonfall on seat 1
  const [b] = run(2, 33, 151, 151);
  for (const animated of [true, false]) {
    const { page, errors: errs, context } = await pages.open();
    try {
      const out = await page.evaluate(
        async ({ b, animated }) => {
          setTable(b.before);
          S.animated = animated;
          const turnbar = () => document.getElementById('turnbar')?.classList.contains('show') ?? false;
          applyState(b.g, b.batch);
          const banner = turnbar();
          await new Promise((r) => setTimeout(r, 950));
          return { banner, sounds: __rec.filter((x) => x.sfx).map((x) => x.sfx), pops: __rec.filter((x) => x.fx === 'turnPop').length, walked: S.session.phaseShown };
        },
        { b, animated },
      );
      assert.deepEqual(errs, []);
      if (animated) {
        assert.deepEqual(out, { banner: false, sounds: [], pops: 0, walked: null });
      } else {
        assert.equal(out.banner, true, 'the turn banner');
        assert.deepEqual(out.sounds, ['flip', 'turn'], 'the event flips and the own turn sounds');
        assert.equal(out.pops, 1, 'the hand-off');
        assert.equal(out.walked, null, 'the phase walk ends on the game phase');
      }
    } finally {
      await context.close();
    }
  }
});

test('effects after the redraw: hit numbers, heal amounts and the HP ghost', async () => {
  const { r, errors } = await onTable(async (before) => {
    const g = JSON.parse(JSON.stringify(before));
    g.logTotal += 2;
    g.players[1].hp -= 3;
    g.players[0].hp += 1;
    const batch = [
      { k: 'dmg', p: 1, n: 3, hp: g.players[1].hp, by: 0 },
      { k: 'heal', p: 0, hp: g.players[0].hp, by: 0 },
    ];
    applyState(g, batch);
    const tags = [...document.querySelectorAll('.float.tag.num')].map((el) => [el.closest('.seat').dataset.pid, el.className, el.lastChild.textContent]);
    const ghost = document.querySelector('.seat[data-pid="1"] .hp .ghost');
    const gain = document.querySelector('.seat[data-pid="0"] .hp').classList.contains('gain');
    const hits = __rec.filter((x) => x.sfx === 'hit').map((x) => x.args[0]);
    await new Promise((r) => setTimeout(r, 1400));
    return { tags, ghost: ghost != null, gain, hits, left: document.querySelectorAll('.float, .ghost').length };
  });
  assert.deepEqual(errors, []);
  assert.deepEqual(r.tags, [['1', 'float tag num hit', '−3'], ['0', 'float tag num heal', '+1']]);
  assert.equal(r.ghost, true);
  assert.equal(r.gain, true);
  assert.deepEqual(r.hits, [3]);
  assert.equal(r.left, 0, 'labels and ghosts go by themselves');
});

test('a long batch applied at once: its numbers all shown after one style pass, each sound started once', async () => {
  const { r, errors } = await onTable(async (before) => {
    const g = JSON.parse(JSON.stringify(before));
    const batch = [];
    for (let i = 0; i < 12; i++) {
      const p = i % 2;
      g.players[p].hp -= 1;
      batch.push({ k: 'dmg', p, n: 1, hp: g.players[p].hp, by: 1 - p });
    }
    g.logTotal += batch.length;
    let passes = 0;
    const read = window.getComputedStyle;
    window.getComputedStyle = (...a) => (passes++, read.apply(window, a));
    try {
      applyState(g, batch);
    } finally {
      window.getComputedStyle = read;
    }
    const tags = document.querySelectorAll('.float.tag.num.hit').length;
    const hits = __rec.filter((x) => x.sfx === 'hit').length;
    const bumped = [0, 1].map((p) => document.querySelector(`.seat[data-pid="${p}"]`).classList.contains('hit'));
    return { passes, tags, hits, bumped };
  });
  assert.deepEqual(errors, []);
  assert.equal(r.tags, 12, 'every hit shows its number');
  assert.deepEqual(r.bumped, [true, true], 'both seats shake');
  assert.equal(r.hits, 1, 'twelve of the same hit sound start as one');
  assert.ok(r.passes <= 1, `the restarts share one style pass (${r.passes} forced)`);
});

test('the spotlight: one card at a time in order, its hold, grey at 40 %, empty after', async () => {
  const { r, errors } = await onTable(async () => {
    FXS.pace = 2;
    const spot = document.getElementById('spot');
    const t0 = performance.now();
    const marks = [];
    const a = C.spotlight('fireball', 'A <b>').then(() => marks.push(['a', performance.now() - t0]));
    const b = C.spotlight('snipe', 'B', { hold: 1000, grey: true }).then(() => marks.push(['b', performance.now() - t0]));
    await C.spotlight('nothing', 'X').then(() => marks.push(['nope', performance.now() - t0]));
    const pop = spot.style.getPropertyValue('--pop');
    await Promise.all([a, b]);
    for (let n = 0; n < 60 && spot.children.length; n++) await new Promise((r) => setTimeout(r, 50));
    const shown = __rec.filter((x) => x.spot || x.spotGrey);
    return { pop, order: shown.map((x) => x.spot ?? 'grey'), greyAfter: shown[2].t - shown[1].t, marks, caption: __rec.find((x) => x.spot === 'fireball').caption, left: spot.children.length };
  }, { clock: true });
  assert.deepEqual(errors, []);
  assert.equal(r.pop, '160ms');
  assert.equal(r.caption, 'A <b>', 'the caption is text');
  // at pace 2: the Fireball holds 620 / 2 = 310 ms, a gap of 80, then the Snipe 1000 / 2, grey after 40 %
  assert.deepEqual(r.order, ['fireball', 'snipe', 'grey']);
  assert.equal(r.greyAfter, 200, 'greyed 40 % into a 500 ms hold');
  // an unknown key is never shown and does not wait for the queue
  assert.deepEqual(r.marks.map((m) => m[0]), ['nope', 'a', 'b']);
  assert.deepEqual(r.marks.map((m) => Math.round(m[1])), [0, 310, 310 + 80 + 500]);
  assert.equal(r.left, 0);
});
