// The calls that go upward: from the connection, the state queue and the
// account state into drawing and presentation, which sit above them and
// import them, and into the owner of a field that a lower module must change
// (the delete box, the friends snapshot, the lesson). Each does nothing until app.js wires the module that provides
// it (setHooks), so the core runs alone. Everything else is imported directly.

const none = () => {};
const settled = () => Promise.resolve();
const nothing = () => Promise.resolve(null);

const DEFAULTS = Object.freeze({
  // drawing (render.js)
  render: none, // (): the screen redrawn from S
  renderLog: none, // (): the live log list redrawn from S.session.latest
  renderSending: none, // (): only the table's `sending` and `down` classes, under an inspect view
  glideHome: none, // (): the view glides back to the own seat
  showReconnecting: none, // (): the reconnect pill redrawn from S.down and S.room
  // match presentation
  animate: settled, // (fresh, g) → promise: the batch played on the current table
  lastHitOut: settled, // () → promise: the last hit's slow motion ended
  effects: none, // (fresh, g): after-effects on the new table
  cutShort: none, // (): the batch playing was cut short by the queue: nothing more of it shows
  dropEffects: none, // (): what the effects left on their layer goes (the room was left)
  interrupted: none, // (g, fresh): red alert when an attack closed an inspect view
  showBubble: none, // (key)
  syncChat: none, // (): the chat menu kept in step with S (the inventory changed what it holds)
  // friends, notices, account
  syncStatus: none,
  loadQuests: none,
  invClose: none,
  invOpen: none,
  connectSocial: none,
  showInvites: none, // (): the invite cards drawn, their expiry planned
  takeInvite: none, // (kind, key): one invite off the friends snapshot (answered here)
  dropExpiredInvites: none, // (now): the invites ended by `now` off the friends snapshot
  renderInv: none,
  pageLeft: none, // (page): what the account pages had open goes as menu page `page` (or the title) shows
  signedOut: none, // (): what the signed-out account had goes: its record, friends, editors and inventory
  closed: none, // (): the general close ran: what folds with it folds (the profile page's delete box)
  renderNameAsk: none,
  askName: none, // (name): the name prompt opened with `name` in its field
  renderSignIn: none,
  renderSettings: none, // (): #settings redrawn from S (closed, the sheet or the handbook)
  loadChanges: settled, // () → promise: the release notes fetched
  // the room visit
  roomLeft: none, // (): the room was left: what a part kept for the visit goes (the lesson)
  // desktop forced update and the code tag
  updateForced: none,
  codeTag: nothing, // () → promise of a fresh code tag
  loadedTag: nothing, // () → promise of the tag taken at load
});

/** @type {{[K in keyof typeof DEFAULTS]: (...a: any[]) => any}} */
export const hooks = Object.seal({ ...DEFAULTS });

/** Replaces hooks by name; a name that is not a hook, or a value that is not a function, throws. */
export function setHooks(fns) {
  for (const k of Object.keys(fns)) {
    if (!Object.hasOwn(DEFAULTS, k)) throw new Error(`setHooks: no hook named ${k}`);
    if (typeof fns[k] !== 'function') throw new Error(`setHooks: ${k} is not a function`);
  }
  Object.assign(hooks, fns);
}

/** The hooks still doing nothing (not wired yet), in table order. */
export function unwiredHooks() {
  return Object.keys(DEFAULTS).filter((k) => hooks[k] === DEFAULTS[k]);
}
