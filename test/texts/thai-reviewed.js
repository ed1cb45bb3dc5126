// The reviewed line breaks of the game's Thai as tests read them: straight
// from tools/thai/segments.txt, never through the page's own pass or lists.
import { readFileSync } from 'node:fs';

const RUN = /[\u0E01-\u0E3A\u0E40-\u0E4E]+/g;

/** Every reviewed run of Thai letters → the offsets where a line may break in it. */
export function reviewedRuns() {
  const runs = new Map();
  const src = readFileSync(new URL('../../tools/thai/segments.txt', import.meta.url), 'utf8');
  for (const line of src.split('\n')) {
    if (!line.trim() || line.startsWith('#')) continue;
    const text = JSON.parse(line.slice(line.indexOf('\t') + 1));
    for (const m of text.matchAll(/[\u0E01-\u0E3A\u0E40-\u0E4E|]+/g)) {
      const cuts = new Set();
      let run = '';
      for (const c of m[0]) {
        if (c === '|') cuts.add(run.length);
        else run += c;
      }
      runs.set(run, cuts);
    }
  }
  return runs;
}

/**
 * Runs of Thai letters in drawn texts that have no reviewed line breaks, so
 * the page could only guess where they break; `own` are texts a player wrote
 * (their name), which may be guessed. A single letter has nowhere to break.
 * @param {{where: string, text: string}[]} items
 * @param {Map<string, Set<number>>} runs
 * @param {string[]} own
 */
export function unreviewed(items, runs, own = []) {
  const out = [];
  for (const { where, text } of items) {
    const plain = text.replace(/[\u2060\u200b]/g, '');
    for (const m of plain.matchAll(RUN)) {
      if (m[0].length < 2 || runs.has(m[0]) || own.some((o) => o.includes(m[0]) || m[0].includes(o))) continue;
      out.push(`${where}: ${m[0]} in “${plain}”`);
    }
  }
  return out;
}
