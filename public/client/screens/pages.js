// The menu pages' switch: one row per page, drawn by the title screen at the
// page's path, and the account gate in front of the pages that need a login.
// Apart from routes.js, which every page imports for its chrome.
import { S, t, esc, own } from '../core.js';
import { readLogin } from '../auth.js';
import { pageHead } from '../routes.js';
import { LEGAL, CONTACT, UPDATED } from '../../legal.js';
import { shopSheet } from '../account/shop.js';
import { decksSheet, deckEditor } from '../account/decks.js';
import { questsPage } from '../account/quests.js';
import { friendsSheet } from '../social/friends.js';
import { profileSheet } from '../account/profilepage.js';

/**
 * One row per menu page. `open` pages show to everyone; the others only to a
 * signed-in player, behind the account gate. A page without a row draws nothing.
 * @type {Object<string, {draw: (page: string) => string, open?: boolean}>}
 */
export const PAGE_VIEWS = {
  privacy: { draw: legalPage, open: true },
  terms: { draw: legalPage, open: true },
  inventory: { draw: () => '' }, // the inventory draws itself into its own root
  shop: { draw: () => shopSheet() },
  decks: { draw: () => (S.deckEdit ? deckEditor() : decksSheet()) },
  profile: { draw: () => profileSheet() },
  friends: { draw: () => friendsSheet() },
  quests: { draw: () => questsPage() },
};

/** The HTML of a menu page (drawn by the title screen while no search runs). */
export function pageView(page) {
  const row = own(PAGE_VIEWS, page);
  if (row?.open) return row.draw(page);
  if (S.me) return row ? row.draw(page) : '';
  return accountGate(page);
}

function accountGate(page) {
  let line;
  if (readLogin() && !S.accountDown) line = `<p class="muted">${esc(t('connecting'))}</p>`;
  else if (S.accountDown) line = `<p class="muted">${esc(t('accountDown'))}</p>`;
  else {
    line =
      `<p class="muted">${esc(t('signInFor'))}</p>` +
      `<button class="btn primary" data-act="signIn">${esc(t('signIn'))}</button>`;
  }
  return `<div class="overlay page-view"><div class="sheet small page-gate">${pageHead(t(page) ?? page)}${line}</div></div>`;
}

/** The privacy policy or the terms in the current language (English when it has none). */
export function legalPage(page) {
  const L = own(LEGAL, S.lang) ?? LEGAL.en;
  const doc = own(L, page) ?? own(LEGAL.en, page);
  if (!doc) return '';
  const contact = CONTACT
    ? `<a href="${esc(CONTACT)}" target="_blank" rel="noopener">${esc(L.contactFallback)}</a>`
    : esc(L.contactFallback);
  // escaped first, so only the one placeholder becomes markup
  const para = (p) => `<p>${esc(p).replace('{contact}', contact)}</p>`;
  const other = page === 'privacy' ? 'terms' : 'privacy';
  const otherTitle = own(L, other)?.title ?? t(other);
  const sections = doc.sections
    .map(([head, paras]) => `<section><h3>${esc(head)}</h3>${paras.map(para).join('')}</section>`)
    .join('');
  return (
    '<div class="overlay page-view"><div class="sheet legal-page">' +
    pageHead(doc.title) +
    `<p class="muted small legal-date">${esc(L.updated(own(UPDATED, S.lang) ?? UPDATED.en))}</p>` +
    `<p class="legal-lead">${esc(doc.lead).replace('{contact}', contact)}</p>` +
    sections +
    `<nav class="legal-other"><button class="link-btn" data-act="panel" data-p="${other}">${esc(otherTitle)} →</button></nav>` +
    '</div></div>'
  );
}
