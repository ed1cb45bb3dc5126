// A page left alone rests. The menus' endless decorations (the title's
// stickers, the Play menu's tutorial star, the daily tile's ring) and the
// table's loops (a Shout's ring, the Void Shield cells, which repaint every
// frame, the Revelation glow, the targetable ring: there for as long as
// another player thinks) keep a software compositor drawing every frame for as
// long as they run; after a while without input, or while the page is out of
// view, `--rest: paused` on <html> holds them still (the sheet reads it into
// their play state), and the next input or a return to view wakes them. One
// timer per rest period, re-armed only when it fires, so moving the pointer
// costs no timer work.

/** How long without input before the page rests (the stickers bob a few times). */
export const REST_MS = 20000;

const WAKERS = ['pointerdown', 'pointermove', 'keydown', 'wheel'];

let lastInput = 0;
let timer = null;
let started = false;

/** Whether the page rests at time `now`. */
function atRest(now = Date.now()) {
  return globalThis.document?.visibilityState === 'hidden' || now - lastInput >= REST_MS;
}

/** Draws the rest: the one writer of `--rest`; touches the page only on a change. */
export function drawRest() {
  const style = globalThis.document?.documentElement.style;
  if (!style) return;
  const on = atRest();
  if ((style.getPropertyValue('--rest') === 'paused') === on) return;
  if (on) style.setProperty('--rest', 'paused');
  else style.removeProperty('--rest');
}

function plan(ms) {
  timer = setTimeout(() => {
    timer = null;
    const left = lastInput + REST_MS - Date.now();
    if (left > 0) plan(left);
    else drawRest();
  }, ms);
}

function wake() {
  lastInput = Date.now();
  drawRest();
  if (timer == null) plan(REST_MS);
}

/** The input and visibility listeners, for the life of the page (app.js); the page starts awake. */
export function startRest() {
  if (started || !globalThis.addEventListener) return;
  started = true;
  const opt = { capture: true, passive: true };
  for (const type of WAKERS) globalThis.addEventListener(type, wake, opt);
  globalThis.document?.addEventListener('visibilitychange', () => {
    if (globalThis.document.visibilityState === 'visible') wake();
    else drawRest();
  });
  wake();
}
