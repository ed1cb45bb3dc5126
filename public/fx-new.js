// The second looks: newer drawings of nine effect families with the same
// names, arguments and timing as the first looks, built from the same runtime.
// The look switch (fx-look.js) decides which plays. Importing touches no DOM.
import * as F from './fx.js';

const { settings, INK, BITS, FALL, FALL_ANGLE, STAR_D, CARD_W, CARD_H, FLAME, TWINKLE, LEAF, sticker, sprite, add, at, px, f1, play, pacedWait, live, count } = F;

const rnd = (a, b) => a + Math.random() * (b - a);
const T = (x, y) => `translate(${f1(x)}px, ${f1(y)}px)`;
const done = () => Promise.resolve();
const rad = (d) => (d * Math.PI) / 180;

/** A non-square drawing piece centred on `p`. */
function drawing(p, viewBox, w, h, inner, parent) {
  const el = add('sprite', at(p, { width: px(w), height: px(h) }), parent);
  return F.inlay(el, `<svg viewBox="${viewBox}" width="100%" height="100%" overflow="visible">${inner}</svg>`);
}

// ═══════════════════════════════════════════════════════════════════════════
// Shared parts
// ═══════════════════════════════════════════════════════════════════════════

const RING3 = (color, r = 26) =>
  `<circle r="${r}" fill="none" stroke="#fff" stroke-width="9"/>` +
  `<circle r="${r}" fill="none" stroke="${INK}" stroke-width="6"/>` +
  `<circle r="${r}" fill="none" stroke="${color}" stroke-width="2.6"/>`;

/** An expanding ring drawn as a sticker. */
export function inkRing(p, color, size = 60, duration = 380) {
  if (!p) return done();
  return play(
    sprite(p, '-34 -34 68 68', size, RING3(color)),
    [
      { transform: 'scale(.25)', opacity: 1 },
      { offset: 0.45, transform: 'scale(1.5)', opacity: 1 },
      { transform: 'scale(2.3)', opacity: 0 },
    ],
    { duration, easing: 'ease-out' },
  );
}

/** A flat ink shadow growing under a target while something comes down. */
export function aimShadow(p, duration = 400) {
  if (!p || settings.lite) return done();
  const w = 2 * Math.min(90, Math.max(40, 0.36 * p.w));
  const el = drawing({ x: p.x, y: p.y + Math.min(0.3 * p.h, 30) }, '-48 -15 96 30', w, (w * 30) / 96, `<ellipse rx="48" ry="15" fill="${INK}"/>`);
  return play(el, [{ transform: 'scale(.3)', opacity: 0.08 }, { transform: 'scale(1)', opacity: 0.26 }], { duration, easing: 'ease-in' });
}

const PETAL = (fill) => sticker(FLAME, fill, '#fff', 8);
const PETAL_W = 40;
const PETAL_H = (40 * 60) / 110;

/** Flame petals thrown out round a point. */
export function petals(p, n = 6, dist = 80, duration = 420, colors = ['#f47a1c', '#ffb02e']) {
  if (!p) return done();
  const c = count(n);
  const all = [];
  for (let i = 0; i < c; i++) {
    const a = (i / c) * 2 * Math.PI + rnd(0, 0.5);
    const d = dist * rnd(0.75, 1.2);
    const ad = (a * 180) / Math.PI;
    const el = drawing(p, '-70 -30 110 60', PETAL_W, PETAL_H, PETAL(colors[i % 2]));
    all.push(
      play(
        el,
        [
          { transform: `translate(0px, 0px) rotate(${f1(ad)}deg) scale(.5)`, opacity: 1 },
          { offset: 0.5, transform: `${T(Math.cos(a) * d, 0.6 * Math.sin(a) * d - 18)} rotate(${f1(ad + 90)}deg) scale(1)`, opacity: 1 },
          { transform: `${T(1.2 * Math.cos(a) * d, 0.6 * Math.sin(a) * d + 14)} rotate(${f1(ad + 180)}deg) scale(.35)`, opacity: 0 },
        ],
        { duration, easing: 'cubic-bezier(.2,.7,.4,1)' },
      ),
    );
  }
  return Promise.all(all).then(() => {});
}

/** A small cloud (view box −34 −28 68 56). */
export const CLOUD = 'M-22 14 C-34 14 -34 -2 -22 -3 C-23 -16 -8 -21 -2 -12 C3 -22 20 -20 20 -6 C31 -6 32 14 22 14 Z';

/** Grey puffs that rise and thin out; none at the potato level. */
export function smoke(p, n = 3, rise = 60, duration = 430) {
  if (!p || settings.lite) return done();
  const all = [];
  for (let i = 0; i < n; i++) {
    const dx = (i - (n - 1) / 2) * 26 + rnd(-6, 6);
    const el = drawing({ x: p.x + 0.4 * dx, y: p.y - 6 }, '-34 -28 68 56', 46, (46 * 56) / 68, sticker(CLOUD, '#8a8b92', '#fff', 4));
    all.push(
      play(el, [{ transform: 'translate(0px, 0px) scale(.5)', opacity: 0.95 }, { transform: `${T(dx, -rise)} scale(1.25)`, opacity: 0 }], {
        duration, delay: 12 * i, easing: 'ease-out',
      }),
    );
  }
  return Promise.all(all).then(() => {});
}

/** Tiny flat diamonds drifting down after a hit. */
export function embers(p, n = 6, duration = 430) {
  if (!p) return done();
  const all = [];
  for (let i = 0, c = count(n); i < c; i++) {
    const dx = rnd(-46, 46);
    const el = sprite({ x: p.x + rnd(-14, 14), y: p.y + rnd(-10, 6) }, '-8 -8 16 16', 14, `<path d="M0 -7 L6 0 L0 7 L-6 0 Z" fill="${i % 2 ? '#f47a1c' : '#ffd84d'}" stroke="${INK}" stroke-width="2" stroke-linejoin="round"/>`);
    all.push(
      play(
        el,
        [
          { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
          { offset: 0.3, transform: `${T(0.6 * dx, -16)} rotate(90deg) scale(1)` },
          { transform: `${T(dx, rnd(28, 48))} rotate(240deg) scale(.6)`, opacity: 0 },
        ],
        { duration, delay: rnd(0, 30), easing: 'ease-out' },
      ),
    );
  }
  return Promise.all(all).then(() => {});
}

/**
 * Progress of the easing curve cubic-bezier(x1, y1, x2, y2) at time fraction
 * t, found by 18 halvings of the curve parameter.
 */
export function bezierAt(x1, y1, x2, y2, t) {
  const b = (a1, a2, s) => 3 * a1 * s * (1 - s) ** 2 + 3 * a2 * s * s * (1 - s) + s ** 3;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 18; i++) {
    const mid = (lo + hi) / 2;
    if (b(x1, x2, mid) < t) lo = mid;
    else hi = mid;
  }
  return b(y1, y2, (lo + hi) / 2);
}

/** Where a falling rock is, as a factor of `FALL` from its target, at flight fraction t. */
export function fallAt(t) {
  const u = bezierAt(0.55, 0, 1, 0.6, t);
  return u < 0.15 ? 1.25 - (u / 0.15) * 0.25 : 1 - (u - 0.15) / 0.85;
}

// ═══════════════════════════════════════════════════════════════════════════
// Fire
// ═══════════════════════════════════════════════════════════════════════════

// The strike in the order it is drawn, in two parts: it is drawn during the
// fall, one part a task, and the impact only starts it.
function strikeParts(p, rock) {
  return [
    () => {
      F.pop(p, 'fire');
      inkRing(p, BITS.fire);
      for (let i = 0, c = count(8); i < c; i++) {
        const a = (i / c) * 2 * Math.PI + rnd(0, 0.4);
        const d = rnd(50, 90);
        play(
          add('spark', at(p, { background: BITS.fire })),
          [
            { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
            { transform: `${T(Math.cos(a) * d, Math.sin(a) * d)} rotate(200deg) scale(.4)`, opacity: 0 },
          ],
          { duration: 440, easing: 'cubic-bezier(.2,.8,.2,1)' },
        );
      }
    },
    () => {
      petals(p);
      if (rock) F.spray(p, 'clod', 6, 90, 46, 440);
      F.scar(p, 70);
      const look = settings.look || 'B';
      if (look !== 'A') smoke(p);
      if (look === 'C') embers(p);
      F.shakeTable(rock ? 9 : 7);
    },
  ];
}

/** The strike at `p`, drawn over the `ms` (paced) before its impact; `start()` at the impact. */
function strikeAhead(p, rock, ms) {
  const k = settings.pace > 0 ? settings.pace : 1;
  return F.drawAhead(strikeParts(p, rock), ms / k);
}

/** A falling rock or Fireball with a shadow, falling petals and the new strike. */
export async function meteor(p, onImpact, kind = 'meteor') {
  if (!p) return;
  const armed = F.armGuard(onImpact, 400);
  const k = settings.pace > 0 ? settings.pace : 1;
  aimShadow(p, 400);
  const a = `rotate(${f1(FALL_ANGLE)}deg)`;
  const flight = play(
    sprite(p, '-90 -40 130 80', 118, kind === 'fireball' ? F.FIREBALL : F.ROCK),
    [
      { transform: `${T(1.25 * FALL.x, 1.25 * FALL.y)} ${a} scale(.6)`, opacity: 0 },
      { offset: 0.15, transform: `${T(FALL.x, FALL.y)} ${a} scale(.7)`, opacity: 1 },
      { transform: `translate(0px, 0px) ${a} scale(1.05)`, opacity: 1 },
    ],
    { duration: 400, easing: 'cubic-bezier(.55,0,1,.6)' },
  );
  // Petals leave the tail where the rock is at that moment of its eased flight.
  [0.4, 0.58, 0.74].slice(0, count(3)).forEach((t) => {
    setTimeout(() => {
      const g = fallAt(t);
      const from = { x: p.x + g * FALL.x + 14, y: p.y + g * FALL.y - 8 };
      play(
        drawing(from, '-70 -30 110 60', 34, (34 * 60) / 110, PETAL(t === 0.58 ? '#ffb02e' : '#f47a1c')),
        [
          { transform: `translate(0px, 0px) rotate(${f1(FALL_ANGLE + rnd(-30, 30))}deg) scale(1)`, opacity: 1 },
          { transform: `${T(rnd(10, 22), rnd(18, 30))} rotate(${f1(FALL_ANGLE + 70)}deg) scale(.2)`, opacity: 0 },
        ],
        { duration: 190, easing: 'ease-out' },
      );
    }, (400 * t) / k);
  });
  const hit = strikeAhead(p, kind !== 'fireball', 400);
  await flight;
  // the hit's callback first, in the same task: a redraw it makes reads the
  // page before the strike's pieces need styling, not in the middle of them
  const landed = F.impact(onImpact, armed);
  hit.start();
  await F.settle(onImpact?.quick ? 60 : 470, landed);
}

/** A reflected rock or Fireball: the first look's arc, ending in the new strike. */
export async function ricochet(a, b, kind = 'meteor', onImpact) {
  if (!a || !b) return;
  const armed = F.armGuard(onImpact, 340);
  const arc = F.ricochetArc(a, b, kind);
  const hit = strikeAhead(b, kind !== 'fireball', 340);
  await arc;
  const landed = F.impact(onImpact, armed); // before the pieces, as a meteor's
  hit.start();
  await F.settle(400, landed);
}

// ═══════════════════════════════════════════════════════════════════════════
// Ice
// ═══════════════════════════════════════════════════════════════════════════

/** The ice block's half height in its view box for a seat. */
export function blockHalf(p) {
  return (50 * (p.h + 16)) / (p.w + 16);
}

function blockMarkup(hh, deep) {
  const o = `M-42 ${f1(-hh + 14)} L-28 ${f1(-hh)} L28 ${f1(-hh)} L42 ${f1(-hh + 14)} L42 ${f1(hh - 14)} L28 ${f1(hh)} L-28 ${f1(hh)} L-42 ${f1(hh - 14)} Z`;
  const top = `M-28 ${f1(-hh)} L28 ${f1(-hh)} L42 ${f1(-hh + 14)} L-42 ${f1(-hh + 14)} Z`;
  const [fill, fo, tf] = deep ? ['#3f7fd8', 0.62, '#9fc4f0'] : ['#9fe3ff', 0.5, '#f2fdff'];
  return (
    (deep ? '' : `<path d="${o}" fill="none" stroke="#fff" stroke-width="12" stroke-linejoin="round"/>`) +
    `<path d="${o}" fill="${fill}" fill-opacity="${fo}" stroke="${INK}" stroke-width="6" stroke-linejoin="round"/>` +
    `<path d="${top}" fill="${tf}" fill-opacity=".7"/>` +
    (deep
      ? ''
      : `<path d="M-32 ${f1(-hh + 22)} V${f1(hh * 0.1)} M-22 ${f1(-hh + 26)} V${f1(-hh * 0.2)}" stroke="#fff" stroke-width="4" stroke-linecap="round"/>` +
        `<path class="crack" pathLength="1" stroke-dasharray="1 1" stroke-dashoffset="1" d="M4 ${f1(-hh)} L-6 ${f1(-hh * 0.4)} L8 0 L-4 ${f1(hh * 0.5)} L2 ${f1(hh)} M8 0 L22 ${f1(hh * 0.3)}" fill="none" stroke="#fff" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>`)
  );
}

const BEAM_STOPS = [0, 0.2, 0.34, 0.52, 0.7, 0.86, 1];
const BEAM_COLOURS = ['#2b8bd0', '#8fdcf3', '#f2fdff', '#5ccaf0', '#bfeaf9', '#2b8bd0'];

/** The Ice blast beam: a tapering band along +x, tip at x = 0. */
export function beamMarkup() {
  const hw = (x) => 9 + (37 * -x) / 340;
  const band = 'M-340 -46 L0 -9 L0 9 L-340 46 Z';
  const stripe = (f0, f1_) =>
    `M-340 ${f1(-46 + 92 * f0)} L0 ${f1(-9 + 18 * f0)} L0 ${f1(-9 + 18 * f1_)} L-340 ${f1(-46 + 92 * f1_)} Z`;
  let out = `<path d="${band}" fill="#fff" stroke="#fff" stroke-width="18" stroke-linejoin="round"/>`;
  for (let k = 0; k < 6; k++) out += `<path d="${stripe(BEAM_STOPS[k], BEAM_STOPS[k + 1])}" fill="${BEAM_COLOURS[k]}"/>`;
  out += `<path d="${band}" fill="none" stroke="${INK}" stroke-width="6" stroke-linejoin="round"/>`;
  out += `<path d="M-320 ${f1(-hw(-320) * 0.3)} L-20 ${f1(-hw(-20) * 0.3)} M-300 ${f1(hw(-300) * 0.5)} L-60 ${f1(hw(-60) * 0.5)}" stroke="#fff" stroke-width="3" stroke-linecap="round"/>`;
  return out;
}

/** The Cold snap snowflake (view box −40 −40 80 80). */
export function snowflakeMarkup() {
  const bars = [0, 60, 120].map((r) => `M${f1(-34 * Math.cos(rad(r)))} ${f1(-34 * Math.sin(rad(r)))} L${f1(34 * Math.cos(rad(r)))} ${f1(34 * Math.sin(rad(r)))}`).join(' ');
  let tips = '';
  for (let i = 0; i < 6; i++) {
    const a = rad(60 * i);
    const e = (r, da) => `${f1(r * Math.cos(a + da))} ${f1(r * Math.sin(a + da))}`;
    tips += ` M${e(30, -0.32)} L${e(22, 0)} L${e(30, 0.32)}`;
  }
  const layer = (color, wb, wt) =>
    `<path d="${bars}" stroke="${color}" stroke-width="${wb}" stroke-linecap="round"/>` +
    `<path d="${tips}" fill="none" stroke="${color}" stroke-width="${wt}" stroke-linecap="round" stroke-linejoin="round"/>`;
  return layer('#fff', 13, 9) + layer(INK, 8, 5) + layer('#8fdcf3', 3.4, 2);
}

const GEM = (deep) => {
  const [body, facet] = deep ? ['#2f6fc8', '#9fc4f0'] : ['#5ccaf0', '#f2fdff'];
  return (
    `<path d="M0 -13 L8 0 L0 13 L-8 0 Z" fill="none" stroke="#fff" stroke-width="9" stroke-linejoin="round"/>` +
    `<path d="M0 -13 L8 0 L0 13 L-8 0 Z" fill="${body}" stroke="${INK}" stroke-width="3" stroke-linejoin="round"/>` +
    `<path d="M0 -13 L-8 0 L0 0 Z" fill="${facet}"/>` +
    '<path d="M2 -6 L4 -3" stroke="#fff" stroke-width="2" stroke-linecap="round"/>'
  );
};

/** Diamond gems flying out of the block. */
export function gems(p, n, spread, deep = false) {
  const all = [];
  for (let i = 0, c = count(n); i < c; i++) {
    const a = (i / c) * 2 * Math.PI + rnd(0, 0.5);
    const d = rnd(50, 70) + 14 * (i % 3) + spread / 4;
    const spin = (i % 2 ? 1 : -1) * rnd(100, 170);
    all.push(
      play(
        sprite(p, '-16 -16 32 32', rnd(22, 30), GEM(deep)),
        [
          { transform: 'translate(0px, 0px) rotate(0deg) scale(.6)', opacity: 1 },
          { offset: 0.4, transform: `${T(0.7 * Math.cos(a) * d, 0.56 * Math.sin(a) * d - 14)} rotate(${f1(spin / 2)}deg) scale(1)` },
          { transform: `${T(Math.cos(a) * d, 0.8 * Math.sin(a) * d + 46)} rotate(${f1(spin)}deg) scale(.5)`, opacity: 0 },
        ],
        { duration: 480, delay: rnd(0, 30), easing: 'ease-out' },
      ),
    );
  }
  return Promise.all(all).then(() => {});
}

function snow(p) {
  for (let i = 0, c = count(5); i < c; i++) {
    const dx = (i - 2) * 30 + rnd(-8, 8);
    const size = i % 2 ? 28 : 22;
    play(
      sprite({ x: p.x + 0.4 * dx, y: p.y - rnd(40, 60) }, '-20 -20 40 40', size, sticker(TWINKLE, '#eefaff', '#fff', 2.4)),
      [
        { transform: 'translate(0px, 0px) rotate(0deg) scale(0)', opacity: 1 },
        { offset: 0.25, transform: `${T(0.3 * dx, 14)} rotate(40deg) scale(1)`, opacity: 1 },
        { transform: `${T(dx, rnd(50, 80))} rotate(120deg) scale(.6)`, opacity: 0 },
      ],
      { duration: 620, delay: 80 + 50 * i },
    );
  }
}

/** Cold snap and Ice blast: a snowflake or a beam, then a clear ice block that cracks and breaks. */
export async function ice(p, onImpact, deep = false, kind = 'iceblast') {
  if (!p) return;
  // A standing Freeze charm: the first look's ice breaks on it.
  if (typeof onImpact === 'function' && onImpact.lead > 250) return F.ice(p, onImpact, deep);
  const armed = F.armGuard(onImpact, 250);
  const blast = kind !== 'coldsnap';
  const hh = blockHalf(p);
  const W = p.w + 16;
  const vb = `-50 ${f1(-hh)} 100 ${f1(2 * hh)}`;
  const rot = `rotate(${f1(FALL_ANGLE)}deg)`;
  let lead;
  if (blast) {
    lead = sprite(p, '-360 -360 720 720', 720, beamMarkup());
    await play(
      lead,
      [
        { transform: `${rot} translateX(-340px)`, opacity: 0 },
        { offset: 0.2, transform: `${rot} translateX(-238px)`, opacity: 1 },
        { transform: `${rot} translateX(0px)`, opacity: 1 },
      ],
      { duration: 250, easing: 'cubic-bezier(.5,0,.9,.6)' },
      true,
    );
  } else {
    lead = sprite(p, '-40 -40 80 80', Math.min(190, Math.max(110, 2.4 * p.h)), snowflakeMarkup());
    await play(
      lead,
      [
        { transform: 'scale(2.2) rotate(-100deg)', opacity: 0 },
        { offset: 0.08, transform: 'scale(1.7) rotate(-60deg)', opacity: 1 },
        { transform: 'scale(1) rotate(0deg)', opacity: 1 },
      ],
      { duration: 250, easing: 'cubic-bezier(.3,.1,.8,.9)' },
      true,
    );
  }
  // the hit's callback first, as a meteor's: its redraw finds the page as the
  // last frame left it, not full of fresh pieces to style before it can read it
  const cb = F.impact(onImpact, armed);
  const block = drawing(p, vb, W, W, blockMarkup(hh, false));
  play(block, [{ transform: 'scale(.6)', opacity: 0 }, { offset: 0.5, transform: 'scale(1.1)', opacity: 1 }, { transform: 'scale(1)', opacity: 1 }], { duration: 130, easing: 'ease-out' }, true);
  F.pop(p, 'ice', blast ? 130 : 80);
  if (blast) {
    play(lead, [{ transform: `${rot} scaleY(1)`, opacity: 1 }, { transform: `${rot} scaleY(.12)`, opacity: 0 }], { duration: 260, easing: 'ease-in' });
    inkRing(p, BITS.ice, 70);
    F.shakeTable(6);
  } else {
    inkRing(p, BITS.ice, 90, 420);
    F.shakeTable(3);
    snow(p);
  }
  gems(p, 5, 0.3 * p.w);
  await pacedWait(120);
  let deepBlock = null;
  if (deep) {
    await pacedWait(650);
    deepBlock = drawing(p, vb, W, W, blockMarkup(hh, true));
    // Not awaited: the whole lasts 2050 ms.
    play(deepBlock, [{ opacity: 0 }, { opacity: 1 }], { duration: 450 }, true);
    await pacedWait(650);
  }
  const crack = block.querySelector('.crack');
  if (crack) await play(crack, [{ strokeDashoffset: 1 }, { strokeDashoffset: 0 }], { duration: 130, easing: 'ease-in' }, true);
  for (const el of [block, deepBlock]) {
    if (el) play(el, [{ transform: 'scale(1)', opacity: 1 }, { transform: 'scale(1.12)', opacity: 0 }], { duration: 140, easing: 'ease-out' });
  }
  // The beam has already collapsed and gone; the snowflake leaves now.
  if (!blast) play(lead, [{ transform: 'scale(1) rotate(0deg)', opacity: 1 }, { transform: 'scale(1.4) rotate(40deg)', opacity: 0 }], { duration: 160, easing: 'ease-out' });
  gems(p, blast ? 12 : 8, 0.4 * p.w, deep);
  await F.settle(250, cb);
}

// ═══════════════════════════════════════════════════════════════════════════
// Bolt
// ═══════════════════════════════════════════════════════════════════════════

/** Spellstrike: a magic ring closes in on the caster, then the bolt. */
export async function beam(a, b, onImpact) {
  if (!a || !b) return;
  const armed = F.armGuard(onImpact, 400);
  play(
    sprite(a, '-34 -34 68 68', 60, RING3('#c026d3')),
    [
      { transform: 'scale(2.6)', opacity: 0 },
      { offset: 0.2, transform: 'scale(2.2)', opacity: 1 },
      { offset: 0.92, transform: 'scale(.35)', opacity: 1 },
      { transform: 'scale(.25)', opacity: 0 },
    ],
    { duration: 290, easing: 'ease-in' },
  );
  await pacedWait(290);
  F.bolt(F.zigzag(a, b, 7, 16, 30), F.SPELL_BOLT, 110, 0.6, 500, true);
  await pacedWait(110);
  const landed = F.impact(onImpact, armed);
  F.pop(b, 'magic');
  F.burst(b, 'magic', count(14), 90);
  if (!settings.lite) {
    F.scar(b, 60);
    for (let i = 0; i < 4; i++) {
      const dx = (i - 1.5) * 30 + rnd(-8, 8);
      const turn = rnd(-40, 40);
      play(
        sprite({ x: b.x + 0.3 * dx, y: b.y - 10 }, '-20 -20 40 40', 30, sticker(TWINKLE, '#c026d3', '#fff', 3)),
        [
          { transform: 'translate(0px, 0px) rotate(0deg) scale(.4)', opacity: 1 },
          { offset: 0.35, transform: `${T(0.4 * dx, -6)} rotate(${f1(turn / 3)}deg) scale(1)` },
          { transform: `${T(0.7 * dx, rnd(36, 54))} rotate(${f1(turn)}deg) scale(.5)`, opacity: 0 },
        ],
        { duration: 380, delay: 16 * i, easing: 'ease-out' },
      );
    }
  }
  F.shakeTable(7);
  await F.settle(390, landed);
}

/** Shout: the first look's bolt and rings, plus roar lines thrown out with the first ring. */
export async function shout(p) {
  if (!p) return;
  F.bolt(F.zigzag({ x: p.x + 30, y: -20 }, p, 6, 14, 26), [['#fff', 20], [INK, 15], [F.SHOUT.edge, 11], [F.SHOUT.fill, 5]], 110, 0.55, 380, true);
  await pacedWait(110);
  F.shakeTable(6, 260);
  F.shoutRings(p);
  const line = `<path d="M0 0 H28" stroke="#fff" stroke-width="15" stroke-linecap="round"/><path d="M0 0 H28" stroke="${INK}" stroke-width="8" stroke-linecap="round"/>`;
  for (let i = 0, n = count(8); i < n; i++) {
    const r = `rotate(${f1((i / n) * 360 + rnd(-8, 8))}deg)`;
    play(
      sprite(p, '-64 -64 128 128', 128, line),
      [
        { transform: `${r} translateX(14px) scaleX(.5)`, opacity: 1 },
        { offset: 0.45, transform: `${r} translateX(56px) scaleX(1)`, opacity: 1 },
        { transform: `${r} translateX(84px) scaleX(.8)`, opacity: 0 },
      ],
      { duration: 300, easing: 'ease-out' },
    );
  }
  await pacedWait(600);
}

// ═══════════════════════════════════════════════════════════════════════════
// Shot and theft
// ═══════════════════════════════════════════════════════════════════════════

/** Snipe with a muzzle puff and ink speed lines following the bullet. */
export async function bullet(a, b) {
  if (!a || !b) return;
  F.pop(a, 'lead', 80);
  F.shakeTable(3, 120);
  smoke(a, 3, 40, 400);
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const r = `rotate(${f1((Math.atan2(dy, dx) * 180) / Math.PI)}deg)`;
  const ys = settings.lite ? [-12, 12] : [-18, 0, 18];
  const d = ys.map((y, i) => `M${-110 + 10 * i} ${y} H${-40 + 6 * i}`).join(' ');
  const lines = drawing(a, '-120 -40 240 80', 217, (217 * 80) / 240, `<path d="${d}" stroke="#fff" stroke-width="10" stroke-linecap="round"/><path d="${d}" stroke="${INK}" stroke-width="5" stroke-linecap="round"/>`);
  play(lines, [{ transform: `translate(0px, 0px) ${r}`, opacity: 1 }, { transform: `${T(dx, dy)} ${r}`, opacity: 0.9 }], { duration: 230, delay: 30, easing: 'linear' });
  await play(sprite(a, '-80 -40 160 80', 145, F.BULLET), [{ transform: `translate(0px, 0px) ${r}` }, { transform: `${T(dx, dy)} ${r}` }], { duration: 230, easing: 'linear' });
  F.pop(b, 'lead', 110);
  F.burst(b, 'lead', count(12), 70);
  F.scar(b, 60);
  F.shakeTable(7);
}

const HOOK =
  sticker('M-10 -4 C-10 -18 14 -18 14 -4 C14 8 2 10 -2 4 L4 2 C6 4 8 2 8 -2 C8 -10 -4 -10 -4 -4 L-4 10 L-10 10 Z', '#f0c050', '#fff', 2.8) +
  `<circle cx="-7" cy="14" r="5.5" fill="none" stroke="#fff" stroke-width="9"/><circle cx="-7" cy="14" r="5.5" fill="none" stroke="${INK}" stroke-width="3"/>`;

const ease = (s) => 1 - (1 - s) ** 2;

/** A point and heading on a quadratic curve by arc-length fraction, from a 40-step table. */
export function arcTable(a, c, b) {
  const at_ = (t) => ({ x: (1 - t) ** 2 * a.x + 2 * (1 - t) * t * c.x + t * t * b.x, y: (1 - t) ** 2 * a.y + 2 * (1 - t) * t * c.y + t * t * b.y });
  const pts = [at_(0)];
  const len = [0];
  for (let i = 1; i <= 40; i++) {
    pts.push(at_(i / 40));
    len.push(len[i - 1] + Math.hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y));
  }
  const total = len[40] || 1;
  return (f) => {
    const want = f * total;
    let i = 1;
    while (i < 40 && len[i] < want) i++;
    const k = len[i] > len[i - 1] ? (want - len[i - 1]) / (len[i] - len[i - 1]) : 0;
    const x = pts[i - 1].x + (pts[i].x - pts[i - 1].x) * k;
    const y = pts[i - 1].y + (pts[i].y - pts[i - 1].y) * k;
    return { x, y, heading: (Math.atan2(pts[i].y - pts[i - 1].y, pts[i].x - pts[i - 1].x) * 180) / Math.PI };
  };
}

/** Steal: the hat, a gold hook riding the line's head, and the card dragged home. */
export async function steal(thief, from) {
  if (!thief || !from) return;
  F.stealHat(thief);
  const { d, c } = F.stealCurve(thief, from);
  const st = F.stage();
  st.firstElementChild.innerHTML = F.boltPaths(d, [[INK, 6], ['#f0c050', 2.5]]);
  const S = [0, 1, 2, 3, 4, 5, 6, 7, 8].map((i) => i / 8);
  const dash = [...S.map((s) => ({ offset: (s * 210) / 640, strokeDashoffset: 1 - ease(s) })), { offset: 0.55, strokeDashoffset: 0 }, { offset: 1, strokeDashoffset: 1 }];
  for (const path of st.querySelectorAll('path')) play(path, dash, { duration: 640, delay: 90, easing: 'linear', fill: 'both' }, true);
  const on = arcTable(thief, c, from);
  const hook = sprite(thief, '-40 -30 80 60', 76, HOOK);
  const place = (q, extra) => `${T(q.x - thief.x, q.y - thief.y)} rotate(${f1(q.heading ?? 0)}deg) ${extra}`;
  const end = on(1);
  play(
    hook,
    [
      ...S.map((s) => ({ offset: s * 0.57, transform: place(on(ease(s)), `scale(${f1(0.6 + 0.4 * Math.min(1, 3 * s))})`), opacity: 1 })),
      { offset: 0.75, transform: place(end, 'scale(1.1)'), opacity: 1 },
      { offset: 1, transform: place(end, 'scale(1.1)'), opacity: 0 },
    ],
    { duration: 370, delay: 90, easing: 'linear', fill: 'both' },
  );
  await pacedWait(300);
  F.pop(from, 'gold', 90);
  petals(from, 4, 70, 380, ['#ffd84d', '#f0c050']);
  F.shakeTable(3, 140);
  await pacedWait(60);
  await F.stealCard(thief, from);
  st.remove();
}

/** The Arrow rain arrow drawn as a sticker. */
const { shaft, head, fletch } = { shaft: 'M-44 0 H30', head: 'M28 -8 L42 0 L28 8 Z', fletch: 'M-46 -9 L-34 -9 L-26 0 L-34 9 L-46 9 L-38 0 Z' };
export const ARROW_STICKER =
  [['#fff', 14], [INK, 10.5], ['#2ad9b0', 7]]
    .map(([c, w]) => `<path d="${shaft}" stroke="${c}" stroke-width="${w}" stroke-linecap="round"/><path d="${head} ${fletch}" fill="${c}" stroke="${c}" stroke-width="${w}" stroke-linejoin="round"/>`)
    .join('') +
  `<path d="${shaft}" stroke="#0f8f73" stroke-width="3" stroke-linecap="round"/>` +
  `<path d="${head} ${fletch}" fill="#e4fbf4" stroke="#0f8f73" stroke-width="1.8" stroke-linejoin="round"/>`;

/** Arrow rain with sticker arrows held shorter, so live pieces stay under budget. */
export function arrowRain(key, p, discard) {
  return F.volley(key, p, discard, {
    drawing: ARROW_STICKER,
    sparks: count(2),
    hold: (i) => (settings.lite ? 240 : i < 6 ? 420 : 200),
  });
}

// ═══════════════════════════════════════════════════════════════════════════
// Guard, light, form, moon, land
// ═══════════════════════════════════════════════════════════════════════════

/** Defensive barrier as a sticker honeycomb; Void Shield keeps the first look. */
export function barrier(p, hold = false) {
  if (hold) return F.barrier(p, true);
  if (!p) return done();
  return F.honeyRun(p, false, 'sticker');
}

/** `shield` with the new Barrier for the key `barrier` only. */
export function shield(p, kind = 'barrier', spent) {
  return kind === 'barrier' ? barrier(p) : F.shield(p, kind, spent);
}

/** `shield.ahead` for the new Barrier. */
shield.ahead = (p, kind = 'barrier') => (kind === 'barrier' ? F.honeyAhead(p, false, 'sticker') : null);

const ELLIPSE3 = (color) =>
  `<ellipse rx="44" ry="13" fill="none" stroke="#fff" stroke-width="9"/><ellipse rx="44" ry="13" fill="none" stroke="${INK}" stroke-width="6"/>` +
  `<ellipse rx="44" ry="13" fill="none" stroke="${color}" stroke-width="2.6"/>`;

/** Heal keeps the first look; Blessing of life adds ground rings and drifting gold leaves. */
export async function heal(p, blessed = false) {
  if (!blessed) return F.heal(p);
  if (!p) return;
  const w = Math.min(0.6 * p.w, 150);
  const h = Math.max(2.6 * p.h, 180);
  const bottom = p.y + p.h / 2;
  play(
    add('pillar', at({ x: p.x, y: bottom }, { width: px(w), height: px(h), translate: '-50% -100%', transformOrigin: '50% 100%' })),
    [
      { transform: 'scaleY(0)', opacity: 0 },
      { offset: 0.25, transform: 'scaleY(1)', opacity: 1 },
      { offset: 0.7, transform: 'scaleY(1)' },
      { transform: 'scaleY(1.05)', opacity: 0 },
    ],
    { duration: 950, easing: 'ease-out' },
  );
  const n = count(8);
  for (let i = 0; i < n; i++) {
    const across = n > 1 ? (i / (n - 1) - 0.5) * w : 0;
    play(
      sprite({ x: p.x + across, y: bottom - rnd(0, 0.4 * p.h) }, '-24 -24 48 48', 18 + 8 * (i % 3), sticker(TWINKLE, '#ffd84d', '#fff', 2.2)),
      [
        { transform: 'translate(0px, 0px) scale(0)', opacity: 0 },
        { offset: 0.3, transform: 'translate(0px, -26px) scale(1.1)', opacity: 1 },
        { transform: `translate(0px, ${f1(-rnd(70, 120))}px) scale(.7)`, opacity: 0 },
      ],
      { duration: 800, delay: 60 + 45 * i, easing: 'ease-out' },
    );
  }
  if (!settings.lite) {
    const rw = Math.max(1.3 * w, 120);
    ['#ffd84d', '#ffe27a'].forEach((color, k) => {
      play(
        drawing({ x: p.x, y: bottom + 4 }, '-50 -18 100 36', rw, (rw * 36) / 100, ELLIPSE3(color)),
        [{ transform: 'scale(.3)', opacity: 0 }, { offset: 0.25, transform: 'scale(.8)', opacity: 1 }, { transform: 'scale(1.5)', opacity: 0 }],
        { duration: 650, delay: 200 * k, easing: 'ease-out' },
      );
    });
  }
  for (let i = 0, c = count(4); i < c; i++) {
    const r = rnd(-60, 60);
    const s = Math.random() < 0.5 ? -1 : 1;
    play(
      sprite({ x: p.x + (i - 1.5) * 0.4 * w + rnd(-8, 8), y: bottom - 0.9 * p.h - rnd(0, 30) }, '-20 -20 40 40', 36, sticker(LEAF, i % 2 ? '#ffd84d' : '#ffe9a0', '#fff', 2.4)),
      [
        { transform: `translate(0px, 0px) rotate(${f1(r)}deg) scale(0)`, opacity: 0 },
        { offset: 0.25, transform: `${T(10 * s, 20)} rotate(${f1(r + 50)}deg) scale(1)`, opacity: 1 },
        { transform: `${T(25 * s, rnd(70, 100))} rotate(${f1(r + 130)}deg) scale(.7)`, opacity: 0 },
      ],
      { duration: 760, delay: 120 + 90 * i, easing: 'ease-in-out' },
    );
  }
  setTimeout(() => F.burst(p, 'gold', count(10), 60), 180);
  await pacedWait(950);
}

const CURLS = [0, 120, 240]
  .map((r) => {
    const a0 = rad(r);
    const a1 = rad(r + 60);
    const d = `M${f1(62 * Math.cos(a0))} ${f1(62 * Math.sin(a0))} A62 62 0 0 1 ${f1(62 * Math.cos(a1))} ${f1(62 * Math.sin(a1))}`;
    return `<path d="${d}" fill="none" stroke="#fff" stroke-width="13" stroke-linecap="round"/><path d="${d}" fill="none" stroke="${INK}" stroke-width="7" stroke-linecap="round"/>`;
  })
  .join('');

/** The ending decoration of a forming card, by kind. */
function formDecoration(p, kind) {
  if (kind === 'naturesgift') {
    for (let i = 0, c = count(7); i < c; i++) {
      const a = (i / c) * 2 * Math.PI + rnd(0, 0.5);
      const d = rnd(70, 105);
      const r = (a * 180) / Math.PI + 90;
      play(
        sprite(p, '-24 -24 48 48', 44, sticker(LEAF, i % 2 ? '#7cc94a' : '#4fa63a', '#fff', 2.4)),
        [
          { transform: `translate(0px, 0px) rotate(${f1(r)}deg) scale(.4)`, opacity: 1 },
          { offset: 0.55, transform: `${T(Math.cos(a) * d, 0.75 * Math.sin(a) * d)} rotate(${f1(r + 70)}deg) scale(1)`, opacity: 1 },
          { transform: `${T(1.15 * Math.cos(a) * d, 0.75 * Math.sin(a) * d + 20)} rotate(${f1(r + 130)}deg) scale(.5)`, opacity: 0 },
        ],
        { duration: 320, easing: 'cubic-bezier(.2,.7,.4,1)' },
      );
    }
  } else if (kind === 'secondwind') {
    play(
      sprite(p, '-95 -95 190 190', 190, CURLS),
      [
        { transform: 'rotate(0deg) scale(.7)', opacity: 1 },
        { offset: 0.6, transform: 'rotate(200deg) scale(1.05)', opacity: 1 },
        { transform: 'rotate(330deg) scale(1.25)', opacity: 0 },
      ],
      { duration: 320, easing: 'ease-out' },
    );
  } else if (kind === 'reckless') {
    play(
      sprite(p, '-58 -58 116 116', 120, sticker(STAR_D, '#e8362a', '#fff', 3)),
      [
        { transform: 'scale(.2) rotate(-14deg)', opacity: 1 },
        { offset: 0.4, transform: 'scale(1.1) rotate(0deg)', opacity: 1 },
        { transform: 'scale(.8) rotate(6deg)', opacity: 0 },
      ],
      { duration: 300, easing: 'ease-out' },
    );
    petals(p, 6, 85, 320, ['#e8362a', '#ff9a2e']);
  }
}

export const FORM_KINDS = ['naturesgift', 'secondwind', 'reckless'];

/** The first look's forming card, with a short ending decoration for its kind; face down it shows `back`. */
export function form(key, p, to, kind, back = settings.back) {
  if (p && FORM_KINDS.includes(kind)) {
    const k = settings.pace > 0 ? settings.pace : 1;
    setTimeout(() => formDecoration(p, kind), (settings.lite ? 90 : 545) / k);
  }
  return F.form(key, p, to, kind, back);
}

const MOON =
  sticker('M6 -30 C-22 -26 -30 6 -14 24 C-2 36 18 32 22 24 C2 26 -12 10 -10 -6 C-8 -20 0 -28 6 -30 Z', '#fff3b0', '#fff', 3);

/** A crescent moon drops on the target before Moonfall's card breaks. */
export async function moonDrop(p) {
  if (!p) return;
  aimShadow(p, 350);
  const moon = drawing(p, '-40 -34 64 68', 74, (74 * 68) / 64, MOON);
  moon.style.rotate = '-16deg';
  await play(
    moon,
    [
      { transform: `${T(1.2 * FALL.x, 1.2 * FALL.y)} scale(.6)`, opacity: 0 },
      { offset: 0.15, transform: `${T(FALL.x, FALL.y)} scale(.7)`, opacity: 1 },
      { transform: 'translate(0px, 0px) scale(1.1)', opacity: 1 },
    ],
    { duration: 350, easing: 'cubic-bezier(.55,0,1,.6)' },
    true,
  );
  play(
    sprite(p, '-58 -58 116 116', 90, sticker(STAR_D, '#fff3b0', '#fff', 3)),
    [
      { transform: 'scale(.2) rotate(-14deg)', opacity: 1 },
      { offset: 0.4, transform: 'scale(1.1) rotate(0deg)', opacity: 1 },
      { transform: 'scale(.8) rotate(6deg)', opacity: 0 },
    ],
    { duration: 260, easing: 'ease-out' },
  );
  petals(p, 4, 60, 340, ['#fff3b0', '#ffe27a']);
  F.shakeTable(4, 160);
  play(moon, [{ transform: 'scale(1.1)', opacity: 1 }, { offset: 0.4, transform: 'scale(1.1)', opacity: 1 }, { transform: 'scale(.9)', opacity: 0 }], { duration: 220 });
  await pacedWait(60);
}

/** Five small grey puffs round the bottom edge of a card as it lands. */
export function landSmoke(p, size = 1) {
  if (!p || settings.lite) return done();
  const w = CARD_W * size;
  const y = p.y + 0.44 * CARD_H * size;
  const all = [];
  for (let k = -2; k <= 2; k++) {
    const dx = 30 * k + rnd(-4, 4);
    const dy = -(14 + 9 * (2 - Math.abs(k)));
    all.push(
      play(
        drawing({ x: p.x + 0.26 * k * w, y }, '-34 -28 68 56', 40, (40 * 56) / 68, sticker(CLOUD, '#8a8b92', '#fff', 4)),
        [
          { transform: 'translate(0px, 0px) scale(.4)', opacity: 0.95 },
          { offset: 0.4, transform: `${T(0.7 * dx, 0.7 * dy)} scale(1)`, opacity: 0.95 },
          { transform: `${T(dx, dy)} scale(1.2)`, opacity: 0 },
        ],
        { duration: 460, delay: 14 * Math.abs(k), easing: 'ease-out' },
      ),
    );
  }
  return Promise.all(all).then(() => {});
}

/** The first look's slam; its thud also raises landing smoke. */
export function slam(key, p, onLand, size = 1) {
  return F.slam(key, p, onLand, size, () => landSmoke(p, size));
}

/**
 * Small steps that ready the batch's effects before they are needed, for a
 * page to run one an idle moment once the table is drawn: the effects' code
 * run through once (each given no box returns at once), the strikes and the
 * landing drawn off the page and thrown away, and the defences' drawings
 * parsed for each seat. Nothing of it reaches the page, plays or is heard.
 * `seats`: the seats' boxes; `mid`: the middle of the table.
 * @param {({x: number, y: number, w: number, h: number} | null)[]} seats
 * @param {{x: number, y: number, w: number, h: number} | null} mid
 */
export function warmSteps(seats, mid) {
  const none = null;
  const steps = [
    () => {
      meteor(none);
      ricochet(none, none);
      ice(none);
      beam(none, none);
      bullet(none, none);
      barrier(none);
      shield(none, 'barrier');
      heal(none, true);
      form('back', none, none, 'reckless');
      slam('back', none, none);
      F.fly('back', none, none);
      F.spinFly('back', none, none);
      F.shield(none, 'mirror');
      F.mirror(none);
      F.ricochetHold(none, none);
    },
  ];
  if (mid) steps.push(() => F.ahead(() => {
    F.card('back', mid, 1);
    landSmoke(mid);
    F.burst(mid, 'gold', 10, 90);
  }).drop());
  for (const p of seats) {
    if (!p) continue;
    for (const part of strikeParts(p, true)) steps.push(() => F.ahead(part).drop());
    steps.push(() => F.warmDefences(p));
  }
  return steps;
}
