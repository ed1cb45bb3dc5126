// What the table, its dialogs and the lobby say of a seat: its team's name and
// the card back it shows. Below the screens, so they need not import each other.
import { S, t, own } from '../core.js';
import { COSMETICS, cosmeticArt } from '../../game/cosmetics.js';

export const TEAM_NAMES = ['teamRed', 'teamBlue', 'teamGreen'];
export const BACK = '/cards/back.webp';

export function teamName(team) {
  return t(TEAM_NAMES[team] ?? 'teamRed');
}

/** The seat info of player `pid` in the applied room state. */
export function info(pid) {
  return S.msg?.table?.[pid] ?? null;
}

/** The card back seat `pid` shows: its chosen back, or the plain one. */
export function backOf(pid) {
  const b = info(pid)?.card?.back;
  return typeof b === 'string' && own(COSMETICS, b)?.type === 'back' ? cosmeticArt(b) : BACK;
}
