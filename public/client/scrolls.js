// Where the page's scrollers stand, as their scroll events last said. A redraw
// notes what it would lose before it draws; a scroll position asked of the
// page lays it out at once when anything was written since the last frame (a
// step of the queue, a hit's pieces): on a phone a whole style and layout pass
// in the middle of the task, which the frame then does again.

/** @view @type {WeakMap<Element, {top: number, left: number, end: number}>} each scroller's place at its last scroll */
const PLACES = new WeakMap();
// A scroller never scrolled stands at its start; one that never overflowed is at its end.
const START = Object.freeze({ top: 0, left: 0, end: 0 });

/** Keeps each scroller's place from its scroll events, for the page's life. */
export function watchScrolls(win = globalThis) {
  win.addEventListener?.(
    'scroll',
    (/** @type {Event} */ e) => {
      const el = e.target === win.document ? win.document.scrollingElement : e.target;
      if (el instanceof win.Element) notePlace(el);
    },
    { capture: true, passive: true },
  );
}

/** Notes where `el` stands now. A scroll event comes in the frame after: the page is laid out for it then. */
function notePlace(el) {
  PLACES.set(el, { top: el.scrollTop, left: el.scrollLeft, end: el.scrollHeight - el.clientHeight - el.scrollTop });
}

/**
 * Scrolls `el` to `at.top` and `at.left` (either may be left out) and notes
 * the place at once, with `at.end` when known: a redraw before its scroll
 * event must find it there, not where it was.
 * @param {Element} el @param {{top?: number, left?: number, end?: number}} at
 */
export function scrollElTo(el, at) {
  const was = placeOf(el);
  if (at.top != null) el.scrollTop = at.top;
  if (at.left != null) el.scrollLeft = at.left;
  PLACES.set(el, { top: at.top ?? was.top, left: at.left ?? was.left, end: at.end ?? was.end });
}

/**
 * Where `el` stood at its last scroll event or scroll of ours, asking nothing of the page: its
 * scroll positions and how far it was from its end.
 * @param {Element | null | undefined} el
 */
export function placeOf(el) {
  return (el && PLACES.get(el)) || START;
}
