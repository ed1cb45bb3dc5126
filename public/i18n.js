// Interface texts in English and Thai, and the sentences of the game log.
import { CARDS, EVENTS } from './game/engine.js';

export const STR = { en: {}, th: {} };

// Card and event names stay English in both languages.
export function cardName(k) {
  if (Object.hasOwn(CARDS, k)) return CARDS[k].name;
  if (Object.hasOwn(EVENTS, k)) return EVENTS[k].name;
  return k;
}

// ── Game-log sentences ──────────────────────────────────────────────────────

export function logLine(lang, e, n) {
  return String(e && e.k);
}
