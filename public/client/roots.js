// Overlay roots outside #app: game updates redraw #app and must never
// disturb what lives in these.

// Appended to the body by mountRoots, in this order.
const ORDER = [
  ['reconnect', 'reconnect'],
  ['emotes', 'emotes-screen'],
  ['nameAsk', 'name-ask'],
  ['whatsNew', 'whats-new'],
  ['signIn', 'sign-in'],
  ['settings', 'settings'],
  ['updateBar', 'update-bar'],
  ['invites', 'invites'],
  ['quitAsk', 'quit-ask'],
  ['update', 'update-screen'],
  ['tut', 'tut'],
];

/** @type {Object<string, HTMLDivElement>} */
export const ROOTS = {};

export function mountRoots(doc = document) {
  for (const [key, id] of ORDER) {
    if (ROOTS[key]) continue;
    const el = doc.createElement('div');
    el.id = id;
    doc.body.appendChild(el);
    ROOTS[key] = el;
  }
  return ROOTS;
}

/** A root made on first use (toast, notes, turnbar, alert, chatbox, support-ask). */
export function rootOnUse(id, doc = document) {
  let el = doc.getElementById(id);
  if (!el) {
    el = doc.createElement('div');
    el.id = id;
    doc.body.appendChild(el);
  }
  return el;
}
