// A room's state and what each room-socket message does to it, without a
// socket or a clock: the functions here change the plain room (its seats, its
// lobby, the deck vote and the game) and a socket's record (its seat and
// player code), and say in a list of `RoomOut` what must be sent and which
// clock must move. rooms.js does the sending and keeps the timers.
import { act, TEAM_FORMATS, defaultDeck } from '../public/game/engine.js';
import { BOT_NAMES } from '../public/game/bot.js';
import { gameStats, thaiDay } from '../public/game/quests.js';
import { chatItem } from '../public/game/cosmetics.js';
import { publicCard, cleanName } from './accounts.js';
import { STYLES, startGame, running, pidOf, gameFor } from './games.js';
import { matchView, offerDeck, castVote, voteResult, newVote } from './queue.js';

const NAME_MAX = 16;
const TOKEN_MAX = 200;
export const CHAT_MS = 3000;
const LEVELS = { gentle: ['turtle', 'brute'], balanced: ['tarn', 'brute', 'turtle'], challenging: ['nomercy', 'tarn'] };
const NOTICE_AFTER_MS = 10 * 60 * 1000;
export const WEAK_MS = 600; // a smoothed round trip above this marks a weak connection
// Bots rooms and private rooms pay an account this many games a Thai day.
const BOT_DAILY_GAMES = 20;

const REGULAR = defaultDeck();
const own = (o, k) => typeof k === 'string' && Object.hasOwn(o, k);
const isIndex = (n, size) => Number.isInteger(n) && n >= 0 && n < size;

/**
 * A seat: a person's (found again by `token`, their player code) or a bot's
 * (`bot`, its style).
 * @typedef {object} Seat
 * @property {string|null} token
 * @property {string} name
 * @property {string|null} bot
 * @property {boolean} host
 * @property {object|null} card the signed-in player's public card
 * @property {string} [auth] the access token the seat signed in with
 * @property {boolean} [claimed] a matched seat's player has come
 * @property {boolean} [unclaimed] a matched seat's player never came in time
 * @property {boolean} [away] a bot plays the seat
 * @property {boolean} [left] the player left the game for good
 * @property {number|null} [backBy] a dropped player's seat waits until then
 * @property {boolean} [weak] the player's connection is weak
 * @property {number} [chatAt] the seat's last chat
 */

/**
 * A room socket's record: which seat its player holds (found again by the
 * player code, as seats change hands) and what its last state carried.
 * @typedef {object} Conn
 * @property {number} id
 * @property {number|null} seat
 * @property {string|null} token the player code it said hello with
 * @property {number|null} [gameNo] the game its last state showed (games.js)
 * @property {number} [sentTotal] that state's log length (games.js)
 * @property {any} [ws] the socket itself (rooms.js; never read here)
 */

/**
 * @typedef {object} Room
 * @property {string} code
 * @property {boolean} solo a bots room (an 8-character code)
 * @property {number} size
 * @property {string|null} team a team format, or null
 * @property {string} level a bots room's level
 * @property {{name: string, cards: object}|null} deck
 * @property {(Seat|null)[]} seats
 * @property {Set<Conn>} conns the room's sockets, seated or watching
 * @property {any} game the engine's state, kept after it ends until the next game
 * @property {number[]|null} order the seat of each player index
 * @property {{vote: any, started: boolean}|null} match a matched room's deck vote
 * @property {number|null} deadline the running turn's or prompt's deadline (games.js)
 * @property {number|null} span its length (games.js)
 * @property {boolean} [wasRunning] the game ran at the last change
 * @property {number} [gameNo] games.js: the game's number in this room
 * @property {any} [deadlineTimer] games.js: the game clock
 * @property {any} [botTimer] games.js: the bot's move
 */

/**
 * What a message or a lapsed wait asks of the sockets and the clocks, in order.
 * @typedef {{to: Conn, msg: object}
 *   | {state: Conn}
 *   | {broadcast: true}
 *   | {moved: true}
 *   | {clock: true}
 *   | {started: true}
 *   | {back: Seat}} RoomOut
 * `to`: a message to one socket. `state`: that socket's state (a watcher's,
 * after its error). `broadcast`: every seated socket's state. `moved`: the game
 * moved: its clock set again, every state, a finished game's rewards.
 * `clock`: only the game clock set again. `started`: a game began, seats
 * nobody is at wait as a dropped player's would. `back`: a dropped player is
 * back, their seat's wait ends.
 */

/**
 * What a message reads from outside the room.
 * @typedef {object} RoomEnv
 * @property {number} now
 * @property {number|null} updateAt the deploy notice's time
 * @property {{startHp?: number|null, botDailyGames?: number}} config
 * @property {(token: string) => any} account the account an access token signs in, or null
 * @property {(a: any, stats: object, opts: {counts: boolean}) => void} [countGame] counts a paid game for the account's quests
 */

/** A fresh room for `code`: an 8-character code makes a bots room for two. */
export function newRoom(code) {
  const solo = code.length === 8;
  const size = solo ? 2 : 4;
  /** @type {Room} */
  const room = {
    code, solo, size, team: null, level: 'balanced', deck: null,
    seats: Array.from({ length: size }, () => null),
    conns: new Set(), game: null, order: null, deadline: null, span: null, match: null,
  };
  return room;
}

/**
 * A room the matchmaking filled: its players seated by player code and not
 * yet come, bots on the rest, and the deck vote open until `now + voteMs`.
 * @param {string} code
 * @param {{size: number, team: string|null, seats: ({token: string}|null)[]}} spec
 */
export function newMatchedRoom(code, { size, team, seats }, now, voteMs) {
  const room = newRoom(code);
  room.size = size;
  room.team = team;
  room.seats = seats.map((s) => (s ? { token: s.token, name: 'Player', bot: null, host: false, card: null, claimed: false } : null));
  fillBots(room);
  room.match = { vote: newVote(now, voteMs), started: false };
  return room;
}

// ── Seats ──────────────────────────────────────────────────────────────────

/** @returns {Seat} */
function botSeat(room, style) {
  const used = new Set(room.seats.filter(Boolean).map((s) => s.name));
  const name = BOT_NAMES.find((n) => !used.has(n)) || 'Bot';
  return { token: null, name, bot: style, host: false, card: null };
}

function levelStyle(room, i) {
  const list = LEVELS[room.level];
  return list[i % list.length];
}

/** In a bots-only room every seat that no person holds is a bot. */
function fillBots(room) {
  room.seats.forEach((s, i) => {
    if (s === null) room.seats[i] = botSeat(room, room.solo ? levelStyle(room, i) : 'tarn');
  });
}

/** The table at `n` seats: people keep their seat where it still exists. False when they would not fit. */
function resize(room, n) {
  const people = room.seats.filter((s) => s && !s.bot);
  if (people.length > n) return false;
  const bots = room.seats.filter((s) => s && s.bot);
  const next = Array.from({ length: n }, () => null);
  room.seats.forEach((s, at) => {
    if (s && !s.bot && at < n) next[at] = s;
  });
  for (const s of people) if (!next.includes(s)) next[next.indexOf(null)] = s;
  for (const b of bots) {
    const j = next.indexOf(null);
    if (j >= 0) next[j] = b;
  }
  room.seats = next;
  room.size = n;
  if (room.solo) fillBots(room);
  return true;
}

/** @returns {Seat|null} */
function seatOf(room, conn) {
  return conn.seat != null ? room.seats[conn.seat] : null;
}

/**
 * Finds the seat of a socket's player again by the player code: a seat index
 * may have changed hands (another tab left it, someone else sat there).
 */
export function reseat(room, conn) {
  const i = conn.token == null ? -1 : room.seats.findIndex((s) => s && !s.bot && s.token === conn.token);
  conn.seat = i < 0 ? null : i;
  return conn.seat;
}

/** True while a socket of the room holds seat `s`. */
function online(room, s) {
  for (const c of room.conns) if (c.seat != null && room.seats[c.seat] === s) return true;
  return false;
}

/**
 * Seats `conn`'s player by player code: their own seat again, else a free one
 * (in a bots room a bot's). The error text, or null.
 * @param {RoomOut[]} out
 */
function seatPlayer(room, conn, token, name, out) {
  let i = room.seats.findIndex((s) => s && !s.bot && s.token === token);
  if (i < 0) {
    if (running(room)) return 'A game is running in this room.';
    // a matched room seats the players the matchmaking put there, and nobody else
    if (room.match) return 'This room is full.';
    i = room.seats.findIndex((s) => s === null);
    if (i < 0 && room.solo) i = room.seats.findIndex((s) => s && s.bot);
    if (i < 0) return 'This room is full.';
    const host = !room.match && !room.seats.some((s) => s && !s.bot && s.host);
    room.seats[i] = { token, name: name || 'Player', bot: null, host, card: null };
    if (room.solo) fillBots(room);
  } else if (name && !running(room)) {
    // a name is the game's once it starts: a hello mid-game renames nobody
    room.seats[i].name = name;
  }
  conn.seat = i;
  const seat = room.seats[i];
  seat.claimed = true;
  seat.unclaimed = false;
  if (!seat.left) {
    seat.backBy = null;
    seat.away = false;
    out.push({ back: seat });
  }
  return null;
}

// ── What a socket is sent ──────────────────────────────────────────────────

function seatInfo(room, s) {
  if (!s) return null;
  const info = { name: s.name, bot: s.bot, host: s.host, online: s.bot ? true : online(room, s), card: s.card ?? null };
  if (s.away) info.away = true;
  if (s.backBy && !s.away) info.backBy = s.backBy;
  if (s.weak) info.weak = true;
  if (s.left) info.left = true;
  return info;
}

/** The `state` message for socket `conn`: the table, the seats, the lobby, the vote and its seat's view of the game. */
export function stateFor(room, conn) {
  const seats = room.seats.map((s) => seatInfo(room, s));
  const me = seatOf(room, conn);
  const table = room.game ? room.order.map((i) => seats[i] ?? { name: room.game.players[room.order.indexOf(i)]?.name, bot: null, host: false, online: false, card: null }) : seats.filter(Boolean);
  return {
    t: 'state',
    game: gameFor(room, conn),
    table,
    seats,
    size: room.size,
    seat: conn.seat,
    host: Boolean(me?.host),
    solo: room.solo,
    team: room.team,
    level: room.level,
    deck: room.deck,
    deadline: running(room) ? room.deadline : null,
    span: running(room) ? room.span : undefined,
    match: matchView(room, conn.seat, REGULAR),
  };
}

/** True within the ten minutes after a deploy notice's time, and before it. */
function updateComing(updateAt, now) {
  return typeof updateAt === 'number' && now < updateAt + NOTICE_AFTER_MS;
}

/**
 * The signed-in account of a seat, while its access token lives.
 * @param {Seat|null} seat
 * @param {RoomEnv} env
 */
function accountOf(seat, env) {
  return seat?.auth ? env.account(seat.auth) ?? null : null;
}

// ── Messages ───────────────────────────────────────────────────────────────

// Commands only the host gives, outside a running game.
const HOST = new Set(['mode', 'size', 'fill', 'start', 'rematch', 'bot', 'deck', 'level']);

/** @param {RoomOut[]} out */
function error(out, conn, text) {
  out.push({ to: conn, msg: { t: 'error', m: text } });
}

/** @type {Record<string, (room: Room, conn: Conn, m: any, env: RoomEnv, out: RoomOut[]) => void>} */
const ON = {
  hello(room, conn, m, env, out) {
    if (typeof m.token !== 'string' || !m.token || m.token.length > TOKEN_MAX) return error(out, conn, 'Bad hello.');
    // a socket speaks for one player: another player code on it would hold a second seat
    if (conn.token != null && m.token !== conn.token) return error(out, conn, 'Bad hello.');
    const name = [...cleanName(m.name)].slice(0, NAME_MAX).join('').trim();
    conn.token = m.token;
    conn.gameNo = null;
    const err = seatPlayer(room, conn, m.token, name, out);
    if (err) {
      // still answered with the whole table, as a watcher without a seat
      error(out, conn, err);
      out.push({ state: conn });
      return;
    }
    // a player back from a drop plays again: no bot move for them is left waiting
    if (running(room)) out.push({ clock: true });
    out.push({ broadcast: true });
  },
  ping(room, conn, m, env, out) {
    out.push({ to: conn, msg: { t: 'pong', at: m.at } });
    const seat = seatOf(room, conn);
    const weak = typeof m.rtt === 'number' && m.rtt > WEAK_MS;
    if (seat && Boolean(seat.weak) !== weak) {
      seat.weak = weak;
      out.push({ broadcast: true });
    }
  },
  auth(room, conn, m, env, out) {
    const seat = seatOf(room, conn);
    const a = typeof m.token === 'string' ? env.account(m.token) : null;
    if (!a) return; // not signed in: the seat plays as a guest
    seat.auth = m.token;
    seat.card = publicCard(a);
    out.push({ broadcast: true });
  },
  act(room, conn, m, env, out) {
    const pid = pidOf(room, conn.seat);
    if (!running(room) || pid == null) return error(out, conn, 'No game is running.');
    const err = act(room.game, pid, m.a);
    if (err) return error(out, conn, err);
    out.push({ moved: true });
  },
  chat(room, conn, m, env, out) {
    const seat = seatOf(room, conn);
    if (seat.chatAt && env.now - seat.chatAt < CHAT_MS) return;
    // a free item, or an emote or quick chat of the catalogue that the sender owns
    const what = chatItem(m, accountOf(seat, env)?.owned ?? []);
    if (!what) return;
    seat.chatAt = env.now;
    const pid = pidOf(room, conn.seat);
    const msg = pid != null ? { t: 'chat', pid, ...what } : { t: 'chat', seat: conn.seat, ...what };
    for (const c of room.conns) if (c.seat != null) out.push({ to: c, msg });
  },
  leave(room, conn, m, env, out) {
    const seat = seatOf(room, conn);
    // a seat of a running game or of a match is kept: a bot plays it, nobody is dealt it again
    if (room.match || (running(room) && pidOf(room, conn.seat) != null)) {
      Object.assign(seat, { away: true, left: true });
      out.push(running(room) ? { moved: true } : { broadcast: true });
      return;
    }
    room.seats[conn.seat] = null;
    conn.seat = null;
    const people = room.seats.filter((x) => x && !x.bot);
    if (seat.host && people.length) people[0].host = true;
    // a bots room without people starts afresh on the next hello
    if (room.solo && !people.length) room.seats = room.seats.map(() => null);
    out.push({ broadcast: true });
  },
  mode(room, conn, m, env, out) {
    if (m.team !== null && !own(TEAM_FORMATS, m.team)) return error(out, conn, 'Unknown mode.');
    if (m.team === null) {
      room.team = null;
    } else {
      if (!resize(room, TEAM_FORMATS[m.team].size)) return error(out, conn, 'Too many players for this mode.');
      room.team = m.team;
    }
    out.push({ broadcast: true });
  },
  seat(room, conn, m, env, out) {
    // a seat is a player index once a game runs: moving would take over another hand
    if (running(room)) return error(out, conn, 'The game has started.');
    if (room.team == null) return error(out, conn, 'Seats are chosen in team rooms only.');
    if (!isIndex(m.seat, room.size)) return error(out, conn, 'No such seat.');
    const target = room.seats[m.seat];
    if (target && !(room.solo && target.bot)) return error(out, conn, 'That seat is taken.');
    const mine = room.seats[conn.seat];
    room.seats[conn.seat] = target; // a bot's seat is swapped in a bots room
    room.seats[m.seat] = mine;
    conn.seat = m.seat;
    out.push({ broadcast: true });
  },
  size(room, conn, m, env, out) {
    if (room.team != null) return error(out, conn, 'Team rooms have a fixed size.');
    if (!Number.isInteger(m.n) || m.n < 2 || m.n > 6) return error(out, conn, 'A table seats 2 to 6.');
    if (!resize(room, m.n)) return error(out, conn, 'Too many players for that size.');
    out.push({ broadcast: true });
  },
  level(room, conn, m, env, out) {
    if (!room.solo) return error(out, conn, 'Only bots rooms have a level.');
    if (!own(LEVELS, m.level)) return error(out, conn, 'Unknown level.');
    room.level = m.level;
    room.seats.forEach((s, i) => {
      if (s && s.bot) s.bot = levelStyle(room, i);
    });
    out.push({ broadcast: true });
  },
  fill(room, conn, m, env, out) {
    room.seats.forEach((s, i) => {
      if (s === null) room.seats[i] = botSeat(room, levelStyle(room, i));
    });
    out.push({ broadcast: true });
  },
  bot(room, conn, m, env, out) {
    if (!isIndex(m.seat, room.size)) return error(out, conn, 'No such seat.');
    const s = room.seats[m.seat];
    if (s && !s.bot) return error(out, conn, 'A player sits there.');
    if (m.style === null) room.seats[m.seat] = null;
    else if (STYLES.includes(m.style)) room.seats[m.seat] = s ? Object.assign(s, { bot: m.style }) : botSeat(room, m.style);
    else return error(out, conn, 'Unknown bot.');
    out.push({ broadcast: true });
  },
  deck(room, conn, m, env, out) {
    if (m.slot === null) {
      room.deck = null;
      out.push({ broadcast: true });
      return;
    }
    if (!Number.isInteger(m.slot)) return error(out, conn, 'No such deck.');
    const a = accountOf(seatOf(room, conn), env);
    if (!a) return error(out, conn, 'Sign in to use your decks.');
    const d = a.decks.find((x) => x.slot === m.slot);
    if (!d) return error(out, conn, 'No such deck.');
    room.deck = { name: d.name, cards: { ...d.cards } };
    out.push({ broadcast: true });
  },
  offer(room, conn, m, env, out) {
    const seat = seatOf(room, conn);
    const a = accountOf(seat, env);
    if (!a) return error(out, conn, room.match ? 'Sign in to use your decks.' : 'There is no deck vote in this room.');
    const err = offerDeck(room, conn.seat, seat.name, a.decks.find((x) => x.slot === m.slot), a.owned);
    if (err) return error(out, conn, err);
    out.push({ broadcast: true });
  },
  vote(room, conn, m, env, out) {
    const err = castVote(room, conn.seat, m.id);
    if (err) return error(out, conn, err);
    out.push({ broadcast: true });
  },
  start(room, conn, m, env, out) {
    if (updateComing(env.updateAt, env.now)) return error(out, conn, 'update coming');
    // a finished game stays in the room until a new one: the host may start again from the lobby
    if (running(room)) return error(out, conn, 'The game has started.');
    begin(room, conn, env, out);
  },
  rematch(room, conn, m, env, out) {
    if (updateComing(env.updateAt, env.now)) return error(out, conn, 'update coming');
    if (!room.game || room.game.winner == null) return error(out, conn, 'No finished game to replay.');
    begin(room, conn, env, out);
  },
};

/** @param {RoomOut[]} out */
function begin(room, conn, env, out) {
  const taken = room.seats.filter(Boolean).length;
  if (taken < 2) return error(out, conn, 'At least 2 players are needed.');
  if (room.team != null && taken < room.size) return error(out, conn, 'Fill every seat of a team room first.');
  startGame(room, env.config);
  out.push({ started: true }, { moved: true });
}

/**
 * Does message `m` of socket `conn` to the room; what must follow is added to
 * `out` (also returned). A message of an unknown kind, or from a socket whose
 * player holds no seat (but `hello` and `ping`), does nothing.
 * @param {Room} room
 * @param {Conn} conn
 * @param {any} m a message object
 * @param {RoomEnv} env
 * @param {RoomOut[]} [out]
 */
export function roomMessage(room, conn, m, env, out = []) {
  if (!own(ON, m.t)) return out;
  if (m.t !== 'hello' && reseat(room, conn) == null && m.t !== 'ping') return out;
  if (HOST.has(m.t)) {
    // a matched room has no host: the matchmaking set it up and the vote starts it
    if (room.match || !room.seats[conn.seat]?.host) {
      error(out, conn, 'Only the host can do that.');
      return out;
    }
    if (running(room) && m.t !== 'start') {
      error(out, conn, 'The game has started.');
      return out;
    }
  }
  ON[m.t](room, conn, m, env, out);
  return out;
}

// ── Dropped players and lapsed waits ───────────────────────────────────────

/**
 * A player whose line drops mid-game keeps the seat until `backBy`; true when
 * that wait begins (a bot plays the seat once it lapses).
 * @param {Seat|null} seat
 */
export function dropSeat(room, seat, now, backMs) {
  if (!seat || seat.bot || seat.left || !running(room) || online(room, seat)) return false;
  seat.backBy = now + backMs;
  return true;
}

/** Seats whose player is not there when the game starts: each waits as a dropped player's would. */
export function absentSeats(room) {
  return room.seats.filter((seat) => seat && !seat.bot && !seat.away && !online(room, seat));
}

/**
 * A dropped player's wait lapsed: a bot plays the seat unless they came back.
 * @returns {RoomOut[]}
 */
export function backLapsed(room, seat) {
  seat.backBy = null;
  if (online(room, seat) || !running(room)) return [];
  seat.away = true;
  return [{ moved: true }];
}

/**
 * A matched room's players had their time to come: a bot plays each seat
 * whose player never opened the room.
 * @returns {RoomOut[]}
 */
export function claimLapsed(room) {
  let any = false;
  for (const seat of room.seats) {
    if (!seat || seat.bot || seat.claimed !== false || online(room, seat)) continue;
    Object.assign(seat, { unclaimed: true, away: true });
    any = true;
  }
  if (!any) return [];
  return [running(room) ? { moved: true } : { broadcast: true }];
}

/**
 * A matched room's deck vote ended: the winning deck is dealt.
 * @returns {RoomOut[]}
 */
export function voteLapsed(room, config) {
  if (room.match.started) return [];
  const win = voteResult(room.match.vote);
  room.deck = win.cards ? { name: win.name, cards: { ...win.cards } } : null;
  room.match.started = true;
  startGame(room, config);
  return [{ started: true }, { moved: true }];
}

/** True when nothing holds the room: no socket and no running game. */
export function isIdle(room) {
  return !room.conns.size && !running(room);
}

// ── A finished game's rewards ──────────────────────────────────────────────

/**
 * A finished game pays each account once, and only for a seat that played it
 * to the end: a seat that left, or that a bot finished, earns nothing. Every
 * socket of a paid seat's account hears the same reward. `paid`: the accounts
 * paid, by id.
 * @param {Room} room
 * @param {RoomEnv} env
 * @returns {{out: RoomOut[], paid: string[]}}
 */
export function rewards(room, env) {
  const paid = new Map(); // account id → its reward
  /** @type {RoomOut[]} */
  const out = [];
  for (const c of room.conns) {
    const pid = pidOf(room, c.seat);
    const seat = seatOf(room, c);
    const a = accountOf(seat, env);
    if (!a || pid == null || seat.left || seat.away) continue;
    if (!paid.has(a.id)) paid.set(a.id, pay(room, a, pid, env));
    out.push({ to: c, msg: { t: 'reward', coins: a.coins, ...paid.get(a.id) } });
  }
  return { out, paid: [...paid.keys()] };
}

/** @param {RoomEnv} env */
function pay(room, a, pid, env) {
  const s = room.game;
  const won = s.winTeam != null ? s.players[pid].team === s.winTeam : s.winner === pid;
  let earned = won ? 10 : 3;
  let cut = null;
  if (!room.match) {
    // bots rooms and private rooms share a daily limit
    const day = thaiDay(env.now);
    if (a.roomPay?.day !== day) a.roomPay = { day, n: 0 };
    if (a.roomPay.n >= (env.config.botDailyGames ?? BOT_DAILY_GAMES)) {
      earned = 0;
      cut = 'daily';
    } else a.roomPay.n += 1;
  }
  a.coins += earned;
  a.earned += earned;
  a.games += 1;
  if (won) a.wins += 1;
  // the week counts multiplayer and bots games, never private rooms
  env.countGame?.(a, gameStats(s, pid, { won, match: Boolean(room.match) }), { counts: Boolean(room.match || room.solo) });
  return cut ? { earned, daily: 0, cut } : { earned, daily: 0 };
}

// ── What the controls and the page's seat check read ───────────────────────

/** Whether player `token` holds a seat in a running game of the room (`alive`), and whether it is a bots room. */
export function seatedView(room, token) {
  const seat = room?.seats.find((s) => s && !s.bot && s.token === token);
  const alive = Boolean(seat && !seat.left && running(room));
  return { alive, solo: Boolean(room?.solo) };
}

/** The room as the control API shows it. */
export function describeRoom(room) {
  if (!room) return { exists: false };
  const s = room.game;
  return {
    exists: true, solo: room.solo, size: room.size, team: room.team, level: room.level, deck: room.deck,
    seats: room.seats.map((x) => x && { name: x.name, bot: x.bot, host: x.host, away: Boolean(x.away) }),
    game: s && {
      winner: s.winner, turn: s.turn, round: s.round, logTotal: s.log.length,
      pending: s.pending ? s.pending.p : null, random: typeof s.random === 'function' ? 'injected' : 'seeded',
    },
    deadline: room.deadline, span: room.span,
  };
}
