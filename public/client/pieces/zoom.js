// The enlarged card over any screen (the title's pages, the lobby, the vote,
// the table) and the close hint under it and the dialogs.
import { S, t, esc, own, routePage } from '../core.js';
import { CARDS } from '../../game/engine.js';
import { cardFace } from './cards.js';

export function closeHint() {
  return `<p class="close-hint">${esc(t('tapClose'))}</p>`;
}

/**
 * The zoomed card, over the table and every menu page, the lobby and the vote.
 * On the deck page a signed-in player's paid card they do not own shows `locked`.
 */
export function zoomView() {
  const k = S.ui.zoom;
  if (typeof k !== 'string') return '';
  const owned = Array.isArray(S.me?.owned) ? S.me.owned : [];
  const locked = S.me != null && routePage() === 'decks' && own(CARDS, k)?.paid === true && !owned.includes(k);
  return `<div class="overlay" data-act="close">${cardFace(k, locked ? 'zoom locked' : 'zoom')}${closeHint()}</div>`;
}
