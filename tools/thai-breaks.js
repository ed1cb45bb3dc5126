#!/usr/bin/env node
// Where the game's Thai texts may break a line, decided once here instead of
// by the browser's guesses. Every Thai text the game ships is cut into words
// by two dictionaries that share nothing (the runtime's `Intl.Segmenter` and
// Debian's libthai), with the game's own words cut out first; a line may
// break only where both cut. Where they disagree, the verdict written by hand
// in tools/thai/review.txt decides, once per run of Thai letters; words both
// cut wrongly are listed there to be kept whole, and a count word stays with
// the word it counts. The result is tools/thai/segments.txt (one line per
// text, | where a line may break between two Thai letters), and the table
// the page draws from, public/client/thai-runs.js.
//
//   node tools/thai-breaks.js          brings both up to date; prints what waits for review
//   node tools/thai-breaks.js --stats  also prints how the disagreements were settled
//
// `make check` (its `thai` step) fails while a Thai text has no entry, or its
// entry no longer matches the text, or the page's table is not the data's.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { THAI_WORDS } from '../public/client/thai.js';
import { thaiTexts } from './thai-texts.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.join(HERE, '..');
export const SEGMENTS = path.join(HERE, 'thai', 'segments.txt');
export const REVIEW = path.join(HERE, 'thai', 'review.txt');
export const PAGE_TABLE = path.join(REPO, 'public', 'client', 'thai-runs.js');
const WORDBREAK_C = path.join(HERE, 'thai', 'wordbreak.c');
const WORDBREAK = path.join(REPO, 'build', 'thai-wordbreak');

export const RUN = /[\u0E01-\u0E3A\u0E40-\u0E4E]+/g;
export const CUT = '|';
const PENDING = '?';

// A count word stays on the line of the word it counts, as a digit does (สองครั้ง, ทุกใบ, กี่ใบ).
const NUMBERS = ['หนึ่ง', 'สอง', 'สาม', 'สี่', 'ห้า', 'หก', 'เจ็ด', 'แปด', 'เก้า', 'สิบ', 'ยี่สิบ', 'ร้อย', 'พัน', 'หมื่น', 'แสน', 'ล้าน'];
const COUNTS = [...NUMBERS, 'ทุก', 'กี่', 'หลาย', 'แต่ละ'];
// Words that make one word of the word after them: a noun of a verb (ความเสี่ยง, การเล่น), the one who does it (ผู้ร่าย).
const PREFIXES = ['ความ', 'การ', 'ผู้', 'นัก'];
// Words that take a number after them (ครั้งที่สอง, ทั้งสอง): bound to a number that follows.
const BEFORE_NUMBER = ['ที่', 'ทั้ง'];
// Words that stay with the word before them (ครั้งเดียว, ใบเดียว).
const AFTER = ['เดียว'];

/** @param {Set<number>} cuts @param {string} run */
export function marked(run, cuts) {
  let s = '';
  for (let i = 0; i < run.length; i++) s += (cuts.has(i) ? CUT : '') + run[i];
  return s;
}

/** @param {string} s a run with | marks @returns {{run: string, cuts: Set<number>}} */
export function unmarked(s) {
  const cuts = new Set();
  let run = '';
  for (const c of s) {
    if (c === CUT) cuts.add(run.length);
    else run += c;
  }
  return { run, cuts };
}

/** Where the game's own words lie in a run: [start, end] each, longest first where two overlap. */
function gameWords(run, words) {
  const re = new RegExp([...words].sort((a, b) => b.length - a.length).join('|'), 'g');
  return [...run.matchAll(re)].map((m) => [m.index, m.index + m[0].length]);
}

/** The stretches of a run between the game's words, with the cuts the game's words make. */
function pieces(run) {
  const out = [];
  const fixed = new Set();
  let at = 0;
  for (const [a, b] of gameWords(run, THAI_WORDS)) {
    if (a > at) out.push([at, a]);
    if (a > 0) fixed.add(a);
    if (b < run.length) fixed.add(b);
    at = b;
  }
  if (at < run.length) out.push([at, run.length]);
  return { out, fixed };
}

/** libthai's cuts of many stretches at once: the small tool is built on first use. */
function libthaiCuts(texts) {
  const fresh = existsSync(WORDBREAK) && statSync(WORDBREAK).mtimeMs >= statSync(WORDBREAK_C).mtimeMs;
  if (!fresh) {
    mkdirSync(path.dirname(WORDBREAK), { recursive: true });
    try {
      execFileSync(process.env.CC || 'cc', ['-O2', '-Wall', '-Wextra', '-std=c11', '-o', WORDBREAK, WORDBREAK_C, '-lthai'], { stdio: 'inherit' });
    } catch {
      throw new Error('thai-breaks: building the libthai tool failed; it needs libthai-dev (tools/deps.sh installs it)');
    }
  }
  const lines = execFileSync(WORDBREAK, { input: texts.map((t) => `${t}\n`).join('') }).toString().split('\n');
  return texts.map((t, i) => {
    if (lines[i] === '?') throw new Error(`thai-breaks: libthai could not read ${t}`);
    return new Set(lines[i] ? lines[i].split(' ').map(Number) : []);
  });
}

/** The runtime segmenter's cuts of a stretch. */
function icuCuts(text) {
  const seg = new Intl.Segmenter('th', { granularity: 'word' });
  return new Set([...seg.segment(text)].map((s) => s.index).filter((i) => i > 0));
}

/**
 * Both dictionaries' cuts of every run, the game's words cut out first.
 * @param {string[]} runs
 */
function bothCuts(runs) {
  const split = runs.map(pieces);
  const stretches = [...new Set(split.flatMap(({ out }, i) => out.map(([a, b]) => runs[i].slice(a, b))))];
  const index = new Map(stretches.map((s, i) => [s, i]));
  const libCuts = libthaiCuts(stretches);
  return runs.map((run, i) => {
    const icu = new Set(split[i].fixed);
    const thai = new Set(split[i].fixed);
    for (const [a, b] of split[i].out) {
      const s = run.slice(a, b);
      for (const c of icuCuts(s)) icu.add(a + c);
      for (const c of libCuts[index.get(s)]) thai.add(a + c);
    }
    return { icu, thai };
  });
}

/**
 * What the review's words decide inside a run: no cut inside a word kept whole
 * (the game's words and the reviewed ones), and inside a stretch read with its
 * own cuts, a cut exactly where it is marked.
 * @param {string} run @param {string[]} read the reviewed words, | where one is cut
 */
function decided(run, read) {
  const no = new Set();
  const yes = new Set();
  const forms = new Map(read.map((w) => [unmarked(w).run, unmarked(w).cuts]));
  for (const w of THAI_WORDS) if (!forms.has(w)) forms.set(w, new Set());
  // every place a word stands, overlaps too (หลังจาก and จากนั้น in หลังจากนั้น)
  for (const [w, cuts] of forms) {
    for (let a = run.indexOf(w); a !== -1; a = run.indexOf(w, a + 1)) {
      for (let i = 1; i < w.length; i++) (cuts.has(i) ? yes : no).add(a + i);
    }
  }
  for (const i of yes) no.delete(i);
  return { no, yes };
}

/**
 * The binding rules on a run's words (cut at `cuts`): the cuts they take away.
 * @param {string} run @param {Set<number>} cuts
 */
function bound(run, cuts) {
  const at = [0, ...[...cuts].sort((a, b) => a - b), run.length];
  const words = at.slice(1).map((end, i) => run.slice(at[i], end));
  const out = new Set();
  for (let i = 0; i + 1 < words.length; i++) {
    const [w, next] = [words[i], words[i + 1]];
    // an ordinal (ที่สอง) counts nothing after it
    const counts = COUNTS.includes(w) && !(NUMBERS.includes(w) && words[i - 1] === 'ที่');
    if (counts || PREFIXES.includes(w) || (BEFORE_NUMBER.includes(w) && NUMBERS.includes(next)) || AFTER.includes(next)) out.add(at[i + 1]);
  }
  return out;
}

/** The review file: the words it reads its own way, and the verdict on each run the dictionaries cut differently. */
export function readReview(file = REVIEW) {
  const words = [];
  const verdicts = new Map(); // run → {icu, thai, drawn, pending}
  if (!existsSync(file)) return { words, verdicts };
  for (const [n, line] of readFileSync(file, 'utf8').split('\n').entries()) {
    if (!line.trim() || line.startsWith('#')) continue;
    const cols = line.split('\t');
    if ((cols[0] === 'whole' && !cols[1]?.includes(CUT)) || cols[0] === 'cut') words.push(cols[1]);
    else if (cols.length === 3 || (cols.length === 4 && cols[0] === PENDING)) {
      const pending = cols.length === 4;
      const [icu, thai, drawn] = pending ? cols.slice(1) : cols;
      verdicts.set(unmarked(icu).run, { icu, thai, drawn, pending });
    } else throw new Error(`${path.relative(REPO, file)}:${n + 1}: not a review line: ${line}`);
  }
  return { words, verdicts };
}

/**
 * Each run's cuts: agreed by both dictionaries, or as the review settled it.
 * @param {string[]} runs
 * @param {{words: string[], verdicts: Map<string, {icu: string, thai: string, drawn: string, pending: boolean}>}} review
 */
export function settle(runs, review) {
  const cutsOf = new Map();
  const waiting = []; // runs whose disagreement has no verdict yet: [icu, thai, proposal]
  const stats = { runs: 0, points: 0, byWords: 0, byBinding: 0, wholeIcu: 0, wholeThai: 0, cutIcu: 0, cutThai: 0 };
  const both = bothCuts(runs);
  runs.forEach((run, i) => {
    const { icu, thai } = both[i];
    const { no, yes } = decided(run, review.words);
    const agreed = new Set([...[...icu].filter((c) => thai.has(c) && !no.has(c)), ...yes]);
    const split = [...new Set([...icu, ...thai])].filter((c) => icu.has(c) !== thai.has(c));
    const open = split.filter((c) => !no.has(c) && !yes.has(c));
    stats.byWords += split.length - open.length;
    let cuts = new Set(agreed);
    if (split.length) stats.runs++, (stats.points += split.length);
    const v = review.verdicts.get(run);
    const settled = v && !v.pending && v.icu === marked(run, icu) && v.thai === marked(run, thai);
    if (settled) for (const c of open) if (unmarked(v.drawn).cuts.has(c)) cuts.add(c);
    const ties = bound(run, cuts);
    cuts = new Set([...cuts].filter((c) => !ties.has(c)));
    for (const c of open) {
      const side = icu.has(c) === cuts.has(c) ? 'Icu' : 'Thai';
      if (ties.has(c)) stats.byBinding++;
      else stats[`${cuts.has(c) ? 'cut' : 'whole'}${side}`]++;
    }
    if (open.length && !settled) waiting.push([marked(run, icu), marked(run, thai), marked(run, cuts)]);
    else cutsOf.set(run, { cuts, verdict: open.length ? [marked(run, icu), marked(run, thai), marked(run, cuts)] : null });
  });
  return { cutsOf, waiting, stats };
}

/** A text with its cuts marked: | between two Thai letters where a line may break. */
export function markText(text, cutsOf) {
  return text.replace(RUN, (run) => marked(run, cutsOf.get(run).cuts));
}

/** segments.txt: `where<TAB>"text with cuts"` each line, in the order the texts are gathered. */
export function readSegments(file = SEGMENTS) {
  const out = new Map();
  if (!existsSync(file)) return out;
  for (const [n, line] of readFileSync(file, 'utf8').split('\n').entries()) {
    if (!line.trim() || line.startsWith('#')) continue;
    const tab = line.indexOf('\t');
    let text;
    try {
      text = JSON.parse(line.slice(tab + 1));
    } catch {
      text = null;
    }
    if (tab < 0 || typeof text !== 'string') throw new Error(`${path.relative(REPO, file)}:${n + 1}: not a segment line`);
    out.set(line.slice(0, tab), text);
  }
  return out;
}

/** Each run of the data with its cuts, checked to be cut the same way wherever it stands. */
export function runsOf(segments) {
  const runs = new Map();
  const problems = [];
  for (const [where, s] of segments) {
    for (const m of s.matchAll(/[\u0E01-\u0E3A\u0E40-\u0E4E|]+/g)) {
      const piece = m[0].replace(/^\|+|\|+$/g, '');
      const { run } = unmarked(piece);
      if (!run) continue;
      const seen = runs.get(run);
      if (seen === undefined) runs.set(run, piece);
      else if (seen !== piece) problems.push(`${where}: ${run} is cut ${piece} here and ${seen} elsewhere`);
    }
  }
  return { runs, problems };
}

const HEADER = [
  '# Where the game’s Thai texts may break a line: one text a line, its place in the tables, a tab,',
  '# then the text as a JSON string with | where a line may break between two Thai letters.',
  '# Made by `node tools/thai-breaks.js` from both dictionaries and tools/thai/review.txt; edit the review, not this.',
];

/** The page's table: every run of the data, one a line with its cuts. */
export function pageTable(runs) {
  const lines = [...runs.values()].sort();
  return (
    '// The game’s Thai words as reviewed: every run of Thai letters its texts hold, one a\n' +
    '// line, with | where a line may break. Made by `node tools/thai-breaks.js` from\n' +
    '// tools/thai/segments.txt; `make check` says when it is due.\n' +
    `export const RUNS = \`\n${lines.join('\n')}\n\`;\n`
  );
}

/**
 * What keeps the data from standing for the texts: a text with no entry, an
 * entry whose text changed or that names no text, a run cut two ways, a page
 * table that is not the data's.
 * @param {{where: string, text: string}[]} texts
 * @param {Map<string, string>} segments
 * @param {string} table the page table's source
 */
export function thaiProblems(texts, segments, table) {
  const problems = [];
  const due = 'run node tools/thai-breaks.js';
  const plain = (s) => s.replaceAll(CUT, '');
  const have = new Set();
  for (const { where, text } of texts) {
    have.add(where);
    const s = segments.get(where);
    if (text.includes(CUT)) problems.push(`${where}: a Thai text may not hold ${CUT}, the data's break mark`);
    else if (s === undefined) problems.push(`${where}: no reviewed line breaks for “${text.slice(0, 60)}” (${due})`);
    else if (plain(s) !== text) problems.push(`${where}: the text changed since its line breaks were reviewed (${due})`);
  }
  for (const where of segments.keys()) if (!have.has(where)) problems.push(`${where}: reviewed line breaks for a text the game no longer ships (${due})`);
  const { runs, problems: mixed } = runsOf(segments);
  problems.push(...mixed);
  if (table !== pageTable(runs)) problems.push(`public/client/thai-runs.js is not the data's table (${due})`);
  return problems;
}

/** The `make check` step: every Thai text has its entry, each entry its text, and the page's table is the data's. */
export function checkThai() {
  let segments;
  try {
    segments = readSegments();
  } catch (e) {
    return [String(e.message)];
  }
  return thaiProblems(thaiTexts(), segments, existsSync(PAGE_TABLE) ? readFileSync(PAGE_TABLE, 'utf8') : '');
}

function writeReview(review, settledLines, waiting) {
  const keep = readFileSync(REVIEW, 'utf8')
    .split('\n')
    .filter((l) => l.startsWith('#') || l.startsWith('whole\t') || l.startsWith('cut\t') || !l.trim());
  while (keep.length && !keep[keep.length - 1].trim()) keep.pop();
  const lines = [...keep, ''];
  for (const v of settledLines) lines.push(v.join('\t'));
  for (const w of waiting) lines.push([PENDING, ...w].join('\t'));
  writeFileSync(REVIEW, `${lines.join('\n')}\n`);
}

function main(argv) {
  const texts = thaiTexts();
  const review = readReview();
  const runs = [...new Set(texts.flatMap(({ text }) => [...text.matchAll(RUN)].map((m) => m[0])))];
  const { cutsOf, waiting, stats } = settle(runs, review);
  // the review keeps its verdicts in the order of the texts; pending ones go last
  const verdicts = runs.map((r) => cutsOf.get(r)?.verdict).filter(Boolean);
  writeReview(review, verdicts, waiting);
  const ready = texts.filter(({ text }) => [...text.matchAll(RUN)].every((m) => cutsOf.has(m[0])));
  const lines = [...HEADER, ...ready.map(({ where, text }) => `${where}\t${JSON.stringify(markText(text, cutsOf))}`)];
  writeFileSync(SEGMENTS, `${lines.join('\n')}\n`);
  const { runs: table } = runsOf(new Map(ready.map(({ where, text }) => [where, markText(text, cutsOf)])));
  writeFileSync(PAGE_TABLE, pageTable(table));
  console.log(`${texts.length} Thai texts, ${runs.length} runs of Thai letters; ${ready.length} texts written`);
  if (argv.includes('--stats')) {
    console.log(
      `the dictionaries disagree at ${stats.points} places in ${stats.runs} runs: ${stats.byWords} lie inside a word the review reads its own way, ` +
        `${stats.byBinding} are bound by a count word or a prefix; of the rest, ${stats.wholeIcu} stay whole as Intl.Segmenter read them, ` +
        `${stats.wholeThai} whole as libthai read them, ${stats.cutIcu} are cut as Intl.Segmenter cut and ${stats.cutThai} as libthai cut`,
    );
  }
  if (waiting.length) {
    console.log(`${waiting.length} runs wait for a verdict: lines starting with ${PENDING} in ${path.relative(REPO, REVIEW)}`);
    return 1;
  }
  return 0;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) process.exitCode = main(process.argv.slice(2));
