// A refused move comes back as the rules engine's reason: short lower-case
// words written for code, not for players. Each one a player can meet is
// shown as the interface's own text, and any other reason of that kind as a
// plain "not now". The server's own sentences (a room's refusals) start with a
// capital and are shown as they come.
import { t, own } from './core.js';

/** The engine's reasons and the `why` text each is shown as. */
export const REFUSAL_WHY = {
  'not your turn': 'turn',
  'first round: draw only': 'round1',
  'you drew this turn': 'drew',
  'camouflaged players cannot attack': 'camo',
  'that player is camouflaged': 'noTarget',
  'field already has a card': 'full',
  'pick an opponent': 'noTarget',
  'pick an opponent with cards in hand': 'noTarget',
  'a Shout makes you target that player': 'noTarget',
  'pick a card from the discard pile': 'noDiscard',
};

/** The engine's reasons shown as a top-level text. */
export const REFUSAL_TEXT = {
  'hand full: play or discard first': 'handFull',
  'a field card can be discarded after 2 of your turns': 'fieldWait',
};

/** The text a player sees for the room socket's `error` text `m`. */
export function refusalText(m) {
  const text = typeof m === 'string' ? m.trim() : '';
  const why = t('why') ?? {};
  if (!text) return own(why, 'other') ?? '';
  const w = own(REFUSAL_WHY, text);
  if (w != null) return own(why, w) ?? text;
  const k = own(REFUSAL_TEXT, text);
  if (k != null) return t(k) ?? text;
  // any other engine reason: words for code, never shown as they are
  return /^[a-z]/.test(text) ? (own(why, 'other') ?? text) : text;
}
