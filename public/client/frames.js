// Work that waits until the page's current frame is on the glass.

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
