// Bot-against-bot play: games per second for each table size, the bots
// choosing every move from their seat's view (no invariant checks);
// turns/s counts rounds x seats.
// With --full the bots get the engine's full views, log included, as a game
// server hands them out.
//   node bench/bots-play.js [games per size, default 2000] [--full]
import { playGame, gamesArg } from '../public/game/sim.js';

const args = process.argv.slice(2);
const fullViews = args.includes('--full');
const games = gamesArg(args.find(a => a !== '--full'));
for (let n = 2; n <= 6; n++) {
  let rounds = 0;
  let stalls = 0;
  let refused = 0;
  const t0 = process.hrtime.bigint();
  for (let k = 0; k < games; k++) {
    const g = playGame(n, k * 104729 + n, { invariants: false, fullViews });
    if (g.stall) stalls++;
    else {
      rounds += g.rounds;
      refused += g.errors.length;
    }
  }
  const sec = Number(process.hrtime.bigint() - t0) / 1e9;
  console.log(`${n}p  ${games} games  ${sec.toFixed(2)} s  ${Math.round(games / sec)} games/s  ${Math.round((rounds * n) / sec)} turns/s  stalls ${stalls}  refused moves ${refused}`);
}
