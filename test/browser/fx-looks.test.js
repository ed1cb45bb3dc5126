// The second looks as the client plays them (the namespace with the look
// switch): impact and resolve moments, what the potato level trims, the
// families that stay in their first look, and the added decorations. Moments
// are read on the page's own clock (`clocked`), exact at any load.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fxSuite, within } from './static-pages.js';

// A first run warms the page up, so the first measured effect is not the slow one.
const fx = fxSuite({
  warm: () => FX.meteor(seatBox(0), null),
  beforeEach: () => {
    window.reset();
    delete FX.settings.look;
  },
});

async function timed(call, { lite = false, look } = {}) {
  return fx.page.evaluate(({ call, lite, look }) => clocked(async () => {
    reset();
    FX.settings.lite = lite;
    if (look) FX.settings.look = look;
    const t = startMark();
    const hits = [];
    const cb = () => { hits.push(performance.now() - t); };
    await new Function('FX', 'a', 'b', 'cb', `return ${call}`)(FX, seatBox(1), seatBox(0), cb);
    const ms = performance.now() - t;
    const left = await settled();
    const widths = {};
    for (const p of rec.pieces) widths[`${p.cls} ${p.w}`] = (widths[`${p.cls} ${p.w}`] || 0) + 1;
    return { hits, ms, kinds: kinds(), widths, anims: rec.anims.map((a) => ({ cls: a.cls, duration: a.duration, delay: a.delay, at: a.at })), left, alive: alive() };
  }), { call, lite, look });
}

// [call, impact (null: none), resolve]
// A forming card's decoration comes as the gathered card flashes and its gold burst lands.
const FLASH = 545;

const TABLE = [
  ['FX.meteor(b, cb)', 400, 870],
  ["FX.meteor(b, cb, 'fireball')", 400, 870],
  ["FX.ricochet(a, b, 'meteor', cb)", 340, 740],
  ['FX.ice(b, cb)', 250, 750],
  ["FX.ice(b, cb, false, 'coldsnap')", 250, 750],
  ["FX.ice(b, cb, true, 'coldsnap')", 250, 2050],
  ['FX.beam(a, b, cb)', 400, 790],
  ["FX.slam('fireball', b, cb)", 308, 440],
  ['FX.bullet(a, b)', null, 230],
  ['FX.shout(b)', null, 710],
  ['FX.steal(b, a)', null, 660],
  ['FX.moonDrop(b)', null, 410],
  ['FX.heal(b, true)', null, 950],
  ['FX.shield(b)', null, 1052],
];

for (const [call, hit, end] of TABLE) {
  test(`${call}: ${hit == null ? '' : `impact at ${hit} ms, `}resolves at ${end} ms, nothing left`, async () => {
    const r = await timed(call);
    if (hit != null) {
      assert.equal(r.hits.length, 1);
      within(r.hits[0], hit, hit, 'impact');
    }
    within(r.ms, end, end, 'resolve');
    assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
    assert.equal(r.alive, 0);
  });
}

test('meteor: a shadow, three falling petals and the full strike; the potato level trims them', async () => {
  const full = await timed('FX.meteor(b, cb)');
  const lite = await timed('FX.meteor(b, cb)', { lite: true });
  // Falling petals are 34 px, strike petals 40 px, smoke puffs 46 px.
  assert.equal(full.widths['fx sprite 34px'], 3);
  assert.equal(full.widths['fx sprite 40px'], 6);
  assert.equal(full.widths['fx sprite 46px'], 3);
  assert.equal(full.kinds['fx spark'], 8);
  assert.equal(full.kinds['fx clod'], 6);
  assert.equal(full.kinds['fx stage'], 1);
  assert.equal(lite.widths['fx sprite 34px'], 1, 'one falling petal');
  assert.equal(lite.widths['fx sprite 40px'], 2, 'two strike petals');
  assert.equal(lite.widths['fx sprite 46px'], undefined, 'no smoke');
  assert.equal(lite.kinds['fx spark'], 3);
  assert.equal(lite.kinds['fx stage'], undefined, 'no scorch');
  // The shadow is the only piece as wide as 2 × clamp(0.36 w, 40, 90).
  assert.equal(full.widths['fx sprite 158.4px'], 1);
  assert.equal(lite.widths['fx sprite 158.4px'], undefined);
});

test('look A leaves out the smoke, look C adds embers', async () => {
  const a = await timed('FX.meteor(b, cb)', { look: 'A' });
  const c = await timed('FX.meteor(b, cb)', { look: 'C' });
  assert.equal(a.widths['fx sprite 46px'], undefined);
  assert.equal(c.widths['fx sprite 46px'], 3);
  assert.equal(c.widths['fx sprite 14px'], 6);
});

test('the held rock and the charm-block ice stay in their first look', async () => {
  const held = await fx.page.evaluate(() => clocked(async () => {
    const h = FX.ricochetHold(seatBox(0), seatBox(1));
    await sleep(500);
    await h.land(null);
    await settled();
    return { kinds: kinds(), widths: rec.pieces.map((p) => p.w) };
  }));
  assert.deepEqual(held.kinds, { 'fx sprite': 2, 'fx ring': 1, 'fx spark': 12 }, 'rock, star and the plain burst; no petals or ink ring');
  const charmIce = await fx.page.evaluate(async () => {
    reset();
    const p = seatBox(0);
    await FX.ice(p, Object.assign(() => FX.charm(p), { lead: 420 }), false, 'coldsnap');
    return { crystal: kinds()['fx crystal'], rise: rec.anims.find((a) => a.cls === 'fx crystal').frames.at(-1).transform };
  });
  assert.equal(charmIce.crystal, 1);
  assert.match(charmIce.rise, /scale\(1, 0\.55\)/);
});

test('shield: Void Shield keeps the fading honeycomb, the Barrier is drawn as a sticker', async () => {
  const r = await fx.page.evaluate(async () => {
    const out = {};
    for (const key of ['voidshield', 'barrier']) {
      reset();
      const run = FX.shield(seatBox(0), key);
      const e = document.querySelector('#fx path.e');
      const f = document.querySelector('#fx path.f');
      const fall = e.getAnimations()[1].effect.getKeyframes().at(-1).transform || null;
      // the face at rest: its fill before and after the contact ripple
      const ripple = f.getAnimations().at(-1).effect.getKeyframes();
      out[key] = {
        stroke: e.getAttribute('stroke'), opacity: e.getAttribute('stroke-opacity'), faceLine: f.getAttribute('stroke'), fall,
        rest: [Number(getComputedStyle(f).fillOpacity), Number(ripple[0].fillOpacity), Number(ripple.at(-1).fillOpacity)],
      };
      await run;
    }
    return out;
  });
  assert.deepEqual(r.voidshield, { stroke: '#4fe3ff', opacity: '.55', faceLine: '#eafcff', fall: null, rest: [0.22, 0.22, 0.22] });
  assert.deepEqual(r.barrier.rest, [0.28, 0.28, 0.28], 'the sticker faces rest where their ripple starts and ends');
  assert.equal(r.barrier.stroke, '#10160c');
  assert.equal(r.barrier.opacity, null);
  assert.equal(r.barrier.faceLine, '#fff');
  assert.match(r.barrier.fall, /translate/);
});

test('heal without a blessing is the first look; the Blessing adds ground rings and gold leaves', async () => {
  const plain = await timed('FX.heal(b)');
  assert.deepEqual(plain.kinds, { 'fx sprite': 9, 'fx ring': 1, 'fx spark': 10 });
  const blessed = await timed('FX.heal(b, true)');
  assert.equal(blessed.kinds['fx pillar'], 1);
  assert.equal(blessed.widths['fx sprite 36px'], 4, 'gold leaves');
  assert.equal(blessed.anims.filter((a) => a.duration === 650).length, 2, 'two ground rings');
  const lite = await timed('FX.heal(b, true)', { lite: true });
  assert.equal(lite.anims.filter((a) => a.duration === 650).length, 0);
  assert.equal(lite.widths['fx sprite 36px'], 2);
});

test('form: no kind adds nothing; each kind adds its decoration when the card flashes', async () => {
  const bare = await timed("FX.form('fireball', place('.center'), place('.hand-slot'))");
  assert.deepEqual(bare.kinds, { 'fx piece fine': 48, 'fx whole': 1, 'fx ring': 1, 'fx spark': 10 });
  const cases = [
    ['naturesgift', 'fx sprite 44px', 7],
    ['secondwind', 'fx sprite 190px', 1],
    ['reckless', 'fx sprite 120px', 1],
  ];
  for (const [kind, piece, n] of cases) {
    const r = await fx.page.evaluate((kind) => clocked(async () => {
      reset();
      await FX.form('fireball', place('.center'), place('.hand-slot'), kind);
      await settled();
      const deco = rec.pieces.filter((p) => p.cls === 'fx sprite');
      return { widths: deco.map((p) => `${p.cls} ${p.w}`), born: deco.map((p) => p.born) };
    }), kind);
    assert.equal(r.widths.filter((w) => w === piece).length, n, kind);
    for (const t of r.born) within(t, FLASH, FLASH, `${kind} decoration`);
  }
});

test('slam raises five puffs of landing smoke at the thud, none at the potato level', async () => {
  const full = await timed("FX.slam('fireball', b, cb)");
  const lite = await timed("FX.slam('fireball', b, cb)", { lite: true });
  assert.equal(full.widths['fx sprite 40px'], 5);
  assert.equal(lite.widths['fx sprite 40px'], undefined);
  const puffs = full.anims.filter((a) => a.duration === 460);
  assert.deepEqual(puffs.map((a) => a.delay).sort((x, y) => x - y), [0, 14, 14, 28, 28]);
  for (const a of puffs) within(a.at, 308, 308, 'smoke starts at the thud');
});

test('arrow rain holds arrows shorter: 420 ms for the first six, 200 for the last three, 240 at the potato level', async () => {
  const full = await timed("FX.arrowRain('fireball', b, place('[data-fx=discard]'))");
  const lite = await timed("FX.arrowRain('fireball', b, place('[data-fx=discard]'))", { lite: true });
  const holds = (r) => r.anims.filter((a) => a.cls === 'fx volley' && a.duration !== 170).map((a) => a.duration).sort((x, y) => x - y);
  assert.deepEqual(holds(full), [200, 200, 200, 420, 420, 420, 420, 420, 420]);
  assert.deepEqual(holds(lite), Array(9).fill(240));
  assert.equal(full.kinds['fx spark arrow'], 9 * 2 + 8);
  assert.equal(lite.kinds['fx spark arrow'], 9 + 4);
  assert.ok(full.kinds['fx piece'] === 20 && lite.kinds['fx piece'] === 6, 'the first look\'s breaking card');
});

test('spellstrike at the potato level: no scorch and no twinkles', async () => {
  const full = await timed('FX.beam(a, b, cb)');
  const lite = await timed('FX.beam(a, b, cb)', { lite: true });
  assert.equal(full.widths['fx sprite 30px'], 4);
  assert.equal(lite.widths['fx sprite 30px'], undefined);
  assert.equal(full.kinds['fx spark'], 14);
  assert.equal(lite.kinds['fx spark'], 4);
  assert.equal(lite.kinds['fx stage'], 1, 'only the bolt\'s surface');
});

test('bullet: speed lines follow 30 ms late, two at the potato level', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const out = [];
    for (const lite of [false, true]) {
      reset();
      FX.settings.lite = lite;
      const run = FX.bullet(seatBox(1), seatBox(0));
      const lines = [...document.querySelectorAll('#fx .sprite')].find((e) => e.style.width === '217px');
      const t = lines.getAnimations()[0].effect.getTiming();
      out.push({ delay: t.delay, duration: t.duration, n: lines.querySelector('path').getAttribute('d').match(/M/g).length });
      await run;
      await settled();
    }
    return out;
  }));
  assert.deepEqual(r, [{ delay: 30, duration: 230, n: 3 }, { delay: 30, duration: 230, n: 2 }]);
});

test('no page errors', () => {
  assert.deepEqual(fx.errors, []);
});
