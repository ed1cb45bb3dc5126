// The move lock and the state queue in the page, fed by the stand-in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, dial, until } from './harness.js';
import { state, recordHooks, calls, openSteady as openQueuePage, opened } from './queue-page.js';

const standIn = pageSuite();
// the queue paces states by their effects: pages at a player's default effects level
const open = (opts = {}) => standIn.open({ ...opts, storage: { 'tw.fxLevel': null, ...opts.storage } });

const sent = (page) => page.evaluate(() => __tarn.sent);
const push = (room, msg) => standIn.ctl('push', { room, msg });

const openSteady = (opts = {}) => openQueuePage(open, opts);

test('a move locks until a larger logTotal, an error, a new open of the socket, or 4000 ms', async () => {
  const { page, context } = await openSteady();
  await dial(page, 'LOCK01');
  await opened(page);
  await recordHooks(page);
  // the stand-in's own answers (no game in this room) would get in the way
  await standIn.ctl('silent', { on: true });
  await page.evaluate(() => (window.__auto = true));
  await push('LOCK01', state(5, { turn: 0 }));
  await until(() => page.evaluate(() => __tarn.seen === 5));

  const move = () =>
    page.evaluate(async () => {
      const { act } = await import('/client/moves.js');
      __tarn.ui = { panel: 'log', sel: 0 };
      act({ type: 'play', id: 0, to: 1 });
      return [__tarn.sent, __tarn.sentCard, JSON.stringify(__tarn.ui)];
    });

  // 1. a state with a larger logTotal; one with the same total does not unlock
  assert.deepEqual(await move(), [5, 0, '{"panel":"log"}']);
  const renders = async () => (await calls(page)).filter((c) => c === 'render').length;
  const r0 = await renders();
  await push('LOCK01', state(5, { turn: 0 }));
  await until(async () => (await renders()) > r0); // applied
  assert.equal(await sent(page), 5);
  assert.ok((await standIn.frames('LOCK01')).some((f) => f.msg?.t === 'act'));
  await push('LOCK01', state(6, { turn: 0 }));
  await until(async () => (await sent(page)) === false);
  const acts = (await standIn.frames('LOCK01')).filter((f) => f.msg?.t === 'act');
  assert.deepEqual(acts[0].msg, { t: 'act', a: { type: 'play', id: 0, to: 1 } });

  // 2. an error: unlocked at once; the engine's reason shown as the interface's text, a
  // sentence of the server's as it comes; `update coming` unlocks nothing
  assert.equal((await move())[0], 6);
  await push('LOCK01', { t: 'error', m: 'update coming' });
  await until(async () => (await calls(page)).includes('note:An update is about to go live. New games open again in a few minutes.'));
  assert.equal(await sent(page), 6);
  await push('LOCK01', { t: 'error', m: 'not your turn' });
  await until(async () => (await sent(page)) === false);
  await push('LOCK01', { t: 'error', m: 'nothing to respond to' });
  await push('LOCK01', { t: 'error', m: '<b>The game has started.</b>' });
  await until(async () => (await calls(page)).filter((c) => c.startsWith('toast:')).length === 3);
  assert.deepEqual((await calls(page)).filter((c) => c.startsWith('toast:')), [
    'toast:Not your turn',
    'toast:You can’t do that right now',
    'toast:<b>The game has started.</b>',
  ]);

  // 3. a new open of the room socket
  assert.equal((await move())[0], 6);
  await standIn.ctl('close', { room: 'LOCK01', code: 1012 });
  await until(() => page.evaluate(() => __tarn.down === true));
  assert.equal(await sent(page), 6);
  await page.clock.runFor(800);
  await until(async () => (await sent(page)) === false);

  // 4. four seconds without an answer
  await until(() => page.evaluate(() => __tarn.msg?.game == null || __tarn.msg.game.logTotal === 6));
  await move();
  await page.clock.runFor(3999);
  assert.notEqual(await sent(page), false);
  await page.clock.runFor(1);
  await until(async () => (await sent(page)) === false);
  await context.close();
});

test('states queue in order: effects on the old table, a backlog paces up and skips, hooks in order', async () => {
  const { page, context } = await openSteady();
  await dial(page, 'QUEUE1');
  await opened(page);
  await recordHooks(page);

  // the opening state: no effects, a turn banner
  await push('QUEUE1', state(1));
  await until(() => page.evaluate(() => __tarn.seen === 1));
  assert.deepEqual(await calls(page), ['render', 'effects:1:0', 'banner:Ben’s turn:false']);

  // a batch plays and six more states arrive meanwhile
  await page.evaluate(() => {
    window.__calls.length = 0;
    document.getElementById('app').innerHTML = '<div class="log"><ol></ol></div>';
  });
  await push('QUEUE1', state(2));
  await until(async () => (await calls(page)).length === 1);
  for (let n = 3; n <= 8; n++) await push('QUEUE1', state(n));
  await until(() => page.evaluate(async () => (await import('/client/moves.js')).inbox.length === 6));
  assert.equal(await page.evaluate(() => __fx.settings.pace), 2.5);
  assert.equal(await page.evaluate(() => __tarn.seen), 1, 'the table waits for the batch');
  assert.equal(await page.evaluate(() => __tarn.session.latest.logTotal), 8, 'the newest view is known at once');
  // the log list never waits behind effects: it shows the newest tail already
  const items = await page.evaluate(() => [...document.querySelectorAll('.log ol li')].map((li) => [li.className, li.textContent]));
  assert.equal(items.length, 1);
  assert.equal(items[0][0], 'k-draw');
  assert.match(items[0][1], /Ben/);

  await page.evaluate(() => {
    window.__auto = true;
    window.__go();
  });
  await until(() => page.evaluate(() => __tarn.seen === 8));
  assert.deepEqual(await calls(page), [
    'animate:2:1:1',
    'render', 'effects:2:1',
    // five still wait behind state 3: applied at once, without effects
    'render', 'effects:3:1',
    'animate:4:3:2.5', 'render', 'effects:4:1',
    'animate:5:4:2.5', 'render', 'effects:5:1',
    'animate:6:5:1.6', 'render', 'effects:6:1',
    'animate:7:6:1.6', 'render', 'effects:7:1',
    'animate:8:7:1', 'render', 'effects:8:1',
  ]);
  const stats = await page.evaluate(() => __tarn.stats);
  assert.deepEqual([stats.played, stats.skipped], [6, 1]);
  assert.ok(stats.most >= 6);
  assert.equal(await page.evaluate(() => __fx.settings.pace), 1);

  // a new game with a lower logTotal: no effects for old entries, an opening banner
  await page.evaluate(() => (window.__calls.length = 0));
  await push('QUEUE1', state(3, { turn: 0, tail: 3 }));
  await until(() => page.evaluate(() => __tarn.seen === 3));
  assert.deepEqual(await calls(page), ['render', 'effects:3:0', 'banner:Your turn:true']);
  await context.close();
});

test('a batch too long to play within a few seconds is applied at once: no effect or sound entry by entry', async () => {
  const { page, context } = await openSteady();
  await dial(page, 'CATCH1');
  await opened(page);
  await recordHooks(page);
  await push('CATCH1', state(1));
  await until(() => page.evaluate(() => __tarn.seen === 1));
  // new entries at once, each a hit on this player: 199 replayed for over three minutes
  let total = 1;
  for (const n of [500, 199, 30]) {
    await page.evaluate(() => (window.__calls.length = 0));
    total += n;
    await push('CATCH1', state(total, { tail: n, kind: 'dmg' }));
    await until(() => page.evaluate((total) => __tarn.seen === total, total));
    assert.deepEqual(await calls(page), ['render', `effects:${total}:0`], `${n} entries`);
  }
  assert.equal(await page.evaluate(() => __tarn.stats.skipped), 3);
  // an ordinary batch after it plays as before
  await page.evaluate(() => ((window.__auto = true), (window.__calls.length = 0)));
  await push('CATCH1', state(total + 1));
  await until(() => page.evaluate((n) => __tarn.seen === n, total + 1));
  assert.deepEqual(await calls(page), [`animate:${total + 1}:${total}:1`, 'render', `effects:${total + 1}:1`]);
  await context.close();
});

test('an inspect view holds the table until something this player must see', async () => {
  const { page, context } = await openSteady();
  await dial(page, 'LOOK01');
  await opened(page);
  await recordHooks(page);
  await push('LOOK01', state(1));
  await until(() => page.evaluate(() => __tarn.seen === 1));
  await page.evaluate(() => {
    window.__auto = true;
    __tarn.ui = { zoom: 'fireball', panel: 'log' };
    window.__calls.length = 0;
  });
  // others drawing: the view stays, nothing is animated or redrawn
  await push('LOOK01', state(2));
  await until(() => page.evaluate(() => __tarn.seen === 2));
  assert.deepEqual(await calls(page), []);
  assert.deepEqual(await page.evaluate(() => [__tarn.ui.zoom, __tarn.animated, __tarn.session.hpPrev[1]]), ['fireball', false, 10]);
  // this player's turn: the view closes (the log panel stays), the alert rises, the
  // turn applies at once with its cue (the start of the own turn is never the past)
  const mine = state(3, { turn: 0, kind: 'turn' });
  mine.game.log[0].p = 0;
  await push('LOOK01', mine);
  await until(() => page.evaluate(() => __tarn.seen === 3));
  assert.deepEqual((await calls(page)).slice(0, 4), ['render', 'interrupted', 'render', 'effects:3:1']);
  assert.deepEqual(await page.evaluate(() => __tarn.ui), { panel: 'log' });
  await context.close();
});

test('mustSee: what closes an inspect view', async () => {
  const { page, context } = await open();
  const rows = await page.evaluate(async () => {
    const { mustSee } = await import('/client/moves.js');
    const g = (extra = {}) => ({ me: 0, winner: null, pending: null, ...extra });
    const cases = [
      [g({ winner: 1 }), []],
      [g({ pending: { me: true } }), []],
      [g({ pending: { waiting: 1 } }), []],
      [g(), [{ k: 'turn', p: 0 }]],
      [g(), [{ k: 'turn', p: 1 }]],
      [g(), [{ k: 'play', p: 1, to: 0, card: 'fireball' }]],
      [g(), [{ k: 'play', p: 1, to: 0, card: 'heal' }]],
      [g(), [{ k: 'play', p: 0, to: 0, card: 'fireball' }]],
      [g(), [{ k: 'play', p: 1, to: 0, card: 'constructor' }]],
      [g(), [{ k: 'meteorRandom', p: 0 }]],
      [g(), [{ k: 'moonfall', p: 0, card: 'heal' }]],
      [g(), [{ k: 'moonfall', p: 0 }]],
      [g(), [{ k: 'eventHit', p: 0, event: 'meteorveil' }]],
      [g(), [{ k: 'eventHit', p: 0, event: 'other' }]],
      [g(), [{ k: 'sniped', p: 1, from: 0 }]],
      [g(), [{ k: 'dmg', p: 0, n: 1 }]],
      [g(), [{ k: 'dmg', p: 1, n: 1 }]],
    ];
    return cases.map(([game, fresh]) => mustSee(game, fresh));
  });
  assert.deepEqual(rows, [true, true, false, true, false, true, false, false, false, true, true, false, true, false, true, true, false]);
  await context.close();
});

test('a whole game against bots, played through the socket to its end', async () => {
  await standIn.ctl('config', { turnMs: 3000, answerMs: 3000, snipeMs: 300, botMs: 0 });
  const { page, context, errors } = await open({ storage: { 'tw.name': 'Pat' } });
  await dial(page, 'BOTGAME1');
  await opened(page);
  // the page plays its own seat with a bot's choices, through act()
  await page.evaluate(async () => {
    const { setHooks } = await import('/client/hooks.js');
    const { act } = await import('/client/moves.js');
    const { botAction } = await import('/game/bot.js');
    const { send } = await import('/client/protocol.js');
    window.__moves = 0;
    setHooks({
      // the state queue alone: no table is drawn, so nothing is animated
      animate: () => Promise.resolve(),
      lastHitOut: () => Promise.resolve(),
      effects: () => {},
      render: () =>
        setTimeout(() => {
          const g = __tarn.msg?.game;
          if (!g || g.winner != null || __tarn.sent !== false) return;
          const a = botAction(g, 'tarn');
          if (a) {
            window.__moves++;
            act(a);
          }
        }, 0),
    });
    send({ t: 'size', n: 3 });
    send({ t: 'start' });
  });
  // a whole game of bots: far longer than one step
  await until(() => page.evaluate(() => __tarn.msg?.game?.winner != null), { ms: 180_000, step: 100, what: 'the game has a winner' });
  const end = await page.evaluate(() => ({
    seen: __tarn.seen,
    total: __tarn.msg.game.logTotal,
    moves: window.__moves,
    stats: __tarn.stats,
    sent: __tarn.sent,
    kept: localStorage.getItem('tw.room'),
    names: __tarn.msg.table.map((x) => x.name),
  }));
  assert.equal(end.seen, end.total);
  assert.ok(end.moves > 0, 'the page made moves');
  assert.ok(end.stats.played + end.stats.skipped > 0);
  assert.equal(end.sent, false);
  assert.equal(end.kept, null, 'the kept room is forgotten once the game is over');
  assert.equal(end.names[0], 'Pat');
  const acts = (await standIn.frames('BOTGAME1')).filter((f) => f.msg?.t === 'act');
  assert.equal(acts.length, end.moves);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the batch cap: 6000 ms for each turn entry (at least one), 6000 ms more when the game ends, never more than 12000 ms', async () => {
  const { page, context } = await openSteady({ spySockets: true });
  await dial(page, 'CAP001');
  await opened(page);
  await recordHooks(page);
  await standIn.ctl('silent', { on: true });
  await push('CAP001', state(1));
  await until(() => page.evaluate(() => __tarn.seen === 1));
  // [the state, its cap]: animate never settles, so only the cap lets it through
  const cases = [
    [state(2), 6000],
    [state(4, { kind: 'turn', tail: 2 }), 12000],
    [state(5, { kind: 'turn', tail: 1, winner: 1 }), 12000],
    // the page never falls behind the game's clock by more than a few seconds
    [state(8, { kind: 'turn', tail: 3, winner: 1 }), 12000],
    [state(14, { kind: 'turn', tail: 6 }), 12000],
  ];
  // the clock moves on in steps, each after a frame the page ignores, so the
  // watchdog never takes the silent line for dead
  const advance = async (ms) => {
    for (let left = ms; left > 0; left -= 6000) {
      await push('CAP001', { t: 'noop' });
      await until(() => page.evaluate(() => __tarn.heard === Date.now()));
      await page.clock.runFor(Math.min(left, 6000));
    }
  };
  for (const [msg, cap] of cases) {
    const before = await page.evaluate(() => __tarn.seen);
    await push('CAP001', msg);
    await until(async () => (await calls(page)).some((c) => c.startsWith(`animate:${msg.game.logTotal}:`)));
    await advance(cap - 1);
    assert.equal(await page.evaluate(() => __tarn.seen), before, `still playing before ${cap} ms`);
    await page.clock.runFor(1);
    await until(() => page.evaluate((n) => __tarn.seen === n, msg.game.logTotal));
  }
  assert.equal(await page.evaluate(() => window.__dials.length), 1, 'one socket all along');
  await context.close();
});

test('a failing effect is logged and the queue goes on; a running last hit is always ended first', async () => {
  const { page, context } = await openSteady();
  const logged = [];
  page.on('console', (m) => m.type() === 'error' && logged.push(m.text()));
  await dial(page, 'FAIL01');
  await opened(page);
  await recordHooks(page);
  await standIn.ctl('silent', { on: true });
  await push('FAIL01', state(1));
  await until(() => page.evaluate(() => __tarn.seen === 1));

  await page.evaluate(() => {
    window.__fail = true;
    __tarn.session.lastHit = { on: true };
    window.__calls.length = 0;
  });
  await push('FAIL01', state(2));
  await until(() => page.evaluate(() => __tarn.seen === 2));
  assert.deepEqual(await calls(page), ['animate:2:1:1', 'lastHitOut', 'render', 'effects:2:1']);
  assert.ok(logged.some((t) => t.includes('effect failed')), 'the error reached the console');

  // without effects (the level is off) a running last hit is ended too
  await page.evaluate(() => {
    window.__fail = false;
    __tarn.fxLevel = 'off';
    __tarn.session.lastHit = { on: true };
    window.__calls.length = 0;
  });
  await push('FAIL01', state(3));
  await until(() => page.evaluate(() => __tarn.seen === 3));
  assert.deepEqual(await calls(page), ['lastHitOut', 'render', 'effects:3:1']);
  assert.deepEqual(await page.evaluate(() => [__tarn.animated, __tarn.stats.skipped]), [false, 1]);

  // slow motion still on screen from a visit already left (its lastHit went
  // with the session): the state says so, and the queue ends it
  await page.evaluate(() => {
    __tarn.slowMotion = true;
    window.__calls.length = 0;
  });
  await push('FAIL01', state(4));
  await until(() => page.evaluate(() => __tarn.seen === 4));
  assert.deepEqual(await calls(page), ['lastHitOut', 'render', 'effects:4:1']);
  assert.equal(await page.evaluate(() => __tarn.slowMotion), false);
  await context.close();
});

test('leaving in the middle of a batch: nothing of it or of the states behind it reaches the next screen', async () => {
  const { page, context } = await openSteady();
  await dial(page, 'LEFT01');
  await opened(page);
  await recordHooks(page);
  await standIn.ctl('silent', { on: true });
  await push('LEFT01', state(1));
  await until(() => page.evaluate(() => __tarn.seen === 1));
  await page.evaluate(() => (window.__calls.length = 0));
  await push('LEFT01', state(2));
  await until(async () => (await calls(page)).length === 1);
  await push('LEFT01', state(3));
  await until(() => page.evaluate(async () => (await import('/client/moves.js')).inbox.length === 1));
  await page.evaluate(async () => {
    const { dropQueue } = await import('/client/moves.js');
    dropQueue(); // what leaving the room does
    window.__go();
  });
  // the batch ends and the queue stops
  await until(() => page.evaluate(async () => !(await import('/client/moves.js')).pumping));
  const r = await page.evaluate(async () => {
    const { inbox } = await import('/client/moves.js');
    return { seen: __tarn.seen, inbox: inbox.length, epoch: __tarn.epoch, calls: __calls.slice() };
  });
  assert.deepEqual(r, { seen: 1, inbox: 0, epoch: 1, calls: ['animate:2:1:1'] });
  await context.close();
});

test('an answer given: the controls lock before the result plays and open when it is applied', async () => {
  const { page, context } = await openSteady();
  await dial(page, 'ANSW01');
  await opened(page);
  await recordHooks(page);
  await standIn.ctl('silent', { on: true });
  await push('ANSW01', state(4, { pending: { me: true, can: true } }));
  await until(() => page.evaluate(() => __tarn.seen === 4));
  await page.evaluate(() => (window.__calls.length = 0));
  await push('ANSW01', state(5));
  await until(async () => (await calls(page)).length === 2);
  assert.deepEqual(await calls(page), ['render', 'animate:5:4:1']);
  assert.equal(await sent(page), 4, 'locked while the result plays');
  await page.evaluate(() => window.__go());
  await until(() => page.evaluate(() => __tarn.seen === 5));
  assert.equal(await sent(page), false);
  await context.close();
});

test('chat bubbles by player or seat, and the reward kept with the balance set', async () => {
  const { page, context } = await openSteady();
  await dial(page, 'CHAT02');
  await opened(page);
  await recordHooks(page);
  await standIn.ctl('silent', { on: true });
  await page.evaluate(() => {
    __tarn.me = { coins: 5 };
    window.__calls.length = 0;
  });
  const t0 = await page.evaluate(() => Date.now());
  for (const msg of [
    { t: 'chat', pid: 1, m: 3 },
    { t: 'chat', seat: 0, m: 103 },
    { t: 'chat', pid: 2, e: 'emote.dinosaur' },
    { t: 'chat', pid: 0, e: 'emote-x' }, // not in the catalogue: dropped
    { t: 'chat', m: 4 }, // neither player nor seat: nowhere to show it
    { t: 'chat', pid: -1, m: 1 },
    { t: 'reward', coins: 50, earned: 0, daily: 0, cut: 'repeat' },
  ]) await push('CHAT02', msg);
  await until(async () => (await calls(page)).includes('loadQuests'));
  const r = await page.evaluate(() => ({ bubbles: __tarn.session.bubbles, coins: __tarn.me.coins, reward: __tarn.session.reward }));
  assert.deepEqual(await calls(page), ['bubble:1', 'bubble:"s0"', 'bubble:2', 'loadQuests', 'render']);
  assert.deepEqual(Object.keys(r.bubbles).sort(), ['1', '2', 's0']);
  assert.deepEqual([r.bubbles[1].m, r.bubbles.s0.m, r.bubbles[2].e], [3, 103, 'emote.dinosaur']);
  for (const b of Object.values(r.bubbles)) assert.ok(b.until >= t0 + 3000 && b.until < t0 + 3000 + 10000);
  assert.equal(r.coins, 50);
  assert.deepEqual(r.reward, { earned: 0, daily: 0, cut: 'repeat' });
  await context.close();
});
