// What the reviewed Thai line breaks cost: the page table's bytes as sent,
// the first Thai text (which reads the table), and every Thai text of the
// game passed once, cold and warm. Node runs the page's own module.
//
//   node bench/thai-pass.js
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import zlib from 'node:zlib';
import { thaiTexts } from '../tools/thai-texts.js';

const file = (rel) => readFileSync(new URL(`../public/${rel}`, import.meta.url));
const REPS = 20;

for (const rel of ['client/thai-runs.js', 'client/thai.js', 'i18n.js']) {
  const raw = file(rel);
  const br = zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  const gz = zlib.gzipSync(raw, { level: 9 }).length;
  console.log(`${rel.padEnd(20)} ${(raw.length / 1024).toFixed(1)} KiB, gzip ${(gz / 1024).toFixed(1)} KiB, brotli ${(br / 1024).toFixed(1)} KiB`);
}

const texts = thaiTexts().map((x) => x.text);
const first = [];
const cold = [];
const warm = [];
for (let i = 0; i < REPS; i++) {
  // a fresh copy of the module: its table and its memo start empty
  const { thaiLines } = await import(`../public/client/thai.js?run=${i}`);
  let t0 = performance.now();
  thaiLines(texts[0]);
  first.push(performance.now() - t0);
  t0 = performance.now();
  for (const t of texts) thaiLines(t);
  cold.push(performance.now() - t0);
  t0 = performance.now();
  for (const t of texts) thaiLines(t);
  warm.push(performance.now() - t0);
}
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1].toFixed(2);
console.log(`first Thai text (reads the table): ${median(first)} ms`);
console.log(`all ${texts.length} Thai texts, cold: ${median(cold)} ms; warm (memo): ${median(warm)} ms`);
console.log(`medians of ${REPS} runs; load average ${loadavg().map((x) => x.toFixed(1)).join(' ')}`);
