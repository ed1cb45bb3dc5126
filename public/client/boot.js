// The boot proper and the kept room's rejoin offer.
import { S, store, serverUrl, roomCode, routePage, IS_APP } from './core.js';
import { hooks } from './hooks.js';
import { enterRoom, offerRejoin } from './session.js';
import { setRoom } from './room.js';
import { holdInvite } from './input.js';
import { keepRoom } from './moves.js';
import { finishSignIn } from './auth.js';
import { loadMe } from './api.js';
import { pageTitle, setTitle, needPage } from './routes.js';
import { startUpdate } from './social/deploy.js';


/** Registers /sw.js in a browser on the game's own origin, never in the desktop build; a failure is ignored. */
export function registerWorker() {
  const nav = globalThis.navigator;
  if (IS_APP || !nav?.serviceWorker || !/^https?:$/.test(globalThis.location?.protocol ?? '')) return false;
  try {
    Promise.resolve(nav.serviceWorker.register('/sw.js')).catch(() => {});
  } catch {}
  return true;
}

/**
 * Runs last, once: finish a sign-in (then load the account), fetch the
 * release notes, draw, join the room in the address, else ask about a kept one.
 */
export function boot() {
  // the deploy notice: the stored one drawn at once, then asked and polled
  startUpdate();
  finishSignIn()
    .catch(() => {})
    .then(() => loadMe())
    .catch(() => {});
  // Started in its place, before the first draw; a failure stays its own.
  try {
    Promise.resolve(hooks.loadChanges()).catch(() => {});
  } catch {}
  registerWorker(); // the web build's offline shell; a failure is ignored
  const page = routePage();
  if (page) {
    setTitle(pageTitle(page));
    needPage(page); // a deep link's page comes first, before the warm-up's turn
  }
  hooks.render();
  let joining = false;
  if (S.room) {
    if (S.name) {
      enterRoom(S.room, { address: false });
      joining = true;
    } else {
      // An invite link opened before the player has a name: nothing is joined yet.
      holdInvite(S.room);
      setRoom(null);
      hooks.render();
    }
  }
  if (!joining) checkRejoin();
}

// ── The kept room ──────────────────────────────────────────────────────────

/** Asks whether the kept room still runs and, if so, offers it back. */
export async function checkRejoin() {
  const kept = store.get('room');
  if (kept == null || S.room || S.tut) return;
  const room = roomCode(kept);
  if (room !== kept) {
    store.del('room');
    return;
  }
  let ans;
  try {
    // A plain-text body keeps this a simple request: no preflight across origins.
    const r = await fetch(serverUrl('/seated/' + room), {
      method: 'POST',
      body: JSON.stringify({ token: S.token }),
    });
    if (!r.ok) return;
    ans = await r.json();
  } catch {
    return;
  }
  if (!ans || typeof ans !== 'object') return;
  if (ans.alive === false) {
    keepRoom(null);
    return;
  }
  if (ans.alive !== true || S.room) return;
  offerRejoin(room, ans.solo === true);
  hooks.render();
}
