// @ts-check
// What a redraw must not take from the player: the field they type in, and
// the keyboard focus (below). A redraw never takes a field from the player typing in it. The field that
// has the focus is noted before the drawing and found again after it by its
// id: it gets the focus back, and what the player typed and selected stays,
// unless the drawing itself changed the field's text (a form that was just
// sent and emptied, a state that now holds another text).

/**
 * @typedef {object} Held
 * @property {string} id @property {string} tag
 * @property {string} value the live text @property {string} drawn the text the last drawing gave it
 * @property {[number, number, 'forward'|'backward'|'none']|null} sel
 */

/** @param {Element} el */
const editable = (el) =>
  (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) && !el.readOnly && !el.disabled;

/** @param {HTMLInputElement|HTMLTextAreaElement} el @returns {Held['sel']} */
function selectionOf(el) {
  try {
    // types without a selection (range, number) read null or throw
    if (el.selectionStart == null || el.selectionEnd == null) return null;
    return [el.selectionStart, el.selectionEnd, el.selectionDirection ?? 'none'];
  } catch {
    return null;
  }
}

/** The field of `root` the player is in, or null. @param {Element} root @returns {Held|null} */
export function holdField(root) {
  const el = root.ownerDocument.activeElement;
  if (!el || !el.id || !root.contains(el) || !editable(el)) return null;
  const f = /** @type {HTMLInputElement|HTMLTextAreaElement} */ (el);
  return { id: f.id, tag: f.tagName, value: f.value, drawn: f.defaultValue, sel: selectionOf(f) };
}

/** Gives the held field back after a drawing of `root`. @param {Element} root @param {Held|null} held */
export function giveField(root, held) {
  if (!held) return;
  const doc = root.ownerDocument;
  const el = doc.getElementById(held.id);
  if (!el || el.tagName !== held.tag || !root.contains(el) || !editable(el)) return;
  const f = /** @type {HTMLInputElement|HTMLTextAreaElement} */ (el);
  if (f.defaultValue === held.drawn && f.value !== held.value) f.value = held.value;
  if (doc.activeElement !== f) f.focus({ preventScroll: true });
  const s = held.sel;
  if (s && f.value === held.value && (f.selectionStart !== s[0] || f.selectionEnd !== s[1])) {
    try {
      f.setSelectionRange(s[0], s[1], s[2]);
    } catch {}
  }
}

// ── Keyboard focus ─────────────────────────────────────────────────────────
// Keyboard focus across redraws of #app. A sheet that opens takes the focus
// and gives it back to what opened it when it closes; a control that a redraw
// disabled or took away under the focus hands it to the one drawn in its
// place, so the focus never falls to the page's body, and Tab goes round the
// open sheet instead of reaching the table behind it. A menu page is drawn
// whole each time: its layer is new markup but the same page, told by its
// look (the layer's and its sheet's classes and name), not by the element.

/** The data attributes that tell one control from another across drawings. */
const ADDRESS = ['act', 'id', 'key', 'item', 'pid', 'use', 'p', 'z', 'slot', 'tab'];
const CONTROLS = 'button, a[href], input, select, textarea, [tabindex]:not([tabindex="-1"])';

/** @view @type {Array<string|null>} for each open layer, bottom first, the control that opened it */
const openers = [];

/**
 * @typedef {object} HeldFocus
 * @property {Element[]} layers the open sheets' layers before the drawing, bottom first
 * @property {string[]} keys what each of those layers is (see layerKey)
 * @property {string|null} where the focused control's address, when it was in the root
 * @property {Array<string|null>} near the addresses of the controls after it, then of those before it, nearest first
 * @property {number} index its place among the controls of the topmost layer (of the root without one)
 * @property {boolean} shown whether the focus showed itself (`:focus-visible`: a keyboard put it there)
 */

/** @param {Element} el */
function usable(el) {
  if (/** @type {any} */ (el).disabled || el.closest('[hidden], [inert]')) return false;
  // style alone tells, where the browser can say so: asked for boxes right after a
  // redraw, the browser laid out the whole table (60 to 140 ms of a phone's redraw)
  if (typeof el.checkVisibility === 'function') return el.checkVisibility({ visibilityProperty: true });
  return el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
}

/** @param {Element} root */
const controls = (root) => [...root.querySelectorAll(CONTROLS)].filter(usable);

/** The selector that finds control `el` again in a later drawing, or null. @param {Element} el */
function address(el) {
  const h = /** @type {HTMLElement} */ (el);
  if (h.dataset?.act == null) return el.id ? `#${CSS.escape(el.id)}` : null;
  return ADDRESS.filter((k) => h.dataset[k] != null).map((k) => `[data-${k}="${CSS.escape(String(h.dataset[k]))}"]`).join('');
}

/** The open sheets' layers in `root`, bottom first. @param {Element} root */
const openLayers = (root) => [...root.querySelectorAll('.overlay')].filter((o) => o.querySelector('.sheet, [role="dialog"]') != null && usable(o));

/** The topmost open sheet's layer in `root`, or null. @param {Element} root */
export function openLayer(root) {
  return openLayers(root).at(-1) ?? null;
}

/** What a layer shows, the same for the same sheet drawn again. @param {Element} layer */
function layerKey(layer) {
  const sheet = layer.querySelector('.sheet, [role="dialog"]');
  const look = (/** @type {Element|null} */ el) => [...(el?.classList ?? [])].filter((c) => c !== 'settled').sort().join('.');
  return `${look(layer)}|${look(sheet)}|${sheet?.getAttribute('aria-label') ?? ''}`;
}

/** @param {Element|null} el */
const typing = (el) => el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement;

/** @param {HTMLElement|undefined|null} el */
function give(el) {
  el?.focus({ preventScroll: true });
}

/** Notes where the focus is before `root` is drawn. @param {Element} root @returns {HeldFocus} */
export function holdFocus(root) {
  const a = root.ownerDocument.activeElement;
  const inside = a != null && root.contains(a);
  // neighbours disabled now may be enabled by the drawing that takes this one away
  const all = inside ? [...root.querySelectorAll(CONTROLS)] : [];
  const at = all.indexOf(a);
  const near = at < 0 ? [] : [...all.slice(at + 1, at + 4), ...all.slice(Math.max(0, at - 3), at).reverse()].map(address);
  const layers = openLayers(root);
  const index = inside ? controls(layers.at(-1) ?? root).indexOf(a) : -1;
  const shown = a != null && a !== root.ownerDocument.body && a.matches(':focus-visible');
  return { layers, keys: layers.map(layerKey), where: inside ? address(a) : null, near, index, shown };
}

/** @view @type {{root: Element, held: HeldFocus, dropped: HTMLElement | null} | null} a hand-over waiting for the frame being made */
let handing = null;

/**
 * Lets go of a focus nobody sees in `root` before a redraw that hands it on
 * later (giveFocusSoon), and gives the control back then if it is still
 * there. A patch that removes the focused control makes the browser lay out
 * and style the half-patched page on the spot (on a phone, 15 to 100 ms a
 * removal); let go before the first write, that costs nothing. A field the
 * player types in is never let go.
 * @param {Element} root @param {HeldFocus} held
 */
export function dropFocus(root, held) {
  const a = /** @type {HTMLElement | null} */ (root.ownerDocument.activeElement);
  if (handing || held.shown || !a || !root.contains(a) || typing(a) || typeof a.blur !== 'function') return;
  dropped = a;
  a.blur();
}

/** @view @type {HTMLElement | null} the control a redraw let go of, until its hand-over */
let dropped = null;

/**
 * `giveFocus` once the frame being made now has been drawn. Which control
 * can take the focus is a question of style, and asked right after a redraw
 * it makes the browser style the whole redrawn page in the redraw's task (on
 * a phone, 20 to 110 ms on top of it); after the frame it costs nothing. For a
 * focus nobody sees (a tap's, or none): a keyboard's is handed on at once.
 * Redraws before then join the waiting hand-over, which knows where the focus
 * was before the first of them; one handed on at once takes its place.
 * @param {Element} root @param {HeldFocus} held
 */
export function giveFocusSoon(root, held) {
  if (handing) return;
  handing = { root, held, dropped };
  dropped = null;
  const frame = globalThis.requestAnimationFrame;
  if (typeof frame !== 'function') return giveHeld();
  frame(() => setTimeout(giveHeld, 0));
}

function giveHeld() {
  const h = handing;
  handing = null;
  if (!h?.root.isConnected) return;
  // the control let go of takes it back where it still can, unless the player went on meanwhile
  const doc = h.root.ownerDocument;
  const a = doc.activeElement;
  if (h.dropped?.isConnected && (a == null || a === doc.body)) h.dropped.focus({ preventScroll: true });
  giveFocus(h.root, h.held);
}

/** Puts the focus right after `root` was drawn. @param {Element} root @param {HeldFocus} held */
export function giveFocus(root, held) {
  handing = null; // a hand-over now decides what one waiting would have
  const doc = root.ownerDocument;
  const a = doc.activeElement;
  // a focused control that was disabled or hidden keeps the focus only until the browser's next frame
  const lost = a == null || a === doc.body || a === doc.documentElement || !a.isConnected || !usable(a);
  const find = (/** @type {Element} */ scope, /** @type {string|null} */ sel) => {
    if (sel == null) return null;
    const el = scope.querySelector(sel);
    return el && usable(el) ? /** @type {HTMLElement} */ (el) : null;
  };
  const layers = openLayers(root);
  const keys = layers.map(layerKey);
  // how many layers, from the bottom, are the ones that were open before
  let kept = 0;
  while (kept < keys.length && kept < held.keys.length && (layers[kept] === held.layers[kept] || keys[kept] === held.keys[kept])) kept++;
  const top = layers.at(-1) ?? null;
  const scope = top ?? root;
  if (a != null && top?.contains(a)) return;
  if (kept === keys.length && kept < held.keys.length) {
    // a sheet closed: the focus goes back to the control that opened it
    const back = openers[kept] ?? null;
    openers.length = kept;
    const el = lost ? find(scope, back) : null;
    if (el) return give(el);
    if (top) {
      if (lost) give(/** @type {HTMLElement|undefined} */ (controls(top)[0]));
      return;
    }
  } else if (kept < keys.length) {
    // a sheet opened, or another took the place of one: it takes the focus,
    // unless the player types in a field or is in another window
    if (!lost && !(held.where != null && !typing(a))) return;
    // a page in place of a page keeps the control that opened the first
    openers.length = Math.min(openers.length, kept + 1);
    if (kept === held.keys.length) openers[kept] = held.where;
    give(/** @type {HTMLElement|undefined} */ (controls(/** @type {Element} */ (top))[0]));
    return;
  }
  if (!lost || held.where == null) return;
  // the focused control went or was disabled: the same one drawn again, else a neighbour, else the one now in its place
  for (const sel of [held.where, ...held.near]) {
    const el = find(scope, sel);
    if (el) return give(el);
  }
  const list = controls(scope);
  give(/** @type {HTMLElement|undefined} */ (list[Math.min(held.index, list.length - 1)]));
}

/**
 * Tab and Shift+Tab go round the open sheet of `root` while the focus is in
 * `root` (or nowhere): the table behind it is not reached.
 * @param {KeyboardEvent} e @param {Element|null} root
 */
export function tabInSheet(e, root) {
  if (e.key !== 'Tab' || !root) return;
  const doc = root.ownerDocument;
  const a = doc.activeElement;
  if (a != null && a !== doc.body && !root.contains(a)) return;
  const layer = openLayer(root);
  const list = layer ? controls(layer) : [];
  if (!list.length) return;
  const i = a ? list.indexOf(a) : -1;
  // inside the sheet on what is not a control (a list that scrolls): the browser's own order holds
  if (i < 0 && a != null && layer?.contains(a)) return;
  const to = i < 0 ? (e.shiftKey ? list.length - 1 : 0) : e.shiftKey ? (i === 0 ? list.length - 1 : null) : i === list.length - 1 ? 0 : null;
  if (to == null) return;
  e.preventDefault();
  give(/** @type {HTMLElement} */ (list[to]));
}
