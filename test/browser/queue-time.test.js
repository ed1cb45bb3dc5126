// The state queue keeps time: whatever the effects still play, a state that
// asks this player to act is on screen soon after it arrives, no waiting
// state falls far behind, a burst is applied as one, and a line or a tab that
// comes back shows the game as it stands. The page's clock is the test's
// (the effects' batches are held until the queue lets them go), so "soon" is
// measured on it, from each state's arrival on the socket.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, dial, until, setShown } from './harness.js';
import { state, myTurn, recordHooks, calls, openSteady, opened } from './queue-page.js';

const standIn = pageSuite();
// the queue paces states by their effects: a page at a player's default effects level
const open = (opts = {}) => standIn.open({ ...opts, storage: { 'tw.fxLevel': null, ...opts.storage } });
const push = (room, msg) => standIn.ctl('push', { room, msg });
const seen = (page) => page.evaluate(() => __tarn.seen);
/**
 * Waits until `fn` holds while the page's clock stands where the test left it:
 * a timer the queue sets for this very moment (a cut due now) still fires.
 */
const untilNow = (page, fn) =>
  until(async () => {
    await page.clock.runFor(0);
    return fn();
  }, 30_000);
const limits = (page) => page.evaluate(async () => {
  const { ACT_MS, BEHIND_MS } = await import('/client/moves.js');
  return { ACT_MS, BEHIND_MS };
});

/** A phone's page in room `code`, its socket silent but for pongs, the table drawn from state 1. */
async function room(code, { draw = false, fx = false } = {}) {
  const opened_ = await openSteady(open);
  const { page } = opened_;
  await page.setViewportSize({ width: 390, height: 844 });
  await dial(page, code);
  await opened(page);
  await recordHooks(page, { draw, fx });
  // the stand-in's own states would get in the way of the pushed ones
  await standIn.ctl('silent', { on: true, pongs: true });
  await push(code, state(1));
  await until(async () => (await seen(page)) === 1);
  await page.evaluate(() => (window.__calls.length = 0));
  return opened_;
}

test('the state that starts this player’s turn is live within ACT_MS of its arrival, however much past still plays', async (t) => {
  t.after(() => standIn.ctl('silent', { on: false }));
  const { page, context, errors } = await room('TURN01', { draw: true });
  const { ACT_MS } = await limits(page);
  // Ben's batch plays (held: it would never end by itself), another of his waits
  await push('TURN01', state(4, { tail: 3 }));
  await until(async () => (await calls(page)).some((c) => c.startsWith('animate:4:')));
  await push('TURN01', state(6, { tail: 2 }));
  // then the game comes to Ann: her clock runs from now
  await push('TURN01', myTurn(7));
  await until(() => page.evaluate(async () => (await import('/client/moves.js')).inbox.length === 2));
  // two waiting would be 1.6; the turn asks for 2.5 as an answer does
  assert.equal(await page.evaluate(() => __fx.settings.pace), 2.5, 'a state that starts the turn asks like a prompt');
  await page.clock.runFor(ACT_MS);
  await untilNow(page, async () => (await seen(page)) === 7);
  // Draw is live: the table drawn at her turn, nothing locked
  await page.waitForSelector('#app .table:not(.sending):not(.down) .mine.on .actions [data-act="draw"]:not([disabled])', { state: 'attached' });
  const c = await calls(page);
  assert.ok(!c.some((x) => /^animate:6:/.test(x)), `the past waiting behind was caught up, not played: ${c}`);
  // the turn's own cue is still given when its batch did not play to its end
  assert.ok(c.includes('effects:7:1'), String(c));
  assert.deepEqual(errors, []);
  await context.close();
});

test('the start of this player’s turn is the present: its hand-off, banner and sound come with the live controls, only the past before it plays', async (t) => {
  t.after(() => standIn.ctl('silent', { on: false }));
  const { page, context, errors } = await room('OWN001', { draw: true, fx: true });
  const liveDraw = '#app .table:not(.sending):not(.down) .mine.on .actions [data-act="draw"]:not([disabled])';
  // the banner's moment: whether Draw was live when "Your turn" went up
  await page.evaluate((liveDraw) => {
    window.__bannerLive = [];
    const bar = document.getElementById('turnbar');
    new MutationObserver(() => {
      if (bar.classList.contains('is-you') && bar.textContent) __bannerLive.push(document.querySelector(liveDraw) != null);
    }).observe(bar, { childList: true, attributes: true, characterData: true, subtree: true });
  }, liveDraw);
  await page.evaluate(() => (window.__auto = true));
  // nothing before the turn: no batch plays, the state applies at once
  await push('OWN001', myTurn(2));
  await untilNow(page, async () => (await seen(page)) === 2);
  let c = await calls(page);
  assert.ok(!c.some((x) => x.startsWith('animate:')), `the turn's start was replayed as a batch: ${c}`);
  await page.waitForSelector(liveDraw, { state: 'attached' });
  assert.ok(c.includes('banner:Your turn:true'), `the banner: ${c}`);
  assert.deepEqual([...new Set(await page.evaluate(() => __bannerLive))], [true], 'Draw live when the banner rose');
  // Ben's move, then the turn comes back in one state: only his move plays, at the asking pace
  await push('OWN001', state(3));
  await untilNow(page, async () => (await seen(page)) === 3);
  await page.evaluate(() => {
    window.__calls.length = 0;
    window.__auto = false;
  });
  const back = myTurn(5);
  back.game.log = [{ k: 'discard', p: 1, r: 1, n: 3, card: 'heal' }, { k: 'turn', p: 0, r: 1, n: 4 }];
  await push('OWN001', back);
  await until(async () => (await calls(page)).some((x) => x.startsWith('animate:5:')));
  c = await calls(page);
  assert.deepEqual(c.filter((x) => x.startsWith('animate:')), ['animate:5:3:2.5'], 'the past alone plays, fast');
  assert.ok(!c.some((x) => x.startsWith('banner:')), `no banner while the past plays: ${c}`);
  await page.evaluate(() => window.__go());
  await untilNow(page, async () => (await seen(page)) === 5);
  await page.waitForSelector(liveDraw, { state: 'attached' });
  assert.ok((await calls(page)).includes('banner:Your turn:true'), String(await calls(page)));
  // a turn that opens a new round says so, as its played step does
  await page.evaluate(() => (window.__auto = true));
  await push('OWN001', state(6));
  await untilNow(page, async () => (await seen(page)) === 6);
  const round = myTurn(7);
  round.game.round = 2;
  round.game.log[0].round = 2;
  await push('OWN001', round);
  await untilNow(page, async () => (await seen(page)) === 7);
  assert.ok((await calls(page)).includes('banner:Round 2 · Your turn:true'), String(await calls(page)));
  assert.deepEqual(errors, []);
  await context.close();
});

test('four batches of 29 entries a second apart: no state waits longer than BEHIND_MS before the page reaches it', async (t) => {
  t.after(() => standIn.ctl('silent', { on: false }));
  const { page, context, errors } = await room('FOUR01');
  const { BEHIND_MS } = await limits(page);
  // each batch under the catch-up cut of 30 entries, so each would play in full
  const totals = [30, 59, 88, 117];
  /** Whether the page has reached the state of `total`: its batch began, or it applied. */
  const reached = async (total) => (await seen(page)) >= total || (await calls(page)).some((c) => c.startsWith(`animate:${total}:`));
  for (const [i, total] of totals.entries()) {
    if (i) await page.clock.runFor(1000);
    await push('FOUR01', state(total, { tail: 29 }));
    await until(() => page.evaluate((n) => __tarn.session.latest?.logTotal === n, total));
  }
  // the three later states came at 1, 2 and 3 s: each reached BEHIND_MS after it, at the latest
  const arrived = [1000, 2000, 3000];
  let now = 3000;
  for (const [k, at] of arrived.entries()) {
    const due = at + BEHIND_MS;
    if (due > now) await page.clock.runFor(due - now);
    now = Math.max(now, due);
    await untilNow(page, () => reached(totals[k + 1]));
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a burst of 400 one-entry states is applied as few drawings, each in a task of its own', async (t) => {
  t.after(() => standIn.ctl('silent', { on: false }));
  const { page, context, errors } = await room('BURST1');
  // a batch holds the queue while the burst arrives (a tab coming back, a server in a hurry)
  await push('BURST1', state(2));
  await until(async () => (await calls(page)).some((c) => c.startsWith('animate:2:')));
  // drawings counted per task: a task's count is closed by a message posted at its first drawing
  await page.evaluate(() => {
    window.__perTask = [];
    let n = 0;
    const ch = new MessageChannel();
    ch.port1.onmessage = () => {
      __perTask.push(n);
      n = 0;
    };
    const wrapped = __calls.push.bind(__calls);
    __calls.push = (x) => {
      if (x === 'render' && n++ === 0) ch.port2.postMessage(0);
      return wrapped(x);
    };
  });
  for (let total = 3; total <= 402; total++) await push('BURST1', state(total));
  await until(() => page.evaluate(() => __tarn.session.latest?.logTotal === 402));
  await page.evaluate(() => {
    window.__auto = true;
    window.__go();
  });
  await until(async () => (await seen(page)) === 402);
  const perTask = await page.evaluate(() => __perTask.concat());
  const renders = (await calls(page)).filter((c) => c === 'render').length;
  assert.ok(Math.max(...perTask) <= 1, `drawings in one task: ${Math.max(...perTask)}`);
  assert.ok(renders <= 10, `${renders} drawings for 400 states`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a state applied at once draws in one task and gives its after-effects in a later one; a played batch\'s come with its drawing', async (t) => {
  t.after(() => standIn.ctl('silent', { on: false }));
  const { page, context, errors } = await room('SPLIT1');
  // whether the drawing's run of script was still going when the after-effects came
  await page.evaluate(() => {
    window.__auto = true;
    window.__sameRun = [];
    let drawing = false;
    const wrapped = __calls.push.bind(__calls);
    __calls.push = (x) => {
      if (x === 'render') {
        drawing = true;
        queueMicrotask(() => (drawing = false));
      } else if (x.startsWith('effects:')) __sameRun.push(`${x.split(':')[1]}:${drawing}`);
      return wrapped(x);
    };
  });
  // a catch-up (too long to play), then a batch that plays
  await push('SPLIT1', state(41, { tail: 40 }));
  await until(async () => (await seen(page)) === 41);
  await push('SPLIT1', state(42));
  await until(async () => (await page.evaluate(() => __sameRun.length)) === 2);
  assert.deepEqual(await page.evaluate(() => __sameRun), ['41:false', '42:true']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a played batch\'s state is drawn in a task of its own, not in the run of script its effects ended in (often a frame\'s rendering)', async (t) => {
  t.after(() => standIn.ctl('silent', { on: false }));
  const { page, context, errors } = await room('OWNRUN');
  await push('OWNRUN', state(2));
  await until(async () => (await calls(page)).some((c) => c.startsWith('animate:2:')));
  // the batch's end, then every promise that follows from it in the same run of script
  const drawnInRun = await page.evaluate(async () => {
    const from = __calls.length;
    __go();
    for (let i = 0; i < 100; i++) await new Promise((res) => queueMicrotask(res));
    return __calls.slice(from).includes('render');
  });
  assert.equal(drawnInRun, false, 'the state was drawn in the run of script that ended its batch');
  await untilNow(page, async () => (await seen(page)) === 2);
  assert.ok((await calls(page)).includes('render'), 'and then drawn');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the line back: the greyed table returns with the pill’s going, and the first state shows what happened meanwhile at once', async (t) => {
  t.after(() => standIn.ctl('silent', { on: false }));
  const { page, context, errors } = await room('BACK01', { draw: true });
  await page.waitForSelector('#app .table:not(.down)', { state: 'attached' });
  // the moment the pill goes, what the table looks like
  await page.evaluate(() => {
    window.__pillGone = null;
    const pill = document.getElementById('reconnect');
    new MutationObserver(() => {
      if (!pill.firstChild && window.__pillGone == null && __tarn.down === false) {
        window.__pillGone = document.querySelector('#app .table')?.classList.contains('down') ?? null;
      }
    }).observe(pill, { childList: true, subtree: true });
  });
  await standIn.ctl('close', { room: 'BACK01', code: 1012 });
  await page.waitForSelector('#app .table.down', { state: 'attached' });
  await until(() => page.evaluate(() => document.querySelector('#reconnect .reconnect-pill') != null));
  await page.clock.runFor(800); // the redial
  await until(() => page.evaluate(() => window.__pillGone != null));
  assert.equal(await page.evaluate(() => window.__pillGone), false, 'greyed no longer when the pill goes');
  // the first state after the drop: three entries that happened meanwhile apply at once, without their effects
  await page.evaluate(() => (window.__calls.length = 0));
  await push('BACK01', state(4, { tail: 3 }));
  await until(async () => (await seen(page)) === 4);
  assert.ok(!(await calls(page)).some((c) => c.startsWith('animate:')), String(await calls(page)));
  assert.deepEqual(errors, []);
  await context.close();
});

test('a tab that goes to the background and back shows the newest state first', async (t) => {
  t.after(() => standIn.ctl('silent', { on: false }));
  const { page, context, errors } = await room('TAB001');
  await push('TAB001', state(3, { tail: 2 }));
  await until(async () => (await calls(page)).some((c) => c.startsWith('animate:3:')));
  await setShown(page, 'hidden');
  // what comes while the tab is away applies as it comes
  await push('TAB001', state(4));
  await push('TAB001', state(6, { tail: 2 }));
  await until(async () => (await seen(page)) === 6);
  await setShown(page, 'visible');
  assert.deepEqual((await calls(page)).filter((c) => c.startsWith('animate:')), ['animate:3:1,2:1'], 'nothing of the past replays');
  assert.deepEqual(errors, []);
  await context.close();
});
