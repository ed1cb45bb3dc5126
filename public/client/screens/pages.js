// The menu pages' switch: one row per page, drawn by the title screen at the
// page's path, and the account gate in front of the pages that need a login.
// Apart from routes.js, which every page imports for its chrome.
import { S, t, esc, own, drawnText } from '../core.js';
import { readLogin } from '../auth.js';
import { pageHead } from '../routes.js';
import { LEGAL, CONTACT, UPDATED } from '../../legal.js';
import { PAGE_PARTS } from '../pagelist.js';
import { part } from '../parts.js';
import { thaiPieces, plainText } from '../thai.js';

/**
 * One row per menu page. `open` pages show to everyone; the others only to a
 * signed-in player, behind the account gate. A page drawn by a part loaded on
 * first need (`PAGE_PARTS`) gets what the part gave, and shows a loading note
 * until it is there. A page without a row draws nothing.
 * @type {Object<string, {draw: (page: string, given?: any) => string, open?: boolean}>}
 */
export const PAGE_VIEWS = {
  privacy: { draw: legalPage, open: true },
  terms: { draw: legalPage, open: true },
  inventory: { draw: () => '' }, // the inventory draws itself into its own root
  shop: { draw: (_, pages) => pages.shop.shopSheet() },
  decks: { draw: (_, pages) => (S.deckEdit ? pages.decks.deckEditor() : pages.decks.decksSheet()) },
  profile: { draw: (_, pages) => pages.profile.profileSheet() },
  friends: { draw: (_, pages) => pages.friends.friendsSheet() },
  quests: { draw: (_, pages) => pages.quests.questsPage() },
};

/** The HTML of a menu page (drawn by the title screen while no search runs). */
export function pageView(page) {
  const row = own(PAGE_VIEWS, page);
  if (row?.open) return row.draw(page);
  if (!S.me) return accountGate(page);
  if (!row) return '';
  const name = own(PAGE_PARTS, page);
  if (name == null) return row.draw(page);
  const given = part(name);
  return given == null ? pageLoading(page) : row.draw(page, given);
}

/** A page whose part is still on its way: its header and a loading note. */
function pageLoading(page) {
  return (
    `<div class="overlay page-view"><div class="sheet small page-gate">${pageHead(t(page) ?? page)}` +
    `<p class="muted" data-loading>${esc(t('loading'))}</p></div></div>`
  );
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
  const L = drawnText(own(LEGAL, S.lang) ?? LEGAL.en);
  const doc = own(L, page) ?? own(LEGAL.en, page);
  if (!doc) return '';
  const contact = (words) => (CONTACT ? `<a href="${esc(CONTACT)}" target="_blank" rel="noopener">${esc(words)}</a>` : esc(words));
  // the pieces are escaped, so only the contact words become markup; in Thai the
  // sentence around them is set as one, so its seams break between words too
  const withContact = (p) => {
    const at = p.indexOf('{contact}');
    if (at < 0) return esc(p);
    const parts = [p.slice(0, at), L.contactFallback, p.slice(at + '{contact}'.length)];
    const [a, words, b] = S.lang === 'th' ? thaiPieces(parts.map(plainText)) : parts;
    return esc(a) + contact(words) + esc(b);
  };
  const para = (p) => `<p>${withContact(p)}</p>`;
  const other = page === 'privacy' ? 'terms' : 'privacy';
  const otherTitle = own(L, other)?.title ?? t(other);
  const sections = doc.sections
    .map(([head, paras]) => `<section><h3>${esc(head)}</h3>${paras.map(para).join('')}</section>`)
    .join('');
  return (
    '<div class="overlay page-view"><div class="sheet legal-page">' +
    pageHead(doc.title) +
    `<p class="muted small legal-date">${esc(L.updated(own(UPDATED, S.lang) ?? UPDATED.en))}</p>` +
    `<p class="legal-lead">${withContact(doc.lead)}</p>` +
    sections +
    `<nav class="legal-other"><button class="link-btn" data-act="panel" data-p="${other}">${esc(otherTitle)} →</button></nav>` +
    '</div></div>'
  );
}
