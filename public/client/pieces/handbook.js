// The "How to play" handbook: the rules by section and every card by kind,
// each one opening large over the handbook. Settings draws it into its root.
import { S, t, tl, esc } from '../core.js';
import { cardFace } from './cards.js';
import { tutorialButton } from '../routes.js';
import { cardName } from '../../i18n.js';
import { CARDS, EVENTS } from '../../game/engine.js';

function cardButton(k) {
  const name = esc(cardName(k));
  return `<button class="card-btn" data-act="bookZoom" data-key="${esc(k)}" aria-label="${name}"><img class="card-img" src="/cards/${k}.webp" alt="" loading="lazy"></button>`;
}

/** The "How to play" dialog (drawn into the settings root). */
export function handbook() {
  const sections = (t('howSections') ?? [])
    .map(([head, lines]) => `<section><h3>${esc(head)}</h3><ul>${lines.map((l) => `<li>${esc(l)}</li>`).join('')}</ul></section>`)
    .join('');
  const groups = /** @type {[string, string[]][]} */ ([
    ['howOff', Object.keys(CARDS).filter((k) => CARDS[k].type === 'off')],
    ['howDef', Object.keys(CARDS).filter((k) => CARDS[k].type === 'def')],
    ['howUtil', Object.keys(CARDS).filter((k) => CARDS[k].type === 'util')],
    ['howEvent', Object.keys(EVENTS)],
  ])
    .map(([key, keys]) => `<h4>${esc(t(key))}</h4><div class="grid">${keys.map(cardButton).join('')}</div>`)
    .join('');
  const tutorial = S.room ? '' : tutorialButton();
  return (
    '<div class="overlay" data-act="bookClose">' +
    `<div class="sheet book" role="dialog" aria-label="${esc(tl('howTo'))}" data-act="stay">` +
    `<h2>${esc(t('howTo'))}</h2>${sections}` +
    `<section><h3>${esc(t('howCards'))}</h3><p class="muted">${esc(t('howCardsHint'))}</p>${groups}</section>` +
    `<div class="book-foot"><button class="btn primary" data-act="bookClose">${esc(t('close'))}</button>${tutorial}</div>` +
    '</div></div>'
  );
}

/** An enlarged card over the handbook, with its close hint. */
export function bookZoom(k) {
  return `<div class="overlay book-zoom">${cardFace(k, 'zoom')}<p class="close-hint">${esc(t('tapClose'))}</p></div>`;
}
