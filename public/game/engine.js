// Tarn Wick rules engine: card tables, deck rules, game state, moves and views.
// One module with no imports: it runs unchanged in the browser, in node and on the game server.

// ── Shapes ──────────────────────────────────────────────────────────────────

/**
 * @typedef {Object} PlayerState
 * @property {number} i            seat, equal to the position in `players`
 * @property {string} name
 * @property {number} hp           may go below 0 on a killing hit; 0 once out
 * @property {number} maxHp
 * @property {number[]} hand      card ids in arrival order
 * @property {number|null} field  card id on the field
 * @property {number} charm        field card counter: Freeze charm blocks, Protection damage taken, Void Shield turns begun
 * @property {number} fieldTurns   own main phases begun since the field card was placed
 * @property {number} skip         turns still to skip (frozen)
 * @property {boolean} camo
 * @property {boolean} out
 * @property {number|null} team
 */

/**
 * @typedef {Object} GameState  plain serialisable data apart from `random`
 * @property {number} seed               seeded generator state (signed 32-bit)
 * @property {(() => number)|null} random injected source used instead of the seed
 * @property {string[]} cards            card key of each id
 * @property {number[]} deck             draw pile, next card last
 * @property {number[]} discard          discard pile, top last
 * @property {number[]} chain            played cards still resolving
 * @property {string[]} events           event deck, next event last
 * @property {string[]} eventsUsed
 * @property {string|null} event         event key up ('null' is the Null Event), null before the first
 * @property {PlayerState[]} players
 * @property {boolean} teams
 * @property {number|null} winTeam
 * @property {number} turn
 * @property {number} round
 * @property {'start'|'standby'|'main'|'damage'|'end'} phase
 * @property {null|'draw'|'use'|'auto'} acted
 * @property {number} reshuffles
 * @property {Object[]} queue            resolution steps (QueueOp)
 * @property {Object|null} pending       the one open prompt
 * @property {Object[]} log              LogEntry list
 * @property {number|null} winner
 * @property {{to:number, caster:number, card:number}[]} javelins
 * @property {number|null} [taunt]
 * @property {number|null} [tauntBy]
 * @property {{round:number, turn:number}} [holdAt]
 * @property {boolean} [held]
 * @property {Record<string,string>} [eventAt]
 */

/**
 * @typedef {Object} Move  hostile input: only own keys are read
 * @property {string} type  draw place discard play end | respond pick shed snipe
 * @property {number} [id]
 * @property {number} [to]
 * @property {string} [zone]  'hand' or 'field' (Steal)
 * @property {number} [slot]  hand position (Steal)
 * @property {boolean|'hand'} [use]
 */

/**
 * @typedef {Object} QueueOp  one step of the resolution queue
 * @property {string} op  start standby begin phase next | nope aim hit | a card's own step | moonfall | resolve
 * @property {number} [card]  card id the step belongs to
 * @property {number} [from]  seat the step acts for (caster, or a hit's source)
 * @property {number|string|null} [to]  target seat (the phase name for `phase`)
 * @property {number} [caster]
 * @property {number} [dmg]
 * @property {boolean} [freeze]
 * @property {boolean} [ask]
 * @property {boolean} [asked]
 * @property {boolean} [reflected]
 * @property {boolean} [second]
 * @property {boolean} [strike2]
 * @property {boolean} [sudden]
 * @property {boolean} [self]
 * @property {number} [strike]   Snipe: id of the hand card under fire
 * @property {number[]} [passed] cancel round: seats that passed
 * @property {string} [zone]
 * @property {number} [slot]
 * @property {number} [by]       cancel: position of the cancelling Snipe in the discard pile
 */

/**
 * @typedef {Object} PendingPrompt  the one open question to a player
 * @property {number} p
 * @property {QueueOp|{op:'shed'}} o
 * @property {boolean} [can]
 * @property {boolean} [field]
 * @property {boolean} [hand]
 * @property {boolean} [nope]
 * @property {boolean} [counter]
 * @property {boolean} [pick]
 * @property {boolean} [shed]
 */

/**
 * @typedef {Object} LogEntry
 * @property {string} k         one of LOG_KINDS
 * @property {number} r         round when written
 * @property {number[]} [only]  seats that may see `card`
 */

/** @typedef {{p: number, id: string, n: number}} Award */

/**
 * @typedef {Object} PlayerView
 * @property {number} i
 * @property {string} name
 * @property {number|null} team
 * @property {number} hp
 * @property {number} maxHp
 * @property {boolean} out
 * @property {number} skip
 * @property {boolean} camo
 * @property {number} shield   Protection bonus left
 * @property {boolean} void    a Void Shield is up
 * @property {number} stuck    spears in this player
 * @property {{id:number,key:string}[]|number} hand  own cards, or a count for others
 * @property {null|true|{key:string,open:true}|{id:number,key:string,turns:number,canDiscard:boolean}} field
 */

/**
 * @typedef {Object} GameView
 * @property {number} me
 * @property {number} turn
 * @property {number} round
 * @property {string} phase
 * @property {string|null} acted
 * @property {string|null} event
 * @property {number|null} winner
 * @property {boolean} teams
 * @property {number|null} winTeam
 * @property {number|null} taunt
 * @property {{p:number,id:string,n:number}[]|null} awards
 * @property {number} deck
 * @property {number} reshuffles
 * @property {boolean} suddenDeath
 * @property {string|null} deckTop
 * @property {{id:number,key:string}[]} discard
 * @property {{id:number,key:string}[]} chain
 * @property {PlayerView[]} players
 * @property {Object|null} pending
 * @property {Object[]} log
 * @property {number} [logTotal]  entries written so far (set by the server beside a log tail)
 * @property {Record<number, {hand: string[], field: string|null}>} [shown]  the tutorial's open hand
 * @property {number[]} [humans]  seats a person plays (a bot's view: No Mercy aims at them)
 */

// ── Tables ──────────────────────────────────────────────────────────────────

/**
 * @typedef {Object} CardDef
 * @property {'off'|'def'|'util'} type
 * @property {number} n        copies in the regular deck (0: custom decks only)
 * @property {boolean} [aim]   targets an opponent and opens a response window
 * @property {number} [dmg]    damage dealt to the target
 * @property {boolean} [freeze]
 * @property {boolean} [field] may be placed face down on the owner's field
 * @property {boolean} [paid]  bought in the shop
 * @property {string} name
 * @property {string} art
 */

/** @type {Record<string, CardDef>} Order matters: card ids are handed out in it. */
export const CARDS = {
  fireball: { type: 'off', n: 16, aim: true, dmg: 1, name: 'Fireball', art: 'fireball.PNG' },
  meteor: { type: 'off', n: 7, aim: true, dmg: 1, name: 'Meteor', art: 'meteor.PNG' },
  coldsnap: { type: 'off', n: 4, aim: true, freeze: true, name: 'Cold snap', art: 'cold_snap.PNG' },
  iceblast: { type: 'off', n: 4, aim: true, dmg: 1, freeze: true, name: 'Ice blast', art: 'ice_blast.PNG' },
  steal: { type: 'off', n: 4, aim: true, name: 'Steal', art: 'steal.PNG' },
  spellstrike: { type: 'off', n: 4, aim: true, dmg: 2, name: 'Spellstrike', art: 'spellstrike.PNG' },
  arrowrain: { type: 'off', n: 3, aim: true, name: 'Arrow rain', art: 'arrow_rain.PNG' },
  javelin: { type: 'off', n: 0, aim: true, dmg: 1, paid: true, name: 'Lightning Javelin', art: 'lightning_javelin.PNG' },
  snipe: { type: 'off', n: 2, aim: true, field: true, name: 'Snipe', art: 'snipe.PNG' },
  barrier: { type: 'def', n: 5, field: true, name: 'Defensive barrier', art: 'defensive_barrier.PNG' },
  protection: { type: 'def', n: 0, field: true, paid: true, name: 'Protection', art: 'protection.PNG' },
  voidshield: { type: 'def', n: 0, field: true, paid: true, name: 'Void Shield', art: 'void_shield.PNG' },
  freezecharm: { type: 'def', n: 2, field: true, name: 'Freeze charm', art: 'freeze_charm.PNG' },
  ensnare: { type: 'def', n: 3, field: true, name: 'Ensnare', art: 'ensnare.PNG' },
  mirror: { type: 'def', n: 2, field: true, name: 'Magic mirror', art: 'magic_mirror.PNG' },
  heal: { type: 'util', n: 4, name: 'Heal', art: 'heal.PNG' },
  blessing: { type: 'util', n: 1, name: 'Blessing of life', art: 'blessing_of_light.PNG' },
  chrono: { type: 'util', n: 1, name: 'Chrono Reversal', art: 'chrono_reversal.PNG' },
  reckless: { type: 'util', n: 2, name: 'Reckless draw', art: 'reckless_draw.PNG' },
  camouflage: { type: 'util', n: 2, name: 'Camouflage', art: 'camouflage.PNG' },
  secondwind: { type: 'util', n: 3, name: 'Second wind', art: 'second_wind.PNG' },
  shout: { type: 'util', n: 0, paid: true, name: 'Shout', art: 'shout.PNG' },
};

/** Event cards. The key 'null' is the text "null" (the Null Event), never the value null. */
export const EVENTS = {
  moonfall: { n: 1, name: 'Moonfall', art: 'moonfall.PNG' },
  meteorveil: { n: 1, name: 'Meteor Veil', art: 'meteor_veil.PNG' },
  naturesgift: { n: 1, name: "Nature's Gift", art: 'natures_gift.PNG' },
  revelation: { n: 1, name: 'Revelation', art: 'revelation.PNG' },
  coldwave: { n: 1, name: 'Cold Wave', art: 'cold_wave.PNG' },
  null: { n: 5, name: 'Null Event', art: 'null_event.PNG' },
};

export const HAND_MAX = 2;
/** Starting and largest HP by number of players; its keys are the only table sizes. */
export const HP = { 2: 15, 3: 10, 4: 7, 5: 6, 6: 5 };
export const DECK_MIN = 40;
export const DECK_MAX = 70;
export const DECK_MIN_DAMAGE = 20;
/** Most copies of a card in a custom deck; cards not listed are unlimited. */
export const DECK_LIMITS = {
  chrono: 1, blessing: 1, mirror: 2, reckless: 2, snipe: 4, iceblast: 4,
  javelin: 4, protection: 5, voidshield: 3, shout: 3, heal: 6, barrier: 8,
};
export const TEAM_FORMATS = {
  '2v2': { teams: 2, size: 4 },
  '3v3': { teams: 2, size: 6 },
  '2v2v2': { teams: 3, size: 6 },
};
export const QUEUE_FORMATS = ['2', '3', '4', '5', '6', '2v2', '3v3', '2v2v2'];
export const PARTY_MAX = 3;
export const FRIENDS_MAX = 50;

const own = (o, k) => o != null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);

// ── Deck rules ──────────────────────────────────────────────────────────────

/** A new DeckList of the regular deck (paid cards absent). */
export function defaultDeck() {
  const d = {};
  for (const k of Object.keys(CARDS)) if (CARDS[k].n > 0) d[k] = CARDS[k].n;
  return d;
}

export function deckSize(deck) {
  let n = 0;
  if (deck == null || typeof deck !== 'object') return 0;
  for (const k of Object.keys(deck)) if (typeof deck[k] === 'number') n += deck[k];
  return n;
}

/** The first reason a DeckList cannot be a custom deck, or null. Never throws. */
export function deckProblem(deck, owned = []) {
  const SIZE = `a deck needs ${DECK_MIN} to ${DECK_MAX} cards`;
  if (deck == null || typeof deck !== 'object' || Array.isArray(deck)) return SIZE;
  const have = Array.isArray(owned) ? owned : [];
  let total = 0;
  let damage = 0;
  for (const key of Object.keys(deck)) {
    const count = deck[key];
    if (!own(CARDS, key)) return `unknown card: ${key}`;
    const c = CARDS[key];
    if (!Number.isInteger(count) || count < 0) return `bad count for ${c.name}`;
    if (own(DECK_LIMITS, key) && count > DECK_LIMITS[key]) return `at most ${DECK_LIMITS[key]} ${c.name}`;
    if (count > 0 && c.paid && !have.includes(key)) return `${c.name} isn't unlocked`;
    total += count;
    if (c.dmg) damage += count;
  }
  if (total < DECK_MIN || total > DECK_MAX) return SIZE;
  if (damage < DECK_MIN_DAMAGE) return `a deck needs at least ${DECK_MIN_DAMAGE} cards that deal damage`;
  return null;
}

/** Whether a party of n players may queue in a format of QUEUE_FORMATS. */
export function partyFits(format, n) {
  if (own(TEAM_FORMATS, format)) {
    const f = TEAM_FORMATS[format];
    return n <= f.size / f.teams;
  }
  if (QUEUE_FORMATS.includes(format)) return n <= Number(format);
  return false;
}

/** Whether two players (states or views) are on different sides. */
export function rivals(a, b) {
  return a.team == null || a.team !== b.team;
}

// ── Random source ───────────────────────────────────────────────────────────

/** Next number in [0, 1): the injected source when there is one, else the seeded generator (mulberry32). */
export function rand(s) {
  if (typeof s.random === 'function') return s.random();
  s.seed = (s.seed + 0x6d2b79f5) | 0;
  let t = s.seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}

// An injected source might stray outside [0, 1); an index must never.
function index(s, n) {
  const i = Math.floor(rand(s) * n);
  return i >= 0 && i < n ? i : i >= n ? n - 1 : 0;
}

/** A random element; consumes one draw even for a one-element array. */
export function pick(s, a) {
  return a[index(s, a.length)];
}

/** Fisher-Yates from the end, in place. */
export function shuffle(s, a) {
  for (let i = a.length - 1; i > 0; i--) {
    const j = index(s, i + 1);
    const x = a[i];
    a[i] = a[j];
    a[j] = x;
  }
  return a;
}

// ── Game state and set-up ───────────────────────────────────────────────────

/**
 * A new game whose first turn has begun.
 * @param {{ names?: string[], seed?: number, deck?: Record<string, number>|null, random?: (() => number)|null,
 *   teams?: number[]|null }} [o]
 * @returns {GameState}
 */
export function newGame({ names, seed = Date.now(), deck = null, random = null, teams = null } = {}) {
  const n = Array.isArray(names) ? names.length : 0;
  if (!own(HP, n)) throw new Error('2 to 6 players');
  const team = Array.isArray(teams);
  /** @type {GameState} */
  const s = {
    seed: Number(seed) | 0,
    random: typeof random === 'function' ? random : null,
    cards: [], deck: [], discard: [], chain: [], events: [], eventsUsed: [],
    event: null,
    players: names.map((name, i) => ({
      i, name: String(name), hp: HP[n], maxHp: HP[n], hand: [], field: null,
      charm: 0, fieldTurns: 0, skip: 0, camo: false, out: false,
      team: team ? teams[i] : null,
    })),
    teams: team,
    winTeam: null,
    turn: 0,
    round: 1,
    phase: 'start',
    acted: null,
    reshuffles: 0,
    queue: [{ op: 'start' }],
    pending: null,
    log: [],
    winner: null,
    javelins: [],
    taunt: null,
    tauntBy: null,
  };
  // Ids are grouped by key in table order, whatever the deck's own key order.
  for (const k of Object.keys(CARDS)) {
    const c = deck == null ? CARDS[k].n : own(deck, k) ? deck[k] : 0;
    const copies = Number.isInteger(c) && c > 0 ? c : 0;
    for (let j = 0; j < copies; j++) s.cards.push(k);
  }
  s.deck = shuffle(s, s.cards.map((_, id) => id));
  for (const k of Object.keys(EVENTS)) for (let j = 0; j < EVENTS[k].n; j++) s.events.push(k);
  shuffle(s, s.events);
  run(s);
  return s;
}

// ── Piles ───────────────────────────────────────────────────────────────────

const keyOf = (s, id) => s.cards[id];
const fieldKey = (s, P) => (P.field == null ? null : s.cards[P.field]);

/** Removes the first occurrence of id; whether it was there. */
export function take(list, id) {
  const i = list.indexOf(id);
  if (i < 0) return false;
  list.splice(i, 1);
  return true;
}

/** Draws the top card for seat p (reshuffling the discard pile into an empty draw pile); its id or null. */
export function draw(s, p) {
  if (s.deck.length === 0) {
    if (s.discard.length === 0) return null;
    s.deck = shuffle(s, s.discard);
    s.discard = [];
    s.reshuffles++;
    say(s, { k: 'reshuffle', n: s.reshuffles });
  }
  const id = s.deck.pop();
  say(s, { k: 'draw', p, card: keyOf(s, id) });
  gain(s, p, id);
  return id;
}

/** A card joins the end of the hand; a hand over the limit must shed one. */
export function gain(s, p, id) {
  const P = s.players[p];
  P.hand.push(id);
  if (P.hand.length > HAND_MAX) s.pending = { p, o: { op: 'shed' }, shed: true };
}

/** The field card, if any, goes on top of the discard pile. */
export function fieldOff(s, p) {
  const P = s.players[p];
  if (P.field == null) return;
  s.discard.push(P.field);
  P.field = null;
  P.charm = 0;
}

// ── Log ─────────────────────────────────────────────────────────────────────

// Every log kind, with the seats allowed to see an entry's card (null: public).
const LOG_ONLY = {
  turn: null, skip: null, place: null, shieldUp: null, voidUp: null, voidDown: null,
  discard: null,
  draw: (s, e) => (s.event === 'revelation' ? null : [e.p]),
  play: null, respond: null, countered: null, sniped: null,
  steal: (s, e) => [e.p, e.from],
  ensnare: null, reckless: null, arrowrain: null, moonfall: null, meteorRandom: null,
  eventHit: null, event: null, dmg: null, freeze: null, heal: null, taunt: null,
  tauntEnd: null, chrono: null, reshuffle: null, javelinStrike: null, out: null, win: null,
};
export const LOG_KINDS = Object.keys(LOG_ONLY);

/** Appends an entry stamped with the round; undefined fields are left out. */
function say(s, entry, only) {
  if (!own(LOG_ONLY, entry.k)) throw new Error(`unknown log kind ${entry.k}`);
  if (only === undefined && LOG_ONLY[entry.k]) only = LOG_ONLY[entry.k](s, entry);
  const e = {};
  for (const f of Object.keys(entry)) if (entry[f] !== undefined) e[f] = entry[f];
  e.r = s.round;
  if (only) e.only = only;
  s.log.push(e);
  return e;
}

// ── Moves ───────────────────────────────────────────────────────────────────

const MOVE_FIELDS = ['type', 'id', 'to', 'zone', 'slot', 'use'];

// Reads only the move's own fields, so inherited names never count.
function readMove(a) {
  const m = {};
  for (const f of MOVE_FIELDS) m[f] = own(a, f) ? a[f] : undefined;
  for (const f of ['id', 'to', 'slot']) {
    if (m[f] == null) m[f] = undefined;
    else if (!Number.isInteger(m[f])) return null;
    else m[f] += 0; // -0 becomes 0
  }
  return m;
}

/**
 * Applies move `a` for seat `pid`. Returns an error text (the state is then unchanged) or null.
 * Never throws: every move is treated as hostile network input.
 * @param {GameState} s
 * @param {number} pid
 * @param {Move} a
 * @returns {string|null}
 */
export function act(s, pid, a) {
  if (s.winner != null) return 'game over';
  if (a === null || typeof a !== 'object') return 'bad move';
  let m;
  try {
    m = readMove(a);
  } catch {
    return 'bad move';
  }
  if (m === null) return 'bad move';
  if (!Number.isInteger(pid) || pid < 0 || pid >= s.players.length || s.players[pid].out) return 'not in the game';
  const type = typeof m.type === 'string' ? m.type : '';
  const before = snapshot(s);
  try {
    if (own(ANSWERS, type)) return ANSWERS[type](s, pid, m);
    if (pid !== s.turn) return 'not your turn';
    if (s.pending) return 'waiting for a response';
    if (!own(MOVES, type)) return 'unknown action';
    const err = MOVES[type](s, pid, m);
    if (err == null) run(s);
    return err;
  } catch {
    // A fault in the engine itself, never a player's: the game goes back to
    // where it was, so a half-applied move never reaches anyone. Tests look for this text.
    restore(s, before);
    return 'engine error';
  }
}

// Everything a move may change, copied so that a fault can be undone. The log
// only grows and its entries are never changed, so its length is enough; `cards`
// never changes during play. An injected random source cannot be rewound.
function snapshot(s) {
  const snap = { ...s };
  snap.deck = s.deck.slice();
  snap.discard = s.discard.slice();
  snap.chain = s.chain.slice();
  snap.events = s.events.slice();
  snap.eventsUsed = s.eventsUsed.slice();
  snap.javelins = s.javelins.map((j) => ({ ...j }));
  snap.queue = s.queue.map(copyOp);
  snap.pending = s.pending && { ...s.pending, o: copyOp(s.pending.o) };
  return { snap, players: s.players.map((P) => ({ ...P, hand: P.hand.slice() })), log: s.log.length };
}

// Queue steps hold numbers, texts and flags, and a cancel round's list of seats.
const copyOp = (o) => (o.passed ? { ...o, passed: o.passed.slice() } : { ...o });

function restore(s, { snap, players, log }) {
  for (const f of Object.keys(s)) if (!own(snap, f)) delete s[f];
  Object.assign(s, snap);
  // The same player objects and log array: holders may keep references to them.
  for (let i = 0; i < players.length; i++) {
    const P = s.players[i];
    for (const f of Object.keys(P)) if (!own(players[i], f)) delete P[f];
    Object.assign(P, players[i]);
  }
  s.log.length = log;
}

const MOVES = {
  draw(s, p) {
    const P = s.players[p];
    if (s.acted != null) return 'already acted this turn';
    if (P.hand.length >= HAND_MAX) return 'hand full: play or discard first';
    s.acted = 'draw';
    draw(s, p);
    return null;
  },
  place: (s, p, m) => place(s, p, m.id),
  discard: (s, p, m) => discard(s, p, m.id),
  play: (s, p, m) => play(s, p, m, false),
  end(s, p) {
    if (s.acted == null) autoMove(s, p);
    s.queue.push({ op: 'phase', to: 'damage' }, { op: 'phase', to: 'end' }, { op: 'next' });
    return null;
  },
};

function place(s, p, id) {
  const P = s.players[p];
  if (id == null || !P.hand.includes(id)) return 'not in your hand';
  const k = keyOf(s, id);
  if (!CARDS[k].field) return 'this card cannot go on the field';
  if (P.field != null) return 'field already has a card';
  take(P.hand, id);
  P.field = id;
  P.charm = 0;
  P.fieldTurns = 0;
  say(s, { k: 'place', p });
  if (k === 'protection') say(s, { k: 'shieldUp', p });
  if (k === 'voidshield') say(s, { k: 'voidUp', p });
  return null;
}

const fieldFree = (P) => P.fieldTurns >= 2 || P.charm > 0;

function discard(s, p, id) {
  const P = s.players[p];
  if (id != null && id === P.field) {
    if (!fieldFree(P)) return 'a field card can be discarded after 2 of your turns';
    P.field = null;
    P.charm = 0;
  } else if (id == null || !take(P.hand, id)) {
    return 'not your card';
  }
  s.discard.push(id);
  say(s, { k: 'discard', p, card: keyOf(s, id) });
  return null;
}

/**
 * The seat whose Shout binds player p's targets, or null. Reads only `taunt` and
 * the players, so it answers the same on a GameState and on that player's GameView.
 * @param {GameState|GameView} s
 * @param {number} p
 */
export function tauntFor(s, p) {
  const t = s.taunt;
  if (t == null || t === p) return null;
  const T = s.players[t];
  if (!T || T.out || !rivals(s.players[p], T)) return null;
  return t;
}

// ── Cards in play ───────────────────────────────────────────────────────────

/** Cards held by a player: a hand list on states and own views, a count on others' views. */
const cardsIn = (T) => (Array.isArray(T.hand) ? T.hand.length : T.hand || 0);
// Heal and Shout reach anyone in the game; a camouflaged player only themselves.
const reachable = (p, m, T) => T != null && !T.out && (!T.camo || m.to === p);

/**
 * @typedef {Object} CardRule  how one card is played; a defensive card's row is empty
 * @property {'rival'|'player'} [aims]  rival: an opponent, and the target may answer; player: anyone in the game
 * @property {(T: PlayerState|PlayerView) => boolean} [fits]  a rival worth aiming at (the automatic move, bots)
 * @property {(s: GameState, p: number, m: Move, T: PlayerState|undefined) => string|null} [problem]
 *   the card's own refusal, checked after those every play gets
 * @property {(T: PlayerState) => Partial<Move>} [auto]  what the automatic move adds for its chosen target
 * @property {(s: GameState, P: PlayerState, base: QueueOp) => void} [cast]  what happens as the card is played
 * @property {(m: Move) => Partial<QueueOp>} [stepFields]  what the own step takes from the move
 * @property {(s: GameState, o: QueueOp) => void} [step]  the card's own queue step, named by its key
 */

/** @type {Record<string, CardRule>} One row per key of CARDS: adding a card is adding its row. */
export const CARD_RULES = {
  fireball: { aims: 'rival' },
  meteor: {
    aims: 'rival',
    step(s, o) {
      const T = pick(s, alive(s));
      say(s, { k: 'meteorRandom', p: T.i, from: o.caster });
      s.queue.unshift({ op: 'hit', card: o.card, from: o.caster, to: T.i, dmg: 1, ask: true });
    },
  },
  coldsnap: { aims: 'rival' },
  iceblast: { aims: 'rival' },
  steal: {
    aims: 'rival',
    fits: (T) => cardsIn(T) > 0 || T.field != null,
    problem: (s, p, m, T) => ((m.zone === 'field' ? T.field == null : T.hand.length === 0) ? 'nothing to steal there' : null),
    auto: (T) => ({ zone: T.hand.length ? 'hand' : 'field' }),
    stepFields(m) {
      const f = { zone: m.zone === 'field' ? 'field' : 'hand' };
      if (m.slot != null) f.slot = m.slot;
      return f;
    },
    step(s, o) {
      const T = s.players[o.to];
      let id = null;
      let broken = false;
      const fromField = o.zone === 'field';
      if (fromField) {
        if (T.field != null) {
          id = T.field;
          broken = keyOf(s, id) === 'protection' && T.charm > 0;
          T.field = null;
          T.charm = 0;
        }
      } else if (T.hand.length) {
        id = Number.isInteger(o.slot) && o.slot >= 0 && o.slot < T.hand.length ? T.hand[o.slot] : pick(s, T.hand);
        take(T.hand, id);
      }
      if (id == null) return;
      const k = keyOf(s, id);
      if (k === 'ensnare') {
        s.discard.push(id);
        say(s, { k: 'ensnare', p: o.from, from: o.to });
        s.queue.unshift({ op: 'hit', to: o.from, from: o.to, dmg: fromField ? 3 : 1, ask: true });
        return;
      }
      say(s, { k: 'steal', p: o.from, from: o.to, card: k });
      if (broken) s.discard.push(id);
      else gain(s, o.from, id);
    },
  },
  spellstrike: {
    aims: 'rival',
    // The price of casting: it stays even when the card is cancelled.
    cast(s, P) {
      P.skip++;
    },
  },
  arrowrain: {
    aims: 'rival',
    fits: (T) => T.field != null,
    problem: (s, p, m, T) => (T.field == null ? 'they have no field card' : null),
    step(s, o) {
      const T = s.players[o.to];
      if (T.field == null) return;
      say(s, { k: 'arrowrain', p: o.to, card: fieldKey(s, T) });
      fieldOff(s, o.to);
    },
  },
  javelin: { aims: 'rival' },
  snipe: {
    aims: 'rival',
    fits: (T) => cardsIn(T) > 0,
    problem: (s, p, m, T) => (T.hand.length === 0 ? 'they have no cards in hand' : null),
    // The card under fire is chosen as the Snipe is played.
    cast(s, P, base) {
      base.strike = pick(s, s.players[base.to].hand);
    },
    step(s, o) {
      const T = s.players[o.to];
      if (T.hand.length === 0) return;
      const id = T.hand.includes(o.strike) ? o.strike : pick(s, T.hand);
      take(T.hand, id);
      s.discard.push(id);
      say(s, { k: 'sniped', p: o.caster, from: o.to, card: keyOf(s, id) });
    },
  },
  barrier: {},
  protection: {},
  voidshield: {},
  freezecharm: {},
  ensnare: {},
  mirror: {},
  heal: {
    aims: 'player',
    problem: (s, p, m, T) => (reachable(p, m, T) ? null : 'pick a player to heal'),
    step(s, o) {
      const T = s.players[o.to];
      if (!T || T.out) return;
      T.hp = Math.min(T.maxHp, T.hp + 1);
      say(s, { k: 'heal', p: o.to, hp: T.hp, by: o.caster });
    },
  },
  blessing: {
    step(s, o) {
      const C = s.players[o.caster];
      if (C.out) return;
      C.hp = C.maxHp;
      say(s, { k: 'heal', p: o.caster, hp: C.hp, by: o.caster });
    },
  },
  chrono: {
    step(s) {
      for (const P of s.players) {
        for (const id of P.hand) s.deck.push(id);
        P.hand = [];
        if (P.field != null) s.deck.push(P.field);
        P.field = null;
        P.charm = 0;
      }
      for (const id of s.discard) s.deck.push(id);
      s.discard = [];
      shuffle(s, s.deck);
      say(s, { k: 'chrono' });
    },
  },
  reckless: {
    problem: (s) => (s.discard.length === 0 ? 'the discard pile is empty' : null),
    step(s, o) {
      s.queue.unshift({ op: 'hit', to: o.caster, dmg: 1, ask: true, self: true }, { op: 'recklessPick', from: o.caster });
    },
  },
  camouflage: {
    cast(s, P) {
      P.camo = true;
      if (s.taunt === P.i) s.taunt = s.tauntBy = null;
    },
  },
  secondwind: {
    step(s, o) {
      if (!s.players[o.from].out) draw(s, o.from);
    },
  },
  shout: {
    aims: 'player',
    problem: (s, p, m, T) => (reachable(p, m, T) ? null : 'pick a player to shout at'),
    step(s, o) {
      if (s.players[o.to].out) return;
      s.taunt = /** @type {number} */ (o.to);
      s.tauntBy = o.caster;
      say(s, { k: 'taunt', p: o.to, from: o.caster });
    },
  },
};

const NO_RULE = {};
const ruleOf = (k) => (own(CARD_RULES, k) ? CARD_RULES[k] : NO_RULE);
const seat = (s, to) => (to == null ? undefined : s.players[to]);

// Checks a play in its fixed order; the text of the first failure, or null.
function playProblem(s, p, m) {
  const P = s.players[p];
  if (m.id == null || !P.hand.includes(m.id)) return 'not in your hand';
  const k = keyOf(s, m.id);
  const c = CARDS[k];
  const rule = ruleOf(k);
  if (c.type === 'def') return 'defensive cards go on the field';
  if (s.round === 1) return 'first round: draw only';
  if (s.acted === 'draw') return 'you drew this turn';
  if (c.type === 'off' && P.camo) return 'camouflaged players cannot attack';
  const bound = tauntFor(s, p);
  if (bound != null && rule.aims && m.to !== bound) return 'a Shout makes you target that player';
  const T = seat(s, m.to);
  if (rule.aims === 'rival') {
    if (!T || T.out || m.to === p || !rivals(P, T)) return 'pick an opponent';
    if (T.camo) return 'that player is camouflaged';
  }
  return rule.problem ? rule.problem(s, p, m, T) : null;
}

function play(s, p, m, forced) {
  const err = playProblem(s, p, m);
  if (err) return err;
  const P = s.players[p];
  const id = m.id;
  const k = keyOf(s, id);
  const c = CARDS[k];
  const rule = ruleOf(k);
  const to = rule.aims ? m.to : null;
  take(P.hand, id);
  s.chain.push(id);
  s.acted = 'use';
  say(s, { k: 'play', p, card: k, to, forced: forced || undefined });
  const base = { card: id, from: p, to, caster: p };
  if (rule.cast) rule.cast(s, P, base);
  s.queue.push({ op: 'nope', ...base, passed: [] });
  if (rule.aims === 'rival') s.queue.push({ op: 'aim', ...base });
  if (c.dmg || c.freeze) s.queue.push({ op: 'hit', ...base, dmg: c.dmg || 0, freeze: !!c.freeze });
  if (rule.step) s.queue.push({ op: k, ...base, ...(rule.stepFields ? rule.stepFields(m) : null) });
  s.queue.push({ op: 'resolve', ...base });
  return null;
}

const anyone = () => true;

// The end-of-turn move for a player who did nothing (also a timed-out turn).
function autoMove(s, p) {
  const P = s.players[p];
  if (s.round === 1 || P.hand.length < HAND_MAX) {
    s.acted = 'draw';
    const id = draw(s, p);
    if (id != null && P.field == null && CARDS[keyOf(s, id)].field && P.hand.includes(id) && !s.pending) place(s, p, id);
    return;
  }
  s.acted = 'auto';
  const id = pick(s, P.hand);
  const k = keyOf(s, id);
  const c = CARDS[k];
  if (c.type === 'def') {
    if (P.field == null) place(s, p, id);
    else discard(s, p, id);
    return;
  }
  const rule = ruleOf(k);
  const bound = tauntFor(s, p);
  const m = { id };
  if (rule.aims === 'rival') {
    const fits = rule.fits || anyone;
    const cands = s.players.filter((T) => !T.out && T.i !== p && rivals(P, T) && !T.camo && (bound == null || T.i === bound) && fits(T));
    m.to = cands.length ? pick(s, cands).i : null;
    if (m.to != null && rule.auto) Object.assign(m, rule.auto(s.players[m.to]));
  } else if (rule.aims === 'player') {
    m.to = bound != null ? bound : pick(s, s.players.filter((T) => !T.out && (!T.camo || T.i === p))).i;
  }
  s.acted = null;
  if (play(s, p, m, true)) {
    s.acted = 'auto';
    discard(s, p, id);
  }
}

// ── The queue ───────────────────────────────────────────────────────────────

const RUN_LIMIT = 100000; // a sound game never comes near; a loop must not hang the holder

/** Runs the resolution queue until the game needs a player again. */
function run(s) {
  for (let n = 0; s.winner == null && !s.pending && !s.held; n++) {
    if (n > RUN_LIMIT) throw new Error('queue does not settle');
    if (s.queue.length === 0) {
      if (!s.players[s.turn].out) return;
      s.queue.push({ op: 'next' }); // knocked out on their own turn
    }
    const o = s.queue.shift();
    STEPS[o.op](s, o);
  }
}

/** Releases a game held at the tutorial's hold point. */
export function resume(s) {
  s.held = false;
  run(s);
}

// A Javelin's second hits for the spears thrown by seat c, taken out of the state.
function spearsOf(s, c) {
  const hits = [];
  s.javelins = s.javelins.filter((j) => {
    if (j.caster !== c) return true;
    hits.push({ op: 'hit', card: j.card, to: j.to, from: c, caster: c, dmg: 1, ask: true, second: true, strike2: true });
    return false;
  });
  return hits;
}

const alive = (s) => s.players.filter((P) => !P.out);

function newRound(s) {
  s.round++;
  if (s.eventAt != null && typeof s.eventAt === 'object') {
    const k = String(s.round);
    if (own(s.eventAt, k) && own(EVENTS, s.eventAt[k])) {
      s.event = s.eventAt[k];
      say(s, { k: 'event', event: s.event });
    }
    return;
  }
  if (s.round % 3 !== 0) return;
  if (s.event != null) s.eventsUsed.push(s.event);
  if (s.events.length === 0) {
    s.events = shuffle(s, s.eventsUsed);
    s.eventsUsed = [];
  }
  if (s.events.length === 0) return;
  s.event = s.events.pop();
  say(s, { k: 'event', event: s.event });
}

function knockOut(s, p) {
  const P = s.players[p];
  P.out = true;
  s.javelins = s.javelins.filter((j) => j.to !== p);
  P.hp = 0;
  for (const id of P.hand) s.discard.push(id);
  P.hand = [];
  fieldOff(s, p);
  say(s, { k: 'out', p });
  const left = alive(s);
  const sides = s.teams ? new Set(left.map((L) => L.team)).size : left.length;
  if (sides > 1) return;
  const W = left[0];
  s.winner = W ? W.i : p;
  s.winTeam = s.teams && W ? W.team : null;
  s.queue = [];
  s.pending = null;
  say(s, { k: 'win', p: s.winner, team: s.teams ? s.winTeam : undefined });
}

// What starts a turn's standby for each event that acts then.
const EVENT_STEP = {
  moonfall(s) {
    const seen = alive(s).filter((P) => !P.camo);
    const T = pick(s, seen.length ? seen : alive(s));
    return { op: 'moonfall', to: T.i };
  },
  meteorveil(s) {
    const T = pick(s, alive(s));
    say(s, { k: 'eventHit', event: 'meteorveil', p: T.i });
    return { op: 'hit', to: T.i, dmg: 1, ask: true };
  },
  naturesgift(s) {
    const T = pick(s, alive(s));
    say(s, { k: 'eventHit', event: 'naturesgift', p: T.i });
    return { op: 'secondwind', from: T.i };
  },
};

// Which field guard may answer an aimed card.
const ANSWERS_CARD = {
  barrier: (c) => !!c.dmg,
  mirror: (c) => !!(c.dmg || c.freeze),
  freezecharm: (c) => !!c.freeze,
};
// Field cards that act by themselves or elsewhere and never open the response window.
const NEVER_ASKED = new Set(['protection', 'voidshield', 'snipe']);

const hasCharm = (s, P) => P.hand.some((id) => keyOf(s, id) === 'freezecharm');

// Which guards may answer an un-aimed hit.
function hitGuards(s, o) {
  const T = s.players[o.to];
  const fk = fieldKey(s, T);
  const dmg = o.dmg > 0;
  const field =
    (fk === 'barrier' && dmg && !o.sudden) ||
    (fk === 'mirror' && !o.second && (dmg || !!o.freeze) && o.from != null && o.from !== o.to && (s.turn !== o.to || !!o.reflected)) ||
    (fk === 'freezecharm' && !!o.freeze && !!o.reflected);
  const hand = !!o.freeze && !!o.reflected && hasCharm(s, T);
  return { field, hand };
}

/** @type {Record<string, (s: GameState, o: QueueOp) => void>} */
const STEPS = {
  start(s) {
    const P = s.players[s.turn];
    s.acted = null;
    P.camo = false;
    if (s.taunt != null && s.tauntBy === s.turn) {
      say(s, { k: 'tauntEnd', p: s.taunt });
      s.taunt = s.tauntBy = null;
    }
    if (fieldKey(s, P) === 'voidshield') P.charm++;
    s.phase = 'start';
    say(s, { k: 'turn', p: s.turn, round: s.round });
    s.queue.unshift(...spearsOf(s, s.turn), { op: 'standby' });
  },
  standby(s) {
    const h = s.holdAt;
    if (h && h.round === s.round && h.turn === s.turn) {
      delete s.holdAt;
      s.held = true;
      s.queue.unshift({ op: 'standby' });
      return;
    }
    s.phase = 'standby';
    const steps = [];
    if (s.event != null && own(EVENT_STEP, s.event)) steps.push(EVENT_STEP[s.event](s));
    if (s.reshuffles >= 2) steps.push({ op: 'hit', to: s.turn, dmg: 1, sudden: true });
    steps.push({ op: 'begin' });
    s.queue.unshift(...steps);
  },
  begin(s) {
    const P = s.players[s.turn];
    if (P.out) return;
    if (P.skip > 0) {
      P.skip--;
      say(s, { k: 'skip', p: s.turn });
      s.queue.unshift({ op: 'next' });
      return;
    }
    s.phase = 'main';
    if (P.field != null) P.fieldTurns++;
  },
  phase(s, o) {
    s.phase = /** @type {GameState['phase']} */ (o.to);
  },
  next(s) {
    const P = s.players[s.turn];
    if (fieldKey(s, P) === 'voidshield' && P.charm >= 1) {
      say(s, { k: 'voidDown', p: s.turn });
      fieldOff(s, s.turn);
    }
    const n = s.players.length;
    const hits = [];
    let at = s.turn;
    for (let k = 0; k <= n; k++) {
      at = (at + 1) % n;
      if (at === 0) newRound(s);
      if (!s.players[at].out) break;
      hits.push(...spearsOf(s, at)); // a knocked-out caster's Javelin still lands
    }
    s.turn = at;
    s.queue.unshift(...hits, { op: 'start' });
  },

  // The cancel round: rivals with a field Snipe, in seat order from the seat after the caster.
  nope(s, o) {
    const n = s.players.length;
    const C = s.players[o.caster];
    for (let k = 1; k < n; k++) {
      const q = (o.caster + k) % n;
      const Q = s.players[q];
      if (!Q.out && fieldKey(s, Q) === 'snipe' && !o.passed.includes(q) && rivals(C, Q)) {
        s.pending = { p: q, o, can: true, nope: true };
        return;
      }
    }
  },
  // The target's response window; asked even when nothing can answer, so a pause gives nothing away.
  aim(s, o) {
    const T = s.players[o.to];
    if (T.out) return;
    const c = CARDS[keyOf(s, o.card)];
    const fk = fieldKey(s, T);
    const fieldAsk = fk != null && !NEVER_ASKED.has(fk);
    const handAsk = !!c.freeze && T.hand.length > 0;
    if (!fieldAsk && !handAsk) return;
    const field = fieldAsk && own(ANSWERS_CARD, fk) && ANSWERS_CARD[fk](c);
    const hand = handAsk && hasCharm(s, T);
    s.pending = { p: o.to, o, can: field || hand, field, hand };
  },
  hit(s, o) {
    const T = s.players[o.to];
    if (!T || T.out) return;
    if (o.strike2) {
      say(s, { k: 'javelinStrike', p: o.to, from: o.caster });
      o.strike2 = false;
    }
    if (o.ask && !o.asked) {
      const g = hitGuards(s, o);
      if (g.field || g.hand) {
        s.pending = { p: o.to, o, can: true, field: g.field, hand: g.hand };
        return;
      }
    }
    let dmg = o.dmg || 0;
    const fk = fieldKey(s, T);
    if (dmg > 0 && !o.sudden && !o.self && fk === 'voidshield') {
      say(s, { k: 'respond', p: o.to, card: 'voidshield' });
      dmg = 0;
    }
    if (dmg > 0 && !o.sudden && fk === 'protection') {
      const bonus = Math.min(dmg, 2 - T.charm);
      T.charm += bonus;
      dmg -= bonus;
      say(s, { k: 'respond', p: o.to, card: 'protection', spent: T.charm >= 2 });
      if (T.charm >= 2) fieldOff(s, o.to);
    }
    if (dmg > 0) {
      T.hp -= dmg;
      say(s, { k: 'dmg', p: o.to, n: dmg, hp: T.hp, sudden: o.sudden ? true : undefined, by: o.sudden || o.self ? undefined : o.from });
      if (T.hp <= 0) {
        knockOut(s, o.to);
        return;
      }
    }
    if (o.card != null && keyOf(s, o.card) === 'javelin' && !o.second) {
      s.javelins.push({ to: /** @type {number} */ (o.to), caster: o.caster, card: o.card });
    }
    if (o.freeze) {
      T.skip += s.event === 'coldwave' ? 2 : 1;
      say(s, { k: 'freeze', p: o.to, by: o.from });
    }
  },
  recklessPick(s, o) {
    if (s.players[o.from].out || s.discard.length === 0) return;
    s.pending = { p: o.from, o, pick: true };
  },
  moonfall(s, o) {
    const T = s.players[o.to];
    if (T.out) return;
    if (T.hand.length === 0) {
      say(s, { k: 'moonfall', p: o.to });
      return;
    }
    const id = pick(s, T.hand);
    take(T.hand, id);
    s.discard.push(id);
    say(s, { k: 'moonfall', p: o.to, card: keyOf(s, id) });
  },
  resolve(s, o) {
    if (take(s.chain, o.card)) s.discard.push(o.card);
  },
};
// A card's own step is named by its key (Nature's Gift queues `secondwind` too).
for (const k of Object.keys(CARD_RULES)) if (CARD_RULES[k].step) STEPS[k] = CARD_RULES[k].step;

// ── Answers ─────────────────────────────────────────────────────────────────

// The field card and what it does to a hit when used as an answer.
const GUARD = {
  freezecharm(s, p, hit, entry) {
    const P = s.players[p];
    P.charm++;
    entry.spent = P.charm >= 2;
    say(s, entry);
    if (P.charm >= 2) fieldOff(s, p);
    if (hit) hit.freeze = false;
  },
  barrier(s, p, hit, entry) {
    say(s, entry);
    fieldOff(s, p);
    if (hit) hit.dmg = 0;
  },
  mirror(s, p, hit, entry) {
    if (hit) {
      entry.back = hit.from;
      entry.attack = hit.card != null ? keyOf(s, hit.card) : undefined;
    }
    say(s, entry);
    fieldOff(s, p);
    if (hit) {
      hit.to = hit.from;
      hit.from = p;
      hit.ask = true;
      hit.asked = false;
      hit.reflected = true;
    }
  },
};

function respond(s, pid, m) {
  const pd = s.pending;
  if (!pd || pd.p !== pid || pd.pick || pd.shed) return 'nothing to respond to';
  const use = m.use === true || m.use === 'hand' ? m.use : false;
  if (pd.nope) return answerCancel(s, pid, pd, use);
  if (pd.counter) return answerCounter(s, pid, pd, use);
  if (use === 'hand' && !pd.hand) return 'no Freeze charm in hand to use';
  const P = s.players[pid];
  const fk = fieldKey(s, P);
  const fieldCan = pd.field && own(GUARD, fk);
  const fromHand = use && pd.can && (use === 'hand' || !fieldCan);
  if (fromHand && !hasCharm(s, P)) return 'no Freeze charm in hand to use';

  s.pending = null;
  const o = pd.o;
  const hit = o.op === 'hit' ? o : s.queue.find((q) => q.op === 'hit' && q.card === o.card && q.to === pid) || null;
  let mirrored = false;
  if (fromHand) {
    const charm = P.hand.find((id) => keyOf(s, id) === 'freezecharm');
    take(P.hand, charm);
    s.discard.push(charm);
    say(s, { k: 'respond', p: pid, card: 'freezecharm', hand: true, spent: true });
    if (hit) hit.freeze = false;
  } else if (use && pd.can && fieldCan) {
    GUARD[fk](s, pid, hit, { k: 'respond', p: pid, card: fk });
    mirrored = fk === 'mirror';
  }
  if (o.op === 'hit') {
    // A hit sent back goes to its new target unasked; any other comes back answered.
    if (!mirrored) o.asked = true;
    s.queue.unshift(o);
  }
  run(s);
  return null;
}

function answerCancel(s, pid, pd, use) {
  if (use === 'hand') return 'no Freeze charm in hand to use';
  const o = pd.o;
  const P = s.players[pid];
  s.pending = null;
  if (!use || fieldKey(s, P) !== 'snipe') {
    o.passed.push(pid);
    s.queue.unshift(o);
    run(s);
    return null;
  }
  fieldOff(s, pid);
  const rec = {
    op: 'cancel', card: o.card, from: pid, caster: o.caster, to: o.to, strike: o.strike,
    passed: [...o.passed], by: s.discard.length - 1,
  };
  const C = s.players[o.caster];
  if (!C.out && (fieldKey(s, C) === 'snipe' || C.hand.some((id) => keyOf(s, id) === 'snipe'))) {
    s.pending = { p: o.caster, o: rec, counter: true, can: true };
    return null;
  }
  landCancel(s, rec);
  run(s);
  return null;
}

function answerCounter(s, pid, pd, use) {
  if (use === 'hand') return 'no Freeze charm in hand to use';
  const rec = pd.o;
  const P = s.players[pid];
  s.pending = null;
  const handSnipe = P.hand.find((id) => keyOf(s, id) === 'snipe');
  // A field Snipe may have taken the caster's only Snipe while they decided: the counter is then a pass.
  if (!use || (handSnipe === undefined && fieldKey(s, P) !== 'snipe')) {
    landCancel(s, rec);
  } else {
    say(s, { k: 'respond', p: rec.from, card: 'snipe' });
    if (handSnipe !== undefined) {
      take(P.hand, handSnipe);
      s.discard.push(handSnipe);
    } else {
      fieldOff(s, pid);
    }
    say(s, { k: 'respond', p: pid, card: 'snipe', recounter: true });
    s.queue.unshift({
      op: 'nope', card: rec.card, from: rec.caster, caster: rec.caster, to: rec.to, strike: rec.strike, passed: [...rec.passed],
    });
  }
  run(s);
  return null;
}

// The cancelled card lies just under the Snipe that cancelled it.
function landCancel(s, rec) {
  say(s, { k: 'respond', p: rec.from, card: 'snipe' });
  s.queue = s.queue.filter((q) => q.card !== rec.card);
  take(s.chain, rec.card);
  if (s.discard[rec.by] != null && keyOf(s, s.discard[rec.by]) === 'snipe') s.discard.splice(rec.by, 0, rec.card);
  else s.discard.push(rec.card);
  const k = keyOf(s, rec.card);
  if (k === 'camouflage') s.players[rec.caster].camo = false;
  say(s, { k: 'countered', p: rec.caster, card: k });
}

function pickAnswer(s, pid, m) {
  const pd = s.pending;
  if (!pd || pd.p !== pid || !pd.pick) return 'nothing to pick';
  if (m.id == null || !s.discard.includes(m.id)) return 'pick a card from the discard pile';
  take(s.discard, m.id);
  s.pending = null;
  say(s, { k: 'reckless', p: pid, card: keyOf(s, m.id) });
  gain(s, pid, m.id);
  run(s);
  return null;
}

function shedAnswer(s, pid, m) {
  const pd = s.pending;
  if (!pd || pd.p !== pid || !pd.shed) return 'nothing to discard';
  const P = s.players[pid];
  if (m.id == null || !P.hand.includes(m.id)) return 'not in your hand';
  take(P.hand, m.id);
  s.discard.push(m.id);
  say(s, { k: 'discard', p: pid, card: keyOf(s, m.id) });
  s.pending = null;
  run(s);
  return null;
}

// The field Snipe, a free action.
function fireSnipe(s, pid, m) {
  const P = s.players[pid];
  if (fieldKey(s, P) !== 'snipe') return 'no Snipe on your field';
  const pd = s.pending;
  if (pd && pd.p === pid && (pd.nope || pd.counter)) return respond(s, pid, { use: true });
  if (s.turn === pid) {
    if (s.phase !== 'main' || pd) return 'Snipe fires in your main phase';
    if (P.fieldTurns === 0) return 'a Snipe placed this turn fires from your next turn';
  } else if (s.phase === 'start') {
    return 'Snipe can fire from the standby phase';
  }
  if (P.camo) return 'camouflaged players cannot attack';
  const T = seat(s, m.to);
  if (!T || T.out || m.to === pid || !rivals(P, T) || T.camo || T.hand.length === 0) return 'pick an opponent with cards in hand';
  const bound = tauntFor(s, pid);
  if (bound != null && bound !== m.to) return 'a Shout makes you target that player';
  const id = pick(s, T.hand);
  take(T.hand, id);
  s.discard.push(id);
  fieldOff(s, pid);
  say(s, { k: 'sniped', p: pid, from: m.to, card: keyOf(s, id) });
  if (pd && pd.shed && pd.p === m.to && T.hand.length <= HAND_MAX) {
    s.pending = null;
    run(s);
  }
  return null;
}

const ANSWERS = { respond, pick: pickAnswer, shed: shedAnswer, snipe: fireSnipe };

// ── Views ───────────────────────────────────────────────────────────────────

const rec = (s, id) => ({ id, key: s.cards[id] });

// Field cards everyone sees face up.
function fieldOpen(k, charm) {
  return k === 'protection' || k === 'voidshield' || (k === 'freezecharm' && charm > 0);
}

function playerView(s, P, me) {
  const fk = fieldKey(s, P);
  const mine = P.i === me;
  let stuck = 0;
  for (const j of s.javelins) if (j.to === P.i) stuck++;
  let field = null;
  if (fk != null) {
    if (mine) field = { id: P.field, key: fk, turns: P.fieldTurns, canDiscard: fieldFree(P) };
    else field = fieldOpen(fk, P.charm) ? { key: fk, open: true } : true;
  }
  return {
    i: P.i, name: P.name, team: P.team, hp: P.hp, maxHp: P.maxHp, out: P.out, skip: P.skip, camo: P.camo,
    shield: fk === 'protection' ? 2 - P.charm : 0,
    void: fk === 'voidshield',
    stuck,
    hand: mine ? P.hand.map((id) => rec(s, id)) : P.hand.length,
    field,
  };
}

const PROMPT_FLAGS = ['pick', 'shed', 'counter', 'nope', 'field', 'hand'];

function pendingView(s, me) {
  const pd = s.pending;
  if (!pd) return null;
  if (pd.p !== me) return { waiting: pd.p };
  const o = pd.o;
  const v = { me: true };
  for (const f of PROMPT_FLAGS) if (pd[f] !== undefined) v[f] = pd[f];
  if (pd.can !== undefined) v.can = pd.can;
  v.card = o.card != null ? keyOf(s, o.card) : null;
  // The card under fire is shown only to the Snipe's target.
  v.strike = o.strike != null && o.to === me ? keyOf(s, o.strike) : null;
  if (pd.pick) v.from = me;
  else if (pd.nope) Object.assign(v, { to: o.to, from: o.caster });
  else if (pd.counter) Object.assign(v, { to: o.to, from: o.from });
  else if (!pd.shed) {
    v.to = me;
    if (o.from != null) v.from = o.from;
  }
  return v;
}

// @view Hidden copies of private entries, made once and shared by every seat that may not see the card: a cache.
const HIDDEN = new WeakMap();
function hidden(e) {
  let h = HIDDEN.get(e);
  if (!h) {
    h = {};
    for (const f of Object.keys(e)) if (f !== 'card') h[f] = e[f];
    HIDDEN.set(e, h);
  }
  return h;
}

/**
 * What seat `me` may see. Public log entries are shared with the state, not copied.
 * @param {GameState} s
 * @param {number} me
 * @returns {GameView}
 */
export function view(s, me) {
  const top = s.deck.length ? s.deck[s.deck.length - 1] : null;
  const log = new Array(s.log.length);
  for (let i = 0; i < s.log.length; i++) {
    const e = s.log[i];
    log[i] = e.only && !e.only.includes(me) ? hidden(e) : e;
  }
  return {
    me, turn: s.turn, round: s.round, phase: s.phase, acted: s.acted, event: s.event,
    winner: s.winner, teams: s.teams, winTeam: s.winTeam,
    taunt: s.taunt != null && s.players[s.taunt] && !s.players[s.taunt].out ? s.taunt : null,
    awards: s.winner != null ? awards(s) : null,
    deck: s.deck.length,
    reshuffles: s.reshuffles,
    suddenDeath: s.reshuffles >= 2,
    deckTop: s.event === 'revelation' && top != null ? keyOf(s, top) : null,
    discard: s.discard.map((id) => rec(s, id)),
    chain: s.chain.map((id) => rec(s, id)),
    players: s.players.map((P) => playerView(s, P, me)),
    pending: pendingView(s, me),
    log,
  };
}

// ── Awards ──────────────────────────────────────────────────────────────────

const BLOCKS = new Set(['barrier', 'mirror', 'freezecharm', 'protection', 'voidshield']);

// What each log kind adds to the tallies.
const TALLY = {
  dmg: (t, e) => { if (e.by != null && e.by !== e.p) add(t.damage, e.by, e.n); },
  respond: (t, e) => { if (BLOCKS.has(e.card)) add(t.wall, e.p, 1); },
  steal: (t, e) => add(t.thief, e.p, 1),
  heal: (t, e) => { if (e.by != null) add(t.healer, e.by, 1); },
  freeze: (t, e) => add(t.frozen, e.p, 1),
  out: (t, e) => { if (t.firstOut == null) t.firstOut = e.p; },
};
const add = (m, p, n) => m.set(p, (m.get(p) || 0) + n);

// The seat with the highest tally, when it reaches the minimum and nobody ties it.
function top(m, min) {
  let best = null;
  let n = -Infinity;
  let tie = false;
  for (const [p, v] of m) {
    if (v > n) { best = p; n = v; tie = false; } else if (v === n) tie = true;
  }
  return best != null && !tie && n >= min ? { p: best, n } : null;
}

/** The awards of a finished game, worked out from its log. */
export function awards(s) {
  const t = { damage: new Map(), wall: new Map(), thief: new Map(), healer: new Map(), frozen: new Map(), firstOut: null };
  for (const e of s.log) if (own(TALLY, e.k)) TALLY[e.k](t, e);
  const W = s.winner != null ? s.players[s.winner] : null;
  /** @type {[string, {p: number, n: number}|null][]} */
  const cands = [
    ['survivor', W && !W.out && W.hp === 1 ? { p: W.i, n: 1 } : null],
    ['damage', top(t.damage, 3)],
    ['wall', top(t.wall, 2)],
    ['thief', top(t.thief, 2)],
    ['healer', top(t.healer, 2)],
    ['frozen', top(t.frozen, 2)],
    ['firstOut', s.players.length >= 3 && t.firstOut != null ? { p: t.firstOut, n: 1 } : null],
  ];
  const list = [];
  const has = new Set();
  for (const [id, c] of cands) {
    if (!c || has.has(c.p)) continue;
    has.add(c.p);
    list.push({ p: c.p, id, n: c.n });
  }
  return list;
}
