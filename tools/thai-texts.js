// Every Thai text the game ships, gathered from its tables: interface texts
// at every depth (functions called with sample arguments, and with the game's
// own words where a function sets one against Thai with no blank), the
// tutorial, the log sentences, card faces, cosmetics, the legal pages (with
// the contact words in place, as the page sets them), the release notes, and
// the texts of the download and tester pages.
import { readFileSync } from 'node:fs';
import { STR, logLine } from '../public/i18n.js';
import { TUT } from '../public/tutorial-texts.js';
import { LEGAL, UPDATED } from '../public/legal.js';
import { CARD_TEXT } from '../public/cardtext.js';
import { COSMETICS } from '../public/game/cosmetics.js';

const THAI = /[\u0E00-\u0E7F]/;
const RUN = /[\u0E01-\u0E3A\u0E40-\u0E4E]+/g;
// Arguments a text function may take: counts, names, card names, times.
const ARGS = [[3, 12, 2], [1, 1, 1], ['Ann', 'Bo', 'Cy'], ['Snipe', 3, 'Ann'], [90, 5, 3], [25, 3], [1000]];
const TEAMS = [STR.th.teamRed, STR.th.teamBlue, STR.th.teamGreen];
// Functions that set one of the game's own words right against Thai: called with each of them.
const OWN_ARGS = {
  'STR.th.teamWins': TEAMS.map((n) => [n]),
  'STR.th.gotItem': Object.values(STR.th.kindName).map((k) => [k, 'Ann']),
};
const LOG_KINDS = [
  'turn', 'draw', 'place', 'shieldUp', 'voidUp', 'voidDown', 'discard', 'play', 'respond', 'countered',
  'dmg', 'freeze', 'skip', 'meteorRandom', 'ensnare', 'steal', 'javelinStrike', 'arrowrain', 'sniped',
  'moonfall', 'heal', 'chrono', 'reckless', 'reshuffle', 'event', 'eventHit', 'taunt', 'tauntEnd', 'out', 'win',
];
// Plain scripts of their own (not modules): their Thai is read from the source.
const PAGE_SCRIPTS = ['welcome.js', 'access.js'];

function walk(v, where, out, depth = 0) {
  if (typeof v === 'string') {
    if (THAI.test(v)) out.push({ where, text: v });
  } else if (typeof v === 'function') {
    // a call is kept when it brings Thai words the calls before did not
    const runs = new Set();
    for (const a of [...ARGS, ...(OWN_ARGS[where] ?? [])]) {
      let r;
      try {
        r = v(...a);
      } catch {
        continue;
      }
      const found = [];
      walk(r, `${where}(${a.join(',')})`, found, depth + 1);
      for (const x of found) {
        const fresh = [...x.text.matchAll(RUN)].map((m) => m[0]).filter((w) => !runs.has(w));
        if (!fresh.length) continue;
        for (const w of fresh) runs.add(w);
        out.push(x);
      }
    }
  } else if (v && typeof v === 'object' && depth < 6) {
    for (const [k, x] of Object.entries(v)) walk(x, `${where}.${k}`, out, depth + 1);
  }
}

/** The Thai string literals of a plain script, named by their key where they have one. */
function scriptTexts(file, out) {
  const src = readFileSync(new URL(`../public/${file}`, import.meta.url), 'utf8');
  let n = 0;
  for (const m of src.matchAll(/(?:([A-Za-z_$][\w$]*)\s*:\s*)?'((?:[^'\\\n]|\\.)*)'/g)) {
    if (!THAI.test(m[2])) continue;
    out.push({ where: m[1] ? `${file}.${m[1]}` : `${file}#${++n}`, text: m[2].replace(/\\(.)/g, '$1') });
  }
}

/** @returns {{where: string, text: string}[]} each text once, under the first place it is found */
export function thaiTexts() {
  const out = [];
  walk(STR.th, 'STR.th', out);
  walk(TUT.th, 'TUT.th', out);
  walk(LEGAL.th, 'LEGAL.th', out);
  // the legal pages set a paragraph and its contact words as one text
  for (const doc of ['privacy', 'terms']) {
    const { lead, sections } = LEGAL.th[doc];
    const paras = [['lead', lead], ...sections.flatMap(([, ps], i) => ps.map((p, j) => [`sections.${i}.${j}`, p]))];
    for (const [k, p] of paras) {
      if (p.includes('{contact}')) out.push({ where: `LEGAL.th.${doc}.${k}+contact`, text: p.replace('{contact}', LEGAL.th.contactFallback) });
    }
  }
  walk(UPDATED.th, 'UPDATED.th', out);
  for (const [k, row] of Object.entries(CARD_TEXT)) for (const i of [0, 2, 4]) walk(row[i], `CARD_TEXT.${k}[${i}]`, out);
  for (const [id, it] of Object.entries(COSMETICS)) walk(it.name?.th, `COSMETICS.${id}`, out);
  const changes = JSON.parse(readFileSync(new URL('../public/changes.json', import.meta.url), 'utf8'));
  for (const r of changes.releases) walk(r.th, `changes.${r.v}`, out);
  const names = ['Ann', 'Bo', 'Cy'];
  for (const k of LOG_KINDS) {
    const records = [
      { k, p: 0, from: 1, to: 2, card: 'snipe', n: 3, hp: 2, sudden: true, event: 'meteor', round: 3, team: 1 },
      { k, p: 0, to: 0, n: 1, hp: 4, event: 'coldwave', round: 12 },
      ...(k === 'win' ? [0, 2].map((team) => ({ k, p: 0, team })) : []),
    ];
    records.forEach((e, i) => walk(logLine('th', e, (pid) => names[pid]), `log.${k}[${i}]`, out));
  }
  for (const file of PAGE_SCRIPTS) scriptTexts(file, out);
  const seen = new Set();
  const texts = out.filter(({ text }) => !seen.has(text) && seen.add(text));
  const places = new Set(texts.map((x) => x.where));
  if (places.size !== texts.length) throw new Error('two Thai texts gathered under one name');
  return texts;
}
