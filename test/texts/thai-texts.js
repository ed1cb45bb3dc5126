// Every Thai text the pages can draw, gathered from the tables: interface texts
// at every depth (functions called with sample arguments), the tutorial, the
// log sentences, card faces, cosmetics, the legal pages and the release notes.
import { readFileSync } from 'node:fs';
import { STR, logLine } from '../../public/i18n.js';
import { TUT } from '../../public/tutorial-texts.js';
import { LEGAL, UPDATED } from '../../public/legal.js';
import { CARD_TEXT } from '../../public/cardtext.js';
import { COSMETICS } from '../../public/game/cosmetics.js';

const THAI = /[\u0E00-\u0E7F]/;
// Arguments a text function may take: counts, names, card names, times.
const ARGS = [[3, 12, 2], [1, 1, 1], ['Ann', 'Bo', 'Cy'], ['Snipe', 3, 'Ann'], [90, 5, 3], [25, 3], [1000]];
const LOG_KINDS = [
  'turn', 'draw', 'place', 'shieldUp', 'voidUp', 'voidDown', 'discard', 'play', 'respond', 'countered',
  'dmg', 'freeze', 'skip', 'meteorRandom', 'ensnare', 'steal', 'javelinStrike', 'arrowrain', 'sniped',
  'moonfall', 'heal', 'chrono', 'reckless', 'reshuffle', 'event', 'eventHit', 'taunt', 'tauntEnd', 'out', 'win',
];

function walk(v, where, out, depth = 0) {
  if (typeof v === 'string') {
    if (THAI.test(v)) out.push({ where, text: v });
  } else if (typeof v === 'function') {
    const seen = new Set();
    for (const a of ARGS) {
      let r;
      try {
        r = v(...a);
      } catch {
        continue;
      }
      const key = typeof r === 'string' ? r : JSON.stringify(r);
      if (seen.has(key)) continue;
      seen.add(key);
      walk(r, `${where}(${a.join(',')})`, out, depth + 1);
    }
  } else if (v && typeof v === 'object' && depth < 6) {
    for (const [k, x] of Object.entries(v)) walk(x, `${where}.${k}`, out, depth + 1);
  }
}

/** @returns {{where: string, text: string}[]} */
export function thaiTexts() {
  const out = [];
  walk(STR.th, 'STR.th', out);
  walk(TUT.th, 'TUT.th', out);
  walk(LEGAL.th, 'LEGAL.th', out);
  walk(UPDATED.th, 'UPDATED.th', out);
  for (const [k, row] of Object.entries(CARD_TEXT)) for (const i of [0, 2, 4]) walk(row[i], `CARD_TEXT.${k}[${i}]`, out);
  for (const [id, it] of Object.entries(COSMETICS)) walk(it.name?.th, `COSMETICS.${id}`, out);
  const changes = JSON.parse(readFileSync(new URL('../../public/changes.json', import.meta.url), 'utf8'));
  for (const r of changes.releases) walk(r.th, `changes.${r.v}`, out);
  const names = ['Ann', 'Bo', 'Cy'];
  for (const k of LOG_KINDS) {
    for (const e of [
      { k, p: 0, from: 1, to: 2, card: 'snipe', n: 3, hp: 2, sudden: true, event: 'meteor', round: 3, team: 1 },
      { k, p: 0, to: 0, n: 1, hp: 4, event: 'coldwave', round: 12 },
    ]) walk(logLine('th', e, (pid) => names[pid]), `log.${k}`, out);
  }
  const seen = new Set();
  return out.filter(({ text }) => !seen.has(text) && seen.add(text));
}
