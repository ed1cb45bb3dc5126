// What's new: the release notes of changes.json in their own overlay root,
// opened once by themselves after an update and any time from the title
// screen's megaphone. Also the sign-in window's root, drawn the same way.
import { S, t, tl, esc, own, store, routePage, drawnText } from '../core.js';
import { hooks } from '../hooks.js';
import { getChanges, keepChanges } from '../api.js';
import { ROOTS, settledIf } from '../roots.js';
import { signInModal } from '../routes.js';
import { signInWith } from '../auth.js';
import { closeSettings } from './settings.js';

const releases = () => (Array.isArray(S.changes?.releases) ? S.changes.releases.filter((r) => r && typeof r === 'object') : []);
const lines = (r, lang) => (Array.isArray(own(r, lang)) ? own(r, lang).filter((x) => typeof x === 'string') : []);

/** The releases with at least one English line, newest first. */
export function noted() {
  return releases().filter((r) => lines(r, 'en').length > 0);
}

/** Fetches the release file once at boot; a first visit only remembers the newest version. */
export async function loadChanges() {
  const file = await getChanges();
  if (!file || typeof file !== 'object' || !Array.isArray(file.releases)) return;
  keepChanges(file);
  const top = noted()[0];
  if (!top) return;
  const v = String(top.v);
  const seen = store.get('seenVersion');
  if (seen == null) store.set('seenVersion', v);
  else if (seen !== v && !S.room && !S.tut && !['privacy', 'terms'].includes(routePage())) {
    S.whatsNew = {};
    renderWhatsNew();
  }
  if (!S.room) hooks.render();
}

/** A release's day at 12:00 UTC as day, short month and year. */
export function releaseDate(iso, lang = S.lang) {
  const d = new Date(`${iso}T12:00:00Z`);
  if (Number.isNaN(d.getTime())) return '';
  return d.toLocaleDateString(lang === 'th' ? 'th-TH' : 'en-GB', { day: 'numeric', month: 'short', year: 'numeric', timeZone: 'UTC' });
}

/** The title screen's megaphone (when the file has any release). */
export function whatsNewButton() {
  const top = releases()[0];
  if (!top) return '';
  const label = `${tl('whatsNew')} · ${tl('versionN', top.v)}`;
  return (
    `<button class="icon round whatsnew-btn" data-act="whatsNewOpen" title="${esc(label)}" aria-label="${esc(label)}">` +
    '<img src="/ui/icons/megaphone.webp" alt="" aria-hidden="true"></button>'
  );
}

function list(r) {
  const mine = lines(r, S.lang);
  const use = mine.length ? mine : lines(r, 'en');
  return `<ul class="wn-list">${use.map((l) => `<li>${esc(drawnText(l))}</li>`).join('')}</ul>`;
}

/** The What's new window, while open and while there is a noted release. */
export function whatsNewModal() {
  const w = S.whatsNew;
  const all = noted();
  if (!w || !all.length) return '';
  const settled = settledIf('#whats-new .wn-wrap');
  const [top, ...older] = all;
  let more = '';
  let link = '';
  if (older.length && w.all) {
    more = older
      .map(
        (r) =>
          `<section class="wn-old"><h3>${esc(t('versionN', r.v))} ` +
          `<small class="wn-date">${esc(releaseDate(String(r.date)))}</small></h3>${list(r)}</section>`,
      )
      .join('');
  } else if (older.length) {
    link = `<button class="link-btn wn-more" data-act="whatsNewAll">${esc(t('earlierUpdates'))} ›</button>`;
  }
  return (
    `<div class="overlay wn-wrap${settled}" data-act="whatsNewClose">` +
    `<div class="sheet wn-ask" role="dialog" aria-label="${esc(tl('whatsNew'))}" data-act="stay">` +
    `<header class="wn-head"><h2>${esc(t('whatsNew'))}</h2><span class="wn-tag">${esc(t('versionN', top.v))}</span></header>` +
    `<div class="wn-body">${list(top)}${more}</div>` +
    link +
    `<button class="btn primary wn-ok" data-act="whatsNewClose">${esc(t('gotIt'))}</button>` +
    '</div></div>'
  );
}

/** The What's new root's one drawing function. */
export function renderWhatsNew() {
  const root = ROOTS.whatsNew;
  if (!root) return;
  const html = whatsNewModal();
  if (root.innerHTML !== html || !html) root.innerHTML = html;
}

/** The sign-in root's one drawing function. */
export function renderSignIn() {
  const root = ROOTS.signIn;
  if (!root) return;
  root.innerHTML = signInModal();
}

export const ACTS = {
  whatsNewOpen: () => {
    S.whatsNew = {};
    renderWhatsNew();
  },
  whatsNewAll: () => {
    if (!S.whatsNew) return;
    S.whatsNew.all = true;
    renderWhatsNew();
    ROOTS.whatsNew?.querySelector('.wn-old')?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  },
  whatsNewClose: () => {
    const top = noted()[0];
    if (top) store.set('seenVersion', String(top.v));
    S.whatsNew = null;
    renderWhatsNew();
    if (!S.room) hooks.render();
  },
  signIn: () => {
    closeSettings();
    S.signInAsk = {};
    hooks.renderSettings();
    renderSignIn();
    hooks.render();
  },
  signInNo: () => {
    S.signInAsk = null;
    renderSignIn();
  },
  signInWith: async (el) => {
    if (await signInWith(el.dataset.p ?? '')) return;
    S.signInAsk = null;
    renderSignIn();
  },
};
