// The account corner of the title screen (friends, balance, the player's
// face), the balance pill, and the support window. The support window lives
// in its own root, so Escape (first in the chain) and the backdrop close it
// whatever else is open.
import { S, t, tl, esc } from '../core.js';
import { avatar, crystal } from '../faces.js';
import { rootOnUse } from '../roots.js';
import { accountName } from './profile.js';
import { friendsButton } from '../social/friends.js';
import { SUPPORT } from '../../legal.js';

/** Only a web address may become the support link. */
const webLink = (link) => typeof link === 'string' && /^https?:\/\//i.test(link);

/** The balance: the crystal and the amount; with a support link, a button that opens the support window. */
export function coinsPill(n = S.me?.coins, link = SUPPORT) {
  const amount = Number.isFinite(Number(n)) && Number(n) > 0 ? Math.floor(Number(n)) : 0;
  const inner = `${crystal()}<span>${amount}</span>`;
  if (!webLink(link)) return `<span class="pill coins-pill">${inner}</span>`;
  const label = esc(tl('supportCreator'));
  return `<button class="coins-pill" data-act="support" title="${label}" aria-label="${amount} · ${label}">${inner}</button>`;
}

/** The small support button: a heart and "Support the creator"; nothing without a support link. */
export function supportButton(link = SUPPORT) {
  if (!webLink(link)) return '';
  return `<button class="btn small support-btn" data-act="support"><span class="heart" aria-hidden="true">♥</span> ${esc(t('supportCreator'))}</button>`;
}

/** The title screen's account corner. */
export function accountBar() {
  if (S.me) {
    const eq = typeof S.me.equipped?.avatar === 'string' ? S.me.equipped.avatar : undefined;
    const label = esc(tl('profile'));
    return (
      '<div class="account">' +
      friendsButton() +
      coinsPill(S.me.coins) +
      `<button class="avatar-btn" data-act="panel" data-p="profile" title="${label}" aria-label="${label}">${avatar(accountName(), 40, eq)}</button>` +
      '</div>'
    );
  }
  if (S.accountDown) return `<div class="account"><p class="muted small account-down">${esc(t('accountDown'))}</p></div>`;
  return `<div class="account"><button class="btn signin" data-act="signIn">${esc(t('signIn'))}</button></div>`;
}

// ── The support window ─────────────────────────────────────────────────────

/** The support window's root, drawn from `S.supportAsk` (made on first use). */
export function renderSupport() {
  const link = S.supportAsk;
  const doc = globalThis.document;
  if (!doc) return;
  if (link == null) {
    const root = doc.getElementById('support-ask');
    if (root?.firstChild) root.innerHTML = '';
    return;
  }
  rootOnUse('support-ask').innerHTML =
    '<div class="overlay support-wrap" data-act="supportClose">' +
    '<div class="sheet support-sheet" role="dialog" aria-modal="true" aria-labelledby="support-title" data-act="stay">' +
    `<h2 id="support-title"><span class="heart" aria-hidden="true">♥</span> ${esc(t('supportTitle'))}</h2>` +
    `<p>${esc(t('supportBody'))}</p>` +
    `<a class="btn primary support-go" href="${esc(link)}" target="_blank" rel="noopener">${esc(t('supportGo'))}</a>` +
    `<p class="muted small">${esc(t('supportNote'))}</p>` +
    `<button class="btn ghost support-close" data-act="supportClose">${esc(t('close'))}</button>` +
    '</div></div>';
}

/** Opens the support window; nothing without a support link or while it is open. Answers whether it opened. */
export function openSupport(link = SUPPORT) {
  if (!webLink(link) || S.supportAsk != null) return false;
  S.supportAsk = link;
  renderSupport();
  /** @type {HTMLElement|null} */ (globalThis.document?.querySelector('#support-ask .support-go'))?.focus();
  return true;
}

/** Whether the support window is open. */
export const supportOpen = () => S.supportAsk != null;

/** The named actions of this module (merged into ACT by input.js). */
export const ACTS = {
  support: () => {
    openSupport();
  },
  supportClose: () => {
    S.supportAsk = null;
    renderSupport();
  },
};
