// @ts-check
// A redraw never takes a field from the player typing in it. The field that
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
