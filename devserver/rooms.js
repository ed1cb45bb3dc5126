// Room sockets `/ws/<ROOM>`: rooms made on the first `hello` (an 8-character
// code makes a bots-only room), players seated and re-seated by their player
// code, the lobby commands, and games on the real engine. What a message does
// to a room is room-state.js; here are the sockets, the sending and the timers.
import { WebSocketServer } from 'ws';
import { ROOM_RE, olderVersion } from './http.js';
import { readFrame, flooding } from './frames.js';
import { schedule, stateText, running } from './games.js';
import { QUEUE_DEFAULTS } from './queue.js';
import {
  newRoom, newMatchedRoom, roomMessage, stateFor, reseat, dropSeat, absentSeats, backLapsed,
  claimLapsed, voteLapsed, isIdle, rewards, seatedView, describeRoom,
} from './room-state.js';

// A room with no socket and no running game goes after this: a reload or a
// redial in the lobby finds its room and seat again.
const ROOM_IDLE_MS = 30000;
// A matched seat whose player never opens the room within this is played by a
// bot until they come: a closed tab must not stall the table.
const CLAIM_MS = 10000;

/** @typedef {import('./room-state.js').Room} Room */
/** @typedef {import('./room-state.js').Seat} Seat */
/** @typedef {import('./room-state.js').Conn} Conn */
/** @typedef {import('./room-state.js').RoomOut} RoomOut */
/** @typedef {Conn & {ws: import('ws').WebSocket, app: string|null, url: string, windowAt: number, frames: number}} Socket a room socket's record with the socket */

/** @typedef {ReturnType<typeof createRooms>} Rooms */

/** @param {import('./context.js').StandInCtx} ctx */
export function createRooms(ctx) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 });
  /** @type {Map<string, Room>} rooms by code */
  const rooms = new Map();
  /** @type {WeakMap<Room, {idle: any, vote: any, claim: any, back: Map<Seat, any>}>} each room's waits */
  const waits = new WeakMap();
  let nextConn = 1;

  function waitsOf(room) {
    let w = waits.get(room);
    if (!w) waits.set(room, (w = { idle: null, vote: null, claim: null, back: new Map() }));
    return w;
  }

  function stopTimers(room) {
    const w = waitsOf(room);
    clearTimeout(room.deadlineTimer);
    clearTimeout(room.botTimer);
    clearTimeout(w.idle);
    clearTimeout(w.vote);
    clearTimeout(w.claim);
    for (const seat of room.seats) clearTimeout(w.back.get(seat));
  }

  /** A room without sockets and without a running game is dropped after a while. */
  function idle(room) {
    const w = waitsOf(room);
    clearTimeout(w.idle);
    if (!isIdle(room) || rooms.get(room.code) !== room) return;
    w.idle = setTimeout(() => {
      if (!isIdle(room) || rooms.get(room.code) !== room) return;
      stopTimers(room);
      rooms.delete(room.code);
    }, ctx.config.roomIdleMs ?? ROOM_IDLE_MS);
    w.idle.unref?.();
  }

  /** What a message reads outside the room. */
  function env(now = Date.now()) {
    return {
      now,
      updateAt: ctx.notice.updateAt,
      config: ctx.config,
      account: (token) => ctx.accounts?.byAccess(token) ?? null,
      countGame: (a, stats, opts) => ctx.accounts?.countGame?.(a, stats, opts),
    };
  }

  // ── Sending ──────────────────────────────────────────────────────────────

  /** @param {Conn} conn */
  function sendMsg(conn, m) {
    // a silent line that still answers pings sends nothing else
    if ((ctx.silent && !(ctx.pongs && m.t === 'pong')) || conn.ws.readyState !== conn.ws.OPEN) return false;
    conn.ws.send(JSON.stringify(m));
    return true;
  }

  /** @param {Conn} conn */
  function sendState(room, conn) {
    if (ctx.silent || conn.ws.readyState !== conn.ws.OPEN) return false;
    conn.ws.send(stateText(stateFor(room, conn)));
    return true;
  }

  function broadcast(room) {
    if (ctx.silent) return; // a silent line sends nothing, so later states carry the missed entries
    for (const c of room.conns) if (reseat(room, c) != null) sendState(room, c);
  }

  /** After a move: everyone is told, then the clock and the bots go on. */
  function changed(room) {
    const wasRunning = room.wasRunning;
    schedule(room, ctx.config, changed);
    broadcast(room);
    room.wasRunning = running(room);
    if (wasRunning && !room.wasRunning && room.game) {
      const paid = rewards(room, env());
      deliver(room, paid.out);
      ctx.social?.playedTogether(paid.paid);
      idle(room); // finished with nobody left: bots played it out
    }
  }

  /**
   * Does what the room's state asked for, in order.
   * @param {Room} room
   * @param {RoomOut[]} out
   */
  function deliver(room, out) {
    for (const o of out) {
      if ('to' in o) sendMsg(o.to, o.msg);
      else if ('state' in o) sendState(room, o.state);
      else if ('broadcast' in o) broadcast(room);
      else if ('moved' in o) changed(room);
      else if ('clock' in o) schedule(room, ctx.config, changed);
      else if ('started' in o) for (const seat of absentSeats(room)) dropped(room, seat);
      else if ('back' in o) clearTimeout(waitsOf(room).back.get(o.back));
    }
  }

  // ── Dropped players ──────────────────────────────────────────────────────
  // A player whose line drops mid-game keeps the seat for a while; then a bot
  // plays for them until they come back.

  function dropped(room, seat) {
    if (rooms.get(room.code) !== room) return; // a room already cleared away
    if (!dropSeat(room, seat, Date.now(), ctx.config.backMs)) return;
    const w = waitsOf(room);
    clearTimeout(w.back.get(seat));
    const timer = setTimeout(() => deliver(room, backLapsed(room, seat)), ctx.config.backMs);
    timer.unref?.();
    w.back.set(seat, timer);
  }

  // ── Sockets ──────────────────────────────────────────────────────────────

  /** @param {Socket} conn */
  function onFrame(room, conn, data, isBinary) {
    const now = Date.now();
    if (flooding(conn, now, () => sendMsg(conn, { t: 'error', m: 'Too many messages.' }))) return;
    const m = readFrame(ctx, room.code, conn.id, data, isBinary, now);
    if (!m) return;
    /** @type {RoomOut[]} */
    const out = [];
    // one bad frame must not take every room down with the process
    try {
      roomMessage(room, conn, m, env(now), out);
    } catch (e) {
      console.error('room', room.code, m.t, e);
    }
    try {
      deliver(room, out);
    } catch (e) {
      console.error('room', room.code, m.t, e);
    }
  }

  function accept(req, socket, head, code, url) {
    wss.handleUpgrade(req, socket, head, (ws) => {
      const app = url.searchParams.get('app');
      /** @type {Socket} */
      const conn = { id: nextConn++, ws, seat: null, token: null, app, url: url.pathname + url.search, windowAt: 0, frames: 0 };
      if (app != null && ctx.config.minApp && olderVersion(app, ctx.config.minApp)) {
        ws.close(4000, 'update required');
        return;
      }
      let room = rooms.get(code);
      if (!room) rooms.set(code, (room = newRoom(code)));
      room.conns.add(conn);
      clearTimeout(waitsOf(room).idle);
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

  /** Every socket of the rooms of `code` (every room when none). */
  function socketsOf(code) {
    return roomsOf(code).flatMap((room) => [...room.conns]);
  }

  /** A room the matchmaking filled: its players seated by player code, bots on the rest, then the deck vote. */
  function makeMatched(code, spec) {
    const voteMs = ctx.config.voteMs ?? QUEUE_DEFAULTS.voteMs;
    const room = newMatchedRoom(code, spec, Date.now(), voteMs);
    rooms.set(code, room);
    const w = waitsOf(room);
    w.claim = setTimeout(() => {
      if (rooms.get(code) === room) deliver(room, claimLapsed(room));
    }, ctx.config.claimMs ?? CLAIM_MS);
    w.claim.unref?.();
    w.vote = setTimeout(() => {
      if (rooms.get(code) === room) deliver(room, voteLapsed(room, ctx.config));
    }, voteMs);
    w.vote.unref?.();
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

    seated: (code, token) => seatedView(rooms.get(code), token),

    pushRaw(code, text) {
      let n = 0;
      for (const c of socketsOf(code)) if (c.ws.readyState === c.ws.OPEN) (c.ws.send(text), n++);
      return n;
    },

    closeAll(code, closeCode, reason) {
      let n = 0;
      for (const c of socketsOf(code)) (c.ws.close(closeCode, reason), n++);
      return n;
    },

    conns(code) {
      const out = [];
      for (const room of roomsOf(code)) {
        for (const c of /** @type {Set<Socket>} */ (room.conns)) out.push({ room: room.code, id: c.id, url: c.url, app: c.app, seat: c.seat });
      }
      return out;
    },

    describe: (code) => describeRoom(rooms.get(code)),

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
