import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import {
  TOTAL, DEFAULT_GAMES, ruleChecks, laterChecks, checkGroups, lcg, playGame, checkInvariants, summary, balanceLine, gamesArg, main,
} from '../../public/game/sim.js';
import { table } from '../../public/game/position.js';

const SIM = fileURLToPath(new URL('../../public/game/sim.js', import.meta.url));
const run = promisify(execFile);

test('the rule checks and the later groups pass against the engine', () => {
  assert.ok(ruleChecks() >= 70);
  assert.equal(laterChecks(), 12);
});

// Each group is a test and each check a subtest, so one broken rule does not hide the rest.
for (const [title, checks] of checkGroups()) {
  test(`rule checks: ${title}`, async (t) => {
    for (const [name, fn] of checks) await t.test(name, () => { fn(); });
  });
}

test('the card total is the regular deck', () => {
  assert.equal(TOTAL, 69);
});

test('the generator is exact 32-bit arithmetic', () => {
  for (const seed of [0, 1, 7919 * 1999 + 6, 2 ** 31 - 1, 4294967295]) {
    const rnd = lcg(seed);
    let r = BigInt(seed >>> 0);
    for (let i = 0; i < 50; i++) {
      r = (r * 1103515245n + 12345n) % 4294967296n;
      assert.equal(rnd(), Number(r) / 4294967296, `seed ${seed} step ${i}`);
    }
  }
  assert.equal(lcg(0)(), 12345 / 4294967296);
});

test('games argument: a positive whole number, else the default', () => {
  const cases = [
    [undefined, DEFAULT_GAMES], ['', DEFAULT_GAMES], ['abc', DEFAULT_GAMES], ['0', DEFAULT_GAMES],
    ['-5', DEFAULT_GAMES], ['2.5', DEFAULT_GAMES], ['1e3', DEFAULT_GAMES], [' 5', DEFAULT_GAMES], ['+5', DEFAULT_GAMES],
    ['99999999999999999999', DEFAULT_GAMES], ['5', 5], ['007', 7], ['2000', 2000],
  ];
  for (const [arg, want] of cases) assert.equal(gamesArg(arg), want, JSON.stringify(arg));
});

test('a game record, and the same seed plays the same game', () => {
  const a = playGame(4, 7919 + 4);
  assert.deepEqual(Object.keys(a).sort(), ['errors', 'reshuffles', 'rounds', 'seat', 'style']);
  assert.deepEqual(playGame(4, 7919 + 4), a);
  assert.ok(['brute', 'turtle', 'tarn', 'nomercy'].includes(a.style));
  assert.deepEqual(playGame(3, 5, { steps: 3 }), { stall: true });
});

test('invariants catch a lost card, a duplicated one, a high HP and a full hand', () => {
  const cases = [
    [s => s.deck.pop(), 'card count changed'],
    // The count is checked first: an extra copy changes it.
    [s => s.discard.push(s.deck[0]), 'card count changed'],
    [s => { s.players[1].field = s.deck[3]; }, 'card count changed'],
    // A copy in place of another card keeps the count.
    [s => { s.deck[5] = s.deck[4]; }, 'card duplicated'],
    [s => { s.players[1].hand.push(s.deck[0]); s.deck.pop(); }, 'card duplicated'],
    [s => { s.players[2].hp = 11; }, 'HP above maximum'],
    [s => s.players[1].hand.push(s.deck.pop(), s.deck.pop(), s.deck.pop()), 'hand over the limit'],
  ];
  checkInvariants(table());
  for (const [spoil, message] of cases) {
    const s = table();
    spoil(s);
    assert.throws(() => checkInvariants(s), { message });
  }
});

test('balance line format, shares and bot errors', () => {
  const done = [
    { rounds: 10, reshuffles: 0, style: 'brute', seat: 0, errors: [] },
    { rounds: 30, reshuffles: 2, style: 'tarn', seat: 1, errors: ['draw: hand full: play or discard first'] },
    { rounds: 20, reshuffles: 3, style: 'tarn', seat: 0, errors: ['end: game over', 'draw: hand full: play or discard first'] },
    { rounds: 12, reshuffles: 1, style: 'nomercy', seat: 2, errors: ['play: pick an opponent', 'x: y'] },
  ];
  assert.equal(summary(3, done, 2),
    '3p  rounds median 20  p90 30  sudden death 50%  stalls 2  seat0 wins 50% (fair 33%)  '
    + 'wins brute 25% turtle 0% tarn 50% nomercy 25%  '
    + 'bot errors 5: draw: hand full: play or discard first | end: game over | play: pick an opponent');
  assert.equal(summary(6, done.slice(0, 1), 0),
    '6p  rounds median 10  p90 10  sudden death 0%  stalls 0  seat0 wins 100% (fair 17%)  wins brute 100% turtle 0% tarn 0% nomercy 0%');
});

test('a table size where no game finished prints n/a', () => {
  const line = balanceLine(5, 2, { steps: 2 });
  assert.equal(line, '5p  rounds median n/a  p90 n/a  sudden death n/a  stalls 2  seat0 wins n/a (fair 20%)  '
    + 'wins brute n/a turtle n/a tarn n/a nomercy n/a');
  assert.doesNotMatch(line, /undefined|NaN/);
});

test('a short balance run: one line per table size after the checks', () => {
  const lines = [];
  main(['20'], l => lines.push(l));
  assert.equal(lines[0], 'rule checks passed');
  assert.equal(lines.length, 6);
  const shape = /^(\d)p {2}rounds median \d+ {2}p90 \d+ {2}sudden death \d+% {2}stalls \d+ {2}seat0 wins \d+% \(fair \d+%\) {2}wins brute \d+% turtle \d+% tarn \d+% nomercy \d+%$/;
  lines.slice(1).forEach((l, i) => {
    assert.match(l, shape);
    assert.equal(l[0], String(i + 2));
    assert.match(l, /stalls 0 /);
  });
});

test('the command line prints the same bytes twice, and only when run as the program', async () => {
  const a = await run(process.execPath, [SIM, '3']);
  const b = await run(process.execPath, [SIM, '3']);
  assert.equal(a.stdout, b.stdout);
  assert.equal(a.stderr, '');
  assert.equal(a.stdout.split('\n')[0], 'rule checks passed');
  assert.equal(a.stdout.trimEnd().split('\n').length, 6);
  const imported = await run(process.execPath, ['-e', `import(${JSON.stringify(SIM)}).then(() => {})`]);
  assert.equal(imported.stdout, '');
});

test('a bot view matches the full view in everything but the log', async () => {
  const { newGame, act, view } = await import('../../public/game/engine.js');
  const { botAction } = await import('../../public/game/bot.js');
  const { botView } = await import('../../public/game/sim.js');
  for (const seed of [1, 2, 3]) {
    const s = newGame({ names: ['a', 'b', 'c', 'd'], seed });
    const rnd = lcg(seed);
    for (let step = 0; step < 3000 && s.winner == null; step++) {
      for (let i = 0; i < 4; i++) {
        const full = view(s, i);
        assert.deepEqual(botView(s, i), { ...full, log: [] });
      }
      const seat = s.pending != null ? s.pending.p : s.turn;
      const m = botAction(botView(s, seat), 'tarn', rnd) ?? { type: 'end' };
      if (act(s, seat, m) != null) act(s, seat, { type: 'end' });
    }
    assert.notEqual(s.winner, null);
  }
});

test('a broken rule stops the program at the first failure with its message', async () => {
  // A preloaded module spoils the weekly decks before the program runs.
  const weekly = new URL('../../public/game/weekly.js', import.meta.url).href;
  const spoil = `import { WEEKLY_DECKS } from ${JSON.stringify(weekly)};`
    + 'WEEKLY_DECKS.push({ name: "Broken", cards: { fireball: 39 } });';
  const r = await run(process.execPath, ['--import', `data:text/javascript,${encodeURIComponent(spoil)}`, SIM, '1'])
    .then(() => assert.fail('the program should fail'), e => e);
  assert.equal(r.code, 1);
  assert.equal(r.stdout, '');
  assert.equal(r.stderr.split('\n')[0], 'Weekly decks: every weekly deck is legal: weekly deck Broken: a deck needs 40 to 70 cards');
});
