// Speed of the balance run: games per second for each table size, with the
// invariants checked after every move, as `node public/game/sim.js` plays them.
//   node bench/sim-balance.js [games per size, default 2000]
import { balanceLine, gamesArg } from '../public/game/sim.js';

const games = gamesArg(process.argv[2]);
let total = 0;
for (let n = 2; n <= 6; n++) {
  const t0 = process.hrtime.bigint();
  balanceLine(n, games);
  const sec = Number(process.hrtime.bigint() - t0) / 1e9;
  total += sec;
  console.log(`${n}p  ${games} games  ${sec.toFixed(2)} s  ${Math.round(games / sec)} games/s`);
}
console.log(`all  ${games * 5} games  ${total.toFixed(2)} s  ${Math.round((games * 5) / total)} games/s`);
