// Bot-against-bot play: games per second for each table size, the bots
// choosing every move from their seat's view (no invariant checks);
// turns/s counts rounds x seats.
//   node bench/bots-play.js [games per size, default 2000]
import { playGame, gamesArg } from '../public/game/sim.js';

const games = gamesArg(process.argv[2]);
for (let n = 2; n <= 6; n++) {
  let rounds = 0;
  const t0 = process.hrtime.bigint();
  for (let k = 0; k < games; k++) {
    const g = playGame(n, k * 104729 + n, { invariants: false });
    if (!g.stall) rounds += g.rounds;
  }
  const sec = Number(process.hrtime.bigint() - t0) / 1e9;
  console.log(`${n}p  ${games} games  ${sec.toFixed(2)} s  ${Math.round(games / sec)} games/s  ${Math.round((rounds * n) / sec)} turns/s`);
}
