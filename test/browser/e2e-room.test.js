// Four pages in one private room, only by clicking what they draw: the host
// makes the room, two guests type its code and one follows the link and joins, they
// chat at the table, play a full game to the results, chat there, and the
// host's Rematch starts the next game for everyone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, watchNetwork, until, watchFor } from './harness.js';
import { playToResults, effectsGone } from './e2e-play.js';

const standIn = pageSuite();

/** Sends a chat from the page's own chat menu: the chat button, then the item. */
async function chat(page, item) {
  // at the results the card's own chat button, else the table's
  const button = (await page.$('.sheet.results [data-act="chat"]')) ? '.sheet.results [data-act="chat"]' : '#app .table [data-act="chat"]';
  await page.click(button);
  await page.click(`#chatbox ${item}`);
}

test('four pages in a private room: chat, a full game to the results, then a rematch', async () => {
  // one HP each: the game is whole (three players knocked out, one winner) but short
  await standIn.ctl('config', { botMs: 60, answerMs: 1500, snipeMs: 800, startHp: 1 });
  const host = await standIn.open({ reducedMotion: true });
  await host.page.click('.title-play');
  await host.page.click('.play-screen [data-act="create"]');
  await host.page.waitForSelector('.room-top .room-code b');
  const code = (await host.page.textContent('.room-top .room-code b')).trim();
  assert.match(code, /^[A-Z2-9]{6}$/);
  await host.page.click('[data-act="size"][data-n="4"]');
  await host.page.waitForSelector('[data-act="size"][data-n="4"][aria-pressed="true"]');

  const guests = [];
  for (let i = 0; i < 3; i++) {
    // two type the code into the Play menu's join form, the third opens the shared link
    const g = i < 2 ? await standIn.open({ reducedMotion: true }) : await standIn.open({ reducedMotion: true, path: `/?room=${code}` });
    if (i < 2) {
      await g.page.click('.title-play');
      await g.page.fill('.play-screen #code', code.toLowerCase());
    } else {
      // the link opens the Play menu with its code filled in: the visitor joins
      await g.page.waitForSelector('.play-screen #code');
      assert.equal(await g.page.inputValue('.play-screen #code'), code);
    }
    await g.page.click('.play-screen .join-form [type="submit"]');
    await g.page.waitForSelector('.room-top');
    guests.push(g);
  }
  const all = [host, ...guests];
  const nets = all.map((p) => watchNetwork(p.page));
  // every seat taken by a person: the host may start
  await until(() => host.page.evaluate(() => document.querySelectorAll('.room-seats li:not(.empty)').length === 4));
  await host.page.click('[data-act="start"]:not([disabled])');
  for (const p of all) await p.page.waitForSelector('.table .hand');

  // a quick chat from the host shows as a bubble on the host's seat at every other table
  const hostPid = await host.page.evaluate(() => Number(document.querySelector('#app .seat.me')?.dataset.pid ?? -1));
  assert.ok(hostPid >= 0, 'the host sees their own seat');
  // bubbles last a few seconds: each page catches its own as it is drawn
  const hostBubbles = await Promise.all(guests.map((g) => watchFor(g.page, `#app .seat[data-pid="${hostPid}"] .bubble`)));
  await chat(host.page, '[data-m="5"]');
  for (const bubble of hostBubbles) assert.equal(await bubble(), 'GG');
  const chats = (await standIn.frames(code)).map((f) => f.msg).filter((m) => m?.t === 'chat');
  assert.deepEqual(chats, [{ t: 'chat', m: 5 }]);

  const t0 = Date.now();
  const { moves, players } = await playToResults(all.map((p) => p.page), { moves: 4000 });
  console.log(`room game: ${moves} moves in ${Date.now() - t0} ms`, players.map((p) => JSON.stringify(p.counts)).join(' '));

  const results = await Promise.all(
    all.map((p) =>
      p.page.evaluate(() => ({
        title: document.querySelector('.sheet.results h2').textContent,
        rows: document.querySelectorAll('.results-list li').length,
        actions: [...document.querySelectorAll('.results-actions [data-act]')].map((b) => b.dataset.act),
      })),
    ),
  );
  for (const [i, r] of results.entries()) {
    assert.equal(r.rows, 4, `page ${i}`);
    assert.deepEqual(r.actions, i === 0 ? ['rematch', 'lobby', 'leave'] : ['leave'], `page ${i}`);
  }
  // exactly one page won, and every page names the same result
  assert.equal(results.filter((r) => r.title === 'You win!').length, 1, JSON.stringify(results));
  const winnerLine = results.find((r) => r.title !== 'You win!').title;
  assert.ok(results.every((r) => r.title === 'You win!' || r.title === winnerLine), JSON.stringify(results));

  // an emote from a guest at the results: a chip beside their row on the host's card
  const guestPid = await guests[0].page.evaluate(() => Number(document.querySelector('.results-list li.me')?.dataset.pid ?? -1));
  assert.ok(guestPid >= 0, 'the guest finds their own row on the results card');
  const chip = await watchFor(host.page, `.sheet.results .row-bubble[data-pid="${guestPid}"] img`);
  await chat(guests[0].page, '[data-m="101"]');
  // a chip never drawn: whether the emote left the guest's page tells where it was lost
  await chip().catch(async (e) => {
    const sent = (await standIn.frames(code)).map((f) => f.msg).filter((m) => m?.t === 'chat');
    throw new Error(`${e.message}; the room's chats at the stand-in: ${JSON.stringify(sent)}`, { cause: e });
  });

  for (const p of all) await effectsGone(p.page);

  // the host's Rematch starts the next game at every page
  await host.page.click('.results-actions [data-act="rematch"]');
  for (const p of all) {
    await p.page.waitForSelector('.sheet.results', { state: 'detached' });
    await p.page.waitForSelector('.table .hand');
  }
  const round = await host.page.evaluate(() => document.querySelectorAll('#app .seat').length);
  assert.equal(round, 4);

  for (const [i, p] of all.entries()) {
    assert.deepEqual(p.errors, [], `page ${i}`);
    assert.deepEqual(nets[i].bad, [], `page ${i}`);
  }
});
