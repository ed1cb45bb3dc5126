// The gate: only the move the current step asks for reaches the game; every
// other move, and any move while the lesson moves on, is answered with the
// current guide line and changes nothing.
import { test, mock, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { STEPS } from '../../public/tutorial.js';
import { TUT } from '../../public/tutorial-texts.js';
import { lesson, pass, actMsg, perform, runTo } from './drive.js';

beforeEach(() => mock.timers.enable({ apis: ['setTimeout'] }));
afterEach(() => {
  mock.timers.reset();
  delete globalThis.document;
});

const idx = (say) => STEPS.findIndex((st) => st.say === say);

/** Sends each move; each must be refused with `line`, no state sent and the step unchanged. */
function refusesAll(L, moves, line) {
  const at = L.shown.length;
  const states = L.states().length;
  for (const a of moves) {
    L.sent.length = 0;
    L.ctl.send(a?.raw ?? actMsg(a));
    assert.deepEqual(L.sent, [{ t: 'error', m: line }], `refused: ${JSON.stringify(a)}`);
  }
  assert.equal(L.shown.length, at);
  assert.equal(L.states().length, 0, 'no state was sent');
  return states;
}

test('round 1 asks for a draw: anything else is refused with the line, and the draw still works', async () => {
  const L = lesson();
  await runTo(L, idx('r1Draw'));
  const total = L.last().logTotal;
  refusesAll(
    L,
    [
      { type: 'end' },
      { type: 'play', id: 0, to: 1 },
      { type: 'place', id: 2 },
      { type: 'respond', use: true },
      {},
      null,
      'draw',
      [{ type: 'draw' }],
      { raw: '{"t":"act","a":{"__proto__":{"type":"draw"}}}' },
      { raw: '{"t":"act"}' },
    ],
    'It’s your turn. In round 1, all you can do is draw. Tap Draw.',
  );
  L.ctl.send(actMsg({ type: 'draw' }));
  const g = L.last();
  assert.equal(g.logTotal, total + 1);
  assert.deepEqual(g.players[0].hand, [{ id: 0, key: 'fireball' }]);
});

test('the Fireball step takes only Fireball 0 aimed at Varorad', async () => {
  const L = lesson();
  await runTo(L, idx('playFireball'));
  refusesAll(
    L,
    [
      { type: 'play', id: 0 },
      { type: 'play', id: 0, to: 0 },
      { type: 'play', id: 2, to: 1 },
      { type: 'play', id: '0', to: 1 },
      { type: 'play', id: 0, to: '1' },
      { type: 'draw' },
      { type: 'end' },
    ],
    TUT.en.playFireball,
  );
  L.ctl.send(actMsg({ type: 'play', id: 0, to: 1 }));
  assert.equal(L.last().players[1].hp, 2);
});

test('in Thai the refusal carries the Thai line', async () => {
  globalThis.document = { documentElement: { lang: 'th' } };
  const L = lesson();
  await runTo(L, idx('r1Draw'));
  L.ctl.send(actMsg({ type: 'end' }));
  assert.deepEqual(L.sent.at(-1), { t: 'error', m: TUT.th.r1Draw });
});

test('moves are refused while the lesson moves on: before it begins, in Varorad’s pause, after the end', async () => {
  const L = lesson();
  L.ctl.send(actMsg({ type: 'draw' }));
  assert.deepEqual(L.sent, [{ t: 'error', m: '' }], 'no step yet: an empty line');
  L.sent.length = 0;

  await runTo(L, idx('r1End'));
  L.ctl.send(actMsg({ type: 'end' }));
  await pass(0);
  assert.equal(L.shown.at(-1).say, 'botDraws', 'Varorad’s line is up and he is about to move');
  L.ctl.send(actMsg({ type: 'draw' }));
  assert.deepEqual(L.sent.at(-1), { t: 'error', m: 'Varorad draws too.' });
  L.ctl.next(); // no Next on this step, and the machine is busy
  await pass(1700);
  assert.equal(L.shown.at(-1).say, 'r2Draw');
  assert.equal(L.last().turn, 0, 'Varorad moved once; the refused draw changed nothing');

  await runTo(L, STEPS.length - 1);
  perform(L.ctl, STEPS.at(-1));
  await pass(1000);
  assert.equal(L.shown.at(-1), null);
  const n = L.sent.length;
  L.ctl.send(actMsg({ type: 'end' }));
  assert.deepEqual(L.sent.slice(n), [{ t: 'error', m: '' }]);
});

test('an asked move the engine refuses comes back with the engine’s text, and the step stays', async () => {
  const L = lesson();
  await runTo(L, idx('cantTarget'));
  const n = L.states().length;
  L.ctl.send(actMsg({ type: 'draw', id: 1.5 }));
  assert.deepEqual(L.sent.at(-1), { t: 'error', m: 'bad move' });
  assert.equal(L.states().length, n);
  await pass(2000);
  assert.equal(L.shown.at(-1).say, 'cantTarget');
  L.ctl.send(actMsg({ type: 'draw' }));
  await pass(0);
  assert.equal(L.shown.at(-1).say, 'endTurn');
});

test('Next and taps: a double tap advances one step; Next and taps count only where asked', async () => {
  const L = lesson();
  await runTo(L, 0);
  L.ctl.next();
  L.ctl.next();
  await pass(1000);
  assert.deepEqual(L.shown.map((st) => st.say), ['welcome', 'seeHand']);

  await runTo(L, idx('r1Draw'));
  L.ctl.next();
  L.ctl.tapped(0);
  await pass(1000);
  assert.equal(L.shown.at(-1).say, 'r1Draw', 'Next and taps do nothing on a move step');

  await runTo(L, idx('tryAttack'));
  L.ctl.next();
  L.ctl.tapped(10);
  L.ctl.tapped(null);
  await pass(1000);
  assert.equal(L.shown.at(-1).say, 'tryAttack');
  L.ctl.tapped(9);
  L.ctl.tapped(9);
  await pass(1000);
  assert.equal(L.shown.at(-1).say, 'cantTarget', 'one step on');
});

test('the hold releases only through the Next of its step', async () => {
  const L = lesson();
  await runTo(L, idx('eventIntro'));
  L.ctl.send(actMsg({ type: 'play', id: 4, to: 0 }));
  assert.deepEqual(L.sent.at(-1), { t: 'error', m: TUT.en.eventIntro });
  assert.equal(L.last().players[0].hp, 2);
});

test('leaving during Varorad’s pause: he never moves and nothing more is sent', async () => {
  const L = lesson();
  await runTo(L, idx('r1End'));
  L.ctl.send(actMsg({ type: 'end' }));
  await pass(0);
  assert.equal(L.shown.at(-1).say, 'botDraws');
  const sent = L.sent.length;
  const shown = L.shown.length;
  L.ctl.close();
  await pass(5000);
  L.ctl.send(actMsg({ type: 'draw' }));
  L.ctl.send(JSON.stringify({ t: 'chat', m: 1 }));
  L.ctl.next();
  L.ctl.begin();
  await pass(5000);
  assert.equal(L.sent.length, sent);
  assert.equal(L.shown.length, shown);
  assert.equal(L.ctl.readyState, 1);
});

test('chat is echoed from the player; other frames are ignored', async () => {
  const L = lesson();
  await runTo(L, 0);
  L.sent.length = 0;
  L.ctl.send(JSON.stringify({ t: 'chat', m: 3 }));
  L.ctl.send(JSON.stringify({ t: 'chat', e: 'wave' }));
  L.ctl.send(JSON.stringify({ t: 'chat', p: 'gg', pid: 1 }));
  for (const f of [{ t: 'hello', name: 'x' }, { t: 'ping', at: 1 }, { t: 'auth' }, { t: 'leave' }, { t: 'start' }]) {
    L.ctl.send(JSON.stringify(f));
  }
  L.ctl.send('not json');
  L.ctl.send('null');
  L.ctl.send(undefined);
  assert.deepEqual(L.sent, [
    { t: 'chat', pid: 0, m: 3 },
    { t: 'chat', pid: 0, e: 'wave' },
    { t: 'chat', pid: 0, p: 'gg' },
  ]);
});

test('the seats: the player’s name and card, or "Player" without a name', () => {
  const card = { name: 'Mali', games: 3 };
  const a = lesson({ card });
  a.ctl.begin();
  assert.deepEqual(a.states()[0].table[0].card, card);
  const b = lesson({ name: '' });
  b.ctl.begin();
  assert.equal(b.states()[0].table[0].name, 'Player');
  assert.equal(b.states()[0].game.players[0].name, 'Player');
});

test('every message is the client’s own copy', async () => {
  const L = lesson();
  await runTo(L, idx('r1Draw'));
  const first = L.states()[0];
  first.game.log.length = 0;
  first.table[1].name = 'x';
  L.ctl.send(actMsg({ type: 'draw' }));
  const g = L.last();
  assert.deepEqual(g.log.map((e) => e.k), ['turn', 'draw']);
  assert.equal(L.states().at(-1).table[1].name, 'Varorad');
});
