// The title screen, the play menu and the mode window drawn from hand-built state.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, sharedBootPage } from './harness.js';

const standIn = pageSuite();
// One booted guest page for the tests that only draw states on it, put back to its boot before
// each (the fields they set among them); a test of other storage, an address or the desktop build
// boots its own.
const on = sharedBootPage(() => standIn.open(), ['ui', 'me', 'quests', 'rejoin', 'queue', 'social', 'joinCode']);

/** Sets fields of S (and S.ui), redraws and reads facts from the screen. */
async function draw(page, set = {}) {
  return page.evaluate(async (set) => {
    Object.assign(__tarn, set);
    (await import('/client/render.js')).render();
    const q = (s) => document.querySelector('#app ' + s);
    return {
      cards: [...document.querySelectorAll('#app .title-card')].map((i) => i.getAttribute('src')),
      links: [...document.querySelectorAll('#app .title-links button')].map((b) => b.textContent),
      quit: q('.quit-corner')?.textContent ?? null,
      rejoin: q('.rejoin')?.textContent ?? null,
      inert: q('section.title')?.hasAttribute('inert') ?? null,
      queue: q('.queue-sheet') != null,
      play: q('.play-screen') != null,
      tut: q('.play-tut') != null,
      code: q('#code')?.value ?? null,
      page: q('.page-view:not(:has(.play-screen))') != null,
      stickers: document.querySelectorAll('#app .doodles.on-title .doodle').length,
    };
  }, set);
}

test('title: the two cards differ and stay across redraws; a guest sees only the tutorial link', async () => {
  await on(async (page) => {
    const a = await draw(page);
    const b = await draw(page, { ui: { panel: 'play' } });
    const c = await draw(page, { ui: {} });
    assert.equal(a.cards.length, 2);
    assert.notEqual(a.cards[0], a.cards[1]);
    assert.deepEqual(c.cards, a.cards);
    assert.ok(b.play);
    assert.deepEqual(a.links, ['Tutorial']);
    assert.equal(a.quit, null);
    assert.equal(a.stickers, 14);
    assert.equal(await page.evaluate(() => document.querySelector('.title-logo').alt), 'Tarn Wick');
  });
});

test('title: a signed-in player gets Shop, My decks, Inventory, Quests with its badge; the desktop build a Quit button', async () => {
  const { page, context } = await standIn.open({ desktop: true });
  // two finished steps of the weekly track not claimed yet, one claimed
  const track = { step: 3, steps: [{ claimed: true }, { claimed: false }, { claimed: false }, { claimed: false }] };
  const r = await draw(page, { me: { decks: [], owned: [] }, quests: { track } });
  assert.deepEqual(r.links, ['Shop', 'My decks', 'Inventory', 'Quests2', 'Tutorial']);
  assert.equal(r.quit, 'Quit game');
  await context.close();
});

test('title: the rejoin strip shows a kept game, not while searching; a search makes the title inert', async () => {
  await on(async (page) => {
    const kept = await draw(page, { rejoin: { room: 'ABCD', solo: false } });
    assert.equal(kept.rejoin, 'Your game is still onBack');
    assert.equal(kept.inert, false);
    const q = { size: 4, team: null, ws: null, party: null, partySize: 1, heard: 0, tries: 0, rejoin: 0 };
    const searching = await draw(page, { queue: q });
    assert.deepEqual([searching.rejoin, searching.inert, searching.queue], [null, true, true]);
    // no time from the server yet: the bots line is empty, never NaN
    assert.equal(await page.evaluate(() => document.querySelector('[data-until]').textContent), '');
    assert.equal(await page.evaluate(() => document.querySelector('.queue-count').textContent), '1 of 4 players here');
  });
});

test('while searching, a menu address shows the title under the sheet; otherwise its page', async () => {
  const { page, context } = await standIn.open({ path: '/privacy' });
  const pageShown = await draw(page);
  assert.equal(pageShown.cards.length, 0);
  const q = { size: 2, team: null, ws: null, party: null, partySize: 1, heard: 0, tries: 0, rejoin: 0 };
  const under = await draw(page, { queue: q });
  assert.equal(under.cards.length, 2);
  assert.ok(under.queue);
  await context.close();
});

test('play menu: the tutorial strip until the tutorial is done; the join field holds an invite code', async () => {
  const { page, context } = await standIn.open({ storage: { 'tw.name': 'Ann' } });
  const fresh = await draw(page, { ui: { panel: 'play' }, joinCode: 'QX7K' });
  assert.ok(fresh.tut);
  assert.equal(fresh.code, 'QX7K');
  const prize = await page.evaluate(() => [document.querySelector('.play-tut-prize').textContent, document.querySelector('.play-tut-prize').title]);
  assert.deepEqual(prize, ['+30', '+30 for finishing']);
  await page.evaluate(() => localStorage.setItem('tw.tutDone', '1'));
  const done = await draw(page, { ui: { panel: 'play' } });
  assert.equal(done.tut, false);
  // the title's Tutorial link stays
  assert.deepEqual((await draw(page, { ui: {} })).links, ['Tutorial']);
  await draw(page, { ui: { panel: 'play' } });
  const field = await page.evaluate(() => {
    const f = document.getElementById('code');
    return [f.maxLength, f.getAttribute('autocapitalize'), f.spellcheck, f.placeholder];
  });
  assert.deepEqual(field, [6, 'characters', false, 'Room code']);
  await context.close();
});

test('mode window: picking a mode updates in place; a size enables Find match; deselect clears it', async () => {
  await on(async (page) => {
    await draw(page, { ui: { panel: 'play' } });
    await page.locator('[data-act="mpOpen"]').dispatchEvent('click');
    await page.evaluate(() => (window.__win = document.querySelector('.mode-window')));
    await page.locator('.mode.team').dispatchEvent('click');
    const look = () => page.evaluate(() => ({
      same: document.querySelector('.mode-window') === window.__win,
      team: [document.querySelector('.mode.team').className, document.querySelector('.mode.team').dataset.act],
      ffa: [document.querySelector('.mode.ffa').className, document.querySelector('.mode.ffa').dataset.act, document.querySelector('.mode.ffa').getAttribute('tabindex')],
      sizes: [...document.querySelectorAll('.mode-sizes button')].map((b) => b.textContent + (b.getAttribute('aria-pressed') === 'true' ? '*' : '')),
      go: document.querySelector('.mode-go')?.disabled ?? null,
    }));
    assert.deepEqual(await look(), {
      same: true, team: ['mode team on', 'stay'], ffa: ['mode ffa off', 'mpMode', '0'], sizes: ['2v2', '3v3', '2v2v2'], go: true,
    });
    await page.locator('[data-act="mpPick"][data-n="2v2v2"]').dispatchEvent('click');
    const picked = await look();
    assert.deepEqual([picked.same, picked.sizes, picked.go], [true, ['2v2', '3v3', '2v2v2*'], false]);
    // a tap on the sheet's free space clears the mode
    await page.locator('.mode-window h2').dispatchEvent('click');
    const cleared = await look();
    assert.deepEqual([cleared.same, cleared.team[0], cleared.ffa[0], cleared.go], [true, 'mode team', 'mode ffa', null]);
  });
});

test('Find match in a party: only the leader starts, the party must fit, the start goes over the friends socket', async () => {
  await on(async (page) => {
    // The party, the draw, the click and the read in one task: a note leaves after a
    // few seconds of the page's time, and the friends heartbeat drops a socket it
    // has not heard from (this one is never heard).
    const go = (me, pick) =>
      page.evaluate(
        async ([me, pick]) => {
          const { render } = await import('/client/render.js');
          window.__social = [];
          __tarn.social = {
            me, ws: { readyState: 1, send: (s) => __social.push(JSON.parse(s)) },
            party: { leader: 'u1', members: [{ uid: 'u1' }, { uid: 'u2' }, { uid: 'u3' }], queued: false },
          };
          __tarn.ui = { panel: 'play', mp: true, mpMode: pick.includes('v') ? 'team' : 'ffa', mpPick: pick };
          render();
          document.querySelector('#app .mode-go').click();
          return [__social, document.querySelector('#notes .note:last-child')?.textContent ?? null, __tarn.queue];
        },
        [me, pick],
      );
    const [sent1, note1] = await go('u2', '4');
    assert.deepEqual([sent1, note1], [[], 'Your party leader picks the game in Multiplayer.']);
    const [sent2, note2] = await go('u1', '2v2');
    assert.deepEqual([sent2, note2], [[], 'Your party is too big for that. Pick another.']);
    const [sent3, , queue3] = await go('u1', '3v3');
    assert.deepEqual(sent3, [{ t: 'format', format: '3v3' }, { t: 'queue' }]);
    assert.equal(queue3, null, 'the leader\'s search starts from the friends server');
  });
});

test('starting a game is refused with the update note while an update is announced', async () => {
  // announced by the stand-in too, so the page's own notice polls keep it
  const at = Date.now() + 60000;
  await standIn.ctl('notice', { updateAt: at });
  const { page, context } = await standIn.open({ storage: { 'tw.name': 'Ann' } });
  await draw(page, { updateAt: at, ui: { panel: 'play' } });
  const r = await page.evaluate(() => {
    for (const act of ['bots', 'create']) document.querySelector(`#app [data-act="${act}"]`).click();
    return [__tarn.room, [...document.querySelectorAll('#notes .note.bad')].map((n) => n.textContent)];
  });
  assert.equal(r[0], null);
  assert.deepEqual(r[1], Array(2).fill('An update is about to go live. New games open again in a few minutes.'));
  await context.close();
});

test('title: the bobbing stickers rise 5px at the middle of their bob and stay where they rest', async () => {
  const { page, context } = await standIn.open({ storage: { 'tw.fxLevel': null } });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.waitForFunction(() => ['star', 'doll'].every((k) => document.querySelector(`.on-title .doodle.${k}`)?.getAnimations().length));
  const moved = await page.evaluate(() =>
    ['star', 'doll'].map((k) => {
      const el = document.querySelector(`.on-title .doodle.${k}`);
      const [a] = el.getAnimations();
      a.pause();
      const at = (f) => {
        a.currentTime = (Number(a.effect.getTiming().delay) || 0) + Number(a.effect.getTiming().duration) * f;
        const r = el.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      };
      const rest = at(0);
      const mid = at(0.5);
      return { name: a.animationName, dx: mid.x - rest.x, dy: mid.y - rest.y };
    }),
  );
  for (const m of moved) {
    assert.equal(m.name, 'doodle-bob');
    // 5px up along the sticker's own slight tilt: at most a pixel and a half sideways
    assert.ok(Math.abs(m.dy + 5) < 0.6 && Math.abs(m.dx) < 1.5, JSON.stringify(moved));
  }
  await context.close();
});

test('title and Play menu at rest run only animations the compositor can run alone', async () => {
  const { page, context } = await standIn.open({ storage: { 'tw.fxLevel': null } });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.waitForFunction(() => document.querySelector('.on-title .doodle.star')?.getAnimations().length);
  await draw(page, { ui: { panel: 'play' } });
  await page.waitForFunction(() => document.querySelector('.play-tut-icon') != null);
  const moving = await page.evaluate(() =>
    document
      .getAnimations()
      .filter((a) => a.playState === 'running' && a.effect.getComputedTiming().iterations === Infinity)
      .map((a) => ({
        name: a.animationName,
        props: [...new Set(a.effect.getKeyframes().flatMap((k) => Object.keys(k)))].filter((p) => !['offset', 'computedOffset', 'easing', 'composite'].includes(p)),
      })),
  );
  assert.ok(moving.some((m) => m.name === 'tut-star'), JSON.stringify(moving));
  for (const m of moving) assert.ok(m.props.every((p) => ['transform', 'opacity', 'translate', 'rotate', 'scale'].includes(p)), JSON.stringify(moving));
  await context.close();
});
