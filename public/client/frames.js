// Work that waits for the page's frames: inside the frame being made, or
// until it is on the glass.

/**
 * Runs `fn` in the frame being made now, before it is drawn: the page is laid
 * out for that frame anyway, so boxes read there cost no layout of their own.
 * Without frames (no requestAnimationFrame), at once.
 * @param {() => void} fn
 * @param {any} win
 */
export function inFrame(fn, win = globalThis) {
  if (typeof win.requestAnimationFrame === 'function') win.requestAnimationFrame(fn);
  else fn();
}

/**
 * Runs `fn` one task after the frame being made now has been drawn: a frame's
 * callback runs before that frame is drawn, and the next frame's comes once it
 * is. Without frames (no requestAnimationFrame), one task later.
 * @param {() => void} fn
 * @param {any} win
 */
export function whenDrawn(fn, win = globalThis) {
  const frame = typeof win.requestAnimationFrame === 'function' ? win.requestAnimationFrame.bind(win) : (f) => f();
  frame(() => frame(() => win.setTimeout(fn, 0)));
}
