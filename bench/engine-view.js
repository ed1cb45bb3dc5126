// Cost of one view on a long game, and of a move with its views for every seat.
import { newGame, act, view } from '../public/game/engine.js';

function longGame(n, seed) {
  const s = newGame({ names: Array.from({ length: n }, (_, i) => `P${i}`), seed });
  // Answers that keep the game going: pass every guard, pick and shed the first card.
  while (s.winner == null && s.log.length < 3000) {
    const pd = s.pending;
    if (pd) {
      const P = s.players[pd.p];
      act(s, pd.p, pd.pick ? { type: 'pick', id: s.discard[0] } : pd.shed ? { type: 'shed', id: P.hand[0] } : { type: 'respond', use: false });
    } else {
      act(s, s.turn, { type: 'end' });
    }
    for (const P of s.players) if (!P.out && P.hp < 3) P.hp = P.maxHp; // keep it long
  }
  return s;
}

function time(label, reps, fn) {
  for (let i = 0; i < Math.min(reps, 200); i++) fn();
  const t0 = performance.now();
  for (let i = 0; i < reps; i++) fn();
  const us = ((performance.now() - t0) / reps) * 1000;
  console.log(`${label}: ${us.toFixed(1)} µs`);
  return us;
}

for (const n of [2, 6]) {
  const s = longGame(n, 7);
  const size = JSON.stringify(view(s, 0)).length;
  console.log(`${n} players, round ${s.round}, ${s.log.length} log entries, view ${(size / 1024).toFixed(0)} KiB as JSON`);
  time('  one view', 2000, () => view(s, 1));
  time('  one view, serialised', 300, () => JSON.stringify(view(s, 1)));
  time(`  views for all ${n} seats`, 500, () => { for (let me = 0; me < n; me++) view(s, me); });
}
