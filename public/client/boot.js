// The boot proper, the kept room and its rejoin offer, and the two drawing
// helpers every screen uses: generated faces and the drawn icons.
import { S, store, t, esc, serverUrl, roomCode } from './core.js';
import { COSMETICS, FREE_AVATARS, cosmeticArt } from '../game/cosmetics.js';
import { hooks } from './hooks.js';
import { connect } from './room.js';
import { finishSignIn, routePage } from './auth.js';
import { loadMe } from './api.js';

/**
 * Runs last, once: finish a sign-in (then load the account), fetch the
 * release notes, draw, join the room in the address, else ask about a kept one.
 */
export function boot() {
  finishSignIn()
    .catch(() => {})
    .then(() => loadMe())
    .catch(() => {});
  // Started in its place, before the first draw; a failure stays its own.
  try {
    Promise.resolve(hooks.loadChanges()).catch(() => {});
  } catch {}
  const page = routePage();
  if (page) document.title = (t(page) ?? page) + ' · Tarn Wick';
  hooks.render();
  let joining = false;
  if (S.room) {
    if (S.name) {
      connect();
      joining = true;
    } else {
      // An invite link opened before the player has a name: nothing is joined yet.
      S.joinCode = S.room;
      S.room = null;
      S.ui.panel = 'play';
      hooks.render();
    }
  }
  if (!joining) checkRejoin();
}

// ── The kept room ──────────────────────────────────────────────────────────

/** Remembers the room of a running game, or forgets it for a false value. */
export function keepRoom(room) {
  const v = room ? String(room) : null;
  if (store.get('room') === v) return;
  if (v) store.set('room', v);
  else store.del('room');
}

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
  S.rejoin = { room, solo: ans.solo === true };
  hooks.render();
}

// ── Faces ──────────────────────────────────────────────────────────────────

const INK = '#141c38';

/** 32-bit FNV-1a over the text's code points. */
export function nameHash(name) {
  let h = 2166136261;
  for (const ch of String(name)) {
    h ^= ch.codePointAt(0);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h >>> 0;
}

/** The look of a face: from the free avatar's place when given, else from the name. */
export function faceOf(name, item) {
  const f = typeof item === 'string' ? FREE_AVATARS.indexOf(item) : -1;
  if (f >= 0) return { hue: (f * 137) % 360, eyes: f % 3, mouth: (f + (f >>> 2)) % 3, hat: f % 4 };
  const h = nameHash(name ?? '');
  return { hue: h % 360, eyes: (h >>> 9) % 3, mouth: (h >>> 12) % 3, hat: (h >>> 15) % 4 };
}

const HATS = [
  () => '',
  (hue) => `<path d="M30 30L50 -2L70 30Z" fill="hsl(${(hue + 180) % 360},45%,45%)"/>`,
  () => '<path d="M24 26q-6-16 4-22q2 12 10 16M76 26q6-16-4-22q-2 12-10 16" fill="#efe999"/>',
  () => '<path d="M50 20q-2-14 12-18q-2 14-12 18" fill="#5fbf5a"/>',
];

const EYES = [
  `<circle cx="38" cy="50" r="5" fill="${INK}"/><circle cx="62" cy="50" r="5" fill="${INK}"/>`,
  `<path d="M32 50h12M56 50h12" stroke-width="5" fill="${INK}"/>`,
  `<circle cx="38" cy="50" r="7" fill="#fff"/><circle cx="62" cy="50" r="7" fill="#fff"/>` +
    `<circle cx="39" cy="51" r="3.5" fill="${INK}"/><circle cx="63" cy="51" r="3.5" fill="${INK}"/>`,
];

const MOUTHS = [
  '<path d="M40 64q10 9 20 0" fill="none"/>',
  `<ellipse cx="50" cy="66" rx="5" ry="6" fill="${INK}"/>`,
  '<path d="M41 66h18" fill="none"/>',
];

/** The HTML of a face `size` pixels square: a bought avatar's picture, else a drawn face. */
export function avatar(name, size = 44, item) {
  const px = Number.isFinite(Number(size)) ? Number(size) : 44;
  if (typeof item === 'string' && Object.hasOwn(COSMETICS, item) && COSMETICS[item].type === 'avatar') {
    return `<img class="av av-img" src="${esc(cosmeticArt(item))}" width="${px}" height="${px}" alt="">`;
  }
  const { hue, eyes, mouth, hat } = faceOf(name, item);
  return (
    `<svg class="av" width="${px}" height="${px}" viewBox="0 -6 100 108" aria-hidden="true">` +
    `<g stroke="${INK}" stroke-width="4" stroke-linejoin="round" stroke-linecap="round">` +
    `<path d="M50 4L92 28V72L50 96L8 72V28Z" fill="hsl(${hue},58%,62%)"/>` +
    HATS[hat](hue) +
    EYES[eyes] +
    MOUTHS[mouth] +
    '</g></svg>'
  );
}

// ── Icons ──────────────────────────────────────────────────────────────────

export const DRAWN_ICONS = ['chat', 'gear', 'mute', 'sound', 'leave', 'leaveRed', 'close', 'log'];

/** The HTML of a drawn interface icon; an unknown name draws nothing. */
export function icon(name) {
  if (!DRAWN_ICONS.includes(name)) return '';
  return `<img class="ico" src="ui/icons/${name}.webp" alt="" aria-hidden="true">`;
}
