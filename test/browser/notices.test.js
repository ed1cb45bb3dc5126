// Timers, banners, toasts, notes and the red alert in the page, on the browser's fake clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, pauseSoon, setShown } from './harness.js';

const standIn = pageSuite();

async function paused(opts = {}) {
  const p = await standIn.open({ clock: true, ...opts });
  await pauseSoon(p.page, 1000); // from the page's own time
  return p;
}

test('the alert hook is wired to the notices; the toast, the banner and the notes are imported, not hooks', async () => {
  const { page, context } = await standIn.open({});
  const same = await page.evaluate(async () => {
    const { hooks } = await import('/client/hooks.js');
    const n = await import('/client/notices.js');
    return [hooks.interrupted === n.interrupted, ...['toast', 'turnBanner', 'updateBlocked'].map((k) => Object.hasOwn(hooks, k))];
  });
  assert.deepEqual(same, [true, false, false, false]);
  await context.close();
});

test('one toast at a time: a second replaces the text and stays 2600 ms from its own call', async () => {
  const { page, context } = await paused();
  const look = () => page.evaluate(() => {
    const el = document.getElementById('toast');
    return [el.textContent, el.classList.contains('show'), el.getAttribute('role')];
  });
  await page.evaluate(async () => (await import('/client/notices.js')).toast('First'));
  await page.clock.runFor(1000);
  await page.evaluate(async () => (await import('/client/notices.js')).toast('Second'));
  assert.deepEqual(await look(), ['Second', true, 'status']);
  await page.clock.runFor(2599);
  assert.deepEqual(await look(), ['Second', true, 'status']);
  await page.clock.runFor(1);
  assert.equal((await look())[1], false);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#toast').length), 1);
  await context.close();
});

test('notes stack in order and leave one by one, each 4300 ms after it came', async () => {
  const { page, context } = await paused();
  const note = (text, tone) => page.evaluate(async ([text, tone]) => (await import('/client/notices.js')).note(text, tone) && null, [text, tone]);
  const notes = () => page.evaluate(() => [...document.querySelectorAll('#notes .note')].map((n) => `${n.className}:${n.textContent}`));
  await note('one', 'good');
  await page.clock.runFor(500);
  await note('two', 'bad');
  await page.clock.runFor(500);
  await note('<b>three</b>', 'good');
  assert.deepEqual(await notes(), ['note good:one', 'note bad:two', 'note good:<b>three</b>']);
  await page.clock.runFor(3000); // 4000 after the first
  assert.deepEqual(await notes(), ['note good out:one', 'note bad:two', 'note good:<b>three</b>']);
  await page.clock.runFor(300);
  assert.deepEqual(await notes(), ['note bad:two', 'note good:<b>three</b>']);
  await page.clock.runFor(500);
  assert.deepEqual(await notes(), ['note good:<b>three</b>']);
  await page.clock.runFor(500);
  assert.deepEqual(await notes(), []);
  await context.close();
});

test('deadline bars: seconds, --p and low by the running length; the queue line fills only with a time', async () => {
  const { page, context } = await paused();
  // hand-built bars in #app, as the table and the vote draw them; a drawing ends with the tick (`__tick`)
  await page.evaluate(async () => (window.__tick = (await import('/client/notices.js')).tickTimers));
  const read = () => page.evaluate(() =>
    [...document.querySelectorAll('#app [data-deadline]')].map((el) => [
      el.querySelector('b').textContent, Number(Number(el.style.getPropertyValue('--p')).toFixed(3)), el.classList.contains('low'),
    ]));
  await page.evaluate(() => {
    const now = Date.now();
    __tarn.msg = { game: { me: 0, pending: null }, seats: [] };
    document.getElementById('app').innerHTML =
      `<span class="timer" data-deadline="${now + 11000}"><i></i><b></b></span>` +
      `<span class="timer" data-deadline="${now - 5000}"><i></i><b></b></span>` +
      `<span class="timer" data-deadline="${now + 600000}"><i></i><b></b></span>`;
    __tick();
  });
  await page.clock.runFor(250);
  assert.deepEqual(await read(), [['11s', 0.179, false], ['0s', 0, true], ['600s', 1, false]]);
  await page.clock.runFor(1000); // 9.75 s left of a 60 s turn
  assert.deepEqual((await read())[0], ['10s', 0.163, true]);

  // a 15 s prompt of this seat turns low at 7.5 s; a 5 s cancel question not aimed here at 2.5 s
  await page.evaluate(() => {
    const now = Date.now();
    __tarn.msg = { game: { me: 0, pending: { me: true } }, seats: [] };
    document.getElementById('app').innerHTML = `<span class="timer" data-deadline="${now + 7750}"><i></i><b></b></span>`;
    __tick();
  });
  await page.clock.runFor(250);
  assert.deepEqual(await read(), [['8s', 0.5, false]]);
  await page.clock.runFor(250);
  assert.deepEqual(await read(), [['8s', 0.483, true]]);
  await page.evaluate(() => {
    const now = Date.now();
    __tarn.msg = { game: { me: 0, pending: { me: true, nope: true, to: 1 } }, seats: [] };
    document.getElementById('app').innerHTML = `<span class="timer" data-deadline="${now + 2750}"><i></i><b></b></span>`;
    __tick();
  });
  await page.clock.runFor(250);
  assert.deepEqual(await read(), [['3s', 0.5, false]]);
  await page.clock.runFor(250);
  assert.deepEqual(await read(), [['3s', 0.45, true]]);
  // the server's span wins
  await page.evaluate(() => {
    __tarn.msg = { game: { me: 0, pending: null }, span: 20000, seats: [] };
    document.getElementById('app').innerHTML = `<span class="timer" data-deadline="${Date.now() + 10250}"><i></i><b></b></span>`;
    __tick();
  });
  await page.clock.runFor(250);
  assert.deepEqual(await read(), [['10s', 0.5, false]]);

  // the matchmaking line: empty until a time is known
  const line = () => page.evaluate(() => document.querySelector('#app [data-until]').textContent);
  await page.evaluate(() => {
    __tarn.queue = { size: 2 };
    document.getElementById('app').innerHTML = '<p data-until=""></p>';
    __tick();
  });
  await page.clock.runFor(250);
  assert.equal(await line(), '');
  await page.evaluate(() => document.querySelector('[data-until]').setAttribute('data-until', String(Date.now() + 61200)));
  await page.clock.runFor(250);
  assert.equal(await line(), 'Bots fill empty seats in 1:01');
  // the away clocks tick every second
  await page.evaluate(() => {
    __tarn.queue = null;
    document.getElementById('app').innerHTML = `<span data-back="${Date.now() + 65000}"><b></b></span>`;
    __tick();
  });
  // the tick runs from the drawing that brought the clock: within a second it
  // shows 1:05 or 1:04, and each second on it shows one second less
  const away = () => page.evaluate(() => document.querySelector('[data-back] b').textContent);
  await page.clock.runFor(1000);
  const first = await away();
  assert.ok(['1:05', '1:04'].includes(first), first);
  await page.clock.runFor(1000);
  assert.equal(await away(), first === '1:05' ? '1:04' : '1:03');
  await context.close();
});

test('the ticks wake the page only while #app shows a bar or a clock to move, and never out of view', async () => {
  const { page, context } = await paused();
  await page.evaluate(async () => (window.__tick = (await import('/client/notices.js')).tickTimers));
  const secs = () => page.evaluate(() => [...document.querySelectorAll('#app [data-deadline] b, #app [data-back] b')].map((b) => b.textContent));
  // a bar slipped into an idle #app without a drawing: no tick is running to move it
  const slip = (html) => page.evaluate((html) => (document.getElementById('app').innerHTML = html) && null, html);
  const bar = () => page.evaluate(() => `<span class="timer" data-deadline="${Date.now() + 30000}"><i></i><b></b></span>`);
  const away = () => page.evaluate(() => `<span data-back="${Date.now() + 30000}"><b></b></span>`);
  await page.evaluate(() => (__tarn.msg = { game: { me: 0, pending: null }, seats: [] }));
  await slip('');
  await page.evaluate(() => __tick()); // the title's drawing: nothing to move
  await slip((await bar()) + (await away()));
  await page.clock.runFor(3000);
  assert.deepEqual(await secs(), ['', ''], 'no tick on a page without bars');

  // drawn, they tick; the page out of view stops them, back in view they catch up at once
  await page.evaluate(() => __tick());
  await page.clock.runFor(1000);
  assert.deepEqual(await secs(), ['26s', '0:26'], 'ticking once drawn');
  await setShown(page, 'hidden');
  await page.clock.runFor(5000);
  assert.deepEqual(await secs(), ['26s', '0:26'], 'still out of view');
  await setShown(page, 'visible');
  assert.deepEqual(await secs(), ['21s', '0:21'], 'caught up on coming back');

  // once the drawing takes them away, the ticks stop: a bar slipped in later stays still
  await slip('');
  await page.evaluate(() => __tick());
  await page.clock.runFor(1000);
  await slip((await bar()) + (await away()));
  await page.clock.runFor(3000);
  assert.deepEqual(await secs(), ['', ''], 'no tick once the bars are gone');
  await context.close();
});

test('the turn banner shows for 1500 ms; a newer one restarts it; hideBanner stops it', async () => {
  const { page, context } = await paused();
  const look = () => page.evaluate(() => {
    const el = document.getElementById('turnbar');
    return [el.textContent, el.className, el.getAttribute('aria-hidden')];
  });
  await page.evaluate(async () => (await import('/client/notices.js')).turnBanner('Your turn', true));
  assert.deepEqual(await look(), ['Your turn', 'is-you show', 'true']);
  await page.clock.runFor(1000);
  await page.evaluate(async () => (await import('/client/notices.js')).turnBanner("Ben's turn", false));
  await page.clock.runFor(1499);
  assert.deepEqual(await look(), ["Ben's turn", 'show', 'true']);
  await page.clock.runFor(1);
  assert.equal((await look())[1], '');
  await page.evaluate(async () => {
    const n = await import('/client/notices.js');
    n.turnBanner('Again', false);
    n.hideBanner();
  });
  assert.equal((await look())[1], '');
  await context.close();
});

test('the red alert: texts by what hit this seat, none for a shed prompt, gone after 2600 ms', async () => {
  const { page, context } = await paused();
  const alert = (g, fresh) => page.evaluate(async ([g, fresh]) => {
    __tarn.msg = { table: [{ name: 'Ann' }, { name: 'Ben <i>' }], seats: [] };
    (await import('/client/notices.js')).interrupted(g, fresh);
    const el = document.getElementById('alert');
    return el ? [el.getAttribute('role'), el.querySelector('.alert-pill span').textContent, document.documentElement.classList.contains('alerted')] : null;
  }, [g, fresh]);
  const g = { me: 0, pending: null };
  const cases = [
    [[{ k: 'play', p: 1, to: 0, card: 'fireball' }], 'Ben <i> plays Fireball at you'],
    [[{ k: 'draw', p: 1 }, { k: 'meteorRandom', p: 0 }], 'Meteor’s random hit is on you!'],
    [[{ k: 'eventHit', event: 'meteorveil', p: 0 }], 'Meteor Veil is falling on you!'],
    [[{ k: 'moonfall', p: 0, card: 'heal' }], 'Moonfall: you lost Heal'],
    [[{ k: 'sniped', p: 1, from: 0, card: 'barrier' }], 'Ben <i> sniped Defensive barrier from your hand'],
    [[{ k: 'dmg', p: 0, n: 3 }], 'You took 3 damage'],
  ];
  for (const [fresh, text] of cases) assert.deepEqual(await alert(g, fresh), ['alert', text, true], text);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#alert').length), 1);
  // a prompt of this seat alone: incoming damage; a shed prompt: no new alert
  await page.clock.runFor(2600);
  assert.equal(await page.evaluate(() => [document.getElementById('alert'), document.documentElement.classList.contains('alerted')].join()), ',false');
  assert.deepEqual(await alert({ me: 0, pending: { me: true, nope: true } }, []), ['alert', 'Incoming damage', true]);
  await page.clock.runFor(2599);
  assert.notEqual(await page.evaluate(() => document.getElementById('alert')), null);
  await page.clock.runFor(1);
  assert.equal(await alert({ me: 0, pending: { me: true, shed: true } }, [{ k: 'play', p: 0, to: 1, card: 'fireball' }]), null);
  // an attack from oneself or a non-offensive card is no alert
  assert.equal(await alert(g, [{ k: 'play', p: 1, to: 0, card: 'heal' }]), null);
  await context.close();
});
