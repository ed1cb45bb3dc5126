// The calls the connection and the state queue make into drawing, effects,
// sounds, notices and account features. Each does nothing until the module
// that provides it is wired in by app.js (setHooks), so the core runs alone.

const none = () => {};
const settled = () => Promise.resolve();
const nothing = () => Promise.resolve(null);

export const hooks = {
  // match presentation
  animate: settled, // (fresh, g) → promise: the batch played on the current table
  lastHitOut: settled, // () → promise: the last hit's slow motion ended
  effects: none, // (fresh, g): after-effects on the new table
  interrupted: none, // (g, fresh): red alert when an attack closed an inspect view
  turnBanner: none, // (text, mine)
  render: none, // (): the screen redrawn from S
  showBubble: none, // (key)
  // friends, kept room, notices, account
  syncStatus: none,
  keepRoom: none, // (room | false)
  toast: none, // (text)
  updateBlocked: none,
  loadQuests: none,
  invClose: none,
  // account: sign-in, the account load and sign-out call these
  connectSocial: none,
  renderInvites: none,
  renderInv: none,
  invOpen: none,
  guestName: none, // (): a fresh guest name when none is stored
  renderNameAsk: none,
  renderSignIn: none,
  loadChanges: settled, // () → promise: the release notes fetched
  loginToken: nothing, // () → promise of an access token or null
  // desktop forced update and the code tag
  updateForced: none,
  codeTag: nothing, // () → promise of a fresh code tag
  loadedTag: nothing, // () → promise of the tag taken at load
};

/** Replaces hooks by name; names that are not hooks are ignored. */
export function setHooks(fns) {
  for (const k of Object.keys(fns)) {
    if (Object.hasOwn(hooks, k) && typeof fns[k] === 'function') hooks[k] = fns[k];
  }
}
