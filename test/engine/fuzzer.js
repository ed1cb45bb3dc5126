// Plays random games with legal and hostile moves and checks the engine's promises after every move.
import { newGame, act, view, CARDS, HAND_MAX, defaultDeck } from '../../public/game/engine.js';

const TYPES = ['draw', 'place', 'discard', 'play', 'end', 'respond', 'pick', 'shed', 'snipe'];
const ODD_TYPES = ['constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf', 'attack', '', 'DRAW'];
const ODD_NUMBERS = [1.5, -1, -0, 2 ** 31, 2 ** 53, 1e300, -1e300, NaN, Infinity, '0', '1', 'constructor', '__proto__', {}, [1], true, null, undefined];
const DECKS = [null, null, { ...defaultDeck(), javelin: 4, protection: 5, voidshield: 3, shout: 3 }, { fireball: 20, snipe: 10, mirror: 6, barrier: 8, freezecharm: 6, coldsnap: 10 }];

// The fuzzer's own generator, apart from the game's.
function lcg(seed) {
  let r = seed >>> 0;
  return () => {
    r = (Math.imul(r, 1664525) + 1013904223) >>> 0;
    return r / 4294967296;
  };
}

// The state as text without its two big fixed parts: the log only grows (its length stands for it)
// and the card table never changes (checked by reference).
function fingerprint(s) {
  const { log, cards } = s;
  s.log = log.length;
  s.cards = cards.length;
  try {
    return JSON.stringify(s);
  } finally {
    s.log = log;
    s.cards = cards;
  }
}

function clone(s) {
  const { log, cards } = s;
  s.log = null;
  let c;
  try {
    c = JSON.parse(JSON.stringify(s));
  } finally {
    s.log = log;
  }
  c.log = log.slice();
  c.cards = cards;
  c.random = s.random;
  return c;
}

function check(s) {
  const seen = new Uint8Array(s.cards.length);
  let count = 0;
  const put = (id) => {
    if (!Number.isInteger(id) || id < 0 || id >= s.cards.length) throw new Error(`bad card id ${id}`);
    if (seen[id]) throw new Error(`card ${id} in two places`);
    seen[id] = 1;
    count++;
  };
  s.deck.forEach(put);
  s.discard.forEach(put);
  s.chain.forEach(put);
  for (const P of s.players) {
    P.hand.forEach(put);
    if (P.field != null) put(P.field);
    if (P.hp > P.maxHp) throw new Error(`seat ${P.i} above its maximum HP`);
    const shedding = s.pending && s.pending.shed && s.pending.p === P.i;
    if (P.hand.length > HAND_MAX && !shedding) throw new Error(`seat ${P.i} holds ${P.hand.length} cards`);
    if (P.out && (P.hand.length || P.field != null || P.hp !== 0)) throw new Error(`knocked-out seat ${P.i} still holds cards or HP`);
  }
  if (count !== s.cards.length) throw new Error(`${s.cards.length - count} cards lost`);
  for (const o of s.queue) {
    if (o.card != null && !o.second && !s.chain.includes(o.card)) throw new Error(`queued ${o.op} of a card not in the chain`);
  }
  if (s.pending && s.players[s.pending.p].out) throw new Error('a prompt waits on a knocked-out seat');
  if (s.winner == null && !s.pending && !s.held && s.phase !== 'main') throw new Error(`resting in phase ${s.phase}`);
}

// The answer that must always be accepted for an open prompt.
function passFor(s) {
  const pd = s.pending;
  if (pd.pick) return { type: 'pick', id: s.discard[0] };
  if (pd.shed) return { type: 'shed', id: s.players[pd.p].hand[0] };
  return { type: 'respond', use: false };
}

// No id of a card this seat may not see appears in its view.
function checkView(s, me) {
  const v = view(s, me);
  const mine = new Set([...s.discard, ...s.chain, ...(s.players[me] ? s.players[me].hand : [])]);
  if (s.players[me] && s.players[me].field != null) mine.add(s.players[me].field);
  for (const P of v.players) {
    if (P.i !== me && typeof P.hand !== 'number') throw new Error('another seat\'s hand shown');
    if (P.i !== me && P.field && /** @type {any} */ (P.field).id !== undefined) throw new Error('another seat\'s field id shown');
  }
  for (const e of v.log) {
    if (e.only && !e.only.includes(me) && 'card' in e) throw new Error(`private ${e.k} shown to ${me}`);
    if ('id' in e) throw new Error(`a log entry names a card id: ${e.k}`);
  }
  const text = JSON.stringify({ ...v, log: null });
  for (const m of text.matchAll(/"id":(\d+)/g)) if (!mine.has(Number(m[1]))) throw new Error(`seat ${me} sees card id ${m[1]}`);
}

function legalish(s, rnd, pickOf) {
  const pd = s.pending;
  if (pd && rnd() < 0.85) {
    const P = s.players[pd.p];
    if (pd.pick) return [pd.p, { type: 'pick', id: pickOf(s.discard) }];
    if (pd.shed) return [pd.p, { type: 'shed', id: pickOf(P.hand) }];
    if (rnd() < 0.15 && P.field != null) return [pd.p, { type: 'snipe', to: Math.floor(rnd() * s.players.length) }];
    return [pd.p, { type: 'respond', use: pickOf([true, false, 'hand', true]) }];
  }
  if (rnd() < 0.08) {
    // Someone's field Snipe, on any turn.
    const P = pickOf(s.players);
    return [P.i, { type: 'snipe', to: Math.floor(rnd() * s.players.length) }];
  }
  const p = s.turn;
  const P = s.players[p];
  const r = rnd();
  if (r < 0.2) return [p, { type: 'end' }];
  if (r < 0.3) return [p, { type: 'draw' }];
  if (r < 0.4 && P.hand.length) return [p, { type: 'place', id: pickOf(P.hand) }];
  if (r < 0.45) return [p, { type: 'discard', id: rnd() < 0.5 && P.field != null ? P.field : pickOf(P.hand) }];
  if (P.hand.length) {
    const m = { type: 'play', id: pickOf(P.hand), to: Math.floor(rnd() * s.players.length) };
    if (rnd() < 0.4) m.zone = rnd() < 0.5 ? 'field' : 'hand';
    if (rnd() < 0.3) m.slot = Math.floor(rnd() * 3);
    return [p, m];
  }
  return [p, { type: 'end' }];
}

function hostile(s, rnd, pickOf) {
  const n = s.players.length;
  const seat = rnd() < 0.7 ? Math.floor(rnd() * n) : pickOf([-1, n, 99, 1.5, '0', null, undefined, NaN]);
  const r = rnd();
  if (r < 0.05) return [seat, pickOf(['nonsense', 7, null, undefined, [], true])];
  if (r < 0.1) return [seat, Object.create({ type: pickOf(TYPES), id: 0 })];
  const m = { type: rnd() < 0.75 ? pickOf(TYPES) : pickOf(ODD_TYPES) };
  for (const f of ['id', 'to', 'slot']) {
    if (rnd() < 0.5) m[f] = rnd() < 0.5 ? pickOf(ODD_NUMBERS) : Math.floor(rnd() * (s.cards.length + 4)) - 2;
  }
  if (rnd() < 0.3) m.zone = pickOf(['field', 'hand', 'constructor', 1, null]);
  if (rnd() < 0.3) m.use = pickOf([true, false, 'hand', 'yes', 1, null, {}]);
  if (rnd() < 0.05) Object.defineProperty(m, 'to', { enumerable: true, get() { throw new Error('trap'); } });
  return [seat, m];
}

/**
 * Plays `games` random games; returns figures and the first findings.
 * @param {{games?: number, seed?: number, maxMoves?: number, viewEvery?: number}} opts
 */
export function fuzz({ games = 1000, seed = 1, maxMoves = 4000, viewEvery = 40 } = {}) {
  const rnd = lcg(seed);
  const pickOf = (a) => a[Math.floor(rnd() * a.length)];
  const stats = { games: 0, moves: 0, accepted: 0, refused: 0, prompts: 0, wins: 0, stalls: 0, findings: [] };
  const find = (g, move, what) => {
    if (stats.findings.length < 20) stats.findings.push(`game ${g}, move ${JSON.stringify(move)}: ${what}`);
  };
  for (let g = 0; g < games; g++) {
    const n = 2 + Math.floor(rnd() * 5);
    const teams = n >= 4 && rnd() < 0.3 ? Array.from({ length: n }, (_, i) => (n === 4 ? (i < 2 ? 0 : 1) : i % 3)) : null;
    const injected = rnd() < 0.2 ? lcg(Math.floor(rnd() * 1e9)) : null;
    const s = newGame({ names: Array.from({ length: n }, (_, i) => `P${i}`), seed: Math.floor(rnd() * 2 ** 32), deck: pickOf(DECKS), random: injected, teams });
    stats.games++;
    let lastPrompt = null;
    let broken = false;
    // the state before each move: the one the last move left (a refusal leaves it as it was)
    let before = fingerprint(s);
    for (let k = 0; k < maxMoves && s.winner == null && !broken; k++) {
      const [pid, move] = rnd() < 0.6 ? legalish(s, rnd, pickOf) : hostile(s, rnd, pickOf);
      const cards = s.cards;
      const logLength = s.log.length;
      let err;
      try {
        err = act(s, pid, move);
      } catch (e) {
        find(g, move, `exception ${e.message}`);
        broken = true;
        break;
      }
      stats.moves++;
      if (err === 'engine error') { find(g, move, 'engine error'); broken = true; break; }
      const after = fingerprint(s);
      if (err != null) {
        stats.refused++;
        if (typeof err !== 'string') find(g, move, 'a refusal that is not a text');
        if (after !== before || s.log.length !== logLength || s.cards !== cards) { find(g, move, `refused (${err}) but changed the state`); broken = true; }
      } else {
        stats.accepted++;
      }
      before = after;
      try {
        check(s);
        if (k % viewEvery === 0) for (let me = 0; me < n; me++) checkView(s, me);
      } catch (e) {
        find(g, move, e.message);
        broken = true;
      }
      if (s.pending && s.pending !== lastPrompt) {
        lastPrompt = s.pending;
        stats.prompts++;
        const c = clone(s);
        const pass = passFor(c);
        const answer = act(c, c.pending.p, pass);
        if (answer !== null) { find(g, pass, `an open prompt refused its pass: ${answer}`); broken = true; }
      }
    }
    if (s.winner != null) stats.wins++;
    else if (!broken) stats.stalls++;
  }
  return stats;
}
