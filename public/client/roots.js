// Overlay roots outside #app: game updates redraw #app and must never
// disturb what lives in these. This module only makes them; each root is
// written by exactly one drawing function, in the module that owns it.

// Appended to the body by mountRoots, in this order: [key, id] and, after
// the row, the drawing function that owns the root.
const ORDER = [
  ['reconnect', 'reconnect'], // showReconnecting (render.js)
  ['emotes', 'emotes-screen'], // renderInv (inventory and avatar editor)
  ['nameAsk', 'name-ask'], // renderNameAsk (name prompt)
  ['whatsNew', 'whats-new'], // the What's new window
  ['signIn', 'sign-in'], // renderSignIn (draws routes.js's signInModal)
  ['settings', 'settings'], // the settings sheet
  ['updateBar', 'update-bar'], // the deploy notice's bar
  ['invites', 'invites'], // renderInvites (party and room invitations)
  ['quitAsk', 'quit-ask'], // the desktop quit question
  ['update', 'update-screen'], // the desktop update screen
  ['tut', 'tut'], // the tutorial layer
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

/**
 * ' settled' when a window matching `sel` is already drawn, else '': a
 * window's entrance plays on its first drawing only, with nothing kept in state.
 */
export function settledIf(sel, doc = globalThis.document) {
  return doc?.querySelector(sel) ? ' settled' : '';
}
