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
import { load, tap, tapWhenThere, READY_MS } from '../../tools/screen-drivers.js';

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

/** A table of `n` seats in seat 0's main phase, as `position` builds it, with `edit(s)` applied. */
function tableRoom(opts, edit = () => {}, extra = {}) {
  const s = position({ events: false, ...opts });
  edit(s);
  return room(s, 0, extra);
}

/** The signed-in title with the daily window closed. */
async function home(page, origin) {
  await page.evaluate(() => (__tarn.room = null));
  await load(page, origin);
  await tap(page, '.daily-x[data-act="dailyNo"]');
}

/**
 * Follows the tutorial's guide for up to `clicks` presses: Next, or what
 * glows (the close hint's backdrop for the hint), waiting after each for the
 * guide to answer.
 */
async function lesson(page, collect, clicks) {
  for (let k = 0; k < clicks; k++) {
    const line = await page.evaluate(() => document.querySelector('#tut .tut-text')?.textContent ?? '');
    const el = (await page.$('#tut [data-act="tutNext"]')) ?? (await page.$('#app .tut-glow'));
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
    go: async ({ page }) => {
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
      m.deadline = Date.now() + 2000;
      await show(page, m, { ui: { panel: 'log' }, down: true, sent: m.game.logTotal, sentCard: m.game.players[0].hand[0].id, sentFlown: true, sentDraw: true });
      // the bar's tick marks a running-out deadline
      await page.evaluate(async () => (await import('/client/notices.js')).tickTimers());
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
    name: 'table-zoom',
    go: async ({ page }) => {
      const m = tableRoom({ n: 3 });
      await show(page, m, { ui: { zoom: 'fireball' } });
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
    go: async ({ page }) => {
      const m = tableRoom({ n: 3, fields: { 0: 'barrier' }, hands: { 0: ['fireball'] } });
      m.game.pending = { me: true, can: true, card: 'fireball', from: 1, to: 0 };
      await show(page, m, { ui: { sel: m.game.players[0].hand[0].id } });
      await page.evaluate(async () => {
        __tarn.sent = 1;
        (await import('/client/render.js')).renderSending();
      });
    },
  },
  {
    // hit while looking at the log: the red alert over the table
    name: 'table-alert',
    go: async ({ page, collect }) => {
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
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
      const m = tableRoom({ n: 3 });
      await show(page, m, { ui: { zoom: 'coldwave' } });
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
    // a phone's width: the opponents' row scrolls, a bubble of a seat out of view shows at the edge
    name: 'table-narrow',
    go: async ({ page, collect }) => {
      const size = page.viewportSize();
      await page.setViewportSize({ width: 390, height: 844 });
      try {
        await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
        const m = tableRoom({ n: 6 }, () => {}, { seats: PEOPLE });
        await show(page, m);
        await page.evaluate(async () => {
          const { onMessage } = await import('/client/moves.js');
          const opps = document.querySelector('.opps');
          for (const pid of [1, 5]) {
            opps.scrollLeft = pid === 1 ? opps.scrollWidth : 0;
            onMessage({ t: 'chat', pid, e: 'emote.dinosaur' });
          }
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
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
      await page.evaluate(async () => {
        const FX = await import('/fx.js');
        const C = await import('/client/choreography.js');
        const seat = (i) => FX.box(document.querySelector(`.seat[data-pid="${i}"]`));
        FX.ice(seat(1), () => {});
        FX.vines(seat(2), 2, () => {});
        C.seatTag(1, 'freeze', 'Frozen');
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
    go: async ({ page }) => {
      const seats = [{ name: 'Rowan', bot: null, host: true }, null, { name: 'Fizz', bot: 'brute' }, null, { name: 'Vex', bot: null }, null];
      await page.evaluate(() => {
        __tarn.social = { ...(__tarn.social ?? {}), ready: true, friends: [{ uid: 'u1', name: 'Pip', state: 'online' }] };
      });
      await show(page, { t: 'state', game: null, seats, table: seats, size: 6, seat: 0, host: true, team: '2v2v2', deck: null, match: null }, { ui: { dd: 'bot2' } });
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
    },
  },
  {
    // the sign-in window, the name prompt, the support window, What's new with the older notes
    name: 'asks',
    go: async ({ page, collect }) => {
      await page.evaluate(async () => {
        __tarn.ui = {};
        __tarn.signInAsk = {};
        (await import('/client/hooks.js')).hooks.renderSignIn();
      });
      await collect();
      await page.evaluate(async () => {
        __tarn.signInAsk = null;
        (await import('/client/hooks.js')).hooks.renderSignIn();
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
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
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
      await page.evaluate(async () => (await import('/client/social/update.js')).checkUpdate());
      await page.waitForSelector('.update-bar b', { timeout: READY_MS }).catch(() => {});
      await collect();
      await ctl('notice', { updateAt: null });
      await page.evaluate(async () => (await import('/client/social/update.js')).checkUpdate());
    },
  },
  {
    // the not-found page, its card turned over
    name: 'not-found',
    go: async ({ page, origin, collect }) => {
      await page.goto(origin + '/no/such/page');
      await page.waitForSelector('.nf-card');
      await collect();
      await page.click('.nf-card');
      await collect();
      await load(page, origin);
      await tap(page, '.daily-x[data-act="dailyNo"]');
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
      await tapWhenThere(page, '#tut [data-act="tutSkip"]');
      await page.waitForSelector('#tut .tut-skip', { timeout: READY_MS }).catch(() => {});
      await collect();
      await tap(page, '#tut .tut-skip [data-act="tutStay"]');
      await page.evaluate(async () => {
        const m = await import('/client/screens/tutorial.js');
        await m.finishTut();
        m.renderTut();
      });
      await page.waitForSelector('#tut .tut-reward.added, #tut .tut-reward.later', { timeout: READY_MS }).catch(() => {});
      await collect();
      await tap(page, '#tut .tut-ready [data-act="leave"]');
      await page.waitForSelector('#tut .tut-ready', { state: 'detached', timeout: READY_MS }).catch(() => {});
      await tapWhenThere(page, '.title-links [data-act="tutorial"]');
      await page.waitForSelector('#tut .tut-invite', { timeout: READY_MS }).catch(() => {});
      await collect();
      await tap(page, '#tut .tut-later');
    },
  },
  {
    // the shop with crystals and owned items: an offer on sale, the quick chats, an item's
    // window, a purchase armed
    name: 'shop',
    go: async ({ page, origin, ctl, email, collect }) => {
      await ctl('accounts/set', { email, coins: 5000, owned: ['javelin', 'phrase.lucky', 'avatar.timekeeper', 'back.red', 'emote.dinosaur'] });
      await page.evaluate(async () => (await import('/client/api.js')).loadMe());
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
      await page.evaluate(async () => {
        (await import('/client/routes.js')).go('shop');
        const shop = await import('/client/account/shop.js');
        const top = shop.featured('card');
        const o = { price: 150, was: 200, kind: 'weekly', off: 25, ends: Date.now() + 86_400_000 };
        __tarn.me.shop = { ...(__tarn.me.shop ?? {}), [top]: o, snipe: { ...o, kind: null } };
        (await import('/client/render.js')).render();
      });
      await page.waitForSelector('.shop-sheet', { timeout: READY_MS }).catch(() => {});
      await collect();
      await tap(page, '.shop-top [data-act="buy"]');
      await collect();
      await tap(page, '.shop-tile .shop-frame');
      await collect();
      await tap(page, '[data-act="shopBack"]');
      await tap(page, '[data-act="shopTab"][data-tab="emote"]');
      await collect();
      await tap(page, '.shop-tile.owned .shop-frame');
      await collect();
      await page.clock.resume();
    },
  },
  {
    // decks: a main deck, a favourite and one that cannot be played, a slot to buy armed;
    // the editor with copies counted, the owned switch, a fill to confirm, the own cards' view
    name: 'decks',
    go: async ({ page, ctl, email, collect }) => {
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
      await page.evaluate(async () => {
        const api = await import('/client/api.js');
        const full = { fireball: 4, barrier: 4, meteor: 4, iceblast: 4, heal: 4, steal: 4, coldsnap: 4, spellstrike: 4, arrowrain: 4, mirror: 4, camouflage: 2, reckless: 2 };
        await api.saveDeck(0, 'Embers', full);
        await api.saveDeck(1, 'Spears', { ...full, javelin: 3, voidshield: 2 });
        await api.equip('mainDeck', 0);
        await api.loadMe();
        __tarn.me.equipped = { ...(__tarn.me.equipped ?? {}), mainDeck: 0, favDecks: [1] };
        (await import('/client/routes.js')).go('decks');
      });
      await page.waitForSelector('.decks-sheet', { timeout: READY_MS }).catch(() => {});
      await tap(page, '.deck-tile.buy');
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
      await page.waitForSelector('.deck-sheet', { timeout: READY_MS }).catch(() => {});
      await tap(page, '[data-act="deckOwned"]');
      await tap(page, '[data-act="deckFill"][data-v="clear"]');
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
      await tap(page, '[data-act="deckFillNo"]');
      const size = page.viewportSize();
      await page.setViewportSize({ width: 390, height: 844 });
      await tap(page, '[data-act="deckView"][data-v="mine"]');
      await collect();
      await page.setViewportSize(size);
      await tap(page, '[data-act="deckClose"]');
      await page.clock.resume();
    },
  },
  {
    // the profile: achievements open, the showcase picker, a player's card over the table
    name: 'profile',
    go: async ({ page, collect }) => {
      await page.evaluate(async () => (await import('/client/routes.js')).go('profile'));
      await page.waitForSelector('.profile-page', { timeout: READY_MS }).catch(() => {});
      await tap(page, '[data-act="achOpen"]');
      await collect();
      await tap(page, '[data-act="showcaseOpen"]');
      await page.waitForSelector('.sc-picker', { timeout: READY_MS }).catch(() => {});
      for (const k of ['fireball', 'javelin', 'heal']) await tap(page, `.sc-pool [data-act="showcasePick"][data-key="${k}"]`);
      await tap(page, '[data-act="showcaseTab"][data-tab="bought"]');
      await collect();
      await tap(page, '[data-act="showcaseSave"]');
      const m = tableRoom({ n: 3 }, () => {}, { seats: PEOPLE.slice(0, 3).map((P) => ({ ...P, card: { games: 12, wins: 5, showcase: ['fireball', 'javelin', 'heal'], ach: ['firstWin', 'wins10', 'games10', 'steal5', 'heal5', 'freeze5'] } })) });
      await show(page, m, { ui: { panel: 'player' }, seatCard: 1 });
      await collect();
      await tap(page, '.player-card [data-act="achMore"], [data-act="achMore"]');
    },
  },
  {
    // the inventory's quick chats and card backs, and the avatar editor's name field
    name: 'inventory',
    go: async ({ page, origin, collect }) => {
      await home(page, origin);
      await page.evaluate(async () => (await import('/client/routes.js')).go('inventory'));
      await page.waitForSelector('[data-act="invTab"]', { timeout: READY_MS }).catch(() => {});
      for (const tab of ['phrases', 'backs']) {
        await tap(page, `[data-act="invTab"][data-tab="${tab}"]`);
        await collect();
      }
    },
  },
  {
    // Settings: the switches on, the handbook, a coupon's crystals flying to the balance
    name: 'settings',
    go: async ({ page, origin, ctl, collect }) => {
      await home(page, origin);
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
      await tap(page, '[data-act="settings"]');
      await page.waitForSelector('#settings .set-sheet', { timeout: READY_MS }).catch(() => {});
      await collect();
      await ctl('accounts/coupon', { code: 'SHINE', crystals: 100 });
      await page.fill('#settings .coupon-row input', 'SHINE').catch(() => {});
      await tap(page, '#settings .coupon-row [type="submit"]');
      for (let k = 0; k < 10; k++) {
        await page.clock.runFor(200);
        await collect();
      }
      await tap(page, '#settings [data-act="bookOpen"]');
      await collect();
      await page.clock.resume();
      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
    },
  },
  {
    // quests: steps of the week's track ready to claim, one claimed, the daily window's days
    name: 'quests',
    go: async ({ page, ctl, email, collect }) => {
      const steps = await page.evaluate(() => __tarn.quests?.track?.steps ?? []);
      for (const st of steps.slice(0, 5)) await ctl('accounts/stat', { email, stat: st.stat, n: st.at });
      await page.evaluate(async () => {
        await (await import('/client/account/quests.js')).loadQuests();
        (await import('/client/routes.js')).go('quests');
      });
      await page.waitForSelector('.step.ready', { timeout: READY_MS }).catch(() => {});
      await collect();
      await tap(page, '.step.ready button');
      await page.waitForSelector('.step.done', { timeout: READY_MS }).catch(() => {});
      await collect();
      await tap(page, '[data-act="questTab"]:not(.on)');
      await collect();
      await page.evaluate(async () => {
        const q = __tarn.quests;
        if (q?.daily) q.daily = { ...q.daily, day: 4, today: false, got: [1, 2], lost: [3] };
        __tarn.dailyAsk = {};
        (await import('/client/render.js')).render();
      });
      await collect();
      await tap(page, '.daily-x[data-act="dailyNo"]');
    },
  },
  {
    // a real bots' game played through the state queue with every effect, the clock held between states
    name: 'game-fx',
    go: async ({ page, collect }) => {
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
      // a regular deck, and one rich in the paid cards (spears, shouts, void and protection shields)
      const rich = { ...FULL_DECK, voidshield: 8, shout: 8, javelin: 8, protection: 8, ensnare: 8, chrono: 4 };
      // and the start of the first again at the low effects level
      for (const [n, seed, deck, level, upto] of [[4, 11, null, 'performance'], [3, 3, rich, 'performance'], [4, 11, null, 'potato', 60]]) {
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
      }
      await collect();
      await page.clock.resume();
    },
  },
];
