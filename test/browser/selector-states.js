// The states beyond the screenshot script's screens that the style sheet's
// selector check drives one page through: the table in its many states, the
// effects of real bots' games played through the state queue, the dialogs,
// the tutorial, the passing messages and the account pages' inner states.
// Each state is reached as the other page tests reach it: through the
// stand-in's control API, clicks, or the client's own functions; the page's
// clock is held so short-lived layers are read while they are drawn.
import { table as position, FULL_DECK } from '../../public/game/position.js';
import { playBots } from './choreography-batches.js';
import { room, show } from './drawn-room.js';
import { holdOnItsWay, pauseSoon, until, watchFor } from './harness.js';
import { closeDaily, load, tap, READY_MS } from '../../tools/screen-drivers.js';

/** Seat 0's room states of one bots' game of `n` seats, one after each move. */
export function gameRooms(n, seed, { teams = null, deck = null } = {}) {
  const out = [];
  let total = -1;
  playBots(
    n,
    seed,
    (s) => {
      if (s.log.length > total) out.push(structuredClone(room(s)));
      total = s.log.length;
    },
    { teams, deck },
  );
  return out;
}

/** Sets the page's effects level, as Settings does. */
const fxLevel = (page, level) =>
  page.evaluate(async (level) => {
    __tarn.fxLevel = level;
    (await import('/client/core.js')).applyFx();
  }, level);

/** Runs the page's held clock until its state queue has played everything. */
async function drain(page, step = 4000) {
  for (let k = 0; k < 40; k++) {
    await page.clock.runFor(step);
    const idle = await page.evaluate(async () => {
      const m = await import('/client/moves.js');
      return !m.pumping && m.inbox.length === 0 && !document.documentElement.classList.contains('last-hit');
    });
    if (idle) return;
  }
}

/** The line up and no move in flight again, after a state that drew the table otherwise. */
const unlock = (page) =>
  page.evaluate(() => {
    Object.assign(__tarn, { down: false, sent: false, sentCard: null, sentFlown: false, sentDraw: false });
    __tarn.session.leaveArmed = false;
  });

/** A table of `n` seats in seat 0's main phase, as `position` builds it, with `edit(s)` applied. */
function tableRoom(opts, edit = () => {}, extra = {}) {
  const s = position({ events: false, ...opts });
  edit(s);
  return room(s, 0, extra);
}

/** Closes the shop's item window by its Close button (the backdrop's centre is the window itself). */
async function closeItem(page) {
  await press(page, '.shop-detail .btn[data-act="shopBack"]');
  await drawn(page, '.shop-detail', 'detached');
}

/** Crystals and a few bought items on the signed-in account, loaded by the page. */
async function stock(page, ctl, email) {
  await ctl('accounts/set', { email, coins: 5000, owned: ['javelin', 'phrase.lucky', 'avatar.timekeeper', 'back.red', 'emote.dinosaur'] });
  await page.evaluate(async () => (await import('/client/api.js')).loadMe());
}

/** The signed-in title with the daily window closed. */
async function home(page, origin) {
  await page.evaluate(() => (__tarn.room = null));
  await load(page, origin);
  await closeDaily(page);
}

/**
 * Follows the tutorial's guide for up to `clicks` presses: Next, or what
 * glows (the close hint's backdrop for the hint), waiting after each for the
 * guide to answer.
 */
async function lesson(page, collect, clicks) {
  let peeked = false;
  for (let k = 0; k < clicks; k++) {
    const line = await page.evaluate(() => document.querySelector('#tut .tut-text')?.textContent ?? '');
    let el = (await page.$('#tut [data-act="tutNext"]')) ?? (await page.$('#app .tut-glow'));
    // once, a hand card's sheet open while the guide asks for a draw or the end of the turn
    // (as after the lesson's own card tap): then the close hint glows instead
    if (!peeked && el && (await el.evaluate((e) => e.matches('.actions [data-act="draw"], .actions [data-act="end"]'))) && (await page.$('#app .hand-card'))) {
      peeked = true;
      await page.evaluate(async () => {
        __tarn.ui.sel = Number(document.querySelector('#app .hand-card').dataset.id);
        (await import('/client/render.js')).render();
      });
      el = (await page.$('#app .tut-glow')) ?? el;
    }
    if (!el) {
      await page.waitForFunction(() => document.querySelector('#tut [data-act="tutNext"], #app .tut-glow') != null, null, { timeout: READY_MS }).catch(() => {});
      continue;
    }
    await collect();
    if (await el.evaluate((e) => e.classList.contains('close-hint'))) {
      const box = await page.$eval('#app .overlay[data-act="close"]', (e) => e.getBoundingClientRect().toJSON()).catch(() => null);
      if (box) await page.mouse.click(box.x + 8, box.y + box.height - 8);
    } else {
      await el.click({ timeout: 3000 }).catch(() => {});
    }
    await page
      .waitForFunction(
        ([line, el]) => (document.querySelector('#tut .tut-text')?.textContent ?? '') !== line || !el.isConnected || !el.matches('.tut-glow, [data-act="tutNext"]'),
        [line, el],
        { timeout: READY_MS },
      )
      .catch(() => {});
  }
}

/**
 * Waits for `sel` to be drawn (or to reach `state`); one that never comes fails,
 * naming it. The time-out only stops a wait that never ends: a state that does not
 * reach what it waits for is a fault of the state, not something to wait out.
 */
async function drawn(page, sel, state = 'attached') {
  try {
    await page.waitForSelector(sel, { state, timeout: READY_MS });
  } catch (e) {
    throw new Error(`never ${state === 'detached' ? 'gone' : 'drawn'}: ${sel} (${await scene(page)})`, { cause: e });
  }
}

/** What the page shows, for a wait that failed: its address and the layers open on it. */
function scene(page) {
  const seen = () => {
    const layers = [...document.querySelectorAll('.overlay')].map((o) => o.className);
    return `at ${location.pathname}, layers: ${layers.join(' | ') || 'none'}`;
  };
  return page.evaluate(seen).catch((e) => `the page not read: ${e.message}`);
}

/** Waits until `fn` holds in the page; `what` names it when it never does. */
async function reached(page, what, fn, arg) {
  try {
    return await page.waitForFunction(fn, arg, { timeout: READY_MS });
  } catch (e) {
    throw new Error(`never reached: ${what}`, { cause: e });
  }
}

/** Taps `sel` once it is drawn. */
async function press(page, sel) {
  await drawn(page, sel);
  await tap(page, sel);
}

/**
 * Taps `sel` until `result` is drawn: a tap that a busy page's redraw took from
 * under the pointer is tapped again (a few times, then `result` is waited for).
 */
async function pressFor(page, sel, result) {
  const shown = () => page.waitForSelector(result, { timeout: READY_MS / 4 }).then(() => true, () => false);
  await press(page, sel);
  for (let i = 0; i < 3 && !(await shown()); i++) await press(page, sel);
  await drawn(page, result);
}

/**
 * A real bots' game of `n` seats (`seed`, `deck`) played through the page's state queue
 * at effects level `level`, up to its `upto`th state, the clock held between states.
 */
async function gameFx(page, collect, n, seed, deck, level, upto) {
  await pauseSoon(page);
  const states = gameRooms(n, seed, { deck }).slice(0, upto);
  await fxLevel(page, level);
  await show(page, states[0]);
  await page.evaluate(() => {
    __tarn.seen = __tarn.msg.game.logTotal;
  });
  for (const m of states.slice(1)) {
    await page.evaluate(async (m) => (await import('/client/moves.js')).onMessage(m), m);
    await drain(page);
  }
  await collect();
  await page.clock.resume();
}

// The seats' presence as the room table lists it.
const PEOPLE = [
  { name: 'Rowan', bot: null, online: true },
  { name: 'Vex', bot: null, online: true, weak: true },
  { name: 'Pip', bot: null, online: false, backBy: Date.now() + 20_000 },
  { name: 'Mortar', bot: null, online: true, away: true, left: true },
  { name: 'Fizz', bot: 'brute', online: true },
  { name: 'Knack', bot: null, online: true },
];

/** Every kind of log line the table colours. */
function colourLog(s) {
  s.log.push(
    { k: 'dmg', p: 1, by: 0, n: 2, card: 'fireball' },
    { k: 'respond', p: 1, card: 'barrier' },
    { k: 'countered', p: 2, card: 'fireball' },
    { k: 'sniped', p: 3, from: 0, card: 'fireball' },
    { k: 'heal', p: 0, by: 0, n: 1 },
    { k: 'event', event: 'coldwave' },
    { k: 'out', p: 3 },
    { k: 'win', p: 0 },
  );
}

/**
 * The walk's shards, in the order of STATES: each walks its states on a page of its own,
 * in a file of its own, so they run side by side. The screens' shard walks the screenshot
 * script's screens first and judges (style-selectors.test.js); the others start signed in,
 * and with `fx` set, on the title with the daily window closed, at the effects level `fx`
 * the states before theirs left.
 */
export const SHARDS = {
  screens: { shots: true, states: ['queue-left', 'table-seats', 'table-target', 'table-card', 'table-steal', 'table-zoom', 'table-discard', 'table-prompt', 'table-shed', 'table-teams'] },
  table: { fx: 'off', states: ['results-teams', 'table-heal', 'table-sending', 'table-alert', 'table-thai', 'table-narrow', 'fx-first', 'lobby-teams', 'lobby-vote', 'reconnecting'] },
  menus: { fx: 'performance', states: ['title-modes', 'asks', 'notices', 'not-found'] },
  tutorial: { fx: 'off', states: ['tutorial', 'chat', 'tilt'] },
  fx: { fx: 'off', states: ['game-fx', 'game-fx-potato'] },
  'fx-rich': { fx: 'performance', states: ['game-fx-rich'] },
  // the account, social and desktop pages' states (`pages`), the first walked straight on from the sign-in
  pages: { pages: true, states: ['shop', 'decks', 'lobby-deck', 'profile', 'inventory'] },
  social: { pages: true, fx: 'off', states: ['settings', 'quests', 'friends', 'guest', 'desktop'] },
};

export const STATES = [
  {
    // the screenshot drivers end on a held search: it is cancelled first
    name: 'queue-left',
    go: async ({ page }) => {
      await tap(page, '[data-act="queueCancel"]');
    },
  },
  {
    // six seats, each in another state: out, frozen, hidden, taunting, shielded, away, offline, shown hand
    name: 'table-seats',
    go: async ({ page, collect }) => {
      await fxLevel(page, 'off');
      const m = tableRoom({ n: 6, hands: { 0: ['fireball', 'heal'] }, fields: { 0: 'snipe', 2: 'barrier', 4: 'mirror' } }, (s) => {
        s.players[1].out = true;
        s.players[1].hp = 0;
        s.players[2].skip = 2;
        s.players[3].camo = true;
        s.taunt = 4;
        s.players[5].shield = 2;
        s.reshuffles = 2;
        s.event = 'coldwave';
        colourLog(s);
      }, { seats: PEOPLE });
      m.game.shown = { 5: { hand: ['fireball', 'heal'], field: 'barrier' } };
      m.game.players[4].field = { key: 'mirror', open: true };
      m.game.players[5].void = true;
      m.deadline = Date.now() + 2000;
      await show(page, m, { ui: { panel: 'log' }, leaveArmed: true, down: true, sent: m.game.logTotal, sentCard: m.game.players[0].hand[0].id, sentFlown: true, sentDraw: true });
      // the bar's tick marks a running-out deadline
      await page.evaluate(async () => (await import('/client/notices.js')).tickTimers());
      await collect();
      await unlock(page);
    },
  },
  {
    // aiming: the targets lit, the rest dimmed, the banner; a bubble over a seat
    name: 'table-target',
    go: async ({ page }) => {
      const m = tableRoom({ n: 4, hands: { 0: ['fireball', 'steal'] } }, (s) => (s.event = 'revelation'), { seats: PEOPLE.slice(0, 4) });
      m.game.deckTop = 'heal';
      const id = m.game.players[0].hand[0].id;
      await show(page, m, { ui: { sel: id, mode: 'target' }, bubbles: { 1: { m: 0, until: Date.now() + 600_000 }, 2: { e: 'e_wave', until: Date.now() + 600_000 } } });
    },
  },
  {
    name: 'table-card',
    go: async ({ page }) => {
      const m = tableRoom({ n: 3, hands: { 0: ['fireball', 'barrier'] } });
      await show(page, m, { ui: { sel: m.game.players[0].hand[1].id } });
    },
  },
  {
    name: 'table-steal',
    go: async ({ page }) => {
      const m = tableRoom({ n: 3, hands: { 0: ['steal'], 1: ['heal', 'fireball'] }, fields: { 1: 'barrier' } });
      m.game.players[1].field = { key: 'barrier', open: true };
      await show(page, m, { ui: { sel: m.game.players[0].hand[0].id, mode: 'zone', stealTo: 1 } });
    },
  },
  {
    // an enlarged card, then one enlarged over the open log, which keeps its room beside it
    name: 'table-zoom',
    go: async ({ page, collect }) => {
      const m = tableRoom({ n: 3 });
      await show(page, m, { ui: { zoom: 'fireball' } });
      await collect();
      await show(page, m, { ui: { zoom: 'fireball', panel: 'log' } });
    },
  },
  {
    name: 'table-discard',
    go: async ({ page }) => {
      const m = tableRoom({ n: 3 }, (s) => s.discard.push(...s.deck.splice(0, 6)));
      await show(page, m, { ui: { panel: 'discard' } });
    },
  },
  {
    // attacked: the answer prompt with the duel and what answering does
    name: 'table-prompt',
    go: async ({ page }) => {
      const m = tableRoom({ n: 3, fields: { 0: 'barrier' } });
      m.game.pending = { me: true, can: true, card: 'fireball', from: 1, to: 0 };
      m.deadline = Date.now() + 10_000;
      await show(page, m);
    },
  },
  {
    name: 'table-shed',
    go: async ({ page }) => {
      const m = tableRoom({ n: 3, hands: { 0: ['fireball', 'heal'] } });
      m.game.pending = { me: true, shed: true };
      m.deadline = Date.now() + 10_000;
      await show(page, m);
    },
  },
  {
    // three teams of two: team colours on seats, a teammate's chip
    name: 'table-teams',
    go: async ({ page }) => {
      const m = tableRoom({ n: 6, teams: [0, 1, 2, 0, 1, 2] });
      await show(page, m);
    },
  },
  {
    // the end of a team game: rows by team, a player gone, the pay line, awards
    name: 'results-teams',
    go: async ({ page }) => {
      await fxLevel(page, 'performance');
      const m = tableRoom({ n: 6, teams: [0, 1, 2, 0, 1, 2] }, (s) => {
        for (const p of [1, 2, 4, 5]) {
          s.players[p].out = true;
          s.players[p].hp = 0;
          s.log.push({ k: 'out', p }, { k: 'dmg', p, by: 0, n: 3 });
        }
        s.log.push({ k: 'steal', p: 0 }, { k: 'steal', p: 0 }, { k: 'heal', p: 3, by: 3, n: 1 });
        s.winner = 0;
        s.winTeam = 0;
        s.players[0].hp = 1;
      }, { seats: PEOPLE.map((P, i) => (i === 2 ? { ...P, left: true } : P)) });
      m.game.awards = [{ id: 'survivor', p: 0, n: 1 }, { id: 'thief', p: 0, n: 2 }];
      await show(page, m, { reward: { earned: 12, daily: 40 }, bubbles: { 3: { m: 1, until: Date.now() + 600_000 } } }, { results: true });
      await page.evaluate(async () => (await import('/client/screens/chat.js')).showBubble(3));
    },
  },
  {
    // aiming a heal: the own seat lit; a hidden rival dimmed; faces with avatars, an emote bubble
    name: 'table-heal',
    go: async ({ page }) => {
      const seats = PEOPLE.slice(0, 4).map((P) => ({ ...P, card: { avatar: 'avatar.little_monster' } }));
      const m = tableRoom({ n: 4, hands: { 0: ['heal'] } }, (s) => {
        s.players[0].hp = 3;
        s.players[2].camo = true;
      }, { seats });
      await show(page, m, { ui: { sel: m.game.players[0].hand[0].id, mode: 'target' }, bubbles: { 1: { e: 'emote.dinosaur', until: Date.now() + 600_000 } } });
    },
  },
  {
    // an answer sent from under an inspect view: only the table's lock class changes
    name: 'table-sending',
    go: async ({ page, collect }) => {
      const m = tableRoom({ n: 3, fields: { 0: 'barrier' }, hands: { 0: ['fireball'] } });
      m.game.pending = { me: true, can: true, card: 'fireball', from: 1, to: 0 };
      await show(page, m, { ui: { sel: m.game.players[0].hand[0].id } });
      await page.evaluate(async () => {
        __tarn.sent = 1;
        (await import('/client/render.js')).renderSending();
      });
      await collect();
      await unlock(page);
    },
  },
  {
    // hit while looking at the log: the red alert over the table
    name: 'table-alert',
    go: async ({ page, collect }) => {
      await fxLevel(page, 'off');
      await pauseSoon(page);
      const m = tableRoom({ n: 3 });
      await show(page, m);
      await page.evaluate(async () => {
        (await import('/client/notices.js')).interrupted(__tarn.msg.game, [{ k: 'dmg', p: 0, by: 1, n: 2 }]);
      });
      await collect();
      await page.clock.runFor(5000);
      await page.clock.resume();
    },
  },
  {
    // Thai: the log rail and a zoomed card's face in Thai; an event card's face
    name: 'table-thai',
    go: async ({ page, collect }) => {
      await page.evaluate(() => {
        __tarn.lang = 'th';
        document.documentElement.lang = 'th';
      });
      const m = tableRoom({ n: 3, hands: { 0: ['fireball'] } });
      await show(page, m, { ui: { zoom: 'coldwave', sel: m.game.players[0].hand[0].id, mode: 'target' } });
      await collect();
      await show(page, m, { ui: { zoom: 'null' } });
      await collect();
      await page.evaluate(() => {
        __tarn.lang = 'en';
        document.documentElement.lang = 'en';
      });
    },
  },
  {
    // a phone: scrolled down to the own hand, the bubbles of seats out of view show at the screen's edges
    name: 'table-narrow',
    go: async ({ page, collect }) => {
      const size = page.viewportSize();
      await page.setViewportSize({ width: 390, height: 520 });
      try {
        await pauseSoon(page);
        // cards in a hand and your field card: the two rows of seats draw them beside the HP bar and the hand
        const m = tableRoom({ n: 6, hands: { 1: ['fireball', 'heal'] }, fields: { 0: 'snipe' } }, () => {}, { seats: PEOPLE });
        await show(page, m);
        await page.evaluate(async () => {
          const { onMessage } = await import('/client/moves.js');
          document.scrollingElement.scrollTop = document.scrollingElement.scrollHeight;
          for (const pid of [1, 2, 3, 4, 5]) onMessage({ t: 'chat', pid, e: 'emote.dinosaur' });
        });
        await collect();
        await page.clock.runFor(5000);
        await page.clock.resume();
      } finally {
        await page.setViewportSize(size);
      }
    },
  },
  {
    // the first looks of the effects the second looks replaced, and a frozen seat's label
    name: 'fx-first',
    go: async ({ page, collect }) => {
      await fxLevel(page, 'performance');
      await show(page, tableRoom({ n: 3 }));
      await pauseSoon(page);
      await page.evaluate(async () => {
        const FX = await import('/fx.js');
        const C = await import('/client/choreography.js');
        const el = (i) => document.querySelector(`.seat[data-pid="${i}"]`);
        FX.ice(FX.box(el(1)), () => {});
        FX.vines(FX.box(el(2)), el(2), () => {});
        C.seatTag(1, 'freeze', 'Frozen');
        C.spotlight('fireball', 'P1', { grey: true });
      });
      for (let k = 0; k < 12; k++) {
        await page.clock.runFor(250);
        await collect();
      }
      await page.clock.resume();
    },
  },
  {
    // a team lobby of three teams with open seats, a bot's list open, friends to invite
    name: 'lobby-teams',
    go: async ({ page, collect }) => {
      const seats = [{ name: 'Rowan', bot: null, host: true }, null, { name: 'Fizz', bot: 'brute' }, null, { name: 'Vex', bot: null }, null];
      // an online friend to invite (the page's own friends list is put back after)
      await page.evaluate(() => {
        globalThis.__social = __tarn.social;
        __tarn.social = { ...(__tarn.social ?? {}), ready: true, friends: [{ uid: 'u1', name: 'Pip', state: 'online' }] };
      });
      await show(page, { t: 'state', game: null, seats, table: seats, size: 6, seat: 0, host: true, team: '2v2v2', deck: null, match: null }, { ui: { dd: 'bot2' } });
      await collect();
      await page.evaluate(() => {
        __tarn.social = globalThis.__social;
      });
    },
  },
  {
    // a matched room's deck vote
    name: 'lobby-vote',
    go: async ({ page }) => {
      const cards = { fireball: 20, barrier: 20 };
      const vote = {
        until: Date.now() + 20_000,
        mine: 'weekly',
        options: [
          { id: 'weekly', name: 'Weekly', weekly: true, cards, votes: 2 },
          { id: 'regular', cards, votes: 0 },
          { id: 'seat1', name: 'Embers', by: 'Vex', cards, votes: 1 },
        ],
      };
      const seats = [{ name: 'Rowan', bot: null }, { name: 'Vex', bot: null }];
      await show(page, { t: 'state', game: null, seats, table: seats, size: 2, seat: 0, host: false, match: { started: false, vote } }, { ui: {} }, {});
      await page.evaluate(async () => {
        __tarn.session.voteShow = 'seat1';
        (await import('/client/render.js')).render();
      });
    },
  },
  {
    // the room's line down: the pill over the lobby, then the wait before the first state
    name: 'reconnecting',
    go: async ({ page, collect }) => {
      await page.evaluate(async () => {
        __tarn.down = true;
        (await import('/client/render.js')).showReconnecting();
      });
      await collect();
      await page.evaluate(async () => {
        __tarn.msg = null;
        (await import('/client/render.js')).render();
        __tarn.down = false;
        (await import('/client/render.js')).showReconnecting();
      });
    },
  },
  {
    // the title with a running game to go back to, and the mode window with a team size picked
    name: 'title-modes',
    go: async ({ page, origin, collect }) => {
      await home(page, origin);
      await page.evaluate(async () => {
        __tarn.rejoin = { room: 'ABCD', solo: true };
        (await import('/client/render.js')).render();
      });
      await collect();
      await page.evaluate(async () => {
        __tarn.rejoin = null;
        __tarn.ui = { panel: 'play', mp: true, mpMode: 'team', mpPick: '2v2' };
        (await import('/client/render.js')).render();
      });
      await collect();
      // the search for a team game, held open, then cancelled
      await tap(page, '[data-act="mpGo"]');
      await drawn(page, '.queue-sheet');
      await collect();
      await tap(page, '[data-act="queueCancel"]');
    },
  },
  {
    // the name prompt, the support window, What's new folded and with the older notes
    name: 'asks',
    go: async ({ page, ctl, email, collect }) => {
      // the name prompt with the face drawn from the name, then with a bought avatar worn: the
      // corner's button and the prompt show its picture
      await page.evaluate(async () => {
        __tarn.ui = {};
        __tarn.nameAsk = { name: 'Ro' };
        (await import('/client/account/profile.js')).renderNameAsk();
      });
      await collect();
      await stock(page, ctl, email);
      await page.evaluate(async () => {
        const api = await import('/client/api.js');
        await api.equip('avatar', 'avatar.timekeeper');
        await api.loadMe();
        (await import('/client/render.js')).render();
      });
      await page.evaluate(async () => {
        __tarn.ui = {};
        __tarn.nameAsk = { name: 'Ro' };
        (await import('/client/account/profile.js')).renderNameAsk();
      });
      await collect();
      await page.evaluate(async () => {
        __tarn.nameAsk = null;
        (await import('/client/account/profile.js')).renderNameAsk();
        (await import('/client/account/corner.js')).openSupport('https://example.com/support');
      });
      await collect();
      await page.keyboard.press('Escape');
      await page.evaluate(async () => {
        await (await import('/client/hooks.js')).hooks.loadChanges();
        __tarn.whatsNew = {};
        (await import('/client/account/whatsnew.js')).renderWhatsNew();
      });
      await collect();
      await page.evaluate(async () => {
        __tarn.whatsNew = { all: true };
        (await import('/client/account/whatsnew.js')).renderWhatsNew();
      });
      await collect();
      await page.evaluate(async () => {
        __tarn.whatsNew = null;
        (await import('/client/account/whatsnew.js')).renderWhatsNew();
      });
    },
  },
  {
    // passing messages: notes good and bad, one leaving, a toast, the deploy notice's bar
    name: 'notices',
    go: async ({ page, ctl, collect }) => {
      await pauseSoon(page);
      await page.evaluate(async () => {
        const n = await import('/client/notices.js');
        n.note('Saved');
        n.note('Not saved', 'bad');
        n.toast('Copied');
      });
      await collect();
      await page.clock.runFor(4100);
      await collect();
      await page.clock.runFor(1000);
      await page.clock.resume();
      await ctl('notice', { updateAt: Date.now() + 600_000 });
      await page.evaluate(async () => (await import('/client/social/deploy.js')).checkUpdate());
      await drawn(page, '.update-bar b');
      await collect();
      // a menu page opened under the bar starts below it
      await page.evaluate(async () => (await import('/client/routes.js')).go('quests'));
      await drawn(page, 'body.has-update .overlay.page-view > .sheet');
      await collect();
      await page.evaluate(async () => (await import('/client/routes.js')).go(''));
      await ctl('notice', { updateAt: null });
      await page.evaluate(async () => (await import('/client/social/deploy.js')).checkUpdate());
    },
  },
  {
    // the not-found page, its card turned over
    name: 'not-found',
    go: async ({ page, origin, collect }) => {
      for (const level of ['potato', 'off']) {
        await page.evaluate((level) => localStorage.setItem('tw.fxLevel', level), level);
        await page.goto(origin + '/no/such/page');
        await page.waitForSelector('.nf-card');
        await collect();
      }
      await page.click('.nf-card');
      await collect();
      await load(page, origin);
      await closeDaily(page);
    },
  },
  {
    // the tutorial: the invitation, the guide through its first steps (what glows), the skip
    // question, the finish with the reward added, and the invitation again as collected
    name: 'tutorial',
    go: async ({ page, origin, collect }) => {
      await home(page, origin);
      await page.click('.title-links [data-act="tutorial"]');
      await page.waitForSelector('#tut .tut-invite');
      await collect();
      await page.click('#tut [data-act="tutStart"]');
      await page.waitForSelector('#tut .tut-guide');
      await lesson(page, collect, 24);
      // Skip right after a Next is taken for a double tap: the page's clock moves past that first
      await page.clock.fastForward(1000);
      await pressFor(page, '#tut [data-act="tutSkip"]', '#tut .tut-skip');
      await collect();
      await tap(page, '#tut .tut-skip [data-act="tutStay"]');
      await page.evaluate(async () => {
        const m = await import('/client/screens/tutorial.js');
        await m.finishTut();
        m.renderTut();
      });
      await drawn(page, '#tut .tut-reward.added, #tut .tut-reward.later');
      await collect();
      await tap(page, '#tut .tut-ready [data-act="leave"]');
      await drawn(page, '#tut .tut-ready', 'detached');
      await press(page, '.title-links [data-act="tutorial"]');
      await drawn(page, '#tut .tut-invite');
      await collect();
      await tap(page, '#tut .tut-later');
    },
  },
  {
    // the shop with crystals and owned items: an offer on sale, the quick chats, an item's
    // window, a purchase armed
    name: 'shop',
    go: async ({ page, ctl, email, collect }) => {
      await stock(page, ctl, email);
      await pauseSoon(page);
      await page.evaluate(async () => {
        (await import('/client/routes.js')).go('shop');
        const shop = await import('/client/account/shop.js');
        const top = shop.featured('card');
        const o = { price: 150, was: 200, kind: 'weekly', off: 25, ends: Date.now() + 86_400_000 };
        // and a tile's card on sale (one not owned: an owned tile shows no price)
        const sale = shop.PAID_ORDER.find((k) => k !== top && !__tarn.me.owned.includes(k));
        __tarn.me.shop = { ...(__tarn.me.shop ?? {}), [top]: o, [sale]: { ...o, kind: null } };
        (await import('/client/render.js')).render();
      });
      await drawn(page, '.shop-sheet');
      await collect();
      await press(page, '.shop-top [data-act="buy"]');
      await collect();
      await press(page, '.shop-tile .shop-frame');
      await collect();
      await closeItem(page);
      await press(page, '[data-act="shopTab"][data-tab="emote"]');
      await collect();
      await press(page, '.shop-tile.owned .shop-frame');
      await collect();
      await closeItem(page);
      await ctl('accounts/set', { email, coins: 0 });
      await page.evaluate(async () => (await import('/client/api.js')).loadMe());
      await press(page, '.shop-tile:not(.owned) .shop-frame');
      await collect();
      await closeItem(page);
      await stock(page, ctl, email);
      await page.clock.resume();
    },
  },
  {
    // decks: a main deck, a favourite that cannot be played, one to make main, a slot to buy armed;
    // the editor with copies counted, the owned switch, a fill to confirm, the own cards' view
    name: 'decks',
    go: async ({ page, ctl, email, collect }) => {
      await ctl('accounts/set', { email, slots: 3 });
      await pauseSoon(page);
      await page.evaluate(async () => {
        const api = await import('/client/api.js');
        const full = { fireball: 8, barrier: 4, meteor: 4, iceblast: 4, heal: 4, steal: 4, coldsnap: 4, spellstrike: 4, arrowrain: 4, mirror: 2, camouflage: 2, reckless: 2 };
        await api.saveDeck(0, 'Embers', full);
        await api.saveDeck(1, 'Spears', { ...full, javelin: 3, voidshield: 2 });
        await api.saveDeck(2, 'Frost', full);
        await api.equip('mainDeck', 0);
        await api.loadMe();
        // a deck with a card no longer owned (the server may refuse to save one such)
        if (!__tarn.me.decks?.some((d) => d.slot === 1)) (__tarn.me.decks ??= []).push({ slot: 1, name: 'Spears', cards: { ...full, voidshield: 2 } });
        __tarn.me.equipped = { ...(__tarn.me.equipped ?? {}), mainDeck: 0, favDecks: [1] };
        (await import('/client/routes.js')).go('decks');
      });
      await drawn(page, '.decks-sheet');
      await press(page, '.deck-tile.buy');
      await collect();
      await page.evaluate(async () => {
        __tarn.deckSaving = { slot: 1, what: 'fav' };
        (await import('/client/render.js')).render();
      });
      await collect();
      await page.evaluate(async () => {
        __tarn.deckSaving = null;
        (await import('/client/account/decks.js')).openDeck(0);
      });
      await drawn(page, '.deck-sheet');
      await press(page, '[data-act="deckOwned"]');
      await press(page, '[data-act="deckFill"][data-v="clear"]');
      await collect();
      await page.evaluate(async () => {
        __tarn.ui.zoom = 'voidshield';
        (await import('/client/render.js')).render();
      });
      await collect();
      await page.evaluate(async () => {
        __tarn.ui.zoom = null;
        (await import('/client/render.js')).render();
      });
      await press(page, '[data-act="deckFillNo"]');
      const size = page.viewportSize();
      await page.setViewportSize({ width: 390, height: 844 });
      await press(page, '[data-act="deckView"][data-v="mine"]');
      await collect();
      await page.setViewportSize(size);
      await press(page, '[data-act="deckClose"]');
      await page.clock.resume();
    },
  },
  {
    // the host's deck list in the lobby: a deck that cannot be played is offered disabled
    name: 'lobby-deck',
    go: async ({ page }) => {
      const seats = [{ name: 'Rowan', bot: null, host: true }, null];
      await show(page, { t: 'state', game: null, seats, table: seats, size: 2, seat: 0, host: true, team: null, deck: null, match: null }, { ui: { dd: 'deck' } });
    },
  },
  {
    // the profile: the showcase picker, the achievements, a player's card over the table
    name: 'profile',
    go: async ({ page, origin, ctl, email, collect }) => {
      // out of the room the states before left drawn: a room hides the menu pages
      await home(page, origin);
      await stock(page, ctl, email);
      await page.evaluate(async () => (await import('/client/routes.js')).go('profile'));
      await drawn(page, '.profile-page');
      await press(page, '[data-act="deleteAsk"]');
      await collect();
      // short of crystals and no free rename: the name costs, and the avatar editor says so
      await ctl('accounts/set', { email, coins: 0, freeRename: false });
      await page.evaluate(async () => (await import('/client/api.js')).loadMe());
      await press(page, '[data-act="avatarOpen"]');
      await drawn(page, '.avatar-sheet');
      await collect();
      await press(page, '.avatar-sheet [data-act="nameChange"]');
      // a new name typed: the fee line warns it cannot be paid
      await page.fill('.avatar-sheet #epname', 'Rowena');
      await drawn(page, '.avatar-sheet .ep-fee .warn-text');
      await collect();
      await press(page, '.avatar-sheet [data-act="nameCancel"]');
      await press(page, '.avatar-sheet [data-act="avatarClose"]');
      await stock(page, ctl, email);
      await page.evaluate(async () => (await import('/client/routes.js')).go('profile'));
      await pressFor(page, '[data-act="showcaseOpen"]', '.sc-picker');
      // each pick waits for its card in the slots: a tap a redraw took, or a pick a doubled tap undid, is tapped again
      for (const k of ['fireball', 'javelin', 'heal']) {
        await pressFor(page, `.sc-pool [data-act="showcasePick"][data-key="${k}"]`, `.sc-slots [data-act="showcasePick"][data-key="${k}"]`);
      }
      await pressFor(page, '[data-act="showcaseTab"][data-tab="bought"]', '[data-act="showcaseTab"][data-tab="bought"][aria-pressed="true"]');
      await collect();
      await press(page, '[data-act="showcaseSave"]');
      await drawn(page, '.sc-picker', 'detached');
      // the achievements, on the quests page (what the profile's "See all" opens); one with
      // an item for a reward done
      await ctl('accounts/set', { email, earned: 1000 });
      await page.evaluate(async () => {
        await (await import('/client/api.js')).loadMe();
        (await import('/client/routes.js')).go('quests');
        __tarn.ui.qtab = 'ach';
        (await import('/client/render.js')).render();
      });
      await drawn(page, '.ach-grid');
      await collect();
      const m = tableRoom({ n: 3 }, () => {}, { seats: PEOPLE.slice(0, 3).map((P) => ({ ...P, card: { games: 12, wins: 5, showcase: ['fireball', 'javelin', 'heal'], ach: ['ready', 'firstWin', 'firstBuy'] } })) });
      await show(page, m, { ui: { panel: 'player' }, seatCard: 1 });
      await collect();
      await press(page, '.player-card [data-act="achMore"], [data-act="achMore"]');
    },
  },
  {
    // the inventory's quick chats and card backs
    name: 'inventory',
    go: async ({ page, origin, collect }) => {
      await home(page, origin);
      await page.evaluate(async () => (await import('/client/routes.js')).go('inventory'));
      await drawn(page, '[data-act="invTab"]');
      for (const tab of ['phrases', 'backs']) {
        await press(page, `[data-act="invTab"][data-tab="${tab}"]`);
        await collect();
      }
    },
  },
  {
    // Settings at the full effects level (the shake switch on), crystals flying to the balance,
    // the handbook
    name: 'settings',
    go: async ({ page, origin, collect }) => {
      await home(page, origin);
      await fxLevel(page, 'performance');
      await pressFor(page, '[data-act="settings"]', '#settings .set-sheet');
      await collect();
      // with the balance hidden under the sheet a borrowed one shows; it leaves once the last crystal
      // has landed, and is gone a moment later: the page itself watches for its leaving
      const left = await watchFor(page, '.fly-balance.out');
      const borrowed = await page.evaluate(async () => {
        const from = (document.querySelector('#settings .coupon-row') ?? document.body).getBoundingClientRect();
        (await import('/client/account/settings.js')).flyCrystals(from, 100, 160);
        return document.querySelector('.fly-balance') !== null;
      });
      if (borrowed) await left();
      await collect();
      await page.evaluate(async () => {
        __tarn.lang = 'th';
        document.documentElement.lang = 'th';
        (await import('/client/hooks.js')).hooks.renderSettings();
      });
      await collect();
      await page.evaluate(async () => {
        __tarn.lang = 'en';
        document.documentElement.lang = 'en';
        __tarn.bookOpen = true;
        (await import('/client/hooks.js')).hooks.renderSettings();
      });
      await collect();
      await press(page, '#settings .book .grid button');
      await drawn(page, '#settings .book-zoom');
      await collect();
      await page.evaluate(async () => {
        __tarn.bookOpen = false;
        __tarn.settingsOpen = false;
        (await import('/client/hooks.js')).hooks.renderSettings();
      });
      await fxLevel(page, 'off');
    },
  },
  {
    // quests: steps of the week's track ready to claim (counted on the title), one claimed, the
    // last step reached and ready, the daily window's days
    name: 'quests',
    go: async ({ page, origin, ctl, email, collect }) => {
      const steps = await page.evaluate(() => __tarn.quests?.track?.steps ?? []);
      for (const st of steps.slice(0, 5)) await ctl('accounts/stat', { email, stat: st.stat, n: st.at });
      await home(page, origin);
      await drawn(page, '.title-links .count-badge');
      await collect();
      await page.evaluate(async () => (await import('/client/routes.js')).go('quests'));
      await drawn(page, '.step.ready');
      await collect();
      await press(page, '.step.ready button');
      await drawn(page, '.step.done');
      await collect();
      await press(page, '[data-act="questTab"]:not(.on)');
      await collect();
      await press(page, '[data-act="questTab"]:not(.on)');
      // the track's last step, reached and then finished
      const last = steps.length - 1;
      for (const step of [last, last + 1]) {
        await page.evaluate(async (step) => {
          __tarn.quests.track.step = step;
          (await import('/client/render.js')).render();
        }, step);
        await collect();
      }
      await home(page, origin);
      await page.evaluate(async () => {
        const q = __tarn.quests;
        if (q?.daily) q.daily = { ...q.daily, day: 4, today: false, days: 0b11 };
        __tarn.dailyAsk = {};
        (await import('/client/render.js')).render();
      });
      await collect();
      await press(page, '.daily-x[data-act="dailyNo"]');
    },
  },
  {
    // friends in every state (online, in a party, in a game, offline), streaks at risk and lost,
    // requests both ways, games played together; then a party invitation, taken
    name: 'friends',
    go: async ({ page, origin, ctl, email, collect }) => {
      const social = (op, body = {}) => ctl('social', { op, ...body });
      await home(page, origin);
      await reached(page, 'the friends socket\'s first snapshot', () => __tarn.social?.ready === true);
      const me = await social('who', { email });
      const friend = async (name, set = {}) => {
        const p = await social('player', { name });
        await social('act', { uid: p.uid, msg: { t: 'add', code: me.code } });
        await page.evaluate(async (uid) => (await import('/client/protocol.js')).socialSend({ t: 'accept', uid }), p.uid);
        if (Object.keys(set).length) await social('set', { uid: p.uid, ...set });
        return p;
      };
      const ann = await friend('Ann');
      const bo = await friend('Bo', { state: 'party' });
      await friend('Cy', { state: 'game', mode: '4' });
      const di = await friend('Di', { online: false, seen: Date.now() - 3_600_000 });
      const gus = await friend('Gus');
      await social('streak', { a: me.uid, b: ann.uid, days: 4, daysAgo: 1 });
      await social('streak', { a: me.uid, b: di.uid, days: 6, daysAgo: 2 });
      await social('played', { aEmail: email, b: bo.uid });
      const eve = await social('player', { name: 'Eve' });
      await social('act', { uid: eve.uid, msg: { t: 'add', code: me.code } });
      await social('played', { aEmail: email, b: eve.uid });
      const fay = await social('player', { name: 'Fay' });
      await page.evaluate(async (code) => (await import('/client/protocol.js')).socialSend({ t: 'add', code }), fay.code);
      await reached(page, 'five friends and a request', () => (__tarn.social?.friends?.length ?? 0) >= 5 && (__tarn.social?.incoming?.length ?? 0) >= 1);
      await collect();
      await page.evaluate(async () => (await import('/client/routes.js')).go('friends'));
      await drawn(page, '.friend-list');
      await press(page, '.streak-keep');
      await collect();
      for (const tab of ['requests', 'recent', 'add']) {
        await press(page, `.friend-nav [data-tab="${tab}"]`);
        await drawn(page, tab === 'add' ? '.friend-add' : '.friend-list');
        await collect();
      }
      // Ann asks this player into a party: the invitation, then the party on the Play sheet
      await social('act', { uid: ann.uid, msg: { t: 'invite', uid: me.uid } });
      await drawn(page, '#invites .invite');
      await collect();
      // the card over the title as well, then back on the Friends page to take it
      await page.evaluate(async () => (await import('/client/routes.js')).go(''));
      await drawn(page, '.title-top');
      await collect();
      await page.evaluate(async () => (await import('/client/routes.js')).go('friends'));
      await drawn(page, '.friend-list');
      await press(page, '#invites [data-act="partyJoin"]');
      await reached(page, 'a party of two', () => (__tarn.social?.party?.members?.length ?? 0) >= 2);
      await press(page, '.friend-nav [data-tab="friends"]');
      await collect();
      await home(page, origin);
      await press(page, '[data-act="panel"][data-p="play"]');
      await collect();
      // the leader starts a search: the party's search on this page
      await social('act', { uid: ann.uid, msg: { t: 'format', format: '2' } });
      await social('act', { uid: ann.uid, msg: { t: 'queue' } });
      await drawn(page, '.queue-party');
      await collect();
      // reloaded during the party's search: the Play sheet's party column shows the search, with Stop
      await home(page, origin);
      await press(page, '[data-act="panel"][data-p="play"]');
      await drawn(page, '.party-search');
      await collect();
      // she stops it
      await social('act', { uid: ann.uid, msg: { t: 'unqueue' } });
      await drawn(page, '.party-search', 'detached');
      await page.evaluate(async () => (await import('/client/protocol.js')).socialSend({ t: 'leave' }));
      await reached(page, 'the party left', () => !((__tarn.social?.party?.members?.length ?? 0) >= 2));
      // now this player asks Gus: leading a party of two, with Gus to kick
      await page.evaluate(async (uid) => (await import('/client/protocol.js')).socialSend({ t: 'invite', uid }), gus.uid);
      // the page is not told its party's id: the service is asked for it
      const { id: party } = await until(async () => {
        const p = await social('party', { uid: me.uid });
        return p.id != null && p;
      }, READY_MS);
      await social('act', { uid: gus.uid, msg: { t: 'join', party } });
      await home(page, origin);
      await press(page, '[data-act="panel"][data-p="play"]');
      await drawn(page, '.slot-kick');
      await collect();
      await page.evaluate(async () => (await import('/client/protocol.js')).socialSend({ t: 'leave' }));
    },
  },
  {
    // the chat menu over the table, then beside the results on a wide window
    name: 'chat',
    go: async ({ page, collect }) => {
      await show(page, tableRoom({ n: 3 }), { chatOpen: false });
      await tap(page, '.table [data-act="chat"]');
      await drawn(page, '#chatbox.open');
      await collect();
      await tap(page, '.table [data-act="chat"]');
      const m = tableRoom({ n: 3 }, (s) => {
        s.winner = 0;
        s.players[1].out = true;
        s.players[2].out = true;
      });
      await show(page, m, { chatOpen: false }, { results: true });
      await tap(page, '.results-chat');
      await drawn(page, '#chatbox.on-results');
      await collect();
      await tap(page, '.results-chat');
    },
  },
  {
    // an enlarged card and a hand card's sheet lean toward the pointer (effects on)
    name: 'tilt',
    go: async ({ page, collect }) => {
      await fxLevel(page, 'performance');
      const m = tableRoom({ n: 3, hands: { 0: ['fireball'] } });
      for (const ui of [{ zoom: 'fireball' }, { sel: m.game.players[0].hand[0].id }]) {
        await show(page, m, { ui });
        const box = await page.$eval('.overlay .cardface', (e) => e.getBoundingClientRect().toJSON()).catch(() => null);
        if (!box) continue;
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.mouse.move(box.x + box.width * 0.8, box.y + box.height * 0.3, { steps: 4 });
        await drawn(page, '.overlay .cardface.tilting');
        await collect();
        await page.mouse.move(0, 0);
      }
      await fxLevel(page, 'off');
    },
  },
  {
    // a real bots' game played through the state queue with every effect, the clock held between states
    name: 'game-fx',
    go: ({ page, collect }) => gameFx(page, collect, 4, 11, null, 'performance'),
  },
  {
    // one rich in the paid cards (spears, shouts, void and protection shields)
    name: 'game-fx-rich',
    go: ({ page, collect }) => gameFx(page, collect, 3, 3, { ...FULL_DECK, voidshield: 8, shout: 8, javelin: 8, protection: 8, ensnare: 8, chrono: 4 }, 'performance'),
  },
  {
    // and the start of the first again at the low effects level
    name: 'game-fx-potato',
    go: ({ page, collect }) => gameFx(page, collect, 4, 11, null, 'potato', 60),
  },
  {
    // a visitor: the sign-in window at rest, a menu page's gate, the Tutorial button waiting for the
    // tutorial, the tutorial's reward waiting for a sign-in
    name: 'guest',
    go: async ({ page, origin, collect }) => {
      await page.evaluate(async () => {
        (await import('/client/auth.js')).signOut();
        localStorage.removeItem('tw.tutDone');
      });
      await load(page, origin);
      await page.evaluate(async () => {
        __tarn.signInAsk = {};
        (await import('/client/hooks.js')).hooks.renderSignIn();
      });
      await collect();
      await page.evaluate(async () => {
        __tarn.signInAsk = null;
        (await import('/client/hooks.js')).hooks.renderSignIn();
      });
      await load(page, origin, '/shop');
      await drawn(page, '.page-gate');
      await collect();
      // the tutorial held on its way: its button shows it is working until it is there
      const TUT = '**/client/screens/tutorial.js';
      const release = await holdOnItsWay(page, TUT);
      await load(page, origin);
      await page.click('.title-links [data-act="tutorial"]');
      await drawn(page, '.title-links [data-act="tutorial"][aria-busy="true"] .spinner');
      await collect();
      release();
      await page.waitForSelector('#tut .tut-invite');
      await page.unroute(TUT);
      await page.click('#tut [data-act="tutStart"]');
      await page.waitForSelector('#tut .tut-guide');
      await page.evaluate(async () => {
        const m = await import('/client/screens/tutorial.js');
        await m.finishTut();
        m.renderTut();
      });
      await drawn(page, '#tut .tut-claim');
      await collect();
      await press(page, '#tut .tut-ready [data-act="leave"]');
      await press(page, '.title-links [data-act="tutorial"]');
      await drawn(page, '#tut .tut-invite');
      await collect();
      await press(page, '#tut .tut-later');
    },
  },
  {
    // the desktop program: its update screen (checking, downloading at each effects level with the
    // release notes, failed), the leave question over it, the title's Quit and its question
    name: 'desktop',
    go: async ({ page, origin, collect }) => {
      const update = (check) =>
        page.evaluate(async (check) => {
          const d = await import('/client/desktop.js');
          window.__TARN_BRIDGE = {
            invoke: (cmd) => (cmd === 'app.version' ? Promise.resolve('0.0.1') : Promise.reject(new Error('not allowed'))),
            updater: {
              check: () =>
                check === 'never'
                  ? new Promise(() => {})
                  : check === 'found'
                    ? Promise.resolve({ version: '9.0.0', downloadAndInstall: () => new Promise(() => {}) })
                    : Promise.reject(new Error('offline')),
            },
          };
          d.nav.quit = () => {};
          d.runUpdate(true);
        }, check);
      await fxLevel(page, 'performance');
      await page.evaluate(async () => (await import('/client/hooks.js')).hooks.loadChanges());
      await update('never');
      await drawn(page, '#update-screen .upd-wrap.chk');
      await collect();
      await update('found');
      await drawn(page, '#update-screen .upd-bar.ind');
      await collect();
      for (const level of ['off', 'potato']) {
        await fxLevel(page, level);
        await page.evaluate(async () => (await import('/client/desktop.js')).renderAppUpdate());
        await collect();
      }
      await update('fail');
      await drawn(page, '#update-screen .upd-acts');
      await collect();
      // a match running under it: its Quit asks first, over the update screen
      await page.evaluate(() => {
        __tarn.room = 'ABCD';
        __tarn.msg = { game: { winner: null, players: [] } };
      });
      await press(page, '#update-screen [data-upd="quit"]');
      await drawn(page, '#quit-ask .over-upd');
      await collect();
      // the program's title screen: its Quit corner and question
      await page.evaluate(() => {
        __tarn.room = null;
        __tarn.msg = null;
      });
      await page.addInitScript(() => {
        window.__TARN_APP = 'windows';
      });
      await load(page, origin);
      await drawn(page, '.quit-corner');
      await press(page, '.quit-corner');
      await drawn(page, '#quit-ask .quit-sheet');
      await collect();
    },
  },
];
