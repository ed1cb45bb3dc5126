// Games of a room on the real rules engine: a crypto random source, per-seat
// views with log tails, deadlines with time-outs, and bots.
import { randomFillSync } from 'node:crypto';
import { newGame, act, view, TEAM_FORMATS } from '../public/game/engine.js';
import { botAction, botSnipe, STYLES } from '../public/game/bot.js';

export { STYLES };

// Random bytes come from the operating system a pool at a time: a shuffle
// draws dozens of numbers, and one call per draw cost more than the game.
// Every byte is used once.
const POOL_BYTES = 8 * 1024;
const pool = Buffer.allocUnsafe(POOL_BYTES);
let poolAt = POOL_BYTES;

/** A number in [0, 1) from the operating system's random source (53 bits). */
export function cryptoRandom() {
  if (poolAt + 8 > POOL_BYTES) {
    randomFillSync(pool);
    poolAt = 0;
  }
  const hi = pool.readUInt32BE(poolAt);
  const lo = pool.readUInt32BE(poolAt + 4);
  poolAt += 8;
  return (hi * 2 ** 21 + (lo >>> 11)) / 2 ** 53;
}

export const TAIL_MIN = 60; // a state carries at least this many of the last log entries

export function running(room) {
  return room.game != null && room.game.winner == null;
}

/**
 * Starts a game with every occupied seat, in seat order. `startHp` (a test
 * setting) lowers every player's starting HP, so whole games end sooner.
 * @param {any} room
 * @param {{ startHp?: number|null }} [opts]
 */
export function startGame(room, { startHp = null } = {}) {
  const order = [];
  room.seats.forEach((s, i) => {
    if (s) order.push(i);
  });
  const fmt = room.team != null ? TEAM_FORMATS[room.team] : null;
  room.game = newGame({
    names: order.map((i) => room.seats[i].name),
    deck: room.deck ? room.deck.cards : null,
    random: cryptoRandom,
    // Each team's seats sit together, team 0 first.
    teams: fmt ? order.map((i) => Math.floor(i / (fmt.size / fmt.teams))) : null,
  });
  if (startHp > 0) for (const p of room.game.players) p.hp = Math.min(p.hp, startHp);
  room.order = order;
  room.gameNo = (room.gameNo || 0) + 1;
  room.deadlineKey = null;
  room.turnDeadline = null;
  // a matched seat nobody ever opened, or whose player left during the vote, stays with its bot
  for (const s of room.seats) {
    if (!s) continue;
    const gone = Boolean(room.match && s.left);
    Object.assign(s, { away: Boolean(s.unclaimed) || gone, left: gone });
  }
}

/** The player index of a seat in the running game, or null. */
export function pidOf(room, seat) {
  if (!room.game || seat == null) return null;
  const i = room.order.indexOf(seat);
  return i < 0 ? null : i;
}

/**
 * The seat's view with `logTotal` and the log since the previous state sent to
 * that connection, never fewer than the last TAIL_MIN entries (the table's log
 * list shows what a state carries). Only the tail is viewed: the whole log is
 * read once, when a finished game's awards are counted.
 */
export function gameFor(room, conn) {
  const s = room.game;
  const pid = pidOf(room, conn.seat);
  if (!s || pid == null) return null;
  const total = s.log.length;
  const since = conn.gameNo === room.gameNo && conn.sentTotal != null ? conn.sentTotal : 0;
  const from = Math.max(0, Math.min(since, total - TAIL_MIN));
  let v;
  if (s.winner != null) {
    v = view(s, pid);
    v.log = v.log.slice(from);
  } else {
    v = view({ ...s, log: s.log.slice(from) }, pid);
  }
  v.logTotal = total;
  conn.gameNo = room.gameNo;
  conn.sentTotal = total;
  return v;
}

/** A bot's view: bots never read the log, so none is copied for them. */
function botView(s, p) {
  return view({ ...s, log: [] }, p);
}

// Log entries never change once written: each is turned into text once and
// the text is shared by every state that carries it.
const entryTexts = new WeakMap();

function entryText(e) {
  let t = entryTexts.get(e);
  if (t === undefined) {
    t = JSON.stringify(e);
    entryTexts.set(e, t);
  }
  return t;
}

/** A `state` message as text: JSON.stringify's result, with each log entry's text made once. */
export function stateText(state) {
  const { game, ...rest } = state;
  if (!game) return JSON.stringify(state);
  const { log, ...fields } = game;
  const head = JSON.stringify(fields);
  const gameText = `${head.slice(0, -1)}${head.length > 2 ? ',' : ''}"log":[${log.map(entryText).join(',')}]}`;
  const tail = JSON.stringify(rest);
  return `{${tail.slice(1, -1)}${tail.length > 2 ? ',' : ''}"game":${gameText}}`;
}

/** Who must move now: the prompted player, else the player on turn. */
function mover(s) {
  return s.pending ? s.pending.p : s.turn;
}

function spanOf(cfg, s) {
  if (s.pending) return s.pending.nope ? cfg.snipeMs : cfg.answerMs;
  return cfg.turnMs;
}

/** The running turn's key: its count of `turn` entries, read from the entries not yet counted. */
function turnKey(room, s) {
  let c = room.turnCount;
  // a move that fails is rolled back to where it began, never below what was counted
  if (!c || c.game !== s || c.upTo > s.log.length) c = room.turnCount = { game: s, upTo: 0, n: 0 };
  for (; c.upTo < s.log.length; c.upTo++) if (s.log[c.upTo].k === 'turn') c.n++;
  return 'turn#' + c.n;
}

/**
 * After every change: keeps the deadline of the running turn or prompt and
 * arms the time-out and the bot's move. `onChange` runs after a move made here.
 */
export function schedule(room, cfg, onChange) {
  clearTimeout(room.deadlineTimer);
  clearTimeout(room.botTimer);
  room.botTimer = null;
  const s = room.game;
  if (!s || s.winner != null) {
    room.deadline = null;
    room.span = null;
    return;
  }
  const key = s.pending ? s.pending : turnKey(room, s);
  if (key !== room.deadlineKey) {
    const span = spanOf(cfg, s);
    room.deadlineKey = key;
    room.span = span;
    if (!s.pending && key === room.turnKey && room.turnDeadline) {
      // back to the same turn after a prompt: its clock goes on
      room.deadline = Math.max(room.turnDeadline, Date.now() + Math.min(span, 3000));
    } else {
      room.deadline = Date.now() + span;
    }
    if (!s.pending) {
      room.turnKey = key;
      room.turnDeadline = room.deadline;
    }
  }
  // a time-out that changed nothing must not spin: the next one waits a full span
  if (room.deadline <= Date.now()) room.deadline = Date.now() + room.span;
  room.deadlineTimer = setTimeout(() => {
    timeOut(room);
    onChange(room);
  }, Math.max(0, room.deadline - Date.now()));
  room.deadlineTimer.unref?.(); // game clocks never keep the process alive

  const p = mover(s);
  const style = botStyle(room, p);
  const marker = `${s.log.length}:${s.turn}:${s.pending ? s.pending.p : '-'}`;
  // a bot that could not move here is not asked again: the time-out goes on
  const botTurn = style != null && marker !== room.botMarker;
  // bots holding a field Snipe get one chance per state to fire it, before the mover moves
  const snipe = marker !== room.snipeMarker && snipers(room).length > 0;
  if (botTurn || snipe) {
    room.botTimer = setTimeout(() => {
      if (snipe) {
        room.snipeMarker = marker;
        if (botSnipes(room)) return onChange(room);
      }
      if (!botTurn) return;
      room.botMarker = marker;
      botMove(room, p, style);
      onChange(room);
    }, cfg.botMs);
    room.botTimer.unref?.();
  }
}

/** The style of a seat a bot plays (a bot's own, or `tarn` for an away player), or null. */
function botStyle(room, p) {
  const seat = room.seats[room.order[p]];
  return seat && (seat.bot || seat.away) ? seat.bot || 'tarn' : null;
}

/** Player indexes of bot-played seats with a Snipe on the field, off turn, while no prompt is open. */
function snipers(room) {
  const s = room.game;
  if (!s || s.winner != null || s.pending || s.phase === 'start') return [];
  const out = [];
  s.players.forEach((P, i) => {
    if (i !== s.turn && !P.out && P.field != null && s.cards[P.field] === 'snipe' && botStyle(room, i)) out.push(i);
  });
  return out;
}

/** Lets each sniping bot decide; true when one fired. */
export function botSnipes(room) {
  const s = room.game;
  let fired = false;
  for (const i of snipers(room)) {
    if (s.pending || s.winner != null) break;
    let m = null;
    try {
      m = botSnipe(botView(s, i), botStyle(room, i), randomOf(s));
    } catch {}
    if (m && act(s, i, m) == null) fired = true;
  }
  return fired;
}

/** A game's bots draw from the game's own injected source. */
function randomOf(s) {
  return typeof s.random === 'function' ? s.random : cryptoRandom;
}

/** The fallbacks when a move cannot be made: an answer declined, or the turn ended. */
function fallback(room, p) {
  const s = room.game;
  if (s.pending) return act(s, p, { type: 'respond', use: false });
  return act(s, p, { type: 'end' });
}

/** An unanswered turn ends; an unanswered prompt gets the bot's answer. */
export function timeOut(room) {
  const s = room.game;
  if (!s || s.winner != null) return;
  if (s.pending) botMove(room, s.pending.p, 'tarn');
  else act(s, s.turn, { type: 'end' });
}

export function botMove(room, p, style) {
  const s = room.game;
  if (!s || s.winner != null) return;
  let a = null;
  try {
    a = botAction(botView(s, p), style, randomOf(s));
  } catch {}
  const err = a ? act(s, p, a) : 'no move';
  if (err) fallback(room, p);
}
