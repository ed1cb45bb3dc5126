// Room sockets `/ws/<ROOM>`: rooms made on the first `hello` (an 8-character
// code makes a bots-only room), players seated and re-seated by their player
// code, the lobby commands, and games on the real engine.
import { WebSocketServer } from 'ws';
import { act, TEAM_FORMATS } from '../public/game/engine.js';
import { BOT_NAMES } from '../public/game/bot.js';
import { publicCard } from './accounts.js';
import { fitName } from '../public/game/names.js';
import { gameStats, thaiDay } from '../public/game/quests.js';
import { ROOM_RE, olderVersion } from './http.js';
import { readFrame, flooding } from './frames.js';
import { STYLES, startGame, running, pidOf, gameFor, schedule, stateText } from './games.js';
import { matchView, offerDeck, castVote, voteResult, newVote, QUEUE_DEFAULTS } from './queue.js';
import { defaultDeck } from '../public/game/engine.js';
import { chatItem } from '../public/game/cosmetics.js';

const CHAT_MS = 3000;
const LEVELS = { gentle: ['turtle', 'brute'], balanced: ['tarn', 'brute', 'turtle'], challenging: ['nomercy', 'tarn'] };
const NOTICE_AFTER_MS = 10 * 60 * 1000;
const WEAK_MS = 600; // a smoothed round trip above this marks a weak connection
// A room with no socket and no running game goes after this: a reload or a
// redial in the lobby finds its room and seat again.
const ROOM_IDLE_MS = 30000;
// A matched seat whose player never opens the room within this is played by a
// bot until they come: a closed tab must not stall the table.
const CLAIM_MS = 10000;
// Bots rooms and private rooms pay an account this many games a Thai day.
const BOT_DAILY_GAMES = 20;

const REGULAR = defaultDeck();
const own = (o, k) => typeof k === 'string' && Object.hasOwn(o, k);
const isIndex = (n, size) => Number.isInteger(n) && n >= 0 && n < size;

export function createRooms(ctx) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 });
  /** @type {Map<string, any>} rooms by code: seats, sockets, the game and its timers */
  const rooms = new Map();
  let nextConn = 1;

  // ── Rooms and seats ──────────────────────────────────────────────────────

  function makeRoom(code) {
    const solo = code.length === 8;
    const size = solo ? 2 : 4;
    const room = {
      code, solo, size, team: null, level: 'balanced', deck: null,
      seats: Array.from({ length: size }, () => null),
      conns: new Set(), game: null, order: null, deadline: null, span: null,
    };
    rooms.set(code, room);
    return room;
  }

  function stopTimers(room) {
    clearTimeout(room.deadlineTimer);
    clearTimeout(room.botTimer);
    clearTimeout(room.idleTimer);
    clearTimeout(room.voteTimer);
    clearTimeout(room.claimTimer);
    for (const seat of room.seats) clearTimeout(seat?.backTimer);
  }

  /** A room without sockets and without a running game is dropped after a while. */
  function idle(room) {
    clearTimeout(room.idleTimer);
    if (room.conns.size || running(room) || rooms.get(room.code) !== room) return;
    room.idleTimer = setTimeout(() => {
      if (room.conns.size || running(room) || rooms.get(room.code) !== room) return;
      stopTimers(room);
      rooms.delete(room.code);
    }, ctx.config.roomIdleMs ?? ROOM_IDLE_MS);
    room.idleTimer.unref?.();
  }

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

  function resize(room, n) {
    const people = room.seats.filter((s) => s && !s.bot);
    if (people.length > n) return false;
    const bots = room.seats.filter((s) => s && s.bot);
    const next = Array.from({ length: n }, () => null);
    // people keep their seat when it still exists; the others and the bots fill in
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

  function seatOf(room, conn) {
    return conn.seat != null ? room.seats[conn.seat] : null;
  }

  /**
   * Finds the seat of a connection's player again by the player code: a seat
   * index may have changed hands (another tab left it, someone else sat there).
   */
  function reseat(room, conn) {
    const i = conn.token == null ? -1 : room.seats.findIndex((s) => s && !s.bot && s.token === conn.token);
    conn.seat = i < 0 ? null : i;
    return conn.seat;
  }

  function online(room, s) {
    for (const c of room.conns) if (c.seat != null && room.seats[c.seat] === s) return true;
    return false;
  }

  function seatInfo(room, s) {
    if (!s) return null;
    const info = { name: s.name, bot: s.bot, host: s.host, online: s.bot ? true : online(room, s), card: s.card ?? null };
    if (s.away) info.away = true;
    if (s.backBy && !s.away) info.backBy = s.backBy;
    if (s.weak) info.weak = true;
    if (s.left) info.left = true;
    return info;
  }

  function stateFor(room, conn) {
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

  // ── Sending ──────────────────────────────────────────────────────────────

  function sendMsg(conn, m) {
    // a silent line that still answers pings sends nothing else
    if ((ctx.silent && !(ctx.pongs && m.t === 'pong')) || conn.ws.readyState !== conn.ws.OPEN) return false;
    conn.ws.send(JSON.stringify(m));
    return true;
  }

  function sendState(room, conn) {
    if (ctx.silent || conn.ws.readyState !== conn.ws.OPEN) return false;
    conn.ws.send(stateText(stateFor(room, conn)));
    return true;
  }

  function broadcast(room) {
    if (ctx.silent) return; // a silent line sends nothing, so later states carry the missed entries
    for (const c of room.conns) if (reseat(room, c) != null) sendState(room, c);
  }

  function error(conn, text) {
    sendMsg(conn, { t: 'error', m: text });
  }

  /** After a move: everyone is told, then the clock and the bots go on. */
  function changed(room) {
    const wasRunning = room.wasRunning;
    schedule(room, ctx.config, changed);
    broadcast(room);
    room.wasRunning = running(room);
    if (wasRunning && !room.wasRunning && room.game) {
      rewards(room);
      idle(room); // finished with nobody left: bots played it out
    }
  }

  /** The signed-in account of a seat, while its access token lives. */
  function accountOf(seat) {
    return seat?.auth ? ctx.accounts?.byAccess(seat.auth) ?? null : null;
  }

  /**
   * A finished game pays each account once, and only for a seat that played it
   * to the end: a seat that left, or that a bot finished, earns nothing. Every
   * socket of a paid seat's account hears the same reward.
   */
  function rewards(room) {
    const paid = new Map(); // account id → its reward
    for (const c of room.conns) {
      const pid = pidOf(room, c.seat);
      const seat = seatOf(room, c);
      const a = accountOf(seat);
      if (!a || pid == null || seat.left || seat.away) continue;
      if (!paid.has(a.id)) paid.set(a.id, pay(room, a, pid));
      sendMsg(c, { t: 'reward', coins: a.coins, ...paid.get(a.id) });
    }
    ctx.social?.playedTogether([...paid.keys()]);
  }

  function pay(room, a, pid) {
    const s = room.game;
    const won = s.winTeam != null ? s.players[pid].team === s.winTeam : s.winner === pid;
    let earned = won ? 10 : 3;
    let cut = null;
    if (!room.match) {
      // bots rooms and private rooms share a daily limit
      const day = thaiDay();
      if (a.roomPay?.day !== day) a.roomPay = { day, n: 0 };
      if (a.roomPay.n >= (ctx.config.botDailyGames ?? BOT_DAILY_GAMES)) {
        earned = 0;
        cut = 'daily';
      } else a.roomPay.n += 1;
    }
    a.coins += earned;
    a.earned += earned;
    a.games += 1;
    if (won) a.wins += 1;
    // the week counts multiplayer and bots games, never private rooms
    ctx.accounts?.countGame?.(a, gameStats(s, pid, { won, match: room.match }), { counts: Boolean(room.match || room.solo) });
    return cut ? { earned, daily: 0, cut } : { earned, daily: 0 };
  }

  function updateComing() {
    const at = ctx.notice.updateAt;
    return typeof at === 'number' && Date.now() < at + NOTICE_AFTER_MS;
  }

  // ── Dropped players ──────────────────────────────────────────────────────
  // A player whose line drops mid-game keeps the seat for a while; then a bot
  // plays for them until they come back.

  function dropped(room, seat) {
    if (!seat || seat.bot || seat.left || !running(room) || online(room, seat)) return;
    if (rooms.get(room.code) !== room) return; // a room already cleared away
    clearTimeout(seat.backTimer);
    seat.backBy = Date.now() + ctx.config.backMs;
    seat.backTimer = setTimeout(() => {
      seat.backBy = null;
      if (online(room, seat) || !running(room)) return;
      seat.away = true;
      changed(room);
    }, ctx.config.backMs);
    seat.backTimer.unref?.();
  }

  function back(seat) {
    if (!seat || seat.left) return;
    clearTimeout(seat.backTimer);
    seat.backBy = null;
    seat.away = false;
  }

  // ── Messages ─────────────────────────────────────────────────────────────

  function seatPlayer(room, conn, token, name) {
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
    room.seats[i].claimed = true;
    room.seats[i].unclaimed = false;
    back(room.seats[i]);
    return null;
  }

  // Commands only the host gives, outside a running game.
  const HOST = new Set(['mode', 'size', 'fill', 'start', 'rematch', 'bot', 'deck', 'level']);

  const ON = {
    hello(room, conn, m) {
      if (typeof m.token !== 'string' || !m.token || m.token.length > 200) return error(conn, 'Bad hello.');
      // a socket speaks for one player: another player code on it would hold a second seat
      if (conn.token != null && m.token !== conn.token) return error(conn, 'Bad hello.');
      const name = fitName(m.name);
      conn.token = m.token;
      conn.gameNo = null;
      const err = seatPlayer(room, conn, m.token, name);
      if (err) {
        // still answered with the whole table, as a watcher without a seat
        error(conn, err);
        return sendState(room, conn);
      }
      // a player back from a drop plays again: no bot move for them is left waiting
      if (running(room)) schedule(room, ctx.config, changed);
      broadcast(room);
    },
    ping(room, conn, m) {
      sendMsg(conn, { t: 'pong', at: m.at });
      const seat = seatOf(room, conn);
      const weak = typeof m.rtt === 'number' && m.rtt > WEAK_MS;
      if (seat && Boolean(seat.weak) !== weak) {
        seat.weak = weak;
        broadcast(room);
      }
    },
    auth(room, conn, m) {
      const seat = seatOf(room, conn);
      const a = typeof m.token === 'string' ? ctx.accounts?.byAccess(m.token) : null;
      if (!a) return; // not signed in: the seat plays as a guest
      seat.auth = m.token;
      seat.card = publicCard(a);
      broadcast(room);
    },
    act(room, conn, m) {
      const pid = pidOf(room, conn.seat);
      if (!running(room) || pid == null) return error(conn, 'No game is running.');
      const err = act(room.game, pid, m.a);
      if (err) return error(conn, err);
      changed(room);
    },
    chat(room, conn, m) {
      const seat = seatOf(room, conn);
      const now = Date.now();
      if (seat.chatAt && now - seat.chatAt < CHAT_MS) return;
      // a free item, or an emote or quick chat of the catalogue that the sender owns
      const what = chatItem(m, accountOf(seat)?.owned ?? []);
      if (!what) return;
      seat.chatAt = now;
      const pid = pidOf(room, conn.seat);
      const out = pid != null ? { t: 'chat', pid, ...what } : { t: 'chat', seat: conn.seat, ...what };
      for (const c of room.conns) if (c.seat != null) sendMsg(c, out);
    },
    leave(room, conn) {
      const seat = seatOf(room, conn);
      // a seat of a running game or of a match is kept: a bot plays it, nobody is dealt it again
      if (room.match || (running(room) && pidOf(room, conn.seat) != null)) {
        Object.assign(seat, { away: true, left: true });
        if (running(room)) changed(room);
        else broadcast(room);
        return;
      }
      room.seats[conn.seat] = null;
      conn.seat = null;
      const people = room.seats.filter((x) => x && !x.bot);
      if (seat.host && people.length) people[0].host = true;
      // a bots room without people starts afresh on the next hello
      if (room.solo && !people.length) room.seats = room.seats.map(() => null);
      broadcast(room);
    },
    mode(room, conn, m) {
      if (m.team !== null && !own(TEAM_FORMATS, m.team)) return error(conn, 'Unknown mode.');
      if (m.team === null) {
        room.team = null;
      } else {
        if (!resize(room, TEAM_FORMATS[m.team].size)) return error(conn, 'Too many players for this mode.');
        room.team = m.team;
      }
      broadcast(room);
    },
    seat(room, conn, m) {
      // a seat is a player index once a game runs: moving would take over another hand
      if (running(room)) return error(conn, 'The game has started.');
      if (room.team == null) return error(conn, 'Seats are chosen in team rooms only.');
      if (!isIndex(m.seat, room.size)) return error(conn, 'No such seat.');
      const target = room.seats[m.seat];
      if (target && !(room.solo && target.bot)) return error(conn, 'That seat is taken.');
      const mine = room.seats[conn.seat];
      room.seats[conn.seat] = target; // a bot's seat is swapped in a bots room
      room.seats[m.seat] = mine;
      conn.seat = m.seat;
      broadcast(room);
    },
    size(room, conn, m) {
      if (room.team != null) return error(conn, 'Team rooms have a fixed size.');
      if (!Number.isInteger(m.n) || m.n < 2 || m.n > 6) return error(conn, 'A table seats 2 to 6.');
      if (!resize(room, m.n)) return error(conn, 'Too many players for that size.');
      broadcast(room);
    },
    level(room, conn, m) {
      if (!room.solo) return error(conn, 'Only bots rooms have a level.');
      if (!own(LEVELS, m.level)) return error(conn, 'Unknown level.');
      room.level = m.level;
      room.seats.forEach((s, i) => {
        if (s && s.bot) s.bot = levelStyle(room, i);
      });
      broadcast(room);
    },
    fill(room) {
      room.seats.forEach((s, i) => {
        if (s === null) room.seats[i] = botSeat(room, levelStyle(room, i));
      });
      broadcast(room);
    },
    bot(room, conn, m) {
      if (!isIndex(m.seat, room.size)) return error(conn, 'No such seat.');
      const s = room.seats[m.seat];
      if (s && !s.bot) return error(conn, 'A player sits there.');
      if (m.style === null) room.seats[m.seat] = null;
      else if (STYLES.includes(m.style)) room.seats[m.seat] = s ? Object.assign(s, { bot: m.style }) : botSeat(room, m.style);
      else return error(conn, 'Unknown bot.');
      broadcast(room);
    },
    deck(room, conn, m) {
      if (m.slot === null) {
        room.deck = null;
        return broadcast(room);
      }
      if (!Number.isInteger(m.slot)) return error(conn, 'No such deck.');
      const a = accountOf(seatOf(room, conn));
      if (!a) return error(conn, 'Sign in to use your decks.');
      const d = a.decks.find((x) => x.slot === m.slot);
      if (!d) return error(conn, 'No such deck.');
      room.deck = { name: d.name, cards: { ...d.cards } };
      broadcast(room);
    },
    offer(room, conn, m) {
      const seat = seatOf(room, conn);
      const a = accountOf(seat);
      if (!a) return error(conn, room.match ? 'Sign in to use your decks.' : 'There is no deck vote in this room.');
      const err = offerDeck(room, conn.seat, seat.name, a.decks.find((x) => x.slot === m.slot), a.owned);
      if (err) return error(conn, err);
      broadcast(room);
    },
    vote(room, conn, m) {
      const err = castVote(room, conn.seat, m.id);
      if (err) return error(conn, err);
      broadcast(room);
    },
    start(room, conn) {
      if (updateComing()) return error(conn, 'update coming');
      // a finished game stays in the room until a new one: the host may start again from the lobby
      if (running(room)) return error(conn, 'The game has started.');
      begin(room, conn);
    },
    rematch(room, conn) {
      if (updateComing()) return error(conn, 'update coming');
      if (!room.game || room.game.winner == null) return error(conn, 'No finished game to replay.');
      begin(room, conn);
    },
  };

  function begin(room, conn) {
    const taken = room.seats.filter(Boolean).length;
    if (taken < 2) return error(conn, 'At least 2 players are needed.');
    if (room.team != null && taken < room.size) return error(conn, 'Fill every seat of a team room first.');
    startGame(room, ctx.config);
    absentAtStart(room);
    changed(room);
  }

  /** Seats whose player is not there when the game starts wait as a dropped player's would. */
  function absentAtStart(room) {
    for (const seat of room.seats) if (seat && !seat.bot && !seat.away) dropped(room, seat);
  }

  function onFrame(room, conn, data, isBinary) {
    const now = Date.now();
    if (flooding(conn, now, () => error(conn, 'Too many messages.'))) return;
    const m = readFrame(ctx, room.code, conn.id, data, isBinary, now);
    if (!m || !own(ON, m.t)) return;
    if (m.t !== 'hello' && reseat(room, conn) == null && m.t !== 'ping') return;
    if (HOST.has(m.t)) {
      // a matched room has no host: the matchmaking set it up and the vote starts it
      if (room.match || !room.seats[conn.seat]?.host) return error(conn, 'Only the host can do that.');
      if (running(room) && m.t !== 'start') return error(conn, 'The game has started.');
    }
    try {
      ON[m.t](room, conn, m);
    } catch (e) {
      // one bad frame must not take every room down with the process
      console.error('room', room.code, m.t, e);
    }
  }

  function accept(req, socket, head, code, url) {
    wss.handleUpgrade(req, socket, head, (ws) => {
      const app = url.searchParams.get('app');
      const conn = { id: nextConn++, ws, seat: null, token: null, app, url: url.pathname + url.search, windowAt: 0, frames: 0 };
      if (app != null && ctx.config.minApp && olderVersion(app, ctx.config.minApp)) {
        ws.close(4000, 'update required');
        return;
      }
      const room = rooms.get(code) || makeRoom(code);
      room.conns.add(conn);
      clearTimeout(room.idleTimer);
      ws.on('message', (data, isBinary) => onFrame(room, conn, data, isBinary));
      ws.on('close', () => {
        room.conns.delete(conn);
        if (reseat(room, conn) != null) {
          dropped(room, room.seats[conn.seat]);
          broadcast(room);
        }
        idle(room);
      });
      ws.on('error', () => {});
    });
  }

  /** The room of `code`, or every room when no code is given (the controls). */
  function roomsOf(code) {
    if (!code) return [...rooms.values()];
    const room = rooms.get(code);
    return room ? [room] : [];
  }

  /** A room the matchmaking filled: its players seated by player code, bots on the rest, then the deck vote. */
  function makeMatched(code, { size, team, seats }) {
    const room = makeRoom(code);
    room.size = size;
    room.team = team;
    room.seats = seats.map((s) => (s ? { token: s.token, name: 'Player', bot: null, host: false, card: null, claimed: false } : null));
    fillBots(room);
    room.claimTimer = setTimeout(() => {
      if (rooms.get(code) !== room) return;
      let any = false;
      for (const seat of room.seats) {
        if (!seat || seat.bot || seat.claimed !== false || online(room, seat)) continue;
        Object.assign(seat, { unclaimed: true, away: true });
        any = true;
      }
      if (any && running(room)) changed(room);
      else if (any) broadcast(room);
    }, ctx.config.claimMs ?? CLAIM_MS);
    room.claimTimer.unref?.();
    const voteMs = ctx.config.voteMs ?? QUEUE_DEFAULTS.voteMs;
    room.match = { vote: newVote(Date.now(), voteMs), started: false };
    room.voteTimer = setTimeout(() => {
      if (rooms.get(code) !== room || room.match.started) return;
      const win = voteResult(room.match.vote);
      room.deck = win.cards ? { name: win.name, cards: { ...win.cards } } : null;
      room.match.started = true;
      startGame(room, ctx.config);
      absentAtStart(room);
      changed(room);
    }, voteMs);
    room.voteTimer.unref?.();
    return room;
  }

  return {
    exists: (code) => rooms.has(code),
    matched: makeMatched,

    /** Takes an upgrade of `/ws/<ROOM>`; false when the path is not a room socket. */
    upgrade(req, socket, head, url) {
      const m = /^\/ws\/([^/]+)$/.exec(url.pathname);
      if (!m) return false;
      if (!ROOM_RE.test(m[1])) {
        socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
        return true;
      }
      accept(req, socket, head, m[1], url);
      return true;
    },

    seated(code, token) {
      const room = rooms.get(code);
      const seat = room?.seats.find((s) => s && !s.bot && s.token === token);
      const alive = Boolean(seat && !seat.left && running(room));
      return { alive, solo: Boolean(room?.solo) };
    },

    pushRaw(code, text) {
      let n = 0;
      for (const room of roomsOf(code)) {
        for (const c of room.conns) if (c.ws.readyState === c.ws.OPEN) (c.ws.send(text), n++);
      }
      return n;
    },

    closeAll(code, closeCode, reason) {
      let n = 0;
      for (const room of roomsOf(code)) {
        for (const c of room.conns) (c.ws.close(closeCode, reason), n++);
      }
      return n;
    },

    conns(code) {
      const out = [];
      for (const room of roomsOf(code)) {
        for (const c of room.conns) out.push({ room: room.code, id: c.id, url: c.url, app: c.app, seat: c.seat });
      }
      return out;
    },

    describe(code) {
      const room = rooms.get(code);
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
    },

    reset() {
      for (const room of rooms.values()) {
        stopTimers(room);
        for (const c of room.conns) c.ws.terminate();
      }
      rooms.clear();
    },

    close() {
      this.reset();
      wss.close();
    },
  };
}
