// Page paths and the chrome every page shares. Outside a game the address
// decides what shows: the title screen at `/`, each menu page at its own
// path; inside a game the address stays `/?room=<code>` and Back never
// leaves it. The menu pages themselves are rows of PAGE_VIEWS (screens/pages.js).
import { S, t, tl, tt, esc, own, IS_APP, routePage } from './core.js';
import { clearView } from './view.js';
import { PAGES, PAGE_PARTS } from './pagelist.js';
import { hooks } from './hooks.js';
import { toast } from './notices.js';
import { socialSend } from './protocol.js';
import { readLogin } from './auth.js';
import { icon, scatter, discordMark } from './faces.js';
import { settledIf } from './roots.js';
import { need } from './parts.js';
import { plainText } from './thai.js';


const PRODUCT = 'Tarn Wick';

/** The document title of a page: its title text and the product, or the product alone. */
export function pageTitle(page) {
  // a title never wraps: it carries none of the marks that set where Thai lines break
  return page ? `${plainText(t(page) ?? page)} · ${PRODUCT}` : PRODUCT;
}

/** The document title, written only when it changes. */
export function setTitle(text) {
  if (globalThis.document && globalThis.document.title !== text) globalThis.document.title = text;
}

// ── Moving between pages ───────────────────────────────────────────────────

/** Opens a menu page, or the title screen for an empty one, as a new history step. */
export function go(page) {
  const p = page && PAGES.includes(page) ? page : '';
  S.navDepth = (S.navDepth || 0) + 1;
  globalThis.history.pushState(null, '', '/' + p);
  applyRoute();
}

/** Shows what the current address names. */
export function applyRoute() {
  const page = routePage();
  clearView();
  if (S.inv && page !== 'inventory') hooks.invClose(); // saves and closes
  hooks.pageLeft(page); // the editors close without saving
  if (page === 'inventory' && S.me && !S.inv) hooks.invOpen();
  if (page === 'friends') socialSend({ t: 'refresh' });
  setTitle(pageTitle(page));
  needPage(page);
  hooks.render();
}

/** Asks for the part that draws `page`, if one does; the page shows a loading note until it is there. */
export function needPage(page) {
  const name = own(PAGE_PARTS, page);
  // a failed load leaves the note and says so; the next visit to the page tries again
  if (name != null) need(name).catch(() => toast(t('loadFailed')));
}

/** The browser's Back and Forward: never out of a game; else one step and the route. */
export function onPopState() {
  if (S.room) {
    globalThis.history.pushState(null, '', '/?room=' + S.room);
    setTitle(PRODUCT);
    return;
  }
  S.navDepth = Math.max(0, (S.navDepth || 0) - 1);
  applyRoute();
}

let listening = false;

/** The history listener, for the life of the page (app.js). */
export function startRoutes() {
  if (listening) return;
  listening = true;
  globalThis.addEventListener('popstate', onPopState);
}

/**
 * A menu page's Back: with steps to undo, back through the history; on a legal
 * page of the web build, `/` loaded afresh (the server decides what a visitor
 * may see there); otherwise the title screen in place.
 */
export function pageBack() {
  if (S.navDepth > 0) {
    globalThis.history.back();
    return;
  }
  const page = routePage();
  if ((page === 'privacy' || page === 'terms') && !IS_APP) {
    globalThis.location.assign('/');
    return;
  }
  globalThis.history.replaceState(null, '', '/');
  applyRoute();
}

/** The named actions of this module (merged into ACT by input.js). */
export const ACTS = {
  pageBack: () => pageBack(),
};

// ── Chrome ─────────────────────────────────────────────────────────────────

/** A menu page's header: the title (with a sticker spray when `stickers` is not empty), the badge, Back. */
export function pageHead(title, badge = '', stickers = []) {
  const spray = stickers && stickers.length ? scatter(title) : '';
  return (
    '<header class="screen-head">' +
    `<div class="page-title"><h2>${esc(title)}</h2>${spray}</div>` +
    `<div class="page-tools">${badge}${backButton()}</div>` +
    '</header>'
  );
}

export function backButton() {
  return (
    '<button class="btn ghost small page-back" data-act="pageBack">' +
    '<img class="back-arrow" src="/ui/arrow.webp" width="14" height="16" alt="">' +
    `${esc(t('pageBack'))}</button>`
  );
}

export function topButtons() {
  return `<span class="icon-pair">${soundToggle()}${settingsButton()}</span>`;
}

export function soundToggle() {
  const label = esc(tl(S.muted ? 'soundOff' : 'soundOn'));
  return (
    `<button class="icon" data-act="mute" aria-pressed="${!S.muted}" title="${label}" aria-label="${label}">` +
    `${icon(S.muted ? 'mute' : 'sound')}</button>`
  );
}

export function settingsButton() {
  const label = esc(tl('settings'));
  return `<button class="icon" data-act="settings" title="${label}" aria-label="${label}">${icon('gear')}</button>`;
}

/** The Tutorial button (the title's, the play menu's, the handbook's); it shows it is working while the tutorial is on its way. */
export function tutorialButton(cls = 'btn ghost') {
  const busy = S.tutWait ? ' aria-busy="true"' : '';
  const spin = S.tutWait ? '<span class="spinner" aria-hidden="true"></span>' : '';
  return `<button class="${cls}" data-act="tutorial"${busy}>${spin}${esc(tt('tutorial'))}</button>`;
}

export function langToggle() {
  const b = (l, text) =>
    `<button class="${S.lang === l ? 'on' : ''}" data-act="lang" data-l="${l}" aria-pressed="${S.lang === l}">${text}</button>`;
  return `<div class="lang" role="group" aria-label="${esc(tl('setLang'))}">${b('en', 'EN')}${b('th', 'TH')}</div>`;
}

// The services' own marks, inline: the desktop page policy allows images only from the page and data:.
const GOOGLE_MARK =
  '<svg width="30" height="30" viewBox="0 0 48 48" aria-hidden="true">' +
  '<path fill="#EA4335" d="M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 13.22l7.98 6.19C12.43 13.72 17.74 9.5 24 9.5z"/>' +
  '<path fill="#4285F4" d="M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 6c4.51-4.18 7.09-10.36 7.09-17.65z"/>' +
  '<path fill="#FBBC05" d="M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 16.46 0 20.12 0 24c0 3.88.92 7.54 2.56 10.78l7.97-6.19z"/>' +
  '<path fill="#34A853" d="M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 6.19C6.51 42.62 14.62 48 24 48z"/>' +
  '</svg>';

/** The sign-in window, for its own root while a sign-in is asked for and nobody is signed in (else empty). */
export function signInModal() {
  const ask = S.signInAsk;
  if (!ask || S.me) return '';
  const settled = settledIf('#sign-in .signin-wrap');
  const tile = (p, name, mark) =>
    `<button class="signin-tile ${p}" data-act="signInWith" data-p="${p}">${mark}<span>${name}</span></button>`;
  return (
    `<div class="overlay signin-wrap${settled}" data-act="signInNo">` +
    `<div class="sheet signin-ask" role="dialog" aria-label="${esc(tl('signInTitle'))}" data-act="stay">` +
    `<button class="icon signin-x" data-act="signInNo" aria-label="${esc(tl('close'))}">${icon('close')}</button>` +
    `<h2>${esc(t('signInTitle'))}</h2>` +
    `<div class="signin-tiles">${tile('google', 'Google', GOOGLE_MARK)}${tile('discord', 'Discord', discordMark(34, 26, '#fff'))}</div>` +
    `<p class="muted small">${esc(t('signInWhy'))}</p>` +
    '</div></div>'
  );
}
