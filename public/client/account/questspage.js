// The Quests page: the weekly track board and the achievements, worked out
// here from the account record. Loaded with the menu pages on first need; the
// record, the daily window and the claims stay in quests.js.
import { S, t, tl, esc, own } from '../core.js';
import { hooks } from '../hooks.js';
import { pageHead, go } from '../routes.js';
import { crystal } from '../faces.js';
import { ACHIEVEMENTS } from '../../game/achievements.js';
import { COSMETICS } from '../../game/cosmetics.js';
import { achPic } from '../pieces/awardart.js';
import { steps, stepAt, tickImg, questsReady, claim, resetsText, stepName, trackCols } from './quests.js';

function stepTile(s, i, last) {
  const at = stepAt();
  const pay = `<span class="step-pay">${crystal('ico')}${esc(s.pay)}</span>`;
  const name = `<span class="step-name">${esc(stepName(s, i, last + 1))}</span>`;
  const big = i === last ? ' big' : '';
  if (i < at && s.claimed) {
    return `<li class="step done${big}" data-i="${i}">${name}${pay}${tickImg.replace('class="ico tick"', 'class="ico tick badge"')}<span class="sr-only">${esc(t('questDone'))}</span></li>`;
  }
  if (i < at) {
    return (
      `<li class="step ready${big}" data-i="${i}"><button class="btn primary" data-act="questClaim" data-step="${i}"${S.claiming ? ' disabled' : ''}>` +
      `${name}<span class="step-claim">${esc(t('claimN', ''))}${crystal('ico')}${esc(s.pay)}</span></button></li>`
    );
  }
  if (i === at) {
    const n = Math.max(0, Number(S.quests.track.n) || 0);
    const pct = Math.min(100, Math.round((n / s.at) * 100));
    return (
      `<li class="step now${big}" data-i="${i}" aria-current="step">${name}` +
      `<span class="q-bar"><i style="--p:${pct / 100}"></i></span><span class="step-n">${n}/${esc(s.at)}</span>${pay}</li>`
    );
  }
  return `<li class="step locked${big}" data-i="${i}">${name}${pay}</li>`;
}

/** The row layout of the track: indices per row, odd rows reversed. */
export function snakeRows(count, cols) {
  const rows = [];
  for (let r = 0; r * cols < count; r++) {
    const idx = [];
    for (let i = r * cols; i < Math.min(count, r * cols + cols); i++) idx.push(i);
    rows.push(r % 2 ? idx.reverse() : idx);
  }
  return rows;
}

/** The weekly track board. */
export function trackBoard() {
  const list = steps();
  if (!list.length) return '';
  const at = stepAt();
  const cols = trackCols();
  const last = list.length - 1;
  const head = at > last ? t('trackDone') : t('stepOf', Math.min(at + 1, list.length), list.length);
  const ends = Number(S.quests.track.ends) || 0;
  let rows = '';
  snakeRows(list.length, cols).forEach((idx, r) => {
    let row = '';
    idx.forEach((i, j) => {
      if (j > 0) row += `<li class="step-link${Math.min(i, idx[j - 1]) < at ? ' on' : ''}" aria-hidden="true"></li>`;
      row += stepTile(list[i], i, last);
    });
    const rowLast = Math.max(...idx);
    const bend =
      rowLast < last
        ? `<li class="step-turn ${r % 2 ? 'at-start' : 'at-end'}${rowLast < at ? ' on' : ''}" aria-hidden="true"></li>`
        : '';
    rows += row + bend;
  });
  return (
    '<section class="track-wrap">' +
    `<header class="board-head track-head"><h3>${esc(t('weeklyTrack'))} <small>${esc(head)}</small></h3>` +
    `<span class="pill resets">${esc(resetsText(ends))}</span></header>` +
    `<ol class="track" style="--cols:${cols}">${rows}</ol>` +
    `<p class="q-note">${esc(t('questsNote'))}</p></section>`
  );
}

// ── Achievements ───────────────────────────────────────────────────────────

/** The achievement rows over an account: done first, then by progress, then table order. */
export function achievements(me) {
  const rec = me && typeof me === 'object' ? me : {};
  const names = t('ach');
  const rows = ACHIEVEMENTS.map((row, i) => {
    const [id, progress, goal] = /** @type {[string, (me: any) => any, number, string]} */ (row);
    const v = progress(rec);
    const n = typeof v === 'number' && Number.isFinite(v) ? v : 0;
    const pair = names && typeof names === 'object' ? own(names, id) : null;
    return { id, n, goal, name: pair?.[0] ?? id, how: pair?.[1] ?? '', done: n >= goal, i };
  });
  const frac = (a) => Math.min(1, a.n / a.goal);
  return rows.sort((a, b) => Number(b.done) - Number(a.done) || frac(b) - frac(a) || a.i - b.i);
}

/** The cosmetic an achievement rewards, or null. */
export function achReward(a) {
  for (const id of Object.keys(COSMETICS)) if (COSMETICS[id].quest?.ach === a.id) return id;
  return null;
}

const grouped = (n) => Number(n).toLocaleString(S.lang === 'th' ? 'th-TH' : 'en-GB');

/** An achievement card of the Quests page. */
export function achCard(a) {
  const rid = achReward(a);
  let reward = '';
  if (rid) {
    const it = COSMETICS[rid];
    const name = own(it.name, S.lang) || it.name.en;
    reward = `<img class="ach-reward${a.done ? '' : ' grey'}" src="/cosmetics/${esc(rid)}.webp" alt="" title="${esc(tl('rewardItem', name))}">`;
  }
  const pct = Math.round(Math.min(1, a.n / a.goal) * 100);
  return (
    `<li class="ach ach-card${a.done ? ' done' : ''}" data-id="${esc(a.id)}">` +
    `<img class="ach-icon" src="${achPic(a.id)}" alt="">${reward}` +
    `<b>${esc(a.name)}</b><span class="ach-how">${esc(a.how)}</span>` +
    `<span class="ach-bar"><i><u style="width:${pct}%"></u></i>` +
    `<span class="ach-n">${a.done ? '✓' : `${grouped(a.n)} / ${grouped(a.goal)}`}</span></span></li>`
  );
}

/** The Quests page: the weekly track or the achievements. */
export function questsPage() {
  if (!S.quests) {
    const line = S.questsOff ? t('accountDown') : t('connecting');
    return `<div class="overlay page-view"><div class="sheet small quests-page">${pageHead(t('quests'))}<p class="muted">${esc(line)}</p></div></div>`;
  }
  const ach = achievements(S.me);
  const done = ach.filter((a) => a.done).length;
  const ready = questsReady();
  const onAch = S.ui.qtab === 'ach';
  const tab = (v, label, extra) =>
    `<button class="${(v === 'ach') === onAch ? 'on' : ''}" data-act="questTab" data-tab="${v}" aria-pressed="${(v === 'ach') === onAch}">` +
    `${esc(label)}${extra}</button>`;
  const tabs =
    tab('track', t('weeklyTrack'), ready > 0 ? `<span class="count-badge">${ready}</span>` : '') +
    tab('ach', t('achievements'), `<span class="muted small"> ${done}/${ach.length}</span>`);
  const body = onAch
    ? `<section class="achs"><h3>${esc(t('achievements'))} <span class="muted">${esc(t('ofCards', done, ach.length))}</span></h3>` +
      `<ul class="ach-grid">${ach.map(achCard).join('')}</ul></section>`
    : trackBoard();
  return (
    '<div class="overlay page-view"><div class="sheet quests-page">' +
    pageHead(t('quests'), '', ['quests']) +
    `<div class="quests-d"><nav class="quest-tabs">${tabs}</nav><div class="quest-panel">${body}</div></div>` +
    '</div></div>'
  );
}

export const ACTS = {
  questClaim: (el) => claim('quest', {}, el),
  questTab: (el) => {
    S.ui.qtab = el.dataset.tab === 'ach' ? 'ach' : 'track';
    hooks.render();
  },
  achOpen: () => {
    go('quests');
    S.ui.qtab = 'ach';
    hooks.render();
  },
};
