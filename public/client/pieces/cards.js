// Card faces drawn as text-free art with live text in the player's language.
import { thaiLines } from '../thai.js';
import { S, t, esc } from '../core.js';
import { CARD_TEXT } from '../../cardtext.js';
import { cardName } from '../../i18n.js';
import { CARDS, EVENTS } from '../../game/engine.js';

// ── Card faces ─────────────────────────────────────────────────────────────

export const CARD_TYPE_KEY = { off: 'howOff', def: 'howDef', util: 'howUtil' };
const FIT_CHARS = 17; // a longer name shrinks to fit the banner
// Thai marks drawn above or below a letter take no width of their own.
const ZERO_WIDTH_TH = /[\u0E31\u0E34-\u0E3A\u0E47-\u0E4E]/gu;

/** The name's `--fit`: min(1, 17 ÷ its width in characters), two decimals. */
export function fitOf(name) {
  const n = [...String(name).replace(ZERO_WIDTH_TH, '')].length;
  return Math.min(1, FIT_CHARS / Math.max(1, n)).toFixed(2);
}

/** The HTML of card `k`: its art with live texts, or its printed picture when it has no texts. */
export function cardFace(k, cls = '', decor = false) {
  const isCard = Object.hasOwn(CARDS, k);
  const isEvent = !isCard && Object.hasOwn(EVENTS, k);
  const row = (isCard || isEvent) && k in CARD_TEXT ? CARD_TEXT[k] : null;
  const label = decor ? ' aria-hidden="true"' : ` role="img" aria-label="${esc(cardName(k))}"`;
  if (!row) {
    const src = isCard || isEvent ? `/cards/${k}.webp` : '/cards/back.webp';
    const alt = decor ? ' alt="" aria-hidden="true"' : ` alt="${esc(cardName(k))}"`;
    return `<img class="${esc(cls)}" src="${src}"${alt}>`;
  }
  const th = S.lang === 'th';
  const [nameTh, ruleEn, ruleTh, storyEn, storyTh] = row;
  const name = th ? thaiLines(nameTh) : cardName(k);
  const rule = th ? thaiLines(ruleTh) : ruleEn;
  const story = th ? thaiLines(storyTh) : storyEn;
  const c = isCard ? CARDS[k] : null;
  let types = isEvent
    ? `<span class="cf-type event">${esc(t('cardEvent'))}</span>`
    : `<span class="cf-type">${esc(t(CARD_TYPE_KEY[c.type]) ?? '')}</span>`;
  if (c && c.type === 'off' && c.field) types += `<span class="cf-type second">${esc(t('howDef'))}</span>`;
  return (
    `<div class="cardface${cls ? ' ' + esc(cls) : ''}"${label}>` +
    `<img src="/cards/art/${k}.webp" alt="" draggable="false">` +
    types +
    `<b class="cf-name" style="--fit:${fitOf(th ? nameTh : name)}">${esc(name)}</b>` +
    (k === 'null' ? `<p class="cf-null">[${esc(rule)}]</p>` : '') +
    `<p class="cf-story">${esc(t('cardStory'))} ${esc(story)}</p>` +
    `<p class="cf-rule">${esc(rule)}</p>` +
    '</div>'
  );
}

/** The showcase card keys of a player card or an account record, known cards only. */
export function showcaseOf(c) {
  const list = Array.isArray(c?.equipped?.showcase) ? c.equipped.showcase : Array.isArray(c?.showcase) ? c.showcase : [];
  return list.filter((k) => typeof k === 'string' && Object.hasOwn(CARDS, k));
}
