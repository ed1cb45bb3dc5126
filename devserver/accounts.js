// Accounts and the authenticated interface `/api/<path>`, in memory. An
// access token from the sign-in service finds its account; every answer and
// error word is the one the client tells apart. Also the cross-origin rules
// that let the desktop build's page call the game server.
import { sendJson, readBody, parseObject, serveOps } from './http.js';
import { CARDS, deckProblem } from '../public/game/engine.js';
import {
  COSMETICS, NAME_PRICE, SHOWCASE_SIZE, forSale, canEquip, cleanEmotes, cleanPhrases, questRewards,
} from '../public/game/cosmetics.js';
import { DAILY, thaiDay, thisWeek } from '../public/game/quests.js';
import { achievedIds } from '../public/game/achievements.js';

/** The desktop build's page origins (the shell's custom scheme and its plain http form). */
export const DESKTOP_ORIGINS = ['tarn://app', 'http://app'];

export const START_COINS = 100;
export const CARD_PRICE = 300;
export const SLOT_STEP = 100;
/** The next deck slot costs 100 crystals per slot owned beyond the first. */
export const slotPrice = (slots) => SLOT_STEP * (slots - 1);
export const SLOTS_MAX = 10;
export const TUTORIAL_REWARD = 30; // the client's finish screen promises this amount
const DECK_NAME_MAX = 24;
const NAME_MAX = 16;
const REDEEM_BURST = 5; // tries within REDEEM_WINDOW_MS before `too fast`
const REDEEM_WINDOW_MS = 10000;
const RID_MAX = 64; // a purchase's request id
const RIDS_KEPT = 100; // purchase answers remembered per account, newest kept

const EQUIP_SLOTS = ['avatar', 'back', 'emotes', 'phrases', 'showcase', 'mainDeck', 'favDecks'];

function defaultCoupons() {
  return new Map([
    ['WELCOME', { crystals: 50, items: [], ends: null, uses: 0, max: 1000, by: new Set() }],
    ['PHRASES', { crystals: 0, items: ['phrase.lucky', 'phrase.meow'], ends: null, uses: 0, max: 1000, by: new Set() }],
    ['OLDNEWS', { crystals: 10, items: [], ends: 1, uses: 0, max: 1000, by: new Set() }],
    ['GONE', { crystals: 10, items: [], ends: null, uses: 1, max: 1, by: new Set() }],
  ]);
}

/** The shop's offers by item key: paid cards and the cosmetics for sale, one on a weekly sale. */
function shopOffers(prices, now = Date.now()) {
  const offers = {};
  for (const k of Object.keys(CARDS)) if (CARDS[k].paid) offers[k] = { price: CARD_PRICE };
  for (const id of Object.keys(COSMETICS)) if (forSale(id)) offers[id] = { price: COSMETICS[id].price };
  offers['back.ocean'] = { price: 480, was: 600, kind: 'weekly', off: 20, ends: thisWeek(now).ends };
  for (const [k, p] of prices) if (Object.hasOwn(offers, k)) offers[k] = { ...offers[k], price: p };
  return offers;
}

/**
 * A name as players see it: without control characters, and without the
 * marks that turn the direction of the text around it (a name must not run
 * backwards into the words after it), trimmed.
 */
export function cleanName(v) {
  // a lone surrogate is no text at all: the whole name is refused
  if (typeof v !== 'string' || /\p{Cs}/u.test(v)) return '';
  // controls, and the marks that turn or break the text around a name (direction marks and overrides, line separators)
  // eslint-disable-next-line no-control-regex
  return v.replace(/[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028\u2029\u202a-\u202e\u2066-\u2069]/g, '').trim();
}

/** What other players may see of an account: its look, its record and which achievements it has (never the numbers behind them). */
export function publicCard(a) {
  return {
    avatar: a.equipped.avatar, back: a.equipped.back, games: a.games, wins: a.wins,
    owned: a.owned.slice(), slots: a.slots, showcase: a.equipped.showcase.slice(), ach: achievedIds(a),
  };
}

/** @typedef {ReturnType<typeof createAccounts>} Accounts */

/** @param {import('./context.js').StandInCtx} ctx */
export function createAccounts(ctx) {
  /** @type {Map<string, Record<string, any>>} by user id */
  const accounts = new Map();
  const prices = new Map(); // item → price set by a control (a changed offer)
  let coupons = defaultCoupons();
  let questsOff = false;

  function accountOf(user) {
    if (!accounts.has(user.id)) {
      accounts.set(user.id, {
        id: user.id,
        email: user.email,
        provider: user.provider,
        name: null,
        coins: START_COINS,
        earned: 0,
        games: 0,
        wins: 0,
        owned: [],
        decks: [],
        slots: 1,
        equipped: { avatar: null, back: null, emotes: [], phrases: [], showcase: [], mainDeck: null, favDecks: [] },
        tutorial: false,
        freeRename: true,
        daily: { start: null, mask: 0, last: null },
        track: { week: null, step: 0, n: 0, claimed: 0, stats: {} },
        redeems: [],
        rids: new Map(), // purchase request id → its status and error word
      });
    }
    return accounts.get(user.id);
  }

  function record(a, withEmail) {
    const r = {
      name: a.name,
      provider: a.provider,
      coins: a.coins,
      earned: a.earned,
      games: a.games,
      wins: a.wins,
      owned: a.owned.slice(),
      decks: a.decks.map((d) => ({ slot: d.slot, name: d.name, cards: { ...d.cards } })),
      slots: a.slots,
      equipped: structuredClone(a.equipped),
      shop: shopOffers(prices),
      tutorial: a.tutorial,
      freeRename: a.freeRename,
    };
    return withEmail ? { ...r, email: a.email } : r;
  }

  /**
   * A purchase said twice is done once: an answer that was lost makes the page
   * ask again with the same request id, and gets the first answer's outcome
   * with the account as it is now.
   */
  function once(a, b, run) {
    const rid = typeof b.rid === 'string' && b.rid && b.rid.length <= RID_MAX ? b.rid : null;
    const seen = rid == null ? null : a.rids.get(rid);
    if (seen) return seen.status === 200 ? [200, record(a)] : [seen.status, { error: seen.error }];
    const [status, answer] = run();
    if (rid != null) {
      a.rids.set(rid, { status, error: answer.error });
      if (a.rids.size > RIDS_KEPT) a.rids.delete(a.rids.keys().next().value);
    }
    return [status, answer];
  }

  function pay(a, n) {
    a.coins += n;
    a.earned += n;
  }

  // ── Quests ──
  function freshTrack(a, week) {
    if (a.track.week !== week.n) a.track = { week: week.n, step: 0, n: 0, claimed: 0, stats: {} };
  }

  function quests(a, now = Date.now()) {
    if (questsOff) return { off: true };
    const today = thaiDay(now);
    const d = a.daily;
    const inRun = d.start != null && today - d.start < 7;
    const week = thisWeek(now);
    freshTrack(a, week);
    return {
      daily: { today: d.last === today, day: inRun ? today - d.start + 1 : 1, days: inRun ? d.mask : 0, ladder: DAILY.slice() },
      track: {
        steps: week.steps.map((s, i) => ({ ...s, claimed: i < a.track.claimed })),
        step: a.track.step,
        n: a.track.n,
        ends: week.ends,
      },
    };
  }

  /** Progress for the step the player is on (tests drive the track with it). */
  function addStat(a, stat, n) {
    const week = thisWeek();
    freshTrack(a, week);
    const steps = week.steps;
    const cur = steps[a.track.step];
    if (!cur || cur.stat !== stat) return;
    a.track.n += n;
    if (a.track.n >= cur.at) {
      a.track.step += 1;
      a.track.n = 0;
    }
  }

  /**
   * A finished game counted for the week: only the step the player is on
   * moves, by its own statistic; a step met moves on with the rest dropped.
   * Quest-reward cosmetics whose goal is now met are granted.
   */
  function countGame(a, stats, { counts = true } = {}) {
    if (counts && !questsOff && stats && typeof stats === 'object') {
      const week = thisWeek();
      freshTrack(a, week);
      const cur = week.steps[a.track.step];
      const n = cur && Object.hasOwn(stats, cur.stat) ? Number(stats[cur.stat]) || 0 : 0;
      if (n > 0) addStat(a, cur.stat, n);
    }
    for (const id of questRewards(a)) if (!a.owned.includes(id)) a.owned.push(id);
  }

  const ROUTES = {
    me: { method: 'GET', run: (a) => [200, record(a, true)] },
    quests: { method: 'GET', run: (a) => [200, quests(a)] },
    daily: {
      method: 'POST',
      run(a) {
        const today = thaiDay();
        const d = a.daily;
        if (d.last === today) return [409, { error: 'already' }];
        if (d.start == null || today - d.start >= 7) {
          d.start = today;
          d.mask = 0;
        }
        const rung = today - d.start + 1;
        d.mask |= 1 << (rung - 1);
        d.last = today;
        pay(a, DAILY[rung - 1]);
        return [200, { quests: quests(a), coins: a.coins, paid: true }];
      },
    },
    quest: {
      method: 'POST',
      run(a) {
        const week = thisWeek();
        freshTrack(a, week);
        const steps = week.steps;
        let paid = 0;
        while (a.track.claimed < a.track.step) paid += steps[a.track.claimed++].pay;
        if (!paid) return [409, { error: 'nothing' }];
        pay(a, paid);
        return [200, { quests: quests(a), coins: a.coins, paid: true }];
      },
    },
    equip: {
      method: 'POST',
      run(a, b) {
        const slot = b.slot;
        if (!EQUIP_SLOTS.includes(slot)) return [400, { error: 'slot' }];
        const e = a.equipped;
        const item = b.item ?? null;
        if (slot === 'avatar' || slot === 'back') {
          if (item !== null && !canEquip(slot, item, a.owned)) return [400, { error: 'item' }];
          e[slot] = item;
        } else if (slot === 'emotes') {
          e.emotes = cleanEmotes(item, a.owned);
        } else if (slot === 'phrases') {
          e.phrases = cleanPhrases(item, a.owned);
        } else if (slot === 'showcase') {
          if (!Array.isArray(item)) return [400, { error: 'item' }];
          e.showcase = [...new Set(item.filter((k) => typeof k === 'string' && Object.hasOwn(CARDS, k)))].slice(0, SHOWCASE_SIZE);
        } else if (slot === 'mainDeck') {
          if (item !== null && !a.decks.some((d) => d.slot === item)) return [400, { error: 'item' }];
          e.mainDeck = item;
        } else {
          if (!Array.isArray(item)) return [400, { error: 'item' }];
          e.favDecks = [...new Set(item.filter((s) => a.decks.some((d) => d.slot === s)))];
        }
        return [200, record(a)];
      },
    },
    buy: {
      method: 'POST',
      run: (a, b) => once(a, b, () => {
        const offers = shopOffers(prices);
        const item = b.item;
        if (typeof item !== 'string' || !Object.hasOwn(offers, item)) return [404, { error: 'item' }];
        if (a.owned.includes(item)) return [409, { error: 'owned' }];
        const price = offers[item].price;
        if (b.price !== price) return [409, { error: 'price' }];
        if (a.coins < price) return [402, { error: 'coins' }];
        a.coins -= price;
        a.owned.push(item);
        return [200, record(a)];
      }),
    },
    'buy-slot': {
      method: 'POST',
      run: (a, b) => once(a, b, () => {
        if (a.slots >= SLOTS_MAX) return [409, { error: 'max' }];
        const price = slotPrice(a.slots);
        // the price the page showed, when it sends one: a page that missed the last slot's answer buys no second one
        if (b.price != null && b.price !== price) return [409, { error: 'price' }];
        if (a.coins < price) return [402, { error: 'coins' }];
        a.coins -= price;
        a.slots += 1;
        return [200, record(a)];
      }),
    },
    deck: {
      method: 'POST',
      run(a, b) {
        const slot = b.slot;
        if (!Number.isInteger(slot) || slot < 0 || slot >= a.slots) return [400, { error: 'no such deck slot' }];
        const name = cleanName(b.name);
        if (!name || [...name].length > DECK_NAME_MAX) return [400, { error: 'a deck needs a name' }];
        const problem = deckProblem(b.cards, a.owned);
        if (problem) return [400, { error: problem }];
        const cards = {};
        for (const k of Object.keys(b.cards)) if (b.cards[k] > 0) cards[k] = b.cards[k];
        const i = a.decks.findIndex((d) => d.slot === slot);
        const deck = { slot, name, cards };
        if (i >= 0) a.decks[i] = deck;
        else a.decks.push(deck);
        a.decks.sort((x, y) => x.slot - y.slot);
        return [200, record(a)];
      },
    },
    name: {
      method: 'POST',
      run(a, b) {
        const name = cleanName(b.name);
        if (!name || [...name].length > NAME_MAX) return [400, { error: 'name' }];
        if (name === a.name) return [200, record(a)];
        if (a.name) {
          if (a.freeRename) a.freeRename = false;
          else if (a.coins < NAME_PRICE) return [402, { error: 'coins' }];
          else a.coins -= NAME_PRICE;
        }
        a.name = name;
        return [200, record(a)];
      },
    },
    'delete-account': {
      method: 'POST',
      run(a, b) {
        if (b.confirm !== 'DELETE') return [400, { error: 'confirm' }];
        accounts.delete(a.id);
        ctx.signin.revokeUser(a.id);
        return [200, { ok: true }];
      },
    },
    redeem: {
      method: 'POST',
      run(a, b) {
        const now = Date.now();
        const windowMs = ctx.config?.redeemWindowMs ?? REDEEM_WINDOW_MS;
        a.redeems = a.redeems.filter((t) => now - t < windowMs);
        if (a.redeems.length >= REDEEM_BURST) return [429, { error: 'too fast' }];
        a.redeems.push(now);
        const code = typeof b.code === 'string' ? b.code.trim().toUpperCase().slice(0, 32) : '';
        const c = coupons.get(code);
        if (!c) return [404, { error: 'invalid' }];
        if (c.ends != null && now >= c.ends) return [410, { error: 'expired' }];
        if (c.by.has(a.id)) return [409, { error: 'already' }];
        if (c.uses >= c.max) return [410, { error: 'used up' }];
        c.uses += 1;
        c.by.add(a.id);
        pay(a, c.crystals);
        const items = c.items.filter((id) => !a.owned.includes(id));
        a.owned.push(...items);
        return [200, { ...record(a), redeemed: { crystals: c.crystals, items } }];
      },
    },
    tutorial: {
      method: 'POST',
      run(a) {
        if (a.tutorial) return [200, { ...record(a), reward: 0 }];
        a.tutorial = true;
        pay(a, TUTORIAL_REWARD);
        return [200, { ...record(a), reward: TUTORIAL_REWARD }];
      },
    },
  };

  /** The account an access token belongs to, or null. */
  function byAccess(access) {
    const user = ctx.signin.userOf(access);
    return user ? accountOf(user) : null;
  }

  /** Runs a route; with `lost`, the work is done but the answer says it failed (a lost answer). */
  async function serveRoute(req, res, name, lost = false) {
    const h = corsHeaders(req);
    const route = ROUTES[name];
    if (req.method !== route.method) return sendJson(res, 405, { error: 'unavailable' }, h);
    const m = /^Bearer (\S+)$/.exec(req.headers.authorization ?? '');
    const a = m ? byAccess(m[1]) : null;
    if (!a) return sendJson(res, 401, { error: 'sign in' }, h);
    let body = {};
    if (route.method === 'POST') {
      body = parseObject(await readBody(req, 64 * 1024).catch(() => ''));
      if (!body) return sendJson(res, 400, { error: 'bad request' }, h);
    }
    const [status, answer] = route.run(a, body);
    if (lost) return sendJson(res, 503, { error: 'unavailable' }, h);
    sendJson(res, status, answer, h);
  }

  function corsHeaders(req) {
    const o = req.headers.origin;
    return DESKTOP_ORIGINS.includes(o) ? { 'access-control-allow-origin': o, vary: 'Origin' } : {};
  }

  /**
   * The account routes, plus the desktop origin's cross-origin headers on every
   * server answer it reads. True when the request was answered here.
   */
  async function serve(req, res, url) {
    const p = url.pathname;
    const crossOrigin = p.startsWith('/api/') || p.startsWith('/seated/') || p === '/changes.json';
    if (p === '/app-version.json') res.setHeader('access-control-allow-origin', '*');
    if (crossOrigin) {
      res.setHeader('vary', 'Origin');
      const h = corsHeaders(req);
      if (h['access-control-allow-origin']) res.setHeader('access-control-allow-origin', h['access-control-allow-origin']);
      if (req.method === 'OPTIONS') {
        if (!h['access-control-allow-origin']) {
          res.writeHead(403);
          res.end();
          return true;
        }
        res.writeHead(204, {
          'access-control-allow-methods': 'GET, POST',
          'access-control-allow-headers': 'authorization, content-type',
          'access-control-max-age': '600',
        });
        res.end();
        return true;
      }
    }
    const name = p.startsWith('/api/') ? p.slice(5) : null;
    if (name == null || !Object.hasOwn(ROUTES, name)) return false;
    if (ctx.takeFailure(p)) {
      sendJson(res, 503, { error: 'unavailable' });
      return true;
    }
    await serveRoute(req, res, name, ctx.takeLoss?.(p) ?? false);
    return true;
  }

  const OPS = {
    // the account of a signed-in e-mail address (its user id given by the sign-in service)
    get: (b) => {
      const a = find(b);
      return a ? { account: record(a, true), id: a.id } : { account: null };
    },
    // sets fields of an account: coins, earned, games, wins, owned, slots, tutorial, freeRename, name
    set: (b) => {
      const a = find(b);
      if (!a) throw new Error('no such account');
      for (const k of ['coins', 'earned', 'games', 'wins', 'owned', 'slots', 'tutorial', 'freeRename', 'name']) {
        if (Object.hasOwn(b, k)) a[k] = structuredClone(b[k]);
      }
      return { account: record(a, true) };
    },
    // progress on the weekly track
    stat: (b) => {
      const a = find(b);
      if (!a) throw new Error('no such account');
      addStat(a, String(b.stat), Number(b.n) || 1);
      return { quests: quests(a) };
    },
    // a changed offer: the shop's price of an item
    price: (b) => {
      prices.set(String(b.item), Number(b.price));
    },
    // quests switched off: `/api/quests` answers {off: true}
    quests: (b) => {
      questsOff = Boolean(b.off);
    },
    coupon: (b) => {
      coupons.set(String(b.code).toUpperCase(), {
        crystals: Number(b.crystals) || 0,
        items: Array.isArray(b.items) ? b.items.map(String) : [],
        ends: b.ends ?? null,
        uses: 0,
        max: Number(b.max) || 1000,
        by: new Set(),
      });
    },
    reset: () => reset(),
  };

  function find(b) {
    for (const a of accounts.values()) if (a.email === b.email || a.id === b.id) return a;
    return null;
  }

  function reset() {
    accounts.clear();
    prices.clear();
    coupons = defaultCoupons();
    questsOff = false;
  }

  function serveControl(req, res, url) {
    return serveOps(req, res, OPS, url.pathname.slice('/__ctl/accounts/'.length));
  }

  return { serve, serveControl, byAccess, reset, countGame };
}
