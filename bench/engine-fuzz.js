// The engine fuzzer at a larger scale: `node bench/engine-fuzz.js [games] [seed]` (make fuzz).
import { fuzz } from '../test/engine/fuzzer.js';

const games = Number(process.argv[2]) || 5000;
const seed = Number(process.argv[3]) || 1;
const t0 = performance.now();
const r = fuzz({ games, seed });
const ms = performance.now() - t0;
console.log(`engine fuzz: ${r.games} games, ${r.moves} moves (${r.accepted} accepted, ${r.refused} refused), ${r.prompts} prompts, ${r.wins} won, ${r.stalls} stalled`);
console.log(`  ${(ms / 1000).toFixed(1)} s, ${((r.moves / ms) * 1000).toFixed(0)} moves/s`);
console.log(r.findings.length ? `  FINDINGS:\n  ${r.findings.join('\n  ')}` : '  findings: none');
if (r.findings.length) process.exitCode = 1;
