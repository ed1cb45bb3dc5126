// The tilt of an enlarged card: while a pointer moves over a zoomed card in
// an overlay, the card leans toward it; a drag that tilted it does not also
// count as a click. Input and effect only: it sets the card's lean (two
// custom properties and a class) and draws nothing.

import { S } from './core.js';

export const INSPECT_TILT = true;
export const TILT_DEG = 10;
const DRAG_PX = 8;
const FLAT_MS = 260;
const SWALLOW_MS = 350;

const tilt = { box: null, down: null, moved: false, draggedAt: 0, flatTimer: null };

/** @returns {HTMLElement|null} */
function tiltCard() {
  if (!INSPECT_TILT || S.fxLevel !== 'performance' || !globalThis.document) return null;
  return globalThis.document.querySelector('.overlay .cardface.zoom, .overlay .cardface.sheet-card, .overlay img.zoom, .overlay img.sheet-card');
}

const clamp1 = (v) => Math.max(-1, Math.min(1, v));

function flatten(card) {
  tilt.box = null;
  if (!card) return;
  card.style.setProperty('--rx', '0deg');
  card.style.setProperty('--ry', '0deg');
  clearTimeout(tilt.flatTimer);
  tilt.flatTimer = setTimeout(() => card.classList.remove('tilting'), FLAT_MS);
}

function onTiltDown(e) {
  if (!tiltCard()) return;
  tilt.down = { x: e.clientX, y: e.clientY };
  tilt.moved = false;
}

function onTiltMove(e) {
  const card = tiltCard();
  if (!card) return;
  if (e.pointerType !== 'mouse' && !tilt.down) return;
  if (tilt.down && Math.hypot(e.clientX - tilt.down.x, e.clientY - tilt.down.y) > DRAG_PX) tilt.moved = true;
  if (!card.classList.contains('tilting') || !tilt.box) {
    // measured flat, so the tilt itself cannot move its middle
    const r = card.getBoundingClientRect();
    tilt.box = { cx: r.left + r.width / 2, cy: r.top + r.height / 2, hw: r.width / 2 || 1, hh: r.height / 2 || 1 };
  }
  clearTimeout(tilt.flatTimer);
  card.classList.add('tilting');
  const { cx, cy, hw, hh } = tilt.box;
  card.style.setProperty('--ry', `${(clamp1((e.clientX - cx) / hw) * TILT_DEG).toFixed(1)}deg`);
  card.style.setProperty('--rx', `${(-clamp1((e.clientY - cy) / hh) * TILT_DEG).toFixed(1)}deg`);
}

function onTiltUp(e) {
  if (tilt.moved) tilt.draggedAt = Date.now();
  tilt.down = null;
  tilt.moved = false;
  if (e.pointerType !== 'mouse') flatten(tiltCard());
}

function onTiltClick(e) {
  if (Date.now() - tilt.draggedAt < SWALLOW_MS) {
    e.stopPropagation();
    e.preventDefault();
  }
}

let tilting = false;

/** The tilt's window listeners, for the life of the page (app.js). */
export function startTilt() {
  if (tilting || !globalThis.addEventListener) return;
  tilting = true;
  const opt = { capture: true };
  globalThis.addEventListener('pointerdown', onTiltDown, opt);
  globalThis.addEventListener('pointermove', onTiltMove, opt);
  globalThis.addEventListener('pointerup', onTiltUp, opt);
  globalThis.addEventListener('pointercancel', onTiltUp, opt);
  globalThis.addEventListener('click', onTiltClick, opt);
  globalThis.document?.addEventListener('mouseleave', () => flatten(tiltCard()));
}
